// Starts from stored values: building a primal superbasis from the optimal
// point of a netlib model, and the primal simplex from interior values of a
// tall sparse model (superbasis, pushes, clean-up) against a cold solve.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/build.h"

namespace {

std::string model_path(const std::string &model) {
  return std::string(ZELVO_SHARED_DATA) + "/netlib/" + model + ".mps.gz";
}

struct Env {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  Env() {
    int st = 0;
    env = env_openzelvo(&st);
    lp = ZLVcreateprob(env, &st, "bench");
  }
  ~Env() {
    // The problem goes first, since freeing it needs the environment it was created in.
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

// Optimal x and slacks of a model, by the dual simplex.
void optimum(const std::string &model, std::vector<double> *x, std::vector<double> *slack) {
  // Destroyed on return, so the values are copied out to the caller's vectors.
  Env e;
  ZLVreadcopyprob(e.env, e.lp, model_path(model).c_str(), nullptr);
  ZLVdualopt(e.env, e.lp);
  x->resize(size_t(ZLVgetnumcols(e.env, e.lp)));
  slack->resize(size_t(ZLVgetnumrows(e.env, e.lp)));
  ZLVgetx(e.env, e.lp, x->data(), 0, int(x->size()) - 1);
  ZLVgetslack(e.env, e.lp, slack->data(), 0, int(slack->size()) - 1);
}

void BM_PrimalSuperbasis(benchmark::State &state, const char *model) {
  std::vector<double> x, slack;
  // Solved once, outside the loop; each iteration starts a new problem from these values.
  optimum(model, &x, &slack);
  for (auto _ : state) {
    state.PauseTiming();
    // Held by pointer so that owner.reset() can destroy it while the timer is paused; a plain
    // local would be destroyed at the end of the body, with the timer running.
    auto owner = std::make_unique<Env>();
    Env &e = *owner;
    ZLVreadcopyprob(e.env, e.lp, model_path(model).c_str(), nullptr);
    ZLVcopystart(e.env, e.lp, nullptr, nullptr, x.data(), slack.data(), nullptr, nullptr);
    // The timed function is called directly, not through an optimiser call, so the derived arrays,
    // the solution and the simplex data are set up by hand. The accesses through e.lp->simplex
    // come after load_set_simplex_data.
    load_build_range_columns(e.env, e.lp);
    load_build_column_ends(e.env, e.lp);
    load_build_slack_list(e.env, e.lp);
    load_set_solution(e.env, e.lp, 1);
    load_set_simplex_data(e.env, e.lp, 8, 0.01);
    simputil_check_bounds(e.env, e.lp, e.lp->simplex->icol, nullptr);
    e.lp->simplex->markowitz = 0.01;
    e.lp->simplex->tol1 = 1e-8;
    state.ResumeTiming();
    benchmark::DoNotOptimize(build_primal_superbasis(e.env, e.lp, solution_colstat(e.lp->solution),
                                                     solution_head(e.lp->solution)));
    state.PauseTiming();
    owner.reset();
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_PrimalSuperbasis, sc205, "sc205")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrimalSuperbasis, ship04s, "ship04s")->Unit(benchmark::kMillisecond);

// m rows 'L' (rhs 10), column j with 1 in row j and 0.5 in row j + 1, costs
// -1, bounds [0, 10]; interior start x = 1.
void tall(Env &e, int m, bool start) {
  std::vector<int> beg, cnt, ind;
  std::vector<double> val, obj(size_t(m), -1.0), lb(size_t(m), 0.0), ub(size_t(m), 10.0),
      rhs(size_t(m), 10.0), x(size_t(m), 1.0), slack(size_t(m), 0.0);
  for (int j = 0; j < m; ++j) {
    beg.push_back(int(ind.size()));
    ind.push_back(j);
    val.push_back(1.0);
    // The last column has no row below it and gets one entry, so m = 4000 gives 7999 nonzeros.
    if (j + 1 < m) {
      ind.push_back(j + 1);
      val.push_back(0.5);
    }
    cnt.push_back(int(ind.size()) - beg.back());
    // Slack is 10 minus the row's activity at x = 1: row 0 has 1, leaving 9, and a later row also
    // gets 0.5 from column j - 1, leaving 8.5. A change to the coefficients, rhs or start values
    // must be carried over here.
    slack[size_t(j)] = 9.0 - (j > 0 ? 0.5 : 0.0);
  }
  std::vector<char> sense(size_t(m), 'L');
  ZLVcopylp(e.env, e.lp, m, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
            ind.data(), val.data(), lb.data(), ub.data(), nullptr);
  // Skipping this call gives the cold solve used for comparison.
  if (start) ZLVcopystart(e.env, e.lp, nullptr, nullptr, x.data(), slack.data(), nullptr, nullptr);
}

void BM_TallPrimal(benchmark::State &state) {
  const bool start = state.range(1) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto owner = std::make_unique<Env>();
    Env &e = *owner;
    tall(e, int(state.range(0)), start);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ZLVprimopt(e.env, e.lp));
    state.PauseTiming();
    // Read with the timer paused and before the problem is freed; the counter is overwritten each
    // time, so it ends as the last iteration's count.
    state.counters["iterations"] = double(ZLVgetitcnt(e.env, e.lp));
    owner.reset();
    state.ResumeTiming();
  }
}
// The same size without and with the start values.
BENCHMARK(BM_TallPrimal)->Args({4000, 0})->Args({4000, 1})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
