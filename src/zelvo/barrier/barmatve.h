// Products of the barrier with the matrix A and its slack columns: the
// slack of row i enters with +1 for 'L', -1 for 'G' and not for 'E'.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BarTask;
struct BarrierModel;
struct BarrierProblem;
struct DetClock;

// Row-wise copy of the matrix in the data's current row numbering.
void barmatve_rowcopy(BarrierProblem *bp, DetClock *clk);
// out (m) = A v + slack terms of v[n..n+m).
void barmatve_ax(ZLVENV *env, BarrierModel *model, double *out, const double *v);
// The same over the columns whose mark is not 1.
void barmatve_ax_dir(ZLVENV *env, BarrierModel *model, double *out, const double *v,
                     const int32_t *marks);
// out (n+m) = A'y, slack entries +-y_i or 0.
void barmatve_aty(ZLVENV *env, BarrierModel *model, double *out, const double *y);
// The same over the columns whose mark is not 1; the entries of marked
// columns keep their values.
void barmatve_aty_skip(ZLVENV *env, BarrierModel *model, double *out, const double *y,
                       const int32_t *marks);
// A'in over columns [c0, c1) and slack rows [r0, r1); returns the work done.
int64_t barmatve_aty_range(const BarrierProblem *bp, int32_t c0, int32_t c1, int32_t r0,
                           int32_t r1, double *out, const double *in);
// Both A v (with slack terms) into rowout and A'u (with slack terms) into
// colout in one sweep over the row-wise copy.
void barmatve_dense_update(ZLVENV *env, BarrierModel *model, double *rowout, double *colout,
                           const double *v, const double *u);

// Both A x (with slack terms) into rowout (m) and A'y (with slack terms)
// into colout (n+m): one sweep over the row-wise copy when the products run
// serially, each product on the engine's workers otherwise; the sums come
// out as barmatve_ax's and barmatve_aty's do.
void barmatve_ax_aty(ZLVENV *env, BarrierModel *model, double *rowout, double *colout,
                     const double *x, const double *y);

// The factor engine's worker count when a product over the matrix is split
// (two or more workers and at least 100 nonzeros each), else 1.
int32_t barmatve_workers(const BarrierModel *model);
// Tasks of d workers on the engine's column shares (contiguous, balanced by
// nonzeros) and its equal row shares, each to run body on args.
void barmatve_engine_tasks(BarTask *tasks, const BarrierModel *model, int32_t d,
                           void (*body)(BarTask *), void *args);
