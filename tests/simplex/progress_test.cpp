// Progress tracking: stall limits and refresh intervals by method and
// size, snapshots and the refresh of the dual phase objective.
#include <gtest/gtest.h>

#include <vector>

#include "sxfixture.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/progress.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/price.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"

using namespace sxtest;

TEST(Progress, StallLimitsAndRefreshIntervals) {
  struct Case {
    int rows, cols, method;
    int32_t stall;
    int64_t refresh;
  } cases[] = {
      {1, 999, 2, 50, 501},     // dual: fewer than 1000 bounded columns
      {1, 1000, 2, 100, 501},
      {12000, 1, 1, 900, 2000},  // primal by rows
      {5000, 1, 1, 600, 1000},
      {1000, 1, 10, 100, 501},   // other methods by rows
  };
  for (const Case &c : cases) {
    std::vector<double> a(size_t(c.rows) * c.cols, 0.0);
    a[0] = 1.0;
    Lp t(c.rows, c.cols, a,
         std::string(size_t(c.rows), 'L').c_str(), std::vector<double>(size_t(c.rows), 1.0));
    t.lp->solution->method = c.method;
    ProgressState s{};
    progress_init(&s, t.env, t.lp);
    EXPECT_EQ(s.stall_limit, c.stall) << c.rows << " " << c.cols;
    EXPECT_EQ(s.refresh_interval, c.refresh) << c.rows;
    EXPECT_EQ(s.rate, 1e-6);
    ASSERT_EQ(zlvparams_set_int(t.env, ZLV_PARAM_PERLIM, 77), 0);
    progress_init(&s, t.env, t.lp);
    EXPECT_EQ(s.stall_limit, 77);
  }
}

TEST(Progress, SnapshotAndRefreshInDualPhaseTwo) {
  // One row x0 + x1 <= 4, minimise: the dual objective is y b + d l.
  Lp t(1, 2, {1, 1}, "L", {4});
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  t.lp->dual->phase = 2;
  SolutionRecord *s = t.lp->solution;
  s->lscalar[0] = 10;
  s->dscalar[0] = 3.0;
  ProgressState p{};
  progress_init(&p, t.env, t.lp);
  progress_snapshot(&p, t.lp);
  EXPECT_EQ(p.snapshot_iter, 10);
  EXPECT_EQ(p.snapshot_phase, 2);
  EXPECT_DOUBLE_EQ(p.threshold, 3.0 + 1e-10);
  // The recomputed objective 4 (dual 1 on the row, columns at 0) is
  // progress; a later refresh at the same value is not.
  solution_duals(s)[0] = 1.0;
  t.stat()[0] = t.stat()[1] = 0;
  s->lscalar[0] = 20;
  EXPECT_EQ(progress_refresh(&p, t.lp, detmt_dummy_clock()), 1);
  EXPECT_DOUBLE_EQ(s->dscalar[0], 4.0);
  EXPECT_DOUBLE_EQ(p.rate, 1.0 / 20.0);
  EXPECT_EQ(p.snapshot_iter, 20);
  s->lscalar[0] = 30;
  EXPECT_EQ(progress_refresh(&p, t.lp, detmt_dummy_clock()), 0);
  EXPECT_EQ(p.refresh_iter, 30);
  EXPECT_EQ(progress_refresh(&p, t.lp, detmt_dummy_clock()), 0);  // same iteration
  int64_t marker = -1;
  progress_mark(&marker, 150);
  progress_mark(&marker, 300);
  EXPECT_EQ(marker, 150);
}

// min x0 + x1, x0 + x1 >= 1 from the slack basis: dual feasible, phase 2,
// with the dual's progress state taken.
void start_dual_phase2(Lp &t) {
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  dualopt_setup_limits(t.env, t.lp, 1);
  ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
  solution_head(t.lp->solution)[0] = 2;
  ASSERT_EQ(doptutil_dual_start(t.env, t.lp, nullptr), 0);
  progress_init(&t.lp->dual->progress, t.env, t.lp);
  progress_snapshot(&t.lp->dual->progress, t.lp);
}

TEST(Progress, StallStartsThePerturbation) {
  Lp t(1, 2, {1, 1}, "G", {1}, {1.0, 1.0});
  ASSERT_NO_FATAL_FAILURE(start_dual_phase2(t));
  DualSimplexWork *w = t.lp->dual;
  ProgressState &p = w->progress;
  SolutionRecord *s = t.lp->solution;
  // Within the stall limit nothing happens.
  s->lscalar[0] = p.stall_limit;
  ASSERT_EQ(progress_check(&p, t.env, t.lp), 0);
  EXPECT_EQ(w->perturb.state, 0);
  // Beyond it without progress: the costs are perturbed and the run restarts.
  const int32_t limit = p.stall_limit;
  s->lscalar[0] = p.stall_limit + 2;
  ASSERT_EQ(progress_check(&p, t.env, t.lp), 0);
  EXPECT_EQ(w->perturb.state, 1);
  EXPECT_EQ(w->perturb.starts, 1);
  EXPECT_EQ(p.snapshot_iter, p.stall_limit + 2);
  EXPECT_NE(w->cost[0], 1.0);
  EXPECT_EQ(p.stall_limit, limit) << "a first start keeps the limit";
  // Stalled again once that perturbation is gone: the reperturbation (a
  // later start, of size 1e-7) doubles the stall limit.
  ASSERT_EQ(perturb_remove_dual(&w->perturb, t.env, t.lp), 0);
  ASSERT_EQ(w->perturb.state, 0);
  s->lscalar[0] = p.snapshot_iter + limit + 2;
  ASSERT_EQ(progress_check(&p, t.env, t.lp), 0);
  EXPECT_EQ(w->perturb.starts, 2);
  EXPECT_LE(w->perturb.size, 1e-6);
  EXPECT_EQ(p.stall_limit, 2 * limit);
}

TEST(Progress, DualStallRaisesTheLimitOnTheObjectiveWithItsConstant) {
  // As above, with an objective constant of 100 and the limit just above
  // it: the objective 0 + 100 lies within 1% of the limit, which is raised
  // by 1 before the perturbation starts.
  Lp t(1, 2, {1, 1}, "G", {1}, {1.0, 1.0});
  ASSERT_NO_FATAL_FAILURE(start_dual_phase2(t));
  DualSimplexWork *w = t.lp->dual;
  ProgressState &p = w->progress;
  t.lp->lpdata->objoffset = 100.0;
  t.lp->simplex->obj_limit = 100.5;
  t.lp->solution->lscalar[0] = p.stall_limit + 2;
  ASSERT_EQ(progress_check(&p, t.env, t.lp), 0);
  ASSERT_EQ(w->perturb.state, 1);
  EXPECT_DOUBLE_EQ(t.lp->simplex->obj_limit, 101.5);
}

TEST(Progress, PrimalStallWidensTheBasicBoundsAndThenShifts) {
  // min -x0 - x1 over x0 + x1 <= 4, x0 - x1 <= 4 from the slack basis:
  // feasible, primal phase 2.
  Lp t(2, 2, {1, 1, 1, -1}, "LL", {4, 4}, {-1.0, -1.0});
  ASSERT_EQ(load_set_solution(t.env, t.lp, 1), 0);
  ASSERT_EQ(simputil_check_bounds(t.env, t.lp, t.lp->simplex->icol, nullptr), 0);
  t.lp->simplex->markowitz = 0.01;
  build_fallback_slack_basis(t.env, t.lp, t.stat(), solution_head(t.lp->solution));
  ASSERT_EQ(lu_ensure_factor(t.env, t.lp), 0);
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, -1), 0);
  ASSERT_EQ(primopt_refactor(t.env, t.lp), 0);
  PrimalSimplexWork *w = t.lp->primal;
  poptutil_set_phase(w->phase_tol, t.lp, 1, detmt_dummy_clock());
  ASSERT_EQ(w->phase, 2);
  ProgressState &p = w->progress;
  progress_init(&p, t.env, t.lp);
  EXPECT_EQ(p.stall_limit, 400);
  progress_snapshot(&p, t.lp);
  EXPECT_EQ(p.snapshot_phase, 2);
  EXPECT_DOUBLE_EQ(p.threshold, -1e-10);
  SolutionRecord *s = t.lp->solution;
  // Within the stall limit nothing happens.
  s->lscalar[0] = p.stall_limit;
  ASSERT_EQ(progress_check(&p, t.env, t.lp), 0);
  EXPECT_EQ(w->perturbation.state, 0);
  // Beyond it without progress: the right-hand sides of the basic slacks
  // are widened and the basic values follow them.
  s->lscalar[0] = p.stall_limit + 2;
  ASSERT_EQ(progress_check(&p, t.env, t.lp), 0);
  EXPECT_EQ(w->perturbation.state, 1);
  EXPECT_EQ(w->perturbation.starts, 1);
  EXPECT_EQ(p.snapshot_iter, p.stall_limit + 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_GT(w->rhs[i], 4.0);
    EXPECT_DOUBLE_EQ(solution_basicval(s)[i], w->rhs[i]);
  }
  // Still stalled a refresh interval later under the perturbation: a
  // basic variable outside its bounds has its bound shifted out to it.
  pricecore::basic_upper(s)[0] = solution_basicval(s)[0] - 1.0;
  s->lscalar[0] = p.snapshot_iter + p.refresh_interval + 3;
  ASSERT_EQ(progress_check(&p, t.env, t.lp), 0);
  EXPECT_EQ(w->perturbation.starts, 1);
  EXPECT_EQ(w->perturbation.shifts, 1);
  EXPECT_GT(pricecore::basic_upper(s)[0], solution_basicval(s)[0] - 1.0);
  EXPECT_EQ(p.snapshot_iter, s->lscalar[0]);
  poptutil_free_work(t.env, t.lp);
}

TEST(Progress, ToleranceCapsFollowTheirParameters) {
  Lp t(1, 2, {1, 1}, "L", {4});
  LpData *d = t.lp->lpdata;
  int64_t marker = 7;
  // A cap tightened by an earlier solve stays while its parameter does.
  d->tol[0] = 1e-8;
  progress_sync_caps(&marker, t.env, t.lp);
  EXPECT_EQ(marker, -1);
  EXPECT_EQ(d->tol[0], 1e-8);
  // A changed parameter resets the cap and the remembered value.
  ASSERT_EQ(zlvparams_set_dbl(t.env, 1050, 1e-5), 0);
  progress_sync_caps(&marker, t.env, t.lp);
  EXPECT_EQ(d->tol[0], 1e-5);
  EXPECT_EQ(d->tol[2], 1e-5);
  EXPECT_EQ(d->tol[1], 1e-6);
  // A solve without sparsity preference ends with both caps from their
  // parameters.
  d->tol[0] = d->tol[1] = 1e-9;
  progress_tighten_caps(&marker, t.env, t.lp);
  EXPECT_EQ(d->tol[0], 1e-9);
  t.lp->simplex->no_preference = 1;
  progress_tighten_caps(&marker, t.env, t.lp);
  EXPECT_EQ(d->tol[0], 1e-5);
  EXPECT_EQ(d->tol[1], 1e-6);
}

TEST(Progress, TheQpSimplexRecordTightensThePrimalCap) {
  // A QP simplex record counts as the primal side, alone or beside a dual
  // record.
  for (bool dual : {false, true}) {
    Lp t(1, 2, {1, 1}, "L", {4});
    if (dual) {
      ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
    }
    alignas(16) char record[16] = {};
    t.lp->qpsimplex = reinterpret_cast<QpSimplexState *>(record);
    t.lp->solution->lscalar[0] = 10000;
    int64_t marker = 150;
    progress_tighten_caps(&marker, t.env, t.lp);
    t.lp->qpsimplex = nullptr;
    EXPECT_DOUBLE_EQ(t.lp->lpdata->tol[0], 1e-9) << dual;
    EXPECT_EQ(t.lp->lpdata->tol[1], 1e-6) << dual;
  }
}

TEST(Progress, LongSolvesAfterTheFirstFinishTightenTheDualCap) {
  struct Case {
    int64_t first_finish, iterations;
    double cap;
  } cases[] = {
      {150, 10000, 1e-9},    // r about 66: / 1000
      {2000, 10000, 1e-7},   // r about 5: / 10
      {99, 10000, 1e-6},     // first finish too early: unchanged
      {150, 199, 1e-6},      // too few iterations
      {1000, 1500, 1e-6},    // r below 2
  };
  for (const Case &c : cases) {
    Lp t(1, 2, {1, 1}, "L", {4});
    ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
    LpData *d = t.lp->lpdata;
    t.lp->solution->lscalar[0] = c.iterations;
    int64_t marker = c.first_finish;
    progress_tighten_caps(&marker, t.env, t.lp);
    EXPECT_DOUBLE_EQ(d->tol[1], c.cap) << c.first_finish << " " << c.iterations;
    EXPECT_EQ(d->tol[0], 1e-6);
    // Without the auto-tighten flag (cleared by a solve without sparsity
    // preference) nothing tightens.
    t.lp->simplex->no_preference = 1;
    progress_tighten_caps(&marker, t.env, t.lp);
    t.lp->simplex->no_preference = 0;
    progress_tighten_caps(&marker, t.env, t.lp);
    EXPECT_EQ(d->tol[1], 1e-6);
  }
}
