// Array room for model additions: compaction of the column-wise matrix and
// growth of the model's capacities before rows, columns or entries arrive.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct LpData;
struct DetClock;

// True when the array is non-null and holds a non-null pointer.
bool oddutil_any_nonzero(const void *const *array, int64_t count);

// Makes room for new columns, rows, range columns and entries: compacts the
// matrix when the entries would not fit behind the last column, creates the
// name sets, range array and type array when the flags (or new range
// columns) ask for them, then grows every capacity that is short of the
// need. 0, 1810 or 1001.
int oddutil_reserve_for_add(ZLVENV *env, ZLVLP *lp, int32_t newcols, int32_t newrows,
                            int32_t newrange, int64_t newnz, int colnames, int rownames,
                            int types);

// Raises each capacity to at least the given count (with the growth
// parameters on top; a nonzero growth flag adds 20 % as well). 0, 1810 or
// 1001.
int oddutil_reserve(ZLVENV *env, ZLVLP *lp, int32_t cols, int32_t rows, int64_t nzs,
                    int growth);

// Closes the gaps between the working columns so that each starts where the
// previous one ends.
void oddutil_compact_columns(LpData *lpd, DetClock *clock);

// ---- Stored starts ----------------------------------------------------------
// The basis record holds a start in one internal form: statuses as given;
// while the problem is held scaled, column values multiplied and reduced
// costs divided by the column factors, row slacks divided and row duals
// multiplied by the row factors; the row value of a 'G' row is its negated
// slack; on a maximisation problem duals and reduced costs are negated.
//
// A new start is checked and built completely before it replaces the
// stored one, so a rejected start leaves the stored start as it was.

// 1 when the data-check parameter asks for checks of caller arrays.
int oddutil_data_check_on(ZLVENV *env);

// Common worker: a fresh basis record with the pieces given (statuses when
// both arrays are given, primal values when x is, dual values when pi is).
// Missing slacks or reduced costs are derived from x and pi. mode 0
// invalidates with change code 44, mode 1 with 45, other modes not at all
// (success only). 0, 1004 when no piece is given, the negated code of a
// failed data check (1253, 1225, 1233), 1001.
int oddutil_install_start(ZLVENV *env, ZLVLP *lp, const int32_t *cstat, const int32_t *rstat,
                          const double *x, const double *slack, const double *dj,
                          const double *pi, int32_t mode);
// Bodies of the start and norm installers (change cache flushed first).
int oddutil_copystart(ZLVENV *env, ZLVLP *lp, const int32_t *cstat, const int32_t *rstat,
                      const double *x, const double *slack, const double *dj, const double *pi);
int oddutil_copybase(ZLVENV *env, ZLVLP *lp, const int32_t *cstat, const int32_t *rstat);
// Installs the statuses, then the norms of the basic variables (columns in
// index order, then row slacks in index order); 1262 when the statuses do
// not make exactly one basic variable per row (the statuses stay).
int oddutil_copybasednorms(ZLVENV *env, ZLVLP *lp, const int32_t *cstat, const int32_t *rstat,
                           const double *dnorm);
// Dual norms with their head entries (j for column j, -i-1 for the slack of
// row i), added to the stored start. 0, 1208 (len above the rows), 1003
// (negative len), 1004, 1001.
int oddutil_copydnorms(ZLVENV *env, ZLVLP *lp, const double *norms, const int32_t *heads,
                       int32_t len);
// Primal norms of the first len columns and of every row's slack. 0, 1208
// (len above the columns), 1003, 1004, 1001.
int oddutil_copypnorms(ZLVENV *env, ZLVLP *lp, const double *cnorm, const double *rnorm,
                       int32_t len);
// Copies the stored start of src onto dst (same row and column counts),
// converting values between the two problems' scalings. 0, 1009, 9007 (src
// has no basis record), 9008 (counts differ), 1001.
int oddutil_transfer_basis(ZLVENV *env, ZLVLP *src, ZLVLP *dst);

// ---- Default names and the iteration-log header --------------------------------
// The counter and maximum name length of default names for indices first ..
// end-1 with a 32-bit counter (the 64-bit form is oddutil_name_counter of the
// name-set module): the counter is derived afresh from existing[0 ..
// first-1] when it is negative, above 999999999 or would pass 2099999999.
// 0 or 1209.
int oddutil_name_counter32(int64_t first, int64_t end, int32_t prefix,
                           const char *const *existing, int32_t *counter, int64_t *length);
// Names of count objects for a writer: the given names (generated 0, the
// longest length raised into *length), or default names prefix1 ..
// prefixN in a new pointer array and store (*store freed first; the caller
// frees both) after the warning "Default <kind> names ..." (generated 1).
// 0, 1209 or 1001.
int oddutil_names_for_write(ZLVENV *env, const char *const *names, int32_t count, int32_t prefix,
                            const char *kind, char ***out, char **store, int64_t *length,
                            int32_t *generated);
// "\nIteration log . . .\n" on the results channel.
void oddutil_print_iteration_log_header(ZLVENV *env);

// ---- Sparse segments ----------------------------------------------------------------
// Position of row in column j's entries: *found 1 and *pos at the first
// match, else *found 0 and *pos the column's end (-1 for a column outside
// the matrix).
void oddutil_find_in_column(const LpData *d, int32_t row, int32_t j, int32_t *found,
                            int64_t *pos, DetClock *clock);
// Row-wise copy of a column-wise matrix (ends may be null: next begin);
// repeated entries of a column in one row are summed. Outputs allocated
// here: row begins and counts (rows entries), column indices and values
// (cap entries). 0 or 1001 (the caller frees what was allocated).
int oddutil_transpose_merge(ZLVENV *env, const int64_t *beg, const int64_t *end,
                            const int32_t *ind, const double *val, int32_t rows, int32_t cols,
                            int32_t rowlen, int64_t cap, int64_t **rbeg, int32_t **rcnt,
                            int32_t **rind, double **rval);
// Sums repeated indices of the segment [first, last) into their first
// occurrence and moves the kept entries, in order, to dest. work has an
// entry per index value (any content; left at -1 where used). Returns the
// number of entries kept.
int64_t oddutil_merge_duplicates(int32_t *ind, double *val, int64_t first, int64_t last,
                                 int64_t dest, int64_t *work, DetClock *clock);
