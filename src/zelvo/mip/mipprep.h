// Preparing a search state for a solve: the global bounds of columns and
// row slacks, the search copies of the column types, the cut budgets, the
// aggregation forest, the singleton-row bound pass and the integer counts.
#pragma once

#include "zelvo.h"
#include "zelvo/mip/mipsoln.h"

struct DetClock;

// The operations here read lp's LP data as it stands: pending changes are
// synchronised by the caller (attach does it).
// Builds what the state lacks for a search on lp; 0 or 1001 (the state's
// sub-objects are then released).
int mipsoln_preparesearch(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
// Recomputes the cut budgets of state for lp.
void mipsoln_cutbudgets(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
// Tightens the global bounds from the rows of lp with one usable entry.
void mipsoln_singletonbounds(ZLVENV *env, ZLVLP *lp, MipSearchState *state, DetClock *clock);
// Stores the binary and general-integer column counts of lp.
void mipsoln_countintvars(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
