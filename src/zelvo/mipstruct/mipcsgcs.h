// Sub-MIP aggregation covers: an auxiliary MIP looks for nonnegative
// multipliers of the model rows that prove a partial assignment of the
// fractional binaries near the node point impossible; each combination
// found is re-solved as an LP for its tightest multipliers, the model rows
// are added with them into one base row, and the knapsack cover generator
// (five kinds in aggressive mode) turns it into a cut of type 0.
//
// Auxiliary MIP columns, with m model rows and n columns: u_r (m, the
// multipliers), then the blocks p, q, z, w, s, t of n columns each.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct SeparationContext;
struct CutPool;
struct CutList;

// The separator of the separation round, root only. The context is loaded
// for the node LP (its first model_rows rows are the model rows); cuts go
// to the list of pool slot `slot`. 0, or 1001 when memory ran out; every
// other failure inside ends the call with 0 and keeps the cuts added.
int mipcsgcs_separate(ZLVENV *env, ZLVLP *model, ZLVLP *node_lp, MipSearchState *state, SeparationContext *ctx,
                      int32_t cut_limit, int64_t nz_budget, CutPool *pool, int32_t slot, int32_t *cut_count,
                      int64_t *nz_total);

// The same on an explicit target list; the context must be loaded (point,
// global bounds, types and rows) when state is null.
int mipcsgcs_separate_list(ZLVENV *env, ZLVLP *model, ZLVLP *node_lp, MipSearchState *state, SeparationContext *ctx,
                           int32_t cut_limit, int64_t nz_budget, CutList *target, int32_t *cut_count,
                           int64_t *nz_total);

// Estimated rows and columns of the auxiliary MIP over the context's model
// rows at its point with row tolerance tau (1e75: every row with an open
// column; 1e-6: tight rows only). 0, or 1001 (both counts then n).
int mipcsgcs_count_submip(ZLVENV *env, ZLVLP *model, const MipSearchState *state, const SeparationContext *ctx,
                          int32_t *rows, int32_t *cols, double tau);

// Builds the auxiliary MIP in child; *out is null when there is no open
// binary or no binary can be set. On a failure the half-built problem is
// freed.
int mipcsgcs_build_submip(ZLVENV *env, ZLVENV *child, ZLVLP *model, ZLVLP **out, const MipSearchState *state,
                          const SeparationContext *ctx, double tau);

// Runs of the auxiliary MIP in the last call of this thread (1 + the
// continuations after a stop at the solution limit), for tests and
// benchmarks.
int32_t mipcsgcs_last_runs();

// Process-wide counts of the separator (calls, auxiliary MIP runs, cuts
// added, wall seconds spent in it), read by benchmarks; updated atomically.
struct GcsCounters {
  int64_t calls;
  int64_t runs;
  int64_t cuts;
  double seconds;
};
void mipcsgcs_counters(GcsCounters *out);
void mipcsgcs_reset_counters();
