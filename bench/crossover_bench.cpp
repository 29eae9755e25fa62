// Crossover benchmarks.
//
// BM_PrimalPush: the primal crossover's push pass on a generated LP whose
// start leaves every column superbasic (5,000 rows in 1,000 blocks,
// 20,000 columns in (0, 1)), one by one (hidden parameter 1054 = 2) against batched (1054 =
// 3, more than 4,000 superbasics); the simplex stops at once after the
// crossover (iteration limit 0). Reports moves (pushes and exchanges) per
// second.
//
// BM_DualPush/0 and /1: the primal (0) and the dual (1) crossover on
// every netlib model from its optimal values moved 1% into the interior of
// the boxes (as the long crossover test does); the simplex stops at once
// after the crossover (iteration limit 0; second argument 1: the simplex
// finishes, and the simplex iterations after the crossover are counted).
// Reports dual moves (dual pushes and exchanges) and all moves per second
// of solve time.
//
// BM_QpBarrierCrossover: QPs of the shared set by the barrier with QP
// crossover (see below).
//
// BM_NetlibBarrierCrossover / BM_NetlibDual: every netlib model solved by
// the barrier with primal crossover and by the dual simplex; the shifted
// geometric mean of the solve times (shift 0.01 s) as a counter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

// 1,000 independent blocks of 5 rows and 20 columns.
constexpr int kBlockRows = 5, kBlockCols = 20, kBlocks = 1000;
constexpr int kRows = kBlockRows * kBlocks, kCols = kBlockCols * kBlocks;

struct Wide {
  std::vector<double> obj, rhs, lb, ub, x, dj, pi, val;
  std::vector<int> beg, cnt, ind;
  std::vector<char> sense;
};

// min c'x, Ax = A x0 with x0 = 0.5, three entries per column within its
// block; the start is x0 with zero duals and reduced costs, so that every
// column is strictly inside its bounds and the dual stage of the crossover
// has nothing to do.
const Wide &wide() {
  static Wide w = [] {
    Wide v;
    uint64_t seed = 12345;
    auto uni = [&seed]() {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      return double(seed >> 11) / 9007199254740992.0;
    };
    v.rhs.assign(kRows, 0.0);
    v.sense.assign(kRows, 'E');
    for (int j = 0; j < kCols; ++j) {
      v.beg.push_back(int(v.ind.size()));
      const int block = j / kBlockCols, first = int(uni() * kBlockRows);
      for (int k = 0; k < 3; ++k) {
        const int i = block * kBlockRows + (first + k) % kBlockRows;
        const double a = 0.5 + uni();
        v.ind.push_back(i);
        v.val.push_back(a);
        v.rhs[size_t(i)] += 0.5 * a;
      }
      v.cnt.push_back(3);
      v.obj.push_back(1.0 + uni());
      v.lb.push_back(0.0);
      v.ub.push_back(1.0);
      v.x.push_back(0.5);
      v.dj.push_back(0.0);
    }
    v.pi.assign(kRows, 0.0);
    return v;
  }();
  return w;
}

void BM_PrimalPush(benchmark::State &state) {
  const Wide &w = wide();
  int64_t moves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
    ZLVsetlongparam(env, ZLV_PARAM_ITLIM, 0);
    ZLVsetintparam(env, 1054, state.range(0) != 0 ? 3 : 2);
    ZLVLPptr lp = ZLVcreateprob(env, &st, "wide");
    ZLVcopylp(env, lp, kCols, kRows, 1, w.obj.data(), w.rhs.data(), w.sense.data(), w.beg.data(),
              w.cnt.data(), w.ind.data(), w.val.data(), w.lb.data(), w.ub.data(), nullptr);
    ZLVcopystart(env, lp, nullptr, nullptr, w.x.data(), nullptr, w.dj.data(), w.pi.data());
    state.ResumeTiming();
    ZLVprimopt(env, lp);
    state.PauseTiming();
    moves += ZLVgetcrossppushcnt(env, lp) + ZLVgetcrosspexchcnt(env, lp);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    state.ResumeTiming();
  }
  state.counters["moves_per_s"] = benchmark::Counter(double(moves), benchmark::Counter::kIsRate);
  state.counters["moves"] = benchmark::Counter(double(moves) / double(state.iterations()));
}
BENCHMARK(BM_PrimalPush)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Interior starts of the netlib models for the dual push benchmark.
struct Start {
  std::string model;
  std::vector<double> x, dj, pi;
};

const std::vector<Start> &interior_starts() {
  static std::vector<Start> starts = [] {
    std::vector<Start> v;
    const std::string dir = std::string(ZELVO_SHARED_DATA) + "/netlib/";
    std::ifstream in(dir + "optimal.tsv");
    std::string line, model;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream ls(line);
      if (!(ls >> model)) continue;
      int st = 0;
      ZLVENVptr env = ZLVopenZELVO(&st);
      ZLVLPptr lp = ZLVcreateprob(env, &st, model.c_str());
      if (ZLVreadcopyprob(env, lp, (dir + model + ".mps.gz").c_str(), nullptr) != 0 || ZLVdualopt(env, lp) != 0 ||
          ZLVgetstat(env, lp) != 1) {
        ZLVfreeprob(env, &lp);
        ZLVcloseZELVO(&env);
        continue;
      }
      const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
      Start s{model, std::vector<double>(size_t(n)), std::vector<double>(size_t(n)), std::vector<double>(size_t(m))};
      std::vector<double> lb(static_cast<size_t>(n)), ub(static_cast<size_t>(n));
      ZLVgetx(env, lp, s.x.data(), 0, n - 1);
      ZLVgetdj(env, lp, s.dj.data(), 0, n - 1);
      ZLVgetpi(env, lp, s.pi.data(), 0, m - 1);
      ZLVgetlb(env, lp, lb.data(), 0, n - 1);
      ZLVgetub(env, lp, ub.data(), 0, n - 1);
      for (int j = 0; j < n; ++j) {
        const double l = lb[size_t(j)], u = ub[size_t(j)];
        double &x = s.x[size_t(j)];
        if (l > -1e20 && u < 1e20)
          x += 0.01 * ((l + u) / 2 - x);
        else if (l > -1e20)
          x += 1e-3 * std::fmax(1.0, std::fabs(x));
        else if (u < 1e20)
          x -= 1e-3 * std::fmax(1.0, std::fabs(x));
      }
      v.push_back(std::move(s));
      ZLVfreeprob(env, &lp);
      ZLVcloseZELVO(&env);
    }
    return v;
  }();
  return starts;
}

void BM_DualPush(benchmark::State &state) {
  const std::vector<Start> &starts = interior_starts();
  const std::string dir = std::string(ZELVO_SHARED_DATA) + "/netlib/";
  int64_t dmoves = 0, moves = 0, iters = 0;
  double secs = 0.0;
  for (auto _ : state) {
    for (const Start &s : starts) {
      int st = 0;
      ZLVENVptr env = ZLVopenZELVO(&st);
      ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
      if (state.range(1) == 0) ZLVsetlongparam(env, ZLV_PARAM_ITLIM, 0);
      ZLVLPptr lp = ZLVcreateprob(env, &st, s.model.c_str());
      ZLVreadcopyprob(env, lp, (dir + s.model + ".mps.gz").c_str(), nullptr);
      ZLVcopystart(env, lp, nullptr, nullptr, s.x.data(), nullptr, s.dj.data(), s.pi.data());
      const auto t0 = std::chrono::steady_clock::now();
      if (state.range(0) != 0)
        ZLVdualopt(env, lp);
      else
        ZLVprimopt(env, lp);
      secs += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      const int64_t d = ZLVgetcrossdpushcnt(env, lp) + ZLVgetcrossdexchcnt(env, lp);
      dmoves += d;
      moves += d + ZLVgetcrossppushcnt(env, lp) + ZLVgetcrosspexchcnt(env, lp);
      iters += ZLVgetitcnt(env, lp);
      ZLVfreeprob(env, &lp);
      ZLVcloseZELVO(&env);
    }
  }
  state.counters["dmoves_per_s"] = secs > 0.0 ? double(dmoves) / secs : 0.0;
  state.counters["moves_per_s"] = secs > 0.0 ? double(moves) / secs : 0.0;
  state.counters["dmoves"] = double(dmoves) / double(state.iterations());
  state.counters["crossover_s"] = secs / double(state.iterations());
  state.counters["models"] = double(starts.size());
  state.counters["iters"] = double(iters) / double(state.iterations());
}
BENCHMARK(BM_DualPush)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Iterations(1)->Unit(benchmark::kSecond);

// Shifted geometric mean of the netlib solve times of one method.
double netlib_sgm(bool barrier, int *solved) {
  const std::string dir = std::string(ZELVO_SHARED_DATA) + "/netlib/";
  std::ifstream in(dir + "optimal.tsv");
  std::string line;
  std::getline(in, line);
  double logsum = 0.0;
  int count = 0;
  *solved = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string model;
    double z = 0;
    if (!(ls >> model >> z)) continue;
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ZLVLPptr lp = ZLVcreateprob(env, &st, model.c_str());
    ZLVreadcopyprob(env, lp, (dir + model + ".mps.gz").c_str(), nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    st = barrier ? ZLVhybbaropt(env, lp, 'p') : ZLVdualopt(env, lp);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double obj = 0;
    ZLVgetobjval(env, lp, &obj);
    if (st == 0 && ZLVgetstat(env, lp) == 1 && std::fabs(obj - z) <= 1e-6 * std::fmax(1.0, std::fabs(z))) ++*solved;
    logsum += std::log(secs + 0.01);
    ++count;
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  return count > 0 ? std::exp(logsum / count) - 0.01 : 0.0;
}

void netlib(benchmark::State &state, bool barrier) {
  double sgm = 0;
  int solved = 0;
  for (auto _ : state) sgm = netlib_sgm(barrier, &solved);
  state.counters["sgm_s"] = sgm;
  state.counters["solved"] = solved;
}
void BM_NetlibBarrierCrossover(benchmark::State &state) { netlib(state, true); }
void BM_NetlibDual(benchmark::State &state) { netlib(state, false); }
BENCHMARK(BM_NetlibBarrierCrossover)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_NetlibDual)->Iterations(1)->Unit(benchmark::kSecond);

// BM_QpBarrierCrossover/<model>/<kind>: a QP of the shared set (0
// qpcstair, 1 qcapri, 2 qscfxm2, 3 qetamacr, 4 stadat2) solved by the
// barrier with primal (kind 0) or dual (kind 1) QP crossover at one
// thread; the time of the solve, the QP simplex iterations after the
// crossover and the status.
void BM_QpBarrierCrossover(benchmark::State &state) {
  static const char *const kQpModels[] = {"qpcstair", "qcapri", "qscfxm2", "qetamacr", "stadat2"};
  const std::string path =
      std::string(ZELVO_SHARED_DATA) + "/qp/" + kQpModels[state.range(0)] + ".qps.gz";
  const int kind = state.range(1) == 0 ? 'p' : 'd';
  double iters = 0, stat = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    ZLVLPptr lp = ZLVcreateprob(env, &st, "qp");
    ZLVreadcopyprob(env, lp, path.c_str(), nullptr);
    state.ResumeTiming();
    ZLVhybbaropt(env, lp, kind);
    state.PauseTiming();
    iters = double(ZLVgetitcnt(env, lp));
    stat = ZLVgetstat(env, lp);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    state.ResumeTiming();
  }
  state.SetLabel(kQpModels[state.range(0)]);
  state.counters["iters"] = iters;
  state.counters["stat"] = stat;
}
BENCHMARK(BM_QpBarrierCrossover)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
