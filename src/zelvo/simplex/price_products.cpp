// Reduced costs and the pricing row over the row-wise copy.
#include <cmath>
#include <cstring>

#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/price.h"

namespace {

// Forms reduced costs by subtracting dual-weighted rows of the row-wise copy from the costs, and
// the pricing row alpha by multiplying the copy with a sparse vector rho. Sums run block by block,
// either in the double output or in the copy's long double accumulator. The accumulator is
// expected to be all zero on entry, and whoever reads a column out of it clears that column again.
// Entries of a kind 1 copy carry no status sign, so the column status is applied here after
// summing; kind 0 entries are used as stored. The entries visited are charged to the tick counter.
void charge(DetClock *clock, int64_t work) {
  if (work > 0) detclock_charge(clock, uint64_t(work));
}

inline bool unit_row(const RowwiseBlock *b, int32_t r) { return b->unit_row != nullptr && b->unit_row[r]; }

// Lists column j of alpha (dense value already stored).
inline void list(DenseIndexedVec *alpha, int32_t j) { alpha->indices[alpha->nnz++] = j; }

// Subtracts y_r times the stored row entries of each row with a nonzero
// dual from the accumulator (kind 1 unit rows subtract y_r only).
template <class T>
int64_t scatter_rows(const RowwiseBlock *b, const double *y, T *acc, bool unit_aware) {
  // Rows skipped for a zero dual are not counted, so the charge follows the entries really
  // visited.
  int64_t visited = 0;
  for (int32_t r = 0; r < b->rows; ++r) {
    const double yr = y[r];
    if (yr == 0.0) continue;
    const int64_t s = b->start[r], e = b->end[r];
    visited += e - s;
    if (unit_aware && unit_row(b, r)) {
      for (int64_t p = s; p < e; ++p) acc[b->col[p]] -= T(yr);
    } else {
      // Both factors are widened to T before multiplying, so with long double the product keeps
      // bits that a double product would round away.
      for (int64_t p = s; p < e; ++p) acc[b->col[p]] -= T(yr) * T(b->val[p]);
    }
  }
  return visited;
}

}  // namespace

void price_block_axpy(int64_t first, int64_t end, const double *val, const int32_t *col,
                      double *dense, double factor) {
  for (int64_t p = first; p < end; ++p) dense[col[p]] += factor * val[p];
}

// The backward solve with the basic costs comes first, because the row loops below read y as the
// finished duals. Each result is then cost minus the duals times the column, with the status sign
// applied for a kind 1 copy.
void price_compute_reduced_costs(ZLVLP *lp, double *y, double *result, const double *costs,
                                 DetClock *clock) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  const int32_t N = d->icols_art;
  const SolutionRecord *sol = lp->solution;
  const int32_t *stat = solution_colstat(sol);
  LuFactor *f = lp->factor;
  lu_visit(f, [&]<class R, class I>() { solve_btran<R, I>(lu_as<R, I>(f), y, solution_basiccost(sol), clock); });
  RowwiseMatrix *c = lp->rowwise;
  // With no blocks there is nothing to subtract, so the result is the cost itself, or zero when no
  // costs are given.
  if (c == nullptr || c->block_count == 0) {
    for (int32_t j = 0; j < N; ++j) result[j] = costs != nullptr ? costs[j] : 0.0;
    return;
  }
  int64_t visited = 0;
  // The accumulator serves only if it covers all N columns; otherwise the sums are formed in
  // result itself.
  if (c->accum != nullptr && c->accum_len >= N) {
    long double *acc = c->accum;
    for (int32_t k = 0; k < c->block_count; ++k) visited += scatter_rows(&c->blocks[k], y, acc, c->kind == 1);
    if (c->kind == 1) {
      for (int32_t j = 0; j < N; ++j) {
        const long double a = acc[j];
        // Cleared before the status is looked at, so that basic columns leave nothing behind for
        // the next user of the accumulator either.
        acc[j] = 0.0L;
        // The accumulator holds minus the dual-weighted sum. With dual 2 and entry 3 it is -6: a
        // cost of 5 at status 0 gives 5 - 6 = -1, while at status 2 a cost passed in as -5 gives
        // -5 + 6 = 1, the same reduced cost negated.
        const int32_t s = stat[j];
        if (s == 1)
          result[j] = costs[j];
        else if (s == 2)
          result[j] = double((long double)costs[j] - a);
        else
          result[j] = double((long double)costs[j] + a);
      }
    } else {
      for (int32_t j = 0; j < N; ++j) {
        const long double a = acc[j];
        acc[j] = 0.0L;
        result[j] = double((costs != nullptr ? (long double)costs[j] : 0.0L) + a);
      }
    }
  } else if (c->kind == 1) {
    // Here result doubles as the accumulator. The costs can join only after the scatter, because
    // the status sign applies to the row sum and not to the cost.
    std::memset(result, 0, sizeof(double) * size_t(N));
    for (int32_t k = 0; k < c->block_count; ++k) visited += scatter_rows(&c->blocks[k], y, result, true);
    for (int32_t j = 0; j < N; ++j) {
      const int32_t s = stat[j];
      if (s == 1)
        result[j] = costs[j];
      else if (s == 2)
        result[j] = costs[j] - result[j];
      else
        result[j] = costs[j] + result[j];
    }
  } else {
    for (int32_t k = 0; k < c->block_count; ++k) {
      const RowwiseBlock *b = &c->blocks[k];
      // No sign step follows for this kind, so the costs go in first and the rows are subtracted
      // straight from them. Columns outside the blocks' ranges are not written.
      for (int32_t j = b->first_col; j < b->end_col; ++j) result[j] = costs != nullptr ? costs[j] : 0.0;
      visited += scatter_rows(b, y, result, false);
    }
  }
  charge(clock, 2 * visited + 2 * int64_t(N) + int64_t(m));
}

// Moves the sums of columns first to end - 1 into alpha in increasing column order, appending to
// what alpha already lists.
void price_collect_extended(DenseIndexedVec *alpha, long double *accum, int32_t first,
                            int32_t end, const int32_t *stat, DetClock *clock) {
  for (int32_t j = first; j < end; ++j) {
    const long double a = accum[j];
    if (a == 0.0L) continue;
    accum[j] = 0.0L;
    const double v = double(a);
    // A tiny long double can round to 0.0 as a double; such a column is left out, as are basic
    // ones. Their accumulator entry is already cleared at this point.
    if (v == 0.0 || stat[j] == 1) continue;
    alpha->values[j] = stat[j] == 2 ? -v : v;
    list(alpha, j);
  }
  charge(clock, 2 * int64_t(end - first));
}

// The sums already stand in alpha's own values here, so only the sign and the list remain to be
// done.
void price_collect_double(DenseIndexedVec *alpha, int32_t first, int32_t end,
                          const int32_t *stat, DetClock *clock) {
  double *v = alpha->values;
  for (int32_t j = first; j < end; ++j) {
    if (v[j] == 0.0) continue;
    if (stat[j] == 1) {
      // A column that is not listed must hold zero, since later readers and the next product rely
      // on list and values agreeing.
      v[j] = 0.0;
      continue;
    }
    if (stat[j] == 2) v[j] = -v[j];
    list(alpha, j);
  }
  charge(clock, 2 * int64_t(end - first));
}

namespace {

// Kind-0 collection with an accumulator.
void collect_extended_kind0(DenseIndexedVec *alpha, long double *accum, int32_t first, int32_t end,
                            DetClock *clock) {
  for (int32_t j = first; j < end; ++j) {
    const long double a = accum[j];
    if (a == 0.0L) continue;
    accum[j] = 0.0L;
    alpha->values[j] = double(a);
    list(alpha, j);
  }
  charge(clock, 2 * int64_t(end - first));
}

// The choice between accumulator and doubles must match the one made when the rows were summed, or
// the sums would be looked for in the wrong array.
void collect_range(DenseIndexedVec *alpha, long double *accum, const RowwiseBlock *b, int32_t lo,
                   int32_t hi, const int32_t *stat, DetClock *clock) {
  if (lo >= hi) return;
  if (b->kind == 1) {
    if (accum != nullptr)
      price_collect_extended(alpha, accum, lo, hi, stat, clock);
    else
      price_collect_double(alpha, lo, hi, stat, clock);
  } else {
    if (accum != nullptr)
      collect_extended_kind0(alpha, accum, lo, hi, clock);
    else
      sparse_dvec_list_range(alpha, lo, hi, clock);
  }
}

// The list path on the value array T (alpha's doubles or the accumulator).
template <class T>
void list_path(DenseIndexedVec *alpha, const SparseVec *rho, const RowwiseBlock *b, T *v,
               const int32_t *stat, int64_t *touched) {
  // Entries listed before this point belong to earlier blocks and are left alone by the compaction
  // at the end.
  const int32_t start_nnz = alpha->nnz;
  // Seed with the first row of rho.
  {
    // The first row needs no test for columns already seen, provided that a row holds a column
    // once and v starts at zero in this block.
    const int32_t r = rho->indices[0];
    const double x = rho->values[0];
    for (int64_t p = b->start[r]; p < b->end[r]; ++p) {
      const int32_t j = b->col[p];
      const double s = -x * b->val[p];
      // A zero in v means "not listed yet". A product that is zero is therefore stored as the
      // placeholder kPriceListedZero, or a later row would list the column a second time.
      v[j] = T(s == 0.0 ? kPriceListedZero : s);
      list(alpha, j);
    }
    *touched += b->end[r] - b->start[r];
  }
  for (int32_t k = 1; k < rho->count; ++k) {
    const int32_t r = rho->indices[k];
    const T x = T(rho->values[k]);
    if (x == T(0)) continue;
    for (int64_t p = b->start[r]; p < b->end[r]; ++p) {
      const int32_t j = b->col[p];
      // The membership test must come before the update, which makes v[j] nonzero in either case.
      if (v[j] == T(0)) list(alpha, j);
      const T nv = v[j] - x * T(b->val[p]);
      // Cancellation gets the placeholder too: -2 from the first row and +2 from the second would
      // give 0, and a third row touching the column would then list it again.
      v[j] = nv == T(0) ? T(kPriceListedZero) : nv;
    }
    *touched += b->end[r] - b->start[r];
  }
  // Round into alpha (accumulator case) and, for kind 1, drop the basic
  // and cancelled columns and apply the status sign.
  int32_t q = start_nnz;
  // The list is compacted in place; q never passes t, so no index is overwritten before it has
  // been read.
  for (int32_t t = start_nnz; t < alpha->nnz; ++t) {
    const int32_t j = alpha->indices[t];
    double val = double(v[j]);
    // Only the accumulator is cleared here. In the double case v is alpha's own value array, and
    // clearing it would lose nothing but work, as the value is stored again below.
    if constexpr (!std::is_same_v<T, double>) v[j] = T(0);
    if (b->kind == 1) {
      if (val == kPriceListedZero || stat[j] == 1) {
        alpha->values[j] = 0.0;
        continue;
      }
      if (stat[j] == 2) val = -val;
    }
    alpha->values[j] = val;
    alpha->indices[q++] = j;
  }
  alpha->nnz = q;
}

}  // namespace

// Adds one block's part of the pricing row, minus rho times the block, to alpha. The values of the
// block's columns must be zero on entry, and the listed columns are appended. One row is copied
// directly, few entries go through the list path, and the rest is summed densely and collected
// over the whole block.
void price_block_row_product(DenseIndexedVec *alpha, const SparseVec *rho,
                             const RowwiseBlock *b, long double *accum, const int32_t *stat,
                             int32_t split, int32_t *split_count, int64_t *work,
                             DetClock *clock) {
  const int32_t F = b->first_col, E = b->end_col;
  int64_t touched = 0;
  if (rho->count <= 0) return;
  if (rho->count == 1) {
    const int32_t r = rho->indices[0];
    const double x = rho->values[0];
    for (int64_t p = b->start[r]; p < b->end[r]; ++p) {
      const int32_t j = b->col[p];
      if (b->kind == 1) {
        // Skipped basic columns keep the zero that alpha held on entry.
        if (stat[j] == 1) continue;
        alpha->values[j] = stat[j] == 2 ? x * b->val[p] : -x * b->val[p];
      } else {
        alpha->values[j] = -x * b->val[p];
      }
      list(alpha, j);
    }
    touched = b->end[r] - b->start[r];
    if (work != nullptr) *work += touched;
    charge(clock, 3 * touched + 2);
    return;
  }
  // Several rows: list path while the touched entries stay within 1/8 of
  // the block width.
  const int64_t limit = (E - F) / 8;
  // The entry count is an upper bound on the columns touched, so it can be taken from the row
  // lengths alone. For a block 800 wide the limit is 100: rows of 60 and 40 entries stay on the
  // list path, rows of 60 and 41 go dense.
  int64_t sum = 0;
  bool dense = false;
  for (int32_t k = 0; k < rho->count; ++k) {
    const int32_t r = rho->indices[k];
    sum += b->end[r] - b->start[r];
    if (sum > limit) {
      dense = true;
      break;
    }
  }
  if (!dense) {
    if (accum != nullptr)
      list_path(alpha, rho, b, accum, stat, &touched);
    else
      list_path(alpha, rho, b, alpha->values, stat, &touched);
    if (work != nullptr) *work += touched;
    charge(clock, 4 * touched + 2 * int64_t(rho->count));
    return;
  }
  // Nothing is listed while summing; a column that cancels to exact zero simply fails the nonzero
  // test when the range is collected.
  for (int32_t k = 0; k < rho->count; ++k) {
    const int32_t r = rho->indices[k];
    const double x = rho->values[k];
    if (x == 0.0) continue;
    const int64_t s = b->start[r], e = b->end[r];
    touched += e - s;
    const bool unit = b->kind == 1 && unit_row(b, r);
    if (accum != nullptr) {
      if (unit)
        for (int64_t p = s; p < e; ++p) accum[b->col[p]] -= (long double)x;
      else
        for (int64_t p = s; p < e; ++p) accum[b->col[p]] -= (long double)x * (long double)b->val[p];
    } else if (unit) {
      for (int64_t p = s; p < e; ++p) alpha->values[b->col[p]] -= x;
    } else {
      price_block_axpy(s, e, b->val, b->col, alpha->values, -x);
    }
  }
  if (split_count != nullptr && F <= split && split < E) {
    // Collecting in two parts puts the columns below split first, so the list length between the
    // two calls is the position where the others begin.
    collect_range(alpha, accum, b, F, split, stat, clock);
    *split_count = alpha->nnz;
    collect_range(alpha, accum, b, split, E, stat, clock);
  } else {
    collect_range(alpha, accum, b, F, E, stat, clock);
  }
  if (work != nullptr) *work += touched;
  charge(clock, 3 * touched);
}

void price_row_times_matrix_split(int32_t split, DenseIndexedVec *alpha, const SparseVec *rho,
                                  RowwiseMatrix *copy, const int32_t *stat, int32_t *split_count,
                                  int64_t *work, DetClock *clock) {
  // The value -1 stays when the block holding split took the single-row or list path, whose lists
  // are not ordered around split; callers must handle that case.
  if (split_count != nullptr) *split_count = -1;
  // Clearing comes before the early return, so an empty rho gives an empty alpha and not the
  // previous row.
  sparse_dvec_clear(alpha, clock);
  alpha->nnz = 0;
  if (rho == nullptr || rho->count <= 0 || copy == nullptr) return;
  for (int32_t k = 0; k < copy->block_count; ++k)
    price_block_row_product(alpha, rho, &copy->blocks[k], copy->accum, stat, split, split_count, work,
                            clock);
}

void price_row_times_matrix(DenseIndexedVec *alpha, const SparseVec *rho, RowwiseMatrix *copy,
                            const int32_t *stat, int64_t *work, DetClock *clock) {
  sparse_dvec_clear(alpha, clock);
  alpha->nnz = 0;
  if (rho == nullptr || rho->count <= 0 || copy == nullptr) return;
  for (int32_t k = 0; k < copy->block_count; ++k) {
    const RowwiseBlock *b = &copy->blocks[k];
    // With split equal to the block's end and no counter, the block is collected in one piece.
    price_block_row_product(alpha, rho, b, copy->accum, stat, b->end_col, nullptr, work, clock);
  }
}

// Suits duals with few nonzeros: only the rows listed in y are visited. No status is applied, so
// the stored entries must already have the sign the caller wants.
void price_reduced_costs_sparse_duals(double *result, const double *costs, const SparseVec *y,
                                      const RowwiseMatrix *copy, DetClock *clock) {
  if (copy == nullptr) return;
  int64_t visited = 0;
  for (int32_t k = 0; k < copy->block_count; ++k) {
    const RowwiseBlock *b = &copy->blocks[k];
    for (int32_t j = b->first_col; j < b->end_col; ++j) result[j] = costs != nullptr ? costs[j] : 0.0;
    for (int32_t t = 0; t < y->count; ++t) {
      const int32_t r = y->indices[t];
      const double yr = y->values[t];
      for (int64_t p = b->start[r]; p < b->end[r]; ++p) result[b->col[p]] -= yr * b->val[p];
      visited += b->end[r] - b->start[r];
    }
    visited += b->end_col - b->first_col;
  }
  charge(clock, 2 * visited);
}

// Same result as the sparse form but for a dense y, which costs a pass over all rows of each
// block; that pass is why the row count is part of the charge.
void price_reduced_costs_dense_duals(double *result, const double *costs, const double *y,
                                     const RowwiseMatrix *copy, DetClock *clock) {
  if (copy == nullptr) return;
  int64_t visited = 0;
  for (int32_t k = 0; k < copy->block_count; ++k) {
    const RowwiseBlock *b = &copy->blocks[k];
    for (int32_t j = b->first_col; j < b->end_col; ++j) result[j] = costs != nullptr ? costs[j] : 0.0;
    visited += scatter_rows(b, y, result, false) + (b->end_col - b->first_col) + b->rows;
  }
  charge(clock, 2 * visited);
}

// Applies the status sign itself, for entries stored without it. The vectors result and stat must
// reach every column the copy stores, because the scatter writes by column index and does not
// compare it with cols.
void price_reduced_costs_status(int32_t rows, int32_t cols, double *result, const double *costs,
                                const double *y, const RowwiseMatrix *copy, const int32_t *stat,
                                DetClock *clock) {
  (void)rows;
  // The scatter subtracts into result, so it has to start from zero; a negative count is taken as
  // none.
  std::memset(result, 0, sizeof(double) * size_t(cols > 0 ? cols : 0));
  int64_t visited = 0;
  if (copy != nullptr)
    for (int32_t k = 0; k < copy->block_count; ++k) visited += scatter_rows(&copy->blocks[k], y, result, true);
  // Without a copy the sums are still zero here, and each result is then just the cost.
  for (int32_t j = 0; j < cols; ++j) {
    const double c = costs != nullptr ? costs[j] : 0.0;
    if (stat[j] == 1)
      result[j] = c;
    else if (stat[j] == 2)
      result[j] = c - result[j];
    else
      result[j] = c + result[j];
  }
  charge(clock, 2 * visited + 2 * int64_t(cols));
}
