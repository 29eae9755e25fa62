// Branch records and the pseudo-cost table: growth and reuse, branch
// bounds, observation updates, same-node gains and the worker merge.
#include <cmath>

#include "mip/miptest.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using BranchTest = MipTest;

TEST_F(BranchTest, RecordsGrowAndReuse) {
  BranchRecord *r = nullptr;
  int32_t n = 0;
  ASSERT_EQ(mipbrnch_growbranches(env, &r, &n, 2), 0);
  mipbrnch_setbranch(env, &r[0], 'U', 3, -1, 11, 2.5, 7.0, 0.25);
  int s = 0;
  r[0].bounds = mipbdchg_new(env, &s);
  ASSERT_EQ(mipbdchg_set(env, r[0].bounds, 3, 'L', 'I', 3), 0);
  r[0].bounds2 = mipbdchg_new(env, &s);
  ASSERT_EQ(mipbdchg_set(env, r[0].bounds2, 4, 'U', 'I', 1), 0);
  ASSERT_EQ(mipbrnch_growbranches(env, &r, &n, 3), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(r[0].kind, 'U');
  EXPECT_EQ(r[0].seq, 11);
  EXPECT_EQ(r[2].kind, 'N');
  EXPECT_EQ(r[2].variable, -1);
  EXPECT_EQ(r[2].seq, -1);
  EXPECT_EQ(r[2].aux_value, -1.0);
  EXPECT_EQ(r[2].bounds, nullptr);
  // Reuse: the branching list is emptied with its storage kept; the extra
  // list survives; an earlier branching's recorded step does not.
  const int32_t cap = mipbdchg_capacity(r[0].bounds);
  mipbrnch_setauxvalue(&r[0], 0.7);
  mipbrnch_setbranch(env, &r[0], 'D', 3, -1, 12, 2.5, 7.0, 0);
  EXPECT_EQ(mipbrnch_getauxvalue(&r[0]), -1.0);
  EXPECT_EQ(mipbdchg_count(r[0].bounds), 0);
  EXPECT_EQ(mipbdchg_capacity(r[0].bounds), cap);
  EXPECT_EQ(mipbdchg_count(r[0].bounds2), 1);
  EXPECT_EQ(mipbrnch_growbranches(env, &r, &n, -1), 1001);
  EXPECT_EQ(n, 3);
  mipbrnch_freebranches(env, &r, n);
  EXPECT_EQ(r, nullptr);
}

TEST_F(BranchTest, BranchBounds) {
  struct Case {
    char dir, type;
    double x, want;
    char kind;
  };
  const Case cases[] = {
      {'U', 'I', 2.99999999995, 4, 'L'}, {'D', 'I', 2.99999999995, 3, 'U'}, {'U', 'I', 2.99999, 3, 'L'},
      {'D', 'I', 2.99999, 2, 'U'},       {'U', 'B', 0.3, 1, 'L'},           {'D', 'B', 0.3, 0, 'U'},
      {'U', 'C', 0.3, 0.3, 'L'},         {'D', 'C', -1.5, -1.5, 'U'},       {'D', 'I', -1.5, -2, 'U'},
  };
  for (const Case &c : cases) {
    char kind = '?';
    EXPECT_EQ(mipbrnch_branchbound(c.dir, c.type, &kind, c.x), c.want) << c.dir << c.type << c.x;
    EXPECT_EQ(kind, c.kind);
  }
}

class PcostTest : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    load(4, "IIII");
    ASSERT_EQ(mipbbvar_pcost_new(env, &t, lp), 0);
  }
  void TearDown() override {
    mipbbvar_pcost_free(env, &t);
    mipbbvar_pcost_free(env, &w);
    MipTest::TearDown();
  }
  MipPseudoCosts *t = nullptr, *w = nullptr;
};

TEST_F(PcostTest, UpdatesDefaultsAndFloor) {
  EXPECT_EQ(mipbbvar_pcost_count(t), 4);
  EXPECT_EQ(mipbbvar_pcost_downdefault(t), 1e-4);
  // d = -5e-6 divides by 1e-5: 1e-5 / 1e-5 = 1 per unit.
  mipbbvar_pcost_update(env, t, nullptr, 0, 0, 0, 1e-5, -5e-6, 0, 0);
  EXPECT_DOUBLE_EQ(t->work.down[0], (1e-4 * 0 + 1.0) / 1);
  EXPECT_EQ(mipbbvar_pcost_downcount(t, 0), 1);
  EXPECT_DOUBLE_EQ(mipbbvar_pcost_downdefault(t), 1.0);
  // Column 1 has only up observations: its down estimate is the default.
  mipbbvar_pcost_update(env, t, nullptr, 1, 0, 0, 6.0, 2.0, 0, 0);
  EXPECT_DOUBLE_EQ(mipbbvar_pcost_estimate(env, t, 1, -2.0), 2.0 * 1.0);
  EXPECT_DOUBLE_EQ(mipbbvar_pcost_estimate(env, t, 1, 2.0), 2.0 * 3.0);
  // An infinite gain changes nothing; a zero step neither; skip without
  // keepdefault neither.
  const MipPcostSide before = t->work;
  const double d2 = t->work.down[2];
  mipbbvar_pcost_update(env, t, nullptr, 2, 0, 0, 2e37, -1.0, 0, 0);
  mipbbvar_pcost_update(env, t, nullptr, 2, 0, 0, 5.0, 1e-11, 0, 0);
  mipbbvar_pcost_update(env, t, nullptr, 2, 0, 0, 5.0, 1.0, 1, 0);
  EXPECT_EQ(t->work.down[2], d2);
  EXPECT_EQ(t->work.total_down, before.total_down);
  EXPECT_EQ(t->work.total_up, before.total_up);
  // Never below the floor.
  mipbbvar_pcost_update(env, t, nullptr, 3, 0, 0, 0.0, 1.0, 0, 0);
  EXPECT_EQ(t->work.up[3], 1e-4);
  // Out-of-range columns are ignored.
  mipbbvar_pcost_update(env, t, nullptr, 9, 0, 0, 1.0, 1.0, 0, 0);
  EXPECT_EQ(mipbbvar_pcost_upcount(t, 9), 0);
}

TEST_F(PcostTest, SameNodeGainsOverrideAverages) {
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  MipWorkerContext *ctx = lp->mipdata->worker;
  ASSERT_EQ(mipbbvar_samenode_reserve(env, ctx, 4), 0);
  ctx->node_stamp = 7;
  // An unusable gain records -1 and leaves the averages in charge.
  mipbbvar_pcost_update(env, t, ctx, 0, 3, 1, 2e37, 1.0, 0, 0);
  EXPECT_EQ(ctx->samenode->up[0], -1.0);
  EXPECT_DOUBLE_EQ(mipbbvar_pcost_gain(t, ctx, 0, 2.0), 2.0 * 1e-4);
  mipbbvar_pcost_update(env, t, ctx, 0, 3, 1, 8.0, 2.0, 0, 0);
  EXPECT_EQ(ctx->samenode->up[0], 4.0);
  EXPECT_EQ(ctx->samenode->iter_stamp[0], 3);
  t->work.up[0] = 100;  // the average moves; the measurement of this node wins
  EXPECT_DOUBLE_EQ(mipbbvar_pcost_gain(t, ctx, 0, 0.5), 0.5 * 4.0);
  ctx->node_stamp = 8;  // another node: the averages again
  EXPECT_DOUBLE_EQ(mipbbvar_pcost_gain(t, ctx, 0, 0.5), 0.5 * 100);
}

TEST_F(PcostTest, WorkerMergeCountsOnlyWhatWasLearned) {
  mipbbvar_pcost_update(env, t, nullptr, 0, 0, 0, 2.0, 1.0, 0, 0);  // main: up 2 at column 0
  ASSERT_EQ(mipbbvar_pcost_clone(env, &w, lp, t), 0);
  EXPECT_EQ(w->work.up[0], t->work.up[0]);
  EXPECT_EQ(w->snap.up_count[0], 1);
  mipbbvar_pcost_update(env, w, nullptr, 0, 0, 0, 4.0, 1.0, 0, 0);  // worker learns up 4
  const MipPcostSide down_before = t->work;
  const double main_down0 = t->work.down[0];
  mipbbvar_pcost_delta(t, w, nullptr);
  EXPECT_EQ(w->work.up_count[0], 1);
  EXPECT_EQ(w->work.total_down, 0);
  mipbbvar_pcost_merge(t, w, nullptr);
  EXPECT_EQ(t->work.up_count[0], 2);
  EXPECT_DOUBLE_EQ(t->work.up[0], (2.0 + 4.0) / 2);  // the mean of both observations
  EXPECT_EQ(t->work.down[0], main_down0);           // nothing learned downward
  EXPECT_EQ(t->work.total_down, down_before.total_down);
  EXPECT_GE(t->work.default_up, 1e-4);
  mipbbvar_pcost_reseed(t, w, nullptr);
  EXPECT_EQ(w->snap.up_count[0], 2);
  EXPECT_EQ(w->work.up[0], t->work.up[0]);
  // The same table on both sides does nothing.
  mipbbvar_pcost_merge(t, t, nullptr);
  EXPECT_EQ(t->work.up_count[0], 2);
}

TEST(BranchScores, ProductAndShrink) {
  EXPECT_DOUBLE_EQ(mipbb_productscore(-1, 0), 1e-12);
  EXPECT_NEAR(mipbb_productscore(0, 5), 5e-6, 1e-11);
  EXPECT_DOUBLE_EQ(mipbbvar_sbshrink(1.0), 0.9 - 1.002001e-6);
  double d, u, f;
  mipbbvar_fracsplit(&d, &u, &f, 2.3, 1e-6);
  EXPECT_NEAR(f, 0.3, 1e-12);
  EXPECT_NEAR(u, 0.7, 1e-12);
}

TEST(BranchScores, BestProductNearTies) {
  // Products about 10, 9.1, 8.9 and 9.0 (up scores 1): near ties drop 8.9.
  double down[] = {10 - 1e-6, 9.1 - 1e-6, 8.9 - 1e-6, 9.0 - 1e-6, -1};
  const double up[] = {1 - 1e-6, 1 - 1e-6, 1 - 1e-6, 1 - 1e-6, 100};
  int32_t chosen = -2, ties = -1;
  double best = 0;
  mipbbvar_bestproduct(4, 1, down, up, 3, &chosen, &best, &ties, nullptr);
  EXPECT_EQ(ties, 1);
  EXPECT_EQ(chosen, 3);  // the preferred candidate survived
  EXPECT_NEAR(best, 10, 1e-9);
  EXPECT_EQ(down[2], -1.0);
  EXPECT_GE(down[3], 0);
  EXPECT_EQ(down[4], -1.0);  // excluded before: untouched
  // Best 10, second 8.9: no near ties; the preferred one is ignored.
  double d2[] = {10 - 1e-6, 8.9 - 1e-6};
  const double u2[] = {1 - 1e-6, 1 - 1e-6};
  mipbbvar_bestproduct(2, 0, d2, u2, 1, &chosen, nullptr, &ties, nullptr);
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(ties, 0);
  EXPECT_GE(d2[1], 0);
  double none[] = {-1};
  mipbbvar_bestproduct(1, 0, none, u2, -1, &chosen, nullptr, nullptr, nullptr);
  EXPECT_EQ(chosen, -1);
}

}  // namespace
