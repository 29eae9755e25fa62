// Text conversion of the file readers and writers: numbers read from
// fields and numbers written in the LP number format.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/fileio/lptext.h"
#include "zelvo/fileio/mpsutil.h"

namespace {

std::vector<std::string> number_texts() {
  std::vector<std::string> v;
  uint64_t x = 0x9E3779B97F4A7C15ull;
  char text[64];
  for (int k = 0; k < 4096; ++k) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    const double d = static_cast<double>(x % 2000000) / 7.0 - 1e5;
    std::snprintf(text, sizeof text, k % 2 ? "%.17g" : "%.6e", d);
    v.push_back(text);
  }
  return v;
}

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

}  // namespace

BENCHMARK_MAIN();
