// Memory of the equality-knapsack search on generated systems of m
// equality rows over b binaries (coefficients 0..c on a third of the
// entries, right-hand sides met by a random half of the columns): the
// bytes of the pair tables the search held, and the peak bytes the call
// had allocated at once (blocks it made, less those of them it freed),
// measured by a counting allocator put in front of the environment's for
// the call; the run time includes the counting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "benchenv.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/mipheurrapid.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvallocator.h"

namespace {

// Forwards every operation to the allocator below and keeps the size of
// each block it handed out, so that blocks may be freed through either.
struct Counting {
  Allocator head;
  Allocator *below = nullptr;
  std::unordered_map<void *, size_t> sizes;
  int64_t live = 0, peak = 0;
};

Counting *self(Allocator *a) { return reinterpret_cast<Counting *>(a); }
void note(Counting *c, void *p, size_t size) {
  if (p == nullptr) return;
  c->sizes[p] = size;
  c->live += int64_t(size);
  c->peak = std::max(c->peak, c->live);
}
void forget(Counting *c, void *p) {
  auto it = c->sizes.find(p);
  if (it == c->sizes.end()) return;
  c->live -= int64_t(it->second);
  c->sizes.erase(it);
}
void *op_malloc(Allocator *a, size_t size) {
  Counting *c = self(a);
  void *p = c->below->malloc(c->below, size);
  note(c, p, size);
  return p;
}
void *op_calloc(Allocator *a, size_t count, size_t size) {
  Counting *c = self(a);
  void *p = c->below->calloc(c->below, count, size);
  note(c, p, count * size);
  return p;
}
void *op_memalign(Allocator *a, size_t alignment, size_t size) {
  Counting *c = self(a);
  void *p = c->below->memalign(c->below, alignment, size);
  note(c, p, size);
  return p;
}
void *op_realloc(Allocator *a, void *p, size_t size) {
  Counting *c = self(a);
  void *q = c->below->realloc(c->below, p, size);
  if (q != nullptr) {
    forget(c, p);
    note(c, q, size);
  }
  return q;
}
void op_free(Allocator *a, void *p) {
  Counting *c = self(a);
  forget(c, p);
  c->below->free(c->below, p);
}

uint32_t next(uint64_t &s) {
  s = s * 6364136223846793005ULL + 1442695040888963407ULL;
  return uint32_t(s >> 33);
}

void BM_KnapsackTables(benchmark::State &state) {
  const int32_t b = int32_t(state.range(0)), m = int32_t(state.range(1)), cmax = int32_t(state.range(2));
  int64_t tables = 0, peak = 0, found_total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Env e(true);
    ZLVsetintparam(e.handle, ZLV_PARAM_THREADS, 1);
    uint64_t seed = 17;
    std::vector<std::vector<int32_t>> a(size_t(m), std::vector<int32_t>(size_t(b), 0));
    std::vector<int> pick(static_cast<size_t>(b));
    for (auto &v : pick) v = int(next(seed) % 2);
    std::vector<double> rhs(size_t(m), 0.0), obj(static_cast<size_t>(b)), lb(size_t(b), 0.0), ub(size_t(b), 1.0), val;
    for (int32_t i = 0; i < m; ++i)
      for (int32_t j = 0; j < b; ++j) {
        if (next(seed) % 3 != 0) continue;
        a[size_t(i)][size_t(j)] = int32_t(next(seed) % uint32_t(cmax + 1));
        if (pick[size_t(j)]) rhs[size_t(i)] += a[size_t(i)][size_t(j)];
      }
    std::vector<int> beg, cnt, ind;
    for (int32_t j = 0; j < b; ++j) {
      obj[size_t(j)] = double(next(seed) % 20) - 10;
      beg.push_back(int(ind.size()));
      int k = 0;
      for (int32_t i = 0; i < m; ++i)
        if (a[size_t(i)][size_t(j)] != 0) {
          ind.push_back(i);
          val.push_back(a[size_t(i)][size_t(j)]);
          ++k;
        }
      cnt.push_back(k);
    }
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(e.handle, &st, "eqknap");
    ZLVcopylp(e.handle, lp, b, m, 1, obj.data(), rhs.data(), std::string(size_t(m), 'E').c_str(), beg.data(),
              cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), nullptr);
    ZLVcopyctype(e.handle, lp, std::string(size_t(b), 'B').c_str());
    cache_sync_lp(e.env, lp);
    mip_resetmipdata(e.env, lp);
    mipsoln_setupsearch(e.env, lp, 0, 0, nullptr);
    mip_newworkerctx(e.env, lp);
    MipData *md = lp->mipdata;
    MipSearchState *search = md->search;
    mipsoln_preparesearch(e.env, lp, search);
    ZLVLP *node = load_cloneprob(e.env, lp, &st);
    ZLVchgprobtype(e.handle, node, ZLV_PROB_LP);
    ZLVlpopt(e.handle, node);
    MipNode *record = mipnode_new(e.env);
    Counting counting;
    counting.below = e.env->allocator;
    counting.head = Allocator{&counting.head, op_malloc, op_calloc, op_memalign, op_realloc, op_free, 0, nullptr,
                              nullptr};
    state.ResumeTiming();
    e.env->allocator = &counting.head;
    int found = 0, infeasible = 0;
    double z = 0;
    mipheurrapid_knapsack_run(e.env, search, lp, node, md, nullptr, record, &found, &z, &infeasible, 0);
    e.env->allocator = counting.below;
    state.PauseTiming();
    tables = mipheurrapid_knapsack_table_bytes();
    peak = counting.peak;
    found_total += found;
    mipnode_free(e.env, &record);
    ZLVfreeprob(e.handle, &node);
    ZLVfreeprob(e.handle, &lp);
    state.ResumeTiming();
  }
  state.counters["table_bytes"] = double(tables);
  state.counters["peak_bytes"] = double(peak);
  state.counters["found"] = double(found_total) / double(state.iterations());
}
BENCHMARK(BM_KnapsackTables)
    ->Args({300, 10, 4})
    ->Args({300, 50, 4})
    ->Args({300, 10, 40})
    ->Args({1000, 20, 12})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
