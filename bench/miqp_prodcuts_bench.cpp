// Boolean-quadric and RLT cuts in the global search of nonconvex
// objectives (optimality target 3): maximise a positive linear part less
// random bilinear terms over n continuous columns in [0, u] (the classic
// boolean-quadric form) with convex squares (nonconvex for maximisation),
// n/2 binaries, two knapsack rows and one equality row over the
// continuous columns. Per family setting (none, BQP, RLT, both) the
// counters give the root bound's gap closed (against the bound without
// either family, relative to the optimum), the nodes, the final status and
// the separator's own time and calls.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "densemiqp.h"
#include "zelvo.h"
#include "zelvo/mip/mipbbcut.h"

namespace {

using densemiqp::Gen;


void load(ZLVENVptr env, ZLVLPptr lp, int n) {
  Gen g{uint64_t(n) * 104729 + 17};
  const int nb = n / 2, N = n + nb, m = 3;
  const size_t cols = static_cast<size_t>(N);
  std::vector<double> obj(cols), lb(cols, 0.0), ub(cols), q(cols * cols, 0.0);
  std::string ctype;
  for (int j = 0; j < N; ++j) {
    const bool cont = j < n;
    obj[size_t(j)] = cont ? g.range(2, 6) : g.range(-2, 2);
    ub[size_t(j)] = cont ? g.range(1, 2) : 1;
    ctype += cont ? 'C' : 'B';
  }
  auto put = [&](int i, int j, double v) {
    q[size_t(j * N + i)] += v;
    if (i != j) q[size_t(i * N + j)] += v;
  };
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < N; ++j)
      if (g.range(0, 2) != 0) put(i, j, -g.range(1, 4));
  for (int j = 0; j < n; ++j) put(j, j, double(g.range(0, 2)));
  const size_t rows = static_cast<size_t>(m);
  std::vector<std::vector<double>> a(rows, std::vector<double>(cols, 0.0));
  std::vector<double> rhs(rows);
  std::string sense = "LLE";
  for (int i = 0; i < 2; ++i) {
    double s = 0;
    for (int j = 0; j < N; ++j) s += a[size_t(i)][size_t(j)] = g.range(0, 3);
    rhs[size_t(i)] = std::floor(s / 2);
  }
  double s = 0;
  for (int j = 0; j < n; ++j) s += ub[size_t(j)] * (a[2][size_t(j)] = g.range(0, 2) == 0 ? -1 : 1);
  rhs[2] = std::floor(std::fabs(s) / 3);
  densemiqp::copy_rows(env, lp, N, -1, obj, a, rhs, lb, ub, sense);
  densemiqp::copy_quad(env, lp, N, q);
  ZLVcopyctype(env, lp, ctype.c_str());
}

struct Run {
  double bound = 0, obj = 0, nodes = 0, stat = 0;
};

Run solve(int n, int bqp, int rlt, bool root_only) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
  ZLVsetintparam(env, ZLVPARAM_OptimalityTarget, 3);
  ZLVsetintparam(env, ZLVPARAM_Threads, 1);
  ZLVsetdblparam(env, ZLVPARAM_TimeLimit, 60);
  ZLVsetintparam(env, ZLV_PARAM_BQPCUTS, bqp);
  ZLVsetintparam(env, ZLV_PARAM_RLTCUTS, rlt);
  if (root_only) ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "prodcuts");
  load(env, lp, n);
  const int rc = ZLVmipopt(env, lp);
  Run r;
  r.nodes = double(ZLVgetnodecnt(env, lp));
  r.stat = rc != 0 ? double(rc) : double(ZLVgetstat(env, lp));
  ZLVgetobjval(env, lp, &r.obj);
  ZLVgetbestobjval(env, lp, &r.bound);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return r;
}

// Setting 0: neither family, 1: BQP, 2: RLT, 3: both (at level 2).
void BM_ProductCuts(benchmark::State &state) {
  const int n = int(state.range(0)), setting = int(state.range(1));
  const int bqp = (setting & 1) != 0 ? 2 : -1, rlt = (setting & 2) != 0 ? 2 : -1;
  const Run plain = solve(n, -1, -1, true);
  const Run full = solve(n, -1, -1, false);
  int64_t c0[2] = {}, c1[2] = {};
  double s0[2] = {}, s1[2] = {};
  for (int f = 0; f < 2; ++f) mipbb_septime_get(f == 0 ? kSepBqp : kSepRlt, &c0[f], &s0[f], nullptr);
  Run root, done;
  for (auto _ : state) {
    root = solve(n, bqp, rlt, true);
    done = solve(n, bqp, rlt, false);
  }
  for (int f = 0; f < 2; ++f) mipbb_septime_get(f == 0 ? kSepBqp : kSepRlt, &c1[f], &s1[f], nullptr);
  // Maximisation: a lower bound is better.
  const double span = plain.bound - full.obj;
  state.counters["gap_closed"] = std::fabs(span) > 1e-9 ? (plain.bound - root.bound) / span : 0.0;
  state.counters["root_gap"] = (root.bound - full.obj) / std::max(1.0, std::fabs(full.obj));
  state.counters["nodes"] = done.nodes;
  state.counters["status"] = done.stat;
  state.counters["bqp_calls"] = double(c1[0] - c0[0]);
  state.counters["bqp_ms"] = 1e3 * (s1[0] - s0[0]);
  state.counters["rlt_calls"] = double(c1[1] - c0[1]);
  state.counters["rlt_ms"] = 1e3 * (s1[1] - s0[1]);
  state.counters["agrees"] = std::fabs(done.obj - full.obj) <= 1e-4 * (1 + std::fabs(full.obj)) ? 1 : 0;
}
BENCHMARK(BM_ProductCuts)->ArgsProduct({{6, 10, 14}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
