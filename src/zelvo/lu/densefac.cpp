// Dense kernel: left-looking LU with partial row pivoting. Column c is
// brought up to date with the L columns found so far (a unit lower
// triangular solve for its U part, a matrix-vector product for the rest),
// its largest remaining entry becomes the pivot, and a column whose largest
// entry is at most the tolerance is swapped behind the columns still to do
// and left unpivoted. Double blocks use BLAS (dtrsv, dgemv); extended
// blocks run the same operations in loops.
#include "zelvo/lu/densefac.h"

#include <cblas.h>

#include <cmath>
#include <utility>

#include "zelvo/runtime/detmt.h"

namespace {

template <class Real>
void swap_rows(Real *a, int32_t lda, int32_t ncols, int32_t r1, int32_t r2) {
  if (r1 == r2) return;
  for (int32_t j = 0; j < ncols; ++j) std::swap(a[int64_t(j) * lda + r1], a[int64_t(j) * lda + r2]);
}

template <class Real>
void swap_cols(Real *a, int32_t lda, int32_t n, int32_t c1, int32_t c2) {
  if (c1 == c2) return;
  for (int32_t i = 0; i < n; ++i) std::swap(a[int64_t(c1) * lda + i], a[int64_t(c2) * lda + i]);
}

// x[0..t) := L11^-1 x, then x[t..n) -= L21 x[0..t).
template <class Real>
void update_column(Real *a, int32_t n, int32_t t, int32_t lda, Real *x) {
  if (t == 0) return;
  if constexpr (std::is_same_v<Real, double>) {
    cblas_dtrsv(CblasColMajor, CblasLower, CblasNoTrans, CblasUnit, t, a, lda, x, 1);
    if (n > t)
      cblas_dgemv(CblasColMajor, CblasNoTrans, n - t, t, -1.0, a + t, lda, x, 1, 1.0, x + t, 1);
  } else {
    for (int32_t j = 0; j < t; ++j) {
      Real xj = x[j];
      if (xj == 0) continue;
      const Real *col = a + int64_t(j) * lda;
      for (int32_t i = j + 1; i < n; ++i) x[i] -= col[i] * xj;
    }
  }
}

}  // namespace

template <class Real>
int32_t densefac_factor(Real *a, int32_t n, int32_t ncols, int32_t lda, int32_t *perm_row,
                        int32_t *perm_col, double sing_tol, DetClock *clock) {
  for (int32_t i = 0; i < n; ++i) perm_row[i] = i;
  for (int32_t j = 0; j < ncols; ++j) perm_col[j] = j;
  int32_t t = 0;
  int32_t end = ncols;  // columns [end, ncols) are deferred as dependent
  uint64_t work = 0;
  while (t < end && t < n) {
    Real *x = a + int64_t(t) * lda;
    update_column(a, n, t, lda, x);
    work += uint64_t(t) * uint64_t(n);
    int32_t best = -1;
    Real bestv = 0;
    for (int32_t i = t; i < n; ++i) {
      Real v = x[i] < 0 ? -x[i] : x[i];
      if (v > bestv) {
        bestv = v;
        best = i;
      }
    }
    if (best < 0 || bestv <= static_cast<Real>(sing_tol)) {
      --end;
      swap_cols(a, lda, n, t, end);
      std::swap(perm_col[t], perm_col[end]);
      continue;
    }
    swap_rows(a, lda, ncols, t, best);
    std::swap(perm_row[t], perm_row[best]);
    Real inv = Real(1) / x[t];
    for (int32_t i = t + 1; i < n; ++i) x[i] *= inv;
    ++t;
  }
  detclock_charge(clock, work + uint64_t(n) * uint64_t(ncols));
  return t;
}

template int32_t densefac_factor<double>(double *, int32_t, int32_t, int32_t, int32_t *, int32_t *,
                                         double, DetClock *);
template int32_t densefac_factor<long double>(long double *, int32_t, int32_t, int32_t, int32_t *,
                                              int32_t *, double, DetClock *);
