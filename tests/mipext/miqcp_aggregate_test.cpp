// MIQCPs whose quadratic constraints define columns: the MIP presolve's
// working copy aggregates the columns a quadratic equality defines, and an
// objective that is one free column held by the single quadratic
// constraint becomes that constraint's quadratic form; the search runs on
// what is left and the point comes back with the defined columns.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zelvo.h"

namespace {

struct AggRun {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  AggRun() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
    lp = ZLVcreateprob(env, &st, "agg");
  }
  ~AggRun() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // Columns t, y, x with the objective obj; the one row x + y >= 3, y
  // integer in [0, 10], x in [0, 3], t free.
  void load(const double *obj) {
    const double lb[3] = {-1e20, 0, 0}, ub[3] = {1e20, 10, 3}, rhs[1] = {3};
    const char sense[1] = {'G'};
    const int beg[3] = {0, 0, 1}, cnt[3] = {0, 1, 1}, ind[2] = {0, 0};
    const double val[2] = {1, 1};
    ASSERT_EQ(ZLVcopylp(env, lp, 3, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const char ctype[3] = {'C', 'I', 'C'};
    ASSERT_EQ(ZLVcopyctype(env, lp, ctype), 0);
  }
  // The search ended at the optimum 5 with x = 1, y = 2 and t as given.
  void expect_optimum(double t) {
    const int stat = ZLVgetstat(env, lp);
    EXPECT_TRUE(stat == 101 || stat == 102) << stat;
    double z = 0, x[3] = {0, 0, 0};
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
    EXPECT_NEAR(z, 5.0, 1e-6);
    ASSERT_EQ(ZLVgetx(env, lp, x, 0, 2), 0);
    EXPECT_NEAR(x[2], 1.0, 1e-5);
    EXPECT_NEAR(x[1], 2.0, 1e-6);
    EXPECT_NEAR(x[0], t, 1e-5);
  }
};

// min t + 2y, t - x^2 = 0, x + y >= 3, x in [0, 3], y integer in [0, 10]:
// t = x^2 leaves min x^2 + 2y, optimal at x = 1, y = 2 (objective 5), with
// presolve on and off; and the same problem as min t over
// x^2 + 2y - t <= 0 ('L') or t - x^2 - 2y >= 0 ('G').
TEST(MiqcpAggregate, QuadraticEqualityDefinesAColumn) {
  for (int preind : {1, 0}) {
    SCOPED_TRACE(preind);
    AggRun r;
    const double obj[3] = {1, 2, 0};
    r.load(obj);
    ASSERT_FALSE(HasFatalFailure());
    const int li[1] = {0}, qi[1] = {2};
    const double lv[1] = {1}, qv[1] = {-1};
    ASSERT_EQ(ZLVaddqconstr(r.env, r.lp, 1, 1, 0.0, 'E', li, lv, qi, qi, qv, "def"), 0);
    ASSERT_EQ(ZLVsetintparam(r.env, ZLV_PARAM_PREIND, preind), 0);
    ASSERT_EQ(ZLVmipopt(r.env, r.lp), 0);
    r.expect_optimum(1.0);
  }
}

}  // namespace

namespace {

TEST(MiqcpAggregate, ObjectiveColumnHeldByTheQuadraticConstraint) {
  for (char sense : {'L', 'G'}) {
    for (int preind : {1, 0}) {
      SCOPED_TRACE(testing::Message() << sense << " presolve " << preind);
      AggRun r;
      const double obj[3] = {1, 0, 0};
      r.load(obj);
      ASSERT_FALSE(HasFatalFailure());
      const double s = sense == 'L' ? 1.0 : -1.0;
      const int li[2] = {0, 1}, qi[1] = {2};
      const double lv[2] = {-s, 2 * s}, qv[1] = {s};
      ASSERT_EQ(ZLVaddqconstr(r.env, r.lp, 2, 1, 0.0, sense, li, lv, qi, qi, qv, "epi"), 0);
      ASSERT_EQ(ZLVsetintparam(r.env, ZLV_PARAM_PREIND, preind), 0);
      if (preind == 1) {
        // The presolved problem holds the constraint's form as its
        // objective and no quadratic constraint.
        ASSERT_EQ(ZLVpresolve(r.env, r.lp, 0), 0);
        ZLVCLPptr red = nullptr;
        ASSERT_EQ(ZLVgetredlp(r.env, r.lp, &red), 0);
        ASSERT_NE(red, nullptr);
        EXPECT_EQ(ZLVgetnumqconstrs(r.env, red), 0);
        EXPECT_GT(ZLVgetnumquad(r.env, red), 0);
      }
      ASSERT_EQ(ZLVmipopt(r.env, r.lp), 0);
      r.expect_optimum(5.0);
    }
  }
}

}  // namespace
