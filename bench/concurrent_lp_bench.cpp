// The concurrent LP optimiser against the dual simplex alone on the LP
// relaxation of nw04 (36 rows, 87,482 columns), the MIPLIB 3 model whose
// root LP goes concurrent at the automatic thread count. Each run solves a
// fresh copy of the relaxation, so every run presolves and solves from
// scratch. Arguments: the method (2 dual simplex, 6 concurrent) and the
// thread count. Reports wall time per solve (best of the repetitions with
// --benchmark_repetitions), ticks and iterations; the objective is checked
// against the relaxation's optimum.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "zelvo.h"

namespace {

constexpr double kRelaxationOptimum = 16310.666667;

struct Relaxation {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  Relaxation() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    lp = ZLVcreateprob(env, &st, "nw04");
    const std::string path = std::string(ZELVO_SHARED_DATA) + "/miplib3/nw04.mps.gz";
    if (lp == nullptr || ZLVreadcopyprob(env, lp, path.c_str(), nullptr) != 0 ||
        ZLVchgprobtype(env, lp, ZLV_PROBTYPE_LP) != 0)
      ZLVfreeprob(env, &lp);
  }
  ~Relaxation() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

void BM_Nw04Relaxation(benchmark::State &state) {
  static Relaxation r;
  if (r.lp == nullptr) {
    state.SkipWithError("nw04 not readable");
    return;
  }
  ZLVsetintparam(r.env, ZLV_PARAM_LPMETHOD, int(state.range(0)));
  ZLVsetintparam(r.env, ZLV_PARAM_THREADS, int(state.range(1)));
  double ticks = 0.0, iterations = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    int st = 0;
    ZLVLPptr copy = ZLVcloneprob(r.env, r.lp, &st);
    double t0 = 0.0, t1 = 0.0;
    ZLVgetdettime(r.env, &t0);
    state.ResumeTiming();
    st = ZLVlpopt(r.env, copy);
    state.PauseTiming();
    ZLVgetdettime(r.env, &t1);
    double obj = 0.0;
    if (st != 0 || ZLVgetstat(r.env, copy) != ZLV_STAT_OPTIMAL ||
        ZLVgetobjval(r.env, copy, &obj) != 0 || std::fabs(obj - kRelaxationOptimum) > 1e-4)
      state.SkipWithError("not at the relaxation's optimum");
    ticks = t1 - t0;
    iterations = double(ZLVgetitcnt(r.env, copy));
    ZLVfreeprob(r.env, &copy);
    state.ResumeTiming();
  }
  state.counters["ticks"] = ticks;
  state.counters["iterations"] = iterations;
}

}  // namespace

BENCHMARK(BM_Nw04Relaxation)
    ->ArgNames({"method", "threads"})
    ->Args({2, 1})
    ->Args({6, 4})
    ->Args({6, 15})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
