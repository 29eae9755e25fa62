// Text conversion of the file readers and writers: numbers read from
// fields and numbers written in the LP number format; whole model reads
// of the largest shared models and of a generated file with 10^6 matrix
// entries, in MB/s of uncompressed text, beside the floor of merely
// decompressing and scanning the same bytes (counter "floor_MB/s") and the
// ratio of the two times (counter "ratio").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/fileio/lptext.h"
#include "zelvo/fileio/mpsutil.h"
#include "zelvo/runtime/zlvio.h"

namespace {

// The start value is fixed, so each run parses the same 4096 texts.
std::vector<std::string> number_texts() {
  std::vector<std::string> v;
  uint64_t x = 0x9E3779B97F4A7C15ull;
  char text[64];
  for (int k = 0; k < 4096; ++k) {
    // An xorshift step; the three shifts must run in this order to give the same sequence. A
    // nonzero state stays nonzero.
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    // Values run from -100000 to about 185714, so both signs occur.
    const double d = static_cast<double>(x % 2000000) / 7.0 - 1e5;
    // Alternates long and exponent forms to exercise both: -100000 is written as -100000 for odd k
    // and as -1.000000e+05 for even k.
    std::snprintf(text, sizeof text, k % 2 ? "%.17g" : "%.6e", d);
    v.push_back(text);
  }
  return v;
}

// One iteration parses the whole set of texts, so the item rate counts single numbers. The
// character table is built once before the loop and is not timed.
void BM_ReadNumber(benchmark::State &state) {
  int status = 0;
  ZLVENVptr h = ZLVopenZELVO(&status);
  ZLVENV *env = api_inner_env(h);
  unsigned char table[256];
  mpsutil_init_class_table(table);
  const auto texts = number_texts();
  for (auto _ : state) {
    double sum = 0;
    for (const auto &t : texts) {
      double v = 0;
      mpsutil_read_number(env, t.c_str(), table, 1, &v);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
  ZLVcloseZELVO(&h);
}
BENCHMARK(BM_ReadNumber);

void BM_FormatLpNumber(benchmark::State &state) {
  std::vector<double> values;
  // Mixes magnitudes: k = 1 gives about 0.0609, while k = 3 gives about 1.83e12, since multiples
  // of 3 are scaled by 1e9 and the others by 1e-4.
  for (int k = 0; k < 4096; ++k) values.push_back((k * 7919 % 100003) / 13.0 * (k % 3 ? 1e-4 : 1e9));
  char text[64];
  for (auto _ : state) {
    int64_t total = 0;
    int s = 0;
    for (double v : values) total += lpwrite_format_number(nullptr, text, 0, &s, v);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_FormatLpNumber);

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Decompresses the file and looks at every byte once (counting lines):
// the uncompressed size, or 0 when it cannot be read.
uint64_t scan_file(ZLVENV *env, const char *path) {
  ZLVFILE *s = nullptr;
  if (zlvio_open_stream(env->allocator, nullptr, path, nullptr, nullptr, nullptr, nullptr, "rb",
                        nullptr, 0, nullptr, "no_encoding", ZLVIO_COMPRESS_DETECT, &s) != 0)
    return 0;
  // Static storage keeps the 64 KiB off the stack, but two threads must not run this function at
  // once.
  static char buf[1 << 16];
  uint64_t bytes = 0, lines = 0;
  size_t n = 0;
  while ((n = zlvio_read(buf, 1, sizeof buf, s)) > 0) {
    bytes += n;
    // Each search resumes one byte after the newline found. For the four bytes a, newline, b,
    // newline it stops at offsets 1 and 3, then searches zero bytes from offset 4 and ends with
    // two lines.
    for (const char *p = buf, *e = buf + n; (p = static_cast<const char *>(std::memchr(p, '\n', e - p))) != nullptr; ++p)
      ++lines;
  }
  benchmark::DoNotOptimize(lines);
  zlvio_close_stream(env->allocator, 0, &s);
  return bytes;
}

void BM_ReadModel(benchmark::State &state, std::string path) {
  int status = 0;
  ZLVENVptr h = ZLVopenZELVO(&status);
  ZLVENV *env = api_inner_env(h);
  ZLVsetintparam(h, 1117, 0);
  // The floor is the fastest of three scans, because the first may also pay for bringing the file
  // into the page cache. The huge start value makes the first scan replace it.
  double floor = 1e300;
  uint64_t bytes = 0;
  for (int k = 0; k < 3; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    bytes = scan_file(env, path.c_str());
    floor = std::min(floor, seconds_since(t0));
  }
  // A size of 0 means the open failed or there was no text; stopping here also keeps a zero size
  // out of the rates below.
  if (bytes == 0) {
    state.SkipWithError("file cannot be read");
    ZLVcloseZELVO(&h);
    return;
  }
  double total = 0;
  for (auto _ : state) {
    ZLVLPptr lp = ZLVcreateprob(h, &status, "bench");
    // The clock covers only the read, so total and the ratio leave out creating and freeing the
    // problem. The library's own time, which the byte rate uses, includes both.
    const auto t0 = std::chrono::steady_clock::now();
    if (ZLVreadcopyprob(h, lp, path.c_str(), "MPS") != 0) state.SkipWithError("read failed");
    total += seconds_since(t0);
    ZLVfreeprob(h, &lp);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  state.counters["floor_MB/s"] = static_cast<double>(bytes) / floor / 1e6;
  // Mean read time over the floor: 0.5 s in total over 10 iterations with a floor of 0.02 s gives
  // 2.5.
  state.counters["ratio"] = total / static_cast<double>(state.iterations()) / floor;
  ZLVcloseZELVO(&h);
}

// A free-format file with 100,000 columns of 10 entries over 50,000 rows.
std::string generated_file() {
  const std::string path = "/tmp/zelvo_fileio_bench_1e6.mps";
  FILE *f = std::fopen(path.c_str(), "w");
  // The path is returned even when the file cannot be opened; BM_ReadModel then skips if scan_file
  // cannot read it.
  if (f == nullptr) return path;
  const int rows = 50000, cols = 100000;
  std::fprintf(f, "NAME          GEN1E6\nROWS\n N  obj\n");
  for (int i = 0; i < rows; ++i) std::fprintf(f, " %c  r%d\n", "LGE"[i % 3], i);
  std::fprintf(f, "COLUMNS\n");
  for (int j = 0; j < cols; ++j) {
    // The objective entry, from 1 to 13, comes on top of the 10 row entries.
    std::fprintf(f, "    x%d  obj  %.6g\n", j, 1.0 + j % 97 / 8.0);
    // The offsets k * 5003 run from 0 to 45027, below the 50,000 rows, so the ten rows of a column
    // differ and no entry is repeated. The values are at least 0.125, so none is zero.
    for (int k = 0; k < 10; ++k)
      std::fprintf(f, "    x%d  r%d  %.10g\n", j, (j * 7 + k * 5003) % rows,
                   (k + 1) * 0.125 + (j % 1013) * 1e-4);
  }
  std::fprintf(f, "RHS\n");
  for (int i = 0; i < rows; ++i) std::fprintf(f, "    rhs  r%d  %d\n", i, i % 17 + 1);
  std::fprintf(f, "BOUNDS\n");
  // Every third column gets an upper bound from 1 to 11; the others keep the format's default
  // bounds.
  for (int j = 0; j < cols; j += 3) std::fprintf(f, " UP bnd  x%d  %d\n", j, j % 11 + 1);
  std::fprintf(f, "ENDATA\n");
  std::fclose(f);
  return path;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string data = ZELVO_SHARED_DATA;
  for (const char *name : {"netlib/degen3", "netlib/nesm", "miplib3/mod010", "netlib/fit1d",
                           "netlib/czprob"}) {
    const std::string path = data + "/" + name + ".mps.gz";
    benchmark::RegisterBenchmark((std::string("BM_ReadModel/") + name).c_str(), BM_ReadModel, path)
        ->Unit(benchmark::kMillisecond);
  }
  // The file is written here, during registration, even if a filter later leaves this benchmark
  // out. It has to exist until the benchmarks have run, so it is removed only after them.
  benchmark::RegisterBenchmark("BM_ReadModel/generated_1e6_nonzeros", BM_ReadModel,
                               generated_file())
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove("/tmp/zelvo_fileio_bench_1e6.mps");
  return 0;
}
