// Node loading's basis remap: MIPLIB 3 searches whose nodes carry local
// implied-bound rows, with the stored basis moved to the rows' present
// places against left in the packed order (rows past it basic). One
// thread, a deterministic time limit; the counters give the search's
// nodes, simplex iterations per node and the loads that remapped.
#include <benchmark/benchmark.h>

#include <string>

#include "benchenv.h"
#include "zelvo.h"
#include "zelvo/mip/mipbb.h"

namespace {

const char *const kModels[] = {"blend2", "fixnet6", "misc03", "rgn", "vpm2", "bell5", "p0201", "qnet1"};

void BM_NodeReload(benchmark::State &state) {
  const char *name = kModels[state.range(0)];
  const bool remap = state.range(1) != 0;
  state.SetLabel(std::string(name) + (remap ? " remap" : " no-remap"));
  Env e(true);
  ZLVsetintparam(e.handle, ZLV_PARAM_THREADS, 1);
  ZLVsetintparam(e.handle, ZLV_PARAM_LOCALIMPLBD, 3);
  ZLVsetdblparam(e.handle, ZLV_PARAM_DETTILIM, 5000);
  mipbb_set_row_remap(remap);
  long long nodes = 0, iterations = 0, remaps = 0;
  double ticks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(e.handle, &st, name);
    ZLVreadcopyprob(e.handle, lp, benchenv::miplib3_path(name).c_str(), nullptr);
    const int64_t r0 = mipbb_row_remaps();
    double t0 = 0, t1 = 0;
    ZLVgetdettime(e.handle, &t0);
    state.ResumeTiming();
    ZLVmipopt(e.handle, lp);
    state.PauseTiming();
    ZLVgetdettime(e.handle, &t1);
    nodes = ZLVgetnodecnt(e.handle, lp);
    iterations = ZLVgetmipitcnt(e.handle, lp);
    remaps = mipbb_row_remaps() - r0;
    ticks = t1 - t0;
    ZLVfreeprob(e.handle, &lp);
    state.ResumeTiming();
  }
  mipbb_set_row_remap(true);
  state.counters["nodes"] = double(nodes);
  state.counters["iterations"] = double(iterations);
  state.counters["its_per_node"] = nodes > 0 ? double(iterations) / double(nodes) : 0.0;
  state.counters["remapped_loads"] = double(remaps);
  state.counters["ticks"] = ticks;
}

BENCHMARK(BM_NodeReload)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(std::size(kModels)) - 1, 1), {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
