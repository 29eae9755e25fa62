// Building a model of 10^5 rows one row at a time (through the change cache
// and the in-place path) against loading the same model whole.
#include <benchmark/benchmark.h>

#include <vector>

#include "zelvo.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"

namespace {

// Times two routes to the same matrix, both fed from one Data object that holds it row-wise and
// column-wise. Data is generated on the first call of data(), before a timed loop starts. Both
// loops also time creating, synchronising and freeing the problem, so their figures compare
// directly.
constexpr int kRows = 100000;
constexpr int kCols = 50000;

// Row i: 1.0 x_{i mod n} + 2.0 x_{i+1 mod n} - 1.0 x_{i + n/2 mod n} <= 10.
struct Data {
  std::vector<double> obj, lb, ub, rhs;
  std::vector<char> sense;
  std::vector<int> rind;       // row-wise column indices
  std::vector<double> rval;
  std::vector<ZLVNNZ> cbeg;    // column-wise copy
  std::vector<int> ccnt, cind;
  std::vector<double> cval;
  Data() : obj(kCols, 1.0), lb(kCols, 0.0), ub(kCols, 1e20), rhs(kRows, 10.0), sense(kRows, 'L') {
    std::vector<std::vector<std::pair<int, double>>> cols(kCols);
    for (int i = 0; i < kRows; ++i) {
      int j0 = i % kCols;
      // The three columns are distinct, so no row has a duplicate entry. Row 49999 wraps to
      // columns 49999, 0 and 24999, and row 50000 repeats the pattern of row 0.
      int js[3] = {j0, (j0 + 1) % kCols, (j0 + kCols / 2) % kCols};
      double vs[3] = {1.0, 2.0, -1.0};
      for (int t = 0; t < 3; ++t) {
        rind.push_back(js[t]);
        rval.push_back(vs[t]);
        // Rows are visited in ascending order, so each column's list is sorted by row without a
        // sort.
        cols[js[t]].push_back({i, vs[t]});
      }
    }
    for (int j = 0; j < kCols; ++j) {
      // Taken before the column's entries are appended. Each column has 6 entries, so the starts
      // run 0, 6, 12; ccnt gives the lengths, and there is no closing start.
      cbeg.push_back(static_cast<ZLVNNZ>(cind.size()));
      ccnt.push_back(static_cast<int>(cols[j].size()));
      for (auto [i, v] : cols[j]) {
        cind.push_back(i);
        cval.push_back(v);
      }
    }
  }
};

const Data &data() {
  static Data d;
  return d;
}

struct Env {
  ZLVENVptr env = nullptr;
  Env() {
    int status = 0;
    env = ZLVopenZELVO(&status);
  }
  ~Env() { ZLVcloseZELVO(&env); }
};

void BM_BuildRowByRow(benchmark::State &state) {
  const Data &d = data();
  Env e;
  for (auto _ : state) {
    int st = 0;
    ZLVLP *lp = load_createprob(e.env, &st, "rows");
    ZLVnewcols(e.env, lp, kCols, d.obj.data(), d.lb.data(), d.ub.data(), nullptr, nullptr);
    for (int i = 0; i < kRows; ++i) {
      ZLVNNZ beg = 0;
      // Passes one row as a slice of the row-wise arrays: row 2 uses entries 6 to 8, and beg is
      // relative to that slice.
      ZLVaddrows(e.env, lp, 0, 1, 3, &d.rhs[i], &d.sense[i], &beg, &d.rind[3 * i], &d.rval[3 * i],
                 nullptr, nullptr);
    }
    // Merges rows still waiting in the change cache, so that their cost is timed and lpdata is
    // complete when read below.
    cache_sync_lp(e.env, lp);
    benchmark::DoNotOptimize(lp->lpdata->matcnt[0]);
    load_freeprob(e.env, &lp);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BuildRowByRow)->Unit(benchmark::kMillisecond);

void BM_LoadWhole(benchmark::State &state) {
  const Data &d = data();
  Env e;
  for (auto _ : state) {
    int st = 0;
    ZLVLP *lp = load_createprob(e.env, &st, "whole");
    ZLVcopylp(e.env, lp, kCols, kRows, 1, d.obj.data(), d.rhs.data(), d.sense.data(),
              d.cbeg.data(), d.ccnt.data(), d.cind.data(), d.cval.data(), d.lb.data(),
              d.ub.data(), nullptr);
    cache_sync_lp(e.env, lp);
    benchmark::DoNotOptimize(lp->lpdata->matcnt[0]);
    load_freeprob(e.env, &lp);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_LoadWhole)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
