// The pooled node statistics of a search state: made when the search is
// prepared, copied into a clone, and merged back by what the clone added.
#include "bruteforce.h"
#include "structenv.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipstats.h"
#include "zelvo/model/load.h"

namespace {

using NodeStatsStateTest = StructEnv;

TEST_F(NodeStatsStateTest, CloneAndMergeByIncrements) {
  bruteforce::Mip m;
  for (int j = 0; j < 3; ++j) {
    m.lb.push_back(0);
    m.ub.push_back(1);
    m.obj.push_back(1);
    m.ctype.push_back('B');
  }
  m.rows.push_back(bruteforce::Row{'L', 1, 0, {0, 1, 2}, {1, 1, 1}});
  int status = 0;
  ZLVLP *lp = ZLVcreateprob(handle, &status, "stats");
  ASSERT_EQ(status, 0);
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *master = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, master), 0);
  ASSERT_NE(master->nodestats[0], nullptr);
  ASSERT_NE(master->nodestats[1], nullptr);
  ASSERT_EQ(mipstats_add_locked(env, master->nodestats[0], 3, 0, 7, 0, 2, 0, 1000), 0);
  MipSearchState *w = mipsoln_clonesearchstate(nullptr, env, lp, master, 15, &status);
  ASSERT_EQ(status, 0);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->nodestats[0], master->nodestats[0]);
  EXPECT_EQ(w->nodestats[0]->counter[2], 7);
  // The worker probes once; the master meanwhile gains from elsewhere.
  ASSERT_EQ(mipstats_add_locked(env, w->nodestats[0], 1, 4, 1, 0, 0, 1, 50), 0);
  ASSERT_EQ(mipstats_add_locked(env, master->nodestats[0], 2, 0, 0, 0, 0, 0, 10), 0);
  for (int round = 0; round < 2; ++round) {
    // The second merge finds nothing new.
    ASSERT_EQ(mipstats_merge_state(env, master, w), 0);
    const int64_t want[7] = {6, 4, 8, 0, 2, 1, 1060};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(master->nodestats[0]->counter[k], want[k]) << round << " " << k;
    // The worker keeps its own history.
    EXPECT_EQ(w->nodestats[0]->counter[0], 4);
    EXPECT_EQ(master->nodestats[1]->counter[0], 0);
  }
  mipsoln_freesearchstate(env, &w);
  EXPECT_EQ(w, nullptr);
  ZLVfreeprob(handle, &lp);
}

}  // namespace
