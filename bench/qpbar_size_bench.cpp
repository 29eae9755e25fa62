// The barrier against the QP simplex by problem size on generated convex
// QPs (Q = L·L' sparse, n columns and n/2 rows of every sense; the
// generator of the QP tests).
//
// BM_QpBarrierVsSimplex/<n>/<way>: ZLVqpopt at one thread, presolve on, by
// the barrier (way 4, QP method 4; presolve writes Q = L·L' in its
// separable factor form, whose diagonal Q goes to the normal-equations
// barrier), the barrier with Q kept as it is (way 6, hidden parameter 1126
// at 0: the augmented-system barrier), the barrier with the primal
// crossover to an optimal basis (way 5, ZLVhybbaropt 'p'), or the QP
// simplex, primal (1) or dual (2). Counters: the objective, the solution status and the iterations
// (barrier iterations for ways 4 to 6, QP simplex iterations otherwise).
#include <benchmark/benchmark.h>

#include "../tests/qp/qp_generate.h"
#include "benchenv.h"
#include "zelvo.h"

namespace {

void BM_QpBarrierVsSimplex(benchmark::State &state) {
  const int n = int(state.range(0));
  const int way = int(state.range(1));
  double iters = 0, stat = 0, obj = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Env e;
    ZLVsetintparam(e.handle, ZLV_PARAM_SIMDISPLAY, 0);
    ZLVsetintparam(e.handle, ZLVPARAM_Barrier_Display, 0);
    ZLVsetintparam(e.handle, ZLV_PARAM_THREADS, 1);
    ZLVsetintparam(e.handle, ZLV_PARAM_QPMETHOD, way >= 5 ? 4 : way);
    if (way == 6) ZLVsetintparam(e.handle, 1126, 0);
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(e.handle, &st, "gen");
    if (qpgen::load(e.handle, lp, n, n / 2, 1, unsigned(n) + 7u) != 0) state.SkipWithError("load failed");
    state.ResumeTiming();
    if (way == 5) ZLVhybbaropt(e.handle, lp, 'p');
    else ZLVqpopt(e.handle, lp);
    state.PauseTiming();
    iters = double(way >= 4 ? ZLVgetbaritcnt(e.handle, lp) : ZLVgetitcnt(e.handle, lp));
    stat = ZLVgetstat(e.handle, lp);
    ZLVgetobjval(e.handle, lp, &obj);
    ZLVfreeprob(e.handle, &lp);
    state.ResumeTiming();
  }
  state.counters["iters"] = iters;
  state.counters["stat"] = stat;
  state.counters["obj"] = obj;
}
BENCHMARK(BM_QpBarrierVsSimplex)
    ->ArgsProduct({{100, 1000, 3000}, {4, 6, 5, 1, 2}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QpBarrierVsSimplex)
    ->ArgsProduct({{10000}, {4, 6, 5, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
