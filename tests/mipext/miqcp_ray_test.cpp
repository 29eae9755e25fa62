// MIQCPs whose linear root relaxation is unbounded until the cones are
// cut at its rays: min -sum x_m + c h - z over ||x|| <= h, the members
// free, h >= 0 unbounded above, z binary. With c above the members' norm
// of the objective (||(1, ..., 1)|| = sqrt(k)) the optimum is -1 at the
// apex; below it the problem is unbounded.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/mipext/mipsocpoa.h"

namespace {

class MiqcpRay : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
    ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // Columns x_1..x_k, h, z.
  void build(int k, double c) {
    int st = 0;
    lp = ZLVcreateprob(env, &st, "ray");
    ASSERT_EQ(st, 0);
    std::vector<double> obj(size_t(k), -1.0), lb(size_t(k), -ZLV_INFBOUND), ub(size_t(k), ZLV_INFBOUND);
    std::string ctype(size_t(k), 'C');
    obj.push_back(c), lb.push_back(0), ub.push_back(ZLV_INFBOUND), ctype += 'C';
    obj.push_back(-1), lb.push_back(0), ub.push_back(1), ctype += 'B';
    ASSERT_EQ(ZLVnewcols(env, lp, k + 2, obj.data(), lb.data(), ub.data(), ctype.c_str(), nullptr), 0);
    std::vector<int> qi;
    std::vector<double> qv;
    for (int j = 0; j <= k; ++j) qi.push_back(j), qv.push_back(j < k ? 1.0 : -1.0);
    ASSERT_EQ(ZLVaddqconstr(env, lp, 0, k + 1, 0.0, 'L', nullptr, nullptr, qi.data(), qi.data(), qv.data(), nullptr),
              0);
  }
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
};

// Near the bound c = sqrt(k) the cones' tangents at the continuous
// optimum leave the root LP unbounded; the root loop cuts its rays. Before,
// such a root LP ended the search with 118 at c = 1.01 sqrt(k).
TEST_F(MiqcpRay, UnboundedRootLpReachesTheOptimum) {
  int64_t ray_rounds = 0;
  for (int k : {2, 4, 6})
    for (double f : {1.01, 1.001, 1.5})
      for (int strategy : {0, 1, 2})
        for (int pre : {1, 0}) {
          const std::string what = "k " + std::to_string(k) + " c/sqrt(k) " + std::to_string(f) + " strategy " +
                                   std::to_string(strategy) + " presolve " + std::to_string(pre);
          build(k, f * std::sqrt(double(k)));
          ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy);
          ZLVsetintparam(env, ZLV_PARAM_PREIND, pre);
          mipsocpoa_reset_root_counters();
          ASSERT_EQ(ZLVmipopt(env, lp), 0) << what;
          ASSERT_EQ(ZLVgetstat(env, lp), 101) << what;
          double objv = 0;
          ASSERT_EQ(ZLVgetobjval(env, lp, &objv), 0) << what;
          EXPECT_NEAR(objv, -1.0, 1e-6) << what;
          std::vector<double> x(size_t(k + 2));
          ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, k + 1), 0) << what;
          double sq = 0;
          for (int j = 0; j < k; ++j) sq += x[size_t(j)] * x[size_t(j)];
          EXPECT_LE(std::sqrt(sq) - x[size_t(k)], 1e-6) << what;
          EXPECT_NEAR(x[size_t(k + 1)], 1.0, 1e-9) << what;
          ConeRootCounters rc{};
          mipsocpoa_root_counters(&rc);
          ray_rounds += rc.ray_rounds;
          ZLVfreeprob(env, &lp);
        }
  // The ray case is reached (presolve's disaggregated cones leave no
  // tangent at the apex).
  EXPECT_GT(ray_rounds, 0);
}

// Below sqrt(k) the relaxation is unbounded: the rays the loop leaves lie
// on the cones and the search ends with 118, as a MILP whose root LP is
// unbounded (the same problem without its cone) still does at once.
TEST_F(MiqcpRay, UnboundedProblemEndsInfeasibleOrUnbounded) {
  for (int k : {2, 4})
    for (double f : {0.999, 0.5})
      for (int strategy : {0, 1, 2})
        for (int pre : {1, 0}) {
          const std::string what = "k " + std::to_string(k) + " c/sqrt(k) " + std::to_string(f) + " strategy " +
                                   std::to_string(strategy) + " presolve " + std::to_string(pre);
          build(k, f * std::sqrt(double(k)));
          ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy);
          ZLVsetintparam(env, ZLV_PARAM_PREIND, pre);
          ASSERT_EQ(ZLVmipopt(env, lp), 0) << what;
          // Unbounded, read as infeasible or unbounded after a presolve with
          // primal reductions.
          EXPECT_EQ(ZLVgetstat(env, lp), 119) << what;
          if (f == 0.5 && strategy == 0) {
            ASSERT_EQ(ZLVdelqconstrs(env, lp, 0, 0), 0);
            ASSERT_EQ(ZLVmipopt(env, lp), 0) << what;
            EXPECT_EQ(ZLVgetstat(env, lp), 118) << what << " without the cone";
          }
          ZLVfreeprob(env, &lp);
        }
}

}  // namespace

namespace {

// A convex row that is not a cone, x^2 - y <= 0, under min -a x + c y - z
// (x, y free, z binary): optimum -a^2/(4c) - 1 for c > 0, unbounded for
// c = 0 although no direction of the relaxation improves the objective.
// The root LP without the row is unbounded; its rays leave the row's
// recession cone and are cut at points far enough along them. Before, such
// a root LP ended the search with 118 or 3019 at bounded problems. Under
// strategy 1 the root QCP relaxation's cone form bounds a cone member by a
// row; before, its barrier ended 6 and the search 3019 at c = 0.
TEST_F(MiqcpRay, ConvexRowUnboundedRootLp) {
  for (double a : {1.0, 3.0, 10.0})
    for (double c : {0.5, 0.05, 0.0})
      for (int strategy : {0, 1, 2})
        for (int pre : {1, 0}) {
          const std::string what = "a " + std::to_string(a) + " c " + std::to_string(c) + " strategy " +
                                   std::to_string(strategy) + " presolve " + std::to_string(pre);
          int st = 0;
          lp = ZLVcreateprob(env, &st, "row");
          ASSERT_EQ(st, 0);
          std::vector<double> obj{-a, c, -1}, lb{-ZLV_INFBOUND, -ZLV_INFBOUND, 0}, ub{ZLV_INFBOUND, ZLV_INFBOUND, 1};
          ASSERT_EQ(ZLVnewcols(env, lp, 3, obj.data(), lb.data(), ub.data(), "CCB", nullptr), 0);
          int li = 1, qi = 0;
          double lv = -1, qv = 1;
          ASSERT_EQ(ZLVaddqconstr(env, lp, 1, 1, 0.0, 'L', &li, &lv, &qi, &qi, &qv, nullptr), 0);
          ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy);
          ZLVsetintparam(env, ZLV_PARAM_PREIND, pre);
          ASSERT_EQ(ZLVmipopt(env, lp), 0) << what;
          if (c == 0) {
            // Unbounded: infeasible or unbounded after primal reductions.
            EXPECT_EQ(ZLVgetstat(env, lp), 119) << what;
          } else {
            const int stat = ZLVgetstat(env, lp);
            ASSERT_TRUE(stat == 101 || stat == 102) << what << " stat " << stat;
            const double want = -a * a / (4 * c) - 1;
            double objv = 0;
            ASSERT_EQ(ZLVgetobjval(env, lp, &objv), 0) << what;
            EXPECT_NEAR(objv, want, 1e-4 * (1 + std::fabs(want))) << what;
            std::vector<double> x(3);
            ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, 2), 0) << what;
            EXPECT_LE(x[0] * x[0] - x[1], 1e-5) << what;
          }
          ZLVfreeprob(env, &lp);
        }
}

}  // namespace
