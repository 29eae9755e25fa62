// FTRAN and BTRAN time per solve on large generated hypersparse bases:
// the sparse solves with their heap-ordered search, the same solves with
// the search switched off (sweeps), and the dense-vector solves, all on
// one factor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "zelvo/lu/factor.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/runtime/detmt.h"

namespace {

// 70% unit (slack) columns; structural columns with a dominant entry and
// two more in nearby rows of a hidden order.
struct Basis {
  std::vector<int64_t> begin, end;
  std::vector<int32_t> row;
  std::vector<double> value;
  FactorColumns view{};
};

void make_basis(Basis &b, int32_t m, uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0), coin(0.0, 1.0);
  std::uniform_int_distribution<int32_t> near(-20, 20);
  std::vector<int32_t> perm(static_cast<size_t>(m));
  for (int32_t i = 0; i < m; ++i) perm[size_t(i)] = i;
  std::shuffle(perm.begin(), perm.end(), gen);
  for (int32_t j = 0; j < m; ++j) {
    b.begin.push_back(int64_t(b.row.size()));
    int32_t d = perm[size_t(j)];
    b.row.push_back(d);
    b.value.push_back(2.0 + val(gen));
    if (coin(gen) > 0.7) {
      for (int e = 0; e < 2; ++e) {
        int32_t k = std::clamp(j + near(gen), 0, m - 1);
        int32_t r = perm[size_t(k)];
        if (r == d || (e == 1 && r == b.row.back())) continue;
        b.row.push_back(r);
        b.value.push_back(0.3 * val(gen));
      }
    }
    b.end.push_back(int64_t(b.row.size()));
  }
  b.view.m = m;
  b.view.k = m;
  b.view.begin = b.begin.data();
  b.view.end = b.end.data();
  b.view.row = b.row.data();
  b.view.value = b.value.data();
}

struct Setup {
  Basis b;
  LuFactorDDim *f = nullptr;
  std::vector<int32_t> rd, pd;
  explicit Setup(int32_t m) {
    make_basis(b, m, 17);
    lu_record_create<double, int32_t>(nullptr, &f, m, 100, 1);
    rd.resize(size_t(m) + 1);
    pd.resize(size_t(m) + 1);
    FactorKernelArgs args;
    args.markowitz = 0.1;
    args.row_done = rd.data();
    args.pos_done = pd.data();
    factor_kernel_a<double, int32_t>(nullptr, f, &b.view, &args, nullptr);
    solve_build_l_row_file(nullptr, f);
  }
  ~Setup() { lu_record_free(nullptr, &f); }
};

// Mode 0: sparse with search; 1: sparse, sweeps only; 2: dense vectors.
void BM_Ftran(benchmark::State &state) {
  const int32_t m = int32_t(state.range(0));
  const int mode = int(state.range(1));
  Setup s(m);
  s.f->hypersparse_off = mode == 1 ? 1 : 0;
  DetClock *clock = detmt_dummy_clock();
  std::vector<int32_t> oi(static_cast<size_t>(m));
  std::vector<double> ov(static_cast<size_t>(m), 0.0), x(static_cast<size_t>(m), 0.0);
  DenseIndexedVec out{m, 0, oi.data(), ov.data()};
  // Entering-column-like right-hand sides: three random rows each.
  std::mt19937_64 gen(5);
  std::uniform_int_distribution<int32_t> pick(0, m - 1);
  const int32_t kRhs = 64;
  std::vector<int32_t> ri;
  std::vector<double> rv;
  for (int32_t k = 0; k < kRhs; ++k) {
    int32_t a = pick(gen), b = pick(gen), c = pick(gen);
    while (b == a) b = pick(gen);
    while (c == a || c == b) c = pick(gen);
    ri.insert(ri.end(), {a, b, c});
    rv.insert(rv.end(), {1.0, -0.5, 0.25});
  }
  int32_t col = 0;
  int64_t nnz = 0;
  for (auto _ : state) {
    col = (col + 1) % kRhs;
    SparseVec a{3, ri.data() + 3 * col, rv.data() + 3 * col};
    if (mode == 2) {
      std::fill(x.begin(), x.end(), 0.0);
      for (int32_t q = 0; q < a.count; ++q) x[size_t(a.indices[q])] = a.values[q];
      solve_ftran(s.f, x.data(), x.data(), clock);
      benchmark::DoNotOptimize(x.data());
    } else {
      solve_ftran_spike(s.f, &out, &a, clock);
      nnz += out.nnz;
    }
  }
  state.counters["result_nnz"] = benchmark::Counter(double(nnz), benchmark::Counter::kAvgIterations);
}

void BM_Btran(benchmark::State &state) {
  const int32_t m = int32_t(state.range(0));
  const int mode = int(state.range(1));
  Setup s(m);
  s.f->hypersparse_off = mode == 1 ? 1 : 0;
  DetClock *clock = detmt_dummy_clock();
  std::vector<int32_t> oi(static_cast<size_t>(m));
  std::vector<double> ov(static_cast<size_t>(m)), y(static_cast<size_t>(m), 0.0);
  SparseVec out{0, oi.data(), ov.data()};
  int32_t r = 0;
  int64_t nnz = 0;
  for (auto _ : state) {
    r = (r + 7919) % m;
    if (mode == 2) {
      std::fill(y.begin(), y.end(), 0.0);
      y[size_t(r)] = 1.0;
      solve_btran(s.f, y.data(), y.data(), clock);
      benchmark::DoNotOptimize(y.data());
    } else {
      solve_btran_unit(s.f, &out, r, clock);
      nnz += out.count;
    }
  }
  state.counters["result_nnz"] = benchmark::Counter(double(nnz), benchmark::Counter::kAvgIterations);
}

void Args(benchmark::internal::Benchmark *b) {
  for (int64_t m : {20000, 100000})
    for (int64_t mode : {0, 1, 2}) b->Args({m, mode});
  b->ArgNames({"m", "mode"});
}

BENCHMARK(BM_Ftran)->Apply(Args);
BENCHMARK(BM_Btran)->Apply(Args);

}  // namespace

BENCHMARK_MAIN();
