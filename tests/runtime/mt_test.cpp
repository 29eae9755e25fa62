// Thread teams: parallel runs, nested teams, joins, borrowing, aborts and
// the deterministic team lock.
#include "zelvo/runtime/mt.h"

#include <gtest/gtest.h>
#include <immintrin.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <mutex>
#include <vector>

#include "zelvo/runtime/debug.h"
#include "zelvo/runtime/zlvallocator.h"

namespace {

Allocator *plain() { return &zlvallocator_plain; }

const MtLockOptions kDefaultLock = {5, 100000, 100000};

// Runs body(member 0) as a parallel run of n threads.
int run(uint32_t n, bool det, const std::function<void(MtThread *)> &body,
        const MtLockOptions &opt = kDefaultLock) {
  struct Box {
    const std::function<void(MtThread *)> *body;
  } box{&body};
  MtTask task{[](MtThread *m, void *arg) { (*static_cast<Box *>(arg)->body)(m); }, &box};
  return mt_run_parallel(plain(), task, n, det ? MT_TEAM_DETERMINISTIC : 0, nullptr, nullptr,
                         "auto", &opt);
}

// A task that calls a std::function.
struct FnTask {
  std::function<void(MtThread *)> fn;
  MtTask task() {
    return MtTask{[](MtThread *m, void *arg) { static_cast<FnTask *>(arg)->fn(m); }, this};
  }
};

void sleep_us(long us) {
  struct timespec ts = {us / 1000000, (us % 1000000) * 1000};
  nanosleep(&ts, nullptr);
}

std::vector<uint32_t> idle_indices(const MtTeam *t) {
  std::vector<uint32_t> v;
  for (const MtThread *x = t->idle_head; x != nullptr; x = x->idle_next) v.push_back(x->index);
  return v;
}

TEST(MtRunParallel, SingleThreadRunsOnCallerWithoutWorkers) {
  const pthread_t self = pthread_self();
  bool ran = false;
  EXPECT_EQ(run(1, true, [&](MtThread *m) {
              ran = true;
              EXPECT_TRUE(pthread_equal(pthread_self(), self));
              EXPECT_EQ(mt_thread_index(m), 0u);
              EXPECT_EQ(mt_team_thread_count(mt_thread_team(m)), 1u);
              EXPECT_EQ(mt_thread_team(m)->pool->created, 0u);
              EXPECT_EQ(mt_clock_load(mt_thread_clock(m)), 0u);
              EXPECT_TRUE(mt_team_is_deterministic(m));
            }),
            0);
  EXPECT_TRUE(ran);
}

TEST(MtRunParallel, NoThreadsIsRefused) {
  EXPECT_EQ(run(0, false, [](MtThread *) { ADD_FAILURE(); }), MT_NOT_ENOUGH_THREADS);
}

// Threads that cannot bind to their processor report it at start-up: the
// run ends with the binding error, no task runs and nothing waits for the
// threads that did not start.
TEST(MtRunParallel, ThreadsThatFailToStartEndTheRunWithTheirError) {
  cpu_set_t online;
  CPU_ZERO(&online);
  ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof online, &online), 0);
  if (CPU_ISSET(63, &online)) GTEST_SKIP() << "processor 63 exists here";
  const CpuConfig config{64, -1, 0};
  std::atomic<int> ran{0};
  MtTask task{[](MtThread *, void *arg) { static_cast<std::atomic<int> *>(arg)->fetch_add(1); }, &ran};
  for (uint32_t n : {2u, 6u})
    EXPECT_EQ(mt_run_parallel(plain(), task, n, MT_TEAM_DETERMINISTIC, nullptr, &config, "8000000000000000",
                              &kDefaultLock),
              3700)
        << n;
  EXPECT_EQ(ran.load(), 0);
}

TEST(MtRunParallel, QueriesWithoutMember) {
  EXPECT_EQ(mt_thread_index(nullptr), 0u);
  EXPECT_EQ(mt_team_thread_count(nullptr), 0u);
  EXPECT_EQ(mt_thread_in_aborted_team(nullptr), 0);
  EXPECT_EQ(mt_thread_team(nullptr), nullptr);
}

TEST(MtNested, RunWithoutParticipationThenJoinReturnsMembersInIndexOrder) {
  for (bool det : {false, true}) {
    EXPECT_EQ(run(5, det, [&](MtThread *m) {
                MtTeam *top = mt_thread_team(m);
                std::atomic<int> ran{0};
                std::atomic<uint32_t> seen_mask{0};
                FnTask f{[&](MtThread *x) {
                  ran.fetch_add(1);
                  seen_mask.fetch_or(1u << mt_thread_index(x));
                  EXPECT_EQ(mt_team_parent(mt_thread_team(x)), top);
                }};
                MtTask tasks[3] = {f.task(), f.task(), f.task()};
                MtTeam *nested = nullptr;
                ASSERT_EQ(mt_team_run_nested(plain(), m, tasks, 3, 4, 0, nullptr, 1, &nested), 0);
                ASSERT_NE(nested, nullptr);
                EXPECT_EQ(mt_team_thread_count(nested), 4u);
                EXPECT_EQ(nested->level, 1u);
                EXPECT_EQ(top->idle_count.load(), 0);
                EXPECT_EQ(mt_team_join(plain(), m, nested), 0);
                EXPECT_EQ(ran.load(), 3);
                EXPECT_EQ(seen_mask.load() & 1u, 0u);  // member 0 did not run a task
                EXPECT_EQ(idle_indices(top), (std::vector<uint32_t>{1, 2, 3, 4}));
                EXPECT_EQ(mt_team_join(plain(), m, nullptr), 0);
              }),
              0);
  }
}

TEST(MtNested, ParticipatingCallerRunsTaskZeroAndWaits) {
  EXPECT_EQ(run(3, true, [&](MtThread *m) {
              MtTeam *top = mt_thread_team(m);
              const pthread_t self = pthread_self();
              std::atomic<int> on_caller{0}, done{0};
              FnTask t0{[&](MtThread *x) {
                if (pthread_equal(pthread_self(), self)) on_caller.fetch_add(1);
                EXPECT_EQ(x, m);
                done.fetch_add(1);
              }};
              FnTask t1{[&](MtThread *) {
                sleep_us(2000);
                done.fetch_add(1);
              }};
              MtTask tasks[2] = {t0.task(), t1.task()};
              MtTeam *nested = reinterpret_cast<MtTeam *>(1);
              ASSERT_EQ(mt_team_run_nested(plain(), m, tasks, 2, 3, MT_TEAM_PARTICIPATE, nullptr, 1,
                                           &nested),
                        0);
              EXPECT_EQ(nested, nullptr);
              EXPECT_EQ(done.load(), 2);
              EXPECT_EQ(on_caller.load(), 1);
              EXPECT_EQ(mt_thread_team(m), top);
              EXPECT_EQ(idle_indices(top), (std::vector<uint32_t>{1, 2}));
              // The caller's counter moved past the whole nested run.
              EXPECT_NE(mt_clock_load(mt_thread_clock(m)), MT_COUNT_NONE);
            }),
            0);
}

TEST(MtNested, TooManyTasksOrMembersIsRefused) {
  EXPECT_EQ(run(3, false, [&](MtThread *m) {
              FnTask f{[](MtThread *) {}};
              MtTask tasks[3] = {f.task(), f.task(), f.task()};
              MtTeam *t = nullptr;
              EXPECT_EQ(mt_team_run_nested(plain(), m, tasks, 3, 2, 0, nullptr, 0, &t),
                        MT_NOT_ENOUGH_THREADS);
              EXPECT_EQ(mt_team_run_nested(plain(), m, tasks, 1, 0, 0, nullptr, 0, &t),
                        MT_NOT_ENOUGH_THREADS);
              // Only two idle members: a team of three without the caller fails.
              EXPECT_EQ(mt_team_start(plain(), m, tasks[0], 3, 0, nullptr, 0, &t),
                        MT_NOT_ENOUGH_THREADS);
              EXPECT_EQ(idle_indices(mt_thread_team(m)), (std::vector<uint32_t>{1, 2}));
            }),
            0);
}

// Deterministic join: the joiner ends at max(t, finish tick) + 2 whether
// the tasks finished before the join or while it waited.
TEST(MtNested, JoinTickDoesNotDependOnTiming) {
  std::vector<uint64_t> finals;
  for (long delay_in_task : {0L, 20000L}) {
    for (long delay_before_join : {0L, 20000L}) {
      uint64_t final_count = 0;
      EXPECT_EQ(run(3, true, [&](MtThread *m) {
                  FnTask work{[&](MtThread *x) {
                    sleep_us(delay_in_task);
                    mt_clock_charge(mt_thread_clock(x), 1000 + 10 * mt_thread_index(x));
                  }};
                  MtTask tasks[2] = {work.task(), work.task()};
                  MtTeam *nested = nullptr;
                  ASSERT_EQ(mt_team_run_nested(plain(), m, tasks, 2, 2, 0, nullptr, 0, &nested), 0);
                  sleep_us(delay_before_join);
                  ASSERT_EQ(mt_team_join(plain(), m, nested), 0);
                  final_count = mt_clock_load(mt_thread_clock(m));
                }),
                0);
      finals.push_back(final_count);
    }
  }
  for (uint64_t f : finals) EXPECT_EQ(f, finals[0]);
  // Start tick 0; the joiner takes and releases its lock (1, 2), the tasks
  // start at 2 and charge at most 1010 and lock twice more: well above 1000.
  EXPECT_GT(finals[0], 1000u);
}

TEST(MtBorrow, TakeIdleRunsTasksAndRefusesWhatIsNotThere) {
  EXPECT_EQ(run(3, true, [&](MtThread *m) {
              MtTeam *top = mt_thread_team(m);
              std::atomic<int> ran{0};
              std::atomic<bool> on_caller{false};
              const pthread_t self = pthread_self();
              FnTask f{[&](MtThread *x) {
                ran.fetch_add(1);
                if (x == m && pthread_equal(pthread_self(), self)) on_caller = true;
              }};
              MtTask tasks[4] = {f.task(), f.task(), f.task(), f.task()};
              EXPECT_EQ(mt_team_take_idle(m, tasks, 4, 1), MT_NOT_ENOUGH_THREADS);
              EXPECT_EQ(idle_indices(top), (std::vector<uint32_t>{1, 2}));
              EXPECT_EQ(mt_team_take_idle(m, tasks, 0, 1), MT_NOT_ENOUGH_THREADS);
              EXPECT_EQ(mt_team_take_idle(m, tasks, 3, 1), 0);
              EXPECT_EQ(ran.load(), 3);
              EXPECT_TRUE(on_caller.load());
              EXPECT_EQ(top->idle_count.load(), 2);
              EXPECT_EQ(mt_team_busy_count(m), 1u);
              EXPECT_EQ(mt_team_take_idle(m, tasks, 3, 0), 0);
              EXPECT_EQ(ran.load(), 6);
            }),
            0);
}

// Every idle member can be borrowed at once, however large the team.
TEST(MtBorrow, AllIdleMembersOfALargeTeam) {
  constexpr uint32_t kThreads = 300;
  EXPECT_EQ(run(kThreads, true, [&](MtThread *m) {
              std::atomic<int> ran{0};
              FnTask f{[&](MtThread *) { ran.fetch_add(1); }};
              std::vector<MtTask> tasks(kThreads, f.task());
              EXPECT_EQ(mt_team_take_idle(m, tasks.data(), kThreads, 1), 0);
              EXPECT_EQ(ran.load(), int(kThreads));
              EXPECT_EQ(mt_team_idle_count(m), int64_t{kThreads - 1});
            }),
            0);
}

TEST(MtBorrow, BorrowingMemberCannotStartOrBorrowAgain) {
  EXPECT_EQ(run(3, false, [&](MtThread *m) {
              std::vector<int> codes;
              FnTask inner{[](MtThread *) {}};
              FnTask first{[&](MtThread *x) {
                MtTask t = inner.task();
                MtTeam *team = nullptr;
                codes.push_back(mt_team_run_nested(plain(), x, &t, 1, 1, 0, nullptr, 0, &team));
                codes.push_back(mt_team_start(plain(), x, t, 1, 0, nullptr, 0, &team));
                codes.push_back(mt_team_take_idle(x, &t, 1, 1));
              }};
              MtTask tasks[2] = {first.task(), inner.task()};
              EXPECT_EQ(mt_team_take_idle(m, tasks, 2, 1), 0);
              EXPECT_EQ(codes, (std::vector<int>{MT_MEMBER_BUSY, MT_MEMBER_BUSY, MT_MEMBER_BUSY}));
            }),
            0);
}

// Two members of a deterministic team that start with equal counts: the
// lower index is granted first, and the whole grant order is the same in
// every run whatever the timing.
TEST(MtDetLock, GrantOrderFollowsTicksThenIndex) {
  std::vector<std::vector<uint32_t>> orders;
  for (int rep = 0; rep < 6; ++rep) {
    std::vector<uint32_t> order;
    EXPECT_EQ(run(3, true, [&](MtThread *m) {
                std::mutex log_mutex;
                FnTask f{[&](MtThread *x) {
                  const uint32_t i = mt_thread_index(x);
                  for (int round = 0; round < 8; ++round) {
                    // Timing noise outside the lock must not change the order.
                    if ((rep + round + i) % 3 == 0) sleep_us(300);
                    ASSERT_EQ(mt_team_lock(x), 0);
                    {
                      std::lock_guard<std::mutex> g(log_mutex);
                      order.push_back(i);
                    }
                    mt_team_unlock(x);
                    mt_clock_charge(mt_thread_clock(x), i == 1 ? 7 : 3);
                  }
                }};
                MtTask tasks[2] = {f.task(), f.task()};
                MtTeam *nested = nullptr;
                ASSERT_EQ(mt_team_run_nested(plain(), m, tasks, 2, 2, 0, nullptr, 0, &nested), 0);
                ASSERT_EQ(mt_team_join(plain(), m, nested), 0);
              }),
              0);
    ASSERT_EQ(order.size(), 16u);
    orders.push_back(order);
  }
  EXPECT_EQ(orders[0][0], 1u);
  for (const auto &o : orders) EXPECT_EQ(o, orders[0]);
  // Member 2 charges less per round and so overtakes member 1.
  EXPECT_NE(orders[0], (std::vector<uint32_t>{1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}));
}

// A sequential model of the grant rule: member i is granted at tick t when
// every other member still taking part has a count above t (lower index) or
// at least t (higher index) and the last release was below t; a try on a
// held lock adds one count, a try on a free lock released at or after t
// moves to the release tick + 1. Members step in index order; the rule
// makes the grant order independent of that schedule.
struct DetMember {
  uint32_t index;
  uint64_t count;
  uint32_t shift;
  uint64_t outside;  // work charged after each release
  uint64_t inside;   // work charged while holding
};

std::vector<uint32_t> model_grant_order(std::vector<DetMember> ms, int rounds) {
  std::vector<int> done(ms.size(), 0);
  std::vector<bool> holding(ms.size(), false);
  bool held = false;
  uint64_t last = 0;
  std::vector<uint32_t> order;
  const auto active = [&](size_t k) { return holding[k] || done[k] < rounds; };
  for (bool any = true; any;) {
    any = false;
    for (size_t k = 0; k < ms.size(); ++k) {
      if (!active(k)) continue;
      any = true;
      DetMember &x = ms[k];
      if (holding[k]) {
        x.count += x.inside << x.shift;
        last = x.count;
        x.count += 1 + (x.outside << x.shift);
        holding[k] = held = false;
        ++done[k];
        continue;
      }
      const uint64_t t = x.count;
      bool pass = true;
      for (size_t j = 0; j < ms.size(); ++j)
        if (j != k && active(j) && ms[j].count < (ms[j].index < x.index ? t + 1 : t)) pass = false;
      if (!pass) continue;
      if (held) {
        x.count = t + 1;
      } else if (last >= t) {
        x.count = last + 1;
      } else {
        x.count = t + 1;
        holding[k] = held = true;
        order.push_back(x.index);
      }
    }
  }
  return order;
}

// The grant order is the one the tick rule gives, with work charged outside
// and inside the lock, for two to four members, spinning or queued, whatever
// the timing.
TEST(MtDetLock, GrantOrderMatchesTheTickRule) {
  struct Case {
    std::vector<uint64_t> outside, inside;
  };
  const Case cases[] = {
      {{7, 3}, {0, 0}},
      {{7, 3}, {5, 1}},
      {{2, 5, 3}, {0, 4, 1}},
      {{3, 1, 4, 1}, {2, 0, 1, 3}},
  };
  constexpr int kRounds = 8;
  // The third set queues every waiter that is behind at all, so that the
  // queue's head keeps its place through many rounds.
  const MtLockOptions options[] = {kDefaultLock, {0, 0, 0}, {1, 0, 0}};
  constexpr int kOptions = int(std::size(options));
  for (int run_no = 0; run_no < kOptions * int(std::size(cases)); ++run_no) {
    const MtLockOptions &opt = options[run_no % kOptions];
    const Case &c = cases[run_no / kOptions];
    const uint32_t k = static_cast<uint32_t>(c.outside.size());
    for (int rep = 0; rep < 4; ++rep) {
      std::vector<uint32_t> order;
      std::vector<DetMember> start(k);
      EXPECT_EQ(run(k + 1, true, [&](MtThread *m) {
                  std::mutex log_mutex;
                  std::atomic<uint32_t> slot{0};
                  FnTask f{[&](MtThread *x) {
                    const uint32_t s = slot.fetch_add(1);
                    const uint32_t i = mt_thread_index(x);
                    DetClock *clock = mt_thread_clock(x);
                    start[s] = {i, mt_clock_load(clock), clock->shift, c.outside[i - 1],
                                c.inside[i - 1]};
                    for (int round = 0; round < kRounds; ++round) {
                      if ((rep + round + i) % 3 == 0) sleep_us(200);
                      ASSERT_EQ(mt_team_lock(x), 0);
                      {
                        std::lock_guard<std::mutex> g(log_mutex);
                        order.push_back(i);
                      }
                      mt_clock_charge(clock, c.inside[i - 1]);
                      if (uint32_t(rep + round) % 4 == i) sleep_us(200);
                      mt_team_unlock(x);
                      mt_clock_charge(clock, c.outside[i - 1]);
                    }
                  }};
                  std::vector<MtTask> tasks(k, f.task());
                  MtTeam *nested = nullptr;
                  ASSERT_EQ(mt_team_run_nested(plain(), m, tasks.data(), k, k, 0, nullptr, 0,
                                               &nested),
                            0);
                  ASSERT_EQ(mt_team_join(plain(), m, nested), 0);
                }, opt),
                0);
      std::sort(start.begin(), start.end(),
                [](const DetMember &a, const DetMember &b) { return a.index < b.index; });
      EXPECT_EQ(order, model_grant_order(start, kRounds)) << "members " << k << " rep " << rep << " options " << opt.flags;
    }
  }
}

// Waiters far ahead of the holder queue up, and all but the queue's head
// sleep on their wake events. The holder releases once and then retires its
// ticks without touching the lock again: every waiter must still be woken
// and granted the lock, each in turn.
TEST(MtDetLock, QueuedWaitersWakeAfterTheHolderRetires) {
  const MtLockOptions options[] = {kDefaultLock, {1, 0, 0}, {3, 0, 0}, {0, 0, 0}};
  for (const MtLockOptions &opt : options) {
    std::atomic<int> granted{0}, inside{0}, overlaps{0};
    std::atomic<bool> holding{false};
    EXPECT_EQ(run(5, true, [&](MtThread *m) {
                FnTask f{[&](MtThread *x) {
                  const uint32_t i = mt_thread_index(x);
                  DetClock *clock = mt_thread_clock(x);
                  if (i == 4) {
                    // The holder: first in (the others start far ahead).
                    ASSERT_EQ(mt_team_lock(x), 0);
                    holding = true;
                    sleep_us(2000);  // the others arrive and queue meanwhile
                    mt_clock_charge(clock, 1000000);
                    mt_team_unlock(x);
                    mt_thread_suspend_ticks(x);
                    while (granted.load() < 3) sleep_us(100);
                    return;
                  }
                  mt_clock_charge(clock, 200000 + 100001 * uint64_t(i));
                  while (!holding.load()) sleep_us(50);
                  ASSERT_EQ(mt_team_lock(x), 0);
                  if (inside.fetch_add(1) != 0) ++overlaps;
                  mt_clock_charge(clock, 10);
                  inside.fetch_sub(1);
                  mt_team_unlock(x);
                  ++granted;
                }};
                std::vector<MtTask> tasks(4, f.task());
                MtTeam *nested = nullptr;
                ASSERT_EQ(mt_team_run_nested(plain(), m, tasks.data(), 4, 4, 0, nullptr, 0, &nested), 0);
                ASSERT_EQ(mt_team_join(plain(), m, nested), 0);
              }, opt),
              0);
    EXPECT_EQ(granted.load(), 3) << "options " << opt.flags;
    EXPECT_EQ(overlaps.load(), 0);
  }
}

// Many members take the lock over and over, some charging far more than
// the thresholds between takes, so that waiters spin, sleep in steps and
// queue on their wake events: nobody is left asleep, and the lock excludes.
TEST(MtDetLock, NoWakeUpIsLostUnderContention) {
  const MtLockOptions options[] = {kDefaultLock, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {7, 1000, 1000}};
  constexpr int kRounds = 400;
  for (bool det : {true, false}) {
    for (const MtLockOptions &opt : options) {
      if (!det && &opt != &options[0]) continue;
      long total = 0;
      std::atomic<int> inside{0}, overlaps{0};
      EXPECT_EQ(run(5, det, [&](MtThread *m) {
                  FnTask f{[&](MtThread *x) {
                    const uint32_t i = mt_thread_index(x);
                    DetClock *clock = mt_thread_clock(x);
                    for (int round = 0; round < kRounds; ++round) {
                      ASSERT_EQ(mt_team_lock(x), 0);
                      if (inside.fetch_add(1) != 0) ++overlaps;
                      ++total;
                      mt_clock_charge(clock, 3);
                      inside.fetch_sub(1);
                      mt_team_unlock(x);
                      mt_clock_charge(clock, (round + i) % 5 == 0 ? 150000 : 1 + i);
                    }
                  }};
                  std::vector<MtTask> tasks(4, f.task());
                  MtTeam *nested = nullptr;
                  ASSERT_EQ(mt_team_run_nested(plain(), m, tasks.data(), 4, 4, 0, nullptr, 0, &nested), 0);
                  ASSERT_EQ(mt_team_join(plain(), m, nested), 0);
                }, opt),
                0);
      EXPECT_EQ(total, 4L * kRounds) << "det " << det << " options " << opt.flags;
      EXPECT_EQ(overlaps.load(), 0);
    }
  }
}

TEST(MtDetLock, MinTickSkipsRetiredCounters) {
  EXPECT_EQ(run(3, true, [&](MtThread *m) {
              uint32_t index = 99;
              // Members 1 and 2 are idle (all-ones): member 0 holds the minimum.
              const uint64_t c = mt_team_min_tick(m, mt_thread_team(m), &index);
              EXPECT_EQ(index, 0u);
              EXPECT_EQ(c, mt_clock_load(mt_thread_clock(m)));
              const uint64_t saved = mt_thread_suspend_ticks(m);
              EXPECT_EQ(saved, c);
              EXPECT_EQ(mt_clock_load(mt_thread_clock(m)), MT_COUNT_NONE);
              EXPECT_EQ(mt_team_min_tick(m, mt_thread_team(m), &index), MT_COUNT_NONE);
              mt_thread_resume_ticks(m, saved + 5);
              EXPECT_EQ(mt_clock_load(mt_thread_clock(m)), saved + 5);
              // A retired member never delays the lock.
              EXPECT_EQ(mt_team_lock(m), 0);
              mt_team_unlock(m);
            }),
            0);
}

// Members of an aborted nested team are refused their parent's lock while
// waiting in it (spinning, or asleep in the wait queue), but may still take
// their own team's lock.
TEST(MtAbort, WaitersInParentLockGetAborted) {
  const MtLockOptions options[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 100000, 100000}};
  for (const MtLockOptions &opt : options) {
    std::atomic<int> refused{0}, own_ok{0}, waiting{0};
    EXPECT_EQ(run(3, true, [&](MtThread *m) {
                MtTeam *top = mt_thread_team(m);
                FnTask f{[&](MtThread *x) {
                  waiting.fetch_add(1);
                  // Member 0 stays at a lower count, so this waits until the abort.
                  const int r = mt_lock_object(x, top);
                  if (r == MT_TEAM_ABORTED) refused.fetch_add(1);
                  if (r == 0) mt_unlock(x, top);
                  EXPECT_TRUE(mt_thread_in_aborted_team(x));
                  if (mt_team_lock(x) == 0) {
                    own_ok.fetch_add(1);
                    mt_team_unlock(x);
                  }
                }};
                MtTask tasks[2] = {f.task(), f.task()};
                MtTeam *nested = nullptr;
                ASSERT_EQ(mt_team_run_nested(plain(), m, tasks, 2, 2, 0, nullptr, 0, &nested), 0);
                while (waiting.load() < 2) sleep_us(100);
                sleep_us(2000);
                std::atomic<int> notified{0};
                mt_abort_teams(
                    m, &nested, 1,
                    [](int status, void *data, DetClock *) {
                      EXPECT_EQ(status, 0);
                      static_cast<std::atomic<int> *>(data)->fetch_add(1);
                    },
                    &notified);
                EXPECT_EQ(notified.load(), 1);
                EXPECT_EQ(mt_team_join(plain(), m, nested), 0);
                EXPECT_FALSE(mt_thread_in_aborted_team(m));
              },
                  opt),
              0);
    EXPECT_EQ(refused.load(), 2) << "options " << opt.flags;
    EXPECT_EQ(own_ok.load(), 2);
  }
}

// Waits for a flag another thread sets, pausing and now and then giving up
// the core, so that a busy machine still runs the thread that sets it.
template <class Pred>
void spin_until(Pred done) {
  for (uint32_t k = 1; !done(); ++k) {
    if (k % 64 == 0)
      sched_yield();
    else
      _mm_pause();
  }
}

// An abort that lands while a member of the aborted team is just queueing
// for its parent's lock must still wake it. The abort is marked under the
// aborted team's queue mutex, the waiter queues under the parent's. Here
// the head of the queue is a member of another team, also waiting for the
// aborter, so nothing but the abort can wake the waiter, and the aborter's
// count stays put until the aborted team ends. A lost wake-up would leave
// all three waiting for good. The waiter sets out at staggered moments
// around the mark, so that some rounds land inside its queueing.
TEST(MtAbort, AbortDuringQueueingWakesTheWaiter) {
  constexpr int kRounds = 500;
  int refused = 0;
  EXPECT_EQ(run(3, true, [&](MtThread *m) {
              MtTeam *top = mt_thread_team(m);
              for (int round = 0; round < kRounds; ++round) {
                std::atomic<bool> ready{false}, go{false};
                std::atomic<int> result{-1};
                // The head of the queue: its count lies far above the
                // aborter's and below the waiter's.
                FnTask head{[&](MtThread *x) {
                  mt_clock_charge(mt_thread_clock(x), 1000);
                  ASSERT_EQ(mt_lock_object(x, top), 0);
                  mt_unlock(x, top);
                }};
                FnTask waiter{[&](MtThread *x) {
                  ready = true;
                  spin_until([&] { return go.load(); });
                  for (int k = 0; k < round % 200; ++k) _mm_pause();
                  mt_clock_charge(mt_thread_clock(x), 2000);
                  const int r = mt_lock_object(x, top);
                  if (r == 0) mt_unlock(x, top);
                  result = r;
                }};
                MtTask head_task = head.task(), waiter_task = waiter.task();
                MtTeam *head_team = nullptr, *aborted = nullptr;
                ASSERT_EQ(mt_team_run_nested(plain(), m, &head_task, 1, 1, 0, nullptr, 0, &head_team), 0);
                spin_until([&] { return top->queue_head.load() != nullptr; });
                ASSERT_EQ(mt_team_run_nested(plain(), m, &waiter_task, 1, 1, 0, nullptr, 0, &aborted), 0);
                spin_until([&] { return ready.load(); });
                go = true;
                mt_abort_teams(m, &aborted, 1, nullptr, nullptr);
                ASSERT_EQ(mt_team_join(plain(), m, aborted), 0);
                ASSERT_EQ(mt_team_join(plain(), m, head_team), 0);
                refused += result.load() == MT_TEAM_ABORTED ? 1 : 0;
              }
            }, MtLockOptions{1, 0, 0}),
            0);
  EXPECT_EQ(refused, kRounds);
}

// A member clears its own entry of the abort list once it sees the abort,
// as the heuristic workers do when they end: the abort still waits for the
// team it marked and finishes it, so that the join returns.
TEST(MtAbort, EntryClearedAfterTheMarkIsStillWaitedFor) {
  EXPECT_EQ(run(2, true, [&](MtThread *m) {
              MtTeam *list[2] = {nullptr, nullptr};
              std::atomic<bool> ended{false};
              FnTask f{[&](MtThread *x) {
                while (!mt_thread_in_aborted_team(x)) sleep_us(100);
                __atomic_store_n(&list[1], static_cast<MtTeam *>(nullptr), __ATOMIC_RELEASE);
                sleep_us(20000);
                ended = true;
              }};
              MtTask task = f.task();
              MtTeam *nested = nullptr;
              ASSERT_EQ(mt_team_run_nested(plain(), m, &task, 1, 1, 0, nullptr, 0, &nested), 0);
              list[1] = nested;
              // The hook runs between the mark and the wait: it lets the
              // member clear its entry first.
              mt_abort_teams(
                  m, list, 2,
                  [](int, void *data, DetClock *) {
                    auto *entry = static_cast<MtTeam **>(data);
                    for (int i = 0; i < 100000 && __atomic_load_n(entry, __ATOMIC_ACQUIRE) != nullptr; ++i)
                      sleep_us(100);
                  },
                  &list[1]);
              EXPECT_TRUE(ended.load()) << "the abort returned before the team it marked had ended";
              if (!ended.load()) {
                // Finish what the abort left undone, so that the join returns.
                mt_event_wait(&nested->done_event);
                mt_event_signal(&nested->finished_event);
              }
              EXPECT_EQ(mt_team_join(plain(), m, nested), 0);
            }),
            0);
}

// However long the list, every team in it is marked before the hook runs
// and the wait begins.
TEST(MtAbort, LongListIsMarkedWholeBeforeTheWait) {
  EXPECT_EQ(run(2, true, [&](MtThread *m) {
              std::vector<MtTeam *> list(70, nullptr);
              FnTask f{[&](MtThread *x) {
                while (!mt_thread_in_aborted_team(x)) sleep_us(100);
              }};
              MtTask task = f.task();
              MtTeam *nested = nullptr;
              ASSERT_EQ(mt_team_run_nested(plain(), m, &task, 1, 1, 0, nullptr, 0, &nested), 0);
              list.back() = nested;
              std::atomic<int> marked_at_hook{-1};
              struct Hook {
                MtTeam *team;
                std::atomic<int> *seen;
              } hook{nested, &marked_at_hook};
              mt_abort_teams(
                  m, list.data(), static_cast<int>(list.size()),
                  [](int, void *data, DetClock *) {
                    auto *h = static_cast<Hook *>(data);
                    h->seen->store(h->team->aborted.load(std::memory_order_acquire));
                  },
                  &hook);
              EXPECT_EQ(marked_at_hook.load(), 1);
              EXPECT_EQ(mt_team_join(plain(), m, nested), 0);
            }),
            0);
}

TEST(MtAbort, OrderedAbortNeedsAParentTeam) {
  EXPECT_EQ(run(2, false, [&](MtThread *m) {
              MtTeam *none = nullptr;
              EXPECT_EQ(mt_abort_teams_locked(m, &none, 1, nullptr, nullptr), MT_NO_PARENT_TEAM);
              EXPECT_EQ(mt_abort_teams_locked(m, &none, 0, nullptr, nullptr), 0);  // nothing to do
              mt_abort_teams(m, &none, 0, nullptr, nullptr);  // count 0: nothing
            }),
            0);
}

TEST(MtSync, EventsAndRwLock) {
  MtEvent ev;
  ASSERT_EQ(mt_event_init(&ev), 0);
  EXPECT_EQ(mt_event_poll(&ev), 0);
  mt_event_signal(&ev);
  EXPECT_EQ(mt_event_poll(&ev), 1);
  EXPECT_EQ(mt_event_poll(&ev), 0);
  mt_event_signal(&ev);
  mt_event_wait(&ev);  // returns at once and clears
  EXPECT_EQ(mt_event_poll(&ev), 0);
  mt_event_destroy(&ev);
  EXPECT_EQ(ev.flags, 0u);
  MtCondMutex cm;
  ASSERT_EQ(mt_condmutex_init(&cm), 0);
  mt_condmutex_destroy(&cm);
}

// Two threads hand a turn back and forth through a pair of events, with
// spins that catch the signal awake, spins too short for it, and none: no
// signal may be lost or left behind.
TEST(MtSync, SpinningWaitsLoseNoSignal) {
  for (uint32_t rounds : {0u, 1u, 100000u}) {
    MtEvent ping, pong;
    ASSERT_EQ(mt_event_init(&ping), 0);
    ASSERT_EQ(mt_event_init(&pong), 0);
    constexpr int kTurns = 20000;
    struct Pair {
      MtEvent *ping, *pong;
      uint32_t rounds;
      int seen;
    } pair{&ping, &pong, rounds, 0};
    pthread_t other;
    ASSERT_EQ(pthread_create(
                  &other, nullptr,
                  [](void *arg) -> void * {
                    auto *p = static_cast<Pair *>(arg);
                    for (int i = 0; i < kTurns; ++i) {
                      mt_event_wait_spin(p->ping, p->rounds);
                      ++p->seen;
                      mt_event_signal(p->pong);
                    }
                    return nullptr;
                  },
                  &pair),
              0);
    for (int i = 0; i < kTurns; ++i) {
      mt_event_signal(&ping);
      mt_event_wait_spin(&pong, rounds);
    }
    pthread_join(other, nullptr);
    EXPECT_EQ(pair.seen, kTurns) << "rounds " << rounds;
    EXPECT_EQ(mt_event_poll(&ping), 0);
    EXPECT_EQ(mt_event_poll(&pong), 0);
    mt_event_signal(&ping);  // a signal before the wait is kept for it
    mt_event_wait_spin(&ping, rounds);
    EXPECT_EQ(mt_event_poll(&ping), 0);
    mt_event_destroy(&ping);
    mt_event_destroy(&pong);
  }
}

// Borrows in quick succession, as the barrier's kernels make them: the
// members are caught while they still watch for their next task, and every
// borrow runs each task exactly once.
TEST(MtBorrow, BackToBackBorrowsRunEveryTaskOnce) {
  for (bool det : {true, false}) {
    EXPECT_EQ(run(4, det, [&](MtThread *m) {
                std::atomic<int> counts[4] = {};
                struct Slot {
                  std::atomic<int> *count;
                } slots[4] = {{&counts[0]}, {&counts[1]}, {&counts[2]}, {&counts[3]}};
                MtTask tasks[4];
                for (int k = 0; k < 4; ++k)
                  tasks[k] = MtTask{[](MtThread *, void *arg) {
                                      static_cast<Slot *>(arg)->count->fetch_add(1);
                                    },
                                    &slots[k]};
                constexpr int kBorrows = 5000;
                for (int i = 0; i < kBorrows; ++i) ASSERT_EQ(mt_team_take_idle(m, tasks, 4, i & 1), 0);
                for (int k = 0; k < 4; ++k) EXPECT_EQ(counts[k].load(), kBorrows) << "task " << k;
                EXPECT_EQ(mt_team_idle_count(m), 3);
              }),
              0);
  }
}

}  // namespace
