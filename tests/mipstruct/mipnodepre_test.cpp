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
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/mipstruct/mipstats.h"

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
  // Frees the problem, its search state and worker context.
  void release() {
    if (w != nullptr) mip_freeworkerctx(env, &w, ncols());
    if (s != nullptr) {
      mipconflict_free_search_pool(env, s);
      s->glb = s->gub = nullptr;
      mipsoln_freesearchstate(env, &s);
    }
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
  }
  void TearDown() override {
    release();
    StructEnv::TearDown();
  }
  int32_t ncols() { return lp != nullptr ? ZLVgetnumcols(handle, lp) : 0; }
  // Branches column j in direction dir (the LP bound moved accordingly) and
  // presolves the node, a child of the node cached as key (0 none).
  int presolve(int32_t j, char dir, int32_t *changes, int *infeasible, int64_t key = 0, int last_child = 1) {
    const char kind = dir == 'U' ? 'L' : 'U';
    const double v = dir == 'U' ? 1.0 : 0.0;
    EXPECT_EQ(ZLVchgbds(handle, lp, 1, &j, &kind, &v), 0);
    MipNode node{};
    node.branch_var = j;
    node.kind = dir;
    node.set_index = -1;
    node.cache_key = key;
    return mipminip_node_presolve(env, lp, s, lp, &node, w, last_child, 1e75, nullptr, changes, infeasible);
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

// The indicator binary z of z = 1 -> y <= 5 is at 1 in the global bounds
// but not in the node LP: node presolve hands that bound to the LP even
// though no propagation marked it; a plain binary in the same place is
// left alone.
TEST_F(NodePresolve, SettledIndicatorBinariesGoToTheNodeLp) {
  for (bool indicator : {true, false}) {
    SCOPED_TRACE(indicator ? "indicator binary" : "plain binary");
    release();
    bruteforce::Mip m;
    m.obj = {1, 1, -1};
    m.lb = {0, 0, 0};
    m.ub = {1, 1, 10};
    m.ctype = "BBC";
    m.rows.push_back({'L', 2, 0, {0, 1}, {1, 1}});
    make(m);
    if (indicator) {
      IndicatorSet *set = nullptr;
      ASSERT_EQ(mipivar_create(env, 1, &set), 0);
      ASSERT_EQ(mipivar_add(env, set, 1, 2, 0, 'L', 5.0, -1, nullptr), 0);
      lp->lpdata->indset = set;
    }
    glb[1] = 1;
    int32_t changes = 0;
    int inf = 0;
    ASSERT_EQ(presolve(0, 'U', &changes, &inf), 0);
    EXPECT_EQ(inf, 0);
    EXPECT_EQ(lb(1), indicator ? 1.0 : 0.0);
  }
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

// Node bounds: the node LP's, rounded for non-continuous columns and
// within the global bounds, or within what node presolve cached for the
// node being processed.
TEST_F(NodePresolve, NodeBoundsRoundAndTakeTheCachedNode) {
  bruteforce::Mip m;
  m.obj = {0, 0, 0};
  m.lb = {0, 0, 0};
  m.ub = {1, 10, 1};
  m.ctype = "BIC";
  make(m);
  const int32_t cols[3] = {0, 1, 2};
  const char lo[3] = {'L', 'L', 'L'}, up[3] = {'U', 'U', 'U'};
  const double lpl[3] = {-0.3, 2.000004, 0.25}, lpu[3] = {1.7, 6.999995, 0.75};
  ASSERT_EQ(ZLVchgbds(handle, lp, 3, cols, lo, lpl), 0);
  ASSERT_EQ(ZLVchgbds(handle, lp, 3, cols, up, lpu), 0);
  glb[2] = 0.5;
  EXPECT_EQ(mipminip_current_node_id(w), -1);
  double l[3] = {}, u[3] = {};
  int cached = -1;
  ASSERT_EQ(mipminip_get_node_bounds(env, s, lp, w, "BIC", 7, l, u, nullptr, 0, 2, &cached), 0);
  EXPECT_EQ(cached, 0);
  EXPECT_EQ(std::vector<double>(l, l + 3), (std::vector<double>{0, 2, 0.5}));
  EXPECT_EQ(std::vector<double>(u, u + 3), (std::vector<double>{1, 7, 0.75}));
  // Upper bounds only, a range from column 1.
  double u2[2] = {};
  ASSERT_EQ(mipminip_get_node_bounds(env, s, lp, w, "BIC", -1, nullptr, u2, nullptr, 1, 2, &cached), 0);
  EXPECT_EQ(u2[0], 7.0);
  EXPECT_EQ(u2[1], 0.75);
  EXPECT_EQ(mipminip_get_node_bounds(env, s, lp, w, "BIC", -1, l, u, nullptr, 1, 3, &cached), 1200);
}

TEST_F(NodePresolve, NodeBoundsOfThePresolvedNode) {
  // As in PostponedTightening: x <= 9.98 stays out of the LP but is cached.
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
  EXPECT_EQ(ub(1), 1e20);
  const int64_t id = mipminip_current_node_id(w);
  ASSERT_GE(id, 0);
  double l[2] = {}, u[2] = {};
  int cached = 0;
  ASSERT_EQ(mipminip_get_node_bounds(env, s, lp, w, "BC", id, l, u, nullptr, 0, 1, &cached), 0);
  EXPECT_EQ(cached, 1);
  EXPECT_EQ(l[0], 1.0);
  EXPECT_NEAR(u[1], 9.98, 1e-12);
  // The slot was stored without chain positions: asking for them gives
  // none and leaves the arrays alone.
  int64_t c0[2] = {-7, -7}, c1[2] = {-7, -7};
  int64_t *const chain[2] = {c0, c1};
  ASSERT_EQ(mipminip_get_node_bounds(env, s, lp, w, "BC", id, l, u, chain, 0, 1, &cached), 0);
  EXPECT_EQ(cached, 1);
  EXPECT_EQ(std::vector<int64_t>(c0, c0 + 2), (std::vector<int64_t>{-7, -7}));
  EXPECT_EQ(std::vector<int64_t>(c1, c1 + 2), (std::vector<int64_t>{-7, -7}));
  ASSERT_EQ(mipminip_get_node_bounds(env, s, lp, w, "BC", id + 1, l, u, nullptr, 0, 1, &cached), 0);
  EXPECT_EQ(cached, 0);
  EXPECT_EQ(u[1], 1e20);
  // An emptied cache keeps its arrays but names no node.
  mipminip_reset_node_cache(w);
  EXPECT_EQ(mipminip_current_node_id(w), -1);
  ASSERT_EQ(mipminip_get_node_bounds(env, s, lp, w, "BC", -1, l, u, nullptr, 0, 1, &cached), 0);
  EXPECT_EQ(cached, 0);
  EXPECT_EQ(u[1], 1e20);
}

// Two children of one node on one worker, both slots in use: both start
// from the parent's cached bounds (x <= 9.98, which the LP never took);
// the first keeps the parent's slot for its sibling, the last child
// overwrites it.
TEST_F(NodePresolve, ChildrenShareTheParentsCachedBounds) {
  bruteforce::Mip m;
  m.obj = {1, -1, 1};
  m.lb = {0, -1e20, 0};
  m.ub = {1, 1e20, 1};
  m.ctype = "BCB";
  m.rows.push_back({'L', 10, 0, {1, 0}, {1, 0.02}});
  make(m);
  int32_t changes = 0;
  int inf = 0;
  // An earlier node fills the other slot.
  const int32_t y = 2;
  const char upper = 'U';
  const double one = 1.0;
  ASSERT_EQ(presolve(y, 'D', &changes, &inf), 0);
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, &y, &upper, &one), 0);
  ASSERT_EQ(presolve(0, 'U', &changes, &inf), 0);
  const int64_t parent = mipminip_current_node_id(w);
  ASSERT_GT(parent, 0);
  // The children's LP holds neither b = 1 nor x <= 9.98: what they know
  // of them comes from the cache.
  const int32_t b = 0;
  const char lower = 'L';
  const double zero = 0.0;
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, &b, &lower, &zero), 0);
  auto cached = [&](int64_t id, double *xub) {
    double l[3] = {}, u[3] = {};
    int from = 0;
    EXPECT_EQ(mipminip_get_node_bounds(env, s, lp, w, "BCB", id, l, u, nullptr, 0, 2, &from), 0);
    if (xub != nullptr) *xub = u[1];
    return from == 1;
  };
  ASSERT_EQ(presolve(2, 'U', &changes, &inf, parent, 0), 0);
  const int64_t first = mipminip_current_node_id(w);
  double xub = 0;
  EXPECT_TRUE(cached(first, &xub));
  EXPECT_NEAR(xub, 9.98, 1e-12);
  EXPECT_TRUE(cached(parent, nullptr));
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, &y, &lower, &zero), 0);  // back to the parent's LP
  ASSERT_EQ(presolve(2, 'D', &changes, &inf, parent, 1), 0);
  EXPECT_EQ(inf, 0);
  const int64_t last = mipminip_current_node_id(w);
  EXPECT_TRUE(cached(last, &xub));
  EXPECT_NEAR(xub, 9.98, 1e-12);
  EXPECT_FALSE(cached(parent, nullptr));
  EXPECT_TRUE(cached(first, nullptr));
}

// A side of a special branching whose set names no columns (a row
// branching, or an index outside the problem's sets) leaves the node
// alone, although a full pass over the rows would fix x1 from x0 = 1.
TEST_F(NodePresolve, SpecialBranchingWithoutColumnsStops) {
  bruteforce::Mip m = binaries(2);
  m.rows.push_back({'L', 1, 0, {0, 1}, {1, 1}});
  make(m);
  const int32_t j = 0;
  const char kind = 'L';
  const double one = 1.0;
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, &kind, &one), 0);
  for (const char side : {'L', 'r'}) {
    for (const int32_t set : {-1, 3}) {
      SCOPED_TRACE(testing::Message() << side << " set " << set);
      MipNode node{};
      node.branch_var = 0;
      node.kind = side;
      node.set_index = set;
      int32_t changes = -1;
      int inf = -1;
      ASSERT_EQ(mipminip_node_presolve(env, lp, s, lp, &node, w, 1, 1e75, nullptr, &changes, &inf), 0);
      EXPECT_EQ(changes, 0);
      EXPECT_EQ(inf, 0);
      EXPECT_EQ(ub(1), 1.0);
      EXPECT_EQ(mipminip_current_node_id(w), -1);
    }
  }
}

// Automatic setting, shared statistics of one earlier call that cost 4e7
// ticks: the allowance left (about 6e7) passes the budget test but is
// below 50 times the average cost, so a node without cached bounds is
// skipped once the worker has processed nodes; its first node still
// propagates.
TEST_F(NodePresolve, SmallAllowanceSkipsFullPassesAfterTheFirstNode) {
  struct Case {
    int64_t processed;
    int32_t changes;
  };
  for (const Case c : {Case{0, 2}, Case{1, 0}}) {
    SCOPED_TRACE(c.processed);
    release();
    bruteforce::Mip m = binaries(3);
    m.rows.push_back({'L', 1, 0, {0, 1, 2}, {1, 1, 1}});
    make(m);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PRESLVND, 0), 0);
    ASSERT_EQ(mipstats_prepare_state(env, s), 0);
    ASSERT_EQ(mipstats_add_locked(env, s->nodestats[1], 1, 0, 0, 0, 0, 0, 40000000), 0);
    w->nodes_processed = c.processed;
    int32_t changes = -1;
    int inf = 0;
    ASSERT_EQ(presolve(0, 'U', &changes, &inf), 0);
    EXPECT_EQ(changes, c.changes);
  }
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
