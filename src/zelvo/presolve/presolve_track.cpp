// Change tracking of the LP presolve passes: the lists of rows and columns
// touched since a pass last looked, started with everything listed and
// rolled from pass to pass.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using prework::clock_of;

// A count of zero or less still asks for one element, so presolve_start_tracking can read a null
// result as out of memory even for a state with no rows or columns.
template <typename T>
T *alloc_n(Allocator *a, int32_t n) {
  return static_cast<T *>(zlvsys_malloc(a, sizeof(T) * size_t(n > 0 ? n : 1)));
}

// One step against the step limit; true when the limit is reached.
bool count_step(ZLVENV *env, PresolveState *ps) {
  ++ps->step_count;
  // With a count of 0 and a limit of 5, four calls return false and the fifth returns true.
  // Reaching the limit frees the change lists, so a roll function has to return at once on true
  // and touch no list after it.
  if (ps->step_count < ps->step_limit) return false;
  presolve_stop_tracking(env, ps);
  return true;
}

// Largest violation of the start by the changed lines of one list (flag
// value `changed`): bounds of its columns, rows over their live columns.
// Columns the reductions added (a range column of merged rows, a column
// standing for a common sum) have no start value: they and the rows that
// hold them are left out rather than reported as cut off.
double start_violation(const PresolveState *ps, const int32_t *cols, const int8_t *cflag,
                       int32_t ncols, const int32_t *rows, const int8_t *rflag, int32_t nrows,
                       int8_t changed, uint64_t *work) {
  const double *x = ps->start_x;
  const int32_t known = ps->ncols_at_start;
  double worst = 0.0;
  for (int32_t t = 0; t < ncols; ++t) {
    const int32_t j = cols[t];
    // A column with count 0 is still checked, because its bounds hold without any row; a negative
    // count skips it. The flag test matters because unchanged lines stay on the list with a lower
    // flag value.
    if (j >= known || cflag[j] != changed || ps->col_count0[j] < 0) continue;
    // worst starts at 0, so slack never shows up as a negative result. A column with bounds [2, 5]
    // and a start value of 1.5 contributes 0.5.
    worst = std::max(worst, std::max(ps->lb[j] - x[j], x[j] - ps->ub[j]));
  }
  *work += 3 * uint64_t(ncols);
  for (int32_t t = 0; t < nrows; ++t) {
    const int32_t i = rows[t];
    if (rflag[i] != changed || ps->row_count[i] < 0) continue;
    // v ends as the row's activity at the start minus its right-hand side. With activity 12 and
    // right-hand side 10, v is 2: an 'L' or 'E' row is violated by 2, while a 'G' row yields -2
    // and leaves worst alone.
    double v = -ps->rhs[i];
    bool valued = true;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i] && valued; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (ps->col_count0[j] <= 0) continue;
      if (j >= known) valued = false;
      else v += ps->row_value[k] * x[j];
    }
    *work += 4 * uint64_t(ps->row_end[i] - ps->row_start[i]) + 5;
    if (!valued) continue;
    const char c = ps->sense[i];
    if (c == 'L' || c == 'E') worst = std::max(worst, v);
    if (c == 'E' || c == 'G') worst = std::max(worst, -v);
  }
  return worst;
}

// Inner roll of one kind of line: the changed lines of the mode-1 list
// become its next pass and are added to the mode-2 list.
void roll_inner(int32_t *list1, int8_t *flag1, int32_t *len1, int32_t *count1, int32_t *list2,
                int8_t *flag2, int32_t *len2, int32_t *count2, const int32_t *counts,
                int32_t n) {
  // Read once before the loop: a mode-2 list that already holds n lines has nothing to gain.
  // Otherwise the flag2 test below keeps a line from being appended twice, provided a flag of 2 or
  // more means that the line is listed.
  const bool add2 = *count2 < n;
  int32_t kept = 0;
  for (int32_t t = 0; t < *count1; ++t) {
    const int32_t k = list1[t];
    // In flag1, 1 means listed for the pass and 2 means changed since the last roll. A changed
    // live line goes back to 1 and stays; an unchanged or removed one drops to 0 and leaves. kept
    // never passes t, so the list is compacted in place.
    if (flag1[k] == 2 && counts[k] >= 0) {
      list1[kept++] = k;
      flag1[k] = 1;
      if (add2) {
        if (flag2[k] < 2) list2[(*count2)++] = k;
        flag2[k] = 2;
      }
    } else {
      flag1[k] = 0;
    }
  }
  *len1 = *count1 = kept;
  if (add2) *len2 = *count2;
}

// Outer roll of one kind of line: the live lines of the mode-2 list with flag 3 become the next
// pass of both lists, and the others leave both. The walk covers list2 alone, so it relies on the
// lines of list1 being on list2 too; one on list1 only would keep its old flag1.
void roll_outer(int32_t *list1, int8_t *flag1, int32_t *len1, int32_t *count1, int32_t *list2,
                int8_t *flag2, int32_t *len2, int32_t *count2, const int32_t *counts) {
  int32_t kept = 0;
  for (int32_t t = 0; t < *count2; ++t) {
    const int32_t k = list2[t];
    if (flag2[k] == 3 && counts[k] >= 0) {
      list2[kept] = k;
      list1[kept++] = k;
      flag1[k] = 1;
      flag2[k] = 2;
    } else {
      flag1[k] = 0;
      // A dropped line gets 1, below the listed values 2 and 3, so that roll_inner appends it
      // again if it changes later. rebuild turns such a 1 into 0.
      if (flag2[k] != 0) flag2[k] = 1;
    }
  }
  *len1 = *count1 = *len2 = *count2 = kept;
}

// Remakes both lists from flag2 alone, whatever the lists held, so they come out in ascending
// order without duplicates. With flag2 {0, 2, 3, 1} and four live lines, both lists become {1, 2},
// flag1 {0, 1, 1, 0} and flag2 {0, 2, 2, 0}.
void rebuild(int32_t *list1, int8_t *flag1, int32_t *len1, int32_t *count1, int32_t *list2,
             int8_t *flag2, int32_t *len2, int32_t *count2, const int32_t *counts, int32_t n) {
  int32_t kept = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (flag2[k] >= 2 && counts[k] >= 0) {
      list1[kept] = k;
      list2[kept++] = k;
      flag1[k] = 1;
      flag2[k] = 2;
    } else {
      flag1[k] = 0;
      flag2[k] = 0;
    }
  }
  *len1 = *count1 = *len2 = *count2 = kept;
}

}  // namespace

// Returns 0, or 1001 with tracking off when memory runs out. Stopping first releases the lists of
// an earlier start, so it can be called again to restart with everything listed.
int presolve_start_tracking(ZLVENV *env, PresolveState *ps) {
  Allocator *a = env->allocator;
  PresolveChangeLists &c = ps->changes;
  presolve_stop_tracking(env, ps);
  // Sized by capacity rather than by the current counts, which leaves room for columns and rows
  // that reductions add. The flags at and beyond ncols and nrows are not set here.
  c.cols1_list = alloc_n<int32_t>(a, ps->col_capacity);
  c.cols2_list = alloc_n<int32_t>(a, ps->col_capacity);
  c.rows1_list = alloc_n<int32_t>(a, ps->row_capacity);
  c.rows2_list = alloc_n<int32_t>(a, ps->row_capacity);
  c.cols1_flag = alloc_n<int8_t>(a, ps->col_capacity);
  c.cols2_flag = alloc_n<int8_t>(a, ps->col_capacity);
  c.rows1_flag = alloc_n<int8_t>(a, ps->row_capacity);
  c.rows2_flag = alloc_n<int8_t>(a, ps->row_capacity);
  preutil_release_work(env, ps);
  const int w = preutil_alloc_work(env, ps);
  // One test after all the allocations, the work arrays included: whichever of them failed,
  // presolve_stop_tracking gives back the ones that succeeded.
  if (c.cols1_list == nullptr || c.cols2_list == nullptr || c.rows1_list == nullptr ||
      c.rows2_list == nullptr || c.cols1_flag == nullptr || c.cols2_flag == nullptr ||
      c.rows1_flag == nullptr || c.rows2_flag == nullptr || w != 0) {
    presolve_stop_tracking(env, ps);
    return 1001;
  }
  const int32_t n = ps->ncols, m = ps->nrows;
  for (int32_t j = 0; j < n; ++j) {
    // The state right after a roll: each line is on both lists, with flag1 at 1 and flag2 at 2,
    // the values for listed but not changed. A first pass therefore sees everything, while the
    // next roll keeps just what was marked in between.
    c.cols1_list[j] = c.cols2_list[j] = j;
    c.cols1_flag[j] = 1;
    c.cols2_flag[j] = 2;
  }
  for (int32_t i = 0; i < m; ++i) {
    c.rows1_list[i] = c.rows2_list[i] = i;
    c.rows1_flag[i] = 1;
    c.rows2_flag[i] = 2;
  }
  c.cols1_pass_len = c.cols1_count = c.cols2_pass_len = c.cols2_count = n;
  c.rows1_pass_len = c.rows1_count = c.rows2_pass_len = c.rows2_count = m;
  // Set last, after lists, flags and lengths are filled, since a nonzero mode is what tells the
  // readers below that the lists can be used.
  c.track_mode = 1;
  detclock_charge(clock_of(env), 4 * uint64_t(n) + 4 * uint64_t(m));
  return 0;
}

// Turns tracking off and empties the lists. It serves as the error path of presolve_start_tracking
// and as the end of the step limit, so it must cope with a half-built set of lists. Pointers to a
// list obtained earlier are invalid afterwards.
void presolve_stop_tracking(ZLVENV *env, PresolveState *ps) {
  Allocator *a = env->allocator;
  PresolveChangeLists &c = ps->changes;
  c.track_mode = 0;
  zlvsys_free(a, &c.cols1_list);
  zlvsys_free(a, &c.cols2_list);
  zlvsys_free(a, &c.rows1_list);
  zlvsys_free(a, &c.rows2_list);
  zlvsys_free(a, &c.cols1_flag);
  zlvsys_free(a, &c.cols2_flag);
  zlvsys_free(a, &c.rows1_flag);
  zlvsys_free(a, &c.rows2_flag);
  c.cols1_pass_len = c.cols1_count = c.cols2_pass_len = c.cols2_count = 0;
  c.rows1_pass_len = c.rows1_count = c.rows2_pass_len = c.rows2_count = 0;
  preutil_release_work(env, ps);
}

namespace {

// Whether a reduction cut the start off over the inner (first) or the
// outer (second) change lists; the check's work is charged.
bool start_cut_off(ZLVENV *env, PresolveState *ps, bool outer) {
  if (ps->start_x == nullptr) return false;
  PresolveChangeLists &c = ps->changes;
  uint64_t work = 0;
  // The value for changed is 3 in the outer flags and 2 in the inner ones, the same values that
  // the matching roll keeps. The check must run before that roll, which lowers them.
  const double v = outer ? start_violation(ps, c.cols2_list, c.cols2_flag, c.cols2_count, c.rows2_list,
                                           c.rows2_flag, c.rows2_count, 3, &work)
                         : start_violation(ps, c.cols1_list, c.cols1_flag, c.cols1_count, c.rows1_list,
                                           c.rows1_flag, c.rows1_count, 2, &work);
  detclock_charge(clock_of(env), work);
  return v > ps->feas_tol;
}

}  // namespace

// Returns 0 when the lists were rolled or tracking is off, 1117 when a changed line cuts off the
// start by more than feas_tol, and -1 when the step limit ended tracking.
int presolve_roll_inner_lists(ZLVENV *env, PresolveState *ps) {
  PresolveChangeLists &c = ps->changes;
  if (c.track_mode == 0 || c.cols1_list == nullptr) return 0;
  // Checked before the step is counted, because count_step may free the lists that the check
  // reads.
  if (start_cut_off(env, ps, false)) return 1117;
  if (count_step(env, ps)) return -1;
  roll_inner(c.cols1_list, c.cols1_flag, &c.cols1_pass_len, &c.cols1_count, c.cols2_list,
             c.cols2_flag, &c.cols2_pass_len, &c.cols2_count, ps->col_count0, ps->ncols);
  roll_inner(c.rows1_list, c.rows1_flag, &c.rows1_pass_len, &c.rows1_count, c.rows2_list,
             c.rows2_flag, &c.rows2_pass_len, &c.rows2_count, ps->row_count, ps->nrows);
  detclock_charge(clock_of(env), 2 * uint64_t(c.cols1_count + c.rows1_count) + 2);
  return 0;
}

int presolve_roll_outer_lists(ZLVENV *env, PresolveState *ps) {
  PresolveChangeLists &c = ps->changes;
  if (c.track_mode == 0 || c.cols1_list == nullptr) return 0;
  if (start_cut_off(env, ps, true)) return 1117;
  if (count_step(env, ps)) return -1;
  // Taken before the roll, which shrinks both counts: the charge is for the lines walked, not for
  // those kept.
  const uint64_t before = uint64_t(c.cols2_count) + uint64_t(c.rows2_count);
  roll_outer(c.cols1_list, c.cols1_flag, &c.cols1_pass_len, &c.cols1_count, c.cols2_list,
             c.cols2_flag, &c.cols2_pass_len, &c.cols2_count, ps->col_count0);
  roll_outer(c.rows1_list, c.rows1_flag, &c.rows1_pass_len, &c.rows1_count, c.rows2_list,
             c.rows2_flag, &c.rows2_pass_len, &c.rows2_count, ps->row_count);
  detclock_charge(clock_of(env), 2 * before + 2);
  return 0;
}

int presolve_rebuild_lists(ZLVENV *env, PresolveState *ps) {
  PresolveChangeLists &c = ps->changes;
  if (c.track_mode == 0 || c.cols1_list == nullptr) return 0;
  if (ps->start_x != nullptr) {
    // The rebuild rejects no start; it is charged what a check over every
    // live line would cost.
    uint64_t work = 0;
    for (int32_t j = 0; j < ps->ncols; ++j)
      if (ps->col_count0[j] >= 0) work += 3;
    for (int32_t i = 0; i < ps->nrows; ++i)
      if (ps->row_count[i] >= 0) work += 4 * uint64_t(ps->row_end[i] - ps->row_start[i]) + 5;
    detclock_charge(clock_of(env), work);
  }
  // A stop here frees the flags, so nothing below may run after it. The -1 has the same meaning as
  // in the two rolls.
  if (count_step(env, ps)) return -1;
  rebuild(c.cols1_list, c.cols1_flag, &c.cols1_pass_len, &c.cols1_count, c.cols2_list,
          c.cols2_flag, &c.cols2_pass_len, &c.cols2_count, ps->col_count0, ps->ncols);
  rebuild(c.rows1_list, c.rows1_flag, &c.rows1_pass_len, &c.rows1_count, c.rows2_list,
          c.rows2_flag, &c.rows2_pass_len, &c.rows2_count, ps->row_count, ps->nrows);
  detclock_charge(clock_of(env), 2 * uint64_t(ps->ncols) + 2 * uint64_t(ps->nrows));
  return 0;
}

// Rows a pass may restrict itself to, or -1 when it should visit every row. A length of 0 is
// different from -1: nothing changed, so there is nothing to visit. The list stays owned by the
// state.
int presolve_row_candidates(const PresolveState *ps, int mode, const int32_t **list) {
  const PresolveChangeLists &c = ps->changes;
  *list = nullptr;
  if (c.track_mode == 0 || c.rows1_list == nullptr) return -1;
  const bool one = mode == 1 || c.track_mode == 1;
  const int32_t len = one ? c.rows1_pass_len : c.rows2_pass_len;
  // A list of a third of the rows or more is not worth following. With 10 rows the limit is 3, so
  // two listed rows are returned and three give -1; with fewer than 3 rows the limit is 0 and the
  // result is -1.
  if (len >= ps->nrows / 3) return -1;
  *list = one ? c.rows1_list : c.rows2_list;
  return len;
}

// Like presolve_row_candidates but without the size limit, and with the list chosen by the
// tracking mode alone. Here -1 means that tracking is off.
int presolve_changed_row_list(const PresolveState *ps, const int32_t **list) {
  const PresolveChangeLists &c = ps->changes;
  *list = nullptr;
  if (c.track_mode == 0 || c.rows1_list == nullptr) return -1;
  const bool one = c.track_mode == 1;
  *list = one ? c.rows1_list : c.rows2_list;
  return one ? c.rows1_pass_len : c.rows2_pass_len;
}

namespace {

// One orientation of the matrix for the changed-line collection: the lines
// whose changes are listed and the crossing lines that join them.
struct LineView {
  int32_t count;
  const int64_t *start, *end;
  const int32_t *index;  // crossing line of each entry
  int32_t *live;         // entry counts; positive for a live line
};

// The changed lines with positive count, then every live line sharing a
// live crossing line with them, each once, into list. False, with nothing
// built, when a tenth of the lines or more changed or the changed lines
// touch more than a fifth of the crossing lines. Lines and crossing lines
// are marked by lowering their counts; the marks are undone on return.
bool collect_changed_lines(const int32_t *changed, int32_t nc, const LineView &lines,
                           const LineView &cross, int32_t *list, int32_t *length, DetClock *clock,
                           int *status) {
  *length = 0;
  const int32_t m = lines.count, n = cross.count;
  // With 50 lines, four changed ones go on and five give false, as 10 * 5 reaches 50.
  if (changed == nullptr || nc < 0 || 10 * int64_t(nc) >= int64_t(m)) return false;
  // A line has at most n entries, so lowering its count by n + 10 makes it negative and the single
  // test for a positive count rejects dead and already listed lines alike. With n = 100, a count
  // of 7 becomes -103, and adding 110 restores 7.
  const int32_t line_mark = n + 10, cross_mark = m + 10;
  int32_t *rc = lines.live, *cc = cross.live;
  std::vector<int32_t> touched;
  try {
    // Room for one more than a fifth of the crossing lines, the most the loop below pushes before
    // it gives up. No push_back can then throw while counts are lowered, which would leave the
    // marks in the state.
    touched.reserve(size_t(n / 5 + 1));
  } catch (const std::bad_alloc &) {
    if (status != nullptr) *status = 1001;
    return false;  // every line is visited, unless the caller stops on 1001
  }
  int32_t len = 0, ncross = 0;
  uint64_t work = uint64_t(nc);
  for (int32_t q = 0; q < nc; ++q) {
    const int32_t i = changed[q];
    if (i < 0 || i >= m || rc[i] <= 0) continue;
    list[len++] = i;
    rc[i] -= line_mark;
  }
  bool ok = true;
  const int32_t direct = len;
  for (int32_t q = 0; q < direct && ok; ++q) {
    const int32_t i = list[q];
    for (int64_t k = lines.start[i]; k < lines.end[i]; ++k) {
      const int32_t j = lines.index[k];
      if (j < 0 || j >= n || cc[j] <= 0) continue;
      cc[j] -= cross_mark;
      // Recorded before the limit is tested, so the crossing line that breaks the limit is
      // unmarked with the others. With 100 crossing lines, 20 are accepted and the 21st stops the
      // collection.
      touched.push_back(j);
      ++ncross;
      if (5 * int64_t(ncross) > int64_t(n)) {
        ok = false;
        break;
      }
    }
    work += uint64_t(lines.end[i] - lines.start[i]);
  }
  if (ok) {
    for (int32_t t = 0; t < ncross; ++t) {
      const int32_t j = touched[size_t(t)];
      for (int64_t k = cross.start[j]; k < cross.end[j]; ++k) {
        const int32_t i = cross.index[k];
        if (i < 0 || i >= m || rc[i] <= 0) continue;
        list[len++] = i;
        rc[i] -= line_mark;
      }
      work += uint64_t(cross.end[j] - cross.start[j]);
    }
  }
  // Runs when the limit was broken too, since the counts belong to the presolve state and must
  // come back unchanged.
  for (int32_t t = 0; t < ncross; ++t) cc[touched[size_t(t)]] += cross_mark;
  for (int32_t q = 0; q < len; ++q) rc[list[q]] += line_mark;
  detclock_charge(clock, work + uint64_t(len) + uint64_t(ncross));
  if (!ok) return false;
  *length = len;
  return true;
}

// The live pointer is the state's own count array, not a copy, so collect_changed_lines writes its
// marks straight into row_count and col_count0.
LineView row_view(PresolveState *ps) {
  return {ps->nrows, ps->row_start, ps->row_end, ps->row_colidx, ps->row_count};
}
LineView col_view(PresolveState *ps) {
  return {ps->ncols, ps->col_start, ps->col_end, ps->col_rowidx, ps->col_count0};
}

}  // namespace

bool presolve_collect_changed_rows(PresolveState *ps, int32_t *list, int32_t *length,
                                   DetClock *clock, int *status) {
  return presolve_collect_changed_rows(ps, false, list, length, clock, status);
}

// Collects rows, or columns when columns is true, by swapping the two views. list needs room for
// one entry per line. On false it may have been partly written and only the length of 0 counts;
// status is written just when memory runs out.
bool presolve_collect_changed_rows(PresolveState *ps, bool columns, int32_t *list, int32_t *length,
                                   DetClock *clock, int *status) {
  const PresolveChangeLists &c = ps->changes;
  *length = 0;
  const auto *first = columns ? c.cols1_list : c.rows1_list;
  if (c.track_mode == 0 || first == nullptr) return false;
  const bool one = c.track_mode == 1;
  const auto *lines = one ? first : (columns ? c.cols2_list : c.rows2_list);
  const auto pass_len = one ? (columns ? c.cols1_pass_len : c.rows1_pass_len)
                            : (columns ? c.cols2_pass_len : c.rows2_pass_len);
  return collect_changed_lines(lines, pass_len, columns ? col_view(ps) : row_view(ps),
                               columns ? row_view(ps) : col_view(ps), list, length, clock, status);
}

// Lists once each live column on the changed-column list (if with_cols is set) or in a changed
// row. made = 0 means nothing was collected and the list says nothing; made = 1 with count 0 means
// that no live column is affected.
void presolve_collect_changed_columns(PresolveState *ps, int with_cols, int *made, int32_t *list,
                                      int32_t *count, DetClock *clock) {
  const PresolveChangeLists &c = ps->changes;
  *made = 0;
  *count = 0;
  if (c.track_mode == 0 || c.rows1_list == nullptr || c.cols1_list == nullptr) return;
  const bool one = c.track_mode == 1;
  const int32_t *rows = one ? c.rows1_list : c.rows2_list;
  const int32_t *cols = one ? c.cols1_list : c.cols2_list;
  const int32_t nr = one ? c.rows1_pass_len : c.rows2_pass_len;
  const int32_t nc = with_cols ? (one ? c.cols1_pass_len : c.cols2_pass_len) : 0;
  const int32_t m = ps->nrows, n = ps->ncols;
  if (rows == nullptr || cols == nullptr || nr < 0 || nc < 0 || 5 * int64_t(nr) >= int64_t(m)) return;
  int32_t *rc = ps->row_count, *cc = ps->col_count0;
  // An estimate from counts alone, before any row is walked; a column shared by two rows is
  // counted twice. With 300 columns, 10 listed ones and rows of 40 and 50 entries give 100, and 3
  // * 100 reaches 300, so the collection is given up.
  int64_t entries = nc;
  for (int32_t q = 0; q < nr; ++q) {
    const int32_t i = rows[q];
    if (i >= 0 && i < m && rc[i] > 0) entries += rc[i];
  }
  uint64_t work = uint64_t(nr);
  if (3 * entries >= int64_t(n)) {
    detclock_charge(clock, work);
    return;
  }
  // A listed column is marked by lowering its count; the marks are undone
  // at the end.
  const int32_t mark = m + 10;
  int32_t len = 0;
  for (int32_t q = 0; q < nc; ++q) {
    const int32_t j = cols[q];
    if (j < 0 || j >= n || cc[j] <= 0) continue;
    list[len++] = j;
    cc[j] -= mark;
  }
  work += uint64_t(nc);
  for (int32_t q = 0; q < nr; ++q) {
    const int32_t i = rows[q];
    if (i < 0 || i >= m || rc[i] <= 0) continue;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (j < 0 || j >= n || cc[j] <= 0) continue;
      list[len++] = j;
      cc[j] -= mark;
    }
    work += uint64_t(ps->row_end[i] - ps->row_start[i]);
  }
  for (int32_t q = 0; q < len; ++q) cc[list[q]] += mark;
  detclock_charge(clock, work + uint64_t(len));
  *made = 1;
  *count = len;
}

// Lists the live columns with exactly one entry that are changed or sit in a changed row. Unlike
// the collectors above it reads the inner lists in either mode, up to count rather than the pass
// length, and lowers no counts.
void presolve_collect_changed_singletons(PresolveState *ps, int *made, int32_t *list, int32_t *count,
                                         DetClock *clock) {
  const PresolveChangeLists &c = ps->changes;
  *made = 0;
  *count = 0;
  if (c.track_mode == 0 || c.cols1_list == nullptr || c.rows1_list == nullptr || c.cols1_flag == nullptr)
    return;
  const int32_t m = ps->nrows, n = ps->ncols;
  const int32_t nc = c.cols1_count, nr = c.rows1_count;
  // The changed shares of columns and rows are added: 20 of 200 columns and 10 of 100 rows make
  // 0.2 and stop here, while 9 rows make 0.19 and go on.
  if (n <= 0 || m <= 0 || nc < 0 || nr < 0 || double(nc) / n + double(nr) / m >= 0.2) return;
  int32_t *rc = ps->row_count, *cc = ps->col_count0;
  int64_t entries = nc;
  for (int32_t q = 0; q < nr; ++q) {
    const int32_t i = c.rows1_list[q];
    if (i >= 0 && i < m && rc[i] > 0) entries += rc[i];
  }
  uint64_t work = uint64_t(nr);
  if (3 * entries >= int64_t(n)) {
    detclock_charge(clock, work);
    return;
  }
  int32_t len = 0;
  // No marks are set here, so a column comes out once only if the changed lists themselves hold no
  // line twice.
  for (int32_t q = 0; q < nc; ++q) {
    const int32_t j = c.cols1_list[q];
    if (j >= 0 && j < n && cc[j] == 1) list[len++] = j;
  }
  work += uint64_t(nc);
  // A singleton sits in one row only, so a column of the changed rows is
  // met once; those on the changed-column list are already in.
  for (int32_t q = 0; q < nr; ++q) {
    const int32_t i = c.rows1_list[q];
    if (i < 0 || i >= m || rc[i] <= 0) continue;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (j >= 0 && j < n && cc[j] == 1 && c.cols1_flag[j] == 0) list[len++] = j;
    }
    work += uint64_t(ps->row_end[i] - ps->row_start[i]);
  }
  detclock_charge(clock, work);
  *made = 1;
  *count = len;
}
