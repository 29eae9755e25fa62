// Worker statistics: snapshot, subtract, add and restore across two
// workers, the per-cut-type absolute marks, the row-flag merge and the
// timing accumulation.
#include "mip/miptest.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipkappa.h"
#include "zelvo/mip/mipsnap.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"

namespace {

using MipSnapTest = MipTest;

TEST_F(MipSnapTest, SnapshotSubtractAddRestore) {
  load(2, "BI");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *m = lp->mipdata->search;
  m->stats.nodes = 10;
  m->stats.open_nodes = 4;
  m->stats.lp_iterations = 100;
  m->cut_failures[3] = 6;
  m->cut_failures[4] = 2;
  m->reference_value = 7;
  mipsoln_lpstat_add(m, 2, 50, 5);
  int s = -1;
  MipSearchState *w[2];
  for (auto &x : w) {
    x = mipsoln_clonesearchstate(env, env, lp, m, 48, &s);
    ASSERT_NE(x, nullptr);
  }
  MipStatsSnapshot *snap = mipsoln_snapshot_new(env, env, m, &s);
  ASSERT_EQ(s, 0);
  // Worker 0 processes 3 nodes and finds a type-4 cut (absolute failure
  // count 9); worker 1 processes 2 nodes and fails type 3 once.
  w[0]->stats.nodes += 3;
  w[0]->stats.lp_iterations += 30;
  w[0]->cut_successes[4] = 1;
  w[0]->cut_failures[4] = 9;
  w[1]->stats.nodes += 2;
  w[1]->cut_failures[3] += 1;
  mipsoln_lpstat_add(w[1], 2, 10, 1);
  for (MipSearchState *x : w) mipsoln_snapshot_subtract(env, snap, x, nullptr);
  EXPECT_EQ(w[0]->stats.nodes, 3);
  EXPECT_EQ(w[0]->cut_failures[4], -10);  // marked absolute
  EXPECT_EQ(w[0]->cut_failures[3], 0);    // no new events: difference 0
  EXPECT_EQ(w[1]->cut_failures[3], 1);
  for (MipSearchState *x : w) mipsoln_snapshot_add(snap, x);
  EXPECT_EQ(snap->nodes, 15);
  EXPECT_EQ(snap->cut_failures[4], 9);
  EXPECT_EQ(snap->cut_failures[3], 7);
  EXPECT_EQ(snap->cut_successes[4], 1);
  m->reference_value = 5;
  mipsoln_snapshot_restore(snap, m);
  EXPECT_EQ(m->reference_value, 5);  // the smaller one stays
  EXPECT_EQ(m->stats.nodes, 15);
  EXPECT_EQ(m->stats.lp_iterations, 130);
  EXPECT_EQ(m->stats.open_nodes, 4);
  EXPECT_EQ(m->stats.lpstat_count[2], 2);
  EXPECT_EQ(mipsoln_lpstat_mean_first(m, 2, 0), 30);
  EXPECT_EQ(mipsoln_lpstat_mean_second(m, 3), 1e75);
  mipsoln_snapshot_free(env, &snap);
  EXPECT_EQ(snap, nullptr);
  for (auto &x : w) mipsoln_freesearchstate(env, &x);
}

// Condition statistics: the snapshot keeps its own copy; a worker's
// subtraction leaves what it sampled itself, the add sums them back into
// the snapshot and the restore gives the state the total.
TEST_F(MipSnapTest, ConditionStatisticsFollowTheSnapshot) {
  load(2, "BI");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *m = lp->mipdata->search;
  ASSERT_NE(m->kappa, nullptr);
  for (double k : {10.0, 1e8}) mipkappa_add_sample(env, m->kappa, k);
  int s = -1;
  MipSearchState *w = mipsoln_clonesearchstate(env, env, lp, m, 48, &s);
  ASSERT_NE(w, nullptr);
  if (w->kappa == nullptr) w->kappa = mipkappa_stats_clone(env, m->kappa, &s);
  ASSERT_NE(w->kappa, nullptr);
  MipStatsSnapshot *snap = mipsoln_snapshot_new(env, env, m, &s);
  ASSERT_EQ(s, 0);
  ASSERT_NE(snap->kappa, nullptr);
  ASSERT_NE(snap->kappa, m->kappa);
  EXPECT_EQ(snap->kappa->sampled, 2);
  mipkappa_add_sample(env, w->kappa, 1e15);
  ASSERT_EQ(mip_buildworkerctx(env, lp, &lp->mipdata->worker), 0);
  MipWorkerContext *ctx = lp->mipdata->worker;
  mipsoln_snapshot_subtract(env, snap, w, ctx);
  EXPECT_EQ(w->kappa->sampled, 1);
  EXPECT_EQ(w->kappa->ill_posed, 1);
  EXPECT_EQ(w->kappa->stable, 0);
  mipsoln_snapshot_add(snap, w);
  mipsoln_snapshot_restore(snap, m);
  EXPECT_EQ(m->kappa->sampled, 3);
  EXPECT_EQ(m->kappa->stable, 1);
  EXPECT_EQ(m->kappa->suspicious, 1);
  EXPECT_EQ(m->kappa->ill_posed, 1);
  EXPECT_EQ(m->kappa->max_kappa, 1e15);
  mipsoln_snapshot_free(env, &snap);
  EXPECT_EQ(snap, nullptr);
  mipsoln_freesearchstate(env, &w);
}

TEST(MipSnap, RowFlagsAndTiming) {
  // Fields at bits 6-8 and 9-11; other bits of a are kept.
  int32_t a[] = {0xB40 | 1, (3 << 6) | (6 << 9)};
  int32_t b[] = {(2 << 6) | (5 << 9), (4 << 6) | (1 << 9) | 2};
  mipsoln_merge_rowflags(2, a, b, nullptr);
  EXPECT_EQ(a[0], (2 << 6) | (5 << 9) | 1);
  EXPECT_EQ(a[1], (3 << 6) | (1 << 9));
  EXPECT_EQ(b[1], a[1]);
  MipPassInfo info{};
  mipsoln_timing_accumulate(&info, 4, 1.0, 2.0, 3.0);
  EXPECT_EQ(info.bc_threads, 4);
  EXPECT_EQ(info.bc_sync, 1.0);
  EXPECT_EQ(info.bc_wait, 3.0);
  mipsoln_timing_accumulate(&info, 8, 1.0, 2.0, 3.0);
  EXPECT_EQ(info.bc_threads, 4);
  EXPECT_EQ(info.bc_sync, 2.0);
  EXPECT_EQ(info.bc_wait, 8.0);
}

}  // namespace
