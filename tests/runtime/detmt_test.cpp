/*
 * Exercises the deterministic work counters: charging, conversion between counts and ticks, and
 * the per-environment state that decides which counter receives a charge. A state either owns its
 * counter or shares the one its parent currently uses. Entering an uncosted section puts the
 * current counter on a bounded stack and makes the shared dummy current; leaving takes the saved
 * one back, so enters and leaves must pair. The state tests run on a bare environment record whose
 * allocator can be told to fail.
 */
#include "zelvo/runtime/detmt.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/failalloc.h"
#include "zelvo/env/env.h"

namespace {

// A charge adds the work shifted left by the counter's shift: 5 + (2 << 3) = 21, and since 67
// modulo 64 is 3, 21 + (1 << 3) = 29.
TEST(DetClock, ChargeAppliesShiftAndSaturates) {
  DetClock c{};
  detclock_charge(&c, 5);
  EXPECT_EQ(c.count, 5u);
  c.shift = 3;  // a team member of nesting level 3 counts work 8 times
  detclock_charge(&c, 2);
  EXPECT_EQ(c.count, 21u);
  c.shift = 67;  // taken modulo 64
  detclock_charge(&c, 1);
  EXPECT_EQ(c.count, 29u);

  c.count = kDetUnlimited - 1;
  c.shift = 0;
  // The plain sum would wrap round to a small count, so the charge clamps at the top value, which
  // stands for unlimited.
  detclock_charge(&c, 3);
  EXPECT_EQ(c.count, kDetUnlimited);  // unlimited stays unlimited
  c.count = 0;
  c.shift = 60;
  detclock_charge(&c, 32);  // 32 << 60 does not fit
  EXPECT_EQ(c.count, kDetUnlimited);
}

// The costed form charges any counter but the shared dummy, whose count it
// leaves as it was.
TEST(DetClock, CostedChargeSkipsOnlyTheDummy) {
  DetClock c{};
  c.shift = 1;
  detclock_charge_costed(&c, 5);
  EXPECT_EQ(c.count, 10u);
  DetClock *dummy = detmt_dummy_clock();
  // The dummy is shared by the whole process and plain charges do change it, so the test compares
  // with its earlier count and not with zero.
  const uint64_t before = dummy->count;
  detclock_charge_costed(dummy, 1000);
  EXPECT_EQ(dummy->count, before);
}

TEST(DetClock, Conversions) {
  // One tick is 2^20 counts, and 1e75 is the tick value that stands for an unlimited count.
  EXPECT_EQ(detmt_count_to_ticks(1048576), 1.0);
  EXPECT_EQ(detmt_count_to_ticks(kDetUnlimited), 1e75);
  EXPECT_EQ(detmt_ticks_to_count(1.0), 1048576u);
  EXPECT_EQ(detmt_ticks_to_count(1e75), kDetUnlimited);
  EXPECT_EQ(detmt_ticks_to_count(17592186044416.0), kDetUnlimited);  // 2^44 ticks
  EXPECT_EQ(detmt_ticks_to_count(17592186044415.0), 18446744073708503040u);

  EXPECT_EQ(detmt_count_add_scaled(5, kDetUnlimited - 5, 1.0), kDetUnlimited);
  // The first argument is scaled and then added to the second: 8 x 0.5 = 4 on top of kDetUnlimited
  // - 5 stays one below the limit.
  EXPECT_EQ(detmt_count_add_scaled(8, kDetUnlimited - 5, 0.5), kDetUnlimited - 1);
  EXPECT_EQ(detmt_count_add_scaled(10, 100, 2.5), 125u);
  EXPECT_EQ(detmt_count_add_scaled(10, 100, 1e300), kDetUnlimited);

  // From 100 on, the result lies above the input even when that is already round: 100 becomes 110.
  // In these cases the first form steps by at most 100, while the second rounds at the second
  // leading digit, so 12345 gives 12400 and 13000.
  struct Case {
    uint64_t n, nice, nice5;
  } cases[] = {{99, 99, 99},           {100, 110, 110},         {999, 1000, 1000},
               {1000, 1100, 1100},     {1234, 1300, 1300},      {12345, 12400, 13000},
               {100000, 100100, 110000}, {123456, 123500, 130000}, {kDetUnlimited, kDetUnlimited, kDetUnlimited}};
  for (const Case &c : cases) {
    EXPECT_EQ(detmt_round_up_nice(c.n), c.nice) << c.n;
    EXPECT_EQ(detmt_round_up_nice5(c.n), c.nice5) << c.n;
  }
  EXPECT_DOUBLE_EQ(detmt_round_ticks_nice(1.0), 1050000.0 / 1048576.0);
  EXPECT_EQ(detmt_round_ticks_nice(1e75), 1e75);
}

// Members are destroyed in reverse order, so the allocator outlives the environment record that
// points to it.
struct EnvFixture {
  zelvo_test::FailAllocator fa;
  std::unique_ptr<zlvenv> env{new zlvenv{}};
  DetState st{};
  EnvFixture() {
    env->allocator = fa.get();
    env->det = &st;
  }
};

TEST(DetState, OwnOrSharedCounterAndDettime) {
  EnvFixture f;
  ZLVENV *env = f.env.get();
  ASSERT_EQ(detmt_state_init(env, &f.st, nullptr), 0);
  ASSERT_NE(f.st.own, nullptr);
  EXPECT_EQ(f.st.current, f.st.own);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(f.st.own) % 128, 0u);
  double t = -1;
  EXPECT_EQ(detmt_get_dettime(env, &t), 0);
  EXPECT_EQ(t, 0.0);
  // Three ticks on the counter plus the offset of half a tick make the 3.5 read below.
  detclock_charge(detmt_state_clock(&f.st), 3 * kDetCountsPerTick);
  env->tick_offset = static_cast<int64_t>(kDetCountsPerTick / 2);
  EXPECT_EQ(detmt_get_dettime(env, &t), 0);
  EXPECT_EQ(t, 3.5);
  env->tick_offset = -1;  // all ones: unlimited
  EXPECT_EQ(detmt_get_dettime(env, &t), 0);
  EXPECT_GE(t, 1e75);

  DetState child{};
  // Given the address of the parent's current pointer, the child borrows that counter and
  // allocates none of its own.
  ASSERT_EQ(detmt_state_init(env, &child, &f.st.current), 0);
  EXPECT_EQ(child.own, nullptr);
  EXPECT_EQ(child.current, f.st.own);
  detmt_state_free(env, &child);  // frees nothing it does not own

  DetClock *copy = detmt_clock_create(env, f.st.own);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->count, f.st.own->count);
  detmt_clock_free(env, &copy);
  EXPECT_EQ(copy, nullptr);

  detmt_state_free(env, &f.st);
  EXPECT_EQ(f.st.current, nullptr);
  EXPECT_EQ(f.fa.live(), 0);
  // t still holds the huge value read above, so the zero shows that the failing call writes its
  // output too.
  EXPECT_EQ(detmt_get_dettime(nullptr, &t), 1003);
  EXPECT_EQ(t, 0.0);

  // The very next allocation request fails, and the state must then hold no pointer to a counter
  // it did not get.
  f.fa.set_fail_at(f.fa.requests() + 1);
  EXPECT_EQ(detmt_state_init(env, &f.st, nullptr), 1001);
  EXPECT_EQ(f.st.current, nullptr);
  EXPECT_EQ(f.st.own, nullptr);
}

TEST(DetState, UncostedSectionsNestAndAreBounded) {
  EnvFixture f;
  ZLVENV *env = f.env.get();
  ASSERT_EQ(detmt_state_init(env, &f.st, nullptr), 0);
  DetClock *own = f.st.own;
  double t = 0;

  ASSERT_EQ(detmt_env_uncosted_enter(env), 0);
  EXPECT_EQ(f.st.current, detmt_dummy_clock());
  // Time cannot be read inside an uncosted section, because the current counter is the dummy.
  EXPECT_EQ(detmt_get_dettime(env, &t), 1003);
  detclock_charge(detmt_state_clock(&f.st), 1000);  // lands on the dummy
  // The inner enter saves the dummy itself, so the first leave returns to the dummy and only the
  // second to the own counter.
  ASSERT_EQ(detmt_env_uncosted_enter(env), 0);
  ASSERT_EQ(detmt_env_uncosted_leave(env), 0);
  EXPECT_EQ(f.st.current, detmt_dummy_clock());
  ASSERT_EQ(detmt_env_uncosted_leave(env), 0);
  EXPECT_EQ(f.st.current, own);
  EXPECT_EQ(own->count, 0u);
  {
    DetUncostedScope scope(&f.st);
    EXPECT_EQ(scope.status(), 0);
    detmt_charge(env, 7);
    EXPECT_EQ(detmt_env_clock(env), detmt_dummy_clock());
  }
  EXPECT_EQ(f.st.current, own);
  detmt_charge(env, 7);
  EXPECT_EQ(own->count, 7u);

  // The stack holds 128 saved counters; one more is refused without harm.
  for (int i = 0; i < kDetSavedMax; ++i) ASSERT_EQ(detmt_uncosted_enter(&f.st), 0) << i;
  EXPECT_EQ(detmt_uncosted_enter(&f.st), 1003);
  EXPECT_EQ(f.st.depth, kDetSavedMax);
  {
    DetUncostedScope refused(&f.st);  // a refused scope leaves nothing on exit
    EXPECT_EQ(refused.status(), 1003);
  }
  // Had the refused scope left on exit, it would have popped an entry belonging to one of the 128
  // enters above.
  EXPECT_EQ(f.st.depth, kDetSavedMax);
  for (int i = 0; i < kDetSavedMax; ++i) ASSERT_EQ(detmt_uncosted_leave(&f.st), 0) << i;
  EXPECT_EQ(f.st.current, own);
  EXPECT_EQ(detmt_uncosted_leave(&f.st), 1003);  // nothing open
  EXPECT_EQ(f.st.current, own);
  EXPECT_EQ(f.st.depth, 0);

  detmt_state_free(env, &f.st);
  EXPECT_EQ(f.fa.live(), 0);
}

}  // namespace
