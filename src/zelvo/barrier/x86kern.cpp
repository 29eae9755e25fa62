/*
 * Adds products of dense row blocks, A times the transpose of B, into a rectangular or packed
 * triangular target, cutting the work into tiles of at most kTile rows by kTile depth. The two
 * blocked drivers walk rows and depth and hand each tile to tile_run, which picks the plain loops
 * or the AVX2 form over a transposed copy. Tiles add to their output, so a driver clears prod
 * before using it and scatters it through the index maps afterwards. The caller supplies pack and
 * prod as scratch: up to kTile * kTile doubles for pack, kTile * M for prod.
 */
#include "zelvo/barrier/x86kern.h"

#include <immintrin.h>

#include <cstring>

#include "zelvo/runtime/detmt.h"

// Works on 2 x 2 groups of output entries, so each loaded value of A and B serves two sums. The
// sums start at 0 in locals and reach Y in one addition at the end; accumulating straight into Y
// would round differently. Offsets are widened to 64 bits before the multiplication because row
// times stride can exceed int32_t.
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
    // With odd mb the last row has no partner and runs alone against the two columns.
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
  // With odd n one column remains, summed in the same k order as the pairs.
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
      // Reads k + 1 without a check: an odd kb would run one element past the depth.
      for (int32_t k = 0; k < kb; k += 2) {
        l0 += a0[k] * b0[k];
        l1 += a0[k + 1] * b0[k + 1];
      }
      Y[int64_t(i) * ldy + j] += l0 + l1;
    }
  }
}

namespace {

// The tiles over a transposed copy At[k * mb + i] of A. Each entry's sum
// is formed exactly as in the tiles above (from 0 in k order; paired: even
// and odd k apart, joined at the end), so the results are the same to the
// last bit. Rows [ibeg, iend) one at a time:
void rows_scalar(bool paired, int32_t ibeg, int32_t iend, int32_t mb, int32_t n, int32_t kb, const double *At,
                 const double *B, double *Y, int32_t ldb, int32_t ldy) {
  for (int32_t i = ibeg; i < iend; ++i)
    for (int32_t j = 0; j < n; ++j) {
      const double *b0 = B + int64_t(j) * ldb;
      if (paired) {
        double l0 = 0, l1 = 0;
        for (int32_t k = 0; k < kb; k += 2) {
          l0 += At[int64_t(k) * mb + i] * b0[k];
          l1 += At[int64_t(k + 1) * mb + i] * b0[k + 1];
        }
        Y[int64_t(i) * ldy + j] += l0 + l1;
      } else {
        double t = 0;
        for (int32_t k = 0; k < kb; ++k) t += At[int64_t(k) * mb + i] * b0[k];
        Y[int64_t(i) * ldy + j] += t;
      }
    }
}

// Four-double vectors where the processor has them: four rows i in the
// lanes of a vector, each sum formed as in the plain form (multiply, round,
// add; no fused multiply-add).
__attribute__((target("avx2"))) void tile_lanes_avx2(bool paired, int32_t mb, int32_t n, int32_t kb,
                                                     const double *At, const double *B, double *Y, int32_t ldb,
                                                     int32_t ldy) {
  constexpr int32_t L = 4;
  const int32_t mv = mb - mb % L;
  // _mm256_store_pd needs 32-byte alignment. The four lanes belong to four different rows of Y,
  // ldy apart, so they pass through t instead of being stored directly.
  alignas(32) double t[4][L];
  for (int32_t i0 = 0; i0 < mv; i0 += L) {
    int32_t j = 0;
    if (paired) {
      for (; j + 1 < n; j += 2) {
        const double *b0 = B + int64_t(j) * ldb, *b1 = b0 + ldb;
        // e sums the even k and o the odd k, for columns j and j + 1; joining them only after the
        // loop keeps the rounding of the paired plain form.
        __m256d e0 = _mm256_setzero_pd(), e1 = e0, o0 = e0, o1 = e0;
        for (int32_t k = 0; k < kb; k += 2) {
          // Unaligned loads, since depth k starts at k * mb and mb need not be a multiple of 4.
          const __m256d a = _mm256_loadu_pd(At + int64_t(k) * mb + i0);
          const __m256d c = _mm256_loadu_pd(At + int64_t(k + 1) * mb + i0);
          e0 = _mm256_add_pd(e0, _mm256_mul_pd(a, _mm256_set1_pd(b0[k])));
          e1 = _mm256_add_pd(e1, _mm256_mul_pd(a, _mm256_set1_pd(b1[k])));
          o0 = _mm256_add_pd(o0, _mm256_mul_pd(c, _mm256_set1_pd(b0[k + 1])));
          o1 = _mm256_add_pd(o1, _mm256_mul_pd(c, _mm256_set1_pd(b1[k + 1])));
        }
        _mm256_store_pd(t[0], _mm256_add_pd(e0, o0));
        _mm256_store_pd(t[1], _mm256_add_pd(e1, o1));
        for (int32_t l = 0; l < L; ++l) {
          Y[int64_t(i0 + l) * ldy + j] += t[0][l];
          Y[int64_t(i0 + l) * ldy + j + 1] += t[1][l];
        }
      }
    } else {
      // One sum per column suffices here, so four columns share each load of A.
      for (; j + 3 < n; j += 4) {
        const double *b0 = B + int64_t(j) * ldb, *b1 = b0 + ldb, *b2 = b1 + ldb, *b3 = b2 + ldb;
        __m256d e0 = _mm256_setzero_pd(), e1 = e0, e2 = e0, e3 = e0;
        for (int32_t k = 0; k < kb; ++k) {
          const __m256d a = _mm256_loadu_pd(At + int64_t(k) * mb + i0);
          e0 = _mm256_add_pd(e0, _mm256_mul_pd(a, _mm256_set1_pd(b0[k])));
          e1 = _mm256_add_pd(e1, _mm256_mul_pd(a, _mm256_set1_pd(b1[k])));
          e2 = _mm256_add_pd(e2, _mm256_mul_pd(a, _mm256_set1_pd(b2[k])));
          e3 = _mm256_add_pd(e3, _mm256_mul_pd(a, _mm256_set1_pd(b3[k])));
        }
        _mm256_store_pd(t[0], e0);
        _mm256_store_pd(t[1], e1);
        _mm256_store_pd(t[2], e2);
        _mm256_store_pd(t[3], e3);
        for (int32_t l = 0; l < L; ++l)
          for (int32_t q = 0; q < 4; ++q) Y[int64_t(i0 + l) * ldy + j + q] += t[q][l];
      }
    }
    // Takes the columns left over: at most one when paired, at most three otherwise.
    for (; j < n; ++j) {
      const double *b0 = B + int64_t(j) * ldb;
      __m256d e0 = _mm256_setzero_pd(), o0 = e0;
      if (paired) {
        for (int32_t k = 0; k < kb; k += 2) {
          e0 = _mm256_add_pd(e0, _mm256_mul_pd(_mm256_loadu_pd(At + int64_t(k) * mb + i0), _mm256_set1_pd(b0[k])));
          o0 = _mm256_add_pd(o0, _mm256_mul_pd(_mm256_loadu_pd(At + int64_t(k + 1) * mb + i0),
                                               _mm256_set1_pd(b0[k + 1])));
        }
        e0 = _mm256_add_pd(e0, o0);
      } else {
        for (int32_t k = 0; k < kb; ++k)
          e0 = _mm256_add_pd(e0, _mm256_mul_pd(_mm256_loadu_pd(At + int64_t(k) * mb + i0), _mm256_set1_pd(b0[k])));
      }
      _mm256_store_pd(t[0], e0);
      for (int32_t l = 0; l < L; ++l) Y[int64_t(i0 + l) * ldy + j] += t[0][l];
    }
  }
  // Rows that do not fill a vector: with mb = 27, mv is 24 and rows 24 to 26 go here.
  rows_scalar(paired, mv, mb, mb, n, kb, At, B, Y, ldb, ldy);
}

// The tile over rows [0, mb) x columns [k0, k0 + kb) of A (row stride
// lda): with four-double vectors over a transposed copy in At, else by the
// plain tiles on A itself.
void tile_run(int paired, int32_t mb, int32_t n, int32_t kb, const double *A, int32_t lda, int32_t k0,
              const double *B, double *Y, int32_t ldb, int32_t ldy, double *At) {
  // Decided before the processor test, so both branches use the same summation order and agree bit
  // for bit. An odd kb or ldb falls back to the single sum.
  const bool pair = paired && kb % 2 == 0 && ldb % 2 == 0;
  if (!kX86KernAvx2) {
    if (pair)
      x86kern_tile_paired(mb, n, kb, A + k0, B, Y, lda, ldb, ldy);
    else
      x86kern_tile(mb, n, kb, A + k0, B, Y, lda, ldb, ldy);
    return;
  }
  // Puts the mb values of one depth side by side, so a vector load picks up four rows. lda and k0
  // are used up here; the kernel sees only At with stride mb.
  for (int32_t i = 0; i < mb; ++i) {
    const double *src = A + int64_t(i) * lda + k0;
    for (int32_t k = 0; k < kb; ++k) At[int64_t(k) * mb + i] = src[k];
  }
  tile_lanes_avx2(pair, mb, n, kb, At, B, Y, ldb, ldy);
}

// Compares the two ends only, so it relies on a strictly ascending map: 3, 4, 5 gives 5 - 3 + 1 =
// 3 and passes, but 3, 3, 5 would pass too. An empty map returns false before map[-1] could be
// read.
bool contiguous(const int32_t *map, int32_t n) { return n > 0 && map[n - 1] - map[0] + 1 == n; }

}  // namespace

// Entry (i, j) of the product lands in rect at row rowmap[i], column colmap[j], with row stride t.
// outer is R x K and tightly packed; the rows of workrows lie ldw apart.
void x86kern_gemm_blocked(int32_t R, int32_t M, int32_t K, const double *outer, const double *workrows,
                          double *rect, int32_t ldw, int32_t t, const int32_t *rowmap,
                          const int32_t *colmap, double *pack, double *prod, int paired) {
  const bool colc = contiguous(colmap, M);
  for (int32_t r0 = 0; r0 < R; r0 += kTile) {
    const int32_t nb = R - r0 < kTile ? R - r0 : kTile;
    // Columns are tested once, rows per tile, so some tiles may write in place while others go
    // through prod. Example: rowmap 10, 11 and colmap 4, 5, 6 with t = 20 start at rect + 204.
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
    // A depth that fits one tile uses the single sum whatever paired says, unlike the triangular
    // driver below, which passes the flag on for every K.
    if (K <= kTile) {
      tile_run(0, nb, M, K, A, K, 0, workrows, Y, ldw, ldy, pack);
    } else {
      // K = 61 gives depths 28, 28 and 5; the odd last one drops to the single sum even when
      // paired is set.
      for (int32_t k0 = 0; k0 < K; k0 += kTile) {
        const int32_t kb = K - k0 < kTile ? K - k0 : kTile;
        tile_run(paired, nb, M, kb, A, K, k0, workrows + k0, Y, ldw, ldy, pack);
      }
    }
    if (!direct)
      for (int32_t i = 0; i < nb; ++i) {
        double *row = rect + int64_t(rowmap[r0 + i]) * t;
        for (int32_t j = 0; j < M; ++j) row[colmap[j]] += prod[int64_t(i) * M + j];
      }
  }
}

// Updates only the lower triangle, stored by rows without gaps. Rows of window lie K apart, and
// colmap serves as both row and column map.
void x86kern_syrk_blocked(int32_t M, int32_t K, const double *window, const double *workrows,
                          double *tri, int32_t ldw, const int32_t *colmap, double *pack, double *prod,
                          int paired, DetClock *clk) {
  for (int32_t f = 0; f < M; f += kTile) {
    const int32_t b = M - f < kTile ? M - f : kTile;
    std::memset(prod, 0, size_t(b) * size_t(M) * sizeof(double));
    for (int32_t k0 = 0; k0 < K; k0 += kTile) {
      const int32_t kb = K - k0 < kTile ? K - k0 : kTile;
      // Strip rows f to f + b - 1 need columns up to their own diagonal, so f + b columns cover
      // them: M = 60 gives widths 28, 56 and 60. The few entries computed above the diagonal stay
      // in prod and are never scattered.
      tile_run(paired, b, f + b, kb, window + int64_t(f) * K, K, k0, workrows + k0, prod, ldw, M, pack);
    }
    for (int32_t l = 0; l < b; ++l) {
      const int32_t i = f + l, r = colmap[i];
      // Row r follows the 1 + 2 + ... + r entries of the rows before it: row 3 starts at 6 and
      // holds 6 to 9.
      double *row = tri + int64_t(r) * (r + 1) / 2;
      const double *src = prod + int64_t(l) * M;
      // In a strictly ascending map of non-negative indices, colmap[i] == i forces colmap[j] == j
      // for every smaller j, so the lookup can be skipped.
      if (r == i) {
        for (int32_t j = 0; j <= i; ++j) row[j] += src[j];
      } else {
        for (int32_t j = 0; j <= i; ++j) row[colmap[j]] += src[j];
      }
    }
  }
  // The charge depends on M and K alone, not on the kernel chosen, so it is equal on all
  // processors: M = 60, K = 28 gives 12811. The product is formed in double because it could
  // overflow int32_t.
  if (clk != nullptr) detclock_charge(clk, uint64_t(double(M) * (M + 1) * K / 8.0) + 1);
}
