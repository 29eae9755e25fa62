// Forrest-Tomlin update of the factor record: column replacement in U with
// the permutation update and the upkeep of the U row and column files.
// The eta of the update (row of U^-1 divided by the pivot, appended at the
// leaving position's slot) belongs to the eta file and is appended by the
// caller; the spike (entering column transformed by L, the pivot scales and
// the etas, in slot space) is expected in the record's `spike`.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/lu.h"

// Replaces U column r by the spike and moves the pivot of r to the last U
// step. Counts the update first. col_file_hint and row_file_factor are the
// problem's capacity hint and row-file factor (both may be null; they are
// updated in place as the files grow). Returns 0, or 1 when the update
// cannot be made (the caller refactorises); on a failed allocation of the
// row arrays the factor is no longer valid.
template <class Real, class Index>
int ftsolve_replace_column(ZLVENV *env, LuFactorT<Real, Index> *f, int32_t r,
                           int64_t *col_file_hint, double *row_file_factor, double pivot);

// Variant names.
#define ZLV_FTSOLVE_VARIANT_NAMES(tag, R, I)                                                   \
  inline int ftsolve_replace_column_##tag(ZLVENV *env, LuFactor *f, int32_t r, int64_t *hint,  \
                                          double *row_factor, double pivot) {                  \
    return ftsolve_replace_column<R, I>(env, lu_as<R, I>(f), r, hint, row_factor, pivot);       \
  }                                                                                             \
  inline void ftsolve_build_row_file_##tag(LuFactor *f, int32_t m, DetClock *clock) {          \
    ftsolve_build_row_file<R, I>(lu_as<R, I>(f), m, clock);                                     \
  }
ZLV_FTSOLVE_VARIANT_NAMES(d_nnz, double, int64_t)
ZLV_FTSOLVE_VARIANT_NAMES(d_dim, double, int32_t)
ZLV_FTSOLVE_VARIANT_NAMES(q_nnz, long double, int64_t)
ZLV_FTSOLVE_VARIANT_NAMES(q_dim, long double, int32_t)
#undef ZLV_FTSOLVE_VARIANT_NAMES

// ============================================================================
// Section of helper "solves": the solves' parts of this module.
// ============================================================================

// ============================================================================
// End of section "solves".
// ============================================================================
