// The local search's moves on miplib3 models: descents from the all-zero
// start toward feasibility (no objective target), reporting flips per
// second. General integers are clamped to 10 bits and continuous columns
// get up to 10 bits, as the node schedule asks. The standalone parallel
// run: one whole run per iteration at 1, 2 and 4 deterministic threads
// with presolve on and off, reporting the objective it reached and the MIP
// status (114 without a solution: presolve's general-integer columns make
// the search not applicable at the default bit limits).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/mipheur5.h"
#include "zelvo/mip/mipincum.h"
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
BENCHMARK_CAPTURE(BM_LocalSearchFlips, nw04, "nw04")->Unit(benchmark::kMillisecond);

// args: thread count, presolve (1 on, 0 off).
void BM_ParallelRun(benchmark::State &bs, const char *name) {
  const int threads = int(bs.range(0));
  const int presolve = int(bs.range(1));
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/miplib3/" + name + ".mps.gz";
  double objective = 1e75;
  int solstat = 0;
  for (auto _ : bs) {
    int s = 0;
    ZLVENVptr handle = ZLVopenZELVO(&s);
    ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 0);
    ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads);
    ZLVsetintparam(handle, ZLV_PARAM_PARALLELMODE, 1);
    ZLVsetintparam(handle, ZLV_PARAM_PREIND, presolve);
    ZLVENV *env = api_inner_env(handle);
    ZLVLP *lp = ZLVcreateprob(handle, &s, "m");
    if (ZLVreadcopyprob(handle, lp, path.c_str(), nullptr) != 0 || mipheur5_parallel_entry(env, lp, 0) != 0) {
      bs.SkipWithError("model not read or the run failed");
    } else {
      solstat = lp->solstat;
      const MipIncumbentStore *st = lp->mipdata != nullptr ? lp->mipdata->search->incumbent : nullptr;
      objective = st != nullptr && mipincum_has_solution(st) ? (lp->lpdata->objsen < 0 ? -1 : 1) *
                                                                   mipincum_get_objval(st)
                                                             : 1e75;
    }
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  bs.counters["objective"] = objective;
  bs.counters["solstat"] = solstat;
}

void ParallelArgs(benchmark::internal::Benchmark *b) {
  for (int t : {1, 2, 4})
    for (int p : {1, 0}) b->Args({t, p});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_ParallelRun, p0201, "p0201")->Apply(ParallelArgs);
BENCHMARK_CAPTURE(BM_ParallelRun, stein27, "stein27")->Apply(ParallelArgs);
BENCHMARK_CAPTURE(BM_ParallelRun, lseu, "lseu")->Apply(ParallelArgs);

}  // namespace

BENCHMARK_MAIN();
