// Zero-half separation at the LP optimum of MIPLIB 3 models: one call of
// the separator over the model's rows (context load, parity system,
// elimination, combinations through the generators). The counter "cuts"
// gives the cuts one call leaves in its list.
#include <benchmark/benchmark.h>

#include <string>

#include "benchenv.h"
#include "zelvo.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcszerohalf.h"

namespace {

const char *const kModels[] = {"p0201", "stein27", "misc03", "fixnet6", "p0548", "mod010", "l152lav", "qnet1"};

void BM_ZeroHalfAtTheLpOptimum(benchmark::State &state) {
  Env e(true);
  const std::string name = kModels[state.range(0)];
  state.SetLabel(name);
  ZLVLPptr lp = benchenv::read_miplib3(e, name);
  if (lp == nullptr) {
    state.SkipWithError("model not read");
    return;
  }
  const benchenv::Relaxation rel = benchenv::solve_relaxation(e, lp);
  int32_t cuts = 0;
  for (auto _ : state) {
    SeparationContext *ctx = benchenv::relaxation_context(e, lp, rel);
    CutList *list = nullptr;
    mipcpool_newcutlist(e.env, 1000, 10000, kCutDupNone, 0, nullptr, &list);
    int64_t nz = 0;
    mipcszerohalf_separate(e.env, nullptr, lp, nullptr, ctx, nullptr, 1, 100, 100000, nullptr, list, 0, &cuts, &nz);
    mipcpool_freecutlist(e.env, &list);
    mipcck_context_free(e.env, &ctx);
  }
  state.counters["cuts"] = cuts;
  ZLVfreeprob(e.handle, &lp);
}
BENCHMARK(BM_ZeroHalfAtTheLpOptimum)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
