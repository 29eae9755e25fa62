// Presolve matrix utilities (transposition, compaction, activities, added
// rows and columns, growth) and the state's shared services (work-array
// loan, column bounds).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zelvo/presolve/preadv_link.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preind_link.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_mip_link.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// A bound at or beyond this magnitude is infinite. Activities never sum such a bound; they count
// it in min_inf or max_inf, so act.min is a real lower limit of the row only while min_inf is 0,
// and act.max an upper limit only while max_inf is 0.
constexpr double kInf = 1e20;
constexpr double kDown = 0.9999999999999997;  // 1 - 3 * 2^-53
constexpr double kUp = 1.0000000000000002;    // 1 + 2^-52

using prework::clock_of;

// Bounds moved outward by a few units in the last place.
inline double out_lb(double l) { return l > 0 ? l * kDown : l * kUp; }
// The factor depends on the sign because the result must not fall below u: 5 is multiplied by kUp,
// while -5 is multiplied by kDown and moves slightly towards zero. A bound of 0 stays exactly 0
// either way, so binaries keep their lower bound.
inline double out_ub(double u) { return u > 0 ? u * kUp : u * kDown; }

// Adds a x_j over [l, u] to an activity; infinity tested on the raw
// bounds, a coefficient that is not positive counts as negative.
inline void add_contribution(RowActivity &act, double a, double l, double u) {
  // The smallest value of a x_j takes the lower bound when a is positive and the upper bound when
  // it is negative. With a = -2 and bounds [0, 3], min gains about -6 and max gains 0. With a = 2
  // and u = 1e20, min gains 2 l and max_inf goes up by one.
  const bool linf = l <= -kInf, uinf = u >= kInf;
  if (a > 0) {
    if (linf) ++act.min_inf; else act.min += a * out_lb(l);
    if (uinf) ++act.max_inf; else act.max += a * out_ub(u);
  } else {
    if (uinf) ++act.min_inf; else act.min += a * out_ub(u);
    if (linf) ++act.max_inf; else act.max += a * out_lb(l);
  }
}

// Resizes one array from old_cap to new_cap elements, of which the first used ones are in use. A
// null array is an optional one that the state does not hold: it stays null and counts as success,
// so callers can pass every array without testing it. On failure the caller's pointer is not
// changed.
template <class T>
int grow_array(ZLVENV *env, T **array, int64_t used, int64_t old_cap, int64_t new_cap) {
  if (*array == nullptr) return 0;
  if (new_cap < 0) return 1001;
  // The slots between used and old_cap may hold values of earlier use and are cleared here.
  // Nothing is written from old_cap to new_cap, so a caller that needs a value there has to store
  // it.
  for (int64_t k = used < 0 ? 0 : used; k < old_cap; ++k) (*array)[k] = T{};
  uint64_t bytes = 0;
  // The byte count goes through zlvsys_size_sum so that a product too large for the size is
  // reported as 1001 and never reaches the allocator. At least one element is requested even for a
  // capacity of 0.
  if (zlvsys_size_sum(&bytes, 1, sizeof(T), new_cap > 0 ? new_cap : 1) == 0) return 1001;
  T *p = static_cast<T *>(zlvsys_realloc(env->allocator, *array, size_t(bytes)));
  if (p == nullptr) return 1001;
  *array = p;
  return 0;
}

// The end of the names in use in a store (the offset after the furthest
// terminator). The kept end is trusted while the store and the line count
// are those it was taken at and no name has been written at it since (the
// byte there is kept 0); otherwise every name is scanned once.
int64_t names_end(char *const *names, char *store, int64_t size, int32_t lines, PresolveNameEnd *kept) {
  if (kept->store == store && kept->lines == lines && kept->end <= size &&
      (kept->end == size || store[kept->end] == '\0'))
    return kept->end;
  // The names need not lie in index order, so the furthest end over all of them is taken and null
  // names are skipped. With "x1" at offset 0 and "abc" at offset 3 the result is 3 + 3 + 1 = 7,
  // the first byte free for a new name.
  int64_t end = 0;
  for (int32_t j = 0; j < lines; ++j)
    if (names[j] != nullptr)
      end = std::max<int64_t>(end, names[j] - store + int64_t(std::strlen(names[j])) + 1);
  return end;
}

// Records the end so that the next names_end call can skip the scan. The zero byte put at the end
// is the witness: a name written there by other code makes it nonzero and forces a new scan. When
// the store is exactly full there is no such byte, and names_end accepts end == size instead.
void keep_names_end(char *store, int64_t size, int32_t lines, int64_t end, PresolveNameEnd *kept) {
  if (end < size) store[end] = '\0';
  kept->store = store;
  kept->lines = lines;
  kept->end = end;
}

}  // namespace

// This and the three functions after it give other source files access to grow_array, which is
// local to this one. The arguments after the array are the elements in use, the old capacity and
// the new capacity.
int preutil_grow_i64(ZLVENV *env, int64_t **a, int64_t used, int64_t o, int64_t n) {
  return grow_array(env, a, used, o, n);
}
int preutil_grow_f64(ZLVENV *env, double **a, int64_t used, int64_t o, int64_t n) {
  return grow_array(env, a, used, o, n);
}
int preutil_grow_i32(ZLVENV *env, int32_t **a, int64_t used, int64_t o, int64_t n) {
  return grow_array(env, a, used, o, n);
}
int preutil_grow_byte(ZLVENV *env, char **a, int64_t used, int64_t o, int64_t n) {
  return grow_array(env, a, used, o, n);
}

// Builds the row-wise copy of a column-wise matrix. row_counts must be at least the number of
// entries kept for each row, since it alone decides the room: counts 2, 0, 1 give starts 0, 2, 2
// and row_start[3] = 3. Columns are visited in ascending order, so each row ends up sorted by
// column. row_value may be null when only the pattern is wanted.
void preutil_transpose(int32_t m, int32_t n, const int32_t *row_counts, const int64_t *col_start,
                       const int64_t *col_end, const int32_t *col_rowidx, double tolerance,
                       const double *col_value, int64_t *row_start, int64_t *row_end,
                       int32_t *row_colidx, double *row_value, DetClock *clock) {
  int64_t pos = 0;
  for (int32_t i = 0; i < m; ++i) {
    row_start[i] = row_end[i] = pos;
    pos += row_counts[i] > 0 ? row_counts[i] : 0;
  }
  row_start[m] = pos;
  uint64_t work = uint64_t(m);
  for (int32_t j = 0; j < n; ++j) {
    for (int64_t k = col_start[j]; k < col_end[j]; ++k) {
      const int32_t i = col_rowidx[k];
      // A row with no positive count was given no room above, so storing its entry would overwrite
      // the next row.
      if (row_counts[i] <= 0) continue;
      // A tolerance of 0 or less keeps every entry and does not read col_value here. The negated
      // comparison also drops a NaN coefficient.
      if (tolerance > 0 && !(std::fabs(col_value[k]) > tolerance)) continue;
      const int64_t p = row_end[i]++;
      row_colidx[p] = j;
      if (row_value != nullptr) row_value[p] = col_value[k];
    }
    work += 2 * uint64_t(col_end[j] - col_start[j]);
  }
  detclock_charge(clock, work);
}

// Squeezes the entries of removed or empty columns out of one row, in place and in order. Three
// entries at 10 to 12 whose middle column is gone leave row_end at 12 and a count of 2. The
// column-wise copy and the row's activity are not touched. The result is the old length, for the
// caller to charge as work.
uint64_t preutil_compact_row(PresolveState *ps, int32_t i) {
  int64_t w = ps->row_start[i];
  const int64_t e = ps->row_end[i];
  for (int64_t k = w; k < e; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] <= 0) continue;
    ps->row_colidx[w] = j;
    ps->row_value[w] = ps->row_value[k];
    ++w;
  }
  ps->row_end[i] = w;
  ps->row_count[i] = int32_t(w - ps->row_start[i]);
  return uint64_t(e - ps->row_start[i]);
}

// Only rows that still have entries are considered, because the column-wise copy may keep entries
// of removed rows. A column without a live row gives 0.
double preutil_column_max_coef(const PresolveState *ps, int32_t j) {
  double m = 0;
  for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k)
    if (ps->row_count[ps->col_rowidx[k]] > 0) m = std::fmax(m, std::fabs(ps->col_value[k]));
  return m;
}

// Empties the dead rows, squeezes removed columns out of the others and recounts col_count0 from
// what is left. Only the row-wise copy is compacted; col_start, col_end and the column entries
// stay as they were. The result is the number of entries read, which the caller may charge.
uint64_t preutil_drop_dead_row_entries(PresolveState *ps) {
  const int32_t m = ps->nrows, n = ps->ncols;
  uint64_t work = 0;
  // A negative col_count0 marks a column as removed and has to survive the recount, so only the
  // other counts restart from 0.
  for (int32_t j = 0; j < n; ++j)
    if (ps->col_count0[j] >= 0) ps->col_count0[j] = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (ps->row_count[i] < 1) {
      ps->row_end[i] = ps->row_start[i];
      continue;
    }
    int64_t w = ps->row_start[i];
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t c = ps->row_colidx[k];
      // The test is for below zero, unlike the one in preutil_compact_row: the counts were just
      // reset, so a live column stands at 0 until its first entry is met, and a test for <= 0
      // would drop everything.
      if (ps->col_count0[c] < 0) continue;
      ps->row_colidx[w] = c;
      ps->row_value[w] = ps->row_value[k];
      ++w;
      ++ps->col_count0[c];
    }
    work += uint64_t(ps->row_end[i] - ps->row_start[i]);
    ps->row_end[i] = w;
    ps->row_count[i] = int32_t(w - ps->row_start[i]);
  }
  return work;
}

// Gives the list of changed columns or rows that the tracking mode selects, and its length. A
// result of -1 with a null list means that there is no usable list and the caller has to visit
// every line; 0 means that nothing changed.
int32_t preutil_changed_lines(const PresolveState *ps, bool columns, const int32_t **list) {
  const PresolveChangeLists &c = ps->changes;
  *list = nullptr;
  if (c.track_mode != 1 && c.track_mode != 2) return -1;
  const bool one = c.track_mode == 1;
  const int32_t *l = columns ? (one ? c.cols1_list : c.cols2_list) : (one ? c.rows1_list : c.rows2_list);
  const int32_t len = columns ? (one ? c.cols1_pass_len : c.cols2_pass_len)
                              : (one ? c.rows1_pass_len : c.rows2_pass_len);
  // A list as long as the problem saves nothing over a full scan: with 10 columns, 4 listed ones
  // return 4, but 10 listed ones return -1.
  if (l == nullptr || len >= (columns ? ps->ncols : ps->nrows)) return -1;
  *list = l;
  return len;
}

// Rebuilds the column-wise copy from the row-wise one by counting, placing and filling. The rows
// are the only source: entries are taken as they stand, without a look at col_count0, and
// col_count0 is not updated. Rows are read in ascending order, so each column comes out sorted by
// row.
void preutil_rebuild_columns(PresolveState *ps, DetClock *clock) {
  const int32_t m = ps->nrows, n = ps->ncols;
  // Dead rows are emptied first, otherwise their old entries would be counted and come back into
  // the columns.
  for (int32_t i = 0; i < m; ++i)
    if (ps->row_count[i] <= 0) ps->row_end[i] = ps->row_start[i];
  for (int32_t j = 0; j < n; ++j) ps->col_count[j] = 0;
  for (int32_t i = 0; i < m; ++i)
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) ++ps->col_count[ps->row_colidx[k]];
  int64_t pos = 0;
  for (int32_t j = 0; j < n; ++j) {
    ps->col_start[j] = ps->col_end[j] = pos;
    pos += ps->col_count[j];
  }
  ps->col_start[n] = pos;
  uint64_t work = 0;
  for (int32_t i = 0; i < m; ++i) {
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int64_t p = ps->col_end[ps->row_colidx[k]]++;
      ps->col_rowidx[p] = i;
      ps->col_value[p] = ps->row_value[k];
    }
    work += 3 * uint64_t(ps->row_end[i] - ps->row_start[i]);
  }
  detclock_charge(clock, work + 2 * uint64_t(m) + 2 * uint64_t(n));
}

// Cleans both copies of the matrix in one go: drops entries of removed or empty columns and
// coefficients of at most 1e-13, recomputes the activities and the non-continuous counts of the
// live rows, rebuilds the columns from the rows and then the rows from the columns. The only
// failure is the allocation, which comes before any change to the state.
int preutil_compact_rows(ZLVENV *env, PresolveState *ps) {
  DetClock *clock = clock_of(env);
  const int32_t m = ps->nrows, n = ps->ncols;
  int32_t *counts = load_alloc<int32_t>(env->allocator, m, false);
  if (counts == nullptr) return 1001;
  for (int32_t j = 0; j < n; ++j) ps->col_count[j] = 0;
  uint64_t work = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (ps->row_count[i] < 1) {
      ps->row_end[i] = ps->row_start[i];
      continue;
    }
    RowActivity act = {0, 0, 0, 0};
    int64_t w = ps->row_start[i];
    int32_t nonc = 0;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t j = ps->row_colidx[k];
      const double a = ps->row_value[k];
      if (ps->col_count0[j] <= 0 || !(std::fabs(a) > 1e-13)) continue;
      ps->row_colidx[w] = j;
      ps->row_value[w] = a;
      ++w;
      ++ps->col_count[j];
      if (ps->ctype != nullptr && ps->ctype[j] != 'C' && ps->ctype[j] != 'c') ++nonc;
      // Rounded first, then tested for infinity.
      const double l = out_lb(ps->lb[j]), u = out_ub(ps->ub[j]);
      // Testing after the rounding makes this slightly wider than add_contribution: a finite bound
      // just inside 1e20 that rounds up to it is counted as infinite here, but summed there.
      const bool linf = l <= -kInf, uinf = u >= kInf;
      if (a > 0) {
        if (linf) ++act.min_inf; else act.min += a * l;
        if (uinf) ++act.max_inf; else act.max += u * a;
      } else {
        if (uinf) ++act.min_inf; else act.min += a * u;
        if (linf) ++act.max_inf; else act.max += a * l;
      }
    }
    work += uint64_t(ps->row_end[i] - ps->row_start[i]);
    ps->row_count[i] = int32_t(w - ps->row_start[i]);
    if (ps->row_int_count != nullptr) ps->row_int_count[i] = nonc;
    ps->row_end[i] = w;
    ps->activity[i] = act;
  }
  // col_end starts at the beginning of each column and serves as its write position, so after the
  // fill it stands at the column's end.
  int64_t pos = 0;
  for (int32_t j = 0; j < n; ++j) {
    ps->col_start[j] = pos;
    ps->col_end[j] = pos;
    pos += ps->col_count[j];
  }
  ps->col_start[n] = pos;
  for (int32_t i = 0; i < m; ++i) {
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t j = ps->row_colidx[k];
      const int64_t p = ps->col_end[j]++;
      ps->col_rowidx[p] = i;
      ps->col_value[p] = ps->row_value[k];
    }
    counts[i] = ps->row_count[i] > 0 ? ps->row_count[i] : 0;
  }
  // Columns still in the problem take their new count in col_count0, which may now be 0; a
  // negative mark of a removed column is kept.
  for (int32_t j = 0; j < n; ++j) {
    ps->col_start[j] = ps->col_end[j] - ps->col_count[j];
    if (ps->col_count0[j] >= 0) ps->col_count0[j] = ps->col_count[j];
  }
  // Transposing back closes the gaps between the rows and sorts each row by column index. The row
  // arrays can be overwritten because everything is read from the column arrays just filled;
  // counts is a separate copy with negative row counts raised to 0.
  preutil_transpose(m, n, counts, ps->col_start, ps->col_end, ps->col_rowidx, 1e-13,
                    ps->col_value, ps->row_start, ps->row_end, ps->row_colidx, ps->row_value,
                    clock);
  zlvsys_free(env->allocator, &counts);
  detclock_charge(clock, 3 * work + uint64_t(n) + uint64_t(m));
  return 0;
}

// Recomputes the activities of all rows from the column-wise copy and the current bounds, instead
// of updating them. Rows without entries end with zeros. The column copy has to be up to date when
// this is called.
void preutil_row_activities(PresolveState *ps, DetClock *clock) {
  for (int32_t i = 0; i < ps->nrows; ++i) ps->activity[i] = RowActivity{0, 0, 0, 0};
  uint64_t work = 0;
  for (int32_t j = 0; j < ps->ncols; ++j) {
    if (ps->col_count0[j] <= 0) continue;
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
      const int32_t i = ps->col_rowidx[k];
      if (ps->row_count[i] > 0) add_contribution(ps->activity[i], ps->col_value[k], ps->lb[j], ps->ub[j]);
    }
    work += 2 * uint64_t(ps->col_end[j] - ps->col_start[j]);
  }
  detclock_charge(clock, work + uint64_t(ps->nrows));
}

void preutil_problem_activities(const ZLVLP *lp, const double *lb, const double *ub,
                                double *max_act, double *min_act, int32_t *max_inf,
                                int32_t *min_inf, DetClock *clock) {
  const LpData *d = lp->lpdata;
  for (int32_t i = 0; i < d->rows; ++i) {
    max_act[i] = min_act[i] = 0;
    max_inf[i] = min_inf[i] = 0;
  }
  // The larger of the two column counts is used, so lb and ub must hold that many elements.
  const int32_t n = d->wcols > d->cols ? d->wcols : d->cols;
  uint64_t work = 0;
  for (int32_t j = 0; j < n; ++j) {
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) {
      const int32_t i = d->matind[k];
      RowActivity act = {min_act[i], max_act[i], min_inf[i], max_inf[i]};
      add_contribution(act, d->matval[k], lb[j], ub[j]);
      min_act[i] = act.min;
      max_act[i] = act.max;
      min_inf[i] = act.min_inf;
      max_inf[i] = act.max_inf;
    }
    work += 2 * uint64_t(d->matcnt[j]);
  }
  detclock_charge(clock, work + uint64_t(d->rows));
}

// While the array is on loan ps->work is null, so nothing is freed here, but the capacity still
// becomes 0. That ends the state's claim, and preutil_return_work then frees the array when it
// comes back.
void preutil_release_work(ZLVENV *env, PresolveState *ps) {
  if (ps->work != nullptr) zlvsys_free(env->allocator, &ps->work);
  ps->work_cap = 0;
}

int preutil_alloc_work(ZLVENV *env, PresolveState *ps) {
  // One array serves both row and column passes, hence the larger capacity. The minimum of 1 gives
  // even an empty state a real array.
  int32_t cap = ps->row_capacity > ps->col_capacity ? ps->row_capacity : ps->col_capacity;
  if (cap < 1) cap = 1;
  ps->work = load_alloc<int32_t>(env->allocator, cap);
  if (ps->work == nullptr) return 1001;
  ps->work_cap = cap;
  return 0;
}

// Lends the state's work array to a pass, which hands it back through preutil_return_work. The
// contents are whatever the last user left, so a borrower has to set what it reads.
int preutil_borrow_work(ZLVENV *env, PresolveState *ps, int32_t **out) {
  *out = nullptr;
  const int32_t want = ps->row_capacity > ps->col_capacity ? ps->row_capacity : ps->col_capacity;
  if (ps->work_cap < want) {
    // Below the need, or on loan (negative): a fresh array replaces it.
    if (ps->work_cap >= 0) preutil_release_work(env, ps);
    ps->work = nullptr;
    ps->work_cap = 0;
    int s = preutil_alloc_work(env, ps);
    if (s != 0) return s;
  }
  *out = ps->work;
  ps->work = nullptr;
  // The complement marks the loan and keeps the size: 100 becomes -101, and a second complement
  // gives 100 again. Unlike a plain minus sign it also makes 0 negative.
  ps->work_cap = ~ps->work_cap;
  return 0;
}

void preutil_return_work(ZLVENV *env, PresolveState *ps, int32_t **array) {
  if (*array == nullptr) return;
  if (ps->work_cap >= 0) {
    // The array was released while lent (the state grew): the returned one
    // is too small for the state now and is freed.
    zlvsys_free(env->allocator, array);
    return;
  }
  ps->work = *array;
  ps->work_cap = ~ps->work_cap;
  *array = nullptr;
}

// Appends n indicator entries with the same sense, value and right-hand side, creating the set on
// first use. The count is raised only at the very end, so after any failure the set still shows
// its old entries.
int preutil_append_indicators(ZLVENV *env, PresolveState *ps, int32_t n, char sense,
                              int32_t value, double rhs) {
  if (n < 0) return 1003;
  auto *set = static_cast<IndicatorSet *>(ps->ind_copy);
  if (set == nullptr) {
    const int s = preind_link->mipivar_create(env, n, &set);
    if (s != 0) return s;
    ps->ind_copy = set;
  }
  const int32_t c = set->count;
  // Written as a subtraction so that c + n cannot overflow 32 bits before the limit is tested.
  if (2100000000 - n < c) return 1810;
  const int64_t need = int64_t(c) + n;
  // Growth is to the exact need: 5 entries plus 3 in a set of capacity 6 give capacity 8. The
  // capacity is stored only after all arrays have grown, so a partial failure leaves it at a size
  // that every array still has.
  if (need > set->capacity) {
    const int64_t old = set->capacity;
    int s = preutil_grow_byte(env, &set->sense, c, old, need);
    if (s == 0) s = preutil_grow_f64(env, &set->rhs, c, old, need);
    if (s == 0) s = preutil_grow_i32(env, &set->indcol, c, old, need);
    if (s == 0) s = preutil_grow_i32(env, &set->lincol, c, old, need);
    if (s == 0) s = preutil_grow_i32(env, &set->bigmrow, c, old, need);
    if (s == 0) s = preutil_grow_i32(env, &set->state, c, old, need);
    if (s == 0) s = preutil_grow_i32(env, &set->settled, c, old, need);
    if (s == 0) s = preutil_grow_f64(env, &set->scale, c, old, need);
    if (s != 0) return 1001;
    set->capacity = int32_t(need);
  }
  // The caller names the bound column of each new entry; they start active
  // at 1 with no linked row.
  for (int64_t t = c; t < need; ++t) {
    set->sense[t] = sense;
    set->rhs[t] = rhs;
    set->indcol[t] = value;
    set->lincol[t] = -1;
    set->bigmrow[t] = -1;
    set->state[t] = 1;
    if (set->settled != nullptr) set->settled[t] = 0;
    if (set->scale != nullptr) set->scale[t] = 1.0;
  }
  if (set->names != nullptr) {
    const int s = nameset_add(env->allocator, set->names, n, nullptr);
    if (s != 0) {
      // When the names cannot be extended they are dropped for the whole set, so that names and
      // entries never differ in number.
      nameset_free(env->allocator, &set->names);
      return s;
    }
  }
  int s = 0;
  if (set->byind_beg != nullptr || set->byind_pos != nullptr)
    s = preind_link->mipivar_bucketindex2_reserve(env, set, int32_t(need), ps->col_capacity);
  if (s == 0 && (set->bylin_beg != nullptr || set->bylin_pos != nullptr))
    s = preind_link->mipivar_bucketindex_reserve(env, set, int32_t(need), ps->col_capacity);
  if (s != 0) return s;
  set->count = int32_t(need);
  return 0;
}

// Makes room for n more entries behind the last one in both copies of the matrix. The ends are
// read from the last column and the last row, and the further one counts: ends 90 and 100 with n =
// 20 need 120. The old capacity is passed as the part in use, so no stored entry is cleared.
int preutil_grow_matrix(ZLVENV *env, PresolveState *ps, int64_t n) {
  int64_t end = 0;
  if (ps->ncols > 0 && ps->col_end[ps->ncols - 1] > 0) end = ps->col_end[ps->ncols - 1];
  if (ps->nrows > 0 && ps->row_end[ps->nrows - 1] > end) end = ps->row_end[ps->nrows - 1];
  if (n < 0 || end > INT64_MAX - n) return 1001;
  const int64_t need = end + n;
  if (need <= ps->nnz_capacity) return 0;
  const int64_t old = ps->nnz_capacity;
  int s = preutil_grow_i32(env, &ps->col_rowidx, old, old, need);
  if (s == 0) s = preutil_grow_f64(env, &ps->col_value, old, old, need);
  if (s == 0) s = preutil_grow_i32(env, &ps->row_colidx, old, old, need);
  if (s == 0) s = preutil_grow_f64(env, &ps->row_value, old, old, need);
  if (s != 0) return s;
  ps->nnz_capacity = need;
  return 0;
}

int presolve_grow_columns(ZLVENV *env, PresolveState *ps, int32_t n) {
  if (ps->benders_part != nullptr) return 2004;
  Allocator *a = env->allocator;
  // The orbits describe the old set of columns and are dropped before the capacity is looked at,
  // so even a call that needs no growth frees them.
  if (ps->col_orbit != nullptr) zlvsys_free(a, &ps->col_orbit);
  if (ps->row_orbit != nullptr) zlvsys_free(a, &ps->row_orbit);
  if (n < 0 || 2147483647 - ps->ncols < n) return 1012;
  const int64_t c = int64_t(ps->ncols) + n;
  if (c <= ps->col_capacity) return 0;
  // The new capacity leaves spare room to make repeated additions cheap. With 100 rows and 40
  // original columns, a need of 60 gives 90, a need of 120 gives 140 and a need of 200 gives 200.
  // The result is never below c.
  int64_t h = int64_t(ps->nrows) / 2 + ps->orig_ncols;
  if (c > h) h = c > int64_t(ps->nrows) + ps->orig_ncols ? c : int64_t(ps->nrows) + ps->orig_ncols;
  if (h > 2147483647) h = 2147483647;
  const int64_t used = ps->ncols, old = ps->col_capacity;
  int s = 0;
  if (ps->agg_forest != nullptr) s = preutil_mip_link->mipdbagg_reserve(env, ps->agg_forest, int32_t(h));
  // Start arrays hold one element more than there are columns, for the end of the last one, so all
  // three sizes are one larger.
  if (s == 0) s = preutil_grow_i64(env, &ps->col_start, used + 1, old + 1, h + 1);
  if (s == 0) s = preutil_grow_i32(env, &ps->col_count, used, old, h);
  if (s == 0) s = preutil_grow_f64(env, &ps->lb, used, old, h);
  if (s == 0) s = preutil_grow_f64(env, &ps->ub, used, old, h);
  if (s == 0) s = preutil_grow_f64(env, &ps->obj, used, old, h);
  if (s == 0) s = preutil_grow_i64(env, &ps->q_start, used + 1, old + 1, h + 1);
  if (s == 0) s = preutil_grow_i32(env, &ps->q_count, used, old, h);
  if (s == 0) s = preutil_grow_f64(env, &ps->q_diag, used, old, h);
  if (s == 0) s = preutil_grow_byte(env, &ps->ctype, used, old, h);
  if (s == 0) s = preutil_grow_i32(env, &ps->col_code, used, old, h);
  if (s == 0) s = preutil_grow_i64(env, &ps->col_end, used, old, h);
  if (s == 0) s = preutil_grow_i32(env, &ps->col_count0, used, old, h);
  if (s == 0) s = preutil_grow_i32(env, &ps->col_lock, used, old, h);
  PresolveChangeLists &cl = ps->changes;
  if (s == 0) s = grow_array(env, &cl.cols1_flag, used, old, h);
  if (s == 0) s = grow_array(env, &cl.cols2_flag, used, old, h);
  if (s == 0) s = preutil_grow_i32(env, &cl.cols1_list, used, old, h);
  if (s == 0) s = preutil_grow_i32(env, &cl.cols2_list, used, old, h);
  // The indicator copy's prefix arrays (two entries beyond their columns)
  // grow from the room they hold, which need not be the column capacity:
  // clearing up to a capacity they never had would write past them.
  if (auto *set = static_cast<IndicatorSet *>(ps->ind_copy); s == 0 && set != nullptr) {
    if (set->byind_beg != nullptr && set->byind_room < h) {
      const int64_t r = set->byind_room;
      s = preutil_grow_i32(env, &set->byind_beg, std::min<int64_t>(set->byind_cols, r) + 2, r + 2, h + 2);
      if (s == 0) set->byind_room = int32_t(h);
    }
    if (s == 0 && set->bylin_beg != nullptr && set->bylin_room < h) {
      const int64_t r = set->bylin_room;
      s = preutil_grow_i32(env, &set->bylin_beg, std::min<int64_t>(used, r) + 2, r + 2, h + 2);
      if (s == 0) set->bylin_room = int32_t(h);
    }
  }
  if (s != 0) return s;
  // A lent array is no longer the state's; it is freed when it comes back.
  if (h > ps->row_capacity) preutil_release_work(env, ps);
  s = preutil_grow_f64(env, &ps->fixed_values, used, old, h);
  if (s == 0 && ps->fixed_values != nullptr)
    for (int64_t j = used; j < h; ++j) ps->fixed_values[j] = 1e75;
  if (s == 0) s = preutil_grow_f64(env, &ps->agg_growth, used, old, h);
  if (s == 0 && ps->agg_growth != nullptr)
    for (int64_t j = used; j < h; ++j) ps->agg_growth[j] = 1.0;
  if (s == 0 && ps->col_names != nullptr) {
    s = grow_array(env, &ps->col_names, used, old, h);
    if (s == 0) {
      const int64_t in_use = names_end(ps->col_names, ps->col_name_store, ps->col_name_store_size,
                                       int32_t(used), &ps->col_name_end);
      // Each unused column slot gets 19 bytes, the size preutil_add_columns asks for before it
      // writes a default name.
      const int64_t need = in_use + 19 * (h - used);
      if (need > ps->col_name_store_size) {
        char *old_store = ps->col_name_store;
        char *ns = static_cast<char *>(zlvsys_realloc(a, old_store, size_t(need)));
        if (ns == nullptr) return 1001;
        // The names are pointers into the store, which may have moved, so each is set to the same
        // offset in the new block.
        for (int64_t j = 0; j < used; ++j)
          if (ps->col_names[j] != nullptr) ps->col_names[j] = ns + (ps->col_names[j] - old_store);
        ps->col_name_store = ns;
        ps->col_name_store_size = need;
      }
      keep_names_end(ps->col_name_store, ps->col_name_store_size, int32_t(used), in_use, &ps->col_name_end);
    }
  }
  if (s == 0 && ps->strengthened != nullptr)
    s = grow_array(env, reinterpret_cast<char **>(&ps->strengthened), used, old, h);
  if (s != 0) return s;
  if (ps->crush_map != nullptr) zlvsys_free(a, &ps->crush_map);
  if (ps->uncrush_col_map != nullptr) zlvsys_free(a, &ps->uncrush_col_map);
  // Stored last, so that after a failure the state still reports the old capacity, which every
  // array has at least.
  ps->col_capacity = int32_t(h);
  return 0;
}

// Appends n empty columns that share type, cost and bounds; the caller adds their entries
// afterwards. Pointers into the state's column arrays taken before the call may be stale after it,
// since growth can move the arrays.
int preutil_add_columns(ZLVENV *env, PresolveState *ps, int32_t n, char type, double obj,
                        double lb, double ub) {
  if (n < 0) return 0;
  // The growth refuses a state with a Benders partition even for no column.
  int s = presolve_grow_columns(env, ps, n);
  if (s != 0 || n == 0) return s;
  const int32_t first = ps->ncols;
  const int64_t end = first > 0 ? ps->col_end[first - 1] : 0;
  int64_t name_at = 0;
  if (ps->col_names != nullptr)
    name_at = names_end(ps->col_names, ps->col_name_store, ps->col_name_store_size, first, &ps->col_name_end);
  for (int32_t j = first; j < first + n; ++j) {
    ps->col_start[j] = ps->col_end[j] = end;
    ps->obj[j] = obj;
    ps->lb[j] = lb;
    ps->ub[j] = ub;
    ps->col_count[j] = 0;
    ps->col_count0[j] = 0;
    ps->col_code[j] = 0;
    if (ps->ctype != nullptr) ps->ctype[j] = type;
    if (ps->col_lock != nullptr) ps->col_lock[j] = 0;
    if (ps->strengthened != nullptr) ps->strengthened[j] = 0;
    if (ps->fixed_values != nullptr) ps->fixed_values[j] = 1e75;
    if (ps->agg_growth != nullptr) ps->agg_growth[j] = 1.0;
    if (ps->changes.cols1_flag != nullptr) ps->changes.cols1_flag[j] = 0;
    if (ps->changes.cols2_flag != nullptr) ps->changes.cols2_flag[j] = 0;
    if (ps->q_start != nullptr) {
      // A new column has no quadratic entries, so its end repeats its start, and the next column
      // finds its own start already set.
      ps->q_start[j + 1] = ps->q_start[j];
      ps->q_count[j] = 0;
    }
    if (ps->q_diag != nullptr) ps->q_diag[j] = 0;
    if (ps->col_names != nullptr && name_at + 19 <= ps->col_name_store_size) {
      // Names count from 1, so column index 7 becomes "x8". The longest, "x2147483647", takes 12
      // bytes with its terminator and is never cut.
      const int w = std::snprintf(ps->col_name_store + name_at, 19, "x%lld",
                                  static_cast<long long>(j) + 1);
      ps->col_names[j] = ps->col_name_store + name_at;
      name_at += w + 1;
    }
  }
  ps->col_start[first + n] = end;
  if (ps->col_names != nullptr)
    keep_names_end(ps->col_name_store, ps->col_name_store_size, first + n, name_at, &ps->col_name_end);
  ps->ncols += n;
  ps->cols_added += n;
  if (ps->agg_forest != nullptr) s = preutil_mip_link->mipdbagg_extend(env, ps->agg_forest, n);
  // The lattice table covers the new columns with their type's default.
  if (s == 0 && ps->var_lattice != nullptr) {
    s = preadv_link->mipvargcd_ensure(env, ps->var_lattice, ps->ncols);
    for (int32_t j = first; s == 0 && j < first + n; ++j)
      preutil_mip_link->mipvargcd_set_default(ps->var_lattice, j, type);
  }
  detclock_charge(clock_of(env), 4 * uint64_t(n));
  return s;
}

// Appends n empty rows with the same sense and right-hand side. Unlike the columns, the row arrays
// grow to exactly the number needed, so adding many rows in one call is cheaper than one at a
// time.
int preutil_add_rows(ZLVENV *env, PresolveState *ps, int32_t n, char sense, double rhs) {
  if (n <= 0) return 0;
  // A row count past 2147483647 would wrap the 32-bit capacity and sizes.
  if (2147483647 - ps->nrows < n) return 1012;
  const int32_t m = ps->nrows, need = ps->nrows + n;
  if (ps->row_capacity < need) {
    const int64_t old = ps->row_capacity;
    int s = preutil_grow_byte(env, &ps->sense, m, old, need);
    if (s == 0) s = preutil_grow_f64(env, &ps->rhs, m, old, need);
    if (s == 0) s = preutil_grow_i32(env, &ps->row_code, m, old, need);
    if (s == 0) s = preutil_grow_i64(env, &ps->row_start, m + 1, old + 1, int64_t(need) + 1);
    if (s == 0) s = preutil_grow_i64(env, &ps->row_end, m, old, need);
    if (s == 0) s = preutil_grow_i32(env, &ps->row_count, m, old, need);
    if (s == 0) {
      RowActivity *act = static_cast<RowActivity *>(
          zlvsys_realloc(env->allocator, ps->activity, size_t(need) * sizeof(RowActivity)));
      if (act == nullptr) {
        s = 1001;
      } else {
        // The activities keep their own element count, which need not equal the row capacity, so
        // clearing starts there.
        for (int32_t i = ps->activity_count; i < need; ++i) act[i] = RowActivity{0, 0, 0, 0};
        ps->activity = act;
        ps->activity_count = need;
      }
    }
    if (s == 0) s = preutil_grow_i32(env, &ps->row_int_count, m, old, need);
    if (s == 0) s = grow_array(env, &ps->changes.rows1_flag, m, old, need);
    if (s == 0) s = grow_array(env, &ps->changes.rows2_flag, m, old, need);
    if (s == 0) s = preutil_grow_i32(env, &ps->changes.rows1_list, m, old, need);
    if (s == 0) s = preutil_grow_i32(env, &ps->changes.rows2_list, m, old, need);
    if (s == 0) s = preutil_grow_f64(env, &ps->dual_row_lb, m, old, need);
    if (s == 0) s = preutil_grow_f64(env, &ps->dual_row_ub, m, old, need);
    if (s == 0 && ps->row_names != nullptr) {
      s = grow_array(env, &ps->row_names, m, old, need);
      const int64_t in_use =
          s == 0 ? names_end(ps->row_names, ps->row_name_store, ps->row_name_store_size, m, &ps->row_name_end) : 0;
      const int64_t bytes = in_use + 19 * (int64_t(need) - old);
      if (s == 0 && bytes > ps->row_name_store_size) {
        char *old_store = ps->row_name_store;
        char *ns = static_cast<char *>(zlvsys_realloc(env->allocator, old_store, size_t(bytes)));
        if (ns == nullptr) {
          s = 1001;
        } else {
          for (int32_t i = 0; i < m; ++i)
            if (ps->row_names[i] != nullptr) ps->row_names[i] = ns + (ps->row_names[i] - old_store);
          ps->row_name_store = ns;
          ps->row_name_store_size = bytes;
        }
      }
      if (s == 0) keep_names_end(ps->row_name_store, ps->row_name_store_size, m, in_use, &ps->row_name_end);
    }
    if (s != 0) return s;
    // Released whatever the column capacity is; the next borrower gets an array sized for the new
    // state.
    preutil_release_work(env, ps);
    ps->row_capacity = need;
  }
  const int64_t end = m > 0 ? ps->row_end[m - 1] : 0;
  int64_t name_at = 0;
  if (ps->row_names != nullptr)
    name_at = names_end(ps->row_names, ps->row_name_store, ps->row_name_store_size, m, &ps->row_name_end);
  for (int32_t i = m; i < need; ++i) {
    ps->row_start[i] = ps->row_end[i] = end;
    ps->rhs[i] = rhs;
    ps->sense[i] = sense;
    ps->row_count[i] = 0;
    ps->row_code[i] = 0;
    if (ps->row_int_count != nullptr) ps->row_int_count[i] = 0;
    // Infinite limits leave the dual value of a new row unrestricted.
    if (ps->dual_row_lb != nullptr) ps->dual_row_lb[i] = -kInf;
    if (ps->dual_row_ub != nullptr) ps->dual_row_ub[i] = kInf;
    if (ps->changes.rows1_flag != nullptr) ps->changes.rows1_flag[i] = 0;
    if (ps->changes.rows2_flag != nullptr) ps->changes.rows2_flag[i] = 0;
    if (ps->row_names != nullptr && name_at + 19 <= ps->row_name_store_size) {
      const int w = std::snprintf(ps->row_name_store + name_at, 19, "c%lld",
                                  static_cast<long long>(i) + 1);
      ps->row_names[i] = ps->row_name_store + name_at;
      name_at += w + 1;
    }
  }
  // Closes the start array: the new rows are all empty, so the end of the last one is also where
  // the first began.
  ps->row_start[need] = end;
  if (ps->row_names != nullptr)
    keep_names_end(ps->row_name_store, ps->row_name_store_size, need, name_at, &ps->row_name_end);
  ps->nrows = need;
  ps->rows_added += n;
  detclock_charge(clock_of(env), 4 * uint64_t(n));
  return 0;
}
