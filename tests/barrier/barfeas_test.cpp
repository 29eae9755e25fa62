// An optimal barrier point holds the model as read: rows and bounds within
// 1e-6 relative to the data (the check of barfix), presolved or not. And a
// huge objective coefficient never ends the run at the objective limit from
// a point that is not primal feasible.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "barfix.h"
#include "support/support.h"
#include "zelvo.h"

namespace {

class BarFeasible : public ::testing::TestWithParam<std::tuple<const char *, int>> {};

// israel stopped at a row violated by 1.3e-3 (1e-3 relative) with status 1:
// the scaled, iterate-relative measures were small while the problem's own
// units were not.
TEST_P(BarFeasible, OptimalPointHoldsRowsAndBounds) {
  const auto &[model, presolve] = GetParam();
  zelvo_test::BarRun r;
  ASSERT_EQ(r.read(model), 0);
  ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Preprocessing_Presolve, presolve), 0);
  ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
  ASSERT_EQ(ZLVgetstat(r.env, r.lp), 1);
  double obj = NAN;
  ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
  const double want = zelvo_test::netlib_optimum(model);
  EXPECT_LE(std::fabs(obj - want) / std::max(1.0, std::fabs(want)), 1e-6) << obj;
  EXPECT_LE(zelvo_test::check_solution(r.env, r.lp).primal, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Small, BarFeasible,
                         ::testing::Combine(::testing::Values("afiro", "sc50a", "israel", "grow7", "share2b"),
                                            ::testing::Values(1, 0)),
                         [](const auto &info) {
                           return zelvo_test::test_name(std::string(std::get<0>(info.param)) +
                                                      (std::get<1>(info.param) != 0 ? "" : "_unpresolved"));
                         });

// scagr7 with its columns of ten or more entries taken as dense, under the
// first homogeneous method: the reduced problem's point met the tolerance,
// but postsolve put column 0 5e-6 below its bound. The run says so with
// status 5 (optimal with unscaled infeasibilities), not 1, at the optimum.
TEST(BarFeasible, PostsolvedPointOffItsBoundIsNotCalledOptimal) {
  zelvo_test::BarRun r;
  ASSERT_EQ(r.read("scagr7"), 0);
  ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Barrier_Algorithm, 1), 0);
  ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Barrier_ColNonzeros, 10), 0);
  ASSERT_EQ(ZLVsetintparam(r.env, 3015, 1), 0);
  ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
  EXPECT_EQ(ZLVgetstat(r.env, r.lp), 5);
  double obj = NAN;
  ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
  const double want = zelvo_test::netlib_optimum("scagr7");
  EXPECT_LE(std::fabs(obj - want) / std::fabs(want), 1e-6) << obj;
  double x0 = NAN;
  ASSERT_EQ(ZLVgetx(r.env, r.lp, &x0, 0, 0), 0);
  double lb0 = NAN;
  ASSERT_EQ(ZLVgetlb(r.env, r.lp, &lb0, 0, 0), 0);
  EXPECT_LT(x0, lb0 - 1e-6);
}

// afiro with a cost of 1e30 on column 1: the first iterates lie far outside
// the rows with an objective below -1e20. The objective limit (21) was
// reported there, at a point whose column 1 was -35 below its bound 0.
TEST(BarFeasible, HugeCostIsNoObjectiveLimitAtAnInfeasiblePoint) {
  for (int presolve : {0, 1}) {
    SCOPED_TRACE(presolve);
    zelvo_test::BarRun r;
    ASSERT_EQ(r.read("afiro"), 0);
    ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Preprocessing_Presolve, presolve), 0);
    const int j = 1;
    const double c = 1e30;
    ASSERT_EQ(ZLVchgobj(r.env, r.lp, 1, &j, &c), 0);
    ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
    const int stat = ZLVgetstat(r.env, r.lp);
    EXPECT_NE(stat, 21);
    EXPECT_NE(stat, 22);
    if (presolve == 0) {
      EXPECT_EQ(stat, 1);
    }
    if (stat == 1) {
      double obj = NAN, x = NAN;
      ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
      ASSERT_EQ(ZLVgetx(r.env, r.lp, &x, j, j), 0);
      EXPECT_NEAR(obj, -455.9614714, 1e-5);
      EXPECT_GE(x, -1e-9);
      EXPECT_LE(zelvo_test::check_solution(r.env, r.lp).primal, 1e-6);
    }
  }
}

}  // namespace
