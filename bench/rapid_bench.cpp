// Reachability tables of the equality-knapsack search: one table for a
// pair of rows over 300 binaries at growing right-hand sides, and the
// tables of a whole system (each row paired with the next two) held at
// once as the search holds them, with their peak bytes as a counter.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "benchenv.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/mipheurrapid.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

uint32_t next(uint64_t &s) {
  s = s * 6364136223846793005ULL + 1442695040888963407ULL;
  return uint32_t(s >> 33);
}

std::vector<int32_t> row(int32_t b, uint64_t &seed) {
  std::vector<int32_t> r(size_t(b), 0);
  for (auto &v : r) v = (next(seed) % 3) == 0 ? int32_t(next(seed) % 10) : 0;
  return r;
}

void BM_PairTable(benchmark::State &state) {
  Env e;
  const int32_t b = 300, rhs = int32_t(state.range(0));
  uint64_t seed = 5;
  const auto p = row(b, seed), q = row(b, seed);
  for (auto _ : state) {
    int32_t *t = nullptr;
    int big = 0;
    mipheurrapid_pair_table(e.env, b, p.data(), rhs, q.data(), rhs, &t, &big);
    benchmark::DoNotOptimize(t);
    void *v = t;
    zlvsys_free(e.env->allocator, &v);
  }
  state.counters["table_bytes"] = double(int64_t(rhs + 1) * (rhs + 1) * 4);
}
BENCHMARK(BM_PairTable)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// m rows of right-hand side rhs: 2m - 3 tables alive together.
void BM_SystemTables(benchmark::State &state) {
  Env e;
  const int32_t b = 300, m = int32_t(state.range(0)), rhs = int32_t(state.range(1));
  uint64_t seed = 9;
  std::vector<std::vector<int32_t>> rows;
  for (int32_t i = 0; i < m; ++i) rows.push_back(row(b, seed));
  int64_t peak = 0;
  for (auto _ : state) {
    std::vector<int32_t *> held;
    int64_t bytes = 0;
    for (int32_t p = 0; p + 1 < m; ++p)
      for (int32_t q = p + 1; q <= p + 2 && q < m; ++q) {
        int32_t *t = nullptr;
        int big = 0;
        mipheurrapid_pair_table(e.env, b, rows[size_t(p)].data(), rhs, rows[size_t(q)].data(), rhs, &t, &big);
        held.push_back(t);
        bytes += int64_t(rhs + 1) * (rhs + 1) * 4;
      }
    peak = bytes;
    for (int32_t *t : held) {
      void *v = t;
      zlvsys_free(e.env->allocator, &v);
    }
  }
  state.counters["peak_table_bytes"] = double(peak);
}
BENCHMARK(BM_SystemTables)->Args({10, 100})->Args({50, 100})->Args({10, 1000})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
