// Sparse matrix transpose between the two orientations of a matrix.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;

// Builds the target orientation (packed, each line's entries in ascending
// order of source line) from n_s source lines held by begin and end
// positions. Target counts, when given, become end - begin except negative
// ones (removed lines); count_copy, when given, receives the counts.
void precl_transpose(int32_t n_s, int32_t n_t, const int64_t *src_begin, const int64_t *src_end,
                     const int32_t *src_index, const double *src_value, int32_t *tgt_counts,
                     int64_t *tgt_begin, int64_t *tgt_end, int32_t *count_copy,
                     int32_t *tgt_index, double *tgt_value, DetClock *clock);
