// Row-wise MIP data: the row order (binaries, integers, others, slack),
// norms, the sparse objective, the column-set index, and borrowing.
#include <cmath>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipdom.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

namespace {

using MipDomTest = MipTest;

TEST_F(MipDomTest, RowOrderNormsObjectiveAndBorrowing) {
  // One 'G' row: 1.5 on a continuous, -2 on an integer, 3 on a binary
  // column; a second 'E' row over the binaries 1 and 4.
  load(4, "CIBB", {0, 0, 0, 0}, {10, 10, 1, 1}, {0, 2, -5, 1});
  int row = 0;
  char g = 'G';
  ASSERT_EQ(ZLVchgsense(handle, lp, 1, &row, &g), 0);
  const int rows[] = {0, 0, 0, 0}, cols[] = {0, 1, 2, 3};
  const double vals[] = {1.5, -2, 3, 0};
  ASSERT_EQ(ZLVchgcoeflist(handle, lp, 4, rows, cols, vals), 0);
  double rhs = 1;
  char e = 'E';
  char rn[] = "r2";
  char *rnp = rn;
  ASSERT_EQ(ZLVnewrows(handle, lp, 1, &rhs, &e, nullptr, &rnp), 0);
  const int r2[] = {1, 1}, c2[] = {2, 3};
  const double v2[] = {1, 4};
  ASSERT_EQ(ZLVchgcoeflist(handle, lp, 2, r2, c2, v2), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  ZLVLP *p = lp;
  ASSERT_EQ(cache_sync_lp(env, p), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_EQ(mipdom_build(env, lp, st), 0);
  EXPECT_EQ(st->prop_rows, 2);
  EXPECT_EQ(st->prop_nz, 5);
  EXPECT_EQ(st->prop_stored, 6);  // one slack for the 'G' row
  const auto *rb = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *re = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *rs = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWSTORED].data);
  const auto *ri = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *rv = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  const auto *norm = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWAUX].data);
  ASSERT_EQ(re[0] - rb[0], 3);
  EXPECT_EQ(ri[rb[0]], 2);
  EXPECT_EQ(rv[rb[0]], 3);
  EXPECT_EQ(ri[rb[0] + 1], 1);
  EXPECT_EQ(rv[rb[0] + 1], -2);
  EXPECT_EQ(ri[rb[0] + 2], 0);
  EXPECT_EQ(rs[0], re[0] + 1);
  EXPECT_EQ(ri[re[0]], 4 + 0);  // the slack column of row 0
  EXPECT_EQ(rv[re[0]], -1);
  EXPECT_DOUBLE_EQ(norm[0], std::sqrt(9 + 4 + 2.25));
  // Binaries by decreasing magnitude: 4 on column 3 first.
  EXPECT_EQ(ri[rb[1]], 3);
  EXPECT_EQ(rs[1], re[1]);  // an equality row has no slack
  // The objective: binaries (-5 before 1), then the integer.
  ASSERT_EQ(st->objrow_len, 3);
  const auto *oi = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_OBJIND].data);
  EXPECT_EQ(oi[0], 2);
  EXPECT_EQ(oi[1], 3);
  EXPECT_EQ(oi[2], 1);
  // A borrowing state leaves the owner's counts as they were on release.
  MipSearchState w{};
  for (int k = 0; k < MIPSLOT_COUNT; ++k) w.slots[k].mutex_in_use = nullptr;
  ASSERT_EQ(mipdom_clone(env, &w, st, 0), 0);
  EXPECT_EQ(st->slots[MIPSLOT_PROP_ROWIND].refcount, 1);
  EXPECT_EQ(w.slots[MIPSLOT_PROP_ROWIND].data, st->slots[MIPSLOT_PROP_ROWIND].data);
  mipdom_release(env, &w);
  EXPECT_EQ(st->slots[MIPSLOT_PROP_ROWIND].refcount, 0);
  ASSERT_EQ(mipdom_clone(env, &w, st, 1), 0);
  EXPECT_NE(w.slots[MIPSLOT_PROP_ROWVAL].data, st->slots[MIPSLOT_PROP_ROWVAL].data);
  EXPECT_EQ(static_cast<const double *>(w.slots[MIPSLOT_PROP_ROWVAL].data)[rb[0]], 3);
  mipdom_release(env, &w);
}

}  // namespace

namespace {

TEST_F(MipDomTest, SlackTypes) {
  // Rows over two binaries (and a third, unbounded column for the last).
  load(3, "BBC", {0, 0, 0}, {1, 1, 1e20});
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  struct Case {
    double a1, a2, a3, rhs;
    char type;
    double ub;
  };
  const Case cases[] = {{1, 1, 0, 1, 'B', 1}, {1, 1, 0, 1.5, 'C', 1.5}, {2, 1, 0, 2, 'I', 2}, {1, 1, -1, 1, 'C', 1e20}};
  for (const Case &c : cases) {
    const int rows[] = {0, 0, 0}, cols[] = {0, 1, 2};
    const double vals[] = {c.a1, c.a2, c.a3};
    ASSERT_EQ(ZLVchgcoeflist(handle, lp, 3, rows, cols, vals), 0);
    int r = 0;
    ASSERT_EQ(ZLVchgrhs(handle, lp, 1, &r, &c.rhs), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    // A model change frees the search: a fresh one for each case.
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
    MipSearchState *st = lp->mipdata->search;
    char ext[4] = "???";
    double glb[4] = {0, 0, 0, 0}, gub[4] = {1, 1, 1e20, 1e20};
    st->slots[MIPSLOT_CTYPE_EXT].data = ext;
    st->glb = glb;
    st->gub = gub;
    mipdom_slack_types(lp, st, detmt_dummy_clock());
    EXPECT_EQ(ext[3], c.type) << c.rhs;
    EXPECT_EQ(gub[3], c.ub) << c.rhs;
    st->slots[MIPSLOT_CTYPE_EXT].data = nullptr;
    st->glb = st->gub = nullptr;
  }
}

}  // namespace

namespace {

// The root set-up gives every inequality row's slack its type: the
// knapsack row's slack is integral ('I', up to 10), the packing row's
// binary, and the sense change reads them.
TEST_F(MipDomTest, RootSetUpTypesTheSlacks) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  four_binary_knapsack(handle, lp);
  const double rhs = 1;
  const char sense = 'L';
  const int beg = 0, ind[] = {0, 1};
  const double val[] = {1, 1};
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0);
  ZLVLP *searched = searched_problem(lp);
  ASSERT_NE(searched->mipdata, nullptr);
  const MipSearchState *st = searched->mipdata->search;
  ASSERT_NE(st, nullptr);
  const auto *ext = static_cast<const char *>(st->slots[MIPSLOT_CTYPE_EXT].data);
  ASSERT_NE(ext, nullptr);
  const int32_t n = searched->lpdata->cols;
  ASSERT_EQ(n, 4);
  EXPECT_EQ(ext[n + 0], 'I');
  EXPECT_EQ(ext[n + 1], 'B');
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
  EXPECT_NEAR(obj, 20, 1e-9);  // x2 and x3
}

TEST_F(MipDomTest, DominanceOfCheaperTwins) {
  struct Case {
    int n;
    std::vector<double> obj;
    int dominated_by_0;  // count of columns column 0 dominates
  };
  // Identical integer columns in one 'L' row: the cheaper dominates; equal
  // costs (within (|c| + 1) 1e-5) give nothing; a 600-entry pivot row is
  // skipped.
  const Case cases[] = {{2, {1, 2}, 1}, {2, {1, 1 + 1e-6}, 0}, {600, {}, 0}};
  for (const Case &c : cases) {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "dom");
    std::vector<double> obj = c.obj;
    if (obj.empty())
      for (int j = 0; j < c.n; ++j) obj.push_back(j + 1);
    load(c.n, std::string(size_t(c.n), 'I'), {}, {}, obj);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    MipSearchState *st = lp->mipdata->search;
    ASSERT_EQ(mipdom_build(env, lp, st), 0);
    ASSERT_EQ(mipdom_find_dominance(env, lp, st), 0);
    if (c.dominated_by_0 == 0) {
      EXPECT_EQ(st->dominance, nullptr) << c.n;
      continue;
    }
    ASSERT_NE(st->dominance, nullptr);
    EXPECT_EQ(st->dominance->counts[0], 1);
    EXPECT_EQ(st->dominance->lists[0][0], 1);
    EXPECT_EQ(st->dominance->counts[1], 0);
  }
}

// Down-branch fixing on x1 (which dominates x2): nothing in an up branch;
// in a down branch x2's node upper bound becomes its rounded lower bound,
// recorded in the worker's bound-change list; infeasible when x2's node
// lower bound lies more than 0.5 above it.
TEST_F(MipDomTest, DownBranchFixesDominatedColumns) {
  load(2, "II", {}, {}, {1, 2});
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_EQ(mipdom_build(env, lp, st), 0);
  ASSERT_EQ(mipdom_find_dominance(env, lp, st), 0);
  ASSERT_NE(st->dominance, nullptr);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  MipWorkerContext *w = lp->mipdata->worker;
  int status = 0;
  ZLVLPptr node_lp = ZLVcloneprob(handle, lp, &status);
  ASSERT_EQ(status, 0);
  MipNode node{};
  node.branch_var = 0;
  struct Case {
    char kind;
    double node_lb;
    double want_ub;
    int32_t infeasible;
    int32_t recorded;
  } cases[] = {{'U', 0, 10, 0, 0}, {'D', 0, 0, 0, 1}, {'D', 2, 10, 1, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    int32_t j = 1;
    char lu[2] = {'L', 'U'};
    double b[2] = {c.node_lb, 10};
    int32_t jj[2] = {1, 1};
    ASSERT_EQ(ZLVchgbds(handle, node_lp, 2, jj, lu, b), 0);
    mipbdchg_clear(&w->bc94);
    node.kind = c.kind;
    int32_t inf = -1;
    ASSERT_EQ(mipdom_fix_dominated(env, st->dominance, lp, node_lp, &node, w, &inf), 0);
    EXPECT_EQ(inf, c.infeasible);
    double ub = 0;
    ASSERT_EQ(ZLVgetub(handle, node_lp, &ub, j, j), 0);
    EXPECT_EQ(ub, c.want_ub);
    EXPECT_EQ(mipbdchg_count(&w->bc94), c.recorded);
  }
  ZLVfreeprob(handle, &node_lp);
}

}  // namespace
