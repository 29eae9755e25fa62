/*
 * Solves in place with a unit triangular rank-one factor or its transpose in time linear in c, by
 * carrying one running sum instead of forming the matrix.
 */
#include "zelvo/barrier/barupd.h"

#include "zelvo/runtime/detmt.h"

// s holds the sum of beta times the already solved entries, so ascending order is essential. With
// p[1] = 2, beta[0] = 3 and x = (1, 10), s becomes 3 and x[1] becomes 10 - 6 = 4.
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

// The transpose swaps the roles of p and beta and makes each entry depend on later ones, hence the
// descending loop.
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

void barupd_rank1_forward_group(int32_t c, const int32_t *pos, const double *p, const double *beta,
                                double *const *x, DetClock *clk) {
  static_assert(kBarupdGroup == 8, "the kernel is written for groups of eight");
  // The restrict qualifiers require eight vectors that do not overlap.
  double *__restrict x0 = x[0], *__restrict x1 = x[1], *__restrict x2 = x[2], *__restrict x3 = x[3];
  double *__restrict x4 = x[4], *__restrict x5 = x[5], *__restrict x6 = x[6], *__restrict x7 = x[7];
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0, s5 = 0.0, s6 = 0.0, s7 = 0.0;
  for (int32_t e = 0; e < c; ++e) {
    const int32_t a = pos[e];
    const double pe = p[e], be = beta[e];
    const double v0 = x0[a] - pe * s0, v1 = x1[a] - pe * s1, v2 = x2[a] - pe * s2, v3 = x3[a] - pe * s3;
    const double v4 = x4[a] - pe * s4, v5 = x5[a] - pe * s5, v6 = x6[a] - pe * s6, v7 = x7[a] - pe * s7;
    x0[a] = v0;
    x1[a] = v1;
    x2[a] = v2;
    x3[a] = v3;
    x4[a] = v4;
    x5[a] = v5;
    x6[a] = v6;
    x7[a] = v7;
    s0 += be * v0;
    s1 += be * v1;
    s2 += be * v2;
    s3 += be * v3;
    s4 += be * v4;
    s5 += be * v5;
    s6 += be * v6;
    s7 += be * v7;
  }
  if (clk != nullptr) detclock_charge(clk, 8 * (uint64_t(c) + 1));
}
