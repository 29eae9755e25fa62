// Nodes dropped because their bound closes the gap tolerances: the search's
// best bound keeps their bounds and the final status says "within
// tolerance", on one thread and on deterministic teams.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "support/support.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class GapPruneTest : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    load(3, "III");
    master = state();
    worker = state();
  }
  void TearDown() override {
    for (MipSearchState *s : {master, worker}) {
      mipnode_storefree(env, s);
      mipsoln_freesearchstate(env, &s);
    }
    MipTest::TearDown();
  }
  // A search state with an incumbent of objective 100 (cutoff just below).
  MipSearchState *state() {
    int s = 0;
    MipSearchState *st = mipsoln_newsearch(env, lp, &s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(mipincum_store_setup(&st->incumbent, env, lp), 0);
    EXPECT_EQ(mipnode_storenew(env, &st->nodestore, 0, 1, 0, 0, 1e75, 1e75, "."), 0);
    EXPECT_EQ(mipnodel_pendingnew(env, st->nodestore->list, 1), 0);
    const double x[3] = {0, 0, 0};
    EXPECT_EQ(mipincum_offer_point(st->incumbent, env, lp, x, 3, 100.0, 0), 0);
    return st;
  }
  void add(MipSearchState *s, double bound) {
    MipNode *n = mipnode_new(env);
    n->bound = n->lpobj = bound;
    n->state = 'T';
    ASSERT_EQ(mipnode_storepush(env, s, &n, mipnode_priority(env, s, n)), 0);
  }
  MipSearchState *master = nullptr;
  MipSearchState *worker = nullptr;
};

// Only bounds below the cutoff count (at or above it nothing better than the
// incumbent is lost); the smallest is kept and lowers the tree bound.
TEST_F(GapPruneTest, PrunedBelowCutoffLowersTheTreeBound) {
  ASSERT_LT(mipbb_cutoff_locked(env, master), 100.0);
  EXPECT_EQ(mipbb_tree_bound(master, nullptr), 100.0);
  mipbb_note_pruned(env, master, 100.0);
  mipbb_note_pruned(env, master, mipbb_cutoff_locked(env, master));
  EXPECT_EQ(master->info.gap_pruned_bound, 1e75);
  mipbb_note_pruned(env, master, 99.995);
  mipbb_note_pruned(env, master, 99.998);
  EXPECT_EQ(master->info.gap_pruned_bound, 99.995);
  EXPECT_EQ(mipbb_tree_bound(master, nullptr), 99.995);
  add(master, 99.0);
  EXPECT_EQ(mipbb_tree_bound(master, nullptr), 99.0);
}

// A team worker gathering its batch gives nodes within the gap tolerances
// back to the master store, which keeps them (a later search resumes
// them), prunes one at the cutoff and keeps the open node.
TEST_F(GapPruneTest, BatchKeepsGapNodesInTheMaster) {
  add(master, 99.995);  // within the relative gap of 100, below the cutoff
  add(master, 50.0);
  add(worker, mipbb_cutoff_locked(env, master));
  std::vector<int64_t> pending(2, 0), granted(2, 0);
  std::vector<double> membytes(2, 0);
  std::vector<MipSearchState *> states(2, nullptr);
  MipBcShared sh{};
  sh.threads = 2;
  sh.master = master;
  sh.pending = pending.data();
  sh.membytes = membytes.data();
  sh.states = states.data();
  sh.granted = granted.data();
  MipBcBatch batch{1, -1, 1, ~uint64_t(0), -1, 0, 1e75, 1e75};
  MipChildHolder holder;
  mipbb_holder_init(&holder, nullptr);
  double bytes = 0;
  // Two gatherings: the first keeps the open node and prunes the worker's,
  // the second finds only a node that is no longer open.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(mipbb_run_batch(env, &sh, &batch, &holder, worker, 0, &bytes), 0);
    if (pass == 0) {
      ASSERT_EQ(mipnode_storecount(worker->nodestore), 1);
      MipNode *n = nullptr;
      ASSERT_EQ(mipnode_storetakenext(env, worker, &n), 0);
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(n->bound, 50.0);
      mipnode_free(env, &n);
    }
  }
  zlvsys_free(env->allocator, &sh.buffer);
  EXPECT_EQ(mipnode_storecount(worker->nodestore), 0);
  std::vector<double> left;
  MipNode *n = nullptr;
  while (mipnode_storetakenext(env, master, &n) == 0 && n != nullptr) {
    left.push_back(n->bound);
    mipnode_free(env, &n);
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<double>{99.995}));
}

}  // namespace

#include "mip/gap_status.h"

namespace {

using gap_status::GapStatus;
using gap_status::Solve;

// bell5 polished at two threads takes minutes: it is in the long cases.
INSTANTIATE_TEST_SUITE_P(
    Miplib3, GapStatus,
    ::testing::Values(Solve{"bell5", 1, -1}, Solve{"bell5", 2, -1}, Solve{"bell5", 3, -1}, Solve{"bell5", 4, -1},
                      Solve{"dcmulti", 1, -1}, Solve{"dcmulti", 2, -1}, Solve{"dcmulti", 3, -1}, Solve{"p0033", 1, -1},
                      Solve{"p0033", 2, -1}, Solve{"p0033", 3, -1}, Solve{"p0033", 1, 0.05}, Solve{"p0033", 2, 0.05},
                      Solve{"flugpl", 2, 0.05}, Solve{"p0201", 2, 0.05}, Solve{"p0033", 2, -1, 0.1}),
    gap_status::case_name);

}  // namespace
