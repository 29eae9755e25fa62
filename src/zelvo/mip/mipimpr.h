// Improving an integer-feasible point by one-variable shifts, and an LP
// point made better that way with the integer columns fixed at the
// improved values and the LP solved again over the continuous rest.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipData;
struct MipSearchState;
struct MipWorkerContext;
struct NodeLpOutcome;

// Shifts one column at a time in its objective-improving direction as far
// as its bounds and every row of problem allow (integer columns by whole
// steps), a few passes over the columns. x (the problem's columns) and
// *objective (minimisation form) are overwritten and *improved set to 1
// only when the result is below both the search's cutoff (state may be
// null: no cutoff) and the objective given. 0 or 1001.
int mipimpr_improve_solution(ZLVENV *env, MipSearchState *state, ZLVLP *problem, MipWorkerContext *w, double *x,
                             double *objective, int *improved);

// Improves the LP's point with mipimpr_improve_solution; with an
// improvement, every non-continuous column of lp is fixed at its improved
// value (floor(x + integrality tolerance)) and lp is solved again as a
// node LP (run: the solve's callback data; outcome may be null). Nothing
// for an all-zero objective or an LP without a basis. The fixings stay:
// the caller restores lp. 0, 1001 or the status of a failed step.
int mipimpr_fixandresolve(ZLVENV *env, MipSearchState *state, ZLVLP *problem, ZLVLP *lp, MipData *mipdata, void *run,
                          NodeLpOutcome *outcome);
