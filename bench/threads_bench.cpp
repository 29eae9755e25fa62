// Thread teams: the cost of a parallel run, of a nested start and join, and
// of the team lock in deterministic and opportunistic teams.
#include <benchmark/benchmark.h>

#include <atomic>

#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/zlvallocator.h"

namespace {

// Every run() passes this same object, so the deterministic and opportunistic timings share one
// set of lock options.
const MtLockOptions kLock = {5, 100000, 100000};

int run(uint32_t n, bool det, MtTaskFn fn, void *arg) {
  return mt_run_parallel(&zlvallocator_plain, MtTask{fn, arg}, n,
                         det ? MT_TEAM_DETERMINISTIC : 0, nullptr, nullptr, "auto", &kLock);
}

// The task only bumps a counter, so the time is nearly all the cost of starting and ending a run;
// n comes from the Arg values registered below.
void BM_RunParallel(benchmark::State &state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    int calls = 0;
    run(n, true, [](MtThread *, void *arg) { ++*static_cast<int *>(arg); }, &calls);
    benchmark::DoNotOptimize(calls);
  }
}
BENCHMARK(BM_RunParallel)->Arg(1)->Arg(4)->Arg(8)->Arg(15);

struct NestedArgs {
  int64_t rounds;
};

void BM_NestedStartJoin(benchmark::State &state) {
  for (auto _ : state) {
    // Keep this 1000 equal to the factor in SetItemsProcessed, which makes one item one start and
    // join: 10 iterations count as 10000 items.
    NestedArgs a{1000};
    run(3, true,
        [](MtThread *m, void *arg) {
          auto *a = static_cast<NestedArgs *>(arg);
          // An empty body keeps work inside the nested team out of the measurement.
          MtTask nothing{[](MtThread *, void *) {}, nullptr};
          for (int64_t i = 0; i < a->rounds; ++i) {
            MtTeam *t = nullptr;
            // The join is reached only after a start that returned 0.
            if (mt_team_start(&zlvallocator_plain, m, nothing, 2, 0, nullptr, 0, &t) != 0) break;
            mt_team_join(&zlvallocator_plain, m, t);
          }
        },
        &a);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_NestedStartJoin);

struct LockArgs {
  int64_t rounds;
  std::atomic<int64_t> total{0};
};

// Two members of a nested team take their team lock in turn.
void lock_rounds(benchmark::State &state, bool det) {
  for (auto _ : state) {
    LockArgs a;
    a.rounds = 20000;
    run(3, det,
        [](MtThread *m, void *arg) {
          // The lambda captures nothing, so it converts to a plain MtTaskFn; its state has to come
          // through arg.
          MtTaskFn body = [](MtThread *x, void *arg) {
            auto *a = static_cast<LockArgs *>(arg);
            for (int64_t i = 0; i < a->rounds; ++i) {
              mt_team_lock(x);
              a->total.fetch_add(1, std::memory_order_relaxed);
              mt_team_unlock(x);
              // Charged after the unlock, to the member's own clock: 20000 rounds add 100000 per
              // member.
              mt_clock_charge(mt_thread_clock(x), 5);
            }
          };
          // Both tasks get the same LockArgs, so two complete members bring total to 40000.
          MtTask tasks[2] = {{body, arg}, {body, arg}};
          MtTeam *t = nullptr;
          if (mt_team_run_nested(&zlvallocator_plain, m, tasks, 2, 2, 0, nullptr, 0, &t) == 0)
            mt_team_join(&zlvallocator_plain, m, t);
        },
        &a);
    benchmark::DoNotOptimize(a.total.load());
  }
  // Two members times a.rounds; change it together with the 20000 above.
  state.SetItemsProcessed(state.iterations() * 2 * 20000);
}

// The two variants differ only in the flag of the outer run; the nested call is identical.
void BM_TeamLockDeterministic(benchmark::State &state) { lock_rounds(state, true); }
void BM_TeamLockOpportunistic(benchmark::State &state) { lock_rounds(state, false); }
BENCHMARK(BM_TeamLockDeterministic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeamLockOpportunistic)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
