#include "zelvo/barrier/barupd.h"

#include "zelvo/runtime/detmt.h"

void barupd_rank1_forward(int32_t c, const int32_t *pos, const double *p, const double *beta,
                          double *x, DetClock *clk) {
  double s = 0.0;
  for (int32_t e = 0; e < c; ++e) {
    const int32_t a = pos[e];
    x[a] -= p[e] * s;
    s += beta[e] * x[a];
  }
  if (clk != nullptr) detclock_charge(clk, uint64_t(c) + 1);
}

void barupd_rank1_backward(int32_t c, const int32_t *pos, const double *p, const double *beta,
                           double *x, DetClock *clk) {
  double s = 0.0;
  for (int32_t e = c - 1; e >= 0; --e) {
    const int32_t a = pos[e];
    x[a] -= beta[e] * s;
    s += p[e] * x[a];
  }
  if (clk != nullptr) detclock_charge(clk, uint64_t(c) + 1);
}
