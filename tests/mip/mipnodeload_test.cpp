// Node loading: local implied-bound rows follow the node being loaded (a
// row of one subtree never reaches a node of another), re-added rows take
// the statuses the node was stored with, and the row-data remap.
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "mip/miplib3_check.h"
#include "mip/miptest.h"
#include "support/newfault.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/model/load.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"

namespace {

class NodeLoadTest : public MipTest {
 protected:
  MipSearchState *s = nullptr;
  MipWorkerContext *w = nullptr;
  ZLVLP *node_lp = nullptr;
  int32_t model_rows = 0;

  // Binaries x0, x1 and integers x2, x3 in [0, 10]; implications
  // "x0 = 1 => x2 <= 2" (entry 0) and "x1 = 1 => x3 <= 4" (entry 1).
  void build() {
    load(4, "BBII", {0, 0, 0, 0}, {1, 1, 10, 10});
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    ASSERT_EQ(mipload_probtypeswitch(env, lp), 0);
    s = lp->mipdata->search;
    w = lp->mipdata->worker;
    node_lp = lp->presolved;
    ASSERT_NE(node_lp, nullptr);
    if (s->glb == nullptr) {
      s->glb = static_cast<double *>(zlvsys_calloc(env->allocator, 4, sizeof(double)));
      s->gub = static_cast<double *>(zlvsys_calloc(env->allocator, 4, sizeof(double)));
    }
    const double ub[4] = {1, 1, 10, 10};
    for (int k = 0; k < 4; ++k) {
      s->glb[k] = 0;
      s->gub[k] = ub[k];
    }
    ImplicationTable *t = nullptr;
    ASSERT_EQ(mipimpl_table_new(env, &t, 1, 4, 16, 100), 0);
    const double lo[5] = {0, 0, 0, 0, 0}, up[5] = {1, 1, 10, 10, 1e20};
    ASSERT_EQ(mipimpl_add(env, t, lo, up, 0, 2, 2, 'I', 'U', 1, 0), 0);
    ASSERT_EQ(mipimpl_add(env, t, lo, up, 1, 3, 4, 'I', 'U', 1, 0), 0);
    ASSERT_EQ(t->count, 2);
    mipsoln_replace_impltable(env, s, t);
    MipPackInfo *info = nullptr;
    ASSERT_EQ(mippack_attach(env, lp, &info), 0);
    model_rows = node_lp->lpdata->rows;
  }
  LocalImplicationList *held() { return static_cast<LocalImplicationList *>(w->localimpl92); }
  // The worker finds the implications (entry, local bound) at its node and
  // puts them into the node LP.
  void separate(std::vector<std::pair<int64_t, double>> found) {
    if (w->pending_impl == nullptr) {
      ASSERT_EQ(miplimp_pending_new(env, reinterpret_cast<PendingImplicationList **>(&w->pending_impl)), 0);
    }
    auto *p = static_cast<PendingImplicationList *>(w->pending_impl);
    for (auto &e : found) ASSERT_EQ(miplimp_pending_add(env, p, e.first, e.second), 0);
    int32_t added = -1;
    ASSERT_EQ(mipbb_localimpl_tolp(env, lp, s, node_lp, w, &added), 0);
    EXPECT_EQ(miplimp_pending_count(p), 0);
  }
  // A node stored from the LP as it is now.
  MipNode *store() {
    MipNode *node = mipnode_new(env);
    EXPECT_NE(node, nullptr);
    MipPackLists lists{&w->bc90, nullptr, held(), nullptr};
    EXPECT_EQ(mippack_packnode(env, node_lp, lp->mipdata, lp->lpdata->ctype, node, &lists, 0), 0);
    return node;
  }
  void loadnode(MipNode *node) {
    int crossed = 0;
    ASSERT_EQ(mipbb_loadnode(env, lp, s, node_lp, lp->mipdata, lp->lpdata->ctype, node, &crossed), 0) << errors;
    EXPECT_EQ(crossed, 0);
  }
  // The row of the node LP as (column, coefficient) pairs, rhs and sense.
  std::vector<double> row(int32_t r, double *rhs) {
    std::vector<double> dense(4, 0.0);
    const LpData *d = node_lp->lpdata;
    for (int32_t j = 0; j < d->cols; ++j)
      for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
        if (d->matind[k] == r) dense[size_t(j)] = d->matval[k];
    *rhs = d->rhs[r];
    EXPECT_EQ(d->sense[r], 'L');
    return dense;
  }
};

// The implied-bound row uses the node's bound where the implication does
// not fire: x0 = 1 => x2 <= 2 at local bound x2 <= 6 gives
// 4 x0 + x2 <= 6, scaled by 6. A pending entry the LP already holds, or a
// repeated one, adds no row.
TEST_F(NodeLoadTest, PendingImplicationsBecomeRowsOnce) {
  build();
  separate({{0, 6}, {0, 6}});
  ASSERT_EQ(miplimp_count(held()), 1);
  ASSERT_EQ(node_lp->lpdata->rows, model_rows + 1);
  EXPECT_EQ(held()->rows[0], model_rows);
  double rhs = 0;
  const std::vector<double> a = row(model_rows, &rhs);
  EXPECT_NEAR(a[0], 4.0 / 6, 1e-12);
  EXPECT_NEAR(a[2], 1.0 / 6, 1e-12);
  EXPECT_NEAR(rhs, 1.0, 1e-12);
  separate({{0, 6}});
  EXPECT_EQ(node_lp->lpdata->rows, model_rows + 1);
  // Positions outside the pending list or the table are refused.
  PendingImplicationList *p = static_cast<PendingImplicationList *>(w->pending_impl);
  ASSERT_EQ(miplimp_pending_add(env, p, 7, 1.0), 0);
  const int32_t bad[] = {1}, first[] = {0};
  EXPECT_EQ(miplimp_addrows_local(env, lp, s, node_lp, w, p, 1, bad), 1200);
  EXPECT_EQ(miplimp_addrows_local(env, lp, s, node_lp, w, p, 1, first), 1200);
  EXPECT_EQ(node_lp->lpdata->rows, model_rows + 1);
  miplimp_pending_clear(p);
}

// A library allocation failing while an implied-bound row is built answers
// 1001, not an exception; the rows in the LP stay those the list names.
TEST_F(NodeLoadTest, ImplicationRowsOutOfMemoryAnswer1001) {
  build();
  PendingImplicationList *p = nullptr;
  ASSERT_EQ(miplimp_pending_new(env, &p), 0);
  ASSERT_EQ(miplimp_pending_add(env, p, 0, 6), 0);
  ASSERT_EQ(miplimp_pending_add(env, p, 1, 8), 0);
  const int32_t both[] = {0, 1};
  int thrown = 0;
  for (long k = 0;; ++k) {
    SCOPED_TRACE("library allocation " + std::to_string(k));
    int st = -1;
    try {
      st = newfault::armed_call(k, [&] { return miplimp_addrows_local(env, lp, s, node_lp, w, p, 2, both); });
    } catch (const std::bad_alloc &) {
      newfault::disarm();
      ADD_FAILURE() << "bad_alloc escaped";
    }
    const bool fired = newfault::fired();
    if (fired) {
      ++thrown;
      EXPECT_EQ(st, 1001);
    } else {
      EXPECT_EQ(st, 0);
    }
    ASSERT_EQ(node_lp->lpdata->rows, model_rows + miplimp_count(held()));
    if (!fired) {
      EXPECT_EQ(miplimp_count(held()), 2);
      break;
    }
    // Back to the model's rows for the next try.
    if (node_lp->lpdata->rows > model_rows) {
      ASSERT_EQ(uchange_delrows(env, node_lp, model_rows, node_lp->lpdata->rows - 1), 0);
    }
    held()->count = 0;
  }
  EXPECT_GT(thrown, 0);
  miplimp_pending_free(env, &p);
}

// The cut loop's round of implied bounds: a bound the round finds again
// keeps its row, a clearly stronger one replaces it (x2 <= 3 for x2 <= 6
// under x0 = 1), and every row beyond the model's is one the list names.
TEST_F(NodeLoadTest, StrongerImpliedBoundReplacesItsRow) {
  build();
  separate({{0, 6}});
  ASSERT_EQ(miplimp_count(held()), 1);
  auto round = [&](std::vector<std::pair<int64_t, double>> found) {
    auto *p = static_cast<PendingImplicationList *>(w->pending_impl);
    for (auto &e : found) ASSERT_EQ(miplimp_pending_add(env, p, e.first, e.second), 0);
    double obj = 0;
    int64_t its = 0;
    int32_t outcome = 4, count = int32_t(found.size());
    ASSERT_EQ(mipbb_localimpl_round(env, lp, s, node_lp, lp->mipdata, nullptr, lp->lpdata->ctype, nullptr, nullptr,
                                    &its, &obj, &outcome, &count),
              0)
        << errors;
    EXPECT_EQ(miplimp_pending_count(p), 0);
    // No row the list does not name.
    ASSERT_EQ(node_lp->lpdata->rows, model_rows + miplimp_count(held()));
    std::vector<int> named(size_t(node_lp->lpdata->rows), 0);
    for (int32_t k = 0; k < miplimp_count(held()); ++k) {
      const int32_t r = held()->rows[k];
      ASSERT_TRUE(r >= model_rows && r < node_lp->lpdata->rows) << r;
      EXPECT_EQ(named[size_t(r)]++, 0);
    }
  };
  round({{0, 6}});
  ASSERT_EQ(miplimp_count(held()), 1);
  EXPECT_EQ(held()->values[0], 6);
  round({{0, 3}});
  ASSERT_EQ(miplimp_count(held()), 1);
  EXPECT_EQ(held()->positions[0], 0);
  EXPECT_EQ(held()->values[0], 3);
  // The row of the stronger bound: x0 + x2 <= 3, scaled by 3.
  double rhs = 0;
  const std::vector<double> a = row(held()->rows[0], &rhs);
  EXPECT_NEAR(a[0], 1.0 / 3, 1e-12);
  EXPECT_NEAR(a[2], 1.0 / 3, 1e-12);
  EXPECT_NEAR(rhs, 1.0, 1e-12);
}

// Switching between the nodes of two subtrees: the rows of one never stay
// in the LP of the other, the rows both share stay in place, and loading
// the same node twice changes nothing.
TEST_F(NodeLoadTest, LocalImplicationRowsFollowTheLoadedNode) {
  build();
  // Subtree A holds implication 0; subtree B holds implication 1 and,
  // shared with A's parent, nothing else.
  separate({{0, 6}});
  MipNode *a = store();
  loadnode(nullptr);
  EXPECT_EQ(node_lp->lpdata->rows, model_rows);
  EXPECT_EQ(miplimp_count(held()), 0);
  separate({{1, 8}});
  MipNode *b = store();
  struct Step {
    const char *what;
    bool to_a;
    int64_t position;
  };
  const Step steps[] = {{"to A", true, 0}, {"A again", true, 0}, {"to B", false, 1}, {"back to A", true, 0}};
  for (const Step &st : steps) {
    SCOPED_TRACE(st.what);
    // Each load consumes the node's copy of its lists: store it again.
    MipNode *&slot = st.to_a ? a : b;
    loadnode(slot);
    ASSERT_EQ(miplimp_count(held()), 1);
    EXPECT_EQ(held()->positions[0], st.position);
    ASSERT_EQ(node_lp->lpdata->rows, model_rows + 1);
    EXPECT_EQ(held()->rows[0], model_rows);
    double rhs = 0;
    const std::vector<double> r = row(model_rows, &rhs);
    EXPECT_EQ(r[st.position == 0 ? 3 : 2], 0.0) << "a row of the other subtree";
    EXPECT_NE(r[st.position == 0 ? 2 : 3], 0.0);
    MipNode *again = store();
    mipnode_free(env, &slot);
    slot = again;
  }
  mipnode_free(env, &a);
  mipnode_free(env, &b);
}

// A node's local cut comes in as a row when the node is loaded; a node of
// another subtree without local cuts takes it out again, and the model
// row keeps its nonbasic status.
TEST_F(NodeLoadTest, LocalCutRowsLeaveForANodeWithoutThem) {
  build();
  if (s->cutpool2 == nullptr) {
    ASSERT_EQ(mipcpool_newpool(env, model_rows, 0, &s->cutpool2), 0);
  }
  CutList *common = mipcpool_commonlist(s->cutpool2);
  const int32_t position = mipcpool_cutcount(common);
  int32_t cind[] = {2, 3};
  double cval[] = {1.0, 1.0};
  ASSERT_EQ(mipcpool_addpoolcut(env, s->cutpool2, 0, 5, 0, 2, 'L', 12.0, 1e75, cind, cval, nullptr, nullptr,
                                nullptr),
            0);
  ASSERT_EQ(mipcpool_mergeslot(env, s->cutpool2, 0, 0, nullptr, nullptr), 0);
  ASSERT_EQ(mipcpool_cutcount(common), position + 1);
  MipNode *a = mipnode_new(env);
  ASSERT_EQ(mipnode_lpdata_new(env, &a->data), 0);
  ASSERT_EQ(miplclst_new(env, 1, common, &a->data->cuts), 0);
  ASSERT_EQ(miplclst_add(env, a->data->cuts, position, -1), 0);
  loadnode(a);
  ASSERT_EQ(node_lp->lpdata->rows, model_rows + 1);
  const auto *cuts = static_cast<const LocalCutList *>(w->localcuts91);
  ASSERT_EQ(miplclst_count(cuts), 1);
  EXPECT_EQ(cuts->rows[0], model_rows);
  double rhs = 0;
  const std::vector<double> r = row(model_rows, &rhs);
  EXPECT_EQ(r[2], 1.0);
  EXPECT_EQ(rhs, 12.0);
  // The model row nonbasic, the cut row basic.
  std::vector<int> cstat(4, 0), rstat(size_t(model_rows + 1), 1);
  cstat[2] = 1;
  rstat[0] = 0;
  ASSERT_EQ(ZLVcopybase(handle, node_lp, cstat.data(), rstat.data()), 0) << errors;
  MipNode *b = mipnode_new(env);
  loadnode(b);
  EXPECT_EQ(node_lp->lpdata->rows, model_rows);
  EXPECT_EQ(miplclst_count(static_cast<const LocalCutList *>(w->localcuts91)), 0);
  ASSERT_NE(node_lp->basis, nullptr);
  EXPECT_EQ(node_lp->basis->rstat[0], 0);
  mipnode_free(env, &a);
  mipnode_free(env, &b);
}

// A node stored with two local rows, one of them tight (nonbasic), is
// loaded after a node that held only the other one at another place: the
// tight row comes back nonbasic at its new row, not basic.
TEST_F(NodeLoadTest, ReaddedRowsKeepTheirStoredStatuses) {
  build();
  separate({{0, 6}, {1, 8}});
  ASSERT_EQ(node_lp->lpdata->rows, model_rows + 2);
  std::vector<int> cstat(4, 0), rstat(size_t(model_rows + 2), 1);
  cstat[2] = 1;  // x2 basic in place of the first implication row
  rstat[size_t(model_rows)] = 0;
  ASSERT_EQ(ZLVcopybase(handle, node_lp, cstat.data(), rstat.data()), 0) << errors;
  MipNode *both = store();
  // Another node holds implication 1 only.
  loadnode(nullptr);
  separate({{1, 8}});
  MipNode *other = store();
  const int64_t remaps = mipbb_row_remaps();
  loadnode(both);
  EXPECT_EQ(mipbb_row_remaps(), remaps + 1) << "the load moved the stored statuses";
  ASSERT_EQ(miplimp_count(held()), 2);
  ASSERT_NE(node_lp->basis, nullptr);
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t r = held()->rows[k];
    ASSERT_GE(r, model_rows);
    EXPECT_EQ(node_lp->basis->rstat[r], held()->positions[k] == 0 ? 0 : 1) << "implication " << held()->positions[k];
  }
  EXPECT_EQ(node_lp->basis->rstat[0], 1);
  mipnode_free(env, &both);
  mipnode_free(env, &other);
}

// The dual norms stored with a node follow its rows: the norm of the slack
// of the basic implication row moves with that row.
TEST_F(NodeLoadTest, StoredDualNormsFollowTheRows) {
  build();
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_DPRIIND, 2), 0);
  separate({{0, 6}, {1, 8}});
  const int32_t m = node_lp->lpdata->rows;
  ASSERT_EQ(m, model_rows + 2);
  std::vector<int> cstat(4, 0), rstat(size_t(m), 1);
  cstat[2] = 1;
  rstat[size_t(model_rows)] = 0;
  ASSERT_EQ(ZLVcopybase(handle, node_lp, cstat.data(), rstat.data()), 0) << errors;
  // Norm 10 + r for the slack of row r, 7 for x2.
  std::vector<int32_t> heads;
  std::vector<double> norms;
  for (int32_t r = 0; r < m; ++r)
    if (rstat[size_t(r)] == 1) {
      heads.push_back(-r - 1);
      norms.push_back(10.0 + r);
    }
  heads.push_back(2);
  norms.push_back(7.0);
  ASSERT_EQ(oddutil_copydnorms(env, node_lp, norms.data(), heads.data(), int32_t(heads.size())), 0);
  MipNode *both = store();
  ASSERT_NE(both->data, nullptr);
  ASSERT_NE(both->data->norms, nullptr);
  // Implication 1 alone first: it takes the first local row, 0 the second.
  loadnode(nullptr);
  separate({{1, 8}});
  MipNode *other = store();
  loadnode(both);
  const BasisRecord *b = node_lp->basis;
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->last_word, m);
  int32_t row1 = -1;
  for (int32_t k = 0; k < miplimp_count(held()); ++k)
    if (held()->positions[k] == 1) row1 = held()->rows[k];
  ASSERT_EQ(row1, model_rows);
  bool found = false;
  for (int32_t t = 0; t < b->last_word; ++t)
    if (b->rowint[t] == -row1 - 1) {
      found = true;
      EXPECT_EQ(b->dnorm[t], 10.0 + model_rows + 1) << "the norm stored for implication 1's row";
    }
  EXPECT_TRUE(found);
  mipnode_free(env, &both);
  mipnode_free(env, &other);
}

// Two workers of a deterministic team hold the same cuts in other row
// orders: a node one packed, loaded by the other, puts each stored cut-row
// status on the row of the same cut there; its cut the loader lacks is
// dropped and the loader's cut it lacks starts basic. The cut-row
// identities the packing worker staged take their common positions at its
// synchronisation, in its log and in its nodes.
TEST_F(NodeLoadTest, CutRowStatusesFollowTheCutsToAnotherWorker) {
  build();
  CutPool *master = nullptr, *pa = nullptr, *pb = nullptr;
  ASSERT_EQ(mipcpool_newpool(env, model_rows, 1, &master), 0);
  ASSERT_EQ(mipcpool_clonepool(env, master, 0, 1, 0, &pa), 0);
  ASSERT_EQ(mipcpool_clonepool(env, master, 0, 1, 0, &pb), 0);
  ASSERT_EQ(mipcpool_setdeferred(env, pa, 0), 0);
  ASSERT_EQ(mipcpool_setdeferred(env, pb, 0), 0);
  CutPool *held_pool = s->cutpool1;
  auto add = [&](CutPool *p, std::vector<int32_t> ind, std::vector<double> val, double rhs) {
    ASSERT_EQ(mipcpool_addpoolcut(env, p, 0, 5, 0, int32_t(ind.size()), 'L', rhs, 1e75, ind.data(), val.data(),
                                  nullptr, nullptr, nullptr),
              0);
  };
  int32_t read_a = 0, read_b = 0;
  // Worker A: cuts X (x2 <= 7), Y (x3 <= 8) and Z (x2 + x3 <= 9), in this order.
  ASSERT_EQ(mipcpool_rowlog_start(env, pa, node_lp, model_rows, 77), 0);
  add(pa, {2}, {1}, 7);
  add(pa, {3}, {1}, 8);
  add(pa, {2, 3}, {1, 1}, 9);
  ASSERT_EQ(mipcpool_mergeslot(env, pa, 0, 1, &read_a, nullptr), 0);
  ASSERT_EQ(mipcpool_flushslot(env, node_lp, pa, 0), 0);
  ASSERT_EQ(node_lp->lpdata->rows, model_rows + 3);
  ASSERT_EQ(pa->rowlog->count, 3);
  EXPECT_LE(pa->rowlog->positions[0], -2) << "staged until the synchronisation";
  EXPECT_EQ(mipcpool_rowlog_find(pa, 0), -1) << "a staged row has no common position yet";
  // X and Z tight (nonbasic), Y basic.
  std::vector<int> cstat(4, 0), rstat(size_t(model_rows + 3), 1);
  cstat[2] = cstat[3] = 1;
  rstat[size_t(model_rows)] = 0;
  rstat[size_t(model_rows + 2)] = 0;
  ASSERT_EQ(ZLVcopybase(handle, node_lp, cstat.data(), rstat.data()), 0) << errors;
  s->cutpool1 = pa;
  MipNode *node = store();
  ASSERT_NE(node->data, nullptr);
  ASSERT_NE(node->data->rowids, nullptr);
  EXPECT_EQ(node->data->rowids->prefix, model_rows);
  ASSERT_EQ(node->data->rowids->count, 3);
  // A's synchronisation installs X, Y, Z at common positions 0, 1, 2.
  ASSERT_EQ(mipcpool_mergepools(env, master, pa, 1, 0, 2100000000, 1, &read_a), 0);
  mipcpool_rowlog_remap(pa, node->data->rowids->ids, node->data->rowids->count);
  for (int32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(pa->rowlog->positions[k], k);
    EXPECT_EQ(node->data->rowids->ids[k], k);
    EXPECT_EQ(mipcpool_rowlog_find(pa, k), k) << "the log's index follows the synchronisation";
  }
  // Worker B's LP: the model rows, then its own W (x2 + 2 x3 <= 12) and Y,
  // then at its synchronisation the rows others made active that it lacks:
  // X, Z.
  ASSERT_EQ(uchange_delrows(env, node_lp, model_rows, node_lp->lpdata->rows - 1), 0);
  ASSERT_EQ(mipcpool_rowlog_start(env, pb, node_lp, model_rows, 77), 0);
  add(pb, {2, 3}, {1, 2}, 12);
  add(pb, {3}, {1}, 8);
  ASSERT_EQ(mipcpool_mergeslot(env, pb, 0, 1, &read_b, nullptr), 0);
  ASSERT_EQ(mipcpool_flushslot(env, node_lp, pb, 0), 0);
  ASSERT_EQ(mipcpool_mergepools(env, master, pb, 1, 0, 2100000000, 1, &read_b), 0);
  ASSERT_EQ(mipcpool_flushslot(env, node_lp, pb, 0), 0);
  ASSERT_EQ(node_lp->lpdata->rows, model_rows + 4);
  const int32_t want_ids[4] = {3, 1, 0, 2};  // W, Y, X, Z
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(pb->rowlog->positions[k], want_ids[k]) << k;
    EXPECT_EQ(mipcpool_rowlog_find(pb, want_ids[k]), k) << k;
  }
  EXPECT_EQ(mipcpool_rowlog_find(pb, 4), -1);
  s->cutpool1 = pb;
  loadnode(node);
  ASSERT_NE(node_lp->basis, nullptr);
  ASSERT_EQ(node_lp->lpdata->rows, model_rows + 4);
  const int32_t want_stat[4] = {1, 1, 0, 0};  // W new, Y basic, X and Z tight
  for (int32_t k = 0; k < 4; ++k)
    EXPECT_EQ(node_lp->basis->rstat[model_rows + k], want_stat[k]) << "cut row " << k;
  // A row the log does not know of puts the log out of step: nodes are
  // then packed without identities.
  double rhs = 3;
  char sense = 'L';
  int64_t beg = 0;
  int32_t ind = 2;
  double val = 1;
  ASSERT_EQ(uchange_addrows(env, node_lp, 0, 1, 1, &rhs, &sense, &beg, &ind, &val, nullptr, nullptr), 0);
  MipNode *out_of_step = store();
  EXPECT_TRUE(out_of_step->data == nullptr || out_of_step->data->rowids == nullptr);
  EXPECT_EQ(pb->rowlog_valid, 0);
  EXPECT_EQ(mipcpool_rowlog_find(pb, 3), -1) << "a log switched off answers no look-up";
  // A new log starts with an empty index.
  ASSERT_EQ(mipcpool_rowlog_start(env, pa, node_lp, model_rows, 78), 0);
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(mipcpool_rowlog_find(pa, k), -1);
  mipnode_free(env, &out_of_step);
  mipnode_free(env, &node);
  s->cutpool1 = held_pool;
  mipcpool_freepool(env, &pa);
  mipcpool_freepool(env, &pb);
  mipcpool_freepool(env, &master);
}

// A search whose nodes add local implied-bound rows (blend2 finds them)
// and switches subtrees many times ends at the optimum.
TEST(NodeLoadSearch, LocalImpliedBoundsKeepTheOptimum) {
  miplib3::solve_and_check("blend2", 10000, 1, -1, {{ZLV_PARAM_LOCALIMPLBD, 3}});
}

TEST(RemapRowData, MovesKeptRowsAndDefaultsNewOnes) {
  // Rows 0..3 before; row 1 deleted, row 3 moved to 1, rows 3 and 4 new.
  const int32_t map[4] = {0, -1, 2, 1};
  const char sense[5] = {'L', 'L', 'E', 'G', 'L'};
  const double rhs[5] = {1, 2, 3, 4, 5};
  int32_t stat[5] = {0, 2, 1, 0, 9};
  mipbb_remap_rowdata(0, stat, map, 4, 5, sense, rhs);
  const int32_t want_stat[5] = {0, 0, 1, 1, 1};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(stat[k], want_stat[k]) << k;
  double val[5] = {10, 11, 12, 13, 14};
  mipbb_remap_rowdata(1, val, map, 4, 5, sense, rhs);
  const double want_val[5] = {10, 13, 12, -4, 5};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(val[k], want_val[k]) << k;
  double norm[5] = {7, 7, 7, 7, 7};
  mipbb_remap_rowdata(2, norm, map, 4, 5, sense, rhs);
  EXPECT_EQ(norm[3], 2.0);
  EXPECT_EQ(norm[1], 7.0);
}

}  // namespace
