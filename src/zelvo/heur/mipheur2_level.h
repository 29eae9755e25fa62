// Level-order fixing (heuristic code 46 and the before-LP stages): columns
// set to one level by level along the search state's dependency graph,
// greedily (mode nonzero) or by a propagation dive completed by a sub-MIP
// (mode 0); the point goes to the fix-and-solve of the node LP.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct AdjacencyGraph;
struct HeurCall;
struct MipData;
struct MipGraphLevels;
struct MipNode;
struct MipRunContext;
struct MipSearchState;

// variant: the order inside a level (0 by column, 1 most attractive
// objective first, 2 least attractive first, 3 ascending degree, 4
// descending degree, 5 objective over degree, 6 descending node LP value).
// found and objective may be null. The node LP is restored when a node is
// given. 0 or a status; hidden parameter 2201 below 0 switches it off.
int mipheur2_level_fixing(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                          MipRunContext *run, MipNode *node, int *found, double *objective, int variant, int mode,
                          int32_t slot, int source);
// The columns of levels 0 .. L into order (room for the graph's nodes),
// each level sorted on its own by the variant's key (x: the node LP's
// values, read by variant 6 only); gives the count written.
int32_t mipheur2_level_order(ZLVENV *env, const ZLVLP *mip, const AdjacencyGraph *g, const MipGraphLevels *lev,
                             const double *x, int variant, int32_t *order);
// Dispatcher entry of code 46: the options are two int32 words, variant
// and mode (variant 0, greedy mode without options); source 15.
int mipheur2_code_level_fixing(const HeurCall *c, int *found, double *objective);
