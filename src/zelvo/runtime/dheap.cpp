// Pricing candidate heaps: scan or indexed heap, switched by the running
// average number of changed candidates per call, with hysteresis (heap from
// n > 10 x average, back to scan at n <= 5 x average).
#include "zelvo/runtime/dheap.h"

#include <cstring>

#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/envcore.h"

using namespace pheap_detail;

namespace {

constexpr int32_t kModeHeap = 0;
constexpr int32_t kModeScan = 1;
constexpr int32_t kModeReset = 2;

int64_t round16(int64_t x) { return (x + 15) & ~int64_t{15}; }

DetClock *env_clock(ZLVENV *env) { return detmt_state_clock(env != nullptr ? envcore(env)->det : nullptr); }

double weight(const CandidateHeap *h, int32_t d) {
  return h->weights != nullptr && *h->weights != nullptr ? (*h->weights)[d] : 1.0;
}

void empty_heap(CandidateHeap *h) {
  h->heap.items = h->items;
  h->heap.keys = h->scores;
  h->heap.positions = h->positions;
  h->heap.capacity = -1;
  h->heap.count = 0;
}

// Refresh test: true when the changed candidates are to be
// applied to the heap.
bool refresh_mode(CandidateHeap *h, int32_t count, bool bounded) {
  double t = h->total + count;
  if (h->mode == kModeReset) {
    h->total = t;
    h->fresh = 1;
    empty_heap(h);
    h->mode = kModeScan;
    return false;
  }
  if (h->calls < 10) {
    h->total = t;
    if (h->mode == kModeScan) {
      empty_heap(h);
      if (bounded) h->fresh = 1;
      return false;
    }
  } else {
    if (h->calls >= 100) {
      h->calls /= 2;
      t /= 2;
    }
    h->total = t;
    double a = (h->heap.count == 0 ? t + h->n : t) / static_cast<double>(h->calls);
    double n = h->n;
    if (n > 10 * a || (h->mode == kModeHeap && n > 5 * a)) {
      h->mode = kModeHeap;
    } else {
      h->mode = kModeScan;
      empty_heap(h);
      if (bounded) h->fresh = 1;
      return false;
    }
  }
  return bounded ? h->fresh == 0 : h->heap.count != 0;
}

// Brings one candidate's heap membership up to date.
template <Rule R>
void update(CandidateHeap *h, int32_t d, bool eligible, double score) {
  bool present = h->positions[d] >= 0;
  if (!eligible) {
    if (present) remove<R>(&h->heap, d, 0.0);
  } else if (!present) {
    place<R>(&h->heap, d, score);
  } else {
    rekey<R>(&h->heap, d, score);
  }
}

// Heap-mode selection of the weighted and scaled variants.
template <class Score>
int32_t select_weighted(ZLVENV *env, CandidateHeap *h, Score score, uint64_t scan_work) {
  if (h->fresh) {
    h->fresh = 0;
    h->total += h->n;
  }
  h->calls += 1;
  int32_t best = -1;
  if (h->mode == kModeScan) {
    double bs = 0.0;
    for (int32_t d = 0; d < h->n; ++d) {
      double s;
      if (!score(d, &s)) continue;
      if (best < 0 || s < bs) {
        best = d;
        bs = s;
      }
    }
    detclock_charge(env_clock(env), scan_work);
  } else if (h->heap.count > 0) {
    best = h->heap.items[0];
  } else {
    int32_t m = 0;
    for (int32_t d = 0; d < h->n; ++d) {
      double s;
      if (score(d, &s)) {
        h->scores[d] = s;
        h->items[m] = d;
        h->positions[d] = m;
        ++m;
      } else {
        h->positions[d] = -1;
      }
    }
    pheap_build(env, &h->heap, m, h->items, h->scores, h->positions);
    best = m > 0 ? h->heap.items[0] : -1;
  }
  if (best < 0) {
    h->calls = 0;
    h->total = 0;
    h->mode = kModeScan;
    h->fresh = 1;
  }
  return best;
}

}  // namespace

int64_t dheap_bytes(int32_t n) {
  int64_t m = n < 0 ? 0 : n;
  return round16(8 * m) + 2 * round16(4 * m);
}

void dheap_attach(CandidateHeap *h, void *block, int32_t n, double *const *weights) {
  if (block != nullptr) {
    int64_t m = n < 0 ? 0 : n;
    char *b = static_cast<char *>(block);
    h->positions = reinterpret_cast<int32_t *>(b);
    h->items = reinterpret_cast<int32_t *>(b + round16(4 * m));
    h->scores = reinterpret_cast<double *>(b + 2 * round16(4 * m));
  }
  h->n = n;
  h->weights = weights;
  dheap_reset(h);
}

void dheap_reset(CandidateHeap *h) {
  h->total = 0;
  h->calls = 0;
  h->fresh = 1;
  h->mode = kModeScan;
  empty_heap(h);
}

void dheap_invalidate(CandidateHeap *h) {
  h->fresh = 1;
  empty_heap(h);
}

int32_t dheap_count(const CandidateHeap *h) {
  return h->heap.count > 0 && h->mode != kModeScan ? h->heap.count : h->n;
}

void dheap_refresh(ZLVENV *env, CandidateHeap *h, const double *values, int32_t count,
                   const int32_t *changed) {
  if (!refresh_mode(h, count, false)) return;
  for (int32_t k = 0; k < count; ++k) {
    int32_t d = changed[k];
    update<Rule::Plain>(h, d, values[d] < 0, values[d] * weight(h, d));
  }
  if (count > 0) detclock_charge(env_clock(env), 3 * static_cast<uint64_t>(count));
}

void dheap_refresh_scaled(ZLVENV *env, CandidateHeap *h, const double *values,
                          const double *divisors, int32_t count, const int32_t *changed) {
  if (!refresh_mode(h, count, false)) return;
  for (int32_t k = 0; k < count; ++k) {
    int32_t d = changed[k];
    update<Rule::Plain>(h, d, values[d] < 0, values[d] / divisors[d] * weight(h, d));
  }
  if (count > 0) detclock_charge(env_clock(env), 3 * static_cast<uint64_t>(count));
}

namespace {

inline bool bounded_eligible(const double *values, const int32_t *flags, const double *lower,
                             const double *upper, double tol, int32_t d) {
  return values[d] < -tol && flags[d] != 0 && upper[d] < 1e20 && lower[d] > -1e20;
}

}  // namespace

void dheap_refresh_bounded(ZLVENV *env, CandidateHeap *h, const double *values, int32_t count,
                           const int32_t *changed, const int32_t *flags, double tolerance,
                           const double *lower, const double *upper) {
  if (!refresh_mode(h, count, true)) return;
  for (int32_t k = 0; k < count; ++k) {
    int32_t d = changed[k];
    if (d < 0 || d >= h->n) continue;
    update<Rule::Lex>(h, d, bounded_eligible(values, flags, lower, upper, tolerance, d),
                      values[d]);
  }
  if (count > 0) detclock_charge(env_clock(env), 2 * static_cast<uint64_t>(count));
}

int32_t dheap_select(ZLVENV *env, CandidateHeap *h, const double *values) {
  auto score = [h, values](int32_t d, double *s) {
    *s = values[d] * weight(h, d);
    return *s < 0;
  };
  return select_weighted(env, h, score, static_cast<uint64_t>(h->n > 0 ? h->n : 0));
}

int32_t dheap_select_scaled(ZLVENV *env, CandidateHeap *h, const double *values,
                            const double *divisors) {
  auto score = [h, values, divisors](int32_t d, double *s) {
    *s = values[d] / divisors[d] * weight(h, d);
    return values[d] < 0;
  };
  return select_weighted(env, h, score, 2 * static_cast<uint64_t>(h->n > 0 ? h->n : 0));
}

int32_t dheap_select_bounded(ZLVENV *env, CandidateHeap *h, const double *values,
                             const int32_t *flags, const double *lower, const double *upper,
                             double tolerance) {
  h->calls += 1;
  if (h->mode == kModeScan) {
    int32_t best = -1;
    for (int32_t d = 0; d < h->n; ++d) {
      if (!bounded_eligible(values, flags, lower, upper, tolerance, d)) continue;
      if (best < 0 || values[d] < values[best]) best = d;
    }
    detclock_charge(env_clock(env), 2 * static_cast<uint64_t>(h->n > 0 ? h->n : 0));
    return best;
  }
  if (h->fresh) {
    h->fresh = 0;
    empty_heap(h);
    for (int32_t d = 0; d < h->n; ++d) h->positions[d] = -1;
    for (int32_t d = 0; d < h->n; ++d) {
      if (bounded_eligible(values, flags, lower, upper, tolerance, d))
        place<Rule::Lex>(&h->heap, d, values[d]);
    }
  }
  return h->heap.count > 0 ? h->heap.items[0] : -1;
}
