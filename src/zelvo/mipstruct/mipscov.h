// Enumerated cover cuts: for knapsack sides with few items the root lists
// every maximal packing as a bit mask; a separation round solves, per
// side, the covering LP "clp" over those packings and turns its duals into
// the most violated inequality of the knapsack's integer hull (cut type
// 25).
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipWorkerContext;
struct CutPool;

// Maximal packings of the enumerable knapsack sides, the record and its
// arrays in one allocation. Items of side s are items[item_begin[s] .. item_begin[s+1]),
// each the literal j (the column) or -1-j (its complement); the packings of
// side s are masks[mask_begin[s] .. mask_begin[s+1]), bit k for item k.
struct EnumCoverData {
  int32_t count;
  int32_t side_capacity;
  int64_t item_capacity;
  int64_t mask_capacity;
  int64_t *item_begin;
  int32_t *items;
  int64_t *mask_begin;
  int32_t *masks;
};

// Builds the data for the sides marked short (row flag bits 0x10 and 0x20)
// over the search state's row-wise model rows and installs it in the state
// when a side was kept; any data held before is removed first. sides and
// items bound the sides and their items. 0, 1001 or 1004.
int mipscov_build(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int32_t sides, int64_t items);
// The root's call: counts the marked sides (their items bounded by the
// item limit) and builds the data when there is any.
int mipscov_build_root(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
// The data the state holds, or null.
const EnumCoverData *mipscov_data(const MipSearchState *state);
void mipscov_free(ZLVENV *env, EnumCoverData **slot);

// Separates the enumerated covers at the worker's point (worker->x, node
// LP columns) into the pool's slot within the budgets; cuts_out and
// nonzeros_out receive what was added. 0, 1001 or a failing LP or pool
// operation's status.
int mipscov_separate(ZLVENV *env, ZLVLP *lp, MipWorkerContext *worker, MipSearchState *state, int32_t max_cuts,
                     int64_t max_nonzeros, CutPool *pool, int32_t slot, int32_t *cuts_out, int64_t *nonzeros_out);
// The same at an explicit point x (columns of lp).
int mipscov_separate_at(ZLVENV *env, ZLVLP *lp, const double *x, MipSearchState *state, int32_t max_cuts,
                        int64_t max_nonzeros, CutPool *pool, int32_t slot, int32_t *cuts_out, int64_t *nonzeros_out);
