// Propagation-impact fixing (heuristic code 43): binaries are fixed in
// passes ordered by how much propagation fixing them would trigger, each
// fixing propagated; the fixings are completed by a sub-MIP and the LP
// over the continuous rest offers the result.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct HeurCall;
struct MipData;
struct MipNode;
struct MipRunContext;
struct MipSearchState;

// mask: bits 0..3 complete after passes 1..4 with the sub-MIP; pass_through
// goes to the fix-and-solve step unchanged; source: the solution source.
// The node LP is restored when it was changed. 0, 1001, or the status of
// a failed step.
int mipheur_impact_fixing(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                          MipRunContext *run, MipNode *node, int32_t mask, void *pass_through, int source,
                          int32_t slot, int *found, double *objective);

// Code 43 of the dispatcher: the options record's first int is the mask.
int mipheur_impact_code43(const HeurCall *call, int *found, double *objective);
