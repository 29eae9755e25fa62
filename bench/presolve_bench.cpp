// Basic presolve on the largest netlib models and on a generated chain of
// 10^6 rows x_{k+1} <= x_k + 1 whose bounds become finite one row per
// round: time, propagate operations per second and ticks per call.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/propagate.h"
#include "zelvo/runtime/detmt.h"

namespace {

struct Problem {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  Problem() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    lp = ZLVcreateprob(env, &st, "bench");
  }
  ~Problem() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

// Chain: x_0 in [0, 1], the other columns free above; row k reads
// x_{k+1} - x_k <= 1.
void load_chain(Problem &p, int m) {
  const int n = m + 1;
  std::vector<double> obj(n, 0), lb(n, 0), ub(n, 1e20), rhs(m, 1);
  ub[0] = 1;
  std::vector<char> sense(m, 'L');
  std::vector<ZLVNNZ> beg(n);
  std::vector<int> cnt(n), ind;
  std::vector<double> val;
  for (int j = 0; j < n; ++j) {
    beg[j] = ZLVNNZ(ind.size());
    if (j > 0) {
      ind.push_back(j - 1);
      val.push_back(1);
    }
    if (j < m) {
      ind.push_back(j);
      val.push_back(-1);
    }
    cnt[j] = int(ind.size() - beg[j]);
  }
  ZLVcopylp(p.env, p.lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
            ind.data(), val.data(), lb.data(), ub.data(), nullptr);
}

void run(benchmark::State &state, Problem &p) {
  ZLVENV *e = p.env->inner;
  const int n = p.lp->lpdata->cols, m = p.lp->lpdata->rows;
  std::vector<double> lb(n), ub(n);
  std::vector<int32_t> flags(m);
  int64_t runs = 0;
  uint64_t counts = 0;
  for (auto _ : state) {
    DetClock *c = detmt_env_clock(e);
    const uint64_t before = c->count;
    int st = 0;
    // The engine's own steps, so that its statistics can be read.
    PropagationContext *ctx = propagate_create(e, n, m, &st);
    st = propagate_load_problem(e, ctx, p.lp, nullptr, nullptr);
    ctx->fixed_marking = 0;
    ctx->round_limit = 32;
    st = propagate_run(ctx, c);
    runs += ctx->runs;
    propagate_free(e, &ctx);
    counts += c->count - before;
    benchmark::DoNotOptimize(st);
  }
  state.counters["propagations/s"] =
      benchmark::Counter(double(runs), benchmark::Counter::kIsRate);
  state.counters["ticks"] = double(counts) / double(state.iterations()) / double(1 << 20);
  // The public operation on the same problem, for its own time.
  state.counters["status"] = presolve_basicpresolve(e, p.lp, nullptr, nullptr, lb.data(),
                                                    ub.data(), flags.data());
}

void BM_BasicPresolveNetlib(benchmark::State &state, const char *model) {
  Problem p;
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/netlib/" + model + ".mps.gz";
  if (ZLVreadcopyprob(p.env, p.lp, path.c_str(), nullptr) != 0) {
    state.SkipWithError("model not readable");
    return;
  }
  run(state, p);
}

void BM_BasicPresolveChain(benchmark::State &state) {
  Problem p;
  load_chain(p, int(state.range(0)));
  run(state, p);
}

}  // namespace

BENCHMARK_CAPTURE(BM_BasicPresolveNetlib, pilot, "pilot")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BasicPresolveNetlib, greenbea, "greenbea")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BasicPresolveNetlib, degen3, "degen3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BasicPresolveNetlib, nesm, "nesm")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BasicPresolveChain)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
