#include "zelvo/barrier/x86kern.h"

#include <cstring>

void x86kern_tile(int32_t mb, int32_t n, int32_t kb, const double *A, const double *B, double *Y,
                  int32_t lda, int32_t ldb, int32_t ldy) {
  int32_t j = 0;
  for (; j + 1 < n; j += 2) {
    const double *b0 = B + int64_t(j) * ldb, *b1 = b0 + ldb;
    int32_t i = 0;
    for (; i + 1 < mb; i += 2) {
      const double *a0 = A + int64_t(i) * lda, *a1 = a0 + lda;
      double s00 = 0, s01 = 0, s10 = 0, s11 = 0;
      for (int32_t k = 0; k < kb; ++k) {
        s00 += a0[k] * b0[k];
        s01 += a0[k] * b1[k];
        s10 += a1[k] * b0[k];
        s11 += a1[k] * b1[k];
      }
      Y[int64_t(i) * ldy + j] += s00;
      Y[int64_t(i) * ldy + j + 1] += s01;
      Y[int64_t(i + 1) * ldy + j] += s10;
      Y[int64_t(i + 1) * ldy + j + 1] += s11;
    }
    if (i < mb) {
      const double *a0 = A + int64_t(i) * lda;
      double s0 = 0, s1 = 0;
      for (int32_t k = 0; k < kb; ++k) {
        s0 += a0[k] * b0[k];
        s1 += a0[k] * b1[k];
      }
      Y[int64_t(i) * ldy + j] += s0;
      Y[int64_t(i) * ldy + j + 1] += s1;
    }
  }
  if (j < n) {
    const double *b0 = B + int64_t(j) * ldb;
    for (int32_t i = 0; i < mb; ++i) {
      const double *a0 = A + int64_t(i) * lda;
      double s = 0;
      for (int32_t k = 0; k < kb; ++k) s += a0[k] * b0[k];
      Y[int64_t(i) * ldy + j] += s;
    }
  }
}

// Two lanes per sum (even and odd k), joined at the end; kb is even.
void x86kern_tile_paired(int32_t mb, int32_t n, int32_t kb, const double *A, const double *B,
                         double *Y, int32_t lda, int32_t ldb, int32_t ldy) {
  for (int32_t j = 0; j < n; ++j) {
    const double *b0 = B + int64_t(j) * ldb;
    for (int32_t i = 0; i < mb; ++i) {
      const double *a0 = A + int64_t(i) * lda;
      double l0 = 0, l1 = 0;
      for (int32_t k = 0; k < kb; k += 2) {
        l0 += a0[k] * b0[k];
        l1 += a0[k + 1] * b0[k + 1];
      }
      Y[int64_t(i) * ldy + j] += l0 + l1;
    }
  }
}

namespace {

void tile_run(int paired, int32_t mb, int32_t n, int32_t kb, const double *A, const double *B,
              double *Y, int32_t lda, int32_t ldb, int32_t ldy) {
  if (paired && kb % 2 == 0 && ldb % 2 == 0)
    x86kern_tile_paired(mb, n, kb, A, B, Y, lda, ldb, ldy);
  else
    x86kern_tile(mb, n, kb, A, B, Y, lda, ldb, ldy);
}

bool contiguous(const int32_t *map, int32_t n) { return n > 0 && map[n - 1] - map[0] + 1 == n; }

}  // namespace

void x86kern_gemm_blocked(int32_t R, int32_t M, int32_t K, const double *outer, const double *workrows,
                          double *rect, int32_t ldw, int32_t t, const int32_t *rowmap,
                          const int32_t *colmap, double *pack, double *prod, int paired) {
  const bool colc = contiguous(colmap, M);
  for (int32_t r0 = 0; r0 < R; r0 += kTile) {
    const int32_t nb = R - r0 < kTile ? R - r0 : kTile;
    const bool direct = colc && contiguous(rowmap + r0, nb);
    double *Y;
    int32_t ldy;
    if (direct) {
      Y = rect + int64_t(rowmap[r0]) * t + colmap[0];
      ldy = t;
    } else {
      Y = prod;
      ldy = M;
      std::memset(prod, 0, size_t(nb) * size_t(M) * sizeof(double));
    }
    const double *A = outer + int64_t(r0) * K;
    if (K <= kTile) {
      x86kern_tile(nb, M, K, A, workrows, Y, K, ldw, ldy);
    } else {
      for (int32_t k0 = 0; k0 < K; k0 += kTile) {
        const int32_t kb = K - k0 < kTile ? K - k0 : kTile;
        for (int32_t i = 0; i < nb; ++i) std::memcpy(pack + int64_t(i) * kb, A + int64_t(i) * K + k0, size_t(kb) * sizeof(double));
        tile_run(paired, nb, M, kb, pack, workrows + k0, Y, kb, ldw, ldy);
      }
    }
    if (!direct)
      for (int32_t i = 0; i < nb; ++i) {
        double *row = rect + int64_t(rowmap[r0 + i]) * t;
        for (int32_t j = 0; j < M; ++j) row[colmap[j]] += prod[int64_t(i) * M + j];
      }
  }
}

void x86kern_syrk_blocked(int32_t M, int32_t K, const double *window, const double *workrows,
                          double *tri, int32_t ldw, const int32_t *colmap, double *pack, double *prod,
                          int paired) {
  for (int32_t f = 0; f < M; f += kTile) {
    const int32_t b = M - f < kTile ? M - f : kTile;
    std::memset(prod, 0, size_t(b) * size_t(M) * sizeof(double));
    for (int32_t k0 = 0; k0 < K; k0 += kTile) {
      const int32_t kb = K - k0 < kTile ? K - k0 : kTile;
      for (int32_t i = 0; i < b; ++i)
        std::memcpy(pack + int64_t(i) * kb, window + int64_t(f + i) * K + k0, size_t(kb) * sizeof(double));
      tile_run(paired, b, f + b, kb, pack, workrows + k0, prod, kb, ldw, M);
    }
    for (int32_t l = 0; l < b; ++l) {
      const int32_t i = f + l, r = colmap[i];
      double *row = tri + int64_t(r) * (r + 1) / 2;
      const double *src = prod + int64_t(l) * M;
      if (r == i) {
        for (int32_t j = 0; j <= i; ++j) row[j] += src[j];
      } else {
        for (int32_t j = 0; j <= i; ++j) row[colmap[j]] += src[j];
      }
    }
  }
}
