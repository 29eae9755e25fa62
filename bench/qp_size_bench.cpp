// The QP simplex on generated convex QPs (Q = L·L' sparse, n columns and
// n/2 rows of every sense, free, boxed, half-bounded and fixed columns), in
// two families: family 0 with L and A entries in random rows (the factors of
// its KKT bases end in a dense block that grows with n, and so does the time
// per iteration), family 1 with L and A banded (band 5; its KKT bases keep
// sparse factors).
//
// BM_QpSize/<n>/<method>, BM_QpSizeBanded/<n>/<method>: ZLVqpopt by the
// primal (1) or the dual (2) QP simplex, presolve on; the time of the solve,
// its iterations, iterations per second and the status.
//
// BM_QpPricing/<n>/<mode>, BM_QpPricingBanded/<n>/<mode>: one pricing call
// of the QP simplex on the basis a run stopped at an iteration limit of n/4
// leaves, by the candidate heap over the pricing keys (mode 0) or by a full
// scan of the basis positions (mode 1); the time per call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "../tests/qp/qp_generate.h"
#include "benchenv.h"
#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr int kBand = 5;

int load_family(ZLVENV *env, ZLVLP *lp, int family, int n) {
  if (family == 1) return qpgen::load_banded(env, lp, n, n / 2, 1, unsigned(n) + 7u, kBand);
  return qpgen::load(env, lp, n, n / 2, 1, unsigned(n) + 7u);
}

void qp_size(benchmark::State &state, int family) {
  const int n = int(state.range(0));
  const int method = int(state.range(1));
  double iters = 0, stat = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Env e;
    ZLVsetintparam(e.handle, ZLV_PARAM_SIMDISPLAY, 0);
    ZLVsetintparam(e.handle, ZLV_PARAM_QPMETHOD, method);
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(e.handle, &st, "gen");
    if (load_family(e.handle, lp, family, n) != 0) state.SkipWithError("load failed");
    state.ResumeTiming();
    ZLVqpopt(e.handle, lp);
    state.PauseTiming();
    iters = double(ZLVgetitcnt(e.handle, lp));
    stat = ZLVgetstat(e.handle, lp);
    ZLVfreeprob(e.handle, &lp);
    state.ResumeTiming();
  }
  state.counters["iters"] = iters;
  state.counters["iters/s"] = benchmark::Counter(iters, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["stat"] = stat;
}

void BM_QpSize(benchmark::State &state) { qp_size(state, 0); }
void BM_QpSizeBanded(benchmark::State &state) { qp_size(state, 1); }

BENCHMARK(BM_QpSize)
    ->ArgsProduct({{100, 1000, 3000, 10000}, {1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// 3*10^4 columns takes about 40 minutes, 10^5 is out of reach for this
// family: asked for by name.
BENCHMARK(BM_QpSize)->Args({30000, 2})->Args({100000, 2})->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_QpSizeBanded)
    ->ArgsProduct({{100, 1000, 10000}, {1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// The banded family at 3*10^4 and 10^5 columns: asked for by name.
BENCHMARK(BM_QpSizeBanded)
    ->ArgsProduct({{30000, 100000}, {1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void qp_pricing(benchmark::State &state, int family) {
  const int n = int(state.range(0));
  const bool full = state.range(1) != 0;
  Env e;
  ZLVsetintparam(e.handle, ZLV_PARAM_SIMDISPLAY, 0);
  ZLVsetintparam(e.handle, ZLV_PARAM_QPMETHOD, 2);
  ZLVsetintparam(e.handle, ZLV_PARAM_PREIND, 0);
  ZLVsetintparam(e.handle, ZLV_PARAM_ITLIM, std::max(1, n / 4));
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(e.handle, &st, "gen");
  if (load_family(e.handle, lp, family, n) != 0) state.SkipWithError("load failed");
  ZLVqpopt(e.handle, lp);
  ZLVLP *kkt = lp->qpdata != nullptr ? lp->qpdata->kkt : nullptr;
  QpSimplexState *s = kkt != nullptr ? kkt->qpsimplex : nullptr;
  if (s == nullptr || kkt->solution == nullptr || ZLVgetstat(e.handle, lp) != 10) {
    state.SkipWithError("no stopped QP simplex state");
    ZLVfreeprob(e.handle, &lp);
    return;
  }
  // The keys of every basis position, then the heap over them.
  const int32_t rows = kkt->lpdata->rows;
  std::vector<int32_t> positions(static_cast<size_t>(rows));
  for (int32_t p = 0; p < rows; ++p) positions[size_t(p)] = p;
  s->open_pair = -1;
  s->bound_count = s->cost_count = 0;
  s->density = 0.0;
  qpsplx_state_positions(kkt, detmt_env_clock(e.env));
  qpsutil_keys_by_position(e.env, kkt, rows, positions.data());
  s->density = full ? 1.0 : 0.0;
  int32_t entering = -1, found = 0;
  for (auto _ : state) {
    found = qpsutil_choose_entering(e.env, s, kkt, &entering);
    benchmark::DoNotOptimize(entering);
  }
  state.counters["rows"] = rows;
  state.counters["found"] = found;
  ZLVfreeprob(e.handle, &lp);
}

void BM_QpPricing(benchmark::State &state) { qp_pricing(state, 0); }
void BM_QpPricingBanded(benchmark::State &state) { qp_pricing(state, 1); }

BENCHMARK(BM_QpPricing)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QpPricingBanded)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
