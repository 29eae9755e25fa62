// Clause propagation through the two watched literals of the conflict
// state: a pool of random clauses of 2 to 8 binary literals over 10^4
// columns (or one column per ten clauses), attached once; each round fixes 20 random columns, propagates
// and takes every change back (as a node does when the search moves on).
// Counters: bound changes the clauses propagated per second, rounds per
// second, and the work units charged (clauses woken and literals examined)
// per propagation and per second: with the columns fixed, each column's
// watch lists grow with the pool, so the work per propagation does too,
// while the rate of work units shows what a unit costs at each size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "benchenv.h"
#include "zelvo.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mip/mipqueue.h"
#include "zelvo/runtime/detmt.h"

namespace {

uint32_t next(uint64_t &s) {
  s = s * 6364136223846793005ULL + 1442695040888963407ULL;
  return uint32_t(s >> 33);
}

// A clause pool and a propagation state over ncols columns; false (the
// benchmark skipped) when either cannot be made.
bool make_pool(benchmark::State &state, Env &e, int32_t ncols, ConflictPool **pool, ConflictState **t) {
  if (mipconflict_pool_create_default(e.env, pool, ncols) != 0 ||
      mipconflict_state_create(e.env, t, ncols, 0, 0) != 0) {
    state.SkipWithError("cannot create the pool");
    return false;
  }
  return true;
}

// ncols columns; with track, the round takes back only the columns it
// changed, as read from the event queue, instead of looking at every column.
void run_clauses(benchmark::State &state, int32_t ncols, bool track) {
  Env e;
  const int64_t nclauses = state.range(0);
  ConflictPool *pool = nullptr;
  ConflictState *t = nullptr;
  if (!make_pool(state, e, ncols, &pool, &t)) return;
  uint64_t seed = 11;
  std::vector<int32_t> cols(8);
  std::vector<double> vals(8);
  std::string senses(8, '0');
  for (int64_t c = 0; c < nclauses; ++c) {
    const int32_t len = 2 + int32_t(next(seed) % 7);
    for (int32_t k = 0; k < len; ++k) {
      cols[size_t(k)] = int32_t(next(seed) % uint32_t(ncols));
      const bool one = (next(seed) & 1) != 0;
      senses[size_t(k)] = one ? '1' : '0';
      vals[size_t(k)] = one ? 1.0 : 0.0;
    }
    mipconflict_pool_add(e.env, pool, len, cols.data(), vals.data(), senses.substr(0, size_t(len)).c_str(), nullptr);
  }
  std::vector<double> lb(size_t(ncols), 0.0), ub(size_t(ncols), 1.0);
  std::vector<int32_t> ring(size_t(2 * ncols)), marks(size_t(2 * ncols));
  IndexQueue q;
  DetClock *clock = detmt_env_clock(e.env);
  mipqueue_init(&q, 2 * ncols, ring.data(), marks.data(), clock);
  int inf = 0;
  int64_t prop = 0, total = 0, rounds = 0;
  // Attaching every clause to its watches is the first propagation.
  mipconflict_propagate(e.env, pool, t, &q, lb.data(), ub.data(), &inf, &prop);
  while (q.count > 0) mipqueue_pop(&q);
  const uint64_t work0 = clock->count;
  std::vector<int32_t> changed;
  for (auto _ : state) {
    changed.clear();
    for (int32_t k = 0; k < 20; ++k) {
      const int32_t j = int32_t(next(seed) % uint32_t(ncols));
      if (lb[size_t(j)] != ub[size_t(j)]) {
        const bool one = (next(seed) & 1) != 0;
        if (one) lb[size_t(j)] = 1.0;
        else ub[size_t(j)] = 0.0;
        mipconflict_state_wake(t, j, one ? 'L' : 'U', clock);
        changed.push_back(j);
      }
    }
    mipconflict_propagate(e.env, pool, t, &q, lb.data(), ub.data(), &inf, &prop);
    while (q.count > 0) {
      const int32_t ev = mipqueue_pop(&q);
      changed.push_back(ev < ncols ? ev : ev - ncols);
    }
    total += prop;
    ++rounds;
    const int32_t scan = track ? int32_t(changed.size()) : ncols;
    for (int32_t i = 0; i < scan; ++i) {
      const int32_t j = track ? changed[size_t(i)] : i;
      if (lb[size_t(j)] != 0.0) {
        lb[size_t(j)] = 0.0;
        mipconflict_state_on_relax(t, j, 'L', clock);
      }
      if (ub[size_t(j)] != 1.0) {
        ub[size_t(j)] = 1.0;
        mipconflict_state_on_relax(t, j, 'U', clock);
      }
    }
    mipconflict_state_clear_queue(t, clock);
  }
  state.counters["propagations_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
  state.counters["rounds_per_s"] = benchmark::Counter(double(rounds), benchmark::Counter::kIsRate);
  state.counters["propagations_per_round"] = rounds > 0 ? double(total) / double(rounds) : 0.0;
  const double work = double(clock->count - work0);
  state.counters["work_per_propagation"] = total > 0 ? work / double(total) : 0.0;
  state.counters["work_per_s"] = benchmark::Counter(work, benchmark::Counter::kIsRate);
  mipconflict_state_free(e.env, &t);
  mipconflict_pool_free(e.env, &pool);
}
void BM_ClausePropagation(benchmark::State &state) { run_clauses(state, 10000, false); }
BENCHMARK(BM_ClausePropagation)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// One column per ten clauses: the watch lists keep their length as the pool
// grows, so the time per propagation should stay near constant.
void BM_ClausePropagationScaledColumns(benchmark::State &state) {
  run_clauses(state, int32_t(state.range(0) / 10), true);
}
BENCHMARK(BM_ClausePropagationScaledColumns)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Bound events of uncosted callers (node probing's bookkeeping passes the
// shared dummy counter) on threads of their own, each with its own pool and
// state: the wakes per second of one thread should not fall as threads are
// added, since no thread writes memory another one uses.
void BM_ClauseWakesUncosted(benchmark::State &state) {
  Env e;
  constexpr int32_t ncols = 1000;
  ConflictPool *pool = nullptr;
  ConflictState *t = nullptr;
  if (!make_pool(state, e, ncols, &pool, &t)) return;
  uint64_t seed = 17 + uint64_t(state.thread_index());
  int32_t cols[3];
  const double vals[3] = {0.0, 1.0, 0.0};
  for (int32_t c = 0; c < 10000; ++c) {
    for (int32_t &j : cols) j = int32_t(next(seed) % uint32_t(ncols));
    mipconflict_pool_add(e.env, pool, 3, cols, vals, "010", nullptr);
  }
  std::vector<double> lb(size_t(ncols), 0.0), ub(size_t(ncols), 1.0);
  std::vector<int32_t> ring(size_t(2 * ncols)), marks(size_t(2 * ncols));
  IndexQueue q;
  mipqueue_init(&q, 2 * ncols, ring.data(), marks.data(), detmt_env_clock(e.env));
  int inf = 0;
  int64_t prop = 0, wakes = 0;
  mipconflict_propagate(e.env, pool, t, &q, lb.data(), ub.data(), &inf, &prop);
  DetClock *dummy = detmt_dummy_clock();
  for (auto _ : state) {
    for (int32_t k = 0; k < 256; ++k) {
      const int32_t j = int32_t(next(seed) % uint32_t(ncols));
      mipconflict_state_on_tighten(t, nullptr, j, (k & 1) != 0 ? 'L' : 'U', dummy);
      mipconflict_state_on_relax(t, j, (k & 1) != 0 ? 'L' : 'U', dummy);
    }
    wakes += 512;
    mipconflict_state_clear_queue(t, dummy);
  }
  state.counters["wakes_per_s"] = benchmark::Counter(double(wakes), benchmark::Counter::kIsRate);
  mipconflict_state_free(e.env, &t);
  mipconflict_pool_free(e.env, &pool);
}
BENCHMARK(BM_ClauseWakesUncosted)->Threads(1)->Threads(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
