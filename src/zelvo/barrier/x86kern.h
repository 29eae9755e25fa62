// Tile kernels of the dense supernode updates: Y[i][j] += sum_k A[i][k]*B[j][k]
// over tiles of at most 28 rows and 28 columns of depth.
#pragma once
#include <cstdint>

struct DetClock;

constexpr int32_t kTile = 28;

// Whether the processor runs the AVX2 forms of the dense kernels; the
// plain forms stand in otherwise.
inline const bool kX86KernAvx2 = __builtin_cpu_supports("avx2");

void x86kern_tile(int32_t mb, int32_t n, int32_t kb, const double *A, const double *B, double *Y,
                  int32_t lda, int32_t ldb, int32_t ldy);
void x86kern_tile_paired(int32_t mb, int32_t n, int32_t kb, const double *A, const double *B,
                         double *Y, int32_t lda, int32_t ldb, int32_t ldy);
void x86kern_gemm_blocked(int32_t R, int32_t M, int32_t K, const double *outer, const double *workrows,
                          double *rect, int32_t ldw, int32_t t, const int32_t *rowmap,
                          const int32_t *colmap, double *pack, double *prod, int paired);
void x86kern_syrk_blocked(int32_t M, int32_t K, const double *window, const double *workrows,
                          double *tri, int32_t ldw, const int32_t *colmap, double *pack, double *prod,
                          int paired, DetClock *clk);
