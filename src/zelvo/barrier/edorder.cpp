/*
 * Prepares per-vertex levels for a symmetric graph and hands them to edamd_order, which writes the
 * order. For kind 3 a stack of pieces, each a range of perm, is worked from the top: edsep_nd
 * labels a piece, its separator vertices move to the end of the range with level 1, and
 * edorder_components splits the rest into new entries. One random state runs through the pieces in
 * stack order, so a change of that order can change later separators.
 */
#include "zelvo/barrier/edorder.h"

#include <algorithm>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/edamd.h"
#include "zelvo/barrier/edsep.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

// marks is 1 for a vertex of the piece not yet reached and 2 once queued. Vertices outside stay 0,
// which confines the search to the piece although lists spans the whole graph. buffer is both the
// queue and the new vertex order.
int32_t edorder_components(ZLVENV *env, int32_t *starts, int32_t *sizes, int32_t *top,
                           const int32_t *lengths, int32_t *const *lists, int32_t *perm,
                           int32_t *marks, int32_t *buffer) {
  const int32_t start = starts[*top], size = sizes[*top];
  for (int32_t k = 0; k < size; ++k) marks[perm[start + k]] = 1;
  int32_t count = 0, filled = 0;
  uint64_t ticks = uint64_t(size);
  for (int32_t k = 0; k < size; ++k) {
    const int32_t v = perm[start + k];
    if (marks[v] != 1) continue;
    const int32_t first = filled;
    marks[v] = 2;
    buffer[filled++] = v;
    for (int32_t q = first; q < filled; ++q) {
      const int32_t u = buffer[q];
      for (int32_t t = 0; t < lengths[u]; ++t) {
        const int32_t x = lists[u][t];
        if (marks[x] == 1) {
          marks[x] = 2;
          buffer[filled++] = x;
        }
      }
      ticks += uint64_t(lengths[u]);
    }
    sizes[*top + count] = filled - first;
    ++count;
  }
  for (int32_t k = 0; k < size; ++k) marks[perm[start + k]] = 0;
  // A single component leaves perm as it was. Components of 3 and 2 vertices at start 10 give
  // starts 10 and 13, sizes 3 and 2, and top grows by 1.
  if (count > 1) {
    for (int32_t k = 0; k < size; ++k) perm[start + k] = buffer[k];
    int32_t s = start;
    for (int32_t c = 0; c < count; ++c) {
      starts[*top + c] = s;
      s += sizes[*top + c];
    }
    *top += count - 1;
  } else if (count == 1) {
    sizes[*top] = size;
  } else {
    --*top;  // an empty entry disappears
  }
  detclock_charge(barinit_clock(env), ticks);
  return count;
}

int edorder_order(ZLVENV *env, int32_t n, int32_t *lengths, int32_t **lists, const int32_t *weights,
                  int kind, int32_t *levels, int64_t seed, int32_t *perm, int64_t *lnz, int64_t *ops,
                  TimerRecord *timer, int denseoff) {
  if (ops != nullptr) *ops = 0;
  if (n <= 0) {
    if (lnz != nullptr) *lnz = 0;
    return 0;
  }
  if (kind < 1 || kind > 3) return 1003;
  for (int32_t k = 0; k < n; ++k) perm[k] = k;
  Allocator *a = barinit_alloc(env);
  uint64_t bytes = 0;
  if (zlvsys_size_sum(&bytes, 3, int64_t(n) + 1, 2 * sizeof(int32_t), int64_t(n), 4 * sizeof(int32_t),
                      int64_t(weights == nullptr ? n : 0), sizeof(int32_t)) == 0)
    return 1001;
  // Zeroed because edorder_components and edsep_nd expect compmark and scratch to be zero. Stack
  // entries are disjoint ranges of perm, so n slots are enough for them.
  auto *block = static_cast<int32_t *>(zlvsys_calloc(a, 1, size_t(bytes)));
  if (block == nullptr) return 1001;
  int32_t *compmark = block, *scratch = block + (n + 1), *starts = scratch + (n + 1);
  int32_t *sizes = starts + n, *labels = sizes + n, *buf = labels + n, *ones = buf + n;
  if (weights == nullptr) {
    for (int32_t v = 0; v < n; ++v) ones[v] = 1;
    weights = ones;
  }
  int st = 0;
  if (kind == 3) {
    // Smaller pieces are not dissected and keep level 0: the limit is 100 for n = 1000 and 200 for
    // n = 6400.
    const int32_t threshold = std::max(100, n / 32);
    for (int32_t v = 0; v < n; ++v) levels[v] = 0;
    uint64_t state = uint64_t(seed);
    int32_t top = 0;
    starts[0] = 0;
    sizes[0] = n;
    edorder_components(env, starts, sizes, &top, lengths, lists, perm, compmark, labels);
    const int display = zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1);
    while (top >= 0 && st == 0) {
      const int32_t start = starts[top], size = sizes[top];
      if (size < threshold) {
        --top;
        continue;
      }
      st = edsep_nd(env, size, n, lengths, lists, weights, perm + start, labels, scratch, &state);
      if (st != 0) break;
      int32_t kept = 0, ns = 0;
      // kept never passes k, so compacting in place overwrites no unread vertex. With size 500 and
      // 20 separator vertices the entry shrinks to 480, and the last 20 slots leave the stack.
      for (int32_t k = 0; k < size; ++k) {
        const int32_t v = perm[start + k];
        if (labels[k] != 2)
          perm[start + kept++] = v;
        else
          buf[ns++] = v;
      }
      for (int32_t q = 0; q < ns; ++q) {
        perm[start + kept + q] = buf[q];
        levels[buf[q]] = 1;
      }
      sizes[top] = kept;
      detclock_charge(barinit_clock(env), uint64_t(size));
      st = callback_check_termination(env);
      if (st != 0) break;
      if (display > 0 && timer != nullptr && zeit_ticks_interval_passed(env, timer, -1.0) != 0)
        zeit_print_elapsed(env, env_results_channel(env), "Elapsed ordering time = ", timer, -1, nullptr);
      edorder_components(env, starts, sizes, &top, lengths, lists, perm, compmark, buf);
    }
  }
  if (st == 0) st = edamd_order(env, kind == 1 ? 0 : 1, n, lengths, lists, levels, perm, labels, lnz, ops,
                                timer, denseoff);
  zlvsys_free(a, &block);
  return st;
}
