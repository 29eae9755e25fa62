// Linear forms of indicator constraints for the LPs of the search.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct CutPool;
struct IndicatorSet;
struct MipSearchState;

// Appends to lp one big-M row per direction of each constraint in state 1
// or -1 without a row of its own, the big-M value capped at cap (1e4 for
// the heuristics' working copies). The rows restrict the region when the
// cap binds: never for an LP the search bounds with. The first failing
// row's status, else the change cache's.
int mipivar_add_bigm_rows(ZLVENV *env, const IndicatorSet *set, ZLVLP *lp, double cap);
// Conflict cuts at the LP point x: on the mixed rows of the search problem
// lp, sets of binary literals (from the row's binaries and from the
// implications of the state's table on its other columns) under which the
// row cannot hold, cut off when x violates the cut "one of them fails".
// Cuts of type 0 go to the pool's slot; the counts added are reported in
// every case. 0, 1001 or the pool's status.
int mipivar_conflict_cuts(ZLVENV *env, ZLVLP *lp, const double *x, MipSearchState *state, int32_t max_cuts,
                          int64_t nz_budget, CutPool *pool, int32_t slot, int32_t *cuts_out, int64_t *nz_out);
