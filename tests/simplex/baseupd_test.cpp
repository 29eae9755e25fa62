// Basis update: bound flips keep B x_B + N x_N = b and leave the basis
// alone; flip distances; the full pivot's bookkeeping up to the factor
// update.
#include <gtest/gtest.h>

#include <vector>

#include "pivotlp.h"
#include "sxfixture.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/baseupd.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/sdfprice.h"
#include "zelvo/simplex/superbas.h"

using namespace sxtest;

TEST(BasisUpdate, BoundFlipMovesBasicValues) {
  UpdLp t;
  const int32_t before_head = solution_head(t.lp->solution)[0];
  const int64_t iters = t.lp->solution->lscalar[0];
  ASSERT_EQ(baseupd_pivot(t.env, t.lp, -1, 2, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(t.stat()[1], 2);
  EXPECT_EQ(solution_head(t.lp->solution)[0], before_head);
  EXPECT_EQ(t.lp->solution->lscalar[0], iters + 1);
  // Column 1 = (2, 3) moved from 0 to 1.
  EXPECT_DOUBLE_EQ(solution_basicval(t.lp->solution)[0], 5 - 2);
  EXPECT_DOUBLE_EQ(solution_basicval(t.lp->solution)[1], 6 - 3);
  // Its reduced cost is stored negated now, and the copy holds it negated.
  EXPECT_EQ(solution_redcost(t.lp->solution)[1], -1.0);
  bool negated = false;
  const RowwiseMatrix *c = t.lp->rowwise;
  for (int64_t p = c->row_start[0]; p < c->row_end[0]; ++p)
    if (c->col[p] == 1) negated = c->val[p] == -2.0;
  EXPECT_TRUE(negated);
  // Back to its lower bound.
  ASSERT_EQ(baseupd_pivot(t.env, t.lp, -1, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_DOUBLE_EQ(solution_basicval(t.lp->solution)[0], 5);
  EXPECT_DOUBLE_EQ(solution_basicval(t.lp->solution)[1], 6);
}

// A superbasic slack that goes down to its bound 0 without a leaving row
// takes the basic values with it.
TEST(BasisUpdate, SuperbasicSlackFlipMovesBasicValues) {
  UpdLp t;
  // Basis [a1, e1] with the slack of row 0 superbasic at 2: x1 = (5 - 2) / 2,
  // slack of row 1 = 6 - 3 x1.
  ASSERT_EQ(baseupd_pivot(t.env, t.lp, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  t.stat()[3] = 3;
  ASSERT_EQ(superbas_list_set(t.env, &t.lp->solution->plist, 3, 2.0), 0);
  solution_basicval(t.lp->solution)[0] = 1.5;
  solution_basicval(t.lp->solution)[1] = 1.5;
  ASSERT_EQ(baseupd_pivot(t.env, t.lp, -1, 0, 3, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(t.stat()[3], 0);
  EXPECT_EQ(t.lp->solution->plist.count, 0);
  EXPECT_DOUBLE_EQ(solution_basicval(t.lp->solution)[0], 2.5);
  EXPECT_DOUBLE_EQ(solution_basicval(t.lp->solution)[1], 6 - 7.5);
}

// A leaving row without an entering column (the long-step test's flips
// alone made it feasible): the row keeps its basic variable, whose value
// moves by the flips only.
TEST(BasisUpdate, LeavingRowWithoutEnteringColumnMovesByTheFlipsOnly) {
  UpdLp t;
  std::vector<int32_t> idx = {1};
  std::vector<double> val = {0.0};
  const SparseVec flips{1, idx.data(), val.data()};
  ASSERT_EQ(baseupd_pivot(t.env, t.lp, 0, 0, -1, &flips, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(solution_head(t.lp->solution)[0], 3);
  EXPECT_EQ(t.stat()[1], 2);
  // Column 1 = (2, 3) moved from 0 to 1.
  EXPECT_DOUBLE_EQ(solution_basicval(t.lp->solution)[0], 5 - 2);
  EXPECT_DOUBLE_EQ(solution_basicval(t.lp->solution)[1], 6 - 3);
}

TEST(BasisUpdate, FlipDistancesAreSortedChanges) {
  UpdLp t;
  t.stat()[0] = 2;
  t.stat()[2] = 0;
  std::vector<int32_t> idx = {2, 0};
  std::vector<double> val(2, 0.0);
  SparseVec f{2, idx.data(), val.data()};
  baseupd_flip_distances(&f, t.lp, detmt_dummy_clock());
  EXPECT_EQ(idx, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(val[0], 1.0);   // now at its upper bound
  EXPECT_EQ(val[1], -1.0);  // now at its lower bound
}

TEST(BasisUpdate, FullPivotUpdatesTheFactorAndTheValues) {
  UpdLp t;
  // Column 1 = (2, 3) enters at row 0, the slack of row 0 leaves at its
  // lower bound. New basis [a1, e1]: x1 = 5 / 2, slack of row 1 = 6 - 3 x1.
  const int st = baseupd_pivot(t.env, t.lp, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(solution_head(t.lp->solution)[0], 1);
  EXPECT_EQ(t.stat()[1], 1);
  EXPECT_EQ(t.stat()[3], 0);
  EXPECT_EQ(solution_basiccost(t.lp->solution)[0], 1.0);
  EXPECT_EQ(t.lp->simplex->last_enter, 1);
  EXPECT_EQ(t.lp->simplex->last_leave_col, 3);
  EXPECT_EQ(t.lp->simplex->last_leave_row, 0);
  EXPECT_EQ(t.lp->factor->updates, 1);
  EXPECT_DOUBLE_EQ(solution_basicval(t.lp->solution)[0], 2.5);
  EXPECT_DOUBLE_EQ(solution_basicval(t.lp->solution)[1], 6 - 7.5);
  // Reduced costs of the new basis: y = B^-T c_B = (1/2, 0);
  // d_j = c_j - a_j^T y, the entering column basic.
  const double *d = solution_redcost(t.lp->solution);
  EXPECT_EQ(d[1], kPriceNoCandidate);
  EXPECT_DOUBLE_EQ(d[0], 1.0 - 0.5);
  EXPECT_DOUBLE_EQ(d[3], -0.5);  // the slack left at 0 with its new reduced cost
  // A second pivot on the updated factor: column 2 = (0, 4) enters at row 1.
  ASSERT_EQ(baseupd_pivot(t.env, t.lp, 1, 0, 2, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(t.lp->factor->updates, 2);
  EXPECT_DOUBLE_EQ(solution_basicval(t.lp->solution)[0], 2.5);
  EXPECT_DOUBLE_EQ(solution_basicval(t.lp->solution)[1], (6 - 7.5) / 4);
  // The updated reduced costs equal those computed from scratch.
  std::vector<double> dj(solution_redcost(t.lp->solution), solution_redcost(t.lp->solution) + t.N());
  std::vector<double> fresh(size_t(t.N())), y(2);
  price_set_cost_vector(t.lp, detmt_dummy_clock());
  doptutil_set_basic_costs(t.lp, t.lp->lpdata->lb, t.lp->lpdata->ub, detmt_dummy_clock());
  doptutil_reduced_costs(t.lp, fresh.data(), y.data(), detmt_dummy_clock());
  for (int32_t j = 0; j < t.N(); ++j) EXPECT_NEAR(dj[size_t(j)], fresh[size_t(j)], 1e-12) << j;
  EXPECT_EQ(baseupd_pivot(t.env, t.lp, 5, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 1003);
}

// In the primal the entering value, the flip's new bound and the basic
// bounds come from the working bounds; while its perturbation is active
// the entering column's bounds are perturbed as it enters.
TEST(BasisUpdate, PrimalPivotsTakeTheWorkingBounds) {
  {
    PivotLp t;
    t.lp->primal->upper[0] = 10.5;  // a shifted working bound
    ASSERT_EQ(baseupd_pivot(t.env, t.lp, -1, 2, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    // Column 0 = (1, 1) moved from 0 to 10.5.
    EXPECT_DOUBLE_EQ(t.xb()[0], 4 - 10.5);
    EXPECT_DOUBLE_EQ(t.xb()[1], 6 - 10.5);
  }
  {
    PivotLp t;
    PrimalSimplexWork *pw = t.lp->primal;
    pw->perturbation.state = 1;
    pw->perturbation.size = 1e-3;
    ASSERT_EQ(baseupd_pivot(t.env, t.lp, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(solution_head(t.lp->solution)[0], 0);
    EXPECT_DOUBLE_EQ(t.xb()[0], 4.0);
    EXPECT_LT(pw->lower[0], 0.0);
    EXPECT_GT(pw->upper[0], 10.0);
    EXPECT_EQ(pricecore::basic_lower(t.lp->solution)[0], pw->lower[0]);
    EXPECT_EQ(pricecore::basic_upper(t.lp->solution)[0], pw->upper[0]);
  }
}

// While the dual perturbation is active the leaving column's cost is
// perturbed, and its new reduced cost grows by the change.
TEST(BasisUpdate, DualPivotPerturbsTheLeavingCost) {
  double dj[2] = {}, cost[2] = {};
  for (int on = 0; on < 2; ++on) {
    UpdLp t;
    t.lp->solution->method = 2;
    t.lp->dual->perturb.state = on;
    t.lp->dual->perturb.size = 1e-3;
    ASSERT_EQ(baseupd_pivot(t.env, t.lp, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(t.stat()[3], 0);
    dj[on] = solution_redcost(t.lp->solution)[3];
    cost[on] = t.lp->dual->cost[3];
  }
  EXPECT_EQ(cost[0], 0.0);
  EXPECT_GT(cost[1], 0.0);
  EXPECT_NEAR(dj[1] - dj[0], cost[1], 1e-15);
}

// A basis position map the problem keeps follows every full pivot: the
// leaving column loses its position, the entering one takes the row; a
// bound flip leaves it alone.
TEST(BasisUpdate, PositionMapFollowsThePivots) {
  UpdLp t;
  ASSERT_EQ(build_basis_position_map(t.env, t.lp), 0);
  const int32_t *pos = build_position_map(t.lp);
  ASSERT_NE(pos, nullptr);
  ASSERT_EQ(baseupd_pivot(t.env, t.lp, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(baseupd_pivot(t.env, t.lp, 1, 0, 2, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  const int32_t *head = solution_head(t.lp->solution);
  const int32_t *stat = t.stat();
  for (int32_t j = 0; j < t.lp->lpdata->icols_art; ++j)
    EXPECT_EQ(pos[j], stat[j] == 1 ? (head[0] == j ? 0 : 1) : -1) << j;
  EXPECT_EQ(pos[1], 0);
  EXPECT_EQ(pos[2], 1);
}

TEST(DualQueries, RowInfeasibilityAndLeavingStatus) {
  UpdLp t;
  SolutionRecord *s = t.lp->solution;
  int32_t dir = -1;
  double amount = -1;
  // Phase 2: basic values 5 and 6 against bounds [0, 1e20] of the slacks.
  solution_basicval(s)[0] = -2.0;
  EXPECT_EQ(dualopt_row_infeasibility(t.lp, 0, &dir, &amount), 2.0);
  EXPECT_EQ(dir, 'I');
  s->drow[4][1] = 4.0;  // upper bound 4 on row 1's basic variable
  EXPECT_EQ(dualopt_row_infeasibility(t.lp, 1, &dir, &amount), 2.0);
  EXPECT_EQ(dir, 'D');
  EXPECT_EQ(dualopt_row_infeasibility(t.lp, -1, &dir, &amount), 0.0);
  EXPECT_EQ(dir, 0);
  t.lp->dual->phase = 1;
  EXPECT_EQ(dualopt_row_infeasibility(t.lp, 1, &dir, &amount), 6.0);
  EXPECT_EQ(dir, 'D');
  // Leaving status and step bound from a dual superbasic value.
  double bound = 0;
  EXPECT_EQ(dualopt_dsb_state(t.lp, 0, 'D', &bound), 0);  // a slack leaves at its lower bound
  EXPECT_EQ(bound, 1e75);
  solution_head(s)[0] = 0;
  ASSERT_EQ(superbas_list_set(t.env, &s->dlist, 0, -0.5), 0);
  EXPECT_EQ(dualopt_dsb_state(t.lp, 0, 'I', &bound), 2);
  EXPECT_EQ(bound, 0.5);
  EXPECT_EQ(dualopt_set_limit_status(t.lp, 11), 0);
  EXPECT_EQ(t.lp->solstat, 11);
  EXPECT_EQ(dualopt_set_limit_status(t.lp, 1001), 1001);
  EXPECT_EQ(dualopt_sample_btran(t.lp), 0);  // few rows
}

// A primal pivot whose factor update refactorises runs the primal
// refactorisation: a singular new basis is repaired in extended precision
// and the basic values follow the repaired basis.
TEST(BasisUpdate, PrimalRefactorisationInsideTheUpdate) {
  // Columns (1, 1) and (2, 2): with both basic the basis is singular.
  PivotLp t({10, 10}, {-1, -1}, 1, {1, 1, 2, 2});
  ASSERT_EQ(baseupd_pivot(t.env, t.lp, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(t.lp->factor->updates, 1);
  ASSERT_EQ(t.lp->factor->extended, 0);
  // The eta file is full: the next update refactorises instead.
  LuFactor *f = t.lp->factor;
  lu_visit(f, [&]<class R, class I>() { f->updates = lu_as<R, I>(f)->eta_capacity; });
  ASSERT_EQ(baseupd_pivot(t.env, t.lp, 1, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(t.lp->factor->updates, 0);
  EXPECT_EQ(t.lp->factor->extended, 1);
  EXPECT_EQ(t.lp->primal->repaired, 1);
  // The basic values are those of the repaired basis: solving them again
  // changes nothing.
  const double *xb = solution_basicval(t.lp->solution);
  const std::vector<double> kept(xb, xb + 2);
  ASSERT_EQ(poptutil_refresh_basis(t.env, t.lp), 0);
  EXPECT_NEAR(xb[0], kept[0], 1e-12);
  EXPECT_NEAR(xb[1], kept[1], 1e-12);
}

// A dual bound flip counts as degenerate when the entering reduced cost is
// below the optimality tolerance, and not otherwise.
TEST(BasisUpdate, DualBoundFlipCountsDegenerate) {
  const struct {
    double dj;
    int64_t degenerate;
  } cases[] = {{1e-12, 1}, {1.0, 0}};
  for (const auto &c : cases) {
    UpdLp t;
    t.lp->solution->method = 2;
    solution_redcost(t.lp->solution)[1] = c.dj;
    const int64_t before = t.lp->solution->lscalar[2];
    ASSERT_EQ(baseupd_pivot(t.env, t.lp, -1, 2, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(t.lp->solution->lscalar[2] - before, c.degenerate) << c.dj;
  }
}
