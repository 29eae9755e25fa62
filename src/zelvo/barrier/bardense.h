// Dense columns of the barrier: columns long enough to make A D A' nearly
// dense are kept out of its sparse part, as extra factor rows or as
// rank-one updates.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BarrierModel;
struct DetClock;

// Fills the model's dense-column record when dense columns exist.
int bardense_find(ZLVENV *env, BarrierModel *model);
int32_t bardense_quick_threshold(int32_t m, const int32_t *hist, DetClock *clk);
void bardense_threshold(int32_t m, const int32_t *hist, const double *profile, int32_t *T,
                        double *best, int flag, DetClock *clk);
