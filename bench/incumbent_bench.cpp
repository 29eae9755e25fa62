// The incumbent store and the solution pool: offers per second into a run
// pool that already holds 10^5 solutions (full, so every new solution
// makes one leave) under the three replacement policies, and offers per
// second into one incumbent store from 1, 2, 4 and 8 threads with the
// environment's lock-wait total as a counter.
#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/debug.h"

namespace {

constexpr int kCols = 10;
constexpr int kPool = 100000;

struct Problem {
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLPptr lp = nullptr;
  explicit Problem(const char *ctype) {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &status, "bench");
    std::vector<double> obj(kCols, 1.0), lb(kCols, 0.0), ub(kCols, 1e9);
    ZLVnewcols(handle, lp, kCols, obj.data(), lb.data(), ub.data(), ctype, nullptr);
  }
  ~Problem() {
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
};

// Solution k: distinct integer values, objective k.
void solution(int64_t k, double *x) {
  x[0] = double(k);
  for (int j = 1; j < kCols; ++j) x[j] = double((k >> j) & 1);
}

void BM_PoolOfferFull(benchmark::State &state) {
  const int policy = int(state.range(0));
  Problem p(std::string(kCols, policy == 2 ? 'B' : 'I').c_str());
  // Policy 2 measures distances over binary columns; column 0 keeps the
  // vectors distinct as an integer column.
  if (policy == 2) {
    int j = 0;
    char c = 'I';
    ZLVchgctype(p.handle, p.lp, 1, &j, &c);
  }
  ZLVsetintparam(p.handle, ZLV_PARAM_SOLNPOOLCAPACITY, kPool);
  ZLVsetintparam(p.handle, ZLV_PARAM_SOLNPOOLREPLACE, policy);
  SolutionPool *main_pool = nullptr, *run = nullptr;
  solpool_ensure(&main_pool, p.env, p.lp, 1);
  solpool_new(&run, p.env, p.lp, 0);
  double x[kCols];
  for (int64_t k = 0; k < kPool; ++k) {
    solution(k, x);
    solpool_offer(p.env, p.lp, run, x, 0, 0, double(k), nullptr);
  }
  int64_t k = kPool;
  for (auto _ : state) {
    solution(k, x);
    int out = 0;
    solpool_offer(p.env, p.lp, run, x, 0, 0, double(k % kPool), &out);
    benchmark::DoNotOptimize(out);
    ++k;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["stored"] = double(run->count);
  solpool_free(p.env, &run);
}
BENCHMARK(BM_PoolOfferFull)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

struct StoreFixture {
  Problem p{"IIIIIIIIII"};
  MipIncumbentStore *store = nullptr;
  StoreFixture() {
    mipincum_store_setup(&store, p.env, p.lp);
    mipincum_resize_history(p.env, store, 10);
  }
  ~StoreFixture() { mipincum_store_free(p.env, &store); }
};

StoreFixture *g_store = nullptr;
std::atomic<int64_t> g_next{0};

void BM_StoreOffer(benchmark::State &state) {
  if (state.thread_index() == 0) {
    delete g_store;
    g_store = new StoreFixture();
    g_next = 0;
    debug_lock_wait_reset(g_store->p.env);
  }
  // Google Benchmark starts the timed loop of all threads together, after
  // the set-up of thread 0.
  double x[kCols];
  for (auto _ : state) {
    const int64_t k = g_next.fetch_add(1, std::memory_order_relaxed);
    solution(k, x);
    MipSolution *c = nullptr;
    // Objectives fall slowly with noise: about one offer in eight improves.
    const double obj = 1e9 - double(k) + double((k * 7919) % 8) * 8.0;
    mipincum_solution_new(g_store->p.env, g_store->p.lp, 0, 0, 0, kCols, obj, x, nullptr, nullptr, 6, &c);
    c->seq = k;
    int acc = 0;
    mipincum_offer_solution(g_store->store, g_store->p.env, g_store->p.lp, nullptr, c, 0, 0, &acc);
    mipincum_solution_free(g_store->p.env, &c);
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    state.counters["lock_wait_s"] = debug_lock_wait_seconds(g_store->p.env);
    state.counters["installs"] = double(g_store->store->update_count);
  }
}
BENCHMARK(BM_StoreOffer)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
