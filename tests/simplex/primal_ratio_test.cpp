// Primal ratio tests on hand-made entering columns: the flip against the
// Harris bound (and the one-ulp edge), unboundedness, relaxed mode, the
// leaving bound of a fixed basic variable in both phases, the passing of
// breakpoints in phase 1, and the crossover's leaving bound.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sxfixture.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/ratio_primal.h"

using namespace sxtest;

namespace {

// Two rows, two structural columns; basic positions hold the slacks
// unless a case puts a structural column there.
struct PrimalRatio {
  Lp t{2, 2, {1, 1, 1, -1}, "LL", {4, 4}};
  RatioTest *rec = nullptr;
  DVec alpha{t.env, 2};
  PrimalRatio() {
    EXPECT_EQ(ratio_create(t.env, 2, &rec), 0);
    ratio_setup_primal(t.env, rec, t.lp);
    t.lp->simplex->markowitz = 0.01;
    int32_t *head = solution_head(t.lp->solution);
    for (int i = 0; i < 2; ++i) {
      head[i] = t.S() + i;
      solution_basiccost(t.lp->solution)[i] = 0.0;
    }
  }
  ~PrimalRatio() {
    ratio_free(t.env, &rec);
    poptutil_free_work(t.env, t.lp);
  }
  // Basic value and bounds of position i.
  void basic(int i, double x, double l, double u) {
    solution_basicval(t.lp->solution)[i] = x;
    pricecore::basic_lower(t.lp->solution)[i] = l;
    pricecore::basic_upper(t.lp->solution)[i] = u;
  }
  void column(const std::vector<std::pair<int32_t, double>> &entries) {
    sparse_dvec_clear(&alpha.v, detmt_dummy_clock());
    for (auto &e : entries) sparse_dvec_set(&alpha.v, e.first, e.second);
  }
  int run(int dir, double dq, double dist) {
    return ratio_primal(t.env, rec, t.lp, dir, &alpha.v, 0, dq, dist);
  }
};

}  // namespace

TEST(PrimalRatio, FlipAgainstHarrisBound) {
  PrimalRatio c;
  c.basic(0, 2.0, 0.0, 1e20);
  c.basic(1, 0.0, -1e20, 1e20);
  c.column({{0, 1.0}});
  const double v = 2.0 + 1e-6;  // Harris bound of the one candidate
  // Shorter distance: the entering variable flips, no leaving row.
  EXPECT_EQ(c.run('I', -1.0, 1.0), 0);
  EXPECT_EQ(c.rec->chosen, -1);
  EXPECT_EQ(c.rec->step, 1.0);
  EXPECT_EQ(c.rec->objchange, -1.0);
  EXPECT_EQ(c.rec->leaving_bound, 2);
  // Equal, and one unit in the last place below: row 0 leaves at its bound.
  for (double dist : {v, std::nextafter(v, 0.0)}) {
    EXPECT_EQ(c.run('I', -1.0, dist), 0);
    EXPECT_EQ(c.rec->chosen, 0) << dist;
    EXPECT_EQ(c.rec->step, 2.0);
    EXPECT_EQ(c.rec->leaving_bound, 0);
  }
  // Two ulps below flips.
  EXPECT_EQ(c.run('I', -1.0, std::nextafter(std::nextafter(v, 0.0), 0.0)), 0);
  EXPECT_EQ(c.rec->chosen, -1);
}

TEST(PrimalRatio, UnboundedAndNoPivotAnswers) {
  PrimalRatio c;
  c.basic(0, 2.0, 0.0, 1e20);
  c.basic(1, 1.0, -1e20, 1e20);
  // Rising variables without upper bounds ('I' with negative entries) and a
  // free one: no candidate.
  c.column({{0, -1.0}, {1, 3.0}});
  EXPECT_EQ(c.run('I', -1.0, 1e75), 2);
  EXPECT_EQ(c.rec->chosen, -1);
  EXPECT_EQ(c.run('I', -1.0, 5.0), 0);
  EXPECT_EQ(c.rec->step, 5.0);
  // Only tiny entries on candidates: numerical trouble.
  c.column({{0, 1e-10}});
  EXPECT_EQ(c.run('I', -1.0, 5.0), 9003);
  // Bad direction character.
  EXPECT_EQ(c.run('X', -1.0, 5.0), 1003);
}

TEST(PrimalRatio, WrongSignStepNeedsRelaxedMode) {
  PrimalRatio c;
  // The basic variable already lies 1e-3 below its lower bound.
  c.basic(0, -1e-3, 0.0, 1e20);
  c.basic(1, 0.0, -1e20, 1e20);
  c.column({{0, 1.0}});
  EXPECT_EQ(c.run('I', -1.0, 5.0), 9003);
  c.rec->relaxed = 1;
  EXPECT_EQ(c.run('I', -1.0, 5.0), 0);
  EXPECT_EQ(c.rec->chosen, 0);
  EXPECT_DOUBLE_EQ(c.rec->step, -1e-3);
}

TEST(PrimalRatio, DenseBasicColumnLeavesFirst) {
  PrimalRatio c;
  // Structural column 0 (two entries) basic at position 1, slack at 0;
  // equal ratios: the structural one leaves.
  solution_head(c.t.lp->solution)[1] = 0;
  c.basic(0, 1.0, 0.0, 1e20);
  c.basic(1, 1.0, 0.0, 1e20);
  c.column({{0, 1.0}, {1, 1.0}});
  EXPECT_EQ(c.run('I', -1.0, 1e75), 0);
  EXPECT_EQ(c.rec->chosen, 1);
  // Without the preference the first candidate in scan order wins.
  c.t.lp->simplex->markowitz = 0.5;
  EXPECT_EQ(c.run('I', -1.0, 1e75), 0);
  EXPECT_EQ(c.rec->chosen, 0);
}

TEST(PrimalRatio, FixedBasicLeavesLowerInPhase2UpperInPhase1) {
  PrimalRatio c;
  ASSERT_EQ(poptutil_init_work(c.t.env, c.t.lp), 0);
  PrimalSimplexWork *w = c.t.lp->primal;
  // Structural column 1 fixed at 3 is basic at position 0.
  w->lower[1] = 3.0;
  w->upper[1] = 3.0;
  solution_head(c.t.lp->solution)[0] = 1;
  c.basic(0, 3.0, 3.0, 3.0);
  c.basic(1, 0.0, -1e20, 1e20);
  c.column({{0, 1.0}});
  EXPECT_EQ(c.run('I', -1.0, 1e75), 0);
  EXPECT_EQ(c.rec->chosen, 0);
  EXPECT_EQ(c.rec->leaving_bound, 0);
  EXPECT_EQ(ratio_primal_phase1(c.t.env, c.rec, c.t.lp, 'I', &c.alpha.v, -1.0, 1e75), 0);
  EXPECT_EQ(c.rec->chosen, 0);
  EXPECT_EQ(c.rec->leaving_bound, 2);
}

TEST(PrimalRatio, Phase1PassesBreakpointsWhileTheSlopeStaysNegative) {
  PrimalRatio c;
  c.rec->longstep = 1;
  // Position 0 reaches its bound at 1 (slope -3 + 1), position 1 at 2
  // (slope -2 + 5 > 0): row 0 is passed, row 1 leaves.
  c.basic(0, 1.0, 0.0, 1e20);
  c.basic(1, 10.0, 0.0, 1e20);
  c.column({{0, 1.0}, {1, 5.0}});
  EXPECT_EQ(ratio_primal_phase1(c.t.env, c.rec, c.t.lp, 'I', &c.alpha.v, -3.0, 1e75), 0);
  EXPECT_EQ(c.rec->chosen, 1);
  EXPECT_DOUBLE_EQ(c.rec->step, 2.0);
  EXPECT_NEAR(c.rec->objchange, -3.0 * 1.0 + -2.0 * 1.0, 1e-5);
  int32_t passed[4] = {-1, -1, -1, -1};
  EXPECT_EQ(ratio_primal_flips(c.rec, passed, detmt_dummy_clock()), 1);
  EXPECT_EQ(passed[0], 0);
  for (int k = 0; k < 2; ++k) EXPECT_EQ(c.rec->cand_state[k], 0);
  // Without long steps the first breakpoint's row leaves.
  c.rec->longstep = 0;
  EXPECT_EQ(ratio_primal_phase1(c.t.env, c.rec, c.t.lp, 'I', &c.alpha.v, -3.0, 1e75), 0);
  EXPECT_EQ(c.rec->chosen, 0);
  EXPECT_EQ(ratio_primal_flips(c.rec, passed, detmt_dummy_clock()), 0);
}

TEST(PrimalRatio, CrossoverLeavingBound) {
  PrimalRatio c;
  const double x[2] = {2.0, 1.0}, lo[2] = {0.0, -1e20}, up[2] = {1e20, 1e20};
  int32_t rows[2], count = -1;
  double ratios[2], mags[2], bound = 0.0;
  c.column({{0, 2.0}, {1, 1.0}});
  const double v = pleave_harris(&c.alpha.v, x, lo, up, 'I', &count, 1e-6, &bound, rows, ratios,
                                 mags, detmt_dummy_clock());
  EXPECT_EQ(count, 1);
  EXPECT_EQ(rows[0], 0);
  EXPECT_DOUBLE_EQ(v, 1.0 + 1e-6 / 2.0);
  EXPECT_EQ(bound, v);
  // No finite bound in the direction of motion.
  EXPECT_EQ(pleave_harris(&c.alpha.v, x, lo, up, 'D', &count, 1e-6, &bound, rows, ratios, mags,
                          detmt_dummy_clock()),
            1e75);
  EXPECT_EQ(count, 0);
}

// A phase-1 leaving row that is feasible within the tolerance but gives a
// step the wrong way has its bound shifted when shifting is on.
TEST(PrimalRatio, Phase1ShiftsTheBoundOfAWrongWayStep) {
  for (int shifting : {0, 1}) {
    PrimalRatio c;
    ASSERT_EQ(poptutil_init_work(c.t.env, c.t.lp), 0);
    PerturbState &ps = c.t.lp->primal->perturbation;
    ps.shifting = shifting;
    ps.shifts = 0;
    ps.shift_limit = 100;
    c.basic(0, -1e-7, 0.0, 1e20);
    c.basic(1, 10.0, 0.0, 1e20);
    c.column({{0, 1.0}, {1, 1.0}});
    ASSERT_EQ(ratio_primal_phase1(c.t.env, c.rec, c.t.lp, 'I', &c.alpha.v, -1.0, 1e75), 0);
    EXPECT_EQ(c.rec->chosen, 0) << shifting;
    if (shifting == 0) {
      EXPECT_DOUBLE_EQ(c.rec->step, -1e-7);
      EXPECT_EQ(ps.shifts, 0);
    } else {
      EXPECT_GE(c.rec->step, 0.0);
      EXPECT_EQ(ps.shifts, 1);
      // The shifted row now lies within its bounds.
      const double x = solution_basicval(c.t.lp->solution)[0];
      EXPECT_GE(x, pricecore::basic_lower(c.t.lp->solution)[0]);
    }
  }
}
