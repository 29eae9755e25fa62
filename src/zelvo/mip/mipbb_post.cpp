// What the search does with the requests of a generic callback that change
// it: integral LP points go through the acceptance check, whose candidate
// callback may reject them with rows that become cuts; solutions posted by
// a callback are taken off the incumbent store's pending list, completed,
// checked against the user's problem and offered to the store.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/mip/callback_points.h"
#include "zelvo/mip/callback_requests.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipcuttype.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipbblin_link.h"
#include "zelvo/mip/zlvbenders_link.h"
#include "zelvo/model/load_link.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/simplex/stubs.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/propagate.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// One queued row as a cut of the list: 'G' rows are stored as 'L' rows.
int add_row(ZLVENV *env, CutList *list, int type, const CallbackRow *c) {
  Allocator *a = env->allocator;
  const int32_t nnz = c->nnz > 0 ? c->nnz : 0;
  int32_t *ind = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(nnz + 1)));
  double *val = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(nnz + 1)));
  if (ind == nullptr || val == nullptr) {
    zlvsys_free(a, &ind);
    zlvsys_free(a, &val);
    return 1001;
  }
  char sense = c->sense == 'g' ? 'G' : c->sense;
  double rhs = c->rhs;
  const double sign = sense == 'G' ? -1.0 : 1.0;
  for (int32_t k = 0; k < nnz; ++k) {
    ind[k] = c->ind[k];
    val[k] = sign * c->val[k];
  }
  if (sense == 'G') {
    rhs = -rhs;
    sense = 'L';
  }
  int dup = 0, rejected = 0;
  const int st = mipcpool_addcut(env, list, type, 0, nnz, sense, rhs, 1e75, ind, val, &dup, nullptr, &rejected);
  zlvsys_free(a, &ind);
  zlvsys_free(a, &val);
  return st;
}

void free_rows(ZLVENV *env, PostedList *rows) {
  callback_free_list(env, rows);
  *rows = PostedList{nullptr, nullptr, 0};
}

}  // namespace

int mipbb_rejection_cuts(ZLVENV *env, MipSearchState *state, MipWorkerContext *w, const PostedList *rows,
                         int32_t slot, int at_root, int64_t depth, int32_t *global_added, int32_t *local_added) {
  if (global_added != nullptr) *global_added = 0;
  if (local_added != nullptr) *local_added = 0;
  if (rows == nullptr || rows->first == nullptr) return 0;
  if (env == nullptr || state == nullptr || w == nullptr) return 1004;
  CutList *list = mipcpool_cutlist(state->cutpool1, slot);
  if (list == nullptr) return 1004;
  // On a Benders master the rows that reject a posted solution come from
  // the subproblems: they are Benders cuts.
  const int global_type = w->benders != nullptr ? kCutBenders : zlvparams_int_or(env, 2125, 0) != 0 ? 26 : 15;
  int32_t ng = 0, nl = 0;
  int st = 0;
  // Global rows are kept with the lazy rows as well, which every later
  // candidate meets first, at every worker.
  CutList *kept = miplazy_rejection_list(env, state, &st);
  for (const PostedNode *p = rows->first; p != nullptr && st == 0; p = p->next) {
    const auto *c = reinterpret_cast<const CallbackRow *>(p);
    // A local rejection holds in the node's subtree: at the root that is
    // the whole tree.
    if (c->local != 0 && !at_root && depth != 0) {
      auto *pending = static_cast<CutList *>(w->cutlist);
      if (pending == nullptr) {
        st = mipcpool_newcutlist(env, 1, 20, kCutDupExact, 0, nullptr, &pending);
        if (st == 0) w->cutlist = pending;
      }
      if (st == 0) st = add_row(env, pending, 23, c);
      if (st == 0) ++nl;
    } else {
      st = add_row(env, list, global_type, c);
      if (st == 0) st = add_row(env, kept, global_type, c);
      if (st == 0) ++ng;
    }
  }
  if (global_added != nullptr) *global_added = ng;
  if (local_added != nullptr) *local_added = nl;
  return st;
}

int mipbb_accept_integral(ZLVENV *env, ZLVLP *outer, ZLVLP *lp, MipSearchState *state, MipWorkerContext *w,
                          MipRunContext *run, MipNode *noderec, int at_root, int32_t *outcome, int *accepted,
                          int32_t *rows_global, int32_t *rows_local) {
  *accepted = 0;
  if (rows_global != nullptr) *rows_global = 0;
  if (rows_local != nullptr) *rows_local = 0;
  PostedList rows{nullptr, nullptr, 0};
  MipAcceptLp acc{w->x, 0, w};
  acc.rejections = &rows;
  acc.cb_node = noderec;
  acc.run = run;
  double obj = 0;
  int32_t check = 0, acc_flag = 0, pool = 0, reason = 0;
  const int64_t depth = noderec != nullptr ? noderec->depth : 0;
  // The candidate goes to the search's run pool, whose gap and filters
  // apply; the main pool receives it when the run ends.
  int st = mipincum_check_original(state, state->incumbent, lp, &acc, static_cast<SolutionPool *>(state->pool), 6,
                                   w->node_obj, mipbb_stamp_a(w), mipsoln_nodecount(state), mipbb_stamp_b(w), run, 0, &obj,
                                   &check, 0, 0, env, outer, nullptr, 6, 0, &acc_flag, &pool, &reason);
  *accepted = acc_flag != 0;
  if (st == 0 && reason == 5) {
    *outcome = 5;
    st = mipbb_rejection_cuts(env, state, w, &rows, 0, at_root, depth, rows_global, rows_local);
    // Benders rows, and those a lazy-constraint callback gave at a
    // completed point, went to the common slot already.
    if (rows_global != nullptr) *rows_global += acc.benders_rows + acc.callback_rows;
  }
  free_rows(env, &rows);
  return st;
}

int heurmgr_complete_partial(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *w, MipNode *node,
                             int *found, double *objective, int32_t node_offset, int64_t iteration_offset) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  if (env == nullptr || state == nullptr || lp == nullptr || lp->lpdata == nullptr) return 1004;
  MipIncumbentStore *s = state->incumbent;
  if (s == nullptr) return 0;
  int32_t saved_source = 0;
  if (w != nullptr) {
    ++w->heur_depth;
    saved_source = w->candidate_source;
    w->candidate_source = 2;
  }
  int st = 0;
  int last_accepted = 0;
  uint64_t work = 0;
  // The concurrent root workers leave the posted solutions to the search
  // that owns them.
  const bool suppressed = (env->cb_context.flags & ZLVCB_FLAG_CONCURRENT_ROOT) != 0;
  const int64_t limit =
      w != nullptr ? w->solution_limit : zlvparams_long_or(env, ZLV_PARAM_INTSOLLIM, 9223372036800000000LL);
  const bool lp_derived = mipincum_root_original(lp) != lp;
  // A problem with a usable Benders partition is solved by its
  // decomposition, which takes the completed points.
  const bool benders = load_link_benders_usable(lp) != 0;
  // After an offer: an accepted point gets its node-log line and the stop
  // test runs (after a refused one too under hidden parameter 2115).
  auto after_offer = [&](int acc) {
    int r = 0;
    if (acc) {
      if (w != nullptr && state->nodelog != nullptr)
        r = mipnodelog_node(env, state->nodelog, state, w, lp, node, 1e75, node_offset,
                            state->stats.lp_iterations + iteration_offset, 1);
      if (r == 0) r = mipheur_link->heurmgr_check_stop(env, lp, state, limit);
    } else if (zlvparams_int_or(env, 2115, 0) != 0) {
      r = mipheur_link->heurmgr_check_stop(env, lp, state, limit);
    }
    return r;
  };
  while (!suppressed) {
    mip_rwlock_wrlock_timed(env, s->lock);
    MipPendingSolution *e = mipincum_list_pop(s);
    zlvlock_rw_unlock(s->lock);
    if (e == nullptr) break;
    auto *p = reinterpret_cast<PostedSolution *>(e);
    ZLVLP *U = p->problem != nullptr ? p->problem : lp;
    const int32_t n = U->lpdata != nullptr ? U->lpdata->cols : 0;
    const int32_t kind = int32_t(p->strategy);
    const int32_t lsense = lp->lpdata->objsen;
    std::vector<double> x;
    bool keep = n > 0 && U->lpdata != nullptr && p->values != nullptr;
    bool build = kind == -1 && mipincum_root_original(U) != U;
    if (keep && lsense * p->objective > mipincum_get_effective_cutoff(s)) keep = false;
    if (st == 0 && keep) {
      x.assign(p->values, p->values + n);
      work += uint64_t(n);
      if (kind == 1) {
        // Completion by bound propagation: the given values fix their
        // columns, the propagation's lower bounds complete the vector.
        std::vector<double> lb(U->lpdata->lb, U->lpdata->lb + n), ub(U->lpdata->ub, U->lpdata->ub + n);
        for (int32_t j = 0; j < n; ++j)
          if (!std::isnan(x[size_t(j)])) lb[size_t(j)] = ub[size_t(j)] = x[size_t(j)];
        std::vector<double> lo(static_cast<size_t>(n)), hi(static_cast<size_t>(n));
        const int ps = presolve_basicpresolve(env, U, lb.data(), ub.data(), lo.data(), hi.data(), nullptr);
        if (ps == 1117) keep = false;
        else if (ps != 0) st = ps;
        else x = lo;
      } else if (kind == 2) {
        // Completion by the fixed sub-problem solved as a MIP; a vector with
        // a value for every column is checked and offered as it is.
        bool partial = false;
        for (int32_t j = 0; j < n && !partial; ++j) partial = std::isnan(x[size_t(j)]);
        if (partial) {
          int completed = 0;
          st = mipheur_link->mipheur_complete_by_submip(env, U, x.data(), &completed);
          if (st == 0 && !completed) keep = false;
        }
      }
      // A value left open (or not finite) is no point to offer.
      for (int32_t j = 0; st == 0 && j < n && keep; ++j)
        if (!std::isfinite(x[size_t(j)])) keep = false;
    }
    MipSolution *rec = nullptr;
    if (st == 0 && keep) {
      const double obj = double(U->lpdata->objsen) * preutil_objective_value(U, x.data(), detmt_env_clock(env));
      // Into the space of the problem the search solves; a vector that
      // cannot be carried over is dropped rather than offered as a zero
      // vector there, which the store would install as its incumbent.
      // Running out of memory ends the completion.
      std::vector<double> y;
      double *crushed = nullptr;
      int32_t clen = -1;
      const int cs = callback_crushx_chain(env, U, lp, x.data(), &crushed, &clen);
      if (cs == 1001) st = 1001;
      if (cs == 0) y.assign(crushed, crushed + clen);
      zlvsys_free(env->allocator, &crushed);
      if (cs != 0 || int32_t(y.size()) != mipincum_get_count(s)) keep = false;
      if (keep && !benders) {
        const double obj2 = double(lsense) * preutil_objective_value(lp, y.data(), detmt_env_clock(env));
        if (std::fabs(obj - obj2) / std::max(1.0, std::fabs(obj2)) > 1e-10) build = true;
        st = mipincum_solution_build(env, nullptr, 0, 0, 0, int32_t(y.size()), obj, y.data(), n, x.data(), -1, &rec);
      }
      // Checked on the entry's problem: every kind of check.
      if (st == 0 && keep && kind != -1) {
        int feas = 0;
        st = mip_checkfeasibility(env, U, 0xFFFF, U->lpdata->ctype, 0.0, x.data(), &feas);
        if (st == 0 && !feas) keep = false;
        // Special ordered sets by their members' order as well.
        const SosData *sos = U->lpdata->sos;
        if (st == 0 && keep && sos != nullptr && sos->count > 0) {
          int32_t bad = 0;
          mipbbsos_sosinfeas(U, sos, x.data(), 0, &bad, nullptr, 1e-9);
          if (bad > 0) keep = false;
        }
        // The search's lazy rows (those that rejected earlier candidates
        // among them) and a legacy lazy-constraint callback judge the point
        // in the search's columns; a decomposition checks its own.
        if (st == 0 && keep && !benders) {
          int lazy_ok = 1;
          st = miplazy_check_solution(env, state, lp, w, y.data(), obj, 0, &lazy_ok, nullptr);
          if (st == 0 && !lazy_ok) keep = false;
        }
      }
      if (st == 0 && keep && benders) {
        // Handed to the decomposition in the columns of the problem it
        // decomposes; accepted when the incumbent improved.
        const double before = mipbb_incumbent_objective(state);
        const double value = preutil_objective_value(lp, y.data(), detmt_env_clock(env));
        st = zlvbenders_link->zlvbenders_submit_full_solution(env, lp, y.data(), int32_t(y.size()), 0, 1, value, state, w);
        const int acc = st == 0 && mipbb_incumbent_objective(state) < before ? 1 : 0;
        last_accepted = acc;
        if (st == 0) st = after_offer(acc);
        keep = false;
      }
      // The candidate callback sees the solution before the store does; a
      // rejection drops it and its rows become global cuts. It reads the
      // point in the user problem's columns (the posted vector, over U's).
      const GenericCallback *g = callback_problem_generic(lp);
      if (st == 0 && keep && kind != -1 && g != nullptr && g->func != nullptr && (g->mask & 0x20)) {
        CandidateRecord crec{};
        const double *point = nullptr;
        double *owned = nullptr;
        st = callback_candidate_user_point(env, &env->cb_context, lp, y.data(), int32_t(y.size()), x.data(),
                                           int32_t(x.size()), &point, &owned);
        if (st == 0)
          st = callback_invoke_candidate(env, lp, state, lp->presolved, w, node, g->func, g->handle,
                                         &env->cb_context, &crec, point, ZLVCB_FLAG_MIP);
        zlvsys_free(env->allocator, &owned);
        if (st == 0 && crec.rejected) {
          keep = false;
          if (w != nullptr) st = mipbb_rejection_cuts(env, state, w, &crec.rejections, 0, 1, 0, nullptr, nullptr);
        }
        callback_free_context_lists_untimed(env, &crec);
      }
      if (st == 0 && keep) {
        rec->origin = 9;
        // Marked: neither snapped to an equal incumbent nor entered in the
        // pool; on a derived problem its objective is recomputed in the
        // space it is carried back to.
        if (build || lp_derived) rec->unchecked = 1;
        if (lp_derived) rec->stale = 1;
        mipincum_solution_setinfo(rec, 9, mipbb_stamp_a(w), mipsoln_nodecount(state), mipbb_stamp_b(w),
                                  int64_t(detmt_env_clock(env)->count));
        int acc = 0;
        st = mipincum_offer_solution(s, env, lp, rec->unchecked ? nullptr : static_cast<SolutionPool *>(state->pool),
                                     rec, 0, 0, &acc);
        last_accepted = acc;
        if (st == 0) st = after_offer(acc);
      }
    }
    if (rec != nullptr) mipincum_solution_free(env, &rec);
    MipPendingSolution *dead = e;
    mipincum_list_free_node(env, &dead);
    if (st != 0) break;
  }
  detmt_charge(env, work);
  if (found != nullptr) *found = last_accepted;
  if (w != nullptr) {
    w->candidate_source = saved_source;
    --w->heur_depth;
  }
  return st;
}
