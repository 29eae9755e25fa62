// Child creation: discarded records, child bounds, the two-way split
// recognised as a variable branching, cuts of one variable turned into
// bounds, the packed second child and the first child's bound on the LP.
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"

namespace {

class ChildTest : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    load(3, "IIC", {0, 4, 0}, {10, 10, 5});
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    w = lp->mipdata->worker;
    w->node_obj = 2;
    w->node_ninf = 1;
    w->node_suminf = 0.5;
    int s = 0;
    st = mipsoln_newsearch(env, lp, &s);
    ASSERT_EQ(s, 0);
    parent = mipnode_new(env);
    parent->seq = 1;
    parent->bound = 1;
    ASSERT_EQ(mipbrnch_growbranches(env, &rec, &cap, 2), 0);
  }
  void TearDown() override {
    for (int32_t k = 1; k < nchild; ++k) mipnode_free(env, &kids[k]);
    mipnode_free(env, &parent);
    mipbrnch_freebranches(env, &rec, cap);
    mipsoln_freesearchstate(env, &st);
    MipTest::TearDown();
  }
  int make(int32_t n, double cutoff, double nodebound = 1) {
    int32_t count = n;
    return mipbrnch_makechildren(env, lp, lp->mipdata, st, types, nullptr, cutoff, nodebound, rec, &count, parent,
                                 kids, &nchild, 0, 0);
  }
  const char *types = "IIC";
  MipWorkerContext *w = nullptr;
  MipSearchState *st = nullptr;
  MipNode *parent = nullptr;
  MipNode *kids[4] = {};
  int32_t nchild = 0;
  BranchRecord *rec = nullptr;
  int32_t cap = 0;
};

TEST_F(ChildTest, DiscardedRecordsAndChildBounds) {
  // Infeasible (1e38 above the LP objective) and cut off (bound = cutoff).
  mipbrnch_setbranch(env, &rec[0], 'U', 0, -1, 7, 2.5, 2 + 1e38, 0);
  mipbrnch_setbranch(env, &rec[1], 'D', 0, -1, 8, 2.5, 9, 0);
  ASSERT_EQ(make(2, 9), 0);
  EXPECT_EQ(nchild, 0);
  EXPECT_EQ(parent->seq, 1);  // the caller frees the parent
  // Both below the node bound: the child bound is node bound - 1e-6.
  mipbrnch_setbranch(env, &rec[0], 'U', 0, -1, 7, 2.5, 0, 0);
  w->node_obj = 0;
  parent->depth = 0;
  ASSERT_EQ(make(1, 1e75, 5), 0);
  ASSERT_EQ(nchild, 1);
  EXPECT_EQ(kids[0], parent);
  EXPECT_DOUBLE_EQ(parent->bound, 5 - 1e-6);
  EXPECT_EQ(parent->seq, 7);
  EXPECT_EQ(parent->depth, 1);
  EXPECT_EQ(parent->kind, 'U');
  // The up branch on x0 at 2.5 is on the LP now.
  EXPECT_EQ(lp->lpdata->lb[0], 3);
}

TEST_F(ChildTest, BoundPairBecomesVariableBranching) {
  int s = 0;
  for (int q = 0; q < 2; ++q) {
    mipbrnch_setbranch(env, &rec[q], 'X', -1, -1, 10 + q, 0, 0, 0);
    rec[q].bounds = mipbdchg_new(env, &s);
  }
  ASSERT_EQ(mipbdchg_set(env, rec[0].bounds, 1, 'L', 'I', 5), 0);  // x1 >= 5
  ASSERT_EQ(mipbdchg_set(env, rec[1].bounds, 1, 'U', 'I', 4), 0);  // x1 <= 4
  ASSERT_EQ(make(2, 1e75), 0);
  ASSERT_EQ(nchild, 2);
  EXPECT_EQ(rec[0].kind, 'u');
  EXPECT_EQ(rec[1].kind, 'd');
  EXPECT_EQ(rec[0].value, 4.5);
  EXPECT_EQ(rec[0].bounds->count, 0);
  // First child on the LP, second packed with its branching bound.
  EXPECT_EQ(lp->lpdata->lb[1], 5);
  MipNode *second = kids[1];
  EXPECT_EQ(second->state, 'T');
  EXPECT_EQ(second->seq, 11);
  EXPECT_EQ(second->kind, 'd');
  EXPECT_EQ(second->branch_var, 1);
  BoundChangeList *out = mipbdchg_new(env, &s);
  MipPackLists lists{out, nullptr, nullptr, nullptr};
  ASSERT_EQ(mippack_unpacknode(env, lp, lp->mipdata, types, second, &lists, 0), 0);
  ASSERT_GE(out->count, 1);
  EXPECT_EQ(out->indices[out->count - 1], 1);
  EXPECT_EQ(out->kinds[out->count - 1], 'U');
  EXPECT_EQ(out->values[out->count - 1], 4);
  mipbdchg_free(env, &out);
}

// Children a branch callback makes merge with the node's bounds: a bound
// looser than the node's (x1 >= 2 where the node has x1 >= 4, x0 <= 12
// where it has x0 <= 10) leaves the node's, on the LP and in the stored
// child alike; a tighter one is taken.
TEST_F(ChildTest, UserChildBoundsMergeWithTheNode) {
  int s = 0;
  for (int q = 0; q < 2; ++q) {
    mipbrnch_setbranch(env, &rec[q], 'X', -1, -1, 10 + q, 0, 0, 0);
    rec[q].bounds = mipbdchg_new(env, &s);
  }
  ASSERT_EQ(mipbdchg_set(env, rec[0].bounds, 1, 'L', 'I', 2), 0);
  ASSERT_EQ(mipbdchg_set(env, rec[0].bounds, 0, 'U', 'I', 12), 0);
  ASSERT_EQ(mipbdchg_set(env, rec[1].bounds, 0, 'U', 'I', 3), 0);
  ASSERT_EQ(mipbdchg_set(env, rec[1].bounds, 1, 'L', 'I', 2), 0);
  ASSERT_EQ(make(2, 1e75), 0);
  ASSERT_EQ(nchild, 2);
  EXPECT_EQ(lp->lpdata->lb[1], 4);
  EXPECT_EQ(lp->lpdata->ub[0], 10);
  BoundChangeList *out = mipbdchg_new(env, &s);
  MipPackLists lists{out, nullptr, nullptr, nullptr};
  ASSERT_EQ(mippack_unpacknode(env, lp, lp->mipdata, types, kids[1], &lists, 0), 0);
  bool saw_u3 = false;
  for (int32_t k = 0; k < out->count; ++k) {
    if (out->indices[k] == 1 && out->kinds[k] == 'L') {
      EXPECT_EQ(out->values[k], 4);
    }
    if (out->indices[k] == 0 && out->kinds[k] == 'U') saw_u3 = out->values[k] == 3;
  }
  EXPECT_TRUE(saw_u3);
  mipbdchg_free(env, &out);
}

// Before any child is made the worker's lists of both sets have room for
// the changes of the largest record (and twenty more) on top of the
// current node's; the extra lists are made when a record has extra
// changes.
TEST_F(ChildTest, ListsHaveRoomBeforeTheChildren) {
  int s = 0;
  for (int q = 0; q < 2; ++q) {
    mipbrnch_setbranch(env, &rec[q], q == 0 ? 'U' : 'D', 0, -1, 10 + q, 2.5, 2, 0);
    rec[q].bounds = mipbdchg_new(env, &s);
  }
  ASSERT_EQ(mipbdchg_set(env, &w->bc90, 2, 'U', 'C', 4), 0);  // the current node's own change
  for (int32_t j = 0; j < 3; ++j) {
    ASSERT_EQ(mipbdchg_set(env, rec[0].bounds, j, 'U', types[j], 9), 0);
  }
  rec[1].bounds2 = mipbdchg_new(env, &s);
  for (int32_t j = 0; j < 2; ++j) {
    ASSERT_EQ(mipbdchg_set(env, rec[1].bounds2, j, 'L', 'I', 1), 0);
  }
  ASSERT_EQ(make(2, 1e75), 0);
  ASSERT_EQ(nchild, 2);
  EXPECT_GE(w->bc90.capacity, 1 + 3 + 20);
  EXPECT_GE(w->bc94.capacity, 1 + 3 + 20);
  ASSERT_NE(w->bc93, nullptr);
  ASSERT_NE(w->bc97, nullptr);
  EXPECT_GE(w->bc93->capacity, 2 + 20);
  EXPECT_GE(w->bc97->capacity, 2 + 20);
}

TEST_F(ChildTest, SingleVariableCutsBecomeBounds) {
  struct Case {
    const char *what;
    int32_t col;
    double a, rhs;
    bool bound;
  };
  const Case cases[] = {
      {"2x <= 6 in [0, 10]", 0, 2, 6, true},
      {"2x <= 5 is not integral", 0, 2, 5, false},
      {"2x <= 6 below the lower bound 4", 1, 2, 6, false},
      {"continuous column", 2, 2, 6, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    mipcpool_freecutlist(env, &rec[0].cuts);
    mipbdchg_free(env, &rec[0].bounds);
    ASSERT_EQ(mipcpool_newcutlist(env, 4, 16, 0, 0, nullptr, &rec[0].cuts), 0);
    int32_t ind = c.col;
    double val = c.a;
    ASSERT_EQ(mipcpool_addcut(env, rec[0].cuts, 23, 1, 1, 'L', c.rhs, 1e75, &ind, &val, nullptr, nullptr, nullptr), 0);
    int32_t left = -1;
    ASSERT_EQ(mipbrnch_cutstobounds(env, lp, &rec[0], types, &left), 0);
    EXPECT_EQ(left, c.bound ? 0 : 1);
    if (c.bound) {
      ASSERT_NE(rec[0].bounds, nullptr);
      ASSERT_EQ(rec[0].bounds->count, 1);
      EXPECT_EQ(rec[0].bounds->kinds[0], 'U');
      EXPECT_EQ(rec[0].bounds->values[0], 3);
      EXPECT_EQ(mipcpool_liverows(rec[0].cuts), 0);
    }
  }
}

// Branchings whose records carry cuts put them into the search's second
// pool and give the children their pool positions; the worker's LP takes
// the first child's cuts itself, so the merge leaves nothing pending in
// the pool's slot however many branchings there are.
TEST_F(ChildTest, BranchCutsLeaveNothingPending) {
  ASSERT_EQ(mipcpool_newpool(env, lp->lpdata->rows, kCutDupNone, &st->cutpool2), 0);
  CutPool *pool = st->cutpool2;
  const int32_t rows0 = lp->lpdata->rows;
  const int32_t branchings = 40;
  for (int32_t i = 0; i < branchings; ++i) {
    SCOPED_TRACE(i);
    mipbrnch_setbranch(env, &rec[0], 'U', 0, -1, 2 * i + 10, 2.5, 2, 0);
    mipbrnch_setbranch(env, &rec[1], 'D', 0, -1, 2 * i + 11, 2.5, 2, 0);
    for (int q = 0; q < 2; ++q) {
      if (rec[q].cuts == nullptr) {
        ASSERT_EQ(mipcpool_newcutlist(env, 4, 16, 0, 0, nullptr, &rec[q].cuts), 0);
      }
      // x0 + x1 >= 3 + i + q / 2: two columns, so it stays a cut.
      int32_t ind[2] = {0, 1};
      double val[2] = {1, 1};
      ASSERT_EQ(mipcpool_addcut(env, rec[q].cuts, 23, 1, 2, 'G', 3 + i + 0.5 * q, 1e75, ind, val, nullptr, nullptr,
                                nullptr),
                0);
    }
    ASSERT_EQ(make(2, 1e75), 0);
    ASSERT_EQ(nchild, 2);
    mipnode_free(env, &kids[1]);
    nchild = 1;
    EXPECT_EQ(pool->pending[0]->count, 0);
    EXPECT_EQ(pool->slotidx[0]->count, 0);
  }
  // Every cut is active once, and only the first children's cuts are rows.
  EXPECT_EQ(mipcpool_activelen(pool->active), 2 * branchings);
  EXPECT_EQ(lp->lpdata->rows, rows0 + branchings);
}

// A cut the continuing node's local list already holds (the same row again
// in a pool that finds duplicates) is no second LP row.
TEST_F(ChildTest, HeldCutIsNoSecondRow) {
  ASSERT_EQ(mipcpool_newpool(env, lp->lpdata->rows, kCutDupExact, &st->cutpool2), 0);
  const int32_t rows0 = lp->lpdata->rows;
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    mipbrnch_setbranch(env, &rec[0], 'U', 0, -1, 2 * i + 10, 2.5, 2, 0);
    mipbrnch_setbranch(env, &rec[1], 'D', 0, -1, 2 * i + 11, 2.5, 2, 0);
    if (rec[0].cuts == nullptr) {
      ASSERT_EQ(mipcpool_newcutlist(env, 4, 16, 0, 0, nullptr, &rec[0].cuts), 0);
    }
    int32_t ind[2] = {0, 1};
    double val[2] = {1, 1};
    ASSERT_EQ(mipcpool_addcut(env, rec[0].cuts, 23, 1, 2, 'G', 3, 1e75, ind, val, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(make(2, 1e75), 0);
    ASSERT_EQ(nchild, 2);
    mipnode_free(env, &kids[1]);
    nchild = 1;
    EXPECT_EQ(lp->lpdata->rows, rows0 + 1);
  }
}

}  // namespace
