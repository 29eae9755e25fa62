// Containers against the standard library. Each *Vs* benchmark runs both
// sides on the same data in every iteration and reports the ratio of their
// times (zelvo_over_std below 1: zelvo is faster).
//   BM_SortVsStd/n:        sort_dbl_int_asc (key + payload) against std::sort
//                          of (key, payload) pairs; n = 499 and 500 sit on
//                          either side of the Shell/heap-sort switch.
//   BM_HashVsStd/n:        n inserts then n lookups of int keys, HashTable
//                          against std::unordered_map<int, int>.
//   BM_NameSetVsStd/n:     n names added to a name set with a lookup table,
//                          then every name found, against
//                          std::unordered_map<std::string, int>.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/hash32.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvallocator.h"

namespace {

using Clock = std::chrono::steady_clock;

double ns_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

// Both times are totals over the whole run, so they are divided by iterations times n: 1,000,000
// ns over 10 iterations of n = 500 gives 200 ns per item. The ratio is 0.0 when no standard time
// was measured, which avoids a division by zero.
void report(benchmark::State &state, double zelvo_ns, double std_ns, int64_t n) {
  double per = static_cast<double>(state.iterations()) * static_cast<double>(n);
  state.counters["zelvo_ns_per_item"] = zelvo_ns / per;
  state.counters["std_ns_per_item"] = std_ns / per;
  state.counters["zelvo_over_std"] = std_ns > 0 ? zelvo_ns / std_ns : 0.0;
}

void BM_SortVsStd(benchmark::State &state) {
  const int64_t n = state.range(0);
  std::mt19937_64 rng(7);
  std::vector<double> keys(n);
  // The seed is fixed, so each run sorts the same keys, from 0 to 142857. They come from 1,000,000
  // possible values, so the large sizes contain ties.
  for (auto &k : keys) k = static_cast<double>(rng() % 1000000) / 7.0;
  std::vector<double> k(n);
  std::vector<int32_t> p(n);
  std::vector<std::pair<double, int32_t>> pairs(n);
  DetClock clk{};
  double zn = 0, sn = 0;
  for (auto _ : state) {
    // Both sorts work in place, so the unsorted data is restored here; otherwise the second
    // iteration would time sorted input. The copy lies outside both timed spans and shows up only
    // in the library's own time column, not in the counters.
    for (int64_t i = 0; i < n; ++i) k[i] = keys[i], p[i] = int32_t(i), pairs[i] = {keys[i], int32_t(i)};
    auto t0 = Clock::now();
    sort_dbl_int_asc(n, k.data(), p.data(), &clk);
    zn += ns_since(t0);
    t0 = Clock::now();
    // Only the key is compared, so payloads of equal keys may end up in any order.
    std::sort(pairs.begin(), pairs.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    sn += ns_since(t0);
    benchmark::DoNotOptimize(p.data());
    benchmark::DoNotOptimize(pairs.data());
  }
  report(state, zn, sn, n);
}

// Multiplies as unsigned, so the product wraps modulo 2^32 and negative keys are fine. The result
// lies in 0..buckets-1, and buckets must be positive. Key 2 with 10 buckets: 5308871522 wraps to
// 1013904226, which gives bucket 6.
int32_t int_hash(void *, const void *key, int32_t buckets) {
  uint32_t x = static_cast<uint32_t>(*static_cast<const int32_t *>(key)) * 2654435761u;
  return static_cast<int32_t>(x % static_cast<uint32_t>(buckets));
}
int32_t int_equal(void *, const void *a, const void *b) {
  return *static_cast<const int32_t *>(a) == *static_cast<const int32_t *>(b);
}

void BM_HashVsStd(benchmark::State &state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  std::mt19937 rng(3);
  std::vector<int32_t> keys(n);
  // The cast spreads the keys over the whole int32_t range, negatives included; repeats are
  // possible at large n.
  for (auto &k : keys) k = static_cast<int32_t>(rng());
  double zn = 0, sn = 0;
  int64_t sink = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    int st = 0;
    // Creating and freeing the table belong to the timed span, as do construction and destruction
    // of the map on the other side.
    HashTable *t = hash_create(zlvallocator_default, nullptr, int_hash, int_equal, 0, 2, &st);
    for (int32_t i = 0; i < n; ++i) hash_insert_int(zlvallocator_default, t, keys[i], i);
    for (int32_t i = 0; i < n; ++i) sink += hash_find_int(t, keys[i]);
    hash_free(zlvallocator_default, &t);
    zn += ns_since(t0);
    t0 = Clock::now();
    {
      // The enclosing block destroys the map before the clock is read, to match hash_free above.
      std::unordered_map<int32_t, int32_t> m;
      for (int32_t i = 0; i < n; ++i) m.emplace(keys[i], i);
      // The iterator needs no check against end() because each key was inserted by the loop
      // before.
      for (int32_t i = 0; i < n; ++i) sink += m.find(keys[i])->second;
    }
    sn += ns_since(t0);
  }
  benchmark::DoNotOptimize(sink);
  report(state, zn, sn, n);
}

void BM_NameSetVsStd(benchmark::State &state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  std::vector<std::string> names(n);
  // The names are distinct: 1000003 is prime and exceeds n, so the products leave different
  // remainders. For i = 127, 1005713 leaves 5710 and the name is row_5710. The product fits an int
  // up to i = 271181, which a larger Arg would have to respect.
  for (int32_t i = 0; i < n; ++i) names[i] = "row_" + std::to_string(i * 7919 % 1000003);
  std::vector<const char *> ptrs(n);
  // The pointers refer into names, which must not be changed or resized from here on.
  for (int32_t i = 0; i < n; ++i) ptrs[i] = names[i].c_str();
  double zn = 0, sn = 0;
  int64_t sink = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    int st = 0;
    NameSet *s = nameset_create(zlvallocator_default, 0, 0, 'c', 1, &st);
    for (int32_t i = 0; i < n; ++i) nameset_add(zlvallocator_default, s, 1, &ptrs[i]);
    for (int32_t i = 0; i < n; ++i) sink += nameset_find(s, ptrs[i]);
    nameset_free(zlvallocator_default, &s);
    zn += ns_since(t0);
    t0 = Clock::now();
    {
      std::unordered_map<std::string, int> m;
      // The map's key is a std::string, so building one from the pointer is part of the standard
      // side's time, both here and in each find below.
      for (int32_t i = 0; i < n; ++i) m.emplace(ptrs[i], i);
      for (int32_t i = 0; i < n; ++i) sink += m.find(ptrs[i])->second;
    }
    sn += ns_since(t0);
  }
  benchmark::DoNotOptimize(sink);
  report(state, zn, sn, n);
}

}  // namespace

BENCHMARK(BM_SortVsStd)->Arg(100)->Arg(499)->Arg(500)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_HashVsStd)->Arg(1000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_NameSetVsStd)->Arg(1000)->Arg(100000);
BENCHMARK_MAIN();
