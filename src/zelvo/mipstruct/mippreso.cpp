// Bookkeeping operations of the mixed-integer presolve shared by the driver
// and the integer passes, and the driver's stall and progress tests.
#include "zelvo/mipstruct/mippreso.h"

#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

int64_t mippreso_change_count(const PresolveState *ps) {
  return int64_t(ps->indicator_reductions) + ps->sos_reductions + ps->qconstr_reductions;
}

// The counter lives with the caller between calls and only a structural change clears it. With
// limit 2, three calls in a row that see only bound or coefficient changes return 0, 0 and 1.
int mippreso_check_stall(const PresolveState *ps, int32_t rows, int32_t cols, int64_t changes,
                         int64_t bounds, int64_t coefs, int32_t limit, int32_t *counter) {
  if (ps->rows_removed != rows || ps->cols_removed != cols ||
      mippreso_change_count(ps) != changes) {
    *counter = 0;
    return 0;
  }
  // Returns at once without touching the counter, so an idle round never uses up the allowance for
  // small changes.
  if (ps->bounds_tightened == bounds && ps->coefs_modified == coefs) return 1;
  ++*counter;
  return *counter > limit ? 1 : 0;
}

int mippreso_has_progress(const PresolveState *ps, int32_t rows, int32_t cols, int64_t changes,
                          int64_t bounds, int64_t substitutions) {
  if (ps->agg_substitutions > substitutions || ps->bounds_tightened > bounds) return 1;
  return ps->rows_removed != rows || ps->cols_removed != cols ||
                 mippreso_change_count(ps) != changes
             ? 1
             : 0;
}

void mippreso_count_row_integers(PresolveState *ps, DetClock *clock) {
  if (ps->row_int_count == nullptr) return;
  const int32_t m = ps->nrows, n = ps->ncols;
  for (int32_t i = 0; i < m; ++i) ps->row_int_count[i] = 0;
  uint64_t entries = 0;
  for (int32_t j = 0; j < n; ++j) {
    // Without a type array every column is skipped here, which leaves all the row counts at zero.
    if (ps->col_count0[j] <= 0 || ps->ctype == nullptr || ps->ctype[j] == 'C' ||
        ps->ctype[j] == 'c')
      continue;
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
      const int32_t i = ps->col_rowidx[k];
      // The column-wise copy can still hold entries of rows that are no longer active, so each
      // entry's row is tested before it is counted.
      if (ps->row_count[i] > 0) ++ps->row_int_count[i];
    }
    entries += uint64_t(ps->col_end[j] - ps->col_start[j]);
  }
  detclock_charge(clock, uint64_t(m) / 2 + 2 * uint64_t(n) + 3 * entries);
}

int mippreso_fix_at_zero(ZLVENV *env, PresolveState *ps, int32_t j) {
  if (j < 0 || j >= ps->ncols) return 1200;
  // Both markers must be negative for the column to count as gone; this makes a repeated call
  // harmless.
  if (ps->col_code[j] < 0 && ps->col_count0[j] < 0) return 0;
  const int s = preutil_fix_column(env, ps, j, 0.0);
  if (s != 0) return s;
  return presolve_fix_column_at_bound(env, ps, j, 2);
}

namespace {

// The mark decides whether k is appended, so a repeated change adds no duplicate. Phase 1 appends
// only at mark 0 and leaves 2, while phase 2 also appends at mark 1 and leaves 3.
void track_one(int32_t *list, int8_t *mark, int32_t *count, int32_t k, int phase) {
  if (list == nullptr || mark == nullptr) return;
  if (phase == 1) {
    if (mark[k] == 0) list[(*count)++] = k;
    mark[k] = 2;
  } else {
    if (mark[k] < 2) list[(*count)++] = k;
    mark[k] = 3;
  }
}

}  // namespace

void mippreso_track_change(PresolveState *ps, int32_t row, int32_t col) {
  PresolveChangeLists &c = ps->changes;
  const int phase = c.track_mode;
  if (phase != 1 && phase != 2) return;
  if (col >= 0 && col < ps->ncols) {
    if (phase == 1) track_one(c.cols1_list, c.cols1_flag, &c.cols1_count, col, 1);
    else track_one(c.cols2_list, c.cols2_flag, &c.cols2_count, col, 2);
  }
  if (row >= 0 && row < ps->nrows) {
    if (phase == 1) track_one(c.rows1_list, c.rows1_flag, &c.rows1_count, row, 1);
    else track_one(c.rows2_list, c.rows2_flag, &c.rows2_count, row, 2);
  }
}

void mippreso_set_column_coefficient(PresolveState *ps, int32_t row, int32_t col,
                                     int32_t *rebuild, DetClock *clock, double value) {
  if (col < 0 || col >= ps->ncols || row < 0 || row >= ps->nrows) return;
  const int64_t b = ps->col_start[col], e = ps->col_end[col];
  // The flag is sticky across calls: 100 entries are still searched, 101 set it, and from then on
  // even short columns skip the search because the column-wise copy will be rebuilt anyway.
  if (*rebuild != 0 || e - b > 100) {
    *rebuild = 1;
  } else {
    for (int64_t k = b; k < e; ++k) {
      if (ps->col_rowidx[k] == row) {
        ps->col_value[k] = value;
        break;
      }
    }
    detclock_charge(clock, 2 * uint64_t(e - b) + 1);
  }
  // The change is recorded on both paths, also when the value itself is left to the later rebuild.
  mippreso_track_change(ps, row, col);
}
