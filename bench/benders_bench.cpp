// Benders decomposition against the plain solve. Generated facility
// location models of growing size: F facilities with open costs (binary
// in the MILP, in [0, 1] in the LP), C customers each served once, flows
// bounded by the open decisions, and for the capacitated form one capacity
// row per facility. The flows of each customer form one annotated
// subproblem (uncapacitated), or the flows form one subproblem
// (capacitated). MIPLIB 3 models with integer and continuous columns by
// automatic decomposition (strategy 3) against plain branch and cut under
// a deterministic time limit. Counters: objective, ticks, iterations,
// Benders cuts, nodes, at 1, 2 and 4 threads.
#include <cstdlib>
#include <benchmark/benchmark.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

struct Model {
  int F = 0, C = 0, n = 0;
  std::vector<double> obj, lb, ub, rhs, val;
  std::string ctype;
  std::vector<char> sense;
  std::vector<ZLVNNZ> beg;
  std::vector<int> ind;
  int x(int f, int c) const { return F + f * C + c; }
};

Model make_model(int F, int C, bool capacitated) {
  Model m;
  m.F = F, m.C = C, m.n = F + F * C;
  uint64_t seed = 7 + uint64_t(F) * 131 + uint64_t(C);
  auto uniform = [&]() {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(seed >> 11) / 9007199254740992.0;
  };
  std::vector<double> fx(F), fy(F), cx(C), cy(C), d(C);
  for (int f = 0; f < F; ++f) fx[f] = uniform(), fy[f] = uniform();
  double total = 0;
  for (int c = 0; c < C; ++c) cx[c] = uniform(), cy[c] = uniform(), d[c] = 1 + std::floor(9 * uniform()), total += d[c];
  for (int f = 0; f < F; ++f) m.obj.push_back(std::round(20 + 30 * uniform())), m.ctype.push_back('B');
  for (int f = 0; f < F; ++f)
    for (int c = 0; c < C; ++c)
      m.obj.push_back(std::round(100 * std::hypot(fx[f] - cx[c], fy[f] - cy[c]) * d[c]) / 10), m.ctype.push_back('C');
  m.lb.assign(size_t(m.n), 0.0);
  m.ub.assign(size_t(m.n), 1.0);
  auto start = [&](double r, char s) {
    m.beg.push_back(ZLVNNZ(m.ind.size()));
    m.rhs.push_back(r), m.sense.push_back(s);
  };
  for (int c = 0; c < C; ++c) {
    start(1, 'E');
    for (int f = 0; f < F; ++f) m.ind.push_back(m.x(f, c)), m.val.push_back(1);
  }
  for (int f = 0; f < F; ++f)
    for (int c = 0; c < C; ++c) {
      start(0, 'L');
      m.ind.push_back(m.x(f, c)), m.val.push_back(1);
      m.ind.push_back(f), m.val.push_back(-1);
    }
  if (capacitated) {
    const double cap = std::ceil(1.6 * total / F);
    for (int f = 0; f < F; ++f) {
      start(0, 'L');
      for (int c = 0; c < C; ++c) m.ind.push_back(m.x(f, c)), m.val.push_back(d[c]);
      m.ind.push_back(f), m.val.push_back(-cap);
    }
  }
  return m;
}

ZLVLPptr load(ZLVENVptr env, const Model &m, bool integer, bool annotate, bool capacitated) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "facility");
  ZLVnewcols(env, lp, m.n, m.obj.data(), m.lb.data(), m.ub.data(), integer ? m.ctype.c_str() : nullptr, nullptr);
  ZLVaddrows(env, lp, 0, int(m.rhs.size()), ZLVNNZ(m.ind.size()), m.rhs.data(), m.sense.data(), m.beg.data(),
             m.ind.data(), m.val.data(), nullptr, nullptr);
  if (annotate) {
    ZLVnewlongannotation(env, lp, "zlvBendersPartition", 0);
    int idx = -1;
    ZLVgetlongannotationindex(env, lp, "zlvBendersPartition", &idx);
    std::vector<int> cols;
    std::vector<ZLVLONG> labels;
    for (int f = 0; f < m.F; ++f)
      for (int c = 0; c < m.C; ++c) cols.push_back(m.x(f, c)), labels.push_back(capacitated ? 1 : c + 1);
    ZLVsetlongannotations(env, lp, idx, 1, int(cols.size()), cols.data(), labels.data());
  }
  return lp;
}

// Arguments: facilities, customers, capacitated, integer, decomposition
// (0 plain; the Benders strategy: 1 annotated, 2 annotation refined, 3
// automatic without annotation), threads.
void BM_FacilityLocation(benchmark::State &state) {
  const int F = int(state.range(0)), C = int(state.range(1));
  const bool capacitated = state.range(2) != 0, integer = state.range(3) != 0;
  const int strategy = int(state.range(4));
  const bool benders = strategy != 0;
  const int threads = int(state.range(5));
  const Model m = make_model(F, C, capacitated);
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
  ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1);
  // BENDERS_BOUND_ROWS=-1 keeps the bound rows in the subproblems (to
  // compare with the default, which takes them out).
  if (const char *br = std::getenv("BENDERS_BOUND_ROWS")) ZLVsetintparam(env, 1514, std::atoi(br));
  // BENDERS_INOUT=0 checks the master's candidates without stabilisation.
  if (const char *io = std::getenv("BENDERS_INOUT")) ZLVsetintparam(env, 1513, std::atoi(io));
  double obj = 0, ticks = 0, nodes = 0, its = 0, cuts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ZLVLPptr lp = load(env, m, integer, benders && strategy < 3, capacitated);
    ZLVsetintparam(env, ZLV_PARAM_BENDERSSTRATEGY, benders ? strategy : -1);
    double t0 = 0, t1 = 0;
    ZLVgetdettime(env, &t0);
    state.ResumeTiming();
    const int rc = benders ? ZLVbendersopt(env, lp) : integer ? ZLVmipopt(env, lp) : ZLVlpopt(env, lp);
    state.PauseTiming();
    ZLVgetdettime(env, &t1);
    if (rc != 0) state.SkipWithError("solve failed");
    ZLVgetobjval(env, lp, &obj);
    ticks = t1 - t0;
    int benders_cuts = 0;
    if (integer) {
      nodes = ZLVgetnodecnt(env, lp), its = ZLVgetmipitcnt(env, lp);
      if (ZLVgetnumcuts(env, lp, 21, &benders_cuts) == 0) cuts = benders_cuts;
    } else {
      its = ZLVgetitcnt(env, lp);
    }
    ZLVfreeprob(env, &lp);
    state.ResumeTiming();
  }
  state.counters["objective"] = obj;
  state.counters["ticks"] = ticks;
  state.counters["nodes"] = nodes;
  state.counters["iterations"] = its;
  state.counters["cuts"] = cuts;
  ZLVcloseZELVO(&env);
}

void sizes(benchmark::internal::Benchmark *b) {
  const int grid[][2] = {{5, 20}, {10, 40}, {15, 80}, {20, 120}};
  for (auto &g : grid)
    for (int cap = 0; cap <= 1; ++cap)
      for (int integer = 0; integer <= 1; ++integer)
        for (int strategy = 0; strategy <= 3; ++strategy) {
          // The automatic decomposition needs column types; strategy 3
          // on an LP is refused.
          if (strategy == 3 && !integer) continue;
          for (int threads : {1, 2, 4}) b->Args({g[0], g[1], cap, integer, strategy, threads});
        }
}

BENCHMARK(BM_FacilityLocation)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);

// A MIPLIB 3 model by ZLVmipopt, plain (strategy -1) or by automatic
// decomposition (strategy 3), under 3000 ticks.
void miplib3(benchmark::State &state, const std::string &model, int strategy, int threads) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
  ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1);
  ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 3000);
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/miplib3/" + model + ".mps.gz";
  double obj = 0, ticks = 0, nodes = 0, its = 0, cuts = 0, stat = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ZLVLPptr lp = ZLVcreateprob(env, &status, model.c_str());
    if (ZLVreadcopyprob(env, lp, path.c_str(), nullptr) != 0) {
      state.SkipWithError("model not read");
      ZLVfreeprob(env, &lp);
      break;
    }
    ZLVsetintparam(env, ZLV_PARAM_BENDERSSTRATEGY, strategy);
    double t0 = 0, t1 = 0;
    ZLVgetdettime(env, &t0);
    state.ResumeTiming();
    const int rc = ZLVmipopt(env, lp);
    state.PauseTiming();
    ZLVgetdettime(env, &t1);
    if (rc != 0) state.SkipWithError("solve failed");
    ZLVgetobjval(env, lp, &obj);
    ticks = t1 - t0, stat = ZLVgetstat(env, lp);
    nodes = ZLVgetnodecnt(env, lp), its = ZLVgetmipitcnt(env, lp);
    int benders_cuts = 0;
    if (ZLVgetnumcuts(env, lp, 21, &benders_cuts) == 0) cuts = benders_cuts;
    ZLVfreeprob(env, &lp);
    state.ResumeTiming();
  }
  state.counters["objective"] = obj;
  state.counters["status"] = stat;
  state.counters["ticks"] = ticks;
  state.counters["nodes"] = nodes;
  state.counters["iterations"] = its;
  state.counters["cuts"] = cuts;
  ZLVcloseZELVO(&env);
}

const int registered = [] {
  const char *models[] = {"bell3a", "bell5", "blend2", "dcmulti", "egout", "fixnet6", "flugpl",
                          "gesa2",  "khb05250", "misc03", "qnet1", "rgn", "vpm1", "vpm2"};
  for (const char *m : models)
    for (int strategy : {-1, 3})
      for (int threads : {1, 2, 4}) {
        const std::string name = std::string("miplib3/") + m + (strategy < 0 ? "/plain" : "/benders") + "/threads:" +
                                 std::to_string(threads);
        const std::string model = m;
        benchmark::RegisterBenchmark(name.c_str(), [model, strategy, threads](benchmark::State &s) {
          miplib3(s, model, strategy, threads);
        })->Unit(benchmark::kMillisecond)->Iterations(1);
      }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
