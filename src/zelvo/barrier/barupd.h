// Solves with one product-form rank-one factor L(p, beta) (unit lower
// triangular, L_ab = p_a * beta_b for a > b over its positions) or its
// transpose, in place.
#pragma once
#include <cstdint>

struct DetClock;

void barupd_rank1_forward(int32_t c, const int32_t *pos, const double *p, const double *beta,
                          double *x, DetClock *clk);
void barupd_rank1_backward(int32_t c, const int32_t *pos, const double *p, const double *beta,
                           double *x, DetClock *clk);

// The forward solve of one factor applied to a group of vectors at once:
// each vector gets exactly the operations of barupd_rank1_forward, and the
// group's recurrences overlap.
constexpr int kBarupdGroup = 8;
void barupd_rank1_forward_group(int32_t c, const int32_t *pos, const double *p, const double *beta,
                                double *const *x, DetClock *clk);
