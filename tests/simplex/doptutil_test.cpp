// Dual phase values, dual feasibility, basic costs and bounds, and the
// phase-1 boxes and right-hand side.
#include <gtest/gtest.h>

#include <vector>

#include "sxfixture.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/superbas.h"

using namespace sxtest;

namespace {

// 2 x 3, rows L and G (slacks 3 and 4), bounds [-1, 4].
struct PhaseLp : Lp {
  PhaseLp()
      : Lp(2, 3, {1, 2, 0, 0, 1, 3}, "LG", {5, 6}, {1, 1, 1}, {-1, -1, -1}, {4, 4, 4}) {
    EXPECT_EQ(dualopt_init_work(env, lp), 0);
  }
  double *dj() { return solution_redcost(lp->solution); }
};

}  // namespace

TEST(DualPhase, PhaseOneSum) {
  PhaseLp t;
  DetClock *clk = detmt_dummy_clock();
  int32_t *st = t.stat();
  double *d = t.dj();
  st[0] = 0;  d[0] = -0.5;      // infeasible: 0.5
  st[1] = 3;  d[1] = -0.25;     // superbasic, negative: counted once
  st[2] = 2;  d[2] = -1.0;      // excluded: not counted
  t.lp->simplex->icol[2] = 2;
  st[3] = 0;  d[3] = -2.0;      // slack: exclusion not consulted
  st[4] = 3;  d[4] = 0.125;     // superbasic slack: magnitude
  EXPECT_DOUBLE_EQ(doptutil_phase_objective(t.lp, 1, 1, clk), 0.5 + 0.25 + 2.0 + 0.125);
  // Tolerance 0 fails at the first negative reduced cost.
  EXPECT_EQ(doptutil_is_dual_feasible(t.lp, clk, 0.0), 0);
  for (int j = 0; j < 5; ++j) d[j] = j == 1 || j == 4 ? 1e-9 : 0.0;
  EXPECT_EQ(doptutil_is_dual_feasible(t.lp, clk, 1e-8), 1);
  d[4] = 2e-8;  // slacks fail only below minus the tolerance
  EXPECT_EQ(doptutil_is_dual_feasible(t.lp, clk, 1e-8), 1);
  d[1] = 2e-8;  // a superbasic structural column fails beyond it in magnitude
  EXPECT_EQ(doptutil_is_dual_feasible(t.lp, clk, 1e-8), 0);
}

TEST(DualPhase, PhaseTwoValue) {
  PhaseLp t;
  DetClock *clk = detmt_dummy_clock();
  SolutionRecord *s = t.lp->solution;
  int32_t *st = t.stat();
  double *d = t.dj();
  double *y = solution_duals(s);
  y[0] = 2.0;
  y[1] = -1.0;
  st[0] = 0;  d[0] = 0.5;       // + 0.5 * lb(-1)
  st[1] = 2;  d[1] = -0.5;      // stored negated: - (-0.5) * ub(4)
  st[2] = 3;  d[2] = 0.25;      // superbasic without list entry: nothing
  st[3] = 1;
  st[4] = 1;
  const double expect = 2.0 * 5 - 1.0 * 6 + 0.5 * -1 + 0.5 * 4;
  EXPECT_DOUBLE_EQ(doptutil_phase_objective(t.lp, 1, 2, clk), expect);
  ASSERT_EQ(superbas_list_set(t.env, &s->plist, 2, 3.0), 0);
  EXPECT_DOUBLE_EQ(doptutil_phase_objective(t.lp, 1, 2, clk), expect + 0.75);
  superbas_list_free(t.env, &s->plist);
}

TEST(DualPhase, BasicCostsAndBounds) {
  PhaseLp t;
  DetClock *clk = detmt_dummy_clock();
  SolutionRecord *s = t.lp->solution;
  // Head: structural 1, then the G-row slack.
  int32_t *head = solution_head(s);
  head[0] = 1;
  head[1] = 4;
  t.lp->dual->cost[1] = 3.0;
  ASSERT_EQ(superbas_list_set(t.env, &s->dlist, 0, 0.5), 0);
  doptutil_set_basic_costs(t.lp, t.lp->lpdata->lb, t.lp->lpdata->ub, clk);
  EXPECT_EQ(s->basic_costs_set, 1);
  EXPECT_EQ(solution_basiccost(s)[0], 3.0 - 0.5);
  EXPECT_EQ(solution_basiccost(s)[1], 0.0);
  EXPECT_EQ(s->drow[3][0], -1.0);
  EXPECT_EQ(s->drow[4][0], 4.0);
  EXPECT_EQ(s->drow[3][1], 0.0);  // slack
  EXPECT_EQ(s->drow[4][1], 1e20);
  // An artificial column has bounds 0 and 0 and cost 0.
  const int32_t art = simputil_add_artificial(t.lp, 1);
  ASSERT_GE(art, 0);
  head[1] = art;
  doptutil_set_basic_costs(t.lp, t.lp->lpdata->lb, t.lp->lpdata->ub, clk);
  EXPECT_EQ(s->drow[4][1], 0.0);
  EXPECT_EQ(solution_basiccost(s)[1], 0.0);
  superbas_list_free(t.env, &s->dlist);
}

TEST(DualPhase, BoxesAndRightHandSide) {
  PhaseLp t;
  DetClock *clk = detmt_dummy_clock();
  DualSimplexWork *w = t.lp->dual;
  int32_t *st = t.stat();
  double *d = t.dj();
  struct Case {
    int32_t stat;
    double d;
    double value;
    int32_t lower, upper;
  } cases[] = {
      {0, -1.0, 1.0, 0, 1}, {2, -1.0, -1.0, 0, 1}, {0, 1.0, 0.0, 1, 0},
      {3, -1.0, 1.0, 0, 1}, {3, 1.0, -1.0, 1, 0},  {1, -1.0, 0.0, 0, 0},
  };
  for (const Case &c : cases) {
    st[0] = c.stat;
    d[0] = c.d;
    doptutil_remark_column(t.lp, 0, 1e-6);
    EXPECT_EQ(w->box_value[0], c.value);
    EXPECT_EQ(w->box_lower[0], c.lower);
    EXPECT_EQ(w->box_upper[0], c.upper);
  }
  // Right-hand side: minus the box values times the columns.
  for (int j = 0; j < t.N(); ++j) w->box_value[j] = 0.0;
  w->box_value[1] = 1.0;   // column (2, 1)
  w->box_value[4] = -1.0;  // G-row slack (coefficient -1 in row 1)
  std::vector<double> rhs(2, 9.0);
  doptutil_nonbasic_rhs(t.lp, rhs.data(), clk);
  EXPECT_EQ(rhs[0], -2.0);
  EXPECT_EQ(rhs[1], -1.0 - 1.0);
}

TEST(DualPhase, DualStartDecidesThePhase) {
  // min c x  s.t.  x0 + x1 >= 1, 0 <= x <= 10, from the slack basis.
  for (double c0 : {1.0, -1.0}) {
    Lp t(1, 2, {1, 1}, "G", {1}, {c0, 1.0});
    ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
    dualopt_setup_limits(t.env, t.lp, 1);
    ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
    solution_head(t.lp->solution)[0] = 2;
    double v = -7;
    ASSERT_EQ(doptutil_dual_start(t.env, t.lp, &v), 0);
    ASSERT_NE(t.lp->factor, nullptr);
    EXPECT_EQ(solution_duals(t.lp->solution)[0], 0.0);
    EXPECT_EQ(solution_redcost(t.lp->solution)[0], c0);
    EXPECT_EQ(t.lp->dual->recompute_request, kDualNotSet);
    if (c0 > 0) {
      EXPECT_EQ(t.lp->dual->phase, 2);
      EXPECT_EQ(v, 0.0);                       // y b + d l
      EXPECT_EQ(t.lp->simplex->drow[0], 1.0);  // b - N x_N
    } else {
      EXPECT_EQ(t.lp->dual->phase, 1);
      EXPECT_EQ(v, 1.0);                        // sum of dual infeasibilities
      EXPECT_EQ(t.lp->dual->box_value[0], 1.0);
      EXPECT_EQ(t.lp->simplex->drow[0], -1.0);  // minus the box values times the columns
    }
    EXPECT_EQ(dualopt_refactor(t.env, t.lp), 0);
  }
}

// A dual infeasible basis met again in phase 2: with keep flag 0 the shift
// tolerance is tightened while above 1e-13, else the dual feasibility
// tolerance is loosened; the perturbation tolerance takes the shift
// tolerance. Keep flag 1 and phase 1 step nothing.
TEST(DualPhase, RestartStepsOneTolerance) {
  struct Case {
    int32_t phase, keep;
    double shift;
    bool tightened, loosened;
  } cases[] = {{2, 0, 1e-6, true, false}, {2, 0, 1e-13, false, true}, {2, 1, 1e-6, false, false},
               {1, 0, 1e-6, false, false}};
  for (const Case &c : cases) {
    PhaseLp t;
    DualSimplexWork *w = t.lp->dual;
    int32_t *st = t.stat();
    for (int32_t j = 0; j < t.N(); ++j) st[j] = j < 3 ? 0 : 1;
    t.dj()[0] = -1.0;
    w->phase = c.phase;
    w->tol_ratio_bound = c.shift;
    w->tol_dual = 1e-7;
    w->tol_ratio = 0.5;
    double v = 0;
    ASSERT_EQ(doptutil_phase_restart(t.env, t.lp, c.keep, 1e-7, &v), 0);
    EXPECT_EQ(w->phase, 1);
    EXPECT_EQ(v, 1.0);
    EXPECT_EQ(w->tol_ratio_bound < c.shift, c.tightened) << c.phase << c.keep << c.shift;
    EXPECT_EQ(w->tol_dual > 1e-7, c.loosened) << c.phase << c.keep << c.shift;
    EXPECT_EQ(w->tol_ratio, c.tightened || c.loosened ? w->tol_ratio_bound : 0.5);
    EXPECT_EQ(w->recompute_request, kDualNotSet);
    EXPECT_EQ(w->box_value[0], 1.0);
  }
}

// The primal residual of the dual: under standard dual pricing (mode 1)
// the first residual of a run sets the tolerance outright, even below the
// old value, and later ones only raise it; other modes only raise it.
TEST(DualPhase, ResidualToleranceSetOnceUnderStandardPricing) {
  struct Case {
    int32_t pricing;
    double first, second;
  } cases[] = {{1, 1e-10, 1e-7}, {5, 1e-7, 1e-7}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pricing);
    PhaseLp t;
    SolutionRecord *s = t.lp->solution;
    int32_t *head = solution_head(s);
    double *xb = solution_basicval(s);
    head[0] = 3;  // both slacks basic
    head[1] = 4;
    xb[0] = 5.0;
    xb[1] = 6.0;
    double markowitz = 0.01;
    ASSERT_EQ(factor_factorize(t.env, t.lp, &markowitz, 0, nullptr, 1e-10), 0);
    // The work record's right-hand side misses B x_B by 1e-11 in row 0.
    double *rhs = t.lp->simplex->drow;
    for (int32_t i = 0; i < 2; ++i) rhs[i] = t.column(head[i])[size_t(i)] * xb[i];
    rhs[0] += 1e-11;
    t.lp->dual->pricing = c.pricing;
    t.lp->dual->word11 = 0;
    double tol = 1e-7;
    ASSERT_EQ(doptutil_residual_tol(t.env, t.lp, &tol, detmt_dummy_clock()), 0);
    EXPECT_DOUBLE_EQ(tol, c.first);
    tol = 1e-7;
    ASSERT_EQ(doptutil_residual_tol(t.env, t.lp, &tol, detmt_dummy_clock()), 0);
    EXPECT_DOUBLE_EQ(tol, c.second);
  }
}
