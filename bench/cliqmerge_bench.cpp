// Clique merging, domination removal and the equivalent-literal search at
// 10^5 and 10^6 clique-table members: the time per member should stay near
// constant as the table grows.
//
// Merging and domination run on blocks of 64 columns, each block a small
// set-partitioning structure (8 equality cliques of 16 literals, every
// column in two of them) plus one packing clique per block that a merge
// closure can fill; the blocks are independent, so the work per member is
// the same at every size and any cost that grows with the whole table shows.
// The equivalent-literal search runs on ten long cliques over all columns
// (each column once at one and once at zero), where enumerating edges
// member by member would cost the square of a clique's length.
//
// Every case reports a hash of what it produced (the table's slots in
// order with their kinds, the occurrence lists, the bounds, the
// equivalences) in the counter "hash", so that a change meant to alter
// only the speed can be checked to give the same result.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "benchenv.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr int32_t kBlock = 64;

// FNV-1a over 32-bit words.
struct Hash {
  uint64_t h = 1469598103934665603ULL;
  void add(int64_t v) {
    for (int k = 0; k < 8; ++k) {
      h ^= uint64_t(v >> (8 * k)) & 0xFF;
      h *= 1099511628211ULL;
    }
  }
  // A double counter holds 48 bits exactly.
  double value() const { return double(h & 0xFFFFFFFFFFFFULL); }
};

void hash_table(Hash &hs, const CliqueTable *t) {
  hs.add(t->count);
  hs.add(t->total);
  for (int32_t k = 0; k < 5; ++k) hs.add(t->kind_count[k]);
  for (int32_t s = 0; s < t->count; ++s) {
    hs.add(t->kinds[s]);
    hs.add(t->lengths[s]);
    for (int32_t q = 0; q < t->lengths[s]; ++q) hs.add(t->literals[s][q]);
  }
  if (t->occ0 == nullptr) return;
  for (int32_t c = 0; c < t->ncols; ++c) {
    hs.add(t->occ_count0[c]);
    for (int32_t q = 0; q < t->occ_count0[c]; ++q) hs.add(t->occ0[c][q]);
    hs.add(t->occ_count1[c]);
    for (int32_t q = 0; q < t->occ_count1[c]; ++q) hs.add(t->occ1[c][q]);
  }
}

void hash_bounds(Hash &hs, const std::vector<double> &lo, const std::vector<double> &up) {
  for (size_t j = 0; j < lo.size(); ++j) hs.add(int64_t(lo[j] * 2.0) * 4 + int64_t(up[j] * 2.0));
}

// The block table: members about `members`.
CliqueTable *block_table(ZLVENV *env, int64_t members, int32_t *ncols_out) {
  const int64_t per_block = 8 * 16 + 4;
  const int32_t blocks = int32_t(members / per_block) + 1;
  const int32_t n = blocks * kBlock;
  CliqueTable *t = nullptr;
  mipcliq_table_create(env, &t, n, 1, nullptr);
  std::vector<int32_t> lit;
  for (int32_t b = 0; b < blocks; ++b) {
    const int32_t base = b * kBlock;
    // Rows r = 0..3 take the columns whose index mod 4 is r, rows 4..7 the
    // columns whose index / 16 is r - 4: every column in two rows.
    for (int32_t r = 0; r < 8; ++r) {
      lit.clear();
      for (int32_t k = 0; k < kBlock; ++k)
        if ((r < 4 && k % 4 == r) || (r >= 4 && k / 16 == r - 4)) lit.push_back(base + k + 1);
      mipcliq_add_clique(env, t, int32_t(lit.size()), lit.data(), MIPCLIQ_EXACTLY, nullptr, nullptr);
    }
    // A packing clique of columns 0, 5, 10, 15 of the block (rows 0..3 and
    // 4): all false under column 1 (same last row), so merging appends it.
    lit = {base + 1, base + 6, base + 11, base + 16};
    mipcliq_add_clique(env, t, int32_t(lit.size()), lit.data(), 0, nullptr, nullptr);
  }
  *ncols_out = n;
  return t;
}

// Times op on a fresh block table per iteration, after prepare has added
// to it (neither the building nor the freeing is timed).
template <class Prepare, class Op>
void time_on_blocks(benchmark::State &state, Prepare prepare, Op op) {
  Env e(true);
  int64_t members = 0;
  Hash hs;
  for (auto _ : state) {
    state.PauseTiming();
    int32_t n = 0;
    CliqueTable *t = block_table(e.env, state.range(0), &n);
    prepare(e.env, t);
    members = t->total;
    std::vector<double> lo(size_t(n), 0.0), up(size_t(n), 1.0);
    state.ResumeTiming();
    op(e.env, t, lo.data(), up.data());
    benchmark::DoNotOptimize(t->total);
    state.PauseTiming();
    hs = Hash();
    hash_table(hs, t);
    hash_bounds(hs, lo, up);
    mipcliq_free(e.env, &t, nullptr);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * members);
  state.counters["members"] = double(members);
  state.counters["hash"] = hs.value();
}

void BM_CliqueMerging(benchmark::State &state) {
  time_on_blocks(
      state, [](ZLVENV *, CliqueTable *) {},
      [](ZLVENV *env, CliqueTable *t, double *lo, double *up) { mipcliq_clique_merging(env, t, lo, up, 0.0); });
}
BENCHMARK(BM_CliqueMerging)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_CliqueDomination(benchmark::State &state) {
  time_on_blocks(
      state,
      [](ZLVENV *env, CliqueTable *t) {
        // A copy of every block's first row less one literal: dominated by the row.
        const int32_t count = t->count;
        for (int32_t s = 0; s < count; s += 9) {
          std::vector<int32_t> lit(t->literals[s], t->literals[s] + t->lengths[s] - 1);
          mipcliq_add_clique(env, t, int32_t(lit.size()), lit.data(), 0, nullptr, nullptr);
        }
      },
      [](ZLVENV *env, CliqueTable *t, double *lo, double *up) { mipcliq_remove_dominated(env, t, lo, up, nullptr); });
}
BENCHMARK(BM_CliqueDomination)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The compaction alone: column 0 of every block is fixed at zero, so three
// slots of each block shrink, and every slot is sorted and its lists rebuilt.
void BM_CliqueCompaction(benchmark::State &state) {
  time_on_blocks(
      state, [](ZLVENV *, CliqueTable *) {},
      [](ZLVENV *env, CliqueTable *t, double *lo, double *up) {
        for (int32_t c = 0; c < t->ncols; c += kBlock) up[c] = 0.0;
        mipcliq_remove_fixed(env, t, lo, up);
      });
}
BENCHMARK(BM_CliqueCompaction)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_EquivalentLiteralsLongCliques(benchmark::State &state) {
  Env e(true);
  const int64_t members = state.range(0);
  const int32_t n = int32_t(members / 10);  // ten cliques over all columns
  std::vector<char> types(static_cast<size_t>(n), 'B');
  std::vector<int32_t> eq(static_cast<size_t>(n));
  Hash hs;
  for (auto _ : state) {
    state.PauseTiming();
    CliqueTable *t = nullptr;
    mipcliq_table_create(e.env, &t, n, 1, nullptr);
    std::vector<int32_t> lit(static_cast<size_t>(n));
    for (int32_t c = 0; c < 10; ++c) {
      // Cliques alternate the polarity, each a shifted order of the columns.
      for (int32_t j = 0; j < n; ++j) {
        const int32_t col = int32_t((int64_t(j) * 7 + c * 13) % n);
        lit[size_t(j)] = c % 2 == 0 ? col + 1 : -(col + 1);
      }
      mipcliq_add_clique(e.env, t, n, lit.data(), 0, nullptr, nullptr);
    }
    std::vector<double> lo(size_t(n), 0.0), up(size_t(n), 1.0);
    int32_t infeasible = 0;
    state.ResumeTiming();
    mipcliq_equivalent_literals(e.env, t, types.data(), lo.data(), up.data(), eq.data(), &infeasible);
    benchmark::DoNotOptimize(infeasible);
    state.PauseTiming();
    hs = Hash();
    hs.add(infeasible);
    for (int32_t v : eq) hs.add(v);
    mipcliq_free(e.env, &t, nullptr);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * members);
  state.counters["members"] = double(members);
  state.counters["hash"] = hs.value();
}
BENCHMARK(BM_EquivalentLiteralsLongCliques)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A set-partitioning table: every column at one in four of forty equality
// cliques, so cliques grow with the table (25,000 literals at 10^6) and
// every at-zero node is a component of its own that completes at once.
void BM_EquivalentLiteralsPartitioning(benchmark::State &state) {
  Env e(true);
  const int64_t members = state.range(0);
  const int32_t n = int32_t(members / 4);
  std::vector<char> types(static_cast<size_t>(n), 'B');
  std::vector<int32_t> eq(static_cast<size_t>(n));
  Hash hs;
  for (auto _ : state) {
    state.PauseTiming();
    CliqueTable *t = nullptr;
    mipcliq_table_create(e.env, &t, n, 1, nullptr);
    std::vector<std::vector<int32_t>> rows(40);
    for (int32_t j = 0; j < n; ++j)
      for (int32_t g = 0; g < 4; ++g) rows[size_t(g * 10 + int32_t((int64_t(j) * (2 * g + 1) + g) % 10))].push_back(j + 1);
    for (const auto &r : rows)
      mipcliq_add_clique(e.env, t, int32_t(r.size()), r.data(), MIPCLIQ_EXACTLY, nullptr, nullptr);
    std::vector<double> lo(size_t(n), 0.0), up(size_t(n), 1.0);
    int32_t infeasible = 0;
    const uint64_t ticks = detmt_env_clock(e.env)->count;
    state.ResumeTiming();
    mipcliq_equivalent_literals(e.env, t, types.data(), lo.data(), up.data(), eq.data(), &infeasible);
    benchmark::DoNotOptimize(infeasible);
    state.PauseTiming();
    hs = Hash();
    hs.add(infeasible);
    for (int32_t v : eq) hs.add(v);
    hs.add(int64_t(detmt_env_clock(e.env)->count - ticks));  // the work charged
    mipcliq_free(e.env, &t, nullptr);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * members);
  state.counters["members"] = double(members);
  state.counters["hash"] = hs.value();
}
BENCHMARK(BM_EquivalentLiteralsPartitioning)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
