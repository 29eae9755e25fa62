// Ratio and speed of the word compressor on the text of the netlib models
// (decompressed with zlib), encoding and decoding.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "zelvo/runtime/compress.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Gives an empty result when the file cannot be opened. gzread returns 0 at the end and a negative
// value on an error, and either ends the loop with the bytes read so far.
Bytes read_gz(const std::string &path) {
  Bytes out;
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  unsigned char buf[1 << 16];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  gzclose(f);
  return out;
}

// Every model's decompressed bytes, in name order.
const std::vector<std::pair<std::string, Bytes>> &models() {
  // A local static is filled once, on the first call, and then shared by the benchmarks; each
  // calls models() before its timed loop, so reading and decompressing are not measured.
  static const std::vector<std::pair<std::string, Bytes>> all = [] {
    std::vector<std::pair<std::string, Bytes>> v;
    // With an error code a missing directory gives an empty range instead of an exception, and the
    // callers then skip.
    std::error_code ec;
    for (const auto &e :
         std::filesystem::directory_iterator(std::string(ZELVO_SHARED_DATA) + "/netlib", ec)) {
      std::string p = e.path().string();
      // The length test comes first, because size() - 7 would wrap around for a shorter path.
      if (p.size() > 7 && p.compare(p.size() - 7, 7, ".mps.gz") == 0)
        v.emplace_back(e.path().filename().string(), read_gz(p));
    }
    // Directory order is unspecified; sorting by name keeps the indices used by BM_ModelRatio
    // stable.
    std::sort(v.begin(), v.end());
    return v;
  }();
  return all;
}

// Blocks of at most 64 KiB, the size of the arrays the library packs.
constexpr size_t kBlock = 65536;

void BM_Encode(benchmark::State &state) {
  const auto &all = models();
  if (all.empty()) {
    state.SkipWithError("no netlib models found");
    return;
  }
  Bytes out(kBlock + 1);
  int64_t raw = 0, packed = 0;
  for (auto _ : state) {
    // Reset in every iteration, so the totals describe one pass and can be multiplied by the
    // iteration count below.
    raw = packed = 0;
    for (const auto &m : all) {
      const Bytes &in = m.second;
      for (size_t off = 0; off < in.size(); off += kBlock) {
        // Blocks never span two models, so a model's last block may be short: 150,000 bytes give
        // 65,536, 65,536 and 18,928.
        int64_t len = static_cast<int64_t>(std::min(kBlock, in.size() - off));
        int64_t a = 0;
        compress_encode(nullptr, len, in.data() + off, &a, out.data());
        benchmark::DoNotOptimize(a);
        raw += len;
        packed += a > len ? len : a;  // incompressible blocks are kept as they are
      }
    }
  }
  state.SetBytesProcessed(state.iterations() * raw);
  state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(raw);
  state.counters["MB"] = static_cast<double>(raw) / 1e6;
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State &state) {
  struct Packed {
    Bytes data;
    int64_t raw;
  };
  std::vector<Packed> blocks;
  int64_t raw = 0;
  for (const auto &m : models()) {
    const Bytes &in = m.second;
    for (size_t off = 0; off < in.size(); off += kBlock) {
      int64_t len = static_cast<int64_t>(std::min(kBlock, in.size() - off));
      Bytes out(static_cast<size_t>(len) + 1);
      int64_t a = 0;
      compress_encode(nullptr, len, in.data() + off, &a, out.data());
      // Blocks that did not shrink are left out of both the list and raw, so the reported speed
      // covers only bytes that are really decoded.
      if (a > len) continue;
      // The decoder is later given data.size() as the packed length, so the spare room has to go.
      out.resize(static_cast<size_t>(a));
      blocks.push_back({std::move(out), len});
      raw += len;
    }
  }
  if (blocks.empty()) {
    state.SkipWithError("nothing compressible");
    return;
  }
  // One buffer serves every block, since no raw length exceeds kBlock.
  Bytes dst(kBlock);
  for (auto _ : state) {
    for (const Packed &b : blocks) {
      int rc = compress_decode(static_cast<int64_t>(b.data.size()), b.data.data(), b.raw, dst.data());
      benchmark::DoNotOptimize(rc);
    }
  }
  state.SetBytesProcessed(state.iterations() * raw);
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

// Per-model ratio of the whole text as one block.
void BM_ModelRatio(benchmark::State &state) {
  const auto &all = models();
  size_t i = static_cast<size_t>(state.range(0));
  if (i >= all.size()) {
    state.SkipWithError("no such model");
    return;
  }
  const Bytes &in = all[i].second;
  Bytes out(in.size() + 1);
  int64_t a = 0;
  for (auto _ : state) {
    compress_encode(nullptr, static_cast<int64_t>(in.size()), in.data(), &a, out.data());
    benchmark::DoNotOptimize(a);
  }
  state.SetLabel(all[i].first);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
  state.counters["ratio"] =
      a > static_cast<int64_t>(in.size()) ? 1.0 : static_cast<double>(a) / static_cast<double>(in.size());
}
// DenseRange includes both ends: five runs, for the first five models by name.
BENCHMARK(BM_ModelRatio)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
