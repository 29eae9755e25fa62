// The BLAS routines the library calls, bound to the BLAS library at their
// first call rather than when the library is loaded.
//
// Loading OpenBLAS (with its Fortran runtime) costs a few milliseconds of
// symbol binding in every process, also in the many that never reach a
// dense factorisation. These definitions take the place of the BLAS
// library's own at link time (they are hidden, so nothing outside the
// library sees them) and open the BLAS library the build found on the
// first call that needs it. Small blocks, and every block should the
// library be missing at run time or the program be linked statically, are
// done by plain loops of the same arithmetic.
#include "zelvo/runtime/zlvblas.h"

#include "zelvo/runtime/zlvlibbind.h"

// The library's path as the build found it, when it found one.
#ifndef ZELVO_BLAS_LIBRARY
#define ZELVO_BLAS_LIBRARY nullptr
#endif

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <cstddef>
#include <cstdint>

namespace {

using DgemvFn = void (*)(const enum CBLAS_ORDER, const enum CBLAS_TRANSPOSE, const blasint,
                         const blasint, const double, const double *, const blasint,
                         const double *, const blasint, const double, double *, const blasint);
using DtrsvFn = void (*)(const enum CBLAS_ORDER, const enum CBLAS_UPLO, const enum CBLAS_TRANSPOSE,
                         const enum CBLAS_DIAG, const blasint, const double *, const blasint,
                         double *, const blasint);
using DgemmFn = void (*)(const enum CBLAS_ORDER, const enum CBLAS_TRANSPOSE, const enum CBLAS_TRANSPOSE,
                         const blasint, const blasint, const blasint, const double, const double *,
                         const blasint, const double *, const blasint, const double, double *,
                         const blasint);
using DtrsmFn = void (*)(const enum CBLAS_ORDER, const enum CBLAS_SIDE, const enum CBLAS_UPLO,
                         const enum CBLAS_TRANSPOSE, const enum CBLAS_DIAG, const blasint,
                         const blasint, const double, const double *, const blasint, double *,
                         const blasint);

constexpr int64_t kSmallProduct = kZlvblasSmallProduct;

DgemvFn g_dgemv = nullptr;
DtrsvFn g_dtrsv = nullptr;
DgemmFn g_dgemm = nullptr;
DtrsmFn g_dtrsm = nullptr;
pthread_once_t g_once = PTHREAD_ONCE_INIT;
// Whether calls from several threads at once are safe.
bool g_concurrent = true;

// Whether the program was linked with a program interpreter. A fully
// static program has none: a shared BLAS library opened into it brings a
// second C library, whose thread start-up (OpenBLAS starts its threads
// when it is loaded) crashes.
int note_interpreter(struct dl_phdr_info *info, size_t, void *found) {
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
    if (info->dlpi_phdr[i].p_type == PT_INTERP) *static_cast<bool *>(found) = true;
  return 1;  // the first object reported is the program itself
}

bool dynamically_linked() {
  bool found = false;
  dl_iterate_phdr(note_interpreter, &found);
  return found;
}

void bind_blas() {
  // A static program keeps the plain loops for every block.
  if (!dynamically_linked()) return;
  bool loaded = false;
  void *h = zlvlib_open_first({ZELVO_BLAS_LIBRARY, "libopenblas.so.0", "libcblas.so.3"}, &loaded);
  if (h == nullptr) return;
  // Each routine the library lacks keeps its plain loops.
  g_dgemv = reinterpret_cast<DgemvFn>(dlsym(h, "cblas_dgemv"));
  g_dtrsv = reinterpret_cast<DtrsvFn>(dlsym(h, "cblas_dtrsv"));
  g_dgemm = reinterpret_cast<DgemmFn>(dlsym(h, "cblas_dgemm"));
  g_dtrsm = reinterpret_cast<DtrsmFn>(dlsym(h, "cblas_dtrsm"));
  // OpenBLAS built without threads keeps its work buffers unlocked: two
  // calls at once may share one (wrong products). The threaded build locks
  // them; it runs each call on the calling thread alone, because the
  // library's own workers are the threads.
  // Its pool of helper threads, started when it was loaded, is then never
  // used and is shut down at once. A library the program had loaded for its
  // own use keeps its settings: the workers then use the plain kernels.
  using ParallelFn = int (*)();
  using SetThreadsFn = void (*)(int);
  using ShutdownFn = int (*)();
  const auto parallel = reinterpret_cast<ParallelFn>(dlsym(h, "openblas_get_parallel"));
  if (parallel != nullptr) {
    g_concurrent = parallel() != 0 && !loaded;
    const auto set = reinterpret_cast<SetThreadsFn>(dlsym(h, "openblas_set_num_threads"));
    const auto shutdown = reinterpret_cast<ShutdownFn>(dlsym(h, "blas_thread_shutdown_"));
    if (g_concurrent && set != nullptr) {
      set(1);
      if (shutdown != nullptr) shutdown();
    }
  }
}

// Element (i, j) of a matrix in the given storage order.
inline double at(const double *a, blasint lda, bool col_major, blasint i, blasint j) {
  return col_major ? a[static_cast<ptrdiff_t>(j) * lda + i] : a[static_cast<ptrdiff_t>(i) * lda + j];
}

}  // namespace

bool zlvblas_concurrent_calls() {
  pthread_once(&g_once, bind_blas);
  return g_concurrent;
}

void zlvblas_plain_dgemv(const enum CBLAS_ORDER order, const enum CBLAS_TRANSPOSE trans,
                         const blasint m, const blasint n, const double alpha, const double *a,
                         const blasint lda, const double *x, const blasint incx,
                         const double beta, double *y, const blasint incy) {
  // Row-major A is column-major A^T.
  const bool t = (trans != CblasNoTrans) != (order == CblasRowMajor);
  const blasint rows = order == CblasColMajor ? m : n, cols = order == CblasColMajor ? n : m;
  const blasint ylen = trans != CblasNoTrans ? n : m, xlen = trans != CblasNoTrans ? m : n;
  const ptrdiff_t x0 = incx > 0 ? 0 : -static_cast<ptrdiff_t>(xlen - 1) * incx;
  const ptrdiff_t y0 = incy > 0 ? 0 : -static_cast<ptrdiff_t>(ylen - 1) * incy;
  auto yi = [&](blasint i) -> double & { return y[y0 + static_cast<ptrdiff_t>(i) * incy]; };
  auto xj = [&](blasint j) { return x[x0 + static_cast<ptrdiff_t>(j) * incx]; };
  for (blasint i = 0; i < ylen; ++i) yi(i) = beta == 0.0 ? 0.0 : beta * yi(i);
  if (!t) {
    // y += alpha A x, column by column of the stored matrix.
    for (blasint j = 0; j < cols; ++j) {
      const double s = alpha * xj(j);
      const double *c = a + static_cast<ptrdiff_t>(j) * lda;
      for (blasint i = 0; i < rows; ++i) yi(i) += s * c[i];
    }
  } else {
    // y += alpha A^T x: a dot product per stored column.
    for (blasint j = 0; j < cols; ++j) {
      const double *c = a + static_cast<ptrdiff_t>(j) * lda;
      double s = 0.0;
      for (blasint i = 0; i < rows; ++i) s += c[i] * xj(i);
      yi(j) += alpha * s;
    }
  }
}

void zlvblas_plain_dtrsv(const enum CBLAS_ORDER order, const enum CBLAS_UPLO uplo,
                 const enum CBLAS_TRANSPOSE trans, const enum CBLAS_DIAG diag, const blasint n,
                 const double *a, const blasint lda, double *x, const blasint incx) {
  const bool col = order == CblasColMajor;
  const bool t = trans != CblasNoTrans;
  // op(A) is lower triangular when A is stored lower and not transposed,
  // or stored upper and transposed.
  const bool lower = (uplo == CblasLower) != t;
  const ptrdiff_t x0 = incx > 0 ? 0 : -static_cast<ptrdiff_t>(n - 1) * incx;
  auto xi = [&](blasint i) -> double & { return x[x0 + static_cast<ptrdiff_t>(i) * incx]; };
  auto op = [&](blasint i, blasint j) { return t ? at(a, lda, col, j, i) : at(a, lda, col, i, j); };
  for (blasint k = 0; k < n; ++k) {
    const blasint i = lower ? k : n - 1 - k;
    double s = xi(i);
    if (lower)
      for (blasint j = 0; j < i; ++j) s -= op(i, j) * xi(j);
    else
      for (blasint j = i + 1; j < n; ++j) s -= op(i, j) * xi(j);
    xi(i) = diag == CblasUnit ? s : s / op(i, i);
  }
}

void zlvblas_plain_dgemm(const enum CBLAS_ORDER order, const enum CBLAS_TRANSPOSE transa,
                         const enum CBLAS_TRANSPOSE transb, const blasint m, const blasint n,
                         const blasint k, const double alpha, const double *a, const blasint lda,
                         const double *b, const blasint ldb, const double beta, double *c,
                         const blasint ldc) {
  // Row-major C = op(A) op(B) is column-major C^T = op(B)^T op(A)^T.
  if (order == CblasRowMajor) {
    zlvblas_plain_dgemm(CblasColMajor, transb, transa, n, m, k, alpha, b, ldb, a, lda, beta, c, ldc);
    return;
  }
  const bool ta = transa != CblasNoTrans, tb = transb != CblasNoTrans;
  for (blasint j = 0; j < n; ++j) {
    double *cj = c + static_cast<ptrdiff_t>(j) * ldc;
    for (blasint i = 0; i < m; ++i) cj[i] = beta == 0.0 ? 0.0 : beta * cj[i];
    for (blasint l = 0; l < k; ++l) {
      const double blj = alpha * (tb ? b[static_cast<ptrdiff_t>(l) * ldb + j] : b[static_cast<ptrdiff_t>(j) * ldb + l]);
      if (blj == 0.0) continue;
      if (!ta) {
        const double *al = a + static_cast<ptrdiff_t>(l) * lda;
        for (blasint i = 0; i < m; ++i) cj[i] += blj * al[i];
      } else {
        for (blasint i = 0; i < m; ++i) cj[i] += blj * a[static_cast<ptrdiff_t>(i) * lda + l];
      }
    }
  }
}

void zlvblas_plain_dtrsm(const enum CBLAS_ORDER order, const enum CBLAS_SIDE side,
                         const enum CBLAS_UPLO uplo, const enum CBLAS_TRANSPOSE trans,
                         const enum CBLAS_DIAG diag, const blasint m, const blasint n,
                         const double alpha, const double *a, const blasint lda, double *b,
                         const blasint ldb) {
  // Row-major storage is the column-major transpose: the side and the
  // triangle swap, the transposition stays.
  if (order == CblasRowMajor) {
    zlvblas_plain_dtrsm(CblasColMajor, side == CblasLeft ? CblasRight : CblasLeft,
                        uplo == CblasLower ? CblasUpper : CblasLower, trans, diag, n, m, alpha, a,
                        lda, b, ldb);
    return;
  }
  for (blasint j = 0; j < n; ++j)
    for (blasint i = 0; i < m; ++i) b[static_cast<ptrdiff_t>(j) * ldb + i] *= alpha;
  if (side == CblasLeft) {
    // op(A) X = B: one triangular solve per column of B.
    for (blasint j = 0; j < n; ++j)
      zlvblas_plain_dtrsv(CblasColMajor, uplo, trans, diag, m, a, lda, b + static_cast<ptrdiff_t>(j) * ldb, 1);
  } else {
    // X op(A) = B is op(A)^T X^T = B^T: one solve per row of B.
    const CBLAS_TRANSPOSE flip = trans == CblasNoTrans ? CblasTrans : CblasNoTrans;
    for (blasint i = 0; i < m; ++i) zlvblas_plain_dtrsv(CblasColMajor, uplo, flip, diag, n, a, lda, b + i, ldb);
  }
}

extern "C" {

void cblas_dgemv(const enum CBLAS_ORDER order, const enum CBLAS_TRANSPOSE trans, const blasint m,
                 const blasint n, const double alpha, const double *a, const blasint lda,
                 const double *x, const blasint incx, const double beta, double *y,
                 const blasint incy) {
  if (static_cast<int64_t>(m) * n <= kSmallProduct) {
    zlvblas_plain_dgemv(order, trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
    return;
  }
  pthread_once(&g_once, bind_blas);
  (g_dgemv != nullptr ? g_dgemv : zlvblas_plain_dgemv)(order, trans, m, n, alpha, a, lda, x, incx, beta, y,
                                               incy);
}

void cblas_dtrsv(const enum CBLAS_ORDER order, const enum CBLAS_UPLO uplo,
                 const enum CBLAS_TRANSPOSE trans, const enum CBLAS_DIAG diag, const blasint n,
                 const double *a, const blasint lda, double *x, const blasint incx) {
  if (static_cast<int64_t>(n) * n <= 2 * kSmallProduct) {
    zlvblas_plain_dtrsv(order, uplo, trans, diag, n, a, lda, x, incx);
    return;
  }
  pthread_once(&g_once, bind_blas);
  (g_dtrsv != nullptr ? g_dtrsv : zlvblas_plain_dtrsv)(order, uplo, trans, diag, n, a, lda, x, incx);
}

void cblas_dgemm(const enum CBLAS_ORDER order, const enum CBLAS_TRANSPOSE transa,
                 const enum CBLAS_TRANSPOSE transb, const blasint m, const blasint n, const blasint k,
                 const double alpha, const double *a, const blasint lda, const double *b,
                 const blasint ldb, const double beta, double *c, const blasint ldc) {
  if (static_cast<int64_t>(m) * n * k <= kSmallProduct) {
    zlvblas_plain_dgemm(order, transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
    return;
  }
  pthread_once(&g_once, bind_blas);
  (g_dgemm != nullptr ? g_dgemm : zlvblas_plain_dgemm)(order, transa, transb, m, n, k, alpha, a, lda, b,
                                                       ldb, beta, c, ldc);
}

void cblas_dtrsm(const enum CBLAS_ORDER order, const enum CBLAS_SIDE side, const enum CBLAS_UPLO uplo,
                 const enum CBLAS_TRANSPOSE trans, const enum CBLAS_DIAG diag, const blasint m,
                 const blasint n, const double alpha, const double *a, const blasint lda, double *b,
                 const blasint ldb) {
  const int64_t t = side == CblasLeft ? m : n;
  if (t * t * (side == CblasLeft ? n : m) <= 2 * kSmallProduct) {
    zlvblas_plain_dtrsm(order, side, uplo, trans, diag, m, n, alpha, a, lda, b, ldb);
    return;
  }
  pthread_once(&g_once, bind_blas);
  (g_dtrsm != nullptr ? g_dtrsm : zlvblas_plain_dtrsm)(order, side, uplo, trans, diag, m, n, alpha, a, lda,
                                                       b, ldb);
}

}  // extern "C"
