// The MIP presolve on generated convex MIQPs: n columns, half binaries and
// half integers in [-2, 3], Q = B'B + I over all of them, knapsack rows,
// complementary binary pairs (x + y = 1) and a few columns fixed by their
// bounds. Each run solves with the products kept (QToLin 0, so the search
// sees Q), with presolve off or on (the products linearised, QToLin 1,
// are left to the search benchmarks: their searches grow fast here). Counters:
// nodes, ticks of the solve, and for presolve on the rows, columns and Q
// entries of the presolved problem (ZLVpresolve + ZLVgetredlp) and the
// ticks of that presolve alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "densemiqp.h"
#include "zelvo.h"

namespace {

using densemiqp::Gen;

void load(ZLVENVptr env, ZLVLPptr lp, int n) {
  Gen g{uint64_t(n) * 7919};
  const int k = std::max(1, n / 3), half = n / 2;
  const size_t nc = static_cast<size_t>(n);
  std::vector<double> obj(nc), lb(nc), ub(nc), b(nc * static_cast<size_t>(k));
  std::string ctype;
  for (int j = 0; j < n; ++j) {
    const bool bin = j < half;
    obj[size_t(j)] = g.range(-8, 4);
    lb[size_t(j)] = bin ? 0 : -2;
    ub[size_t(j)] = bin ? 1 : 3;
    if (j % 7 == 6) lb[size_t(j)] = ub[size_t(j)];  // fixed by its bounds
    ctype.push_back(bin ? 'B' : 'I');
  }
  for (double &v : b) v = g.range(-1, 1);
  // Knapsack rows over every column, then complementary binary pairs.
  std::vector<std::vector<std::pair<int, double>>> rows;
  std::vector<double> rhs;
  std::string sense;
  for (int i = 0; i < std::max(2, n / 4); ++i) {
    std::vector<std::pair<int, double>> r;
    double s = 0;
    for (int j = 0; j < n; ++j) {
      const int a = g.range(0, 6);
      if (a == 0) continue;
      r.push_back({j, a});
      s += a * ub[size_t(j)];
    }
    rows.push_back(r);
    rhs.push_back(double(int(s / 3)));
    sense.push_back('L');
  }
  for (int j = 0; j + 1 < half; j += 4) {
    rows.push_back({{j, 1.0}, {j + 1, 1.0}});
    rhs.push_back(1);
    sense.push_back('E');
  }
  std::vector<std::vector<std::pair<int, double>>> cols(static_cast<size_t>(n));
  for (size_t i = 0; i < rows.size(); ++i)
    for (const auto &[j, a] : rows[i]) cols[size_t(j)].push_back({int(i), a});
  std::vector<int> beg, cnt, ind;
  std::vector<double> val;
  for (const auto &c : cols) {
    beg.push_back(int(ind.size()));
    cnt.push_back(int(c.size()));
    for (const auto &[i, a] : c) {
      ind.push_back(i);
      val.push_back(a);
    }
  }
  ZLVcopylp(env, lp, n, int(rows.size()), 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
            ind.data(), val.data(), lb.data(), ub.data(), nullptr);
  densemiqp::copy_quad(env, lp, n, densemiqp::identity_plus_gram(n, k, b));
  ZLVcopyctype(env, lp, ctype.c_str());
}

void BM_MiqpPresolve(benchmark::State &state) {
  const int n = int(state.range(0)), lin = int(state.range(1)), pre = int(state.range(2));
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
  ZLVsetintparam(env, ZLVPARAM_Preprocessing_QToLin, lin);
  ZLVsetintparam(env, ZLVPARAM_Preprocessing_Presolve, pre);
  ZLVsetintparam(env, ZLVPARAM_Threads, 1);
  double nodes = 0, ticks = 0, rows = -1, cols = -1, quad = -1, pre_ticks = 0;
  if (pre != 0) {
    ZLVLPptr lp = ZLVcreateprob(env, &status, "miqp");
    load(env, lp, n);
    double t0 = 0, t1 = 0;
    ZLVgetdettime(env, &t0);
    const int st = ZLVpresolve(env, lp, 0);
    ZLVgetdettime(env, &t1);
    pre_ticks = t1 - t0;
    ZLVCLPptr red = nullptr;
    if (st == 0 && ZLVgetredlp(env, lp, &red) == 0 && red != nullptr) {
      rows = ZLVgetnumrows(env, red);
      cols = ZLVgetnumcols(env, red);
      quad = ZLVgetnumquad(env, red);
    }
    ZLVfreeprob(env, &lp);
  }
  double t0 = 0;
  densemiqp::timed_mipopt(
      state, env, "miqp",
      [&](ZLVLPptr lp) {
        load(env, lp, n);
        ZLVgetdettime(env, &t0);
      },
      [&](ZLVLPptr lp, int) {
        double t1 = 0;
        ZLVgetdettime(env, &t1);
        ticks = t1 - t0;
        nodes = double(ZLVgetnodecnt(env, lp));
      });
  state.counters["nodes"] = nodes;
  state.counters["ticks"] = ticks;
  state.counters["pre_rows"] = rows;
  state.counters["pre_cols"] = cols;
  state.counters["pre_qnz"] = quad;
  state.counters["pre_ticks"] = pre_ticks;
  ZLVcloseZELVO(&env);
}
BENCHMARK(BM_MiqpPresolve)->ArgsProduct({{12, 20, 28, 36}, {0}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
