// Node presolve: fixings handed to the node LP, small tightenings kept
// aside until the LP point shows they matter, infeasible nodes, learned
// clauses acting at a node, and the switched-off setting.
#include <gtest/gtest.h>

#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipminip.h"

namespace {

class NodePresolve : public StructEnv {
 protected:
  // The problem serves as its own node LP.
  void make(const bruteforce::Mip &mip) {
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "n");
    ASSERT_EQ(bruteforce::load(handle, lp, mip), 0);
    if (mip.ctype.find('C') != std::string::npos) {
      // The loader types every column; continuous ones are set here.
      for (int j = 0; j < mip.cols(); ++j) {
        const char t = mip.ctype[size_t(j)];
        ASSERT_EQ(ZLVchgctype(handle, lp, 1, &j, &t), 0);
      }
    }
    s = mipsoln_newsearch(env, lp, &st);
    ASSERT_NE(s, nullptr);
    glb = mip.lb;
    gub = mip.ub;
    glb.resize(size_t(mip.cols()) + mip.rows.size(), 0.0);
    gub.resize(size_t(mip.cols()) + mip.rows.size(), 1e75);
    s->glb = glb.data();
    s->gub = gub.data();
    ASSERT_EQ(mip_buildworkerctx(env, lp, &w), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PRESLVND, 1), 0);
  }
  void TearDown() override {
    if (w != nullptr) mip_freeworkerctx(env, &w, ncols());
    if (s != nullptr) {
      mipconflict_free_search_pool(env, s);
      s->glb = s->gub = nullptr;
      mipsoln_freesearchstate(env, &s);
    }
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    StructEnv::TearDown();
  }
  int32_t ncols() { return lp != nullptr ? ZLVgetnumcols(handle, lp) : 0; }
  // Branches column j in direction dir (the LP bound moved accordingly) and
  // presolves the node.
  int presolve(int32_t j, char dir, int32_t *changes, int *infeasible) {
    const char kind = dir == 'U' ? 'L' : 'U';
    const double v = dir == 'U' ? 1.0 : 0.0;
    EXPECT_EQ(ZLVchgbds(handle, lp, 1, &j, &kind, &v), 0);
    MipNode node{};
    node.branch_var = j;
    node.kind = dir;
    node.set_index = -1;
    return mipminip_node_presolve(env, lp, s, lp, &node, w, -1, 1e75, nullptr, changes, infeasible);
  }
  double lb(int32_t j) {
    double v = 0;
    ZLVgetlb(handle, lp, &v, j, j);
    return v;
  }
  double ub(int32_t j) {
    double v = 0;
    ZLVgetub(handle, lp, &v, j, j);
    return v;
  }
  ZLVLP *lp = nullptr;
  MipSearchState *s = nullptr;
  MipWorkerContext *w = nullptr;
  std::vector<double> glb, gub;
};

bruteforce::Mip binaries(int n) {
  bruteforce::Mip m;
  m.obj.assign(size_t(n), 1.0);
  m.lb.assign(size_t(n), 0.0);
  m.ub.assign(size_t(n), 1.0);
  m.ctype.assign(size_t(n), 'B');
  return m;
}

TEST_F(NodePresolve, FixingsGoToTheNodeLp) {
  bruteforce::Mip m = binaries(3);
  m.rows.push_back({'L', 1, 0, {0, 1, 2}, {1, 1, 1}});
  make(m);
  int32_t changes = 0;
  int inf = 0;
  ASSERT_EQ(presolve(0, 'U', &changes, &inf), 0);
  EXPECT_EQ(inf, 0);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(ub(1), 0.0);
  EXPECT_EQ(ub(2), 0.0);
  EXPECT_EQ(w->bc90.count, 2);  // recorded for the next node load to undo
}

TEST_F(NodePresolve, InfeasibleNode) {
  bruteforce::Mip m = binaries(2);
  m.rows.push_back({'E', 2, 0, {0, 1}, {1, 1}});
  make(m);
  int32_t changes = 0;
  int inf = 0;
  ASSERT_EQ(presolve(0, 'D', &changes, &inf), 0);
  EXPECT_EQ(inf, 1);
}

// x continuous and free with x + 0.02 b <= 10: branching b up gives
// x <= 9.98, which waits until an LP point above 9.98 + EPINT asks for it.
TEST_F(NodePresolve, PostponedTightening) {
  bruteforce::Mip m;
  m.obj = {1, -1};
  m.lb = {0, -1e20};
  m.ub = {1, 1e20};
  m.ctype = "BC";
  m.rows.push_back({'L', 10, 0, {1, 0}, {1, 0.02}});
  make(m);
  int32_t changes = 0;
  int inf = 0;
  ASSERT_EQ(presolve(0, 'U', &changes, &inf), 0);
  EXPECT_EQ(inf, 0);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(ub(1), 1e20);
  struct Case {
    double x;
    int32_t applied;
  };
  for (const Case c : {Case{9.5, 0}, Case{9.98, 0}, Case{10.0, 1}}) {
    SCOPED_TRACE(c.x);
    w->x[0] = 1;
    w->x[1] = c.x;
    int32_t count = -1;
    ASSERT_EQ(mipminip_apply_postponed(env, lp, lp, w, &count), 0);
    EXPECT_EQ(count, c.applied);
  }
  EXPECT_NEAR(ub(1), 9.98, 1e-12);
}

// A learned clause {x0 '0', x1 '1'} fixes x1 once x0 is branched up.
TEST_F(NodePresolve, LearnedClausesActAtNodes) {
  bruteforce::Mip m = binaries(3);
  m.rows.push_back({'L', 2, 0, {0, 1, 2}, {1, 1, 1}});
  make(m);
  ConflictPool *pool = mipconflict_search_pool(env, s, 3);
  ASSERT_NE(pool, nullptr);
  const int32_t cols[2] = {0, 1};
  ASSERT_EQ(mipconflict_pool_add(env, pool, 2, cols, nullptr, "01", nullptr), 0);
  int32_t changes = 0;
  int inf = 0;
  ASSERT_EQ(presolve(0, 'U', &changes, &inf), 0);
  EXPECT_EQ(inf, 0);
  EXPECT_EQ(lb(1), 1.0);
  // The row then fixes x2 at 0.
  EXPECT_EQ(ub(2), 0.0);
}

TEST_F(NodePresolve, SwitchedOff) {
  bruteforce::Mip m = binaries(3);
  m.rows.push_back({'L', 1, 0, {0, 1, 2}, {1, 1, 1}});
  make(m);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PRESLVND, -1), 0);
  int32_t changes = 0;
  int inf = 0;
  ASSERT_EQ(presolve(0, 'U', &changes, &inf), 0);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(ub(1), 1.0);
  int64_t counts[4];
  mipminip_node_presolve_counts(w->nodepresolve, counts);
  EXPECT_EQ(counts[0], 0);
}

}  // namespace
