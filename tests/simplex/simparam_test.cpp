// Direct parameter reads from the environment's blocks give what the
// parameter getters give, follow every set, and fall back where a getter
// would fail (no environment, an unknown id, another value type).
#include <gtest/gtest.h>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/simplex/simparam.h"

namespace {

TEST(SimParam, ReadsFollowTheSetters) {
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ASSERT_EQ(st, 0);
  // Defaults, then values set through the setters, of each value type and
  // of a hidden parameter.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "defaults" : "set");
    if (round == 1) {
      ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_ADVIND, 0), 0);
      ASSERT_EQ(zlvparams_set_int(env, 1017, 2), 0);
      ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_EPOPT, 3e-7), 0);
      ASSERT_EQ(zlvparams_set_long(env, ZLV_PARAM_ITLIM, 12345), 0);
    }
    EXPECT_EQ(simparam::int_or<ZLV_PARAM_ADVIND>(env, -9), zlvparams_int_or(env, ZLV_PARAM_ADVIND, -7));
    EXPECT_EQ(simparam::int_or<1017>(env, -9), zlvparams_int_or(env, 1017, -7));
    EXPECT_EQ(simparam::dbl_or<ZLV_PARAM_EPOPT>(env, -9), zlvparams_dbl_or(env, ZLV_PARAM_EPOPT, -7));
    EXPECT_EQ(simparam::long_or<ZLV_PARAM_ITLIM>(env, -9), zlvparams_long_or(env, ZLV_PARAM_ITLIM, -7));
  }
  EXPECT_EQ(simparam::int_or<1017>(env, -9), 2);
  EXPECT_EQ(simparam::dbl_or<ZLV_PARAM_EPOPT>(env, -9), 3e-7);
  // Fallbacks: another value type, an unknown id, no environment.
  EXPECT_EQ(simparam::int_or<ZLV_PARAM_EPOPT>(env, -9), -9);
  EXPECT_EQ(simparam::long_or<ZLV_PARAM_ADVIND>(env, -9), -9);
  EXPECT_EQ(simparam::dbl_or<999999>(env, -9.5), -9.5);
  EXPECT_EQ(simparam::int_or<ZLV_PARAM_ADVIND>(nullptr, -9), -9);
  ZLVcloseZELVO(&env);
}

}  // namespace
