// Dual work record life cycle and limits, pricing-record set-up, the
// standard and weighted row choices, and the bias weights; the low-memory
// mark a pricing set-up short of memory leaves on the problem.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/failalloc.h"
#include "sxfixture.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/par.h"
#include "zelvo/simplex/bias.h"
#include "zelvo/simplex/dfprice.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dsprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/sdfprice.h"
#include "zelvo/simplex/sdsprice.h"
#include "zelvo/simplex/superbas.h"

using namespace sxtest;

namespace {

// m rows, n boxed or free columns; the dual work record is freed with it.
struct DualLp : Lp {
  using Lp::Lp;
};

DualLp boxed_lp(double ub, std::vector<double> obj = {1, 2, 3}) {
  return DualLp(2, 3, {1, 1, 0, 0, 1, 1}, "LL", {1, 1}, obj, {0, 0, 0}, {ub, ub, ub});
}

// Basic values and bounds per position.
void set_rows(Lp &t, const std::vector<double> &x, const std::vector<double> &l,
              const std::vector<double> &u) {
  SolutionRecord *s = t.lp->solution;
  for (size_t i = 0; i < x.size(); ++i) {
    solution_basicval(s)[i] = x[i];
    s->drow[3][i] = l[i];
    s->drow[4][i] = u[i];
  }
}

}  // namespace

TEST(DualWork, CreateResetAndReuse) {
  DualLp t = boxed_lp(1.0);
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  DualSimplexWork *w = t.lp->dual;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->recompute_request, kDualNotSet);
  EXPECT_EQ(w->tol_phase1, 1e-7);
  EXPECT_EQ(w->update_word, -1);
  EXPECT_EQ(w->col_heap.mode, 2);
  EXPECT_EQ(w->columns, t.N());
  EXPECT_GE(w->ratio->capacity, t.N());
  EXPECT_EQ(w->bias.n, 2);
  EXPECT_EQ(w->bias.weights[1], 1.0);
  EXPECT_EQ(w->cost[2], 3.0);
  EXPECT_EQ(w->cost[3], 0.0);
  EXPECT_EQ(w->perturb.shifting, 1);
  EXPECT_EQ(w->perturb.shift_limit, kRatioNoLimit);
  // A second solve reuses the record; marks are cleared only when rows
  // were marked; kept costs survive.
  w->row_marks[1] = 33;
  w->phase = 2;
  w->cost[0] = 7.5;
  w->keep_costs = 1;
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  EXPECT_EQ(t.lp->dual, w);
  EXPECT_EQ(w->row_marks[1], 33);
  EXPECT_EQ(w->phase, 0);
  EXPECT_EQ(w->cost[0], 7.5);
  w->rejected_count = 1;
  w->keep_costs = 0;
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  EXPECT_EQ(w->row_marks[1], 0);
  EXPECT_EQ(w->cost[0], 1.0);
  dualopt_free_work(t.env, t.lp);
  EXPECT_EQ(t.lp->dual, nullptr);
  dualopt_free_work(t.env, t.lp);  // no record: nothing
}

TEST(DualWork, ArtificialsAppendedDuringARunFitTheRecord) {
  // Equality rows have no slack column: a factorisation repair in the
  // middle of a run appends an artificial column per row, and the run's
  // cost vectors then cover them.
  DualLp t(2, 3, {1, 1, 0, 0, 1, 1}, "EE", {1, 1}, {1, 2, 3}, {0, 0, 0}, {1, 1, 1});
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  const int32_t before = t.N();
  for (int32_t i = 0; i < 2; ++i) {
    ASSERT_EQ(simputil_add_artificial(t.lp, i), before + i);
    t.stat()[before + i] = 1;
  }
  DualSimplexWork *w = t.lp->dual;
  price_set_cost_vector(t.lp, detmt_dummy_clock());
  EXPECT_EQ(w->dj_work[0], 1.0);
  EXPECT_EQ(w->dj_work[before + 1], kPriceNoCandidate);
  EXPECT_GE(w->ratio->capacity, t.N());
  // The next run makes the record for the new width.
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  EXPECT_EQ(t.lp->dual->columns, t.N());
}

TEST(DualWork, BoundFlippingLimit) {
  struct Case {
    double ub;
    int flip;
    std::vector<double> obj;
    int64_t limit;
  } cases[] = {
      {1.0, -1, {1, 2, 3}, 2},            // mostly boxed, varied objective: row count
      {1e20, -1, {1, 2, 3}, 0},           // at most half boxed
      {1.0, -1, {1, 0, 0}, 0},            // one objective nonzero: keeps 0
      {1.0, -1, {1, 2e9, 3}, 0},          // objective too large
      {1e20, 2, {1, 2, 3}, kRatioNoLimit},
      {1.0, 0, {1, 2, 3}, 0},
  };
  for (const Case &c : cases) {
    DualLp t = boxed_lp(c.ub, c.obj);
    ASSERT_EQ(zlvparams_set_int(t.env, 1051, c.flip), 0);
    ASSERT_EQ(zlvparams_set_int(t.env, ZLV_PARAM_ADVIND, 0), 0);
    ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
    EXPECT_EQ(t.lp->dual->ratio->longstep_limit, c.limit) << c.ub << " " << c.flip;
  }
}

// With ADVIND on, a basis or start values on the problem make the
// automatic setting act like the fixed ones: no long steps.
TEST(DualWork, BoundFlippingLimitWithAStart) {
  enum Start { kNone, kBasis, kValues, kDuals };
  struct Case {
    Start start;
    int64_t limit;
  } cases[] = {{kNone, 2}, {kBasis, 0}, {kValues, 0}, {kDuals, 0}};
  for (const Case &c : cases) {
    DualLp t = boxed_lp(1.0);
    ASSERT_EQ(zlvparams_set_int(t.env, ZLV_PARAM_ADVIND, 1), 0);
    const int cstat[3] = {0, 0, 0}, rstat[2] = {1, 1};
    const double x[3] = {0, 0, 0}, pi[2] = {0, 0};
    int st = 0;
    if (c.start == kBasis) st = ZLVcopybase(t.env, t.lp, cstat, rstat);
    if (c.start == kValues) st = ZLVcopystart(t.env, t.lp, nullptr, nullptr, x, nullptr, nullptr, nullptr);
    if (c.start == kDuals) st = ZLVcopystart(t.env, t.lp, nullptr, nullptr, nullptr, nullptr, nullptr, pi);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
    EXPECT_EQ(t.lp->dual->ratio->longstep_limit, c.limit) << int(c.start);
  }
}

TEST(DualWork, LimitsAndTolerances) {
  DualLp t = boxed_lp(1.0);
  ASSERT_EQ(zlvparams_set_dbl(t.env, ZLV_PARAM_EPOPT, 1e-5), 0);
  ASSERT_EQ(zlvparams_set_dbl(t.env, ZLV_PARAM_EPRHS, 2e-6), 0);
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  dualopt_setup_limits(t.env, t.lp, 4);
  const DualSimplexWork *w = t.lp->dual;
  EXPECT_EQ(w->pricing, 4);
  EXPECT_EQ(w->tol_primal, 2e-6);
  EXPECT_EQ(w->tol_dual, 1e-5);
  // The ratio tolerances are capped by the LP data's optimality tolerance.
  EXPECT_EQ(w->tol_ratio, t.lp->lpdata->tol[1] < 1e-5 ? t.lp->lpdata->tol[1] : 1e-5);
  EXPECT_EQ(t.lp->simplex->repair_passes, 0);  // 2 rows
  EXPECT_EQ(dualopt_setup_cleanup(t.env, t.lp, 7), 1257);
}

// Repair passes by row count (0 up to 9 rows, 1 below 100, 2 below 1,000,
// 3 below 10,000, else 4), cut to SINGLIM - 1 when SINGLIM is nonzero and
// no larger than that count.
TEST(DualWork, RepairPassesByRowsAndSingularityLimit) {
  const struct {
    int rows, singlim, passes;
  } cases[] = {{9, 10, 0},    {10, 10, 1},   {99, 10, 1},   {100, 10, 2},   {999, 10, 2},  {1000, 10, 3},
               {9999, 10, 3}, {10000, 10, 4}, {50000, 3, 2}, {50000, 0, 4}, {50000, 4, 3}, {50000, 5, 4},
               {50000, 1, 0}};
  for (const auto &c : cases) {
    DualLp t(c.rows, 1, std::vector<double>(size_t(c.rows), 1.0), std::string(size_t(c.rows), 'L').c_str(),
             std::vector<double>(size_t(c.rows), 1.0));
    ASSERT_EQ(zlvparams_set_int(t.env, ZLV_PARAM_SINGLIM, c.singlim), 0);
    ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
    dualopt_setup_limits(t.env, t.lp, 2);
    EXPECT_EQ(t.lp->simplex->repair_passes, c.passes) << c.rows << " rows, SINGLIM " << c.singlim;
  }
}

// Every allocation of a new record failing in turn: 1001, no record and
// nothing left allocated; the record is made once memory suffices.
TEST(DualWork, CreationShortOfMemoryLeavesNoRecord) {
  DualLp t = boxed_lp(1.0);
  Allocator *saved = t.env->allocator;
  int64_t k = 1;
  for (;; ++k) {
    zelvo_test::FailAllocator fa(k);
    t.env->allocator = fa.get();
    const int st = dualopt_init_work(t.env, t.lp);
    t.env->allocator = saved;
    if (fa.failures() == 0) {
      ASSERT_EQ(st, 0);
      ASSERT_NE(t.lp->dual, nullptr);
      // The record's blocks came from fa: freed while it is in place.
      t.env->allocator = fa.get();
      dualopt_free_work(t.env, t.lp);
      t.env->allocator = saved;
      EXPECT_EQ(fa.live(), 0);
      break;
    }
    EXPECT_EQ(st, 1001) << k;
    EXPECT_EQ(t.lp->dual, nullptr) << k;
    EXPECT_EQ(fa.live(), 0) << k;
  }
  EXPECT_GT(k, 10);
}

// The advanced-start flag: a basis record of any kind with ADVIND on.
TEST(DualWork, AdvancedStartFlag) {
  enum Start { kNone, kBasis, kValues };
  const struct {
    Start start;
    int advind, flag;
  } cases[] = {{kNone, 1, 0}, {kBasis, 1, 1}, {kValues, 1, 1}, {kBasis, 0, 0}};
  for (const auto &c : cases) {
    DualLp t = boxed_lp(1.0);
    ASSERT_EQ(zlvparams_set_int(t.env, ZLV_PARAM_ADVIND, c.advind), 0);
    const int cstat[3] = {0, 0, 0}, rstat[2] = {1, 1};
    const double x[3] = {0, 0, 0};
    if (c.start == kBasis) {
      ASSERT_EQ(ZLVcopybase(t.env, t.lp, cstat, rstat), 0);
    }
    if (c.start == kValues) {
      ASSERT_EQ(ZLVcopystart(t.env, t.lp, nullptr, nullptr, x, nullptr, nullptr, nullptr), 0);
    }
    ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
    dualopt_setup_limits(t.env, t.lp, 2);
    EXPECT_EQ(t.lp->dual->advanced, c.flag) << int(c.start) << " " << c.advind;
  }
}

// The devex flag at set-up: mode 5 sets it, modes 2 to 4 clear it, mode 0
// sets it for structure classes 2 and 6 and otherwise keeps what the
// reused record holds.
TEST(DualPricing, DevexFlagAtSetUp) {
  const struct {
    int32_t mode, structure, before, after;
  } cases[] = {{5, 0, 0, 1}, {2, 0, 1, 0}, {0, 2, 0, 1}, {0, 6, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 0}};
  for (const auto &c : cases) {
    DualLp t = boxed_lp(1.0);
    ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
    dualopt_setup_limits(t.env, t.lp, 2);
    ASSERT_EQ(sdsprice_setup(t.env, t.lp), 0);
    t.lp->dual->weighted->devex = c.before;
    t.lp->lpdata->structure_class = c.structure;
    dualopt_setup_limits(t.env, t.lp, c.mode);
    ASSERT_EQ(sdsprice_setup(t.env, t.lp), 0);
    EXPECT_EQ(t.lp->dual->weighted->devex, c.after) << c.mode << " " << c.structure << " " << c.before;
  }
}

TEST(DualPricing, ParallelUseNeedsTwoThreadsAndATeam) {
  sxtest::Lp t(1, 1, {1}, "L", {1});
  EXPECT_EQ(dprice_parallel_usable(nullptr, 4), 0);
  EXPECT_EQ(dprice_parallel_usable(t.env, 4), 0);  // no team around the environment
  struct Seen {
    int one = -1, two = -1;
  } seen;
  ParallelCall run{nullptr, 0, &seen};
  ParRunFn fn = [](ZLVENV *env, ParallelCall *c) -> int {
    Seen *s = static_cast<Seen *>(c->args);
    s->one = dprice_parallel_usable(env, 1);
    s->two = dprice_parallel_usable(env, 2);
    return 0;
  };
  ASSERT_EQ(par_run_parallel(t.env, &run, fn, 2, par_is_deterministic(t.env)), 0);
  EXPECT_EQ(seen.one, 0);
  EXPECT_NE(seen.two, 0);
}

TEST(DualPricing, SetUpBindsOneRecordAtATime) {
  DualLp t = boxed_lp(1.0);
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  DualSimplexWork *w = t.lp->dual;
  dualopt_setup_limits(t.env, t.lp, 1);
  ASSERT_EQ(sdfprice_setup(t.env, t.lp), 0);
  ASSERT_NE(w->standard, nullptr);
  EXPECT_EQ(w->rejected_list, w->standard->rejected);
  EXPECT_EQ(w->rejected_cap, 2);
  EXPECT_EQ(w->standard->stale, 1);
  w->pricing = 5;
  ASSERT_EQ(sdsprice_setup(t.env, t.lp), 0);
  EXPECT_EQ(w->standard, nullptr);
  ASSERT_NE(w->weighted, nullptr);
  EXPECT_EQ(w->rejected_list, w->weighted->rejected);
  EXPECT_EQ(w->weighted->norm[0], -1.0);
  EXPECT_EQ(w->weighted->devex, 1);
  EXPECT_EQ(w->weighted->tau_zero, 1);
  w->pricing = 2;
  ASSERT_EQ(sdsprice_setup(t.env, t.lp), 0);
  EXPECT_EQ(w->weighted->devex, 0);
  sdsprice_free(t.env, t.lp);
  EXPECT_EQ(w->rejected_list, nullptr);
  EXPECT_EQ(w->rejected_cap, 0);
  int32_t row = 0, col = 0;
  EXPECT_EQ(dprice_select_row(t.env, t.lp, &row, &col), 1257);  // no record for the mode
}

TEST(DualPricing, StandardChoice) {
  DualLp t(4, 1, {1, 1, 1, 1}, "LLLL", {1, 1, 1, 1});
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  DualSimplexWork *w = t.lp->dual;
  dualopt_setup_limits(t.env, t.lp, 1);
  ASSERT_EQ(sdfprice_setup(t.env, t.lp), 0);
  w->phase = 2;
  int32_t row = -5, col = -5;
  // Positions 1 and 3 tie at -2 (1 below its lower bound 0, 3 above 5);
  // position 2: bounds -1e20 and 5 at value 3 has key 0.
  set_rows(t, {0.5, -2, 3, 7}, {0, 0, -1e20, -1e20}, {1, 1, 5, 5});
  ASSERT_EQ(dprice_select_row(t.env, t.lp, &row, &col), 0);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, -1);
  EXPECT_EQ(w->standard->value[2], 0.0);
  EXPECT_EQ(w->standard->value[3], -2.0);
  // The best rejected: the next one.
  w->row_marks[1] = 33;
  ASSERT_EQ(dprice_select_row(t.env, t.lp, &row, &col), 0);
  EXPECT_EQ(row, 3);
  w->row_marks[3] = 33;
  ASSERT_EQ(dprice_select_row(t.env, t.lp, &row, &col), 0);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(col, -1);
  // A qualifying dual superbasic entry wins whatever the keys.
  w->row_marks[1] = w->row_marks[3] = 0;
  ASSERT_EQ(superbas_list_set(t.env, &t.lp->solution->dlist, 0, 1.0), 0);
  set_rows(t, {0.5, -2, 3, 7}, {0, 0, -1e20, -1e20}, {1, 1, 5, 5});
  dprice_invalidate(w);
  ASSERT_EQ(dprice_select_row(t.env, t.lp, &row, &col), 0);
  EXPECT_EQ(row, 0);
  superbas_list_free(t.env, &t.lp->solution->dlist);
}

TEST(DualPricing, WeightedChoice) {
  DualLp t(2, 1, {1, 1}, "LL", {1, 1});
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  DualSimplexWork *w = t.lp->dual;
  dualopt_setup_limits(t.env, t.lp, 2);
  ASSERT_EQ(sdsprice_setup(t.env, t.lp), 0);
  w->phase = 2;
  w->tol_primal = 1e-6;
  // Violations 2 and 1 (keys -4 and -1) with weights 4 and 0.5: the
  // second has the better ratio.
  set_rows(t, {-2, -1}, {0, 0}, {5, 5});
  w->weighted->norm[0] = 4.0;
  w->weighted->norm[1] = 0.5;
  int32_t row = -5, col = -5;
  ASSERT_EQ(dprice_select_row(t.env, t.lp, &row, &col), 0);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(w->weighted->value[0], -4.0);
  // A violation below the tolerance: its key -2.5e-13 is not below -1e-12.
  set_rows(t, {0, -5e-7}, {0, 0}, {5, 5});
  dprice_invalidate(w);
  ASSERT_EQ(dprice_select_row(t.env, t.lp, &row, &col), 0);
  EXPECT_EQ(row, -1);
  // Violations of 1e75 and more keep their unsquared value.
  set_rows(t, {-1e80, 0}, {0, 0}, {5, 5});
  dprice_invalidate(w);
  ASSERT_EQ(dprice_select_row(t.env, t.lp, &row, &col), 0);
  EXPECT_EQ(w->weighted->value[0], -1e80);
  EXPECT_EQ(row, 0);
  // The ratio winner's violation 5e-7 is below the tolerance; the fallback
  // ignores the weights, takes the violation 2e-6 and drops the heap.
  set_rows(t, {-5e-7, -2e-6}, {0, 0}, {5, 5});
  dprice_invalidate(w);
  w->weighted->norm[0] = 1e-4;
  w->weighted->norm[1] = 1e4;
  ASSERT_EQ(dprice_select_row(t.env, t.lp, &row, &col), 0);
  w->weighted->heap.fresh = 0;
  ASSERT_EQ(dprice_select_row(t.env, t.lp, &row, &col), 0);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, -1);
  EXPECT_EQ(w->weighted->heap.fresh, 1);
}

// Phase 1: a row of key -1 or below wins at once; a smaller one gives way
// to a boxed dual-infeasible column whose reduced cost is well beyond the
// column tolerance. A weighted winner that is too small for the tolerance
// still looks for a column, then falls back to the plain largest key.
TEST(DualPricing, PhaseOneColumnAlternative) {
  struct Case {
    int32_t mode;
    double t;
    std::vector<double> x, norm;
    int32_t flag;  // column 0 carries the upper box flag
    int32_t row, col;
  } cases[] = {
      {1, 1e-7, {0.5, 0}, {}, 1, -1, 0},
      {1, 1e-7, {2, 0}, {}, 1, 0, -1},
      {1, 1.0, {0.5, 0}, {}, 1, -1, -1},  // nothing below -1: no column either
      {2, 1e-7, {2, 0}, {1, 1}, 1, 0, -1},
      {2, 1.0, {0.8, 0}, {1, 1}, 1, -1, 0},
      {2, 1.0, {0.8, 1.5}, {0.01, 100}, 0, 1, -1},
  };
  for (const Case &c : cases) {
    DualLp t = boxed_lp(1.0);
    ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
    DualSimplexWork *w = t.lp->dual;
    dualopt_setup_limits(t.env, t.lp, c.mode);
    ASSERT_EQ(c.mode == 1 ? sdfprice_setup(t.env, t.lp) : sdsprice_setup(t.env, t.lp), 0);
    w->phase = 1;
    w->tol_phase1 = c.t;
    w->tol_ratio = 1e-9;
    w->box_upper[0] = c.flag;
    solution_redcost(t.lp->solution)[0] = -0.5;
    set_rows(t, c.x, {0, 0}, {5, 5});
    for (size_t i = 0; i < c.norm.size(); ++i) {
      w->weighted->norm[i] = c.norm[i];
    }
    dprice_invalidate(w);
    int32_t row = -5, col = -5;
    ASSERT_EQ(dprice_select_row(t.env, t.lp, &row, &col), 0);
    EXPECT_EQ(row, c.row) << c.mode << " " << c.t << " " << c.x[0];
    EXPECT_EQ(col, c.col) << c.mode << " " << c.t << " " << c.x[0];
  }
}

TEST(BiasWeights, ModesAndSaveRestore) {
  std::vector<char> block(size_t(bias_size(1000)), 0);
  BiasWeights w{};
  DetClock *clk = detmt_dummy_clock();
  bias_attach(&w, block.data(), 1000, 1000, 29999, 0, clk);
  EXPECT_EQ(w.mode, 3);
  bias_attach(&w, nullptr, 1000, 1000, 30000, 0, clk);
  EXPECT_EQ(w.mode, 0);
  EXPECT_EQ(w.offset, -1.0);
  bias_attach(&w, nullptr, 1000, 1000, 30000, 1, clk);
  EXPECT_EQ(w.mode, 4);
  // Trouble transitions.
  struct { int32_t from, to; } tr[] = {{1, 6}, {2, 7}, {4, 4}, {0, 5}, {3, 5}};
  for (auto c : tr) {
    w.mode = c.from;
    bias_trouble(&w);
    EXPECT_EQ(w.mode, c.to) << c.from;
  }
  // Save and restore give back weights and mode.
  w.mode = 1;
  for (int32_t k = 0; k < 1000; ++k) w.weights[k] = 0.5 + k;
  BiasWeights *saved = nullptr;
  ASSERT_EQ(bias_save(nullptr, &w, &saved), 0);
  EXPECT_EQ(w.mode, 4);
  EXPECT_EQ(w.weights[10], 1.0);
  bias_restore(nullptr, &w, &saved);
  EXPECT_EQ(saved, nullptr);
  EXPECT_EQ(w.mode, 1);
  EXPECT_EQ(w.weights[10], 10.5);
  EXPECT_EQ(bias_set_mode(&w, 3, clk), 1);
  EXPECT_EQ(w.weights[10], 1.0);
  EXPECT_EQ(bias_size(-1), -1);
}

TEST(DualNorms, RowNormsOfTheBasisInverse) {
  // Basis: column 0 = (2, 1) at position 0 and the slack of row 1 at
  // position 1. Row 0 of B^-1 = (1/2, 0) by the singleton shortcut (row 0
  // meets only column 0); row 1 = (-1/2, 1) needs a solve.
  DualLp t(2, 2, {2, 1, 1, 3}, "LL", {1, 1});
  int32_t *head = solution_head(t.lp->solution);
  head[0] = 0;
  head[1] = 3;
  t.stat()[0] = 1;
  t.stat()[2] = 0;
  t.stat()[3] = 1;
  double u = 0.01;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
  for (int32_t mode : {2, 3, 4}) {
    dualopt_setup_limits(t.env, t.lp, mode);
    ASSERT_EQ(sdsprice_setup(t.env, t.lp), 0);
    t.lp->dual->weighted->norms_valid = 0;
    int st = -1;
    sdsprice_init_norms(t.env, t.lp, &st, 0);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(t.lp->dual->weighted->norms_valid, 1);
    const double *nr = t.lp->dual->weighted->norm;
    if (mode == 4) {
      EXPECT_EQ(nr[0], 1.0);
      EXPECT_EQ(nr[1], 1.0);
    } else if (mode == 2) {
      EXPECT_DOUBLE_EQ(nr[0], 0.25);
      EXPECT_DOUBLE_EQ(nr[1], 1.25);
    } else {
      // Full space: ||rho||^2 + 1 + ||rho A_N||^2 over the nonbasic columns
      // 1 = (1, 3) and slack 2 (row 0).
      EXPECT_DOUBLE_EQ(nr[0], 0.25 + 1 + 0.25 + 0.25);
      EXPECT_DOUBLE_EQ(nr[1], 1.25 + 1 + (-0.5 + 3) * (-0.5 + 3) + 0.25);
    }
  }
}

// A basis whose every row meets one basic column takes its norms from the
// singleton shortcut without a solve; the scan of the basic columns is
// still charged: one tick per entry met, per position and per row.
TEST(DualNorms, TheSingletonShortcutChargesItsScan) {
  DualLp t(2, 2, {2, 0, 0, 4}, "LL", {1, 1});
  int32_t *head = solution_head(t.lp->solution);
  head[0] = 0;
  head[1] = 1;
  t.stat()[0] = 1;
  t.stat()[1] = 1;
  t.stat()[2] = 0;
  t.stat()[3] = 0;
  double u = 0.01;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
  dualopt_setup_limits(t.env, t.lp, 2);
  ASSERT_EQ(sdsprice_setup(t.env, t.lp), 0);
  t.lp->dual->weighted->norms_valid = 0;
  DetClock *clock = detmt_env_clock(t.env);
  const uint64_t before = detclock_read(clock);
  int st = -1;
  sdsprice_init_norms(t.env, t.lp, &st, 0);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(detclock_read(clock) - before, 2u + 2u + 2u);
  EXPECT_DOUBLE_EQ(t.lp->dual->weighted->norm[0], 0.25);
  EXPECT_DOUBLE_EQ(t.lp->dual->weighted->norm[1], 1.0 / 16);
}

namespace {

void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

// A basis of column 0 = (2, 1, 0) and the slacks of rows 1 and 2, with the
// row-wise copy and a weighted record in the given mode. Row 0 of B^-1 is
// (1/2, 0, 0), row 1 (-1/2, 1, 0) and row 2 (0, 0, 1).
void column_and_slacks(DualLp &t, int32_t mode, const std::vector<int32_t> &basic) {
  int32_t *head = solution_head(t.lp->solution);
  for (int32_t j = 0; j < t.N(); ++j) t.stat()[j] = 0;
  for (size_t i = 0; i < basic.size(); ++i) {
    head[i] = basic[i];
    t.stat()[basic[i]] = 1;
  }
  double u = 0.01;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
  dualopt_setup_limits(t.env, t.lp, mode);
  ASSERT_EQ(sdsprice_setup(t.env, t.lp), 0);
  t.lp->dual->weighted->norms_valid = 0;
}

}  // namespace

TEST(DualNorms, StoredNormsServeTheirBasicVariablesOnce) {
  DualLp t(3, 3, {2, 1, 0, 1, 3, 1, 0, 1, 4}, "LLL", {1, 1, 1});
  column_and_slacks(t, 2, {0, 4, 5});
  // Norms stored for column 0, the slack of row 2 and the nonbasic column
  // 1 (dropped); none for the slack of row 1 (computed), and indices out of
  // range (ignored).
  double dn[5] = {7.0, 9.0, 5.0, 3.0, 3.0};
  int32_t idx[5] = {0, -3, 1, 3, -4};
  BasisRecord b{};
  b.dnorm = dn;
  b.rowint = idx;
  b.last_word = 5;
  ASSERT_EQ(t.lp->basis, nullptr);
  t.lp->basis = &b;
  DualWeightedPricing *rec = t.lp->dual->weighted;
  int st = -1;
  sdsprice_init_norms(t.env, t.lp, &st, 1);
  EXPECT_EQ(st, -1);  // a reuse leaves the status as it was
  EXPECT_EQ(rec->norms_valid, 1);
  EXPECT_EQ(rec->norm[0], 7.0);
  EXPECT_DOUBLE_EQ(rec->norm[1], 1.25);
  EXPECT_EQ(rec->norm[2], 9.0);
  // Without the reuse flag the stored norms are ignored.
  rec->norms_valid = 0;
  sdsprice_init_norms(t.env, t.lp, &st, 0);
  EXPECT_EQ(st, 0);
  EXPECT_DOUBLE_EQ(rec->norm[0], 0.25);
  EXPECT_DOUBLE_EQ(rec->norm[1], 1.25);
  EXPECT_DOUBLE_EQ(rec->norm[2], 1.0);
  // Discarding drops the live norms' validity; a fixed form refuses.
  t.lp->basis = nullptr;
  t.lp->probtype = 3;
  EXPECT_EQ(price_killdnorms(t.env, t.lp), 1023);
  EXPECT_EQ(rec->norms_valid, 1);
  t.lp->probtype = 0;
  EXPECT_EQ(price_killdnorms(t.env, t.lp), 0);
  EXPECT_EQ(rec->norms_valid, 0);
}

TEST(DualNorms, RefreshRecomputesEveryRowBelowTheFloor) {
  DualLp t(3, 3, {2, 1, 0, 1, 3, 1, 0, 1, 4}, "LLL", {1, 1, 1});
  column_and_slacks(t, 2, {0, 4, 5});
  DualWeightedPricing *rec = t.lp->dual->weighted;
  int st = -1;
  sdsprice_init_norms(t.env, t.lp, &st, 0);
  ASSERT_EQ(st, 0);
  // Row 2 listed (reset to 0 in mode 2), row 0 below 1e-10 unlisted; both
  // come back as the row norms, the out-of-range entry is passed over.
  rec->norm[0] = 1e-12;
  rec->norm[2] = 5.0;
  const int32_t rows[2] = {2, 7};
  sdsprice_refresh_norms(t.env, t.lp, 2, rows);
  EXPECT_DOUBLE_EQ(rec->norm[0], 0.25);
  EXPECT_DOUBLE_EQ(rec->norm[1], 1.25);
  EXPECT_DOUBLE_EQ(rec->norm[2], 1.0);
  // Invalid norms are left alone.
  rec->norms_valid = 0;
  rec->norm[2] = 5.0;
  sdsprice_refresh_norms(t.env, t.lp, 1, rows);
  EXPECT_EQ(rec->norm[2], 5.0);
}

TEST(DualNorms, SlackBasesUnitModesAndAMissingFactor) {
  DualLp t(3, 3, {2, 1, 0, 1, 3, 1, 0, 1, 4}, "LLL", {1, 1, 1});
  // Slack basis in mode 3: each row's squares over the nonbasic columns
  // plus 2; in mode 2 unit norms without a solve or a message.
  column_and_slacks(t, 3, {3, 4, 5});
  ASSERT_EQ(zlvparams_set_int(t.env, ZLV_PARAM_SIMDISPLAY, 1), 0);
  std::string out;
  ASSERT_EQ(message_addfuncdest(t.env, env_results_channel(t.env), &out, collect), 0);
  int st = -1;
  sdsprice_init_norms(t.env, t.lp, &st, 0);
  EXPECT_EQ(st, 0);
  const double *nr = t.lp->dual->weighted->norm;
  EXPECT_EQ(nr[0], 4.0 + 1.0 + 2.0);
  EXPECT_EQ(nr[1], 1.0 + 9.0 + 1.0 + 2.0);
  EXPECT_EQ(nr[2], 1.0 + 16.0 + 2.0);
  dualopt_setup_limits(t.env, t.lp, 2);
  ASSERT_EQ(sdsprice_setup(t.env, t.lp), 0);
  t.lp->dual->weighted->norms_valid = 0;
  sdsprice_init_norms(t.env, t.lp, &st, 0);
  nr = t.lp->dual->weighted->norm;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(nr[i], 1.0) << i;
  EXPECT_EQ(out, "");
  message_delfuncdest(t.env, env_results_channel(t.env), &out, collect);
  // Modes 1 and 6 compute nothing, yet report 0 and mark the norms valid.
  for (int32_t mode : {1, 6}) {
    dualopt_setup_limits(t.env, t.lp, mode);
    ASSERT_EQ(sdsprice_setup(t.env, t.lp), 0);
    DualWeightedPricing *rec = t.lp->dual->weighted;
    rec->norms_valid = 0;
    st = -1;
    sdsprice_init_norms(t.env, t.lp, &st, 0);
    EXPECT_EQ(st, 0) << mode;
    EXPECT_EQ(rec->norms_valid, 1) << mode;
  }
  // Without a valid factor nothing is solved: 1258 and the norms invalid.
  dualopt_setup_limits(t.env, t.lp, 2);
  ASSERT_EQ(sdsprice_setup(t.env, t.lp), 0);
  t.lp->dual->weighted->norms_valid = 0;
  t.lp->factor->valid = 0;
  st = -1;
  sdsprice_init_norms(t.env, t.lp, &st, 0);
  EXPECT_EQ(st, 1258);
  EXPECT_EQ(t.lp->dual->weighted->norms_valid, 0);
  t.lp->factor->valid = 1;
}

TEST(DualNorms, SteepestEdgeUpdateMatchesRecomputedNorms) {
  // After a pivot, the updated weights equal the row norms of the new
  // basis inverse.
  DualLp t(3, 3, {2, 1, 0, 1, 3, 1, 0, 1, 4}, "LLL", {1, 1, 1});
  int32_t *head = solution_head(t.lp->solution);
  head[0] = 0;
  head[1] = 4;
  head[2] = 5;
  for (int32_t j = 0; j < t.N(); ++j) t.stat()[j] = 0;
  t.stat()[0] = t.stat()[4] = t.stat()[5] = 1;
  double u = 0.01;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
  dualopt_setup_limits(t.env, t.lp, 2);
  ASSERT_EQ(sdsprice_setup(t.env, t.lp), 0);
  DualWeightedPricing *rec = t.lp->dual->weighted;
  int st = -1;
  sdsprice_init_norms(t.env, t.lp, &st, 0);
  ASSERT_EQ(st, 0);
  // Column 1 enters at position 1 (the slack of row 1 leaves).
  const int32_t r = 1, q = 1;
  DetClock *clk = detmt_dummy_clock();
  SparseVec *rho = &t.lp->dual->rho;
  solve_btran_unit<double, int32_t>(lu_as<double, int32_t>(t.lp->factor), rho, r, clk);
  DVec alpha(t.env, 3);
  dsprice_solve_columns(rec, &alpha.v, t.lp, q, rho, nullptr, clk);
  dsprice_update_weights(rec, q, &alpha.v, r, rho, nullptr, t.lp, clk);
  const std::vector<double> updated(rec->norm, rec->norm + 3);
  // Recompute from scratch on the new basis.
  head[1] = 1;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  rec->norms_valid = 0;
  sdsprice_init_norms(t.env, t.lp, &st, 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(updated[size_t(i)], rec->norm[i], 1e-12) << i;
}

// Full-row steepest edge: after a pivot the weights equal the full-space
// norms recomputed on the new basis, whichever way the update vector's
// right-hand side is built (by the pivot row's columns with the gathered
// paired solve, or by the row-wise copy with the dense one) and whether
// the solve step or the update itself computes it. With alpha listing at
// least half the positions, every position's weight below 1 is floored,
// listed or not.
TEST(DualNorms, FullRowUpdateMatchesRecomputedNormsInEveryForm) {
  enum Form { kRule, kColumnsForced, kRowsForced, kInUpdate };
  struct Case {
    bool dense_row;  // pivot row with more nonzeros than 0.75 of the columns
    Form form;
    bool weak = false;  // position 0 (not in alpha's list) starts at weight 0.5
  };
  const Case cases[] = {{false, kRule},    {true, kRule},          {false, kInUpdate},  {true, kInUpdate},
                        {true, kColumnsForced}, {false, kRowsForced}, {false, kRule, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "dense " << c.dense_row << " form " << int(c.form));
    // 3 x 6; row 1 meets every column in the dense case, two in the sparse one.
    const std::vector<double> a =
        c.dense_row ? std::vector<double>{2, 0, 1, 0, 0, 1, 1, 3, 1, 2, 1, 1, 1, 1, 4, 0, 1, 0}
                    : std::vector<double>{2, 0, 1, 0, 0, 1, 1, 3, 0, 0, 0, 0, 1, 1, 4, 1, 1, 0};
    DualLp t(3, 6, a, "LLL", {1, 1, 1});
    int32_t *head = solution_head(t.lp->solution);
    head[0] = 0;
    head[1] = 7;
    head[2] = 8;
    for (int32_t j = 0; j < t.N(); ++j) t.stat()[j] = 0;
    t.stat()[0] = t.stat()[7] = t.stat()[8] = 1;
    double u = 0.01;
    ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
    ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
    ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
    dualopt_setup_limits(t.env, t.lp, 3);
    ASSERT_EQ(sdsprice_setup(t.env, t.lp), 0);
    DualWeightedPricing *rec = t.lp->dual->weighted;
    ASSERT_EQ(rec->mode, 3);
    int st = -1;
    sdsprice_init_norms(t.env, t.lp, &st, 0);
    ASSERT_EQ(st, 0);
    // Column 1 enters at position 1, where the slack of row 1 leaves.
    const int32_t r = 1, q = 1;
    t.lp->simplex->last_leave_col = head[r];
    DetClock *clk = detmt_dummy_clock();
    SparseVec *rho = &t.lp->dual->rho;
    solve_btran_unit<double, int32_t>(lu_as<double, int32_t>(t.lp->factor), rho, r, clk);
    DVec row(t.env, t.N());
    price_row_times_matrix(&row.v, rho, t.lp->rowwise, t.stat(), nullptr, clk);
    ASSERT_EQ(4 * row.v.nnz > 3 * 6, c.dense_row);
    DVec alpha(t.env, 3);
    if (c.weak) rec->norm[0] = 0.5;
    if (c.form == kInUpdate) {
      SparseVec aq;
      sparse_get_column(t.lp, q, &aq);
      solve_ftran_spike<double, int32_t>(lu_as<double, int32_t>(t.lp->factor), &alpha.v, &aq, clk);
      ASSERT_EQ(rec->tau_zero, 1);
      dsprice_update_weights(rec, q, &alpha.v, r, rho, &row.v, t.lp, clk);
    } else {
      if (c.form == kColumnsForced) t.lp->rowwise->valid = 0;
      if (c.form == kRowsForced) row.v.nnz = -1;
      dsprice_solve_columns(rec, &alpha.v, t.lp, q, rho, &row.v, clk);
      t.lp->rowwise->valid = 1;
      EXPECT_EQ(rec->tau_zero, 0);
      dsprice_update_weights(rec, q, &alpha.v, r, rho, &row.v, t.lp, clk);
    }
    EXPECT_EQ(rec->tau_zero, 1);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(rec->tau[i], 0.0) << i;
    const std::vector<double> updated(rec->norm, rec->norm + 3);
    // Recompute from scratch on the new basis.
    head[1] = q;
    t.stat()[q] = 1;
    t.stat()[7] = 0;
    price_rowcopy_invalidate(t.env, t.lp);
    ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
    ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
    rec->norms_valid = 0;
    sdsprice_init_norms(t.env, t.lp, &st, 0);
    if (c.weak) {
      ASSERT_EQ(alpha.v.nnz, 2);
      EXPECT_EQ(alpha.v.values[0], 0.0);
      EXPECT_EQ(updated[0], 1.0);
    }
    for (int i = c.weak ? 1 : 0; i < 3; ++i)
      EXPECT_NEAR(updated[size_t(i)], rec->norm[i], 1e-12 * rec->norm[i]) << i;
  }
}

TEST(DualNorms, SwitchFromStandardToSteepestEdge) {
  DualLp t = boxed_lp(1.0);
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  dualopt_setup_limits(t.env, t.lp, 6);
  ASSERT_EQ(sdfprice_setup(t.env, t.lp), 0);
  dsprice_switch_to_steepest(t.env, t.lp);
  DualSimplexWork *w = t.lp->dual;
  EXPECT_EQ(w->pricing, 4);
  EXPECT_EQ(w->standard, nullptr);
  ASSERT_NE(w->weighted, nullptr);
  EXPECT_EQ(w->weighted->norms_valid, 1);
  EXPECT_EQ(w->weighted->norm[1], 1.0);
  EXPECT_EQ(w->rejected_list, w->weighted->rejected);
  EXPECT_EQ(w->recompute_request, kDualNotSet);
}

// A pricing rule whose work arrays cannot be allocated marks the problem
// short of memory, in the dual and the primal simplex and in the dual
// switch to steepest edge (which falls back to standard pricing); the
// switch's first set-up, which gets its memory, leaves the mark alone, and
// copies of a marked problem carry the mark.
TEST(PricingMemory, AShortSetUpMarksTheProblemAndItsCopies) {
  enum Kind { kDual, kPrimal, kSwitch };
  const struct {
    const char *name;
    Kind kind;
    int32_t mode;
    int (*setup)(ZLVENV *, ZLVLP *);
  } cases[] = {{"dual standard", kDual, 1, sdfprice_setup},    {"dual steepest edge", kDual, 2, sdsprice_setup},
               {"dual switch", kSwitch, 6, nullptr},           {"primal partial", kPrimal, 0, sppprice_setup},
               {"primal full", kPrimal, 0, spfprice_setup},    {"primal devex", kPrimal, 0, spdprice_setup},
               {"primal steepest edge", kPrimal, 0, spsprice_setup}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DualLp t = boxed_lp(1.0);
    if (c.kind == kPrimal) {
      ASSERT_EQ(poptutil_init_work(t.env, t.lp), 0);
    } else {
      ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
      dualopt_setup_limits(t.env, t.lp, c.mode);
    }
    if (c.kind == kSwitch) {
      ASSERT_EQ(sdfprice_setup(t.env, t.lp), 0);
    }
    EXPECT_EQ(t.lp->low_memory_mark, 0);
    zelvo_test::FailAllocator none(1, true);
    Allocator *saved = t.env->allocator;
    t.env->allocator = none.get();
    int st = 1001;
    if (c.kind == kSwitch) dsprice_switch_to_steepest(t.env, t.lp);
    else st = c.setup(t.env, t.lp);
    t.env->allocator = saved;
    EXPECT_EQ(st, 1001);
    EXPECT_GT(none.failures(), 0);
    EXPECT_EQ(t.lp->low_memory_mark, 1);
    if (c.kind == kSwitch) {
      EXPECT_EQ(t.lp->dual->pricing, 1);
    }
    if (c.kind == kPrimal) poptutil_free_work(t.env, t.lp);
    int cs = 0;
    ZLVLP *copy = load_cloneprob(t.env, t.lp, &cs);
    ASSERT_NE(copy, nullptr) << cs;
    EXPECT_EQ(copy->low_memory_mark, 1);
    ZLVfreeprob(t.env, &copy);
  }
}
