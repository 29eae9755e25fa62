// The dual simplex driver on small LPs: infeasible and unbounded ends with
// the diverging variable and the direction they leave, limit statuses, the
// crash flips of the dual start and the reuse of stored norms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/failalloc.h"
#include "support/support.h"
#include "sxfixture.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/lpsolve.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/sdfprice.h"
#include "zelvo/simplex/sdsprice.h"
#include "zelvo/simplex/siftprice.h"

using namespace sxtest;

namespace {

constexpr double kInf = 1e20;

// No log, and the engine on the model as given (presolve off).
void quiet(ZLVENV *env) {
  zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, 0);
  zlvparams_set_int(env, ZLV_PARAM_PREIND, 0);
}

void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

// Row activities of the direction z over the model columns.
std::vector<double> activities(const Lp &t, const std::vector<double> &z) {
  const LpData *d = t.lp->lpdata;
  std::vector<double> act(size_t(d->rows), 0.0);
  for (int32_t j = 0; j < d->cols; ++j)
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
      act[size_t(d->matind[k])] += d->matval[k] * z[size_t(j)];
  return act;
}

}  // namespace

TEST(DualDriver, InfeasibleEndNamesTheBasicVariableThatProvedIt) {
  // x1 + x2 <= 1 and x1 + x2 >= 3 cannot both hold.
  Lp t(2, 2, {1, 1, 1, 1}, "LG", {1, 3}, {1, 2});
  quiet(t.env);
  EXPECT_EQ(lpsolve_dual(t.env, t.lp, nullptr), 0);
  EXPECT_EQ(t.lp->solstat, 3);
  const int32_t v = t.lp->solution->minus_one;
  ASSERT_GE(v, 0);
  ASSERT_LT(v, t.N());
  EXPECT_EQ(t.stat()[v], 1);
  // The certificate of the export: y over the rows with a positive proof.
  double y[2] = {0, 0}, proof = 0;
  EXPECT_EQ(ZLVdualfarkas(t.env, t.lp, y, &proof), 0);
  EXPECT_GT(proof, 0.0);
}

TEST(DualDriver, UnboundedEndLeavesAnImprovingRay) {
  // min -x1 - x2 with x1 - x2 <= 1 and x unbounded above.
  Lp t(1, 2, {1, -1}, "L", {1}, {-1, -1}, {0, 0}, {kInf, kInf});
  quiet(t.env);
  EXPECT_EQ(lpsolve_dual(t.env, t.lp, nullptr), 0);
  ASSERT_EQ(t.lp->solstat, 2);
  // The ray: box values at the nonbasic columns, basic values at the basic.
  const DualSimplexWork *w = t.lp->dual;
  ASSERT_NE(w, nullptr);
  std::vector<double> z(2);
  const int32_t *head = solution_head(t.lp->solution);
  const double *xb = solution_basicval(t.lp->solution);
  for (int32_t j = 0; j < 2; ++j) z[size_t(j)] = w->ray[j];
  for (int32_t i = 0; i < 1; ++i)
    if (head[i] < 2) z[size_t(head[i])] = xb[i];
  EXPECT_LT(-z[0] - z[1], 0.0);
  for (double a : activities(t, z)) EXPECT_LE(a, 1e-9);
  for (double zj : z) EXPECT_GE(zj, -1e-9);
  // The export answers the same direction.
  double q[2] = {0, 0};
  ASSERT_EQ(ZLVgetray(t.env, t.lp, q), 0);
  EXPECT_DOUBLE_EQ(q[0], z[0]);
  EXPECT_DOUBLE_EQ(q[1], z[1]);
}

TEST(DualDriver, LimitsBecomeStatuses) {
  // min x1 + x2 + x3 with x1 + x2 >= 5 and x2 + x3 >= 5: optimum 5.
  struct Case {
    int param;
    double dvalue;
    long long lvalue;
    int status;
  };
  for (const Case c : {Case{ZLV_PARAM_OBJULIM, 2.0, 0, 12}, Case{ZLV_PARAM_ITLIM, 0, 1, 10}}) {
    Lp t(2, 3, {1, 1, 0, 0, 1, 1}, "GG", {5, 5});
    quiet(t.env);
    if (c.param == ZLV_PARAM_OBJULIM)
      zlvparams_set_dbl(t.env, c.param, c.dvalue);
    else
      zlvparams_set_long(t.env, c.param, c.lvalue);
    EXPECT_EQ(lpsolve_dual(t.env, t.lp, nullptr), 0) << c.param;
    EXPECT_EQ(t.lp->solstat, c.status) << c.param;
    // Phase 2 throughout: dual feasible, not yet primal feasible.
    EXPECT_EQ(t.lp->solution->dfeas, 1) << c.param;
    EXPECT_EQ(t.lp->solution->pfeas, 0) << c.param;
  }
}

// In search mode 3 a dual step that would pass the objective limit ends
// the solve before its pivot, but only while the working tolerances are
// those of the parameters; a Markowitz threshold loosened by the LP
// callback (called after each pass) lets the step pivot first, as in
// mode 2. Without that condition the stop without a pivot and the limit
// test's fresh objective, below the limit, repeat the same step forever:
// the callback ends such a solve (status 13) after 20 passes.
TEST(DualDriver, LimitStopWithoutPivotNeedsIntactTolerances) {
  struct Case {
    const char *name;
    int mode;
    bool loosened;
    int64_t iterations;
  };
  for (const Case c : {Case{"mode 2", 2, false, 3}, Case{"mode 3", 3, false, 2}, Case{"mode 3, loosened", 3, true, 3}}) {
    SCOPED_TRACE(c.name);
    // min x1 + ... + x4 with every x_i >= 1: each step raises the objective
    // by 1, the third passes the limit 2.5.
    Lp t(4, 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "GGGG", {1, 1, 1, 1});
    quiet(t.env);
    zlvparams_set_dbl(t.env, ZLV_PARAM_OBJULIM, 2.5);
    zlvparams_set_int(t.env, 1017, c.mode);
    auto loosen = [](const ZLVENV *, void *lp, int, void *handle) {
      static_cast<ZLVLP *>(lp)->simplex->markowitz = 0.5;
      return ++*static_cast<int *>(handle) > 20 ? 1 : 0;
    };
    int passes = 0;
    if (c.loosened) {
      ASSERT_EQ(callback_setlpcallbackfunc(t.env, loosen, &passes), 0);
    }
    EXPECT_EQ(lpsolve_dual(t.env, t.lp, nullptr), 0);
    EXPECT_EQ(t.lp->solstat, 12);
    EXPECT_EQ(t.lp->solution->lscalar[0], c.iterations);
  }
}

TEST(DualDriver, ContradictoryBoundsEndInfeasibleWithoutAnError) {
  Lp t(1, 2, {1, 1}, "L", {4}, {1, 1}, {0, 3}, {1, 2});
  quiet(t.env);
  ASSERT_EQ(t.lp->lpdata->lb[1], 3.0);
  ASSERT_EQ(t.lp->lpdata->ub[1], 2.0);
  EXPECT_EQ(lpsolve_dual(t.env, t.lp, nullptr), 0);
  EXPECT_EQ(t.lp->solstat, 3);
}

TEST(DualDriver, CrashFlagFlipsBoxedDualInfeasibleColumns) {
  // x1 boxed at upper with a positive cost, x2 at lower with a negative one
  // but no upper bound, x3 boxed at lower with a negative cost.
  Lp t(1, 3, {1, 1, 1}, "L", {10}, {2, -1, -3}, {0, 0, 0}, {5, kInf, 5});
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  dualopt_setup_limits(t.env, t.lp, 1);
  int32_t *st = t.stat();
  st[0] = 2;
  st[1] = 0;
  st[2] = 0;
  int32_t *head = solution_head(t.lp->solution);
  head[0] = t.S();
  ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
  t.lp->simplex->crash_flag = 1;
  ASSERT_EQ(doptutil_dual_start(t.env, t.lp, nullptr), 0);
  EXPECT_EQ(t.lp->simplex->crash_flag, 0);
  EXPECT_EQ(st[0], 0);  // at upper with d = -2 (sign-adjusted): to lower
  EXPECT_EQ(st[1], 0);  // not boxed: stays
  EXPECT_EQ(st[2], 2);  // to upper
  const double *dj = solution_redcost(t.lp->solution);
  EXPECT_DOUBLE_EQ(dj[0], 2.0);
  EXPECT_DOUBLE_EQ(dj[1], -1.0);
  EXPECT_DOUBLE_EQ(dj[2], 3.0);
}

TEST(DualDriver, SecondSolveReusesTheStoredNorms) {
  // Two rows whose slacks leave the basis, so that the norms are not all 1.
  Lp t(2, 2, {1, 2, 3, 1}, "GG", {4, 6}, {1, 1});
  zlvparams_set_int(t.env, ZLV_PARAM_DPRIIND, 2);
  zlvparams_set_int(t.env, ZLV_PARAM_SIMDISPLAY, 1);
  std::string out;
  ASSERT_EQ(message_addfuncdest(t.env, env_results_channel(t.env), &out, collect), 0);
  EXPECT_EQ(lpsolve_dual(t.env, t.lp, nullptr), 0);
  EXPECT_EQ(t.lp->solstat, 1);
  const int64_t first = t.lp->solution->lscalar[0];
  EXPECT_GT(first, 0);
  EXPECT_EQ(out.find("Reinitializing dual norms"), std::string::npos);
  // The live norms are gone (as after a model change); the stored ones serve.
  sdprice_invalidate_norms(t.lp);
  out.clear();
  EXPECT_EQ(lpsolve_dual(t.env, t.lp, nullptr), 0);
  EXPECT_EQ(t.lp->solstat, 1);
  EXPECT_EQ(t.lp->solution->lscalar[0], 0);
  EXPECT_NE(out.find("Reinitializing dual norms . . .\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Computed"), std::string::npos) << out;
  message_delfuncdest(t.env, env_results_channel(t.env), &out, collect);
}

namespace {

// min x1 + x2 over x1 <= 4, x2 <= 4, x >= 0: the slack basis is optimal.
struct OptimalLp : Lp {
  OptimalLp() : Lp(2, 2, {1, 0, 0, 1}, "LL", {4, 4}, {1, 1}) {
    quiet(env);
    EXPECT_EQ(dualopt_init_work(env, lp), 0);
    dualopt_setup_limits(env, lp, 1);
    int32_t *head = solution_head(lp->solution);
    for (int32_t i = 0; i < 2; ++i) head[i] = S() + i;
    EXPECT_EQ(price_rowcopy_build(env, lp), 0);
    EXPECT_EQ(sdfprice_setup(env, lp), 0);
    ratio_setup_dual(env, lp->dual->ratio, lp);
    EXPECT_EQ(doptutil_dual_start(env, lp, nullptr), 0);
  }
};

// min sum x with x_j + x_{j+1} >= 5 + j over a chain of 7 rows (several
// dual pivots from the slack basis), logged at SIMDISPLAY 1 with a
// refactorisation before every update; out collects the results channel.
struct LoggedChain {
  static constexpr int m = 7, n = 8;
  static std::vector<double> matrix() {
    std::vector<double> a(size_t(m * n), 0.0);
    for (int i = 0; i < m; ++i) {
      a[size_t(i * n + i)] = 1;
      a[size_t(i * n + i + 1)] = 1;
    }
    return a;
  }
  static std::vector<double> rhs() {
    std::vector<double> r;
    for (int i = 0; i < m; ++i) r.push_back(5.0 + i);
    return r;
  }
  Lp t{m, n, matrix(), "GGGGGGG", rhs(), {}, {}, std::vector<double>(size_t(n), 100.0)};
  std::string out;
  LoggedChain() {
    quiet(t.env);
    zlvparams_set_int(t.env, ZLV_PARAM_SIMDISPLAY, 1);
    zlvparams_set_int(t.env, ZLV_PARAM_REINV, 1);
    EXPECT_EQ(message_addfuncdest(t.env, env_results_channel(t.env), &out, collect), 0);
  }
  size_t lines() const {
    size_t k = 0;
    for (size_t p = out.find("Iteration: "); p != std::string::npos; p = out.find("Iteration: ", p + 1)) k += 1;
    return k;
  }
};

// The driver's short log line follows the refactorisations too: with a
// refactorisation before every update each pass prints its line.
TEST(DualDriver, ShortLogLineFollowsEachRefactorisation) {
  LoggedChain c;
  Lp &t = c.t;
  ASSERT_EQ(ZLVdualopt(t.env, t.lp), 0);
  EXPECT_EQ(t.lp->solstat, 1);
  const int64_t iters = t.lp->solution->lscalar[0];
  ASSERT_GE(iters, 3);
  const size_t lines = c.lines();
  // The first line, then one per refactorised pass.
  EXPECT_GE(lines, size_t(iters)) << c.out;
}

}  // namespace

TEST(DualPricingStep, NoLeavingRowClearsRejectionsAndEndsOptimal) {
  OptimalLp t;
  DualSimplexWork *w = t.lp->dual;
  ASSERT_EQ(w->phase, 2);
  w->row_marks[1] = kPriceMarkRejected;
  w->rejected_count = 1;
  w->rejections = 1;
  int32_t row = 7, col = 7;
  EXPECT_EQ(dualopt_price_row(t.env, t.lp, &row, &col), 0);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(col, -1);
  EXPECT_EQ(t.lp->solstat, 1);
  EXPECT_EQ(t.lp->solution->pfeas, 1);
  EXPECT_EQ(t.lp->solution->dfeas, 1);
  EXPECT_EQ(w->row_marks[1], 0);
  EXPECT_EQ(w->rejected_count, 0);
}

// Phase 1 at its end skips the pricing but not the repair: rejected rows
// are cleared before the change to phase 2 ends the run optimal.
TEST(DualPricingStep, PhaseOneShortcutStillClearsRejections) {
  OptimalLp t;
  DualSimplexWork *w = t.lp->dual;
  w->phase = 1;
  t.lp->solution->dscalar[0] = 0.0;
  w->row_marks[1] = kPriceMarkRejected;
  w->rejected_count = 1;
  w->rejections = 1;
  int32_t row = 7, col = 7;
  EXPECT_EQ(dualopt_price_row(t.env, t.lp, &row, &col), 0);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(w->phase, 2);
  EXPECT_EQ(t.lp->solstat, 1);
  EXPECT_EQ(w->row_marks[1], 0);
  EXPECT_EQ(w->rejected_count, 0);
}

TEST(DualPricingStep, InfeasibleRowIsOfferedUnlessRejected) {
  OptimalLp t;
  DualSimplexWork *w = t.lp->dual;
  // Row 0 asks for x1 <= -1: its slack is basic at -5.
  t.lp->lpdata->rhs[0] = -1;
  doptutil_enter_phase2(t.lp, detmt_dummy_clock());
  int32_t row = -1, col = -1;
  w->recompute_request = kDualNotSet;
  EXPECT_EQ(dualopt_price_row(t.env, t.lp, &row, &col), 0);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(t.lp->solstat, 0);
  // Refused within an iteration, the row is not offered again: the
  // selection that follows finds nothing.
  w->row_marks[0] = kPriceMarkRejected;
  w->rejected_count = 1;
  w->rejections = 1;
  dprice_invalidate(w);
  EXPECT_EQ(dprice_select_row(t.env, t.lp, &row, &col), 0);
  EXPECT_EQ(row, -1);
  // The iteration on it proves the row infeasible, on fresh values too, and
  // names its slack.
  w->row_marks[0] = 0;
  w->rejected_count = 0;
  w->rejections = 0;
  EXPECT_EQ(dualopt_iterate(t.env, t.lp, 0, -1), 0);
  EXPECT_EQ(t.lp->solstat, 3);
  EXPECT_EQ(t.lp->solution->minus_one, t.S());
}

TEST(DualLoggedLoop, CleanUpEndsAtTheOptimumOrTheIterationLimit) {
  // min x1 + x2 + x3 with x1 + x2 >= 5 and x2 + x3 >= 5: the slack basis
  // is dual feasible, the optimum 5 is one pivot away.
  for (const long long itlim : {1000LL, 0LL}) {
    Lp t(2, 3, {1, 1, 0, 0, 1, 1}, "GG", {5, 5});
    quiet(t.env);
    zlvparams_set_long(t.env, ZLV_PARAM_ITLIM, itlim);
    int32_t *head = solution_head(t.lp->solution);
    for (int32_t i = 0; i < 2; ++i) head[i] = t.S() + i;
    ASSERT_EQ(dualopt_setup_cleanup(t.env, t.lp, 5), 0);
    ASSERT_EQ(doptutil_dual_start(t.env, t.lp, nullptr), 0);
    ASSERT_EQ(t.lp->dual->phase, 2);
    EXPECT_EQ(dualopt_iterate_logged(t.env, t.lp, 0, nullptr, nullptr), 0);
    if (itlim > 0) {
      EXPECT_EQ(t.lp->solstat, 1);
      EXPECT_NEAR(t.lp->solution->dscalar[0], 5.0, 1e-9);
    } else {
      EXPECT_EQ(t.lp->solstat, 10);
      EXPECT_EQ(t.lp->solution->dfeas, 1);
      EXPECT_EQ(t.lp->solution->pfeas, 0);
    }
  }
}

// The clean-up prints the caller's timer report when one is due and the
// display is on; with the display off, or no timer, nothing.
TEST(DualLoggedLoop, ElapsedTimeReportFollowsTheCallersTimer) {
  struct Case {
    int32_t display;
    bool timer;
    bool printed;
  };
  for (const Case c : {Case{1, true, true}, Case{0, true, false}, Case{1, false, false}}) {
    Lp t(2, 3, {1, 1, 0, 0, 1, 1}, "GG", {5, 5});
    quiet(t.env);
    zlvparams_set_int(t.env, ZLV_PARAM_SIMDISPLAY, c.display);
    std::string out;
    ASSERT_EQ(message_addfuncdest(t.env, env_results_channel(t.env), &out, collect), 0);
    int32_t *head = solution_head(t.lp->solution);
    for (int32_t i = 0; i < 2; ++i) head[i] = t.S() + i;
    ASSERT_EQ(dualopt_setup_cleanup(t.env, t.lp, 5), 0);
    ASSERT_EQ(doptutil_dual_start(t.env, t.lp, nullptr), 0);
    TimerRecord timer{};
    zeit_timer_start(t.env, &timer);
    timer.tick_mark = -1e5;  // a report is due at once
    EXPECT_EQ(dualopt_iterate_logged(t.env, t.lp, 0, c.timer ? &timer : nullptr, nullptr), 0);
    EXPECT_EQ(t.lp->solstat, 1);
    EXPECT_EQ(out.find("Elapsed time = ") != std::string::npos, c.printed) << c.display << c.timer << out;
  }
}

TEST(DualDriver, PrimalDualStartWithoutBasisGoesThroughTheCrossover) {
  Lp t(1, 2, {1, 1}, "G", {1}, {1, 2});
  quiet(t.env);
  const double x[2] = {1, 0}, slack[1] = {0}, dj[2] = {0, 1}, pi[1] = {1};
  ASSERT_EQ(ZLVcopystart(t.env, t.lp, nullptr, nullptr, x, slack, dj, pi), 0);
  EXPECT_EQ(lpsolve_dual(t.env, t.lp, nullptr), 0);
  EXPECT_EQ(t.lp->solstat, 1);
  // Without ADVIND the values are not a start: solved from the slack basis.
  zlvparams_set_int(t.env, ZLV_PARAM_ADVIND, 0);
  EXPECT_EQ(lpsolve_dual(t.env, t.lp, nullptr), 0);
  EXPECT_EQ(t.lp->solstat, 1);
}

TEST(DualIteration, RefusedPivotsRaiseALowMarkowitzThresholdOnly) {
  for (const double start : {0.01, 0.5}) {
    // -0.1 x1 <= -1: the slack of row 0 is basic at -1, x1 must rise to 10;
    // a pivot tolerance of 0.5 refuses its pivot 0.1.
    Lp t(2, 2, {-0.1, 0, 0, 1}, "LL", {-1, 4}, {1, 1}, {0, 0}, {100, 100});
    zlvparams_set_int(t.env, ZLV_PARAM_SIMDISPLAY, 1);
    std::string warn;
    ASSERT_EQ(message_addfuncdest(t.env, env_warning_channel(t.env), &warn, collect), 0);
    ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
    dualopt_setup_limits(t.env, t.lp, 1);
    int32_t *head = solution_head(t.lp->solution);
    for (int32_t i = 0; i < 2; ++i) head[i] = t.S() + i;
    ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
    ASSERT_EQ(sdfprice_setup(t.env, t.lp), 0);
    ratio_setup_dual(t.env, t.lp->dual->ratio, t.lp);
    t.lp->simplex->markowitz = start;
    ASSERT_EQ(doptutil_dual_start(t.env, t.lp, nullptr), 0);
    dualopt_recompute_basic(t.lp, detmt_dummy_clock());
    t.lp->simplex->tol1 = 0.5;
    const int st = dualopt_iterate(t.env, t.lp, 0, -1);
    EXPECT_TRUE(st == 0 || st == kDualRestart) << st;
    if (start < 0.1) {
      EXPECT_EQ(t.lp->simplex->markowitz, 0.1);
      EXPECT_EQ(warn, "Markowitz threshold set to 0.1\n");
    } else {
      EXPECT_EQ(t.lp->simplex->markowitz, 0.5);
      EXPECT_EQ(warn, "");
    }
    // The pivot tolerance returns to at most 1e-7 after rejections.
    EXPECT_LE(t.lp->simplex->tol1, 1e-7);
    message_delfuncdest(t.env, env_warning_channel(t.env), &warn, collect);
  }
}

TEST(DualIteration, RowsRefusedWithoutAPivotRetryWithShiftingUnlimited) {
  // Row 0 lies within the infeasibility threshold, so no pivot is tried on
  // it; cost shifting is allowed (no perturbation active) but its limit is
  // reached. The retry lifts the limit for the rest of the iteration: the
  // slightly dual infeasible cost of x1 is shifted and the forced pivot on
  // row 0 takes x1 in. Without the shifting flag the limit stands and no
  // cost moves.
  for (const int32_t shifting : {1, 0}) {
    SCOPED_TRACE(shifting);
    Lp t(2, 2, {-0.1, 0, 0, 1}, "LL", {-5e-7, 4}, {1, 1}, {0, 0}, {100, 100});
    zlvparams_set_int(t.env, ZLV_PARAM_SIMDISPLAY, 0);
    ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
    dualopt_setup_limits(t.env, t.lp, 1);
    int32_t *head = solution_head(t.lp->solution);
    for (int32_t i = 0; i < 2; ++i) head[i] = t.S() + i;
    ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
    ASSERT_EQ(sdfprice_setup(t.env, t.lp), 0);
    ratio_setup_dual(t.env, t.lp->dual->ratio, t.lp);
    ASSERT_EQ(doptutil_dual_start(t.env, t.lp, nullptr), 0);
    dualopt_recompute_basic(t.lp, detmt_dummy_clock());
    DualSimplexWork *w = t.lp->dual;
    ASSERT_EQ(w->phase, 2);
    w->infeas_threshold = 8e-7;
    w->tol_primal = 1e-6;
    solution_redcost(t.lp->solution)[0] = -1e-5;
    w->perturb.state = 0;
    w->perturb.shifting = shifting;
    w->perturb.shifts = 0;
    w->perturb.shift_limit = 0;
    const int st = dualopt_iterate(t.env, t.lp, 0, -1);
    EXPECT_EQ(w->perturb.shift_limit, 0);  // restored
    if (shifting) {
      EXPECT_EQ(st, 0);
      EXPECT_GE(w->perturb.shifts, 1);
      EXPECT_EQ(head[0], 0);
    } else {
      EXPECT_EQ(w->perturb.shifts, 0);
      EXPECT_EQ(solution_redcost(t.lp->solution)[0], -1e-5);
    }
  }
}

TEST(DualIteration, RefusedPivotSizeSetsThePivotTolerance) {
  // Row 0: -1e-9 x1 - x2 <= -1, its slack basic at -1. x1 (cost 0) wins
  // the ratio test with a pivot of relative size 1e-9, which is refused;
  // no other row is infeasible, so row 0 is the best alternative. With x3
  // dual infeasible (reduced cost -1, no upper bound, shifts off) the
  // iteration returns to phase 1 and prices again, row 0 still rejected;
  // otherwise it pivots on row 0 by force. Either way the pivot tolerance
  // comes from the refused pivot's relative size.
  for (const bool infeasible : {true, false}) {
    SCOPED_TRACE(infeasible);
    Lp t(2, 3, {-1e-9, -1, 0, 0, 1, 1}, "LL", {-1, 4}, {0, 1e4, 1}, {0, 0, 0}, {1e20, 100, 1e20});
    zlvparams_set_int(t.env, ZLV_PARAM_SIMDISPLAY, 0);
    ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
    dualopt_setup_limits(t.env, t.lp, 1);
    int32_t *head = solution_head(t.lp->solution);
    for (int32_t i = 0; i < 2; ++i) head[i] = t.S() + i;
    ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
    ASSERT_EQ(sdfprice_setup(t.env, t.lp), 0);
    ratio_setup_dual(t.env, t.lp->dual->ratio, t.lp);
    ASSERT_EQ(doptutil_dual_start(t.env, t.lp, nullptr), 0);
    dualopt_recompute_basic(t.lp, detmt_dummy_clock());
    DualSimplexWork *w = t.lp->dual;
    ASSERT_EQ(w->phase, 2);
    t.lp->simplex->markowitz = 0.5;  // no raise, no message
    if (infeasible) {
      solution_redcost(t.lp->solution)[2] = -1.0;
      w->perturb.shifting = 0;
    }
    const int st = dualopt_iterate(t.env, t.lp, 0, -1);
    if (infeasible) {
      EXPECT_EQ(st, kDualRestart);
      EXPECT_EQ(w->phase, 1);
      EXPECT_EQ(w->row_marks[0], kPriceMarkRejected);
    } else {
      EXPECT_EQ(st, 0);
      EXPECT_EQ(head[0], 0);
    }
    EXPECT_NEAR(t.lp->simplex->tol1, 1e-9, 1e-15);
  }
}

TEST(DualDriver, CallbackStopEndsWithStatus13AfterOnePass) {
  Lp t(2, 3, {1, 1, 0, 0, 1, 1}, "GG", {5, 5});
  quiet(t.env);
  int calls = 0;
  auto stop = [](const ZLVENV *, void *, int wherefrom, void *handle) {
    EXPECT_EQ(wherefrom, 2);
    ++*static_cast<int *>(handle);
    return 1;
  };
  ASSERT_EQ(callback_setlpcallbackfunc(t.env, stop, &calls), 0);
  EXPECT_EQ(lpsolve_dual(t.env, t.lp, nullptr), 0);
  EXPECT_EQ(t.lp->solstat, 13);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(t.lp->solution->lscalar[0], 1);
}

// A start from optimal duals alone leaves dual superbasics for the
// clean-up at the optimum. A deterministic time limit swept over the whole
// solve also falls inside that clean-up: every run still returns 0 with a
// status, 25 when the limit stopped it.
TEST(DualDriver, TickLimitInTheSuperbasicCleanUpEndsWithItsStatus) {
  const std::string path = zelvo_test::data_path("netlib/share2b.mps.gz");
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  quiet(env);
  auto load = [&]() {
    ZLVLP *lp = ZLVcreateprob(env, &st, "share2b");
    EXPECT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    return lp;
  };
  ZLVLP *lp = load();
  const int m = ZLVgetnumrows(env, lp), n = ZLVgetnumcols(env, lp);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SCAIND, -1), 0);
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  std::vector<double> pi(static_cast<size_t>(m)), dj(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetpi(env, lp, pi.data(), 0, m - 1), 0);
  ASSERT_EQ(ZLVgetdj(env, lp, dj.data(), 0, n - 1), 0);
  ZLVfreeprob(env, &lp);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SCAIND, 0), 0);
  // One solve from the duals without a limit gives the length of the sweep.
  double before = 0.0, after = 0.0;
  lp = load();
  ASSERT_EQ(ZLVcopystart(env, lp, nullptr, nullptr, nullptr, nullptr, dj.data(), pi.data()), 0);
  ASSERT_EQ(ZLVgetdettime(env, &before), 0);
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  ASSERT_EQ(ZLVgetdettime(env, &after), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  ZLVfreeprob(env, &lp);
  const double ticks = after - before;
  ASSERT_GT(ticks, 0.0);
  int stopped_late = 0;
  for (int k = 0; k <= 40; ++k) {
    SCOPED_TRACE(k);
    lp = load();
    ASSERT_EQ(ZLVcopystart(env, lp, nullptr, nullptr, nullptr, nullptr, dj.data(), pi.data()), 0);
    ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, ticks * k / 32.0), 0);
    EXPECT_EQ(ZLVdualopt(env, lp), 0);
    const int stat = ZLVgetstat(env, lp);
    EXPECT_TRUE(stat == 1 || stat == 25) << stat;
    if (stat == 25 && ZLVgetitcnt(env, lp) > 0) ++stopped_late;
    ZLVfreeprob(env, &lp);
  }
  EXPECT_GT(stopped_late, 0);
  ZLVcloseZELVO(&env);
}

TEST(DualDriver, SuperbasicStartEndsAtAVertex) {
  // min x1 + x2 with x1 + x2 >= 2; x1 starts superbasic at 5 and is moved
  // into the basis or to a bound before the optimum.
  Lp t(1, 2, {1, 1}, "G", {2}, {1, 1});
  quiet(t.env);
  const int cstat[2] = {3, 0}, rstat[1] = {1};  // superbasic, at lower; basic row
  const double x[2] = {5, 0}, slack[1] = {-3};
  ASSERT_EQ(ZLVcopybase(t.env, t.lp, cstat, rstat), 0);
  ASSERT_EQ(ZLVcopystart(t.env, t.lp, cstat, rstat, x, slack, nullptr, nullptr), 0);
  EXPECT_EQ(lpsolve_dual(t.env, t.lp, nullptr), 0);
  EXPECT_EQ(t.lp->solstat, 1);
  EXPECT_EQ(t.lp->solution->plist.count, 0);
  EXPECT_NEAR(t.lp->solution->dscalar[0], 2.0, 1e-9);
}

TEST(DualDriver, LoosenedTolerancesAreRestoredOnceOnly) {
  OptimalLp t;
  DualSimplexWork *w = t.lp->dual;
  int32_t retries = 0;
  // Optimal with a loosened primal tolerance: back to EPRHS, status cleared.
  t.lp->solstat = 1;
  w->tol_primal = 1e-5;
  w->tol_phase1 = 1e-6;
  EXPECT_EQ(dualopt_reset_tolerances(t.env, t.lp, &retries, 0), 1);
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(t.lp->solstat, 0);
  EXPECT_EQ(w->tol_primal, 1e-6);
  EXPECT_EQ(w->tol_phase1, 1e-7);
  EXPECT_EQ(w->recompute_request, kDualNotSet);
  // Loosened again: never a second time, nor after an error.
  t.lp->solstat = 1;
  w->tol_dual = 1e-4;
  EXPECT_EQ(dualopt_reset_tolerances(t.env, t.lp, &retries, 0), 0);
  retries = 0;
  EXPECT_EQ(dualopt_reset_tolerances(t.env, t.lp, &retries, 1001), 0);
  // Intact tolerances need nothing.
  w->tol_dual = 1e-6;
  EXPECT_EQ(dualopt_reset_tolerances(t.env, t.lp, &retries, 0), 0);
  EXPECT_EQ(t.lp->solstat, 1);
}

TEST(DualDynamicRows, TallLpSolvesWithRowsKeptOutAndEndsWithEveryRowBack) {
  // 300 rows over 4 columns: x_a + c x_b <= 50 + i, most of them far from
  // binding; max x0 + x1 + x2 + x3 within [0, 100].
  constexpr int m = 300, n = 4;
  std::vector<double> dense(size_t(m) * n, 0.0), rhs(m);
  for (int i = 0; i < m; ++i) {
    dense[size_t(i) * n + size_t(i % n)] = 1.0;
    dense[size_t(i) * n + size_t((i + 1) % n)] = 0.001 * (i + 1);
    rhs[size_t(i)] = 50.0 + i;
  }
  double objective[2] = {0, 0};
  for (const int dynamic : {0, -1}) {
    Lp t(m, n, dense, std::string(size_t(m), 'L').c_str(), rhs, {-1, -1, -1, -1}, {0, 0, 0, 0},
         {100, 100, 100, 100});
    quiet(t.env);
    zlvparams_set_int(t.env, ZLV_PARAM_DYNAMICROWS, dynamic);
    std::vector<int32_t> counts(t.lp->lpdata->matcnt, t.lp->lpdata->matcnt + n);
    EXPECT_EQ(lpsolve_dual(t.env, t.lp, nullptr), 0);
    ASSERT_EQ(t.lp->solstat, 1) << dynamic;
    objective[dynamic == 0 ? 0 : 1] = t.lp->solution->dscalar[0];
    // The scheme ran through the disable record only when switched on, and
    // no row is left out.
    EXPECT_EQ(t.lp->lpdata->disable != nullptr, dynamic != 0);
    int32_t out = -1;
    disable_get_list(t.lp, &out);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(std::vector<int32_t>(t.lp->lpdata->matcnt, t.lp->lpdata->matcnt + n), counts);
    EXPECT_EQ(t.lp->dual->dynrows, nullptr);
    // The values satisfy every row.
    std::vector<double> x(n, 0.0);
    const int32_t *head = solution_head(t.lp->solution);
    const double *xb = solution_basicval(t.lp->solution);
    const int32_t *st = t.stat();
    for (int j = 0; j < n; ++j) x[size_t(j)] = st[j] == 2 ? 100.0 : 0.0;
    for (int i = 0; i < m; ++i)
      if (head[i] < n) x[size_t(head[i])] = xb[i];
    for (double a : activities(t, x)) EXPECT_LE(a, 50.0 + m);
    for (int i = 0; i < m; ++i) EXPECT_LE(activities(t, x)[size_t(i)], rhs[size_t(i)] + 1e-6) << i;
  }
  EXPECT_NEAR(objective[0], objective[1], 1e-6 * (1.0 + std::fabs(objective[0])));
}

TEST(DualDynamicRows, AutomaticSettingNeedsATallLpAndNoStart) {
  struct Case {
    int rows, cols;
    bool basis;
    int32_t mode;
  };
  for (const Case c : {Case{255, 10, false, 0}, Case{256, 127, false, 1}, Case{256, 128, false, 0},
                       Case{256, 127, true, 0}}) {
    std::vector<double> dense(size_t(c.rows) * c.cols, 0.0);
    for (int i = 0; i < c.rows; ++i) dense[size_t(i) * c.cols + size_t(i % c.cols)] = 1.0;
    Lp t(c.rows, c.cols, dense, std::string(size_t(c.rows), 'L').c_str(), std::vector<double>(size_t(c.rows), 1.0));
    if (c.basis) {
      std::vector<int> cstat(size_t(c.cols), 0), rstat(size_t(c.rows), 1);
      ASSERT_EQ(ZLVcopybase(t.env, t.lp, cstat.data(), rstat.data()), 0);
    }
    ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
    zlvparams_set_int(t.env, ZLV_PARAM_DPRIIND, 0);
    dualopt_setup_limits(t.env, t.lp, 0);
    ASSERT_EQ(siftprice_setup(t.env, t.lp), 0);
    EXPECT_EQ(siftprice_mode(t.lp), c.mode) << c.rows << " x " << c.cols;
    // Devex pricing when the scheme runs under the automatic pricing.
    EXPECT_EQ(t.lp->dual->pricing, c.mode == 1 ? 5 : 0) << c.rows << " x " << c.cols;
  }
}

TEST(DualDriver, MissingStoredNormsAreComputed) {
  // The optimal basis of the LP below has x1 and x2 basic; a norm is given
  // for x1 only.
  Lp t(2, 2, {1, 2, 3, 1}, "GG", {4, 6}, {1, 1});
  zlvparams_set_int(t.env, ZLV_PARAM_DPRIIND, 2);
  zlvparams_set_int(t.env, ZLV_PARAM_SIMDISPLAY, 1);
  const int cstat[2] = {1, 1}, rstat[2] = {0, 0};
  ASSERT_EQ(ZLVcopybase(t.env, t.lp, cstat, rstat), 0);
  const double norm[1] = {2.5};
  const int head[1] = {0};
  ASSERT_EQ(ZLVcopydnorms(t.env, t.lp, norm, head, 1), 0);
  std::string out;
  ASSERT_EQ(message_addfuncdest(t.env, env_results_channel(t.env), &out, collect), 0);
  EXPECT_EQ(lpsolve_dual(t.env, t.lp, nullptr), 0);
  EXPECT_EQ(t.lp->solstat, 1);
  EXPECT_EQ(t.lp->solution->lscalar[0], 0);
  EXPECT_NE(out.find("Reinitializing dual norms . . .\nComputed 1 new norms.\n"), std::string::npos) << out;
  message_delfuncdest(t.env, env_results_channel(t.env), &out, collect);
}

TEST(DualDriver, AllocationFailuresEndWith1001AndLeaveASolvableProblem) {
  // min x1 + x2 + x3 with x1 + x2 >= 5 and x2 + x3 >= 5 (optimum 5); every
  // allocation of the solve made to fail in turn.
  int failing = 0;
  for (int64_t k = 1;; ++k) {
    zelvo_test::FailAllocator fa;
    int st = 0;
    ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
    ASSERT_EQ(st, 0);
    quiet(env);
    ZLVLP *lp = ZLVcreateprob(env, &st, "a");
    const double obj[3] = {1, 1, 1}, rhs[2] = {5, 5}, lb[3] = {0, 0, 0}, ub[3] = {10, 10, 10};
    const ZLVNNZ beg[3] = {0, 1, 3};
    const int cnt[3] = {1, 2, 1}, ind[4] = {0, 0, 1, 1};
    const double val[4] = {1, 1, 1, 1};
    ASSERT_EQ(ZLVcopylp(env, lp, 3, 2, 1, obj, rhs, "GG", beg, cnt, ind, val, lb, ub, nullptr), 0);
    const int64_t failures = fa.failures();
    fa.set_fail_at(fa.requests() + k);
    const int result = lpsolve_dual(env, lp, nullptr);
    fa.set_fail_at(0);
    const bool failed = fa.failures() > failures;
    if (failed) {
      ++failing;
      EXPECT_TRUE(result == 0 || result == 1001) << "allocation " << k << ": " << result;
      // The problem solves once memory is there again.
      EXPECT_EQ(lpsolve_dual(env, lp, nullptr), 0) << "allocation " << k;
      EXPECT_EQ(lp->solstat, 1) << "allocation " << k;
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(lp->solstat, 1);
    }
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0) << "allocation " << k;
    EXPECT_NEAR(z, 5.0, 1e-9) << "allocation " << k;
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    EXPECT_EQ(fa.live(), 0) << "allocation " << k;
    if (!failed) break;
    ASSERT_LT(k, 500);
  }
  EXPECT_GE(failing, 10);
}

// A run asked to stop before it starts ends with status 13 at the start
// basis, with that basis factored and its values, duals and reduced costs
// computed: min x1 + x2 + x3 with x1 + x2 >= 5 and x2 + x3 >= 5 from the
// slack basis: row activities 0 (slacks 5), duals 0.
TEST(DualDriver, AbortedAtEntryEndsWith13AtTheStartBasisValues) {
  Lp t(2, 3, {1, 1, 0, 0, 1, 1}, "GG", {5, 5});
  quiet(t.env);
  double markowitz = 0.01;
  int32_t unscaled_ok = 1;
  ASSERT_EQ(dualopt_run(t.env, t.lp, 0, 0, 0, nullptr, 0, &markowitz, 1, &unscaled_ok, 0), 0);
  EXPECT_EQ(t.lp->solstat, 13);
  EXPECT_EQ(t.lp->solution->lscalar[0], 0);
  ASSERT_NE(t.lp->factor, nullptr);
  EXPECT_TRUE(t.lp->factor->valid);
  double x[3] = {-1, -1, -1}, slack[2] = {-1, -1}, pi[2] = {-1, -1}, dj[3] = {0, 0, 0};
  ASSERT_EQ(ZLVgetx(t.env, t.lp, x, 0, 2), 0);
  ASSERT_EQ(ZLVgetslack(t.env, t.lp, slack, 0, 1), 0);
  ASSERT_EQ(ZLVgetpi(t.env, t.lp, pi, 0, 1), 0);
  ASSERT_EQ(ZLVgetdj(t.env, t.lp, dj, 0, 2), 0);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(x[j], 0.0) << j;
    EXPECT_DOUBLE_EQ(dj[j], 1.0) << j;
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_DOUBLE_EQ(slack[i], 5.0) << i;
    EXPECT_EQ(pi[i], 0.0) << i;
  }
}

// Rows fixed by singular-basis repairs are checked at the end; the check
// reports on the warning channel, its summary lines included. The repair
// count and a row's mark are set from the LP callback, as a repair would
// leave them.
TEST(DualDriver, FixedRowsReportOnTheWarningChannel) {
  Lp t(2, 3, {1, 1, 0, 0, 1, 1}, "GG", {5, 5});
  quiet(t.env);
  zlvparams_set_int(t.env, ZLV_PARAM_SIMDISPLAY, 1);
  auto mark = [](const ZLVENV *, void *, int, void *handle) {
    ZLVLP *lp = static_cast<ZLVLP *>(handle);
    lp->simplex->repair_count = lp->simplex->repair_passes + 1;
    lp->dual->row_marks[0] = 32;
    return 0;
  };
  ASSERT_EQ(callback_setlpcallbackfunc(t.env, mark, t.lp), 0);
  std::string res, warn;
  ASSERT_EQ(message_addfuncdest(t.env, env_results_channel(t.env), &res, collect), 0);
  ASSERT_EQ(message_addfuncdest(t.env, env_warning_channel(t.env), &warn, collect), 0);
  EXPECT_EQ(lpsolve_dual(t.env, t.lp, nullptr), 0);
  message_delfuncdest(t.env, env_results_channel(t.env), &res, collect);
  message_delfuncdest(t.env, env_warning_channel(t.env), &warn, collect);
  EXPECT_EQ(t.lp->solstat, 1);
  EXPECT_NE(warn.find("Fixed rows satisfy optimality criteria.\n"), std::string::npos) << warn;
  EXPECT_EQ(res.find("Fixed rows"), std::string::npos) << res;
}

// The short log line follows the refactorisations of the clean-up: with a
// refactorisation before every update the update count never falls from one
// pass to the next, yet each refactorised pass prints its line.
TEST(DualLoggedLoop, ShortLogLineFollowsEachRefactorisation) {
  LoggedChain c;
  Lp &t = c.t;
  int32_t *head = solution_head(t.lp->solution);
  for (int32_t i = 0; i < LoggedChain::m; ++i) head[i] = t.S() + i;
  ASSERT_EQ(dualopt_setup_cleanup(t.env, t.lp, 5), 0);
  ASSERT_EQ(doptutil_dual_start(t.env, t.lp, nullptr), 0);
  ASSERT_EQ(t.lp->dual->phase, 2);
  const int64_t factored = t.lp->simplex->refactor_count;
  EXPECT_EQ(dualopt_iterate_logged(t.env, t.lp, 0, nullptr, nullptr), 0);
  EXPECT_EQ(t.lp->solstat, 1);
  const int64_t refactors = t.lp->simplex->refactor_count - factored;
  ASSERT_GE(t.lp->solution->lscalar[0], 3);
  ASSERT_GE(refactors, 2);
  const size_t lines = c.lines();
  // Every pass refactorises once: one line each.
  EXPECT_EQ(lines, size_t(refactors)) << c.out;
}
