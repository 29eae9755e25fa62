// MIP search states on the largest MIPLIB 3 models: attach plus
// preparation, and clones under the worker (48), parallel-root (33) and
// sub-search (15) masks (with the graph records) against preparing a state
// from scratch; the graph records themselves; node-record
// serialisation of bound-change lists. Counter "bytes": the memory the step
// leaves held, measured by the environment's allocator.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvallocator.h"

namespace {

// Allocator that counts the bytes it holds.
struct Counting {
  // Its address is what the environment receives as its allocator. The callbacks ignore that
  // argument and count directly into g_alloc.
  Allocator head;
  // Signed, since a difference of two readings is negative when a step frees more than it
  // allocates.
  std::atomic<int64_t> held{0};
};
Counting g_alloc;

// Counts the usable size of the block rather than n: c_free is given no size, so both sides must
// ask malloc_usable_size for the sums to cancel.
void *c_malloc(Allocator *, size_t n) {
  void *p = std::malloc(n);
  if (p != nullptr) g_alloc.held += int64_t(malloc_usable_size(p));
  return p;
}
void *c_calloc(Allocator *, size_t n, size_t s) {
  void *p = std::calloc(n, s);
  if (p != nullptr) g_alloc.held += int64_t(malloc_usable_size(p));
  return p;
}
// posix_memalign reports failure by its return code, so that is tested instead of p. Its blocks
// may be released with free, which lets c_free serve all four allocation callbacks.
void *c_memalign(Allocator *, size_t a, size_t n) {
  void *p = nullptr;
  if (posix_memalign(&p, a, n) != 0) return nullptr;
  g_alloc.held += int64_t(malloc_usable_size(p));
  return p;
}
// The old size is read first because p may no longer be valid after realloc. Only the difference
// is added: growing from 24 to 40 usable bytes adds 16. A failed realloc keeps the old block, so
// the count then stays as it was.
void *c_realloc(Allocator *, void *p, size_t n) {
  const int64_t old = p != nullptr ? int64_t(malloc_usable_size(p)) : 0;
  void *q = std::realloc(p, n);
  if (q != nullptr) g_alloc.held += int64_t(malloc_usable_size(q)) - old;
  return q;
}
// The size must be read before the block is released.
void c_free(Allocator *, void *p) {
  if (p != nullptr) g_alloc.held -= int64_t(malloc_usable_size(p));
  std::free(p);
}

// Owns an environment running on g_alloc and one problem read into it. Setup failures that are
// tested abort the process, so a benchmark never times a half-built model.
struct Model {
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLPptr lp = nullptr;
  explicit Model(const char *name) {
    // Refills the callbacks but leaves held alone, so only differences between two readings mean
    // anything.
    g_alloc.head = Allocator{&g_alloc.head, c_malloc, c_calloc, c_memalign, c_realloc, c_free, 0, nullptr, nullptr};
    int s = 0;
    handle = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(&g_alloc.head), &s);
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &s, name);
    const std::string path = std::string(ZELVO_SHARED_DATA) + "/miplib3/" + name + ".mps.gz";
    if (ZLVreadcopyprob(handle, lp, path.c_str(), nullptr) != 0) std::abort();
    if (lp->mipdata == nullptr && mip_resetmipdata(env, lp) != 0) std::abort();
  }
  // The problem goes first, because freeing it needs the open environment.
  ~Model() {
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
};

// Benchmark arguments index this array: DenseRange(0, 4) covers all five names, and BM_Clone uses
// the first three. Change the ranges along with the list.
const char *kModels[] = {"mod010", "l152lav", "gesa2", "qnet1", "fixnet6"};

// Each iteration builds a search state and frees it untimed, so the next one starts without it.
// The bytes are read before that release, and the counter shows the last iteration's value.
void BM_AttachPrepare(benchmark::State &state) {
  Model m(kModels[state.range(0)]);
  int64_t bytes = 0;
  for (auto _ : state) {
    const int64_t before = g_alloc.held;
    if (mipsoln_setupsearch(m.env, m.lp, 0, 0, nullptr) != 0) std::abort();
    if (mipsoln_preparesearch(m.env, m.lp, m.lp->mipdata->search) != 0) std::abort();
    bytes = g_alloc.held - before;
    state.PauseTiming();
    mipsoln_freeproblemsearch(m.env, m.lp);
    state.ResumeTiming();
  }
  state.SetLabel(kModels[state.range(0)]);
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_AttachPrepare)->DenseRange(0, 4);

// One master state is prepared with its graph outside the loop; only the cloning is timed.
void BM_Clone(benchmark::State &state) {
  Model m(kModels[state.range(0)]);
  if (mipsoln_setupsearch(m.env, m.lp, 0, 0, nullptr) != 0) std::abort();
  MipSearchState *master = m.lp->mipdata->search;
  if (mipsoln_preparesearch(m.env, m.lp, master) != 0) std::abort();
  if (mipsoln_buildgraph(m.env, m.lp, master) != 0) std::abort();
  const int32_t mask = int32_t(state.range(1));
  int64_t bytes = 0;
  for (auto _ : state) {
    const int64_t before = g_alloc.held;
    int s = 0;
    MipSearchState *c = mipsoln_clonesearchstate(m.env, m.env, m.lp, master, mask, &s);
    if (c == nullptr) std::abort();
    bytes = g_alloc.held - before;
    state.PauseTiming();
    mipsoln_freesearchstate(m.env, &c);
    state.ResumeTiming();
  }
  state.SetLabel(std::string(kModels[state.range(0)]) + " mask " + std::to_string(mask));
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_Clone)->ArgsProduct({{0, 1, 2}, {48, 33, 15}});

// The graph records of the two-term rows on a prepared state.
void BM_BuildGraph(benchmark::State &state) {
  Model m(kModels[state.range(0)]);
  if (mipsoln_setupsearch(m.env, m.lp, 0, 0, nullptr) != 0) std::abort();
  MipSearchState *st = m.lp->mipdata->search;
  if (mipsoln_preparesearch(m.env, m.lp, st) != 0) std::abort();
  int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Runs untimed and before held is read, so its effect on memory enters neither the time nor
    // the byte count.
    mipsoln_install_graph(m.env, st, nullptr, nullptr, nullptr, nullptr);
    state.ResumeTiming();
    const int64_t before = g_alloc.held;
    if (mipsoln_buildgraph(m.env, m.lp, st) != 0) std::abort();
    bytes = g_alloc.held - before;
  }
  state.SetLabel(kModels[state.range(0)]);
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_BuildGraph)->DenseRange(0, 4);

// Uses a plain environment, not g_alloc, as it reports throughput instead of memory.
void BM_BoundChangeBytes(benchmark::State &state) {
  int s = 0;
  ZLVENVptr h = ZLVopenZELVO(&s);
  ZLVENV *env = api_inner_env(h);
  BoundChangeList *l = mipbdchg_new(env, &s);
  const int32_t n = int32_t(state.range(0));
  for (int32_t k = 0; k < n; ++k) mipbdchg_set(env, l, k, (k & 1) ? 'U' : 'L', 'B', double(k));
  std::vector<uint8_t> buf(size_t(mipbdchg_sersize(l)));
  for (auto _ : state) {
    mipbdchg_write(l, buf.data());
    // The reader takes the cursor by address, so it gets a fresh one each iteration and buf itself
    // stays put.
    const uint8_t *cur = buf.data();
    BoundChangeList *r = mipbdchg_read(env, &cur, int64_t(buf.size()), &s);
    benchmark::DoNotOptimize(r);
    mipbdchg_free(env, &r);
  }
  // Doubled because each iteration writes the buffer once and reads it once.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()) * 2);
  mipbdchg_free(env, &l);
  ZLVcloseZELVO(&h);
}
BENCHMARK(BM_BoundChangeBytes)->Arg(16)->Arg(1024)->Arg(65536);

}  // namespace

BENCHMARK_MAIN();
