// Variable locks of MIPLIB 3 models: one build of the down and up counts
// over the column-wise matrix per iteration. Counter "nz": nonzeros per
// build.
#include <benchmark/benchmark.h>

#include <string>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mip/mipvarlocks.h"
#include "zelvo/model/load.h"

namespace {

void BM_VarLocksBuild(benchmark::State &state, const char *name) {
  int s = 0;
  ZLVENVptr handle = ZLVopenZELVO(&s);
  ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0);
  ZLVENV *env = api_inner_env(handle);
  ZLVLPptr lp = ZLVcreateprob(handle, &s, name);
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/miplib3/" + name + ".mps.gz";
  if (ZLVreadcopyprob(handle, lp, path.c_str(), nullptr) != 0) {
    state.SkipWithError("model not readable");
  } else {
    for (auto _ : state) {
      VarLocks *l = nullptr;
      if (mipvarlocks_build(env, &l, lp) != 0) {
        state.SkipWithError("build failed");
        break;
      }
      benchmark::DoNotOptimize(l->free_count);
      mipvarlocks_free(env, &l);
    }
    state.counters["nz"] = double(ZLVgetnumnz(handle, lp));
  }
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}

BENCHMARK_CAPTURE(BM_VarLocksBuild, fixnet6, "fixnet6");
BENCHMARK_CAPTURE(BM_VarLocksBuild, gesa2, "gesa2");
BENCHMARK_CAPTURE(BM_VarLocksBuild, qnet1, "qnet1");

}  // namespace

BENCHMARK_MAIN();
