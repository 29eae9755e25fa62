#include "zelvo/barrier/edkernel.h"

#include <cblas.h>

#include <immintrin.h>

#include <cstring>

#include "zelvo/barrier/x86kern.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvblas.h"

namespace {

inline double &tri_at(double *tri, int32_t r, int32_t c) { return tri[int64_t(r) * (r + 1) / 2 + c]; }

inline double dot4(const double *a, const double *b, int32_t K) {
  double s = 0.0;
  int32_t k = 0;
  for (; k + 3 < K; k += 4) s += a[k] * b[k] + a[k + 1] * b[k + 1] + a[k + 2] * b[k + 2] + a[k + 3] * b[k + 3];
  for (; k < K; ++k) s += a[k] * b[k];
  return s;
}

bool contiguous(const int32_t *map, int32_t n) { return n > 0 && map[n - 1] - map[0] + 1 == n; }

void charge(DetClock *clk, double flops) {
  if (clk != nullptr) detclock_charge(clk, uint64_t(flops / 8.0) + 1);
}

// Products of at most this many multiply-adds never reach the external BLAS:
// the library's dgemm runs them in its own plain loops. Those loops stride
// through the work rows for every term, so such products are computed here
// instead, by the same arithmetic.
constexpr int64_t kSmallProduct = kZlvblasSmallProduct;
constexpr int32_t kSmallDepth = 128;

// Where the block's sums go: column-major C (entry (q, j) at C[j * ldc + q],
// the sums starting from its values) or, with Scatter, the rectangle rows
// rows[j] of stride t at columns cols[q], the sums starting from zero and then
// added there, as the product scratch the BLAS path clears and scatters.
struct SmallOut {
  double *C;
  int32_t ldc;
  double *rect;
  int32_t t;
  const int32_t *rows, *cols;
};

// Sums over l of B[j][l] * W[i0 + q][l] for a block of ib <= 8 rows of W
// given transposed in Wt (Wt[l * 8 + q] = W[i0 + q][l]). Each term is
// multiplied and then added, in increasing l, and terms with B[j][l] = 0 are
// skipped, as the library's plain dgemm does, so the sums are the same bit
// for bit; here the eight sums stay in registers.
template <bool Scatter>
__attribute__((target("avx2"))) void small_block_avx2(int32_t N, int32_t ib, int32_t K,
                                                      const double *B, const double *Wt,
                                                      const SmallOut &out) {
  for (int32_t j = 0; j < N; ++j) {
    double *c = Scatter ? out.rect + int64_t(out.rows[j]) * out.t : out.C + int64_t(j) * out.ldc;
    const double *b = B + int64_t(j) * K;
    alignas(32) double acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    if (!Scatter)
      for (int32_t q = 0; q < ib; ++q) acc[q] = c[q];
    __m256d a0 = _mm256_load_pd(acc), a1 = _mm256_load_pd(acc + 4);
    // Without a branch: a zero term keeps the old sums (factors padded by
    // amalgamation hold many exact zeros).
    const __m256d zero = _mm256_setzero_pd();
    for (int32_t l = 0; l < K; ++l) {
      const __m256d v = _mm256_set1_pd(b[l]);
      const __m256d skip = _mm256_cmp_pd(v, zero, _CMP_EQ_OQ);
      const __m256d s0 = _mm256_add_pd(a0, _mm256_mul_pd(v, _mm256_load_pd(Wt + int64_t(l) * 8)));
      const __m256d s1 = _mm256_add_pd(a1, _mm256_mul_pd(v, _mm256_load_pd(Wt + int64_t(l) * 8 + 4)));
      a0 = _mm256_blendv_pd(s0, a0, skip);
      a1 = _mm256_blendv_pd(s1, a1, skip);
    }
    _mm256_store_pd(acc, a0);
    _mm256_store_pd(acc + 4, a1);
    if (Scatter)
      for (int32_t q = 0; q < ib; ++q) c[out.cols[q]] += acc[q];
    else
      for (int32_t q = 0; q < ib; ++q) c[q] = acc[q];
  }
}

template <bool Scatter>
void small_block_plain(int32_t N, int32_t ib, int32_t K, const double *B, const double *Wt,
                       const SmallOut &out) {
  for (int32_t j = 0; j < N; ++j) {
    double *c = Scatter ? out.rect + int64_t(out.rows[j]) * out.t : out.C + int64_t(j) * out.ldc;
    const double *b = B + int64_t(j) * K;
    double acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    if (!Scatter)
      for (int32_t q = 0; q < ib; ++q) acc[q] = c[q];
    for (int32_t l = 0; l < K; ++l) {
      const double x = b[l];
      if (x == 0.0) continue;
      const double *w = Wt + int64_t(l) * 8;
      for (int32_t q = 0; q < 8; ++q) acc[q] += x * w[q];
    }
    if (Scatter)
      for (int32_t q = 0; q < ib; ++q) c[out.cols[q]] += acc[q];
    else
      for (int32_t q = 0; q < ib; ++q) c[q] = acc[q];
  }
}

bool small_product(int32_t M, int32_t N, int32_t K) {
  return int64_t(M) * N * K <= kSmallProduct && K <= kSmallDepth;
}

// The small product over all M rows of W, 8 at a time.
template <bool Scatter>
void small_product_run(int32_t M, int32_t N, int32_t K, const double *W, int32_t ldw, const double *B,
                       SmallOut out) {
  alignas(32) double Wt[8 * kSmallDepth];
  for (int32_t i0 = 0; i0 < M; i0 += 8) {
    const int32_t ib = M - i0 < 8 ? M - i0 : 8;
    for (int32_t l = 0; l < K; ++l) {
      double *dst = Wt + int64_t(l) * 8;
      int32_t q = 0;
      for (; q < ib; ++q) dst[q] = W[int64_t(i0 + q) * ldw + l];
      for (; q < 8; ++q) dst[q] = 0.0;
    }
    SmallOut o = out;
    if (Scatter)
      o.cols = out.cols + i0;
    else
      o.C = out.C + i0;
    if (kX86KernAvx2)
      small_block_avx2<Scatter>(N, ib, K, B, Wt, o);
    else
      small_block_plain<Scatter>(N, ib, K, B, Wt, o);
  }
}

// Column-major C (M x N, leading dimension ldc) += W' * B' with W the M work
// rows (stride ldw) and B the N outer rows (stride K), as
// cblas_dgemm(ColMajor, Trans, NoTrans, M, N, K, 1, W, ldw, B, K, 1, C, ldc).
void update_product(int32_t M, int32_t N, int32_t K, const double *W, int32_t ldw, const double *B,
                    double *C, int32_t ldc) {
  if (!small_product(M, N, K)) {
    cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, M, N, K, 1.0, W, ldw, B, K, 1.0, C, ldc);
    return;
  }
  small_product_run<false>(M, N, K, W, ldw, B, SmallOut{C, ldc, nullptr, 0, nullptr, nullptr});
}

}  // namespace

void edkernel_syrk_update(int32_t M, int32_t K, const double *window, const double *workrows,
                          int32_t ldw, double *tri, const int32_t *colmap, double *pack,
                          double *prod, int32_t opts, DetClock *clk) {
  if (M <= 0 || K <= 0) return;
  if (K >= 56) {
    x86kern_syrk_blocked(M, K, window, workrows, tri, ldw, colmap, pack, prod, opts & 1, clk);
    return;
  }
  if (K <= 2) {
    for (int32_t i = 0; i < M; ++i) {
      const double *a = window + int64_t(i) * K;
      for (int32_t j = 0; j <= i; ++j) {
        const double *b = workrows + int64_t(j) * ldw;
        const double s = K == 1 ? a[0] * b[0] : a[0] * b[0] + a[1] * b[1];
        tri_at(tri, colmap[i], colmap[j]) += s;
      }
    }
  } else {
    for (int32_t i = 0; i < M; ++i) {
      const double *a = window + int64_t(i) * K;
      for (int32_t j = 0; j <= i; ++j)
        tri_at(tri, colmap[i], colmap[j]) += dot4(a, workrows + int64_t(j) * ldw, K);
    }
  }
  charge(clk, double(M) * (M + 1) * K);
}

namespace {

// One accumulator from zero, the terms added to it one at a time in
// increasing k.
inline double dot_seq(const double *a, const double *b, int32_t K) {
  double s = 0.0;
  for (int32_t k = 0; k < K; ++k) s += a[k] * b[k];
  return s;
}

}  // namespace

void edkernel_gemm_plain(int32_t R, int32_t M, int32_t K, const double *outer,
                         const double *workrows, double *rect, int32_t ldw, int32_t t,
                         const int32_t *rowmap, const int32_t *colmap) {
  int32_t i = 0;
  // Outer rows in pairs, work rows in pairs: four sums per step, each
  // formed as dot_seq forms it.
  for (; i + 1 < R; i += 2) {
    const double *a0 = outer + int64_t(i) * K, *a1 = a0 + K;
    double *row0 = rect + int64_t(rowmap[i]) * t, *row1 = rect + int64_t(rowmap[i + 1]) * t;
    int32_t j = 0;
    for (; j + 1 < M; j += 2) {
      const double *b0 = workrows + int64_t(j) * ldw, *b1 = b0 + ldw;
      double s00 = 0.0, s01 = 0.0, s10 = 0.0, s11 = 0.0;
      for (int32_t k = 0; k < K; ++k) {
        s00 += a0[k] * b0[k];
        s01 += a0[k] * b1[k];
        s10 += a1[k] * b0[k];
        s11 += a1[k] * b1[k];
      }
      row0[colmap[j]] += s00;
      row0[colmap[j + 1]] += s01;
      row1[colmap[j]] += s10;
      row1[colmap[j + 1]] += s11;
    }
    if (j < M) {
      const double *b0 = workrows + int64_t(j) * ldw;
      row0[colmap[j]] += dot_seq(a0, b0, K);
      row1[colmap[j]] += dot_seq(a1, b0, K);
    }
  }
  if (i < R) {
    const double *a0 = outer + int64_t(i) * K;
    double *row0 = rect + int64_t(rowmap[i]) * t;
    for (int32_t j = 0; j < M; ++j) row0[colmap[j]] += dot_seq(a0, workrows + int64_t(j) * ldw, K);
  }
}

void edkernel_gemm_update(int32_t choice, int32_t R, int32_t M, int32_t K, const double *outer,
                          const double *workrows, double *rect, int32_t ldw, int32_t t,
                          const int32_t *rowmap, const int32_t *colmap, double *pack, double *prod,
                          int32_t opts, DetClock *clk) {
  if (R <= 0 || M <= 0 || K <= 0) return;
  charge(clk, 2.0 * R * M * K);
  if (K <= 2) {
    for (int32_t i = 0; i < R; ++i) {
      const double *a = outer + int64_t(i) * K;
      double *row = rect + int64_t(rowmap[i]) * t;
      for (int32_t j = 0; j < M; ++j) {
        const double *b = workrows + int64_t(j) * ldw;
        row[colmap[j]] += K == 1 ? a[0] * b[0] : a[0] * b[0] + a[1] * b[1];
      }
    }
    return;
  }
  int32_t kern = choice;
  if (choice == 0)
    kern = (opts & 2) ? 2 : (K < 28 || M < 28) ? 1 : 3;
  else if (choice != 2 && choice != 3)
    kern = 1;
  if (kern == 1) {
    edkernel_gemm_plain(R, M, K, outer, workrows, rect, ldw, t, rowmap, colmap);
    return;
  }
  if (kern == 3) {
    x86kern_gemm_blocked(R, M, K, outer, workrows, rect, ldw, t, rowmap, colmap, pack, prod, opts & 1);
    return;
  }
  // BLAS: result(j, i) += sum_k work[j][k] * outer[i][k], column-major with
  // the rectangle's rows as columns.
  const bool colc = contiguous(colmap, M);
  if (colc && contiguous(rowmap, R)) {
    update_product(M, R, K, workrows, ldw, outer, rect + int64_t(rowmap[0]) * t + colmap[0], t);
    return;
  }
  for (int32_t r0 = 0; r0 < R; r0 += kTile) {
    const int32_t nb = R - r0 < kTile ? R - r0 : kTile;
    const double *A = outer + int64_t(r0) * K;
    if (colc && contiguous(rowmap + r0, nb)) {
      update_product(M, nb, K, workrows, ldw, A, rect + int64_t(rowmap[r0]) * t + colmap[0], t);
      continue;
    }
    if (small_product(M, nb, K)) {
      // Straight into the rectangle: the same sums as through the scratch.
      small_product_run<true>(M, nb, K, workrows, ldw, A,
                              SmallOut{nullptr, 0, rect, t, rowmap + r0, colmap});
      continue;
    }
    std::memset(prod, 0, size_t(nb) * size_t(M) * sizeof(double));
    update_product(M, nb, K, workrows, ldw, A, prod, M);
    for (int32_t i = 0; i < nb; ++i) {
      double *row = rect + int64_t(rowmap[r0 + i]) * t;
      const double *src = prod + int64_t(i) * M;
      for (int32_t j = 0; j < M; ++j) row[colmap[j]] += src[j];
    }
  }
}

void edkernel_trsm(int32_t R, int32_t w, double *B, const double *tri, const double *ipiv,
                   double *scratch, int32_t opts, DetClock *clk) {
  if (R <= 0) return;
  charge(clk, double(R) * w * (w + 1));
  if (w == 1) {
    for (int32_t r = 0; r < R; ++r) B[r] *= ipiv[0];
    return;
  }
  if (w == 2) {
    const double l10 = tri[1];
    for (int32_t r = 0; r < R; ++r) {
      double *b = B + 2 * int64_t(r);
      const double x0 = b[0], x1 = b[1] - l10 * x0;
      b[0] = x0 * ipiv[0];
      b[1] = x1 * ipiv[1];
    }
    return;
  }
  if (opts & 2) {
    for (int32_t i = 1; i < w; ++i)
      for (int32_t j = 0; j < i; ++j) scratch[i + int64_t(j) * w] = tri[int64_t(i) * (i + 1) / 2 + j];
    cblas_dtrsm(CblasColMajor, CblasLeft, CblasLower, CblasNoTrans, CblasUnit, w, R, 1.0, scratch, w,
                B, w);
    for (int32_t r = 0; r < R; ++r) {
      double *b = B + int64_t(r) * w;
      for (int32_t c = 0; c < w; ++c) b[c] *= ipiv[c];
    }
    return;
  }
  // Own substitution, two rows and two columns at a time. The scratch rows
  // (2w doubles) keep the unscaled solution, which the later sums read.
  double *x0 = scratch, *x1 = scratch + w;
  int32_t r = 0;
  for (; r + 1 < R; r += 2) {
    double *b0 = B + int64_t(r) * w, *b1 = b0 + w;
    int32_t c = 0;
    for (; c + 1 < w; c += 2) {
      const double *lc = tri + int64_t(c) * (c + 1) / 2, *ld = tri + int64_t(c + 1) * (c + 2) / 2;
      double s0c = 0.0, s0d = 0.0, s1c = 0.0, s1d = 0.0;
      for (int32_t k = 0; k < c; ++k) {
        s0c += x0[k] * lc[k];
        s0d += x0[k] * ld[k];
        s1c += x1[k] * lc[k];
        s1d += x1[k] * ld[k];
      }
      x0[c] = b0[c] - s0c;
      x1[c] = b1[c] - s1c;
      b0[c] = x0[c] * ipiv[c];
      b1[c] = x1[c] * ipiv[c];
      x0[c + 1] = b0[c + 1] - (x0[c] * ld[c] + s0d);
      x1[c + 1] = b1[c + 1] - (x1[c] * ld[c] + s1d);
      b0[c + 1] = x0[c + 1] * ipiv[c + 1];
      b1[c + 1] = x1[c + 1] * ipiv[c + 1];
    }
    if (c < w) {
      const double *lc = tri + int64_t(c) * (c + 1) / 2;
      x0[c] = b0[c] - dot_seq(x0, lc, c);
      x1[c] = b1[c] - dot_seq(x1, lc, c);
      b0[c] = x0[c] * ipiv[c];
      b1[c] = x1[c] * ipiv[c];
    }
  }
  if (r < R) {
    double *b0 = B + int64_t(r) * w;
    for (int32_t c = 0; c < w; ++c) {
      x0[c] = b0[c] - dot_seq(x0, tri + int64_t(c) * (c + 1) / 2, c);
      b0[c] = x0[c] * ipiv[c];
    }
  }
}
