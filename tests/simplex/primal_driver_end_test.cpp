// The end of a primal run and its clean-ups: the objective limit kept for
// the call under perturbation, the factor kept at a limit under hidden
// parameter 1017, the log lines and basis interval file of the superbasic
// clean-ups, the phase-1 costs kept per pivot, and the optimum of a
// basis whose last attractive column lies just inside the tolerance.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/support.h"
#include "sxfixture.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/superbas.h"

using pricecore::basic_lower;
using pricecore::basic_upper;

namespace {

// min -3x - 2y: x + y <= 4, x + 3y <= 6, x + y >= 1, 0 <= x <= 3, y >= 0;
// optimum -11 at (3, 1); the slack basis is infeasible.
sxtest::Lp small_lp() {
  return sxtest::Lp(3, 2, {1, 1, 1, 3, 1, 1}, "LLG", {4, 6, 1}, {-3, -2}, {0, 0}, {3, 1e20});
}

void capture(ZLVENV *env, ZLVCHNL *ch, std::string *out) {
  ASSERT_EQ(message_addfuncdest(env, ch, out,
                                [](void *h, const char *m) { static_cast<std::string *>(h)->append(m); }),
            0);
}

// Slack basis with the primal records of partial pricing, factor, values
// and phase.
void set_up(ZLVENV *env, ZLVLP *lp) {
  ASSERT_EQ(load_set_solution(env, lp, 1), 0);
  ASSERT_EQ(load_set_simplex_data(env, lp, 8, 0.01), 0);
  ASSERT_EQ(simputil_check_bounds(env, lp, lp->simplex->icol, nullptr), 0);
  lp->simplex->markowitz = 0.01;
  build_fallback_slack_basis(env, lp, solution_colstat(lp->solution), solution_head(lp->solution));
  ASSERT_EQ(lu_ensure_factor(env, lp), 0);
  ASSERT_EQ(primopt_setup_cleanup(env, lp, -1), 0);
  ASSERT_EQ(primopt_refactor(env, lp), 0);
  poptutil_set_phase(lp->primal->phase_tol, lp, 1, detmt_dummy_clock());
  primopt_refresh_reduced_costs(env, lp);
}

double objective(ZLVLP *lp) {
  return poptutil_primal_infeasibility(lp, 1, 2, detmt_dummy_clock()) + lp->lpdata->objoffset;
}

}  // namespace

// The objective limit (OBJLLIM for a minimisation) stops the run when the
// objective falls below it, also from the perturbed bounds, and the record
// ends with the call's limit whatever the loop worked with meanwhile.
TEST(PrimalDriverEnd, ObjectiveLimitWithPerturbation) {
  struct Case {
    int32_t perind;
    double limit;
    int solstat;
  } cases[] = {
      {0, -5.0, 12}, {1, -5.0, 12},                  // reached on the way
      {0, -11.0 - 1e-7, 1}, {1, -11.0 - 1e-7, 1},    // just below the optimum: never reached
      {0, -20.0, 1}, {1, -20.0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "perind " << c.perind << " limit " << c.limit);
    sxtest::Lp t = small_lp();
    ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_PERIND, c.perind), 0);
    ASSERT_EQ(ZLVsetdblparam(t.env, ZLV_PARAM_OBJLLIM, c.limit), 0);
    double markowitz = 0.01;
    int32_t unscaled = 1;
    ASSERT_EQ(primopt_run(t.env, t.lp, 0, 0, 0, nullptr, -1, &markowitz, 0, &unscaled, 0), 0);
    EXPECT_EQ(t.lp->solstat, c.solstat);
    ASSERT_NE(t.lp->primal, nullptr);
    EXPECT_EQ(t.lp->primal->obj_limit, c.limit);
    EXPECT_EQ(t.lp->primal->perturbation.state, 0);
    if (c.solstat == 1) {
      EXPECT_NEAR(objective(t.lp), -11.0, 1e-9);
    } else {
      EXPECT_LT(objective(t.lp), c.limit);
    }
    poptutil_free_work(t.env, t.lp);
  }
}

// At an iteration limit, hidden parameter 1017 with the tolerances as set
// keeps the updated factor and computes only the duals; otherwise the
// basis is refactorised first. Both give the same duals, in the loop for
// other drivers and in the driver.
TEST(PrimalDriverEnd, HiddenParameterKeepsTheFactorAtALimit) {
  struct Case {
    bool driver;
    int32_t p1017;
    bool kept;
  } cases[] = {{false, 0, false}, {false, 1, true}, {true, 0, false}, {true, 1, true}};
  std::vector<double> duals[2][2];
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.driver ? "driver" : "loop") << " 1017 " << c.p1017);
    sxtest::Lp t = small_lp();
    ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    ASSERT_EQ(ZLVsetintparam(t.env, 1017, c.p1017), 0);
    if (c.driver) {
      ASSERT_EQ(ZLVsetlongparam(t.env, ZLV_PARAM_ITLIM, 1), 0);
      double markowitz = 0.01;
      int32_t unscaled = 1;
      ASSERT_EQ(primopt_run(t.env, t.lp, 0, 0, 0, nullptr, -1, &markowitz, 0, &unscaled, 0), 0);
    } else {
      set_up(t.env, t.lp);
      t.lp->simplex->iter_limit = 1;
      int32_t aborted = 0;
      ASSERT_EQ(primopt_iterate_logged(t.env, t.lp, nullptr, &aborted), 0);
    }
    EXPECT_EQ(t.lp->solstat, 10);
    EXPECT_EQ(t.lp->solution->lscalar[0], 1);
    ASSERT_NE(t.lp->factor, nullptr);
    EXPECT_EQ(t.lp->factor->updates > 0, c.kept);
    const double *y = solution_duals(t.lp->solution);
    duals[c.driver][c.p1017].assign(y, y + t.lp->lpdata->rows);
    if (c.driver) {
      EXPECT_EQ(primopt_int_param(t.env, 1017, -1), c.p1017) << "restored on the way out";
    }
    poptutil_free_work(t.env, t.lp);
  }
  for (int k = 0; k < 2; ++k)
    for (size_t i = 0; i < duals[k][0].size(); ++i) EXPECT_NEAR(duals[k][0][i], duals[k][1][i], 1e-12) << k;
}

// Each entry a clean-up removes is an iteration of the log: the short line
// at the first one (display 1), the table line (display 2), nothing with
// the display off; the elapsed-time line at a multiple of 1000 when the
// timer's report is due; and with hidden parameter 1004 the basis file at
// every multiple of it, whatever the display.
TEST(PrimalDriverEnd, CleanUpLogLinesAndIntervalFile) {
  char dir[] = "/tmp/zlv_sbclean_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  struct Case {
    bool dual;
    int32_t display;
    int64_t interval;
    int64_t start_count;  // iterations before the clean-up
  } cases[] = {
      {false, 0, 0, 0},   {false, 1, 0, 0},   {false, 2, 0, 0},  {false, 1, 0, 999},
      {false, 0, 1, 0},   {true, 0, 0, 0},    {true, 1, 0, 999}, {true, 2, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.dual ? "dual" : "primal") << " display " << c.display << " interval "
                                    << c.interval << " from " << c.start_count);
    sxtest::Lp t = small_lp();
    ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    set_up(t.env, t.lp);
    for (int k = 0; k < 100 && t.lp->solstat == 0; ++k) ASSERT_EQ(primopt_loop(t.env, t.lp), 0);
    ASSERT_EQ(t.lp->solstat, 1);
    SolutionRecord *s = t.lp->solution;
    if (c.dual) {
      ASSERT_EQ(superbas_list_set(t.env, &s->dlist, 1, 0.5), 0);
    } else {
      // A nonbasic column (structural or slack) moved strictly inside its
      // bounds.
      int32_t j = -1;
      for (int32_t k = 0; k < t.lp->lpdata->icols && j < 0; ++k)
        if (solution_colstat(s)[k] != 1) j = k;
      ASSERT_GE(j, 0);
      const double v = j < t.lp->lpdata->wcols ? 0.5 * (t.lp->primal->lower[j] + std::fmin(t.lp->primal->upper[j], 3.0))
                                               : 0.5;
      solution_colstat(s)[j] = 3;
      ASSERT_EQ(superbas_list_set(t.env, &s->plist, j, v), 0);
      ASSERT_EQ(poptutil_refresh_basis(t.env, t.lp), 0);
      primopt_refresh_reduced_costs(t.env, t.lp);
    }
    s->lscalar[0] = c.start_count;
    ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_SIMDISPLAY, c.display), 0);
    ASSERT_EQ(ZLVsetlongparam(t.env, 1004, c.interval), 0);
    std::string out;
    capture(t.env, env_results_channel(t.env), &out);
    TimerRecord timer{};
    zeit_timer_start(t.env, &timer);
    timer.tick_mark = -1e5;  // a report is due at once
    t.lp->solstat = 0;
    const int st = c.dual ? sbclean_dual(t.env, t.lp, &timer, -1e-10) : sbclean_primal(t.env, t.lp, &timer, -1e-10);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(c.dual ? s->dlist.count : s->plist.count, 0);
    EXPECT_EQ(s->lscalar[0], c.start_count + 1);
    EXPECT_EQ(s->method, 1);
    EXPECT_EQ(out.find("Iteration: ") != std::string::npos, c.display == 1) << out;
    EXPECT_EQ(out.find("In Variable") != std::string::npos, c.display == 2) << out;
    EXPECT_EQ(out.find("Elapsed time = ") != std::string::npos, c.display != 0 && c.start_count == 999) << out;
    const bool written = std::remove("sx.xxx") == 0;
    EXPECT_EQ(written, c.interval != 0);
    EXPECT_EQ(out.find("written to file 'sx.xxx'") != std::string::npos, c.interval != 0) << out;
    if (c.display == 0 && c.interval == 0) {
      EXPECT_EQ(out, "");
    }
    poptutil_free_work(t.env, t.lp);
  }
  ASSERT_EQ(chdir(here), 0);
  rmdir(dir);
}

// The primal end of a clean-up run for the dual driver (a dual work record
// exists) hands the dual its objective limit (OBJULIM when minimising,
// -OBJLLIM when maximising) and clears the primal-feasible word.
TEST(PrimalDriverEnd, PrimalCleanUpHandsTheDualItsLimit) {
  for (int objsen : {1, -1}) {
    SCOPED_TRACE(objsen);
    sxtest::Lp t(3, 2, {1, 1, 1, 3, 1, 1}, "LLG", {4, 6, 1}, {-3.0 * objsen, -2.0 * objsen}, {0, 0}, {3, 1e20},
                 objsen);
    ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    ASSERT_EQ(ZLVsetdblparam(t.env, ZLV_PARAM_OBJULIM, 50.0), 0);
    ASSERT_EQ(ZLVsetdblparam(t.env, ZLV_PARAM_OBJLLIM, -40.0), 0);
    set_up(t.env, t.lp);
    for (int k = 0; k < 100 && t.lp->solstat == 0; ++k) ASSERT_EQ(primopt_loop(t.env, t.lp), 0);
    ASSERT_EQ(t.lp->solstat, 1);
    ASSERT_EQ(dualopt_setup_cleanup(t.env, t.lp, 1), 0);
    SolutionRecord *s = t.lp->solution;
    int32_t j = -1;
    for (int32_t k = 0; k < t.lp->lpdata->wcols && j < 0; ++k)
      if (solution_colstat(s)[k] != 1) j = k;
    ASSERT_GE(j, 0);
    solution_colstat(s)[j] = 3;
    ASSERT_EQ(superbas_list_set(t.env, &s->plist, j, 1.0), 0);
    ASSERT_EQ(poptutil_refresh_basis(t.env, t.lp), 0);
    s->pfeas = 1;
    t.lp->simplex->obj_limit = 0.0;
    ASSERT_EQ(sbclean_primal(t.env, t.lp, nullptr, -1e-10), 0);
    EXPECT_EQ(s->plist.count, 0);
    EXPECT_EQ(t.lp->simplex->obj_limit, objsen == 1 ? 50.0 : 40.0);
    EXPECT_EQ(s->pfeas, 0);
    EXPECT_EQ(t.lp->primal->phase, 2);
    dualopt_free_work(t.env, t.lp);
    poptutil_free_work(t.env, t.lp);
  }
}

// In phase 1 each pivot re-classifies only the basis positions it moved:
// after every iteration the phase-1 costs and bounds equal a full
// re-classification and the stored sum of infeasibilities the measured
// one; the phase turns 2 once the basis is feasible and the run ends at
// the optimum.
TEST(PrimalDriverEnd, PhaseOneCostsFollowEachPivot) {
  for (const char *model : {"small", "afiro", "adlittle", "share2b"}) {
    SCOPED_TRACE(model);
    ZLVENV *env = nullptr;
    ZLVLP *lp = nullptr;
    sxtest::Lp t = small_lp();
    if (std::string(model) == "small") {
      env = t.env;
      lp = t.lp;
    } else {
      int st = -1;
      env = env_openzelvo(&st);
      lp = ZLVcreateprob(env, &st, model);
      ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path(std::string("netlib/") + model + ".mps.gz").c_str(),
                                nullptr),
                0);
      ASSERT_EQ(load_build_range_columns(env, lp), 0);
    }
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    set_up(env, lp);
    const int32_t m = lp->lpdata->rows;
    SolutionRecord *s = lp->solution;
    int64_t phase1 = 0;
    for (int k = 0; k < 5000 && lp->solstat == 0; ++k) {
      const bool before = lp->primal->phase == 1;
      ASSERT_EQ(primopt_loop(env, lp), 0);
      if (!before || lp->primal->phase != 1 || lp->solstat != 0) continue;
      ++phase1;
      std::vector<double> c(solution_basiccost(s), solution_basiccost(s) + m);
      std::vector<double> lo(basic_lower(s), basic_lower(s) + m), up(basic_upper(s), basic_upper(s) + m);
      const double sum = s->dscalar[0];
      for (int32_t i = 0; i < m; ++i) poptutil_set_phase1_row(lp, i);
      for (int32_t i = 0; i < m; ++i) {
        ASSERT_EQ(c[size_t(i)], solution_basiccost(s)[i]) << "position " << i << " iteration " << k;
        ASSERT_EQ(lo[size_t(i)], basic_lower(s)[i]) << i;
        ASSERT_EQ(up[size_t(i)], basic_upper(s)[i]) << i;
      }
      const double measured = poptutil_primal_infeasibility(lp, 1, 1, detmt_dummy_clock());
      ASSERT_NEAR(sum, measured, 1e-6 * (1.0 + measured)) << "iteration " << k;
    }
    // The small LP is feasible after its first pivot and goes on in phase 2
    // at once.
    EXPECT_EQ(phase1 > 0, std::string(model) != "small");
    EXPECT_GT(s->lscalar[1], 0);
    EXPECT_EQ(lp->solstat, 1);
    EXPECT_EQ(lp->primal->phase, 2);
    poptutil_free_work(env, lp);
    if (lp != t.lp) {
      ZLVfreeprob(env, &lp);
      ZLVcloseZELVO(&env);
    }
  }
}

// min -y - (1 + 5e-7) z + x: y + z <= 1e4, x - y - z >= -1, all >= 0
// (maximised with the costs negated). Started from y and the second
// row's slack (infeasible: x must enter), the run reaches the basis of y
// and x, where the reduced cost of z is -5e-7, inside the optimality
// tolerance, yet z can move to 1e4: stopping there reports -1 against the
// optimum -1.005. The run must go on to the optimum, also when it
// maximises.
TEST(PrimalDriverEnd, ReducedCostJustInsideTheToleranceStillPivots) {
  for (const int sense : {1, -1}) {
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Threads, 1), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_ADVIND, 1), 0);
    ZLVLPptr lp = ZLVcreateprob(env, &st, "inside");
    ASSERT_NE(lp, nullptr);
    // Columns y, z, x.
    const double obj[] = {-1.0 * sense, -(1.0 + 5e-7) * sense, 1.0 * sense};
    const double rhs[] = {1e4, -1.0};
    const char rowsense[] = {'L', 'G'};
    const ZLVNNZ beg[] = {0, 2, 4};
    const int cnt[] = {2, 2, 1};
    const int ind[] = {0, 1, 0, 1, 1};
    const double val[] = {1.0, -1.0, 1.0, -1.0, 1.0};
    const double lb[] = {0, 0, 0}, ub[] = {1e20, 1e20, 1e20};
    ASSERT_EQ(ZLVcopylp(env, lp, 3, 2, sense, obj, rhs, rowsense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const int cstat[] = {1, 0, 0}, rstat[] = {0, 1};
    ASSERT_EQ(ZLVcopybase(env, lp, cstat, rstat), 0);
    ASSERT_EQ(ZLVprimopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1) << sense;
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
    EXPECT_NEAR(z, -1.005 * sense, 1e-9) << sense;
    EXPECT_LE(ZLVgetitcnt(env, lp), 4) << sense;
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

// The primal set-up of a clean-up inside another run takes that run's
// limits from the parameters (the iteration limit from ITLIM) but keeps
// the singular-basis repairs counted so far: the driver's check of the
// rows or columns those repairs fixed still sees them.
TEST(PrimalDriverEnd, CleanUpSetUpKeepsTheRepairCount) {
  sxtest::Lp t = small_lp();
  ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_SIMDISPLAY, 0), 0);
  ASSERT_EQ(ZLVsetlongparam(t.env, ZLV_PARAM_ITLIM, 77), 0);
  set_up(t.env, t.lp);
  t.lp->simplex->repair_count = 3;
  t.lp->simplex->iter_limit = 5;
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 1), 0);
  EXPECT_EQ(t.lp->simplex->repair_count, 3);
  EXPECT_EQ(t.lp->simplex->iter_limit, 77);
  poptutil_free_work(t.env, t.lp);
}
