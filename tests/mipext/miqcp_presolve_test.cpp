// MIQCPs through the MIP presolve: the quadratic rows become cones of the
// presolve state, the search runs on the presolved problem and its point
// comes back through the postsolve. Optima against enumeration, presolve on
// and off, under each search strategy for the quadratic rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "miqpgen.h"
#include "zelvo.h"

namespace {

class MiqcpPresolve : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
    ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
  }
  void TearDown() override { ZLVcloseZELVO(&env); }

  struct Outcome {
    int status = -1, stat = 0;
    double obj = 0, bound = 0;
    std::vector<double> x;
  };
  Outcome solve(const miqpgen::Problem &p, int preind, int strategy) {
    Outcome o;
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(env, &st, "miqcp");
    EXPECT_EQ(miqpgen::load(env, lp, p), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, preind), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy), 0);
    o.status = ZLVmipopt(env, lp);
    o.stat = ZLVgetstat(env, lp);
    o.x.assign(size_t(p.cols()), 0.0);
    ZLVgetobjval(env, lp, &o.obj);
    ZLVgetbestobjval(env, lp, &o.bound);
    ZLVgetx(env, lp, o.x.data(), 0, p.cols() - 1);
    ZLVfreeprob(env, &lp);
    return o;
  }
  void check(const miqpgen::Problem &p, const std::string &what) {
    const miqpgen::Result want = miqpgen::enumerate(env, p);
    for (int preind : {0, 1})
      for (int strategy : {0, 1, 2}) {
        const std::string w = what + " preind " + std::to_string(preind) + " strategy " + std::to_string(strategy);
        const Outcome got = solve(p, preind, strategy);
        ASSERT_EQ(got.status, 0) << w;
        if (!want.feasible) {
          EXPECT_EQ(got.stat, 103) << w;
          continue;
        }
        ASSERT_EQ(got.stat, 101) << w;
        EXPECT_NEAR(got.obj, want.objective, 1e-5 * (1 + std::fabs(want.objective))) << w;
        EXPECT_LE(miqpgen::violation(p, got.x, 1e-5), 1e-6) << w;
        EXPECT_NEAR(miqpgen::objective(p, got.x), got.obj, 1e-5 * (1 + std::fabs(got.obj))) << w;
        EXPECT_LE(got.bound, got.obj + 1e-5 * (1 + std::fabs(got.obj))) << w;
      }
  }
  ZLVENVptr env = nullptr;
};

// Balls over integer and continuous columns, with a convex quadratic
// objective and with a linear one.
TEST_F(MiqcpPresolve, BallsMatchEnumeration) {
  for (int seed = 1; seed <= 4; ++seed) {
    miqpgen::Shape s;
    s.nint = 4;
    s.ncont = 2;
    s.binary = seed % 2 == 0;
    s.rows = 2;
    s.qrows = 1 + seed % 2;
    miqpgen::Problem p = miqpgen::generate(uint64_t(seed) * 31, s);
    check(p, "ball seed " + std::to_string(seed));
    std::fill(p.q.begin(), p.q.end(), 0.0);
    check(p, "ball, linear objective, seed " + std::to_string(seed));
  }
}

}  // namespace

namespace {

// The presolved problem holds the rows as cones of the state: fewer rows
// and columns are not to be expected (the cone form adds both), but the
// reduced problem is a MIQCP whose optimum postsolves to the model's.
TEST_F(MiqcpPresolve, ReducedProblemKeepsItsCones) {
  miqpgen::Shape s;
  s.nint = 4;
  s.ncont = 2;
  s.rows = 2;
  s.qrows = 2;
  const miqpgen::Problem p = miqpgen::generate(31, s);
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "miqcp");
  ASSERT_EQ(miqpgen::load(env, lp, p), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 0), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  EXPECT_GE(ZLVgetnumqconstrs(env, red), 2);
  // Its search gives the model's optimum back through the postsolve.
  const miqpgen::Result want = miqpgen::enumerate(env, p);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 101);
  double obj = 0;
  ZLVgetobjval(env, lp, &obj);
  EXPECT_NEAR(obj, want.objective, 1e-5 * (1 + std::fabs(want.objective)));
  std::vector<double> x(size_t(p.cols()), 0.0);
  ZLVgetx(env, lp, x.data(), 0, p.cols() - 1);
  EXPECT_LE(miqpgen::violation(p, x, 1e-5), 1e-6);
  ZLVfreeprob(env, &lp);
}

}  // namespace

namespace {

// Outer approximation (strategy 2) on this model ends at 1.5458 with
// status 101 while enumeration gives 1.3361 at (0, 2, 1, 0): at an integral
// node the continuous relaxation's point is off integrality by 7e-5 (barrier
// accuracy), the node is branched and the subtree holding the optimum is
// lost. The model is the presolved form of MiqcpOuter's cone seed 5; kept
// disabled until the search is mended.
TEST_F(MiqcpPresolve, DISABLED_OuterApproximationKeepsTheOptimum) {
  miqpgen::Problem p;
  p.obj = {0.4, -0.5, 0.1, 0.4, 1.0};
  p.lb = {-1, -1, 0, -1, 0};
  p.ub = {2, 2, 2, 2, 20};
  p.ctype = "IIIIC";
  p.q.assign(25, 0.0);
  p.a = {{1, 1, 3, 1, 0}};
  p.sense = "G";
  p.rhs = {5};
  miqpgen::QRow cone;
  for (int j = 0; j < 5; ++j) cone.qi.push_back(j), cone.qj.push_back(j), cone.qv.push_back(j < 4 ? 1.0 : -1.0);
  p.qrows = {cone};
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetintparam(env, ZLV_PARAM_HEURFREQ, -1);
  const Outcome o = solve(p, 0, 2);
  ASSERT_EQ(o.stat, 101);
  EXPECT_NEAR(o.obj, std::sqrt(5.0) - 0.9, 1e-5);
}

}  // namespace
