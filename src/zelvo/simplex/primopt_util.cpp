// Primal utilities: the phase objective, the direction and range of a
// column for the basis tools, and the sampled work statistics that feed
// the automatic pricing choice.
#include <cmath>

#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/superbas.h"

namespace {

// Bounds are tested strictly against this, so a bound of exactly 1e20 or -1e20 already counts as
// infinite.
constexpr double kInf = 1e20;
constexpr double kNone = 1e75;

// Prefers the primal record's working bounds, which can differ from the LP's own during a run.
// Those arrays hold only wcols entries, so j must be a structural column.
void bounds_of(const ZLVLP *lp, int32_t j, double *l, double *u) {
  const PrimalSimplexWork *w = lp->primal;
  *l = w != nullptr ? w->lower[j] : lp->lpdata->lb[j];
  *u = w != nullptr ? w->upper[j] : lp->lpdata->ub[j];
}

bool scaled(const LpData *d) { return d->act_rowscale != nullptr && d->act_colscale != nullptr; }

int64_t iterations(const ZLVLP *lp) { return lp->solution != nullptr ? lp->solution->lscalar[0] : 0; }

}  // namespace

// Phase 1 returns the sum of bound violations; any other phase returns the objective value, in the
// LP's own sense. A zero working flag asks for the phase 1 sum in unscaled terms.
double poptutil_primal_infeasibility(ZLVLP *lp, int32_t working, int32_t phase, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  if (d == nullptr || s == nullptr) return 0.0;
  const int32_t *head = solution_head(s);
  const double *x = solution_basicval(s);
  if (phase == 1) {
    const bool unscale = working == 0 && scaled(d);
    double sum = 0.0;
    for (int32_t i = 0; i < d->rows; ++i) {
      const int32_t j = head[i];
      double v = 0.0;
      if (j >= 0 && j < d->wcols) {
        double l, u;
        bounds_of(lp, j, &l, &u);
        // The LP's own bounds decide whether a side is limited at all, while the violation is
        // measured from the working bounds. With l = 0 and x = -3 the column adds 3.
        if (d->lb[j] > -kInf && x[i] < l)
          v = l - x[i];
        else if (d->ub[j] < kInf && x[i] > u)
          v = x[i] - u;
        if (unscale && v != 0.0) v /= d->act_colscale[j];
      } else if (j >= d->wcols) {
        // Slacks have only the lower bound 0, so -0.5 adds 0.5. Artificial columns are fixed at 0,
        // so a value of either sign is a violation.
        if (j < d->icols)
          v = x[i] < 0.0 ? -x[i] : 0.0;
        else
          v = std::fabs(x[i]);
        if (unscale && v != 0.0) {
          // Logical columns take their scale from their row and multiply by it, where structural
          // ones divide: a violation of 0.5 with scale 2 becomes 1 here but 0.25 there.
          const int32_t r = d->slack_rows[j - d->wcols];
          if (r >= 0 && r < d->rows) v *= d->act_rowscale[r];
        }
      }
      sum += v;
    }
    detclock_charge(clock, (unscale ? 4 : 2) * uint64_t(d->rows));
    return sum;
  }
  const int32_t *stat = solution_colstat(s);
  double obj = 0.0;
  for (int32_t i = 0; i < d->rows; ++i) {
    const int32_t j = head[i];
    if (j >= 0 && j < d->cols) obj += d->obj[j] * x[i];
  }
  // Nonbasic columns add their cost at the bound they sit on, status 0 for lower and 2 for upper.
  // Infinite bounds are skipped so they cannot swamp the sum; columns held off their bounds come
  // in through plist below.
  for (int32_t j = 0; j < d->cols; ++j) {
    if (stat[j] != 0 && stat[j] != 2) continue;
    double l, u;
    bounds_of(lp, j, &l, &u);
    const double b = stat[j] == 0 ? l : u;
    if (b != 0.0 && b > -kInf && b < kInf) obj += d->obj[j] * b;
  }
  detclock_charge(clock, 2 * uint64_t(d->rows) + 2 * uint64_t(d->cols));
  obj += superbas_list_dot(&s->plist, d->obj, d->cols, clock);
  obj += superbas_list_signed_dot(&s->dlist, head, d->wcols, d->lb, d->ub, clock);
  if (lp->simplex != nullptr) obj += lp->simplex->obj_offset;
  return obj;
}

// Either prices all the structural columns afresh or, on the short route, touches only basic and
// marked ones and leaves the caller's other entries in dj alone. It can also change column
// statuses in the solution. dj needs icols_art entries.
void poptutil_reduced_costs(ZLVLP *lp, double *dj, int32_t flag, DetClock *clock) {
  const PrimalSimplexWork *w = lp != nullptr ? lp->primal : nullptr;
  if (w == nullptr || dj == nullptr || lp->solution == nullptr || lp->lpdata == nullptr) return;
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const int32_t m = d->rows;
  const int32_t *head = solution_head(s);
  const double *y = solution_duals(s);
  const double *cb = solution_basiccost(s);
  int32_t *stat = solution_colstat(s);
  const double sense = double(d->objsen);
  const bool phase2 = w->phase != 1;
  int64_t work = 2 * int64_t(m);
  // Objective part minus the column's product with the duals.
  auto price = [&](int32_t j) {
    // Phase 1 counts the column's own cost as 0. In phase 2, cost 5 with dual 2 and coefficient 3
    // gives 5 - 6 = -1.
    double v = phase2 && j < d->cols ? sense * d->obj[j] : 0.0;
    for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) {
      const int32_t i = d->matind[k];
      if (i >= 0 && i < m) v -= y[i] * d->matval[k];
    }
    work += 2 * (d->matend[j] - d->matbeg[j]) + 2;
    return v;
  };
  auto marked = [&](int32_t j) { return lp->simplex != nullptr && pricecore::mark(lp, j) == 2; };
  // Partial pricing forces the full route whatever flag says.
  const bool full = w->partial_pricing != nullptr || (lp->solstat != 1 && flag == 0);
  if (full) {
    for (int32_t i = 0; i < m; ++i) {
      const int32_t j = head[i];
      // Phase 1 pricing leaves out the column's cost, so a basic column whose product with the
      // duals equals its basic cost gets minus that cost, not 0.
      if (j >= 0 && j < d->icols_art) dj[j] = phase2 ? 0.0 : -cb[i];
    }
    for (int32_t j = 0; j < d->wcols; ++j) {
      if (stat[j] == 1) continue;
      double v = price(j);
      // The sign is turned at the upper bound so that a negative dj means an improving move at
      // either bound.
      if (stat[j] == 2) v = -v;
      // A fixed column sits at the bound that makes its reduced cost right.
      if (marked(j) && v < 0.0 && (stat[j] == 0 || stat[j] == 2)) {
        // Swaps status 0 and 2: a price of -3 at the lower bound becomes 3 at the upper one.
        stat[j] = 2 - stat[j];
        v = -v;
      }
      dj[j] = v;
    }
    // Otherwise the slack entries of dj keep the values they came in with.
    if (w->partial_pricing != nullptr || iterations(lp) == 0 || w->recompute_request == kPrimalNotSet) {
      for (int32_t j = d->wcols; j < d->icols; ++j) {
        if (stat[j] == 1) continue;
        const int32_t i = d->slack_rows[j - d->wcols];
        // A slack has no cost and a single coefficient, so dual 2 with coefficient -1 gives 2.
        double v = i >= 0 && i < m ? -y[i] * d->slack_coef[j - d->wcols] : 0.0;
        if (stat[j] == 2) v = -v;
        dj[j] = v;
      }
      work += 2 * int64_t(d->icols - d->wcols);
    }
  } else {
    for (int32_t i = 0; i < m; ++i) {
      const int32_t j = head[i];
      if (j >= 0 && j < d->icols_art) dj[j] = 0.0;
    }
    // The fixed columns taken out of the run.
    for (int32_t j = 0; j < d->wcols; ++j) {
      if (!marked(j)) continue;
      if (flag == 1) {
        dj[j] = 0.0;
      } else if (stat[j] == 0 || stat[j] == 2) {
        const double v = price(j);
        // The bound is chosen from the sign of the fresh price, so the stored value is never
        // negative: -3 gives status 2 and 3.
        stat[j] = v < 0.0 ? 2 : 0;
        dj[j] = std::fabs(v);
      }
    }
    work += d->wcols;
  }
  detclock_charge(clock, uint64_t(work));
}

void poptutil_residual_tol(ZLVENV *env, ZLVLP *lp, double *tol, DetClock *clock) {
  const PrimalSimplexWork *w = lp != nullptr ? lp->primal : nullptr;
  // The residual is measured against the LP's own right-hand sides and
  // bounds: under perturbation or bound shifts it would measure those.
  if (w == nullptr || w->perturbation.state != 0 || w->perturbation.shifts != 0) return;
  double t = *tol;
  // Working on a copy leaves the caller's tolerance unchanged when the call fails.
  if (simputil_residual_tol(env, lp, &t, clock) == 0) *tol = t;
}

void poptutil_dual_residual_tol(ZLVENV *env, ZLVLP *lp, double *tol, DetClock *clock) {
  double t = *tol;
  if (simputil_dual_residual_tol(env, lp, &t, clock) == 0) *tol = t;
}

// Gives the direction to move the column, 'I' or 'D', and its reduced cost for that direction,
// where negative means improving. An invalid column gives 'I' and 0.
void primopt_column_direction(ZLVLP *lp, int32_t j, int32_t *dir, double *value) {
  *dir = 'I';
  *value = 0.0;
  if (lp == nullptr || lp->solution == nullptr || j < 0 || j >= lp->lpdata->icols_art) return;
  double v = solution_redcost(lp->solution)[j];
  const int32_t st = solution_colstat(lp->solution)[j];
  if (st == 0) {
    *dir = 'I';
  } else if (st == 2) {
    *dir = 'D';
  } else if (v > 0.0) {
    *dir = 'D';
    // A column not at a bound may move either way, so a reduced cost of 2.5 becomes 'D' with -2.5.
    v = -v;
  }
  *value = v;
}

void primopt_column_range(ZLVLP *lp, int32_t j, int dir, double *range) {
  *range = kNone;
  if (lp == nullptr || lp->solution == nullptr || j < 0 || j >= lp->lpdata->icols_art) return;
  const LpData *d = lp->lpdata;
  // Artificial columns are fixed at 0.
  double l = 0.0, u = j < d->icols ? kInf : 0.0;
  if (j < d->wcols) bounds_of(lp, j, &l, &u);
  // A column between its bounds can move only as far as the bound ahead: with value 3 and upper
  // bound 5, 'I' gives 2. A column missing from plist counts as 0.
  if (solution_colstat(lp->solution)[j] == 3) {
    const IndexValueList *pl = &lp->solution->plist;
    const int32_t p = superbas_list_find(pl, j);
    const double v = p >= 0 ? pl->value[p] : 0.0;
    if (dir == 'I' && u < kInf) *range = u - v;
    if (dir == 'D' && l > -kInf) *range = v - l;
    return;
  }
  // From one bound to the other, whatever dir is; an infinite side leaves kNone.
  if (l > -kInf && u < kInf) *range = u - l;
}

int32_t poptutil_sample_ftran(const ZLVLP *lp) {
  const PrimalSimplexWork *w = lp != nullptr ? lp->primal : nullptr;
  if (w == nullptr || w->stats_disabled != 0) return 0;
  const int64_t it = iterations(lp);
  // Samples at iterations 0, 23, 46 and so on, which keeps the cost of measuring low.
  if (w->steepest_pricing != nullptr && it % 23 == 0) return 1;
  if (w->devex_pricing != nullptr && it % 101 == 0) return 1;
  return 0;
}

// Keeps running totals beside a sample count, so an average is total over samples; reset_fields
// zeroes them for a new run.
void poptutil_stats_add_row(ZLVLP *lp, int64_t work, int32_t entries) {
  if (lp == nullptr || lp->primal == nullptr) return;
  lp->primal->row_samples += 1;
  lp->primal->row_solve_work += double(work);
  lp->primal->row_entries += double(entries);
}

void poptutil_stats_add_ftran(ZLVLP *lp, int64_t work) {
  if (lp == nullptr || lp->primal == nullptr) return;
  lp->primal->ftran_samples += 1;
  lp->primal->ftran_work += double(work);
}

void poptutil_stats_add_btran(ZLVLP *lp, int64_t primary, int64_t secondary) {
  if (lp == nullptr || lp->primal == nullptr) return;
  lp->primal->btran_samples += 1;
  lp->primal->btran_work += double(primary);
  lp->primal->btran_extra_work += double(secondary);
}

void poptutil_free_disable_record(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr || lp->lpdata->disable == nullptr) return;
  disable_free(env, lp);
}
