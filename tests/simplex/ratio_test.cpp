// Dual ratio tests on hand-made pivot rows: the no-pivot answers, the
// Harris two-pass choice, the preference rules, bound flipping over boxed
// groups, the numerical refusals and relaxed mode, and cost shifting.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sxfixture.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/ratio.h"

using namespace sxtest;

namespace {

// Four structural columns of one entry each in a 1-row LP (bounds [0, 1],
// so every structural column is boxed), one slack.
struct RatioCase {
  Lp t{1, 4, {1, 1, 1, 1}, "L", {1}, {}, {}, {1, 1, 1, 1}};
  RatioTest *rec = nullptr;
  DVec alpha{t.env, 5};
  RatioCase() {
    EXPECT_EQ(ratio_create(t.env, t.N(), &rec), 0);
    ratio_setup_dual(t.env, rec, t.lp);
    rec->longstep = 0;
    t.lp->simplex->markowitz = 0.01;
  }
  ~RatioCase() { ratio_free(t.env, &rec); }
  // Pivot-row entries and reduced costs.
  void set(const std::vector<std::pair<int32_t, double>> &row, const std::vector<double> &d) {
    sparse_dvec_clear(&alpha.v, detmt_dummy_clock());
    for (auto &e : row) sparse_dvec_set(&alpha.v, e.first, e.second);
    double *dj = solution_redcost(t.lp->solution);
    for (size_t j = 0; j < d.size(); ++j) dj[j] = d[j];
  }
  int run(int dir, double bound, double infeas) {
    return ratio_dual(t.env, rec, t.lp, dir, nullptr, &alpha.v, bound, infeas);
  }
};

}  // namespace

TEST(DualRatio, NoPivotAnswers) {
  RatioCase c;
  struct Row {
    std::vector<std::pair<int32_t, double>> row;
    double bound;
    int status;
  } rows[] = {
      {{}, 1e75, 2},                       // empty row, no step bound: unbounded
      {{}, 3.0, 0},                        // empty row, step bound taken
      {{{0, -2.0}, {1, -1.0}}, 1e75, 2},   // only wrong-sign entries
      {{{0, -2.0}, {1, -1.0}}, 3.0, 0},
  };
  for (const Row &r : rows) {
    c.set(r.row, {1, 1, 1, 1, 0});
    EXPECT_EQ(c.run('I', r.bound, 0.5), r.status);
    EXPECT_EQ(c.rec->chosen, -1);
    if (r.status == 0) {
      EXPECT_EQ(c.rec->step, 3.0);
      EXPECT_DOUBLE_EQ(c.rec->objchange, 1.5);
    }
  }
}

TEST(DualRatio, HarrisPrefersTheLargerPivotAmongNearTies) {
  RatioCase c;
  // Ratios 1 and 1.0000001: within the Harris bound both qualify, the
  // larger magnitude enters.
  c.set({{0, 1.0}, {1, 10.0}, {2, 1.0}}, {1.0, 10.000001, 5.0, 0, 0});
  ASSERT_EQ(c.run('I', 1e75, 1.0), 0);
  EXPECT_EQ(c.rec->chosen, 1);
  EXPECT_NEAR(c.rec->step, 1.0000001, 1e-12);
  EXPECT_EQ(c.rec->largest_pivot, 10.0);
  // Direction 'D' mirrors the signs.
  c.set({{0, -1.0}, {1, -10.0}, {2, 3.0}}, {1.0, 10.000001, 5.0, 0, 0});
  ASSERT_EQ(c.run('D', 1e75, 1.0), 0);
  EXPECT_EQ(c.rec->chosen, 1);
}

TEST(DualRatio, StepBoundBelowTheFirstBreakpoint) {
  RatioCase c;
  c.set({{0, 1.0}}, {2.0, 0, 0, 0, 0});
  ASSERT_EQ(c.run('I', 0.5, 4.0), 0);
  EXPECT_EQ(c.rec->chosen, -1);
  EXPECT_EQ(c.rec->step, 0.5);
  EXPECT_DOUBLE_EQ(c.rec->objchange, 2.0);
}

TEST(DualRatio, SlackEntersBeforeAStructuralOfEqualMagnitude) {
  RatioCase c;
  // Column 2 and the slack (4) tie in ratio and magnitude; the slack has
  // the smallest weight and wins while preferences are on; with the
  // Markowitz threshold at 0.1 the first in scan order wins.
  for (double mark : {0.01, 0.1}) {
    c.t.lp->simplex->markowitz = mark;
    c.set({{2, 1.0}, {4, 1.0}}, {0, 0, 1.0, 0, 1.0});
    ASSERT_EQ(c.run('I', 1e75, 1.0), 0);
    EXPECT_EQ(c.rec->chosen, mark < 0.1 ? 4 : 2);
  }
}

TEST(DualRatio, BoundFlippingPassesBoxedGroups) {
  RatioCase c;
  c.rec->longstep = 1;
  // Boxed columns 0 and 1 (range 1) break at ratios 1 and 2; the slack
  // (ratio 3) is not boxed. Infeasibility 10: both boxed groups pass
  // (slope 10 - 1 - 1 = 8 > 0) and the slack enters with both flips.
  c.set({{0, 1.0}, {1, 1.0}, {4, 1.0}}, {1.0, 2.0, 0, 0, 3.0});
  ASSERT_EQ(c.run('I', 1e75, 10.0), 0);
  EXPECT_EQ(c.rec->chosen, 4);
  EXPECT_DOUBLE_EQ(c.rec->step, 3.0);
  std::vector<int32_t> flips(8, -1);
  ASSERT_EQ(ratio_dual_flips(c.rec, flips.data(), detmt_dummy_clock()), 2);
  EXPECT_EQ(flips[0], 0);
  EXPECT_EQ(flips[1], 1);
  // Gain: flips contribute d_j (u_j - l_j) = 3, the rest slope 8 times 3.
  EXPECT_DOUBLE_EQ(c.rec->objchange, 3.0 + 8.0 * 3.0);
  // All groups boxed and passed: the last group's column enters and its
  // own flip is dropped.
  c.set({{0, 1.0}, {1, 1.0}}, {1.0, 2.0, 0, 0, 0});
  ASSERT_EQ(c.run('I', 1e75, 10.0), 0);
  EXPECT_EQ(c.rec->chosen, 1);
  EXPECT_EQ(ratio_dual_flips(c.rec, flips.data(), detmt_dummy_clock()), 1);
  EXPECT_EQ(flips[0], 0);
  // A small infeasibility stops at the first group.
  c.set({{0, 1.0}, {1, 1.0}, {4, 1.0}}, {1.0, 2.0, 0, 0, 3.0});
  ASSERT_EQ(c.run('I', 1e75, 0.5), 0);
  EXPECT_EQ(c.rec->chosen, 0);
  EXPECT_EQ(ratio_dual_flips(c.rec, flips.data(), detmt_dummy_clock()), 0);
}

// Every group boxed, tiny and passed: the largest small pivot enters at
// its own group's step, and the flips of its group and later ones are
// dropped (it was itself among them).
TEST(DualRatio, AllGroupsPassedWithSmallPivotsFallBackToTheLargestAtItsStep) {
  RatioCase c;
  c.rec->longstep = 1;
  c.rec->tol = 1e-12;  // one column per group
  c.set({{0, 1e-7}, {1, 2e-7}}, {1e-7, 4e-7, 0, 0, 0});
  ASSERT_EQ(c.run('I', 1e75, 10.0), 0);
  EXPECT_EQ(c.rec->chosen, 1);
  EXPECT_DOUBLE_EQ(c.rec->step, 2.0);
  std::vector<int32_t> flips(8, -1);
  ASSERT_EQ(ratio_dual_flips(c.rec, flips.data(), detmt_dummy_clock()), 1);
  EXPECT_EQ(flips[0], 0);
  // Column 0's flip gains d_0 (u_0 - l_0); the rest of the slope times 2.
  EXPECT_DOUBLE_EQ(c.rec->objchange, 1e-7 + (10.0 - 1e-7) * 2.0);
}

TEST(DualRatio, TinyRelativePivotIsRefused) {
  RatioCase c;
  // The only candidate is 1e-5 against a wrong-sign entry of 1e4.
  c.set({{0, 1e-5}, {1, -1e4}}, {1.0, 1.0, 0, 0, 0});
  EXPECT_EQ(c.run('I', 1e75, 1.0), kDualRestart);
}

TEST(DualRatio, WrongSignGainIsRefusedUnlessRelaxed) {
  RatioCase c;
  // A dual-infeasible candidate: its step is far below zero.
  c.set({{0, 1.0}}, {-1.0, 0, 0, 0, 0});
  EXPECT_EQ(c.run('I', 1e75, 1.0), kDualRestart);
  c.rec->relaxed = 1;
  EXPECT_EQ(c.run('I', 1e75, 1.0), 0);
  EXPECT_EQ(c.rec->chosen, 0);
}

TEST(DualRatio, CostShiftRepairsANegativeStep) {
  RatioCase c;
  DualSimplexWork w{};
  std::vector<double> cost = {1, 1, 1, 1, 0};
  w.cost = cost.data();
  w.tol_ratio = 1e-6;
  perturb_init(&w.perturb, c.t.env);
  c.t.lp->dual = &w;
  c.set({{0, 1.0}}, {-1e-3, 0, 0, 0, 0});
  EXPECT_EQ(c.run('I', 1e75, 1.0), 0);
  EXPECT_EQ(c.rec->chosen, 0);
  EXPECT_EQ(solution_redcost(c.t.lp->solution)[0], 0.0);  // large infeasibility: shifted to 0
  EXPECT_DOUBLE_EQ(cost[0], 1.0 + 1e-3);  // reduced cost raised by the cost
  EXPECT_EQ(w.perturb.shifts, 1);
  c.t.lp->dual = nullptr;
}

TEST(CostShift, SmallAndLargeInfeasibilities) {
  Lp t(1, 2, {1, 1}, "L", {1});
  DualSimplexWork w{};
  std::vector<double> cost = {1, 1, 0};
  w.cost = cost.data();
  w.tol_ratio = 1e-6;
  perturb_init(&w.perturb, t.env);
  t.lp->dual = &w;
  double *d = solution_redcost(t.lp->solution);
  d[0] = -2e-6;
  d[1] = -2000.0;
  EXPECT_EQ(shift_cost(&w.perturb, t.lp, 0), 1);
  EXPECT_NEAR(d[0], 8e-6, 1e-18);
  EXPECT_EQ(shift_cost(&w.perturb, t.lp, 1), 0);  // beyond 1000: refused
  EXPECT_EQ(d[1], -2000.0);
  w.perturb.shift_limit = w.perturb.shifts;        // limit reached
  d[0] = -1.0;
  EXPECT_EQ(shift_cost(&w.perturb, t.lp, 0), 0);
  t.lp->dual = nullptr;
}

// The bulk shift checks the limit once on entry; a limit it reaches part-way
// still stops it: the columns after keep their infeasibility.
TEST(CostShift, BulkShiftStopsAtALimitReachedPartWay) {
  Lp t(1, 3, {1, 1, 1}, "L", {1});
  DualSimplexWork w{};
  std::vector<double> cost = {1, 1, 1, 0};
  w.cost = cost.data();
  w.tol_ratio = 1e-6;
  perturb_init(&w.perturb, t.env);
  t.lp->dual = &w;
  double *d = solution_redcost(t.lp->solution);
  d[0] = d[1] = d[2] = -1e-3;
  w.perturb.shift_limit = 2;
  shift_all_costs(&w.perturb, t.lp, detmt_env_clock(t.env));
  EXPECT_EQ(w.perturb.shifts, 2);
  EXPECT_EQ(d[0], 0.0);
  EXPECT_EQ(d[1], 0.0);
  EXPECT_EQ(d[2], -1e-3);
  EXPECT_DOUBLE_EQ(cost[2], 1.0);
  t.lp->dual = nullptr;
}

TEST(DualRatio, LongStepPassesBreakpointsUntilTheSlopeTurns) {
  RatioCase c;
  c.rec->longstep = 1;
  c.rec->longstep_limit = kRatioNoLimit;
  std::vector<int32_t> flips(8, -1);
  // Same row as the staged case: boxed columns break at 1 and 2, the slack
  // at 3 blocks. Infeasibility 10: both boxed columns flip, the slack enters.
  c.set({{0, 1.0}, {1, 1.0}, {4, 1.0}}, {1.0, 2.0, 0, 0, 3.0});
  ASSERT_EQ(c.run('I', 1e75, 10.0), 0);
  EXPECT_EQ(c.rec->chosen, 4);
  EXPECT_DOUBLE_EQ(c.rec->step, 3.0);
  EXPECT_DOUBLE_EQ(c.rec->objchange, 3.0 + 8.0 * 3.0);
  ASSERT_EQ(ratio_dual_flips(c.rec, flips.data(), detmt_dummy_clock()), 2);
  // Infeasibility 1.5: the first breakpoint passes, the second enters.
  ASSERT_EQ(c.run('I', 1e75, 1.5), 0);
  EXPECT_EQ(c.rec->chosen, 1);
  ASSERT_EQ(ratio_dual_flips(c.rec, flips.data(), detmt_dummy_clock()), 1);
  EXPECT_EQ(flips[0], 0);
  // All candidates boxed and passed with no step bound: dual unbounded.
  c.set({{0, 1.0}, {1, 1.0}}, {1.0, 2.0, 0, 0, 0});
  EXPECT_EQ(c.run('I', 1e75, 10.0), 2);
  // All passed, the flips leaving the row within the feasibility tolerance:
  // the step ends at the last breakpoint, no column enters.
  c.set({{0, 1.0}, {1, 1.0}}, {1.0, 2.0, 0, 0, 0});
  ASSERT_EQ(c.run('I', 1e75, 2.0 + 1e-9), 0);
  EXPECT_EQ(c.rec->chosen, -1);
  EXPECT_DOUBLE_EQ(c.rec->step, 2.0);
  EXPECT_NEAR(c.rec->objchange, 3.0, 1e-8);
  EXPECT_EQ(ratio_dual_flips(c.rec, flips.data(), detmt_dummy_clock()), 2);
  // A step bound below the breakpoint: no entering column, flips up to it.
  c.set({{0, 1.0}, {1, 1.0}, {4, 1.0}}, {1.0, 2.0, 0, 0, 3.0});
  ASSERT_EQ(c.run('I', 1.5, 10.0), 0);
  EXPECT_EQ(c.rec->chosen, -1);
  EXPECT_EQ(c.rec->step, 1.5);
  EXPECT_EQ(ratio_dual_flips(c.rec, flips.data(), detmt_dummy_clock()), 1);
}

TEST(DualRatio, LongRowsChooseAsTheHarrisRuleOverAllCandidates) {
  // 200 candidates (the front block of long rows): near-zero ratios at the
  // even columns, large ones at the odd; the largest pivot under the Harris
  // bound enters.
  constexpr int n = 200;
  Lp t(1, n, std::vector<double>(n, 1.0), "L", {1}, {}, {}, std::vector<double>(n, 1.0));
  RatioTest *rec = nullptr;
  ASSERT_EQ(ratio_create(t.env, t.N(), &rec), 0);
  ratio_setup_dual(t.env, rec, t.lp);
  rec->longstep = 0;
  t.lp->simplex->markowitz = 0.01;
  DVec alpha(t.env, t.N());
  double *dj = solution_redcost(t.lp->solution);
  for (int j = 0; j < n; ++j) {
    sparse_dvec_set(&alpha.v, j, 0.5 + ((j * 37) % n) / 100.0);
    dj[j] = j % 2 == 0 ? 1e-7 * ((j * 13) % 11) : 10.0 + j;
  }
  dj[n] = 0.0;
  double O = 1e75;
  for (int j = 0; j < n; ++j) O = std::min(O, dj[j] / alpha.v.values[j] + rec->tol / alpha.v.values[j]);
  int32_t want = -1;
  for (int j = 0; j < n; ++j)
    if (dj[j] / alpha.v.values[j] <= O && (want < 0 || alpha.v.values[j] > alpha.v.values[want])) want = j;
  ASSERT_EQ(ratio_dual(t.env, rec, t.lp, 'I', nullptr, &alpha.v, 1e75, 1.0), 0);
  EXPECT_EQ(rec->chosen, want);
  EXPECT_LT(rec->open, rec->candidates);
  ratio_free(t.env, &rec);
}

// A long row whose Harris bound starts below 0: raised to 0, it takes in
// the zero ratios left out of the front block, and the largest of them
// enters rather than the one negative ratio.
TEST(DualRatio, LongRowBoundRaisedToZeroOpensEveryCandidate) {
  constexpr int n = 200;
  Lp t(1, n, std::vector<double>(n, 1.0), "L", {1}, {}, {}, std::vector<double>(n, 1.0));
  RatioTest *rec = nullptr;
  ASSERT_EQ(ratio_create(t.env, t.N(), &rec), 0);
  ratio_setup_dual(t.env, rec, t.lp);
  rec->longstep = 0;
  t.lp->simplex->markowitz = 0.01;
  DVec alpha(t.env, t.N());
  double *dj = solution_redcost(t.lp->solution);
  // Column 0 first: ratio -5e-7 with pivot 10 (bound -4e-7); the others
  // ratio 0 with pivot 50.
  sparse_dvec_set(&alpha.v, 0, 10.0);
  dj[0] = -5e-6;
  for (int j = 1; j < n; ++j) {
    sparse_dvec_set(&alpha.v, j, 50.0);
    dj[j] = 0.0;
  }
  dj[n] = 0.0;
  ASSERT_EQ(ratio_dual(t.env, rec, t.lp, 'I', nullptr, &alpha.v, 1e75, 1.0), 0);
  EXPECT_EQ(rec->chosen, 1);
  EXPECT_EQ(rec->step, 0.0);
  ratio_free(t.env, &rec);
}

TEST(CostShift, ObjectiveOffsetAndPhaseObjectiveFollowTheShift) {
  // Column 0 at its lower bound 2, column 1 at its upper bound 3; both with
  // a large dual infeasibility, so each shift takes its reduced cost to 0.
  Lp t(1, 2, {1, 1}, "L", {1}, {1, 1}, {2, 0}, {10, 3});
  DualSimplexWork w{};
  std::vector<double> cost = {1, 1, 0};
  w.cost = cost.data();
  w.tol_ratio = 1e-6;
  w.phase = 1;
  perturb_init(&w.perturb, t.env);
  t.lp->dual = &w;
  t.stat()[0] = 0;
  t.stat()[1] = 2;
  double *d = solution_redcost(t.lp->solution);
  d[0] = d[1] = -1e-3;
  t.lp->simplex->obj_offset = 0.0;
  t.lp->solution->dscalar[0] = 5.0;
  ASSERT_EQ(shift_cost(&w.perturb, t.lp, 0), 1);
  EXPECT_DOUBLE_EQ(cost[0], 1.0 + 1e-3);
  EXPECT_DOUBLE_EQ(t.lp->simplex->obj_offset, -2e-3);  // shift times the lower bound
  ASSERT_EQ(shift_cost(&w.perturb, t.lp, 1), 1);
  EXPECT_DOUBLE_EQ(cost[1], 1.0 - 1e-3);
  EXPECT_DOUBLE_EQ(t.lp->simplex->obj_offset, -2e-3 + 3e-3);  // and the upper bound
  // Phase 1 counts each removed infeasibility.
  EXPECT_DOUBLE_EQ(t.lp->solution->dscalar[0], 5.0 - 2e-3);
  EXPECT_EQ(d[0], 0.0);
  EXPECT_EQ(d[1], 0.0);
  t.lp->dual = nullptr;
}

TEST(DualRatio, LongStepShiftsAWrongSignEntryToZero) {
  RatioCase c;
  c.rec->longstep = 1;
  c.rec->longstep_limit = kRatioNoLimit;
  DualSimplexWork w{};
  std::vector<double> cost = {1, 1, 1, 1, 0};
  w.cost = cost.data();
  w.tol_ratio = 1e-6;
  w.tol_primal = 1e-6;
  perturb_init(&w.perturb, c.t.env);
  c.t.lp->dual = &w;
  // The breakpoint is column 0, whose reduced cost has the wrong sign: the
  // step would lower the dual objective.
  c.set({{0, 1.0}, {4, 1.0}}, {-1e-3, 0, 0, 0, 3.0});
  EXPECT_EQ(c.run('I', 1e75, 0.5), 0);
  EXPECT_EQ(c.rec->chosen, 0);
  EXPECT_EQ(c.rec->step, 0.0);
  EXPECT_EQ(solution_redcost(c.t.lp->solution)[0], 0.0);
  EXPECT_EQ(w.perturb.shifts, 1);
  // Without room for shifts the step is refused.
  w.perturb.shift_limit = w.perturb.shifts;
  c.set({{0, 1.0}, {4, 1.0}}, {-1e-3, 0, 0, 0, 3.0});
  EXPECT_EQ(c.run('I', 1e75, 0.5), 9003);
  c.t.lp->dual = nullptr;
}
