// GF(2) elimination with heavy fill: random sparse systems whose rows
// share a few dense columns, so every pivot fills the rows it meets and the
// files move and double; the exact solve and the weighted elimination.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "benchenv.h"
#include "zelvo/mipstruct/lu_mod2.h"

namespace {

uint32_t next(uint64_t &s) {
  s = s * 6364136223846793005ULL + 1442695040888963407ULL;
  return uint32_t(s >> 33);
}

struct Rows {
  std::vector<int64_t> start{0};
  std::vector<int32_t> cols;
};

// n rows over n columns: 6 random columns each plus, with probability 1/2,
// each of 16 shared columns.
Rows make(int32_t n, uint64_t seed) {
  Rows r;
  std::vector<int32_t> mark(size_t(n), -1);
  for (int32_t i = 0; i < n; ++i) {
    auto put = [&](int32_t j) {
      if (mark[size_t(j)] == i) return;
      mark[size_t(j)] = i;
      r.cols.push_back(j);
    };
    for (int k = 0; k < 6; ++k) put(int32_t(next(seed) % uint32_t(n)));
    for (int32_t k = 0; k < 16; ++k)
      if (next(seed) & 1) put(k);
    r.start.push_back(int64_t(r.cols.size()));
  }
  return r;
}

void BM_Gf2SolveHeavyFill(benchmark::State &state) {
  Env e;
  const int32_t n = int32_t(state.range(0));
  const Rows rows = make(n, 7);
  std::vector<uint8_t> rhs(static_cast<size_t>(n)), x(static_cast<size_t>(n));
  int64_t fill = 0;
  for (auto _ : state) {
    Gf2Matrix *m = nullptr;
    lu_mod2_load(e.env, n, n, rows.start.data(), rows.cols.data(), &m);
    for (int32_t i = 0; i < n; ++i) rhs[size_t(i)] = uint8_t(i & 1);
    int bad = 0, unique = 0;
    lu_mod2_solve(e.env, m, rhs.data(), x.data(), &bad, &unique);
    int64_t nz = 0;
    for (int32_t i = 0; i < n; ++i) nz += m->row_end[i] - m->row_begin[i];
    fill = nz - rows.start.back();
    lu_mod2_free(e.env, &m);
  }
  state.counters["nz"] = double(rows.start.back());
  state.counters["fill"] = double(fill);
}
BENCHMARK(BM_Gf2SolveHeavyFill)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_Gf2WeightedElimination(benchmark::State &state) {
  Env e;
  const int32_t n = int32_t(state.range(0));
  const Rows rows = make(n, 11);
  std::vector<uint8_t> parity(static_cast<size_t>(n));
  std::vector<double> weight(static_cast<size_t>(n));
  for (auto _ : state) {
    Gf2Matrix *m = nullptr;
    Gf2EliminationWork *w = nullptr;
    lu_mod2_load(e.env, n, n, rows.start.data(), rows.cols.data(), &m);
    lu_mod2_work_create(e.env, n, n, &w);
    for (int32_t i = 0; i < n; ++i) {
      parity[size_t(i)] = uint8_t(i & 1);
      weight[size_t(i)] = double(i % 7) * 0.1;
    }
    lu_mod2_eliminate_weighted(e.env, m, w, parity.data(), weight.data());
    lu_mod2_work_free(e.env, &w);
    lu_mod2_free(e.env, &m);
  }
}
BENCHMARK(BM_Gf2WeightedElimination)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
