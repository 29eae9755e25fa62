// Purge of slack cuts from a node LP: the slack and basis tests, the types
// that always stay, the purged-cut list and the single and set deletes.
#include <vector>

#include "miptest.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mippurge.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"

namespace {

struct TestCut {
  int col;
  double rhs;
  int type;
};

class PurgeTest : public MipTest {
 protected:
  // min -x1 - x2 over x1 + x2 + z1 + ... + z4 <= 100, with x in [0, 10] and
  // every z fixed at 0; the cuts are single-column rows col <= rhs.
  // local_rhs: rows x1 <= rhs, x2 <= rhs, ... put between the model row and
  // the cut rows, where a node's local cuts and implications sit.
  void build(const std::vector<TestCut> &cuts, const std::vector<double> &local_rhs = {}) {
    load(6, "", {0, 0, 0, 0, 0, 0}, {10, 10, 0, 0, 0, 0}, {-1, -1, 0, 0, 0, 0});
    // The node LP is a copy: a change of the problem that holds the search
    // would end the search.
    int s = 0;
    node = ZLVcloneprob(handle, lp, &s);
    ASSERT_EQ(s, 0);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    st = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    if (st->cutpool1 == nullptr) {
      ASSERT_EQ(mipcpool_newpool(env, 0, kCutDupExact, &st->cutpool1), 0);
    }
    ASSERT_EQ(mipcpool_setslots(env, st->cutpool1, 1), 0);
    if (st->cutlists[0] == nullptr) {
      ASSERT_EQ(mipcpool_newcutlist(env, 50, 500, kCutDupNone, 0, nullptr, &st->cutlists[0]), 0);
    }
    for (const TestCut &c : cuts) {
      int32_t ind = c.col;
      double val = 1;
      int dup = 0, rej = 0;
      ASSERT_EQ(mipcpool_addpoolcut(env, st->cutpool1, 0, c.type, 0, 1, 'L', c.rhs, 1e75, &ind, &val, &dup,
                                    nullptr, &rej),
                0);
      ASSERT_FALSE(dup || rej);
    }
    for (size_t k = 0; k < local_rhs.size(); ++k) {
      const int beg = 0, col = int(k);
      const double one = 1, rhs = local_rhs[k];
      const char sense = 'L';
      ASSERT_EQ(ZLVaddrows(handle, node, 0, 1, 1, &rhs, &sense, &beg, &col, &one, nullptr, nullptr), 0);
    }
    int32_t pos = 0;
    ASSERT_EQ(mipcpool_mergeslot(env, st->cutpool1, 0, 0, &pos, nullptr), 0);
    ASSERT_EQ(mipcpool_flushslot(env, node, st->cutpool1, 0), 0);
    ASSERT_EQ(ZLVgetnumrows(handle, node), 1 + int(local_rhs.size() + cuts.size()));
    ASSERT_EQ(ZLVlpopt(handle, node), 0);
  }
  int purge(int use_basis) { return mippurge_purgecuts(env, st, node, lp->mipdata, nullptr, 1, nullptr, use_basis); }
  // Right-hand sides of the cut rows left in the LP.
  std::vector<double> cut_rhs() {
    const int m = ZLVgetnumrows(handle, node);
    std::vector<double> r(size_t(m > 1 ? m - 1 : 0));
    if (m > 1) {
      EXPECT_EQ(ZLVgetrhs(handle, node, r.data(), 1, m - 1), 0);
    }
    return r;
  }
  void TearDown() override {
    if (node != nullptr) ZLVfreeprob(handle, &node);
    MipTest::TearDown();
  }
  MipSearchState *st = nullptr;
  ZLVLP *node = nullptr;
};

// A binding cut on each x, then cuts on the fixed z columns with slacks
// 1e-5, 2e-5, 1 (user cut) and 1 (type 29).
const std::vector<TestCut> kMixed = {{0, 3, 5}, {1, 7, 5}, {2, 1e-5, 5}, {3, 2e-5, 5}, {4, 1, 15}, {5, 1, 29}};

TEST_F(PurgeTest, SlackTestKeepsSlackOfExactlyTheToleranceUserCutsAndType29) {
  build(kMixed);
  EXPECT_EQ(purge(0), 0);
  EXPECT_EQ(cut_rhs(), (std::vector<double>{3, 7, 1e-5, 1, 1}));
  EXPECT_EQ(mipcpool_activelen(mipcpool_activelist(st->cutpool1)), 5);
  EXPECT_EQ(lp->mipdata->worker->cut_readpos, 5);
  EXPECT_EQ(mipcpool_liverows(st->cutlists[0]), 1);
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(handle, node, &obj), 0);
  EXPECT_DOUBLE_EQ(obj, -10);
}

TEST_F(PurgeTest, BasisTestPurgesEveryBasicRowButUserCuts) {
  build(kMixed);
  const int32_t before = mipcpool_typecounts(st->cutpool1)[29];
  EXPECT_EQ(purge(1), 0);
  EXPECT_EQ(cut_rhs(), (std::vector<double>{3, 7, 1}));
  EXPECT_EQ(mipcpool_typecounts(st->cutpool1)[29], before - 1);
  EXPECT_EQ(mipcpool_liverows(st->cutlists[0]), 3);
}

TEST_F(PurgeTest, SingleDeleteAndTypesKeptOutOfThePurgedList) {
  // One slack cut of type 8: a single-row delete, counted out of the pool,
  // not kept for later separation.
  build({{0, 3, 5}, {2, 1, 8}, {1, 7, 5}});
  EXPECT_EQ(purge(0), 0);
  EXPECT_EQ(cut_rhs(), (std::vector<double>{3, 7}));
  EXPECT_EQ(mipcpool_liverows(st->cutlists[0]), 0);
  EXPECT_EQ(mipcpool_typecounts(st->cutpool1)[8], 0);
}

TEST_F(PurgeTest, NoCutRowsOnlyResetsTheActivePosition) {
  build({});
  lp->mipdata->worker->cut_readpos = 7;
  EXPECT_EQ(purge(0), 0);
  EXPECT_EQ(ZLVgetnumrows(handle, node), 1);
  EXPECT_EQ(lp->mipdata->worker->cut_readpos, 0);
}

TEST_F(PurgeTest, RowPurgeTakesEveryTypeAndDoesNotResolve) {
  build(kMixed);
  MipWorkerContext *w = lp->mipdata->worker;
  EXPECT_EQ(mippurge_purgerows(env, st, node, w, 1, 1, 1, 0, 0), 0);
  // Basic rows go, the user cut among them; 8, 19 and 20 are no exception.
  EXPECT_EQ(cut_rhs(), (std::vector<double>{3, 7}));
  EXPECT_EQ(mipcpool_activelen(mipcpool_activelist(st->cutpool1)), 2);
  EXPECT_EQ(w->cut_readpos, 2);
  EXPECT_EQ(mipcpool_liverows(st->cutlists[0]), 4);
  // Start at the row count: nothing to do.
  EXPECT_EQ(mippurge_purgerows(env, st, node, w, 1, ZLVgetnumrows(handle, node), 1, 0, 0), 0);
  EXPECT_EQ(ZLVgetnumrows(handle, node), 3);
}

// The row purge charges the deterministic clock for the rows it examines
// and the cuts it handles, beyond what reading the basis and deleting the
// rows cost by themselves (measured on a copy of the node LP).
TEST_F(PurgeTest, RowPurgeChargesTheRowsItExamines) {
  build(kMixed);
  DetClock *clock = detmt_env_clock(env);
  ASSERT_NE(clock, nullptr);
  const int m = ZLVgetnumrows(handle, node);
  int s = 0;
  ZLVLP *copy = ZLVcloneprob(handle, node, &s);
  ASSERT_EQ(s, 0);
  ASSERT_EQ(ZLVlpopt(handle, copy), 0);
  uint64_t before = clock->count;
  std::vector<int32_t> rstat(static_cast<size_t>(m)), map(static_cast<size_t>(m), 0);
  ASSERT_EQ(query_getbase(env, copy, nullptr, rstat.data()), 0);
  for (int r = 1; r < m; ++r) map[size_t(r)] = rstat[size_t(r)] == 1 ? 1 : 0;
  ASSERT_EQ(uchange_delsetrows(env, copy, map.data()), 0);
  const uint64_t bare = clock->count - before;
  ZLVfreeprob(handle, &copy);
  before = clock->count;
  ASSERT_EQ(mippurge_purgerows(env, st, node, lp->mipdata->worker, 1, 1, 1, 0, 0), 0);
  ASSERT_EQ(ZLVgetnumrows(handle, node), 3);
  // Six rows examined, four pool cuts purged.
  EXPECT_GE(clock->count - before, bare + uint64_t(m - 1) + 4);
}

// Local rows of the node sit between the model rows and the pool cuts: the
// slack ones leave their lists (never counted as pool cuts), the survivors
// get their new rows, and the pool cuts behind them are found by their
// positions counted before the deletion.
TEST_F(PurgeTest, RowPurgeTakesLocalRowsOutOfTheirLists) {
  // Rows: model, local cuts x1 <= 20 (slack) and x2 <= 7, implication
  // x1 <= 50 (slack), pool cuts x1 <= 3 and x1 <= 40 (slack).
  build({{0, 3, 5}, {0, 40, 5}}, {20, 7, 50});
  MipWorkerContext *w = lp->mipdata->worker;
  auto *cuts = static_cast<LocalCutList *>(w->localcuts91);
  if (cuts == nullptr) {
    ASSERT_EQ(miplclst_new(env, 4, mipcpool_commonlist(st->cutpool1), &cuts), 0);
    w->localcuts91 = cuts;
  }
  miplclst_clear(cuts);
  ASSERT_EQ(miplclst_add(env, cuts, 100, 1), 0);
  ASSERT_EQ(miplclst_add(env, cuts, 101, 2), 0);
  auto *impl = static_cast<LocalImplicationList *>(w->localimpl92);
  if (impl == nullptr) {
    ASSERT_EQ(miplimp_new(env, &impl), 0);
    w->localimpl92 = impl;
  }
  ASSERT_EQ(miplimp_reserve_all(env, impl, 1), 0);
  impl->positions[0] = 55;
  impl->values[0] = 2.5;
  impl->rows[0] = 3;
  impl->count = 1;
  const int32_t type5 = mipcpool_typecounts(st->cutpool1)[5];

  ASSERT_EQ(mippurge_purgerows(env, st, node, w, 1, 1, 1, 0, 0), 0);
  EXPECT_EQ(cut_rhs(), (std::vector<double>{7, 3}));
  ASSERT_EQ(miplclst_count(cuts), 1);
  EXPECT_EQ(cuts->cuts.positions[0], 101);
  EXPECT_EQ(cuts->rows[0], 1);
  EXPECT_EQ(miplimp_count(impl), 0);
  // Only the slack pool cut left the pool's active list and counter.
  EXPECT_EQ(mipcpool_activelen(mipcpool_activelist(st->cutpool1)), 1);
  EXPECT_EQ(w->cut_readpos, 1);
  EXPECT_EQ(mipcpool_typecounts(st->cutpool1)[5], type5 - 1);
  EXPECT_EQ(mipcpool_liverows(st->cutlists[0]), 1);
}

}  // namespace
