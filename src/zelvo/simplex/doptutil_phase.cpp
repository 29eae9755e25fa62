// The dual phase decision, the start of a dual run on the current basis
// and the refactorisation inside a run.
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/baseupd.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/progress.h"
#include "zelvo/simplex/siftprice.h"

using namespace pricecore;

namespace {

// The right-hand side of the phase-2 basic values: b minus the nonbasic
// structural columns at their bounds (zero bounds skipped) and the primal
// superbasic columns at their listed values. The primal simplex's form
// reads the primal record's working bounds and right-hand side, which a
// dual run does not keep current, so the dual forms it from the LP data.
void phase2_rhs(ZLVLP *lp, double *out, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const int32_t *stat = solution_colstat(s);
  std::memcpy(out, d->rhs, sizeof(double) * size_t(d->rows));
  int64_t work = 0;
  auto subtract = [&](int32_t j, double v) {
    SparseVec col;
    sparse_get_column(lp, j, &col);
    for (int32_t k = 0; k < col.count; ++k) out[col.indices[k]] -= v * col.values[k];
    work += col.count;
  };
  for (int32_t j = 0; j < d->wcols; ++j) {
    const double v = stat[j] == 0 ? d->lb[j] : stat[j] == 2 ? d->ub[j] : 0.0;
    if (v != 0.0) subtract(j, v);
  }
  const IndexValueList *pl = &s->plist;
  for (int32_t p = 0; p < pl->count; ++p)
    if (pl->index[p] >= 0 && pl->index[p] < d->icols_art) subtract(pl->index[p], pl->value[p]);
  detclock_charge(clock, uint64_t(3 * work + d->wcols + d->rows));
}

// Phase 2 (dual feasible) or phase 1 with the boxes re-marked; the
// right-hand side of the basic values in the simplex work vector.
int decide(ZLVENV *env, ZLVLP *lp, bool restart, int32_t keep, double t, double *value) {
  DualSimplexWork *w = lp->dual;
  SimplexWork *sw = lp->simplex;
  DetClock *clock = clock_of(env);
  if (doptutil_is_dual_feasible(lp, clock, t)) {
    phase2_rhs(lp, sw->drow, clock);
    w->phase = 2;
  } else {
    if (restart && w->phase == 2 && keep == 0) {
      if (w->tol_ratio_bound > 1e-13)
        simputil_tighten_tol(&w->tol_ratio_bound);
      else
        simputil_loosen_tol(&w->tol_dual);
      w->tol_ratio = w->tol_ratio_bound;
    }
    for (int32_t j = 0; j < lp->lpdata->icols_art; ++j) doptutil_remark_column(lp, j, w->tol_ratio);
    doptutil_nonbasic_rhs(lp, sw->drow, clock);
    w->phase = 1;
  }
  w->recompute_request = kDualNotSet;
  const double v = doptutil_phase_objective(lp, 1, w->phase, clock);
  lp->solution->dscalar[0] = v;
  if (value != nullptr) *value = v;
  return 0;
}

int factorize(ZLVENV *env, ZLVLP *lp, int32_t keep) {
  SimplexWork *sw = lp->simplex;
  double markowitz = sw->markowitz > 0.0 ? sw->markowitz : 0.01;
  const double tol = sw->sing_tol > 0.0 ? sw->sing_tol : 1e-11;
  const int st = factor_factorize(env, lp, &markowitz, keep, nullptr, tol);
  sw->markowitz = markowitz;
  return st;
}

void refresh_costs(ZLVLP *lp, DetClock *clock) {
  price_set_cost_vector(lp, clock);
  doptutil_set_basic_costs(lp, lp->lpdata->lb, lp->lpdata->ub, clock);
}

}  // namespace

int doptutil_phase_start(ZLVENV *env, ZLVLP *lp, double t, double *value) {
  if (lp->dual == nullptr || lp->simplex == nullptr) return 1009;
  return decide(env, lp, false, 1, t, value);
}

int doptutil_phase_restart(ZLVENV *env, ZLVLP *lp, int32_t keep, double t, double *value) {
  if (lp->dual == nullptr || lp->simplex == nullptr) return 1009;
  return decide(env, lp, true, keep, t, value);
}

int doptutil_try_phase2(ZLVENV *env, ZLVLP *lp, int32_t keep, double t) {
  if (lp->dual == nullptr || lp->simplex == nullptr) return 1009;
  return decide(env, lp, false, keep, t, nullptr);
}

void doptutil_enter_phase2(ZLVLP *lp, DetClock *clock) {
  if (lp->dual == nullptr || lp->simplex == nullptr) return;
  phase2_rhs(lp, lp->simplex->drow, clock);
  lp->dual->phase = 2;
}

int doptutil_dual_start(ZLVENV *env, ZLVLP *lp, double *value) {
  DualSimplexWork *w = lp->dual;
  SimplexWork *sw = lp->simplex;
  if (w == nullptr || sw == nullptr || lp->solution == nullptr) return 1009;
  DetClock *clock = clock_of(env);
  const int64_t it = lp->solution->lscalar[0];
  if (lp->factor == nullptr || !lp->factor->valid || (it != 0 && lp->factor->updates > 0)) {
    const int st = factorize(env, lp, it != 0 ? 1 : 0);
    if (st != 0 && st != 9002) return st;
    // The basic costs and bounds follow the factorised head.
    lp->solution->basic_costs_set = 0;
  }
  if (!w->keep_costs) price_set_cost_vector(lp, clock);
  if (!lp->solution->basic_costs_set) doptutil_set_basic_costs(lp, lp->lpdata->lb, lp->lpdata->ub, clock);
  doptutil_reduced_costs(lp, solution_redcost(lp->solution), solution_duals(lp->solution), clock);
  if (sw->crash_flag != 0) {
    // The dual crash asks for boxed columns whose reduced cost has the
    // wrong sign to start at their other bound.
    sw->crash_flag = 0;
    const LpData *d = lp->lpdata;
    int32_t *stat = solution_colstat(lp->solution);
    double *dj = solution_redcost(lp->solution);
    int32_t *list = w->flips.indices;
    int32_t count = 0;
    for (int32_t j = 0; j < d->wcols; ++j) {
      if (sw->icol[j] == 2 || stat[j] == 1 || stat[j] == 3) continue;
      if (!(d->lb[j] > -1e20 && d->ub[j] < 1e20) || !(dj[j] < -w->tol_dual)) continue;
      stat[j] = stat[j] == 0 ? 2 : 0;
      dj[j] = -dj[j];
      price_column_status_changed(lp, j);
      list[count++] = j;
    }
    detclock_charge(clock, 2 * uint64_t(d->wcols));
    if (count > 0) price_rowcopy_flip_columns(lp, count, list, w->scratch, clock);
  }
  return doptutil_phase_start(env, lp, w->tol_dual, value);
}

int dualopt_refactor(ZLVENV *env, ZLVLP *lp) {
  DualSimplexWork *w = lp->dual;
  if (w == nullptr || lp->simplex == nullptr) return 1009;
  DetClock *clock = clock_of(env);
  // Dynamic rows: comfortable rows leave the working LP first.
  int st = w->dynrows != nullptr ? siftprice_refactor_step(env, lp, nullptr) : 0;
  if (st != 0) return st;
  st = factorize(env, lp, 1);
  if (st == 9002) {
    int32_t p1093 = 0;
    if (env != nullptr) zlvparams_get_int(env, 1093, &p1093);
    if (p1093 == 0 && lp->factor != nullptr && !lp->factor->extended) {
      int s2 = lu_switch_to_extended(env, lp);
      if (s2 != 0) return s2;
      s2 = factorize(env, lp, 1);
      if (s2 != 0 && s2 != 9002) return s2;
    }
    refresh_costs(lp, clock);
  } else if (st != 0) {
    return st;
  } else {
    // The basic costs and bounds are taken from the factorised head again:
    // unchanged for an unchanged head, and right for one the factorisation
    // changed without reporting a repair.
    doptutil_set_basic_costs(lp, lp->lpdata->lb, lp->lpdata->ub, clock);
  }
  doptutil_reduced_costs(lp, solution_redcost(lp->solution), solution_duals(lp->solution), clock);
  if (st != 9002) return 0;
  doptutil_phase_start(env, lp, w->tol_dual, nullptr);
  progress_snapshot(&w->progress, lp);
  return 0;
}

void dualopt_recompute_basic(ZLVLP *lp, DetClock *clock) {
  DualSimplexWork *w = lp->dual;
  SimplexWork *sw = lp->simplex;
  if (w == nullptr || sw == nullptr || lp->factor == nullptr || !lp->factor->valid) return;
  if (w->phase == 1)
    doptutil_nonbasic_rhs(lp, sw->drow, clock);
  else if (lp->solution->lscalar[0] != 0)
    phase2_rhs(lp, sw->drow, clock);
  baseupd_solve_basic_values(lp, sw->drow, clock);
}

