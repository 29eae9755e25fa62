// The driver's per-pass settings: the worker context after the tuning step
// that follows a pass's root LP (variable selection, reliability and
// lookahead copies, strong-branching limits, budget and dual pricing), and
// the node-LP configuration kind the restart tuning chooses for it.
#include <cstdint>

#include "mip/miptest.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipopt.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"

namespace {

// One row over four columns (two binaries, a general integer, a continuous
// column): d = trunc(100 rows / (columns + 1)) = 20.
class MipPassTuneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &status, "t");
    const double obj[] = {1, 1, 1, 1}, lb[] = {0, 0, 0, 0}, ub[] = {1, 1, 5, 5}, rhs[] = {3};
    const int beg[] = {0, 1, 2, 3}, cnt[] = {1, 1, 1, 1}, ind[] = {0, 0, 0, 0};
    const double val[] = {1, 1, 1, 1};
    ASSERT_EQ(ZLVcopylp(handle, lp, 4, 1, 1, obj, rhs, "L", beg, cnt, ind, val, lb, ub, nullptr), 0);
    ASSERT_EQ(ZLVcopyctype(handle, lp, "BBIC"), 0);
    // One thread: the candidate factor is the context's thread count.
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  }
  void TearDown() override {
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  // The search state and a fresh worker context under the present
  // parameters, with f fractional integers at the root.
  MipWorkerContext *prepare(int32_t f) {
    EXPECT_EQ(mip_resetmipdata(env, lp), 0);
    EXPECT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
    EXPECT_EQ(mip_newworkerctx(env, lp), 0);
    lp->mipdata->search->root_ninf = f;
    mipopt_driver_snapshot(env, &snap);
    mipopt_carry_start(&carry, -1);
    return lp->mipdata->worker;
  }
  void tune(bool restarts) { mipopt_tune_worker(env, lp, lp->mipdata->search, &snap, &carry, restarts); }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLPptr lp = nullptr;
  MipDriverSnapshot snap{};
  MipPassCarry carry{};
};

// The automatic strong-branching limits from the root's fractional count
// f and d, the candidate limit, and the selection of the first pass of a
// search that may restart (pseudo reduced costs, root branching skipped).
TEST_F(MipPassTuneTest, StrongBranchingLimitsAndSelection) {
  struct Case {
    int32_t f, pass;
    bool restarts;
    int64_t user_itlim, want_itlim;
    int32_t want_candlim, want_varsel;
    int64_t want_2117;
  };
  const Case cases[] = {
      {0, 0, true, 0, 20, 100, 4, -1},     // f = 0: min(d, 50), at least 10
      {3, 0, true, 0, 20, 100, 4, -1},     // 5000 / 3 is above d
      {500, 0, true, 0, 10, 500, 4, -1},   // 5000 / 500 = 10
      {2000, 0, true, 0, 1, 2000, 4, -1},  // more than 1000 fractional: penalties only
      {3, 0, false, 0, 20, 100, 2, -1},    // no restarts: the selection stays
      {3, 1, true, 0, 20, 100, 2, -2},     // a later pass: dynamic reliability
      {3, 0, true, 7, 7, 10, 4, -1},       // a user limit keeps both limits
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.f * 100 + c.pass * 10 + c.restarts);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_STRONGITLIM, c.user_itlim), 0);
    MipWorkerContext *w = prepare(c.f);
    carry.pass_index = c.pass;
    tune(c.restarts);
    EXPECT_EQ(w->strong_itlim, c.want_itlim);
    EXPECT_EQ(w->strong_candlim, c.want_candlim);
    EXPECT_EQ(w->var_select, c.want_varsel);
    EXPECT_EQ(w->hidden2117, c.want_2117);
    if (c.user_itlim == 0) {
      EXPECT_EQ(w->dgradient, 0);  // no kind chosen: automatic pricing
    }
  }
}

// Pseudo reduced costs again after the second restart only when the
// restart tuning flagged it, and only for the automatic selection; the
// flag is used up.
TEST_F(MipPassTuneTest, SecondRestartFlagAndUserSelection) {
  MipWorkerContext *w = prepare(3);
  carry.pass_index = 2;
  carry.second_restart = 1;
  tune(true);
  EXPECT_EQ(w->var_select, 4);
  EXPECT_EQ(carry.second_restart, 0);

  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_VARSEL, 2), 0);
  w = prepare(3);
  tune(true);  // first pass, restarts allowed, but the user chose the rule
  EXPECT_EQ(w->var_select, 2);
}

// Hidden 2144 becomes 0.25 on a first pass that may restart unless the
// caller set it; the lookahead copy follows the parameter.
TEST_F(MipPassTuneTest, HeuristicFactorAndLookahead) {
  double v = 0;
  prepare(3);
  ASSERT_EQ(ZLVsetintparam(handle, 2221, 7), 0);
  tune(false);
  EXPECT_EQ(lp->mipdata->worker->hidden2221, 7);
  ASSERT_EQ(ZLVgetdblparam(handle, 2144, &v), 0);
  EXPECT_EQ(v, 1.0);
  tune(true);
  ASSERT_EQ(ZLVgetdblparam(handle, 2144, &v), 0);
  EXPECT_EQ(v, 0.25);

  ASSERT_EQ(ZLVsetdblparam(handle, 2144, 0.5), 0);
  prepare(3);
  tune(true);
  ASSERT_EQ(ZLVgetdblparam(handle, 2144, &v), 0);
  EXPECT_EQ(v, 0.5);
}

// From the second pass on, the chosen kind's average iterations raise the
// limit (below 500), the dual pricing follows the kind, the candidate limit
// is capped by 100 per thread, and the kind's ticks per solve give the
// per-call budget.
TEST_F(MipPassTuneTest, PricingKindBonusAndBudget) {
  struct Case {
    int32_t kind, pass, unusable;
    double avg;
    int64_t want_itlim, want_2117;
    int32_t want_pricing, want_candlim;
    uint64_t want_budget;
  };
  // f = 300: base max(10, min(5000 / 300, 20, 50)) = 16; one thread.
  const Case cases[] = {
      {1, 1, 0, 80.7, 80, 2, 1, 100, 2 * 300 * 10},  // bonus 80: 2117 = 2, q = max(200, 2f)
      {1, 1, 0, 150, 150, 1, 4, 100, 2 * 300 * 10},  // at least 100: kind 1 prices by 4
      {0, 1, 0, 600, 16, -2, 5, 100, 200 * 10},      // an average of 500 or more gives no bonus
      {2, 1, 1, 80, 16, -2, 4, 100, 200 * 10},       // statistics unusable: no bonus
      {3, 0, 0, 80, 16, -1, 2, 100, 200 * 10},       // no bonus on the first pass
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind * 100 + c.pass * 10 + c.unusable);
    MipWorkerContext *w = prepare(300);
    carry.pass_index = c.pass;
    carry.stats_unusable = c.unusable;
    carry.pricing_kind = c.kind;
    carry.pricing_avg = c.avg;
    carry.pricing_rate = 10;
    tune(true);
    EXPECT_EQ(w->strong_itlim, c.want_itlim);
    EXPECT_EQ(w->hidden2117, c.want_2117);
    EXPECT_EQ(w->dgradient, c.want_pricing);
    EXPECT_EQ(w->strong_candlim, c.want_candlim);
    EXPECT_EQ(w->hidden2222, c.want_budget);
  }
  // A budget the caller set stays; an unbounded rate saturates.
  ASSERT_EQ(ZLVsetdblparam(handle, 2222, 1234), 0);
  MipWorkerContext *w = prepare(300);
  carry.pricing_kind = 0;
  carry.pricing_rate = 10;
  tune(true);
  EXPECT_EQ(w->hidden2222, 1234u);
  ASSERT_EQ(ZLVsetdblparam(handle, 2222, 0), 0);
  w = prepare(300);
  carry.pricing_kind = 0;
  carry.pricing_rate = 1e75;
  tune(true);
  EXPECT_EQ(w->hidden2222, UINT64_MAX);
}

// The restart tuning's kind: the caller's dual pricing names one; with
// automatic pricing the kind of the fewest iterations per solve among the
// kinds with solves, its average and its ticks per solve carried.
TEST_F(MipPassTuneTest, RestartChoosesThePricingKind) {
  struct Case {
    int32_t dpriind, want_kind;
  };
  const Case cases[] = {{0, 2}, {2, 3}, {3, 3}, {4, 2}, {5, 0}, {6, 1}, {1, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dpriind);
    // 6 lies beyond the setter's range; the driver's pricing set-up uses it.
    mipslvlp_setint_raw(env, ZLV_PARAM_DPRIIND, c.dpriind);
    prepare(3);
    MipSearchState *s = lp->mipdata->search;
    mipsoln_lpstat_add(s, 0, 100, 90);  // 90 iterations per solve
    mipsoln_lpstat_add(s, 1, 100, 40);
    mipsoln_lpstat_add(s, 1, 100, 40);  // 40
    mipsoln_lpstat_add(s, 2, 300, 30);  // 30, 300 ticks per solve
    // kind 3 has no solves
    carry.pass_index = 1;
    int32_t mode = 3;
    mipopt_restart_tuning(env, lp, s, &snap, &carry, &mode);
    EXPECT_EQ(carry.pricing_kind, c.want_kind);
    if (c.want_kind == 2) {
      EXPECT_EQ(carry.pricing_avg, 30.0);
      EXPECT_EQ(carry.pricing_rate, 300.0);
    }
    if (c.want_kind == -1 || c.want_kind == 3) {
      EXPECT_EQ(carry.pricing_avg, 1e75);
      EXPECT_EQ(carry.pricing_rate, 1e75);
    }
  }
}

}  // namespace
