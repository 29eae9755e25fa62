// Flow path cuts (cut type 6). The model rows whose free columns are all
// non-negative, non-binary and of unit coefficient read as the nodes of a
// flow network (inflow +1, outflow -1, rhs the amount a node can absorb).
// From every row a path is grown along the outflow of the node LP point;
// the path gives the inequality that bounds the flow entering the path by
// the supply absorbed downstream of each entry, switched by the
// variable-upper-bound binaries of the inflow columns, plus the flow
// leaving the path.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct SeparationContext;
struct MipSearchState;
struct MipData;
struct CutPool;

// Cuts of type 6 (level 1) into the slot of pool, from every model row of
// the context in order, within the cut limit and the nonzero budget. The
// context is loaded by the caller. Nothing (0) without an implication
// table, without node bounds or with a budget below 1; 1004 without a
// context; 1001 when scratch arrays cannot be made; pool errors returned.
int mipfpath_separate(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipData *pair, MipSearchState *state,
                      SeparationContext *ctx, int32_t cut_limit, int64_t nz_budget, CutPool *pool, int32_t slot,
                      int32_t *cuts_out, int64_t *nz_out);

// The path search from start_row over the context's rows, bounds, point
// and partner map (partner: per column its variable-upper-bound binary or
// -1). On a violated cut *len > 0 with the row in idx/val (room for the
// context's column count) and *rhs; *len = 0 otherwise. 0, 1004 without a
// context, 1001 when the work arrays cannot be made.
int mipfpath_find_path(ZLVENV *env, SeparationContext *ctx, int32_t start_row, const int32_t *partner,
                       int32_t *len, double *rhs, int32_t *idx, double *val);

// The separation round's call: a context is made for the call when sepctx
// is null (the node LP's own rows at the root, the model rows elsewhere),
// loaded for the node LP, and both budgets drop by what was added.
int mipfpath_separate_round(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipData *pair,
                            void *sepctx, int32_t slot, int at_root, int32_t each_limit, int32_t *cut_budget,
                            int64_t *nz_budget);
