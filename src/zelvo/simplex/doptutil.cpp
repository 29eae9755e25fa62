// Dual phase values, the dual feasibility test, basic costs and bounds,
// the phase-1 right-hand side and the phase-1 boxes of single columns.
#include "zelvo/simplex/doptutil.h"

#include <cmath>
#include <cstring>

#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/superbas.h"

using namespace pricecore;

namespace {

// Work that is zero or negative is dropped here, since the cast to uint64_t would turn a negative
// count into a huge charge.
void charge(DetClock *clock, int64_t work) {
  if (work > 0) detclock_charge(clock, uint64_t(work));
}

// Mark of a column as the tests below use it: 2 takes the column out of the feasibility test, the
// phase-2 sum and the phase-1 boxes.
int32_t excl(const ZLVLP *lp, int32_t j) { return mark(lp, j); }

// Duals from the basic costs by a backward solve.
void solve_duals(ZLVLP *lp, DetClock *clock) {
  LuFactor *f = lp->factor;
  SolutionRecord *s = lp->solution;
  // Without a valid factor the stored duals stay as they were.
  if (f == nullptr || !f->valid) return;
  lu_visit(f, [&]<class R, class I>() {
    solve_btran<R, I>(lu_as<R, I>(f), solution_duals(s), solution_basiccost(s), clock);
  });
}

}  // namespace

// Phase 1 only reads the solution; phase 2 may first overwrite the stored duals and clear the
// removal count.
double doptutil_phase_objective(ZLVLP *lp, int32_t plain, int32_t phase, DetClock *clock) {
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const int32_t *stat = solution_colstat(s);
  const double *dj = solution_redcost(s);
  const int32_t S = d->wcols, T = d->icols;
  if (phase == 1) {
    const bool scaled = plain == 0 && ouris_is_scaled(lp) && d->colscale != nullptr && d->rowscale != nullptr;
    double sum = 0.0;
    for (int32_t j = 0; j < T; ++j) {
      double c = 0.0;
      if (j < S) {
        if (dj[j] < 0.0 && excl(lp, j) == 0)
          c = -dj[j];
        else if (stat[j] == 3)
          c = std::fabs(dj[j]);
        // The scale factor works in opposite directions for the two kinds of column: a structural
        // infeasibility is multiplied by its column scale, a slack's is divided by the scale of
        // its row. A slack with reduced cost -6 in a row scaled by 2 adds 3.
        if (scaled) c *= d->colscale[j];
      } else {
        if (dj[j] < 0.0)
          c = -dj[j];
        else if (stat[j] == 3)
          c = std::fabs(dj[j]);
        if (scaled) c /= d->rowscale[d->slack_rows[j - S]];
      }
      sum += c;
    }
    charge(clock, 3 * int64_t(T));
    return sum;
  }
  IndexValueList *dl = &s->dlist;
  // The duals are solved again only when factor updates or list removals have happened since they
  // were last computed.
  if ((lp->factor != nullptr && lp->factor->updates > 0) || dl->removals != 0) {
    solve_duals(lp, clock);
    dl->removals = 0;
  }
  const double *y = solution_duals(s);
  double total = 0.0;
  for (int32_t i = 0; i < d->rows; ++i) total += y[i] * d->rhs[i];
  for (int32_t j = 0; j < S; ++j) {
    if (excl(lp, j) == 2) continue;
    if (stat[j] == 0) {
      total += dj[j] * d->lb[j];
    } else if (stat[j] == 2) {
      // A column at its upper bound keeps its reduced cost with the sign turned, hence the minus.
      // With a stored value of 3 and an upper bound of 4 it contributes -12.
      total -= dj[j] * d->ub[j];
    } else if (stat[j] == 3) {
      const int32_t p = superbas_list_find(&s->plist, j);
      // A superbasic column missing from the list contributes nothing.
      if (p >= 0) total += dj[j] * s->plist.value[p];
    }
  }
  total += superbas_list_signed_dot(dl, solution_head(s), S, d->lb, d->ub, clock);
  charge(clock, 2 * int64_t(d->rows) + 2 * int64_t(S));
  const double offset = lp->simplex != nullptr ? lp->simplex->obj_offset : 0.0;
  // The offset is added after the objective sense is applied, so it keeps its sign in a
  // maximisation too.
  return double(d->objsen) * total + offset;
}

// In phase 2 the second bound arrays replace the caller's, each on its own; where one is null the
// passed bound stays.
void doptutil_set_basic_costs(ZLVLP *lp, const double *lo, const double *up, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const DualSimplexWork *w = lp->dual;
  if (w != nullptr && w->phase == 2) {
    if (d->lb2 != nullptr) lo = d->lb2;
    if (d->ub2 != nullptr) up = d->ub2;
  }
  simputil_set_basic_costs(lp, lo, up, w != nullptr ? w->cost : nullptr, clock);
}

int doptutil_is_dual_feasible(ZLVLP *lp, DetClock *clock, double tol) {
  const LpData *d = lp->lpdata;
  const int32_t *stat = solution_colstat(lp->solution);
  const double *dj = solution_redcost(lp->solution);
  int64_t seen = 0;
  int ok = 1;
  for (int32_t j = 0; j < d->icols && ok; ++j, ++seen) {
    if (stat[j] == 1) continue;
    if (j < d->wcols) {
      if (excl(lp, j) == 2) continue;
      // At a bound only the negative side is infeasible, because the stored sign already allows
      // for the upper bound; a superbasic column must be near zero on both sides. With tol 1e-6, a
      // value of 0.001 passes at a bound and fails for status 3.
      if (stat[j] == 3 ? std::fabs(dj[j]) > tol : dj[j] < -tol) ok = 0;
    } else if (dj[j] < -tol) {
      ok = 0;
    }
  }
  // The loop ends at the first violation, so only the columns visited are charged.
  charge(clock, seen);
  return ok;
}

// The work vector must still hold the right-hand side the current basic values were solved from,
// otherwise the residual measures something else.
int doptutil_residual_tol(ZLVENV *env, ZLVLP *lp, double *tol, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const SimplexWork *sw = lp->simplex;
  LuFactor *f = lp->factor;
  if (s == nullptr || sw == nullptr || sw->drow == nullptr || f == nullptr || f->m != d->rows) return 1217;
  const int32_t m = d->rows;
  const int32_t *head = solution_head(s);
  const double *xb = solution_basicval(s);
  int64_t work = 0;
  // The residual of the system the basic values solve: in phase 1 the
  // zero right-hand side with every nonbasic column at its box value, in
  // phase 2 the model's right-hand side less the nonbasic columns.
  const double g = lu_visit(f, [&]<class R, class I>() {
    R *r = lu_as<R, I>(f)->dense_work;
    for (int32_t i = 0; i < m; ++i) r[i] = R(sw->drow[i]);
    SparseVec col;
    for (int32_t p = 0; p < m; ++p) {
      const int32_t k = head[p];
      if (k < 0 || k >= d->icols_art || xb[p] == 0.0) continue;
      sparse_get_column(lp, k, &col);
      for (int32_t q = 0; q < col.count; ++q) r[col.indices[q]] -= R(col.values[q]) * R(xb[p]);
      work += col.count;
    }
    double big = 0.0;
    for (int32_t i = 0; i < m; ++i) {
      big = std::fmax(big, std::fabs(double(r[i])));
      // The scratch vector belongs to the factor, so it is handed back zeroed.
      r[i] = R(0);
    }
    return big;
  });
  // The engines' own step: under standard dual pricing the first call of
  // a run sets the tolerance outright, later ones only raise it.
  simputil_residual_apply(lp, tol, g);
  charge(clock, 3 * work + 4 * int64_t(m));
  (void)env;
  return 0;
}

// Forms minus the sum of each column times its box value, so the boxes must be marked first. A
// value of -1 on a column with entry 2 adds 2 to that row.
void doptutil_nonbasic_rhs(ZLVLP *lp, double *out, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const DualSimplexWork *w = lp->dual;
  std::memset(out, 0, sizeof(double) * size_t(d->rows));
  if (w == nullptr || w->box_value == nullptr) return;
  int64_t work = 0;
  for (int32_t j = 0; j < d->icols_art; ++j) {
    const double v = w->box_value[j];
    if (v == 0.0) continue;
    SparseVec col;
    sparse_get_column(lp, j, &col);
    for (int32_t k = 0; k < col.count; ++k) out[col.indices[k]] -= v * col.values[k];
    work += col.count;
  }
  charge(clock, 3 * work + int64_t(d->icols_art));
}

void doptutil_remark_column(ZLVLP *lp, int32_t j, double tol) {
  DualSimplexWork *w = lp->dual;
  if (w == nullptr || j < 0 || j >= lp->lpdata->icols_art) return;
  // Clearing comes first so that basic, excluded and artificial columns, which return early, keep
  // no old box value.
  w->box_value[j] = 0.0;
  w->box_lower[j] = w->box_upper[j] = 0;
  // Artificial columns (bounds 0 and 0) are no part of the phase-1
  // problem: a nonbasic one never takes a box value.
  if (j >= lp->lpdata->icols) return;
  const int32_t st = solution_colstat(lp->solution)[j];
  if (st == 1 || excl(lp, j) == 2) return;
  const double dj = solution_redcost(lp->solution)[j];
  if (st == 3) {
    // A superbasic column gets a nonzero value in either case, even when its reduced cost is
    // within the tolerance.
    if (dj < -tol) {
      w->box_upper[j] = 1;
      w->box_value[j] = 1.0;
    } else {
      w->box_lower[j] = 1;
      w->box_value[j] = -1.0;
    }
  } else if (dj < -tol) {
    w->box_upper[j] = 1;
    // The turned sign at the upper bound turns the box value as well: a stored reduced cost of -5
    // gives 1 at the lower bound and -1 at the upper.
    w->box_value[j] = st == 2 ? -1.0 : 1.0;
  } else {
    w->box_lower[j] = 1;
  }
}

// Adjusts the right-hand side for one column without rebuilding it: when a box value goes from 0
// to 1, a = 1 gives the same vector as doptutil_nonbasic_rhs, up to rounding. The box value itself
// is not touched here.
void doptutil_subtract_column(ZLVLP *lp, int32_t j, DetClock *clock, double a) {
  double *work = lp->simplex != nullptr ? lp->simplex->drow : nullptr;
  if (work == nullptr || j < 0 || j >= lp->lpdata->icols) return;
  SparseVec col;
  sparse_get_column(lp, j, &col);
  for (int32_t k = 0; k < col.count; ++k) work[col.indices[k]] -= a * col.values[k];
  charge(clock, 3 * int64_t(col.count));
}

void doptutil_reduced_costs(ZLVLP *lp, double *dj, double *pi, DetClock *clock) {
  // The count is reset because the duals are computed afresh, which spares
  // doptutil_phase_objective another solve. Basic costs must be current before this call.
  lp->solution->dlist.removals = 0;
  DualSimplexWork *w = lp->dual;
  price_compute_reduced_costs(lp, pi, dj, w != nullptr ? w->dj_work : nullptr, clock);
}
