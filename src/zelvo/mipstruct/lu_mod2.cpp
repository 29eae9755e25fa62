// GF(2) matrix files and their elimination.
#include "zelvo/mipstruct/lu_mod2.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/pheap32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// With four-byte slots this cap keeps a file's byte count inside 64 bits: (2^62 - 5) * 4 is 2^64 -
// 20.
constexpr int64_t kMaxSlots = (int64_t(1) << 62) - 5;

Allocator *al(ZLVENV *env) { return env->allocator; }

// Null means either a size that does not fit or a failed allocation. Zero slots still ask for one,
// so an empty matrix gets real files too.
int32_t *alloc_file(ZLVENV *env, int64_t slots) {
  uint64_t bytes = 0;
  if (slots < 0 || !zlvsys_size_sum(&bytes, 1, sizeof(int32_t), slots > 0 ? slots : 1)) return nullptr;
  return static_cast<int32_t *>(zlvsys_malloc(al(env), bytes));
}

void unlink(int32_t *next, int32_t *prev, int32_t *first, int32_t *last, int32_t line) {
  const int32_t a = prev[line], b = next[line];
  if (a >= 0) next[a] = b; else *first = b;
  if (b >= 0) prev[b] = a; else *last = a;
  next[line] = prev[line] = -1;
}

// The line must already be unlinked, since its old neighbours are not touched here. List order has
// to match slot order in the file, so append a line only when its slots lie behind those of the
// current last line.
void append(int32_t *next, int32_t *prev, int32_t *first, int32_t *last, int32_t line) {
  prev[line] = *last;
  next[line] = -1;
  if (*last >= 0) next[*last] = line; else *first = line;
  *last = line;
}

int64_t row_len(const Gf2Matrix *m, int32_t i) { return m->row_end[i] - m->row_begin[i]; }
int64_t col_len(const Gf2Matrix *m, int32_t j) { return m->col_end[j] - m->col_begin[j]; }

// Removes row r from column j's list (order not kept).
void drop_from_col(Gf2Matrix *m, int32_t j, int32_t r, uint64_t *work) {
  for (int64_t t = m->col_begin[j]; t < m->col_end[j]; ++t) {
    if (m->col_file[t] == r) {
      // The last entry fills the hole, so dropping 4 from 2 4 7 9 leaves 2 9 7. A loop over this
      // same list would miss the moved entry.
      m->col_file[t] = m->col_file[m->col_end[j] - 1];
      --m->col_end[j];
      *work += uint64_t(t - m->col_begin[j]) + 1;
      return;
    }
  }
  *work += uint64_t(col_len(m, j));
}

// The entry count acts as a light tie-break: weight 2 with 30 entries gives 2.003. The key follows
// the current row length, so it goes stale when a row's entries change and must then be set again.
double row_key(const Gf2Matrix *m, const double *weight, int32_t i) {
  return (weight != nullptr ? weight[i] : 0.0) + 1e-4 * double(row_len(m, i));
}

}  // namespace

int lu_mod2_create(ZLVENV *env, int32_t nrows, int32_t ncols, int64_t capacity, Gf2Matrix **out) {
  if (out == nullptr) return 1004;
  *out = nullptr;
  if (env == nullptr || nrows < 0 || ncols < 0 || capacity < 0 || capacity > kMaxSlots) return 1003;
  uint64_t bytes = 0;
  const int64_t r = nrows, c = ncols;
  if (!zlvsys_size_sum(&bytes, 9, sizeof(Gf2Matrix), 1, sizeof(int64_t), r, sizeof(int64_t), r, sizeof(int64_t), c,
                       sizeof(int64_t), c, sizeof(int32_t), r, sizeof(int32_t), r, sizeof(int32_t), c,
                       sizeof(int32_t), c))
    return 1001;
  auto *block = static_cast<char *>(zlvsys_calloc(al(env), 1, bytes));
  if (block == nullptr) return 1001;
  auto *g = reinterpret_cast<Gf2Matrix *>(block);
  char *p = block + ((sizeof(Gf2Matrix) + 15) & ~size_t(15));
  // p advances by multiples of 16 bytes: five int32_t values, 20 bytes, take 32.
  auto take64 = [&](int64_t n) {
    auto *a = reinterpret_cast<int64_t *>(p);
    p += ((size_t(n) * sizeof(int64_t) + 15) & ~size_t(15));
    return a;
  };
  auto take32 = [&](int64_t n) {
    auto *a = reinterpret_cast<int32_t *>(p);
    p += ((size_t(n) * sizeof(int32_t) + 15) & ~size_t(15));
    return a;
  };
  g->row_begin = take64(r);
  g->row_end = take64(r);
  g->col_begin = take64(c);
  g->col_end = take64(c);
  g->row_next = take32(r);
  g->row_prev = take32(r);
  g->col_next = take32(c);
  g->col_prev = take32(c);
  g->nrows = nrows;
  g->ncols = ncols;
  for (int32_t i = 0; i < nrows; ++i) {
    g->row_next[i] = i + 1 < nrows ? i + 1 : -1;
    g->row_prev[i] = i - 1;
  }
  for (int32_t j = 0; j < ncols; ++j) {
    g->col_next[j] = j + 1 < ncols ? j + 1 : -1;
    g->col_prev[j] = j - 1;
  }
  g->first_row = nrows > 0 ? 0 : -1;
  g->last_row = nrows - 1;
  g->first_col = ncols > 0 ? 0 : -1;
  g->last_col = ncols - 1;
  g->row_file = alloc_file(env, capacity);
  g->col_file = alloc_file(env, capacity);
  g->row_file_capacity = g->col_file_capacity = capacity;
  if (g->row_file == nullptr || g->col_file == nullptr) {
    lu_mod2_free(env, &g);
    return 1001;
  }
  *out = g;
  return 0;
}

void lu_mod2_free(ZLVENV *env, Gf2Matrix **matrix) {
  if (matrix == nullptr || *matrix == nullptr) return;
  zlvsys_free(al(env), &(*matrix)->row_file);
  zlvsys_free(al(env), &(*matrix)->col_file);
  zlvsys_free(al(env), matrix);
}

int lu_mod2_load(ZLVENV *env, int32_t nrows, int32_t ncols, const int64_t *start, const int32_t *cols,
                 Gf2Matrix **out) {
  if (out == nullptr) return 1004;
  *out = nullptr;
  if (nrows < 0 || ncols < 0 || (nrows > 0 && (start == nullptr || start[0] != 0))) return 1003;
  const int64_t nz = nrows > 0 ? start[nrows] : 0;
  if (nz < 0 || (nz > 0 && cols == nullptr)) return 1003;
  // Starts that begin at 0 and never fall keep each row's range within 0..nz, which the copy loops
  // below rely on. A rejected input has nothing to release, as nothing is allocated yet.
  for (int32_t i = 0; i < nrows; ++i)
    if (start[i + 1] < start[i]) return 1003;
  for (int64_t t = 0; t < nz; ++t)
    if (cols[t] < 0 || cols[t] >= ncols) return 1003;
  Gf2Matrix *m = nullptr;
  int st = lu_mod2_create(env, nrows, ncols, 2 * nz, &m);
  if (st != 0) return st;
  int64_t at = 0;
  // Each line gets twice its length, which adds up to exactly the 2 * nz slots requested. Rows of
  // 3 and 2 entries start at slots 0 and 6 of a file of 10.
  for (int32_t i = 0; i < nrows; ++i) {
    m->row_begin[i] = m->row_end[i] = at;
    at += 2 * (start[i + 1] - start[i]);
  }
  for (int32_t j = 0; j < ncols; ++j) m->col_end[j] = 0;
  // col_end serves first as a counter, then as a write cursor. Counts 2, 0, 3 give column starts
  // 0, 4, 4, and after the fill below each cursor has become the true end.
  for (int64_t t = 0; t < nz; ++t) ++m->col_end[cols[t]];
  at = 0;
  for (int32_t j = 0; j < ncols; ++j) {
    const int64_t len = m->col_end[j];
    m->col_begin[j] = m->col_end[j] = at;
    at += 2 * len;
  }
  for (int32_t i = 0; i < nrows; ++i) {
    for (int64_t t = start[i]; t < start[i + 1]; ++t) {
      m->row_file[m->row_end[i]++] = cols[t];
      m->col_file[m->col_end[cols[t]]++] = i;
    }
  }
  detclock_charge(detmt_env_clock(env), 3 * uint64_t(nz) + uint64_t(nrows) + uint64_t(ncols));
  *out = m;
  return 0;
}

int lu_mod2_work_create(ZLVENV *env, int32_t nrows, int32_t nmarks, Gf2EliminationWork **out) {
  if (out == nullptr) return 1004;
  *out = nullptr;
  if (env == nullptr || nrows < 0 || nmarks < 0) return 1003;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 3, sizeof(Gf2EliminationWork), 1, sizeof(int32_t), int64_t(nrows) + 4, size_t(1),
                       int64_t(nmarks) + 1))
    return 1001;
  auto *block = static_cast<char *>(zlvsys_calloc(al(env), 1, bytes));
  if (block == nullptr) return 1001;
  auto *w = reinterpret_cast<Gf2EliminationWork *>(block);
  w->order = reinterpret_cast<int32_t *>(block + ((sizeof(Gf2EliminationWork) + 15) & ~size_t(15)));
  w->mark = reinterpret_cast<uint8_t *>(w->order + nrows + 4);
  w->nmarks = nmarks;
  w->nrows = nrows;
  int st = 0;
  w->heap = pheap_create(env, nrows > 0 ? nrows : 1, &st);
  if (w->heap == nullptr) {
    zlvsys_free(al(env), &w);
    return st != 0 ? st : 1001;
  }
  *out = w;
  return 0;
}

void lu_mod2_work_free(ZLVENV *env, Gf2EliminationWork **work) {
  if (*work == nullptr) return;
  pheap_free(env, &(*work)->heap);
  zlvsys_free(al(env), work);
}

// Works on either file, since rows and columns use the same kind of list and run arrays. A line
// may grow up to its successor's begin, or up to the capacity if it is last. Growing reallocates
// *file, so callers must keep slot indices, not pointers, across the call.
int lu_mod2_make_room(ZLVENV *env, int32_t *next, int32_t *prev, int32_t *first, int32_t *last, int64_t *begin,
                      int64_t *end, int32_t **file, int64_t *capacity, int32_t line, int64_t need, int64_t gap) {
  const int64_t len = end[line] - begin[line];
  const int32_t succ = next[line];
  if (succ >= 0 ? end[line] + need <= begin[succ] : end[line] + need <= *capacity) return 0;
  uint64_t work = 0;
  const int64_t tail = *last >= 0 ? end[*last] : 0;
  // A move without growth still leaves more than gap slots behind the line. With len 4, gap 3 and
  // need 1, 10 free slots at the end trigger growth, while 11 leave 11 - 3 - 4 = 4 after the move.
  if (*capacity - tail <= len + 2 * gap || *capacity - tail < len + gap + need) {
    // Doubling, and never less than the moved line with its gap and need.
    int64_t cap = 2 * *capacity + gap;
    if (cap < tail + gap + len + need) cap = tail + gap + len + need;
    if (cap > kMaxSlots) return 1001;
    uint64_t bytes = 0;
    if (!zlvsys_size_sum(&bytes, 1, sizeof(int32_t), cap)) return 1001;
    auto *f = static_cast<int32_t *>(zlvsys_realloc(al(env), *file, bytes));
    if (f == nullptr) return 1001;
    *file = f;
    *capacity = cap;
  }
  // The last line stays where it is: it gets here only when its free tail was shorter than need,
  // and then the growth above has already made the room.
  if (*last != line) {
    const int64_t at = tail + gap;
    std::memmove(*file + at, *file + begin[line], size_t(len) * sizeof(int32_t));
    unlink(next, prev, first, last, line);
    append(next, prev, first, last, line);
    begin[line] = at;
    end[line] = at + len;
    work += uint64_t(len);
  }
  detclock_charge(detmt_env_clock(env), work + 1);
  return 0;
}

// Entries found in both rows cancel and the rest of row p is copied in; the marks tell the two
// apart. With row p {2, 5, 7}, c = 2 and row h {2, 5, 9}, 2 and 5 vanish, 9 stays and the fill is
// (3 - 1) - 1 = 1 entry, giving {9, 7}. Row p must contain c, and the marks must be 0 on entry.
int lu_mod2_pivot(ZLVENV *env, Gf2EliminationWork *work, Gf2Matrix *m, PHeap *heap, uint8_t *parity, double *weight,
                  int32_t p, int32_t c) {
  uint8_t *mark = work->mark;
  uint64_t charge = 0;
  // Pivot row: c to the first slot of row p, mark the others, take p out of
  // every column list of the row.
  {
    const int64_t b = m->row_begin[p], e = m->row_end[p];
    for (int64_t t = b; t < e; ++t) {
      if (m->row_file[t] == c) {
        m->row_file[t] = m->row_file[b];
        m->row_file[b] = c;
        break;
      }
    }
    // p leaves column c's list as well, so the elimination loop does not add the row to itself,
    // and column lengths keep counting only rows not yet used as pivots.
    for (int64_t t = b; t < e; ++t) {
      const int32_t j = m->row_file[t];
      if (t > b) mark[j] = 1;
      drop_from_col(m, j, p, &charge);
    }
    charge += uint64_t(e - b);
  }
  const int64_t plen = row_len(m, p);
  // A negative weight counts as 0, so receiving a row never makes another row lighter.
  const double wp = weight != nullptr && weight[p] > 0 ? weight[p] : 0.0;
  // Elimination: every row still in column c's list receives row p.
  for (int64_t q = m->col_begin[c]; q < m->col_end[c]; ++q) {
    // Column c's list stays fixed during this loop, because c is never marked and is skipped in
    // row h. The files can be reallocated by the fill, hence the access through m by index.
    const int32_t h = m->col_file[q];
    const int64_t remaining = m->col_end[c] - q - 1;
    // Rewrite h: drop c, drop the columns both rows share.
    int64_t w = m->row_begin[h];
    int64_t shared = 0;
    for (int64_t t = m->row_begin[h]; t < m->row_end[h]; ++t) {
      const int32_t j = m->row_file[t];
      if (j == c) continue;
      if (mark[j] != 0) {
        mark[j] = 0;
        ++shared;
        drop_from_col(m, j, h, &charge);
        continue;
      }
      m->row_file[w++] = j;
    }
    charge += uint64_t(m->row_end[h] - m->row_begin[h]);
    m->row_end[h] = w;
    const int64_t fill = (plen - 1) - shared;
    // Room behind row h for the fill.
    if (fill > 0) {
      const int s = lu_mod2_make_room(env, m->row_next, m->row_prev, &m->first_row, &m->last_row, m->row_begin,
                                      m->row_end, &m->row_file, &m->row_file_capacity, h, fill, fill);
      if (s != 0) {
        // Restore the marks so the work record stays clean.
        for (int64_t t = m->row_begin[p] + 1; t < m->row_end[p]; ++t) mark[m->row_file[t]] = 0;
        return s;
      }
    }
    // Append the fill; re-mark the cancelled columns for the next row.
    for (int64_t t = m->row_begin[p] + 1; t < m->row_begin[p] + plen; ++t) {
      const int32_t j = m->row_file[t];
      // A mark still set means h lacks this column. A cleared one was cancelled above and is set
      // again, so the next row is compared with the full pattern of row p.
      if (mark[j] != 0) {
        m->row_file[m->row_end[h]++] = j;
        const int s = lu_mod2_make_room(env, m->col_next, m->col_prev, &m->first_col, &m->last_col, m->col_begin,
                                        m->col_end, &m->col_file, &m->col_file_capacity, j, 1, remaining);
        if (s != 0) {
          for (int64_t u = m->row_begin[p] + 1; u < m->row_end[p]; ++u) mark[m->row_file[u]] = 0;
          return s;
        }
        m->col_file[m->col_end[j]++] = h;
      } else {
        mark[j] = 1;
      }
    }
    charge += uint64_t(plen);
    // Parity, weight and the key.
    if (parity != nullptr) parity[h] ^= parity[p];
    if (weight != nullptr) weight[h] += wp;
    if (heap != nullptr && heap->positions[h] >= 0) pheap_rekey(heap, h, row_key(m, weight, h));
  }
  // Clear the marks.
  for (int64_t t = m->row_begin[p] + 1; t < m->row_end[p]; ++t) mark[m->row_file[t]] = 0;
  detclock_charge(detmt_env_clock(env), charge + uint64_t(plen));
  return 0;
}

namespace {

// Takes each row once, smallest key first, and pivots those that still have entries. A row emptied
// by earlier steps is recorded in order too; its parity then holds the combined right-hand side
// bit.
int eliminate(ZLVENV *env, Gf2Matrix *m, Gf2EliminationWork *work, uint8_t *parity, double *weight) {
  PHeap *heap = work->heap;
  dheap_clear(heap);
  // The pivot step reads a position of 0 or more as a row still waiting, so leftovers of an
  // earlier run must go.
  for (int32_t i = 0; i < m->nrows; ++i) heap->positions[i] = -1;
  for (int32_t i = 0; i < m->nrows; ++i) {
    const int s = pheap_insert(env, heap, i, row_key(m, weight, i));
    if (s != 0) {
      dheap_clear(heap);
      return s;
    }
  }
  int32_t taken = 0;
  uint64_t charge = uint64_t(m->nrows);
  int st = 0;
  while (heap->count > 0) {
    if ((st = callback_check_termination_mip(env)) != 0) break;
    const int32_t p = heap->items[0];
    pheap_remove(heap, p, 0.0);
    if (row_len(m, p) > 0) {
      int32_t c = -1;
      // The shortest column means the fewest rows to update, and ties keep the first one met. The
      // lengths leave out earlier pivot rows, which were dropped from the column lists.
      int64_t best = 2100000000;
      for (int64_t t = m->row_begin[p]; t < m->row_end[p]; ++t) {
        const int32_t j = m->row_file[t];
        if (col_len(m, j) < best) {
          best = col_len(m, j);
          c = j;
        }
      }
      charge += uint64_t(row_len(m, p));
      if ((st = lu_mod2_pivot(env, work, m, heap, parity, weight, p, c)) != 0) break;
    }
    work->order[taken++] = p;
  }
  // An interrupted run leaves order_count untouched, so it must not be read after a nonzero
  // status.
  if (st == 0) work->order_count = taken;
  dheap_clear(heap);
  detclock_charge(detmt_env_clock(env), charge);
  return st;
}

}  // namespace

int lu_mod2_eliminate_weighted(ZLVENV *env, Gf2Matrix *m, Gf2EliminationWork *work, uint8_t *parity,
                               double *weight) {
  if (env == nullptr || m == nullptr || work == nullptr) return 1004;
  if (work->nrows < m->nrows || work->nmarks < m->ncols) return 1003;
  return eliminate(env, m, work, parity, weight);
}

int lu_mod2_solve(ZLVENV *env, Gf2Matrix *m, uint8_t *rhs, uint8_t *x, int *inconsistent, int *unique) {
  if (inconsistent != nullptr) *inconsistent = 0;
  if (unique != nullptr) *unique = 0;
  if (env == nullptr || m == nullptr || rhs == nullptr || x == nullptr) return 1004;
  Gf2EliminationWork *work = nullptr;
  int st = lu_mod2_work_create(env, m->nrows, m->ncols, &work);
  if (st != 0) return st;
  // rhs goes in as the parity array, so each row addition is applied to it as well. Without
  // weights the row with the fewest entries goes first.
  st = eliminate(env, m, work, rhs, nullptr);
  if (st == 0) {
    std::memset(x, 0, size_t(m->ncols));
    int32_t pivots = 0;
    bool bad = false;
    uint64_t charge = 0;
    // Backwards, because the other columns of a pivot row are either free or pivots of rows taken
    // later, so their x is already known. For rows {0, 1} and {1} with rhs 1 and 1, row 1 is taken
    // first and turns row 0 into {0} with rhs 0; this loop then sets x[0] = 0 and x[1] = 1.
    for (int32_t k = work->order_count - 1; k >= 0; --k) {
      const int32_t i = work->order[k];
      const int64_t b = m->row_begin[i], e = m->row_end[i];
      if (e == b) {
        // No entries left but a 1 on the right reads 0 = 1; x is then only partly filled.
        if (rhs[i] != 0) {
          bad = true;
          break;
        }
        continue;
      }
      uint8_t v = rhs[i];
      for (int64_t t = b + 1; t < e; ++t) v ^= x[m->row_file[t]];
      x[m->row_file[b]] = v;
      ++pivots;
      charge += uint64_t(e - b);
    }
    detclock_charge(detmt_env_clock(env), charge);
    if (inconsistent != nullptr) *inconsistent = bad ? 1 : 0;
    if (unique != nullptr) *unique = !bad && pivots == m->ncols ? 1 : 0;
  }
  lu_mod2_work_free(env, &work);
  return st;
}
