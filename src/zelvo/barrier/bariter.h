// What the barrier iteration does with whole iterates: objective values and
// feasibility measures, the iteration log, the best iterate, saving and
// restoring, the complementarity of a trial step and the move of columns
// onto their bounds.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BarrierModel;
struct IterateSlot;
struct DetClock;

void bariter_measures(ZLVENV *env, BarrierModel *model, int64_t iter);
void bariter_log(ZLVENV *env, BarrierModel *model, int64_t iter);
// Merit of the current iterate against the work record's references.
double bariter_merit(const BarrierModel *model);
void bariter_check_residuals(ZLVENV *env, BarrierModel *model, int64_t iter);
void bariter_save_iterate(BarrierModel *model, IterateSlot *slot, int64_t iter, DetClock *clk);
void bariter_copy_iterate(BarrierModel *model, IterateSlot *slot, DetClock *clk);
double bariter_trial_complementarity(const BarrierModel *model, DetClock *clk, double a,
                                     double b);
void bariter_snap_to_bounds(ZLVENV *env, BarrierModel *model);
