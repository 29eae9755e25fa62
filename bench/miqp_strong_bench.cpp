// The MIP search on generated general-integer problems with a convex
// quadratic objective (Q = B'B + I over n integers in [-3, 4], a few rows),
// products kept so that every node relaxation is a QP, with the default
// variable selection (0) against strong branching (3). The counters give
// the node count and the strong-branching iterations are part of the time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "densemiqp.h"
#include "zelvo.h"

namespace {

void load(ZLVENVptr env, ZLVLPptr lp, int n) {
  densemiqp::Gen g{uint64_t(n) * 1543 + 7};
  const int k = n / 2, m = 3;
  std::vector<double> obj(static_cast<size_t>(n)), lb(static_cast<size_t>(n), -3.0),
      ub(static_cast<size_t>(n), 4.0), b(size_t(n) * size_t(k));
  for (double &c : obj) c = g.range(-15, 15);
  for (double &v : b) v = g.range(-2, 2);
  std::vector<std::vector<double>> a(static_cast<size_t>(m), std::vector<double>(static_cast<size_t>(n)));
  std::vector<double> rhs(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    double s = 0;
    for (int j = 0; j < n; ++j) s += std::fabs(a[size_t(i)][size_t(j)] = g.range(-4, 6));
    rhs[size_t(i)] = std::floor(s / 4);
  }
  densemiqp::copy_rows(env, lp, n, 1, obj, a, rhs, lb, ub);
  densemiqp::copy_quad(env, lp, n, densemiqp::identity_plus_gram(n, k, b));
  ZLVcopyctype(env, lp, std::string(size_t(n), 'I').c_str());
}

void BM_IntegerMiqpVarsel(benchmark::State &state) {
  const int n = int(state.range(0));
  const int varsel = int(state.range(1));
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
  ZLVsetintparam(env, ZLVPARAM_Preprocessing_QToLin, 0);
  ZLVsetintparam(env, ZLV_PARAM_VARSEL, varsel);
  ZLVsetintparam(env, ZLVPARAM_Threads, 1);
  double nodes = 0, z = 0;
  densemiqp::timed_mipopt(
      state, env, "miqp", [&](ZLVLPptr lp) { load(env, lp, n); },
      [&](ZLVLPptr lp, int) {
        nodes = double(ZLVgetnodecnt(env, lp));
        ZLVgetobjval(env, lp, &z);
      });
  state.counters["nodes"] = nodes;
  state.counters["objective"] = z;
  ZLVcloseZELVO(&env);
}
BENCHMARK(BM_IntegerMiqpVarsel)->ArgsProduct({{8, 12, 16, 20}, {0, 3}})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
