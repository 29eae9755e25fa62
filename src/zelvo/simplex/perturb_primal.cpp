// Bound perturbation of the primal simplex, the bound shifts that keep a
// basic variable feasible, and their removal.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/util.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/superbas.h"

using namespace pricecore;

namespace {

// Widens the working bounds of basic variables in the primal simplex, at random or just enough to
// absorb an infeasibility, and restores the true bounds afterwards. Structural columns move in the
// working lower and upper arrays; a slack has no entry there, so its row's right-hand side moves
// instead. Perturbation covers the whole basis or one column, and shifts treat basic variables and
// superbasic columns separately. Removal copies bounds and right-hand sides back from the LP data,
// re-sorts superbasic columns against them and requests a recompute.
constexpr int64_t kNoLimit = 9223372036800000000LL;
constexpr double kInf = 1e20;

bool bounded(double v) { return v > -kInf && v < kInf; }

// The comparison is strict, so a limit of 0, as set for pivoting, refuses the first shift already.
bool allowed(const PerturbState *s) { return s->shifting != 0 && s->shifts < s->shift_limit; }

void charge(DetClock *clock, int64_t work) {
  if (clock != nullptr && work > 0) detclock_charge(clock, uint64_t(work));
}

// Row and coefficient of slack column j; false when j is no slack.
bool slack_of(const LpData *d, int32_t j, int32_t *row, double *coef) {
  if (j < d->wcols || j >= d->icols || d->slack_rows == nullptr || d->slack_coef == nullptr) return false;
  // Slack arrays are indexed from the first slack: with 5 working columns, column 7 reads entry 2.
  const int32_t r = d->slack_rows[j - d->wcols];
  if (r < 0 || r >= d->rows) return false;
  *row = r;
  *coef = d->slack_coef[j - d->wcols];
  return true;
}

bool usable(const ZLVLP *lp) {
  // Covers the records and arrays that the methods below dereference without further tests.
  return lp != nullptr && lp->primal != nullptr && lp->solution != nullptr && lp->lpdata != nullptr &&
         lp->primal->lower != nullptr && lp->primal->upper != nullptr && lp->primal->rhs != nullptr;
}

}  // namespace

int perturb_start_primal(PerturbState *s, ZLVENV *env, ZLVLP *lp) {
  if (!usable(lp) || env == nullptr) return 1009;
  PrimalSimplexWork *w = lp->primal;
  const LpData *d = lp->lpdata;
  s->starts += 1;
  // Same rule as the dual start: the first size is kept, later ones shrink tenfold and stay at or
  // below 1e-6.
  if (s->starts > 1) s->size = std::fmin(1e-6, s->size / 10.0);
  // Keeps both feasibility tolerances at a hundredth of the perturbation or less; size 1e-6 with
  // tolerance 1e-6 gives 1e-8.
  if (s->size < 100.0 * w->phase1_opt_tol) w->work_feas_tol = w->phase1_opt_tol = s->size / 100.0;
  // The draws go by column index: the basic columns with explicit bounds,
  // then the basic slacks.
  const int32_t *stat = solution_colstat(lp->solution);
  for (int32_t j = 0; j < d->wcols; ++j) {
    if (stat[j] != 1) continue;
    // The bounds move apart, so no feasible value is cut off and a fixed column gains some range.
    // Infinite bounds take no draw.
    if (bounded(w->lower[j])) w->lower[j] -= util_rand_uniform(env) * s->size;
    if (bounded(w->upper[j])) w->upper[j] += util_rand_uniform(env) * s->size;
  }
  for (int32_t j = d->wcols; j < d->icols; ++j) {
    int32_t r;
    double coef;
    // The coefficient's sign makes the slack grow either way: with coefficient -1 the right-hand
    // side falls, and the slack rises by the same amount.
    if (stat[j] == 1 && slack_of(d, j, &r, &coef)) w->rhs[r] += coef * util_rand_uniform(env) * s->size;
  }
  s->state = 1;
  s->shift_limit = kNoLimit;
  if (perturb_display(env))
    perturb_say(env, s->starts == 1 ? "Perturbation started.\n" : "Reperturbation started.\n");
  return 0;
}

void perturb_bounds(PerturbState *s, ZLVENV *env, ZLVLP *lp, int32_t j) {
  if (!usable(lp) || env == nullptr) return;
  PrimalSimplexWork *w = lp->primal;
  const LpData *d = lp->lpdata;
  if (j >= 0 && j < d->wcols) {
    const bool lower_fresh = bounded(w->lower[j]) && w->lower[j] == d->lb[j];
    const bool upper_fresh = bounded(w->upper[j]) && w->upper[j] == d->ub[j];
    // One finite bound still at its LP value is enough to go on, and then both finite bounds are
    // widened.
    if (!lower_fresh && !upper_fresh) return;
    if (bounded(w->lower[j])) w->lower[j] -= util_rand_uniform(env) * s->size;
    if (bounded(w->upper[j])) w->upper[j] += util_rand_uniform(env) * s->size;
    return;
  }
  int32_t r;
  double coef;
  // A right-hand side that differs from the LP data has been moved already and is left alone.
  if (!slack_of(d, j, &r, &coef) || w->rhs[r] != d->rhs[r]) return;
  const double change = coef * util_rand_uniform(env) * s->size;
  w->rhs[r] += change;
  const int32_t p = w->pivot_row;
  // The basic value follows the moved right-hand side at once. Slack j is expected to be basic in
  // the pivot row; this is not checked against the basis head.
  if (p >= 0 && p < d->rows) solution_basicval(lp->solution)[p] += std::fabs(change);
}

int perturb_remove_primal(PerturbState *s, ZLVENV *env, ZLVLP *lp) {
  if (!usable(lp)) return 1009;
  PrimalSimplexWork *w = lp->primal;
  const LpData *d = lp->lpdata;
  SolutionRecord *sol = lp->solution;
  // Shifts alone: no perturbation on this state, the other work records or
  // the QP simplex state.
  if (s->state == 0 && !ouris_has_perturbation(lp)) {
    if (perturb_display(env) && env_results_channel(env) != nullptr)
      message_printf(env, env_results_channel(env), "Removing shift (%lld).\n", (long long)s->shifts);
    simputil_tighten_tol2(&w->work_feas_tol);
    w->phase1_opt_tol = w->work_feas_tol;
    if (lp->solstat == 2) s->shifting = 0;
  } else if (perturb_display(env)) {
    perturb_say(env, "Removing perturbation.\n");
  }
  for (int32_t j = 0; j < d->wcols; ++j) {
    w->lower[j] = d->lb[j];
    w->upper[j] = d->ub[j];
  }
  for (int32_t i = 0; i < d->rows; ++i) w->rhs[i] = d->rhs[i];
  IndexValueList *pl = &sol->plist;
  int32_t *stat = solution_colstat(sol);
  // Going backwards lets entries be removed without disturbing the positions still to be visited.
  for (int32_t k = pl->count - 1; k >= 0; --k) {
    const int32_t j = pl->index[k];
    const double v = pl->value[k];
    int32_t r;
    double coef;
    if (j >= 0 && j < d->wcols) {
      // A value that was legal only within the moved bounds goes to the nearest true one: -0.001
      // with lower bound 0 becomes nonbasic at lower.
      if (v < w->lower[j])
        stat[j] = 0;
      else if (v > w->upper[j])
        stat[j] = 2;
    } else if (slack_of(d, j, &r, &coef) && v < 0.0) {
      stat[j] = 0;
    }
    // The pricing records drop the columns of another status from their
    // superbasic lists when they next scan them.
    if (j < 0 || j >= d->icols || stat[j] != 3) superbas_list_remove_at(pl, k);
  }
  s->state = 0;
  s->shift_limit = kNoLimit;
  s->shifts = 0;
  // Basic values still reflect the moved bounds and right-hand sides, so they must be computed
  // again.
  w->recompute_request = kPrimalNotSet;
  w->recompute_hold = 0;
  // The true bounds start the end-of-phase tolerance re-checks afresh.
  w->phase2_retries = 0;
  return 0;
}

int shift_bound(PerturbState *s, ZLVLP *lp, int32_t r) {
  if (!usable(lp) || r < 0 || r >= lp->lpdata->rows) return 0;
  PrimalSimplexWork *w = lp->primal;
  const LpData *d = lp->lpdata;
  SolutionRecord *sol = lp->solution;
  const int32_t k = solution_head(sol)[r];
  double *x = solution_basicval(sol);
  double *lb = basic_lower(sol);
  double *ub = basic_upper(sol);
  const double tol = w->phase1_opt_tol;
  // Counted before the size test, so a refused shift counts as well.
  s->shifts += 1;
  const bool below = x[r] < lb[r];
  double v = below ? lb[r] - x[r] : x[r] - ub[r];
  // Small violations are overshot to leave the variable clearly inside: with tolerance 1e-6, a
  // violation of 3e-6 shifts by 1e-5 and leaves 7e-6 of room. Artificial columns keep the exact
  // amount.
  if (v < 10.0 * tol && k < d->icols) v = 10.0 * tol;
  // The negated test refuses NaN along with shifts above 1000.
  if (!(std::fabs(v) <= 1000.0)) return 0;
  if (k >= 0 && k < d->wcols) {
    if (below) {
      // The bound is stored by basis row and by column; both copies must move together.
      lb[r] -= v;
      w->lower[k] -= v;
    } else {
      ub[r] += v;
      w->upper[k] += v;
    }
    return 1;
  }
  int32_t row;
  double coef;
  if (!slack_of(d, k, &row, &coef)) return 0;
  if (below) {
    // A slack's bound stays put, so its value moves instead, and the right-hand side follows by
    // coefficient times v to keep the row balanced.
    x[r] += v;
    w->rhs[row] += v * coef;
  } else {
    x[r] -= v;
    w->rhs[row] -= v * coef;
  }
  return 1;
}

void shift_all_bounds(PerturbState *s, ZLVLP *lp, DetClock *clock) {
  if (!allowed(s) || !usable(lp)) return;
  const int32_t m = lp->lpdata->rows;
  const double tol = lp->primal->phase1_opt_tol;
  const double *x = solution_basicval(lp->solution);
  const double *lb = basic_lower(lp->solution);
  const double *ub = basic_upper(lp->solution);
  for (int32_t r = 0; r < m; ++r)
    if (x[r] < lb[r] - tol || x[r] > ub[r] + tol) shift_bound(s, lp, r);
  charge(clock, 2 * int64_t(m));
}

void shift_superbasic_bounds(PerturbState *s, ZLVLP *lp, DetClock *clock) {
  if (!usable(lp)) return;
  PrimalSimplexWork *w = lp->primal;
  const LpData *d = lp->lpdata;
  IndexValueList *pl = &lp->solution->plist;
  int32_t *stat = solution_colstat(lp->solution);
  const int32_t n = pl->count;
  for (int32_t k = n - 1; k >= 0; --k) {
    const int32_t j = pl->index[k];
    const double v = pl->value[k];
    int32_t r;
    double coef;
    bool moved = false;
    if (j >= 0 && j < d->wcols) {
      if (v < w->lower[j]) {
        // The bound moves exactly onto the value, so the column turns nonbasic without changing
        // the solution.
        w->lower[j] = v;
        stat[j] = 0;
        moved = true;
      } else if (v > w->upper[j]) {
        w->upper[j] = v;
        stat[j] = 2;
        moved = true;
      }
    } else if (slack_of(d, j, &r, &coef) && v < 0.0) {
      // The slack goes to 0 and the right-hand side absorbs the difference: v = -0.5 with
      // coefficient 1 raises it by 0.5, leaving the other variables of the row unchanged.
      w->rhs[r] -= v * coef;
      stat[j] = 0;
      moved = true;
    }
    if (moved) {
      superbas_list_remove_at(pl, k);
      s->shifts += 1;
    }
  }
  // Charges the length before removals, which is the number of entries scanned.
  charge(clock, int64_t(n));
}
