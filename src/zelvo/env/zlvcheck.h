// Checks of array arguments of the callable interface. Each returns 0 when
// the argument passes; a negative code when it printed the failure on the
// environment's error channel (the caller only makes it positive); or the
// positive codes 1003, 1200 and 1222, which the caller reports (the silent
// forms below return their codes positive too).
#pragma once

#include <cstdint>

#include "zelvo.h"

int zlvcheck_objsen(ZLVENV *env, int objsen);
int zlvcheck_noop(ZLVENV *env, ...);
int zlvcheck_no_nan(ZLVENV *env, int64_t count, const double *values);
int zlvcheck_no_infinite(ZLVENV *env, int64_t count, const double *values);
int zlvcheck_finite(ZLVENV *env, int64_t count, const double *values);
int zlvcheck_bound_types(ZLVENV *env, int64_t count, const char *types);
int zlvcheck_ctypes(ZLVENV *env, int64_t count, const char *types);
int zlvcheck_senses(ZLVENV *env, int64_t count, const char *senses);
// The same tests without printing, for silent bodies: 0, or 3021 / 1215
// positive.
int zlvcheck_ctypes_silent(ZLVENV *env, int64_t count, const char *types);
int zlvcheck_senses_silent(ZLVENV *env, int64_t count, const char *senses);
int zlvcheck_range_values(ZLVENV *env, int64_t count, const char *senses, const double *ranges);
int zlvcheck_sos_types(ZLVENV *env, int64_t count, const char *types);
int zlvcheck_priorities(ZLVENV *env, int64_t count, const int32_t *priorities);
int zlvcheck_directions(ZLVENV *env, int64_t count, const int32_t *directions);
int zlvcheck_basis_status(ZLVENV *env, int64_t count, const int32_t *status);

// Index checks; kind 'c' columns, 'r' rows, 'n' nodes, 'a' arcs, any other
// letter 1200 positive. The number printed is the position of the offending
// entry in the array, not its value (in the interval form with 'c', an entry
// below 0 is reported with the row message).
int zlvcheck_indices(ZLVENV *env, char kind, int32_t n, int64_t count, const int32_t *indices);
int zlvcheck_index_interval(ZLVENV *env, char kind, int32_t lower, int32_t upper,
                            int64_t count, const int32_t *indices);
int zlvcheck_index_list(ZLVENV *env, char kind, int32_t n, int64_t count,
                        const int32_t *indices);

// Vectors given by 64-bit begins into one packed index/value list.
int zlvcheck_sparse_matrix(ZLVENV *env, char kind, int32_t n, int32_t vectors, int64_t nonzeros,
                           const int64_t *begin, const int32_t *index, const double *value);
int zlvcheck_sparse_matrix_nodup(ZLVENV *env, char kind, int32_t n, int32_t vectors,
                                 int64_t nonzeros, const int64_t *begin, const int32_t *index,
                                 const double *value);
// Vectors given by a begin and a count each.
int zlvcheck_matrix_begcnt(ZLVENV *env, char kind, int32_t n, int32_t vectors,
                           const int64_t *begin, const int32_t *count, const int32_t *index,
                           const double *value);

// Groups of model elements (conflict refinement, feasibility relaxation);
// elements[t] is the number of elements of type t (1..9) in the problem.
// The callers go through zlvcheck_feasopt_groups (analysis/zlvcheckgroups.h),
// which takes the numbers from the problem; this layer cannot see them.
int zlvcheck_feasopt_groups_counts(ZLVENV *env, const int64_t elements[10], int64_t groups,
                                   int64_t entries, const int64_t *begin, const int32_t *index,
                                   const char *types);
