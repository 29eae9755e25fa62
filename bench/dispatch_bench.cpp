// Cost of an exported call against a direct call of its default body: the
// difference is the dispatcher (set pointer, group table, slot, tail call).
#include <benchmark/benchmark.h>

#include "zelvo.h"
#include "zelvo/api/apitables.h"

namespace {

struct Env {
  ZLVENVptr env = nullptr;
  Env() {
    int status = 0;
    env = ZLVopenZELVO(&status);
  }
  ~Env() { ZLVcloseZELVO(&env); }
};

// The environment is opened on the first call and closed at program exit. The benchmarks call this
// before their loops, so opening is not timed.
Env &shared_env() {
  static Env e;
  return e;
}

// Pairs with BM_BodyGetIntParam: same environment, parameter and output variable, so subtracting
// the two times leaves the cost of the dispatcher.
void BM_ExportGetIntParam(benchmark::State &state) {
  ZLVENVptr env = shared_env().env;
  ZLVINT v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZLVgetintparam(env, ZLV_PARAM_THREADS, &v));
    // Marks the output as used in each iteration, so the compiler cannot drop the store or the
    // call behind it.
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_ExportGetIntParam);

void BM_BodyGetIntParam(benchmark::State &state) {
  ZLVENVptr env = shared_env().env;
  ZLVINT v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(api_getintparam(env, ZLV_PARAM_THREADS, &v));
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_BodyGetIntParam);

void BM_ExportVersionNumber(benchmark::State &state) {
  ZLVENVptr env = shared_env().env;
  int v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZLVversionnumber(env, &v));
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_ExportVersionNumber);

// Pairs with BM_ExportVersionNumber in the same way.
void BM_BodyVersionNumber(benchmark::State &state) {
  ZLVENVptr env = shared_env().env;
  int v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(api_versionnumber(env, &v));
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_BodyVersionNumber);

}  // namespace

BENCHMARK_MAIN();
