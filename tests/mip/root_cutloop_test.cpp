// Node cut loop on the node LP left by a root-only solve of a knapsack:
// user cuts of a relaxation callback at a node, pruning, the periodic
// family test, the LP nonzero count and row deletion with renumbering.
#include <vector>

#include "miptest.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnorms.h"
#include "zelvo/mip/mipparroot.h"
#include "zelvo/mip/miprcfix.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"

namespace {

struct Plan {
  int add_cut = 0;  // x1 + x2 + x3 <= 2
  int local = 0;
  int prune = 0;
  int calls = 0;
  int64_t depth = -1;
};

int cb(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *p = static_cast<Plan *>(h);
  if (id != 0x40) return 0;
  ++p->calls;
  if (p->add_cut) {
    const double rhs = 2;
    const char sense = 'L';
    const ZLVNNZ beg = 0;
    const int ind[3] = {0, 1, 2};
    const double val[3] = {1, 1, 1};
    const int purge = 0;
    if (ZLVcallbackaddusercuts(ctx, 1, 3, &rhs, &sense, &beg, ind, val, &purge, &p->local) != 0) return 1;
  }
  if (p->prune && ZLVcallbackprunenode(ctx) != 0) return 1;
  return 0;
}

class CutLoopTest : public MipTest {
 protected:
  CutLoopTest() { search_on_problem = true; }
  // The knapsack of the root tests, stopped after the root: its node LP
  // has x2 = 0.5.
  void SetUp() override {
    MipTest::SetUp();
    four_binary_knapsack(handle, lp);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
    // Gomory and rounding cuts would close this root; the tests need it open.
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FRACCUTS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_LANDPCUTS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FLOWCOVERS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ZEROHALFCUTS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COVERS, -1), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    ASSERT_EQ(ZLVgetstat(handle, lp), 106);
    md = lp->mipdata;
    ASSERT_NE(md, nullptr);
    ASSERT_NE(md->search, nullptr);
    ASSERT_NE(md->worker, nullptr);
    node = lp->presolved;
    ASSERT_NE(node, nullptr);
    NodeLpOutcome t{0, -1};
    ASSERT_EQ(mipbb_rootresolve(env, lp, node, md->search, md, md->worker, nullptr, &t), 0);
    rec = mipnode_new(env);
    rec->depth = 1;
  }
  void TearDown() override {
    mipnode_free(env, &rec);
    MipTest::TearDown();
  }
  int loop(int32_t *outcome) {
    NodeLpOutcome t{0, -1};
    int64_t its = 0;
    double obj = md->worker->node_obj;
    *outcome = kEvalBranch;
    return mipbb_nodecutloop(env, lp, lp, md->search, node, md, nullptr, 0, 0, rec, 1, &t, &its, &obj, outcome);
  }
  MipData *md = nullptr;
  ZLVLP *node = nullptr;
  MipNode *rec = nullptr;
};

// Implied bounds left pending by another node were found with that node's
// bounds: the node cut loop drops them instead of adding their rows.
TEST_F(CutLoopTest, PendingImpliedBoundsOfAnotherNodeAreDropped) {
  MipWorkerContext *w = md->worker;
  if (w->pending_impl == nullptr) {
    ASSERT_EQ(miplimp_pending_new(env, reinterpret_cast<PendingImplicationList **>(&w->pending_impl)), 0);
  }
  auto *p = static_cast<PendingImplicationList *>(w->pending_impl);
  ASSERT_EQ(miplimp_pending_add(env, p, 0, 1.0), 0);
  const int rows = node->lpdata->rows;
  int32_t outcome = -1;
  EXPECT_EQ(loop(&outcome), 0) << errors;
  EXPECT_EQ(miplimp_pending_count(p), 0);
  EXPECT_EQ(node->lpdata->rows, rows);
  EXPECT_EQ(miplimp_count(static_cast<LocalImplicationList *>(w->localimpl92)), 0);
}

TEST_F(CutLoopTest, UserCutAtANodeMakesItsLpIntegral) {
  Plan plan;
  plan.add_cut = 1;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 0x40, cb, &plan), 0);
  const int rows = node->lpdata->rows;
  int32_t outcome = -1;
  EXPECT_EQ(loop(&outcome), 0) << errors;
  EXPECT_EQ(outcome, kEvalIntegral);
  EXPECT_EQ(node->lpdata->rows, rows + 1);
  EXPECT_EQ(rec->state, 'N');
  // The integral round calls the callback once; nothing more is asked of it.
  EXPECT_EQ(plan.calls, 1);
  EXPECT_DOUBLE_EQ(md->worker->node_obj, -23);
}

TEST_F(CutLoopTest, LocalUserCutGoesToTheNodesLocalCuts) {
  Plan plan;
  plan.add_cut = 1;
  plan.local = 1;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 0x40, cb, &plan), 0);
  const int rows = node->lpdata->rows;
  int32_t outcome = -1;
  EXPECT_EQ(loop(&outcome), 0) << errors;
  EXPECT_EQ(outcome, kEvalIntegral);
  EXPECT_EQ(node->lpdata->rows, rows + 1);
  auto *local = static_cast<LocalCutList *>(md->worker->localcuts91);
  ASSERT_NE(local, nullptr);
  ASSERT_EQ(miplclst_count(local), 1);
  EXPECT_EQ(local->rows[0], rows);
  EXPECT_EQ(mipcpool_cutcount(static_cast<CutList *>(md->worker->cutlist)), 0);
}

TEST_F(CutLoopTest, UserCutsStillComeWithNodeCutsOff) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_NODECUTS, -1), 0);
  Plan plan;
  plan.add_cut = 1;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 0x40, cb, &plan), 0);
  int32_t outcome = -1;
  EXPECT_EQ(loop(&outcome), 0) << errors;
  EXPECT_EQ(outcome, kEvalIntegral);
}

TEST_F(CutLoopTest, PrunedNodeIsCutOffWithoutRows) {
  Plan plan;
  plan.prune = 1;
  plan.add_cut = 1;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 0x40, cb, &plan), 0);
  const int rows = node->lpdata->rows;
  int32_t outcome = -1;
  EXPECT_EQ(loop(&outcome), 0) << errors;
  EXPECT_EQ(outcome, kEvalCutoff);
  EXPECT_EQ(node->lpdata->rows, rows);
}

TEST_F(CutLoopTest, NothingToAddLeavesTheNodeAsItWas) {
  Plan plan;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 0x40, cb, &plan), 0);
  const int rows = node->lpdata->rows;
  int32_t outcome = -1;
  EXPECT_EQ(loop(&outcome), 0);
  EXPECT_EQ(outcome, kEvalBranch);
  EXPECT_EQ(node->lpdata->rows, rows);
  // The round's call and the last-round call.
  EXPECT_EQ(plan.calls, 2);
}

TEST_F(CutLoopTest, PeriodicFamilyTest) {
  MipWorkerContext *w = md->worker;
  int64_t failures[30] = {};
  struct Case {
    int64_t fails, nodes;
    bool due;
  };
  const Case cases[] = {{25, 3, true}, {25, 4, false}, {25, 0, true}, {9, 7, true}, {10, 7, false}, {10, 8, true}};
  for (const Case &c : cases) {
    failures[5] = c.fails;
    w->nodes_processed = c.nodes;
    uint32_t mask = 1, automask = 0;
    mipbb_autocut_due(w, failures, 5, &mask, &automask);
    EXPECT_EQ(mask, c.due ? 0x21u : 0x1u) << c.fails << " " << c.nodes;
    EXPECT_EQ(automask, c.due ? 0x20u : 0u);
  }
}

TEST_F(CutLoopTest, NonzerosAndRowDeletionWithRenumbering) {
  EXPECT_EQ(mipbb_lpnonzeros(lp), 4);
  int s = 0;
  ZLVLP *copy = ZLVcloneprob(handle, node, &s);
  ASSERT_EQ(s, 0);
  // Three rows more; rows 1 and 3 are the node's local cuts.
  const double rhs[3] = {1, 1, 1};
  const char sense[3] = {'L', 'L', 'L'};
  const int beg[3] = {0, 1, 2}, ind[3] = {0, 1, 2};
  const double val[3] = {1, 1, 1};
  ASSERT_EQ(ZLVaddrows(handle, copy, 0, 3, 3, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(cache_sync_lp(env, copy), 0);
  EXPECT_EQ(mipbb_lpnonzeros(copy), 7);
  MipWorkerContext *w = md->worker;
  LocalCutList *cuts = nullptr;
  ASSERT_EQ(miplclst_new(env, 4, nullptr, &cuts), 0);
  ASSERT_EQ(miplclst_add(env, cuts, 10, 1), 0);
  ASSERT_EQ(miplclst_add(env, cuts, 11, 3), 0);
  void *saved = w->localcuts91;
  w->localcuts91 = cuts;
  std::vector<int32_t> del = {0, 1, 0, 0};
  EXPECT_EQ(mipbb_delrows_remap(env, copy, w, del.data(), nullptr), 0);
  EXPECT_EQ(ZLVgetnumrows(handle, copy), 3);
  EXPECT_EQ(cuts->rows[0], -1);
  EXPECT_EQ(cuts->rows[1], 2);
  w->localcuts91 = saved;
  miplclst_free(env, &cuts);
  ZLVfreeprob(handle, &copy);
}


// The cut filter on the root LP (x2 = 0.5): x1 + x2 + x3 <= 2 binds at the
// new optimum, x1 + x4 <= 5 never does, and x1 + ... + x4 >= 5 makes the LP
// infeasible.
class FilterTest : public CutLoopTest {
 protected:
  void add(std::vector<int> ind, std::vector<double> val, double rhs) {
    CutList *l = mipcpool_cutlist(md->search->cutpool1, 0);
    ASSERT_NE(l, nullptr);
    int dup = 0, rej = 0;
    ASSERT_EQ(mipcpool_addcut(env, l, 5, 0, int32_t(ind.size()), 'L', rhs, 1e75, ind.data(), val.data(), &dup,
                              nullptr, &rej),
              0);
  }
  void binding() { add({0, 1, 2}, {1, 1, 1}, 2); }
  void slack() { add({0, 3}, {1, 1}, 5); }
  void closing() { add({0, 1, 2, 3}, {-1, -1, -1, -1}, -5); }
  int32_t count() { return mipcpool_cutcount(mipcpool_cutlist(md->search->cutpool1, 0)); }
  int filter(int keep, int drop, int32_t *outcome, int *fin) {
    *outcome = kEvalBranch;
    return mipbb_cutfilter(env, lp, node, md->search, md, nullptr, 0, nullptr, 0, 0, 5, 0, keep, drop, outcome, fin);
  }
};

TEST_F(FilterTest, KeepsBindingCutsAndRestoresTheLp) {
  const int rows = node->lpdata->rows;
  binding();
  slack();
  int32_t outcome = -1;
  int fin = -1;
  ASSERT_EQ(filter(0, 0, &outcome, &fin), 0);
  EXPECT_EQ(fin, 0);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(node->lpdata->rows, rows);
  EXPECT_EQ(outcome, kEvalBranch);
  EXPECT_DOUBLE_EQ(md->worker->node_obj, -23.5);
  // Flag A keeps the cut that does not bind.
  slack();
  ASSERT_EQ(filter(1, 0, &outcome, &fin), 0);
  EXPECT_EQ(count(), 2);
}

// The trial's gain decides at levels 2 and 3: x1 + x2 + x3 <= 2 moves the
// objective from -23.5 to -23 and pays, x1 + x4 <= 5 gains nothing and is
// dropped even under flag A. Levels 0 and 1 judge no gain and drop only the
// cut that does not bind, unless flag A keeps it.
TEST_F(FilterTest, GainDecidesAtLevelsTwoAndThree) {
  struct Case {
    int level;
    bool bind, slack;
    int keep;
    int32_t kept;
  };
  // Without a pseudo-cost table the unit costs are 1e-4.
  void *pc = md->search->pseudocosts;
  md->search->pseudocosts = nullptr;
  const int rows = node->lpdata->rows;
  for (const Case c : {Case{0, false, true, 1, 1}, Case{0, true, true, 0, 1}, Case{2, false, true, 1, 0},
                       Case{2, true, true, 0, 1}, Case{2, true, true, 1, 2}, Case{3, false, true, 1, 0},
                       Case{3, true, false, 0, 1}}) {
    SCOPED_TRACE(c.level * 100 + c.bind * 10 + c.slack + 1000 * c.keep);
    ASSERT_EQ(ZLVsetintparam(handle, 2141, c.level), 0);
    mipcpool_clearcutlist(env, mipcpool_cutlist(md->search->cutpool1, 0));
    if (c.bind) binding();
    if (c.slack) slack();
    int32_t outcome = -1;
    int fin = -1;
    ASSERT_EQ(filter(c.keep, 0, &outcome, &fin), 0);
    EXPECT_EQ(count(), c.kept);
    EXPECT_EQ(fin, 0);
    EXPECT_EQ(outcome, kEvalBranch);
    EXPECT_EQ(node->lpdata->rows, rows);
  }
  md->search->pseudocosts = pc;
}

TEST_F(FilterTest, OffKeepsEveryCutWithoutATrial) {
  ASSERT_EQ(ZLVsetintparam(handle, 2141, -1), 0);
  binding();
  slack();
  int32_t outcome = -1;
  int fin = -1;
  ASSERT_EQ(filter(0, 0, &outcome, &fin), 0);
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(fin, 0);
  EXPECT_EQ(outcome, kEvalBranch);
}

TEST_F(FilterTest, CutsThatCloseTheNodeFinishIt) {
  const int rows = node->lpdata->rows;
  closing();
  int32_t outcome = -1;
  int fin = 0;
  ASSERT_EQ(filter(0, 1, &outcome, &fin), 0);
  EXPECT_EQ(fin, 1);
  EXPECT_EQ(outcome, kEvalInfeasible);
  // The LP is back as before the trial, and solved again.
  EXPECT_EQ(node->lpdata->rows, rows);
  EXPECT_DOUBLE_EQ(md->worker->node_obj, -23.5);
}

TEST_F(CutLoopTest, UserCutsWithABadPurgeCodeOrLocalAtTheRoot) {
  struct Cb {
    static int f(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG, void *h) {
      const int *purge_local = static_cast<const int *>(h);
      const double rhs = 2;
      const char sense = 'g';
      const ZLVNNZ beg = 0;
      const int ind[3] = {0, 1, 2};
      const double val[3] = {-1, -1, -1};
      return ZLVcallbackaddusercuts(ctx, 1, 3, &rhs, &sense, &beg, ind, val, &purge_local[0], &purge_local[1]);
    }
  };
  MipSearchState *st = md->search;
  CutList *l = mipcpool_cutlist(st->cutpool1, 0);
  int added = 0, pending = 0, exit_flag = 0, pruned = 0;
  int32_t outcome = kEvalBranch;
  // A local cut at the root is a global user cut; 'g' is taken as 'G'.
  int pl[2] = {1, 1};
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 0x40, Cb::f, pl), 0);
  const int32_t before = mipcpool_cutcount(l);
  EXPECT_EQ(mipbb_relaxcb_cuts(env, st, lp, lp, node, md->worker, nullptr, md, nullptr, 0, 0, 1, &added, &pending,
                               &exit_flag, &outcome, &pruned),
            0);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(pending, 0);
  ASSERT_EQ(mipcpool_cutcount(l), before + 1);
  CutRecord *r = nullptr;
  ASSERT_EQ(mipcpool_getcut(l, before, &r), 0);
  EXPECT_EQ(r->type, 26);
  EXPECT_EQ(r->sense, 'L');
  EXPECT_DOUBLE_EQ(r->rhs, -2);
  // Purge code 3 is refused.
  pl[0] = 3;
  pl[1] = 0;
  EXPECT_EQ(mipbb_relaxcb_cuts(env, st, lp, lp, node, md->worker, nullptr, md, nullptr, 0, 0, 1, &added, &pending,
                               &exit_flag, &outcome, &pruned),
            1003);
}

TEST_F(FilterTest, SeparationRoundCopiesViolatedPoolCuts) {
  MipSearchState *st = md->search;
  MipWorkerContext *w = md->worker;
  // At the root LP point x2 = 0.5: x2 <= 0.3 is violated by 0.2, x2 <= 0.45
  // only by 0.05.
  int dup = 0, rej = 0;
  int32_t i2 = 1;
  double one = 1;
  ASSERT_EQ(mipcpool_addcut(env, st->cutlists[1], 5, 0, 1, 'L', 0.3, 1e75, &i2, &one, &dup, nullptr, &rej), 0);
  i2 = 1;
  one = 1;
  ASSERT_EQ(mipcpool_addcut(env, st->cutlists[1], 5, 0, 1, 'L', 0.45, 1e75, &i2, &one, &dup, nullptr, &rej), 0);
  ASSERT_DOUBLE_EQ(w->x[1], 0.5);
  struct Case {
    uint32_t mask;
    int32_t budget;
    int32_t copied;
  };
  for (const Case c : {Case{0, 5, 0}, Case{1u << 2, 5, 0}, Case{1u << 16, 0, 0}, Case{1u << 16, 5, 1}}) {
    SCOPED_TRACE(c.mask);
    mipcpool_clearcutlist(env, mipcpool_cutlist(st->cutpool1, 0));
    int32_t budget = c.budget;
    int64_t nz = 100;
    EXPECT_EQ(mipbb_separate(env, lp, lp, st, node, md, nullptr, nullptr, 0, 0, 0, 0, 2100000000, &budget, &nz, 3, 0,
                             2, c.mask, nullptr),
              0);
    EXPECT_EQ(count(), c.copied);
    EXPECT_EQ(budget, c.budget - c.copied);
  }
}

// The dual norm of the root LP's one row (its basic column is x2).
double dual_norm(ZLVENV *env, ZLVLP *node, int32_t *head) {
  double v = -1;
  int32_t len = 0;
  if (!ouris_has_dnorms(node) || query_getdnorms(env, node, nullptr, nullptr, &len) != 0 || len != 1) return -1;
  query_getdnorms(env, node, &v, head, &len);
  return v;
}

TEST_F(FilterTest, TrialPutsTheSteepestEdgeNormsBack) {
  const int32_t head = 1;
  const double seven = 7;
  ASSERT_EQ(oddutil_copydnorms(env, node, &seven, &head, 1), 0);
  binding();
  slack();
  int32_t outcome = -1;
  int fin = -1;
  ASSERT_EQ(filter(0, 0, &outcome, &fin), 0);
  int32_t h = -9;
  EXPECT_EQ(dual_norm(env, node, &h), 7);
  EXPECT_EQ(h, 1);
}

TEST_F(CutLoopTest, NormsSavedFromAndRestoredIntoTheLp) {
  const int32_t head = 1;
  const double seven = 7, three = 3;
  ASSERT_EQ(oddutil_copydnorms(env, node, &seven, &head, 1), 0);
  MipNormsRecord *r = nullptr;
  // Without steepest-edge pricing nothing is saved unless forced.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_DPRIIND, 1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PPRIIND, 1), 0);
  ASSERT_EQ(mipnorms_save(env, node, 0, &r), 0);
  EXPECT_EQ(r, nullptr);
  ASSERT_EQ(mipnorms_save(env, node, 1, &r), 0);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->ndual, 1);
  EXPECT_EQ(r->dual_norms[0], 7.0f);
  EXPECT_EQ(r->dual_heads[0], 1);
  ASSERT_EQ(oddutil_copydnorms(env, node, &three, &head, 1), 0);
  ASSERT_EQ(mipnorms_restore(env, node, r), 0);
  int32_t h = -9;
  EXPECT_EQ(dual_norm(env, node, &h), 7);
  // A record of more dual norms than the LP has rows restores no dual part.
  const double two[2] = {5, 6};
  const int32_t heads2[2] = {1, -1};
  ASSERT_EQ(mipnorms_set_dual(env, &r, 2, two, heads2), 0);
  ASSERT_EQ(mipnorms_restore(env, node, r), 0);
  EXPECT_EQ(dual_norm(env, node, &h), 7);
  mipnorms_free(env, &r);
}

// A primal part of more columns than the LP has does not fit: the restore
// skips it and succeeds, leaving the LP's primal norms as they were.
TEST_F(CutLoopTest, PrimalNormsWiderThanTheLpAreSkipped) {
  const int32_t n = node->lpdata->cols, m = node->lpdata->rows;
  std::vector<double> cn(size_t(n) + 1, 2.0), rn(size_t(m), 3.0);
  ASSERT_EQ(oddutil_copypnorms(env, node, cn.data(), rn.data(), n), 0);
  MipNormsRecord *r = nullptr;
  std::vector<double> wide(size_t(n) + 1, 9.0);
  ASSERT_EQ(mipnorms_set_primal(env, &r, n + 1, wide.data(), m, rn.data()), 0);
  EXPECT_EQ(mipnorms_restore(env, node, r), 0);
  int32_t len = 0;
  std::vector<double> back(size_t(n) + 1, -1.0), rback(size_t(m), -1.0);
  ASSERT_EQ(query_getpnorms(env, node, back.data(), rback.data(), &len), 0);
  ASSERT_EQ(len, n);
  EXPECT_EQ(back[0], 2.0);
  mipnorms_free(env, &r);
}

TEST_F(CutLoopTest, LoadedNodeGetsItsLocalCutsBack) {
  Plan plan;
  plan.add_cut = 1;
  plan.local = 1;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 0x40, cb, &plan), 0);
  const int rows = node->lpdata->rows;
  int32_t outcome = -1;
  ASSERT_EQ(loop(&outcome), 0) << errors;
  MipWorkerContext *w = md->worker;
  auto *local = static_cast<LocalCutList *>(w->localcuts91);
  ASSERT_EQ(miplclst_count(local), 1);
  const int32_t pos = local->cuts.positions[0];
  MipPackInfo *info = nullptr;
  ASSERT_EQ(mippack_attach(env, lp, &info), 0);
  auto pack = [&] {
    MipPackLists lists{&w->bc90, static_cast<LocalCutList *>(w->localcuts91),
                       static_cast<LocalImplicationList *>(w->localimpl92), w->bc93};
    return mippack_packnode(env, node, md, lp->lpdata->ctype, rec, &lists, 0);
  };
  ASSERT_EQ(pack(), 0);
  ASSERT_NE(rec->data, nullptr);
  ASSERT_EQ(miplclst_count(rec->data->cuts), 1);
  // No node: the local rows leave the LP.
  int crossed = -1;
  ASSERT_EQ(mipbb_loadnode(env, lp, md->search, node, md, lp->lpdata->ctype, nullptr, &crossed), 0);
  EXPECT_EQ(node->lpdata->rows, rows);
  EXPECT_EQ(miplclst_count(local), 0);
  // The stored node brings its cut back as a row of the LP.
  ASSERT_EQ(mipbb_loadnode(env, lp, md->search, node, md, lp->lpdata->ctype, rec, &crossed), 0);
  EXPECT_EQ(crossed, 0);
  ASSERT_EQ(node->lpdata->rows, rows + 1);
  ASSERT_EQ(miplclst_count(local), 1);
  EXPECT_EQ(local->cuts.positions[0], pos);
  EXPECT_EQ(local->rows[0], rows);
  double rhs = 0;
  ASSERT_EQ(ZLVgetrhs(handle, node, &rhs, rows, rows), 0);
  EXPECT_EQ(rhs, 2);
  // Loading it again keeps the row that is already there.
  ASSERT_EQ(pack(), 0);
  ASSERT_EQ(mipbb_loadnode(env, lp, md->search, node, md, lp->lpdata->ctype, rec, &crossed), 0);
  EXPECT_EQ(node->lpdata->rows, rows + 1);
  EXPECT_EQ(miplclst_count(local), 1);
  NodeLpOutcome t{0, -1};
  ASSERT_EQ(mipbb_rootresolve(env, lp, node, md->search, md, w, nullptr, &t), 0);
  EXPECT_DOUBLE_EQ(w->node_obj, -23);
}

// An incumbent of the search as a heuristic would leave it: values, internal
// objective, cutoff, and the store's unchecked mark.
void put_incumbent(ZLVENV *env, MipSearchState *st, const std::vector<double> &x, double obj, double cutoff,
                   int unchecked) {
  MipSolution &s = st->incumbent->record->solution;
  if (s.x == nullptr) {
    s.x = static_cast<double *>(zlvsys_calloc(env->allocator, x.size(), sizeof(double)));
    ASSERT_NE(s.x, nullptr);
  }
  std::copy(x.begin(), x.end(), s.x);
  s.x_len = int32_t(x.size());
  s.filled = 1;
  s.unchecked = unchecked;
  s.seq = 0;
  s.objective = obj;
  st->incumbent->record->cutoff = cutoff;
}

// The root LP (x = 1, 0.5, 1, 0 at -23.5) after a heuristic found 1, 1, 0,
// 0 (-23) with a cutoff that the root cannot beat: the re-solve with the
// global bounds reinstalled closes the root with an incumbent.
TEST_F(CutLoopTest, HeuristicSolutionThatCutsTheRootOffClosesIt) {
  MipSearchState *st = md->search;
  put_incumbent(env, st, {1, 1, 0, 0}, -23, -23.9, 0);
  NodeLpOutcome t{0, -1};
  int32_t outcome = -1;
  EXPECT_EQ(mipbb_rootheursolve(env, lp, node, st, md, md->worker, nullptr, nullptr, nullptr, &t,
                                lp->lpdata->ctype, node->lpdata->rows, &outcome, 0, 1),
            101)
      << errors;
  EXPECT_EQ(outcome, kEvalCutoff);
  EXPECT_EQ(st->root_obj, 1e75);
  EXPECT_EQ(md->worker->node_obj, 1e75);
  EXPECT_EQ(st->timing.root_iterations, st->stats.lp_iterations);
}

// The root cut selection measures cuts against the incumbent only when the
// store holds a checked one: a cut with efficacy 0.005 that leaves slack at
// the incumbent 1, 0, 1, 0 scores a tenth of that and is dropped below the
// 0.001 floor.
TEST_F(CutLoopTest, RootCutSelectionTakesOnlyACheckedIncumbent) {
  MipSearchState *st = md->search;
  ASSERT_NE(st->cutpool1, nullptr);
  const struct {
    const char *what;
    int filled, unchecked;
    bool kept;
  } cases[] = {{"no incumbent", 0, 0, true}, {"unchecked incumbent", 1, 1, true}, {"checked incumbent", 1, 0, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    put_incumbent(env, st, {1, 0, 1, 0}, -17, -17, c.unchecked);
    st->incumbent->record->solution.filled = c.filled;
    int32_t col = 1;
    double one = 1;
    CutRecord *row = nullptr;
    ASSERT_EQ(mipcpool_newcutrow(env, &row, kCutFract, 0, 'L', 1, 0.495, 1e75, &col, &one, nullptr), 0);
    ASSERT_EQ(mipcpool_locatepoolcut(env, st->cutpool1, 0, row, nullptr, nullptr), 0);
    mipcpool_freecutrow(env, &row);
    ASSERT_EQ(mipbb_rootcutselect(env, lp, st, node, md->worker->x, nullptr), 0) << errors;
    const CutList *fresh = st->cutpool1->newcuts[0];
    bool found = false;
    for (int32_t i = 0; i < fresh->count; ++i) {
      const CutRecord *r = fresh->rows[i];
      if (r != nullptr && r->level >= 0 && r->nnz == 1 && r->indices[0] == 1) found = true;
    }
    EXPECT_EQ(found, c.kept);
    mipcpool_clearslot(env, st->cutpool1, 0);
  }
}

TEST_F(CutLoopTest, ReducedCostsOfAMaximisationAtBothBounds) {
  // Row price 13/6: x1 and x3 sit at upper, x4 at lower; the objective
  // (minimisation form) rises by 10 - 4 * 13/6, 7 - 3 * 13/6 and
  // 5 * 13/6 - 8 per unit moved off those bounds.
  double rc[4], fix[4];
  ASSERT_EQ(miprcfix_reducedcosts(env, node, md->search, md->worker, "BBBB", rc, nullptr, fix), 0);
  EXPECT_NEAR(rc[0], 10 - 4 * 13.0 / 6, 1e-9);
  EXPECT_EQ(rc[1], 0);
  EXPECT_NEAR(rc[2], 7 - 3 * 13.0 / 6, 1e-9);
  EXPECT_NEAR(rc[3], 5 * 13.0 / 6 - 8, 1e-9);
  EXPECT_EQ(fix[0], 1);
  EXPECT_EQ(fix[2], 1);
  EXPECT_EQ(fix[3], 0);
}

}  // namespace

namespace {

// The quadratically-constrained flag of the round only keeps the Gomory
// scratch array from being made: Gomory cuts of a linear node LP (the
// outer approximation of a quadratically constrained search) still come.
TEST_F(FilterTest, GomoryRunsOnAQuadraticSearchWithoutTheHandover) {
  MipSearchState *st = md->search;
  st->cuts.fraccuts = 0;
  ASSERT_DOUBLE_EQ(md->worker->x[1], 0.5);
  int32_t found[2] = {-1, -1};
  for (int qcp : {0, 1}) {
    SCOPED_TRACE(qcp);
    mipcpool_clearcutlist(env, mipcpool_cutlist(st->cutpool1, 0));
    int32_t budget = 50;
    int64_t nz = 1000;
    EXPECT_EQ(mipbb_separate(env, lp, lp, st, node, md, nullptr, nullptr, 0, 0, 1, qcp, 2100000000, &budget, &nz, 3,
                             0, 2, 1u << 4, nullptr),
              0)
        << errors;
    found[qcp] = count();
    EXPECT_EQ(budget, 50 - found[qcp]);
  }
  EXPECT_GT(found[0], 0);
  EXPECT_EQ(found[1], found[0]) << found[0];
}

}  // namespace
