// Local improvement of an integer-feasible point, and an LP point made
// better that way with the integer columns fixed at the improved values
// and the LP solved again over the continuous rest; the
// single-row strengthening of less-or-equal rows and the bounds such a
// row implies.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct CutPool;
struct MipData;
struct MipSearchState;
struct MipWorkerContext;
struct NodeLpOutcome;

// Lowers the objective of the integer-feasible point x (the problem's
// columns; *objective its objective in minimisation form) by unit moves of
// integer columns: single columns with singleton columns repairing or
// profiting from the rows touched, then pairs of columns. Bounds are the
// search's global bounds (state may be null: the problem's). x and
// *objective are overwritten and *improved set to 1 only when the result is
// below both the search's cutoff and the objective given; a point that
// violates a row is left alone. 0, 1001, 1004 or a stop status.
int mipimpr_improve_solution(ZLVENV *env, MipSearchState *state, ZLVLP *problem, MipWorkerContext *w, double *x,
                             double *objective, int *improved);
// Charges *pending to the environment's tick counter and clears it; with
// *mark -1 returns 0, otherwise the termination test's status, and on 0
// sets *mark to the counter plus 10,000,000.
int mipimpr_poll_stop(ZLVENV *env, uint64_t *pending, int64_t *mark);
// The same, testing only once counter has passed *mark; the next mark is
// 2,500,000 further.
int mipimpr_poll_stop_at(ZLVENV *env, int64_t counter, uint64_t *pending, int64_t *mark);

// Improves the LP's point with mipimpr_improve_solution; with an
// improvement, every non-continuous column of lp is fixed at its improved
// value (floor(x + integrality tolerance)) and lp is solved again as a
// node LP (run: the solve's callback data; outcome may be null). Nothing
// for an all-zero objective or an LP without a basis. The fixings stay:
// the caller restores lp. 0, 1001 or the status of a failed step.
int mipimpr_fixandresolve(ZLVENV *env, MipSearchState *state, ZLVLP *problem, ZLVLP *lp, MipData *mipdata, void *run,
                          NodeLpOutcome *outcome);

// ---- Single rows (mipimpr_row.cpp) -------------------------------------------
// Rewrites the row sum val[k] x[ind[k]] <= *b (*n entries) in place into a
// stronger one over [lb, ub] and the column types (every type but 'C' is
// integer). mode 0 nothing; 1 fixed columns into *b, redundant rows
// emptied, single integer entries rounded; 2 adds the strengthening loop;
// 3 (and 5) adds multiplier rounding; 4 adds, after the loop, the bound
// of the row by a sub-MIP over itself (mipivar_strengthen_by_submip).
// carried (may be null) is compacted with the entries. *code (may be
// null): 0 unchanged, 1 emptied or single entry rounded, 2 loop changed
// it, 3 multiplier rounding changed it, 4 the sub-MIP changed it.
// Internal parameter 2084 at 0 switches it off.
void mipimpr_strengthenrow(ZLVENV *env, const char *ctype, const double *lb, const double *ub, int mode,
                           int32_t *n, double *b, int32_t *ind, double *val, int32_t *carried, int *code);
// Tightens lb and ub in place by the less-or-equal row against its minimum
// activity (nothing when that is infinite); integer columns are rounded
// with tolerance. Returns the bounds changed (also in *count); list (may
// be null, room for n) receives the columns changed.
int32_t mipimpr_tighten_bounds_from_row(ZLVENV *env, double *lb, double *ub, const char *ctype, int32_t n,
                                        const int32_t *ind, double tolerance, double b, const double *val,
                                        int32_t *count, int32_t *list);

// Separator of strengthened-row cuts (cut type 12): every model row side
// ('L' as it is, 'G' negated, 'E' both; ranged rows and rows with a
// semi-continuous column are left out), with the terms at their lower
// contribution at the worker's LP point dropped into the right-hand side,
// is strengthened (mode 3) over the search state's global bounds; a
// result violated by more than 0.1 max(0.1, largest integer coefficient)
// is bounded by a sub-MIP over the unrelaxed row and added to the pool
// slot. Rows are taken while the counts stay below the limits. 0, 1001,
// 1004 or the failing status of the sub-MIP or the pool.
int mipimpr_separate_tighten(ZLVENV *env, ZLVLP *lp, MipWorkerContext *worker, MipSearchState *state,
                             int32_t cut_limit, int64_t nz_limit, CutPool *pool, int32_t slot, int32_t *cuts,
                             int64_t *nz);
