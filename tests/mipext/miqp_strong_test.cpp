// Strong branching on a problem with a quadratic objective: the estimates
// of the two children equal explicit re-solves of each child, and the
// problem and parameters are left as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "miqpgen.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/qp/qpstrong.h"
#include "zelvo/simplex/strongbr.h"

namespace {

// Relaxes small generated convex problems, takes the integer columns that come out fractional and
// compares both branching estimates of each with an ordinary solve under the changed bound.
// relaxation() hands its problem to the caller, who must free it; child() builds, solves and frees
// a separate one, so the parent under test is not disturbed. The public calls take handle, while
// qpstrong_branch and the parameter reads take env, the inner environment obtained from it, which
// must not be used once handle is closed.
class MiqpStrong : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    handle = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVsetintparam(handle, ZLVPARAM_ScreenOutput, 0);
    ZLVsetintparam(handle, ZLVPARAM_QPMethod, 2);
    env = api_inner_env(handle);
  }
  void TearDown() override { ZLVcloseZELVO(&handle); }
  // The continuous relaxation of a generated problem, solved by the QP
  // simplex.
  ZLVLPptr relaxation(const miqpgen::Problem &p) {
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(handle, &st, "rel");
    miqpgen::Problem c = p;
    for (char &t : c.ctype) t = 'C';
    EXPECT_EQ(miqpgen::load(handle, lp, c), 0);
    // load() sets the column types last, so the problem type is changed after it and before the
    // solve.
    EXPECT_EQ(ZLVchgprobtype(handle, lp, 5), 0);
    EXPECT_EQ(ZLVqpopt(handle, lp), 0);
    return lp;
  }
  // The child's optimum by a fresh solve: sense*1e75 when infeasible.
  double child(const miqpgen::Problem &p, int j, char side, double bound) {
    ZLVLPptr lp = relaxation(p);
    EXPECT_EQ(ZLVchgbds(handle, lp, 1, &j, &side, &bound), 0);
    EXPECT_EQ(ZLVqpopt(handle, lp), 0);
    // Status 3 leaves this value in place; the generated problems minimise, so sense is 1.
    double z = 1e75;
    if (ZLVgetstat(handle, lp) != 3) ZLVgetobjval(handle, lp, &z);
    ZLVfreeprob(handle, &lp);
    return z;
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
};

TEST_F(MiqpStrong, EstimatesEqualChildResolves) {
  int checked = 0;
  for (int seed = 1; seed <= 6; ++seed) {
    const miqpgen::Problem p = miqpgen::generate(uint64_t(seed) * 7, {6, 2, false, true, 3, 0});
    ZLVLPptr lp = relaxation(p);
    ASSERT_EQ(ZLVgetstat(handle, lp), 1);
    const int n = p.cols();
    std::vector<double> x(static_cast<size_t>(n));
    ZLVgetx(handle, lp, x.data(), 0, n - 1);
    double z0 = 0;
    ZLVgetobjval(handle, lp, &z0);
    std::vector<int32_t> cand;
    // generate() puts the six integer columns first. The 1e-4 threshold lies above the request's
    // int_tolerance of 1e-5, so a column close to that tolerance does not become a candidate.
    for (int j = 0; j < 6; ++j)
      if (std::fabs(x[size_t(j)] - std::round(x[size_t(j)])) > 1e-4) cand.push_back(j);
    if (cand.empty()) {
      ZLVfreeprob(handle, &lp);
      continue;
    }
    std::vector<double> down(cand.size()), up(cand.size());
    std::vector<int32_t> dm(cand.size()), um(cand.size());
    StrongRequest req;
    req.ctype = p.ctype.c_str();
    req.candidates = cand.data();
    req.count = int32_t(cand.size());
    req.down = down.data();
    req.up = up.data();
    req.down_mark = dm.data();
    req.up_mark = um.data();
    req.int_tolerance = 1e-5;
    req.iteration_limit = 100000;
    // Starts negative so that the check below fails if the call does not write the count.
    int64_t its = -1;
    req.iteration_total = &its;
    int64_t itlim = 0;
    zlvparams_get_long(env, ZLV_PARAM_ITLIM, &itlim);
    ASSERT_EQ(qpstrong_branch(env, lp, req), 0);
    int64_t after = 0;
    zlvparams_get_long(env, ZLV_PARAM_ITLIM, &after);
    EXPECT_EQ(after, itlim);
    EXPECT_GE(its, 0);
    for (size_t k = 0; k < cand.size(); ++k) {
      const int j = cand[k];
      const double v = x[size_t(j)];
      // Rounding down also suits negative values: v = -0.3 gives a down bound of -1 and an up
      // bound of 0.
      const double d = child(p, j, 'U', std::floor(v)), u = child(p, j, 'L', std::floor(v) + 1);
      EXPECT_NEAR(down[k], d, 1e-6 * (1 + std::fabs(d))) << "seed " << seed << " col " << j;
      EXPECT_NEAR(up[k], u, 1e-6 * (1 + std::fabs(u))) << "seed " << seed << " col " << j;
      // A child adds a bound to a minimisation, so its optimum cannot lie below the parent's.
      EXPECT_GE(down[k], z0 - 1e-6);
      EXPECT_GE(up[k], z0 - 1e-6);
      ++checked;
    }
    // The problem keeps its optimal solution.
    double z1 = 0;
    EXPECT_EQ(ZLVgetstat(handle, lp), 1);
    ZLVgetobjval(handle, lp, &z1);
    EXPECT_DOUBLE_EQ(z1, z0);
    // A candidate outside the columns is reported.
    int32_t bad = n;
    req.candidates = &bad;
    req.count = 1;
    EXPECT_EQ(qpstrong_branch(env, lp, req), -1201);
    ZLVfreeprob(handle, &lp);
  }
  // Seeds without a fractional column are skipped; this keeps the test from passing with next to
  // nothing compared.
  EXPECT_GT(checked, 3);
}

}  // namespace
