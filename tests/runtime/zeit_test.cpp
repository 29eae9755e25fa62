// Clocks and timers measuring seconds and deterministic ticks together.
#include "zelvo/runtime/zeit.h"

#include <gtest/gtest.h>

#include <string>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/debug.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"

namespace {

// Opens a full environment for each test, because the timers read its deterministic counter,
// parameters and message channels. Closing it must succeed as part of every test.
class ZeitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    env_ = env_openzelvo(&status);
    ASSERT_NE(env_, nullptr) << status;
  }
  void TearDown() override {
    // TearDown also runs when SetUp failed, and then there may be no environment to close.
    if (env_ != nullptr) {
      EXPECT_EQ(env_close(&env_), 0);
    }
  }
  // Charges whole ticks to the environment's current counter.
  void charge_ticks(double ticks) {
    // The charge goes to whichever counter is current, so inside an uncosted section it would not
    // reach the real one.
    detclock_charge(env_->det->current, static_cast<uint64_t>(ticks * kDetCountsPerTick));
  }
  ZLVENV *env_ = nullptr;
};

TEST_F(ZeitTest, ClearedZeroedAndNullTimers) {
  TimerRecord t;
  zeit_timer_clear(&t);
  // A cleared timer is valid, stopped and reads zero, whereas a zeroed one is not valid. For an
  // invalid or null timer no interval ever counts as passed, not even one of length 0.
  EXPECT_EQ(zeit_timer_is_valid(&t), 1);
  EXPECT_EQ(zeit_elapsed(env_, &t), 0.0);
  EXPECT_EQ(zeit_ticks_elapsed(env_, &t), 0.0);
  EXPECT_EQ(zeit_timer_is_running(&t), 0);
  zeit_timer_zero(&t);
  EXPECT_EQ(zeit_timer_is_valid(&t), 0);
  EXPECT_EQ(zeit_timer_is_valid(nullptr), 0);
  EXPECT_EQ(zeit_ticks_interval_passed(env_, &t, 0.0), 0);
  EXPECT_EQ(zeit_ticks_interval_passed(env_, nullptr, 0.0), 0);
}

TEST_F(ZeitTest, SecondsAndTicksAccumulateOverStopAndResume) {
  TimerRecord t;
  zeit_timer_start(env_, &t);
  EXPECT_EQ(zeit_timer_is_running(&t), 1);
  charge_ticks(3);
  EXPECT_DOUBLE_EQ(zeit_ticks_elapsed(env_, &t), 3.0);
  zeit_timer_stop(env_, &t);
  charge_ticks(10);  // not measured while stopped
  // The 10 ticks charged while stopped are lost to the timer: 3 before the stop and 1 after the
  // resume make 4.
  EXPECT_DOUBLE_EQ(zeit_ticks_elapsed(env_, &t), 3.0);
  const double s = zeit_elapsed(env_, &t);
  EXPECT_GE(s, 0.0);
  zeit_timer_resume(env_, &t);
  charge_ticks(1);
  EXPECT_DOUBLE_EQ(zeit_ticks_elapsed(env_, &t), 4.0);
  EXPECT_GE(zeit_elapsed(env_, &t), s);

  TimerRecord snap;
  // The snapshot is a stopped timer holding the 4 ticks measured so far.
  zeit_timer_snapshot(env_, &snap, &t);
  EXPECT_EQ(zeit_timer_is_running(&snap), 0);
  EXPECT_DOUBLE_EQ(zeit_ticks_elapsed(env_, &snap), 4.0);
  EXPECT_EQ(zeit_timer_mark(&snap), 0.0);
  double totals[2] = {1.0, 1.0};
  zeit_timer_accumulate(env_, totals, &snap);
  // The first total collects seconds and the second ticks, here 1 + 4. Seconds depend on the
  // machine, so they are only checked for not decreasing.
  EXPECT_DOUBLE_EQ(totals[1], 5.0);
  EXPECT_GE(totals[0], 1.0);
}

// Started while the dummy counter is current, a timer has no deterministic
// time: ticks stay 1e100 through stop and resume and read as 0.
TEST_F(ZeitTest, NoDeterministicTimeKeepsTicksUnavailable) {
  ASSERT_EQ(detmt_env_uncosted_enter(env_), 0);
  TimerRecord t;
  zeit_timer_start(env_, &t);
  // The real counter is current again from here on, yet the timer has no valid starting point to
  // measure from, so the 2 ticks charged next must not show up.
  ASSERT_EQ(detmt_env_uncosted_leave(env_), 0);
  EXPECT_EQ(t.ticks, ZEIT_NO_TICKS);
  charge_ticks(2);
  zeit_timer_stop(env_, &t);
  EXPECT_EQ(t.ticks, ZEIT_NO_TICKS);
  zeit_timer_resume(env_, &t);
  EXPECT_EQ(t.ticks, ZEIT_NO_TICKS);
  EXPECT_EQ(zeit_ticks_elapsed(env_, &t), 0.0);
  EXPECT_EQ(zeit_timer_start_ticks(&t), 0.0);
  EXPECT_EQ(zeit_ticks_interval_passed(env_, &t, 1.0), 0);

  // Ticks that become unavailable while running also read as 0.
  TimerRecord u;
  zeit_timer_start(env_, &u);
  ASSERT_EQ(detmt_env_uncosted_enter(env_), 0);
  EXPECT_EQ(zeit_ticks_elapsed(env_, &u), 0.0);
  // Stopping while the dummy counter is current stores the unavailable mark for good; the reading
  // does not come back after the section is left.
  zeit_timer_stop(env_, &u);
  ASSERT_EQ(detmt_env_uncosted_leave(env_), 0);
  EXPECT_EQ(u.ticks, ZEIT_NO_TICKS);
}

TEST_F(ZeitTest, IntervalDefaultsToTenThousandTicks) {
  TimerRecord t;
  zeit_timer_start(env_, &t);
  charge_ticks(9999);
  // A negative interval selects the default of 10000 ticks. A check that fails leaves the mark
  // where it was, so one more tick is enough to pass.
  EXPECT_EQ(zeit_ticks_interval_passed(env_, &t, -1.0), 0);
  charge_ticks(1);
  EXPECT_EQ(zeit_ticks_interval_passed(env_, &t, -1.0), 1);
  // A check that passes moves the mark to the current reading. The next interval therefore runs
  // from 10000, and 15000 is too early.
  EXPECT_DOUBLE_EQ(zeit_timer_mark(&t), 10000.0);
  charge_ticks(5000);
  EXPECT_EQ(zeit_ticks_interval_passed(env_, &t, -1.0), 0);
  charge_ticks(5000);
  EXPECT_EQ(zeit_ticks_interval_passed(env_, &t, -1.0), 1);
  charge_ticks(3);
  EXPECT_DOUBLE_EQ(zeit_ticks_mark(env_, &t), 20003.0);
  // The mark was 20000 and zeit_ticks_mark moved it to 20003. Had it stayed, 3 ticks would have
  // passed and the result would be 1.
  EXPECT_EQ(zeit_ticks_interval_passed(env_, &t, 3.0), 0);
}

TEST_F(ZeitTest, StartReadingsAndElapsedSince) {
  charge_ticks(7);
  TimerRecord first, second;
  zeit_timer_start(env_, &first);
  // The start reading is the counter's own value, not zero, so the 7 ticks charged before the
  // start appear in it.
  EXPECT_NEAR(zeit_timer_start_ticks(&first), 7.0, 1e-9);
  EXPECT_GT(zeit_timer_start_seconds(&first), 0.0);
  charge_ticks(2);
  zeit_timer_start(env_, &second);
  charge_ticks(1);
  zeit_elapsed_since(env_, &second, &first);
  // The counter stands at 10, with first started at 7 and second at 9. The result of 4 is the 1
  // tick of second plus the 3 of first.
  EXPECT_NEAR(zeit_ticks_elapsed(env_, &second), 4.0, 1e-9);
  TimerRecord copy;
  zeit_timer_copy(&copy, &second);
  EXPECT_EQ(copy.magic, ZEIT_TIMER_MAGIC);
  EXPECT_EQ(copy.ticks, second.ticks);
}

TEST(ZeitClock, DiffClampsOnlyForWallClock) {
  // The first argument 0 means wall clock, which can be set back; a negative difference then
  // becomes 0. With 1, the CPU clock, the difference 1 - 3 = -2 is returned as it is.
  EXPECT_EQ(zeit_clock_diff(0, 1.0, 3.0), 0.0);
  EXPECT_EQ(zeit_clock_diff(1, 1.0, 3.0), -2.0);
  EXPECT_EQ(zeit_clock_diff(0, 5.0, 3.0), 2.0);
  EXPECT_GE(zeit_wallclock_since(zeit_wallclock() + 100.0), 0.0);
  EXPECT_GE(zeit_cpu_seconds(), 0.0);
}

TEST_F(ZeitTest, ClockChoiceFollowsClockTypeThreadsAndCores) {
  const CpuConfig one = {1, -1, 0}, eight = {8, -1, 0};
  struct Case {
    int clock_type;
    int threads;
    const CpuConfig *config;
    int cpu;
  } cases[] = {
      {1, 0, &eight, 1}, {2, 1, &one, 0}, {0, 1, &eight, 1}, {0, 0, &one, 1}, {0, 0, &eight, 0},
  };
  const CpuConfig *saved = env_->cpu_config;
  for (const Case &c : cases) {
    env_->cpu_config = c.config;
    ASSERT_EQ(zlvparams_set_int(env_, 1006, c.clock_type), 0);
    ASSERT_EQ(zlvparams_set_int(env_, 1067, c.threads), 0);
    EXPECT_EQ(zeit_uses_cpu_clock(env_), c.cpu) << c.clock_type << " " << c.threads;
    double now = -1.0;
    zeit_gettime(env_, &now);
    EXPECT_GE(now, 0.0);
  }
  // The configurations live on this function's stack, so the environment must not keep a pointer
  // to them when TearDown closes it.
  env_->cpu_config = saved;
}

// The handle is the string that collects the output.
void capture(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

TEST_F(ZeitTest, PrintedLines) {
  std::string out;
  ZLVCHNL *ch = env_->chnl_results;
  ASSERT_NE(ch, nullptr);
  ASSERT_EQ(message_addfuncdest(env_, ch, &out, capture), 0);
  TimerRecord t;
  zeit_timer_clear(&t);
  // Fixed values in a stopped timer make the printed text predictable: 5 ticks in 2 seconds give
  // 2.50 ticks/sec.
  t.seconds = 2.0;
  t.ticks = 5.0;
  zeit_print_dettime(env_, ch, &t);
  // A count of -1 with no unit leaves the count out, while 0 with a unit is printed.
  zeit_print_elapsed(env_, ch, "Root relaxation solution time = ", &t, -1, nullptr);
  zeit_print_elapsed(env_, ch, "Total = ", &t, 0, "iterations");
  // Zero seconds must not lead to a division by zero: 1 tick prints as 1000.00 ticks/sec, the rate
  // for 0.001 seconds.
  t.seconds = 0.0;
  t.ticks = 1.0;
  zeit_print_dettime(env_, ch, &t);
  EXPECT_EQ(out,
            "Deterministic time = 5.00 ticks  (2.50 ticks/sec)\n"
            "Root relaxation solution time = 2.00 sec. (5.00 ticks)\n"
            "Total = 2.00 sec. (5.00 ticks, 0 iterations)\n"
            "Deterministic time = 1.00 ticks  (1000.00 ticks/sec)\n");
  // Removal names the same handle and function as the registration. It has to happen here because
  // out is gone before the environment is closed.
  EXPECT_EQ(message_delfuncdest(env_, ch, &out, capture), 0);
}

}  // namespace
