// Damped step lengths of the barrier iteration: a step that lets the primal
// infeasibility grow past its bound is cut on the primal side; with a
// quadratic objective the dual side is cut with it, since the dual residual
// moves by the step difference times Q dx. A step that broke down into
// NaN or infinite measures ends the iterations. The termination test's
// limits, acceptance stages, objective range, callback and shift warning.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barpdpc.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/message.h"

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
    it.pref = it.normxcols = it.dref1 = 0.0;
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

// Main rules of the termination test on one standard-variant iterate (one
// column, one row, a complementarity pair): limits, acceptance in one or
// two stages, the objective range, the user's callback and the warning on
// a large objective shift.
struct TermCase {
  const char *what;
  double compl_ = 1e-10, gap = 1e-10, pobj = 1.0, dobj = 1.0, relp = 1e-9, reld = 1e-9;
  int32_t pfeasible = 1;
  double pinf = 0.0;      // row residual (1-norm)
  double objoffset = 0.0;
  int64_t itlim = -1;      // iteration limit, -1 default
  int display = 1;
  double stage2 = 0.0;     // hidden second-stage factor
  int64_t first = -1;      // first_iter on entry
  double best = 1e-8;      // best_measure on entry
  int callback = 0;        // the LP callback's return, -1 none
  int status;
  int64_t first_after = -1;
  const char *results = "";  // text expected on the results channel
  const char *warning = "";
};

int stop_callback(ZLVCENVptr, void *, int, void *handle) { return *static_cast<int *>(handle); }

TEST(BarTerminate, LimitsAcceptanceRangeAndCallback) {
  std::vector<TermCase> cases(11);
  cases[0].what = "iteration limit 0";
  cases[0].itlim = 0;
  cases[0].status = 10;
  cases[0].results = " Barrier iteration limit exceeded.\n";
  cases[9] = cases[0];
  cases[9].what = "iteration limit 0, silent";
  cases[9].display = 0;
  cases[9].results = "";
  cases[1].what = "accepted";
  cases[1].status = 1;
  cases[2].what = "first stage of two";
  cases[2].stage2 = 0.01;
  cases[2].status = 0;
  cases[2].first_after = 5;
  cases[3].what = "second stage, a measure halves";
  cases[3].stage2 = 0.01;
  cases[3].first = 3;
  cases[3].compl_ = 4e-9;  // mrel 2e-9 against best 1e-8
  cases[3].status = 0;
  cases[3].first_after = 3;
  cases[4].what = "second stage, nothing halves";
  cases[4].stage2 = 0.01;
  cases[4].first = 3;
  cases[4].status = 1;
  cases[4].first_after = 3;
  cases[5].what = "primal objective below the range";
  cases[5].compl_ = 1.0;
  cases[5].gap = 1.0;
  cases[5].pobj = -2e20;
  cases[5].relp = cases[5].reld = 1.0;
  cases[5].status = 21;
  cases[6] = cases[5];
  cases[6].what = "the same at a primal-infeasible point goes on";
  cases[6].pfeasible = 0;
  cases[6].pinf = 1.0;
  cases[6].status = 0;
  cases[7].what = "callback stops an optimal point";
  cases[7].callback = 1;
  cases[7].status = 13;
  cases[8].what = "large objective shift";
  cases[8].objoffset = 1e6;
  cases[8].pobj = -1e6 + 50;
  cases[8].dobj = -1e6 + 50;
  cases[8].status = 1;
  cases[8].warning = "\nWarning:  Barrier optimality criterion affected by large objective shift.\n";
  // Broken measures end a run with 42 (BrokenMeasuresEndTheRun), but an
  // iteration limit reached first still reads as the limit.
  cases[10] = cases[0];
  cases[10].what = "iteration limit 0, broken step";
  cases[10].compl_ = std::nan("");
  struct Cap {
    static void fn(void *h, const char *t) { static_cast<std::string *>(h)->append(t); }
  };
  for (const TermCase &c : cases) {
    SCOPED_TRACE(c.what);
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    std::string results, warning;
    message_addfuncdest(env, env_results_channel(env), &results, Cap::fn);
    message_addfuncdest(env, env_warning_channel(env), &warning, Cap::fn);
    if (c.itlim >= 0) {
      ASSERT_EQ(zlvparams_set_long(env, ZLV_PARAM_BARITLIM, c.itlim), 0);
    }
    ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_BARDISPLAY, c.display), 0);
    if (c.stage2 != 0.0) {
      ASSERT_EQ(zlvparams_set_dbl(env, 3037, c.stage2), 0);
    }
    int ret = c.callback;
    if (c.callback > 0) {
      ASSERT_EQ(ZLVsetlpcallbackfunc(env, stop_callback, &ret), 0);
    }
    BarrierProblem bp;
    bp.rows = 1;
    bp.ncols = 1;
    bp.objsense = 1;
    bp.objoffset = c.objoffset;
    BarrierIterate it{};
    BarrierWork w{};
    w.primreached = c.pfeasible;
    w.dualreached = 1;
    it.primobj = c.pobj;
    it.dualobj = c.dobj;
    it.gap = c.gap;
    it.compl_ = c.compl_;
    it.prevrelprim = c.relp;
    it.prevreldual = c.reld;
    it.primres1 = it.primres2 = it.dualres = 1.0;
    it.priminf = c.pinf;
    it.upperinf = it.dualinf = 0.0;
    it.tau = 1.0;
    double xv[2] = {1.0, 1.0};
    it.x = xv;
    w.norm0 = 1.0;
    BarrierModel model;
    model.problem = &bp;
    model.iterate = &it;
    model.work = &w;
    double compl_out = 0, pinf = 0, obj = 0, best = c.best;
    int64_t first = c.first;
    EXPECT_EQ(barpdpc_terminate(env, &model, &compl_out, 1, 5, &pinf, &obj, 0, &first, &best, 100), c.status);
    EXPECT_EQ(first, c.first_after);
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(warning, c.warning);
    EXPECT_DOUBLE_EQ(obj, c.pobj + c.objoffset);
    message_delfuncdest(env, env_results_channel(env), &results, Cap::fn);
    message_delfuncdest(env, env_warning_channel(env), &warning, Cap::fn);
    ZLVcloseZELVO(&env);
  }
}

}  // namespace
