// Indicator constraints in branching: the repair cost of a violated
// condition added to the cheap per-candidate estimates, down and up
// penalties of candidates from one simplex step raised by those repair
// costs, and the branching on an indicator column when the node's LP
// point is integral but violates indicator constraints.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BranchRecord;
struct IndicatorSet;
struct MipSearchState;
struct MipWorkerContext;

// Adds to the running down/up estimates of candidate column j at x: the
// column's own rates over the row weights P and N, and for each violated
// constraint on j the violation times its linear column's repair rate on
// the branch that activates the constraint. The rows of lp count in the
// rates (the search problem's leave cut rows of node LPs out).
void mipivar_branch_estimate(const MipSearchState *state, const ZLVLP *lp, const IndicatorSet *set,
                             int32_t j, const double *x, const double *P, const double *N,
                             double *down, double *up);
// Down and up penalties of n candidate columns from the node LP's simplex
// solution (zero without one), raised by the repair cost of the active
// violated constraints on each candidate; marks: one zeroed int per
// column, zero again on return.
void mipivar_branch_penalties(ZLVENV *env, ZLVLP *lp, const IndicatorSet *set, int32_t n,
                              const int32_t *cols, const double *x, double t, double *down,
                              double *up, int32_t *marks);
// Chooses an indicator column to branch on at the node's point x (the
// most violated free one with by_violation, else the first free one, else
// a fixed active one whose condition the bounds do not enforce) and fills
// two records 'U' and 'D' at 0.5 with the estimate; *made is 2, or 0 when
// there is nothing to branch on. 0 or the status of growing the records.
int mipivar_branch_choose(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w, const double *x, double estimate,
                          const IndicatorSet *set, int by_violation, BranchRecord **records,
                          int32_t *capacity, int32_t *made);
