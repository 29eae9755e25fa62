// The root-cut worker's clone of a master whose node LP holds cut rows:
// its LP takes only the active rows it lacks, and its purges remove the
// active-list entries and type counts of exactly the rows they delete.
#include <ostream>
#include <vector>

#include "miptest.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipparroot.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mippurge.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/query.h"
#include "zelvo/simplex/lpsolve.h"

namespace {

struct TestCut {
  int col;
  double rhs;
  int type;
};

// A cut row as the LP holds it, or as the active list names it.
struct Row {
  int col;
  double rhs;
  bool operator==(const Row &o) const { return col == o.col && rhs == o.rhs; }
  friend void PrintTo(const Row &r, std::ostream *os) { *os << "col " << r.col << " <= " << r.rhs; }
};

class ParRootClone : public MipTest {
 protected:
  // min -x0 - x1 - x2 over x0 + ... + z4 <= 100, x in [0, 10], z3 and z4
  // fixed at 0; the master's node LP (a copy of the problem) holds the cuts
  // given, each a single-column row col <= rhs, as the first rows of its
  // pool's active list, and is solved.
  void build(const std::vector<TestCut> &cuts) {
    load(5, "", {0, 0, 0, 0, 0}, {10, 10, 10, 0, 0}, {-1, -1, -1, 0, 0});
    int s = 0;
    node = ZLVcloneprob(handle, lp, &s);
    ASSERT_EQ(s, 0);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    MipSearchState *st = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    lp->presolved = node;
    if (st->cutpool1 == nullptr) {
      ASSERT_EQ(mipcpool_newpool(env, 0, kCutDupExact, &st->cutpool1), 0);
    }
    ASSERT_EQ(mipcpool_setslots(env, st->cutpool1, 1), 0);
    ASSERT_NO_FATAL_FAILURE(add(env, st->cutpool1, cuts));
    ASSERT_EQ(mipcpool_mergeslot(env, st->cutpool1, 0, 0, &lp->mipdata->worker->cut_readpos, nullptr), 0);
    ASSERT_EQ(mipcpool_flushslot(env, node, st->cutpool1, 0), 0);
    ASSERT_EQ(ZLVgetnumrows(handle, node), 1 + int(cuts.size()));
    ASSERT_EQ(ZLVlpopt(handle, node), 0);
  }
  static void add(ZLVENV *e, CutPool *pool, const std::vector<TestCut> &cuts) {
    for (const TestCut &c : cuts) {
      int32_t ind = c.col;
      double val = 1;
      int dup = 0, rej = 0;
      ASSERT_EQ(mipcpool_addpoolcut(e, pool, 0, c.type, 0, 1, 'L', c.rhs, 1e75, &ind, &val, &dup, nullptr, &rej), 0);
      ASSERT_FALSE(dup || rej);
    }
  }
  void setup_worker() {
    ASSERT_EQ(mipparroot_test_setup_cutworker(env, lp, &record), 0);
    ZLVLP *clone = nullptr;
    mipparroot_test_cutworker(record, &wenv, &clone, &wnode, &wmd);
    ASSERT_NE(wenv, nullptr);
    ASSERT_NE(wnode, nullptr);
    ASSERT_NE(wmd, nullptr);
    ASSERT_NE(wmd->search, nullptr);
    ASSERT_NE(wmd->worker, nullptr);
  }
  // The worker's cut rows, from its LP and from its active list.
  std::vector<Row> lp_rows() {
    std::vector<Row> r;
    const int32_t m = wnode->lpdata->rows;
    for (int32_t i = 1; i < m; ++i) {
      int64_t nz = 0, beg = 0, surplus = 0;
      int32_t ind = -1;
      double val = 0, rhs = 0;
      EXPECT_EQ(query_getrows(wenv, wnode, &nz, &beg, &ind, &val, 1, &surplus, i, i), 0);
      EXPECT_EQ(query_getrhs(wenv, wnode, &rhs, i, i), 0);
      r.push_back({nz == 1 ? ind : -1, rhs});
    }
    return r;
  }
  std::vector<Row> active_rows() {
    std::vector<Row> r;
    const CutIndexList *active = mipcpool_activelist(wmd->search->cutpool1);
    for (int32_t e = 0; e < mipcpool_activelen(active); ++e) {
      CutRecord *rec = nullptr;
      EXPECT_EQ(mipcpool_activegetcut(active, e, &rec), 0);
      if (rec != nullptr) r.push_back({rec->nnz == 1 ? rec->indices[0] : -1, rec->rhs});
    }
    return r;
  }
  // Type counts of the worker's active rows against the pool's counters.
  void expect_type_counts() {
    const CutIndexList *active = mipcpool_activelist(wmd->search->cutpool1);
    std::vector<int32_t> counted(kMipCutTypes, 0);
    for (int32_t e = 0; e < mipcpool_activelen(active); ++e) {
      CutRecord *rec = nullptr;
      ASSERT_EQ(mipcpool_activegetcut(active, e, &rec), 0);
      ++counted[size_t(rec->type)];
    }
    const int32_t *pool = mipcpool_typecounts(wmd->search->cutpool1);
    EXPECT_EQ(std::vector<int32_t>(pool, pool + kMipCutTypes), counted);
  }
  void TearDown() override {
    if (record != nullptr) mipparroot_abort_workers(env, lp, nullptr, &record);
    if (lp != nullptr) lp->presolved = nullptr;
    if (node != nullptr) ZLVfreeprob(handle, &node);
    MipTest::TearDown();
  }
  ZLVLP *node = nullptr;
  ParallelRootRecord *record = nullptr;
  ZLVENV *wenv = nullptr;
  ZLVLP *wnode = nullptr;
  MipData *wmd = nullptr;
};

// The master's LP holds binding cuts on x0 and x1 and a slack one on z3;
// the worker finds a slack cut on z4 and a binding one on x2.
TEST_F(ParRootClone, FirstFlushAddsOnlyNewRowsAndPurgesMapRowsToTheirEntries) {
  ASSERT_NO_FATAL_FAILURE(build({{0, 3, 5}, {3, 1, 9}, {1, 7, 4}}));
  ASSERT_NO_FATAL_FAILURE(setup_worker());
  MipSearchState *ws = wmd->search;
  EXPECT_EQ(wmd->worker->cut_readpos, 3);
  EXPECT_EQ(lp_rows(), active_rows());

  ASSERT_NO_FATAL_FAILURE(add(wenv, ws->cutpool1, {{4, 2, 8}, {2, 5, 5}}));
  ASSERT_EQ(mipcpool_mergeslot(wenv, ws->cutpool1, 0, 0, &wmd->worker->cut_readpos, nullptr), 0);
  ASSERT_EQ(mipcpool_flushslot(wenv, wnode, ws->cutpool1, 0), 0);
  const std::vector<Row> all = {{0, 3}, {3, 1}, {1, 7}, {4, 2}, {2, 5}};
  EXPECT_EQ(lp_rows(), all);
  EXPECT_EQ(active_rows(), all);
  ASSERT_NO_FATAL_FAILURE(expect_type_counts());

  // The slack rows go: z3 <= 1 of the master's, z4 <= 2 of the worker's.
  ASSERT_EQ(lpsolve_dual(wenv, wnode, nullptr), 0);
  ASSERT_EQ(mippurge_purgecuts(wenv, ws, wnode, wmd, nullptr, 1, nullptr, 0), 0);
  const std::vector<Row> kept = {{0, 3}, {1, 7}, {2, 5}};
  EXPECT_EQ(lp_rows(), kept);
  EXPECT_EQ(active_rows(), kept);
  EXPECT_EQ(wmd->worker->cut_readpos, 3);
  ASSERT_NO_FATAL_FAILURE(expect_type_counts());
  // The master's pool and LP are the master's own.
  EXPECT_EQ(mipcpool_activelen(mipcpool_activelist(lp->mipdata->search->cutpool1)), 3);
  EXPECT_EQ(ZLVgetnumrows(handle, node), 4);
}

// The step before the worker's rounds: on a pass after the first it purges
// the slack cut rows its node LP took from the master and empties the
// local cuts pending for its LP; on the first pass it leaves both alone.
TEST_F(ParRootClone, PurgeOnALaterPassEmptiesThePendingLocalCuts) {
  struct Case {
    int32_t pass;
    std::vector<Row> rows;
    int32_t pending;
  } cases[] = {
      {0, {{0, 3}, {3, 1}, {1, 7}}, 1},
      {1, {{0, 3}, {1, 7}}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pass);
    ASSERT_NO_FATAL_FAILURE(build({{0, 3, 5}, {3, 1, 9}, {1, 7, 4}}));
    ASSERT_NO_FATAL_FAILURE(setup_worker());
    wmd->search->info.pass_index = c.pass;
    CutList *pending = nullptr;
    ASSERT_EQ(mipcpool_newcutlist(wenv, 1, 20, kCutDupExact, 0, nullptr, &pending), 0);
    wmd->worker->cutlist = pending;
    int32_t ind = 2;
    double val = 1;
    int dup = 0, rej = 0;
    ASSERT_EQ(mipcpool_addcut(wenv, pending, 23, 0, 1, 'L', 4, 1e75, &ind, &val, &dup, nullptr, &rej), 0);
    ASSERT_EQ(mipcpool_pendingcount(pending), 1);
    ASSERT_EQ(lpsolve_dual(wenv, wnode, nullptr), 0);

    ASSERT_EQ(mipparroot_test_cutworker_purge(record), 0);
    EXPECT_EQ(lp_rows(), c.rows);
    EXPECT_EQ(active_rows(), c.rows);
    EXPECT_EQ(mipcpool_pendingcount(pending), c.pending);
    ASSERT_NO_FATAL_FAILURE(expect_type_counts());

    mipparroot_abort_workers(env, lp, nullptr, &record);
    lp->presolved = nullptr;
    ZLVfreeprob(handle, &node);
    mip_freemipdata(env, lp);
  }
}

}  // namespace
