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
