// The integer dive (code 18): a push objective drives the node LP point
// toward the bounds its integer columns lean to, rounding by variable
// locks finishes it, and penalty-guided bound changes start the next
// cycle until a stop rule weighing the fractionality left against the
// work spent ends it.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipData;
struct MipRunContext;
struct MipNode;

// Dives from the node LP; a point rounded by locks alone is fixed and
// solved (source 33). The node LP's objective, sense, bounds and rows and
// the environment's objective limits are as before afterwards.
int mipheurintdive_run(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                       MipRunContext *run, MipNode *node, int *found, double *objective, int32_t slot);

// Push coefficient of a column: 0 for columns the search does not branch
// on, columns free of locks on one side and columns whose bounds are at
// most 0.5 apart; otherwise +1 when nonbasic at its lower bound (status 0)
// or, not at its upper bound (status 2), below the midpoint; else -1.
double mipheurintdive_push(char type, int one_side_free, double l, double u, int cstat, double x);
