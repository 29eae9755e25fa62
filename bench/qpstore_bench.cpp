// The quadratic objective's storage: the exact symmetry test on a banded
// symmetric Q of 10^7 stored entries, and reading an MPS file whose QMATRIX
// section holds 10^7 entries (the file is written once per process).
// Counters: entries per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "benchenv.h"
#include "zelvo.h"
#include "zelvo/qp/qpfactor.h"

namespace {

constexpr int kCols = 1000000;
constexpr int kHalfBand = 4;  // 2 * 4 + 1 entries per inner column, about 9e6 in all

// Columns of a banded symmetric matrix with entries 1 + (i + j) % 7.
struct Banded {
  std::vector<int64_t> beg;
  std::vector<int32_t> cnt, ind;
  std::vector<double> val;
  explicit Banded(int n, int half) : beg(n), cnt(n) {
    for (int j = 0; j < n; ++j) {
      beg[j] = int64_t(ind.size());
      for (int i = std::max(0, j - half); i <= std::min(n - 1, j + half); ++i) {
        ind.push_back(i);
        val.push_back(1.0 + (i + j) % 7);
      }
      cnt[j] = int32_t(ind.size() - beg[j]);
    }
  }
};

void BM_SymmetryTest(benchmark::State &state) {
  Env e;
  // About 10^7 entries: half-band 4 over 1.1e6 columns.
  const Banded q(1111112, kHalfBand);
  for (auto _ : state) {
    const int s = qpfactor_symcheck(e.env, q.beg.data(), q.cnt.data(), q.ind.data(), q.val.data(),
                                    int64_t(q.ind.size()), int32_t(q.beg.size()));
    if (s != 0) state.SkipWithError("not symmetric");
  }
  state.counters["entries"] = double(q.ind.size());
  state.counters["entries/s"] =
      benchmark::Counter(double(q.ind.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SymmetryTest)->Unit(benchmark::kMillisecond);

// A model of kCols columns, one row, and a QMATRIX of 10^7 entries (both
// triangles of a banded Q).
std::string qmatrix_file() {
  static std::string path;
  if (!path.empty()) return path;
  path = "/tmp/zlvqpbench_" + std::to_string(getpid()) + ".mps";
  FILE *f = std::fopen(path.c_str(), "w");
  std::fprintf(f, "NAME big\nROWS\n N obj\n G r\nCOLUMNS\n");
  for (int j = 0; j < kCols; ++j) std::fprintf(f, "    x%d r 1\n", j);
  std::fprintf(f, "RHS\n    rhs r 1\nQMATRIX\n");
  const Banded q(kCols, 5);  // 11 entries per inner column: 1.1e7
  for (int j = 0; j < kCols; ++j)
    for (int64_t p = q.beg[j]; p < q.beg[j] + q.cnt[j]; ++p)
      std::fprintf(f, "    x%d x%d %g\n", j, q.ind[p], q.val[p]);
  std::fprintf(f, "ENDATA\n");
  std::fclose(f);
  return path;
}

void BM_ReadQmatrix(benchmark::State &state) {
  Env e;
  const std::string file = qmatrix_file();
  ZLVsetintparam(e.handle, ZLV_PARAM_SCRIND, 0);
  int64_t nz = 0;
  for (auto _ : state) {
    int status = 0;
    ZLVLPptr lp = ZLVcreateprob(e.handle, &status, "q");
    status = ZLVreadcopyprob(e.handle, lp, file.c_str(), "MPS");
    if (status != 0) state.SkipWithError("read failed");
    nz = ZLVLgetnumqpnz(e.handle, lp);
    ZLVfreeprob(e.handle, &lp);
  }
  state.counters["entries"] = double(nz);
  state.counters["entries/s"] =
      benchmark::Counter(double(nz), benchmark::Counter::kIsIterationInvariantRate);
  std::remove(file.c_str());
}
BENCHMARK(BM_ReadQmatrix)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
