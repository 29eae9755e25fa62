// Initial primal steepest-edge norms on the larger netlib models.
//
// Each model is solved by the primal simplex with steepest-edge pricing;
// the benchmark then recomputes the exact norms of the final basis (no
// stored norms taken). The counters give the rows, the columns and whether
// the row-wise form applies (2 m < N).
#include <benchmark/benchmark.h>

#include <string>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/primopt.h"

namespace {

void BM_InitNorms(benchmark::State &state, const char *model) {
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ZLVLP *lp = ZLVcreateprob(env, &st, model);
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/netlib/" + model + ".mps.gz";
  if (ZLVreadcopyprob(env, lp, path.c_str(), nullptr) != 0 || load_build_range_columns(env, lp) != 0) {
    state.SkipWithError("model not read");
    return;
  }
  ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_PPRIIND, 2);
  double markowitz = 0.01;
  int32_t unscaled = 1;
  const int solved = primopt_run(env, lp, 0, 0, 0, nullptr, 0, &markowitz, 0, &unscaled, 0);
  // The run releases its work; set up the steepest-edge record again.
  if (solved != 0 || lp->factor == nullptr || primopt_setup_cleanup(env, lp, 2) != 0 || lp->primal == nullptr ||
      lp->primal->steepest_pricing == nullptr) {
    state.SkipWithError("no steepest-edge record after the solve");
  } else {
    for (auto _ : state) {
      int32_t stopped = 0;
      spsprice_init_norms(env, lp, &stopped, 0);
      benchmark::DoNotOptimize(lp->primal->steepest_pricing->gamma[0]);
    }
    const int32_t m = lp->lpdata->rows, N = lp->lpdata->icols_art;
    state.counters["rows"] = m;
    state.counters["cols"] = N;
    state.counters["rowwise"] = 2 * int64_t(m) < int64_t(N) ? 1 : 0;
  }
  poptutil_free_work(env, lp);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace

BENCHMARK_CAPTURE(BM_InitNorms, pilot, "pilot")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InitNorms, greenbea, "greenbea")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InitNorms, degen3, "degen3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InitNorms, nesm, "nesm")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InitNorms, 25fv47, "25fv47")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InitNorms, czprob, "czprob")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InitNorms, fit1d, "fit1d")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InitNorms, pilot4, "pilot4")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
