// Node heuristics that round the node LP point: rounding into row slack
// with single-row columns (code 2), finished by a fix-and-solve LP.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipData;
struct MipRunContext;
struct MipNode;

// Rounds every fractional integer column of the node LP point so that each
// row's change fits its slack plus the room of the row's single-row
// columns, then fixes the integer columns and solves the LP over the rest
// (source 12). The node LP is restored when it was changed.
int mipheur3_round_with_slack(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                              MipRunContext *run, MipNode *node, int *found, double *objective, int32_t slot);
