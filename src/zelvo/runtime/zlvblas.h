// The BLAS routines the library calls (declared by <cblas.h>) are defined
// in zlvblas.cpp and bind to the BLAS library at their first call. The
// plain loops below stand in when that library cannot be opened.
#pragma once

#include <cblas.h>

#include <cstdint>

// Products of up to this many matrix entries (dgemm: multiply-adds) are
// done by the plain loops: on blocks this small the library call gains
// nothing, and a process whose dense blocks all are this small never loads
// the BLAS library.
inline constexpr int64_t kZlvblasSmallProduct = 16384;

// Whether the BLAS routines may be called from several threads at once
// (binds the BLAS library when it is not bound yet). The plain loops are
// reentrant; so is a threaded OpenBLAS, which then runs every call on the
// calling thread. A library the program had loaded before keeps its own
// thread settings and answers false, so the callers use the plain loops.
bool zlvblas_concurrent_calls();

void zlvblas_plain_dgemv(const enum CBLAS_ORDER order, const enum CBLAS_TRANSPOSE trans,
                         const blasint m, const blasint n, const double alpha, const double *a,
                         const blasint lda, const double *x, const blasint incx,
                         const double beta, double *y, const blasint incy);
void zlvblas_plain_dtrsv(const enum CBLAS_ORDER order, const enum CBLAS_UPLO uplo,
                         const enum CBLAS_TRANSPOSE trans, const enum CBLAS_DIAG diag,
                         const blasint n, const double *a, const blasint lda, double *x,
                         const blasint incx);
void zlvblas_plain_dgemm(const enum CBLAS_ORDER order, const enum CBLAS_TRANSPOSE transa,
                         const enum CBLAS_TRANSPOSE transb, const blasint m, const blasint n,
                         const blasint k, const double alpha, const double *a, const blasint lda,
                         const double *b, const blasint ldb, const double beta, double *c,
                         const blasint ldc);
void zlvblas_plain_dtrsm(const enum CBLAS_ORDER order, const enum CBLAS_SIDE side,
                         const enum CBLAS_UPLO uplo, const enum CBLAS_TRANSPOSE trans,
                         const enum CBLAS_DIAG diag, const blasint m, const blasint n,
                         const double alpha, const double *a, const blasint lda, double *b,
                         const blasint ldb);
