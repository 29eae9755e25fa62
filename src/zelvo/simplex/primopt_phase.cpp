// Composite phase 1 of the primal simplex: the phase-1 costs and bounds of
// the basic variables, the feasibility test, the phase-2 costs, the phase
// decision, the nonbasic right-hand side and the primal refactorisation.
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/progress.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/superbas.h"

using namespace pricecore;

namespace {

// Bounds of this magnitude or beyond count as infinite.
constexpr double kInf = 1e20;

void charge(DetClock *clock, int64_t work) {
  if (work > 0) detclock_charge(clock, uint64_t(work));
}

// Bounds of structural column j: the primal work's copies when present.
void structural_bounds(const ZLVLP *lp, int32_t j, double *l, double *u) {
  // The working copies supply the bound values, while finite_lower and finite_upper look at the
  // model's own bounds to decide whether a bound exists at all.
  const PrimalSimplexWork *w = lp->primal;
  if (w != nullptr) {
    *l = w->lower[j];
    *u = w->upper[j];
  } else {
    *l = lp->lpdata->lb[j];
    *u = lp->lpdata->ub[j];
  }
}

bool finite_lower(const ZLVLP *lp, int32_t j) { return lp->lpdata->lb[j] > -kInf; }
bool finite_upper(const ZLVLP *lp, int32_t j) { return lp->lpdata->ub[j] < kInf; }

}  // namespace

// Tests each basic value against its bounds with the absolute tolerance t and stops at the first
// violation, returning 0 without charging the clock. With t = 1e-6 and a lower bound of 0, a value
// of -2e-6 fails and -5e-7 passes. With no rows the answer is 1.
int32_t poptutil_is_primal_feasible(double t, ZLVLP *lp, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const int32_t *head = solution_head(s);
  const double *x = solution_basicval(s);
  for (int32_t i = 0; i < d->rows; ++i) {
    const int32_t j = head[i];
    if (j < d->wcols) {
      double l, u;
      structural_bounds(lp, j, &l, &u);
      if (finite_lower(lp, j) && l - x[i] > t) return 0;
      if (finite_upper(lp, j) && x[i] - u > t) return 0;
    } else if (j < d->icols) {
      // A basic slack has only the lower bound 0; an artificial, in the last branch, must be 0
      // from both sides.
      if (x[i] < -t) return 0;
    } else if (x[i] > t || x[i] < -t) {
      return 0;
    }
  }
  charge(clock, 2 * int64_t(d->rows));
  return 1;
}

void poptutil_set_phase1_row(ZLVLP *lp, int32_t i) {
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  if (i < 0 || i >= d->rows) return;
  // The tolerance is the working one, not the value a caller used for its own feasibility test, so
  // the two can disagree on a small violation.
  const double t = lp->primal != nullptr ? lp->primal->work_feas_tol : 1e-6;
  const int32_t j = solution_head(s)[i];
  const double x = solution_basicval(s)[i];
  double *c = solution_basiccost(s);
  double *lo = basic_lower(s);
  double *up = basic_upper(s);
  lo[i] = -kInf;
  up[i] = kInf;
  if (j >= d->wcols) {
    if (x < -t) {
      c[i] = -1.0;
      up[i] = 0.0;
    } else {
      // An artificial that is not negative beyond the tolerance keeps cost 1, even at 0, while a
      // slack there costs nothing.
      c[i] = j < d->icols ? 0.0 : 1.0;
      lo[i] = 0.0;
    }
    return;
  }
  double l, u;
  structural_bounds(lp, j, &l, &u);
  if (finite_lower(lp, j) && x < l - t) {
    c[i] = -1.0;
    up[i] = l;
  } else if (finite_upper(lp, j) && x > u + t) {
    c[i] = 1.0;
    lo[i] = u;
  } else {
    c[i] = 0.0;
    lo[i] = l;
    up[i] = u;
  }
}

// Costs are multiplied by the objective sense, so a maximised coefficient 3 with sense -1 becomes
// -3. Range, slack and artificial columns cost 0. The call also sets the phase to 2, so it belongs
// after a passed feasibility test or in a run already in phase 2.
void poptutil_set_phase2_costs(ZLVLP *lp, DetClock *clock) {
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  PrimalSimplexWork *w = lp->primal;
  const double sense = double(d->objsen);
  if (w != nullptr && w->partial_pricing != nullptr) {
    double *cost = w->partial_pricing->cost;
    for (int32_t j = 0; j < d->wcols; ++j) cost[j] = j < d->cols ? sense * d->obj[j] : 0.0;
  }
  const int32_t *head = solution_head(s);
  double *c = solution_basiccost(s);
  double *lo = basic_lower(s);
  double *up = basic_upper(s);
  for (int32_t i = 0; i < d->rows; ++i) {
    const int32_t j = head[i];
    if (j < d->wcols) {
      c[i] = j < d->cols ? sense * d->obj[j] : 0.0;
      structural_bounds(lp, j, &lo[i], &up[i]);
    } else {
      c[i] = 0.0;
      lo[i] = 0.0;
      up[i] = j < d->icols ? kInf : 0.0;
    }
  }
  charge(clock, 3 * int64_t(d->rows) + int64_t(d->wcols));
  superbas_list_subtract(&s->dlist, c, clock);
  if (w != nullptr) w->phase = 2;
}

// Chooses phase 2 when the basis is feasible within t, otherwise sets up phase 1 anew. Either way
// the reduced costs are marked out of date. A zero after_factor lets a fall from phase 2 tighten
// the working tolerance.
void poptutil_set_phase(double t, ZLVLP *lp, int32_t after_factor, DetClock *clock) {
  PrimalSimplexWork *w = lp->primal;
  const LpData *d = lp->lpdata;
  if (w == nullptr) return;
  if (poptutil_try_phase2(lp, 1, clock, t)) {
    price_set_primal_cost_vector(lp, clock);
    return;
  }
  // In phase 1 only basic positions carry a cost, so the column costs used by partial pricing are
  // all zero.
  if (w->partial_pricing != nullptr)
    std::memset(w->partial_pricing->cost, 0, sizeof(double) * size_t(d->wcols));
  // This has to come before the row loop, which classifies with work_feas_tol, and before the
  // phase is overwritten, since the test asks for the phase being left.
  if (w->phase == 2 && after_factor == 0) {
    simputil_tighten_tol(&w->base_feas_tol);
    w->work_feas_tol = w->base_feas_tol;
  }
  for (int32_t i = 0; i < d->rows; ++i) poptutil_set_phase1_row(lp, i);
  charge(clock, 4 * int64_t(d->rows));
  w->phase = 1;
  w->recompute_request = kPrimalNotSet;
  price_set_primal_cost_vector(lp, clock);
  if (w->partial_pricing != nullptr) w->partial_pricing->reprice = 1;
  lp->solution->dscalar[0] = poptutil_primal_infeasibility(lp, 1, 1, clock);
}

// Reclassifies the positions moved by the pivot and lists the cost differences in changes, which
// may be null. The number of changed costs goes to phase1_changed, which
// poptutil_phase1_after_pivot reads and resets.
void poptutil_phase1_update_costs(ZLVLP *lp, int32_t r, const DenseIndexedVec *alpha, SparseVec *changes,
                                  DetClock *clock) {
  PrimalSimplexWork *w = lp->primal;
  if (w == nullptr || lp->solution == nullptr) return;
  const int32_t m = lp->lpdata->rows;
  double *c = solution_basiccost(lp->solution);
  if (changes != nullptr) changes->count = 0;
  int32_t changed = 0;
  if (r >= 0 && r < m) {
    const double old = c[r];
    // Position r is counted when its cost changes but never listed in changes; the loop below
    // skips it as already done.
    poptutil_set_phase1_row(lp, r);
    if (c[r] != old) ++changed;
  }
  // Only the positions of the entering column moved. The ratio test
  // passed a subset of them; classifying all of them again costs what the
  // update of their values cost and catches every crossing.
  // A column without a tracked pattern has every position reclassified.
  const bool every = alpha != nullptr && alpha->nnz < 0;
  // With m = 5, an nnz of -1 gives 5 positions, an nnz of 3 gives 3, and a null column gives 0.
  const int32_t listed = every ? m : alpha != nullptr && alpha->nnz > 0 ? alpha->nnz : 0;
  for (int32_t k = 0; k < listed; ++k) {
    const int32_t i = every ? k : alpha->indices[k];
    if (i == r || i < 0 || i >= m) continue;
    const double old = c[i];
    poptutil_set_phase1_row(lp, i);
    // A value that passes from below its lower bound to inside gives -1 to 0, a difference of 1;
    // one that crosses both bounds gives 2.
    const double delta = c[i] - old;
    if (delta == 0.0) continue;
    ++changed;
    if (changes != nullptr && std::fabs(delta) > 1e-10 && changes->count < m) sparse_vec_append(changes, i, delta);
  }
  charge(clock, 4 * int64_t(listed) + 4);
  w->phase1_changed = changed;
}

void poptutil_phase1_after_pivot(ZLVLP *lp, DetClock *clock) {
  PrimalSimplexWork *w = lp->primal;
  SolutionRecord *s = lp->solution;
  if (w == nullptr || lp->simplex == nullptr || s == nullptr || w->phase != 1) return;
  const int32_t m = lp->lpdata->rows;
  // The basis update classified the moved positions; the duals and reduced
  // costs followed their cost changes.
  const bool refactored = lp->factor != nullptr && lp->factor->updates == 0;
  const bool changed = w->phase1_changed != 0;
  w->phase1_changed = 0;
  // The basis update moved the sum of infeasibilities by the step of the
  // ratio test; after a refactorisation or a change of a basis position's
  // cost it is measured again.
  double obj = s->dscalar[0];
  if (refactored || changed) obj = poptutil_primal_infeasibility(lp, 1, 1, clock);
  s->dscalar[0] = obj;
  // Near the end of phase 1 (the sum below m x phase_tol, where the pricing
  // would stop anyway) the phase is decided at once: a basis feasible
  // within phase_tol goes on in phase 2 without a refactorisation.
  if (obj < double(m) * w->phase_tol) poptutil_set_phase(w->phase_tol, lp, 1, clock);
}

// On an infeasible basis it returns 0 and leaves costs and phase alone. On success the costs are
// installed first, and a nonzero flag then also stores the phase-2 value in dscalar[0].
int32_t poptutil_try_phase2(ZLVLP *lp, int32_t flag, DetClock *clock, double t) {
  PrimalSimplexWork *w = lp->primal;
  if (w == nullptr || lp->solution == nullptr) return 0;
  if (!poptutil_is_primal_feasible(t, lp, clock)) return 0;
  poptutil_set_phase2_costs(lp, clock);
  if (flag != 0) {
    if (w->partial_pricing != nullptr) w->partial_pricing->reprice = 1;
    lp->solution->dscalar[0] = poptutil_primal_infeasibility(lp, 1, 2, clock);
  }
  w->recompute_request = kPrimalNotSet;
  return 1;
}

// Computes the right-hand side minus the contribution of the nonbasic columns at their bounds. A
// rhs of 10 with a coefficient 2 and a column resting at 3 leaves 4.
void poptutil_nonbasic_rhs(ZLVLP *lp, double *out, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const PrimalSimplexWork *w = lp->primal;
  const int32_t *stat = solution_colstat(s);
  std::memcpy(out, w != nullptr ? w->rhs : d->rhs, sizeof(double) * size_t(d->rows));
  int64_t work = d->rows;
  auto subtract = [&](int32_t j, double v) {
    SparseVec col;
    sparse_get_column(lp, j, &col);
    for (int32_t k = 0; k < col.count; ++k) {
      const int32_t i = col.indices[k];
      if (i >= 0 && i < d->rows) out[i] -= v * col.values[k];
    }
    work += 3 * int64_t(col.count);
  };
  for (int32_t j = 0; j < d->wcols; ++j) {
    // Status 0 rests at the lower bound and 2 at the upper; other columns are skipped here.
    if (stat[j] != 0 && stat[j] != 2) continue;
    double l, u;
    structural_bounds(lp, j, &l, &u);
    const double v = stat[j] == 0 ? l : u;
    if (v != 0.0 && v > -kInf && v < kInf) subtract(j, v);
  }
  // These listed values are subtracted on top of the bound values, and the index may also name a
  // slack or artificial column.
  const IndexValueList *pl = &s->plist;
  for (int32_t p = 0; p < pl->count; ++p) {
    const int32_t j = pl->index[p];
    if (j >= 0 && j < d->icols_art) subtract(j, pl->value[p]);
  }
  charge(clock, work + d->wcols);
}

// Returns 0 with basic values, costs and bounds matching the new factor, or an error code. The
// reduced costs are only marked out of date, so the caller must refresh them before use.
int primopt_refactor(ZLVENV *env, ZLVLP *lp) {
  SimplexWork *sw = lp->simplex;
  PrimalSimplexWork *w = lp->primal;
  if (sw == nullptr || w == nullptr || lp->solution == nullptr) return 1009;
  DetClock *clock = clock_of(env);
  // The threshold is passed by address and stored back, so a value changed during factorisation is
  // used the next time.
  auto factorize = [&]() {
    double markowitz = sw->markowitz > 0.0 ? sw->markowitz : 0.01;
    const double tol = sw->sing_tol > 0.0 ? sw->sing_tol : 1e-11;
    const int st = factor_factorize(env, lp, &markowitz, 1, nullptr, tol);
    sw->markowitz = markowitz;
    return st;
  };
  int st = factorize();
  if (st != 0 && st != 9002) return st;
  // Code 9002 does not end the run: the factor is switched to extended, if allowed and not yet so,
  // and factorised again. st keeps 9002 even when that succeeds, so the branch below still decides
  // the phase anew.
  if (st == 9002) {
    int32_t p1093 = 0;
    if (env != nullptr) zlvparams_get_int(env, 1093, &p1093);
    if (p1093 == 0 && lp->factor != nullptr && !lp->factor->extended) {
      int s2 = lu_switch_to_extended(env, lp);
      if (s2 != 0) return s2;
      s2 = factorize();
      if (s2 != 0 && s2 != 9002) return s2;
    }
  }
  if (st == 9002) {
    w->repaired += 1;
    // The basic values are solved before the phase decision because the feasibility test reads
    // them.
    const int rs = poptutil_refresh_basis(env, lp);
    if (rs != 0) return rs;
    poptutil_set_phase(w->phase_tol, lp, 1, clock);
    progress_snapshot(&w->progress, lp);
    return 0;
  }
  return poptutil_refresh_basis(env, lp);
}

int poptutil_refresh_basis(ZLVENV *env, ZLVLP *lp) {
  SimplexWork *sw = lp->simplex;
  PrimalSimplexWork *w = lp->primal;
  LuFactor *f = lp->factor;
  if (sw == nullptr || w == nullptr || sw->drow == nullptr || lp->solution == nullptr) return 1009;
  DetClock *clock = clock_of(env);
  double *rhs = sw->drow;
  // drow serves as scratch for the right-hand side, so its previous contents are lost.
  poptutil_nonbasic_rhs(lp, rhs, clock);
  double *xb = solution_basicval(lp->solution);
  if (f != nullptr)
    lu_visit(f, [&]<class R, class I>() { solve_ftran<R, I>(lu_as<R, I>(f), xb, rhs, clock); });
  // The factorisation may reorder the basis positions: the costs and
  // bounds of every position follow its basic column again.
  if (w->phase == 2) {
    poptutil_set_phase2_costs(lp, clock);
  } else if (w->phase == 1) {
    // The classification reads the basic values just solved, so it cannot move ahead of the solve.
    for (int32_t i = 0; i < lp->lpdata->rows; ++i) poptutil_set_phase1_row(lp, i);
  }
  w->recompute_request = kPrimalNotSet;
  return 0;
}
