/*
 * Checks the random number generators against values computed by hand from their recurrences, then
 * through an environment. A draw first advances the 64-bit state and then takes its result from
 * the new state. The environment keeps the current state apart from the seed, so a reset can
 * replay the sequence.
 */
#include "zelvo/runtime/util.h"

#include <gtest/gtest.h>

#include <memory>

#include "zelvo/env/env.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/random.h"

namespace {

constexpr uint64_t kStep1 = 6364136223846793005ULL + 1442695040888963407ULL;  // step(1)

TEST(Random, StepsFromStateOne) {
  uint64_t s = 1;
  double u = util_rand_uniform_state(&s);
  EXPECT_EQ(s, kStep1);
  // The result is bits 32 to 62 of the new state, a 31-bit number; dividing by 2^31 keeps it below
  // 1.
  EXPECT_EQ(u, static_cast<double>((kStep1 >> 32) & 0x7FFFFFFF) / 2147483648.0);
  EXPECT_GE(u, 0.0);
  EXPECT_LT(u, 1.0);

  s = 0;  // a seed of 0 steps to the increment
  EXPECT_EQ(util_rand_int31_state(&s), static_cast<int32_t>((1442695040888963407ULL >> 32) & 0x7FFFFFFF));
  EXPECT_EQ(s, 1442695040888963407ULL);

  s = 1;
  uint64_t s1 = util_rand_step(1), s2 = util_rand_step(s1);
  // Wide draws join two outputs, the first one in the upper 31 bits, giving 62 bits in all.
  uint64_t v = (uint64_t{util_rand_output(s1)} << 31) | util_rand_output(s2);
  // The bound is inclusive, and one this large leaves the joined value unchanged.
  EXPECT_EQ(random_next(&s, (uint64_t{1} << 63) - 1), v);
  EXPECT_EQ(s, s2);
  EXPECT_EQ(random_next(&s, 0), 0u);  // still two steps on
  EXPECT_EQ(s, util_rand_step(util_rand_step(s2)));
  s = 1;
  EXPECT_EQ(util_rand_int62_state(&s), v);
  s = 1;
  EXPECT_LE(random_next(&s, 9), 9u);

  s = 1;
  // The 15-bit generator has its own multiplier and increment and returns bits 16 to 30 of the new
  // state.
  EXPECT_EQ(util_rand_int15_state(&s), static_cast<int>(((1103515245ULL + 12345ULL) >> 16) & 0x7FFF));
  EXPECT_EQ(s, 1103515245ULL + 12345ULL);
}

// A bare environment with just the generator state and a clock. It holds pointers to this object's
// own members, so the object must stay where it was built.
struct RandEnv {
  std::unique_ptr<zlvenv> env{new zlvenv{}};
  DetState st{};
  DetClock clock{};
  explicit RandEnv(uint64_t seed) {
    env->rand_seed = env->rand_state = seed;
    st.current = &clock;
    env->det = &st;
  }
};

TEST(Random, EnvironmentGeneratorRepeatsFromSeed) {
  RandEnv a(202009243), b(202009243), c(7);
  double da[5];
  for (double &x : da) x = util_rand_uniform(a.env.get());
  for (double x : da) EXPECT_EQ(util_rand_uniform(b.env.get()), x);
  EXPECT_NE(util_rand_uniform(c.env.get()), da[0]);

  // Reset returns to the seed and repeats the sequence; fill draws the same
  // values in order and charges one unit per value.
  EXPECT_EQ(util_rand_reset(a.env.get()), 202009243u);
  double fill[5];
  util_rand_fill_uniform(a.env.get(), 5, fill);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(fill[i], da[i]);
  // The count is only 5 although ten values were drawn: single draws charge nothing.
  EXPECT_EQ(a.clock.count, 5u);
  uint64_t state = 0;
  util_rand_get_seed(a.env.get(), &state);
  // Zero and negative lengths neither advance the state nor charge.
  util_rand_fill_uniform(a.env.get(), 0, fill);
  util_rand_fill_uniform(a.env.get(), -3, fill);
  uint64_t after = 0;
  util_rand_get_seed(a.env.get(), &after);
  EXPECT_EQ(after, state);
  EXPECT_EQ(a.clock.count, 5u);

  // Setting the state does not move the seed.
  util_rand_set_seed(a.env.get(), 1);
  EXPECT_EQ(util_rand_int31(a.env.get()), static_cast<int32_t>((kStep1 >> 32) & 0x7FFFFFFF));
  EXPECT_EQ(util_rand_reset(a.env.get()), 202009243u);
  util_rand_set_seed(a.env.get(), 1);
  uint64_t s = 1;
  EXPECT_EQ(util_rand_int62(a.env.get()), util_rand_int62_state(&s));
}

}  // namespace

namespace {

TEST(Random, NewEnvironmentsDrawTheSameSequence) {
  int st = 0;
  ZLVENV *e1 = env_construct(&st, 0, 0, nullptr, nullptr);
  ZLVENV *e2 = env_construct(&st, 0, 0, nullptr, nullptr);
  ASSERT_TRUE(e1 && e2) << st;
  uint64_t seed = 0;
  util_rand_get_seed(e1, &seed);
  EXPECT_EQ(seed, 202009243u);
  // The draws alternate between the environments, so a state shared by both would make the pairs
  // differ.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(util_rand_int31(e1), util_rand_int31(e2));
  double t = -1;
  EXPECT_EQ(detmt_get_dettime(e1, &t), 0);
  EXPECT_GE(t, 0.0);
  env_close(&e1);
  env_close(&e2);
}

}  // namespace
