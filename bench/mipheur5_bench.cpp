// The local search's moves on miplib3 models: descents from the all-zero
// start toward feasibility (no objective target), reporting flips per
// second. General integers are clamped to 10 bits and continuous columns
// get up to 10 bits, as the node schedule asks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/mipheur5.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

namespace {

void BM_LocalSearchFlips(benchmark::State &bs, const char *name) {
  int s = 0;
  ZLVENVptr handle = ZLVopenZELVO(&s);
  ZLVENV *env = api_inner_env(handle);
  ZLVLP *lp = ZLVcreateprob(handle, &s, "m");
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/miplib3/" + name + ".mps.gz";
  LocalSearchState *ls = nullptr;
  LocalSearchOptions o;
  mipheur5_default_options(env, &o);
  o.range1 = -10;
  o.range2 = 10;
  if (ZLVreadcopyprob(handle, lp, path.c_str(), nullptr) != 0 || mip_resetmipdata(env, lp) != 0 ||
      mipsoln_setupsearch(env, lp, 0, 0, nullptr) != 0 || mip_newworkerctx(env, lp) != 0 ||
      cache_sync_lp(env, lp) != 0 || mipsoln_preparesearch(env, lp, lp->mipdata->search) != 0 ||
      mipheur5_build_state(env, lp, lp, lp->mipdata->search, lp->mipdata, 0, &o, &ls) != 0 || ls == nullptr) {
    bs.SkipWithError("model not prepared or not applicable");
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
    return;
  }
  ls->opt = o;
  int64_t flips = 0;
  const uint64_t c0 = detmt_env_clock(env)->count;
  for (auto _ : bs) {
    int inf = 0;
    mipheur5_start_point(ls, 1, nullptr, &inf, 1e75);
    if (inf != 0) {
      bs.SkipWithError("start point infeasible");
      break;
    }
    // The descent without a hand-back: at most the move budget of flips.
    double best = ls->total;
    for (int64_t m = 0; m < o.tune1 && best > 1e-9 && ls->nviol > 0; ++m) {
      const int32_t bit = mipheur5_choose(ls, best);
      if (bit < 0 || mipheur5_flip(ls, bit, &inf) != 0 || inf != 0) break;
      ++flips;
      if (ls->total < best) best = ls->total;
    }
    benchmark::DoNotOptimize(best);
  }
  detmt_charge(env, ls->work * kLocalSearchWorkScale);
  ls->work = 0;
  bs.counters["flips/s"] = benchmark::Counter(double(flips), benchmark::Counter::kIsRate);
  // Deterministic work charged per second (the solver's other loops charge
  // about one unit per nanosecond).
  bs.counters["units/s"] = benchmark::Counter(double(detmt_env_clock(env)->count - c0), benchmark::Counter::kIsRate);
  mipheur5_free_state(env, &ls);
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}

BENCHMARK_CAPTURE(BM_LocalSearchFlips, p0201, "p0201")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LocalSearchFlips, p0548, "p0548")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LocalSearchFlips, stein27, "stein27")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LocalSearchFlips, mod010, "mod010")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LocalSearchFlips, lseu, "lseu")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LocalSearchFlips, l152lav, "l152lav")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
