// The bound aggregation pass takes the links a MIP search holds; the basic
// presolve propagates general constraints.
#include <gtest/gtest.h>

#include "presolve_fixture.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/presolve/predbagg.h"
#include "zelvo/presolve/preutil.h"

using namespace presolve_test;

namespace {

class SearchLinks : public EnvFixture {};

TEST_F(SearchLinks, SearchForestIsSubstitutedIntoTheState) {
  // x0 + x1 + x2 <= 20 and x0 - x1 >= 0 over integers; x0 = 2 x1 + 1 held
  // by the search.
  Model m{{0, 0, 0}, {10, 3, 4}, {5, 1, 1}, {{1, 1, 1}, {1, -1, 0}}, "LG", {20, 0}, {}, "III"};
  ASSERT_EQ(load(env, lp, m), 0);
  // The search keeps its records on the problem itself without presolve;
  // the start-of-solve points would end it before the root.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, 2148, 0), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  ASSERT_NE(lp->mipdata, nullptr);
  ASSERT_NE(lp->mipdata->search, nullptr);
  AggForest *f = lp->mipdata->search->aggforest;
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->links, 0);
  // Without links the state copies the problem unchanged.
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, -1, 0, 0), 0);
  EXPECT_EQ(lp->presolve->col_count0[0], 2);
  preutil_free_presolve(inner(), lp);
  f->parent[0] = 1;
  f->scale[0] = 2;
  f->shift[0] = 1;
  f->links = 1;
  // Creation runs the pass: x0 leaves, its cost moves onto x1.
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, -1, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  EXPECT_EQ(ps->col_count0[0], -1);
  EXPECT_EQ(ps->obj[1], 1 + 2 * 5);
  EXPECT_EQ(ps->obj_offset, 5);
  EXPECT_EQ(ps->agg_forest->links, 0);
  // Row 1 reads (2 - 1) x1 >= -1.
  ASSERT_EQ(ps->row_count[1], 1);
  EXPECT_EQ(ps->rhs[1], -1);
  // The search keeps its own links.
  EXPECT_EQ(f->links, 1);
}

// A column of the quadratic objective is not substituted by a search link:
// the state carries Q as it is, so x0 keeps its place and its cost.
TEST_F(SearchLinks, QuadraticColumnKeepsItsPlace) {
  Model m{{0, 0, 0}, {10, 3, 4}, {5, 1, 1}, {{1, 1, 1}, {1, -1, 0}}, "LG", {20, 0}, {}, "III"};
  ASSERT_EQ(load(env, lp, m), 0);
  const double qsep[3] = {2, 0, 0};
  ASSERT_EQ(ZLVcopyqpsep(env, lp, qsep), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, 2148, 0), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  ASSERT_NE(lp->mipdata, nullptr);
  ASSERT_NE(lp->mipdata->search, nullptr);
  AggForest *&f = lp->mipdata->search->aggforest;
  if (f == nullptr) {
    ASSERT_EQ(mipdbagg_create(inner(), &f, 0, 3, 3), 0);
  }
  f->parent[0] = 1;
  f->scale[0] = 2;
  f->shift[0] = 1;
  f->links = 1;
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, -1, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  EXPECT_EQ(ps->col_count0[0], 2);
  EXPECT_EQ(ps->obj[0], 5);
  EXPECT_EQ(ps->obj[1], 1);
  EXPECT_EQ(ps->obj_offset, 0);
}

}  // namespace

namespace {

class BasicGc : public EnvFixture {};

// Propagators of general constraints take part in the basic presolve: an
// indicator whose condition cannot hold fixes its binary.
TEST_F(BasicGc, IndicatorFixesItsBinary) {
  Model m{{0, 0, 0}, {2, 2, 1}, {1, 1, 1}, {{1, 1, 0}}, "L", {4}, {}, "CCB"};
  ASSERT_EQ(load(env, lp, m), 0);
  const int ind[] = {0, 1};
  const double val[] = {1, 1};
  ASSERT_EQ(ZLVaddindconstr(env, lp, 2, 0, 2, 5.0, 'G', ind, val, nullptr), 0);
  ASSERT_NE(lp->lpdata->gconstr, nullptr);
  std::vector<double> lb(3), ub(3);
  std::vector<int> rstat(1);
  ASSERT_EQ(ZLVbasicpresolve(env, lp, lb.data(), ub.data(), rstat.data()), 0);
  EXPECT_EQ(lb[2], 0);
  EXPECT_EQ(ub[2], 0);
  EXPECT_EQ(ub[0], 2);
}

}  // namespace
