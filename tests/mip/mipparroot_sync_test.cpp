// The parallel root's exchange area: incumbents move only towards the
// worse side, pulled points are checked and shifted (and repaired on the
// participant's node when its node LP is given), column and row-slack
// bounds are intersected only into a side whose cutoff is not looser, pending
// solutions stay readable, an abort stays in the exchange for every later
// caller, and a plan's interval thins its calls out by ticks.
#include <gtest/gtest.h>

#include <vector>

#include "../heur/heur_nodelp.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipsync.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// min -x0 - 2 x1 - 3 x2 subject to x0 + x1 + x2 <= 2 over binaries.
const double kObj[3] = {-1, -2, -3};

int load_small(ZLVENVptr env, ZLVLPptr lp) {
  const double lb[3] = {0, 0, 0}, ub[3] = {1, 1, 1}, rhs[1] = {2};
  const char ctype[3] = {'B', 'B', 'B'}, sense[1] = {'L'};
  const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1}, ind[3] = {0, 0, 0};
  const double val[3] = {1, 1, 1};
  int st = ZLVcopylp(env, lp, 3, 1, 1, kObj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr);
  if (st == 0) st = ZLVcopyctype(env, lp, ctype);
  return st;
}

class MipSync : public heurfix::EnvTest {
 protected:
  void SetUp() override {
    heurfix::EnvTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(create_problem("sync"));
    ASSERT_EQ(load_small(handle, lp), 0);
    if (with_sos) {
      // An SOS1 over x0 and x1.
      const ZLVNNZ sbeg[1] = {0};
      const int smem[2] = {0, 1};
      const double swt[2] = {1, 2};
      ASSERT_EQ(ZLVaddsos(handle, lp, 1, 2, "1", sbeg, smem, swt, nullptr), 0);
    }
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
    ASSERT_EQ(mipsoln_preparesearch(env, lp, lp->mipdata->search), 0);
    int st = 0;
    X = mipsync_exchange_new(env, lp, nullptr, lp->mipdata->search, &st);
    ASSERT_EQ(st, 0);
    ASSERT_NE(X, nullptr);
    for (MipSearchState *&p : parts) {
      p = mipsoln_clonesearchstate(env, env, lp, lp->mipdata->search, 0, &st);
      ASSERT_EQ(st, 0);
    }
    plan = mipsync_plan_new(env, nullptr, &st);
    ASSERT_EQ(st, 0);
  }
  // Each case of a table starts over in an environment of its own: the
  // previous one is closed first.
  void fresh() {
    TearDown();
    SetUp();
  }
  void drop_problem() override {
    mipsync_plan_free(env, &plan);
    for (MipSearchState *&p : parts)
      if (p != nullptr) mipsoln_freesearchstate(env, &p);
    mipsync_exchange_free(env, &X);
    heurfix::EnvTest::drop_problem();
  }
  void give(MipSearchState *s, std::vector<double> x) {
    double z = 0;
    for (size_t j = 0; j < x.size(); ++j) z += kObj[j] * x[j];
    ASSERT_EQ(mipincum_offer_point(s->incumbent, env, lp, x.data(), int32_t(x.size()), z, 0), 0);
  }
  // The point as an unchecked solution of s's store (as a participant's
  // own points reach the exchange), whether it holds or not.
  void give_unchecked(MipSearchState *s, std::vector<double> x) {
    MipSolution cand;
    ASSERT_EQ(mipincum_solution_init(env, &cand, 3, 3), 0);
    cand.x = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * x.size()));
    ASSERT_NE(cand.x, nullptr);
    cand.objective = 0;
    for (size_t j = 0; j < x.size(); ++j) cand.x[j] = x[j], cand.objective += kObj[j] * x[j];
    cand.x_len = int32_t(x.size());
    cand.filled = 1;
    cand.unchecked = 1;
    mipincum_solution_setinfo(&cand, 0, 0, 0, 0, 0);
    int accepted = 0;
    ASSERT_EQ(mipincum_offer_solution(s->incumbent, env, nullptr, nullptr, &cand, 0, 0, &accepted), 0);
    mipincum_solution_clear(env, &cand);
    ASSERT_EQ(accepted, 1);
  }
  static double obj(const MipSearchState *s) {
    return mipincum_has_solution(s->incumbent) ? mipincum_get_sol_objective(s->incumbent) : 1e75;
  }
  int sync(MipSearchState *s, int32_t stop = 0, ZLVLP *problem = nullptr) {
    return mipsync_synchronize(env, X, s, problem != nullptr ? problem : lp, nullptr, plan, nullptr, stop, 57);
  }

  MipSyncExchange *X = nullptr;
  MipSyncPlan *plan = nullptr;
  MipSearchState *parts[2] = {nullptr, nullptr};
  bool with_sos = false;  // read by SetUp
};

TEST_F(MipSync, IncumbentsMoveToTheWorseSide) {
  MipSearchState *a = parts[0], *b = parts[1];
  give(a, {1, 0, 0});  // -1
  EXPECT_EQ(sync(a), 0);
  EXPECT_EQ(obj(X->search), -1) << "a better participant gives";
  give(b, {0, 1, 1});  // -5
  EXPECT_EQ(sync(b), 0);
  EXPECT_EQ(obj(X->search), -5);
  EXPECT_EQ(sync(a), 0);
  EXPECT_EQ(obj(a), -5) << "a worse participant receives";
  const int64_t count = mipincum_get_update_count(a->incumbent);
  EXPECT_EQ(sync(a), 0);
  EXPECT_EQ(mipincum_get_update_count(a->incumbent), count) << "equal objectives move nothing";
}

TEST_F(MipSync, PulledPointsAreCheckedAndShifted) {
  // An unchecked point of the exchange is checked on the participant's
  // problem: a feasible one is improved by one-variable shifts before the
  // participant takes it (and gives it back only at its next call), one
  // that breaks the row or a special ordered set stays out.
  struct Case {
    const char *what;
    std::vector<double> x;
    bool taken;
    bool sos = false;
  } const cases[] = {
      {"x0 alone: shifts lower -1", {1, 0, 0}, true},
      {"all three: the row is broken", {1, 1, 1}, false},
      {"x0 and x1: the set is broken", {1, 1, 0}, false, true},
  };
  for (const Case &c : cases) {
    with_sos = c.sos;
    fresh();
    MipSearchState *p = parts[0];
    give_unchecked(X->search, c.x);
    const double given = obj(X->search);
    EXPECT_EQ(sync(p), 0) << c.what;
    EXPECT_EQ(obj(X->search), given) << c.what;
    if (!c.taken) {
      EXPECT_FALSE(mipincum_has_solution(p->incumbent)) << c.what;
    } else {
      ASSERT_TRUE(mipincum_has_solution(p->incumbent)) << c.what;
      EXPECT_LT(obj(p), given) << c.what;
      std::vector<double> x(3);
      ASSERT_EQ(mipincum_read_x(env, p->incumbent, x.data()), 0);
      EXPECT_LE(x[0] + x[1] + x[2], 2.0) << c.what;
      EXPECT_DOUBLE_EQ(kObj[0] * x[0] + kObj[1] * x[1] + kObj[2] * x[2], obj(p)) << c.what;
      EXPECT_EQ(sync(p), 0) << c.what;
      EXPECT_EQ(obj(X->search), obj(p)) << c.what << ": given back";
    }
  }
}

TEST_F(MipSync, ColumnBoundsFollowTheCutoffs) {
  MipSearchState *p = nullptr;
  struct Case {
    bool exchange_incumbent, participant_incumbent;
    bool exchange_tightened, participant_tightened;
  } const cases[] = {
      {true, false, true, false},   // participant's cutoff looser: push only
      {false, true, false, true},   // exchange's looser: pull only
      {false, false, true, true},   // equal: both
  };
  for (const Case &c : cases) {
    fresh();
    mipsync_plan_set_items(plan, MIPSYNC_BOUNDS);
    p = parts[0];
    if (c.exchange_incumbent) give(X->search, {0, 1, 1});
    if (c.participant_incumbent) give(p, {0, 1, 1});
    X->search->gub[0] = 0;  // the exchange fixed column 0
    p->glb[2] = 1;          // the participant fixed column 2
    X->search->glb[3] = 1;  // the row's slack (slot 3): raised by the exchange
    p->gub[3] = 1.5;        // and lowered by the participant
    EXPECT_EQ(sync(p), 0);
    EXPECT_EQ(X->search->glb[2] == 1, c.exchange_tightened);
    EXPECT_EQ(p->gub[0] == 0, c.participant_tightened);
    EXPECT_EQ(X->search->gub[3] == 1.5, c.exchange_tightened) << "row slack";
    EXPECT_EQ(p->glb[3] == 1, c.participant_tightened) << "row slack";
  }
}

TEST_F(MipSync, MainPullsCutsOnlyWhenTheSupplierBoundIsBetter) {
  // The main participant (own root bound 10) pulls the supplier's cuts
  // without item 16 only when the supplier's root bound beats 10 by more
  // than 1e-10 + 1e-5 * 11; the pull empties the exchange's list.
  struct Case {
    double supplier;
    int pulled;
  } const cases[] = {{10.0001, 0}, {10.000111, 1}};
  for (const Case &c : cases) {
    fresh();
    MipSearchState *p = parts[0];
    ASSERT_EQ(mipcpool_newcutlist(env, 50, 500, 0, 0, nullptr, &p->cutlists[0]), 0);
    int32_t ind[2] = {0, 1};
    double val[2] = {1, 1};
    ASSERT_EQ(mipcpool_addcut(env, X->cuts, 1, 0, 2, 'L', 1.0, 1e6, ind, val, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(X->cuts->count, 1);
    mipsync_plan_set_main(plan, 1);
    mipsync_plan_set_direction(plan, MIPSYNC_PULL);
    mipsync_plan_set_items(plan, MIPSYNC_BESTBOUND);
    p->root_obj = 10;
    X->supplier_root_bound = c.supplier;
    EXPECT_EQ(sync(p), 0);
    EXPECT_EQ(p->root_obj_shared, c.supplier);
    EXPECT_EQ(p->cutlists[0]->count, c.pulled) << c.supplier;
    EXPECT_EQ(X->cuts->count, 1 - c.pulled) << c.supplier;
  }
}

TEST_F(MipSync, AbortStaysForEveryLaterCaller) {
  give(parts[0], {1, 0, 0});
  EXPECT_EQ(sync(parts[0], 1), 114);
  EXPECT_EQ(sync(parts[1]), 114);
  EXPECT_EQ(sync(parts[0]), 114);
  EXPECT_EQ(obj(X->search), -1) << "the aborting call still exchanged";
}

TEST_F(MipSync, IntervalThinsCallsOut) {
  const int64_t every = 100000000;
  mipsync_plan_set_interval(plan, every);
  DetClock *clk = detmt_env_clock(env);
  clk->count += uint64_t(2 * every);
  give(parts[0], {1, 0, 0});
  EXPECT_EQ(sync(parts[0]), 0);
  EXPECT_EQ(obj(X->search), -1) << "the first call synchronises";
  give(parts[0], {0, 1, 1});
  clk->count += uint64_t(every / 2);
  EXPECT_EQ(sync(parts[0]), 0);
  EXPECT_EQ(obj(X->search), -1) << "too early";
  clk->count += uint64_t(every / 2);
  EXPECT_EQ(sync(parts[0]), 0);
  EXPECT_EQ(obj(X->search), -5);
}

TEST_F(MipSync, PendingSolutionsGivenToTheExchangeStayReadable) {
  // A solution posted on the participant's copy of the problem (same
  // columns) is re-pointed to the exchange's problem, as the copy goes when
  // the participant ends; one posted on a problem of another width is
  // dropped; one without a problem is kept as it is.
  int s = 0;
  ZLVLP *copy = ZLVcreateprob(handle, &s, "copy");
  ZLVLP *narrow = ZLVcreateprob(handle, &s, "narrow");
  ASSERT_EQ(load_small(handle, copy), 0);
  const double one[1] = {1}, zero[1] = {0};
  ASSERT_EQ(ZLVnewcols(handle, narrow, 1, one, zero, one, nullptr, nullptr), 0);
  MipIncumbentStore *SP = parts[0]->incumbent;
  for (ZLVLP *on : {copy, narrow, static_cast<ZLVLP *>(nullptr)}) {
    auto *e = static_cast<MipPendingSolution *>(zlvsys_calloc(env->allocator, 1, sizeof(MipPendingSolution)));
    ASSERT_NE(e, nullptr);
    e->values = static_cast<double *>(zlvsys_calloc(env->allocator, 3, sizeof(double)));
    e->problem = on;
    ASSERT_EQ(mipincum_list_push(env, SP, e, 1), 0);
  }
  mipsync_plan_set_items(plan, MIPSYNC_GIVE_PENDING);
  EXPECT_EQ(sync(parts[0]), 0);
  EXPECT_EQ(SP->pending_count, 0);
  MipIncumbentStore *SX = X->search->incumbent;
  ASSERT_EQ(SX->pending_count, 2);
  EXPECT_EQ(SX->pending_head->problem, lp);
  EXPECT_EQ(SX->pending_tail->problem, nullptr);
  // Item 32 hands them on to another participant.
  mipsync_plan_set_items(plan, MIPSYNC_TAKE_PENDING);
  EXPECT_EQ(sync(parts[1]), 0);
  EXPECT_EQ(SX->pending_count, 0);
  EXPECT_EQ(parts[1]->incumbent->pending_count, 2);
  ZLVfreeprob(handle, &copy);
  ZLVfreeprob(handle, &narrow);
}

TEST_F(MipSync, SolutionsOfAnotherWidthStay) {
  // A solution whose vector is not as wide as the receiving store's moves
  // in neither direction.
  for (const bool to_exchange : {true, false}) {
    fresh();
    MipSearchState *from = to_exchange ? parts[0] : X->search, *to = to_exchange ? X->search : parts[0];
    MipSolution cand;
    ASSERT_EQ(mipincum_solution_init(env, &cand, 2, 2), 0);
    cand.x = static_cast<double *>(zlvsys_calloc(env->allocator, 2, sizeof(double)));
    cand.x_len = 2;
    cand.filled = 1;
    cand.objective = -1;
    mipincum_solution_setinfo(&cand, 0, 0, 0, 0, 0);
    int accepted = 0;
    ASSERT_EQ(mipincum_offer_solution(from->incumbent, env, nullptr, nullptr, &cand, 0, 0, &accepted), 0);
    mipincum_solution_clear(env, &cand);
    ASSERT_EQ(accepted, 1);
    EXPECT_EQ(sync(parts[0]), 0) << to_exchange;
    EXPECT_FALSE(mipincum_has_solution(to->incumbent)) << to_exchange;
  }
}

// min -x - y1 - y2 subject to y1 - y2 = 0, y1 <= 5 x, x binary and
// 0 <= y1, y2 <= 5: a one-variable shift moves x but neither y alone.
class MipSyncRepair : public heurfix::NodeLpTest {};

TEST_F(MipSyncRepair, ImprovedPullIsRepairedOnTheNodeAndTheNodeLpIsPutBack) {
  ASSERT_NO_FATAL_FAILURE(create_problem("repair"));
  const double obj[3] = {-1, -1, -1}, lb[3] = {0, 0, 0}, ub[3] = {1, 5, 5}, rhs[2] = {0, 0};
  const char ctype[3] = {'B', 'C', 'C'}, sense[2] = {'E', 'L'};
  const int beg[3] = {0, 1, 3}, cnt[3] = {1, 2, 1}, ind[4] = {1, 0, 1, 0};
  const double val[4] = {-5, 1, 1, -1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 3, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVcopyctype(handle, lp, ctype), 0);
  ASSERT_NO_FATAL_FAILURE(start_search());
  ASSERT_NO_FATAL_FAILURE(finish_node());
  int st = 0;
  MipSyncExchange *X = mipsync_exchange_new(env, lp, nullptr, state, &st);
  ASSERT_EQ(st, 0);
  MipSyncPlan *plan = mipsync_plan_new(env, nullptr, &st);
  ASSERT_EQ(st, 0);
  // The exchange holds the unchecked point 0 of value 0: shifts raise x
  // to 1 (value -1), the LP over y1 and y2 with x fixed then reaches -11.
  MipSolution cand;
  ASSERT_EQ(mipincum_solution_init(env, &cand, 3, 3), 0);
  cand.x = static_cast<double *>(zlvsys_calloc(env->allocator, 3, sizeof(double)));
  cand.x_len = 3;
  cand.filled = 1;
  cand.unchecked = 1;
  cand.objective = 0;
  mipincum_solution_setinfo(&cand, 0, 0, 0, 0, 0);
  int accepted = 0;
  ASSERT_EQ(mipincum_offer_solution(X->search->incumbent, env, nullptr, nullptr, &cand, 0, 0, &accepted), 0);
  mipincum_solution_clear(env, &cand);
  std::vector<double> lo(3), hi(3), lo2(3), hi2(3);
  ASSERT_EQ(ZLVgetlb(handle, node, lo.data(), 0, 2), 0);
  ASSERT_EQ(ZLVgetub(handle, node, hi.data(), 0, 2), 0);
  double before = 0;
  ASSERT_EQ(ZLVgetobjval(handle, node, &before), 0);
  MipRunContext run;
  mipbbusr_fillctx(&run, env, lp, lp, state, node, md, 0);
  EXPECT_EQ(mipsync_synchronize(env, X, state, lp, &run, plan, node, 0, -1), 0);
  ASSERT_TRUE(mipincum_has_solution(state->incumbent));
  std::vector<double> x(3);
  ASSERT_EQ(mipincum_read_x(env, state->incumbent, x.data()), 0);
  EXPECT_NEAR(mipincum_get_sol_objective(state->incumbent), -11, 1e-9);
  EXPECT_EQ(mipincum_get_sol_source(state->incumbent), 37);
  EXPECT_NEAR(x[1], x[2], 1e-9);
  EXPECT_LE(x[1], 5 * x[0] + 1e-9);
  // The node LP is back as the node had it.
  ASSERT_EQ(ZLVgetlb(handle, node, lo2.data(), 0, 2), 0);
  ASSERT_EQ(ZLVgetub(handle, node, hi2.data(), 0, 2), 0);
  EXPECT_EQ(lo, lo2);
  EXPECT_EQ(hi, hi2);
  double after = 0;
  ASSERT_EQ(ZLVgetobjval(handle, node, &after), 0);
  EXPECT_NEAR(after, before, 1e-9);
  mipsync_plan_free(env, &plan);
  mipsync_exchange_free(env, &X);
}

TEST(MipSyncArgs, MissingPartsDoNothing) {
  EXPECT_EQ(mipsync_synchronize(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 0), 0);
}

}  // namespace
