// Row activities with outward rounding for the presolve reductions.
#pragma once
#include <cstdint>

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
