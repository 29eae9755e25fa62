// Normal-equations primal-dual predictor-corrector barrier for linear
// programs with rows: starting point, directions through the sparse
// Cholesky engine, step ratios, termination, and the results in the
// problem's row order and internal (minimisation-form) signs.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;

// Outputs, each sized for the problem's working columns (x, dj) or rows
// (slack, pi). slack holds rhs - activity for 'L' and 'E' rows and
// activity - rhs for 'G' rows; pi and dj are in minimisation form.
struct BarrierOutput {
  double *x = nullptr;
  double *slack = nullptr;
  double *dj = nullptr;
  double *pi = nullptr;
  double objval = 0.0;
  int32_t pfeas = 0;
  int32_t dfeas = 0;
  int32_t solstat = 0;   // 1 when the four vectors were written
  int64_t itcnt = 0;
  int32_t nearfeasible = 0;
};

// Runs the barrier; returns 1, 2, 3, 6, 10, 11, 13, 25 or an error code.
int barpdpc_driver(ZLVENV *env, ZLVLP *lp, BarrierOutput *out);

// 1-norm and largest magnitude of a vector, charged to the tick counter.
double barstart_norm1(const double *v, int64_t n, DetClock *clk);
double barstart_norm_inf(const double *v, int64_t n, DetClock *clk);
