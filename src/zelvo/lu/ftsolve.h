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

// ============================================================================
// Section of helper "solves": the solves' parts of this module.
// ============================================================================

// ============================================================================
// End of section "solves".
// ============================================================================
