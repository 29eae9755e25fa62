// A gang of threads for the dense kernels of one large supernode of the
// indefinite factorisation: the thread that factors the supernode and
// helpers borrowed from the thread team. The factoring thread posts one
// kernel at a time as exactly `nblocks` blocks, kIndefGangBlocks per thread
// (thread k owns blocks k, k + nthreads, ..., so a thread keeps touching the
// same columns from one kernel to the next); every thread runs its own
// blocks first and then any block nobody has taken yet (so a helper the
// system has not scheduled holds up little), and the poster returns when
// all blocks are done. Helpers spin between kernels and leave when the
// poster closes the gang.
//
// A block writes only its own part of the output and reports its work in
// its slot; the poster charges the sum, which is what the whole kernel on
// one thread charges, so the ticks do not depend on the split.
#pragma once
#include <atomic>
#include <cstdint>

inline constexpr int32_t kIndefGangMax = 64;         // blocks of a kernel at most
inline constexpr int32_t kIndefGangBlocks = 4;       // blocks per thread
inline constexpr int32_t kIndefGangThreads = kIndefGangMax / kIndefGangBlocks;
// Multiply-adds of a kernel below which it stays on its thread: a hand-over
// to the gang costs about a microsecond.
inline constexpr int64_t kIndefGangMinWork = int64_t(1) << 16;

using IndefGangFn = void (*)(void *ctx, int32_t block, int32_t nblocks);

struct IndefGang {
  int32_t nthreads = 1;  // the poster and its helpers, at most kIndefGangThreads
  int32_t nblocks = 1;   // kIndefGangBlocks x nthreads
  std::atomic<uint32_t> gen{0};     // number of the kernel posted last
  std::atomic<IndefGangFn> fn{nullptr};
  std::atomic<void *> ctx{nullptr};
  std::atomic<int32_t> done{0};     // blocks of the current kernel finished
  std::atomic<int32_t> quit{0};
  // Per block, the number of the kernel that claimed it last.
  std::atomic<uint32_t> claim[kIndefGangMax];
  IndefGang() {
    for (auto &c : claim) c.store(0, std::memory_order_relaxed);
  }
};

// Sets the thread count (and with it the block count) of a new gang.
void indefgang_init(IndefGang *g, int32_t nthreads);
// Runs fn(ctx, b, nblocks) for every block b < g->nblocks on the gang and
// returns when all are done (one block on the calling thread alone when g
// is null or has one thread).
void indefgang_run(IndefGang *g, IndefGangFn fn, void *ctx);
// The loop of helper `self` (1 .. nthreads - 1): runs blocks until the
// gang is closed.
void indefgang_help(IndefGang *g, int32_t self);
// Closes the gang: the helpers leave their loops.
void indefgang_close(IndefGang *g);

// Splits [0, m) into nb ranges of about equal work for columns where
// column k costs top - k (top >= m; a lower triangle has top = m): range b
// is [cut[b], cut[b + 1]).
void indefgang_trapezoid_cuts(int32_t m, int32_t top, int32_t nb, int32_t *cut);
// The same for columns of equal cost.
void indefgang_even_cuts(int32_t n, int32_t nb, int32_t *cut);
