// Parameter entry points: number range and the rules across value types.
#include "zelvo/env/uset.h"

#include <gtest/gtest.h>

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/message.h"

namespace {

// Checks the parameter entry points that sit above the typed zlvparams layer, with a fresh
// environment for each test. The tests cover which numbers are accepted, how int and long calls
// convert into each other's range, where no conversion is allowed, and what resetting does to the
// seed and the screen output. The last test goes through the exported functions and uses the
// zlvparams layer to look beneath them at the stored value.
struct Uset : ::testing::Test {
  ZLVENV *env = nullptr;
  void SetUp() override {
    int status = -1;
    env = env_openzelvo(&status);
    ASSERT_NE(env, nullptr);
  }
  void TearDown() override {
    if (env) env_close(&env);
  }
};

TEST_F(Uset, NumbersOutsideTheRangeAreRefusedEverywhere) {
  int32_t i = 0;
  int64_t l = 0;
  double d = 0;
  char buf[PARAM_STR_SIZE] = "junk";
  for (int id : {1000, 6000, -1}) {
    EXPECT_EQ(uset_setintparam(env, id, 0), 1013);
    EXPECT_EQ(uset_setlongparam(env, id, 0), 1013);
    EXPECT_EQ(uset_setdblparam(env, id, 0), 1013);
    EXPECT_EQ(uset_setstrparam(env, id, ""), 1013);
    EXPECT_EQ(uset_getintparam(env, id, &i), 1013);
    EXPECT_EQ(uset_getlongparam(env, id, &l), 1013);
    EXPECT_EQ(uset_getdblparam(env, id, &d), 1013);
    EXPECT_EQ(uset_getstrparam(env, id, buf), 1013);
    EXPECT_EQ(uset_infointparam(env, id, &i, &i, &i), 1013);
    EXPECT_EQ(uset_infolongparam(env, id, &l, &l, &l), 1013);
    EXPECT_EQ(uset_infodblparam(env, id, &d, &d, &d), 1013);
    EXPECT_EQ(uset_infostrparam(env, id, buf), 1013);
    // The calls above also had this buffer, so it is refilled to show that getparamname itself
    // empties it when it refuses a number.
    std::strcpy(buf, "junk");
    EXPECT_EQ(uset_getparamname(env, id, buf), 1013);
    EXPECT_STREQ(buf, "");
  }
  std::strcpy(buf, "junk");
  // An internal parameter exists but has no name: the status is 0 and the text empty, unlike an
  // unknown number, which gives 1013.
  EXPECT_EQ(uset_getparamname(env, 1017, buf), 0);  // internal
  EXPECT_STREQ(buf, "");
}

// Cross-type access: (call, id, value) -> (status, stored value).
TEST_F(Uset, IntAndLongSettersReachEachOther) {
  struct Case {
    bool long_setter;
    int id;
    int64_t value;
    int status;
    int64_t stored;  // read back with the long getter
  };
  const int64_t LB = 9223372036800000000LL;
  // The rows run in order on one environment, so a refused row expects whatever was stored before
  // it: 1067 is still 0 in its first row and becomes 12 only later. The int value 2100000000
  // stands for the long bound, while 2099999999 is stored as it is. 4294967297 would become 1 if
  // it were cut to 32 bits before the range check, so the check must use the full width.
  const Case cases[] = {
      {false, 1020, 2100000000, 0, LB},            // int setter, long parameter
      {false, 1020, 2099999999, 0, 2099999999},
      {false, 1145, -2100000000, 0, -LB},          // minimum INT64_MIN
      {false, 1002, -2100000000, 1014, 10},        // minimum 0: refused
      {false, 1002, -5, 1014, 10},
      {true, 1067, 4294967297LL, 1015, 0},         // long setter, int parameter
      {true, 1089, -2147483649LL, 1014, 0},
      {true, 1067, 12, 0, 12},
      {true, 1020, 77, 0, 77},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    int rc = c.long_setter ? uset_setlongparam(env, c.id, c.value)
                           : uset_setintparam(env, c.id, int32_t(c.value));
    EXPECT_EQ(rc, c.status);
    int64_t v = 0;
    EXPECT_EQ(uset_getlongparam(env, c.id, &v), 0);
    EXPECT_EQ(v, c.stored);
  }
  int32_t i = 0;
  ASSERT_EQ(uset_setintparam(env, 1020, 2100000000), 0);
  EXPECT_EQ(uset_getintparam(env, 1020, &i), 0);
  // Reading saturates rather than reversing the mapping: 2100000000 was written,
  // 9223372036800000000 is stored, and the int getter answers 2147483647.
  EXPECT_EQ(i, INT32_MAX);
  ASSERT_EQ(uset_setlongparam(env, 1145, INT64_MIN), 0);
  EXPECT_EQ(uset_getintparam(env, 1145, &i), 0);
  EXPECT_EQ(i, INT32_MIN);

  int32_t def = 0, lo = 0, hi = 0;
  EXPECT_EQ(uset_infointparam(env, 1020, &def, &lo, &hi), 0);
  // Default and maximum are both 9223372036800000000 here, so both saturate in the int form.
  EXPECT_EQ(def, INT32_MAX);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, INT32_MAX);
  // Each output pointer may be null.
  EXPECT_EQ(uset_infointparam(env, 1020, nullptr, nullptr, nullptr), 0);
  int64_t ldef = 0, llo = 0, lhi = 0;
  EXPECT_EQ(uset_infolongparam(env, 1067, &ldef, &llo, &lhi), 0);
  // An int parameter's limit is only widened; it is not mapped to the long bound.
  EXPECT_EQ(lhi, 2100000000);

  // The long setter on an int parameter has the int setter's side effects.
  EXPECT_EQ(uset_setlongparam(env, 1035, 1), 0);
  EXPECT_TRUE(env->chnl_results->screen.flags & MESSAGE_DEST_SCREEN_ON);
  // Cut to 32 bits this would be 1, a valid value, so the error shows that the long was checked
  // before narrowing.
  EXPECT_EQ(uset_setlongparam(env, 1035, 4294967297LL), 1015);
  EXPECT_EQ(uset_getintparam(env, 1035, &i), 0);
  EXPECT_EQ(i, 1);
}

TEST_F(Uset, DoubleAndStringParametersOnlyThroughTheirOwnCalls) {
  int64_t l = 0;
  int32_t i = 0;
  double d = 0;
  // Conversion exists between int and long only. Any other mismatch of type gives 1013, the code
  // also used for unknown numbers.
  EXPECT_EQ(uset_setdblparam(env, 1001, 1.0), 1013);
  EXPECT_EQ(uset_setintparam(env, 1014, 1), 1013);
  EXPECT_EQ(uset_setlongparam(env, 1014, 1), 1013);
  EXPECT_EQ(uset_getlongparam(env, 1064, &l), 1013);
  EXPECT_EQ(uset_getintparam(env, 1014, &i), 1013);
  EXPECT_EQ(uset_getdblparam(env, 1001, &d), 1013);
  EXPECT_EQ(uset_infolongparam(env, 1014, &l, &l, &l), 1013);
  int type = 0;
  EXPECT_EQ(uset_getparamtype(env, 1064, &type), 0);
  EXPECT_EQ(type, PARAMTYPE_STR);
  EXPECT_EQ(uset_getparamtype(env, 1020, &type), 0);
  EXPECT_EQ(type, PARAMTYPE_LONG);
  int id = 0;
  EXPECT_EQ(uset_getparamnum(env, "ZLVPARAM_Threads", &id), 0);
  EXPECT_EQ(id, 1067);
  // Digits are not accepted as a name, even when they spell a valid number.
  EXPECT_EQ(uset_getparamnum(env, "1067", &id), 1028);
}

TEST_F(Uset, EncodedParameterAndDefaults) {
  int flag = -1;
  // This query does not check the number: 42 is no parameter, yet the call succeeds with flag 0.
  EXPECT_EQ(uset_encodedstrparam(env, 42, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(uset_encodedstrparam(env, 1144, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(uset_is_encoded_param(1144));
  EXPECT_FALSE(uset_is_encoded_param(1130));

  ASSERT_EQ(uset_setintparam(env, 1124, 5), 0);
  ASSERT_EQ(uset_setintparam(env, 1035, 1), 0);
  ASSERT_EQ(uset_setdblparam(env, 1039, 3.0), 0);
  // The reset for tuning leaves the screen switch and the time limit alone, whereas
  // uset_setdefaults below restores the screen switch and the seed.
  EXPECT_EQ(uset_reset_for_tuning(env), 0);
  int32_t v = 0;
  uset_getintparam(env, 1035, &v);
  EXPECT_EQ(v, 1);
  double tl = 0;
  uset_getdblparam(env, 1039, &tl);
  EXPECT_EQ(tl, 3.0);
  EXPECT_EQ(uset_setdefaults(env), 0);
  uset_getintparam(env, 1124, &v);
  EXPECT_EQ(v, 202009243);
  // Restoring the seed parameter also restarts the random state from it.
  EXPECT_EQ(env->rand_state, 202009243u);
  uset_getintparam(env, 1035, &v);
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(env->chnl_results->screen.flags & MESSAGE_DEST_SCREEN_ON);
  EXPECT_FALSE(env->chnl_error->screen.flags & MESSAGE_DEST_SCREEN_ON);

  // Starts from nonzero values, so that the zeros afterwards can only come from the clearing call.
  DisplaySave save{{1, 2, 3, 4, 5}};
  uset_clear_display_save(&save);
  for (int x : save.value) EXPECT_EQ(x, 0);
}

// Through the exported functions: a fixed parameter can no longer be read
// or written; unknown numbers and names keep their codes.
TEST_F(Uset, PublicCallsRefuseFixedParameters) {
  ZLVINT v = 0;
  ASSERT_EQ(ZLVgetintparam(env, 1067, &v), 0);
  ASSERT_EQ(ZLVsetintparam(env, 1067, 2), 0);
  ASSERT_EQ(zlvparams_fixparam(env, 1067), 0);
  EXPECT_EQ(ZLVsetintparam(env, 1067, 4), 1013);
  EXPECT_EQ(ZLVgetintparam(env, 1067, &v), 1013);
  // Fixing blocks the exported getter and setter only; the typed layer still reads the 2 stored
  // before the parameter was fixed.
  EXPECT_EQ(zlvparams_get_int(env, 1067, &v), 0);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(ZLVsetintparam(env, 1011, 0), 1013);
  int id = 0;
  EXPECT_EQ(ZLVgetparamnum(env, "ZLVPARAM_NoSuchThing", &id), 1028);
}

}  // namespace
