// Pieces shared by the forward and backward solves: done flags, the
// per-call task block and the commit of task ticks in task order.
#pragma once
#include <immintrin.h>

#include <atomic>
#include <cstdint>

#include "zelvo/barrier/edinit.h"
#include "zelvo/runtime/detmt.h"

namespace edsolve {

inline int32_t flag_read(int32_t *p) {
  return std::atomic_ref<int32_t>(*p).load(std::memory_order_seq_cst);
}
inline void flag_wait(int32_t *p) {
  while (flag_read(p) == 0) _mm_pause();
}
inline void flag_set(int32_t *p) {
  std::atomic_ref<int32_t> r(*p);
  r.fetch_and(1);
  r.fetch_or(1);
}
inline int32_t last_of(const CholeskyEngine *e, int32_t j) {
  return e->panelmap[j] >= j ? e->panelmap[j] : j;
}
inline int32_t first_of(const CholeskyEngine *e, int32_t j) {
  return e->panelmap[j] < j ? e->panelmap[j] : j;
}
inline void add_raw(DetClock *c, uint64_t amount) {
  std::atomic_ref<uint64_t> cnt(c->count);
  const uint64_t v = cnt.load(std::memory_order_relaxed);
  const uint64_t n = v + amount;
  cnt.store(n < v ? kDetUnlimited : n, std::memory_order_relaxed);
}

}  // namespace edsolve
