// One vertex Fiduccia-Mattheyses pass on one level of a separator search:
// separator vertices move into a part (pulling their neighbours of the
// other part into the separator) by gain buckets; the labels end in the best
// state found.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Work area of a pass: int32 entries for n vertices.
inline int64_t edvfm_work_size(int32_t n) { return 16 * int64_t(n) + 4; }

// What a pass keeps in its work area for the next pass on the same level:
// the opening gains of every separator vertex of the labels it leaves.
enum EdvfmCarry {
  kEdvfmCarryIn = 1,   // the kept gains hold for the labels on entry
  kEdvfmCarryOut = 2,  // keep them for the labels on return
};

// buckets: 4*W int32 heads, all -1 on entry and on return. work holds
// worksize int32, at least edvfm_work_size(n); what lies beyond 10n is the
// log of the pass, which ends early rather than overrun it. parts receives
// A, B, S of the best state. carry combines EdvfmCarry bits; the labels
// must not change between a pass that keeps the gains and one that uses
// them.
void edvfm_refine(ZLVENV *env, int32_t n, int64_t W, int32_t *const *lists, const int32_t *lengths,
                  const int32_t *weights, int32_t *labels, int32_t *buckets, int32_t *work,
                  int64_t worksize, int64_t *parts, uint64_t *seed, double *cost, int carry);
