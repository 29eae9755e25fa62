// The LP presolve driver and the row and column reductions it runs.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;
struct DetClock;
struct RowActivity;
struct SplitCandidates;
struct DualPassCandidates;

// Presolves the problem for the given method (1 primal, 2 dual, 4 barrier,
// -1 unspecified). On success the problem may hold a presolve state naming
// the presolved problem. 0, 1070, 1001, 1101, 1117, 1118, 1106, 1123, 1124
// or the status of a step.
int presolve_lp(ZLVENV *env, ZLVLP *lp, int32_t method);
// Quadratic callers: simplex methods (1, 3 primal; 2 dual) go to
// presolve_lp, every other method to the QP presolve schedule.
int presolve_qp_entry(ZLVENV *env, ZLVLP *lp, int32_t method);

// Takes column j out at its lower bound (which 0), upper bound (1) or zero
// (other): moves its contribution into the right-hand sides, the objective
// offset and the activities. Pushes no record. 0 or 1101 (infinite value).
int presolve_fix_column_at_bound(ZLVENV *env, PresolveState *ps, int32_t j, int which);
// Drops line i of the given line-wise arrays; with walk the other lines'
// counts drop, with check_empty an emptied one gets the column check.
int presolve_drop_vector(ZLVENV *env, PresolveState *ps, const int64_t *starts,
                         const int64_t *ends, const int32_t *indices, int32_t *counts,
                         int32_t *other_counts, int32_t i, int check_empty, int walk);
// Activity updates over one column's entries (rows whose count is not
// positive are passed over); each charges 4 units per entry scanned.
// A finite lower (upper) bound x replaces an infinite one.
void activity_lower_from_infinite(const int32_t *rows, const double *values, int64_t count,
                                  const int32_t *row_count, RowActivity *activity, double x,
                                  DetClock *clock);
void activity_upper_from_infinite(const int32_t *rows, const double *values, int64_t count,
                                  const int32_t *row_count, RowActivity *activity, double x,
                                  DetClock *clock);
// The finite bound x on side s (+1 lower, -1 upper) becomes infinite.
void activity_bound_to_infinite(const int32_t *rows, const double *values, int64_t count,
                                const int32_t *row_count, RowActivity *activity, double x,
                                int side, DetClock *clock);
void activity_upper_to_infinite(const int32_t *rows, const double *values, int64_t count,
                                const int32_t *row_count, RowActivity *activity, double x,
                                DetClock *clock);
// A lower bound raised by d (the new value when the old one was infinite,
// old_infinite set); d is rounded outward first and returned. Entries
// with a negative row index are passed over.
double activity_raise_lower(const int32_t *rows, const double *values, int64_t count,
                            const int32_t *row_count, RowActivity *activity, double d,
                            int old_infinite, DetClock *clock);
// An upper bound lowered by d (old - new, or minus the new value when the
// old one was infinite); rounded as above and returned.
double activity_lower_upper(const int32_t *rows, const double *values, int64_t count,
                            const int32_t *row_count, RowActivity *activity, double d,
                            int old_infinite, DetClock *clock);
// The column's contribution over [l, u] leaves its rows.
void activity_remove_column(const int32_t *rows, const double *values, int64_t count,
                            const int32_t *row_count, RowActivity *activity, double l, double u,
                            DetClock *clock);
// One contribution interval [lo, hi] joins a single record, rounded outward.
void activity_add_interval(RowActivity *record, double lo, double hi);
// Reduction over the listed rows (indices out of range are passed over):
// of several precedence rows x_u <= x_v on the same ordered pair all but
// the first are dropped; then the matrix copies are rebuilt from the rows.
// 0, 1001 or a service's status.
int presolve_precedence_rowpass(ZLVENV *env, PresolveState *ps, const int32_t *rows, int32_t count);
// Consistency of row i's right-hand side with n live entries: 0, 1117, 1101.
int presolve_check_rhs(ZLVENV *env, PresolveState *ps, const char *sense, const double *rhs,
                       int32_t i, int32_t n, double tol);
// Removes a fixed column, or an empty one at the bound its cost prefers;
// 0, 1117, 1101 or a record's status.
int presolve_check_column(ZLVENV *env, PresolveState *ps, int32_t n, int32_t j, double l,
                          double u, double c);
// Removes empty rows and rows with an infinite right-hand side.
int presolve_empty_rows(ZLVENV *env, PresolveState *ps);
// Column check over the columns of the current change list, or over every
// live column when tracking is off or every column is listed.
int presolve_empty_columns(ZLVENV *env, PresolveState *ps);
// Rows with one live entry become bounds of its column.
int presolve_singleton_rows(ZLVENV *env, PresolveState *ps);
// Redundant rows are dropped, forcing rows fix their columns; 1117 for a row
// its activity bounds cannot meet.
int presolve_forcing_rows(ZLVENV *env, PresolveState *ps);
// Free (or implied free) column singletons leave with their row; the row
// defines the column in postsolve.
int presolve_free_column_singletons(ZLVENV *env, PresolveState *ps);
// Pushes the record of column j substituted out through row r (kind 11 in
// a continuous state, an auxiliary record in a mixed-integer one) and sets
// the codes; 0 or 1001.
int presolve_push_singleton_substitution(ZLVENV *env, PresolveState *ps, int32_t j,
                                         int32_t kind, int32_t r, int32_t live, double a,
                                         double b, double cs, double l, double u);
// Bounds that the rows of column j imply through their activities, read
// against the bounds lbs/ubs of the column; an integer type rounds them,
// dual adds the limits beyond which the objective never takes the column.
void presolve_implied_column_bounds(const PresolveState *ps, int32_t j, char type, int lattice,
                                    const double *lbs, const double *ubs, double *lower_out,
                                    double *upper_out, int dual, DetClock *clock);
// Column singletons of equality rows without cost act as the row's slack:
// fixed at a bound, the row becomes an inequality.
int presolve_slack_singletons(ZLVENV *env, PresolveState *ps);
// Dual reductions on columns: a column whose cost pushes it to a side no
// row holds it back on is fixed at that bound; a single row holding it
// back, with the column's bound on that side implied, becomes an equality.
// With a candidate record the pass also lists the columns the
// mixed-integer presolve may use (equality lists and binary pairs) and
// turns no lock row into an equality.
int presolve_dual_columns(ZLVENV *env, PresolveState *ps, DualPassCandidates *cand = nullptr);
// Bounds each single row implies on its columns, with the row that implied
// each (-1 for none). With *list_mode set, only the columns near the
// changed rows get bounds (cols: room for every column) and rows receives
// the rows to test (*nrows_listed of them); *list_mode is cleared, and
// every column computed, when the changes are too many for a list.
void presolve_single_row_implied_bounds(PresolveState *ps, double *iu, double *il, int *list_mode,
                                        int32_t *cols, int32_t *rows, int32_t *nrows_listed,
                                        int32_t *row_of_lower, int32_t *row_of_upper,
                                        DetClock *clock);
// Inequality rows tested against the implied bounds of their columns:
// redundant ones go, an unsatisfiable one gives 1117.
int presolve_implied_bound_rows(ZLVENV *env, PresolveState *ps);
// Dual intervals of the rows from the column singletons; columns whose
// reduced cost keeps one sign are fixed, rows whose dual keeps away from
// zero become equalities. 0, 1101 or a record's status.
int presolve_dual_bounds(ZLVENV *env, PresolveState *ps);
// After row r's dual interval [ylo, yhi] narrowed: a row whose dual keeps
// away from zero becomes an equality (counted in *fixes; queued on the
// mode-2 row list under tracking); the row's live columns are listed for
// another look (flag bit 8, appended unless bit 4 or 8 is set).
void presolve_dual_row_tightened(PresolveState *ps, int32_t r, int32_t *list, int32_t *count,
                                 int8_t *flags, const double *ylo, const double *yhi,
                                 double opt_tol, const int64_t *row_start,
                                 const int64_t *row_end, const int32_t *row_colidx,
                                 const int32_t *col_count, char *sense, int *fixes,
                                 DetClock *clock);
// Change tracking: started with every line listed (0 or 1001), stopped
// (lists freed), and rolled between passes; the rolling steps count one
// step each and give -1 when the step limit is reached. With a start
// solution in the state the inner and outer rolls first check it against
// the lines changed since the last roll: 1117 when a reduction cut it off.
int presolve_start_tracking(ZLVENV *env, PresolveState *ps);
void presolve_stop_tracking(ZLVENV *env, PresolveState *ps);
int presolve_roll_inner_lists(ZLVENV *env, PresolveState *ps);
int presolve_roll_outer_lists(ZLVENV *env, PresolveState *ps);
int presolve_rebuild_lists(ZLVENV *env, PresolveState *ps);
// Rows a row step looks at: the number of entries of *list to visit, or -1
// for every row (tracking off, or the changed rows are a third or more).
// mode 1 asks for the mode-1 list, 0 for the list of the current mode.
int presolve_row_candidates(const PresolveState *ps, int mode, const int32_t **list);
// The changed-row list of the current mode however long it is: the number
// of entries of *list, or -1 when tracking is off.
int presolve_changed_row_list(const PresolveState *ps, const int32_t **list);
// Rows a reduction revisits: the changed rows of the current mode with a
// positive count, then every live row sharing a live column with them,
// each once, into list (room for one entry per row). False, with nothing
// built, when tracking is off, a tenth of the rows or more changed, or
// the changed rows touch more than a fifth of the columns; the caller then
// visits every row. Also false when its scratch cannot be had; then
// *status (when given) becomes 1001.
bool presolve_collect_changed_rows(PresolveState *ps, int32_t *list, int32_t *length, DetClock *clock,
                                   int *status = nullptr);
// The same collection in the column orientation when columns is set: the
// changed columns, then every live column sharing a live row with them
// (room for one entry per column); false when a tenth of the columns or
// more changed or they touch more than a fifth of the rows.
bool presolve_collect_changed_rows(PresolveState *ps, bool columns, int32_t *list, int32_t *length,
                                   DetClock *clock, int *status = nullptr);
// The columns the dual column pass visits from the change lists of the
// current tracking mode: the changed columns (when with_cols is set), then
// every live column of each changed row, each once. *made is 0 (and *count
// 0) when there is no list: tracking off, a fifth of the rows changed, or
// the changed rows' live entries (plus the changed columns) reach a third
// of the columns.
void presolve_collect_changed_columns(PresolveState *ps, int with_cols, int *made, int32_t *list,
                                      int32_t *count, DetClock *clock);
// The candidates of the free-column-singleton pass from the mode-1 change
// lists: the changed singleton columns, then the singletons of the changed
// rows not on the changed-column list. *made 0: every column is visited
// (tracking off, or the changes are not small).
void presolve_collect_changed_singletons(PresolveState *ps, int *made, int32_t *list, int32_t *count,
                                         DetClock *clock);
// Drops the upper (upper nonzero) or lower bound of column j, moving its
// contribution to the row activities' infinite counts.
void presolve_relax_column_bound(PresolveState *ps, int32_t j, int upper, DetClock *clock);
// 1 when rhs/a and value/a of every other live entry are integral and those
// columns are not continuous.
int presolve_row_is_integral_multiple(int32_t count, const int32_t *cols, const double *values,
                                      const int32_t *col_counts, const char *ctype,
                                      DetClock *clock, double a, double rhs);
// Copies of the bounds in which infinite bounds the rows imply are made
// finite, then tightened by the implied bounds of each column (upper
// first). size_flag 0 uses only numerically tame rows. The state's
// activities follow the copies; callers recompute them. 0 or 1001.
int presolve_implied_finite_bounds(ZLVENV *env, PresolveState *ps, double *upper,
                                   double *lower, int size_flag);
// Equality rows dependent on the others: a consistent one is dropped
// (with long_only only rows longer than a small count), an inconsistent
// one gives 1117. 0, 1001, 1117 or a column check's status.
int presolve_dependent_rows(ZLVENV *env, ZLVLP *lp, int long_only);
// The checker: peels the rows a column singles out, then hands the rest to
// the factorisation as a work problem. flags and residuals are indexed by
// the work problem's rows (row_map); kind 6 runs the finder without a work
// limit. 0 or 1001.
int presolve_find_dependent_rows(ZLVENV *env, int32_t nrows, int32_t orig_ncols, int32_t ncols,
                                 int32_t kind, const int64_t *row_start, const int64_t *row_end,
                                 const int32_t *row_colidx, const int32_t *row_count,
                                 const int32_t *col_count, const int64_t *col_start,
                                 const int32_t *col_rowidx, const int64_t *col_end,
                                 const double *col_value, const double *rhs, const char *sense,
                                 int32_t *count, int32_t *flags, int32_t *row_map,
                                 double *residuals);
// Relaxed bounds of a problem's data (the second bound pair): every bound
// its rows imply becomes infinite, shorter columns first. 0 or 1001.
int presolve_relaxed_bounds(ZLVENV *env, ZLVLP *lp);
// Candidates of the presolve engine's column scan: short columns (lower
// bound 0, free to decrease, 1 to 4 equality rows stored sorted from start
// in rows/coefs) and pure switches (z, the column x it bounds, the row of
// x <= c·z). The caller owns and frees the arrays.
struct SplitShortColumn {
  int32_t column;
  int32_t count;
  int64_t start;
};
struct SplitSwitch {
  int32_t sw;
  int32_t column;
  int32_t row;
};
struct SplitCandidates {
  int32_t nshort, short_cap;
  SplitShortColumn *shorts;
  int32_t nswitch, switch_cap;
  SplitSwitch *switches;
  double *coefs;
  int32_t *rows;
  int64_t ncoefs, coef_cap;
};

// Split candidates of the state for the split-column complementarity pass:
// short columns (active, lower bound 0, upper bound above 1e-8, cost not
// favouring an increase, no lock, no row that a decrease would move
// towards violation, one to four active equality rows of at least two
// entries, stored by ascending row) and switches (an active binary under
// the same cost and lock rules, in no equality row, with exactly one
// blocking row: rhs 0, two active entries, the other entry of opposite
// sign being the switched column). cand is overwritten; free it with
// presolve_split_candidates_free. 0 or 1001.
int presolve_split_candidates(ZLVENV *env, PresolveState *ps, SplitCandidates *cand);
// The same candidates of a problem during its search: its column-wise
// matrix, senses, right-hand sides, costs and types with the search
// state's row-wise copy and global column bounds (nothing is protected).
// Fills nothing for a problem with a quadratic objective, quadratic
// constraints, special ordered sets or indicator constraints, or without
// a search state holding its row-wise copy. 0 or 1001.
int presolve_split_candidates_lp(ZLVENV *env, ZLVLP *lp, SplitCandidates *cand);
void presolve_split_candidates_free(ZLVENV *env, SplitCandidates *cand);
