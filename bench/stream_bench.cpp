// Stream read throughput (plain, gzip, bzip2) beside the floor: the same
// bytes read with fread, zlib's gzread or libbz2's BZ2_bzRead directly.
// Each stream benchmark reports MB/s of decompressed text and its time as a
// ratio of the floor's ("ratio_vs_floor", 1.0 = as fast as the floor).
#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kChunk = 65536;

enum Kind { PLAIN = 0, GZIP = 1, BZIP2 = 2 };
const char *const kNames[] = {"plain", "gzip", "bzip2"};

// Test files: the afiro model repeated to about 16 MB, plain and compressed.
struct Files {
  fs::path dir;
  std::string path[3];
  size_t bytes = 0;
  Files() {
    std::string model;
    gzFile in = gzopen(ZELVO_SHARED_DATA "/netlib/afiro.mps.gz", "rb");
    if (in != nullptr) {
      char buf[kChunk];
      int n;
      while ((n = gzread(in, buf, sizeof buf)) > 0) model.append(buf, n);
      gzclose(in);
    }
    if (model.empty()) model = "NAME fallback\nROWS\n N COST\nENDATA\n";
    std::string text;
    while (text.size() < (16u << 20)) text += model;
    bytes = text.size();
    char tmpl[] = "/tmp/zelvo_stream_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    path[PLAIN] = (dir / "model.mps").string();
    path[GZIP] = (dir / "model.mps.gz").string();
    path[BZIP2] = (dir / "model.mps.bz2").string();
    std::ofstream(path[PLAIN], std::ios::binary) << text;
    gzFile gz = gzopen(path[GZIP].c_str(), "wb6");
    gzwrite(gz, text.data(), static_cast<unsigned>(text.size()));
    gzclose(gz);
    BZFILE *bz = BZ2_bzopen(path[BZIP2].c_str(), "wb9");
    BZ2_bzwrite(bz, text.data(), static_cast<int>(text.size()));
    BZ2_bzclose(bz);
  }
  ~Files() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Files &files() {
  static Files f;
  return f;
}

// The floor: read the whole file with the underlying library; returns bytes.
size_t read_floor(Kind k, std::vector<char> &buf) {
  size_t total = 0;
  const std::string &p = files().path[k];
  if (k == PLAIN) {
    FILE *f = fopen(p.c_str(), "rb");
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), f)) > 0) total += n;
    fclose(f);
  } else if (k == GZIP) {
    gzFile gz = gzopen(p.c_str(), "rb");
    int n;
    while ((n = gzread(gz, buf.data(), static_cast<unsigned>(buf.size()))) > 0) total += n;
    gzclose(gz);
  } else {
    BZFILE *bz = BZ2_bzopen(p.c_str(), "rb");
    int n;
    while ((n = BZ2_bzread(bz, buf.data(), static_cast<int>(buf.size()))) > 0) total += n;
    BZ2_bzclose(bz);
  }
  return total;
}

// Seconds per whole-file read of the floor (best of five).
double floor_seconds(Kind k) {
  static std::map<int, double> cache;
  auto it = cache.find(k);
  if (it != cache.end()) return it->second;
  std::vector<char> buf(kChunk);
  double best = 1e100;
  for (int i = 0; i < 5; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(read_floor(k, buf));
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < best) best = s;
  }
  cache[k] = best;
  return best;
}

ZLVFILE *open(Kind k) {
  ZLVFILE *s = nullptr;
  zlvio_open_stream(zlvallocator_default, nullptr, files().path[k].c_str(), nullptr, nullptr,
                    nullptr, nullptr, "r", nullptr, 0, nullptr, "no_encoding",
                    ZLVIO_COMPRESS_DETECT, &s);
  return s;
}

void report(benchmark::State &state, Kind k, double seconds, int64_t reads) {
  state.SetBytesProcessed(static_cast<int64_t>(files().bytes) * reads);
  state.counters["ratio_vs_floor"] = seconds / reads / floor_seconds(k);
  state.SetLabel(kNames[k]);
}

void BM_Floor(benchmark::State &state) {
  const Kind k = static_cast<Kind>(state.range(0));
  files();  // make the files outside the timing
  std::vector<char> buf(kChunk);
  for (auto _ : state) benchmark::DoNotOptimize(read_floor(k, buf));
  state.SetBytesProcessed(static_cast<int64_t>(files().bytes) * state.iterations());
  state.SetLabel(kNames[k]);
}

// Byte reads in 64 KiB pieces (the binary model readers' pattern).
void BM_StreamRead(benchmark::State &state) {
  const Kind k = static_cast<Kind>(state.range(0));
  floor_seconds(k);  // make the files and time the floor outside the timing
  std::vector<char> buf(kChunk);
  double seconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    ZLVFILE *s = open(k);
    size_t total = 0, n;
    while ((n = zlvio_read(buf.data(), 1, buf.size(), s)) > 0) total += n;
    zlvio_close_stream(zlvallocator_default, 0, &s);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (total != files().bytes) state.SkipWithError("short read");
  }
  report(state, k, seconds, state.iterations());
}

// Line reads (the text model readers' pattern).
void BM_StreamLines(benchmark::State &state) {
  const Kind k = static_cast<Kind>(state.range(0));
  floor_seconds(k);
  char line[8192];
  double seconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    ZLVFILE *s = open(k);
    size_t total = 0;
    int64_t len = 0;
    while (zlvio_gets_plain(line, sizeof line, &len, s) == 0 && len > 0) total += len;
    zlvio_close_stream(zlvallocator_default, 0, &s);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (total != files().bytes) state.SkipWithError("short read");
  }
  report(state, k, seconds, state.iterations());
}

BENCHMARK(BM_Floor)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamLines)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
