// Starting points of the barrier, the vector norms it measures with, and
// the move of dependent equality rows out of the factorised part.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BarrierModel;
struct BarrierProblem;
struct BarrierIterate;
struct BarrierWork;
struct DetClock;

double barstart_norm1(const double *v, int32_t len, DetClock *clk);
double barstart_norm_inf(const double *v, int32_t len, DetClock *clk);
double barstart_norm_inf_pair(int32_t la, int32_t lb, int32_t flags, const double *a,
                              const double *b, DetClock *clk);
double barstart_range_norm1(const double *v, int32_t first, int32_t end);
double barstart_range_norm_inf(const double *v, int32_t first, int32_t end);

// Least-norm start with shifts away from the bounds; may write 3 or 2 into
// *status (inconsistent rows or dual system) and still complete the point.
int barstart_heuristic(ZLVENV *env, BarrierModel *model, int32_t *status);
void barstart_constant(ZLVENV *env, BarrierModel *model);
void barstart_plain_start(ZLVENV *env, BarrierModel *model);
void barstart_gap_ratio(const BarrierProblem *bp, BarrierIterate *it, BarrierWork *w,
                        DetClock *clk);
int barstart_drop_dependent_rows(ZLVENV *env, BarrierModel *model, int32_t *permuted);
