// Pieces shared by the forward and backward solves: done flags, the
// per-call task block and the commit of task ticks in task order.
#pragma once
#include <immintrin.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "zelvo/barrier/barooc.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace edsolve {

inline int32_t flag_read(int32_t *p) {
  return std::atomic_ref<int32_t>(*p).load(std::memory_order_seq_cst);
}
// Waits for a flag to be set: a short spin, then the core is given up
// between reads, so a waiting worker never keeps the one it waits for off
// a busy machine's cores.
inline int32_t flag_wait_value(int32_t *p) {
  int32_t v;
  for (int spins = 0; (v = flag_read(p)) == 0;) {
    if (spins < 256) {
      _mm_pause();
      ++spins;
    } else {
      sched_yield();
    }
  }
  return v;
}
inline void flag_wait(int32_t *p) { flag_wait_value(p); }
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

// Block of panel f: in memory, or paged from the store in the windows of
// the given direction (1 forward, 2 backward).
inline const double *panel_block(CholeskyEngine *e, int32_t f, int direction, int *st, DetClock *clk) {
  *st = 0;
  if (e->store != nullptr) return barooc_fetch(e, f, 0, direction, st, clk);
  return e->lval + e->colstart[f];
}

// Clears the factor's panel done flags before a solve.
inline void clear_done(SparseFactor *f) {
  if (f->done == nullptr) return;
  for (int32_t j = 0; j < f->order; ++j) f->done[j] = 0;
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

// The per-call task block: task work and task state of nt tasks, zeroed, in
// one allocation that the caller frees through block. 0 or 1001.
struct TaskBlock {
  char *block = nullptr;
  int64_t *work = nullptr;
  int32_t *state = nullptr;
};
inline int task_block_new(Allocator *a, int32_t nt, TaskBlock *t) {
  uint64_t bytes = 0;
  if (zlvsys_size_sum(&bytes, 3, int64_t(nt), sizeof(uint64_t), int64_t(nt), sizeof(int32_t), 1, 16) == 0)
    return 1001;
  t->block = static_cast<char *>(zlvsys_malloc(a, size_t(bytes)));
  if (t->block == nullptr) return 1001;
  t->work = reinterpret_cast<int64_t *>(t->block);
  t->state = reinterpret_cast<int32_t *>(t->block + ((size_t(nt) * 8 + 15) & ~size_t(15)));
  std::memset(t->work, 0, size_t(nt) * 8);
  std::memset(t->state, 0, size_t(nt) * 4);
  return 0;
}

// Binds the W worker records of the engine to one solve: its vectors, the
// shared task counters and block, the caller's clock (copied into each
// worker's), the commit accumulator and the worker function.
inline void bind_workers(CholeskyEngine *rec, int32_t W, double *v1, double *v2, int32_t *next,
                         int32_t *ticked, const TaskBlock &t, DetClock *caller, DetClock *acc,
                         MtTaskFn fn) {
  for (int32_t k = 0; k < W; ++k) {
    rec[k].solvevec = v1;
    rec[k].solvevec2 = v2;
    rec[k].nexttask = next;
    rec[k].ticked = ticked;
    rec[k].taskwork = t.work;
    rec[k].taskstate = t.state;
    rec[k].runworkers = W;
    rec[k].callerclock = caller;
    rec[k].commit = acc;
    rec[k].clock->count = caller->count;
    rec[k].clock->shift = caller->shift;
    rec[0].jobs[k].fn = fn;
  }
}

}  // namespace edsolve
