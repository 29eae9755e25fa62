// Argument checks of default bodies that come before their engines: the
// codes a caller sees for bad counts and missing pointers whatever state
// the problem is in.
#include <gtest/gtest.h>

#include "apitest.h"

namespace {

class BodyChecks : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    int s = 0;
    lp = ZLVcreateprob(env, &s, "checks");
    ASSERT_NE(lp, nullptr);
    const double obj[] = {1, 1}, lb[] = {0, 0}, ub[] = {10, 10};
    ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, nullptr, nullptr), 0);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ApiTest::TearDown();
  }
  ZLVLPptr lp = nullptr;
};

// Uncrushing a form: a negative length, then each required pointer, are
// refused before the missing presolved problem is.
TEST_F(BodyChecks, UncrushFormCountAndPointersFirst) {
  int ind[] = {0}, plen = 0, pind[2];
  double val[] = {1}, off = 0, pval[2];
  struct Case {
    int len;
    bool null_at[6];
    int want;
  } cases[] = {
      {-1, {true, true, true, true, true, true}, 1003},
      {1, {true, false, false, false, false, false}, 1004},
      {1, {false, false, false, false, false, true}, 1004},
      {1, {false, false, true, false, false, false}, 1004},
      {1, {false, false, false, false, false, false}, 1103},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(ZLVuncrushform(env, lp, c.len, c.null_at[0] ? nullptr : ind,
                             c.null_at[1] ? nullptr : val, c.null_at[2] ? nullptr : &plen,
                             c.null_at[3] ? nullptr : &off, c.null_at[4] ? nullptr : pind,
                             c.null_at[5] ? nullptr : pval),
              c.want);
  }
}

}  // namespace
