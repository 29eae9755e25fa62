// Rounding with LP re-solves (codes 44 and 45) and the continuous-fixing
// dive (code 47).
#include "zelvo/heur/mipheur2_round.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/heur/heur_sized.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur2_dive.h"
#include "zelvo/heur/mipheur2_fixprop.h"
#include "zelvo/heur/mipheur2_prop.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipimpr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/miptmp.h"
#include "zelvo/mip/mipvarlocks.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mipstruct/mipinf.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/scopeend.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/simplex/price.h"

namespace {

bool lp_solved(const ZLVLP *lp) { return ouris_has_basis(lp) != 0 && (lp->solstat == 1 || lp->solstat == 5); }

// The integer columns fixed in lb/ub whose node LP bounds still differ go
// into the node LP in one batch. Whether anything changed.
bool install_fixings(ZLVENV *env, ZLVLP *nodelp, const char *ctype, const std::vector<double> &lb,
                     const std::vector<double> &ub, uint64_t *work) {
  const int32_t n = int32_t(lb.size());
  std::vector<int32_t> ind;
  std::vector<char> kind;
  std::vector<double> val;
  mipheur2_collect_fixings(nodelp, ctype, lb.data(), ub.data(), n, 0.0, ind, kind, val);
  *work += 3 * uint64_t(n) + 3 * uint64_t(ind.size());
  if (ind.empty()) return false;
  price_rowcopy_invalidate(env, nodelp);
  miputil_chgbds_lp(env, nodelp, int32_t(ind.size()), ind.data(), kind.data(), val.data(), nullptr);
  return true;
}

// One solve of the node LP into the worker's point; false when it failed
// (the status in *st) or left no solution.
bool solve_node_lp(const HeurCall *c, MipWorkerContext *w, const char *ctype, double *z, int *st) {
  NodeLpOutcome out{0, -1};
  int64_t its = 0, ticks = 0;
  *st = mipslvlp_solvenodelp(c->env, c->state, c->nodelp, c->mipdata, c->run, ctype, w->node_alg, &out, &its, &ticks,
                             z, w->x);
  return *st == 0 && lp_solved(c->nodelp);
}

// Packs the call's node, when it has one, for the restore; *packed tells.
int pack_node(const HeurCall *c, bool *packed) {
  if (c->node == nullptr) return 0;
  const int st = heurmgr_packnode(c->env, c->mip, c->nodelp, c->mipdata, c->node);
  if (st == 0) *packed = true;
  return st;
}

// Codes 44 (variant 0) and 45 (variant 1).
int rounding(const HeurCall *c, int *found, double *objective, int variant) {
  *found = 0;
  *objective = 1e75;
  ZLVENV *env = c->env;
  MipSearchState *state = c->state;
  ZLVLP *mip = c->mip, *nodelp = c->nodelp;
  MipWorkerContext *w = c->mipdata != nullptr ? c->mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr ||
      state->incumbent == nullptr)
    return 1004;
  const int32_t n = mip->lpdata->cols;
  // The propagation covers the linear rows and the cones only.
  if (n != nodelp->lpdata->cols || n == 0 || !mipheur2_prop_covers(mip, state)) return 0;
  std::vector<double> lb, ub;
  if (!heur_sized(size_t(n), lb, ub)) return 1001;
  ++w->heur_depth;
  const char *ctype = mip->lpdata->ctype;
  const double rho = w->int_tol;
  HeurProp prop{};
  BoundTrail trail{};
  bool packed = false, touched = false;
  const double node_obj = w->node_obj;
  uint64_t work = 0;
  int st = 0;
  VarLocks *own = nullptr;  // the run's own locks where the search has none
  // The rounding's work arrays throw when memory runs out; the node LP is
  // restored below all the same.
  try {
    [&]() {
      double z = 1e75;
      if (!solve_node_lp(c, w, ctype, &z, &st)) return;
      // The point of the first solve: the candidate order and the reference
      // point of proof cuts.
      const std::vector<double> x0(w->x, w->x + n);
      if ((st = pack_node(c, &packed)) != 0) return;
      // Without the search's row-wise copy there is nothing to propagate over.
      const int ps = mipheur2_prop_create_search(env, &prop, mip, state, lb.data(), ub.data(), &trail);
      if (ps == 1004) return;
      if ((st = ps) != 0) return;
      if ((st = mipheur2_dive_init(env, nodelp, state, w, &prop, nullptr, rho, 1)) != 0) return;
      mipheur2_queue_all_rows(&prop);
      trail.count = 0;
      int32_t status = mipheur2_propagate(env, &prop, 1e75, rho, &trail, nullptr);
      trail.count = 0;
      std::vector<double> sobj(static_cast<size_t>(n));
      const double sense = mip->lpdata->objsen < 0 ? -1.0 : 1.0;
      for (int32_t j = 0; j < n; ++j) sobj[size_t(j)] = sense * mip->lpdata->obj[j];
      std::vector<int32_t> items(static_cast<size_t>(n));
      int32_t count = 0, first = 1;
      if (variant == 0) {
        mipheur2_objective_order(n, ctype, x0.data(), sobj.data(), items.data(), &count);
      } else {
        const auto *locks = static_cast<const VarLocks *>(state->slots[MIPSLOT_VARLOCKS].data);
        if (locks == nullptr || locks->ncols != n) {
          if ((st = mipvarlocks_build(env, &own, mip)) != 0) return;
          locks = own;
        }
        mipheur2_lock_order(n, ctype, sobj.data(), locks, items.data(), &count, &first);
        mipvarlocks_free(env, &own);
      }
      work += 8 * uint64_t(n);
      const int source = variant == 0 ? 61 : 62;
      for (int32_t p = 0, pass = 0; p < count && status == 0; ++pass) {
        const double cut = mipincum_get_effective_cutoff(state->incumbent);
        int32_t fixed = 0;
        if (ouris_has_simplex_solution(nodelp) != 0 && ouris_has_basis(nodelp) != 0) {
          // One dive per candidate this pass fixes, each over the rest of the
          // list from one position further and ending at its first fixing
          // (candidates that propagation fixed already are passed over).
          const int32_t want = pass == 0 ? first : 1;
          for (int32_t k = 0; k < want && p < count && status == 0; ++k, ++p) {
            int32_t one = 0;
            st = mipheur2_fix_and_propagate(env, c->mipdata, state, &prop, w->x, cut, count - p, &items[size_t(p)], 1,
                                            &trail, &one, &status, kFixCountFixed);
            if (st != 0) return;
            fixed += one;
          }
        }
        if (status != 0 || fixed == 0) return;
        if (install_fixings(env, nodelp, ctype, lb, ub, &work)) touched = true;
        st = mipheur2_solve_half_budget(env, c->state, c->nodelp, c->mipdata, c->run, c->mip->lpdata->ctype, w, &z);
        if (st != 0) return;
        if (!lp_solved(nodelp)) {
          const int32_t level = state->cuts.cover_mir;
          const int ls = nodelp->solstat;
          if (level >= 0 && (ls == 3 || (level >= 2 && ouris_status_is_objlimit(nodelp) != 0)))
            st = mipinf_proof_cuts(env, mip, nodelp, x0.data(), c->run, state, state->cutpool1);
          return;
        }
        if (z >= cut) return;
        int32_t ni = 0;
        if (mip->lpdata->indset != nullptr && mip->lpdata->indset->count > 0)
          mipivar_link->mipivar_count_violated(env, nodelp, mip->lpdata->indset, w->x, &ni);
        if (heurmgr_count_infeasible(env, mip, nodelp, w->x, rho) + ni > 0) return;
        double lpobj = z;
        st = heurmgr_try_lp_solution(env, state, mip, nodelp, c->mipdata, c->run, 0, 0, &lpobj, found, nullptr,
                                     objective, c->slot, 1, source);
        if (st != 0 || *found != 0 || !lp_solved(nodelp)) return;
        // The offer may have solved the LP again (lazy rows, exact fixings):
        // its objective then is the one held against the pass's cutoff.
        if (lpobj >= cut) return;
      }
    }();
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  mipvarlocks_free(env, &own);
  detmt_charge(env, work);
  if (prop.block != nullptr) mipheur2_prop_free(env, &prop, &trail);
  if (packed || touched)
    st = heurmgr_restorelp(env, mip, state, nodelp, c->mipdata, c->run, ctype, mip->lpdata->sos, nullptr,
                           packed ? c->node : nullptr, 0, st);
  if (*found == 0) *objective = 1e75;
  w->node_obj = node_obj;
  --w->heur_depth;
  return st;
}

// The item of a column by its objective: down when it costs, up when it
// pays, nearest without objective.
int32_t by_objective(int32_t n, int32_t j, double s) { return s > 0 ? n + j : s < 0 ? 2 * n + j : j; }

}  // namespace

int mipheur2_solve_half_budget(ZLVENV *env, MipSearchState *state, ZLVLP *nodelp, MipData *mipdata,
                               MipRunContext *run, const char *ctype, MipWorkerContext *w, double *z) {
  LimitFrame frame{};
  const double budget = callback_limits_tick_budget(env);
  const bool framed = budget < ZLV_NO_DEADLINE;
  if (framed) {
    const double left = budget - double(callback_limits_ticks_used(env)) / LIMITS_RAW_PER_TICK;
    callback_limits_push(env, &frame, 1e75, std::max(0.0, left / 2));
  }
  NodeLpOutcome out{0, -1};
  int64_t its = 0, ticks = 0;
  int st = 0;
  try {
    st = mipslvlp_solvenodelp(env, state, nodelp, mipdata, run, ctype, w->node_alg, &out, &its, &ticks, z, w->x);
  } catch (const std::bad_alloc &) {
    st = 1001;  // the frame is popped all the same
  }
  if (framed) callback_limits_pop(env);
  return st;
}

void mipheur2_collect_fixings(const ZLVLP *nodelp, const char *ctype, const double *lb, const double *ub,
                              int32_t n, double tol, std::vector<int32_t> &ind, std::vector<char> &kind,
                              std::vector<double> &val) {
  ind.clear();
  kind.clear();
  val.clear();
  for (int32_t j = 0; j < n; ++j) {
    if (ctype[j] == 'C' || !(std::fabs(ub[j] - lb[j]) <= tol || lb[j] == ub[j])) continue;
    double l = 0, u = 0;
    query_unscaled_bounds(nodelp->lpdata, j, &l, &u);
    if (l == lb[j] && u == lb[j]) continue;
    ind.push_back(j);
    kind.push_back('B');
    val.push_back(lb[j]);
  }
}

void mipheur2_objective_order(int32_t n, const char *ctype, const double *x, const double *obj, int32_t *items,
                              int32_t *count) {
  std::vector<double> keys;
  keys.reserve(size_t(n > 0 ? n : 1));
  int32_t k = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (ctype[j] == 'C') continue;
    const double f = x[j] - std::floor(x[j]);
    const double s = obj[j];
    items[k++] = by_objective(n, j, s);
    keys.push_back(s > 0 ? f : s < 0 ? 1.0 - f : -1.0);
  }
  // Decreasing keys, ties in column order.
  std::vector<int32_t> perm(static_cast<size_t>(k));
  for (int32_t q = 0; q < k; ++q) perm[size_t(q)] = q;
  std::stable_sort(perm.begin(), perm.end(), [&](int32_t a, int32_t b) { return keys[size_t(a)] > keys[size_t(b)]; });
  std::vector<int32_t> sorted(static_cast<size_t>(k));
  for (int32_t q = 0; q < k; ++q) sorted[size_t(q)] = items[perm[size_t(q)]];
  std::copy(sorted.begin(), sorted.end(), items);
  *count = k;
}

void mipheur2_lock_order(int32_t n, const char *ctype, const double *obj, const VarLocks *locks, int32_t *items,
                         int32_t *count, int32_t *first_pass) {
  std::vector<int64_t> keys;
  keys.reserve(size_t(n > 0 ? n : 1));
  int32_t k = 0, z = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (ctype[j] == 'C') continue;
    const int32_t d = locks != nullptr ? mipvarlocks_down(locks, j) : 0;
    const int32_t u = locks != nullptr ? mipvarlocks_up(locks, j) : 0;
    if (d < u) {
      items[k] = 2 * n + j;
      keys.push_back(-int64_t(u));
    } else if (u < d) {
      items[k] = n + j;
      keys.push_back(-int64_t(d));
    } else if (d > 0) {
      items[k] = j;
      keys.push_back(-2100000000);
    } else {
      items[k] = by_objective(n, j, obj[j]);
      keys.push_back(0);
      ++z;
    }
    ++k;
  }
  // Increasing keys, ties in column order.
  std::vector<int32_t> perm(static_cast<size_t>(k));
  for (int32_t q = 0; q < k; ++q) perm[size_t(q)] = q;
  std::stable_sort(perm.begin(), perm.end(), [&](int32_t a, int32_t b) { return keys[size_t(a)] < keys[size_t(b)]; });
  std::vector<int32_t> sorted(static_cast<size_t>(k));
  for (int32_t q = 0; q < k; ++q) sorted[size_t(q)] = items[perm[size_t(q)]];
  std::copy(sorted.begin(), sorted.end(), items);
  *count = k;
  *first_pass = std::max<int32_t>(1, z);
}

int mipheur2_objective_rounding(const HeurCall *c, int *found, double *objective) {
  return rounding(c, found, objective, 0);
}

int mipheur2_lock_rounding(const HeurCall *c, int *found, double *objective) {
  return rounding(c, found, objective, 1);
}

namespace {

// The low-memory mark of the MIP or of its node LP (the problem the
// search's simplex runs on), set when pricing work arrays did not fit.
bool low_memory_mark(const ZLVLP *mip) {
  if (mip->low_memory_mark != 0) return true;
  const ZLVLP *linked = mip->presolved;
  return linked != nullptr && ouris_is_problem(linked) && linked->low_memory_mark != 0;
}

// Code 47 past its gate: the continuous part of the node LP point fixed,
// the integer part rounded by one propagation dive, the assignment offered.
int contfix_run(const HeurCall *c, int *found, double *objective) {
  ZLVENV *env = c->env;
  MipSearchState *state = c->state;
  ZLVLP *mip = c->mip, *nodelp = c->nodelp;
  MipWorkerContext *w = c->mipdata->worker;
  const int32_t n = mip->lpdata->cols;
  const char *ctype = mip->lpdata->ctype;
  const double rho = w->int_tol;
  const double cut = mipincum_get_effective_cutoff(state->incumbent);
  // The LP values, the bounds and the candidate list from the worker's
  // scratch.
  double *x = miptmp_borrow_dbl(env, w, n), *lb = miptmp_borrow_dbl(env, w, n), *ub = miptmp_borrow_dbl(env, w, n);
  int32_t *items = miptmp_borrow_int(env, w, n);
  AtScopeEnd give_back{[&] {
    if (x != nullptr) miptmp_return_dbl(w, &x, n);
    if (lb != nullptr) miptmp_return_dbl(w, &lb, n);
    if (ub != nullptr) miptmp_return_dbl(w, &ub, n);
    if (items != nullptr) miptmp_return_int(w, &items, n);
  }};
  if (x == nullptr || lb == nullptr || ub == nullptr || items == nullptr) return 1001;
  HeurProp prop{};
  BoundTrail trail{};
  bool packed = false;
  const double node_obj = w->node_obj;
  uint64_t work = 0;
  int st = 0;
  // A callee that runs out of memory may throw; the node LP is restored
  // below all the same.
  try {
    [&]() {
      double z = 1e75;
      if (!solve_node_lp(c, w, ctype, &z, &st)) return;
      std::copy(w->x, w->x + n, x);
      if ((st = pack_node(c, &packed)) != 0) return;
      if ((st = query_getlb(env, nodelp, lb, 0, n - 1)) != 0 || (st = query_getub(env, nodelp, ub, 0, n - 1)) != 0)
        return;
      for (int32_t j = 0; j < n; ++j) {
        if (ctype[j] != 'C') continue;
        lb[j] = std::max(x[j], lb[j]);
        ub[j] = std::min(x[j], ub[j]);
      }
      // Without the search's row-wise copy there is nothing to propagate over.
      const int ps = mipheur2_prop_create_search(env, &prop, mip, state, lb, ub, &trail);
      if (ps == 1004) return;
      if ((st = ps) != 0) return;
      mipheur2_init_activities(env, &prop);
      mipheur2_queue_all_rows(&prop);
      trail.count = 0;
      int32_t status = mipheur2_propagate(env, &prop, cut, rho, &trail, nullptr);
      trail.count = 0;
      if (status != 0) return;
      int32_t nitems = 0;
      for (int32_t j = 0; j < n; ++j) {
        if (ctype[j] == 'C') continue;
        if (ub[j] - lb[j] <= 1e-10) {
          x[j] = std::round(lb[j]);
          continue;
        }
        items[nitems++] = std::fabs(x[j] - std::floor(x[j])) < 0.5 ? n + j : 2 * n + j;
      }
      work += 6 * uint64_t(n);
      if (nitems > 0) {
        int32_t fixings = 0;
        st = mipheur2_fix_and_propagate(env, c->mipdata, state, &prop, x, cut, nitems, items, 2100000000, &trail,
                                        &fixings, &status,
                                        kFixCountFixed | kFixFlipsPerItem);
        if (st != 0 || status != 0) return;
      }
      // Every column is fixed now: the lower bounds hold the assignment.
      for (int32_t j = 0; j < n; ++j)
        if (!(ub[j] - lb[j] <= 1e-10)) return;
      // Proof cuts of an infeasible fixing aim at the node LP point kept in
      // x: the fixed LP's solve overwrites the worker's point first.
      if (mipbbusr_has(w, MIPCB_SLOT_LAZY) || mipbbusr_has(w, MIPCB_SLOT_INCUMBENT)) {
        st = heurmgr_fix_and_solve_lp(env, state, mip, nodelp, c->mipdata, c->run, lb, 1, 0, x, nullptr,
                                      found, nullptr, objective, c->slot, 0, 63);
        return;
      }
      int got = 0;
      double v = 1e75;
      st = heurmgr_submitsol(env, state, c->aux, mip, w, 1, 1, 0, 0, lb, 63, &got, &v);
      if (st != 0 || got == 0) return;
      *found = 1;
      *objective = v;
      double better = v;
      int improved = 0;
      if ((st = mipimpr_improve_solution(env, state, mip, w, lb, &better, &improved)) != 0) return;
      if (improved && v > better) {
        int got2 = 0;
        double v2 = 1e75;
        st = heurmgr_submitsol(env, state, c->aux, mip, w, 1, 1, 0, 0, lb, 63, &got2, &v2);
        if (got2) *objective = std::min(*objective, v2);
      }
    }();
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  detmt_charge(env, work);
  if (prop.block != nullptr) mipheur2_prop_free(env, &prop, &trail);
  if (packed)
    st = heurmgr_restorelp(env, mip, state, nodelp, c->mipdata, c->run, ctype, mip->lpdata->sos, nullptr, c->node, 0,
                           st);
  w->node_obj = node_obj;
  return st;
}

}  // namespace

bool mipheur2_contfix_counts_apply(int32_t nb, int32_t ni, int32_t nc) { return nc >= 1 && nc >= (nb + ni) / 2; }

bool mipheur2_contfix_applies(const ZLVLP *mip) {
  if (mip == nullptr || mip->lpdata == nullptr || mip->lpdata->cols <= 0) return false;
  if (!low_memory_mark(mip)) return false;
  int32_t nb = 0, ni = 0, nc = 0;
  for (int32_t j = 0; j < mip->lpdata->cols; ++j) {
    const char t = mip->lpdata->ctype != nullptr ? mip->lpdata->ctype[j] : 'C';
    nb += t == 'B';
    ni += t == 'I';
    nc += t == 'C';
  }
  return mipheur2_contfix_counts_apply(nb, ni, nc);
}

int mipheur2_continuous_fix_dive_unmarked(const HeurCall *c, int *found, double *objective) {
  *found = 0;
  *objective = 1e75;
  MipWorkerContext *w = c->mipdata != nullptr ? c->mipdata->worker : nullptr;
  if (c->env == nullptr || c->state == nullptr || c->mip == nullptr || c->nodelp == nullptr || w == nullptr ||
      c->state->incumbent == nullptr)
    return 1004;
  const int32_t n = c->mip->lpdata->cols;
  // The propagation covers the linear rows and the cones only.
  if (n <= 0 || n != c->nodelp->lpdata->cols || !mipheur2_prop_covers(c->mip, c->state)) return 0;
  ++w->heur_depth;
  const int st = contfix_run(c, found, objective);
  if (*found == 0) *objective = 1e75;
  --w->heur_depth;
  return st;
}

int mipheur2_continuous_fix_dive(const HeurCall *c, int *found, double *objective) {
  *found = 0;
  *objective = 1e75;
  if (c == nullptr || !mipheur2_contfix_applies(c->mip)) return 0;
  return mipheur2_continuous_fix_dive_unmarked(c, found, objective);
}
