// Serial barrier products with [A S] on a random sparse matrix: A x by rows
// (through the row copy) and by columns, A'y by columns, and the one-sweep
// product of both, for short columns (4 entries) and long ones (32 entries,
// some of them contiguous runs of rows).
//
//   build/bench/bench_barmatve_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barmatve.h"
#include "zelvo/runtime/detmt.h"

namespace {

// A BarrierProblem held in vectors, with its row copy; no factor engine, so
// every product runs serially.
struct Matrix {
  int32_t m = 0, n = 0;
  std::vector<char> sense;
  // Column j owns positions beg[j] to end[j] - 1 of ind and val.
  std::vector<int64_t> beg, end;
  // unit[j] is 1 when every entry of column j is 1.0, else 0; it must agree with val.
  std::vector<int32_t> ind, unit;
  std::vector<double> val;
  std::vector<int64_t> rowbeg, rowpos;
  std::vector<int32_t> rowcol, rowunit;
  std::vector<double> rowval;
  BarrierRowCopy rc;
  // bp and rc hold raw pointers into the vectors above, so those must not be resized after
  // construction, and a copied Matrix would still point into the original's buffers.
  BarrierProblem bp;
  BarrierModel model;

  Matrix(int32_t rows, int32_t cols, int32_t per_col) : m(rows), n(cols) {
    // The fixed seed gives the same matrix for the same dimensions on every call, so the product
    // kinds are compared on equal data.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> row(0, rows - 1);
    std::uniform_real_distribution<double> v(0.5, 2.0);
    const char senses[] = {'E', 'L', 'G'};
    for (int32_t i = 0; i < rows; ++i) sense.push_back(senses[i % 3]);
    for (int32_t j = 0; j < cols; ++j) {
      std::vector<int32_t> rs;
      // Every fourth column is a run. Both ends of the distribution are inclusive: with 20000 rows
      // and 32 entries the last start is 19968, which ends at row 19999.
      if (j % 4 == 0) {
        // A contiguous run of rows.
        const int32_t first = std::uniform_int_distribution<int32_t>(0, rows - per_col)(rng);
        for (int32_t k = 0; k < per_col; ++k) rs.push_back(first + k);
      } else {
        // Repeated rows are drawn again, so this ends only if per_col is at most rows.
        while (int32_t(rs.size()) < per_col) {
          const int32_t r = row(rng);
          if (std::find(rs.begin(), rs.end(), r) == rs.end()) rs.push_back(r);
        }
        // Sorting gives these columns ascending row indices, as the runs already have.
        std::sort(rs.begin(), rs.end());
      }
      beg.push_back(int64_t(ind.size()));
      for (int32_t r : rs) {
        ind.push_back(r);
        val.push_back(j % 7 == 0 ? 1.0 : v(rng));
      }
      end.push_back(int64_t(ind.size()));
      unit.push_back(j % 7 == 0 ? 1 : 0);
    }
    const int64_t nnz = int64_t(ind.size());
    // Storage for the row copy must have its full size before rc takes the pointers; rowbeg has
    // one slot more than there are rows, to close the last row.
    rowbeg.assign(size_t(rows) + 1, 0);
    rowcol.assign(size_t(nnz), 0);
    rowpos.assign(size_t(nnz), 0);
    rowval.assign(size_t(nnz), 0);
    rowunit.assign(size_t(rows), 0);
    bp.rows = rows;
    bp.ncols = bp.cols = cols;
    // Addresses are taken only now because the push_back calls above could still move the buffers.
    bp.sense = sense.data();
    bp.colbeg = beg.data();
    bp.colend = end.data();
    bp.rowind = ind.data();
    bp.colval = val.data();
    bp.unitcol = unit.data();
    bp.nnz = nnz;
    rc.rowbeg = rowbeg.data();
    rc.rowcol = rowcol.data();
    rc.rowpos = rowpos.data();
    rc.rowval = rowval.data();
    rc.rowunit = rowunit.data();
    bp.rowcopy = &rc;
    // Runs last, since it works from the column arrays and row buffers wired into bp above.
    barmatve_rowcopy(&bp, detmt_dummy_clock());
    model.problem = &bp;
  }
};

void run(benchmark::State &state, int kind) {
  const int32_t per_col = int32_t(state.range(0));
  const int32_t m = 20000, n = 40000;
  Matrix a(m, n, per_col);
  // x has a slot for each of the 40000 columns and 20000 rows, 60000 in all. The outputs are
  // equally long, so the same buffers serve every kind.
  std::vector<double> x(size_t(n) + size_t(m)), y(static_cast<size_t>(m)), out(size_t(n) + size_t(m)),
      out2(size_t(n) + size_t(m));
  std::vector<int32_t> marks(size_t(n), 0);
  for (size_t k = 0; k < x.size(); ++k) x[k] = 1.0 + double(k % 13) * 0.25;
  // Runs from 0.5 down to -0.5 with period 11, so y mixes signs, while x stays between 1.0 and
  // 4.0.
  for (size_t k = 0; k < y.size(); ++k) y[k] = 0.5 - double(k % 11) * 0.1;
  for (auto _ : state) {
    switch (kind) {
      case 0: barmatve_ax(nullptr, &a.model, out.data(), x.data()); break;
      case 1: barmatve_ax_dir(nullptr, &a.model, out.data(), x.data(), marks.data()); break;
      case 2: barmatve_aty(nullptr, &a.model, out.data(), y.data()); break;
      default: barmatve_dense_update(nullptr, &a.model, out.data(), out2.data(), x.data(), y.data());
    }
    // Together with the clobber below, this makes the compiler treat the results as used, so the
    // stores are kept.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // 160000 for 4 entries per column and 1280000 for 32.
  state.counters["nnz"] = double(a.bp.nnz);
}

void BM_AxRows(benchmark::State &s) { run(s, 0); }
void BM_AxColumns(benchmark::State &s) { run(s, 1); }
void BM_Aty(benchmark::State &s) { run(s, 2); }
void BM_OneSweep(benchmark::State &s) { run(s, 3); }

// Arg is the number of entries per column, read by run as range(0).
BENCHMARK(BM_AxRows)->Arg(4)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AxColumns)->Arg(4)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Aty)->Arg(4)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneSweep)->Arg(4)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
