// Stand-alone entry set of the indefinite solver for an explicitly given
// sparse symmetric matrix (lower triangle by columns, diagonal entry first
// in every column, rows below it ascending). Internal: used by the tests
// and benchmarks; the barrier reaches the solver through its own glue.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct IndefSpMat;

struct QuarnMatrix {
  ZLVENV *env;
  IndefSpMat *solver;
  int32_t nthreads;
  int32_t n;
  int64_t nnz;
  int64_t *colptr;   // [n+1]
  int32_t *rowind;   // [nnz]
  double *values;    // [nnz]
  int64_t *tcolptr;  // [n+1] strictly lower part transposed: per row r its columns i < r
  int32_t *trowind;  // [nnz-n]
  double *tvalues;   // [nnz-n]
  int32_t *perm;     // [n] position -> matrix index
  int32_t *iperm;    // [n]
  void *block;
};

// Builds a handle for the pattern; checks colptr/rowind (starts ascending
// from 0 to nnz, every column led by its diagonal, rows below it strictly
// ascending and below n) and stores null with an error status otherwise.
int quarn_create(QuarnMatrix **handle, int32_t nthreads, int32_t n, int64_t nnz,
                 const int64_t *colptr, const int32_t *rowind);
int quarn_free(QuarnMatrix **handle);
// ordering -1 identity, 0 minimum degree, other values keep the order.
int quarn_analyze(QuarnMatrix *h, int ordering);
int quarn_set_values(QuarnMatrix *h, const double *values);
int quarn_set_diagonal(QuarnMatrix *h, const double *d);
int quarn_factorize(QuarnMatrix *h, int pos, int zer, int neg);
int quarn_inertia(QuarnMatrix *h, int *pos, int *neg, int *zer);
int quarn_increase_numerics(QuarnMatrix *h, double factor);
int quarn_solve(QuarnMatrix *h, double *v);
int quarn_solve_refined(QuarnMatrix *h, double *v, double *rmax, double *rsum, double *relres);
int quarn_solve_l(QuarnMatrix *h, double *v, double *work);
int quarn_solve_lt(QuarnMatrix *h, double *v, double *work);
int quarn_set_pivot_tol(QuarnMatrix *h, double value);
int quarn_set_pivot_tol2(QuarnMatrix *h, double value);
