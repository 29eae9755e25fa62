// Basis-selection factorisation: growth of the column and row files of the
// active submatrix, and the row-wise copy of the L multipliers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Takes the environment's allocator when one is set and the library default otherwise, so the
// routines below also work with a null environment.
Allocator *fs_alloc(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

}  // namespace

// Enlarges the column file to the larger of old + needed and 1.3 * old. With old = 100 and needed
// = 10 the new capacity is 130, and *sizing is multiplied by 130/101. Nothing is returned: on
// overflow or a failed allocation the arguments stay as they were, so a caller has to compare used
// end and capacity again afterwards.
template <class Index>
void factor_colfile_grow(ZLVENV *env, Index *capacity, int32_t **index, int64_t needed,
                         double *sizing) {
  // The arithmetic is done in 64 bits whatever Index is, so the range test below sees the true
  // size before it is narrowed.
  const int64_t old = int64_t(*capacity);
  int64_t grown = int64_t(1.3 * double(old));
  int64_t want = old + (needed > 0 ? needed : 0);
  int64_t nc = want > grown ? want : grown;
  if constexpr (sizeof(Index) == 8) {
    if (nc + 1 >= (int64_t{1} << 62) - 4) return;
  } else {
    if (nc + 1 > int64_t(std::numeric_limits<int32_t>::max())) return;
  }
  // One slot more than the recorded capacity is allocated. factor_colfile_compress writes to the
  // slot at the used end, which is this extra slot when the file is full.
  void *p = zlvsys_realloc(fs_alloc(env), *index, size_t(nc + 1) * sizeof(int32_t));
  if (p == nullptr) return;
  *index = static_cast<int32_t *>(p);
  *sizing *= double(nc) / double(old + 1);
  *capacity = Index(nc);
}

// Enlarges the arrays shared by the row file, which fills from the bottom, and the L multipliers,
// which fill downward from the top. The multiplier part moves up with the new end, so the free
// space stays in the middle. With old = 100, needed = 5 and *eta_top = 80, the new capacity is
// 135, the shift is 35, slots 80..99 move to 115..134 and *eta_top becomes 115.
template <class Real, class Index>
void factor_rowfile_grow(ZLVENV *env, Index *capacity, Index *eta_top, int32_t step,
                         int32_t **index, Real **value, int32_t **eta_index, Real **eta_value,
                         Index *eta_begin, int64_t needed, double *sizing) {
  const int64_t old = int64_t(*capacity);
  const int64_t lim = int64_t(std::numeric_limits<Index>::max());
  // Above this size 1.3 * old would no longer fit in Index, so the proportional part of the growth
  // is dropped and only needed is added.
  const double cut = sizeof(Index) == 8 ? 7.094901566811365e18 : 1651910497.0;
  int64_t grown = double(old) <= cut ? int64_t(1.3 * double(old)) : old;
  // A request below one, or one that would take the sum past the range of Index, changes nothing.
  // As with the column file, the caller notices by testing the room again.
  if (needed < 1 || needed > lim - grown) return;
  const int64_t nc = needed + grown;
  Allocator *a = fs_alloc(env);
  // The eta pointers alias the row-file arrays and follow every move.
  void *pi = zlvsys_realloc(a, *index, size_t(nc + 1) * sizeof(int32_t));
  // The new address is stored at once, even though the second allocation may still fail, because
  // the old one can no longer be used after a successful move.
  if (pi != nullptr) {
    *index = static_cast<int32_t *>(pi);
    if (eta_index != nullptr) *eta_index = *index;
  }
  void *pv = zlvsys_realloc(a, *value, size_t(nc) * sizeof(Real));
  if (pv != nullptr) {
    *value = static_cast<Real *>(pv);
    if (eta_value != nullptr) *eta_value = *value;
  }
  // If either array could not be enlarged, the capacity and the positions keep their old values,
  // which remain valid for both arrays.
  if (pi == nullptr || pv == nullptr) return;
  const int64_t delta = nc - old;
  // The source and target ranges can overlap and the move is upward, so the copy runs from the
  // highest slot down.
  for (int64_t s = old - 1; s >= int64_t(*eta_top); --s) {
    (*index)[s + delta] = (*index)[s];
    (*value)[s + delta] = (*value)[s];
  }
  // The slots the multipliers left, up to their new start, become free slots, marked -1.
  for (int64_t s = int64_t(*eta_top); s < int64_t(*eta_top) + delta && s < nc; ++s)
    (*index)[s] = -1;
  if (eta_begin != nullptr) {
    // The starts up to and including the current step follow the shift. A start of zero is left at
    // zero.
    for (int32_t j = 0; j <= step; ++j)
      if (eta_begin[j] != 0) eta_begin[j] = Index(int64_t(eta_begin[j]) + delta);
  }
  *sizing *= double(nc) / double(old + 1);
  *eta_top = Index(int64_t(*eta_top) + delta);
  *capacity = Index(nc);
}

// Makes an empty row-wise copy of L for m rows. The structure and its per-row arrays are zeroed,
// so capacity and used_end are 0 and the entry arrays are null until factor_lrows_append first
// allocates them. Returns 1003 for bad arguments and 1001 when memory runs out.
template <class Real>
int factor_lrows_create(ZLVENV *env, int32_t m, LRowCopyT<Real> **out) {
  if (out == nullptr || m < 0) return 1003;
  Allocator *a = fs_alloc(env);
  auto *c = static_cast<LRowCopyT<Real> *>(zlvsys_calloc(a, 1, sizeof(LRowCopyT<Real>)));
  *out = c;
  if (c == nullptr) return 1001;
  c->m = m;
  // At least one element is requested, so that m = 0 does not lead to a request of size zero.
  const size_t mm = size_t(m > 0 ? m : 1);
  c->row_start = static_cast<int64_t *>(zlvsys_calloc(a, mm, sizeof(int64_t)));
  c->row_len = static_cast<int32_t *>(zlvsys_calloc(a, mm, sizeof(int32_t)));
  c->row_cap = static_cast<int32_t *>(zlvsys_calloc(a, mm, sizeof(int32_t)));
  if (!c->row_start || !c->row_len || !c->row_cap) {
    // Hands the partly built copy to the free routine, which has to cope with arrays that are
    // still null.
    factor_lrows_free(env, out);
    return 1001;
  }
  return 0;
}

// Releases the entry arrays, the row arrays and then the structure itself. The structure goes
// last, because the addresses of the other pointers lie inside it.
template <class Real>
void factor_lrows_free(ZLVENV *env, LRowCopyT<Real> **copy) {
  if (copy == nullptr || *copy == nullptr) return;
  Allocator *a = fs_alloc(env);
  LRowCopyT<Real> *c = *copy;
  zlvsys_free(a, &c->row_start);
  zlvsys_free(a, &c->row_len);
  zlvsys_free(a, &c->row_cap);
  zlvsys_free(a, &c->step_index);
  zlvsys_free(a, &c->mult);
  zlvsys_free(a, copy);
}

namespace {

// A row that is the last block before the used end may run past its
// reserved slots.
inline bool lr_is_last(int64_t start, int32_t len, int32_t cap, int64_t used_end) {
  // A row without entries and slots is excluded: in a new copy start, length and used end are all
  // 0, and the sum alone would make every row look like the last block. A row with spare slots is
  // excluded too, as it needs no extension.
  return (len > 0 || cap > 0) && len >= cap && start + len == used_end;
}

}  // namespace

template <class Real, class Index>
int factor_lrows_append(ZLVENV *env, LRowCopyT<Real> *c, int32_t k, const int32_t *pivot_col,
                        const int32_t *col_len, const Index *eta_begin, const int32_t *eta_index,
                        const Real *eta_value) {
  // Extends the copy from c->steps up to k steps. Row i receives, for each step j with a
  // multiplier in that row, the pair (j, multiplier). The work is done in two passes: the first
  // plays through the placement on copies of the layout and counts the entries, the second stores
  // them. The two must make the same placement decisions, or the second could run past the arrays.
  if (c == nullptr) return 1003;
  if (k <= c->steps) {
    c->steps = k;
    return 0;
  }
  const int32_t m = c->m;
  Allocator *a = fs_alloc(env);
  // Sizing pass on shadow copies of the row layout.
  auto *s_start = static_cast<int64_t *>(zlvsys_malloc(a, sizeof(int64_t) * size_t(m + 1)));
  auto *s_len = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(m + 1)));
  auto *s_cap = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(m + 1)));
  if (!s_start || !s_len || !s_cap) {
    zlvsys_free(a, &s_start);
    zlvsys_free(a, &s_len);
    zlvsys_free(a, &s_cap);
    return 1001;
  }
  // The shadows start from the present layout, so the real one is untouched if an allocation fails
  // further on.
  std::memcpy(s_start, c->row_start, sizeof(int64_t) * size_t(m));
  std::memcpy(s_len, c->row_len, sizeof(int32_t) * size_t(m));
  std::memcpy(s_cap, c->row_cap, sizeof(int32_t) * size_t(m));
  int64_t used = c->used_end, cnt = 0;
  bool realloc_needed = false;
  for (int32_t j = c->steps; j < k; ++j) {
    // The number of multipliers of step j is the length of its pivot column less one, since the
    // pivot itself is not among them.
    const int32_t n = col_len[pivot_col[j]] - 1;
    for (int32_t t = 0; t < n; ++t) {
      const int32_t i = eta_index[int64_t(eta_begin[j]) + t];
      // Row indices outside 0..m-1 are passed over here and in the storing pass alike, which keeps
      // cnt in line with what is stored.
      if (i < 0 || i >= m) continue;
      ++cnt;
      // Once a reallocation is due, the simulated positions no longer matter; from then on the
      // pass just counts entries per row for the new layout.
      if (!realloc_needed && s_len[i] >= s_cap[i]) {
        if (lr_is_last(s_start[i], s_len[i], s_cap[i], used) && used < c->capacity) {
          used += 1;
        } else if (c->capacity - used >= int64_t(s_len[i]) + 1) {
          // A full row that cannot grow where it is moves to the used end with one slot to spare.
          // A row with 3 entries takes 4 slots there, and its old slots lie idle until the next
          // reallocation.
          s_start[i] = used;
          s_cap[i] = s_len[i] + 1;
          used += s_len[i] + 1;
        } else {
          realloc_needed = true;
        }
      }
      s_len[i] += 1;
    }
  }
  int st = 0;
  if (cnt > 0 && realloc_needed) {
    // The new layout takes total + cnt entries plus two spare slots per row, and the factor 1.3
    // leaves room at the end for later moves. For m = 10, cnt = 20 and total = 30, the rows take
    // 70 slots of 91.
    const int64_t nc = int64_t(1.3 * double(2 * int64_t(m) + cnt + c->total));
    auto *ni = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(nc > 0 ? nc : 1)));
    auto *nv = static_cast<Real *>(zlvsys_malloc(a, sizeof(Real) * size_t(nc > 0 ? nc : 1)));
    if (ni == nullptr || nv == nullptr) {
      zlvsys_free(a, &ni);
      zlvsys_free(a, &nv);
      st = 1001;
    } else {
      int64_t p = 0;
      for (int32_t i = 0; i < m; ++i) {
        const int32_t len = c->row_len[i];
        // Empty rows are skipped; on the first append the old entry arrays are still null.
        if (len > 0) {
          std::memcpy(ni + p, c->step_index + c->row_start[i], sizeof(int32_t) * size_t(len));
          std::memcpy(static_cast<void *>(nv + p), c->mult + c->row_start[i],
                      sizeof(Real) * size_t(len));
        }
        // row_len keeps its old value here although the slots for the new entries are reserved,
        // because the storing pass raises it entry by entry.
        c->row_start[i] = p;
        c->row_cap[i] = s_len[i] + 2;  // entries including the new ones, plus two
        p += c->row_cap[i];
      }
      // The old arrays are given up only after both new ones exist and are filled, so a 1001
      // return leaves the copy as it was.
      zlvsys_free(a, &c->step_index);
      zlvsys_free(a, &c->mult);
      c->step_index = ni;
      c->mult = nv;
      c->capacity = nc;
      c->used_end = p;
    }
  }
  zlvsys_free(a, &s_start);
  zlvsys_free(a, &s_len);
  zlvsys_free(a, &s_cap);
  if (st != 0) return st;
  // Steps without multipliers still count as copied. The entry arrays may not exist yet at this
  // point.
  if (cnt == 0) {
    c->steps = k;
    return 0;
  }
  // Second pass, with the same order and the same tests as the sizing pass. After a reallocation
  // each row already has its slots, so no row moves here.
  for (int32_t j = c->steps; j < k; ++j) {
    const int32_t n = col_len[pivot_col[j]] - 1;
    for (int32_t t = 0; t < n; ++t) {
      const int64_t q = int64_t(eta_begin[j]) + t;
      const int32_t i = eta_index[q];
      if (i < 0 || i >= m) continue;
      int32_t &len = c->row_len[i];
      if (len >= c->row_cap[i]) {
        if (lr_is_last(c->row_start[i], len, c->row_cap[i], c->used_end) &&
            c->used_end < c->capacity) {
          c->used_end += 1;
        } else {
          // Move the row to the used end with one free slot.
          const int64_t to = c->used_end;
          // The row goes to the unused end of the file; its length does not change until the new
          // entry is stored below.
          std::memmove(c->step_index + to, c->step_index + c->row_start[i],
                       sizeof(int32_t) * size_t(len));
          std::memmove(static_cast<void *>(c->mult + to), c->mult + c->row_start[i],
                       sizeof(Real) * size_t(len));
          c->row_start[i] = to;
          c->row_cap[i] = len + 1;
          c->used_end += len + 1;
        }
      }
      // Since j rises through this loop, the entries it adds to a row are in ascending order of
      // step.
      c->step_index[c->row_start[i] + len] = j;
      c->mult[c->row_start[i] + len] = eta_value[q];
      len += 1;
    }
  }
  c->total += cnt;
  c->steps = k;
  return 0;
}

// The template bodies live in this source file, so the combinations other sources may link to are
// instantiated explicitly, here for 32-bit and 64-bit positions.
template void factor_colfile_grow<int64_t>(ZLVENV *, int64_t *, int32_t **, int64_t, double *);
template void factor_colfile_grow<int32_t>(ZLVENV *, int32_t *, int32_t **, int64_t, double *);
#define ZLV_FS_INSTANTIATE(R, I)                                                             \
  template void factor_rowfile_grow<R, I>(ZLVENV *, I *, I *, int32_t, int32_t **, R **,       \
                                          int32_t **, R **, I *, int64_t, double *);         \
  template int factor_lrows_append<R, I>(ZLVENV *, LRowCopyT<R> *, int32_t, const int32_t *,   \
                                         const int32_t *, const I *, const int32_t *,          \
                                         const R *);
// The entry type and the position type vary independently, which gives four combinations.
ZLV_FS_INSTANTIATE(double, int64_t)
ZLV_FS_INSTANTIATE(double, int32_t)
ZLV_FS_INSTANTIATE(long double, int64_t)
ZLV_FS_INSTANTIATE(long double, int32_t)
#undef ZLV_FS_INSTANTIATE
template int factor_lrows_create<double>(ZLVENV *, int32_t, LRowCopyT<double> **);
template int factor_lrows_create<long double>(ZLVENV *, int32_t, LRowCopyT<long double> **);
template void factor_lrows_free<double>(ZLVENV *, LRowCopyT<double> **);
template void factor_lrows_free<long double>(ZLVENV *, LRowCopyT<long double> **);

// ---- Column and row file compaction and purges ------------------------------------

template <class Index>
void factor_colfile_compress(Index *col_start, const int32_t *col_len, int32_t *pending,
                             const int32_t *row_pivoted, int32_t *index, Index *used_end,
                             Index capacity, int64_t reserve) {
  // Squeezes free slots and entries of pivoted rows out of the column file, then spreads the
  // blocks apart again. A block is its column number, in the slot before col_start, followed by
  // col_len + pending row numbers; free slots hold -1. The first pass packs to the left, the
  // second moves the blocks right with gaps between them. The blocks keep their order, which the
  // callers depend on.
  const int64_t end = int64_t(*used_end);
  // This writes the slot at the used end, so the array must be at least one longer than the used
  // part.
  index[end] = 0;
  int64_t w = 0, k = 0;
  for (int64_t s = 0; s < end;) {
    const int32_t c = index[s];
    if (c < 0) {
      ++s;
      continue;
    }
    // col_len counts active entries only; pending is the number of entries of already pivoted rows
    // still lying in the block, so the block length is their sum.
    const int32_t pend = pending != nullptr ? pending[c] : 0;
    const int64_t b = int64_t(col_start[c]);
    const int64_t n = int64_t(col_len[c]) + pend;
    int64_t kept = 0;
    for (int64_t q = b; q < b + n; ++q) {
      const int32_t r = index[q];
      // After this filter a column keeps exactly col_len entries, provided pending was right. The
      // second pass depends on it, as it steps through the blocks by col_len alone.
      if (pend != 0 && row_pivoted != nullptr && row_pivoted[r] != 0) continue;
      index[w + kept++] = r;
    }
    if (pending != nullptr) pending[c] = 0;
    // With the column number behind its entries, the second pass can find each block while walking
    // from the end to the front.
    index[w + kept] = c;  // the owner trails its entries for now
    w += kept + 1;
    ++k;
    // Scanning resumes behind the old block, so row numbers inside it are not taken for column
    // numbers.
    s = b + n;
  }
  const int64_t e = w, cap = int64_t(capacity);
  // About half of the free space is shared out between the blocks, if the other half exceeds the
  // reserve the caller asks for. With e = 100, capacity 300, 11 columns and a small reserve, mid
  // is 200, each gap is 10 and the new used end is 200. Otherwise the blocks stay adjacent.
  const int64_t mid = (e + cap) / 2;
  const int64_t gap = (k >= 2 && cap - mid > reserve) ? (mid - e) / (k - 1) : 0;
  const int64_t new_end = e + (k > 0 ? k - 1 : 0) * gap;
  int64_t rd = e, wr = new_end;
  for (int64_t left = k; left > 0; --left) {
    // The column number has to be read before the entries are shifted, because with no gap they
    // move one slot right and cover it.
    const int32_t c = index[rd - 1];
    const int64_t n = col_len[c];
    // Entries move right within a possibly overlapping range, so the last is copied first.
    for (int64_t t = n - 1; t >= 0; --t) index[wr - n + t] = index[rd - 1 - n + t];
    index[wr - n - 1] = c;
    col_start[c] = Index(wr - n);
    rd -= n + 1;
    wr -= n + 1;
    if (left > 1) {
      // The gap slots are marked -1; a neighbouring column can take them when it needs room for a
      // fill entry.
      for (int64_t t = 0; t < gap; ++t) index[wr - 1 - t] = -1;
      wr -= gap;
    }
  }
  // If the file became shorter, the slots between the new and the old used end are marked free.
  for (int64_t s = new_end; s < end && s < cap; ++s) index[s] = -1;
  *used_end = Index(new_end);
}

template <class Real, class Index>
void factor_rowfile_compress(Index *row_start, const int32_t *row_len, int32_t *index,
                             Index *used_end, Real *value) {
  // Packs the rows to the left without gaps, moving index and value together. Each row keeps its
  // number in the slot before its first entry, and the value in that slot has no meaning.
  const int64_t end = int64_t(*used_end);
  // When the row file is full, the slot at its used end can already belong to the multipliers
  // stored above it, so its content is put back at the end.
  const int32_t saved = index[end];
  index[end] = 0;
  int64_t w = 0;
  for (int64_t s = 0; s < end;) {
    const int32_t r = index[s];
    if (r < 0) {
      ++s;
      continue;
    }
    const int64_t b = int64_t(row_start[r]);
    const int32_t n = row_len[r];
    index[w] = r;
    // A row does not move to a higher position than it had, so copying upward does not overwrite
    // entries still to be read.
    for (int32_t t = 0; t < n; ++t) {
      index[w + 1 + t] = index[b + t];
      value[w + 1 + t] = value[b + t];
    }
    row_start[r] = Index(w + 1);
    w += n + 1;
    s = b + n;
  }
  // Slots between the new used end and the old one keep stale contents instead of -1, so readers
  // must stop at *used_end.
  index[end] = saved;
  *used_end = Index(w);
}

template <class Index>
void factor_colfile_purge_column(int32_t c, int32_t x, const int32_t *col_len, int32_t *pending,
                                 Index *col_start, int32_t *index, const int32_t *row_pivoted,
                                 int32_t release) {
  // Deletes the entries of pivoted rows from column c and, if x is not negative, the entry of row
  // x as well. The order of the remaining rows is not kept. For a block 4, 7, 2, 9 with length 3,
  // pending 1 and row 7 pivoted, 9 takes the place of 7, the last slot becomes -1 and the block
  // reads 4, 9, 2.
  if (pending == nullptr || row_pivoted == nullptr) return;
  if (pending[c] == 0 && x < 0) return;
  // A column without a block has nothing to delete; just the counter is cleared.
  if (col_start[c] < 0) {
    pending[c] = 0;
    return;
  }
  const int64_t b = int64_t(col_start[c]);
  // The block holds length + pending entries; the extra row is still
  // counted in the length (the caller lowers it).
  int64_t n = int64_t(col_len[c]) + pending[c];
  const int64_t n0 = n;
  int32_t left = pending[c];
  bool x_done = x < 0;
  // The scan ends as soon as the pending entries and row x have been found, so the rest of a long
  // column need not be read.
  for (int64_t q = b; q < b + n && (left > 0 || !x_done);) {
    const int32_t r = index[q];
    bool drop = false;
    if (!x_done && r == x) {
      drop = true;
      x_done = true;
    } else if (left > 0 && row_pivoted[r] != 0) {
      drop = true;
      --left;
    }
    if (drop) {
      // The last entry fills the hole and q stays where it is, because the entry moved in has not
      // been tested yet.
      index[q] = index[b + n - 1];
      --n;
    } else {
      ++q;
    }
  }
  for (int64_t q = b + n; q < b + n0; ++q) index[q] = -1;
  // On request an empty column also gives up the slot with its number, and start -1 records that
  // it has no block. Callers that are about to add or copy entries pass 0 here to keep the block.
  if (release && col_len[c] == 0 && col_start[c] >= 0) {
    index[b - 1] = -1;
    col_start[c] = Index(-1);
  }
  pending[c] = 0;
}

template <class Index>
void factor_colfile_purge_all(int32_t ncols, const int32_t *col_len, int32_t *pending,
                              Index *col_start, int32_t *index, const int32_t *row_pivoted) {
  // Columns without pending entries are left untouched, including empty ones; an empty column
  // loses its block here only if it had pending entries.
  if (pending == nullptr || row_pivoted == nullptr) return;
  for (int32_t c = 0; c < ncols; ++c)
    if (pending[c] != 0) factor_colfile_purge_column(c, -1, col_len, pending, col_start, index,
                                                     row_pivoted, 1);
}

template void factor_colfile_compress<int64_t>(int64_t *, const int32_t *, int32_t *,
                                               const int32_t *, int32_t *, int64_t *, int64_t,
                                               int64_t);
template void factor_colfile_compress<int32_t>(int32_t *, const int32_t *, int32_t *,
                                               const int32_t *, int32_t *, int32_t *, int32_t,
                                               int64_t);
template void factor_rowfile_compress<double, int64_t>(int64_t *, const int32_t *, int32_t *,
                                                       int64_t *, double *);
template void factor_rowfile_compress<double, int32_t>(int32_t *, const int32_t *, int32_t *,
                                                       int32_t *, double *);
template void factor_rowfile_compress<long double, int64_t>(int64_t *, const int32_t *,
                                                            int32_t *, int64_t *, long double *);
template void factor_rowfile_compress<long double, int32_t>(int32_t *, const int32_t *,
                                                            int32_t *, int32_t *, long double *);
template void factor_colfile_purge_column<int64_t>(int32_t, int32_t, const int32_t *, int32_t *,
                                                   int64_t *, int32_t *, const int32_t *, int32_t);
template void factor_colfile_purge_column<int32_t>(int32_t, int32_t, const int32_t *, int32_t *,
                                                   int32_t *, int32_t *, const int32_t *, int32_t);
template void factor_colfile_purge_all<int64_t>(int32_t, const int32_t *, int32_t *, int64_t *,
                                                int32_t *, const int32_t *);
template void factor_colfile_purge_all<int32_t>(int32_t, const int32_t *, int32_t *, int32_t *,
                                                int32_t *, const int32_t *);

template <class Real, class Index>
void factor_rowfile_drop_columns(ZLVLP *lp, Real *row_range_max, const int32_t *col_list,
                                 int32_t col_capacity, int32_t pivot_count, Index *row_start,
                                 int32_t *row_len, int32_t *index, Real *value,
                                 const int32_t *col_len, const int32_t *row_pivoted,
                                 const int32_t *col_pivoted, const int32_t *parked,
                                 CountQueue *row_queue, int32_t *row_changed, DetClock *clock) {
  // Cleans the rows flagged in row_changed and clears the flags. An entry stays if its column is
  // pivoted or still has active entries; the others leave the row file. Rows that are pivoted or
  // already empty lose just their flag.
  if (lp == nullptr || lp->lpdata == nullptr || row_changed == nullptr) return;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  // With the dummy clock the calls further down need no null test.
  if (clock == nullptr) clock = detmt_dummy_clock();
  bool any = false;
  uint64_t work = uint64_t(m);
  for (int32_t i = 0; i < m; ++i) {
    if (row_changed[i] == 0) continue;
    row_changed[i] = 0;
    any = true;
    if (row_pivoted[i] != 0 || row_len[i] <= 0) continue;
    const int64_t s = int64_t(row_start[i]);
    const int32_t n = row_len[i];
    int32_t q = 0;
    for (int32_t t = 0; t < n; ++t) {
      const int32_t c = index[s + t];
      const Real v = value[s + t];
      const bool keep = c >= 0 && c < col_capacity &&
                        ((col_pivoted != nullptr && col_pivoted[c] != 0) || col_len[c] > 0);
      if (!keep) {
        if (col_list != nullptr && row_range_max != nullptr && c >= 0 && c < col_capacity) {
          const int32_t j = col_list[c];
          const Real e = v < 0 ? -v : v;
          if (j >= 0 && j < d->wcols && e > Real(1e-10)) {
            // A dropped entry can still move its row by its size times the width of the column's
            // bounds. With bounds 0 and 4 and the entry -2.5 this is 10, and row_range_max keeps
            // the largest such value of the row. Entries up to 1e-10 in size are ignored.
            const Real r = std::fabs(Real(d->ub[j] - d->lb[j]) * e);
            if (r > row_range_max[i]) row_range_max[i] = r;
          }
        }
        continue;
      }
      index[s + q] = c;
      value[s + q] = v;
      // The largest entry is kept in front while packing.
      if (q > 0 && std::fabs(v) > std::fabs(value[s])) {
        // Comparing with the front entry alone suffices, since it is the largest kept so far. The
        // entries 2, -5, 3 end up as -5, 2, 3. factor_eliminate_pivot uses this order to avoid
        // full scans.
        std::swap(index[s], index[s + q]);
        std::swap(value[s], value[s + q]);
      }
      ++q;
    }
    // The vacated slots are marked free, so this row or the next one can later extend into them.
    for (int32_t t = q; t < n; ++t) index[s + t] = -1;
    row_len[i] = q;
    // A row that became empty also frees the slot with its number, and compaction then passes over
    // it.
    if (q == 0) index[s - 1] = -1;
    work += 3 * uint64_t(n);
  }
  if (any && row_queue != nullptr) {
    // Rows hold at most one entry per unpivoted active column. The queue's
    // lists were sized when it was made and cannot be widened: the largest
    // count only comes down to that bound, never below the longest row,
    // so no row is filed past the end of the lists.
    int32_t top = col_capacity - pivot_count;
    if (top < 0) top = 0;
    if (top < row_queue->maxcount) {
      int32_t longest = 0;
      for (int32_t i = 0; i < m; ++i)
        if (row_pivoted[i] == 0 && row_len[i] > longest) longest = row_len[i];
      // With maxcount 50, a bound of 30 and a longest active row of 34, the new maxcount is 34.
      row_queue->maxcount = std::max(top, longest);
    }
    // The row lengths have changed, so the queue is built anew from them instead of being updated
    // row by row.
    faclink_queue_build(row_queue, m, row_len, row_pivoted, parked, clock);
  }
  detclock_charge(clock, work);
}

#define ZLV_FS_INSTANTIATE(R, I)                                                            \
  template void factor_rowfile_drop_columns<R, I>(                                          \
      ZLVLP *, R *, const int32_t *, int32_t, int32_t, I *, int32_t *, int32_t *, R *,      \
      const int32_t *, const int32_t *, const int32_t *, const int32_t *, CountQueue *,     \
      int32_t *, DetClock *);
ZLV_FS_INSTANTIATE(double, int64_t)
ZLV_FS_INSTANTIATE(double, int32_t)
ZLV_FS_INSTANTIATE(long double, int64_t)
ZLV_FS_INSTANTIATE(long double, int32_t)
#undef ZLV_FS_INSTANTIATE

// ---- Independent-column passes and starting-column preselection -------------------

int factor_independent_passes(ZLVENV *env, ZLVLP *lp, int32_t *out, int32_t *out_count,
                              int64_t *work_out, int32_t *cand, double f, double tol,
                              int32_t *cand_count, const int32_t *chosen, int32_t chosen_count,
                              const double *w_row, const double *w_var, int32_t *covered,
                              int32_t *to_cover, const int32_t *parked, int32_t mode,
                              int32_t max_choose, CandidateRowFile *file, uint64_t tick_limit) {
  // Picks up to max_choose columns in two or three searches and appends them to out. The rows
  // covered by one search are marked before the next, so that the later one turns to other rows;
  // the marks are taken back at the end. Mode 0 marks a row with 1 in covered, mode 1 with 0 in
  // to_cover. The caller must set *out_count beforehand, as new columns go behind the ones it
  // counts.
  if (lp == nullptr || lp->lpdata == nullptr || out == nullptr || out_count == nullptr ||
      cand_count == nullptr || file == nullptr || (mode == 1 && to_cover == nullptr))
    return 1003;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  Allocator *a = fs_alloc(env);
  DetClock *clock = env != nullptr ? detmt_state_clock(env->det) : detmt_dummy_clock();
  const int64_t room = int64_t(d->icols_art) + m + (chosen_count > 0 ? chosen_count : 0);
  auto *copy = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(room)));
  auto *extra = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(m + 1)));
  auto *acc = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(m + 1)));
  auto *held = static_cast<int32_t *>(zlvsys_calloc(a, size_t(m + 1), sizeof(int32_t)));
  int32_t *own_cov = nullptr;
  // Mode 0 needs somewhere to mark rows; without an array from the caller a zeroed private one is
  // used and freed at the end.
  if (covered == nullptr && mode == 0) {
    own_cov = static_cast<int32_t *>(zlvsys_calloc(a, size_t(m + 1), sizeof(int32_t)));
    covered = own_cov;
  }
  int st = 0;
  if (!copy || !extra || !acc || !held || (mode == 0 && covered == nullptr)) st = 1001;
  int32_t ncopy = 0, nacc = 0;
  int64_t work = 0;
  if (work_out != nullptr) *work_out = 0;
  if (st == 0 && chosen != nullptr && chosen_count > 0) {
    std::memcpy(copy, chosen, sizeof(int32_t) * size_t(chosen_count));
    ncopy = chosen_count;
  }
  // Marks rows as covered in the array of the current mode and records them in acc, from which the
  // marks are undone later.
  auto mark = [&](const int32_t *rows, int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
      const int32_t r = rows[k];
      if (mode == 0) covered[r] = 1;
      else to_cover[r] = 0;
      acc[nacc++] = r;
    }
  };
  // One search: admission (weight test, row phase, fallback); the fourth
  // admission flag has no counterpart in the search and is not used.
  auto search = [&](const int32_t *work_map, int32_t nwork, int32_t wt, int32_t rp, int32_t fb,
                    int64_t budget, int32_t *rows, int32_t *nrows) -> int {
    // The limit shrinks by what is already chosen: with max_choose = 10 and 7 columns in out, a
    // search may add 3.
    int32_t lim = max_choose - *out_count;
    if (lim < 0) lim = 0;
    // The held flags are rebuilt for each search, because the rows marked since the previous one
    // must count as held too.
    for (int32_t r = 0; r < m; ++r)
      held[r] = ((covered != nullptr && covered[r] != 0) || (parked != nullptr && parked[r] != 0));
    int32_t nch = 0;
    int64_t nnz = 0;
    FactorBSelect s;
    s.chosen = out + *out_count;
    s.chosen_count = &nch;
    s.nnz_out = &nnz;
    s.cand = cand;
    s.cand_count = cand_count;
    s.f = f;
    s.tol = tol;
    s.work_map = work_map;
    s.work_count = nwork;
    s.w_row = w_row;
    s.w_var = w_var;
    s.second = to_cover;
    s.held = held;
    s.weight_test = wt;
    s.row_phase = rp;
    s.fallback = fb;
    s.budget = budget;
    s.limit = lim;
    s.covered_rows = rows;
    s.covered_count = nrows;
    s.file = file;
    s.tick_limit = tick_limit;
    int r = factor_b_select_columns(env, lp, &s, clock);
    *out_count += nch;
    work += nnz;
    if (work_out != nullptr) *work_out = work;
    return r;
  };
  int32_t n1 = 0, n2 = 0;
  // The first two searches use the same settings and work map; what differs is the set of covered
  // rows and the remaining budget. The budget INT64_MAX - work keeps the sum of the nonzeros
  // within 64 bits.
  if (st == 0) st = search(copy, ncopy, 0, 1, 1, INT64_MAX, extra, &n1);
  if (st == 0) {
    mark(extra, n1);
    st = search(copy, ncopy, 0, 1, 1, INT64_MAX - work, extra, &n2);
  }
  if (st == 0) {
    for (int32_t k = 0; k < *out_count && ncopy < room; ++k) copy[ncopy++] = out[k];
    // A third search runs only if candidates remain. It has neither a work map nor the fallback
    // admission and does not ask for the covered rows.
    if (*cand_count > 0) {
      mark(extra, n2);
      int32_t n3 = 0;
      st = search(nullptr, 0, 0, 1, 0, INT64_MAX - work, nullptr, &n3);
    }
  }
  if (st == 0) {
    // The marked rows return to the uncovered state, and their parts of the candidate file are
    // partitioned again to agree with it.
    for (int32_t k = 0; k < nacc; ++k) {
      const int32_t r = acc[k];
      if (mode == 0) covered[r] = 0;
      else to_cover[r] = 1;
      factor_b_candidates_partition_row(file, r, nullptr, clock);
    }
  }
  zlvsys_free(a, &copy);
  zlvsys_free(a, &extra);
  zlvsys_free(a, &acc);
  zlvsys_free(a, &held);
  zlvsys_free(a, &own_cov);
  // The nonzeros the passes chose count as work on top of the searches'
  // own scans.
  if (work > 0) detclock_charge(clock, uint64_t(work));
  return st;
}

// Rearranges columns between the list start and the list cand. With row_marked set, start is
// rebuilt from the candidates; otherwise it is trimmed by score and, if still longer than the row
// count, thinned to independent columns plus good extras. Columns move both ways, so each list
// needs room beyond its present count. Returns 25 when the tick limit is passed, 1003 for bad
// input and 1001 for lack of memory.
int factor_preselect_candidates(ZLVENV *env, ZLVLP *lp, int32_t *start_count, int32_t *start,
                                int32_t *cand_count, int32_t *cand, double t, double tol,
                                const double *w_row, const double *w_var, int32_t *to_cover,
                                int32_t *parked, int32_t row_marked, CandidateRowFile *file,
                                uint64_t tick_limit) {
  if (lp == nullptr || lp->lpdata == nullptr || start_count == nullptr || cand_count == nullptr ||
      w_row == nullptr || w_var == nullptr)
    return 1003;
  // Negative counts would index the lists before their start when columns
  // are appended.
  if (*start_count < 0 || *cand_count < 0 || (*start_count > 0 && start == nullptr) ||
      (*cand_count > 0 && cand == nullptr))
    return 1003;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  const int32_t nvar = d->icols_art;
  // The entries are used as subscripts into w_var, so a number out of range is refused before
  // anything is changed.
  for (int32_t k = 0; k < *start_count; ++k)
    if (start[k] < 0 || start[k] >= nvar) return 1003;
  for (int32_t k = 0; k < *cand_count; ++k)
    if (cand[k] < 0 || cand[k] >= nvar) return 1003;
  Allocator *a = fs_alloc(env);
  DetClock *clock = env != nullptr ? detmt_state_clock(env->det) : detmt_dummy_clock();
  auto ticks_out = [&]() {
    // A limit with all bits set means that there is none.
    return tick_limit != ~uint64_t{0} && clock->count > tick_limit;
  };
  const int64_t nkeys = int64_t(nvar) + m + *start_count + *cand_count;
  auto *keys = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(nkeys + 1)));
  auto *picked = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(m + 1)));
  int st = 0;
  if (keys == nullptr || picked == nullptr) st = 1001;
  // Sorts list[0..n) by decreasing column score.
  auto sort_desc = [&](int32_t *list, int32_t n) {
    // keys is a scratch array shared by both sorts; the sort rearranges it together with the list,
    // so it is filled again each time.
    for (int32_t k = 0; k < n; ++k) keys[k] = w_var[list[k]];
    sort_dbl_int_desc(n, keys, list, clock);
  };
  // Sorts list[0..n) by increasing column score.
  auto sort_asc = [&](int32_t *list, int32_t n) {
    // Negated scores turn the descending sort into an ascending one.
    for (int32_t k = 0; k < n; ++k) keys[k] = -w_var[list[k]];
    sort_dbl_int_desc(n, keys, list, clock);
  };
  int32_t nchosen = 0;
  if (st == 0 && row_marked) {
    int32_t ncov = 0;
    // Counts the rows still to be covered; without the array, every row counts.
    for (int32_t r = 0; r < m; ++r) ncov += (to_cover == nullptr || to_cover[r] != 0);
    if (parked != nullptr && to_cover != nullptr) {
      int32_t n = 0;
      double lo = 1e300, hi = 0.0;
      for (int32_t r = 0; r < m; ++r) {
        if (to_cover[r] == 0) continue;
        picked[n] = r;
        keys[n++] = w_row[r];
        const double v = std::fabs(w_row[r]);
        if (v < lo) lo = v;
        if (v > hi) hi = v;
      }
      // Rows are parked only if the weights differ enough. With 500 open rows and weights from 1
      // to 2 the spread is 0.5, above 0.2, and the 5 rows of largest weight are parked. Fewer than
      // 100 rows park none. The floor 1e-13 avoids a division by zero when all weights are zero.
      if (n > 0 && (hi - lo) / (hi > 1e-13 ? hi : 1e-13) > 0.2) {
        sort_dbl_int_desc(n, keys, picked, clock);
        for (int32_t k = 0; k < int32_t(0.01 * n); ++k) parked[picked[k]] = 1;
      }
    }
    // The old starting columns compete again with the other candidates.
    for (int32_t k = 0; k < *start_count; ++k) cand[(*cand_count)++] = start[k];
    *start_count = 0;
    st = factor_independent_passes(env, lp, picked, &nchosen, nullptr, cand, 1e75, tol,
                                   cand_count, nullptr, 0, w_row, w_var, nullptr, to_cover,
                                   parked, 1, m, file, tick_limit);
    if (st == 0) {
      // At most m columns are in picked, because the call above passes m as its limit.
      std::memcpy(start, picked, sizeof(int32_t) * size_t(nchosen));
      *start_count = nchosen;
      // The list is then filled up by score to twice the rows to cover, but not beyond 2.5 * m.
      // For m = 100 and 80 open rows the target is 160.
      const int32_t target = std::min(int32_t(2.5 * m), 2 * ncov);
      sort_asc(cand, *cand_count);  // best last, taken from the end
      while (*start_count < target && *cand_count > 0) start[(*start_count)++] = cand[--(*cand_count)];
    }
  } else if (st == 0) {
    if (ticks_out()) st = 25;
    const double lim12 = 1.2 * m;
    // Trimming begins above 1.2 columns per row; with m = 100, the first count to be trimmed is
    // 121.
    if (st == 0 && *start_count > lim12) {
      int32_t k2 = 0, moved = 0;
      for (int32_t k = 0; k < *start_count; ++k) {
        // Columns scoring below t go to the candidates, while the others close up in their old
        // order.
        if (w_var[start[k]] < t) {
          cand[(*cand_count)++] = start[k];
          ++moved;
        } else {
          start[k2++] = start[k];
        }
      }
      *start_count = k2;
      // The scan counts before the next comparison with the limit.
      detclock_charge(clock, uint64_t(k2) + 2 * uint64_t(moved));
      if (moved > 0) {
        if (*start_count < m) {
          sort_desc(cand, *cand_count);
          // If too many columns left, the best candidates come back until start holds m + 1
          // columns or none remain. They are drawn from the whole candidate list, not just from
          // those moved a moment ago.
          int32_t from = 0;
          while (*start_count <= m && from < *cand_count) start[(*start_count)++] = cand[from++];
          std::memmove(cand, cand + from, sizeof(int32_t) * size_t(*cand_count - from));
          *cand_count -= from;
        }
        if (*start_count > lim12) {
          sort_asc(start, *start_count);  // lowest scores first
          // If still too long, the list is cut to 1.2 * m. For m = 100 and 150 columns, the 30
          // with the lowest scores go to the candidates.
          const int32_t out = *start_count - int32_t(lim12);
          for (int32_t q = 0; q < out; ++q) cand[(*cand_count)++] = start[q];
          std::memmove(start, start + out, sizeof(int32_t) * size_t(*start_count - out));
          *start_count -= out;
        }
      }
    }
    if (st == 0 && ticks_out()) st = 25;
    if (st == 0 && *start_count > m) {
      int32_t rem = *start_count;
      // Here start itself serves as the candidate list and rem counts what the search leaves in
      // it. Rows are tracked in to_cover if the caller gave one, otherwise in a private array.
      st = factor_independent_passes(env, lp, picked, &nchosen, nullptr, start, 1e75, tol, &rem,
                                     nullptr, 0, w_row, w_var, nullptr, to_cover, parked,
                                     to_cover != nullptr ? 1 : 0, m, file, tick_limit);
      if (st == 0) {
        sort_desc(start, rem);
        if (ticks_out()) st = 25;
      }
      if (st == 0) {
        const int32_t k = nchosen;
        // Together with the k independent columns the list may not exceed 1.5 * m.
        const int32_t most = int32_t(1.5 * m) - k;
        int32_t keep;
        if (k < m && m - k < rem) {
          // First enough columns are kept to reach m, then more as long as they score at least 0.8
          // of the last one needed. With m = 100, k = 70, 90 left and a reference score of 10, 30
          // are kept at first and columns scoring 8 or more can raise that to 80.
          keep = m - k;
          const double ref = w_var[start[keep - 1]];
          while (keep < rem && keep < most && w_var[start[keep]] >= 0.8 * ref) ++keep;
        } else {
          keep = std::min(rem, m - k);
        }
        if (keep > most) keep = most;
        if (keep < 0) keep = 0;
        // The surplus has to be copied to the candidates before the independent columns are
        // stored, since these overwrite its place in start.
        for (int32_t q = keep; q < rem; ++q) cand[(*cand_count)++] = start[q];
        for (int32_t q = 0; q < k; ++q) start[keep + q] = picked[q];
        *start_count = keep + k;
      }
    }
  }
  detclock_charge(clock, uint64_t(nkeys));
  zlvsys_free(a, &keys);
  zlvsys_free(a, &picked);
  return st;
}

// ---- One elimination step of the basis-selection factorisation --------------------

template <class Real, class Index>
int factor_eliminate_pivot(ZLVENV *env, ZLVLP *lp, int32_t p, int32_t q, const int32_t *col_list,
                           FactorColumnFile<Index> *cf, Real recip, double elem_limit,
                           double growth_tol, Index *row_start, int32_t *row_len,
                           int32_t **row_index, Real **row_value, Index *row_used,
                           Index *eta_begin, int32_t step, int32_t **eta_index, Real **eta_value,
                           Index *eta_top, Index *row_capacity, int32_t *marks,
                           const Real *piv_val, int64_t *nz1, int64_t *nz2, double *len_acc,
                           int32_t piv_len, Index *piv_first, Index *piv_end,
                           int32_t *work_list, double *row_sizing, int32_t *row_changed,
                           double *col_growth, const int32_t *row_pivoted) {
  // Eliminates column q with pivot row p from the rows that hold it. For each such row a
  // multiplier is stored, entries shared with the pivot row are updated, cancelled ones removed
  // and fill added, in the row file and the column file together. On entry marks must be nonzero
  // for the columns of the pivot row, piv_val must hold their values by column number, and each
  // active row must have its largest entry first.
  if (lp == nullptr || lp->lpdata == nullptr || cf == nullptr) return 1003;
  const int32_t m = lp->lpdata->rows;
  // Where long double is no wider than double, the coarser drop tolerance applies to both types.
  constexpr bool ext = sizeof(Real) > sizeof(double);
  const Real drop = ext ? Real(1e-18) : Real(1e-13);
  const Real c = Real(growth_tol);
  DetClock *clock = env != nullptr ? detmt_state_clock(env->det) : detmt_dummy_clock();
  // Mode 1 looks for free slots beside a row before moving it. With another value a row needing
  // two or more fill slots moves at once, and lack of room leads straight to compaction.
  int32_t room_mode = 1;
  if (env != nullptr) {
    int v = 1;
    if (zlvparams_get_int(env, 1156, &v) == 0) room_mode = v;
  }
  uint64_t work = 0;
  auto mag = [](Real v) { return v < 0 ? -v : v; };
  // This is a reference to the pointer in cf, so it follows the array when growth moves it.
  int32_t *&CI = cf->index;
  int32_t *pending = cf->pending;
  // Adds row i to column j's pattern; 0 or 1001.
  auto col_add = [&](int32_t j, int32_t i) -> int {
    // Tries the cheapest place first: a free slot next to the block, the end of the file for the
    // last block, and finally a move of the whole block. The length is not raised here; the caller
    // does that after success, because the code below reads it as the length without the new row.
    int64_t cs = int64_t(cf->start[j]);
    int64_t n = int64_t(cf->len[j]) + (pending != nullptr ? pending[j] : 0);
    auto shift_down = [&]() {
      // Moves the column number and the entries one slot down. For start 10 and 3 entries, slots
      // 9..12 move to 8..11, the new row goes to 12 and the start becomes 9.
      for (int64_t s = cs - 1; s < cs + n; ++s) CI[s - 1] = CI[s];
      CI[cs + n - 1] = i;
      cf->start[j] = Index(cs - 1);
    };
    if (cs + n == int64_t(cf->used_end)) {
      if (cs >= 3 && CI[cs - 2] == -1) {
        shift_down();
        return 0;
      }
      if (int64_t(cf->used_end) >= int64_t(cf->capacity)) {
        // Compaction keeps the order of the blocks, so column j is still the last one and its new
        // entry belongs at the new used end. cs and n are out of date after this, but this branch
        // no longer needs them.
        factor_colfile_compress<Index>(cf->start, cf->len, pending, row_pivoted, CI,
                                       &cf->used_end, cf->capacity, 1);
        const int64_t cap = int64_t(cf->capacity), used = int64_t(cf->used_end);
        if (double(cap - used - 1) < 0.2 * double(cap))
          factor_colfile_grow<Index>(env, &cf->capacity, &CI, used + 1 - cap, cf->sizing);
        // Growth reports no failure, hence the second look at the room.
        if (int64_t(cf->used_end) >= int64_t(cf->capacity)) return 1001;
      }
      CI[int64_t(cf->used_end)] = i;
      cf->used_end = Index(int64_t(cf->used_end) + 1);
      return 0;
    }
    if (CI[cs + n] == -1) {
      CI[cs + n] = i;
      return 0;
    }
    if (cs >= 3 && CI[cs - 2] == -1) {
      shift_down();
      return 0;
    }
    // A move takes the column number, n entries, the new row and one free slot, that is n + 3
    // slots.
    if (int64_t(cf->capacity) - int64_t(cf->used_end) - n < 3) {
      factor_colfile_compress<Index>(cf->start, cf->len, pending, row_pivoted, CI, &cf->used_end,
                                     cf->capacity, n + 2);
      // Compaction has removed the pending entries, so the length alone now describes the block.
      n = cf->len[j];
      const int64_t cap = int64_t(cf->capacity), used = int64_t(cf->used_end);
      if (double(cap - used - n - 3) < 0.2 * double(cap))
        factor_colfile_grow<Index>(env, &cf->capacity, &CI, used + 3 + n - cap, cf->sizing);
      if (int64_t(cf->capacity) - int64_t(cf->used_end) - n < 3) return 1001;
    }
    // The start is read again, as compaction may have moved the block.
    cs = int64_t(cf->start[j]);
    CI[cs - 1] = -1;
    const int64_t to = int64_t(cf->used_end);
    CI[to] = j;
    // Pending entries are dropped before the copy, so only active rows are carried along.
    factor_colfile_purge_column<Index>(j, -1, cf->len, pending, cf->start, CI, row_pivoted, 0);
    const int64_t len = cf->len[j];
    for (int64_t t = 0; t < len; ++t) {
      CI[to + 1 + t] = CI[cs + t];
      CI[cs + t] = -1;
    }
    CI[to + 1 + len] = i;
    // One free slot is left behind the block, so the next fill entry in this column can go there
    // without a move.
    CI[to + 2 + len] = -1;
    cf->start[j] = Index(to + 1);
    cf->used_end = Index(to + len + 3);
    work += uint64_t(len) + 3;
    return 0;
  };
  // Removes row i from column j's pattern and lowers its length.
  auto col_remove = [&](int32_t j, int32_t i) {
    if (pending != nullptr) {
      // This deletes row i and any pending entries in one scan. It counts on i still being part of
      // the length, so the length is lowered after the call.
      factor_colfile_purge_column<Index>(j, i, cf->len, pending, cf->start, CI, row_pivoted, 0);
    } else {
      const int64_t cs = int64_t(cf->start[j]), n = cf->len[j];
      for (int64_t t = 0; t < n; ++t)
        if (CI[cs + t] == i) {
          CI[cs + t] = CI[cs + n - 1];
          CI[cs + n - 1] = -1;
          break;
        }
      work += uint64_t(n);
    }
    cf->len[j] -= 1;
  };

  // Column q leaves the column file; its rows other than p are the work.
  int32_t nwork = 0;
  {
    // The rows are saved in work_list while the slots are being freed. Start -1 then tells the
    // other routines that column q has no block.
    const int64_t cs = int64_t(cf->start[q]);
    if (cs >= 0) {
      for (int32_t t = 0; t < cf->len[q]; ++t) {
        const int32_t r = CI[cs + t];
        CI[cs + t] = -1;
        if (r != p && r >= 0 && r < m) work_list[nwork++] = r;
      }
      CI[cs - 1] = -1;
    }
    cf->start[q] = Index(-1);
  }
  // Growth measure of the step: the largest ratio, in either direction, among the changes looked
  // at below. Values not above growth_tol are left out.
  Real g = 1;
  for (int32_t w = 0; w < nwork; ++w) {
    const int32_t i = work_list[w];
    // These are copies of the array addresses, so they must be reloaded once the row file may have
    // grown.
    int32_t *P = *row_index;
    Real *V = *row_value;
    // Clean the row: entries of columns without active entries leave.
    factor_purge_row<Real, Index>(i, -1, nullptr, row_start, row_len, P, V, cf->len, nullptr,
                                  row_changed, clock);
    int64_t s = int64_t(row_start[i]);
    const int32_t old_len = row_len[i];
    // The column-q entry and the state of the row's first entry.
    int32_t qpos = -1;
    for (int32_t t = 0; t < old_len; ++t)
      if (P[s + t] == q) {
        qpos = t;
        break;
      }
    work += uint64_t(qpos + 1);
    if (qpos < 0) continue;
    int state;
    Real t_max, ref = 0;
    int32_t maxpos = -1;  // offset in the row
    // States 1 and 2 mean that the largest entry leaves or changes; in state 3 it stays and bounds
    // the untouched ones. For states 1 and 2, ref lies just below the old maximum. If an updated
    // entry exceeds ref, it may go first without a scan. If the row began with 5 and an update
    // gives 6, that decides it; if the best is 3, an untouched 4 may exist and the row is scanned.
    if (qpos == 0 || marks[P[s]] != 0) {
      state = qpos == 0 ? 1 : 2;
      t_max = drop;
      ref = mag(V[s]) - Real(1e-10);
    } else {
      state = 3;
      t_max = mag(V[s]) + Real(1e-10);
      maxpos = 0;
    }
    // The multiplier, written downward at the eta top.
    const Real a_iq = V[s + qpos];
    // With recip = 0.5 and an entry of 3 the multiplier is -1.5. Where the pivot row has 2 and
    // this row 4, the new value is 4 - 3 = 1.
    const Real l = -(recip * a_iq);
    if (c < mag(a_iq)) g = std::max({g, mag(Real(1) / recip), mag(recip)});
    *eta_top = Index(int64_t(*eta_top) - 1);
    (*eta_index)[int64_t(*eta_top)] = i;
    (*eta_value)[int64_t(*eta_top)] = l;
    // The column-q entry leaves the row.
    P[s + qpos] = P[s + old_len - 1];
    // The last entry fills the place of column q, and the slot freed at the end can take one fill
    // entry.
    V[s + qpos] = V[s + old_len - 1];
    P[s + old_len - 1] = -1;
    int32_t len = old_len - 1;
    // Update the entries shared with the pivot row.
    int32_t left = piv_len, met = 0, removed = 0;
    auto update = [&](int64_t slot) -> Real {
      const int32_t j = P[slot];
      const Real old = V[slot];
      const Real nv = piv_val[j] * l + old;
      if (c < mag(old) && c < mag(nv)) g = std::max({g, mag(nv) / mag(old), mag(old) / mag(nv)});
      V[slot] = nv;
      // A cleared mark tells the fill loop below that this column was already present in the row.
      marks[j] = 0;
      ++met;
      --left;
      return nv;
    };
    // The scan stops once all columns of the pivot row have been met.
    for (int32_t t = 0; t < len && left > 0; ++t) {
      if (marks[P[s + t]] == 0) continue;
      const Real nv = update(s + t);
      if (mag(nv) > t_max) {
        t_max = mag(nv);
        maxpos = t;
      } else if (mag(nv) < drop) {
        // The entry cancels; the rest of the row is finished in one
        // compacting sweep.
        col_remove(P[s + t], i);
        ++removed;
        int32_t wr = t;
        // t_max is not kept up to date in this sweep; a removal leads to a full search for the
        // largest entry later on.
        for (int32_t u = t + 1; u < len; ++u) {
          const int32_t j = P[s + u];
          if (marks[j] != 0) {
            const Real v2 = update(s + u);
            if (mag(v2) < drop) {
              col_remove(j, i);
              ++removed;
              continue;
            }
          }
          P[s + wr] = P[s + u];
          V[s + wr] = V[s + u];
          ++wr;
        }
        for (int32_t u = wr; u < len; ++u) P[s + u] = -1;
        len = wr;
        break;
      }
    }
    work += 2 * uint64_t(old_len);
    // Element limit; fill and entry counts.
    if (elem_limit > 0 && double(t_max) > elem_limit) {
      row_len[i] = len;
      detclock_charge(clock, work);
      return 9009;
    }
    *len_acc += double(len);
    // Pivot-row columns not met in this row become fill. With 5 columns, 3 met and 1 cancelled, f
    // is 2 and the nonzero counts rise by 1; fill too small to keep is subtracted again below.
    const int32_t f = piv_len - met;
    *nz1 += f - removed;
    *nz2 += f - removed;
    // Room for the fill.
    bool compressed = false, moved = false;
    // Used when the row ends up empty. Besides freeing the row, it sets the marks of the pivot row
    // again, which the updates cleared and the next row needs.
    auto release = [&]() {
      P[s - 1] = -1;
      row_len[i] = 0;
      const int64_t a0 = int64_t(*piv_first), a1 = int64_t(*piv_end);
      for (int64_t u = a0; u < a1; ++u) marks[(*row_index)[u]] = 1;
    };
    if (len == 0 && f == 0) {
      release();
      continue;
    }
    // Up to one fill entry fits without further ado, in the slot that column q vacated.
    if (f >= 2) {
      bool in_place = false;
      if (room_mode == 1) {
        // Free slots behind the block are counted first, then those below its row number, until
        // there is one for each fill entry.
        const int64_t after = s + old_len, used = int64_t(*row_used);
        int32_t up = 0;
        while (up < f && after + up < used && P[after + up] == -1) ++up;
        if (up == f) {
          in_place = true;
        } else if (s >= 2 && P[s - 2] == -1) {
          int32_t down = 0;
          while (up + down < f && s - 2 - down >= 0 && P[s - 2 - down] == -1) ++down;
          if (up + down == f) {
            // The row and its number move down, so copying runs upward to keep entries from being
            // overwritten.
            for (int64_t u = s - 1; u < s + len; ++u) {
              P[u - down] = P[u];
              V[u - down] = V[u];
            }
            for (int64_t u = s + len - down; u < s + len; ++u) P[u] = -1;
            s -= down;
            in_place = true;
          }
        }
      }
      if (!in_place) {
        // Length and start are stored now because the row count and the compaction below read
        // them.
        row_len[i] = len;
        row_start[i] = Index(s);
        // Rows may extend up to the start of this step's multipliers, not up to *eta_top, which is
        // still moving down while they are written.
        int64_t bound = int64_t(eta_begin[step]);
        if (bound - int64_t(*row_used) <= int64_t(len) + f) {
          bool squeeze = room_mode != 1;
          if (!squeeze) {
            int64_t total = 0;
            for (int32_t r = 0; r < m; ++r) total += row_len[r];
            // Compaction is worth its cost only if it frees enough. With a bound of 1300 it runs
            // when the entries plus the step number stay below 1000; otherwise growth has to
            // provide the room.
            squeeze = double(total + step) < double(bound) / 1.3;
          }
          if (squeeze) {
            factor_rowfile_compress<Real, Index>(row_start, row_len, *row_index, row_used,
                                                 *row_value);
            compressed = true;
          }
          const int64_t cap = int64_t(*row_capacity);
          if (double(bound - int64_t(*row_used) - len - f - 1) < 0.2 * double(cap))
            factor_rowfile_grow<Real, Index>(env, row_capacity, eta_top, step, row_index,
                                             row_value, eta_index, eta_value, eta_begin,
                                             len + f + 1 + int64_t(*row_used) - bound, row_sizing);
          bound = int64_t(eta_begin[step]);
          if (bound - int64_t(*row_used) <= int64_t(len) + f) {
            detclock_charge(clock, work);
            return 1001;
          }
          // Growth may have moved the arrays and compaction the rows, so the addresses, the range
          // of the pivot row and the start of this row are all read again.
          P = *row_index;
          V = *row_value;
          *piv_first = row_start[p];
          *piv_end = Index(int64_t(row_start[p]) + piv_len);
          s = int64_t(row_start[i]);
        }
        const int64_t to = int64_t(*row_used);
        P[to] = i;
        // The new block reserves f slots behind the copied entries for the fill, and the old slots
        // are freed on the way.
        for (int32_t u = 0; u < len; ++u) {
          P[to + 1 + u] = P[s + u];
          V[to + 1 + u] = V[s + u];
          P[s + u] = -1;
        }
        P[s - 1] = -1;
        s = to + 1;
        *row_used = Index(to + len + f + 1);
        moved = true;
        work += uint64_t(len) + 1;
      }
    }
    // Fill over the pivot row.
    for (int64_t u = int64_t(*piv_first); u < int64_t(*piv_end); ++u) {
      const int32_t j = P[u];
      // A cleared mark means the column was updated above; it is set again. The others are fill
      // and keep their mark. After the loop the whole pivot row is marked for the next row.
      if (marks[j] == 0) {
        marks[j] = 1;
        continue;
      }
      const Real v = piv_val[j] * l;
      if (c < mag(v)) g = std::max({g, mag(v), Real(1) / mag(v)});
      if (mag(v) < drop) {
        *nz1 -= 1;
        *nz2 -= 1;
        // A moved row lies at the used end, so a slot reserved for a fill entry that is not kept
        // can be returned at once.
        if (moved) *row_used = Index(int64_t(*row_used) - 1);
        continue;
      }
      P[s + len] = j;
      V[s + len] = v;
      if (removed == 0 && mag(v) > t_max) {
        t_max = mag(v);
        maxpos = len;
      }
      ++len;
      // The column file must take the entry before the column's length is raised, since col_add
      // locates the end of the block from the old length.
      const int st = col_add(j, i);
      if (st != 0) {
        // The row as built so far is recorded before leaving with the error.
        row_len[i] = len;
        row_start[i] = Index(s);
        detclock_charge(clock, work);
        return st;
      }
      cf->len[j] += 1;
    }
    work += 2 * uint64_t(piv_len);
    if (len == 0) {
      release();
      continue;
    }
    // The largest entry first again.
    if (removed > 0 || compressed) {
      // t_max was not followed through the cancellation sweep, so the whole row is searched.
      maxpos = 0;
      for (int32_t u = 1; u < len; ++u)
        if (mag(V[s + u]) > mag(V[s + maxpos])) maxpos = u;
    } else if (state != 3 && (maxpos < 0 || !(t_max > ref))) {
      if (maxpos < 0) {
        maxpos = 0;
        for (int32_t u = 1; u < len; ++u)
          if (mag(V[s + u]) > mag(V[s + maxpos])) maxpos = u;
      } else {
        // Only entries outside the pivot row still have to be compared, as t_max already covers
        // the updated and new ones. The marks, restored by the fill loop, tell them apart.
        for (int32_t u = 0; u < len; ++u)
          if (marks[P[s + u]] == 0 && mag(V[s + u]) > t_max) {
            t_max = mag(V[s + u]);
            maxpos = u;
          }
      }
    }
    work += uint64_t(len);
    if (maxpos > 0) {
      // This restores the rule that the largest entry comes first, which the shortcut above needs
      // when the row is next eliminated.
      std::swap(P[s], P[s + maxpos]);
      std::swap(V[s], V[s + maxpos]);
    }
    row_start[i] = Index(s);
    row_len[i] = len;
  }
  // The step's growth measure at its LP column.
  if (col_list != nullptr && col_growth != nullptr) col_growth[col_list[q]] = double(g);
  detclock_charge(clock, work);
  return 0;
}

#define ZLV_FS_INSTANTIATE(R, I)                                                              \
  template int factor_eliminate_pivot<R, I>(                                                  \
      ZLVENV *, ZLVLP *, int32_t, int32_t, const int32_t *, FactorColumnFile<I> *, R, double, \
      double, I *, int32_t *, int32_t **, R **, I *, I *, int32_t, int32_t **, R **, I *, I *,  \
      int32_t *, const R *, int64_t *, int64_t *, double *, int32_t, I *, I *, int32_t *,     \
      double *, int32_t *, double *, const int32_t *);
ZLV_FS_INSTANTIATE(double, int64_t)
ZLV_FS_INSTANTIATE(double, int32_t)
ZLV_FS_INSTANTIATE(long double, int64_t)
ZLV_FS_INSTANTIATE(long double, int32_t)
#undef ZLV_FS_INSTANTIATE
