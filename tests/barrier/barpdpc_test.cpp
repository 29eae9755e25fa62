// Damped step lengths of the barrier iteration: a step that lets the primal
// infeasibility grow past its bound is cut on the primal side; with a
// quadratic objective the dual side is cut with it, since the dual residual
// moves by the step difference times Q dx. A step that broke down into
// NaN or infinite measures ends the iterations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zelvo.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barpdpc.h"

namespace {

TEST(BarDampedSteps, QuadraticObjectiveKeepsBothSidesEqual) {
  double q[1] = {2.0};
  struct Case {
    bool quadratic;
    double pinf, dinf;  // after the full step, from 1e-7 (primal) and 1e-5 (dual)
    double fp, fd;      // expected lengths
  };
  // Norms 0: the primal bound is 20 * 1e-7 = 2e-6, the dual one 2e-4.
  const Case cases[] = {
      {false, 1e-7, 1e-6, 0.9, 0.9},           // nothing grew past its bound
      {false, 2e-5, 1e-6, 0.9 * (1.9e-6 / 1.99e-5), 0.9},  // the primal side alone is cut
      {true, 2e-5, 1e-6, 0.9 * (1.9e-6 / 1.99e-5), 0.9 * (1.9e-6 / 1.99e-5)},
      {true, 1e-7, 1e-3, 0.9 * (1.9e-4 / 9.9e-4), 0.9 * (1.9e-4 / 9.9e-4)},  // the dual cut is shared
      {true, 1.0, 1e-6, 0.009, 0.009},          // cut to a hundredth of the step
  };
  for (const Case &c : cases) {
    BarrierProblem bp;
    bp.qobj = c.quadratic ? q : nullptr;
    BarrierIterate it{};
    it.pref = it.s34a = it.dref1 = 0.0;
    it.priminf = c.pinf;
    it.upperinf = 0.0;
    it.dualinf = c.dinf;
    double fp = 0.0, fd = 0.0;
    barpdpc_damped_steps(&bp, &it, 1e-7, 0.0, 1e-5, 0.9, 0.9, &fp, &fd);
    EXPECT_NEAR(fp, c.fp, 1e-12) << c.quadratic << " " << c.pinf << " " << c.dinf;
    EXPECT_NEAR(fd, c.fd, 1e-12) << c.quadratic << " " << c.pinf << " " << c.dinf;
    if (c.quadratic) {
      EXPECT_EQ(fp, fd);
    }
  }
}

// The termination test on an iterate whose measures are NaN or infinite
// (a failed solve) answers 42, as for values out of range; before, no
// comparison with a NaN held and the run iterated on to its time limit.
TEST(BarTerminate, BrokenMeasuresEndTheRun) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    int field;  // -1 none, else which measure is broken
    double value;
    int status;
  };
  const Case cases[] = {{-1, 0.0, 0}, {0, nan, 42}, {1, nan, 42}, {2, nan, 42}, {3, nan, 42},
                        {4, nan, 42}, {5, nan, 42}, {6, inf, 42}, {3, inf, 42}};
  for (const Case &c : cases) {
    BarrierProblem bp;
    bp.rows = 1;
    bp.ncols = 1;
    bp.objsense = 1;
    BarrierIterate it{};
    BarrierWork w{};
    it.primobj = 2.0;
    it.dualobj = 1.0;
    it.gap = 1.0;
    it.compl_ = 1.0;
    it.priminf = 1e-3;
    it.upperinf = 0.0;
    it.dualinf = 1e-3;
    double *fields[] = {&it.primobj, &it.dualobj, &it.gap, &it.compl_, &it.priminf, &it.dualinf, &it.upperinf};
    if (c.field >= 0) *fields[c.field] = c.value;
    BarrierModel model;
    model.problem = &bp;
    model.iterate = &it;
    model.work = &w;
    double compl_out = 0, pinf = 0, obj = 0, best = 1e75;
    int64_t first = -1;
    EXPECT_EQ(barpdpc_terminate(env, &model, &compl_out, 1, 5, &pinf, &obj, 0, &first, &best, 100), c.status)
        << c.field << " " << c.value;
  }
  ZLVcloseZELVO(&env);
}

}  // namespace
