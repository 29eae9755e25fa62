// Gomory fractional cuts from tableau rows of the node LP: fractional
// basic integer columns in score order, each tableau row handed to the
// Gomory mixed-integer generator; columns that gave no cut are handed over.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipWorkerContext;
struct SeparationContext;
struct CutPool;
struct CutList;

// mip: the problem searched (may be null), node_lp: the LP with a simplex
// basis, worker: the thread's worker context (its LP point loads the
// context; null when the caller loaded the context itself), state: the
// search state (null: parameters from env, no incumbent). Cuts go to the
// list of pool slot `slot`, or to `list` when pool is null. Bound
// tightenings count as cuts. 0 or an error status.
int mipcsfrac_separate(ZLVENV *env, ZLVLP *mip, ZLVLP *node_lp, MipWorkerContext *worker, MipSearchState *state,
                       SeparationContext *ctx, int32_t cut_limit, int64_t nz_budget, CutPool *pool, int32_t slot,
                       CutList *list, int root, int32_t *cuts_added, int64_t *nz_added, int32_t *handover,
                       int32_t *handover_count);
