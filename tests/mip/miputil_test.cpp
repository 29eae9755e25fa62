// Shared MIP utilities: the gcd family, relative gap, status merging, the
// node-log header, polishing triggers, row-slack bookkeeping, node
// numbering, and the callback information answered from a search state.
#include <array>
#include <cmath>

#include "mip/miptest.h"
#include "support/rowcopy_check.h"
#include "zelvo/env/callback.h"
#include "zelvo/mip/callback_info.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/simplex/price.h"

namespace {

using MipUtilTest = MipTest;

TEST(MipUtil, CoefficientGcd) {
  struct Case {
    std::vector<double> v;
    double want;
    int kind;
  };
  const Case cases[] = {
      {{6, 10, 14}, 2, 1},         {{0.5, 0.75}, 0.25, 2},   {{0.001, 0.0015}, 0.0005, 0},
      {{1.0 / 3, 2.0 / 3}, 1.0 / 3, 2}, {{3, 3, 3}, 3, 1},  {{1e10, 5}, 0, 1},
      {{0.00005, 1}, 0, 0},        {{-4, 6}, 2, 1},          {{}, 0, 1},
  };
  for (const Case &c : cases) {
    int kind = -1;
    const double g = miputil_coefgcd(int32_t(c.v.size()), c.v.data(), &kind, nullptr, 1e-10);
    EXPECT_NEAR(g, c.want, 1e-12) << c.v.size() << " " << (c.v.empty() ? 0 : c.v[0]);
    EXPECT_EQ(kind, c.kind) << (c.v.empty() ? 0 : c.v[0]);
  }
  EXPECT_EQ(miputil_lcm2(4, 6, 1e-10), 12);
  EXPECT_EQ(miputil_intgcd(12, 18), 6);
  EXPECT_EQ(miputil_intgcd(7, 0), 7);
}

TEST(MipUtil, GapModAndStatusMerge) {
  EXPECT_NEAR(miputil_reldiff(1, 100, 99), 0.01, 1e-12);
  EXPECT_EQ(miputil_reldiff(1, 1e-9, 0), 0);
  EXPECT_LT(miputil_reldiff(-1, 100, 99), 0);
  EXPECT_EQ(miputil_fmod_tol(7, 2), 1);
  EXPECT_EQ(miputil_fmod_tol(6.99999999999, 7), 0);
  const int merges[][3] = {{0, 1001, 1001}, {201, 5, 5},       {1217, 9012, 9012}, {101, 102, 101},
                           {5, 0, 5},       {9034, 1001, 9034}, {102, 1217, 1217}, {9012, 9034, 9012}};
  for (const auto &m : merges) EXPECT_EQ(mip_merge_status(m[0], m[1]), m[2]) << m[0] << " " << m[1];
  EXPECT_EQ(mip_nomem_to_internal(1001), 9012);
  EXPECT_EQ(mip_nomem_to_internal(1217), 1217);
  MipLpTrouble t;
  mip_pair_reset(&t);
  EXPECT_FALSE(mip_pair_isset(&t));
  EXPECT_EQ(mip_pair_detail(&t), -1);
  mip_pair_set(&t, -1217, 3);
  EXPECT_EQ(mip_pair_code(&t), 1217);
  EXPECT_TRUE(mip_pair_iserror(&t));
}

TEST_F(MipUtilTest, NodeLogHeaderAndPolishTriggers) {
  ASSERT_EQ(intparam(ZLV_PARAM_MIPDISPLAY, 1), 0);
  results.clear();
  mipbb_nodelogheader(env);
  EXPECT_EQ(results, "\nNode log . . .\n");
  ASSERT_EQ(intparam(ZLV_PARAM_MIPDISPLAY, 2), 0);
  const std::string two =
      "\n        Nodes                                         Cuts/\n"
      "   Node  Left     Objective  IInf  Best Integer    Best Bound    ItCnt     Gap";
  results.clear();
  mipbb_nodelogheader(env);
  EXPECT_EQ(results, two + "\n\n");
  ASSERT_EQ(intparam(ZLV_PARAM_MIPSEARCH, 1), 0);
  results.clear();
  mipbb_nodelogheader(env);
  EXPECT_EQ(results, two + "         Variable B NodeID Parent  Depth\n\n");

  EXPECT_EQ(mipopt_polish_trigger_set(env), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_POLISHAFTERNODE, 300000000), 0);
  EXPECT_EQ(mipopt_polish_trigger_set(env), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_POLISHAFTERNODE, 209999999), 0);
  EXPECT_EQ(mipopt_polish_trigger_set(env), 1);
}

TEST_F(MipUtilTest, SlacksNodeIdsAndCallbackInfo) {
  load(2, "IC");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
  // Implied bounds on the slack of row 0 (slot 2) move with the slack and
  // go with a freed row.
  ImplicationTable *impl = nullptr;
  ASSERT_EQ(mipimpl_table_create(env, &impl, 1, 2), 0);
  mipsoln_replace_impltable(env, st, impl);
  ASSERT_EQ(mipimpl_add(env, impl, st->glb, st->gub, 0, 2, 4.0, 'C', 'L', 1, 0), 0);
  ASSERT_EQ(mipimpl_add(env, impl, st->glb, st->gub, 0, 2, 6.0, 'C', 'U', 0, 0), 0);
  auto bound_of = [&](int64_t e) {
    double b = 0;
    mipimpl_get_entry(impl, e, nullptr, nullptr, nullptr, nullptr, &b, nullptr);
    return b;
  };
  st->glb[2] = 1;
  mip_shift_slack(env, st, 0, -2);
  EXPECT_EQ(st->glb[2], 0);
  EXPECT_EQ(st->gub[2], 1e75);
  EXPECT_EQ(bound_of(0), 2.0);
  EXPECT_EQ(bound_of(1), 4.0);
  st->gub[2] = 5;
  mip_shift_slack(env, st, 0, 3);
  EXPECT_EQ(st->glb[2], 3);
  EXPECT_EQ(st->gub[2], 8);
  EXPECT_EQ(bound_of(0), 5.0);
  mip_free_row(env, st, 0);
  EXPECT_EQ(st->glb[2], 0);
  EXPECT_EQ(st->gub[2], 1e75);
  EXPECT_LE(bound_of(0), -1e75);  // deleted
  EXPECT_GE(bound_of(1), 1e75);

  // Global bound changes: tighten only, skip foreign indices and infinities.
  st->glb[0] = 0;
  st->gub[0] = 10;
  const int32_t idx[] = {0, 0, 5, -1, 1, 0};
  const char kinds[] = {'L', 'L', 'B', 'U', 'B', 'U'};
  const double vals[] = {-1e30, 2, 1, 0, 1e21, 8};
  miputil_chgbds_state(env, st, 6, idx, kinds, vals);
  EXPECT_EQ(st->glb[0], 2);
  EXPECT_EQ(st->gub[0], 8);
  EXPECT_EQ(st->glb[1], 0);
  EXPECT_EQ(st->gub[1], 10);

  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  MipWorkerContext *w = lp->mipdata->worker;
  w->next_node = 3;
  w->node_stride = 4;
  EXPECT_EQ(mipbb_nextnodeid(w), 3);
  EXPECT_EQ(mipbb_nextnodeid(w), 7);

  st->stats.nodes = 5;
  st->info.prev_nodes = 2;
  st->stats.lp_iterations = 40;
  st->stats.open_nodes = 9;
  st->info.pass_index = 1;
  mipzbest_set_own(st->tracker, 12.5);
  CallbackContext q{};
  q.env = env;
  q.problem = lp;
  q.search = st;
  q.context_id = ZLVCB_CTX_RELAXATION;
  int64_t v = -1;
  const std::pair<int, int64_t> codes[] = {{1, 7}, {2, 40}, {12, 1}, {14, 10}};
  for (auto [code, want] : codes) {
    ASSERT_EQ(callback_getinfovalue(&q, code, &v), 0) << code;
    EXPECT_EQ(v, want) << code;
  }
  st->root_pending = 0;
  ASSERT_EQ(callback_getinfovalue(&q, 14, &v), 0);
  EXPECT_EQ(v, 9);
  double d = 0;
  ASSERT_EQ(callback_getinfodbl(&q, 4, &d), 0);
  EXPECT_EQ(d, 12.5);
  q.context_id = ZLVCB_CTX_THREAD_UP;
  EXPECT_EQ(callback_getinfovalue(&q, 12, &v), 1811);
  q.context_id = ZLVCB_CTX_RELAXATION;
  q.search = nullptr;
  EXPECT_EQ(callback_getinfovalue(&q, 14, &v), 1811);
  ASSERT_EQ(callback_getinfovalue(&q, 1, &v), 0);
  EXPECT_EQ(v, 0);
}

}  // namespace

namespace {

// Node-LP bound changes on a solved LP: 2 rows, 4 columns, every column in
// both rows, so the simplex work and its fixed-column bookkeeping exist.
class LpBoundsTest : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    const double obj[] = {-1, -2, -3, -1}, rhs[] = {10, 12};
    const char sense[] = {'L', 'L'};
    const int beg[] = {0, 2, 4, 6}, cnt[] = {2, 2, 2, 2}, ind[] = {0, 1, 0, 1, 0, 1, 0, 1};
    const double val[] = {1, 2, 2, 1, 1, 1, 3, 1};
    const double lb[] = {0, 0, 7, 0}, ub[] = {10, 10, 10, 10};
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVcopylp(handle, lp, 4, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  }
  double bound(int j, bool lower) {
    double v = 0;
    EXPECT_EQ(lower ? ZLVgetlb(handle, lp, &v, j, j) : ZLVgetub(handle, lp, &v, j, j), 0);
    return v;
  }
};

TEST_F(LpBoundsTest, TighteningRules) {
  struct Case {
    int32_t j;
    char kind;
    double v, lb, ub;
  };
  // Each case starts from the model's bounds; indices outside the problem
  // are skipped.
  const Case cases[] = {
      {0, 'L', -1e30, 0, 10}, {2, 'L', 5, 7, 10}, {2, 'L', 8, 8, 10},   {0, 'U', 1e30, 0, 10},
      {0, 'U', 4, 0, 4},      {1, 'B', 1e21, 0, 10}, {1, 'B', 3, 3, 3}, {-1, 'B', 3, 0, 10},
      {4, 'B', 3, 0, 10},     {0, 'X', 3, 0, 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + std::to_string(c.j));
    const int lo[] = {0, 1, 2, 3};
    const double l0[] = {0, 0, 7, 0}, u0[] = {10, 10, 10, 10};
    ASSERT_EQ(ZLVchgbds(handle, lp, 4, lo, "LLLL", l0), 0);
    ASSERT_EQ(ZLVchgbds(handle, lp, 4, lo, "UUUU", u0), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    miputil_chgbds_lp(env, lp, 1, &c.j, &c.kind, &c.v, nullptr);
    const int j = c.j >= 0 && c.j < 4 ? c.j : 0;
    EXPECT_EQ(bound(j, true), c.lb);
    EXPECT_EQ(bound(j, false), c.ub);
  }
}

TEST_F(LpBoundsTest, FixedBookkeepingAndBatchPath) {
  ASSERT_EQ(ZLVdualopt(handle, lp), 0);
  ASSERT_TRUE(ouris_has_simplex_work(lp));
  SimplexWork *w = lp->simplex;
  ASSERT_NE(w->icol, nullptr);
  const int64_t fixed0 = w->counter[0], nz0 = w->counter[2];
  // One fixing, column by column.
  const int32_t one = 0;
  const char b = 'B';
  const double three = 3;
  miputil_chgbds_lp(env, lp, 1, &one, &b, &three, nullptr);
  EXPECT_EQ(bound(0, true), 3);
  EXPECT_EQ(bound(0, false), 3);
  EXPECT_EQ(w->icol[0], 2);
  EXPECT_EQ(w->counter[0], fixed0 + 1);
  EXPECT_EQ(w->counter[2], nz0 - 2);
  // Three fixings holding 6 > 2 rows' worth of nonzeros, with a marker
  // array: the batch path; the markers end all zero.
  std::vector<int32_t> marker(4, 0);
  const int32_t idx[] = {1, 2, 3};
  const char kinds[] = {'B', 'B', 'B'};
  const double vals[] = {1, 8, 2};
  miputil_chgbds_lp(env, lp, 3, idx, kinds, vals, marker.data());
  for (int32_t m : marker) EXPECT_EQ(m, 0);
  for (int j = 1; j < 4; ++j) EXPECT_EQ(w->icol[j], 2) << j;
  EXPECT_EQ(w->counter[0], fixed0 + 4);
  EXPECT_EQ(w->counter[2], nz0 - 8);
  EXPECT_EQ(w->valid2, 0);
  // Crossed bounds invalidate the simplex work for the next solve.
  const char u = 'U';
  const double below = 0;
  const int32_t two = 2;
  miputil_chgbds_lp(env, lp, 1, &two, &u, &below, nullptr);
  EXPECT_EQ(w->valid, 0);
  EXPECT_NE(ZLVdualopt(handle, lp), 1001);
  EXPECT_EQ(ZLVgetstat(handle, lp), 3);
}

// The row-wise copy of the nonbasic columns follows a fixing and a release
// in place. The release here meets a column still marked fixed after its
// bounds were written back straight into the LP (as a heuristic's lifted
// fixing leaves it): it comes back into the copy.
TEST_F(LpBoundsTest, RowCopyFollowsFixingAndRelease) {
  ASSERT_EQ(ZLVdualopt(handle, lp), 0);
  ASSERT_EQ(price_rowcopy_kind(lp->rowwise), 0);
  ASSERT_NE(lp->solution->icol[0], 1);
  const int32_t col = 0;
  const char fix = 'B', raise = 'L';
  const double three = 3, zero = 0;
  miputil_chgbds_lp(env, lp, 1, &col, &fix, &three, nullptr);
  EXPECT_EQ(lp->simplex->icol[0], 2);
  EXPECT_EQ(price_rowcopy_kind(lp->rowwise), 0);
  EXPECT_EQ(zelvo_test::rowcopy_mismatch(lp), "");
  lp->lpdata->lb[0] = 0;
  lp->lpdata->ub[0] = 10;
  miputil_chgbds_lp(env, lp, 1, &col, &raise, &zero, nullptr);
  EXPECT_EQ(lp->simplex->icol[0], 0);
  EXPECT_EQ(price_rowcopy_kind(lp->rowwise), 0);
  EXPECT_EQ(zelvo_test::rowcopy_mismatch(lp), "");
}

// Tightening the bounds of basic columns keeps the row-wise copy of the
// nonbasic columns; a change of a nonbasic column, or a call that changes
// nothing, drops it.
TEST_F(LpBoundsTest, TighteningBasicColumnsKeepsTheRowCopy) {
  ASSERT_EQ(ZLVdualopt(handle, lp), 0);
  ASSERT_EQ(price_rowcopy_kind(lp->rowwise), 0);
  int basic = -1, nonbasic = -1;
  for (int j = 0; j < 4; ++j) {
    if (lp->solution->icol[j] == 1 && basic < 0) basic = j;
    if (lp->solution->icol[j] != 1 && nonbasic < 0) nonbasic = j;
  }
  ASSERT_GE(basic, 0);
  ASSERT_GE(nonbasic, 0);
  const char up = 'U';
  const double wide = 9.5;
  ASSERT_EQ(ZLVtightenbds(handle, lp, 1, &basic, &up, &wide), 0);
  EXPECT_EQ(lp->rowwise->valid, 1);
  EXPECT_EQ(zelvo_test::rowcopy_mismatch(lp), "");
  ASSERT_EQ(ZLVtightenbds(handle, lp, 0, &basic, &up, &wide), 0);
  EXPECT_EQ(lp->rowwise->valid, 0);
  ASSERT_EQ(ZLVdualopt(handle, lp), 0);
  ASSERT_EQ(lp->rowwise->valid, 1);
  ASSERT_EQ(ZLVtightenbds(handle, lp, 1, &nonbasic, &up, &wide), 0);
  EXPECT_EQ(lp->rowwise->valid, 0);
}

TEST_F(LpBoundsTest, SingleBoundSetters) {
  miputil_setlb_lp(env, lp, 0, 2);
  miputil_setub_lp(env, lp, 0, 6);
  EXPECT_EQ(bound(0, true), 2);
  EXPECT_EQ(bound(0, false), 6);
  miputil_setlb_lp(env, lp, 1, -1e25);
  miputil_setub_lp(env, lp, 1, 1e25);
  EXPECT_EQ(bound(1, true), -1e20);
  EXPECT_EQ(bound(1, false), 1e20);
  miputil_setlb_lp(env, lp, 9, 1);  // outside the problem: ignored
  miputil_setub_lp(env, lp, -1, 1);
  EXPECT_EQ(bound(3, true), 0);
}

// Bounds as the user gives them: set exactly (they may loosen), with the
// two infinity refusals warned once each.
TEST_F(LpBoundsTest, UserBoundsSetExactly) {
  struct Case {
    int32_t j;
    char kind;
    double v, lb, ub;
    const char *warning;
  };
  const Case cases[] = {
      {2, 'L', 2, 2, 10, ""},
      {0, 'U', 4, 0, 4, ""},
      {0, 'L', -1e30, -1e20, 10, ""},
      {0, 'U', 1e25, 0, 1e20, ""},
      {1, 'B', 3, 3, 3, ""},
      {0, 'U', -1e25, 0, 10, "Warning:  -Infinity upper bound ignored.\n"},
      {0, 'L', 1e20, 0, 10, "Warning:  Infinity lower bound ignored.\n"},
      {1, 'B', 1e21, 0, 1e20, "Warning:  Infinity lower bound ignored.\n"},
      {4, 'B', 3, 0, 10, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + std::to_string(c.j) + " " + std::to_string(c.v));
    const int all[] = {0, 1, 2, 3};
    const double l0[] = {0, 0, 7, 0}, u0[] = {10, 10, 10, 10};
    ASSERT_EQ(ZLVchgbds(handle, lp, 4, all, "LLLL", l0), 0);
    ASSERT_EQ(ZLVchgbds(handle, lp, 4, all, "UUUU", u0), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    warnings.clear();
    miputil_chgbds_lp_user(env, lp, 1, &c.j, &c.kind, &c.v);
    EXPECT_EQ(warnings, c.warning);
    const int j = c.j < 4 ? c.j : 1;
    EXPECT_EQ(bound(j, true), j == c.j ? c.lb : 0);
    EXPECT_EQ(bound(j, false), j == c.j ? c.ub : 10);
  }
}

// On a solved LP: a nonbasic column whose finite bound goes infinite moves
// its status to the other bound, then to free; a fixing and its release
// keep the fixed-column counts, and the next solve starts from a valid
// state.
TEST_F(LpBoundsTest, UserBoundsKeepStatusesAndFixedCounts) {
  ASSERT_EQ(ZLVdualopt(handle, lp), 0);
  SimplexWork *w = lp->simplex;
  ASSERT_TRUE(ouris_has_simplex_work(lp));
  int j = 0;
  while (j < 4 && lp->solution->icol[j] != 0) ++j;
  ASSERT_LT(j, 4) << "a column at its lower bound";
  const char lower = 'L', upper = 'U', both = 'B';
  const double minus_inf = -1e20, plus_inf = 1e20, three = 3, zero = 0, ten = 10;
  miputil_chgbds_lp_user(env, lp, 1, &j, &lower, &minus_inf);
  EXPECT_EQ(lp->solution->icol[j], 2);
  const int64_t free0 = w->counter[1];
  miputil_chgbds_lp_user(env, lp, 1, &j, &upper, &plus_inf);
  EXPECT_EQ(lp->solution->icol[j], 3);
  EXPECT_EQ(w->counter[1], free0 + 1);

  const int64_t fixed0 = w->counter[0], nz0 = w->counter[2];
  miputil_chgbds_lp_user(env, lp, 1, &j, &both, &three);
  EXPECT_EQ(w->icol[j], 2);
  EXPECT_EQ(w->counter[0], fixed0 + 1);
  EXPECT_EQ(w->counter[1], free0);
  EXPECT_EQ(w->counter[2], nz0 - 2);
  const int32_t jj[] = {j, j};
  const char lu[] = {'L', 'U'};
  const double back[] = {zero, ten};
  miputil_chgbds_lp_user(env, lp, 2, jj, lu, back);
  EXPECT_EQ(w->icol[j], 0);
  EXPECT_EQ(w->counter[0], fixed0);
  EXPECT_EQ(w->counter[2], nz0);
  EXPECT_EQ(bound(j, true), 0);
  EXPECT_EQ(bound(j, false), 10);
  ASSERT_EQ(ZLVdualopt(handle, lp), 0);
  EXPECT_EQ(ZLVgetstat(handle, lp), 1);
}

TEST_F(MipUtilTest, ObjectiveStep) {
  struct Case {
    std::string types;
    std::vector<double> obj;
    double step;
  };
  const Case cases[] = {
      {"III", {6, 10, 14}, 2},     {"BIB", {0.5, 0.75, 0}, 0.25}, {"IIC", {3, 6, 1}, 0},
      {"IIC", {3, 6, 0}, 3},       {"III", {0, 0, 0}, 0},         {"III", {-4, 6, 0}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.types);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "g");
    load(3, c.types, {}, {}, c.obj);
    double step = -1, offset = -1;
    ASSERT_EQ(miputil_objgcd(env, lp, nullptr, &step, &offset), 0);
    EXPECT_NEAR(step, c.step, 1e-12);
    EXPECT_EQ(offset, 0);
  }
  // A lattice x_j = 2 y_j + 1 on each column: step 2 * gcd, offset by the
  // constant on that lattice.
  const double lattice[] = {2, 1, 2, 1, 2, 1};
  double step = 0, offset = 0;
  ASSERT_EQ(miputil_objgcd(env, lp, lattice, &step, &offset), 0);
  EXPECT_EQ(step, 4);
  EXPECT_EQ(offset, 2);  // constant -4 + 6 = 2, on the lattice of step 4
}

// A quadratic objective 1/2 x'Qx over integer columns has a step too.
TEST_F(MipUtilTest, ObjectiveStepOfAQuadraticObjective) {
  struct Case {
    std::string types;
    std::vector<double> obj;
    std::vector<std::array<double, 3>> q;  // i, j, Q(i, j) (both triangles)
    bool lattice;                          // x_j = 2 y_j + 1 on every column
    double step, offset;
  };
  const Case cases[] = {
      {"III", {0, 0, 0}, {{0, 0, 4}}, false, 2, 0},           // 2 x0^2
      {"III", {3, 0, 0}, {{0, 1, 3}}, false, 3, 0},           // 3 x0 + 3 x0 x1
      {"III", {1, 0, 0}, {{1, 1, 3}}, false, 0.5, 0},         // x0 + 1.5 x1^2
      {"IIC", {0, 0, 0}, {{0, 2, 1}}, false, 0, 0},           // a continuous column
      {"III", {0, 0, 0}, {{0, 1, 1}}, true, 2, 1},            // (2y0+1)(2y1+1)
      {"III", {0, 0, 0}, {{0, 0, 2}}, true, 4, 1},            // (2y0+1)^2
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.types + " " + std::to_string(c.step));
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "g");
    load(3, c.types, {}, {}, c.obj);
    for (const auto &e : c.q) ASSERT_EQ(ZLVchgqpcoef(handle, lp, int(e[0]), int(e[1]), e[2]), 0) << errors;
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    const double lattice[] = {2, 1, 2, 1, 2, 1};
    double step = -1, offset = -1;
    ASSERT_EQ(miputil_objgcd(env, lp, c.lattice ? lattice : nullptr, &step, &offset), 0);
    EXPECT_NEAR(step, c.step, 1e-12);
    EXPECT_NEAR(offset, c.offset, 1e-12);
  }
}

}  // namespace

namespace {

TEST_F(LpBoundsTest, FixedBasicColumnsArePivotedOut) {
  ASSERT_EQ(ZLVdualopt(handle, lp), 0);
  double z0 = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z0), 0);
  std::vector<int> cstat(4), rstat(2);
  ASSERT_EQ(ZLVgetbase(handle, lp, cstat.data(), rstat.data()), 0);
  int j = 0;
  while (j < 4 && cstat[size_t(j)] != 1) ++j;
  ASSERT_LT(j, 4);
  // Fix the basic column at its value: the warm solve keeps it basic.
  double v = 0;
  ASSERT_EQ(ZLVgetx(handle, lp, &v, j, j), 0);
  const char b = 'B';
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, &b, &v), 0);
  ASSERT_EQ(ZLVdualopt(handle, lp), 0);
  ASSERT_EQ(ZLVgetbase(handle, lp, cstat.data(), rstat.data()), 0);
  ASSERT_EQ(cstat[size_t(j)], 1);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  NodeLpOutcome trouble{0, -1};
  int resolved = -1;
  double z = 0;
  ASSERT_EQ(mipbb_resolve_fixedbasic(env, lp->mipdata->search, lp, nullptr, lp->mipdata, &trouble, "IIII", nullptr,
                                     &resolved, &z, nullptr),
            0);
  EXPECT_EQ(resolved, 1);
  EXPECT_NEAR(z, z0, 1e-9);
  ASSERT_EQ(ZLVgetbase(handle, lp, cstat.data(), rstat.data()), 0);
  EXPECT_NE(cstat[size_t(j)], 1);
  // Continuous columns stay: nothing to do.
  resolved = -1;
  ASSERT_EQ(mipbb_resolve_fixedbasic(env, lp->mipdata->search, lp, nullptr, lp->mipdata, &trouble, "CCCC", nullptr,
                                     &resolved, &z, nullptr),
            0);
  EXPECT_EQ(resolved, 0);
}

}  // namespace
