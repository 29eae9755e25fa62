// Open nodes taken out of a stopped search: how many and in which order,
// that each node's bound changes and cuts describe a subproblem whose LP
// bound is at least the node's bound, short arrays that leave the tree as
// it was, the three widths and the argument checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "miptest.h"
#include "support/support.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"

namespace {

struct Nodes {
  int status = -1;
  ZLVCNT nodes = -1;
  int cnt = -1, surplus = 0, rows = -1, rowsurplus = 0;
  ZLVNNZ nz = -1, nzsurplus = 0;
  std::vector<double> bound;
  std::vector<int> bdbeg, rowbeg, ind, rowind;
  std::vector<double> val, rhs, rowval;
  std::string type, sense;
  std::vector<ZLVNNZ> ends;
};

class GrabNodesTest : public MipTest {
 protected:
  GrabNodesTest() { search_on_problem = true; }
  // p0201 stopped twice by node limits: three stored nodes and the node
  // the search was processing.
  void stopped_search() {
    const std::string src = zelvo_test::data_path("miplib3/p0201.mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, src.c_str(), nullptr), 0) << errors;
    // The exact count of stored nodes holds at one thread.
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
    // Node bounds here are compared with LPs that lack the global cuts.
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FRACCUTS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_LANDPCUTS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FLOWCOVERS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ZEROHALFCUTS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COVERS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_GUBCOVERS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_CLIQUES, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_IMPLBD, -1), 0);
    // Each call's limit counts the nodes of that call: 1, then 2 more.
    for (long long lim : {1LL, 2LL}) {
      ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, lim), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    }
    ZLVLP *searched = searched_problem(lp);
    state = searched->mipdata != nullptr ? searched->mipdata->search : nullptr;
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(mipnode_storecount(state->nodestore), 3);
    ASSERT_NE(state->root, nullptr);
  }

  Nodes grab(int count, int space, int rowspace, ZLVNNZ nzspace) {
    Nodes g;
    g.bound.assign(size_t(count), 0.0);
    g.bdbeg.assign(size_t(count), -1);
    g.rowbeg.assign(size_t(count), -1);
    g.ind.assign(size_t(space), -1);
    g.val.assign(size_t(space), 0.0);
    g.type.assign(size_t(space), '?');
    g.rhs.assign(size_t(rowspace), 0.0);
    g.sense.assign(size_t(rowspace), '?');
    g.ends.assign(size_t(rowspace), -1);
    g.rowind.assign(size_t(nzspace), -1);
    g.rowval.assign(size_t(nzspace), 0.0);
    g.status = ZLVEgrabnodes(handle, lp, &g.nodes, g.bound.data(), &g.cnt, g.bdbeg.data(), g.ind.data(),
                             g.val.data(), g.type.data(), space, &g.surplus, &g.rows, g.rowbeg.data(), g.rhs.data(),
                             g.sense.data(), rowspace, &g.rowsurplus, &g.nz, g.ends.data(), g.rowind.data(),
                             g.rowval.data(), nzspace, &g.nzsurplus, count);
    return g;
  }

  // The LP bound of node k: the relaxation under its bound entries and
  // with its rows added, solved on a copy of the problem.
  double node_lp_bound(const Nodes &g, int k) {
    int status = 0;
    ZLVLPptr c = ZLVcloneprob(handle, lp, &status);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(ZLVchgprobtype(handle, c, 0), 0) << errors;
    const int b0 = g.bdbeg[size_t(k)], b1 = k + 1 < g.nodes ? g.bdbeg[size_t(k) + 1] : g.cnt;
    for (int e = b0; e < b1; ++e) {
      const char t = g.type[size_t(e)];
      EXPECT_TRUE(t == 'L' || t == 'U' || t == 'B') << t;
      EXPECT_EQ(ZLVchgbds(handle, c, 1, &g.ind[size_t(e)], &t, &g.val[size_t(e)]), 0) << errors;
    }
    const int r0 = g.rowbeg[size_t(k)], r1 = k + 1 < g.nodes ? g.rowbeg[size_t(k) + 1] : g.rows;
    for (int r = r0; r < r1; ++r) {
      const ZLVNNZ from = r > 0 ? g.ends[size_t(r) - 1] : 0;
      const ZLVNNZ len = g.ends[size_t(r)] - from;
      const int beg = 0;
      EXPECT_EQ(ZLVaddrows(handle, c, 0, 1, len, &g.rhs[size_t(r)], &g.sense[size_t(r)], &beg,
                           &g.rowind[size_t(from)], &g.rowval[size_t(from)], nullptr, nullptr),
                0)
          << errors;
    }
    EXPECT_EQ(ZLVlpopt(handle, c), 0) << errors;
    double obj = 0;
    EXPECT_EQ(ZLVgetobjval(handle, c, &obj), 0) << errors;
    ZLVfreeprob(handle, &c);
    return obj;
  }

  MipSearchState *state = nullptr;
};

TEST_F(GrabNodesTest, AllOpenNodesCurrentFirstEachASubproblemOfItsBound) {
  ASSERT_NO_FATAL_FAILURE(stopped_search());
  const double current = state->root->bound;
  Nodes g = grab(10, 400, 50, 4000);
  ASSERT_EQ(g.status, 0) << errors;
  // Three stored nodes and the current one, the current one first.
  ASSERT_EQ(g.nodes, 4);
  EXPECT_EQ(g.bound[0], current);
  EXPECT_EQ(g.bdbeg[0], 0);
  EXPECT_EQ(g.rowbeg[0], 0);
  int with_changes = 0;
  const int n = ZLVgetnumcols(handle, lp);
  for (int k = 0; k < g.nodes; ++k) {
    const int b1 = k + 1 < g.nodes ? g.bdbeg[size_t(k) + 1] : g.cnt;
    ASSERT_LE(g.bdbeg[size_t(k)], b1);
    with_changes += b1 > g.bdbeg[size_t(k)];
    // Entries are in the problem's own column indices.
    for (int e = g.bdbeg[size_t(k)]; e < b1; ++e) {
      ASSERT_GE(g.ind[size_t(e)], 0);
      ASSERT_LT(g.ind[size_t(e)], n);
    }
    EXPECT_GE(node_lp_bound(g, k), g.bound[size_t(k)] - 1e-6) << k;
  }
  EXPECT_GE(with_changes, 3);
  // The nodes were unpacked with a row store for the searched problem.
  const ZLVLP *searched = searched_problem(lp);
  ASSERT_NE(searched->mipdata->rowstore, nullptr);
  EXPECT_EQ(searched->mipdata->rowstore->cols, searched->lpdata->cols);
  EXPECT_EQ(g.surplus, 400 - g.cnt);
  EXPECT_EQ(g.rowsurplus, 50 - g.rows);
  EXPECT_EQ(g.nzsurplus, 4000 - g.nz);
  // The tree is empty now.
  EXPECT_EQ(mipnode_storecount(state->nodestore), 0);
  EXPECT_EQ(state->root, nullptr);
  EXPECT_EQ(ZLVgetnodeleftcnt(handle, lp), 0);
  g = grab(10, 400, 50, 4000);
  EXPECT_EQ(g.status, 0);
  EXPECT_EQ(g.nodes, 0);
}

TEST_F(GrabNodesTest, LocalCutsBecomeRowsOfTheirNode) {
  ASSERT_NO_FATAL_FAILURE(stopped_search());
  // A cut x0 + x1 <= 2 in the local-cut pool, local to the current node.
  CutPool *pool = state->cutpool2;
  ASSERT_NE(pool, nullptr);
  CutList *common = mipcpool_commonlist(pool);
  const int32_t position = mipcpool_cutcount(common);
  int32_t cind[] = {0, 1};
  double cval[] = {1.0, 1.0};
  ASSERT_EQ(mipcpool_addpoolcut(env, pool, 0, 5, 0, 2, 'L', 2.0, 1e75, cind, cval, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(mipcpool_mergeslot(env, pool, 0, 0, nullptr, nullptr), 0);
  ASSERT_EQ(mipcpool_cutcount(common), position + 1);
  MipNode *current = state->root;
  if (current->data == nullptr) {
    ASSERT_EQ(mipnode_lpdata_new(env, &current->data), 0);
  }
  ASSERT_EQ(miplclst_new(env, 1, common, &current->data->cuts), 0);
  ASSERT_EQ(miplclst_add(env, current->data->cuts, position, -1), 0);

  // Too little room for the row's entries: the tree stays as it was, the
  // node with its cut.
  Nodes g = grab(10, 400, 50, 1);
  EXPECT_EQ(g.status, 1207);
  EXPECT_EQ(g.rows, 1);
  EXPECT_EQ(g.nzsurplus, -1);
  ASSERT_EQ(state->root, current);
  ASSERT_NE(current->data, nullptr);
  EXPECT_EQ(miplclst_count(current->data->cuts), 1);

  g = grab(10, 400, 50, 4000);
  ASSERT_EQ(g.status, 0) << errors;
  ASSERT_EQ(g.nodes, 4);
  EXPECT_EQ(g.rows, 1);
  EXPECT_EQ(g.rowbeg[0], 0);
  EXPECT_EQ(g.rowbeg[1], 1);
  EXPECT_EQ(g.nz, 2);
  EXPECT_EQ(g.ends[0], 2);
  EXPECT_EQ(g.sense[0], 'L');
  EXPECT_EQ(g.rhs[0], 2.0);
  EXPECT_EQ(g.rowind[0] + g.rowind[1], 1);
  EXPECT_EQ(g.rowval[0], 1.0);
  EXPECT_EQ(g.rowval[1], 1.0);
  EXPECT_GE(node_lp_bound(g, 0), g.bound[0] - 1e-6);
}

TEST_F(GrabNodesTest, FewerThanStoredLeavesTheCurrentNode) {
  ASSERT_NO_FATAL_FAILURE(stopped_search());
  MipNode *current = state->root;
  Nodes g = grab(2, 400, 50, 4000);
  ASSERT_EQ(g.status, 0) << errors;
  EXPECT_EQ(g.nodes, 2);
  // Nearest to the best bound first.
  EXPECT_LE(g.bound[0], g.bound[1]);
  EXPECT_EQ(state->root, current);
  EXPECT_EQ(mipnode_storecount(state->nodestore), 1);
  EXPECT_EQ(ZLVgetnodeleftcnt(handle, lp), 2);
}

TEST_F(GrabNodesTest, ShortArraysPutEveryNodeBack) {
  ASSERT_NO_FATAL_FAILURE(stopped_search());
  MipNode *current = state->root;
  // What a full grab would need, read from a search in the same state.
  Nodes full;
  {
    ZLVLPptr keep = lp;
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "again");
    MipSearchState *held = state;
    stopped_search();
    full = grab(10, 400, 50, 4000);
    ASSERT_EQ(full.status, 0) << errors;
    ZLVfreeprob(handle, &lp);
    lp = keep;
    state = held;
  }
  ASSERT_GT(full.cnt, 0);
  struct Case {
    int space, rowspace;
    ZLVNNZ nzspace;
  } cases[] = {{0, 50, 4000}, {full.cnt - 1, 50, 4000}};
  for (const Case &c : cases) {
    Nodes g = grab(10, c.space, c.rowspace, c.nzspace);
    EXPECT_EQ(g.status, 1207) << c.space;
    EXPECT_EQ(g.cnt, c.space);
    EXPECT_EQ(g.surplus, c.space - full.cnt);
    // The tree is as it was.
    EXPECT_EQ(mipnode_storecount(state->nodestore), 3);
    EXPECT_EQ(state->root, current);
  }
  // The nodes put back carry the whole search: resumed, it proves the
  // known optimum.
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 9223372036800000000LL), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
  EXPECT_NEAR(obj, zelvo_test::known_optimum("miplib3", "p0201"), 1e-6);
}

TEST_F(GrabNodesTest, WidthsAndArgumentChecks) {
  ASSERT_NO_FATAL_FAILURE(stopped_search());
  // One node through each of the 64-bit families, the rest through the
  // plain one.
  double bound = 0;
  int cnt = 0, sur = 0, rows = 0, rsur = 0, bdbeg = -1, rowbeg = -1;
  std::vector<int> ind(100), rind(1000);
  std::vector<double> val(100), rhs(20), rval(1000);
  std::string type(100, '?'), sense(20, '?');
  ZLVSCNT snodes = 0;
  ZLVSNNZ snz = 0, snzsur = 0;
  std::vector<ZLVSNNZ> sends(20);
  ASSERT_EQ(ZLVSEgrabnodes(handle, lp, &snodes, &bound, &cnt, &bdbeg, ind.data(), val.data(), type.data(), 100, &sur,
                           &rows, &rowbeg, rhs.data(), sense.data(), 20, &rsur, &snz, sends.data(), rind.data(),
                           rval.data(), 1000, &snzsur, 1),
            0)
      << errors;
  EXPECT_EQ(snodes, 1);
  EXPECT_EQ(sur, 100 - cnt);
  ZLVLCNT lnodes = 0;
  ZLVLNNZ lnz = 0, lnzsur = 0;
  std::vector<ZLVLNNZ> lends(20);
  ASSERT_EQ(ZLVLEgrabnodes(handle, lp, &lnodes, &bound, &cnt, &bdbeg, ind.data(), val.data(), type.data(), 100, &sur,
                           &rows, &rowbeg, rhs.data(), sense.data(), 20, &rsur, &lnz, lends.data(), rind.data(),
                           rval.data(), 1000, &lnzsur, 1),
            0)
      << errors;
  EXPECT_EQ(lnodes, 1);
  EXPECT_EQ(lnzsur, 1000 - lnz);
  EXPECT_EQ(mipnode_storecount(state->nodestore), 1);
  EXPECT_NE(state->root, nullptr);

  ZLVCNT nodes = 0;
  ZLVNNZ nz = 0, nzsur = 0;
  ZLVNNZ ends[20];
  struct Case {
    ZLVLPptr problem;
    ZLVCNT count;
    int space;
    ZLVCNT *nodes;
    int want;
  } cases[] = {
      {nullptr, 1, 100, &nodes, 1009},
      {lp, -1, 100, &nodes, 1003},
      {lp, 1, -1, &nodes, 1003},
      {lp, 1, 100, nullptr, 1004},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ZLVEgrabnodes(handle, c.problem, c.nodes, &bound, &cnt, &bdbeg, ind.data(), val.data(), type.data(),
                            c.space, &sur, &rows, &rowbeg, rhs.data(), sense.data(), 20, &rsur, &nz, ends,
                            rind.data(), rval.data(), 1000, &nzsur, c.count),
              c.want);
  }
  EXPECT_EQ(mipnode_storecount(state->nodestore), 1);
  // A problem that never ran a search has no tree, and neither has one
  // whose presolved problem came from the continuous presolve.
  int status = 0;
  ZLVLPptr other = ZLVcreateprob(handle, &status, "other");
  for (bool presolved : {false, true}) {
    if (presolved) {
      const std::string afiro = zelvo_test::data_path("netlib/afiro.mps.gz");
      ASSERT_EQ(ZLVreadcopyprob(handle, other, afiro.c_str(), nullptr), 0) << errors;
      ASSERT_EQ(ZLVpresolve(handle, other, 2), 0) << errors;
      ASSERT_NE(other->presolve, nullptr);
    }
    EXPECT_EQ(ZLVEgrabnodes(handle, other, &nodes, &bound, &cnt, &bdbeg, ind.data(), val.data(), type.data(), 100,
                            &sur, &rows, &rowbeg, rhs.data(), sense.data(), 20, &rsur, &nz, ends, rind.data(),
                            rval.data(), 1000, &nzsur, 1),
              3412)
        << presolved;
    EXPECT_EQ(ZLVEgrabglobalinfo(handle, other, &cnt, ind.data(), val.data(), type.data(), 100, &sur, &rows,
                                 rhs.data(), sense.data(), 20, &rsur, &nz, ends, rind.data(), rval.data(), 1000,
                                 &nzsur),
              3412)
        << presolved;
  }
  ZLVfreeprob(handle, &other);
}

}  // namespace
