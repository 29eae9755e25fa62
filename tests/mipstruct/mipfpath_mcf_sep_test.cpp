// The flow path and multi-commodity-flow separators on a search state: cuts
// reach the pool slot with their types and hold at every feasible point;
// the network list is found once and kept, an empty one ends later calls
// at once; budgets below 1 add nothing.
#include <cmath>
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcsmcf.h"
#include "zelvo/mipstruct/mipfpath.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/model/load.h"

namespace {

class SearchSeparators : public StructEnv {
 protected:
  void TearDown() override {
    mipcck_context_free(env, &ctx);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    StructEnv::TearDown();
  }
  // Loads the model with a search state, an implication table (with the
  // given switched columns: x <= 0 when y = 0), a one-slot pool, a worker
  // context at the relaxation's point and a context over the model rows.
  void build(const bruteforce::Mip &m, const std::vector<std::pair<int, int>> &switched = {}) {
    mip = m;
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "sep");
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    // The relaxation's point first, on the problem as an LP.
    ASSERT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
    ASSERT_EQ(ZLVlpopt(handle, lp), 0);
    ASSERT_EQ(ZLVgetstat(handle, lp), 1);
    x.assign(size_t(m.cols()), 0.0);
    ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, m.cols() - 1), 0);
    ASSERT_EQ(ZLVcopyctype(handle, lp, m.ctype.c_str()), 0);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    st = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    w = lp->mipdata->worker;
    for (size_t j = 0; j < x.size(); ++j) w->x[j] = x[j];
    ImplicationTable *t = nullptr;
    ASSERT_EQ(mipimpl_table_create(env, &t, lp->lpdata->rows, lp->lpdata->cols), 0);
    mipsoln_replace_impltable(env, st, t);
    for (const auto &s : switched)
      ASSERT_EQ(mipimpl_add(env, t, st->glb, st->gub, s.second, s.first, 0.0, 'I', 'U', 0, 0), 0);
    if (st->cutpool1 == nullptr) {
      ASSERT_EQ(mipcpool_newpool(env, 0, 0, &st->cutpool1), 0);
    }
    ASSERT_EQ(mipcpool_setslots(env, st->cutpool1, 1), 0);
    ASSERT_EQ(mipcck_context_new(env, &ctx, lp, lp, st, 1, 1, 1), 0);
  }
  // Every feasible point of the model.
  std::vector<std::vector<double>> points() const {
    std::vector<std::vector<double>> pts;
    std::vector<double> p(mip.lb);
    for (;;) {
      if (bruteforce::feasible(mip, p)) pts.push_back(p);
      int j = 0;
      while (j < mip.cols() && p[size_t(j)] >= mip.ub[size_t(j)]) p[size_t(j)] = mip.lb[size_t(j)], ++j;
      if (j == mip.cols()) break;
      p[size_t(j)] += 1.0;
    }
    return pts;
  }
  // The cuts of the slot: all of the type, each holding at every point.
  int32_t check_slot(int type) {
    const auto pts = points();
    CutList *l = mipcpool_cutlist(st->cutpool1, 0);
    int32_t n = 0;
    for (int32_t i = 0; l != nullptr && i < l->count; ++i) {
      const CutRecord *r = l->rows[i];
      if (r == nullptr || r->level < 0) continue;
      ++n;
      EXPECT_EQ(r->type, type);
      for (const auto &p : pts) {
        double act = 0;
        for (int32_t k = 0; k < r->nnz; ++k) act += r->values[k] * p[size_t(r->indices[k])];
        EXPECT_LE(act, r->rhs + 1e-6);
      }
    }
    return n;
  }
  bruteforce::Mip mip;
  ZLVLP *lp = nullptr;
  MipSearchState *st = nullptr;
  MipWorkerContext *w = nullptr;
  SeparationContext *ctx = nullptr;
  std::vector<double> x;
};

// Two commodities on a 4-cycle (flows 0..2, capacity 2 per design binary)
// with fixed columns padding the rows' share of the columns.
bruteforce::Mip design4() {
  bruteforce::Mip m;
  const int E = 4, K = 2;
  for (int e = 0; e < E; ++e) m.obj.push_back(3 + e), m.lb.push_back(0), m.ub.push_back(1), m.ctype += 'B';
  for (int k = 0; k < K; ++k)
    for (int e = 0; e < E; ++e) m.obj.push_back(0.1), m.lb.push_back(0), m.ub.push_back(2), m.ctype += 'I';
  for (int p = 0; p < 28; ++p) m.obj.push_back(0), m.lb.push_back(0), m.ub.push_back(0), m.ctype += 'I';
  const int src[K] = {0, 1}, dst[K] = {2, 3};
  for (int k = 0; k < K; ++k)
    for (int v = 0; v < 4; ++v) {
      bruteforce::Row r{'E', v == src[k] ? 1.0 : v == dst[k] ? -1.0 : 0.0, 0, {}, {}};
      r.cols = {E + k * E + v, E + k * E + (v + 3) % 4};
      r.vals = {1.0, -1.0};
      m.rows.push_back(r);
    }
  for (int e = 0; e < E; ++e) m.rows.push_back({'L', 0, 0, {E + e, 2 * E + e, e}, {1, 1, -2}});
  return m;
}

TEST_F(SearchSeparators, McfCutsReachTheSlotAndTheListIsKept) {
  build(design4());
  int32_t cuts = -1;
  int64_t nz = -1;
  ASSERT_EQ(mipcsmcf_separate(env, lp, lp, st, ctx, w, 10, 10000, st->cutpool1, 0, &cuts, &nz), 0);
  const McfNetworkList *list = mipcsmcf_state_networks(st);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 1);
  EXPECT_GT(cuts, 0);
  EXPECT_GT(nz, 0);
  EXPECT_EQ(check_slot(10), cuts);
  // A later call uses the same list; a budget of 0 adds nothing.
  mipcpool_clearslot(env, st->cutpool1, 0);
  ASSERT_EQ(mipcsmcf_separate(env, lp, lp, st, ctx, w, 0, 10000, st->cutpool1, 0, &cuts, &nz), 0);
  EXPECT_EQ(mipcsmcf_state_networks(st), list);
  EXPECT_EQ(cuts, 0);
  EXPECT_EQ(nz, 0);
}

TEST_F(SearchSeparators, AnEmptyNetworkListEndsLaterCalls) {
  bruteforce::Mip m;
  m.obj = {1, 1, 1};
  m.lb = {0, 0, 0};
  m.ub = {1, 1, 1};
  m.ctype = "BBB";
  m.rows = {{'G', 1, 0, {0, 1, 2}, {2, 3, 4}}};
  build(m);
  int32_t cuts = -1;
  int64_t nz = -1;
  ASSERT_EQ(mipcsmcf_separate(env, lp, lp, st, ctx, w, 10, 10000, st->cutpool1, 0, &cuts, &nz), 0);
  const McfNetworkList *list = mipcsmcf_state_networks(st);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 0);
  // Without a context the call would fail; with the empty list it ends
  // before needing one.
  ASSERT_EQ(mipcsmcf_separate(env, lp, lp, st, nullptr, w, 10, 10000, st->cutpool1, 0, &cuts, &nz), 0);
  EXPECT_EQ(mipcsmcf_state_networks(st), list);
  EXPECT_EQ(cuts, 0);
}

// A fixed-charge path: r0: a0 - f <= 0, r1: a1 + f - o <= 1, with a_i <= 2
// y_i switched by y_i in the implication table.
TEST_F(SearchSeparators, FlowPathCutsReachTheSlot) {
  bruteforce::Mip m;
  m.obj = {4, 4, -3, -1, 0, 2};
  m.lb = {0, 0, 0, 0, 0, 0};
  m.ub = {1, 1, 2, 2, 2, 1};
  m.ctype = "BBIIII";
  m.rows = {{'L', 0, 0, {2, 0}, {1, -2}},
            {'L', 0, 0, {3, 1}, {1, -2}},
            {'L', 0, 0, {2, 4}, {1, -1}},
            {'L', 1, 0, {3, 4, 5}, {1, 1, -1}}};
  build(m, {{2, 0}, {3, 1}});
  // The point of a fractional switch carrying the whole flow.
  x = {0.5, 0, 2, 0, 2, 0};
  for (size_t j = 0; j < x.size(); ++j) w->x[j] = x[j];
  ASSERT_EQ(mipcck_load_context(env, ctx, lp, lp, st, w, 0), 0);
  for (size_t j = 0; j < x.size(); ++j) ctx->x[j] = x[j];
  int32_t cuts = -1;
  int64_t nz = -1;
  ASSERT_EQ(mipfpath_separate(env, lp, lp, lp->mipdata, st, ctx, 10, 10000, st->cutpool1, 0, &cuts, &nz), 0);
  EXPECT_GT(cuts, 0);
  EXPECT_EQ(check_slot(6), cuts);
  // Budgets below 1 add nothing.
  mipcpool_clearslot(env, st->cutpool1, 0);
  for (auto b : {std::pair<int32_t, int64_t>{0, 100}, {10, 0}}) {
    ASSERT_EQ(mipfpath_separate(env, lp, lp, lp->mipdata, st, ctx, b.first, b.second, st->cutpool1, 0, &cuts, &nz), 0);
    EXPECT_EQ(cuts, 0);
    EXPECT_EQ(nz, 0);
  }
}

}  // namespace
