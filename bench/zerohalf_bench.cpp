// Zero-half separation at the LP optimum of MIPLIB 3 models: one call of
// the separator over the model's rows (context load, parity system,
// elimination, combinations through the generators). The counter "cuts"
// gives the cuts one call leaves in its list.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "benchenv.h"
#include "zelvo.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcszerohalf.h"

namespace {

const char *const kModels[] = {"p0201", "stein27", "misc03", "fixnet6", "p0548", "mod010", "l152lav", "qnet1"};

void BM_ZeroHalfAtTheLpOptimum(benchmark::State &state) {
  Env e;
  const std::string name = kModels[state.range(0)];
  state.SetLabel(name);
  int s = 0;
  ZLVsetintparam(e.handle, ZLV_PARAM_SCRIND, 0);
  ZLVLPptr lp = ZLVcreateprob(e.handle, &s, name.c_str());
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/miplib3/" + name + ".mps.gz";
  if (ZLVreadcopyprob(e.handle, lp, path.c_str(), nullptr) != 0) {
    state.SkipWithError("model not read");
    return;
  }
  const int n = ZLVgetnumcols(e.handle, lp);
  std::vector<char> ctype(static_cast<size_t>(n));
  std::vector<double> lb(static_cast<size_t>(n)), ub(static_cast<size_t>(n)), x(static_cast<size_t>(n));
  ZLVgetctype(e.handle, lp, ctype.data(), 0, n - 1);
  ZLVgetlb(e.handle, lp, lb.data(), 0, n - 1);
  ZLVgetub(e.handle, lp, ub.data(), 0, n - 1);
  ZLVchgprobtype(e.handle, lp, 0);
  ZLVlpopt(e.handle, lp);
  ZLVgetx(e.handle, lp, x.data(), 0, n - 1);
  int32_t cuts = 0;
  for (auto _ : state) {
    SeparationContext *ctx = nullptr;
    CutList *list = nullptr;
    mipcck_context_new(e.env, &ctx, nullptr, lp, nullptr, 1, 1, 1);
    mipcck_load_types(e.env, ctx, lp, ctype.data());
    mipcck_load_bounds(e.env, ctx, lb.data(), ub.data());
    mipcck_load_points(e.env, ctx, nullptr, x.data());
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
