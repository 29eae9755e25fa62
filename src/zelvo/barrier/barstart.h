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

// One share of a vector kernel split over the barrier's T workers: task k
// covers columns [c0, c1) and rows [r0, r1), chunks of n/T + 1 and m/T + 1.
struct BarTask {
  void (*body)(BarTask *task) = nullptr;
  void *ctx = nullptr;
  int32_t k = 0, T = 1;
  int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  double in[5] = {0, 0, 0, 0, 0};
  double out[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int64_t count = 0;
  int64_t work = 0;
};
constexpr int32_t kBarMaxTasks = 64;
// Whether a kernel over len entries is split: T > 1 and len >= 100 T.
bool barstart_split(int32_t T, int64_t len);
// Fills the chunks of T tasks for n columns and m rows, each to run body
// on ctx.
void barstart_task_ranges(BarTask *tasks, int32_t T, int32_t n, int32_t m, void (*body)(BarTask *),
                          void *ctx);
// Runs the T tasks on idle team threads, or one after another on the
// calling thread when the team cannot take them (same chunks, same
// results); then charges the tasks' average work plus a small overhead.
void barstart_run_tasks(ZLVENV *env, BarTask *tasks, int32_t T);
double barstart_range_norm_inf(const double *v, int32_t first, int32_t end);

// Least-norm start with shifts away from the bounds; may write 3 or 2 into
// *status (inconsistent rows or dual system) and still complete the point.
int barstart_heuristic(ZLVENV *env, BarrierModel *model, int32_t *status);
void barstart_constant(ZLVENV *env, BarrierModel *model);
void barstart_plain_start(ZLVENV *env, BarrierModel *model);
void barstart_gap_ratio(const BarrierProblem *bp, BarrierIterate *it, BarrierWork *w,
                        DetClock *clk);
int barstart_drop_dependent_rows(ZLVENV *env, BarrierModel *model, int32_t *permuted);
