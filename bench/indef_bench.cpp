// Indefinite LDL' solver through its stand-alone entry set on generated
// KKT-shaped matrices [[H, A'], [A, -reg*I]]:
//  - factor time at 1, 2, 4 and 8 threads (BM_IndefFactor/threads/kind),
//  - pool sizes and the process's peak resident memory over 100
//    refactorisations of one matrix (BM_IndefRefactorMemory; figures as
//    counters and, with ZELVO_BENCH_VERBOSE set, per refactorisation).
//
//   build/bench/bench_indef_bench [--benchmark_filter=...]
//   ZELVO_INDEF_ROWS=n sets the order (default 40000).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "../tests/barrier/indef_gen.h"
#include "zelvo/env/env.h"
#include <sys/resource.h>

using namespace indef_test;

namespace {

int32_t order() {
  const char *s = std::getenv("ZELVO_INDEF_ROWS");
  const int v = s != nullptr ? std::atoi(s) : 0;
  return v > 10 ? v : 40000;
}

// kind 0: random sparse A and H with a zero (2,2) block, a fifth of the
// order (its fill and deferred columns gather in a large dense root front);
// kind 1: the KKT matrix of a grid with a zero (2,2) block; kind 2: the same
// with the (2,2) block -1e-2*I.
const LowerMatrix &matrix(int64_t kind) {
  static const LowerMatrix m0 = [] {
    const int32_t n = order() / 5;
    const int32_t m_rows = n * 2 / 5;
    return kkt(n - m_rows, m_rows, 2.0, 5, 2026);
  }();
  auto grid = [](double reg) {
    const int32_t side = int32_t(std::sqrt(order() * 0.6));
    return grid_kkt(side, order() - side * side, 2027, reg);
  };
  static const LowerMatrix m1 = grid(0.0);
  static const LowerMatrix m2 = grid(1e-2);
  return kind == 0 ? m0 : kind == 1 ? m1 : m2;
}

int64_t pool_doubles(const IndefSpMat *sp) {
  int64_t total = 0;
  for (int32_t t = 0; t < sp->nthreads; ++t)
    for (const WorkPool *b = sp->pools[t]; b != nullptr; b = b->prev) total += b->capacity;
  return total;
}

void BM_IndefFactor(benchmark::State &state) {
  const LowerMatrix &m = matrix(state.range(1));
  Handle h(m, int32_t(state.range(0)));
  if (h.status != 0) {
    state.SkipWithError("set-up failed");
    return;
  }
  for (auto _ : state) {
    const int st = quarn_factorize(h.h, 0, 0, 0);
    if (st != 0) state.SkipWithError("factorisation failed");
  }
  const IndefSpMat *sp = h.h->solver;
  int64_t lnz = 0;
  for (int32_t j = 0; j < sp->nsuper; ++j) lnz += int64_t(sp->sn_ld[j]) * sp->sn_npiv[j];
  state.counters["n"] = m.n;
  state.counters["supernodes"] = sp->nsuper;
  state.counters["front_doubles"] = double(lnz);
  state.counters["deferred"] = sp->ndeferred;
}
BENCHMARK(BM_IndefFactor)
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_IndefRefactorMemory(benchmark::State &state) {
  const LowerMatrix &m = matrix(1);  // grid, zero (2,2) block
  const bool verbose = std::getenv("ZELVO_BENCH_VERBOSE") != nullptr;
  for (auto _ : state) {
    Handle h(m, int32_t(state.range(0)));
    if (h.status != 0) {
      state.SkipWithError("set-up failed");
      return;
    }
    int64_t first = 0, last = 0, peak_first = 0, peak_last = 0;
    std::vector<double> d(size_t(m.n));
    for (int k = 0; k < 100; ++k) {
      // A new barrier-like diagonal each time: the structure stays.
      for (int32_t i = 0; i < m.n; ++i)
        d[size_t(i)] = m.values[size_t(m.colptr[size_t(i)])] * (1.0 + 1e-3 * ((k + i) % 7));
      quarn_set_diagonal(h.h, d.data());
      if (quarn_factorize(h.h, 0, 0, 0) != 0) {
        state.SkipWithError("factorisation failed");
        return;
      }
      const int64_t pools = pool_doubles(h.h->solver);
      rusage ru{};
      getrusage(RUSAGE_SELF, &ru);
      const int64_t peak = int64_t(ru.ru_maxrss) * 1024;
      if (k == 2) {
        first = pools;
        peak_first = peak;
      }
      last = pools;
      peak_last = peak;
      if (verbose)
        std::fprintf(stderr, "refactorisation %d: pools %lld doubles, peak %lld bytes, %d deferred\n", k,
                     (long long)pools, (long long)peak, h.h->solver->ndeferred);
    }
    state.counters["pool_doubles_3rd"] = double(first);
    state.counters["pool_doubles_100th"] = double(last);
    state.counters["peak_bytes_3rd"] = double(peak_first);
    state.counters["peak_bytes_100th"] = double(peak_last);
  }
}
BENCHMARK(BM_IndefRefactorMemory)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
