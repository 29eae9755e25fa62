// The hybrid optimisers refuse an unknown method code before their other
// refusals (a generic callback at the root).
#include <gtest/gtest.h>

#include "zelvo.h"

namespace {

int gcb(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *) { return 0; }

class HybridMethod : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    env = ZLVopenZELVO(&s);
    ASSERT_NE(env, nullptr);
    lp = ZLVcreateprob(env, &s, "tiny");
    ASSERT_NE(lp, nullptr);
    // max x + y  s.t.  x + y <= 4, x - y <= 2
    const double obj[2] = {1, 1}, rhs[2] = {4, 2}, val[4] = {1, 1, 1, -1};
    const char sense[2] = {'L', 'L'};
    const int beg[2] = {0, 2}, cnt[2] = {2, 2}, ind[4] = {0, 1, 0, 1};
    const double lb[2] = {0, 0}, ub[2] = {10, 10};
    ASSERT_EQ(ZLVcopylp(env, lp, 2, 2, -1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  }
  void TearDown() override {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
};

TEST_F(HybridMethod, UnknownMethodBeforeTheCallbackRefusal) {
  ASSERT_EQ(ZLVcallbacksetfunc(env, lp, 0x10, gcb, nullptr), 0);
  EXPECT_EQ(ZLVhybbaropt(env, lp, 'x'), 1292);
  EXPECT_EQ(ZLVhybnetopt(env, lp, 'n'), 1292);
  // A valid code reaches the refusal of the generic callback.
  EXPECT_EQ(ZLVhybbaropt(env, lp, 'p'), 1811);
  EXPECT_EQ(ZLVhybnetopt(env, lp, 'd'), 1811);
}

}  // namespace
