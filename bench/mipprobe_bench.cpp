// Root probing on the MIPLIB 3 models at 1, 2, 4, 8 and 15 workers: the model as
// read gets a search state and its structure set-up (probing switched off
// there), then probing at level 3 runs inside a thread team of the worker
// count. Manual time: the probing call alone (the team is made before it). Counters: probes per second,
// probes, columns fixed, bounds tightened, the workers used, the passes of
// several workers, the deterministic clock units the call charged, and the
// process's CPU seconds in the call with the CPU milliseconds per probe
// (flat across worker counts when the workers do not slow each other down;
// the wall time per probe also grows when the machine has fewer free cores
// than workers).
// RootProbing probes with the problem's worker context, as the search does
// (long cover and partition rows as the worker's row clauses over the
// column copy); RootProbingRowwise without one (every row row by row).
// RootProbingLevel0 probes at level 0, whose small work budget leaves few
// probes to each worker, so that the workers' set-up and merges show.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipprobe.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/par.h"

namespace {

const char *const kModels[] = {"bell3a", "bell5",  "blend2", "dcmulti", "egout", "enigma",  "fixnet6",
                               "flugpl", "gesa2",  "gt2",    "khb05250", "l152lav", "lseu", "misc03",
                               "mod008", "mod010", "nw04",   "p0033",  "p0201",  "p0282", "p0548",   "qnet1",
                               "rgn",    "stein27", "vpm1",  "vpm2"};

struct Run {
  int32_t level;
  ZLVLP *lp;
  MipSearchState *st;
  MipWorkerContext *worker;
  int status;
  double seconds;
  double cpu_seconds;
  uint64_t ticks;
};

double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The probing call alone is timed: the team is made before it.
int probe_in_team(ZLVENV *env, ParallelCall *call) {
  auto *r = static_cast<Run *>(call->args);
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = process_cpu_seconds();
  const uint64_t k0 = detmt_env_clock(env)->count;
  r->status = mipprobe_run(env, r->lp, r->st, r->worker, nullptr, r->level, 0, 1, nullptr, nullptr);
  r->ticks = detmt_env_clock(env)->count - k0;
  r->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r->cpu_seconds = process_cpu_seconds() - c0;
  return 0;
}

void BM_RootProbing(benchmark::State &state, const std::string &model, int32_t workers, bool with_worker,
                    int32_t level) {
  int status = 0;
  ZLVENVptr handle = ZLVopenZELVO(&status);
  ZLVENV *env = api_inner_env(handle);
  ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 0);
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/miplib3/" + model + ".mps.gz";
  ProbeRunStats stats{};
  double seconds = 0, cpu_seconds = 0;
  uint64_t ticks = 0;
  for (auto _ : state) {
    ZLVLP *lp = ZLVcreateprob(handle, &status, "probe");
    if (ZLVreadcopyprob(handle, lp, path.c_str(), nullptr) != 0) {
      state.SkipWithError("cannot read the model");
      break;
    }
    mip_resetmipdata(env, lp);
    if (with_worker) mip_newworkerctx(env, lp);
    zlvparams_set_int(env, ZLV_PARAM_PROBE, -1);
    mipsoln_setupsearch(env, lp, 0, 0, nullptr);
    MipSearchState *st = lp->mipdata->search;
    mipsoln_preparesearch(env, lp, st);
    mipsoln_countintvars(env, lp, st);
    mipcliq_root_setup(env, lp, st);
    zlvparams_set_int(env, ZLV_PARAM_PROBE, 0);
    mipprobe_force_workers(workers);
    Run r{level, lp, st, with_worker ? lp->mipdata->worker : nullptr, 0, 0.0, 0.0, 0};
    ParallelCall call{nullptr, 0, &r};
    par_run_parallel(env, &call, probe_in_team, workers, 1);
    const double dt = r.seconds;
    mipprobe_force_workers(0);
    mipprobe_last_stats(&stats);
    ticks = r.ticks;
    seconds += dt;
    cpu_seconds += r.cpu_seconds;
    state.SetIterationTime(dt);
    ZLVfreeprob(handle, &lp);
  }
  const double iters = double(state.iterations() > 0 ? state.iterations() : 1);
  state.counters["probes_per_s"] = seconds > 0 ? double(stats.probes) * iters / seconds : 0;
  state.counters["probes"] = double(stats.probes);
  state.counters["fixed"] = double(stats.fixed);
  state.counters["tightened"] = double(stats.tightened);
  state.counters["workers"] = double(stats.workers);
  state.counters["passes"] = double(stats.passes);
  state.counters["ticks"] = double(ticks);
  state.counters["cpu_s"] = cpu_seconds / iters;
  state.counters["cpu_ms_per_probe"] = stats.probes > 0 ? 1e3 * cpu_seconds / iters / double(stats.probes) : 0;
  ZLVcloseZELVO(&handle);
}

const int kRegistered = [] {
  for (const char *m : kModels) {
    for (int32_t w : {1, 2, 4, 8, 15})
      benchmark::RegisterBenchmark((std::string("RootProbing/") + m + "/workers:" + std::to_string(w)).c_str(),
                                   BM_RootProbing, std::string(m), w, true, 3)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(3);
    for (int32_t w : {1, 2, 4, 8, 15})
      benchmark::RegisterBenchmark((std::string("RootProbingLevel0/") + m + "/workers:" + std::to_string(w)).c_str(),
                                   BM_RootProbing, std::string(m), w, true, 0)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(3);
    benchmark::RegisterBenchmark((std::string("RootProbingRowwise/") + m + "/workers:1").c_str(), BM_RootProbing,
                                 std::string(m), 1, false, 3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
