// Simplex utilities: tolerance steps, basis-file names and the working
// LP's artificial columns.
#pragma once
#include <cstddef>
#include <cstdint>

#include "zelvo.h"

struct DetClock;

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
// artificial): marks[j] = 2 for a fixed column, else 0 (marks may be null;
// room for the column total). 0, or 9022 when some column's bounds
// contradict beyond EPRHS (warned once, by name, unless the problem type is
// 4, 9 or 12). Counts go to *counts when given.
int simputil_check_bounds(ZLVENV *env, ZLVLP *lp, int32_t *marks, SimpBoundsCounts *counts);
// End-of-solve step with a verified reference solution: 1 (nothing done)
// unless ZLV_PARAM_MEMORYEMPHASIS is set and a reference problem exists.
int simputil_finish_solve(ZLVENV *env, ZLVLP *lp, int32_t solution_type);
