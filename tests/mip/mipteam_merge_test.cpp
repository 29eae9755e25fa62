// What a branch-and-cut team hands back to the master: the rows workers
// add to the search's cut lists, the cut rows of the node LP the master
// takes over, and the heuristic schedule state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <map>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/simplex/oddutil.h"

namespace {

class CutListMerge : public MipTest {
 protected:
  void TearDown() override {
    // Copies before the lists they copy: a shared copy hands its rows'
    // memory to its parent when freed.
    for (auto l = lists.rbegin(); l != lists.rend(); ++l) mipcpool_freecutlist(env, &*l);
    MipTest::TearDown();
  }
  CutList *make(int32_t mode, uint32_t shared, CutList *parent) {
    CutList *l = nullptr;
    EXPECT_EQ(mipcpool_newcutlist(env, 4, 16, mode, shared, parent, &l), 0);
    lists.push_back(l);
    return l;
  }
  // Row x_col <= rhs.
  void add(CutList *l, int32_t col, double rhs) {
    int32_t ind[] = {col};
    double val[] = {1.0};
    ASSERT_EQ(mipcpool_addcut(env, l, 5, 0, 1, 'L', rhs, 1e75, ind, val, nullptr, nullptr, nullptr), 0);
  }
  std::vector<CutList *> lists;
};

// The worker's copy starts with the master's rows; what it adds reaches
// the master once, whatever the master gained meanwhile, and a second
// merge with nothing new changes nothing. With duplicate detection a row
// the master holds already is not stored twice.
TEST_F(CutListMerge, WorkerRowsSinceTheMarkReachTheMasterOnce) {
  struct Case {
    int32_t mode;
    uint32_t shared;
    int32_t master_after;  // the master's rows after the first merge
  };
  // Rows: master 0, 1; worker adds 2, 3 and a copy of master's row 1;
  // the master adds 4 before the merge.
  for (const Case &c : {Case{kCutDupNone, 0, 6}, Case{kCutDupParallel, 1, 5}}) {
    SCOPED_TRACE(c.mode);
    CutList *master = make(c.mode, c.shared, nullptr);
    add(master, 0, 1);
    add(master, 1, 1);
    CutList *worker = nullptr;
    ASSERT_EQ(mipcpool_clonecutlist(env, master, 0, c.shared, &worker), 0);
    lists.push_back(worker);
    int32_t mmark = mipcpool_pendingcount(master), wmark = mipcpool_pendingcount(worker);
    EXPECT_EQ(mmark, 2);
    EXPECT_EQ(wmark, 2);
    add(worker, 2, 1);
    add(worker, 3, 1);
    add(worker, 1, 1);
    add(master, 4, 1);
    ASSERT_EQ(mipcpool_mergelists(env, master, worker, &mmark, &wmark), 0);
    EXPECT_EQ(mipcpool_cutcount(master), c.master_after);
    EXPECT_EQ(wmark, mipcpool_cutcount(worker));
    EXPECT_EQ(mmark, c.master_after);
    ASSERT_EQ(mipcpool_mergelists(env, master, worker, &mmark, &wmark), 0);
    EXPECT_EQ(mipcpool_cutcount(master), c.master_after);
    // A later row follows alone.
    add(worker, 5, 1);
    ASSERT_EQ(mipcpool_mergelists(env, master, worker, &mmark, &wmark), 0);
    ASSERT_EQ(mipcpool_cutcount(master), c.master_after + 1);
    CutRecord *last = nullptr;
    ASSERT_EQ(mipcpool_getcut(master, c.master_after, &last), 0);
    EXPECT_EQ(last->indices[0], 5);
  }
  // No list, or the master's own list, is nothing to merge.
  CutList *only = make(kCutDupNone, 0, nullptr);
  int32_t a = 0, b = 0;
  EXPECT_EQ(mipcpool_mergelists(env, only, only, &a, &b), 0);
  EXPECT_EQ(mipcpool_mergelists(env, nullptr, only, &a, &b), 0);
  EXPECT_EQ(mipcpool_pendingcount(nullptr), 0);
}

// A worker's clone of a solved node LP starts from the master's basis and
// solution: it is solved again without an iteration, at the same
// objective. Without the solution record it holds no simplex solution.
TEST_F(CutListMerge, WorkerCloneStartsFromTheMastersBasisAndSolution) {
  const std::string path = zelvo_test::data_path("miplib3/p0033.mps.gz");
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, path.c_str(), nullptr), 0) << errors;
  ASSERT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
  ASSERT_EQ(ZLVlpopt(handle, lp), 0);
  double z0 = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z0), 0);
  for (bool copy : {false, true}) {
    SCOPED_TRACE(copy);
    ZLVLP *clone = nullptr;
    MipData *md = nullptr;
    ASSERT_EQ(mipclone_createworker_from(env, lp, nullptr, env, &clone, &md), 0);
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(ouris_has_basis(clone));
    ASSERT_EQ(oddutil_transfer_basis(env, lp, clone), 0);
    if (copy) {
      ASSERT_EQ(mipclone_copy_lpdata(env, lp, clone), 0);
      EXPECT_TRUE(ouris_has_simplex_solution(clone));
    } else {
      EXPECT_FALSE(ouris_has_simplex_solution(clone));
    }
    ASSERT_EQ(ZLVlpopt(handle, clone), 0);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(handle, clone, &z), 0);
    EXPECT_NEAR(z, z0, 1e-9 * std::max(1.0, std::abs(z0)));
    EXPECT_EQ(ZLVgetitcnt(handle, clone), 0);
    mipclone_freeworker(env, &md, ZLVgetnumcols(handle, clone));
    load_freeprob(env, &clone);
  }
  EXPECT_EQ(mipclone_copy_lpdata(env, nullptr, lp), 1009);
}

class TeamHandBack : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  void read(const char *model) {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    int st = 0;
    lp = ZLVcreateprob(env, &st, model);
    ASSERT_EQ(st, 0);
    const std::string path = zelvo_test::data_path(std::string("miplib3/") + model + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    // The search on the problem itself, whose records the tests read.
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  }
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
};

// A worker starting on a copy of the master's node LP takes only the pool
// rows after those the copy holds, so the LP the master takes over from it
// holds no cut row twice. Deterministic and opportunistic teams alike.
TEST_F(TeamHandBack, TakenOverNodeLpHoldsEachCutRowOnce) {
  for (int mode : {1, -1}) {
    SCOPED_TRACE(mode);
    read("p0201");
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 2);
    ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, mode);
    ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 40);
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    ZLVLP *searched = searched_problem(lp);
    ASSERT_NE(searched->presolved, nullptr);
    ZLVLP *node = searched->presolved;
    const int rows = ZLVgetnumrows(env, node), first = ZLVgetnumrows(env, searched);
    ASSERT_GT(rows, first);  // the root's cuts are in the LP
    const int n = rows - first;
    ZLVNNZ nz = 0, surplus = 0;
    ZLVgetrows(env, node, &nz, nullptr, nullptr, nullptr, 0, &surplus, first, rows - 1);
    const ZLVNNZ space = -surplus;
    std::vector<ZLVNNZ> beg(size_t(n) + 1);
    std::vector<int> ind(size_t(space) + 1);
    std::vector<double> val(static_cast<size_t>(space) + 1), rhs(static_cast<size_t>(n));
    std::vector<char> sense(static_cast<size_t>(n));
    ASSERT_EQ(ZLVgetrows(env, node, &nz, beg.data(), ind.data(), val.data(), space, &surplus, first, rows - 1), 0);
    ASSERT_EQ(ZLVgetrhs(env, node, rhs.data(), first, rows - 1), 0);
    ASSERT_EQ(ZLVgetsense(env, node, sense.data(), first, rows - 1), 0);
    beg[size_t(n)] = nz;
    std::map<std::vector<double>, int> seen;
    for (int i = 0; i < n; ++i) {
      std::vector<std::pair<int, double>> e;
      for (ZLVNNZ k = beg[size_t(i)]; k < beg[size_t(i) + 1]; ++k) e.emplace_back(ind[size_t(k)], val[size_t(k)]);
      std::sort(e.begin(), e.end());
      std::vector<double> key{double(sense[size_t(i)]), rhs[size_t(i)]};
      for (const auto &[j, v] : e) {
        key.push_back(j);
        key.push_back(v);
      }
      const auto [it, fresh] = seen.emplace(key, first + i);
      EXPECT_TRUE(fresh) << "row " << first + i << " repeats row " << it->second;
    }
  }
}

// The heuristic schedule of the search's worker goes on in the search
// state when the tree search ends, so that a later team starts its
// workers from where the last one stopped.
TEST_F(TeamHandBack, HeuristicStateReturnsToTheSearch) {
  for (int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    read("p0201");
    ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
    // No b&c worker beside the root, whose team may close p0201 at the root.
    ZLVsetintparam(env, 2138, -1);
    // Node heuristics at every node: worker 0 draws whatever share of the
    // tree it takes.
    ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_HEURFREQ, 1), 0);
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 101);
    ZLVLP *searched = searched_problem(lp);
    ASSERT_NE(searched->mipdata, nullptr);
    const MipSearchState *s = searched->mipdata->search;
    const MipWorkerContext *w = searched->mipdata->worker;
    ASSERT_NE(s, nullptr);
    ASSERT_NE(w, nullptr);
    if (threads == 1) {
      EXPECT_EQ(std::memcmp(&s->random, &w->random, sizeof s->random), 0);
    }
    // The schedule drew from the generator during the search.
    EXPECT_NE(s->random.state, s->random.seed);
  }
}

// Hidden parameter 2089 at 1 makes every dive of a team one node long;
// the search still ends at the optimum.
TEST_F(TeamHandBack, SingleNodeDivesReachTheOptimum) {
  read("p0201");
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 2);
  ASSERT_EQ(ZLVsetlongparam(env, 2089, 1), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, zelvo_test::known_optimum("miplib3", "p0201"), 1e-6 * z);
}

}  // namespace
