// Lift-and-project on mixed-integer cone programs searched with their cones
// relaxed by tangent cuts (ZLV_PARAM_MIQCPSTRAT 2), where the separator
// runs its conic variant at the root: solve time with the family off (-1)
// and at 2 and 3, with the separator's calls, cuts and seconds per solve.
//
//   build/bench/bench_landp_conic_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "zelvo.h"
#include "zelvo/mipstruct/mipcslandp.h"

namespace {

// K cones ||x_k|| <= h_k over m integer members in [-2, 2] each, a head
// h_k in [0, 20]: min sum h_k + c'x with |c| < 0.5 under K covering rows
// over random members of two cones, right-hand sides that no integer
// point meets with equality.
void build(ZLVENVptr env, ZLVLPptr lp, int K, int m) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::uniform_int_distribution<int> coef(1, 3);
  const int n = K * (m + 1);
  const size_t N = static_cast<size_t>(n);
  std::vector<double> obj(N), lb(N), ub(N);
  std::vector<char> ctype(N);
  for (int k = 0; k < K; ++k) {
    for (int i = 0; i < m; ++i) {
      const size_t j = size_t(k * (m + 1) + i);
      obj[j] = u(rng);
      lb[j] = -2;
      ub[j] = 2;
      ctype[j] = 'I';
    }
    const size_t h = size_t(k * (m + 1) + m);
    obj[h] = 1;
    lb[h] = 0;
    ub[h] = 20;
    ctype[h] = 'C';
  }
  ZLVnewcols(env, lp, n, obj.data(), lb.data(), ub.data(), ctype.data(), nullptr);
  for (int k = 0; k < K; ++k) {
    std::vector<int> ind;
    std::vector<double> val;
    for (int kk : {k, (k + 1) % K})
      for (int i = 0; i < m; ++i) {
        ind.push_back(kk * (m + 1) + i);
        val.push_back(coef(rng));
      }
    const double rhs = 2.5 + 0.5 * coef(rng);
    const char sense = 'G';
    const ZLVNNZ beg = 0;
    ZLVaddrows(env, lp, 0, 1, ZLVNNZ(ind.size()), &rhs, &sense, &beg, ind.data(), val.data(), nullptr, nullptr);
    std::vector<int> qi;
    std::vector<double> qv;
    for (int i = 0; i <= m; ++i) {
      qi.push_back(k * (m + 1) + i);
      qv.push_back(i < m ? 1.0 : -1.0);
    }
    ZLVaddqconstr(env, lp, 0, ZLVNNZ(qi.size()), 0.0, 'L', nullptr, nullptr, qi.data(), qi.data(), qv.data(),
                  nullptr);
  }
}

// Args: cones, members per cone, lift-and-project setting.
void BM_ConeMip(benchmark::State &state) {
  const int K = int(state.range(0)), m = int(state.range(1)), setting = int(state.range(2));
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, 2);
  ZLVsetintparam(env, ZLV_PARAM_LANDPCUTS, setting);
  mipcslandp_reset_counters();
  double objective = 0;
  int64_t nodes = 0, solved = 0, runs = 0;
  for (auto _ : state) {
    ZLVLPptr lp = ZLVcreateprob(env, &st, "cones");
    build(env, lp, K, m);
    ZLVmipopt(env, lp);
    solved += ZLVgetstat(env, lp) == 101 || ZLVgetstat(env, lp) == 102;
    ZLVgetobjval(env, lp, &objective);
    nodes += ZLVgetnodecnt(env, lp);
    ++runs;
    ZLVfreeprob(env, &lp);
  }
  LandpCounters c{};
  mipcslandp_counters(&c);
  const double r = double(runs > 0 ? runs : 1);
  state.counters["objective"] = objective;
  state.counters["solved"] = double(solved) / r;
  state.counters["nodes"] = double(nodes) / r;
  state.counters["landp_calls"] = double(c.calls) / r;
  state.counters["landp_cuts"] = double(c.cuts) / r;
  state.counters["landp_ms"] = 1e3 * c.seconds / r;
  ZLVcloseZELVO(&env);
}
BENCHMARK(BM_ConeMip)
    ->ArgsProduct({{3, 6, 10}, {3}, {-1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
