// The disable record of a problem: a set of rows kept out of the simplex
// without deleting them. A disabled row keeps its index and data; while the
// record is activated its logical is basic, its right-hand side reads 0 (the
// true value is saved here) and its matrix entries lie behind the shortened
// end of each column, so every column loop of the engines sees enabled rows
// only. The row-wise copy hides the rows the same way through the cache of
// row ends kept here.
//
// Activation is reference counted: every optimiser that runs a simplex
// method on a problem with disabled rows calls disable_build at its start
// and disable_release at its end; nested runs set the hidden layout up once.
//
// Column extents. At the first activation the record copies the LpData's
// column ends (matend) and counts (matcnt) into its saved block and swaps
// the arrays: the LpData works on the copies, shortened to stop before the
// entries of disabled rows, while the record holds the LpData's own arrays
// with the full extents. Release swaps them back.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;

struct DisableList {
  int32_t capacity;          // entries allocated for the row list
  int32_t count;             // disabled rows
  int32_t *rows;             // the disabled rows, in the order they were disabled
  int32_t *position;         // per row: index in `rows`, -1 for an enabled row
  int32_t *work;             // per row, scratch (basis positions, rows being enabled)
  int32_t refcount;          // activations not yet released
  void *saved;               // one allocation holding the arrays below
  int64_t *row_ends;         // per row, on demand: row end in the row-wise copy before hiding
  int32_t *col_counter;      // per column, zero between uses
  int32_t *col_list;         // per column: columns touched while enabling rows
  int32_t activation_count;  // count at the first activation; 0 = copy built with all rows
  double *saved_rhs;         // per row: true right-hand side of a disabled row
  double *saved_rng;         // per row: true range of a disabled row (null without ranges)
  int64_t *full_end;         // per column: full column ends (swapped with LpData::matend)
  int32_t *full_cnt;         // per column: full column counts (swapped with LpData::matcnt)
  // Sizes and state of this implementation.
  int32_t row_room;          // rows the per-row arrays hold
  int32_t col_room;          // columns the saved block holds
  int32_t hidden;            // the layout is set up: arrays swapped, right-hand sides zeroed
  int64_t *hidden_end;       // per row, with the row-copy cache: the row's end in the copy
                             // right after it was hidden, -1 when the copy does not hide it
  int32_t cache_rows;        // rows the row-copy cache holds
  int32_t block_rows;        // rows the saved block holds
};

// A list of rows handed over by a node clone.
struct DisableRowList {
  int32_t count;
  const int32_t *rows;
};

// ---- Activation ----------------------------------------------------------------
// Whether the problem has a record with at least one disabled row.
int disable_is_active(const ZLVLP *lp);
// Activation (reference count up); 0 or 1001 (the record is then freed).
int disable_build(ZLVENV *env, ZLVLP *lp);
// Deactivation (reference count down); the last release restores the full
// column extents, right-hand sides and ranges and gives the rows back to
// the row-wise copy.
void disable_release(ZLVENV *env, ZLVLP *lp);

// ---- Disabling and enabling rows -------------------------------------------------
// A row given twice or already disabled is skipped; an absent list
// (add_list, add_row_array) disables nothing. Outside an activation
// the problem's derived data goes; under one the rows are hidden at once
// and taken out of the running basis, whose factorisation then needs
// renewing. Every call checks and allocates before it changes anything: a
// failed call leaves the problem as it was. Statuses: 0, 1003 (negative
// count), 1004, 1200 (row out of range), 1251 (under an activation, a
// row's logical is not basic), 1001.
int disable_add_list(ZLVENV *env, ZLVLP *lp, const DisableRowList *list);
int disable_add_row_array(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *rows);
// Common worker of the two above.
int disable_add_rows(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *rows);
// Disables the rows whose logicals are basic at the given basis positions
// (dynamic rows of the dual simplex); 1200 for a position out of range,
// 1251 for one that holds no logical, 1217 without a basis head.
int disable_rows_at_positions(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *positions);
// Enables the rows of the given basis positions (positions without a
// disabled row's logical are skipped); slack holds one value per row, the
// basic value a re-enabled logical takes outside a dual run. Inside a dual
// run the factor takes the rows in place while other rows stay disabled
// (it is refactorised when it cannot, or when every row is back), and the
// basic values are solved afresh.
int disable_enable_rows_at_positions(ZLVENV *env, ZLVLP *lp, int32_t count,
                                     const int32_t *positions, const double *slack);
// Takes newly disabled rows out of the running basis: zero basic value and
// basic cost, the cost folded into the row's columns.
void disable_drop_basic_rows(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *rows);

// ---- Row values ------------------------------------------------------------------
// Values of the basic logicals of all rows (double per row); disabled rows
// are computed from their hidden entries.
void disable_row_activities(ZLVENV *env, ZLVLP *lp, double *out);
// Value of one disabled row's logical for the column values x; the row's
// largest absolute coefficient goes to *max_abs.
double disable_row_slack_value(ZLVENV *env, ZLVLP *lp, int32_t logical, const double *x,
                               double *max_abs);

// ---- Record upkeep ---------------------------------------------------------------
// Allocates an empty record into *where; 0 or 1001.
int disable_create(ZLVENV *env, ZLVLP *lp, DisableList **where);
// Moves the entries of disabled rows behind each column's shortened end.
void disable_partition_columns(ZLVENV *env, ZLVLP *lp, DisableList *rec);
// Drops the saved block after a model change. Under an activation the
// hidden layout is undone first (full extents, true right-hand sides), so
// the change meets the whole model; the next activation hides again.
void disable_reset_saved(ZLVENV *env, ZLVLP *lp);
// Scale or unscale the hidden entries and the saved right-hand sides and
// ranges (called by the matrix scaling while the layout is hidden).
void disable_scale_hidden(ZLVLP *lp, DetClock *clock);
void disable_unscale_hidden(ZLVLP *lp, DetClock *clock);
// Row-copy cache (saved row ends of the row-wise copy).
int disable_alloc_cache(ZLVENV *env, ZLVLP *lp);
void disable_free_cache(ZLVENV *env, ZLVLP *lp);
// The row list and its count (null and 0 without a record).
const int32_t *disable_get_list(const ZLVLP *lp, int32_t *count);
// The LpData's current column ends and the full ends; two nulls unless the
// layout is hidden with rows disabled.
void disable_get_hidden_ranges(const ZLVLP *lp, const int64_t **ends, const int64_t **full_ends);
// The row-copy cache and the position map; two nulls without a record or a
// valid row-wise copy.
void disable_get_arrays(const ZLVLP *lp, int64_t **row_ends, const int32_t **position);
// Adapts the per-row arrays to the current row count (after rows were
// appended or truncated; listed rows past the end are dropped). 0 or 1001.
int disable_resize_rows(ZLVENV *env, ZLVLP *lp);

// ---- Hooks of the model changes ----------------------------------------------------
// After columns were added: nothing to do (the saved block is rebuilt at
// the next activation).
int disable_note_new_columns(ZLVLP *lp, int32_t first, int32_t count);
// Before rows begin..end are deleted: undoes a hidden layout, drops the
// deleted rows from the list and renumbers the rest. Always 0.
int disable_note_deleted_rows(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
// Before a set of rows is deleted (delstat[i] == 1 deletes row i, rows as
// before the deletion): as above. Always 0.
int disable_note_deleted_row_set(ZLVENV *env, ZLVLP *lp, const int32_t *delstat);
// Frees the record with the LpData.
void disable_free(ZLVENV *env, ZLVLP *lp);

// Hooks the model changes call. disable_reset drops the saved block before
// a right-hand side, sense, range or coefficient change or a cache flush;
// disable_rebuild_rowmap adapts the per-row arrays after rows were added or
// truncated (0 or 1001; 0 without a record).
void disable_reset(ZLVENV *env, ZLVLP *lp);
int disable_rebuild_rowmap(ZLVENV *env, ZLVLP *lp);
