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
// The columns j0 <= j < j1 of indefblas_lower_update, without the charge:
// returns the work of those columns (the whole call charges the sum over
// its columns plus n). Each entry gets the same operations in the same
// order as in the whole call, so column ranges may run on different
// threads.
uint64_t indefblas_lower_update_cols(int32_t n, int32_t j0, int32_t j1, int32_t k, const double *a,
                                     int64_t lda, const double *b, int64_t ldb, double alpha,
                                     double beta, double *x, int64_t ldx);
// X (m x n) := A*B' with A m x k and B n x k.
void indefblas_product_nt(int32_t m, int32_t n, int32_t k, const double *a, int64_t lda,
                          const double *b, int64_t ldb, double *x, int64_t ldx, DetClock *clock);
// The columns j0 <= j < j1 of indefblas_product_nt, without the charge
// (the whole call charges the sum of its columns' work plus n).
uint64_t indefblas_product_nt_cols(int32_t m, int32_t j0, int32_t j1, int32_t k, const double *a,
                                   int64_t lda, const double *b, int64_t ldb, double *x,
                                   int64_t ldx);
// y += alpha*x over n entries.
void indefblas_axpy(int32_t n, const double *x, double *y, DetClock *clock, double alpha);
// Delayed one-pivot updates of a lower triangle, applied column block by
// column block: for every column j0 <= j < j1 and row j < i < n,
// x(i, j) += v(j, k) * w(i, k) for k = 0 .. r-1 in that order, a term whose
// v(j, k) is zero left out. Each entry thus gets the operations the r
// updates one after the other give it. Columns of w and v are k (at
// w + k*ldw, v + k*ldv); rows and columns index all three alike. hasz[j]
// is nonzero when some v(j, k) is zero. No charge: the caller charges the
// updates' own work.
void indefblas_panel_lower_cols(int32_t n, int32_t j0, int32_t j1, int32_t r, const double *w,
                                int64_t ldw, const double *v, int64_t ldv, const uint8_t *hasz,
                                double *x, int64_t ldx);
// indefblas_lower_update_cols with alpha 1 and beta 0, and
// indefblas_product_nt_cols, with X holding only the columns j0 .. j1-1
// (column j at x + (j - j0)*ldx; a lower column's rows j .. n-1 at their
// row index), with the same result and work: at a depth k
// of kIndefTiledDepth or more and at most kIndefTiledCols columns the sums
// are formed in register tiles by the panel kernel (each entry from zero,
// its terms in order, zero multipliers left out), otherwise by the column
// loops.
inline constexpr int32_t kIndefTiledCols = 64;
inline constexpr int32_t kIndefTiledDepth = 8;
uint64_t indefblas_lower_set_block(int32_t n, int32_t j0, int32_t j1, int32_t k, const double *a,
                                   int64_t lda, const double *b, int64_t ldb, double *x,
                                   int64_t ldx);
uint64_t indefblas_product_set_block(int32_t m, int32_t j0, int32_t j1, int32_t k, const double *a,
                                     int64_t lda, const double *b, int64_t ldb, double *x,
                                     int64_t ldx);
