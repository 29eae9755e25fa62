// The node log: records per second written directly (display level 2 with
// the interval rule deciding, so most records print nothing) and records
// per second through the ordered queue of a worker handle, queued in
// batches and released when the slowest thread catches up.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/runtime/pheap64.h"

namespace {

struct Log {
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLPptr lp = nullptr;
  MipNodeLog *h = nullptr;
  Log() {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &status, "bench");
    mipnodelog_create(env, lp, nullptr, &h, nullptr);
  }
  ~Log() {
    mipnodelog_release(env, &h);
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
};

MipNodeLogRecord record(uint64_t tick, int32_t thread) {
  MipNodeLogRecord r{};
  r.tick_stamp = tick;
  r.thread = thread;
  r.objective = 10.0;
  r.best_integer = 1e75;
  r.best_bound = 5.0;
  r.iterations = 10;
  r.nodes_left = 4;
  r.counts_as_node = 1;
  r.cut_type = -2;
  r.branch_var = -1;
  r.parent_id = -1;
  r.direction = 'N';
  r.handle_index = thread;
  return r;
}

void BM_NodeLogWrite(benchmark::State &state) {
  Log L;
  uint64_t tick = 1;
  for (auto _ : state) {
    MipNodeLogRecord r = record(tick += 1000, 0);
    benchmark::DoNotOptimize(mipnodelog_write(L.env, L.h->log, &r, L.lp, nullptr));
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_NodeLogWrite);

struct Clock {
  uint64_t tick;
};
uint64_t clock_min(ZLVENV *, void *data, uint32_t *thread) {
  *thread = 0;
  return static_cast<Clock *>(data)->tick;
}

// Batches of state.range(0) records from four worker handles wait in the
// queue, then the slowest thread passes them all.
void BM_NodeLogQueue(benchmark::State &state) {
  Log L;
  MipNodeLog *w[4] = {};
  for (MipNodeLog *&x : w) mipnodelog_attach(L.env, &x, L.h);
  Clock c{0};
  L.h->log->min_tick = clock_min;
  L.h->log->min_tick_data = &c;
  const int64_t batch = state.range(0);
  uint64_t tick = 1;
  for (auto _ : state) {
    for (int64_t k = 0; k < batch; ++k) {
      MipNodeLogRecord r = record(tick + uint64_t(k), int32_t(k % 4) + 1);
      mipnodelog_queue_det(L.env, w[k % 4], &r, nullptr, L.lp, nullptr);
    }
    tick += uint64_t(batch);
    c.tick = tick;
    mipnodelog_flush_ready(L.env, w[0], L.lp, nullptr);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * batch);
  for (MipNodeLog *&x : w) mipnodelog_release(L.env, &x);
}
BENCHMARK(BM_NodeLogQueue)->Arg(100)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
