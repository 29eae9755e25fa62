// Clique and implication tables at scale: filling a clique table with
// about 10^6 literals and compacting it (with a quarter of the columns
// fixed), growth of a table of pair conflicts, and implication additions
// with the key index.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "benchenv.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipimpl.h"

namespace {

// A linear congruential step that wraps modulo 2^64. The low bits of such a generator repeat with
// short periods, so only the top 31 are returned, and every result fits an int32_t without turning
// negative.
uint32_t next(uint64_t &s) {
  s = s * 6364136223846793005ULL + 1442695040888963407ULL;
  return uint32_t(s >> 33);
}

// Cliques of 2 to 20 literals over ncols columns until total literals.
void fill(ZLVENV *env, CliqueTable *t, int32_t ncols, int64_t total, uint64_t seed) {
  std::vector<int32_t> lit(20);
  // The loop stops on the table's own literal count, so the last clique may carry it past total.
  while (t->total < total) {
    // 2 + 0..18 gives 2 to 20, which just fits the 20 entries of lit.
    const int32_t len = 2 + int32_t(next(seed) % 19);
    for (int32_t k = 0; k < len; ++k) {
      const int32_t c = int32_t(next(seed) % uint32_t(ncols));
      // Literals are signed and count columns from one, since column 0 could not carry a sign:
      // column 4 becomes 5 or -5.
      lit[size_t(k)] = (next(seed) & 1) != 0 ? c + 1 : -(c + 1);
    }
    mipcliq_add_clique(env, t, len, lit.data(), 0, nullptr, nullptr);
  }
}

void BM_CliqueBuildAndCompact(benchmark::State &state) {
  Env e;
  const int32_t ncols = 100000;
  std::vector<double> lo(size_t(ncols), 0.0), up(size_t(ncols), 1.0);
  // Columns 0, 4, 8 and so on get an upper bound equal to their lower bound of 0, so the
  // compaction has literals to take out.
  for (int32_t j = 0; j < ncols; j += 4) up[size_t(j)] = 0.0;
  for (auto _ : state) {
    CliqueTable *t = nullptr;
    mipcliq_table_create(e.env, &t, ncols, 0, nullptr);
    fill(e.env, t, ncols, state.range(0), 7);
    mipcliq_remove_fixed(e.env, t, lo.data(), up.data());
    benchmark::DoNotOptimize(t->total);
    mipcliq_free(e.env, &t, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CliqueBuildAndCompact)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_CliqueGrowthOfPairs(benchmark::State &state) {
  Env e;
  const int32_t ncols = int32_t(state.range(0));
  for (auto _ : state) {
    // Building the pairs is kept out of the time; the growth and the freeing of the table are in
    // it.
    state.PauseTiming();
    CliqueTable *t = nullptr;
    mipcliq_table_create(e.env, &t, ncols, 1, nullptr);
    // Groups of 8 columns with all their pair conflicts.
    for (int32_t g = 0; g + 8 <= ncols; g += 8)
      for (int32_t a = 0; a < 8; ++a)
        for (int32_t b = a + 1; b < 8; ++b) {
          // A group yields 8 * 7 / 2 = 28 pairs, which together say the same as one clique of 8;
          // 8000 columns make 28,000 pairs.
          const int32_t p[2] = {g + a + 1, g + b + 1};
          mipcliq_add_clique(e.env, t, 2, p, 0, nullptr, nullptr);
        }
    std::vector<double> lo(size_t(ncols), 0.0), up(size_t(ncols), 1.0);
    state.ResumeTiming();
    mipcliq_clique_growth(e.env, t, lo.data(), up.data(), 0, 1e12, nullptr, nullptr);
    benchmark::DoNotOptimize(t->count);
    mipcliq_free(e.env, &t, nullptr);
  }
}
BENCHMARK(BM_CliqueGrowthOfPairs)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_ImplicationAdds(benchmark::State &state) {
  Env e;
  const int32_t ncols = 100000;
  std::vector<double> lo(size_t(ncols) + 1, 0.0), up(size_t(ncols) + 1, 10.0);
  for (auto _ : state) {
    ImplicationTable *t = nullptr;
    mipimpl_table_create(e.env, &t, 1, ncols);
    uint64_t s = 3;
    for (int64_t k = 0; k < state.range(0); ++k) {
      // Triggers come from columns 0 to 49,999 and targets from 50,000 to 99,999, so no column can
      // imply a bound on itself.
      const int32_t trig = int32_t(next(s) % 50000), tg = 50000 + int32_t(next(s) % 50000);
      mipimpl_add(e.env, t, lo.data(), up.data(), trig, tg, double(next(s) % 10), 'C', (next(s) & 1) ? 'L' : 'U',
                  int32_t(next(s) & 1), 0);
    }
    mipimpl_cleanup(e.env, t);
    benchmark::DoNotOptimize(t->count);
    mipimpl_table_free(e.env, &t);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImplicationAdds)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
