// Dense columns of the barrier: a column whose length makes the normal
// matrix A*D*A' nearly dense is kept out of its sparse part, either as an
// extra trailing row of the factor or as a rank-one update. The search
// chooses the threshold length by the estimated work of the factorisation;
// presolve uses the same estimate on A and A' to decide on the dual form.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BarrierModel;
struct DetClock;

// Finds the dense columns of the model (by ZLV_PARAM_BARCOLNZ when positive,
// else by the work estimate) and creates model->dense when there are any.
// 0, 1001 or the status of the termination check.
int bardense_find(ZLVENV *env, BarrierModel *model);
// The same for a model in cone form: a cone is represented by its first
// member, whose pattern is the cone's merged row pattern. 1004 when the
// model lacks its column map or the cone pattern arrays.
int bardense_find_cone(ZLVENV *env, BarrierModel *model);

// First threshold from the length histogram hist[0..m]: one past the
// longest length when columns are of similar length, else five times the
// mean length.
int32_t bardense_quick_threshold(int32_t m, const int32_t *hist, DetClock *clock);

// Threshold T (a column of length T or more is dense; m+1 means none) that
// minimises the estimated work, given the length histogram and the fill
// profile (both m+1 entries); flag 0, 1 or 2 selects the caps.
void bardense_threshold(int32_t m, const int32_t *hist, const double *profile, int32_t *threshold,
                        double *best, int flag, DetClock *clock);

// Fill profile (m+1 entries, zeroed first): the below-diagonal nonzeros of
// A*A', counted row by row without fill-in, attributed to the length of the
// column that brings them (entry 0: every column shorter than the first
// threshold). Columns or rows of length 0 or less are skipped. With collen
// null the column lengths are colend-colbeg, the row lengths and ends come
// from consecutive row starts (rowlen and rowend are not read).
// 0, 1001 or the status of the termination check.
int bardense_fill_by_length(ZLVENV *env, const int32_t *hist, double *profile, int32_t n,
                            const int32_t *collen, const int64_t *colbeg, const int64_t *colend,
                            const int32_t *rowind, int32_t m, const int32_t *rowlen,
                            const int64_t *rowbeg, const int64_t *rowend, const int32_t *rowcol);
