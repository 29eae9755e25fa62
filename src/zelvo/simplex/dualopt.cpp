// The dual simplex driver, its loop, the pricing step and the iteration.
//
// This build's driver covers the core path: the slack start basis (the
// start-basis dispatcher of the optimiser drivers is not part of the
// build), the pricing set-up by mode, the dual start, the loop of pricing
// step and iteration with perturbation on stalls, and the end of the solve
// with the perturbation removed and the objective stored.
#include "zelvo/simplex/dualopt.h"

#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/ftsolve.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/baseupd.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dsprice.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/progress.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/sdfprice.h"
#include "zelvo/simplex/sdsprice.h"

using namespace pricecore;

namespace {

constexpr double kInf = 1e20;

int32_t iparam(ZLVENV *env, int id, int32_t fallback) {
  int32_t v = fallback;
  if (env == nullptr || zlvparams_get_int(env, id, &v) != 0) return fallback;
  return v;
}

void set_status(ZLVLP *lp, int32_t status, int32_t pfeas, int32_t dfeas) {
  lp->solstat = status;
  lp->solution->pfeas = pfeas;
  lp->solution->dfeas = dfeas;
}

// Slack start: every row's slack (or an artificial column) basic, every
// structural and range column at a finite bound (lower first), free
// columns nonbasic at 0.
int slack_basis(ZLVENV *env, ZLVLP *lp) {
  LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  int32_t *stat = solution_colstat(s);
  int32_t *head = solution_head(s);
  for (int32_t j = 0; j < d->wcols; ++j)
    stat[j] = d->lb[j] > -kInf ? 0 : d->ub[j] < kInf ? 2 : 3;
  for (int32_t i = 0; i < d->rows; ++i) head[i] = -1;
  for (int32_t j = d->wcols; j < d->icols_art; ++j) {
    stat[j] = 1;
    head[d->slack_rows[j - d->wcols]] = j;
  }
  for (int32_t i = 0; i < d->rows; ++i) {
    if (head[i] >= 0) continue;
    const int32_t a = simputil_find_or_add_artificial(env, lp, i, clock_of(env));
    if (a < 0) return 1001;
    head[i] = a;
    stat[a] = 1;
  }
  s->basic_costs_set = 0;
  return 0;
}

// Reduced costs of basic columns hold the no-candidate value.
void mark_basic_costs(ZLVLP *lp) {
  const int32_t *stat = solution_colstat(lp->solution);
  double *dj = solution_redcost(lp->solution);
  for (int32_t j = 0; j < lp->lpdata->icols_art; ++j)
    if (stat[j] == 1) dj[j] = kPriceNoCandidate;
}

// The objective of the current basic solution in the caller's sense.
double primal_objective(const ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const int32_t *stat = solution_colstat(s);
  const int32_t *head = solution_head(s);
  const double *xb = solution_basicval(s);
  double z = d->objoffset;
  for (int32_t j = 0; j < d->cols; ++j) {
    if (stat[j] == 0) z += d->obj[j] * d->lb[j];
    else if (stat[j] == 2) z += d->obj[j] * d->ub[j];
  }
  for (int32_t i = 0; i < d->rows; ++i)
    if (head[i] >= 0 && head[i] < d->cols) z += d->obj[head[i]] * xb[i];
  return z;
}

}  // namespace

// ---- Pivot and iteration ---------------------------------------------------------------

int dualopt_pivot_row(double infeas, ZLVENV *env, ZLVLP *lp, int32_t row, int32_t force, int dir,
                      double *step) {
  DualSimplexWork *w = lp->dual;
  SimplexWork *sw = lp->simplex;
  DetClock *clock = clock_of(env);
  double step_bound = 1e75;
  const int32_t leave = dualopt_dsb_state(lp, row, dir, &step_bound);
  LuFactor *f = lp->factor;
  lu_visit(f, [&]<class R, class I>() { solve_btran_unit<R, I>(lu_as<R, I>(f), &w->rho, row, clock); });
  sparse_dvec_clear(&w->pivot_row, clock);
  RatioTest *rec = w->ratio;
  rec->tol = w->tol_ratio;
  rec->pivot_tol = sw->tol1 > 0.0 ? sw->tol1 : 1e-8;
  int st;
  if (w->phase == 1) {
    st = ratio_dual_phase1(env, rec, lp, dir, &w->rho, &w->pivot_row, step_bound, infeas);
  } else {
    rec->longstep = w->flip_mode != 0 ? 1 : 0;
    st = ratio_dual(env, rec, lp, dir, &w->rho, &w->pivot_row, step_bound, infeas);
  }
  if (st == 2) {
    set_status(lp, 3, 0, 1);
    return 0;
  }
  if (st == kDualRestart && !force) {
    *step = rec->step;
    return kDualRestart;
  }
  if (st != 0 && st != kDualRestart) return st;
  *step = rec->step;
  const int32_t q = rec->chosen;
  DenseIndexedVec *alpha = &sw->vec;
  if (q >= 0) {
    sparse_dvec_clear(alpha, clock);
    dprice_ftran_column(w, alpha, lp, q, &w->rho, &w->pivot_row, clock);
    if (!force) {
      int32_t cst = 0;
      SparseVec col;
      sparse_get_column(lp, q, &col);
      const int chk = lu_visit(f, [&]<class R, class I>() {
        return ftsolve_check_pivot<R, I>(lu_as<R, I>(f), row, &col, 0, &cst, clock, alpha->values[row], nullptr);
      });
      if (chk != 0 || std::fabs(alpha->values[row]) < rec->pivot_tol) return kDualRestart;
    }
    if (alpha->values[row] == 0.0) {
      alpha->values[row] = 1e-13;
      alpha->indices[alpha->nnz++] = row;
    }
  }
  SparseVec flips{0, w->flips.indices, w->flips.values};
  if (w->phase == 2) flips.count = ratio_dual_flips(rec, flips.indices, clock);
  double obj = rec->objchange;
  return baseupd_pivot(env, lp, row, leave, q, flips.count > 0 ? &flips : nullptr, &obj,
                       q >= 0 ? alpha : nullptr, &w->rho, &w->pivot_row);
}

int dualopt_iterate(ZLVENV *env, ZLVLP *lp, int32_t row, int32_t col) {
  DualSimplexWork *w = lp->dual;
  DetClock *clock = clock_of(env);
  if (row >= 0) {
    int32_t dir = 0;
    double infeas = 0.0;
    dualopt_row_infeasibility(lp, row, &dir, &infeas);
    double step = 0.0;
    int st = dualopt_pivot_row(infeas, env, lp, row, 0, dir, &step);
    if (st == 0 && lp->solstat == 3) {
      // Confirm an infeasibility claim on a fresh factor and fresh values.
      set_status(lp, 0, 0, 0);
      if (lp->factor != nullptr && lp->factor->updates > 0) {
        st = dualopt_refactor(env, lp);
        if (st != 0) return st;
      }
      st = doptutil_phase_start(env, lp, w->tol_dual, nullptr);
      if (st != 0) return st;
      dualopt_recompute_basic(lp, clock);
      dprice_invalidate(w);
      const double tol = w->phase == 1 ? w->tol_phase1 : w->tol_primal;
      dualopt_row_infeasibility(lp, row, &dir, &infeas);
      if (infeas > 0.9999999999 * tol) return dualopt_pivot_row(infeas, env, lp, row, 0, dir, &step);
      return kDualRestart;
    }
    if (st == kDualRestart && ++w->refusals > std::min<int32_t>(lp->lpdata->rows, 50)) {
      // Every candidate row tried so far was refused: the last one pivots
      // with the forced form.
      w->refusals = 0;
      dualopt_row_infeasibility(lp, row, &dir, &infeas);
      return dualopt_pivot_row(infeas, env, lp, row, 1, dir, &step);
    }
    if (st != kDualRestart) {
      if (st == 0) w->refusals = 0;
      return st;
    }
    // Refused: the row is rejected until the rejections are cleared, the
    // Markowitz threshold is raised and the basis refactorised.
    if (w->row_marks[row] != kPriceMarkRejected) {
      w->row_marks[row] = kPriceMarkRejected;
      w->rejected_count += 1;
      w->rejections = 1;
    }
    double &u = lp->simplex->markowitz;
    if (u < 0.1) simputil_raise_markowitz(&u);
    if (lp->factor != nullptr && lp->factor->updates > 0) {
      const int r = dualopt_refactor(env, lp);
      if (r != 0) return r;
      dualopt_recompute_basic(lp, clock);
      dprice_invalidate(w);
    }
    return kDualRestart;
  }
  if (col >= 0) {
    // A column moved without a leaving row: to its other bound.
    const int32_t st = solution_colstat(lp->solution)[col];
    return baseupd_pivot(env, lp, -1, st == 2 ? 0 : 2, col, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  return 0;
}

// ---- Pricing step ------------------------------------------------------------------------

int dualopt_price_row(ZLVENV *env, ZLVLP *lp, int32_t *row, int32_t *col) {
  DualSimplexWork *w = lp->dual;
  DetClock *clock = clock_of(env);
  *row = *col = -1;
  if (w->recompute_request != 0 && w->recompute_hold == 0) {
    w->recompute_request = 0;
    dualopt_recompute_basic(lp, clock);
    dprice_invalidate(w);
  }
  int st = dprice_select_row(env, lp, row, col);
  if (st != 0 || *row >= 0 || *col >= 0) return st;
  // No candidate: refactor when updated, clear the rejections, price again.
  if ((lp->factor != nullptr && lp->factor->updates > 0) || w->rejections) {
    if (lp->factor->updates > 0) {
      st = dualopt_refactor(env, lp);
      if (st != 0) return st;
    }
    price_clear_rejected(lp, clock);
    dualopt_recompute_basic(lp, clock);
    dprice_invalidate(w);
    st = dprice_select_row(env, lp, row, col);
    if (st != 0 || *row >= 0 || *col >= 0) return st;
  }
  // Final decision on fresh boxes and basic values: a candidate found now
  // goes on; otherwise phase 1 ends dual infeasible and phase 2 optimal.
  st = doptutil_phase_start(env, lp, w->tol_dual, nullptr);
  if (st != 0) return st;
  dualopt_recompute_basic(lp, clock);
  dprice_invalidate(w);
  st = dprice_select_row(env, lp, row, col);
  if (st != 0 || *row >= 0 || *col >= 0) return st;
  if (w->phase == 1)
    set_status(lp, 2, 0, 0);
  else
    set_status(lp, 1, 1, 1);
  return 0;
}

// ---- Loop and driver ---------------------------------------------------------------------

int dualopt_loop(ZLVENV *env, ZLVLP *lp) {
  DualSimplexWork *w = lp->dual;
  SimplexWork *sw = lp->simplex;
  SolutionRecord *s = lp->solution;
  const int32_t display = iparam(env, ZLV_PARAM_SIMDISPLAY, 1);
  for (;;) {
    const int term = callback_check_termination(env);
    if (term != 0) return dualopt_set_limit_status(lp, term);
    if (s->lscalar[0] >= sw->iter_limit) return dualopt_set_limit_status(lp, 10);
    if (w->pricing == 6 && s->lscalar[0] >= 100) dsprice_switch_to_steepest(env, lp);
    int32_t row = -1, col = -1;
    int st = dualopt_price_row(env, lp, &row, &col);
    if (st != 0) return st;
    if (lp->solstat != 0) return 0;
    st = dualopt_iterate(env, lp, row, col);
    if (st == kDualRestart) continue;
    if (st != 0) return st;
    if (lp->solstat != 0) return 0;
    if (display >= 2) dualopt_log_verbose(env, lp);
    else if (display == 1 && s->lscalar[0] % 100 == 0) dualopt_log_line(env, lp);
    st = progress_check(&w->progress, env, lp);
    if (st != 0) return st;
  }
}

int dualopt_run(ZLVENV *env, ZLVLP *lp, int64_t iters, int64_t phase1_iters, int64_t third,
                TimerRecord *, int32_t pricing, double *markowitz, int32_t aborted,
                int32_t *, int32_t) {
  if (pricing < 0 || pricing > 6) return 1257;
  if (aborted) return 0;
  LpData *d = lp->lpdata;
  int st = 0;
  if (d->matend == nullptr) st = load_build_column_ends(env, lp);
  if (st == 0 && !d->slacks_built) st = load_build_slack_list(env, lp);
  if (st == 0) st = load_set_solution(env, lp, 2);
  if (st == 0) st = load_set_simplex_data(env, lp, 8, 0.0);
  if (st != 0) return st;
  SolutionRecord *s = lp->solution;
  SimplexWork *sw = lp->simplex;
  SimpBoundsCounts counts{};
  for (int32_t j = 0; j < d->icols; ++j) sw->icol[j] = 0;
  st = simputil_check_bounds(env, lp, sw->icol, &counts);
  if (st == 9022) {
    lp->solstat = 3;
    return 0;
  }
  if (st != 0) return st;
  // Fixed columns stay out of the simplex (mark 2) at their bound.
  sw->counter[0] = counts.fixed_cols;
  sw->counter[1] = counts.free_cols;
  sw->counter[2] = counts.entries;
  sw->valid = 1;
  sw->markowitz = markowitz != nullptr ? *markowitz : 0.01;
  s->lscalar[0] = iters;
  s->lscalar[1] = phase1_iters;
  s->lscalar[2] = third;
  lp->solstat = 0;
  st = slack_basis(env, lp);
  if (st == 0) st = dualopt_init_work(env, lp);
  if (st != 0) return st;
  dualopt_setup_limits(env, lp, pricing);
  DualSimplexWork *w = lp->dual;
  st = price_rowcopy_build(env, lp);
  if (st == 0) st = (pricing == 1 || pricing == 6) ? sdfprice_setup(env, lp) : sdsprice_setup(env, lp);
  if (st != 0) return st;
  ratio_setup_dual(env, w->ratio, lp);
  st = doptutil_dual_start(env, lp, nullptr);
  if (st != 0) return st;
  mark_basic_costs(lp);
  dualopt_recompute_basic(lp, clock_of(env));
  if (pricing != 1 && pricing != 6) {
    int ns = 0;
    sdsprice_init_norms(env, lp, &ns, 0);
    if (ns != 0) return dualopt_set_limit_status(lp, ns);
  }
  progress_init(&w->progress, env, lp);
  progress_snapshot(&w->progress, lp);
  // Perturbation removals after an optimal end re-enter the loop a bounded
  // number of times.
  for (int round = 0; round < 5; ++round) {
    st = dualopt_loop(env, lp);
    if (st != 0) return st;
    if (!w->perturb.state && w->perturb.shifts == 0) break;
    if (lp->solstat != 1) break;
    perturb_remove_dual(&w->perturb, env, lp);
    lp->solstat = 0;
    price_set_cost_vector(lp, clock_of(env));
    doptutil_set_basic_costs(lp, d->lb, d->ub, clock_of(env));
    st = dualopt_refactor(env, lp);
    if (st != 0) return st;
    st = doptutil_phase_start(env, lp, w->tol_dual, nullptr);
    if (st != 0) return st;
    dualopt_recompute_basic(lp, clock_of(env));
    dprice_invalidate(w);
    w->perturb.shift_limit = 0;  // no more shifts once the costs are restored
  }
  if (markowitz != nullptr) *markowitz = sw->markowitz;
  if (lp->solstat == 1) s->dscalar[0] = primal_objective(lp);
  // The values, duals and statuses of the finished run are the problem's
  // solution from now on.
  if (lp->solstat != 0) load_mark_solution_valid(lp);
  return 0;
}
