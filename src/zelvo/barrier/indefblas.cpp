#include "zelvo/barrier/indefblas.h"

#include <emmintrin.h>

#include <cstring>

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
[[gnu::always_inline]] inline uint64_t lower_cols(int32_t n, int32_t j0, int32_t j1, int32_t k,
                                                  const double *a, int64_t lda, const double *b,
                                                  int64_t ldb, double alpha, double beta, double *x,
                                                  int64_t ldx) {
  uint64_t work = 0;
  int32_t j = j0;
  // Four columns at a time: each column of a is read once for all four,
  // and every entry still receives its terms in the order of l, so the
  // result is that of the column-by-column loop below.
  for (; j + 4 <= j1; j += 4) {
    double *xc[4];
    for (int c = 0; c < 4; ++c) {
      xc[c] = x + (j + c) * ldx;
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
    double *xj = x + j * ldx;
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
                                                    int64_t ldb, double *x, int64_t ldx) {
  uint64_t work = 0;
  for (int32_t j = j0; j < j1; ++j) {
    double *xj = x + j * ldx;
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
