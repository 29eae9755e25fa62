// Sifting against the dual simplex on generated wide LPs: time per solve,
// peak resident memory and the sifting iteration count as counters. A
// dense data-fitting LP of few rows is solved by ZLVlpopt with the simplex
// drivers' hand-off to sifting on and off.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <vector>

#include "zelvo.h"

namespace {

// min c'x, Ax >= 1, 0 <= x <= 10 with m rows and n columns of 3 to 5
// entries; the first m columns are a costly identity.
ZLVLPptr wide(ZLVENVptr env, int m, int n) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "wide");
  std::vector<double> rhs(size_t(m), 1.0);
  std::vector<char> sense(size_t(m), 'G');
  ZLVnewrows(env, lp, m, rhs.data(), sense.data(), nullptr, nullptr);
  std::vector<int> beg, ind;
  std::vector<double> val, obj, lb(size_t(n), 0.0), ub(size_t(n), 10.0);
  unsigned long long s = 99;
  auto next = [&s] {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(s >> 11) / 9007199254740992.0;
  };
  for (int j = 0; j < n; ++j) {
    beg.push_back(int(ind.size()));
    if (j < m) {
      ind.push_back(j);
      val.push_back(1.0);
      obj.push_back(100.0);
      continue;
    }
    const int k = 3 + int(next() * 3), first = int(next() * m);
    for (int t = 0; t < k; ++t) {
      ind.push_back((first + t * 37) % m);
      val.push_back(0.5 + next());
    }
    obj.push_back(1.0 + 9.0 * next());
  }
  ZLVaddcols(env, lp, n, int(ind.size()), obj.data(), beg.data(), ind.data(), val.data(), lb.data(),
             ub.data(), nullptr);
  return lp;
}

// min c'x, Ax = b, 0 <= x <= 10 with m rows and n columns, every entry
// nonzero; b = A x for x = 0.5, so the point is feasible.
ZLVLPptr dense(ZLVENVptr env, int m, int n) {
  unsigned long long s = 31415;
  auto next = [&s] {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(s >> 33) / double(1ULL << 31);
  };
  std::vector<double> obj(static_cast<size_t>(n)), rhs(size_t(m), 0.0), val(size_t(m) * size_t(n)), lb(size_t(n), 0.0),
      ub(size_t(n), 10.0);
  std::vector<ZLVNNZ> beg(static_cast<size_t>(n));
  std::vector<int> cnt(size_t(n), m), ind(size_t(m) * size_t(n));
  for (int j = 0; j < n; ++j) {
    beg[size_t(j)] = ZLVNNZ(m) * j;
    obj[size_t(j)] = next() * 10 - 2;
    for (int i = 0; i < m; ++i) {
      const size_t k = size_t(m) * size_t(j) + size_t(i);
      ind[k] = i;
      val[k] = next() * 2 - 0.5;
      rhs[size_t(i)] += val[k] * 0.5;
    }
  }
  const std::vector<char> sense(size_t(m), 'E');
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "dense");
  ZLVcopylp(env, lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(), ind.data(),
            val.data(), lb.data(), ub.data(), nullptr);
  return lp;
}

double peak_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

void run(benchmark::State &state, bool sift) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ZLVsetintparam(env, ZLV_PARAM_SIFTSIM, 0);
  ZLVsetintparam(env, ZLV_PARAM_SIFTDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_SIFTALG, 2);
  const int m = int(state.range(0)), n = int(state.range(1));
  double iterations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ZLVLPptr lp = wide(env, m, n);
    state.ResumeTiming();
    sift ? ZLVsiftopt(env, lp) : ZLVdualopt(env, lp);
    state.PauseTiming();
    iterations = sift ? double(ZLVgetsiftitcnt(env, lp)) : double(ZLVgetitcnt(env, lp));
    ZLVfreeprob(env, &lp);
    state.ResumeTiming();
  }
  state.counters["iterations"] = iterations;
  state.counters["peak_MiB"] = peak_mib();
  ZLVcloseZELVO(&env);
}

void BM_Sifting(benchmark::State &state) { run(state, true); }
void BM_DualSimplex(benchmark::State &state) { run(state, false); }

BENCHMARK(BM_Sifting)->Args({1000, 100000})->Args({1000, 1000000})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DualSimplex)->Args({1000, 100000})->Args({1000, 1000000})->Unit(benchmark::kMillisecond)->Iterations(1);

// ZLVlpopt at one thread on the dense LP; range(2) switches the hand-off
// to sifting (ZLV_PARAM_SIFTSIM). Counters: the simplex and sifting
// iteration counts the problem reports after the call.
void BM_DenseLpopt(benchmark::State &state) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ZLVsetintparam(env, ZLV_PARAM_SIFTSIM, int(state.range(2)));
  ZLVsetintparam(env, ZLV_PARAM_SIFTDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  ZLVsetintparam(env, ZLVPARAM_Threads, 1);
  const int m = int(state.range(0)), n = int(state.range(1));
  double iterations = 0, sifting = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ZLVLPptr lp = dense(env, m, n);
    state.ResumeTiming();
    ZLVlpopt(env, lp);
    state.PauseTiming();
    iterations = double(ZLVgetitcnt(env, lp));
    sifting = double(ZLVgetsiftitcnt(env, lp));
    ZLVfreeprob(env, &lp);
    state.ResumeTiming();
  }
  state.counters["iterations"] = iterations;
  state.counters["sift_iterations"] = sifting;
  ZLVcloseZELVO(&env);
}

BENCHMARK(BM_DenseLpopt)->Args({25, 10500, 1})->Args({25, 10500, 0})->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
