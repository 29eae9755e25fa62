// Branching at integral points: the fixing child and the excluding cut,
// the general-integer split, the SOS fallback and the two SOS tests.
#include <vector>

#include "mip/miptest.h"
#include "zelvo/lu/lu.h"
#include "zelvo/mip/mipbbspc.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class IntegralTest : public MipTest {
 protected:
  void TearDown() override {
    mipbrnch_freebranches(env, &rec, cap);
    MipTest::TearDown();
  }
  void setup(const std::string &t, std::vector<double> lb, std::vector<double> ub, std::vector<double> x) {
    load(int(t.size()), t, lb, ub);
    types = t;
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    w = lp->mipdata->worker;
    ASSERT_GE(w->ncols, int32_t(x.size()));
    for (size_t j = 0; j < x.size(); ++j) w->x[j] = x[j];
    w->node_ninf = 0;
    w->node_obj = 5;
  }
  std::vector<std::tuple<int, char, double>> entries(const BoundChangeList *l) {
    std::vector<std::tuple<int, char, double>> out;
    for (int32_t k = 0; l != nullptr && k < l->count; ++k) out.emplace_back(l->indices[k], l->kinds[k], l->values[k]);
    return out;
  }
  int run(const SosData *sos = nullptr) {
    made = 0;
    return mipbbspc_branch_integral(env, lp, w, types.c_str(), sos, &rec, &cap, &made);
  }
  MipWorkerContext *w = nullptr;
  BranchRecord *rec = nullptr;
  int32_t cap = 0, made = 0;
  std::string types;
};

TEST_F(IntegralTest, FixingChildAndExcludingCut) {
  // Binaries at 0.5 (counts as one) and 0; integers at their bounds and
  // one in between; a continuous column.
  setup("BBIIIC", {0, 0, 0, 0, 0, 0}, {1, 1, 10, 10, 10, 10}, {0.5, 0, 0.2, 9.8, 2.3, 1.5});
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(made, 2);
  EXPECT_EQ(rec[0].kind, 'A');
  EXPECT_EQ(rec[1].kind, 'A');
  EXPECT_EQ(rec[0].child_bound, 5);
  EXPECT_NE(rec[0].seq, rec[1].seq);
  using E = std::tuple<int, char, double>;
  EXPECT_EQ(entries(rec[0].bounds), (std::vector<E>{{0, 'L', 1}, {1, 'U', 0}, {2, 'U', 0}, {3, 'L', 10}}));
  ASSERT_EQ(mipcpool_cutcount(rec[1].cuts), 1);
  int type = -1;
  int32_t level = -1, nnz = 0;
  // x0 - x1 - x2 + x3 <= 1 + 10 - 1: violated by exactly the current point.
  CutRecord *cut = nullptr;
  ASSERT_EQ(mipcpool_getcut(rec[1].cuts, 0, &cut), 0);
  type = mipcpool_cuttype(cut);
  level = mipcpool_cutlevel(cut);
  nnz = mipcpool_cutnnz(cut);
  EXPECT_EQ(type, 23);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(nnz, 4);
  EXPECT_EQ(mipcpool_cutsense(cut), 'L');
  double lhs = 0;
  const double x[] = {1, 0, 0, 10};
  for (int32_t k = 0; k < nnz; ++k) lhs += mipcpool_cutvalues(cut)[k] * x[mipcpool_cutindices(cut)[k]];
  EXPECT_GT(lhs, mipcpool_cutrhs(cut));
  // Nothing to do when the point has integer infeasibilities.
  w->node_ninf = 1;
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(made, 0);
}

TEST_F(IntegralTest, GeneralIntegerSplit) {
  struct Case {
    double x;
    std::tuple<int, char, double> r0, r1;
  };
  const Case cases[] = {{2.3, {0, 'U', 2}, {0, 'L', 3}}, {7.6, {0, 'L', 7}, {0, 'U', 6}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.x);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "p");
    setup("IB", {0, 1}, {10, 1}, {c.x, 1});  // the binary is fixed
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(entries(rec[0].bounds), (std::vector<std::tuple<int, char, double>>{c.r0}));
    EXPECT_EQ(entries(rec[1].bounds), (std::vector<std::tuple<int, char, double>>{c.r1}));
    EXPECT_EQ(mipcpool_cutcount(rec[1].cuts), 0);
  }
}

TEST_F(IntegralTest, SosFallbackAndTests) {
  // Integers fixed; one type-2 set over four continuous members.
  setup("ICCCC", {3, 0, 0, 0, 0}, {3, 1, 1, 1, 1}, {3, 0, 0.6, 0.3, 0});
  const char stype[] = "2";
  const int beg[] = {0, 4};
  int32_t mem[] = {1, 2, 3, 4};
  double wts[] = {1, 2, 3, 4};
  ASSERT_EQ(ZLVaddsos(handle, lp, 1, 4, stype, beg, mem, wts, nullptr), 0) << errors;
  const SosData *sos = lp->lpdata->sos;
  ASSERT_NE(sos, nullptr);
  EXPECT_EQ(mipbbspc_sos_boundsat(lp, sos, 0, nullptr), 0);
  EXPECT_EQ(mipbbspc_sos_pickmember(lp, sos, 0, w->x, nullptr, 0.5), 1);  // first with |x| >= 0.5
  EXPECT_EQ(mipbbspc_sos_pickmember(lp, sos, 0, w->x, nullptr, 0.9), 1);  // else the largest
  const double last[] = {3, 0, 0, 0, 0.9};
  EXPECT_EQ(mipbbspc_sos_pickmember(lp, sos, 0, last, nullptr, 0.5), 2);  // type 2: one back
  EXPECT_EQ(mipbbspc_sos_boundsat(lp, sos, 7, nullptr), 0);
  w->int_tol = 1e-5;
  ASSERT_EQ(run(sos), 0);
  using E = std::tuple<int, char, double>;
  // Picked member x2 and its successor x3 fixed at 0 in record 1, the others in record 0.
  EXPECT_EQ(entries(rec[1].bounds), (std::vector<E>{{2, 'B', 0}, {3, 'B', 0}}));
  EXPECT_EQ(entries(rec[0].bounds), (std::vector<E>{{1, 'B', 0}, {4, 'B', 0}}));
  // Fixing all but two adjacent members satisfies the set by bounds.
  double zero[] = {0, 0};
  int idx[] = {1, 4};
  char lu[] = {'B', 'B'};
  ASSERT_EQ(ZLVchgbds(handle, lp, 2, idx, lu, zero), 0);
  EXPECT_EQ(mipbbspc_sos_boundsat(lp, lp->lpdata->sos, 0, nullptr), 1);
  // Then nothing divides the node: two children equal to it would be
  // divided again without end, so none are made.
  ASSERT_EQ(run(lp->lpdata->sos), 0);
  EXPECT_EQ(made, 0);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(made, 0);
}

}  // namespace

namespace {

class SplitTest : public IntegralTest {};

TEST_F(SplitTest, FallbackSplitChoicesAndOrder) {
  // No basis: the smallest domain, split at its middle.
  setup("CII", {0, 2, 0}, {1, 10, 20}, {0.5, 4, 4});
  int32_t children = -1;
  ASSERT_EQ(mipbbvar_splitbranch(env, lp, w, types.c_str(), 1, &rec, &cap, &children), 0);
  ASSERT_EQ(children, 2);
  EXPECT_EQ(rec[0].variable, 1);
  EXPECT_EQ(rec[0].value, 6.5);
  EXPECT_EQ(rec[0].kind, 'U');
  EXPECT_EQ(rec[1].kind, 'D');
  EXPECT_EQ(rec[0].seq, rec[1].seq + 1);  // the down child drew the first number
  EXPECT_EQ(rec[0].child_bound, 5);
  // Without a basis the dual split is zero and not cached.
  ASSERT_EQ(mipbbvar_dualsplit(env, lp, w), 0);
  EXPECT_EQ(w->dualsplit_ready, 0);
  ASSERT_GE(w->dualsplit_cap, 1);
  EXPECT_EQ(w->dualsplit_down[0], 0.0);
  EXPECT_EQ(w->dualsplit_up[0], 0.0);
}

TEST_F(SplitTest, DualSplitRecomputesDualsThroughTheFactor) {
  // max 10 x1 + 13 x2 + 7 x3 + 8 x4 over one knapsack row: the row's dual
  // is 13/6 at the LP optimum.
  four_binary_knapsack(handle, lp);
  ASSERT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVlpopt(handle, lp), 0);
  ASSERT_EQ(ZLVgetstat(handle, lp), 1);
  ASSERT_NE(lp->factor, nullptr);
  ASSERT_NE(lp->factor->valid, 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  w = lp->mipdata->worker;
  ASSERT_EQ(mipbbvar_dualsplit(env, lp, w), 0);
  const double down = w->dualsplit_down[0], up = w->dualsplit_up[0];
  EXPECT_NEAR(down + up, 13.0 / 6.0, 1e-9);
  // Stale duals on the solution: hidden 1017 at 2 refreshes them from the
  // basic costs before the split; at 0 the stale values are used.
  double *y = lp->solution->drow[0];
  y[0] = 0.0;
  w->dualsplit_ready = 0;
  ASSERT_EQ(mipbbvar_dualsplit(env, lp, w), 0);
  EXPECT_EQ(w->dualsplit_down[0] + w->dualsplit_up[0], 0.0);
  y[0] = 0.0;
  w->dualsplit_ready = 0;
  ASSERT_EQ(ZLVsetintparam(handle, 1017, 2), 0);
  ASSERT_EQ(mipbbvar_dualsplit(env, lp, w), 0);
  EXPECT_NEAR(w->dualsplit_down[0], down, 1e-9);
  EXPECT_NEAR(w->dualsplit_up[0], up, 1e-9);
}

TEST_F(SplitTest, BasicFractionalAndInfiniteBounds) {
  setup("III", {0, 0, 0}, {10, 10, 1e20}, {3.7, 5.4, 3e9});
  ASSERT_EQ(load_alloc_basis(env, lp), 0);
  lp->basis->cstat = static_cast<int32_t *>(zlvsys_calloc(env->allocator, 3, 4));
  lp->basis->rstat = static_cast<int32_t *>(zlvsys_calloc(env->allocator, 1, 4));
  lp->basis->cstat[0] = lp->basis->cstat[1] = 1;
  int32_t children = 0;
  w->int_tol = 1e-6;
  ASSERT_EQ(mipbbvar_splitbranch(env, lp, w, types.c_str(), 1, &rec, &cap, &children), 0);
  EXPECT_EQ(rec[0].variable, 1);  // 0.4 beats 0.7 - 0.5
  EXPECT_EQ(rec[0].value, 5.4);
  // Only the unbounded column left free: the down child first, the value
  // brought next to the finite bound.
  double z[] = {3, 3, 5, 5};
  int idx[] = {0, 0, 1, 1};
  char lu[] = {'L', 'U', 'L', 'U'};
  ASSERT_EQ(ZLVchgbds(handle, lp, 4, idx, lu, z), 0);
  ASSERT_EQ(mipbbvar_splitbranch(env, lp, w, types.c_str(), 0, &rec, &cap, &children), 0);
  EXPECT_EQ(rec[0].variable, 2);
  EXPECT_EQ(rec[0].kind, 'D');
  EXPECT_EQ(rec[0].value, 0.5);
}

}  // namespace
