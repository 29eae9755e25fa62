// Simplex utilities: tolerance steps and residual tolerances, degeneracy
// measures, basis files and the stored basis, the bounds check with the
// fixed columns taken out for a run, final infeasibilities, the working
// LP's artificial columns and the end-of-solve step.
#pragma once
#include <cstddef>
#include <cstdint>

#include "zelvo.h"

struct DetClock;

// Column marks of the simplex work record (SimplexWork::icol).
constexpr int32_t kPriceMarkNone = 0;
constexpr int32_t kPriceMarkListed = 1;    // listed by partial pricing
constexpr int32_t kPriceMarkExcluded = 2;  // fixed column taken out of the simplex
constexpr int32_t kPriceMarkRejected = 33; // rejected pivot candidate until cleared

// ---- Tolerance steps (in place) -------------------------------------------------
// Markowitz threshold after numerical trouble: below 0.1 to 0.1, else +0.1,
// at most 0.99999.
void simputil_raise_markowitz(double *x);
// Feasibility tolerance one step tighter.
void simputil_tighten_tol(double *x);
// Optimality tolerance one step tighter.
void simputil_tighten_tol2(double *x);
// One step looser (doubling up to 1e-4, then by 10%).
void simputil_loosen_tol(double *x);
// Residual rule shared by the primal and dual residual tolerances: g is
// twice the largest residual, t the current tolerance; mode1 and *set_once
// belong to the engine's work record (mode1 false without one). Returns the
// new tolerance (never more than 10 t, never above 1e-6 from below it).
double simputil_residual_step(double t, double g, int mode1, int32_t *set_once, int raise_when_greater);

// Basic costs and bounds per position from the basis header: cost from
// cost (the dual work's working costs, may be null: the objective) times
// the sense, bounds lo/up for working columns, (0, 1e20) for unit columns
// and zero outside; the dual superbasic list's values are subtracted.
void simputil_set_basic_costs(ZLVLP *lp, const double *lo, const double *up, const double *cost,
                              DetClock *clock);

// Feasibility tolerance *tol from the primal residual b - B x_B of the
// current basis (formed in the factor's dense work array, or in a scratch
// array without a factor), and optimality tolerance *tol from the dual
// residuals c_B - B^T y of the basic columns; both follow the residual
// step above, the first with the dual work record's standard pricing
// (mode 1) and its set-once word, the second with the primal work
// record's devex pricing (mode 1) and its set-once flag. 0, 1009 without
// LP data, 1217 without a basis and basic values, 1001.
int simputil_residual_tol(ZLVENV *env, ZLVLP *lp, double *tol, DetClock *clock);
// The residual rule's step from a measured residual g: under standard dual
// pricing it sets *tol outright the first time in a run, later only raises
// it.
void simputil_residual_apply(ZLVLP *lp, double *tol, double g);
int simputil_dual_residual_tol(ZLVENV *env, ZLVLP *lp, double *tol, DetClock *clock);
// Fraction of the m basic variables within EPRHS of a bound, and fraction
// of the working columns whose reduced cost is below EPOPT in magnitude;
// 0 without a solution.
double simputil_primal_degeneracy(ZLVENV *env, ZLVLP *lp);
double simputil_dual_degeneracy(ZLVENV *env, ZLVLP *lp);

// ---- Basis files ------------------------------------------------------------------
// Copies name without its extension into dest (room for strlen(name) + 1):
// the last '.' after the last '/' or '\' ends the stem.
void simputil_file_stem(char *dest, const char *name);
// Basis-file name of a problem name: compression suffix removed, stem,
// ".xxx". A directory part with a ".." component is dropped, so the file
// lands beside the model or in the current directory, never elsewhere.
// Returns 0, or 1004 when the name is null or dest (cap bytes) too small.
int simputil_basis_file_name(char *dest, size_t cap, const char *name);
// Writes the problem's basis file ('X' = 88: the recovery file) under the
// name above and prints where it went; the writer's failure is returned
// (and reported on the error channel), nothing printed then.
int simputil_write_basis_file(ZLVENV *env, ZLVLP *lp, int kind);

// ---- The stored basis ---------------------------------------------------------------
// Stores the basis head of the solution into the basis record: a model
// column's index, else -1 - row (slack, range or artificial column of the
// row); head length m. With dnorm (m values, or null for 1.0 each) the dual
// norms of the head are stored beside it. 0, 1001, 1217 without a head.
int simputil_store_head(ZLVENV *env, ZLVLP *lp, const double *dnorm);
// Stores the final basis of a simplex solution into the problem's basis
// record: column statuses; a row basic when its slack, range or an
// artificial column of the row is basic, 2 when its slack or range column
// is at its upper bound; the values when hidden parameter 1085 is 2 or a
// primal superbasic list exists; then the head. 0 with nothing stored for
// a solution of another kind; a barrier solution stores its values as a
// start for the crossover; 1001 (nothing stored then).
int simputil_store_basis(ZLVENV *env, ZLVLP *lp, const double *dnorm);

// Installs the stored solution (basis record with values) as the working
// solution: the factor is discarded, statuses and head come from the
// stored basis (a row without a slack or range column gets an artificial
// column for a basic row), values over the working columns with fixed
// columns at their lower bound and each row's value on its slack or range
// column, duals and reduced costs, and the objective from the offset and
// the values. 0 (also when nothing is stored), 1009, 1001, or the status of
// the solution set-up.
int simputil_reload_solution(ZLVENV *env, ZLVLP *lp);

// ---- Artificial columns -----------------------------------------------------------
// Appends an artificial column (coefficient 1) for the row; its index, or
// -1 for a bad row or when the list is full.
int32_t simputil_add_artificial(ZLVLP *lp, int32_t row);
// Drops every artificial column.
void simputil_drop_artificials(ZLVLP *lp);
// The slack or artificial column of the row; -1 when none (or bad row).
int32_t simputil_find_row_column(ZLVLP *lp, int32_t row, DetClock *clock);
// As above, appending an artificial column when there is none.
int32_t simputil_find_or_add_artificial(ZLVENV *env, ZLVLP *lp, int32_t row, DetClock *clock);

// ---- Bounds check and the end-of-solve step --------------------------------------
// Counts found by the bounds check.
struct SimpBoundsCounts {
  int64_t entries;  // entries of the non-fixed working columns + one per slack/artificial
  int32_t free_cols;
  int32_t fixed_cols;
};
// Checks the bounds of every working column (structural, range, slack and
// artificial): marks[j] = 2 for a fixed column, else 0, for the internal
// columns (marks may be null; room for the internal column count, as the
// simplex work's status array has: artificial columns get no mark). 0, or 9022 when some column's bounds
// contradict beyond EPRHS (warned once, by name, unless the problem type is
// 4, 9 or 12). Counts go to *counts when given.
int simputil_check_bounds(ZLVENV *env, ZLVLP *lp, int32_t *marks, SimpBoundsCounts *counts);
// Rebuilds the simplex work record's column marks and bound counts at the
// start of a run: the check runs even when the record is still valid from
// an earlier run. The record is valid afterwards when the check returned 0.
int simputil_mark_columns(ZLVENV *env, ZLVLP *lp);
// Fixed columns taken out of the working LP for a run (bounds 0, their
// lower bounds moved into the right-hand side and the objective offset).
struct SimpFixedColumns {
  int32_t capacity;   // room of index/lower/upper
  int32_t count;      // listed columns
  int32_t saved;      // the listed columns are taken out
  int32_t *index;
  double *lower;      // saved bounds
  double *upper;
  double *rhs;        // saved right-hand side, rhs_rows values
  int32_t rhs_rows;
  double offset;      // objective offset of the run
  double *lb;         // the arrays the save changed, restored into
  double *ub;
  double *work_rhs;
};
void simputil_fixed_init(SimpFixedColumns *list);
void simputil_fixed_free(ZLVENV *env, SimpFixedColumns *list);
// Takes the fixed columns (marks[j] == 2 of the bounds check, f of them)
// out of lb/ub/rhs; list->offset = offset + sum of c_j times the saved lower
// bounds. A list already saved is left as it is. 0, or 1001 with the list
// freed and the bounds untouched.
int simputil_save_bounds(ZLVENV *env, ZLVLP *lp, SimpFixedColumns *list, const int32_t *marks,
                         int32_t f, double *lb, double *ub, double *rhs, double offset);
// Puts the saved bounds and right-hand side back and adds the saved lower
// bound of each basic fixed column to its basic value when the solution's
// values are kept (method <= 0, status 1 or 5, or 3 after a dual run for
// method 1 or 2); the offset returns to the LP data's.
void simputil_restore_bounds(ZLVENV *env, ZLVLP *lp, SimpFixedColumns *list, int32_t method,
                             DetClock *clock);
// Largest bound violation of the basic variables (working scale and
// unscaled) and largest dual infeasibility of the nonbasic columns
// (working scale and unscaled), into the solution record's dscalar[1..4];
// an optimal status (1) becomes 5 when one exceeds EPRHS (primal) or
// EPOPT (dual). 0, 1009, or 1217 without a basis.
int simputil_max_infeasibilities(ZLVENV *env, ZLVLP *lp);

// End-of-solve step with a verified reference solution: 1 (nothing done)
// unless ZLV_PARAM_MEMORYEMPHASIS is set and a reference problem exists.
int simputil_finish_solve(ZLVENV *env, ZLVLP *lp, int32_t solution_type);
