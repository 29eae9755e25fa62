// Cost perturbation of the dual simplex: what moves, how far, the same
// draws for the same seed, and the removal.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sxfixture.h"
#include "zelvo/runtime/util.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/perturb.h"

using namespace sxtest;

namespace {

struct PertLp : Lp {
  PertLp() : Lp(2, 3, {1, 2, 0, 0, 1, 3}, "LL", {5, 6}, {1, 2, 3}, {-1, -1, -1}, {4, 4, 4}) {
    EXPECT_EQ(dualopt_init_work(env, lp), 0);
    dualopt_setup_limits(env, lp, 2);
    stat()[0] = 0;
    stat()[1] = 2;
    stat()[2] = 1;
    stat()[3] = 0;
    stat()[4] = 1;
  }
  std::vector<double> costs() const { return std::vector<double>(lp->dual->cost, lp->dual->cost + N()); }
};

}  // namespace

TEST(Perturbation, StartMovesNonbasicCostsAndRemovalRestores) {
  PertLp t;
  util_rand_set_seed(t.env, 12345);
  PerturbState *s = &t.lp->dual->perturb;
  const double size = s->size;
  ASSERT_EQ(perturb_start_dual(s, t.env, t.lp), 0);
  const std::vector<double> c = t.costs();
  EXPECT_EQ(s->state, 1);
  EXPECT_GT(c[0], 1.0);                  // at lower bound: raised
  EXPECT_LT(c[1], 2.0);                  // at upper bound: lowered
  EXPECT_EQ(c[2], 3.0);                  // basic: unchanged
  EXPECT_GT(c[3], 0.0);                  // nonbasic slack: raised
  EXPECT_EQ(c[4], 0.0);                  // basic slack
  for (int j : {0, 1, 3}) EXPECT_LE(std::fabs(c[size_t(j)] - (j < 3 ? 1.0 + j : 0.0)), 1.01 * size);
  // The offset keeps the objective of the nonbasic columns at their bounds.
  EXPECT_NEAR(t.lp->simplex->obj_offset, -(-1.0) * (c[0] - 1.0) + 4.0 * (2.0 - c[1]), 1e-15);
  // The same seed draws the same perturbation.
  PertLp u;
  util_rand_set_seed(u.env, 12345);
  ASSERT_EQ(perturb_start_dual(&u.lp->dual->perturb, u.env, u.lp), 0);
  EXPECT_EQ(u.costs(), c);
  // A second start shrinks the size.
  ASSERT_EQ(perturb_start_dual(s, t.env, t.lp), 0);
  EXPECT_EQ(s->starts, 2);
  EXPECT_DOUBLE_EQ(s->size, std::fmin(1e-6, size / 10.0));
  t.lp->dual->recompute_request = 0;
  t.lp->dual->recompute_hold = 7;
  ASSERT_EQ(perturb_remove_dual(s, t.env, t.lp), 0);
  EXPECT_EQ(t.costs(), (std::vector<double>{1, 2, 3, 0, 0}));
  EXPECT_EQ(s->state, 0);
  EXPECT_EQ(t.lp->simplex->obj_offset, 0.0);
  // The restored costs are priced only after a recompute.
  EXPECT_EQ(t.lp->dual->recompute_request, kDualNotSet);
  EXPECT_EQ(t.lp->dual->recompute_hold, 0);
}

TEST(Perturbation, RemovingOnlyShiftsTightensTheColumnTolerance) {
  PertLp t;
  DualSimplexWork *w = t.lp->dual;
  w->tol_ratio_bound = w->tol_ratio = 1e-6;
  w->perturb.shifts = 3;
  t.lp->solstat = 3;
  ASSERT_EQ(perturb_remove_dual(&w->perturb, t.env, t.lp), 0);
  EXPECT_LT(w->tol_ratio_bound, 1e-6);
  EXPECT_EQ(w->tol_ratio, w->tol_ratio_bound);
  EXPECT_EQ(w->perturb.shifting, 0);  // infeasible: no more shifts
  EXPECT_EQ(w->perturb.shifts, 0);
}
