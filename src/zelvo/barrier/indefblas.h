// Dense kernels of the indefinite LDL' factorisation: plain column-major
// loops (no BLAS), each charging a work amount proportional to its
// operation count to the counter it is given.
#pragma once
#include <cstdint>

#include "zelvo/runtime/detmt.h"

// x(i,j) := beta*x(i,j) + alpha*sum_l a(i,l)*b(j,l) for j <= i < n, beta 0
// or 1; only the lower triangle of X is read or written.
void indefblas_lower_update(int32_t n, int32_t k, const double *a, int64_t lda, const double *b,
                            int64_t ldb, double alpha, double beta, double *x, int64_t ldx,
                            DetClock *clock);
// X (m x n) := A*B' with A m x k and B n x k.
void indefblas_product_nt(int32_t m, int32_t n, int32_t k, const double *a, int64_t lda,
                          const double *b, int64_t ldb, double *x, int64_t ldx, DetClock *clock);
// y += alpha*x over n entries.
void indefblas_axpy(int32_t n, const double *x, double *y, DetClock *clock, double alpha);
