// Dense kernels of the supernodal factorisation: the triangle and rectangle
// updates of a target panel by a source panel, and the triangular solve of a
// panel's lower rows.
#pragma once
#include <cstdint>

struct DetClock;

// Kernel option bits: 1 two-lane tiles allowed, 2 BLAS for the rectangle
// and the triangular solve.
void edkernel_syrk_update(int32_t M, int32_t K, const double *window, const double *workrows,
                          int32_t ldw, double *tri, const int32_t *colmap, double *pack,
                          double *prod, int32_t opts, DetClock *clk);
void edkernel_gemm_update(int32_t choice, int32_t R, int32_t M, int32_t K, const double *outer,
                          const double *workrows, double *rect, int32_t ldw, int32_t t,
                          const int32_t *rowmap, const int32_t *colmap, double *pack, double *prod,
                          int32_t opts, DetClock *clk);
void edkernel_gemm_plain(int32_t R, int32_t M, int32_t K, const double *outer,
                         const double *workrows, double *rect, int32_t ldw, int32_t t,
                         const int32_t *rowmap, const int32_t *colmap);
void edkernel_trsm(int32_t R, int32_t w, double *B, const double *tri, const double *ipiv,
                   double *scratch, int32_t opts, DetClock *clk);
