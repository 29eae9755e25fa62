// The MIQCP strategies side by side on generated models of the kinds the
// MIQCP tests solve: a ball beside a knapsack row, a cone with integer
// members under a covering row, a cone whose continuous optimum sits at
// its apex, and small MIQPs with ball rows. Each run reports nodes, LP
// iterations, deterministic ticks, the root loop's verdict (kept 1 or
// dropped -1, 0 when it did not run), its rounds and continuous solves,
// and the continuous relaxations the integral-node handler solved, with
// the ticks spent in the root loop and in that handler.
// Strategy (second argument) 0 automatic, 1 continuous relaxations at the
// nodes, 2 cuts; third argument: presolve off or on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "densemiqp.h"
#include "zelvo.h"
#include "zelvo/mipext/mipsocpoa.h"

namespace {

using densemiqp::Gen;

// A uniform value in [0, 1).
double unit(Gen &g) { return g.range(0, (1 << 20) - 1) / double(1 << 20); }

// A model in dense form: linear rows, an optional quadratic objective
// (x'Qx/2, Q column-major) and quadratic rows sum qv x_qi x_qj + lin <= rhs.
struct QRow {
  std::vector<int> lind, qi, qj;
  std::vector<double> lval, qv;
  double rhs = 0;
};
struct Model {
  std::vector<double> obj, lb, ub, rhs, q;
  std::string ctype, sense;
  std::vector<std::vector<double>> a;
  std::vector<QRow> qrows;
  int cols() const { return int(obj.size()); }
};

void load(ZLVENVptr env, ZLVLPptr lp, const Model &m) {
  densemiqp::copy_rows(env, lp, m.cols(), 1, m.obj, m.a, m.rhs, m.lb, m.ub, m.sense);
  ZLVcopyctype(env, lp, m.ctype.c_str());
  if (!m.q.empty()) densemiqp::copy_quad(env, lp, m.cols(), m.q);
  for (const QRow &r : m.qrows)
    ZLVaddqconstr(env, lp, int(r.lind.size()), int(r.qi.size()), r.rhs, 'L', r.lind.data(), r.lval.data(),
                  r.qi.data(), r.qj.data(), r.qv.data(), nullptr);
}

// n integers in [-1, 2] and n/2 continuous columns in [-2, 2]: min c'x
// under a knapsack row and one ball over all columns.
Model ball(int n, int seed) {
  Gen g{uint64_t(n) * 131 + uint64_t(seed)};
  Model m;
  const int cols = n + n / 2;
  std::vector<double> a;
  double act = 0;
  QRow r;
  double c = 0;
  for (int j = 0; j < cols; ++j) {
    m.obj.push_back(g.range(-6, 6));
    m.lb.push_back(j < n ? -1 : -2);
    m.ub.push_back(2);
    m.ctype += j < n ? 'I' : 'C';
    a.push_back(g.range(0, 4));
    act += a.back();
    const double mid = 0.5 * g.range(-1, 2);
    r.qi.push_back(j);
    r.qj.push_back(j);
    r.qv.push_back(1.0);
    r.lind.push_back(j);
    r.lval.push_back(-2 * mid);
    c += mid * mid;
  }
  m.a.push_back(a);
  m.sense += 'L';
  m.rhs.push_back(std::floor(act / 3));
  r.rhs = 0.3 + 0.25 * cols - c;
  m.qrows.push_back(r);
  return m;
}

// min h + c'x over n integers in [-1, 2] under a covering row and
// ||x|| <= h.
Model cone(int n, int seed) {
  Gen g{uint64_t(n) * 7919 + uint64_t(seed)};
  Model m;
  std::vector<double> a;
  double act = 0;
  QRow r;
  for (int j = 0; j < n; ++j) {
    m.obj.push_back(0.1 * g.range(-5, 5));
    m.lb.push_back(-1);
    m.ub.push_back(2);
    m.ctype += 'I';
    a.push_back(g.range(1, 3));
    act += a.back();
    r.qi.push_back(j);
    r.qj.push_back(j);
    r.qv.push_back(1.0);
  }
  m.obj.push_back(1.0);
  m.lb.push_back(0);
  m.ub.push_back(100);
  m.ctype += 'C';
  a.push_back(0);
  m.a.push_back(a);
  m.sense += 'G';
  m.rhs.push_back(std::floor(act / 4) + 0.5);
  r.qi.push_back(n);
  r.qj.push_back(n);
  r.qv.push_back(-1.0);
  m.qrows.push_back(r);
  return m;
}

// min t - c.y over t >= ||y||, y = x - a, x integer in [-1, 2]^n with
// ||c|| = 0.8: the continuous optimum 0 sits at the cone's apex.
Model apex(int n, int seed) {
  Gen g{uint64_t(seed) * 104729 + uint64_t(n)};
  Model m;
  const int cols = 2 * n + 1;
  std::vector<double> c;
  double norm = 0;
  for (int i = 0; i < n; ++i) {
    c.push_back(unit(g) - 0.5);
    norm += c.back() * c.back();
  }
  for (double &v : c) v *= 0.8 / std::sqrt(norm);
  m.a.assign(size_t(n), std::vector<double>(size_t(cols), 0.0));
  for (int i = 0; i < n; ++i) {
    m.a[size_t(i)][size_t(i)] = -1;
    m.a[size_t(i)][size_t(n + i)] = 1;
    m.sense += 'E';
    m.rhs.push_back(0.5 - 2 * unit(g));
  }
  QRow r;
  for (int j = 0; j < cols; ++j) {
    const bool x = j < n, y = j >= n && j < 2 * n;
    m.obj.push_back(x ? 0.0 : y ? -c[size_t(j - n)] : 1.0);
    m.lb.push_back(x ? -1 : y ? -1e20 : 0);
    m.ub.push_back(x ? 2 : 1e20);
    m.ctype += x ? 'I' : 'C';
    if (!x) {
      r.qi.push_back(j);
      r.qj.push_back(j);
      r.qv.push_back(y ? 1.0 : -1.0);
    }
  }
  m.qrows.push_back(r);
  return m;
}

// A small MIQP with qrows ball rows: Q = B'B + I, binary or general
// integers in [-2, 3], continuous columns in [-3, 3], two linear rows.
Model miqp(int nint, int ncont, bool binary, int qrows, int seed) {
  Gen r{uint64_t(seed) * 31 + uint64_t(nint)};
  Model m;
  const int n = nint + ncont;
  for (int j = 0; j < n; ++j) {
    const bool integer = j < nint;
    m.ctype += integer ? (binary ? 'B' : 'I') : 'C';
    m.lb.push_back(integer && binary ? 0 : (integer ? -2 : -3));
    m.ub.push_back(integer && binary ? 1 : 3);
    m.obj.push_back(r.range(-6, 6));
  }
  const int k = std::max(2, n / 2);
  std::vector<double> b(size_t(k) * size_t(n));
  for (double &v : b) v = r.range(-2, 2);
  m.q.assign(size_t(n) * size_t(n), 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = i == j ? 1.0 : 0.0;
      for (int t = 0; t < k; ++t) s += b[size_t(t * n + i)] * b[size_t(t * n + j)];
      m.q[size_t(j * n + i)] = s;
    }
  for (int i = 0; i < 2; ++i) {
    std::vector<double> a(static_cast<size_t>(n));
    double act = 0;
    for (int j = 0; j < n; ++j) {
      a[size_t(j)] = (r.range(0, 1) == 0) ? r.range(-3, 4) : 0.0;
      act += std::fabs(a[size_t(j)]);
    }
    m.a.push_back(a);
    m.sense += 'L';
    m.rhs.push_back(std::floor(act / 3));
  }
  for (int i = 0; i < qrows; ++i) {
    QRow q;
    double c = 0;
    for (int j = 0; j < n; ++j) {
      if (r.range(0, 1) == 0 && j != 0) continue;
      const double mid = binary && j < nint ? 0.5 * r.range(0, 2) : r.range(-1, 1);
      q.qi.push_back(j);
      q.qj.push_back(j);
      q.qv.push_back(1.0);
      if (mid != 0) q.lind.push_back(j), q.lval.push_back(-2 * mid);
      c += mid * mid;
    }
    q.rhs = 1.3 + double(r.range(0, int(q.qi.size()))) - c;
    m.qrows.push_back(q);
  }
  return m;
}

template <Model (*Make)(int)>
void BM_Strategy(benchmark::State &state) {
  const Model m = Make(int(state.range(0)));
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
  ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, int(state.range(1)));
  ZLVsetintparam(env, ZLV_PARAM_PREIND, int(state.range(2)));
  ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0.0);
  ZLVsetdblparam(env, ZLV_PARAM_EPAGAP, 0.0);
  double nodes = 0, iters = 0, obj = 0, ticks = 0, stat = 0;
  ConeRootCounters root{};
  ConeNodeCounters node{};
  for (auto _ : state) {
    state.PauseTiming();
    ZLVLPptr lp = ZLVcreateprob(env, &status, "miqcp");
    load(env, lp, m);
    mipsocpoa_reset_root_counters();
    mipsocpoa_reset_node_counters();
    double t0 = 0, t1 = 0;
    ZLVgetdettime(env, &t0);
    state.ResumeTiming();
    ZLVmipopt(env, lp);
    state.PauseTiming();
    ZLVgetdettime(env, &t1);
    ticks = t1 - t0;
    nodes = double(ZLVgetnodecnt(env, lp));
    iters = double(ZLVgetmipitcnt(env, lp));
    stat = ZLVgetstat(env, lp);
    ZLVgetobjval(env, lp, &obj);
    mipsocpoa_root_counters(&root);
    mipsocpoa_node_counters(&node);
    ZLVfreeprob(env, &lp);
    state.ResumeTiming();
  }
  state.counters["nodes"] = nodes;
  state.counters["iters"] = iters;
  state.counters["ticks"] = ticks;
  state.counters["stat"] = stat;
  state.counters["obj"] = obj;
  state.counters["root"] = root.runs == 0 ? 0 : root.kept > 0 ? 1 : -1;
  state.counters["rounds"] = double(root.rounds);
  state.counters["rootqcp"] = double(root.continuous_solves);
  state.counters["noderelax"] = double(node.relaxations);
  state.counters["rootticks"] = root.ticks;
  state.counters["nodeticks"] = node.ticks;
  ZLVcloseZELVO(&env);
}

Model ball_seed(int n) { return ball(n, 1); }
Model cone_seed(int n) { return cone(n, 1); }
Model apex_seed(int n) { return apex(n, 1); }
// Sizes 3, 4, 5: the MIQP shapes of the tests (general integers for 3 and 5).
Model miqp_seed(int n) { return miqp(n, n == 3 ? 2 : 1, n == 4, n == 3 ? 2 : 1, 1); }

void BM_Ball(benchmark::State &s) { BM_Strategy<ball_seed>(s); }
void BM_Cone(benchmark::State &s) { BM_Strategy<cone_seed>(s); }
void BM_Apex(benchmark::State &s) { BM_Strategy<apex_seed>(s); }
void BM_MiqpBall(benchmark::State &s) { BM_Strategy<miqp_seed>(s); }

BENCHMARK(BM_Ball)->ArgsProduct({{8, 12, 16}, {0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Cone)->ArgsProduct({{4, 8, 12}, {0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Apex)->ArgsProduct({{4, 6, 8}, {0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MiqpBall)->ArgsProduct({{3, 4, 5}, {0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
