// Memory pool against the system allocator: allocate a batch of blocks,
// then free them all, repeatedly. Argument 0: every block 64 bytes (the
// pool's typical use, many equal nodes); argument 1: mixed sizes of 8 to
// 255 bytes, where the pool's first-fit walk over unmerged free blocks
// shows. BM_PoolVsMalloc reports the ratio of the two per-batch times
// (pool_over_malloc below 1: the pool is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "zelvo/runtime/mempool.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int kBatch = 1000;

std::vector<uint64_t> batch_sizes(int64_t mixed) {
  std::vector<uint64_t> sizes(kBatch, 64);
  if (!mixed) return sizes;
  uint64_t s = 12345;
  for (auto &n : sizes) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    n = 8 + (s >> 33) % 248;  // 8 to 255 bytes
  }
  return sizes;
}

void pool_batch(MemPool *pool, const std::vector<uint64_t> &sizes, std::vector<void *> &blocks) {
  for (int i = 0; i < kBatch; ++i) mempool_alloc(&zlvallocator_plain, pool, &blocks[i], sizes[i]);
  for (int i = 0; i < kBatch; ++i) mempool_free(pool, &blocks[i]);
}

void malloc_batch(const std::vector<uint64_t> &sizes, std::vector<void *> &blocks) {
  for (int i = 0; i < kBatch; ++i) blocks[i] = std::malloc(sizes[i]);
  benchmark::DoNotOptimize(blocks.data());
  for (int i = 0; i < kBatch; ++i) std::free(blocks[i]);
}

void BM_PoolAllocFree(benchmark::State &state) {
  auto sizes = batch_sizes(state.range(0));
  std::vector<void *> blocks(kBatch);
  MemPool *pool = nullptr;
  if (mempool_create(&zlvallocator_plain, &pool, 1 << 16, 0) != 0) {
    state.SkipWithError("pool not created");
    return;
  }
  for (auto _ : state) pool_batch(pool, sizes, blocks);
  state.SetItemsProcessed(state.iterations() * kBatch);
  mempool_destroy(&zlvallocator_plain, &pool);
}

void BM_MallocFree(benchmark::State &state) {
  auto sizes = batch_sizes(state.range(0));
  std::vector<void *> blocks(kBatch);
  for (auto _ : state) malloc_batch(sizes, blocks);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_AlignedLayerAllocFree(benchmark::State &state) {
  auto sizes = batch_sizes(state.range(0));
  std::vector<void *> blocks(kBatch);
  Allocator a;
  zlvallocator_init_default(&a);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) blocks[i] = zlvsys_malloc(&a, sizes[i]);
    for (int i = 0; i < kBatch; ++i) zlvsys_free(&a, &blocks[i]);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_PoolVsMalloc(benchmark::State &state) {
  auto sizes = batch_sizes(state.range(0));
  std::vector<void *> blocks(kBatch);
  MemPool *pool = nullptr;
  if (mempool_create(&zlvallocator_plain, &pool, 1 << 16, 0) != 0) {
    state.SkipWithError("pool not created");
    return;
  }
  using clock = std::chrono::steady_clock;
  double pool_ns = 0, malloc_ns = 0;
  for (auto _ : state) {
    auto t0 = clock::now();
    pool_batch(pool, sizes, blocks);
    auto t1 = clock::now();
    malloc_batch(sizes, blocks);
    auto t2 = clock::now();
    pool_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    malloc_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  state.counters["pool_ns_per_block"] = pool_ns / (state.iterations() * kBatch);
  state.counters["malloc_ns_per_block"] = malloc_ns / (state.iterations() * kBatch);
  state.counters["pool_over_malloc"] = malloc_ns > 0 ? pool_ns / malloc_ns : 0.0;
  mempool_destroy(&zlvallocator_plain, &pool);
}

}  // namespace

BENCHMARK(BM_PoolAllocFree)->Arg(0)->Arg(1);
BENCHMARK(BM_MallocFree)->Arg(0)->Arg(1);
BENCHMARK(BM_AlignedLayerAllocFree)->Arg(0)->Arg(1);
BENCHMARK(BM_PoolVsMalloc)->Arg(0)->Arg(1);
BENCHMARK_MAIN();
