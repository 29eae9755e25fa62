// Nonconvex quadratic objectives searched to their global optimum
// (optimality target 3) by branching on the factors of products of
// continuous columns: n continuous columns in boxes (and, for kind 1, n/2
// binaries beside them) with random bilinear terms, concave squares and
// two knapsack-like rows, of growing size. The counters give the node
// count, the final status and the remaining relative gap.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "densemiqp.h"
#include "zelvo.h"

namespace {

using densemiqp::Gen;


void load(ZLVENVptr env, ZLVLPptr lp, int n, int kind) {
  Gen g{uint64_t(n) * 7919 + uint64_t(kind)};
  const int nb = kind == 1 ? n / 2 : 0, N = n + nb, m = 2;
  const size_t cols = static_cast<size_t>(N);
  std::vector<double> obj(cols), lb(cols), ub(cols), q(cols * cols, 0.0);
  std::string ctype;
  for (int j = 0; j < N; ++j) {
    const bool cont = j < n;
    obj[size_t(j)] = g.range(-5, 5);
    lb[size_t(j)] = cont ? -g.range(0, 2) : 0;
    ub[size_t(j)] = cont ? g.range(1, 3) : 1;
    ctype += cont ? 'C' : 'B';
  }
  auto put = [&](int i, int j, double v) {
    q[size_t(j * N + i)] += v;
    if (i != j) q[size_t(i * N + j)] += v;
  };
  for (int i = 0; i < N; ++i)
    for (int j = i + 1; j < N; ++j)
      if (g.range(0, 3) == 0) put(i, j, g.range(-4, 4));
  for (int j = 0; j < n; ++j) put(j, j, -double(g.range(0, 2)));
  const size_t rows = static_cast<size_t>(m);
  std::vector<double> rhs(rows);
  std::vector<std::vector<double>> a(rows, std::vector<double>(cols));
  for (int i = 0; i < m; ++i) {
    double s = 0;
    for (int j = 0; j < N; ++j) s += a[size_t(i)][size_t(j)] = g.range(0, 3);
    rhs[size_t(i)] = std::floor(s / 2);
  }
  densemiqp::copy_rows(env, lp, N, 1, obj, a, rhs, lb, ub);
  densemiqp::copy_quad(env, lp, N, q);
  ZLVcopyctype(env, lp, ctype.c_str());
}

void BM_GlobalQp(benchmark::State &state) {
  const int n = int(state.range(0)), kind = int(state.range(1));
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
  ZLVsetintparam(env, ZLVPARAM_OptimalityTarget, 3);
  ZLVsetintparam(env, ZLVPARAM_Threads, 1);
  ZLVsetdblparam(env, ZLVPARAM_TimeLimit, 60);
  double nodes = 0, stat = 0, gap = 0;
  densemiqp::timed_mipopt(
      state, env, "global", [&](ZLVLPptr lp) { load(env, lp, n, kind); },
      [&](ZLVLPptr lp, int rc) {
        nodes = double(ZLVgetnodecnt(env, lp));
        stat = rc != 0 ? double(rc) : double(ZLVgetstat(env, lp));
        double z = 0, b = 0;
        ZLVgetobjval(env, lp, &z);
        ZLVgetbestobjval(env, lp, &b);
        gap = std::fabs(z - b) / std::max(1.0, std::fabs(z));
      });
  state.counters["nodes"] = nodes;
  state.counters["status"] = stat;
  state.counters["gap"] = gap;
  ZLVcloseZELVO(&env);
}
BENCHMARK(BM_GlobalQp)->ArgsProduct({{8, 16, 24, 32}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
