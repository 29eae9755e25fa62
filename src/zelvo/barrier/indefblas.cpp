#include "zelvo/barrier/indefblas.h"

#include <cstring>

void indefblas_lower_update(int32_t n, int32_t k, const double *a, int64_t lda, const double *b,
                            int64_t ldb, double alpha, double beta, double *x, int64_t ldx,
                            DetClock *clock) {
  if (n <= 0 || (k <= 0 && beta == 1.0)) return;
  uint64_t work = 0;
  for (int32_t j = 0; j < n; ++j) {
    double *xj = x + j * ldx;
    if (beta == 0.0) std::memset(xj + j, 0, size_t(n - j) * sizeof(double));
    for (int32_t l = 0; l < k; ++l) {
      const double v = b[j + l * ldb] * alpha;
      if (v == 0.0) continue;
      const double *al = a + l * lda;
      for (int32_t i = j; i < n; ++i) xj[i] += v * al[i];
      work += uint64_t(n - j);
    }
  }
  detclock_charge(clock, work + uint64_t(n));
}

void indefblas_product_nt(int32_t m, int32_t n, int32_t k, const double *a, int64_t lda,
                          const double *b, int64_t ldb, double *x, int64_t ldx, DetClock *clock) {
  if (m <= 0 || n <= 0) return;
  uint64_t work = 0;
  for (int32_t j = 0; j < n; ++j) {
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
  detclock_charge(clock, work + uint64_t(n));
}

void indefblas_axpy(int32_t n, const double *x, double *y, DetClock *clock, double alpha) {
  if (n <= 0 || alpha == 0.0) return;
  for (int32_t i = 0; i < n; ++i) y[i] += alpha * x[i];
  detclock_charge(clock, uint64_t(n));
}
