// The doors through which heuristic candidates reach the incumbent store:
// a full vector checked on its problem (and on the original model when
// asked), an integral node-LP point through the acceptance of integral
// node solutions, the node's own LP, and heuristic cuts into the pool.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/mip/callback_requests.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipinfeas.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

bool is_integer_type(char t) { return t == 'B' || t == 'I' || t == 'N'; }

// The LP holds an optimal solution: a simplex one with its basis, or the
// barrier's point of a node LP with quadratic rows, which has none.
bool lp_solved(const ZLVLP *lp) {
  const bool point = ouris_has_basis(lp) != 0 || (ouris_has_qconstraints(lp) != 0 && ouris_has_solution(lp) != 0);
  return point && (lp->solstat == 1 || lp->solstat == 5);
}

}  // namespace

int32_t heurmgr_count_infeasible(ZLVENV *env, ZLVLP *mip, ZLVLP *nodelp, const double *x, double tol) {
  int32_t nf = 0, ns = 0;
  double sum = 0;
  mipbb_fractionals(env, nodelp, mip->lpdata->ctype, 0, &nf, &sum, tol, nullptr, nullptr);
  const SosData *sos = mip->lpdata->sos;
  if (sos != nullptr && sos->count > 0) mipbbsos_sosinfeas(nodelp, sos, x, 0, &ns, &sum, tol);
  return nf + ns;
}

int32_t heurmgr_count_violations(ZLVENV *env, ZLVLP *mip, ZLVLP *nodelp, const double *x, double tol) {
  int32_t ni = 0;
  const IndicatorSet *ind = mip->lpdata->indset;
  if (ind != nullptr && ind->count > 0) mipivar_link->mipivar_count_violated(env, nodelp, ind, x, &ni);
  return heurmgr_count_infeasible(env, mip, nodelp, x, tol) + ni;
}

int heurmgr_submitsol(ZLVENV *env, MipSearchState *state, void *cbaux, ZLVLP *lp, MipWorkerContext *w, int check,
                      int callback, int mark_on_failure, int record_flag, const double *x, int source,
                      int *accepted, double *objective) {
  (void)cbaux;
  if (accepted != nullptr) *accepted = 0;
  if (objective != nullptr) *objective = 1e75;
  if (env == nullptr || state == nullptr || lp == nullptr || lp->lpdata == nullptr || x == nullptr) return 1004;
  MipIncumbentStore *store = state->incumbent;
  if (store == nullptr) return 1004;
  const int32_t n = lp->lpdata->cols;
  const double obj = double(lp->lpdata->objsen) * preutil_objective_value(lp, x, detmt_env_clock(env));
  const ZLVLP *root = mipincum_root_original(lp);
  const bool presolved = root != lp;
  MipSolution *rec = nullptr;
  int st = mipincum_solution_new(env, lp, record_flag, 0, 0, std::min(n, mipincum_get_count(store)), obj, x, nullptr,
                                 nullptr, -1, &rec);
  if (st != 0) return st;
  rec->origin = source;
  // In the tree the worker's node-numbering counters; no worker, none.
  const int64_t nodes = w != nullptr ? mipsoln_nodecount(state) : state->stats.nodes;
  mipincum_solution_setinfo(rec, source, mipbb_stamp_a(w), nodes, mipbb_stamp_b(w),
                            int64_t(detmt_env_clock(env)->count));
  bool reject = false, mark = false;
  if (check) {
    int feas = 0;
    st = mip_checkfeasibility(env, lp, 0xFFFF, lp->lpdata->ctype, 0.0, x, &feas);
    if (st == 0 && !feas) {
      if (mark_on_failure && presolved) mark = true;
      else reject = true;
    }
  }
  if (st == 0 && !reject && presolved &&
      (zlvparams_int_or(env, 2087, 0) != 0 || zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0)) {
    int feas = 0;
    st = mipincum_solution_check_original(env, lp, rec, &feas);
    if (st == 0 && !feas) {
      message_printf(env, env_results_channel(env), "Integer feasible solution rejected --- ");
      message_printf(env, env_results_channel(env), "infeasible on original model\n");
      reject = true;
    }
  }
  // The application's incumbent callback judges the vector as well; a
  // solution the heuristic callback supplied it has judged already.
  if (st == 0 && !reject && w != nullptr && w->heur_cb_depth == 0 && mipbbusr_has(w, MIPCB_SLOT_INCUMBENT)) {
    MipRunContext ctx;
    mipbbusr_fillctx(&ctx, env, root == lp ? nullptr : const_cast<ZLVLP *>(root), lp, state, lp->presolved,
                     lp->mipdata, 0);
    int feasible = 1;
    st = mipbbusr_incumbentcb(env, &ctx, kMipCbIncumbentHeur, x, &feasible, double(lp->lpdata->objsen) * obj);
    mipbb_endrunctx(env, &ctx);
    if (st == 0 && !feasible) reject = true;
  }
  // The lazy checks: the search's lazy rows and a legacy lazy-constraint
  // callback, which is shown the vector; the rows they find go to the
  // pool. Without the callback check a legacy callback cannot judge the
  // vector, which is then not taken.
  if (st == 0 && !reject && callback) {
    int feasible = 1;
    st = miplazy_check_solution(env, state, lp, w, x, obj, 0, &feasible);
    if (st == 0 && !feasible) reject = true;
  } else if (st == 0 && !reject && mipbbusr_lazycb_installed(env)) {
    reject = true;
  }
  if (st == 0 && !reject && callback)
    st = mipheur_candidate_callback(env, state, lp, w, rec->x, rec->x_len, rec->x_original, rec->x_original_len,
                                    &reject);
  int acc = 0;
  if (st == 0 && !reject) {
    if (mark) {
      mipincum_solution_set_mark(rec, 1);
      mipincum_solution_set_stale(rec, 1);
    }
    st = mipincum_offer_solution(store, env, lp, mark ? nullptr : static_cast<SolutionPool *>(state->pool), rec, 0, 0,
                                 &acc);
  }
  mipincum_solution_free(env, &rec);
  if (st == 0 && acc) {
    const HeurTestHooks *hk = heurmgr_test_hooks();
    if (hk != nullptr && hk->accepted != nullptr) hk->accepted(hk->handle, env, state, lp, source);
  }
  if (accepted != nullptr) *accepted = acc;
  if (objective != nullptr) *objective = reject || st != 0 ? 1e75 : obj;
  return st;
}

int heurmgr_try_lp_solution(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                            MipRunContext *run, int skip_bound_check, int inc_check_flag, double *lpobj, int *found,
                            int *opt_out, double *objective, int32_t slot, int quick, int source) {
  (void)quick;
  if (found != nullptr) *found = 0;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr ||
      state->incumbent == nullptr)
    return 1004;
  ++w->heur_depth;
  MipIncumbentStore *store = state->incumbent;
  const double tol = w->int_tol;
  const char *ctype = mip->lpdata->ctype;
  // The columns the search branches on: its own types when it keeps them.
  const auto *own = static_cast<const char *>(state->slots[MIPSLOT_CTYPE].data);
  const char *stype = own != nullptr ? own : ctype;
  const SosData *sos = mip->lpdata->sos;
  const int32_t n = nodelp->lpdata->cols;
  uint64_t work = 0;
  int st = 0;
  [&]() {
    const double cutoff = mipincum_get_effective_cutoff(store);
    if (!lp_solved(nodelp)) return;
    // The search's lazy rows (which may hold model rows taken out of the
    // LP) and a legacy lazy-constraint callback are separated at the
    // point: their rows enter the node LP until the point holds them.
    double obj = lpobj != nullptr ? *lpobj : w->node_obj;
    int lazy_ok = 0;
    st = miplazy_separate(env, state, ctype, nodelp, mipdata, run, slot, &obj, &lazy_ok);
    if (st != 0 || !lazy_ok) return;
    if (lpobj != nullptr) *lpobj = obj;
    if (obj >= cutoff) return;
    int32_t bad = heurmgr_count_violations(env, mip, nodelp, w->x, tol);
    if (bad == 0 && w->recount_infeas != 0) {
      // Made exactly integral: every free integer column the search branches
      // on fixed at its rounded value and the LP solved again. A
      // semi-continuous column the search branches on is not rounded: any
      // value in its range is its own, and fixing it at the floor would
      // move the point off a solution.
      std::vector<int32_t> ind;
      std::vector<char> kind;
      std::vector<double> val;
      const double *lb = nodelp->lpdata->lb, *ub = nodelp->lpdata->ub;
      const double *scale = nodelp->lpdata->scale_mode >= 0 ? nodelp->lpdata->colscale : nullptr;
      // The list's allocation failing is out of memory, nothing offered.
      try {
        for (int32_t j = 0; j < n; ++j) {
          const double s = scale != nullptr ? scale[j] : 1.0;
          if (!((ub[j] - lb[j]) / s > 1e-10)) continue;
          if (stype[j] != 'C' && is_integer_type(ctype[j])) {
            ind.push_back(j);
            kind.push_back('B');
            val.push_back(std::floor(w->x[j] + tol));
          }
        }
        if (sos != nullptr)
          for (int32_t k = 0; k < sos->count; ++k)
            for (int64_t p = sos->begins[k]; p < sos->begins[k + 1]; ++p) {
              const int32_t j = sos->members[p];
              if (j < 0 || j >= n || ctype[j] != 'C') continue;
              const double s = scale != nullptr ? scale[j] : 1.0;
              if ((ub[j] - lb[j]) / s > 1e-10 && std::fabs(w->x[j]) < tol) {
                ind.push_back(j);
                kind.push_back('B');
                val.push_back(0.0);
              }
            }
      } catch (const std::bad_alloc &) {
        st = 1001;
        return;
      }
      work += uint64_t(n);
      if (!ind.empty()) {
        miputil_chgbds_lp(env, nodelp, int32_t(ind.size()), ind.data(), kind.data(), val.data(), nullptr);
        NodeLpOutcome out{0, -1};
        int64_t its = 0, ticks = 0;
        st = mipslvlp_solvenodelp(env, state, nodelp, mipdata, run, ctype, w->node_alg, &out, &its, &ticks, &obj,
                                  w->x);
        if (st != 0) return;
        w->node_obj = obj;
        if (lpobj != nullptr) *lpobj = obj;
        if (!lp_solved(nodelp)) return;
        // The fixed point is separated again.
        st = miplazy_separate(env, state, ctype, nodelp, mipdata, run, slot, &obj, &lazy_ok);
        if (st != 0 || !lazy_ok) return;
        if (lpobj != nullptr) *lpobj = obj;
        if (!lp_solved(nodelp) || obj >= cutoff) return;
        bad = heurmgr_count_violations(env, mip, nodelp, w->x, tol);
        if (bad > 0) return;
      }
    }
    // Basic integer columns fixed by their bounds are pivoted out first.
    if (bad == 0 && mip->benders == nullptr) {
      int resolved = 0;
      NodeLpOutcome out{0, -1};
      st = mipbb_resolve_fixedbasic(env, state, nodelp, run, mipdata, &out, ctype, sos, &resolved, &obj, w->x);
      if (st != 0) return;
      if (resolved) {
        w->node_obj = obj;
        if (lpobj != nullptr) *lpobj = obj;
        bad = heurmgr_count_violations(env, mip, nodelp, w->x, tol);
      }
    }
    if (!lp_solved(nodelp) || bad > 0 || obj >= mipincum_get_effective_cutoff(store)) return;
    if (!skip_bound_check && state->glb != nullptr && state->gub != nullptr) {
      work += uint64_t(n);
      for (int32_t j = 0; j < n; ++j)
        if (is_integer_type(ctype[j]) && (w->x[j] < state->glb[j] - tol || w->x[j] > state->gub[j] + tol)) return;
    }
    // The application's incumbent callback judges heuristic candidates
    // too, asked by the acceptance check through the run context.
    MipAcceptLp acc{w->x, 0, w};
    acc.cb_node = w->held_node;
    acc.run = run;
    PostedList rows{nullptr, nullptr, 0};
    acc.rejections = &rows;
    double stored = 0;
    int32_t check = 0, accepted = 0, pool = 0, reason = 0;
    ZLVLP *outer = run != nullptr ? run->original : nullptr;
    // Checks done 0 also when no re-solve moved the point: the lazy loop
    // above neither asks the candidate callback nor searches the lazy
    // table, so the acceptance check must, or a point the callback would
    // reject is taken.
    st = mipincum_check_original(state, store, mip, &acc, static_cast<SolutionPool *>(state->pool), source, obj,
                                 mipbb_stamp_a(w), mipsoln_nodecount(state), mipbb_stamp_b(w), run,
                                 inc_check_flag, &stored, &check, 0, 1, env, outer, nullptr, 6, 0, &accepted, &pool,
                                 &reason);
    if (st == 0 && reason == 5 && rows.first != nullptr) {
      // The global rows of a candidate callback's rejection are kept as
      // the node loop keeps them; a local one is dropped, the heuristic's
      // point belonging to no node whose subtree it could be limited to.
      PostedList local{nullptr, nullptr, 0};
      for (PostedNode *p = rows.first, *next = nullptr; p != nullptr; p = next) {
        next = p->next;
        if (reinterpret_cast<const CallbackRow *>(p)->local == 0) continue;
        (p->prev != nullptr ? p->prev->next : rows.first) = p->next;
        (p->next != nullptr ? p->next->prev : rows.last) = p->prev;
        --rows.count;
        p->prev = local.last;
        p->next = nullptr;
        (local.last != nullptr ? local.last->next : local.first) = p;
        local.last = p;
        ++local.count;
      }
      st = mipbb_rejection_cuts(env, state, w, &rows, 0, 1, 0, nullptr, nullptr);
      callback_free_list(env, &local);
    }
    callback_free_list(env, &rows);
    if (opt_out != nullptr) *opt_out = reason;
    if (st == 0 && accepted) {
      if (found != nullptr) *found = 1;
      if (objective != nullptr) *objective = stored;
      const HeurTestHooks *hk = heurmgr_test_hooks();
      if (hk != nullptr && hk->accepted != nullptr) hk->accepted(hk->handle, env, state, mip, source);
    }
  }();
  detmt_charge(env, work);
  --w->heur_depth;
  return st;
}

int heurmgr_try_node_solution(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                              MipRunContext *run, MipNode *node, int *found, double *objective, int32_t slot,
                              int repack, int source) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr) return 1004;
  bool packed = false;
  if (node != nullptr && (repack != 0 || w->callbacks[0] != nullptr)) {
    const int st = heurmgr_packnode(env, mip, nodelp, mipdata, node);
    if (st != 0) return st;
    packed = true;
  }
  double lpobj = w->node_obj;
  int st = heurmgr_try_lp_solution(env, state, mip, nodelp, mipdata, run, 0, 0, &lpobj, found, nullptr, objective,
                                   slot, 1, source);
  if (packed)
    st = heurmgr_restorelp(env, mip, state, nodelp, mipdata, run, mip->lpdata->ctype, mip->lpdata->sos, nullptr,
                           node, 0, st);
  return st;
}

int heurmgr_add_cut(ZLVENV *env, MipSearchState *state, ZLVLP *lp, CutPool *pool, MipWorkerContext *w, int type,
                    double rhs, double limit, int32_t nnz, const int32_t *ind, const double *val, char sense,
                    int32_t tag, int32_t slot, int to_slot) {
  if (env == nullptr || state == nullptr || nnz < 0 || (nnz > 0 && (ind == nullptr || val == nullptr))) return 1004;
  // The pool routines normalise the row in place: they get copies. The
  // copies failing is out of memory, reported as a status: no exception
  // leaves for the callers in other roles.
  std::vector<int32_t> ci;
  std::vector<double> cv;
  try {
    ci.assign(ind, ind + nnz);
    cv.assign(val, val + nnz);
    ci.push_back(0);
    cv.push_back(0.0);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  int dup = 0, rejected = 0;
  if (!to_slot) {
    if (state->cutlists[0] == nullptr) return 1004;
    return mipcpool_addcut(env, state->cutlists[0], type, tag, nnz, sense, rhs, limit, ci.data(), cv.data(), &dup,
                           nullptr, &rejected);
  }
  if (pool == nullptr || lp == nullptr || mipcpool_cutlist(pool, slot) == nullptr) return 1004;
  int st = mipcpool_addpoolcut(env, pool, slot, type, tag, nnz, sense, rhs, limit, ci.data(), cv.data(), &dup,
                               nullptr, &rejected);
  if (st == 0)
    st = mipcpool_mergeslot(env, pool, slot, w != nullptr && w->nodes_processed > 0 ? 1 : 0,
                            w != nullptr ? &w->cut_readpos : nullptr, nullptr);
  if (st == 0) st = mipcpool_flushslot(env, lp, pool, slot);
  return st;
}
