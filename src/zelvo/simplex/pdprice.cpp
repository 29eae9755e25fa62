// Devex and full pricing of the primal simplex: the choice of the entering
// column, the key refresh after reduced costs changed and the devex
// reference-weight update after a pivot.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"

using namespace pricecore;
using namespace ppricecore;

namespace {

constexpr double kFreeAtOnce = 1e-5;

void charge(DetClock *clock, int64_t work) {
  // The guard keeps a negative amount from turning into a huge unsigned charge.
  if (work > 0) detclock_charge(clock, uint64_t(work));
}

// Walks the free-column list: drops entries no longer of status 3; returns
// the first unmarked column with |d| above 1e-5 (*now set), else the one
// of largest |d| (its magnitude in *best_mag), -1 for none.
int32_t scan_free(ZLVLP *lp, int32_t *count, int32_t *list, const int32_t *marks, double *best_mag,
                  bool *now, DetClock *clock) {
  const int32_t *stat = solution_colstat(lp->solution);
  const double *d = solution_redcost(lp->solution);
  const int32_t N = lp->lpdata->icols_art;
  int32_t best = -1;
  *best_mag = 0.0;
  *now = false;
  int32_t k = 0, seen = 0;
  while (k < *count) {
    ++seen;
    const int32_t j = list[k];
    // The range tests come before stat[j] is read. Artificial columns, at icols and above, are
    // dropped from the list as well.
    if (j < 0 || j >= N || j >= lp->lpdata->icols || stat[j] != 3) {
      // The last entry fills the hole and k stays put, so the moved entry is examined next.
      // Removal is therefore constant time, but the order of the list is not kept: dropping the
      // first of 4, 7, 9 leaves 9, 7.
      list[k] = list[*count - 1];
      --*count;
      continue;
    }
    if (marks == nullptr || marks[j] == 0) {
      const double a = std::fabs(d[j]);
      // The strict comparison keeps the first of equal magnitudes and passes over a zero reduced
      // cost, so -1 can come back even when the list holds unmarked columns.
      if (a > *best_mag) {
        *best_mag = a;
        best = j;
        if (a > kFreeAtOnce) {
          *now = true;
          break;
        }
      }
    }
    ++k;
  }
  charge(clock, 3 * int64_t(seen));
  return best;
}

// The heap's proposal stands when its reduced cost is below -t, else the
// best free column when its magnitude exceeds t, else the proposal.
int32_t settle(const ZLVLP *lp, int32_t proposal, int32_t best_free, double best_mag, double t) {
  const double *d = solution_redcost(lp->solution);
  // With t = 1e-6, a proposal at -1e-7 loses to a free column of magnitude 5e-6. If neither passes
  // its test the proposal is still returned, so a non-negative result does not prove that the
  // column's reduced cost is beyond the tolerance.
  if (proposal >= 0 && d[proposal] < -t) return proposal;
  if (best_free >= 0 && best_mag > t) return best_free;
  return proposal;
}

}  // namespace

int32_t ppricecore::choose(ZLVENV *env, ZLVLP *lp, int32_t *free_count, int32_t *free_list, CandidateHeap *heap,
                           const double *keys, const int32_t *marks, double t, DetClock *clock) {
  double best_mag = 0.0;
  bool now = false;
  // The free list is scanned before the heap is consulted. A free column that qualifies at once is
  // returned without running dheap_select, while a weaker one is only held as the alternative for
  // settle.
  const int32_t best = scan_free(lp, free_count, free_list, marks, &best_mag, &now, clock);
  if (now) return best;
  return settle(lp, dheap_select(env, heap, keys), best, best_mag, t);
}

namespace {

void all_keys(PrimalDevexPricing *rec, ZLVLP *lp, const int32_t *marks, DetClock *clock) {
  const int32_t N = lp->lpdata->icols_art;
  const int32_t *stat = solution_colstat(lp->solution);
  const double *d = solution_redcost(lp->solution);
  const int32_t marked = lp->lpdata->icols;  // artificial columns carry no mark
  // Status 1 marks a basic column, which must not enter. The test j >= marked has to stand before
  // marks[j], because the marks cover only the first icols columns. For the rest, a reduced cost
  // of -6 with weight 3 gives the key -2.
  for (int32_t j = 0; j < N; ++j)
    rec->key[j] = (stat[j] == 1 || j >= marked || (marks != nullptr && marks[j] != 0))
                      ? kPriceNoCandidate
                      : d[j] / rec->weight[j];
  // Every key may have changed, so the heap order built on the old keys can no longer be used.
  dheap_invalidate(&rec->heap);
  charge(clock, 3 * int64_t(N));
}

const int32_t *column_marks(const ZLVLP *lp) {
  return lp->simplex != nullptr ? lp->simplex->icol : nullptr;
}

}  // namespace

void pdprice_select_col(ZLVENV *env, PrimalDevexPricing *rec, ZLVLP *lp, const int32_t *marks,
                        int32_t *col, double t) {
  DetClock *clock = clock_of(env);
  *col = -1;
  if (rec == nullptr || lp == nullptr || lp->solution == nullptr) return;
  // The rebuild after new reduced costs is put off until a column is actually wanted, so several
  // recomputations in a row cost one pass over the keys. The flag is cleared only after that pass.
  if (rec->stale) {
    all_keys(rec, lp, marks, clock);
    rec->stale = 0;
  }
  *col = choose(env, lp, &rec->free_count, rec->free_list, &rec->heap, rec->key, marks, t, clock);
}

void pdprice_reduced_costs(PrimalDevexPricing *rec, double *d, ZLVLP *lp, double *y, DetClock *clock) {
  if (rec != nullptr && reduced_costs(lp, d, y, rec->cost, clock)) rec->stale = 1;
}

void pfprice_reduced_costs(PrimalFullPricing *rec, double *d, ZLVLP *lp, double *y, DetClock *clock) {
  // Full pricing keeps no weighted keys: its heap is ordered on the reduced costs themselves, so
  // only the heap has to be invalidated when they are recomputed.
  if (rec != nullptr && reduced_costs(lp, d, y, rec->cost, clock)) pfprice_invalidate(rec);
}

void pdprice_update_keys(ZLVENV *env, PrimalDevexPricing *rec, ZLVLP *lp, int32_t count,
                         const int32_t *cols) {
  // While the record is stale a partial refresh would be wasted, since the next selection
  // recomputes every key anyway.
  if (rec == nullptr || rec->stale || lp == nullptr || lp->solution == nullptr || count <= 0) return;
  DetClock *clock = clock_of(env);
  const int32_t N = lp->lpdata->icols_art;
  // Above two thirds of the columns a full rebuild replaces the single updates. With N = 300,
  // count 200 compares 600 with 600 and stays partial, while 201 gives 603 and rebuilds. The
  // 64-bit products cannot overflow.
  if (2 * int64_t(N) < 3 * int64_t(count)) {
    all_keys(rec, lp, column_marks(lp), clock);
    return;
  }
  const double *d = solution_redcost(lp->solution);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = cols[k];
    if (j >= 0 && j < N) rec->key[j] = d[j] / rec->weight[j];
  }
  charge(clock, 3 * int64_t(count));
  dheap_refresh(env, &rec->heap, rec->key, count, cols);
}

// Devex update for a pivot in row r with column alpha. The factor e is the norm of alpha over the
// size of the pivot element, and each listed column j has its weight raised to |row[j]| * e when
// that is larger. Weights of listed columns never fall here; only the leaving column is assigned a
// fresh one.
void pdprice_update_weights(ZLVENV *env, PrimalDevexPricing *rec, ZLVLP *lp, int32_t r,
                            int32_t leave, int32_t q, const DenseIndexedVec *alpha,
                            SparseVec **rho_io, DenseIndexedVec **row_io) {
  if (rec == nullptr || lp == nullptr || lp->solution == nullptr || alpha == nullptr) return;
  DetClock *clock = clock_of(env);
  const int32_t m = lp->lpdata->rows;
  const int32_t N = lp->lpdata->icols_art;
  if (r < 0 || r >= m) return;
  // The pivot row: the caller's, else from the caller's row of the
  // inverse, else from a backward solve for position r.
  DenseIndexedVec *row = row_io != nullptr ? *row_io : nullptr;
  if (row == nullptr) {
    SparseVec *rho = rho_io != nullptr ? *rho_io : nullptr;
    // A sampled iteration measures the row of the inverse and the pivot row
    // for the automatic pricing.
    const bool sampled = rho == nullptr && poptutil_sample_ftran(lp) != 0;
    uint64_t solve_work = 0;
    if (rho == nullptr) {
      rho = &rec->rho;
      LuFactor *f = lp->factor;
      // Clearing the count first leaves an empty row of the inverse when there is no factor to
      // solve with.
      rho->count = 0;
      if (f != nullptr && sampled)
        lu_visit(f, [&]<class R, class I>() { solve_btran_row_counted<R, I>(lu_as<R, I>(f), rho, r, &solve_work, clock); });
      else if (f != nullptr)
        lu_visit(f, [&]<class R, class I>() { solve_btran_unit<R, I>(lu_as<R, I>(f), rho, r, clock); });
      // The caller receives a pointer into the pricing record, as it does for the pivot row below.
      // The record keeps ownership, and the next update that has to compute these vectors
      // overwrites them.
      if (rho_io != nullptr) *rho_io = rho;
    }
    row = &rec->row;
    if (lp->rowwise != nullptr)
      price_row_times_matrix(row, rho, lp->rowwise, solution_colstat(lp->solution), nullptr, clock);
    else
      row->nnz = 0;
    if (row_io != nullptr) *row_io = row;
    if (sampled) {
      poptutil_stats_add_btran(lp, int64_t(solve_work), 0);
      poptutil_stats_add_row(lp, int64_t(solve_work), row->nnz);
    }
  }
  double e = std::sqrt(sparse_dvec_sumsq(alpha, clock));
  // Here e is still the plain norm of alpha. The entering column's weight may be at most three
  // times the larger of that norm and 1: with e = 2 the limit is 6, so a weight of 7 resets the
  // weights and skips the update. Any rho and row computed above have already been handed to the
  // caller.
  if (q >= 0 && q < N && rec->weight[q] > (e < 1.0 ? 3.0 : 3.0 * e)) {
    spdprice_reset_weights(lp, clock);
    return;
  }
  double piv = std::fabs(alpha->values[r]);
  // The floor keeps the division finite when the pivot element is zero or tiny.
  if (piv < 1e-10) piv = 1e-10;
  e /= piv;
  const double *d = solution_redcost(lp->solution);
  const int32_t listed = row->nnz > 0 ? row->nnz : 0;
  for (int32_t k = 0; k < listed; ++k) {
    const int32_t j = row->indices[k];
    if (j < 0 || j >= N) continue;
    const double u = std::fabs(row->values[j]) * e;
    // With norm 2 and pivot 0.5, e is 4, so a row entry of -1.5 gives u = 6. A weight of 2 rises
    // to 6, and for d = -12 the key moves from -6 to -2. The key is rewritten with the weight
    // because it is their quotient.
    if (u > rec->weight[j]) {
      rec->weight[j] = u;
      rec->key[j] = d[j] / u;
    }
  }
  charge(clock, 3 * int64_t(listed));
  // The leaving column gets e itself, but never less than 1, whatever weight it had before.
  if (leave >= 0 && leave < N) rec->weight[leave] = e > 1.0 ? e : 1.0;
}

void pfprice_select_col(ZLVENV *env, PrimalFullPricing *rec, ZLVLP *lp, const int32_t *marks,
                        int32_t *col, double t) {
  DetClock *clock = clock_of(env);
  *col = -1;
  if (rec == nullptr || lp == nullptr || lp->solution == nullptr) return;
  *col = choose(env, lp, &rec->free_count, rec->free_list, &rec->heap, solution_redcost(lp->solution), marks,
                t, clock);
}

void pfprice_update_keys(ZLVENV *env, PrimalFullPricing *rec, ZLVLP *lp, int32_t count,
                         const int32_t *cols) {
  if (rec == nullptr || lp == nullptr || lp->solution == nullptr || count <= 0) return;
  // No key is written here because the heap reads the reduced costs directly; they must already
  // hold their new values when this is called.
  dheap_refresh(env, &rec->heap, solution_redcost(lp->solution), count, cols);
}
