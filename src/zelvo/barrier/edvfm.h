// One vertex Fiduccia-Mattheyses pass on one level of a separator search:
// separator vertices move into a part (pulling their neighbours of the
// other part into the separator) by gain buckets; the labels end in the best
// state found.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Work area of a pass: int32 entries for n vertices.
inline int64_t edvfm_work_size(int32_t n) { return 13 * int64_t(n) + 4; }

// buckets: 4*W int32 heads, all -1 on entry and on return. parts receives
// A, B, S of the best state.
void edvfm_refine(ZLVENV *env, int32_t n, int64_t W, int32_t *const *lists, const int32_t *lengths,
                  const int32_t *weights, int32_t *labels, int32_t *buckets, int32_t *work,
                  int64_t *parts, uint64_t *seed, double *cost);
