// Relaxation and counterpart builds at 10^5 rows: the feasibility
// relaxation of a model whose n rows x_i <= -1 all contradict x_i >= 0
// (one violation column per row, phase I included), and robust
// optimisation of max sum x with x_i <= 1 and every coefficient uncertain
// (one protection column and row per entry).
#include <benchmark/benchmark.h>

#include <vector>

#include "zelvo.h"

namespace {

// Both benchmarks take their inputs from one helper, which makes an n by n identity matrix with
// '<=' rows; cost, right-hand side and upper bound fit it to each role. An iteration builds its
// models with the timer paused, times a single library call with its status check, and pauses
// again to free the models. One environment is opened per benchmark run, shared by the iterations
// and closed after the last.
ZLVLPptr diagonal(ZLVENVptr env, int n, double rhs_value, const char *name, double cost = 1.0,
                  double upper = 1e20) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, name);
  std::vector<double> obj(static_cast<size_t>(n), cost), lb(static_cast<size_t>(n), 0.0), ub(static_cast<size_t>(n), upper), rhs(static_cast<size_t>(n), rhs_value),
      val(static_cast<size_t>(n), 1.0);
  std::vector<char> sense(static_cast<size_t>(n), 'L');
  std::vector<ZLVNNZ> beg(static_cast<size_t>(n));
  std::vector<int> cnt(static_cast<size_t>(n), 1), ind(static_cast<size_t>(n));
  // Column j starts at position j and its single entry lies in row j; for n = 3 both arrays are 0,
  // 1, 2.
  for (int j = 0; j < n; ++j) beg[size_t(j)] = ind[size_t(j)] = j;
  ZLVcopylp(env, lp, n, n, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(), ind.data(),
            val.data(), lb.data(), ub.data(), nullptr);
  return lp;
}

void BM_FeasoptRelaxedBuild(benchmark::State &state) {
  const int n = int(state.range(0));
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  std::vector<double> pref(static_cast<size_t>(n), 1.0);
  for (auto _ : state) {
    state.PauseTiming();
    // A new model for each iteration, so no result left in the problem by an earlier solve can
    // shorten this one.
    ZLVLPptr lp = diagonal(env, n, -1.0, "relax");
    state.ResumeTiming();
    const int rc = ZLVfeasopt(env, lp, pref.data(), nullptr, nullptr, nullptr);
    if (rc != 0 || ZLVgetstat(env, lp) != 14) state.SkipWithError("feasibility relaxation failed");
    state.PauseTiming();
    ZLVfreeprob(env, &lp);
    // The timer has to run again before the iteration ends, since the next one starts by pausing
    // it.
    state.ResumeTiming();
  }
  ZLVcloseZELVO(&env);
}
BENCHMARK(BM_FeasoptRelaxedBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RobustCounterpart(benchmark::State &state) {
  const int n = int(state.range(0));
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  for (auto _ : state) {
    state.PauseTiming();
    ZLVLPptr lp = diagonal(env, n, 1.0, "nominal");
    // Under the minimising sense the optimum would be x = 0, where the matrix has no influence;
    // sense -1 pushes x up against its rows.
    ZLVchgobjsen(env, lp, -1);
    // The lower deviation problem's bounds are deviations too: at most 0.
    ZLVLPptr lo = diagonal(env, n, 0.0, "lower", 0.0, 0.0);
    ZLVLPptr up = diagonal(env, n, 0.0, "upper", 0.0);
    std::vector<int> all(static_cast<size_t>(n));
    std::vector<double> zero(static_cast<size_t>(n), 0.0), half(static_cast<size_t>(n), 0.5);
    for (int j = 0; j < n; ++j) all[size_t(j)] = j;
    // diagonal() writes 1.0 into the matrix, so both deviation models need their entries
    // overwritten: 0 downwards and 0.5 upwards from the nominal 1. The lists name the pairs (j,
    // j).
    ZLVchgcoeflist(env, lo, n, all.data(), all.data(), zero.data());
    ZLVchgcoeflist(env, up, n, all.data(), all.data(), half.data());
    std::vector<double> budgets(static_cast<size_t>(n), 1.0);
    state.ResumeTiming();
    const int rc = ZLVrobustopt(env, lp, lo, up, 0.0, budgets.data());
    if (rc != 0 || ZLVgetstat(env, lp) != 1) state.SkipWithError("robust optimisation failed");
    state.PauseTiming();
    ZLVfreeprob(env, &lp);
    ZLVfreeprob(env, &lo);
    ZLVfreeprob(env, &up);
    state.ResumeTiming();
  }
  ZLVcloseZELVO(&env);
}
BENCHMARK(BM_RobustCounterpart)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
