// Row activities with outward rounding for the presolve reductions, and
// the aggregation forest of the presolve state.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;
struct RowActivity;
struct DetClock;

// Activity of one sparse row over the bounds, every finite bound first
// moved outward by one or two units in the last place; entries whose
// column count is not positive are skipped when counts are given. Returns
// the work charged.
uint64_t rowactivity_compute(const double *lb, const double *ub, const int32_t *col_counts,
                             const int32_t *cols, const double *values, int32_t count,
                             RowActivity *out, DetClock *clock);
// Recomputes the state's activity record of row i from its row-wise entries.
void rowactivity_refresh(PresolveState *ps, int32_t i, DetClock *clock);

struct AggForest;

// Gives the state a new forest over its columns (no links), copying the
// source forest in when one is given; 0 or 1001.
int predbagg_init_forest(ZLVENV *env, PresolveState *ps, const AggForest *source);
// Substitutes the pending links of the state's forest into the model:
// 0, 1001 or 1117; *count receives the columns eliminated.
int predbagg_substitute_forest(ZLVENV *env, ZLVLP *lp, PresolveState *ps, int refresh,
                               int64_t *count);
// Bound aggregation pass: pending links, then the links of the search
// state, symmetric components and implication pairs.
int predbagg_bound_aggregation(ZLVENV *env, ZLVLP *lp, PresolveState *ps, int detect,
                               int refresh, int64_t *count);
