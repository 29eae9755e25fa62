// Algebraic model files against column-oriented ones on one generated model
// of 10^6 nonzeros: writing each form, reading each form back (each
// algebraic reader when present), and merely scanning the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "zelvo.h"

namespace {

// These sizes fix the work per iteration: 100000 columns of 10 entries each. The column generator
// needs kRows to be greater than kPerCol * 5, because it draws its first row modulo the
// difference.
constexpr int kRows = 50000;
constexpr int kCols = 100000;
constexpr int kPerCol = 10;  // 10^6 nonzeros

// One instance serves every benchmark, so a parameter set on env by one of them stays in force for
// the next unless it is put back.
struct Files {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  std::string lp_file, mps_file;
};

// The model, built once, and one file of each form for the readers.
Files &files() {
  // The lambda runs on the first call only. Callers fetch files() before their timing loop, which
  // keeps generating and writing the model out of the measured time.
  static Files f = [] {
    Files g;
    int status = 0;
    g.env = ZLVopenZELVO(&status);
    g.lp = ZLVcreateprob(g.env, &status, "generated");
    std::vector<double> obj(kCols), lb(kCols, 0), ub(kCols, 1e20), rhs(kRows), val;
    std::vector<char> sense(kRows);
    std::vector<ZLVNNZ> beg(kCols);
    std::vector<int> cnt(kCols, kPerCol), ind;
    uint64_t x = 0x9E3779B97F4A7C15ull;
    // A xorshift step: the comma operator applies the three shifts in turn and returns the last
    // value. The seed is fixed, so every run generates the same model; reordering the draws below
    // would change it.
    auto next = [&] { return x ^= x << 13, x ^= x >> 7, x ^= x << 17; };
    for (int j = 0; j < kCols; ++j) {
      beg[j] = static_cast<ZLVNNZ>(ind.size());
      // Costs are multiples of 1/8 from -100 to 149.875, which a double holds exactly.
      obj[j] = static_cast<double>(next() % 2000) / 8.0 - 100;
      if (j % 7 == 0) ub[j] = static_cast<double>(next() % 100 + 1);
      // The draw is at most 49949, so the last entry of a column, first + 45, is at most row 49994
      // and stays in range. The step of 5 keeps the rows within a column distinct.
      const int first = static_cast<int>(next() % (kRows - kPerCol * 5));
      for (int k = 0; k < kPerCol; ++k) {
        ind.push_back(first + k * 5);
        // The added 0.001 keeps each value between 0.001 and 100, so no entry is zero and the
        // count stays at 10^6.
        val.push_back(static_cast<double>(next() % 100000) / 1000.0 + 0.001);
      }
    }
    for (int i = 0; i < kRows; ++i) {
      rhs[i] = static_cast<double>(next() % 1000);
      sense[i] = "LGE"[i % 3];
    }
    std::vector<std::string> cn(kCols), rn(kRows);
    std::vector<char *> cp(kCols), rp(kRows);
    // cp holds pointers into the strings of cn, so cn must stay alive and unresized until the copy
    // call is done.
    for (int j = 0; j < kCols; ++j) cn[j] = "col" + std::to_string(j), cp[j] = cn[j].data();
    for (int i = 0; i < kRows; ++i) rn[i] = "row" + std::to_string(i), rp[i] = rn[i].data();
    ZLVcopylpwnames(g.env, g.lp, kCols, kRows, 1, obj.data(), rhs.data(), sense.data(), beg.data(),
                    cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), nullptr, cp.data(),
                    rp.data());
    // The process id keeps two runs at the same time from writing over each other's files.
    const std::string stem = "/tmp/lpfile_bench_" + std::to_string(getpid());
    g.lp_file = stem + ".lp";
    g.mps_file = stem + ".mps";
    ZLVwriteprob(g.env, g.lp, g.lp_file.c_str(), nullptr);
    ZLVwriteprob(g.env, g.lp, g.mps_file.c_str(), nullptr);
    return g;
  }();
  return f;
}

int64_t file_size(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return 0;
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::fclose(f);
  return n;
}

void write_file(benchmark::State &state, const char *type) {
  Files &f = files();
  const std::string out = f.lp_file + ".out";
  for (auto _ : state) {
    if (ZLVwriteprob(f.env, f.lp, out.c_str(), type) != 0) {
      state.SkipWithError("write failed");
      break;
    }
  }
  // The size is taken after the loop, while the last written file still exists; the remove must
  // come after it.
  state.SetBytesProcessed(state.iterations() * file_size(out));
  std::remove(out.c_str());
}

void BM_WriteLp(benchmark::State &state) { write_file(state, "LP"); }
BENCHMARK(BM_WriteLp)->Unit(benchmark::kMillisecond);

void BM_WriteMps(benchmark::State &state) { write_file(state, "MPS"); }
BENCHMARK(BM_WriteMps)->Unit(benchmark::kMillisecond);

// Reads one file into a fresh problem; the argument chooses the algebraic
// reader (0 the default, 1 the grammar-based one).
void read_file(benchmark::State &state, const std::string &path, int grammar) {
  Files &f = files();
  ZLVsetintparam(f.env, 1152, grammar);
  int status = 0;
  ZLVLPptr p = ZLVcreateprob(f.env, &status, "read");
  for (auto _ : state) {
    status = ZLVreadcopyprob(f.env, p, path.c_str(), nullptr);
    if (status != 0) {
      state.SkipWithError("read failed");
      break;
    }
  }
  ZLVfreeprob(f.env, &p);
  // Puts the reader choice back to 0, since the environment is shared with later benchmarks.
  ZLVsetintparam(f.env, 1152, 0);
  state.SetBytesProcessed(state.iterations() * file_size(path));
}

void BM_ReadLp(benchmark::State &state) {
  read_file(state, files().lp_file, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_ReadLp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadMps(benchmark::State &state) { read_file(state, files().mps_file, 0); }
BENCHMARK(BM_ReadMps)->Unit(benchmark::kMillisecond);

// The floor under any reader: reading the bytes and finding the lines.
void scan_file(benchmark::State &state, const std::string &path) {
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
      state.SkipWithError("no file");
      break;
    }
    int64_t lines = 0;
    // Only newline bytes are counted, so a line split across two 64 KB chunks counts once. After a
    // hit p steps past it; at the end of the chunk the length is 0 and memchr returns null.
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;)
      for (const char *p = buffer.data(), *end = p + n;
           (p = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr;
           ++p)
        ++lines;
    std::fclose(f);
    // Keeps the compiler from dropping the count, which nothing else uses.
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * file_size(path));
}

void BM_ScanLpBytes(benchmark::State &state) { scan_file(state, files().lp_file); }
BENCHMARK(BM_ScanLpBytes)->Unit(benchmark::kMillisecond);

void BM_ScanMpsBytes(benchmark::State &state) { scan_file(state, files().mps_file); }
BENCHMARK(BM_ScanMpsBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(files().lp_file.c_str());
  std::remove(files().mps_file.c_str());
  return 0;
}
