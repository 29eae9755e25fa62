// Purge of slack cuts: removes from a node LP the cut rows that are no
// longer binding, gives them back to the cut pool's bookkeeping, keeps them
// in the search's purged-cut list (the global cut list) and re-solves.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipData;
struct NodeLpOutcome;
struct MipWorkerContext;

// Cut rows follow the model_rows rows of the node LP; the row of active-list
// entry k is model_rows + k. use_basis selects the basis-status test (a
// basic row goes), otherwise rows whose slack exceeds 1e-5 go. User cuts
// (type 15) always stay, and so does type 29 under the slack test.
int mippurge_purgecuts(ZLVENV *env, MipSearchState *state, ZLVLP *node, MipData *pair, void *runctx,
                       int32_t model_rows, NodeLpOutcome *trouble, int use_basis);
// The same over the rows from start on, whose active-list positions skip
// the node's local cuts and local implications; purged cuts enter the
// purged-cut list only when keep is set.
int mippurge_purgecutsfrom(ZLVENV *env, MipSearchState *state, ZLVLP *node, MipData *pair, void *runctx,
                           int32_t model_rows, NodeLpOutcome *trouble, int32_t start, int use_basis, int keep);
// Removes every non-binding row from start on (basis test when the LP has a
// basis, else the slack test), any type: local cuts and local implications
// leave the worker's lists, pool cuts leave the active list (or, with
// slot_mode, the pending cuts of slot, which occupy the last rows). keep
// puts the purged cuts into the purged-cut list. No re-solve.
int mippurge_purgerows(ZLVENV *env, MipSearchState *state, ZLVLP *node, MipWorkerContext *worker, int32_t model_rows,
                       int32_t start, int keep, int slot_mode, int32_t slot);
