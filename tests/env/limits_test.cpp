// Limit frames and the termination poll.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <thread>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zeit.h"

namespace {

constexpr int kClockType = 1006;
constexpr uint64_t kTick = uint64_t(1) << 20;

class Limits : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    env = env_openzelvo(&status);
    ASSERT_NE(env, nullptr);
  }
  void TearDown() override { env_close(&env); }
  ZLVENV *env = nullptr;
};

// Polls while charging `work` raw units per round; gives the first stop
// status, or 0 after `rounds` rounds.
int poll_loop(ZLVENV *env, uint64_t work, int rounds, int *taken = nullptr) {
  for (int i = 0; i < rounds; ++i) {
    detclock_charge(env->det->current, work);
    int r = callback_check_termination(env);
    if (r != 0) {
      if (taken != nullptr) *taken = i + 1;
      return r;
    }
  }
  return 0;
}

TEST_F(Limits, PushedFramesOnlyTighten) {
  LimitFrame outer{}, inner{}, same{};
  callback_limits_push(env, &outer, 100.0, 10.0);
  EXPECT_DOUBLE_EQ(outer.deadline, outer.start_time + 100.0);
  EXPECT_EQ(outer.tick_limit, outer.tick_base + 10 * kTick);
  EXPECT_EQ(outer.prev, &env->own_limits);

  // No limits of its own: the enclosing ones stay.
  callback_limits_push(env, &same, 1e75, 1e75);
  EXPECT_DOUBLE_EQ(same.deadline, outer.deadline);
  EXPECT_EQ(same.tick_limit, outer.tick_limit);
  callback_limits_pop(env);

  // A longer limit still expires at the enclosing deadline ...
  callback_limits_push(env, &inner, 200.0, 20.0);
  EXPECT_DOUBLE_EQ(inner.deadline, outer.deadline);
  EXPECT_EQ(inner.tick_limit, outer.tick_limit);
  // ... unless replaced.
  callback_limits_replace(env, 200.0, 20.0);
  EXPECT_DOUBLE_EQ(inner.deadline, inner.start_time + 200.0);
  EXPECT_EQ(inner.tick_limit, inner.tick_base + 20 * kTick);
  EXPECT_DOUBLE_EQ(callback_limits_time_budget(env), 200.0);
  EXPECT_DOUBLE_EQ(callback_limits_tick_budget(env), 20.0);

  // A tighten by less than 1e-10 changes nothing, not even the schedule.
  inner.next_read_ticks = 1234;
  double d = inner.deadline;
  callback_limits_tighten(env, 200.0 - 1e-12, 1e75);
  EXPECT_DOUBLE_EQ(inner.deadline, d);
  EXPECT_EQ(inner.next_read_ticks, 1234u);
  callback_limits_tighten(env, 50.0, 1e75);
  EXPECT_DOUBLE_EQ(inner.deadline, inner.start_time + 50.0);
  EXPECT_EQ(inner.next_read_ticks, 0u);

  // A tick limit whose sum with the base would overflow is ignored.
  inner.tick_base = ZLV_NO_TICK_LIMIT - 10;
  uint64_t before = inner.tick_limit;
  callback_limits_tighten(env, 1e75, 1.0);
  EXPECT_EQ(inner.tick_limit, before);

  // NaN limits are never taken.
  inner.tick_base = 0;
  callback_limits_replace(env, std::nan(""), std::nan(""));
  EXPECT_GE(inner.deadline, 1e75);
  EXPECT_EQ(inner.tick_limit, ZLV_NO_TICK_LIMIT);

  EXPECT_EQ(callback_limits_pop(env), &inner);
  EXPECT_EQ(callback_limits_pop(env), &outer);
  EXPECT_EQ(env->limit_head, &env->own_limits);
  EXPECT_EQ(callback_limits_pop(nullptr), nullptr);
}

TEST_F(Limits, TickConversions) {
  EXPECT_EQ(callback_ticks_to_raw(1.0), kTick);
  EXPECT_EQ(callback_ticks_to_raw(1e75), ZLV_NO_TICK_LIMIT);
  EXPECT_EQ(callback_ticks_to_raw(18446744073709551616.0 / double(kTick)), ZLV_NO_TICK_LIMIT);
  EXPECT_DOUBLE_EQ(callback_raw_to_ticks(3 * kTick), 3.0);
  EXPECT_DOUBLE_EQ(callback_raw_to_ticks(ZLV_NO_TICK_LIMIT), 1e75);
}

TEST_F(Limits, TickLimitStopsPollingLoop) {
  LimitFrame f{};
  callback_limits_push(env, &f, 1e75, 2.0);
  int taken = 0;
  EXPECT_EQ(poll_loop(env, kTick / 4, 100, &taken), 25);
  EXPECT_EQ(taken, 8);
  EXPECT_EQ(callback_limits_check_ticks(env), 25);
  EXPECT_EQ(callback_limits_ticks_used(env), 2 * kTick);
  // A MIP search reads the tick limit as its own status.
  EXPECT_EQ(callback_check_termination_mip(env), 132);
  callback_limits_pop(env);
  EXPECT_EQ(callback_check_termination(env), 0);
  EXPECT_EQ(callback_check_termination_mip(env), 0);
}

TEST_F(Limits, TickLimitNeverFiresOnTheDummyCounter) {
  LimitFrame f{};
  callback_limits_push(env, &f, 1e75, 1.0);
  DetClock *own = env->det->current;
  env->det->current = detmt_dummy_clock();
  EXPECT_EQ(poll_loop(env, 4 * kTick, 10), 0);
  EXPECT_EQ(callback_limits_check_ticks(env), 0);
  env->det->current = own;
  callback_limits_pop(env);
}

TEST_F(Limits, TimeLimitStopsPollingLoop) {
  LimitFrame f{};
  callback_limits_push(env, &f, 0.05, 1e75);
  auto start = std::chrono::steady_clock::now();
  int r = 0;
  while (r == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    r = poll_loop(env, 1000, 1);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  EXPECT_EQ(r, 11);
  // The schedule has measured the pace by now.
  EXPECT_GT(f.measured_ticks, 0u);
  callback_limits_pop(env);
}

TEST_F(Limits, ScheduleSkipsClockReadsBetweenReads) {
  LimitFrame f{};
  callback_limits_push(env, &f, 1000.0, 1e75);
  // No work since the push: nothing measured, so the next poll reads again.
  EXPECT_EQ(poll_loop(env, 0, 1), 0);
  EXPECT_EQ(f.measured_ticks, 0u);
  EXPECT_EQ(f.next_read_ticks, f.last_ticks);
  EXPECT_EQ(poll_loop(env, kTick, 1), 0);
  // After a measured interval the next read lies ahead (how far depends on
  // the measured speed: on a loaded machine it can be the very next tick),
  // at most 10^9 away, and polls before it read no clock.
  EXPECT_GE(f.next_read_ticks, f.last_ticks);
  EXPECT_LE(f.next_read_ticks - f.last_ticks, 1000000000u);
  const uint64_t read_at = f.last_ticks;
  const uint64_t ahead = f.next_read_ticks - f.last_ticks;
  if (ahead > 3) {
    EXPECT_EQ(poll_loop(env, 1, 3), 0);
    EXPECT_EQ(f.last_ticks, read_at);
  }
  callback_limits_pop(env);
}

TEST_F(Limits, ClockKindChangeKeepsTheRemainingBudget) {
  ASSERT_EQ(zlvparams_set_int(env, kClockType, 2), 0);  // wall clock
  LimitFrame f{};
  callback_limits_push(env, &f, 1000.0, 1e75);
  ASSERT_EQ(f.clock_kind, 0);
  ASSERT_EQ(zlvparams_set_int(env, kClockType, 1), 0);  // CPU clock
  EXPECT_EQ(callback_check_termination(env), 0);
  EXPECT_EQ(f.clock_kind, 1);
  EXPECT_NEAR(f.deadline - f.start_time, 1000.0, 1e-6);
  EXPECT_LT(f.deadline, 1e75);
  EXPECT_NEAR(f.deadline - zeit_cpu_seconds(), 1000.0, 5.0);
  callback_limits_pop(env);
}

TEST_F(Limits, TerminateFlagFromAnotherThread) {
  static volatile int flag = 0;
  flag = 0;
  ASSERT_EQ(callback_setterminate(env, &flag), 0);
  std::atomic<bool> started{false};
  std::thread setter([&] {
    started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Set as a caller sets it from another thread: an atomic store.
    __atomic_store_n(&flag, 1, __ATOMIC_RELAXED);
  });
  while (!started) std::this_thread::yield();
  int r = 0;
  auto start = std::chrono::steady_clock::now();
  while (r == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    r = callback_check_termination(env);
    std::this_thread::yield();
  }
  setter.join();
  EXPECT_EQ(r, 13);
  ASSERT_EQ(callback_setterminate(env, nullptr), 0);
  EXPECT_EQ(callback_check_termination(env), 0);
}

TEST_F(Limits, StopFlagsPauseAndTerminateFunctionsAlongTheChain) {
  int status = -1;
  ZLVENV *child = env_open_child(env, 0, &status);
  ASSERT_NE(child, nullptr);
  volatile int zero = 0, one = 1;
  // A flag pointing at 0 lets the poll continue; the parent's flags count.
  ASSERT_EQ(callback_set_terminate_flag(child, &zero), 0);
  EXPECT_EQ(callback_check_termination(child), 0);
  ASSERT_EQ(callback_setterminate(env, &one), 0);
  EXPECT_EQ(callback_check_termination(child), 13);
  EXPECT_EQ(callback_check_termination_mip(child), 114);
  ASSERT_EQ(callback_setterminate(env, nullptr), 0);

  static int pauses = 0, terminates = 0;
  pauses = terminates = 0;
  auto pause = [](ZLVENV *, ZLVLP **p, uint64_t, void *) -> int {
    ++pauses;
    return *p == nullptr ? 1 : 0;
  };
  auto term = [](ZLVENV *, void *h) -> int {
    ++terminates;
    return *static_cast<int *>(h);
  };
  int stop = 0;
  ZLVLP *problem = reinterpret_cast<ZLVLP *>(&stop);
  callback_setpausefunc(env, pause, nullptr);
  callback_setpausefunc(child, pause, nullptr);
  ZLVEsetterminatefunc(env, term, &stop);
  ZLVEsetterminatefunc(child, term, &stop);
  // No current problem: no pause call.
  EXPECT_EQ(callback_check_termination(child), 0);
  EXPECT_EQ(pauses, 0);
  EXPECT_EQ(terminates, 2);
  env->current_problem = problem;
  child->current_problem = problem;
  EXPECT_EQ(callback_check_termination(child), 0);
  EXPECT_EQ(pauses, 1);  // once along the chain
  EXPECT_EQ(terminates, 4);
  stop = 1;
  EXPECT_EQ(callback_check_termination(child), 13);
  // The frame variant tests stop flags and limits only.
  stop = 0;
  LimitFrame snap{};
  callback_limits_copy_out(child, &snap);
  EXPECT_EQ(callback_check_termination_frame(child, child->det->current, &snap), 0);
  EXPECT_EQ(terminates, 5);
  env->current_problem = child->current_problem = nullptr;
  env_unlink_child(env, &child);
}

TEST_F(Limits, HooksIgnoreHandlesWithoutTheMagic) {
  int word = 0;
  ZLVEsetterminatefunc(reinterpret_cast<ZLVENV *>(&word), nullptr, nullptr);
  ZLVEsetterminatefunc(nullptr, nullptr, nullptr);
  ZLVEsetpausecallbackfunc(reinterpret_cast<ZLVENV *>(&word), nullptr, nullptr);
  EXPECT_EQ(word, 0);
  volatile int flag = 0;
  EXPECT_EQ(callback_setterminate(nullptr, &flag), 1002);
  EXPECT_EQ(callback_set_terminate_flag(nullptr, &flag), 1002);
}

TEST(LimitStatus, Classification) {
  struct Case {
    int status, time, dettime, mip;
  } cases[] = {{1, 0, 0, 1},      {11, 1, 0, 108},    {25, 0, 1, 132},    {13, 0, 0, 114},
               {33, 1, 0, 33},    {107, 1, 0, 107},   {108, 1, 0, 108},   {1123, 1, 0, 1123},
               {1712, 1, 0, 1712}, {39, 0, 1, 39},    {131, 0, 1, 131},   {132, 0, 1, 132},
               {1124, 0, 1, 1124}, {1715, 0, 1, 1715}, {12, 0, 0, 12}};
  for (const Case &c : cases) {
    EXPECT_EQ(callback_is_time_status(c.status), c.time) << c.status;
    EXPECT_EQ(callback_is_dettime_status(c.status), c.dettime) << c.status;
    EXPECT_EQ(callback_map_lp_status_to_mip(c.status), c.mip) << c.status;
  }
}

}  // namespace
