#include "zelvo/barrier/indefgang.h"

#include <sched.h>

#include <algorithm>
#include <cmath>

namespace {

inline void spin_step(uint32_t &spins) {
  __builtin_ia32_pause();
  if (++spins > 4096) sched_yield();
}

// Claims block b for kernel k: every block is claimed once per kernel, so a
// block still holding an older number is free. A thread that read an old
// kernel's number finds every block taken and claims nothing.
inline bool take(IndefGang *g, int32_t b, uint32_t k) {
  uint32_t c = g->claim[b].load(std::memory_order_relaxed);
  return c < k && g->claim[b].compare_exchange_strong(c, k, std::memory_order_acq_rel);
}

void run_blocks(IndefGang *g, uint32_t k, IndefGangFn fn, void *ctx, int32_t self) {
  const int32_t T = g->nthreads, nb = g->nblocks;
  for (int32_t b = self; b < nb; b += T) {
    if (!take(g, b, k)) continue;
    fn(ctx, b, nb);
    g->done.fetch_add(1, std::memory_order_release);
  }
  for (int32_t b = 0; b < nb; ++b) {
    if (b % T == self || !take(g, b, k)) continue;
    fn(ctx, b, nb);
    g->done.fetch_add(1, std::memory_order_release);
  }
}

}  // namespace

void indefgang_init(IndefGang *g, int32_t nthreads) {
  g->nthreads = std::clamp(nthreads, 1, kIndefGangThreads);
  g->nblocks = g->nthreads > 1 ? kIndefGangBlocks * g->nthreads : 1;
}

void indefgang_run(IndefGang *g, IndefGangFn fn, void *ctx) {
  if (g == nullptr || g->nthreads <= 1) {
    fn(ctx, 0, 1);
    return;
  }
  // The previous kernel is finished and no block of it can still be
  // claimed, so the descriptor can be written for the next one.
  const uint32_t k = g->gen.load(std::memory_order_relaxed) + 1;
  g->done.store(0, std::memory_order_relaxed);
  g->fn.store(fn, std::memory_order_relaxed);
  g->ctx.store(ctx, std::memory_order_relaxed);
  g->gen.store(k, std::memory_order_release);
  run_blocks(g, k, fn, ctx, 0);
  uint32_t spins = 0;
  while (g->done.load(std::memory_order_acquire) < g->nblocks) spin_step(spins);
}

void indefgang_help(IndefGang *g, int32_t self) {
  uint32_t seen = 0, spins = 0;
  for (;;) {
    const uint32_t k = g->gen.load(std::memory_order_acquire);
    if (k != seen) {
      seen = k;
      run_blocks(g, k, g->fn.load(std::memory_order_relaxed), g->ctx.load(std::memory_order_relaxed),
                 self);
      spins = 0;
      continue;
    }
    if (g->quit.load(std::memory_order_acquire) != 0) break;
    spin_step(spins);
  }
}

void indefgang_close(IndefGang *g) {
  if (g != nullptr) g->quit.store(1, std::memory_order_release);
}

void indefgang_trapezoid_cuts(int32_t m, int32_t top, int32_t nb, int32_t *cut) {
  // Columns 0 .. k-1 cost k*top - k*(k-1)/2; the cut of range b is where
  // that reaches b/nb of the whole.
  const double h = double(top) + 0.5, total = double(m) * (h - 0.5 * double(m));
  cut[0] = 0;
  for (int32_t b = 1; b < nb; ++b) {
    const double target = total * double(b) / double(nb);
    const double k = h - std::sqrt(std::max(0.0, h * h - 2.0 * target));
    cut[b] = std::clamp(int32_t(std::lround(k)), cut[b - 1], m);
  }
  cut[nb] = m;
}

void indefgang_even_cuts(int32_t n, int32_t nb, int32_t *cut) {
  for (int32_t b = 0; b <= nb; ++b) cut[b] = int32_t(int64_t(n) * b / nb);
}
