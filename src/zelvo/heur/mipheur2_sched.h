// The node heuristic schedule: the fixed sequence of heuristic codes that
// the branch-and-cut loop runs at the root and at tree nodes, with the
// four dives drawn by their past successes.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipData;
struct MipRunContext;
struct MipNode;
struct LocalSearchOptions;

// Runs the schedule through the dispatcher. root: at the root node;
// skip_root_extra: nonzero skips the feasibility pump and the before-LP
// stages at the root; dive_ok: the dives and the later steps may run.
// *found is 1 when a heuristic of the call found a solution, *objective
// the last one's value. 0 or the first nonzero status.
int mipheur2_node_schedule(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                           MipRunContext *run, MipNode *node, int *found, double *objective, int root,
                           int64_t skip_root_extra, int dive_ok, int32_t slot, int32_t node_offset,
                           int64_t iter_offset);

// Local-search options for a node: the defaults, with the target fraction
// and effort halved away from the first root.
void mipheur2_ls_options(ZLVENV *env, const MipNode *node, LocalSearchOptions *opt);
