// A run that follows another on an unchanged problem finds the simplex work
// still valid; the bounds check must rebuild the fixed-column marks anyway.
#include <gtest/gtest.h>

#include "zelvo.h"
#include "zelvo/model/load.h"

namespace {

TEST(WarmMarks, FixedColumnStaysMarkedWhicheverOptimiserFollows) {
  using Opt = int (*)(ZLVCENVptr, ZLVLPptr);
  for (Opt second : {Opt(ZLVprimopt), Opt(ZLVdualopt), Opt(ZLVlpopt)}) {
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ZLVLPptr lp = ZLVcreateprob(env, &st, "marks");
    ASSERT_NE(lp, nullptr);
    // min -x0 - x1 - x2: x0 + x1 + x2 <= 4, x0 - x1 >= -1; x2 fixed at 1.
    const double obj[] = {-1, -1, -1}, rhs[] = {4, -1}, lb[] = {0, 0, 1}, ub[] = {3, 3, 1};
    const char sense[] = {'L', 'G'};
    const int beg[] = {0, 2, 4}, cnt[] = {2, 2, 1}, ind[] = {0, 1, 0, 1, 0};
    const double val[] = {1, 1, 1, -1, 1};
    ASSERT_EQ(ZLVcopylp(env, lp, 3, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    ASSERT_EQ(ZLVdualopt(env, lp), 0);
    ASSERT_EQ(ZLVgetstat(env, lp), 1);
    ASSERT_EQ(second(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
    EXPECT_NEAR(z, -4.0, 1e-9);
    ASSERT_NE(lp->simplex, nullptr);
    EXPECT_EQ(lp->simplex->icol[2], 2) << "the fixed column keeps its mark";
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

}  // namespace
