// The MIP search on generated binary problems with a convex quadratic
// objective (Q = B'B + I over n binaries, a few knapsack rows), of growing
// size, with the products linearised (QToLin 1) and kept (QToLin 0). The
// counters give the node count and the root gap: the distance of the
// continuous relaxation's optimum from the optimum found, relative to the
// latter. A second family adds a convex quadratic row (a ball around a
// point of the box) to mixed problems of n integers and n/2 continuous
// columns: MIQCP time and nodes against size, the node relaxations solved
// by the cone barrier (MIQCPStrat 1) or linear with the quadratic row
// approximated by cuts (MIQCPStrat 2). A third family holds a second-order
// cone ||x|| <= h over n integers with h in the objective, by the same two
// strategies. A fourth family holds nonconvex objectives that are only
// solved through the linearisation: n binaries times n/2 continuous
// columns, and n general integers in [-3, 4] with an indefinite Q.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "densemiqp.h"
#include "zelvo.h"

namespace {

using densemiqp::Gen;


// Loads the problem of n binaries; continuous when relax is set.
void load(ZLVENVptr env, ZLVLPptr lp, int n, bool relax) {
  Gen g{uint64_t(n) * 977};
  const int k = n / 2, m = 3;
  const size_t cols = static_cast<size_t>(n), rows = static_cast<size_t>(m);
  std::vector<double> obj(cols), lb(cols, 0.0), ub(cols, 1.0), b(cols * static_cast<size_t>(k));
  for (double &c : obj) c = g.range(-12, 4);
  for (double &v : b) v = g.range(-1, 1);
  std::vector<int> beg, cnt, ind;
  std::vector<double> val, rhs(rows);
  std::vector<std::vector<double>> a(rows, std::vector<double>(cols));
  for (int i = 0; i < m; ++i) {
    double s = 0;
    for (int j = 0; j < n; ++j) s += a[size_t(i)][size_t(j)] = g.range(1, 9);
    rhs[size_t(i)] = std::floor(s / 3);
  }
  for (int j = 0; j < n; ++j) {
    beg.push_back(int(ind.size()));
    for (int i = 0; i < m; ++i) {
      ind.push_back(i);
      val.push_back(a[size_t(i)][size_t(j)]);
    }
    cnt.push_back(m);
  }
  std::string sense(rows, 'L');
  ZLVcopylp(env, lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(), ind.data(), val.data(),
            lb.data(), ub.data(), nullptr);
  densemiqp::copy_quad(env, lp, n, densemiqp::identity_plus_gram(n, k, b));
  if (!relax) ZLVcopyctype(env, lp, std::string(size_t(n), 'B').c_str());
}

void BM_BinaryMiqp(benchmark::State &state) {
  const int n = int(state.range(0));
  const int lin = int(state.range(1));
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
  ZLVsetintparam(env, ZLVPARAM_Preprocessing_QToLin, lin);
  double root = 0;
  {
    ZLVLPptr rel = ZLVcreateprob(env, &status, "rel");
    load(env, rel, n, true);
    ZLVqpopt(env, rel);
    ZLVgetobjval(env, rel, &root);
    ZLVfreeprob(env, &rel);
  }
  double nodes = 0, z = 0;
  densemiqp::timed_mipopt(
      state, env, "miqp", [&](ZLVLPptr lp) { load(env, lp, n, false); },
      [&](ZLVLPptr lp, int) {
        nodes = double(ZLVgetnodecnt(env, lp));
        ZLVgetobjval(env, lp, &z);
      });
  state.counters["nodes"] = nodes;
  state.counters["root_gap"] = std::fabs(z - root) / std::max(1.0, std::fabs(z));
  ZLVcloseZELVO(&env);
}
BENCHMARK(BM_BinaryMiqp)->ArgsProduct({{10, 20, 30, 40}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);

// Nonconvex objectives: kind 0 has n binaries z and n/2 continuous x in
// [-2, 3] with products q z_i x_j of both signs and a convex x'x; kind 1
// has n integers in [-3, 4] with an indefinite Q. Three knapsack-like rows.
void load_nonconvex(ZLVENVptr env, ZLVLPptr lp, int n, int kind) {
  Gen g{uint64_t(n) * 389 + uint64_t(kind)};
  const int nc = kind == 0 ? n / 2 : 0, N = n + nc, m = 3;
  const size_t cols = static_cast<size_t>(N);
  std::vector<double> obj(cols), lb(cols), ub(cols), q(cols * cols, 0.0);
  std::string ctype;
  for (int j = 0; j < N; ++j) {
    const bool integer = j < n;
    obj[size_t(j)] = g.range(-6, 6);
    lb[size_t(j)] = kind == 0 ? (integer ? 0 : -2) : -3;
    ub[size_t(j)] = kind == 0 ? (integer ? 1 : 3) : 4;
    ctype += kind == 0 ? (integer ? 'B' : 'C') : 'I';
  }
  auto put = [&](int i, int j, double v) {
    q[size_t(j * N + i)] += v;
    if (i != j) q[size_t(i * N + j)] += v;
  };
  if (kind == 0) {
    for (int i = 0; i < n; ++i)
      for (int j = n; j < N; ++j)
        if (g.range(0, 2) == 0) put(i, j, g.range(-5, 5));
    for (int j = n; j < N; ++j) put(j, j, 1.0);
  } else {
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j)
        if (g.range(0, 3) == 0) put(i, j, g.range(-3, 3));
  }
  const size_t rows = static_cast<size_t>(m);
  std::vector<double> rhs(rows);
  std::vector<std::vector<double>> a(rows, std::vector<double>(cols));
  for (int i = 0; i < m; ++i) {
    double s = 0;
    for (int j = 0; j < N; ++j) s += a[size_t(i)][size_t(j)] = g.range(0, 4);
    rhs[size_t(i)] = std::floor(s / 2);
  }
  densemiqp::copy_rows(env, lp, N, 1, obj, a, rhs, lb, ub);
  densemiqp::copy_quad(env, lp, N, q);
  ZLVcopyctype(env, lp, ctype.c_str());
}

void BM_NonconvexMiqp(benchmark::State &state) {
  const int n = int(state.range(0)), kind = int(state.range(1));
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
  double nodes = 0, stat = 0;
  densemiqp::timed_mipopt(
      state, env, "nonconvex", [&](ZLVLPptr lp) { load_nonconvex(env, lp, n, kind); },
      [&](ZLVLPptr lp, int rc) {
        nodes = double(ZLVgetnodecnt(env, lp));
        stat = rc != 0 ? double(rc) : double(ZLVgetstat(env, lp));
      });
  state.counters["nodes"] = nodes;
  state.counters["status"] = stat;
  ZLVcloseZELVO(&env);
}
BENCHMARK(BM_NonconvexMiqp)->ArgsProduct({{8, 16, 24}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);

// n integers in [-1, 2] and n/2 continuous columns in [-2, 2]: min c'x
// under a knapsack row and sum_j (x_j - m_j)^2 <= r over all columns.
void load_qc(ZLVENVptr env, ZLVLPptr lp, int n) {
  Gen g{uint64_t(n) * 131};
  const int nc = n / 2, cols = n + nc;
  const size_t sz = static_cast<size_t>(cols);
  std::vector<double> obj(sz), lb(sz), ub(sz), a(sz);
  std::string ctype;
  double act = 0;
  for (int j = 0; j < cols; ++j) {
    obj[size_t(j)] = g.range(-6, 6);
    lb[size_t(j)] = j < n ? -1 : -2;
    ub[size_t(j)] = 2;
    a[size_t(j)] = g.range(0, 4);
    act += a[size_t(j)];
    ctype += j < n ? 'I' : 'C';
  }
  std::vector<int> beg, cnt, ind;
  std::vector<double> val;
  for (int j = 0; j < cols; ++j) {
    beg.push_back(int(ind.size()));
    if (a[size_t(j)] != 0) ind.push_back(0), val.push_back(a[size_t(j)]);
    cnt.push_back(int(ind.size()) - beg.back());
  }
  const double rhs = std::floor(act / 3);
  const char sense = 'L';
  ZLVcopylp(env, lp, cols, 1, 1, obj.data(), &rhs, &sense, beg.data(), cnt.data(), ind.data(), val.data(), lb.data(),
            ub.data(), nullptr);
  ZLVcopyctype(env, lp, ctype.c_str());
  std::vector<int> qi, li;
  std::vector<double> qv, lv;
  double c = 0;
  for (int j = 0; j < cols; ++j) {
    const double m = 0.5 * g.range(-1, 2);
    qi.push_back(j);
    qv.push_back(1.0);
    li.push_back(j);
    lv.push_back(-2 * m);
    c += m * m;
  }
  ZLVaddqconstr(env, lp, cols, cols, 0.3 + 0.25 * cols - c, 'L', li.data(), lv.data(), qi.data(), qi.data(), qv.data(),
                "ball");
}

// min h + c'x over n integers in [-1, 2] under a covering row and
// ||x|| <= h.
void load_cone(ZLVENVptr env, ZLVLPptr lp, int n) {
  Gen g{uint64_t(n) * 7919};
  const int cols = n + 1;
  const size_t sz = static_cast<size_t>(cols);
  std::vector<double> obj(sz), lb(sz, -1.0), ub(sz, 2.0);
  std::string ctype(size_t(n), 'I');
  ctype += 'C';
  std::vector<int> beg, cnt, ind;
  std::vector<double> val;
  double act = 0;
  for (int j = 0; j < n; ++j) {
    obj[size_t(j)] = 0.1 * g.range(-5, 5);
    const double a = g.range(1, 3);
    act += a;
    beg.push_back(int(ind.size()));
    ind.push_back(0);
    val.push_back(a);
    cnt.push_back(1);
  }
  obj[size_t(n)] = 1.0;
  lb[size_t(n)] = 0.0;
  ub[size_t(n)] = 100.0;
  beg.push_back(int(ind.size()));
  cnt.push_back(0);
  const double rhs = std::floor(act / 4) + 0.5;
  const char sense = 'G';
  ZLVcopylp(env, lp, cols, 1, 1, obj.data(), &rhs, &sense, beg.data(), cnt.data(), ind.data(), val.data(), lb.data(),
            ub.data(), nullptr);
  ZLVcopyctype(env, lp, ctype.c_str());
  std::vector<int> qi;
  std::vector<double> qv;
  for (int j = 0; j <= n; ++j) qi.push_back(j), qv.push_back(j < n ? 1.0 : -1.0);
  ZLVaddqconstr(env, lp, 0, cols, 0.0, 'L', nullptr, nullptr, qi.data(), qi.data(), qv.data(), "cone");
}

template <void (*Load)(ZLVENVptr, ZLVLPptr, int)>
void BM_Qc(benchmark::State &state) {
  const int n = int(state.range(0));
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
  ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, int(state.range(1)));
  // Third argument: presolve off (the search on the model) or on.
  ZLVsetintparam(env, ZLV_PARAM_PREIND, int(state.range(2)));
  double nodes = 0, obj = 0;
  densemiqp::timed_mipopt(
      state, env, "miqcp", [&](ZLVLPptr lp) { Load(env, lp, n); },
      [&](ZLVLPptr lp, int) {
        nodes = double(ZLVgetnodecnt(env, lp));
        ZLVgetobjval(env, lp, &obj);
      });
  state.counters["nodes"] = nodes;
  state.counters["objective"] = obj;
  ZLVcloseZELVO(&env);
}
void BM_Miqcp(benchmark::State &state) { BM_Qc<load_qc>(state); }
void BM_MiqcpCone(benchmark::State &state) { BM_Qc<load_cone>(state); }
BENCHMARK(BM_Miqcp)->ArgsProduct({{4, 8, 12, 16}, {0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MiqcpCone)->ArgsProduct({{4, 8, 12}, {0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
