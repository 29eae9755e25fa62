// Reformulation-linearisation cuts (cut type 20) for problems whose
// quadratic terms are linearised into product columns: a model row times
// a base column x_t of constant sign, each product x_t x_c that has a
// product column replaced by it, products with fixed columns folded into
// x_t's coefficient and the other products bounded through the bounds of
// x_c. Equality rows whose unfixed columns all have product columns give
// the exact identity for x_t of any sign.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct CutPool;
struct MipSearchState;
struct MipWorkerContext;
struct SeparationContext;

// With global set, the context's global bounds are used and the cuts go
// to the pool's slot; otherwise the node LP's bounds are loaded and the
// cuts go to the worker's local cut list. The problem's (or the node
// LP's) linearisation record names the products. Stops at either budget.
// 0, 1001, 1004 for a missing context or worker, or the status of a load
// or a cut addition; *cuts and *nz hold what was added in every case.
int mipqcsrlt_separate(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipSearchState *state, SeparationContext *ctx,
                       MipWorkerContext *worker, int32_t cut_budget, int64_t nz_budget, CutPool *pool, int32_t slot,
                       int global, int32_t *cuts, int64_t *nz);
