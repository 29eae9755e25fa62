// Bound tightening of the factors of linearised concave squares: the
// relaxation's extremes become the search state's global bounds, the
// square column follows, integer bounds round inward, and an infeasible
// relaxation is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipext/mipqload.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class QloadTighten : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    handle = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    env = api_inner_env(handle);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  // Columns x0 (continuous, [0, 10]), x1 (integer, [0, 10]), y = x0^2
  // ([0, 100]); rows x0 + x1 <= rhs0 and x0 - 2 x1 >= rhs1 (sense G).
  void load(double rhs0, double rhs1) {
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "tighten");
    ASSERT_NE(lp, nullptr);
    const double obj[3] = {0, 0, -1}, lb[3] = {0, 0, 0}, ub[3] = {10, 10, 100}, rhs[2] = {rhs0, rhs1};
    const char sense[2] = {'L', 'G'};
    const int beg[3] = {0, 2, 4}, cnt[3] = {2, 2, 0}, ind[4] = {0, 1, 0, 1};
    const double val[4] = {1, 1, 1, -2};
    ASSERT_EQ(ZLVcopylp(handle, lp, 3, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    ASSERT_EQ(ZLVcopyctype(handle, lp, "CIC"), 0);
    ASSERT_EQ(mipqload_new(env, lp), 0);
    LinearisationRecord *r = lp->linearisation;
    Allocator *a = env->allocator;
    r->ncols = 2;
    r->nproducts = 1;
    r->nq = 1;
    r->nsq = 1;
    r->qbeg = static_cast<int64_t *>(zlvsys_calloc(a, 3, sizeof(int64_t)));
    r->qcnt = static_cast<int32_t *>(zlvsys_calloc(a, 2, sizeof(int32_t)));
    r->qrows = static_cast<int32_t *>(zlvsys_calloc(a, 1, sizeof(int32_t)));
    r->prodimages = static_cast<int32_t *>(zlvsys_calloc(a, 1, sizeof(int32_t)));
    r->qvals = static_cast<double *>(zlvsys_calloc(a, 1, sizeof(double)));
    r->sqcols = static_cast<int32_t *>(zlvsys_calloc(a, 1, sizeof(int32_t)));
    r->sqimages = static_cast<int32_t *>(zlvsys_calloc(a, 1, sizeof(int32_t)));
    r->qbeg[1] = r->qbeg[2] = 1;
    r->qcnt[0] = 1;
    r->prodimages[0] = 2;
    r->qvals[0] = -1;
    r->sqimages[0] = 2;
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    s = lp->mipdata->search;
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(mipsoln_preparesearch(env, lp, s), 0);
    ASSERT_NE(s->glb, nullptr);
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  MipSearchState *s = nullptr;
};

TEST_F(QloadTighten, RelaxationExtremesBecomeGlobalBounds) {
  // x0 + x1 <= 3.5 and x0 >= 2 x1 + 1: x0 in [1, 3.5], x1 in [0, 1.25].
  load(3.5, 1);
  int verdict = -1;
  ASSERT_EQ(mipqload_tighten_bounds(env, lp, s, &verdict, "CIC"), 0);
  EXPECT_EQ(verdict, 0);
  EXPECT_NEAR(s->glb[0], 1, 1e-9);
  EXPECT_NEAR(s->gub[0], 3.5, 1e-9);
  EXPECT_NEAR(s->gub[2], 12.25, 1e-9);
  // The integer's bound rounds inward.
  EXPECT_EQ(s->gub[1], 1);
  EXPECT_EQ(s->glb[1], 0);
  // The problem itself is left as it was.
  double ub = 0;
  ASSERT_EQ(ZLVgetub(handle, lp, &ub, 0, 0), 0);
  EXPECT_EQ(ub, 10);
}

TEST_F(QloadTighten, InfeasibleRelaxation) {
  // x0 + x1 <= 1 and x0 - 2 x1 >= 5 have no point in the box.
  load(1, 5);
  int verdict = -1;
  ASSERT_EQ(mipqload_tighten_bounds(env, lp, s, &verdict, "CIC"), 0);
  EXPECT_EQ(verdict, 103);
}

TEST_F(QloadTighten, FixedSquareIsLeftAlone) {
  load(3.5, 1);
  s->glb[0] = s->gub[0] = 2;
  int verdict = -1;
  ASSERT_EQ(mipqload_tighten_bounds(env, lp, s, &verdict, nullptr), 0);
  EXPECT_EQ(verdict, 0);
  EXPECT_EQ(s->glb[0], 2);
  EXPECT_EQ(s->gub[0], 2);
  EXPECT_NEAR(s->gub[2], 4, 1e-9);
}

}  // namespace
