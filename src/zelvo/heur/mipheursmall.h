// The heuristic for small problems: a complete depth-first search of the
// rapid engine over a problem of at most 60 binary columns and 10 rows,
// with row-activity propagation and objective bounding, whose best point
// goes to the incumbent store.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipbb_heur_link.h"

struct MipSearchState;
struct MipData;

// Column and row limits of the problems the search takes
// (kMipHeurSmallMaxCols, kMipHeurSmallMaxRows) are in mip/mipbb_heur_link.h,
// where the scheduler reads them.
// Source id of the points it submits (44 is the lock-based stage's).
constexpr int kMipHeurSmallSource = 49;

// Searches lp over the state's global bounds (the problem's when the state
// has none) within a budget of ticks and nodes, and submits the best point
// found through heurmgr_submitsol. Problems with more columns or rows, a
// column that is neither fixed nor integer within [0, 1], a quadratic
// objective, nonlinear constraints or scaled data run nothing. found, objective
// (1e75 unless a point was accepted) and complete (1 when the search
// exhausted its tree) may be null. 0, 1001 or 1004.
int mipheursmall_run(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipData *mipdata, int *found, double *objective,
                     int *complete);
