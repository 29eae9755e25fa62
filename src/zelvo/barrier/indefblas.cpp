#include "zelvo/barrier/indefblas.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "zelvo/barrier/x86kern.h"

namespace {

// x[i] += v * a[i] for lo <= i < hi, two entries at a time; x and a never
// overlap (a column of the result and a column of the factor). Each entry
// gets the same product and sum as in the scalar loop.
void axpy_range(int32_t lo, int32_t hi, double v, const double *a, double *x) {
  int32_t i = lo;
  const __m128d vv = _mm_set1_pd(v);
  for (; i + 2 <= hi; i += 2)
    _mm_storeu_pd(x + i, _mm_add_pd(_mm_loadu_pd(x + i), _mm_mul_pd(vv, _mm_loadu_pd(a + i))));
  for (; i < hi; ++i) x[i] += v * a[i];
}

// The same for four distinct columns of the result at once: each pair of
// a's entries is loaded once for the four.
void axpy4_range(int32_t lo, int32_t hi, const double *a, const double *v, double *const *x) {
  int32_t i = lo;
  const __m128d v0 = _mm_set1_pd(v[0]), v1 = _mm_set1_pd(v[1]), v2 = _mm_set1_pd(v[2]),
                v3 = _mm_set1_pd(v[3]);
  double *x0 = x[0], *x1 = x[1], *x2 = x[2], *x3 = x[3];
  for (; i + 2 <= hi; i += 2) {
    const __m128d ai = _mm_loadu_pd(a + i);
    _mm_storeu_pd(x0 + i, _mm_add_pd(_mm_loadu_pd(x0 + i), _mm_mul_pd(v0, ai)));
    _mm_storeu_pd(x1 + i, _mm_add_pd(_mm_loadu_pd(x1 + i), _mm_mul_pd(v1, ai)));
    _mm_storeu_pd(x2 + i, _mm_add_pd(_mm_loadu_pd(x2 + i), _mm_mul_pd(v2, ai)));
    _mm_storeu_pd(x3 + i, _mm_add_pd(_mm_loadu_pd(x3 + i), _mm_mul_pd(v3, ai)));
  }
  for (; i < hi; ++i) {
    const double ai = a[i];
    x0[i] += v[0] * ai;
    x1[i] += v[1] * ai;
    x2[i] += v[2] * ai;
    x3[i] += v[3] * ai;
  }
}

// Two distinct columns at once.
void axpy2_range(int32_t lo, int32_t hi, const double *a, double va, double vb, double *xa, double *xb) {
  int32_t i = lo;
  const __m128d v0 = _mm_set1_pd(va), v1 = _mm_set1_pd(vb);
  for (; i + 2 <= hi; i += 2) {
    const __m128d ai = _mm_loadu_pd(a + i);
    _mm_storeu_pd(xa + i, _mm_add_pd(_mm_loadu_pd(xa + i), _mm_mul_pd(v0, ai)));
    _mm_storeu_pd(xb + i, _mm_add_pd(_mm_loadu_pd(xb + i), _mm_mul_pd(v1, ai)));
  }
  for (; i < hi; ++i) {
    xa[i] += va * a[i];
    xb[i] += vb * a[i];
  }
}

}  // namespace

namespace {

// The column loops, inlined into the whole-matrix forms so that a small
// call pays no extra call.
// Column j of X is stored at x + (j - xoff)*ldx.
[[gnu::always_inline]] inline uint64_t lower_cols(int32_t n, int32_t j0, int32_t j1, int32_t k,
                                                  const double *a, int64_t lda, const double *b,
                                                  int64_t ldb, double alpha, double beta, double *x,
                                                  int64_t ldx, int32_t xoff = 0) {
  uint64_t work = 0;
  int32_t j = j0;
  // Four columns at a time: each column of a is read once for all four,
  // and every entry still receives its terms in the order of l, so the
  // result is that of the column-by-column loop below.
  for (; j + 4 <= j1; j += 4) {
    double *xc[4];
    for (int c = 0; c < 4; ++c) {
      xc[c] = x + (j + c - xoff) * ldx;
      if (beta == 0.0) std::memset(xc[c] + j + c, 0, size_t(n - j - c) * sizeof(double));
    }
    const int32_t body = j + 3;  // first row all four columns hold
    for (int32_t l = 0; l < k; ++l) {
      const double *al = a + l * lda;
      double v[4];
      int live[4], nlive = 0;
      for (int c = 0; c < 4; ++c) {
        v[c] = b[j + c + l * ldb] * alpha;
        if (v[c] == 0.0) continue;
        live[nlive++] = c;
        work += uint64_t(n - j - c);
        if (c < 3) axpy_range(j + c, body, v[c], al, xc[c]);
      }
      if (nlive == 4) {
        axpy4_range(body, n, al, v, xc);
        continue;
      }
      // The columns with a nonzero multiplier, two at a time.
      int c = 0;
      for (; c + 2 <= nlive; c += 2)
        axpy2_range(body, n, al, v[live[c]], v[live[c + 1]], xc[live[c]], xc[live[c + 1]]);
      if (c < nlive) axpy_range(body, n, v[live[c]], al, xc[live[c]]);
    }
  }
  for (; j < j1; ++j) {
    double *xj = x + (j - xoff) * ldx;
    if (beta == 0.0) std::memset(xj + j, 0, size_t(n - j) * sizeof(double));
    for (int32_t l = 0; l < k; ++l) {
      const double v = b[j + l * ldb] * alpha;
      if (v == 0.0) continue;
      axpy_range(j, n, v, a + l * lda, xj);
      work += uint64_t(n - j);
    }
  }
  return work;
}

}  // namespace

uint64_t indefblas_lower_update_cols(int32_t n, int32_t j0, int32_t j1, int32_t k, const double *a,
                                     int64_t lda, const double *b, int64_t ldb, double alpha,
                                     double beta, double *x, int64_t ldx) {
  if (n <= 0 || (k <= 0 && beta == 1.0)) return 0;
  return lower_cols(n, j0, j1, k, a, lda, b, ldb, alpha, beta, x, ldx);
}

void indefblas_lower_update(int32_t n, int32_t k, const double *a, int64_t lda, const double *b,
                            int64_t ldb, double alpha, double beta, double *x, int64_t ldx,
                            DetClock *clock) {
  if (n <= 0 || (k <= 0 && beta == 1.0)) return;
  const uint64_t work = lower_cols(n, 0, n, k, a, lda, b, ldb, alpha, beta, x, ldx);
  detclock_charge(clock, work + uint64_t(n));
}

namespace {

[[gnu::always_inline]] inline uint64_t product_cols(int32_t m, int32_t j0, int32_t j1, int32_t k,
                                                    const double *a, int64_t lda, const double *b,
                                                    int64_t ldb, double *x, int64_t ldx,
                                                    int32_t xoff = 0) {
  uint64_t work = 0;
  for (int32_t j = j0; j < j1; ++j) {
    double *xj = x + (j - xoff) * ldx;
    std::memset(xj, 0, size_t(m) * sizeof(double));
    for (int32_t l = 0; l < k; ++l) {
      const double v = b[j + l * ldb];
      if (v == 0.0) continue;
      const double *al = a + l * lda;
      for (int32_t i = 0; i < m; ++i) xj[i] += v * al[i];
      work += uint64_t(m);
    }
  }
  return work;
}

}  // namespace

uint64_t indefblas_product_nt_cols(int32_t m, int32_t j0, int32_t j1, int32_t k, const double *a,
                                   int64_t lda, const double *b, int64_t ldb, double *x,
                                   int64_t ldx) {
  if (m <= 0) return 0;
  return product_cols(m, j0, j1, k, a, lda, b, ldb, x, ldx);
}

void indefblas_product_nt(int32_t m, int32_t n, int32_t k, const double *a, int64_t lda,
                          const double *b, int64_t ldb, double *x, int64_t ldx, DetClock *clock) {
  if (m <= 0 || n <= 0) return;
  const uint64_t work = product_cols(m, 0, n, k, a, lda, b, ldb, x, ldx);
  detclock_charge(clock, work + uint64_t(n));
}

void indefblas_axpy(int32_t n, const double *x, double *y, DetClock *clock, double alpha) {
  if (n <= 0 || alpha == 0.0) return;
  for (int32_t i = 0; i < n; ++i) y[i] += alpha * x[i];
  detclock_charge(clock, uint64_t(n));
}

namespace {

// x(i, j) with the terms of v(j, k0 .. r-1), zero multipliers left out.
inline void panel_entry(double *xij, int32_t i, int32_t j, int32_t k0, int32_t r, const double *w,
                        int64_t ldw, const double *v, int64_t ldv) {
  double x = *xij;
  for (int32_t k = k0; k < r; ++k) {
    const double vk = v[j + k * ldv];
    if (vk != 0.0) x += vk * w[i + k * ldw];
  }
  *xij = x;
}

// Rows [i0, i1) of column j, every multiplier of the column nonzero or not.
void panel_column(int32_t i0, int32_t i1, int32_t j, int32_t r, const double *w, int64_t ldw,
                  const double *v, int64_t ldv, double *xj) {
  for (int32_t k = 0; k < r; ++k) {
    const double vk = v[j + k * ldv];
    if (vk == 0.0) continue;
    const double *wk = w + k * ldw;
    int32_t i = i0;
    const __m128d vv = _mm_set1_pd(vk);
    for (; i + 2 <= i1; i += 2)
      _mm_storeu_pd(xj + i, _mm_add_pd(_mm_loadu_pd(xj + i), _mm_mul_pd(vv, _mm_loadu_pd(wk + i))));
    for (; i < i1; ++i) xj[i] += vk * wk[i];
  }
}

// Four columns j .. j+3 without zero multipliers, rows [i0, i1): tiles of
// four rows by four columns held in registers over the r terms.
int32_t panel_tiles_sse2(int32_t i0, int32_t i1, int32_t j, int32_t r, const double *w, int64_t ldw,
                         const double *v, int64_t ldv, double *xj, int64_t ldx) {
  double *x0 = xj, *x1 = x0 + ldx, *x2 = x1 + ldx, *x3 = x2 + ldx;
  int32_t i = i0;
  for (; i + 4 <= i1; i += 4) {
    __m128d a00 = _mm_loadu_pd(x0 + i), a01 = _mm_loadu_pd(x0 + i + 2);
    __m128d a10 = _mm_loadu_pd(x1 + i), a11 = _mm_loadu_pd(x1 + i + 2);
    __m128d a20 = _mm_loadu_pd(x2 + i), a21 = _mm_loadu_pd(x2 + i + 2);
    __m128d a30 = _mm_loadu_pd(x3 + i), a31 = _mm_loadu_pd(x3 + i + 2);
    for (int32_t k = 0; k < r; ++k) {
      const double *wk = w + k * ldw + i, *vk = v + j + k * ldv;
      const __m128d w0 = _mm_loadu_pd(wk), w1 = _mm_loadu_pd(wk + 2);
      __m128d b = _mm_set1_pd(vk[0]);
      a00 = _mm_add_pd(a00, _mm_mul_pd(b, w0));
      a01 = _mm_add_pd(a01, _mm_mul_pd(b, w1));
      b = _mm_set1_pd(vk[1]);
      a10 = _mm_add_pd(a10, _mm_mul_pd(b, w0));
      a11 = _mm_add_pd(a11, _mm_mul_pd(b, w1));
      b = _mm_set1_pd(vk[2]);
      a20 = _mm_add_pd(a20, _mm_mul_pd(b, w0));
      a21 = _mm_add_pd(a21, _mm_mul_pd(b, w1));
      b = _mm_set1_pd(vk[3]);
      a30 = _mm_add_pd(a30, _mm_mul_pd(b, w0));
      a31 = _mm_add_pd(a31, _mm_mul_pd(b, w1));
    }
    _mm_storeu_pd(x0 + i, a00), _mm_storeu_pd(x0 + i + 2, a01);
    _mm_storeu_pd(x1 + i, a10), _mm_storeu_pd(x1 + i + 2, a11);
    _mm_storeu_pd(x2 + i, a20), _mm_storeu_pd(x2 + i + 2, a21);
    _mm_storeu_pd(x3 + i, a30), _mm_storeu_pd(x3 + i + 2, a31);
  }
  return i;
}

// The same with tiles of eight rows in 256-bit lanes; the sums are formed
// by separate multiplies and adds (no fused form), so every entry rounds as
// in the scalar loop.
__attribute__((target("avx2"))) int32_t panel_tiles_avx2(int32_t i0, int32_t i1, int32_t j,
                                                         int32_t r, const double *w, int64_t ldw,
                                                         const double *v, int64_t ldv, double *xj,
                                                         int64_t ldx) {
  double *x0 = xj, *x1 = x0 + ldx, *x2 = x1 + ldx, *x3 = x2 + ldx;
  int32_t i = i0;
  for (; i + 8 <= i1; i += 8) {
    __m256d a00 = _mm256_loadu_pd(x0 + i), a01 = _mm256_loadu_pd(x0 + i + 4);
    __m256d a10 = _mm256_loadu_pd(x1 + i), a11 = _mm256_loadu_pd(x1 + i + 4);
    __m256d a20 = _mm256_loadu_pd(x2 + i), a21 = _mm256_loadu_pd(x2 + i + 4);
    __m256d a30 = _mm256_loadu_pd(x3 + i), a31 = _mm256_loadu_pd(x3 + i + 4);
    for (int32_t k = 0; k < r; ++k) {
      const double *wk = w + k * ldw + i, *vk = v + j + k * ldv;
      const __m256d w0 = _mm256_loadu_pd(wk), w1 = _mm256_loadu_pd(wk + 4);
      __m256d b = _mm256_broadcast_sd(vk);
      a00 = _mm256_add_pd(a00, _mm256_mul_pd(b, w0));
      a01 = _mm256_add_pd(a01, _mm256_mul_pd(b, w1));
      b = _mm256_broadcast_sd(vk + 1);
      a10 = _mm256_add_pd(a10, _mm256_mul_pd(b, w0));
      a11 = _mm256_add_pd(a11, _mm256_mul_pd(b, w1));
      b = _mm256_broadcast_sd(vk + 2);
      a20 = _mm256_add_pd(a20, _mm256_mul_pd(b, w0));
      a21 = _mm256_add_pd(a21, _mm256_mul_pd(b, w1));
      b = _mm256_broadcast_sd(vk + 3);
      a30 = _mm256_add_pd(a30, _mm256_mul_pd(b, w0));
      a31 = _mm256_add_pd(a31, _mm256_mul_pd(b, w1));
    }
    _mm256_storeu_pd(x0 + i, a00), _mm256_storeu_pd(x0 + i + 4, a01);
    _mm256_storeu_pd(x1 + i, a10), _mm256_storeu_pd(x1 + i + 4, a11);
    _mm256_storeu_pd(x2 + i, a20), _mm256_storeu_pd(x2 + i + 4, a21);
    _mm256_storeu_pd(x3 + i, a30), _mm256_storeu_pd(x3 + i + 4, a31);
  }
  return i;
}

}  // namespace

namespace {

// x(i, j) += v(j, k) * w(i, k) for k = 0 .. r-1 in order, zero v left out,
// over columns j0 <= j < j1 and rows j < i < n (lower) or 0 <= i < n.
// Column j of x is at x + (j - xoff)*ldx and hasz[j - xoff] tells whether
// it has a zero multiplier. Strips of four columns without zero
// multipliers go through register tiles, by blocks of rows so that the
// block's rows of w stay in cache across the strips; the other columns,
// and the 3x3 corners of the strips' diagonal blocks, entry by entry or
// column by column. Every entry is updated once, with its terms in order.
void panel_drive(bool lower, int32_t n, int32_t j0, int32_t j1, int32_t r, const double *w,
                 int64_t ldw, const double *v, int64_t ldv, const uint8_t *hasz, double *x,
                 int64_t ldx, int32_t xoff) {
  if (r <= 0 || j0 >= j1) return;
  auto col = [&](int32_t j) { return x + int64_t(j - xoff) * ldx; };
  auto full = [&](int32_t j) {
    const uint8_t *h = hasz + (j - xoff);
    return j + 4 <= j1 && !(h[0] | h[1] | h[2] | h[3]);
  };
  int32_t jend = j0;  // first column after the last strip
  for (int32_t j = j0; j < j1;) {
    if (full(j)) {
      if (lower)
        for (int32_t c = 0; c < 3; ++c)
          for (int32_t i = j + c + 1; i < j + 4; ++i)
            panel_entry(col(j + c) + i, i, j + c, 0, r, w, ldw, v, ldv);
      j += 4;
      jend = j;
      continue;
    }
    panel_column(lower ? j + 1 : 0, n, j, r, w, ldw, v, ldv, col(j));
    ++j;
  }
  constexpr int32_t kRowBlock = 256;
  const int32_t first = lower ? j0 + 4 : 0;
  for (int32_t b0 = first; b0 < n; b0 += kRowBlock) {
    const int32_t b1 = std::min(n, b0 + kRowBlock);
    for (int32_t j = j0; j < jend && (!lower || j + 4 < b1);) {
      if (!full(j)) {
        ++j;
        continue;
      }
      const int32_t lo = lower ? std::max(b0, j + 4) : b0;
      double *xj = col(j);
      int32_t i = lo;
      if (kX86KernAvx2) i = panel_tiles_avx2(i, b1, j, r, w, ldw, v, ldv, xj, ldx);
      i = panel_tiles_sse2(i, b1, j, r, w, ldw, v, ldv, xj, ldx);
      for (; i < b1; ++i)
        for (int32_t c = 0; c < 4; ++c) panel_entry(xj + c * ldx + i, i, j + c, 0, r, w, ldw, v, ldv);
      j += 4;
    }
  }
}

// Zero-multiplier flags of columns j0 .. j1-1 of b (k columns), into
// hz[j - j0], and the work the column loops count for them: n - j per
// nonzero multiplier (lower), m per nonzero multiplier (rectangle).
uint64_t block_flags(bool lower, int32_t n, int32_t j0, int32_t j1, int32_t k, const double *b,
                     int64_t ldb, uint8_t *hz) {
  uint64_t work = 0;
  for (int32_t j = j0; j < j1; ++j) {
    uint8_t z = 0;
    uint64_t live = 0;
    for (int32_t l = 0; l < k; ++l) {
      const bool zero = b[j + l * ldb] == 0.0;
      z |= zero;
      live += !zero;
    }
    hz[j - j0] = z;
    work += live * uint64_t(lower ? n - j : n);
  }
  return work;
}

}  // namespace

uint64_t indefblas_lower_set_block(int32_t n, int32_t j0, int32_t j1, int32_t k, const double *a,
                                   int64_t lda, const double *b, int64_t ldb, double *x,
                                   int64_t ldx) {
  if (n <= 0 || j0 >= j1) return 0;
  uint8_t hz[kIndefTiledCols];
  if (j1 - j0 > kIndefTiledCols || k < kIndefTiledDepth)
    return lower_cols(n, j0, j1, k, a, lda, b, ldb, 1.0, 0.0, x, ldx, j0);
  const uint64_t work = block_flags(true, n, j0, j1, k, b, ldb, hz);
  for (int32_t j = j0; j < j1; ++j) {
    double *xj = x + int64_t(j - j0) * ldx;
    std::memset(xj + j, 0, size_t(n - j) * sizeof(double));
    // The diagonal entry, which the strict-lower kernel leaves alone.
    double d = 0.0;
    for (int32_t l = 0; l < k; ++l) {
      const double bl = b[j + l * ldb];
      if (bl != 0.0) d += bl * a[j + l * lda];
    }
    xj[j] = d;
  }
  panel_drive(true, n, j0, j1, k, a, lda, b, ldb, hz, x, ldx, j0);
  return work;
}

uint64_t indefblas_product_set_block(int32_t m, int32_t j0, int32_t j1, int32_t k, const double *a,
                                     int64_t lda, const double *b, int64_t ldb, double *x,
                                     int64_t ldx) {
  if (m <= 0 || j0 >= j1) return 0;
  uint8_t hz[kIndefTiledCols];
  if (j1 - j0 > kIndefTiledCols || k < kIndefTiledDepth)
    return product_cols(m, j0, j1, k, a, lda, b, ldb, x, ldx, j0);
  const uint64_t work = block_flags(false, m, j0, j1, k, b, ldb, hz);
  for (int32_t j = j0; j < j1; ++j) std::memset(x + int64_t(j - j0) * ldx, 0, size_t(m) * sizeof(double));
  panel_drive(false, m, j0, j1, k, a, lda, b, ldb, hz, x, ldx, j0);
  return work;
}

void indefblas_panel_lower_cols(int32_t n, int32_t j0, int32_t j1, int32_t r, const double *w,
                                int64_t ldw, const double *v, int64_t ldv, const uint8_t *hasz,
                                double *x, int64_t ldx) {
  panel_drive(true, n, j0, j1, r, w, ldw, v, ldv, hasz, x, ldx, 0);
}
