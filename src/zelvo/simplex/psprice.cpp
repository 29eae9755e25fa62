// Steepest-edge pricing of the primal simplex: priorities d_j |d_j| /
// gamma_j and the choice of the entering column.
#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/price_core.h"

using namespace pricecore;
using namespace ppricecore;

namespace {

// The sign of dj carries over to the priority: dj = -3 with gamma 4 gives -9/4 = -2.25. A value of
// size huge or more is returned unscaled, so such a marker is not altered by the weight.
double priority(const PrimalEdgePricing *rec, double dj, int32_t j, double huge) {
  return std::fabs(dj) >= huge ? dj : dj * std::fabs(dj) / rec->gamma[j];
}

void all_priorities(PrimalEdgePricing *rec, ZLVLP *lp, DetClock *clock) {
  const int32_t N = lp->lpdata->icols_art;
  const int32_t *stat = solution_colstat(lp->solution);
  const double *d = solution_redcost(lp->solution);
  const int32_t *marks = lp->simplex != nullptr ? lp->simplex->icol : nullptr;
  // Artificial columns (fixed at zero, beyond the marks) never enter.
  for (int32_t j = 0; j < N; ++j)
    rec->key[j] = (stat[j] == 1 || j >= lp->lpdata->icols || (marks != nullptr && marks[j] != 0))
                      ? kPriceNoCandidate
                      : priority(rec, d[j], j, kPriceNoCandidate);
  // Every key may have changed, so an order built on the old ones can no longer be used.
  dheap_invalidate(&rec->heap);
  detclock_charge(clock, 3 * uint64_t(N > 0 ? N : 0));
}

}  // namespace

// Only sets the flag; the keys are rebuilt by the next psprice_select_col, and until then
// psprice_update_priorities does nothing.
void psprice_mark_stale(PrimalEdgePricing *rec) {
  if (rec != nullptr) rec->stale = 1;
}

void psprice_reduced_costs(PrimalEdgePricing *rec, double *d, ZLVLP *lp, double *y, DetClock *clock) {
  if (rec != nullptr && reduced_costs(lp, d, y, rec->cost, clock)) rec->stale = 1;
}

void psprice_update_priorities(ZLVENV *env, PrimalEdgePricing *rec, ZLVLP *lp, int32_t count,
                               const int32_t *cols) {
  // Stale keys are skipped because the next selection rewrites them all anyway.
  if (rec == nullptr || rec->stale || lp == nullptr || lp->solution == nullptr || count <= 0) return;
  DetClock *clock = clock_of(env);
  const int32_t N = lp->lpdata->icols_art;
  // Above two thirds of the columns a full rebuild replaces the single updates: with N = 300,
  // count 200 still goes one by one and 201 rebuilds. The 64-bit products keep the test from
  // overflowing.
  if (2 * int64_t(N) < 3 * int64_t(count)) {
    all_priorities(rec, lp, clock);
    return;
  }
  const double *d = solution_redcost(lp->solution);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = cols[k];
    if (j >= 0 && j < N) rec->key[j] = priority(rec, d[j], j, 1e75);
  }
  detclock_charge(clock, 4 * uint64_t(count));
  dheap_refresh(env, &rec->heap, rec->key, count, cols);
}

void psprice_select_col(ZLVENV *env, PrimalEdgePricing *rec, ZLVLP *lp, const int32_t *marks,
                        int32_t *col, double t) {
  DetClock *clock = clock_of(env);
  *col = -1;
  if (rec == nullptr || lp == nullptr || lp->solution == nullptr) return;
  // This is where the flag is cleared, after the rebuild, so the choice below sees keys that match
  // the current reduced costs and weights.
  if (rec->stale) {
    all_priorities(rec, lp, clock);
    rec->stale = 0;
  }
  *col = choose(env, lp, &rec->free_count, rec->free_list, &rec->heap, rec->key, marks, t, clock);
}

// Updates gamma for a pivot in row r where q enters. Each column of the pivot row gets gamma_j +
// gq (mj/g)^2 - 2 (mj/g) u, with g the pivot, mj the row entry and u the signed product of column
// j with w. The row and w come from whichever of row_io and rho_io the caller filled, or are
// computed here.
void psprice_update_weights(PrimalEdgePricing *rec, ZLVLP *lp, int32_t r, int32_t leave,
                            int32_t q, DenseIndexedVec *alpha_q, SparseVec **rho_io,
                            DenseIndexedVec **row_io, DetClock *clock) {
  if (rec == nullptr || lp == nullptr || lp->solution == nullptr || alpha_q == nullptr ||
      alpha_q->nnz < 0)
    return;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, N = d->icols_art;
  if (r < 0 || r >= m || q < 0 || q >= N) return;
  LuFactor *f = lp->factor;
  const int32_t *stat = solution_colstat(lp->solution);
  int32_t *ref_col = rec->ref;
  // One array holds both reference sets: flags by column first, flags by basis position from
  // rec->room on. Without it every column counts with weight 1.
  int32_t *ref_pos = rec->ref != nullptr ? rec->ref + rec->room : nullptr;
  // Reference positions first; the list is cut to them for the norms.
  const int32_t full = alpha_q->nnz;
  int32_t cut = full;
  if (ref_pos != nullptr) {
    cut = 0;
    // Swaps flagged positions to the front: {4, 7, 2} with only 2 flagged becomes {2, 7, 4} and
    // cut = 1. Values are addressed by position, so they need not move.
    for (int32_t k = 0; k < full; ++k) {
      const int32_t i = alpha_q->indices[k];
      if (ref_pos[i] != 0) {
        alpha_q->indices[k] = alpha_q->indices[cut];
        alpha_q->indices[cut++] = i;
      }
    }
  }
  // Shortened only for the solves below; the full length must be put back before returning, since
  // the vector is the caller's.
  alpha_q->nnz = cut;
  // The pivot row and w = B^-T alpha_q (w in the record's double array).
  double *w = rec->nvals;
  DenseIndexedVec *row = row_io != nullptr ? *row_io : nullptr;
  SparseVec *rho = rho_io != nullptr ? *rho_io : nullptr;
  // The record's own pivot row rho^T A, handed back through the slot.
  auto form_row = [&]() {
    // The row handed back is the record's storage, so a later call that forms its own row
    // overwrites it.
    row = &rec->row;
    if (lp->rowwise != nullptr)
      price_row_times_matrix(row, rho, lp->rowwise, stat, nullptr, clock);
    else
      row->nnz = 0;
    if (row_io != nullptr) *row_io = row;
  };
  if (row != nullptr) {
    // The caller's pivot row: w from the (reference part of) alpha_q.
    for (int32_t i = 0; i < m; ++i) w[i] = 0.0;
    for (int32_t k = 0; k < cut; ++k) w[alpha_q->indices[k]] = alpha_q->values[alpha_q->indices[k]];
    if (f != nullptr) lu_visit(f, [&]<class R, class I>() { solve_btran<R, I>(lu_as<R, I>(f), w, w, clock); });
  } else if (rho != nullptr) {
    // The caller's row of the inverse comes with its w already in place.
    form_row();
  } else {
    for (int32_t i = 0; i < m; ++i) w[i] = 0.0;
    rho = &rec->rho;
    rho->count = 0;
    // A sampled iteration measures both solves and the pivot row for the
    // automatic pricing.
    const bool sampled = poptutil_sample_ftran(lp) != 0;
    uint64_t primary = 0, secondary = 0;
    if (f != nullptr && sampled)
      lu_visit(f, [&]<class R, class I>() {
        solve_btran_pair_counted<R, I>(lu_as<R, I>(f), rho, r, w, alpha_q, &primary, &secondary, clock);
      });
    else if (f != nullptr)
      lu_visit(f, [&]<class R, class I>() { solve_btran_pair<R, I>(lu_as<R, I>(f), rho, r, w, alpha_q, clock); });
    if (rho_io != nullptr) *rho_io = rho;
    form_row();
    if (sampled) {
      poptutil_stats_add_btran(lp, int64_t(primary), int64_t(secondary));
      poptutil_stats_add_row(lp, int64_t(primary), row->nnz);
    }
  }
  // Reference weight of q.
  double gq = ref_col != nullptr ? double(ref_col[q]) : 1.0;
  // Computed afresh from the column, not read from gamma[q]: a flag of 1 and entries 3 and 4 give
  // 26.
  for (int32_t k = 0; k < cut; ++k) {
    const double a = alpha_q->values[alpha_q->indices[k]];
    gq += a * a;
  }
  alpha_q->nnz = full;
  // Column q takes over position r, so its flag moves there; the old flag was needed for the
  // partition above.
  if (ref_pos != nullptr) ref_pos[r] = ref_col[q];
  // The pivot.
  double g = alpha_q->values[r];
  // Keeps the divisions by g and g * g finite while preserving the sign; a zero pivot becomes
  // 1e-10.
  if (std::fabs(g) < 1e-10) g = g < 0.0 ? -1e-10 : 1e-10;
  // Every listed column of the pivot row.
  const int32_t listed = row->nnz > 0 ? row->nnz : 0;
  int64_t work = 5 * int64_t(listed);
  for (int32_t k = 0; k < listed; ++k) {
    const int32_t j = row->indices[k];
    if (j < 0 || j >= N || j == q) continue;
    const double mj = row->values[j];
    double u;
    if (j < d->wcols) {
      double dot = 0.0;
      for (int64_t p = d->matbeg[j]; p < d->matend[j]; ++p) dot += d->matval[p] * w[d->matind[p]];
      work += 3 * (d->matend[j] - d->matbeg[j]);
      u = stat[j] == 2 ? dot : -dot;
    } else {
      // A slack has a single entry, so its product with w is one multiplication.
      const int32_t i = d->slack_rows[j - d->wcols];
      u = (i >= 0 && i < m) ? -d->slack_coef[j - d->wcols] * w[i] : 0.0;
    }
    // With gamma 5, gq 26, g 2, mj 1 and u 3 this is 5 + 6.5 - 3 = 8.5.
    double gj = rec->gamma[j] + (gq / (g * g)) * mj * mj - (2.0 / g) * u * mj;
    if (ref_col != nullptr) {
      const double dj = double(ref_col[j]);
      // Cancellation can push the weight below the column's own reference share; it then restarts
      // from the row entry: mj = 0.5 with dj = 1 gives 1.25.
      if (gj < 1e-4 || gj < dj) gj = std::max(1e-4, mj * mj + dj);
    } else if (gj < 1.0) {
      gj = mj * mj + 1.0;
    }
    rec->gamma[j] = gj;
  }
  // The leaving column.
  if (leave >= 0 && leave < N) rec->gamma[leave] = std::max(1e-4, gq / (g * g));
  detclock_charge(clock, uint64_t(work + 2 * m));
}
