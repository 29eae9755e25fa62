// The direct C call that the Java bridge benchmark (bench/jni/BridgeBench)
// compares its native query call with.
#include <benchmark/benchmark.h>

#include "zelvo.h"

static void BM_GetNumColsDirect(benchmark::State &state) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "bench");
  for (auto _ : state) benchmark::DoNotOptimize(ZLVgetnumcols(env, lp));
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}
BENCHMARK(BM_GetNumColsDirect);

BENCHMARK_MAIN();
