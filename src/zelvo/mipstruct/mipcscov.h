// Cover cut separator: the model rows marked for knapsack or GUB covers,
// walked from a pseudo-random start, each row side handed to the cover
// generators (a local cover on the node bounds where no global one was
// found), then the combined rows of the aggregation pairs.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipWorkerContext;
struct SeparationContext;
struct CutPool;
struct CutList;

// Cuts go to the list of pool slot `slot` (or to `list` when pool is
// null); local covers to the worker's local cut list, made on first use.
// worker null: the caller loaded the context (point, bounds, node bounds
// for local covers) itself, and local covers go to the same list as the
// others (type 11). 0, 1001, a failing framework call's status
// or the mapped stop status.
int mipcscov_separate_covers(ZLVENV *env, ZLVLP *model, ZLVLP *node_lp, MipWorkerContext *worker,
                             MipSearchState *state, SeparationContext *ctx, int32_t m, int32_t cut_limit,
                             int64_t nz_budget, CutPool *pool, int32_t slot, CutList *list, int gub_on, int knap_on,
                             int local_on, int32_t *added, int64_t *nz_added);

// Root preparation of the cover families: the knapsack classification of
// the rows (when no earlier set-up made it) while covers or local covers
// are on, and the GUB marks while GUB covers are on (the family is
// switched off when no row is marked). 0 or an error status.
int mipcscov_prepare_root(ZLVENV *env, ZLVLP *lp, MipSearchState *state);

// The node bounds of the context (mipcck_load_node_bounds).
int mipcscov_load_node_bounds(ZLVENV *env, SeparationContext *ctx, MipSearchState *state, ZLVLP *node_lp,
                              MipWorkerContext *worker);
