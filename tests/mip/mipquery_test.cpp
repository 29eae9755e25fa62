// Search queries of a MIP: values before any optimisation, the user's sign
// of objective-like values, the combined cut counters and the problem-type
// check of the open-node count.
#include "miptest.h"

#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/mipsoln.h"

namespace {

class MipQueryTest : public MipTest {};

// A maximisation MIP that was never optimised: the best bound is the
// user's side of -1e75, the counts are 0 and the queries needing a search
// say there is none.
TEST_F(MipQueryTest, NeverOptimisedMaximisation) {
  four_binary_knapsack(handle, lp);
  double v = 0;
  ASSERT_EQ(mipquery_getbestobjval(env, lp, &v), 0);
  EXPECT_EQ(v, 1e75);
  EXPECT_EQ(mipquery_getnodecnt(env, lp), 0);
  int st = 0;
  EXPECT_EQ(mipquery_getmipitcnt(env, lp, &st), 0);
  EXPECT_EQ(st, 1217);
  EXPECT_EQ(mipquery_getnodeleftcnt(env, lp, &st), 0);
  EXPECT_EQ(st, 1217);
  EXPECT_EQ(mipquery_getmiprelgap(env, lp, &v), 1217);
  EXPECT_EQ(mipquery_getcutoff(env, lp, &v), 1217);
  char t = '?';
  EXPECT_EQ(mipquery_getctype(env, lp, &t, 2, 1), 0);
  EXPECT_EQ(t, '?');
}

// The open-node count is a MIP query: a continuous problem is refused as
// such rather than reported as having no search.
TEST_F(MipQueryTest, OpenNodeCountOfAContinuousProblem) {
  load(2);
  int st = 0;
  EXPECT_EQ(mipquery_getnodeleftcnt(env, lp, &st), 0);
  EXPECT_EQ(st, 3003);
  EXPECT_EQ(ZLVgetnodeleftcnt(handle, lp), 0);
  EXPECT_NE(errors.find("3003"), std::string::npos) << errors;
}

// After the search: bound and cutoff carry the user's sign, and the cover
// and user-cut counts include their companion counters.
TEST_F(MipQueryTest, SolvedMaximisationAndCombinedCutCounts) {
  four_binary_knapsack(handle, lp);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  double v = 0;
  ASSERT_EQ(mipquery_getbestobjval(env, lp, &v), 0);
  EXPECT_NEAR(v, 23, 1e-6);
  ASSERT_EQ(mipquery_getcutoff(env, lp, &v), 0);
  EXPECT_NEAR(v, 23, 1e-6);
  ASSERT_EQ(mipquery_getmiprelgap(env, lp, &v), 0);
  EXPECT_NEAR(v, 0, 1e-9);

  ASSERT_NE(lp->mipdata, nullptr);
  ASSERT_NE(lp->mipdata->search, nullptr);
  int32_t *c = lp->mipdata->search->stats.cut_counts;
  for (int k = 0; k < 30; ++k) c[k] = 0;
  c[0] = 1, c[24] = 2, c[25] = 4, c[15] = 8, c[26] = 16, c[27] = 32, c[3] = 64;
  const struct {
    int type, expect;
  } cases[] = {{0, 7}, {15, 56}, {3, 64}, {24, 2}};
  for (const auto &k : cases) {
    int out = -1;
    ASSERT_EQ(mipquery_getnumcuts(env, lp, k.type, &out), 0);
    EXPECT_EQ(out, k.expect) << "type " << k.type;
  }
}

}  // namespace
