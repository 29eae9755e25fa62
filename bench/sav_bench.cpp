// Binary model files beside MPS: writing and reading a generated LP with
// 10^7 matrix entries as .sav, .sav.gz, .sav.bz2 and .mps. Counters: the
// file's size in MB and the process's peak resident memory in MB after the
// step (run one format per process, with --benchmark_filter, for a peak of
// that format alone).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

constexpr int kCols = 1000000;
constexpr int kRows = 100000;
constexpr int kPerCol = 10;

ZLVLPptr generated(ZLVENVptr env) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "gen");
  std::vector<double> obj(kCols), lb(kCols, 0.0), ub(kCols), rhs(kRows, 1.0);
  std::vector<char> sense(kRows, 'L');
  std::vector<ZLVNNZ> beg(kCols);
  std::vector<int> cnt(kCols, kPerCol), ind(size_t(kCols) * kPerCol);
  std::vector<double> val(ind.size());
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int j = 0; j < kCols; ++j) {
    beg[j] = ZLVNNZ(j) * kPerCol;
    obj[j] = double(j % 97) - 40.0;
    ub[j] = 1.0 + (j % 13);
    for (int k = 0; k < kPerCol; ++k) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      // Rows of a column in increasing order, one per tenth of the rows.
      ind[beg[j] + k] = k * (kRows / kPerCol) + int(x % (kRows / kPerCol));
      val[beg[j] + k] = double(x % 1000) / 64.0 + 0.5;
    }
  }
  ZLVcopylp(env, lp, kCols, kRows, 1, obj.data(), rhs.data(), sense.data(), beg.data(),
            cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), nullptr);
  return lp;
}

double peak_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

double size_mb(const std::string &path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? double(st.st_size) / 1e6 : 0.0;
}

void write_read(benchmark::State &state, const char *ext, bool reading) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVLPptr lp = generated(env);
  const std::string path = "/tmp/sav_bench" + std::string(ext);
  if (reading) ZLVwriteprob(env, lp, path.c_str(), nullptr);
  for (auto _ : state) {
    if (reading) {
      ZLVLPptr back = ZLVcreateprob(env, &status, "back");
      if (ZLVreadcopyprob(env, back, path.c_str(), nullptr) != 0) state.SkipWithError("read");
      ZLVfreeprob(env, &back);
    } else if (ZLVwriteprob(env, lp, path.c_str(), nullptr) != 0) {
      state.SkipWithError("write");
    }
  }
  state.counters["size_MB"] = size_mb(path);
  state.counters["peak_MB"] = peak_mb();
  std::remove(path.c_str());
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

#define FORMAT(name, ext)                                                          \
  void BM_Write_##name(benchmark::State &s) { write_read(s, ext, false); }         \
  void BM_Read_##name(benchmark::State &s) { write_read(s, ext, true); }           \
  BENCHMARK(BM_Write_##name)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime(); \
  BENCHMARK(BM_Read_##name)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
FORMAT(Sav, ".sav")
FORMAT(SavGz, ".sav.gz")
FORMAT(SavBz2, ".sav.bz2")
FORMAT(Mps, ".mps")
#undef FORMAT

}  // namespace

BENCHMARK_MAIN();
