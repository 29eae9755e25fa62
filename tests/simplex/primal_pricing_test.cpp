// Primal work record and pricing: limits from the parameters, reuse of the
// record, the pricing set-ups and their candidate list, the exact reduced
// cost, the devex, steepest-edge and full choices with free columns, the
// devex weight update, partial pricing, the verifying dispatcher, and the
// updates of duals and reduced costs after a pivot or a bound flip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/failalloc.h"
#include "sxfixture.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/message.h"
#include "zelvo/simplex/baseupd.h"
#include "zelvo/simplex/bias.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/primopt.h"

using namespace sxtest;

namespace {

// The problem's release does not reach the primal work record yet.
struct PLp : Lp {
  using Lp::Lp;
  ~PLp() { poptutil_free_work(env, lp); }
  double *d() const { return solution_redcost(lp->solution); }
};

// Three rows, four structural columns, three slacks (basic).
PLp small() {
  return PLp(3, 4, {1, 2, 0, 1, 0, 1, 1, 0, 1, 0, 0, 3}, "LLL", {4, 4, 4});
}

}  // namespace

TEST(PrimalWork, ListLengthBySize) {
  const struct {
    int32_t m, len;
  } cases[] = {{0, 5}, {99, 5}, {100, 10}, {499, 10}, {500, 15}, {999, 15}, {1000, 20},
               {4999, 20}, {5000, 25}, {9999, 25}, {10000, 30}, {99999, 30}, {100000, 35}};
  for (auto c : cases) EXPECT_EQ(primopt_list_length(c.m), c.len) << c.m;
}

TEST(PrimalWork, LimitsFromParameters) {
  // 5000 rows: singularity level 3, or SINGLIM - 1 when SINGLIM is not above it.
  std::vector<double> dense(5000, 1.0);
  std::vector<double> rhs(5000, 1.0);
  std::string sense(5000, 'L');
  PLp t(5000, 1, dense, sense.c_str(), rhs, {1.0}, {0.0}, {10.0}, -1);
  ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_SINGLIM, 3), 0);
  ASSERT_EQ(ZLVsetdblparam(t.env, ZLV_PARAM_OBJULIM, 100.0), 0);
  ASSERT_EQ(poptutil_init_work(t.env, t.lp), 0);
  primopt_setup_limits(t.env, t.lp, 2);
  EXPECT_EQ(t.lp->simplex->repair_passes, 2);
  EXPECT_EQ(t.lp->primal->obj_limit, -100.0);  // maximisation
  EXPECT_EQ(t.lp->primal->list_length, 25);
  EXPECT_EQ(t.lp->primal->pricing_mode, 2);
  EXPECT_EQ(t.lp->primal->phase_tol, 1e-6);
  ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_SINGLIM, 0), 0);
  primopt_setup_limits(t.env, t.lp, 0);
  EXPECT_EQ(t.lp->simplex->repair_passes, 3);
}

TEST(PrimalWork, SecondRunReusesTheRecord) {
  PLp t = small();
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 1), 0);
  PrimalSimplexWork *w = t.lp->primal;
  ASSERT_NE(w->devex_pricing, nullptr);
  EXPECT_EQ(w->candidate_list, w->devex_pricing->list);
  EXPECT_EQ(w->candidate_count, 5);
  EXPECT_EQ(w->lower[1], 0.0);
  EXPECT_EQ(w->upper[1], 10.0);
  double *lower = w->lower;
  w->row_samples = 7;
  w->phase = 2;
  ASSERT_EQ(poptutil_init_work(t.env, t.lp), 0);
  EXPECT_EQ(t.lp->primal, w);
  EXPECT_EQ(w->lower, lower);
  EXPECT_EQ(w->devex_pricing, nullptr);
  EXPECT_EQ(w->candidate_list, nullptr);
  EXPECT_EQ(w->row_samples, 0);
  EXPECT_EQ(w->phase, 0);
  EXPECT_EQ(w->phase1_opt_tol, 1e-7);
  // One pricing record at a time.
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 4), 0);
  EXPECT_NE(w->full_pricing, nullptr);
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 3), 0);
  EXPECT_EQ(w->full_pricing, nullptr);
  ASSERT_NE(w->steepest_pricing, nullptr);
  ASSERT_NE(w->steepest_pricing->ref, nullptr);
  EXPECT_EQ(w->steepest_pricing->ref[0], 1);  // nonbasic structural
  EXPECT_EQ(w->steepest_pricing->ref[t.S()], 0);  // basic slack
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, -1), 0);
  EXPECT_EQ(w->steepest_pricing, nullptr);
  EXPECT_NE(w->partial_pricing, nullptr);
  EXPECT_EQ(primopt_setup_cleanup(t.env, t.lp, 5), 1257);
  EXPECT_EQ(primopt_setup_cleanup(t.env, t.lp, -2), 1257);
}

TEST(PrimalWork, ResetAfterPartialPricingInvalidatesTheColumnMarks) {
  // Partial pricing leaves its listings in the simplex work's marks; the
  // other pricing records leave the marks valid.
  for (int32_t mode : {-1, 0, 1, 4}) {
    PLp t = small();
    ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, mode), 0) << mode;
    ASSERT_NE(t.lp->simplex, nullptr);
    t.lp->simplex->valid = 1;
    ASSERT_EQ(poptutil_init_work(t.env, t.lp), 0) << mode;
    EXPECT_EQ(t.lp->simplex->valid, mode <= 0 ? 0 : 1) << mode;
  }
}

TEST(PrimalWork, AllocationFailuresReturn1001AndLeaveNoRecord) {
  PLp t = small();
  Allocator *saved = t.env->allocator;
  const int64_t runs = zelvo_test::failalloc_sweep([&](Allocator *a) {
    t.env->allocator = a;
    const int st = poptutil_init_work(t.env, t.lp);
    if (st != 0) {
      EXPECT_EQ(t.lp->primal, nullptr);
    }
    poptutil_free_work(t.env, t.lp);
    t.env->allocator = saved;
    return st;
  });
  EXPECT_GE(runs, 6);  // record, three copies, scratch vectors, ratio test
}

TEST(PrimalWork, ArtificialsAppendedDuringARunFitTheRecord) {
  // Equality rows have no slack column: a factorisation repair in the
  // middle of a run appends an artificial column per row, and the pricing
  // records then key every column there is.
  for (int32_t mode : {-1, 1, 2, 3, 4}) {
    PLp t(2, 3, {1, 1, 0, 0, 1, 1}, "EE", {1, 1});
    ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, mode), 0) << mode;
    PrimalSimplexWork *w = t.lp->primal;
    const int32_t before = t.N();
    for (int32_t i = 0; i < 2; ++i) {
      ASSERT_EQ(simputil_add_artificial(t.lp, i), before + i) << mode;
      t.stat()[before + i] = 0;  // left the basis again
    }
    const int32_t N = t.N();
    double *d = t.d();
    for (int32_t j = 0; j < N; ++j) d[j] = -1.0;
    int32_t all[8];
    for (int32_t j = 0; j < N; ++j) all[j] = j;
    EXPECT_GE(w->room, N) << mode;
    for (int32_t k = before; k < N; ++k) EXPECT_EQ(w->column_weights.weights[k], 1.0) << mode;
    if (mode == -1) {
      EXPECT_GE(w->partial_pricing->room, N);
      EXPECT_EQ(w->partial_pricing->cost[N - 1], 0.0);
    } else if (mode == 1) {
      ASSERT_GE(w->devex_pricing->room, N);
      w->devex_pricing->stale = 0;
      pdprice_update_keys(t.env, w->devex_pricing, t.lp, N, all);
      EXPECT_EQ(w->devex_pricing->key[N - 1], kPriceNoCandidate);
    } else if (mode == 4) {
      EXPECT_GE(w->full_pricing->room, N);
    } else {
      PrimalEdgePricing *r = w->steepest_pricing;
      ASSERT_GE(r->room, N);
      psprice_mark_stale(r);
      int32_t col = -2;
      psprice_select_col(t.env, r, t.lp, t.lp->simplex->icol, &col, 1e-6);
      EXPECT_EQ(r->key[N - 1], kPriceNoCandidate) << mode;
      EXPECT_GE(col, 0) << mode;
      EXPECT_LT(col, before) << mode;
    }
    // The next run makes the record for the new width.
    ASSERT_EQ(poptutil_init_work(t.env, t.lp), 0) << mode;
    EXPECT_EQ(t.lp->primal->columns, N) << mode;
    EXPECT_EQ(t.lp->primal->column_weights.n, N) << mode;
  }
}

TEST(PrimalPricing, PartialTarget) {
  const struct {
    int32_t w, m, N, p, a;
  } cases[] = {
      {1000, 10, 1010, 0, 10},  // 20 m <= w
      {1000, 100, 1100, 0, 20}, // 20 m > w
      {50, 5, 55, 0, 5},
      {250000, 1000, 251000, 0, 60},
      {250000, 20000, 270000, 0, 60},
      {10, 5, 15, 1000, 15},    // cut to the column count
      {10, 5, 15, -3, 5},
  };
  for (auto c : cases) EXPECT_EQ(sppprice_target(c.w, c.m, c.N, c.p), c.a) << c.w << " " << c.m;
}

TEST(PrimalPricing, ExactReducedCostSigns) {
  PLp t = small();
  double y[3] = {1.0, 0.5, -2.0};
  double v = 0.0;
  // Column 0: cost 1 - (1 * 1 + 1 * -2) = 2; at its upper bound -2.
  spdprice_reduced_cost(t.lp, 0, &v, y, detmt_dummy_clock());
  EXPECT_DOUBLE_EQ(v, 2.0);
  t.stat()[0] = 2;
  spdprice_reduced_cost(t.lp, 0, &v, y, detmt_dummy_clock());
  EXPECT_DOUBLE_EQ(v, -2.0);
  // Slack of row 2: -(+1) * y[2].
  spdprice_reduced_cost(t.lp, t.S() + 2, &v, y, detmt_dummy_clock());
  EXPECT_DOUBLE_EQ(v, 2.0);
  // Phase 1 drops the objective.
  ASSERT_EQ(poptutil_init_work(t.env, t.lp), 0);
  t.lp->primal->phase = 1;
  t.stat()[0] = 0;
  spdprice_reduced_cost(t.lp, 0, &v, y, detmt_dummy_clock());
  EXPECT_DOUBLE_EQ(v, 1.0);
  // Out-of-range columns answer 0.
  v = 5.0;
  spdprice_reduced_cost(t.lp, t.N(), &v, y, detmt_dummy_clock());
  EXPECT_EQ(v, 0.0);
}

TEST(PrimalPricing, FreeColumnsFirstInEveryWeightedRule) {
  for (int32_t mode : {1, 2, 4}) {
    PLp t = small();
    t.stat()[0] = 3;  // free column, listed at set-up
    ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, mode), 0);
    double *d = t.d();
    for (int32_t j = t.S(); j < t.N(); ++j) d[j] = 1e37;
    auto choose = [&](double t_opt) {
      int32_t col = -2;
      PrimalSimplexWork *w = t.lp->primal;
      int32_t *marks = t.lp->simplex->icol;
      if (mode == 1) pdprice_select_col(t.env, w->devex_pricing, t.lp, marks, &col, t_opt);
      if (mode == 2) {
        psprice_mark_stale(w->steepest_pricing);
        psprice_select_col(t.env, w->steepest_pricing, t.lp, marks, &col, t_opt);
      }
      if (mode == 4) {
        pfprice_invalidate(w->full_pricing);
        pfprice_select_col(t.env, w->full_pricing, t.lp, marks, &col, t_opt);
      }
      if (mode == 1) w->devex_pricing->stale = 1;
      return col;
    };
    // |d| above 1e-5 on the free column beats a heap candidate of -100.
    d[0] = -2e-5, d[1] = -100.0, d[2] = 1.0, d[3] = 1.0;
    EXPECT_EQ(choose(1e-6), 0) << mode;
    // A small free value is taken only when the heap offers nothing below -t.
    d[0] = 5e-6, d[1] = -1e-7;
    EXPECT_EQ(choose(1e-6), 0) << mode;
    d[1] = -1.0;
    EXPECT_EQ(choose(1e-6), 1) << mode;
    // Nothing qualifies: the heap's non-improving proposal (or -1).
    d[0] = 5e-7, d[1] = 1.0;
    EXPECT_EQ(choose(1e-6), -1) << mode;
    // A listed column that became basic leaves the free list.
    t.stat()[0] = 1;
    d[0] = 1e37;
    choose(1e-6);
    const int32_t count = mode == 1   ? t.lp->primal->devex_pricing->free_count
                          : mode == 2 ? t.lp->primal->steepest_pricing->free_count
                                      : t.lp->primal->full_pricing->free_count;
    EXPECT_EQ(count, 0) << mode;
  }
}

TEST(PrimalPricing, DevexWeightUpdate) {
  PLp t = small();
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 1), 0);
  PrimalDevexPricing *rec = t.lp->primal->devex_pricing;
  for (int32_t j = 0; j < t.N(); ++j) t.d()[j] = -1.0;
  DVec alpha(t.env, 3), row(t.env, t.N());
  DenseIndexedVec *rowp = &row.v;
  sparse_dvec_set(&alpha.v, 0, 0.5);  // norm 0.5, pivot 0.5: e = 1
  sparse_dvec_set(&row.v, 2, 4.0);
  // Entering weight 3.5 > 3: the framework restarts.
  rec->weight[1] = 3.5;
  rec->weight[2] = 1.0;
  rec->stale = 0;
  pdprice_update_weights(t.env, rec, t.lp, 0, t.S(), 1, &alpha.v, nullptr, &rowp);
  EXPECT_EQ(rec->weight[1], 1.0);
  EXPECT_EQ(rec->weight[2], 1.0);
  EXPECT_EQ(rec->stale, 1);
  // 2.9 keeps it: the pivot-row column grows to 4, the leaving one gets 1.
  rec->weight[1] = 2.9;
  pdprice_update_weights(t.env, rec, t.lp, 0, t.S(), 1, &alpha.v, nullptr, &rowp);
  EXPECT_EQ(rec->weight[1], 2.9);
  EXPECT_EQ(rec->weight[2], 4.0);
  EXPECT_EQ(rec->key[2], -0.25);
  EXPECT_EQ(rec->weight[t.S()], 1.0);
  // A pivot of 1e-12 counts as 1e-10.
  DVec tiny(t.env, 3);
  sparse_dvec_set(&tiny.v, 0, 1e-12);
  sparse_dvec_set(&tiny.v, 1, 0.5);
  rec->weight[1] = 1.0;
  pdprice_update_weights(t.env, rec, t.lp, 0, t.S(), 1, &tiny.v, nullptr, &rowp);
  EXPECT_NEAR(rec->weight[t.S()], 0.5 / 1e-10, 1.0);
  EXPECT_NEAR(rec->weight[2], 4.0 * 0.5 / 1e-10, 4.0);
}

TEST(PrimalPricing, PartialScansSectionsAndPrefersFreeColumns) {
  // Costs 1 at the lower bound with zero duals: nothing is attractive.
  PLp t = small();
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, -1), 0);
  PrimalPartialPricing *rec = t.lp->primal->partial_pricing;
  int32_t *marks = t.lp->simplex->icol;
  int32_t col = -2;
  const int32_t limit = rec->limit;
  ppprice_select_col(rec, t.lp, marks, &col, detmt_dummy_clock(), 1e-6);
  EXPECT_EQ(col, -1);
  EXPECT_EQ(rec->limit, limit - 1);
  // Column 1 attractive at its lower bound, column 3 free with |d| > 1e-5.
  rec->cost[1] = -5.0;
  rec->cost[3] = 1.0;
  t.stat()[3] = 3;
  ppprice_mark_stale(rec);
  ppprice_select_col(rec, t.lp, marks, &col, detmt_dummy_clock(), 1e-6);
  EXPECT_EQ(col, 3);
  EXPECT_EQ(marks[3], 1);
  EXPECT_EQ(marks[1], 1);
  // The free column becomes basic: the re-priced list drops it.
  t.stat()[3] = 1;
  ppprice_mark_stale(rec);
  ppprice_select_col(rec, t.lp, marks, &col, detmt_dummy_clock(), 1e-6);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(ppprice_chosen_value(rec), -5.0);
  EXPECT_EQ(marks[3], 0);
}

// The limit drops whenever a call scans every section, also when the last
// section is the one that fills the list; a scan stopped earlier keeps it.
TEST(PrimalPricing, PartialLimitDropsWhenEverySectionWasScanned) {
  const struct {
    double cost[8];  // even columns form section 0, odd ones section 1
    int32_t limit, section;
  } cases[] = {
      {{-1, -1, -1, -1, -1, -1, -1, -1}, 3, 1},  // section 0 fills the list
      {{-1, -1, -1, -1, 1, -1, 1, -1}, 2, 0},    // only the last section does
      {{1, 1, 1, 1, 1, 1, 1, 1}, 2, 0},          // nothing attractive
  };
  for (const auto &c : cases) {
    PLp t(1, 8, std::vector<double>(8, 1.0), "L", {4});
    ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, -1), 0);
    PrimalPartialPricing *rec = t.lp->primal->partial_pricing;
    ASSERT_GE(rec->slots, 8);
    rec->sections = 2;
    rec->section = 0;
    rec->limit = 3;
    rec->count = 0;
    for (int32_t j = 0; j < 8; ++j) rec->cost[j] = c.cost[j];
    int32_t col = -2;
    ppprice_select_col(rec, t.lp, t.lp->simplex->icol, &col, detmt_dummy_clock(), 1e-6);
    EXPECT_EQ(rec->limit, c.limit) << c.cost[4];
    EXPECT_EQ(rec->section, c.section) << c.cost[4];
  }
}

TEST(PrimalPricing, DispatcherRejectsAColumnThatFailsVerification) {
  PLp t = small();
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 4), 0);
  PrimalSimplexWork *w = t.lp->primal;
  w->phase = 2;
  w->opt_tol = 1e-6;
  double *y = solution_duals(t.lp->solution);
  for (int i = 0; i < 3; ++i) y[i] = 0.0;
  // Stored values claim column 0 improves; its exact value (cost 1) does
  // not, so the full scan goes on to column 2 (exact -0.5 via its cost).
  t.lp->lpdata->obj[2] = -0.5;
  double *d = t.d();
  d[0] = -3.0, d[1] = 1.0, d[2] = -0.5, d[3] = 1.0;
  for (int32_t j = t.S(); j < t.N(); ++j) d[j] = 1e37;
  int32_t col = -2;
  EXPECT_EQ(pprice_select_column(t.env, w, t.lp, &col), 1);
  EXPECT_EQ(col, 2);
  EXPECT_EQ(d[0], 1.0);
  // Nothing improves any more.
  t.lp->lpdata->obj[2] = 1.0;
  d[2] = -0.99999e-6;
  EXPECT_EQ(pprice_select_column(t.env, w, t.lp, &col), 0);
  EXPECT_EQ(col, -1);
}

TEST(PrimalPricing, AutomaticChoiceLeavesPartialPricing) {
  PLp t = small();
  double u = 0.01;
  ASSERT_EQ(lu_ensure_factor(t.env, t.lp), 0);
  for (int i = 0; i < 3; ++i) solution_head(t.lp->solution)[i] = t.S() + i;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  // A user's devex choice never switches.
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 1), 0);
  EXPECT_EQ(poptutil_choose_pricing(t.env, t.lp), 0);
  EXPECT_NE(t.lp->primal->devex_pricing, nullptr);
  // Automatic: the measures compare the nonbasic entries with the factor
  // of the last refactorisation.
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 0), 0);
  PrimalSimplexWork *w = t.lp->primal;
  ASSERT_NE(w->partial_pricing, nullptr);
  t.lp->simplex->icol[1] = kPriceMarkListed;
  w->partial_pricing->cols[0] = 1;
  w->partial_pricing->count = 1;
  t.lp->solution->lscalar[0] = 100;
  // The slack basis leaves no L or U entries: pricing dominates the work
  // and partial pricing stays.
  EXPECT_EQ(poptutil_choose_pricing(t.env, t.lp), 0);
  EXPECT_NE(w->partial_pricing, nullptr);
  // Every active entry in the basis: the factor's share wins.
  LuFactor *f = t.lp->factor;
  lu_visit(f, [&]<class R, class I>() { lu_as<R, I>(f)->basis_nnz_at_refactor = I(t.lp->simplex->counter[2]); });
  EXPECT_EQ(poptutil_choose_pricing(t.env, t.lp), 0);
  EXPECT_EQ(w->partial_pricing, nullptr);
  ASSERT_NE(w->steepest_pricing, nullptr);
  EXPECT_NE(w->steepest_pricing->ref, nullptr);
  EXPECT_EQ(w->pricing_mode, 3);
  EXPECT_EQ(t.lp->simplex->icol[1], 0);
  EXPECT_EQ(w->candidate_list, w->steepest_pricing->list);
  // Mode 3 is no longer automatic: nothing more happens.
  EXPECT_EQ(poptutil_choose_pricing(t.env, t.lp), 0);
  EXPECT_NE(w->steepest_pricing, nullptr);
}

// The automatic switches: a partial candidate rejected since it was listed
// is free again after the switch (an excluded column stays out), and a
// steepest-edge set-up that runs out of memory falls back to devex,
// announces the rule that holds and still reports the failure.
TEST(PrimalPricing, AutomaticSwitchReleasesCandidatesAndReportsFallBacks) {
  PLp t = small();
  double u = 0.01;
  ASSERT_EQ(lu_ensure_factor(t.env, t.lp), 0);
  for (int i = 0; i < 3; ++i) solution_head(t.lp->solution)[i] = t.S() + i;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 0), 0);
  PrimalSimplexWork *w = t.lp->primal;
  ASSERT_NE(w->partial_pricing, nullptr);
  int32_t *marks = t.lp->simplex->icol;
  marks[0] = kPriceMarkRejected;
  marks[2] = kPriceMarkExcluded;
  w->partial_pricing->cols[0] = 0;
  w->partial_pricing->cols[1] = 2;
  w->partial_pricing->count = 2;
  t.lp->solution->lscalar[0] = 100;
  LuFactor *f = t.lp->factor;
  lu_visit(f, [&]<class R, class I>() { lu_as<R, I>(f)->basis_nnz_at_refactor = I(t.lp->simplex->counter[2]); });
  ASSERT_EQ(poptutil_choose_pricing(t.env, t.lp), 0);
  ASSERT_NE(w->steepest_pricing, nullptr);
  EXPECT_EQ(marks[0], 0);
  EXPECT_EQ(marks[2], kPriceMarkExcluded);
  marks[2] = 0;

  // Devex in use under automatic pricing, with samples that favour steepest
  // edge; its set-up fails on its first allocation.
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 1), 0);
  w = t.lp->primal;
  ASSERT_NE(w->devex_pricing, nullptr);
  w->pricing_mode = 0;
  w->row_samples = w->ftran_samples = w->btran_samples = 100;
  w->row_solve_work = 100.0;
  w->row_entries = w->ftran_work = w->btran_work = w->btran_extra_work = 0.0;
  ASSERT_EQ(zlvparams_set_int(t.env, ZLV_PARAM_SIMDISPLAY, 1), 0);
  std::string out, warnings;
  auto append = [](void *h, const char *m) { static_cast<std::string *>(h)->append(m); };
  ASSERT_EQ(message_addfuncdest(t.env, env_results_channel(t.env), &out, append), 0);
  ASSERT_EQ(message_addfuncdest(t.env, env_warning_channel(t.env), &warnings, append), 0);
  zelvo_test::FailAllocator fail(1);
  Allocator *saved = t.env->allocator;
  t.env->allocator = fail.get();
  const int st = poptutil_choose_pricing(t.env, t.lp);
  t.env->allocator = saved;
  EXPECT_EQ(st, 1001);
  EXPECT_EQ(w->steepest_pricing, nullptr);
  EXPECT_NE(w->devex_pricing, nullptr);
  EXPECT_EQ(w->pricing_mode, 1);
  EXPECT_EQ(w->pricing_memory_failed, 1);
  EXPECT_NE(warnings.find("Not enough memory for steepest-edge.\n"), std::string::npos) << warnings;
  EXPECT_NE(out.find("Switched to devex.\n"), std::string::npos) << out;
  message_delfuncdest(t.env, env_results_channel(t.env), &out, append);
  message_delfuncdest(t.env, env_warning_channel(t.env), &warnings, append);
}

// A candidate whose reduced cost is within the tolerance is rejected
// without a pivot attempt, yet it is the iteration's entering column; when
// the phase-2 basis turns out infeasible the iteration goes back to phase 1
// before any pivot.
TEST(PrimalIteration, RejectedCandidateEntersTheRecordBeforeThePhaseCheck) {
  PLp t = small();
  double u = 0.01;
  ASSERT_EQ(lu_ensure_factor(t.env, t.lp), 0);
  for (int i = 0; i < 3; ++i) solution_head(t.lp->solution)[i] = t.S() + i;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 1), 0);
  PrimalSimplexWork *w = t.lp->primal;
  SimplexWork *sw = t.lp->simplex;
  double *d = t.d();
  for (int32_t j = 0; j < t.N(); ++j) d[j] = j < t.S() ? 1.0 : 1e37;
  d[1] = -1e-12;
  w->devex_pricing->stale = 1;
  w->phase = 2;
  w->last_feas_check = 0;
  t.lp->solution->lscalar[0] = 1;
  solution_basicval(t.lp->solution)[0] = -5.0;
  sw->last_enter = -1;
  const int32_t rejected = w->rejected_count;
  EXPECT_EQ(primopt_iterate(t.env, t.lp, 1), 9003);
  EXPECT_EQ(sw->last_enter, 1);
  EXPECT_EQ(w->entering, 1);
  EXPECT_EQ(w->rejected_count, rejected + 1);
  EXPECT_EQ(sw->icol[1], kPriceMarkRejected);
  EXPECT_EQ(d[1], 1e37);
  EXPECT_EQ(w->phase, 1);
  EXPECT_EQ(w->last_feas_check, 1);
}

// Without room for candidates the priced column is still tried: an empty
// sweep would only price the same column again.
TEST(PrimalIteration, PricedColumnIsTriedWithoutCandidateRoom) {
  PLp t = small();
  double u = 0.01;
  ASSERT_EQ(lu_ensure_factor(t.env, t.lp), 0);
  for (int i = 0; i < 3; ++i) solution_head(t.lp->solution)[i] = t.S() + i;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 1), 0);
  PrimalSimplexWork *w = t.lp->primal;
  ASSERT_EQ(poptutil_refresh_basis(t.env, t.lp), 0);
  double *d = t.d();
  for (int32_t j = 0; j < t.N(); ++j) d[j] = j < t.S() ? 1.0 : 1e37;
  d[1] = -1.0;
  w->devex_pricing->stale = 1;
  w->phase = 2;
  w->candidate_count = 0;
  EXPECT_EQ(primopt_iterate(t.env, t.lp, 1), 0);
  EXPECT_EQ(t.stat()[1], 1);
}

TEST(PrimalPricing, PartialDualUpdates) {
  // Slack basis with unit slacks: row r of the inverse is e_r.
  PLp t = small();
  double u = 0.01;
  ASSERT_EQ(lu_ensure_factor(t.env, t.lp), 0);
  for (int i = 0; i < 3; ++i) solution_head(t.lp->solution)[i] = t.S() + i;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(t.lp->lpdata->slack_coef[i], 1.0);
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, -1), 0);
  PrimalPartialPricing *rec = t.lp->primal->partial_pricing;
  DetClock *clock = detmt_dummy_clock();
  double *c = solution_basiccost(t.lp->solution);
  c[0] = 1.0, c[1] = -2.0, c[2] = 0.5;
  std::vector<double> y(3, 9.0);
  rec->reprice = 0;
  ppprice_compute_duals(rec, t.lp, y.data(), clock);
  EXPECT_EQ(y, (std::vector<double>{1.0, -2.0, 0.5}));
  EXPECT_EQ(rec->reprice, 1);

  int32_t pidx[3];
  double pval[3];
  SparseVec pending{0, pidx, pval};
  int32_t ridx[1] = {2};
  double rval[1] = {4.0};
  const SparseVec rho{1, ridx, rval};
  struct Case {
    const char *what;
    int32_t q, leave;
    bool with_rho;
    int32_t pending_count;  // entries (row 0, value 3) waiting beforehand
    std::vector<double> dy;
    int32_t reprice;
  };
  const Case cases[] = {
      {"row of the inverse given", 0, 4, true, 0, {0.0, 0.0, 0.5 * 4.0}, 1},
      {"row r added directly", 0, 4, false, 0, {0.0, 0.25, 0.0}, 1},
      {"joins the pending vector", 0, 4, false, 1, {3.0, 0.25, 0.0}, 1},
      {"bound flip, nothing pending", 0, -1, false, 0, {0.0, 0.0, 0.0}, 0},
      {"bound flip flushes", 0, -1, false, 1, {3.0, 0.0, 0.0}, 1},
      {"no entering column flushes", -1, -1, false, 1, {3.0, 0.0, 0.0}, 1},
      {"no entering column, nothing pending", -1, -1, false, 0, {0.0, 0.0, 0.0}, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<double> v{1.0, 1.0, 1.0};
    pending.count = k.pending_count;
    pidx[0] = 0, pval[0] = 3.0;
    rec->reprice = 0;
    t.lp->simplex->icol[0] = kPriceMarkListed;
    // a = 0.5 scales the row of the inverse, b = 0.25 row position 1.
    ppprice_update_duals(rec, k.q, 1, k.leave, &pending, t.lp, 0.5, 0.25, v.data(), k.with_rho ? &rho : nullptr,
                         clock);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(v[size_t(i)], 1.0 + k.dy[size_t(i)]) << i;
    EXPECT_EQ(rec->reprice, k.reprice);
    // Only a flip with nothing pending releases the column from the list.
    EXPECT_EQ(t.lp->simplex->icol[0], k.q == 0 && k.leave < 0 && k.pending_count == 0 ? 0 : kPriceMarkListed);
  }
  t.lp->simplex->icol[0] = 0;
}

namespace {

// Slack basis of small() factored, the primal work set up for `mode` in
// phase 2 and the duals and reduced costs computed in full.
void slack_start(PLp &t, int32_t mode) {
  double u = 0.01;
  ASSERT_EQ(lu_ensure_factor(t.env, t.lp), 0);
  for (int i = 0; i < 3; ++i) solution_head(t.lp->solution)[i] = t.S() + i;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, mode), 0);
  if (mode == 2) spsprice_init_norms(t.env, t.lp, nullptr, 0);
  t.lp->primal->phase = 2;
  t.lp->solution->method = 1;
  double *xb = solution_basicval(t.lp->solution);
  for (int i = 0; i < 3; ++i) xb[i] = 4.0;
  primopt_refresh_reduced_costs(t.env, t.lp);
  ASSERT_NE(t.lp->primal->recompute_request, kPrimalNotSet);
}

}  // namespace

// A primal pivot counts as degenerate when its leaving variable moves by
// less than the feasibility tolerance, not otherwise.
TEST(PrimalPricing, DegeneratePivotsAreCounted) {
  for (const double x0 : {0.0, 4.0}) {
    SCOPED_TRACE(x0);
    PLp t(3, 4, {1, 2, 0, 1, 0, 1, 1, 0, 1, 0, 0, 3}, "LLL", {4, 4, 4}, {-1, -2, -3, -1});
    slack_start(t, 1);
    solution_basicval(t.lp->solution)[0] = x0;
    t.lp->solution->lscalar[2] = 0;
    DVec alpha(t.env, 3);
    sparse_dvec_set(&alpha.v, 0, 2.0);
    sparse_dvec_set(&alpha.v, 1, 1.0);
    double *d = t.d();
    spdprice_reduced_cost(t.lp, 1, &d[1], solution_duals(t.lp->solution), detmt_dummy_clock());
    ASSERT_EQ(baseupd_pivot(t.env, t.lp, 0, 0, 1, nullptr, nullptr, &alpha.v, nullptr, nullptr), 0);
    EXPECT_EQ(t.lp->solution->lscalar[2], x0 == 0.0 ? 1 : 0);
  }
}

TEST(PrimalPricing, PivotUpdatesMatchAFreshComputation) {
  // Column 1 (entries 2 and 1 in rows 0 and 1) enters at position 0, whose
  // slack leaves at its lower bound; the objective makes every column
  // attractive. The duals and reduced costs the basis update carries over
  // equal those computed from scratch on the new basis.
  for (int32_t mode : {-1, 1, 2, 4}) {
    SCOPED_TRACE(mode);
    PLp t(3, 4, {1, 2, 0, 1, 0, 1, 1, 0, 1, 0, 0, 3}, "LLL", {4, 4, 4}, {-1, -2, -3, -1});
    slack_start(t, mode);
    const int32_t q = 1, leave = t.S();
    DVec alpha(t.env, 3);
    sparse_dvec_set(&alpha.v, 0, 2.0);
    sparse_dvec_set(&alpha.v, 1, 1.0);
    double *d = t.d();
    spdprice_reduced_cost(t.lp, q, &d[q], solution_duals(t.lp->solution), detmt_dummy_clock());
    double change = 0.0;
    ASSERT_EQ(baseupd_pivot(t.env, t.lp, 0, 0, q, nullptr, &change, &alpha.v, nullptr, nullptr), 0);
    ASSERT_GT(t.lp->factor->updates, 0);
    ASSERT_NE(t.lp->primal->recompute_request, kPrimalNotSet);  // carried over, not recomputed
    const std::vector<double> y(solution_duals(t.lp->solution), solution_duals(t.lp->solution) + 3);
    EXPECT_DOUBLE_EQ(y[0], -1.0);  // basic cost -2 over the pivot 2
    std::vector<double> dj(d, d + t.N()), fresh_y(3, 0.0), fresh_d(size_t(t.N()), 0.0);
    PrimalSimplexWork *w = t.lp->primal;
    if (mode == -1) {
      ppprice_compute_duals(w->partial_pricing, t.lp, fresh_y.data(), detmt_dummy_clock());
    } else {
      price_set_primal_cost_vector(t.lp, detmt_dummy_clock());
      baseupd_refresh_pricing(t.lp, fresh_d.data(), fresh_y.data(), detmt_dummy_clock());
      for (int32_t j = 0; j < t.N(); ++j)
        if (t.stat()[j] != 1) {
          EXPECT_NEAR(dj[size_t(j)], fresh_d[size_t(j)], 1e-12) << j;
        }
      EXPECT_EQ(dj[q], kPriceNoCandidate);
      EXPECT_DOUBLE_EQ(dj[leave], 1.0);  // the slack of row 0 at its lower bound
    }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(y[size_t(i)], fresh_y[size_t(i)], 1e-12) << i;
  }
}

TEST(PrimalPricing, BoundFlipTurnsTheReducedCostOver) {
  // flip kind = the column's old status; a free column (kind 3) that stays
  // between its bounds keeps its value. Partial pricing keeps its list
  // priced: the duals did not change.
  struct Case {
    int32_t mode, kind, status;
    double want;
  } cases[] = {
      {1, 0, 2, 5.0}, {1, 2, 0, 5.0}, {1, 3, 2, 5.0}, {1, 3, 0, -5.0}, {4, 3, 0, -5.0}, {-1, 0, 2, -5.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " kind " << c.kind << " status " << c.status);
    PLp t = small();
    slack_start(t, c.mode);
    PrimalSimplexWork *w = t.lp->primal;
    t.d()[0] = -5.0;
    t.stat()[0] = c.status;
    if (w->partial_pricing != nullptr) {
      w->partial_pricing->reprice = 0;
      t.lp->simplex->icol[0] = kPriceMarkListed;
    }
    pprice_update_after_pivot(t.env, w, 0, -1, -1, c.kind, 0.0, 0.0, 0.0, nullptr, t.lp,
                              solution_duals(t.lp->solution), nullptr, t.d(), nullptr);
    EXPECT_EQ(t.d()[0], c.want);
    if (w->partial_pricing != nullptr) {
      EXPECT_EQ(w->partial_pricing->reprice, 0);
      EXPECT_EQ(t.lp->simplex->icol[0], 0);
    }
  }
}
