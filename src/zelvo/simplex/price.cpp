// Row-wise copy of the working matrix: build, blocks, clone and copy, and
// the column maintenance of the nonbasic copy.
#include "zelvo/simplex/price.h"

#include <algorithm>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/lu/lu.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/faclink_pricing.h"

namespace pricecore {

// Memory must be released through the allocator that supplied it, so create and free a copy with
// environments that resolve to the same one here.
Allocator *alloc_of(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

DetClock *clock_of(ZLVENV *env) { return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(); }

// A missing work record or an index at or beyond icols yields 0, so artificial columns never count
// as excluded.
int32_t mark(const ZLVLP *lp, int32_t j) {
  const SimplexWork *w = lp->simplex;
  if (w == nullptr || w->icol == nullptr || j < 0 || j >= lp->lpdata->icols) return 0;
  return w->icol[j];
}

// Unlike mark(), this does not check j against the column count, so the caller must pass a valid
// index.
int32_t status(const ZLVLP *lp, int32_t j) {
  const SolutionRecord *s = lp->solution;
  return s != nullptr && s->icol != nullptr ? s->icol[j] : 0;
}

// Takes the maintained counter while the work record is valid. Otherwise it adds up the lengths of
// the structural columns that are not excluded.
int64_t active_nnz(const ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  const SimplexWork *w = lp->simplex;
  if (w != nullptr && w->icol != nullptr && w->valid) return w->counter[kPriceActiveNnzCounter];
  int64_t t = 0;
  for (int32_t j = 0; j < d->wcols; ++j)
    if (mark(lp, j) != kPriceMarkExcluded) t += d->matend[j] - d->matbeg[j];
  return t;
}

// Status 1001 is what failed allocations return in this code. It is recorded on the problem and
// passed on unchanged.
int pricing_setup_result(ZLVLP *lp, int st) {
  if (st == 1001 && lp != nullptr) lp->low_memory_mark = 1;
  return st;
}

double *basic_lower(const SolutionRecord *s) { return s->drow[3]; }

double *basic_upper(const SolutionRecord *s) { return s->drow[4]; }

}  // namespace pricecore

using namespace pricecore;

namespace {

void charge(DetClock *clock, int64_t work) {
  // The test also keeps a negative amount from turning into a huge unsigned charge.
  if (work > 0) detclock_charge(clock, uint64_t(work));
}

// Frees the optional arrays of a copy.
void free_parts(Allocator *a, RowwiseMatrix *c) {
  // The row, column and value arrays are not freed here because they share one allocation with the
  // struct. A caller that wants to keep unit_row must detach it first.
  zlvsys_free(a, &c->blocks);
  zlvsys_free(a, &c->partition);
  zlvsys_free(a, &c->unit_row);
  zlvsys_free(a, &c->accum);
  c->block_count = 0;
  c->accum_len = 0;
}

// The working column count of the copy's products.
int32_t columns_of(const ZLVLP *lp) { return lp->lpdata->icols_art; }

void column_view(const ZLVLP *lp, int32_t j, SparseVec *v) { sparse_get_column(const_cast<ZLVLP *>(lp), j, v); }

// Fill of a copy with enough capacity: 0, 1001, or 1 when the capacity
// turned out too small (*need holds the entries needed).
int price_rowcopy_fill(ZLVENV *env, ZLVLP *lp, RowwiseMatrix *c, int32_t request, int64_t *need) {
  // Works in two passes: the first counts entries per row and turns the counts into row starts,
  // the second places the entries column by column. Each row therefore ends up in ascending column
  // order, which the partition scan in price_rowcopy_set_blocks relies on.
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  const int32_t S = d->wcols;
  const int32_t N = columns_of(lp);
  DetClock *clock = clock_of(env);
  c->valid = 0;
  // Room per row (in row_start[r + 1] first).
  int64_t *start = c->row_start;
  std::memset(start, 0, sizeof(int64_t) * (size_t(m) + 1));
  for (int32_t j = 0; j < S; ++j) {
    if (mark(lp, j) == kPriceMarkExcluded) continue;
    // Basic columns are counted too, although a kind-0 copy skips them below. The room left over
    // lets price_rowcopy_append_column insert a column in place when it leaves the basis.
    for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) start[d->matind[k] + 1] += 1;
  }
  for (int32_t j = S; j < N; ++j) start[d->slack_rows[j - S] + 1] += 1;
  charge(clock, 2 * int64_t(S) + int64_t(m) + 2 * int64_t(N - S));
  // Counts become offsets by a running sum: row lengths 2, 0, 3 give starts 0, 2, 2, 5. The sum of
  // squares is gathered in the same pass, before each length is overwritten.
  double sumsq = 0.0;
  for (int32_t r = 0; r < m; ++r) {
    const double len = double(start[r + 1]);
    sumsq += len * len;
    start[r + 1] += start[r];
  }
  const int64_t T = start[m];
  charge(clock, 5 * int64_t(m));
  // Leaves before any entry is written and with valid still 0. The caller allocates *need slots
  // and calls again.
  if (T > c->capacity) {
    *need = T;
    return 1;
  }
  // Average row length weighted by entries, so long rows dominate: lengths 2, 0, 3 give 13 / 5 =
  // 2.6, not 5 / 3.
  const double L = T > 0 ? sumsq / double(T) : 0.0;
  // row_end serves as the write cursor of its row during the fill and is left one past the last
  // stored entry.
  for (int32_t r = 0; r < m; ++r) c->row_end[r] = start[r];
  int32_t kind = 0;
  int64_t B = 1;
  if (request == 1) {
    kind = 1;
    const int64_t A = active_nnz(lp);
    // Both branches keep B at or below N / 8192, so with several blocks each spans at least 8192
    // columns. For m = 1000, N = 100000 and A = 160000 the test holds (81920000 < 100000000) and B
    // = 160000 / 16000 = 10; a denser matrix of that shape would get 100000 / 8192 = 12.
    if (A * 512 < int64_t(m) * int64_t(N))
      B = m > 0 ? A / (16 * int64_t(m)) : 1;
    else
      B = N / 8192;
    if (B < 1) B = 1;
    // Keeps B within int32_t for the cast below, with room for B + 1 partition boundaries.
    if (B > 2147483646) B = 2147483646;
  } else if (request == -1) {
    // Without a request for the full copy, B stays 1. A kind-0 copy thus has a single block, which
    // the column maintenance functions depend on.
    kind = L > 1000.0 ? 1 : 0;
  }
  const int32_t *stat = lp->solution != nullptr ? lp->solution->icol : nullptr;
  int64_t filled = 0;
  for (int32_t j = 0; j < S; ++j) {
    if (mark(lp, j) == kPriceMarkExcluded) continue;
    const int32_t s = stat != nullptr ? stat[j] : 0;
    // A kind-0 copy holds nonbasic columns only and stores those at upper bound negated. A kind-1
    // copy keeps raw values for basic and nonbasic columns alike, so it does not depend on the
    // statuses.
    if (kind == 0 && s == 1) continue;
    const double sign = (kind == 0 && s == 2) ? -1.0 : 1.0;
    for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) {
      const int32_t r = d->matind[k];
      const int64_t p = c->row_end[r]++;
      c->col[p] = j;
      c->val[p] = sign * d->matval[k];
      ++filled;
    }
  }
  // Unit columns have one entry each and are stored without the status sign, even at upper bound.
  // Append and flip follow the same rule.
  for (int32_t j = S; j < N; ++j) {
    if (kind == 0 && stat != nullptr && stat[j] == 1) continue;
    const int32_t r = d->slack_rows[j - S];
    const int64_t p = c->row_end[r]++;
    c->col[p] = j;
    c->val[p] = d->slack_coef[j - S];
    ++filled;
  }
  charge(clock, 7 * filled + int64_t(N));
  // Must come after the last entry is placed, since the partition is derived from the final
  // row_end values.
  int st = price_rowcopy_set_blocks(env, c, int32_t(B), N, kind);
  if (st != 0) return st;
  c->kind = kind;
  // Records the reserved room T, which exceeds the number of stored entries when basic columns
  // were skipped.
  c->entries = T;
  c->valid = 1;
  return 0;
}

void clear_dual_vector(ZLVLP *lp) {
  DualSimplexWork *w = lp->dual;
  if (w != nullptr && w->work_dm.dim > 0 && w->work_dm.values != nullptr) {
    std::memset(w->work_dm.values, 0, sizeof(double) * size_t(w->work_dm.dim));
    w->work_dm.nnz = 0;
  }
}

// Valid kind-0 copy of the problem, or null.
RowwiseMatrix *kind0(ZLVLP *lp) {
  // Gate for all column maintenance. A full copy needs none of these edits when a status changes,
  // because its values carry no status sign and its basic columns are present.
  RowwiseMatrix *c = lp != nullptr ? lp->rowwise : nullptr;
  return c != nullptr && c->valid && c->kind == 0 && c->block_count >= 1 ? c : nullptr;
}

// Position of column j in row r, or -1.
int64_t find_in_row(const RowwiseMatrix *c, int32_t r, int32_t j, int64_t *searched) {
  // A linear scan, since removals disturb the column order within a row. The entries looked at are
  // added to *searched for the caller's clock charge: a hit at the third entry adds 3.
  for (int64_t p = c->row_start[r]; p < c->row_end[r]; ++p)
    if (c->col[p] == j) {
      *searched += p - c->row_start[r] + 1;
      return p;
    }
  *searched += c->row_end[r] - c->row_start[r];
  return -1;
}

}  // namespace

// ---- Life cycle ------------------------------------------------------------------------

RowwiseMatrix *price_rowcopy_create(ZLVENV *env, int32_t rows, int32_t model_cols,
                                    int64_t capacity, int *status) {
  dualopt_register_slot();
  Allocator *a = alloc_of(env);
  if (rows < 0 || capacity < 0) {
    if (status != nullptr) *status = 1003;
    return nullptr;
  }
  uint64_t total = 0;
  // The struct and its four arrays share one allocation, so a single free releases them. The extra
  // element per array keeps sizes nonzero for zero rows or zero capacity, and a size that cannot
  // be represented is reported as 1001.
  if (!zlvsys_size_sum(&total, 5, sizeof(RowwiseMatrix), int64_t(1), sizeof(int64_t),
                       int64_t(rows) + 1, sizeof(int64_t), int64_t(rows) + 1, sizeof(int32_t),
                       capacity + 1, sizeof(double), capacity + 1)) {
    if (status != nullptr) *status = 1001;
    return nullptr;
  }
  // Each of the four alignments below adds at most 15 bytes, 60 in total, so 64 is enough.
  total += 64;  // alignment of the four arrays
  auto *block = static_cast<char *>(zlvsys_malloc(a, total));
  if (block == nullptr) {
    if (status != nullptr) *status = 1001;
    return nullptr;
  }
  auto *c = reinterpret_cast<RowwiseMatrix *>(block);
  std::memset(c, 0, sizeof(RowwiseMatrix));
  // Rounds up to a multiple of 16: 100 becomes 112, and 112 stays 112.
  auto align = [](uint64_t off) { return (off + 15) & ~uint64_t(15); };
  uint64_t off = align(sizeof(RowwiseMatrix));
  c->row_start = reinterpret_cast<int64_t *>(block + off);
  off = align(off + sizeof(int64_t) * (uint64_t(rows) + 1));
  c->row_end = reinterpret_cast<int64_t *>(block + off);
  off = align(off + sizeof(int64_t) * (uint64_t(rows) + 1));
  c->val = reinterpret_cast<double *>(block + off);
  off = align(off + sizeof(double) * (uint64_t(capacity) + 1));
  c->col = reinterpret_cast<int32_t *>(block + off);
  // A new copy is empty and unusable for pricing until a fill or a copy sets kind and valid.
  c->kind = -1;
  c->valid = 0;
  c->capacity = capacity;
  c->entries = 0;
  c->rows = rows;
  c->model_cols = model_cols;
  for (int32_t r = 0; r <= rows; ++r) c->row_start[r] = 0;
  for (int32_t r = 0; r < rows; ++r) c->row_end[r] = 0;
  if (status != nullptr) *status = 0;
  return c;
}

void price_rowcopy_destroy(ZLVENV *env, RowwiseMatrix **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  Allocator *a = alloc_of(env);
  // The optional arrays go first, because their pointers live inside the block that the next call
  // frees.
  free_parts(a, *slot);
  zlvsys_free(a, slot);
}

void price_rowcopy_free(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->rowwise == nullptr) return;
  price_rowcopy_destroy(env, &lp->rowwise);
  clear_dual_vector(lp);
  // The disable record's saved row ends describe this copy only.
  disable_free_cache(env, lp);
}

void price_rowcopy_invalidate(ZLVENV *env, ZLVLP *lp) {
  // Only the flag is cleared. The memory stays, so the next build can reuse it if the row count
  // matches and the capacity suffices.
  if (lp != nullptr && lp->rowwise != nullptr) lp->rowwise->valid = 0;
  if (env != nullptr) disable_free_cache(env, lp);
}

void price_rowcopy_invalidate_all(ZLVENV *env, ZLVLP *lp) {
  // The clone-link record (whose fixed-column count would be reset here) is
  // never made.
  price_rowcopy_invalidate(env, lp);
}

int32_t price_rowcopy_kind(const RowwiseMatrix *c) { return c != nullptr && c->valid ? c->kind : -1; }

int64_t price_rowcopy_capacity(const RowwiseMatrix *c) { return c != nullptr ? c->capacity : -1; }

// Also true for a copy whose blocks have not been set up yet, where the count is 0.
bool price_rowcopy_is_single_block(const RowwiseMatrix *c) { return c != nullptr && c->block_count <= 1; }

namespace {

// One past the last column the copy's blocks span.
int32_t column_extent(const RowwiseMatrix *c) {
  int32_t e = 0;
  for (int32_t k = 0; k < c->block_count && c->blocks != nullptr; ++k)
    if (c->blocks[k].end_col > e) e = c->blocks[k].end_col;
  return e;
}

}  // namespace

int price_rowcopy_realloc_accumulator(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->rowwise == nullptr) return 0;
  RowwiseMatrix *c = lp->rowwise;
  Allocator *a = alloc_of(env);
  // The old array is released before the new one is requested, so after a 1001 the copy has no
  // accumulator and a length of 0.
  zlvsys_free(a, &c->accum);
  c->accum_len = 0;
  // The accumulator covers every column the copy may hold.
  const int32_t N = std::max(columns_of(lp), column_extent(c));
  uint64_t bytes = 0;
  // At least one element is requested, so a null result can only mean that memory ran out.
  if (!zlvsys_size_sum(&bytes, 1, sizeof(long double), int64_t(N > 0 ? N : 1))) return 1001;
  c->accum = static_cast<long double *>(zlvsys_calloc(a, 1, bytes));
  if (c->accum == nullptr) return 1001;
  c->accum_len = N;
  return 0;
}

int price_rowcopy_cover_columns(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->rowwise == nullptr || lp->lpdata == nullptr) return 0;
  RowwiseMatrix *c = lp->rowwise;
  // Only a single block can be widened by moving its end. With several blocks the per-row
  // partition fixes the column ranges.
  if (!c->valid || c->block_count != 1 || c->blocks == nullptr) return 0;
  const int32_t N = columns_of(lp);
  if (c->blocks[0].end_col < N) c->blocks[0].end_col = N;
  if (c->accum != nullptr && c->accum_len < N) {
    // Zero between products: a fresh zeroed array of the new length.
    uint64_t bytes = 0;
    if (!zlvsys_size_sum(&bytes, 1, sizeof(long double), int64_t(N))) return 1001;
    // Allocating before freeing keeps the old accumulator attached to the copy if memory runs out.
    auto *acc = static_cast<long double *>(zlvsys_calloc(alloc_of(env), 1, bytes));
    if (acc == nullptr) return 1001;
    zlvsys_free(alloc_of(env), &c->accum);
    c->accum = acc;
    c->accum_len = N;
  }
  return 0;
}

int price_rowcopy_set_blocks(ZLVENV *env, RowwiseMatrix *c, int32_t blocks, int32_t columns,
                             int32_t kind) {
  Allocator *a = alloc_of(env);
  if (blocks < 1) blocks = 1;
  if (blocks != c->block_count || c->blocks == nullptr) {
    zlvsys_free(a, &c->blocks);
    // Reset before the allocation so that a failure does not leave a count describing a freed
    // array.
    c->block_count = 0;
    uint64_t bytes = 0;
    if (!zlvsys_size_sum(&bytes, 1, sizeof(RowwiseBlock), int64_t(blocks))) return 1001;
    c->blocks = static_cast<RowwiseBlock *>(zlvsys_malloc(a, bytes));
    if (c->blocks == nullptr) return 1001;
    c->block_count = blocks;
  }
  const int32_t m = c->rows;
  if (blocks > 1) {
    // An existing partition is reused without a size check. A caller that changes the block count
    // must free it first, as price_rowcopy_build does.
    if (c->partition == nullptr) {
      uint64_t bytes = 0;
      if (!zlvsys_size_sum(&bytes, 1, sizeof(int64_t), (int64_t(blocks) + 1) * int64_t(m > 0 ? m : 1)))
        return 1001;
      c->partition = static_cast<int64_t *>(zlvsys_malloc(a, bytes));
      if (c->partition == nullptr) return 1001;
    }
    const int32_t w = columns / blocks;
    for (int32_t r = 0; r < m; ++r) {
      // Boundary k of a row is the first position whose column is at least k * w. With 10 columns
      // and 3 blocks, w = 3 and the thresholds are 0, 3, 6; a row with columns 1, 4, 9 starting at
      // p gets boundaries p, p + 1, p + 2 and p + 3. When no column falls in a block, two
      // neighbouring boundaries coincide and the block is empty for that row.
      int32_t k = 0;
      int64_t threshold = 0;
      int64_t p = c->row_start[r];
      const int64_t e = c->row_end[r];
      while (k < blocks && p < e) {
        if (c->col[p] >= threshold) {
          c->partition[int64_t(k) * m + r] = p;
          ++k;
          threshold += w;
        } else {
          ++p;
        }
      }
      // Boundaries not reached by the scan, including the closing one at k = blocks, point to the
      // row's end.
      for (; k <= blocks; ++k) c->partition[int64_t(k) * m + r] = e;
    }
  }
  const int32_t bk = kind > 0 ? 1 : 0;
  const int32_t w = columns / blocks;
  for (int32_t k = 0; k < blocks; ++k) {
    RowwiseBlock &b = c->blocks[k];
    b.kind = bk;
    b.rows = m;
    // Blocks borrow the copy's arrays and own nothing. unit_row must be in place before this call,
    // and replacing any array later means setting the blocks again.
    b.col = c->col;
    b.val = c->val;
    b.unit_row = c->unit_row;
    if (blocks == 1) {
      b.first_col = 0;
      b.end_col = columns;
      // A single block reads row_start and row_end directly, so appended and removed entries show
      // up in it at once. Partition positions are a snapshot and would not follow such edits.
      b.start = c->row_start;
      b.end = c->row_end;
    } else {
      b.first_col = k * w;
      // The last block also takes the remainder of the division, so the blocks cover every column
      // up to columns.
      b.end_col = k == blocks - 1 ? columns : (k + 1) * w;
      b.start = c->partition + int64_t(k) * m;
      b.end = c->partition + int64_t(k + 1) * m;
    }
  }
  (void)env;
  return 0;
}

int price_rowcopy_build(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  RowwiseMatrix *c = lp->rowwise;
  // Repeated calls are cheap. Whoever changes the matrix, the marks or, for kind 0, the statuses
  // has to maintain the copy or invalidate it first.
  if (c != nullptr && c->valid) return 0;
  // A new copy: saved row ends of the old one no longer apply.
  disable_free_cache(env, lp);
  LpData *d = lp->lpdata;
  Allocator *a = alloc_of(env);
  DetClock *clock = clock_of(env);
  if (d->matend == nullptr || (d->icols_art > d->wcols && d->slack_rows == nullptr)) return 1009;
  const int32_t m = d->rows;
  const int32_t S = d->wcols;
  const int32_t N = columns_of(lp);
  // Each unit column needs exactly one slot. The active count may come from a maintained counter,
  // so this is an estimate that price_rowcopy_fill checks by counting.
  int64_t need = active_nnz(lp) + (N - S);
  // The arrays are laid out for a fixed row count, so a different one forces a new copy even when
  // the capacity is enough.
  if (c == nullptr || c->capacity < need || c->rows != m) {
    price_rowcopy_free(env, lp);
    int st = 0;
    c = price_rowcopy_create(env, m, d->cols, need, &st);
    if (c == nullptr) return st;
    lp->rowwise = c;
    faclink_pricing_register();
  } else {
    // The block count may change in this build, so the old blocks and partition cannot be kept.
    zlvsys_free(a, &c->blocks);
    c->block_count = 0;
    zlvsys_free(a, &c->partition);
    zlvsys_free(a, &c->unit_row);
    c->model_cols = d->cols;
  }
  int st = 0;
  // Extended accumulator while the factor works in extended precision.
  if (lp->factor != nullptr && lp->factor->extended) {
    st = price_rowcopy_realloc_accumulator(env, lp);
  } else {
    zlvsys_free(a, &c->accum);
    c->accum_len = 0;
  }
  // Kind request: partitioned full copy for very wide matrices.
  int32_t request = -1;
  const int64_t A = active_nnz(lp);
  // For m = 2000, S = 30000 and A = 100000 all three limits are passed: 30000 ≥ 24577, 30000 >
  // 16000 and 100000 > 64000.
  if (st == 0 && S >= 24577 && S > 8 * int64_t(m) && A > 32 * int64_t(m)) {
    request = 1;
    c->unit_row = static_cast<uint8_t *>(zlvsys_malloc(a, size_t(m > 0 ? m : 1)));
    if (c->unit_row == nullptr) {
      st = 1001;
    } else {
      int32_t units = m;
      for (int32_t r = 0; r < m; ++r) {
        // A flag starts set for each row whose sense is not 'G' and survives only if the row's
        // active structural coefficients all equal 1 within 1e-15. Unit columns are not examined.
        c->unit_row[r] = d->sense[r] != 'G' ? 1 : 0;
        if (!c->unit_row[r]) --units;
      }
      int64_t seen = 0;
      for (int32_t j = 0; j < S; ++j) {
        if (mark(lp, j) == kPriceMarkExcluded) continue;
        for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) {
          const double v = d->matval[k] - 1.0;
          // Testing the flag as well makes each row lower the units count at most once.
          if ((v > 1e-15 || v < -1e-15) && c->unit_row[d->matind[k]]) {
            c->unit_row[d->matind[k]] = 0;
            --units;
          }
          ++seen;
        }
      }
      charge(clock, 2 * seen);
      // Falls back to the default request when under half the rows stay flagged and rows average
      // at most 128 entries. With m = 100, 40 flagged rows and A = 5000, 80 < 100 and 5000 <=
      // 12800, so the flags are dropped.
      if (2 * int64_t(units) < int64_t(m) && A <= 128 * int64_t(m)) {
        zlvsys_free(a, &c->unit_row);
        request = -1;
      }
    }
  }
  while (st == 0) {
    need = 0;
    st = price_rowcopy_fill(env, lp, c, request, &need);
    // Only status 1 asks for another round; 0 and 1001 both end the loop. The replacement has
    // exactly the capacity the fill counted, so the second count fits.
    if (st != 1) break;
    // Too small: a new copy of the needed capacity, then fill again.
    uint8_t *flags = c->unit_row;
    // Detached so that freeing the old copy does not release the flags. They are handed to the new
    // copy below, or freed here if creating it fails.
    c->unit_row = nullptr;
    price_rowcopy_free(env, lp);
    c = price_rowcopy_create(env, m, d->cols, need, &st);
    if (c == nullptr) {
      zlvsys_free(a, &flags);
      return st;
    }
    lp->rowwise = c;
    faclink_pricing_register();
    c->unit_row = flags;
    if (lp->factor != nullptr && lp->factor->extended) st = price_rowcopy_realloc_accumulator(env, lp);
  }
  // On failure the problem is left without a copy rather than with a partly filled one.
  if (st != 0) price_rowcopy_free(env, lp);
  return st;
}

RowwiseMatrix *price_rowcopy_clone(ZLVENV *env, const RowwiseMatrix *src, int *status) {
  if (src == nullptr) {
    if (status != nullptr) *status = 1004;
    return nullptr;
  }
  int st = 0;
  RowwiseMatrix *c = price_rowcopy_create(env, src->rows, src->model_cols, src->capacity, &st);
  if (c == nullptr) {
    if (status != nullptr) *status = st;
    return nullptr;
  }
  st = price_rowcopy_copy(env, c, src, 0);
  // Destroying also clears c, so the caller receives null together with the error status.
  if (st != 0) price_rowcopy_destroy(env, &c);
  if (status != nullptr) *status = st;
  return c;
}

int price_rowcopy_copy(ZLVENV *env, RowwiseMatrix *dst, const RowwiseMatrix *src,
                       int entries_only) {
  if (dst == nullptr || src == nullptr) return 1004;
  // Positions are carried over unchanged, so the destination needs the same rows and at least as
  // many slots.
  if (dst->capacity < src->capacity || dst->rows != src->rows) return 1003;
  Allocator *a = alloc_of(env);
  const int32_t m = src->rows;
  // With entries_only set, dst keeps its row starts, so it must already share src's row layout,
  // for example from an earlier full copy.
  if (!entries_only) {
    dst->kind = src->kind;
    dst->model_cols = src->model_cols;
    dst->entries = src->entries;
    std::memcpy(dst->row_start, src->row_start, sizeof(int64_t) * (size_t(m) + 1));
    if (src->unit_row != nullptr) {
      if (dst->unit_row == nullptr) dst->unit_row = static_cast<uint8_t *>(zlvsys_malloc(a, size_t(m > 0 ? m : 1)));
      if (dst->unit_row == nullptr) return 1001;
      std::memcpy(dst->unit_row, src->unit_row, size_t(m));
    } else {
      zlvsys_free(a, &dst->unit_row);
    }
    // The accumulator is zero between products, so a zeroed array of the same length stands in for
    // copying its contents.
    zlvsys_free(a, &dst->accum);
    dst->accum_len = 0;
    if (src->accum != nullptr) {
      dst->accum = static_cast<long double *>(
          zlvsys_calloc(a, size_t(src->accum_len > 0 ? src->accum_len : 1), sizeof(long double)));
      if (dst->accum == nullptr) return 1001;
      dst->accum_len = src->accum_len;
    }
    zlvsys_free(a, &dst->partition);
    // Only the space is made here. The positions are copied further down, so that an entries-only
    // call refreshes them too.
    if (src->block_count > 1) {
      uint64_t bytes = 0;
      if (!zlvsys_size_sum(&bytes, 1, sizeof(int64_t), (int64_t(src->block_count) + 1) * m)) return 1001;
      dst->partition = static_cast<int64_t *>(zlvsys_malloc(a, bytes));
      if (dst->partition == nullptr) return 1001;
    }
    if (src->block_count > 0) {
      if (dst->block_count != src->block_count || dst->blocks == nullptr) {
        zlvsys_free(a, &dst->blocks);
        dst->block_count = 0;
        dst->blocks = static_cast<RowwiseBlock *>(
            zlvsys_malloc(a, sizeof(RowwiseBlock) * size_t(src->block_count)));
        if (dst->blocks == nullptr) return 1001;
      }
      dst->block_count = src->block_count;
      for (int32_t k = 0; k < src->block_count; ++k) {
        RowwiseBlock &b = dst->blocks[k];
        // The struct assignment brings over src's pointers, and each must be redirected to dst's
        // own arrays. Otherwise dst would read src's memory and dangle once src is freed.
        b = src->blocks[k];
        b.col = dst->col;
        b.val = dst->val;
        b.unit_row = dst->unit_row;
        if (src->block_count == 1) {
          b.start = dst->row_start;
          b.end = dst->row_end;
        } else {
          b.start = dst->partition + int64_t(k) * m;
          b.end = dst->partition + int64_t(k + 1) * m;
        }
      }
    } else {
      zlvsys_free(a, &dst->blocks);
      dst->block_count = 0;
    }
  }
  if (src->block_count > 1 && dst->partition != nullptr && dst->block_count == src->block_count)
    std::memcpy(dst->partition, src->partition, sizeof(int64_t) * size_t(src->block_count + 1) * size_t(m));
  std::memcpy(dst->row_end, src->row_end, sizeof(int64_t) * size_t(m));
  // The whole capacity is copied, including the spare slots inside rows, because entries keep
  // their positions.
  if (src->capacity > 0) {
    std::memcpy(dst->col, src->col, sizeof(int32_t) * size_t(src->capacity));
    std::memcpy(dst->val, src->val, sizeof(double) * size_t(src->capacity));
  }
  // Charges a quarter of the bytes moved, at 12 per entry and 16 per row: capacity 100 and 10 rows
  // give (1200 + 160) / 4 = 340.
  charge(clock_of(env), (12 * src->capacity + 16 * int64_t(m)) / 4);
  dst->valid = src->valid;
  return 0;
}

// ---- Column maintenance --------------------------------------------------------------

void price_rowcopy_append_column(ZLVLP *lp, int32_t j, DetClock *clock) {
  RowwiseMatrix *c = kind0(lp);
  if (c == nullptr) return;
  const LpData *d = lp->lpdata;
  // Artificial columns and excluded columns are not put back.
  if (j < 0 || j >= d->icols || mark(lp, j) == kPriceMarkExcluded) return;
  SparseVec v;
  column_view(lp, j, &v);
  const bool unit = j >= d->wcols;
  // The sign comes from the status at the time of the call, so the new nonbasic status must be set
  // before appending. The column must not already be in the copy, as no search for it is made.
  const double sign = (!unit && status(lp, j) == 2) ? -1.0 : 1.0;
  // Rows hold room for the columns not fixed when the copy was built; a
  // column fixed then has none, and the copy is built again.
  for (int32_t k = 0; k < v.count; ++k) {
    const int32_t r = v.indices[k];
    // The room of row r ends where row r + 1 starts. All rows are checked before the first write,
    // so a column is never left half inserted.
    if (c->row_end[r] >= c->row_start[r + 1]) {
      c->valid = 0;
      charge(clock, int64_t(k + 1));
      return;
    }
  }
  for (int32_t k = 0; k < v.count; ++k) {
    const int32_t r = v.indices[k];
    const int64_t p = c->row_end[r];
    c->col[p] = j;
    c->val[p] = sign * v.values[k];
    c->row_end[r] = p + 1;
  }
  charge(clock, (unit ? 6 : 5) * int64_t(v.count));
}

void price_rowcopy_remove_column(ZLVLP *lp, int32_t j, DetClock *clock) {
  RowwiseMatrix *c = kind0(lp);
  if (c == nullptr) return;
  // The range runs to icols_art, since the fill also stores artificial columns; they can be
  // removed here although append does not put them back.
  if (j < 0 || j >= columns_of(lp) || mark(lp, j) == kPriceMarkExcluded) return;
  SparseVec v;
  column_view(lp, j, &v);
  int64_t searched = 0;
  for (int32_t k = 0; k < v.count; ++k) {
    const int32_t r = v.indices[k];
    const int64_t p = find_in_row(c, r, j, &searched);
    if (p < 0) continue;
    const int64_t last = c->row_end[r] - 1;
    // The last entry moves into the gap, which avoids shifting the row but gives up column order:
    // removing 3 from columns 3, 7, 9 leaves 9, 7. The freed slot stays in the row's room for a
    // later append.
    c->col[p] = c->col[last];
    c->val[p] = c->val[last];
    c->row_end[r] = last;
  }
  charge(clock, 7 * int64_t(v.count) + searched);
}

void price_rowcopy_flip_column(ZLVLP *lp, int32_t j, DetClock *clock) {
  RowwiseMatrix *c = kind0(lp);
  if (c == nullptr) return;
  // Unit columns are left alone because their stored values carry no status sign.
  if (j < 0 || j >= lp->lpdata->wcols || mark(lp, j) == kPriceMarkExcluded) return;
  SparseVec v;
  column_view(lp, j, &v);
  int64_t searched = 0;
  for (int32_t k = 0; k < v.count; ++k) {
    const int64_t p = find_in_row(c, v.indices[k], j, &searched);
    // Negates whatever is stored, without consulting the status. Call it once per move between
    // bounds, as a second call undoes the first.
    if (p >= 0) c->val[p] = -c->val[p];
  }
  charge(clock, 2 * int64_t(v.count) + searched);
}

void price_rowcopy_flip_columns(ZLVLP *lp, int32_t count, const int32_t *cols, int32_t *scratch,
                                DetClock *clock) {
  RowwiseMatrix *c = kind0(lp);
  if (c == nullptr || count <= 0) return;
  const LpData *d = lp->lpdata;
  const int32_t m = c->rows;
  // Column-by-column flipping is used up to 1.5 entries per row, 1500 for m = 1000; beyond that
  // one sweep over all rows replaces the searches. The cap keeps the budget within the int32_t
  // range.
  const int64_t budget = m > 1431655764 ? 2147483647 : (3 * int64_t(m)) / 2;
  int64_t sum = 0;
  bool within = true;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = cols[k];
    sum += (j >= 0 && j < d->cols) ? d->matend[j] - d->matbeg[j] : 1;
    if (sum > budget) {
      within = false;
      break;
    }
  }
  // Columns in the list must be distinct, because this path would flip a repeated one twice.
  // Without scratch space the sweep is impossible, so this path is taken whatever the size.
  if (within || scratch == nullptr) {
    for (int32_t k = 0; k < count; ++k) price_rowcopy_flip_column(lp, cols[k], clock);
    return;
  }
  int32_t listed = 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = cols[k];
    if (j < 0 || j >= d->wcols || mark(lp, j) == kPriceMarkExcluded || scratch[j]) continue;
    scratch[j] = 1;
    ++listed;
  }
  int64_t visited = 0;
  for (int32_t r = 0; r < m; ++r) {
    int32_t done = 0;
    // A row's scan stops early once all listed columns have been met in it.
    for (int64_t p = c->row_start[r]; p < c->row_end[r] && done < listed; ++p) {
      ++visited;
      const int32_t j = c->col[p];
      // The column test comes first so that scratch is read for structural columns only.
      if (j < d->wcols && scratch[j]) {
        c->val[p] = -c->val[p];
        ++done;
      }
    }
  }
  // Restores the all-zero state that the next caller of scratch expects.
  for (int32_t k = 0; k < count; ++k)
    if (cols[k] >= 0 && cols[k] < d->wcols) scratch[cols[k]] = 0;
  charge(clock, 3 * visited + 2 * int64_t(count));
}

void price_rowcopy_purge_columns(ZLVLP *lp, const int32_t *marks, DetClock *clock) {
  RowwiseMatrix *c = kind0(lp);
  if (c == nullptr || marks == nullptr) return;
  const int32_t S = lp->lpdata->wcols;
  int64_t visited = 0;
  for (int32_t r = 0; r < c->rows; ++r) {
    // Compacts each row in place: q never overtakes p, so no unread entry is overwritten and the
    // order of the kept ones is preserved. With column 4 marked, 1, 4, 9 becomes 1, 9.
    int64_t q = c->row_start[r];
    for (int64_t p = c->row_start[r]; p < c->row_end[r]; ++p) {
      const int32_t j = c->col[p];
      // Unit columns are always kept, and marks is not read for them, so it needs only wcols
      // elements.
      if (j >= S || marks[j] == 0) {
        c->col[q] = j;
        c->val[q] = c->val[p];
        ++q;
      }
    }
    visited += c->row_end[r] - c->row_start[r];
    c->row_end[r] = q;
  }
  charge(clock, 3 * visited + 2 * int64_t(c->rows));
}

// Refreshes the column bias weights from the new factor.
void price_primal_refresh_after_factor(BiasWeights *rec, ZLVLP *lp, DetClock *clock) {
  // Without a weight record there is nothing to refresh, so a null rec is accepted and ignored.
  if (rec != nullptr && lp != nullptr) bias_after_factor_primal(rec, lp, clock);
}

// Refreshes the row bias weights from the new factor.
void price_dual_refresh_after_factor(BiasWeights *rec, ZLVLP *lp, DetClock *clock) {
  if (rec != nullptr && lp != nullptr) bias_after_factor_dual(rec, lp, clock);
}
