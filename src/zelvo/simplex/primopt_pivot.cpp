// The primal pivot on the entering column: forward solve keeping the
// spike, the ratio test of the phase and the basis update; the full
// refresh of duals and reduced costs; the limit statuses.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/ftsolve.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/baseupd.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/ratio_primal.h"

using namespace pricecore;

bool primopt_tolerances_unchanged(ZLVENV *env, const PrimalSimplexWork *w) {
  return w->phase_tol == primopt_dbl_param(env, ZLV_PARAM_EPRHS, 1e-6) &&
         w->opt_tol == primopt_dbl_param(env, ZLV_PARAM_EPOPT, 1e-6);
}

namespace {

bool perturbed(const PrimalSimplexWork *w) {
  return w->perturbation.state != 0 || w->perturbation.shifts != 0;
}

// The kept spike and row of the inverse belong to the refused pivot.
void clear_factor_vectors(LuFactor *f) {
  if (f == nullptr) return;
  lu_visit(f, [&]<class R, class I>() {
    lu_as<R, I>(f)->spike.count = 0;
    lu_as<R, I>(f)->u_inverse_row.count = 0;
  });
}

}  // namespace

void primopt_duals_from_basic_costs(ZLVENV *env, ZLVLP *lp) {
  LuFactor *f = lp->factor;
  SolutionRecord *s = lp->solution;
  if (f == nullptr || !f->valid || s == nullptr) return;
  DetClock *clock = clock_of(env);
  lu_visit(f, [&]<class R, class I>() {
    solve_btran<R, I>(lu_as<R, I>(f), solution_duals(s), solution_basiccost(s), clock);
  });
}

void primopt_refresh_reduced_costs(ZLVENV *env, ZLVLP *lp) {
  PrimalSimplexWork *w = lp->primal;
  SolutionRecord *s = lp->solution;
  LuFactor *f = lp->factor;
  if (w == nullptr || s == nullptr) return;
  DetClock *clock = clock_of(env);
  // The cost vectors follow the phase and every status and mark; filling
  // them costs one pass over the columns, far below the products.
  price_set_primal_cost_vector(lp, clock);
  const bool partial = w->partial_pricing != nullptr &&
                       (w->pricing_mode == -1 || (w->pricing_mode == 0 && w->devex_pricing == nullptr));
  // The other records price over the row-wise copy.
  if (!partial && price_primal_cost_vector(w) != nullptr && f != nullptr && f->valid &&
      price_rowcopy_build(env, lp) == 0) {
    baseupd_refresh_pricing(lp, solution_redcost(s), solution_duals(s), clock);
    if (w->partial_pricing != nullptr) ppprice_mark_stale(w->partial_pricing);
    w->recompute_request = 0;
    w->recompute_hold = 0;
    return;
  }
  const LpData *d = lp->lpdata;
  const int32_t N = d->icols_art;
  double *y = solution_duals(s);
  if (f != nullptr && f->valid)
    lu_visit(f, [&]<class R, class I>() { solve_btran<R, I>(lu_as<R, I>(f), y, solution_basiccost(s), clock); });
  if (partial) {
    // Partial pricing prices its sections from the duals itself and the
    // iteration reads only its chosen column's value.
    ppprice_mark_stale(w->partial_pricing);
    w->recompute_request = 0;
    w->recompute_hold = 0;
    return;
  }
  // Without a row-wise copy: column by column.
  const int32_t *stat = solution_colstat(s);
  double *dj = solution_redcost(s);
  const double sense = double(d->objsen);
  for (int32_t j = 0; j < N; ++j) {
    // Artificial columns are fixed at 0: once nonbasic they never enter.
    if (stat[j] == 1 || mark(lp, j) != 0 || j >= d->icols) {
      dj[j] = kPriceNoCandidate;
      continue;
    }
    double v = 0.0;
    if (j < d->wcols) {
      if (w->phase != 1 && j < d->cols) v = sense * d->obj[j];
      for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) v -= y[d->matind[k]] * d->matval[k];
    } else {
      const int32_t i = d->slack_rows[j - d->wcols];
      v = (i >= 0 && i < d->rows) ? -d->slack_coef[j - d->wcols] * y[i] : 0.0;
    }
    dj[j] = stat[j] == 2 ? -v : v;
  }
  detclock_charge(clock, 3 * uint64_t(N) + 3 * uint64_t(lp->simplex != nullptr ? lp->simplex->counter[2] : 0));
  if (w->devex_pricing != nullptr) w->devex_pricing->stale = 1;
  if (w->steepest_pricing != nullptr) w->steepest_pricing->stale = 1;
  if (w->full_pricing != nullptr) pfprice_invalidate(w->full_pricing);
  if (w->partial_pricing != nullptr) ppprice_mark_stale(w->partial_pricing);
  w->recompute_request = 0;
  w->recompute_hold = 0;
}

void primopt_leaving_row_bounds(ZLVLP *lp, int32_t r) {
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const PrimalSimplexWork *w = lp->primal;
  if (r < 0 || r >= d->rows || w == nullptr) return;
  const int32_t g = solution_head(s)[r];
  double *lo = basic_lower(s);
  double *up = basic_upper(s);
  if (g >= 0 && g < d->wcols) {
    lo[r] = w->lower[g];
    up[r] = w->upper[g];
  } else {
    lo[r] = 0.0;
    up[r] = g < d->icols ? 1e20 : 0.0;
  }
}

int32_t primopt_set_limit_status(ZLVLP *lp, int code) {
  if (code != 10 && code != 11 && code != 13 && code != 25) return code;
  lp->solstat = code;
  if (lp->primal != nullptr && lp->solution != nullptr) {
    lp->solution->pfeas = lp->primal->phase == 1 ? 0 : 1;
    lp->solution->dfeas = 0;
  }
  return 0;
}

int primopt_pivot_column(ZLVENV *env, ZLVLP *lp, double dq, int32_t force, int dir,
                         double *objchange) {
  PrimalSimplexWork *w = lp->primal;
  SimplexWork *sw = lp->simplex;
  SolutionRecord *s = lp->solution;
  LuFactor *f = lp->factor;
  *objchange = 0.0;
  if (w == nullptr || sw == nullptr || s == nullptr || f == nullptr || w->ratio == nullptr) return 1009;
  DetClock *clock = clock_of(env);
  const int32_t q = w->entering;
  if (q < 0 || q >= lp->lpdata->icols_art || (dir != 'I' && dir != 'D')) return 1003;
  // The entering column through the factor, keeping the spike.
  SparseVec col;
  sparse_get_column(lp, q, &col);
  DenseIndexedVec *alpha = &sw->vec;
  sparse_dvec_clear(alpha, clock);
  if (poptutil_sample_ftran(lp)) {
    // A sampled iteration measures the solve for the automatic pricing.
    int64_t work = 0;
    lu_visit(f, [&]<class R, class I>() { solve_ftran_spike_counted<R, I>(lu_as<R, I>(f), alpha, &col, &work, clock); });
    poptutil_stats_add_ftran(lp, work);
  } else {
    lu_visit(f, [&]<class R, class I>() { solve_ftran_spike<R, I>(lu_as<R, I>(f), alpha, &col, clock); });
  }
  // Range and the ratio test of the phase.
  double range = 1e75;
  primopt_column_range(lp, q, dir, &range);
  RatioTest *rec = w->ratio;
  rec->tol = w->work_feas_tol;
  rec->pivot_tol = 1e-8;
  int st = w->phase == 1 ? ratio_primal_phase1(env, rec, lp, dir, alpha, dq, range)
                         : ratio_primal(env, rec, lp, dir, alpha, q, dq, range);
  *objchange = rec->objchange;
  const int32_t r = rec->chosen;
  w->pivot_row = r;
  if (st == 2) {
    lp->solstat = 2;
    s->pfeas = 1;
    s->dfeas = 0;
    // The entering column is the direction the ray query reports.
    s->minus_one = q;
    return 0;
  }
  if (st != 0 && st != 9003) {
    clear_factor_vectors(f);
    return st;
  }
  if (!force) {
    if (st == 9003) {
      clear_factor_vectors(f);
      return 9003;
    }
    if (r >= 0) {
      int32_t status = 0;
      SparseVec entering = col;
      const int chk = lu_visit(f, [&]<class R, class I>() {
        return ftsolve_check_pivot<R, I>(lu_as<R, I>(f), r, &entering, 0, &status, clock,
                                         std::fabs(alpha->values[r]), nullptr);
      });
      if (chk != 0) {
        clear_factor_vectors(f);
        return 9003;
      }
    }
    if (primopt_int_param(env, 1017, 0) >= 3 && primopt_tolerances_unchanged(env, w) && w->phase == 2 &&
        !perturbed(w)) {
      const double sense = double(lp->lpdata->objsen);
      const double obj = s->dscalar[0] + sense * rec->objchange;
      if (sense * (obj + lp->lpdata->objoffset) < w->obj_limit) {
        s->dscalar[0] = obj;
        return 0;
      }
    }
  }
  const int32_t leave_stat = rec->leaving_bound == 1 ? 0 : rec->leaving_bound;
  if (r >= 0 && w->phase == 1) primopt_leaving_row_bounds(lp, r);
  // The dual step of the pivot comes from the entering column's exact
  // reduced cost; the basis update carries the weights, duals and reduced
  // costs over to the new basis, in phase 1 with the phase-1 cost changes
  // of the positions the step moved.
  double *dj = solution_redcost(s);
  if (q < lp->lpdata->icols) spdprice_reduced_cost(lp, q, &dj[q], solution_duals(s), clock);
  // The basis update also moves the phase objective by the step.
  st = baseupd_pivot(env, lp, r, leave_stat, q, nullptr, objchange, alpha, nullptr, nullptr);
  // A basis change that refactorised ran the primal refactorisation, which
  // solved the basic values again (under another method code the basis
  // update refactorised plainly and leaves them to us); the duals follow at
  // the next pricing.
  if (st == 0 && r >= 0 && lp->factor != nullptr && lp->factor->updates == 0) {
    if (s->method != 1) st = poptutil_refresh_basis(env, lp);
    w->recompute_request = kPrimalNotSet;
  }
  if (st != 0 || lp->solstat != 0) w->recompute_request = kPrimalNotSet;
  if (st != 0) clear_factor_vectors(f);
  return st;
}
