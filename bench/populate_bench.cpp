// Populate on a few MIPLIB 3 models, one thread: each iteration reads the
// model and fills the pool under the populate limit given. Counters:
// solutions pooled per second of populate time, the pool size and the
// final status.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "zelvo.h"

namespace {

void BM_Populate(benchmark::State &state, const char *model, int limit) {
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/miplib3/" + model + ".mps.gz";
  double seconds = 0;
  int64_t pooled = 0;
  int stat = 0, last = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int status = 0;
    ZLVENVptr env = ZLVopenZELVO(&status);
    ZLVLPptr lp = ZLVcreateprob(env, &status, model);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    ZLVsetintparam(env, ZLV_PARAM_POPULATELIM, limit);
    if (ZLVreadcopyprob(env, lp, path.c_str(), nullptr) != 0) {
      state.SkipWithError("model not readable");
      ZLVcloseZELVO(&env);
      break;
    }
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    if (ZLVpopulate(env, lp) != 0) state.SkipWithError("populate failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    last = ZLVgetsolnpoolnumsolns(env, lp);
    pooled += last;
    stat = ZLVgetstat(env, lp);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    state.ResumeTiming();
  }
  state.counters["solutions_per_s"] = seconds > 0 ? double(pooled) / seconds : 0;
  state.counters["pooled"] = last;
  state.counters["status"] = stat;
}

BENCHMARK_CAPTURE(BM_Populate, p0201, "p0201", 100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Populate, lseu, "lseu", 100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Populate, stein27, "stein27", 100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Populate, p0033, "p0033", 100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Populate, vpm1, "vpm1", 100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
