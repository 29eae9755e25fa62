// The primal pivot through the factor and the basis update: a basis
// change, a bound flip, an unbounded column, a refused unstable pivot;
// and the limit statuses.
#include <gtest/gtest.h>

#include "pivotlp.h"
#include "sxfixture.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/superbas.h"

using namespace sxtest;

TEST(PrimalPivot, BasisChangeMovesTheBasicValues) {
  PivotLp t;
  EXPECT_EQ(t.lp->primal->phase, 2);
  EXPECT_EQ(t.xb()[0], 4.0);
  EXPECT_EQ(t.xb()[1], 6.0);
  EXPECT_EQ(solution_redcost(t.lp->solution)[0], -1.0);
  double change = 0.0;
  ASSERT_EQ(t.pivot(0, 'I', 0, &change), 0);
  EXPECT_EQ(change, -4.0);
  EXPECT_EQ(t.lp->primal->pivot_row, 0);
  EXPECT_EQ(solution_head(t.lp->solution)[0], 0);
  EXPECT_EQ(t.stat()[0], 1);
  EXPECT_EQ(t.stat()[2], 0);
  EXPECT_DOUBLE_EQ(t.xb()[0], 4.0);
  EXPECT_DOUBLE_EQ(t.xb()[1], 2.0);
  // Duals of the new basis: y = (-1, 0); x1 prices out at 0.
  primopt_refresh_reduced_costs(t.env, t.lp);
  EXPECT_DOUBLE_EQ(solution_duals(t.lp->solution)[0], -1.0);
  EXPECT_NEAR(solution_redcost(t.lp->solution)[1], 0.0, 1e-15);
  EXPECT_EQ(solution_redcost(t.lp->solution)[0], 1e37);
}

// With devex or steepest-edge pricing the pivot row of the weight update
// moves the duals and reduced costs: after each pivot they match a
// recomputation from the new basis.
TEST(PrimalPivot, PhaseTwoPivotsUpdateTheReducedCosts) {
  for (int32_t mode : {1, 2}) {
    // min -x0 - 2 x1 - x2 over three L rows; slacks 3, 4, 5 basic.
    Lp t(3, 3, {1, 1, 1, 2, 1, 0, 0, 1, 3}, "LLL", {6, 8, 9}, {-1, -2, -1});
    t.lp->solution->method = 1;
    for (int32_t i = 0; i < 3; ++i) solution_head(t.lp->solution)[i] = 3 + i;
    double u = 0.01;
    ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
    ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, mode), 0);
    ASSERT_EQ(primopt_refactor(t.env, t.lp), 0);
    poptutil_set_phase(1e-6, t.lp, 1, detmt_dummy_clock());
    primopt_refresh_reduced_costs(t.env, t.lp);
    SolutionRecord *s = t.lp->solution;
    for (int32_t q : {1, 0}) {
      t.lp->primal->entering = q;
      double change = 0.0;
      ASSERT_EQ(primopt_pivot_column(t.env, t.lp, solution_redcost(s)[q], 1, 'I', &change), 0) << mode;
      ASSERT_EQ(t.stat()[q], 1) << mode << " " << q;
      EXPECT_EQ(t.lp->primal->recompute_request, 0) << "kept without a recomputation";
      const std::vector<double> dj(solution_redcost(s), solution_redcost(s) + t.N());
      const std::vector<double> y(solution_duals(s), solution_duals(s) + 3);
      primopt_refresh_reduced_costs(t.env, t.lp);
      for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(y[size_t(i)], solution_duals(s)[i], 1e-12) << mode << q;
      for (int32_t j = 0; j < t.N(); ++j) EXPECT_NEAR(dj[size_t(j)], solution_redcost(s)[j], 1e-12) << mode << q << j;
    }
    poptutil_free_work(t.env, t.lp);
  }
}

// Iteration 0 is a sampled one for steepest edge (a multiple of 23): the
// pivot measures its forward solve, its backward solves and its pivot row
// for the automatic pricing, unless the pricing was fixed by parameter.
TEST(PrimalPivot, SampledPivotFeedsTheWorkStatistics) {
  for (int32_t disabled : {0, 1}) {
    PivotLp t;
    PrimalSimplexWork *w = t.lp->primal;
    ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 2), 0);
    poptutil_set_phase(1e-6, t.lp, 1, detmt_dummy_clock());
    primopt_refresh_reduced_costs(t.env, t.lp);
    w->stats_disabled = disabled;
    double change = 0.0;
    ASSERT_EQ(t.pivot(0, 'I', 1, &change), 0);
    const int64_t want = disabled ? 0 : 1;
    EXPECT_EQ(w->ftran_samples, want) << disabled;
    EXPECT_EQ(w->btran_samples, want) << disabled;
    EXPECT_EQ(w->row_samples, want) << disabled;
    EXPECT_EQ(w->row_entries > 0.0, !disabled) << "the pivot row lists x1 and a slack";
  }
}

// Feasibility lost in phase 2: the pricing step measures the residuals
// of the basis; after three measurements in a row that do not raise the
// feasibility tolerance it loosens it instead.
TEST(PrimalPivot, ResidualRetriesLoosenThePhaseTolerance) {
  PivotLp t({10, 10}, {1, 1});  // no column prices out
  PrimalSimplexWork *w = t.lp->primal;
  t.lp->lpdata->rhs[0] = w->rhs[0] = -1.0;  // the slack of row 0 becomes negative
  const double tol = w->phase_tol;
  for (int32_t k = 1; k <= 3; ++k) {
    ASSERT_EQ(poptutil_refresh_basis(t.env, t.lp), 0);
    EXPECT_EQ(t.xb()[0], -1.0);
    w->phase = 2;
    t.lp->solstat = 0;
    int32_t q = -1;
    ASSERT_EQ(primopt_price_column(t.env, t.lp, &q), 0);
    EXPECT_EQ(w->phase2_retries, k);
    EXPECT_EQ(w->phase, 1) << "the basis is infeasible";
    EXPECT_EQ(w->phase_tol, k < 3 ? tol : 2.0 * tol) << k;
  }
  // Under bound shifts the residual would measure the shifts: the
  // tolerance is left alone. The right-hand side moves by 1 in the model
  // and in the work record, whose right-hand side the residual is taken
  // against; the basic values stay.
  t.lp->lpdata->rhs[0] = w->rhs[0] = -2.0;
  t.lp->simplex->drow[0] -= 1.0;
  w->perturbation.shifts = 1;
  double t2 = 1e-6;
  poptutil_residual_tol(t.env, t.lp, &t2, detmt_dummy_clock());
  EXPECT_EQ(t2, 1e-6);
  w->perturbation.shifts = 0;
  poptutil_residual_tol(t.env, t.lp, &t2, detmt_dummy_clock());
  EXPECT_DOUBLE_EQ(t2, 1e-5) << "a residual of 1 raises it tenfold at most";
}

// A refactorisation releases the columns the iteration rejected: marks
// cleared, their reduced costs recomputed before the next pricing.
TEST(PrimalPivot, RefactorisationReleasesRejectedColumns) {
  PivotLp t;
  PrimalSimplexWork *w = t.lp->primal;
  t.lp->simplex->icol[0] = 33;
  w->rejected_count = 1;
  solution_redcost(t.lp->solution)[0] = 1e37;
  w->recompute_request = 0;
  ASSERT_EQ(primopt_refactor(t.env, t.lp), 0);
  EXPECT_EQ(t.lp->simplex->icol[0], 0);
  EXPECT_EQ(w->rejected_count, 0);
  int32_t q = -1;
  ASSERT_EQ(primopt_price_column(t.env, t.lp, &q), 0);
  EXPECT_GE(q, 0);
  EXPECT_EQ(solution_redcost(t.lp->solution)[0], -1.0) << "priced again";
}

TEST(PrimalPivot, ShortRangeFlipsToTheOtherBound) {
  PivotLp t({1, 10});
  double change = 0.0;
  ASSERT_EQ(t.pivot(0, 'I', 1, &change), 0);
  EXPECT_EQ(t.lp->primal->pivot_row, -1);
  EXPECT_EQ(change, -1.0);
  EXPECT_EQ(t.stat()[0], 2);
  EXPECT_EQ(solution_head(t.lp->solution)[0], 2);
  EXPECT_DOUBLE_EQ(t.xb()[0], 3.0);
  EXPECT_DOUBLE_EQ(t.xb()[1], 5.0);
}

TEST(PrimalPivot, UnblockedColumnIsUnbounded) {
  // x1 with column (-1, -1) in place of (1, 3) and no upper bound.
  PivotLp t({10, 1e20});
  LpData *d = t.lp->lpdata;
  for (int64_t k = d->matbeg[1]; k < d->matend[1]; ++k) d->matval[k] = -1.0;
  double change = 0.0;
  ASSERT_EQ(t.pivot(1, 'I', 0, &change), 0);
  EXPECT_EQ(t.lp->solstat, 2);
  EXPECT_EQ(t.lp->solution->pfeas, 1);
  EXPECT_EQ(t.lp->solution->dfeas, 0);
  EXPECT_EQ(solution_head(t.lp->solution)[0], 2);
}

// Unboundedness in phase 2 is verified on fresh duals: the entering column
// alone is priced again and the pivot repeated; the other reduced costs
// wait for the next pricing.
TEST(PrimalPivot, UnboundednessVerifiedOnTheEnteringColumn) {
  PivotLp t({10, 1e20});
  LpData *d = t.lp->lpdata;
  for (int64_t k = d->matbeg[1]; k < d->matend[1]; ++k) d->matval[k] = -1.0;
  double *dj = solution_redcost(t.lp->solution);
  dj[0] = 123.0;  // not read by the verification
  ASSERT_EQ(primopt_iterate(t.env, t.lp, 1), 0);
  EXPECT_EQ(t.lp->solstat, 2);
  EXPECT_EQ(t.lp->solution->minus_one, 1);
  EXPECT_DOUBLE_EQ(dj[1], -1.0);
  EXPECT_EQ(dj[0], 123.0);
  EXPECT_EQ(t.lp->primal->recompute_request, kPrimalNotSet);
}

TEST(PrimalPivot, BadArgumentsAndLimitStatuses) {
  PivotLp t;
  double change = 0.0;
  EXPECT_EQ(t.pivot(-1, 'I', 0, &change), 1003);
  EXPECT_EQ(t.pivot(t.N(), 'I', 0, &change), 1003);
  EXPECT_EQ(t.pivot(0, 'X', 0, &change), 1003);
  const struct {
    int code, back, solstat;
  } cases[] = {{10, 0, 10}, {11, 0, 11}, {13, 0, 13}, {25, 0, 25}, {1001, 1001, 0}, {0, 0, 0}};
  for (auto c : cases) {
    t.lp->solstat = 0;
    EXPECT_EQ(primopt_set_limit_status(t.lp, c.code), c.back);
    EXPECT_EQ(t.lp->solstat, c.solstat);
  }
  // Phase 2: primal feasible; phase 1: not.
  EXPECT_EQ(primopt_set_limit_status(t.lp, 10), 0);
  EXPECT_EQ(t.lp->solution->pfeas, 1);
  t.lp->primal->phase = 1;
  EXPECT_EQ(primopt_set_limit_status(t.lp, 10), 0);
  EXPECT_EQ(t.lp->solution->pfeas, 0);
}

TEST(PrimalSuperbasics, CleanUpEmptiesTheListWithConsistentValues) {
  // x0 superbasic (bounds 0, 5), x1 at 0; slacks basic. At 1.5 its
  // nearer bound is 0: it moves down unblocked. At 3.5 it is 5: row 0's
  // slack (0.5) blocks and x0 becomes basic at 4.
  for (double x : {1.5, 3.5}) {
    PivotLp t({5, 10});
    t.stat()[0] = 3;
    ASSERT_EQ(superbas_list_set(t.env, &t.lp->solution->plist, 0, x), 0);
    ASSERT_EQ(poptutil_refresh_basis(t.env, t.lp), 0);
    EXPECT_DOUBLE_EQ(t.xb()[0], 4.0 - x);
    ASSERT_EQ(sbclean_primal(t.env, t.lp, nullptr, -1e-10), 0);
    EXPECT_EQ(t.lp->solution->plist.count, 0);
    EXPECT_NE(t.stat()[0], 3);
    EXPECT_EQ(t.lp->solution->method, 1);
    // The basic values agree with a solve from scratch.
    const double x0 = t.xb()[0], x1 = t.xb()[1];
    ASSERT_EQ(poptutil_refresh_basis(t.env, t.lp), 0);
    EXPECT_NEAR(t.xb()[0], x0, 1e-12) << x;
    EXPECT_NEAR(t.xb()[1], x1, 1e-12) << x;
    if (x == 1.5) {
      EXPECT_EQ(t.stat()[0], 0);
      EXPECT_DOUBLE_EQ(t.xb()[0], 4.0);
    } else {
      EXPECT_EQ(t.stat()[0], 1);
      EXPECT_EQ(solution_head(t.lp->solution)[0], 0);
      EXPECT_DOUBLE_EQ(t.xb()[0], 4.0);
    }
  }
  // An empty list: nothing happens.
  PivotLp e;
  const int64_t iters = e.lp->solution->lscalar[0];
  EXPECT_EQ(sbclean_primal(e.env, e.lp, nullptr, -1e-10), 0);
  EXPECT_EQ(e.lp->solution->lscalar[0], iters);
}
