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

// Stability check of the update that replaces position r: computes the
// row of U^-1 for r and, when the spike is empty and the entering column is
// given (matrix coefficients, row space), the spike. Status 9003 (also a
// nonzero status passed in) when |pivot| <= 1e-13, when the row of U^-1
// exceeds A |pivot|, or when the spike exceeds B (A = B = 1e8 for double
// factors; A = 5e8, B = 1e10 extended); 9003 sets the eta file's limit.
// With a nonzero status or keep flag the vectors computed here are emptied
// again. Returns status | keep (1003 for a position out of range);
// *measured (may be null) the last magnitude measured.
template <class Real, class Index>
int ftsolve_check_pivot(LuFactorT<Real, Index> *f, int32_t r, const SparseVec *entering,
                        int32_t keep, int32_t *status, DetClock *clock, double pivot,
                        double *measured);

// Refactorisation used by the update instead of updating; its status is
// the update's result.
using FtRefactor = int (*)(ZLVENV *env, ZLVLP *lp, void *ctx);

// Update of the problem's factor after the basis header's position r took
// its new variable (the header already holds it; `leaving` is the variable
// that left, `entering` its column as for the check, pivot the pivot
// element). With an automatic refactorisation interval the average cost
// per update decides, after 60 updates, when refactorising is cheaper;
// refactorisation (also after a refused replacement) runs `refactor`, or
// factor_factorize with the simplex work record's Markowitz threshold when
// it is null (a repaired basis then returns 9002 to the caller, who
// recomputes the basic values). Returns 0, 1003, 1009 or the status of the
// refactorisation.
template <class Real, class Index>
int ftsolve_update(ZLVENV *env, ZLVLP *lp, int32_t r, int32_t leaving, const SparseVec *entering,
                   double pivot, FtRefactor refactor, void *ctx);

// Extends a valid factor by k restored rows (their slacks basic, their
// entries hidden from the factorised basis): counts[j] entries of restored
// rows were appended to the end of structural column j. The rows' basic
// entries become their U rows, the new column entries join the U columns
// (scaled by the rows' pivots); without room the factor is marked invalid
// and the next solve refactorises. The cached row of U^-1 is dropped.
template <class Real, class Index>
void ftsolve_extend_for_rows(ZLVENV *env, ZLVLP *lp, int32_t k, const int32_t *rows,
                             const int32_t *counts);

// Variant names.
#define ZLV_FTSOLVE_VARIANT_NAMES(tag, R, I)                                                   \
  inline int ftsolve_replace_column_##tag(ZLVENV *env, LuFactor *f, int32_t r, int64_t *hint,  \
                                          double *row_factor, double pivot) {                  \
    return ftsolve_replace_column<R, I>(env, lu_as<R, I>(f), r, hint, row_factor, pivot);       \
  }                                                                                             \
  inline void ftsolve_build_row_file_##tag(LuFactor *f, int32_t m, DetClock *clock) {          \
    ftsolve_build_row_file<R, I>(lu_as<R, I>(f), m, clock);                                     \
  }                                                                                             \
  inline int ftsolve_check_pivot_##tag(LuFactor *f, int32_t r, const SparseVec *a, int32_t keep, \
                                       int32_t *status, DetClock *clock, double pivot,          \
                                       double *measured) {                                      \
    return ftsolve_check_pivot<R, I>(lu_as<R, I>(f), r, a, keep, status, clock, pivot,         \
                                     measured);                                                 \
  }                                                                                             \
  inline int ftsolve_update_##tag(ZLVENV *env, ZLVLP *lp, int32_t r, int32_t leaving,           \
                                  const SparseVec *a, double pivot, FtRefactor refactor,        \
                                  void *ctx) {                                                  \
    return ftsolve_update<R, I>(env, lp, r, leaving, a, pivot, refactor, ctx);                 \
  }                                                                                             \
  inline void ftsolve_extend_for_rows_##tag(ZLVENV *env, ZLVLP *lp, int32_t k,                 \
                                            const int32_t *rows, const int32_t *counts) {      \
    ftsolve_extend_for_rows<R, I>(env, lp, k, rows, counts);                                    \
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
