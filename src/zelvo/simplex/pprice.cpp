// Primal pricing dispatch: the entering column by the primal work record's
// pricing mode, verified against its exact reduced cost, the reports of
// changed reduced costs to the record in use, and the updates after a
// pivot: the weights, then the duals and reduced costs carried over by the
// row of the inverse and the pivot row (or by the rows a sparse backward
// solve adds), or by partial pricing's own dual update.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/lu/lu.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/bias.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"

using namespace pricecore;

namespace {

bool uses_partial(const PrimalSimplexWork *w) {
  return w->pricing_mode == -1 || (w->pricing_mode == 0 && w->devex_pricing == nullptr);
}

int32_t select_by_mode(ZLVENV *env, PrimalSimplexWork *w, ZLVLP *lp, int32_t *marks, double x) {
  int32_t j = -1;
  if (uses_partial(w))
    ppprice_select_col(w->partial_pricing, lp, marks, &j, clock_of(env), x);
  else if (w->pricing_mode == 0 || w->pricing_mode == 1)
    pdprice_select_col(env, w->devex_pricing, lp, marks, &j, x);
  else if (w->pricing_mode == 2 || w->pricing_mode == 3)
    psprice_select_col(env, w->steepest_pricing, lp, marks, &j, x);
  else if (w->pricing_mode == 4)
    pfprice_select_col(env, w->full_pricing, lp, marks, &j, x);
  return j;
}

// Most negative reduced cost below -x over the unmarked columns (lowest
// index on ties), -1 for none.
int32_t full_scan(const ZLVLP *lp, const int32_t *marks, double x, DetClock *clock) {
  const int32_t N = lp->lpdata->icols_art;
  const double *d = solution_redcost(lp->solution);
  int32_t best = -1;
  // Artificial columns (no marks) never enter.
  const int32_t scan = N < lp->lpdata->icols ? N : lp->lpdata->icols;
  for (int32_t j = 0; j < scan; ++j) {
    if (marks != nullptr && marks[j] != 0) continue;
    if (d[j] < -x && (best < 0 || d[j] < d[best])) best = j;
  }
  detclock_charge(clock, 2 * uint64_t(N > 0 ? N : 0));
  return best;
}

}  // namespace

bool ppricecore::reduced_costs(ZLVLP *lp, double *d, double *y, const double *cost, DetClock *clock) {
  if (lp == nullptr || lp->solution == nullptr || d == nullptr || y == nullptr || cost == nullptr) return false;
  const LuFactor *f = lp->factor;
  const RowwiseMatrix *c = lp->rowwise;
  if (f == nullptr || !f->valid || c == nullptr || c->kind < 0 || !c->valid) return false;
  price_compute_reduced_costs(lp, y, d, cost, clock);
  return true;
}

void pprice_mark_columns(ZLVENV *env, PrimalSimplexWork *w, ZLVLP *lp, int32_t count,
                         const int32_t *cols) {
  if (w == nullptr || count <= 0) return;
  if (uses_partial(w)) {
    ppprice_mark_stale(w->partial_pricing);
  } else if (w->pricing_mode == 0 || w->pricing_mode == 1) {
    pdprice_update_keys(env, w->devex_pricing, lp, count, cols);
  } else if (w->pricing_mode == 2 || w->pricing_mode == 3) {
    psprice_update_priorities(env, w->steepest_pricing, lp, count, cols);
  } else if (w->pricing_mode == 4) {
    pfprice_update_keys(env, w->full_pricing, lp, count, cols);
  }
}

int pprice_select_column(ZLVENV *env, PrimalSimplexWork *w, ZLVLP *lp, int32_t *col) {
  *col = -1;
  if (w == nullptr || lp == nullptr || lp->solution == nullptr || lp->simplex == nullptr) return 0;
  DetClock *clock = clock_of(env);
  const double x = w->phase == 1 ? w->phase1_opt_tol : w->opt_tol;
  int32_t *marks = lp->simplex->icol;
  const int32_t N = lp->lpdata->icols_art;
  const int32_t *stat = solution_colstat(lp->solution);
  double *d = solution_redcost(lp->solution);
  const double *y = solution_duals(lp->solution);
  const bool partial = uses_partial(w);
  int32_t j = select_by_mode(env, w, lp, marks, x);
  // Every failed verification corrects one reduced cost, so the attempts
  // are bounded by the column count.
  for (int64_t attempt = 0; j >= 0 && j < N && attempt <= int64_t(N) + 1; ++attempt) {
    if (partial)
      d[j] = ppprice_chosen_value(w->partial_pricing);
    else
      spdprice_reduced_cost(lp, j, &d[j], y, clock);
    pprice_mark_columns(env, w, lp, 1, &j);
    const double v = stat[j] == 3 ? -std::fabs(d[j]) : d[j];
    if (v < -0.9999999999999 * x) {
      *col = j;
      return 1;
    }
    if (partial) {
      bias_set_mode(&w->column_weights, 4, clock);
      ppprice_mark_stale(w->partial_pricing);
      j = select_by_mode(env, w, lp, marks, x);
    } else {
      j = full_scan(lp, marks, x, clock);
    }
  }
  return 0;
}

void pprice_update_weights(ZLVENV *env, PrimalSimplexWork *w, ZLVLP *lp, const PrimalPivotData *pivot) {
  if (w == nullptr || lp == nullptr || pivot == nullptr) return;
  if (w->steepest_pricing != nullptr)
    psprice_update_weights(w->steepest_pricing, lp, pivot->row, pivot->leave, pivot->enter, pivot->alpha_q,
                           pivot->rho, pivot->pivot_row, clock_of(env));
  if (w->devex_pricing != nullptr)
    pdprice_update_weights(env, w->devex_pricing, lp, pivot->row, pivot->leave, pivot->enter, pivot->alpha_q,
                           pivot->rho, pivot->pivot_row);
}

void pprice_update_after_pivot(ZLVENV *env, PrimalSimplexWork *w, int32_t q, int32_t r, int32_t p,
                               int32_t flip_kind, double theta, double d_leave, double beta, SparseVec *s,
                               ZLVLP *lp, double *y, const SparseVec *rho, double *d,
                               const DenseIndexedVec *alpha) {
  if (w == nullptr || lp == nullptr || lp->lpdata == nullptr || lp->solution == nullptr || y == nullptr ||
      d == nullptr)
    return;
  DetClock *clock = clock_of(env);
  const LpData *ld = lp->lpdata;
  const int32_t m = ld->rows, N = ld->icols_art;
  SparseVec *v = s;
  if (v == nullptr) {
    v = &w->scratch;
    v->count = 0;
  }
  if (uses_partial(w)) {
    ppprice_update_duals(w->partial_pricing, q, r, p, v, lp, theta, beta, y, rho, clock);
    v->count = 0;
    return;
  }
  DenseIndexedVec *work = w->full_pricing != nullptr     ? &w->full_pricing->row
                          : w->devex_pricing != nullptr  ? &w->devex_pricing->row
                          : w->steepest_pricing != nullptr ? &w->steepest_pricing->row
                                                           : nullptr;
  if (work == nullptr) return;
  const int32_t *stat = solution_colstat(lp->solution);
  int64_t ticks = 0;
  const RowwiseMatrix *copy = lp->rowwise;
  if (copy == nullptr || copy->kind < 0 || !copy->valid) {
    // The pivot rows need the row-wise copy: without it the duals and
    // reduced costs are recomputed in full before the next pricing.
    w->recompute_request = kPrimalNotSet;
    v->count = 0;
  } else if (q >= 0 && q < N) {
    if (p < 0) {
      // A bound flip: the duals stay; q's sign-adjusted value turns over
      // unless a free column stays between its bounds.
      if (q < ld->icols && (flip_kind != 3 || stat[q] == 2)) {
        d[q] = -d[q];
        pprice_mark_columns(env, w, lp, 1, &q);
      }
    } else if (alpha != nullptr && rho != nullptr) {
      sparse_vec_axpy_into(y, rho, clock, theta);
      const int32_t listed = alpha->nnz > 0 ? alpha->nnz : 0;
      for (int32_t k = 0; k < listed; ++k) {
        const int32_t j = alpha->indices[k];
        if (j >= 0 && j < N) d[j] += theta * alpha->values[j];
      }
      ticks += 2 * int64_t(listed);
      if (p < N) {
        d[p] = d_leave;
        pprice_mark_columns(env, w, lp, 1, &p);
      }
      pprice_mark_columns(env, w, lp, listed, alpha->indices);
    } else {
      ppricecore::pending_add(v, r, beta, m, clock);
    }
  }
  if (v->count > 0) {
    if (!ppricecore::pending_into_duals(lp, v, y, clock)) {
      // Nothing to form the change with: everything is recomputed in full.
      w->recompute_request = kPrimalNotSet;
      v->count = 0;
    } else {
      price_row_times_matrix(work, v, lp->rowwise, stat, nullptr, clock);
      const int32_t listed = work->nnz > 0 ? work->nnz : 0;
      for (int32_t k = 0; k < listed; ++k) {
        const int32_t j = work->indices[k];
        if (j >= 0 && j < N) d[j] += work->values[j];
      }
      ticks += 2 * int64_t(listed);
      pprice_mark_columns(env, w, lp, listed, work->indices);
      v->count = 0;
    }
  }
  if (r >= 0 && q >= 0 && q < N) {
    if (p >= 0 && p < N) {
      if (p >= ld->icols || mark(lp, p) == kPriceMarkExcluded)
        d[p] = kPriceNoCandidate;
      else if (w->phase == 1)
        spdprice_reduced_cost(lp, p, &d[p], y, clock);
      else
        d[p] = d_leave;
      pprice_mark_columns(env, w, lp, 1, &p);
    }
    d[q] = kPriceNoCandidate;
    pprice_mark_columns(env, w, lp, 1, &q);
  }
  if (ticks > 0) detclock_charge(clock, uint64_t(ticks));
}
