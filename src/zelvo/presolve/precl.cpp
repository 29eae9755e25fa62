// Sparse matrix transpose.
#include "zelvo/presolve/precl.h"

#include "zelvo/runtime/detmt.h"

// Transposes by counting: one pass over the source counts the entries of each target line in
// tgt_end, a running sum turns the counts into start positions, and a second pass puts each entry
// at its line's tgt_end and moves that on by one. Source lines are read in order, which is what
// sorts each target line.
void precl_transpose(int32_t n_s, int32_t n_t, const int64_t *src_begin, const int64_t *src_end,
                     const int32_t *src_index, const double *src_value, int32_t *tgt_counts,
                     int64_t *tgt_begin, int64_t *tgt_end, int32_t *count_copy,
                     int32_t *tgt_index, double *tgt_value, DetClock *clock) {
  for (int32_t t = 0; t < n_t; ++t) tgt_end[t] = 0;
  uint64_t work = 0;
  for (int32_t s = 0; s < n_s; ++s) {
    for (int64_t k = src_begin[s]; k < src_end[s]; ++k) ++tgt_end[src_index[k]];
    work += uint64_t(src_end[s] - src_begin[s]);
  }
  int64_t pos = 0;
  for (int32_t t = 0; t < n_t; ++t) {
    const int64_t c = tgt_end[t];
    // With counts 2, 0, 3 both arrays start at 0, 2, 2; the second pass leaves tgt_end at 2, 2, 5.
    tgt_begin[t] = tgt_end[t] = pos;
    pos += c;
  }
  for (int32_t s = 0; s < n_s; ++s)
    for (int64_t k = src_begin[s]; k < src_end[s]; ++k) {
      const int64_t p = tgt_end[src_index[k]]++;
      tgt_index[p] = s;
      if (tgt_value != nullptr) tgt_value[p] = src_value[k];
    }
  if (tgt_counts != nullptr) {
    for (int32_t t = 0; t < n_t; ++t)
      if (tgt_counts[t] >= 0) tgt_counts[t] = int32_t(tgt_end[t] - tgt_begin[t]);
    if (count_copy != nullptr && n_t > 0)
      for (int32_t t = 0; t < n_t; ++t) count_copy[t] = tgt_counts[t];
  }
  detclock_charge(clock, 2 * work + 2 * uint64_t(n_t > 0 ? n_t : 0));
}
