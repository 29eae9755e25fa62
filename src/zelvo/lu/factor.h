// Sparse LU kernels of the basis factorisation. Kernel A factorises a set
// of k columns of the constraint matrix extended by unit columns (the basis,
// k = m, or any column list for rank detection) into the factor record:
// singleton passes, Markowitz pivoting with a relative threshold test, a
// dense kernel for a dense remainder, and a growth check. The result is
// the factor layout described in lu/lu.h.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/lu/lu.h"

struct DetClock;

// Internal codes of the kernels (never leave the library).
constexpr int ZLV_FACTOR_DENSE_NOMEM = 9000;   // dense kernel could not get memory
constexpr int ZLV_FACTOR_REPAIRED = 9002;      // factorised after repair / singular set
constexpr int ZLV_FACTOR_POOR = 9009;          // pivot ratio or growth too large
constexpr int ZLV_FACTOR_OVERFLOW = 9023;      // a count overflows the variant's type
constexpr int ZLV_FACTOR_SINGULAR = 1256;      // "Basis singular"

// The columns a kernel factorises, in compressed column form: position p
// has the entries [begin[p], end[p]) of row/value. Built by the drivers
// from the problem's basis header, or given directly.
struct FactorColumns {
  int32_t m;              // rows
  int32_t k;              // positions
  const int64_t *begin;   // [k]
  const int64_t *end;     // [k]
  const int32_t *row;
  const double *value;
};

// Inputs and outputs of one kernel-A run beyond the columns.
struct FactorKernelArgs {
  double markowitz = 0.01;        // relative threshold (0 < u < 1)
  double sing_tol = 1e-8;         // |pivot| below this is no pivot
  double growth_limit = 1e60;     // 0: no growth test
  const int32_t *row_mask = nullptr;  // [m]; rows with 0 take no part
  double *pivot_ratio = nullptr;  // out: max |pivot| / min |pivot|; skips the ratio test
  double rfilemul = 3.0;          // row-file multiplier
  double cfilemul = 3.0;          // column-file multiplier
  int32_t *row_done = nullptr;    // out [m]: 1 when the row has a pivot
  int32_t *pos_done = nullptr;    // out [k]: 1 when the position has a pivot
  int32_t rank = 0;               // out: pivots taken
  int32_t poll_termination = 0;   // poll the termination check per pivot
};

// Kernel A. Basis mode when k == m and no row mask: on success the record
// holds a complete factor (valid = 1). Returns 0, 1256 (singular: rank < m
// or < k, done flags tell which rows and positions have pivots), 1001,
// 9000, 9009, 9023, or a termination status. On 1256 the pivots taken are
// left in the record (valid = 0).
template <class Real, class Index>
int factor_kernel_a(ZLVENV *env, LuFactorT<Real, Index> *f, const FactorColumns *cols,
                    FactorKernelArgs *args, DetClock *clock);

// Rebuilds the U row file from the U column file (used after the kernel and
// by the update when the row file is full).
template <class Real, class Index>
void ftsolve_build_row_file(LuFactorT<Real, Index> *f, int32_t m, DetClock *clock);

// Dense kernel: LU with partial pivoting of the n x n column-major block a
// (leading dimension lda); perm_row[i] receives the row pivoted at step i,
// perm_col[i] the column. Columns whose best pivot is below sing_tol are
// left unpivoted at the end; returns the rank. Doubles use BLAS.
template <class Real>
int32_t densefac_factor(Real *a, int32_t n, int32_t ncols, int32_t lda, int32_t *perm_row,
                        int32_t *perm_col, double sing_tol, DetClock *clock);

// ============================================================================
// Section of helper "lu-b": kernel B and the basis-selection factorisation.
// ============================================================================

// ============================================================================
// End of section "lu-b".
// ============================================================================
