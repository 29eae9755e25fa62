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
  void load(double rhs0, double rhs1) { load_box("LG", rhs0, rhs1, {0, 0, 0}, {10, 10, 100}, true); }
  // q00: the problem's own objective term q00 x0^2 / 2 (none for 0).
  // The same columns and rows (of the senses given) in the box lb/ub;
  // with square, x0 is the
  // record's concave square (image y), else the record holds only the
  // product x0 x1 (coefficient +1 in the objective, no square column).
  void load_box(const char *senses, double rhs0, double rhs1, std::vector<double> lbv, std::vector<double> ubv,
                bool square, double q00 = 0) {
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "tighten");
    ASSERT_NE(lp, nullptr);
    const double obj[3] = {0, 0, -1}, rhs[2] = {rhs0, rhs1};
    const double *lb = lbv.data(), *ub = ubv.data();
    const char sense[2] = {senses[0], senses[1]};
    const int beg[3] = {0, 2, 4}, cnt[3] = {2, 2, 0}, ind[4] = {0, 1, 0, 1};
    const double val[4] = {1, 1, 1, -2};
    ASSERT_EQ(ZLVcopylp(handle, lp, 3, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    ASSERT_EQ(ZLVcopyctype(handle, lp, "CIC"), 0);
    if (q00 != 0) {
      const int qb[3] = {0, 1, 1}, qc[3] = {1, 0, 0}, qi[1] = {0};
      const double qv[1] = {q00};
      ASSERT_EQ(ZLVcopyquad(handle, lp, qb, qc, qi, qv), 0);
    }
    ASSERT_EQ(mipqload_new(env, lp), 0);
    LinearisationRecord *r = lp->linearisation;
    Allocator *a = env->allocator;
    r->ncols = 2;
    r->nproducts = 1;
    // The product's entry on both its columns.
    r->nq = square ? 1 : 2;
    r->nsq = square ? 1 : 0;
    r->qbeg = static_cast<int64_t *>(zlvsys_calloc(a, 3, sizeof(int64_t)));
    r->qcnt = static_cast<int32_t *>(zlvsys_calloc(a, 2, sizeof(int32_t)));
    r->qrows = static_cast<int32_t *>(zlvsys_calloc(a, 2, sizeof(int32_t)));
    r->prodimages = static_cast<int32_t *>(zlvsys_calloc(a, 2, sizeof(int32_t)));
    r->qvals = static_cast<double *>(zlvsys_calloc(a, 2, sizeof(double)));
    r->sqcols = static_cast<int32_t *>(zlvsys_calloc(a, 1, sizeof(int32_t)));
    r->sqimages = static_cast<int32_t *>(zlvsys_calloc(a, 1, sizeof(int32_t)));
    r->qbeg[1] = r->qbeg[2] = 1;
    r->qcnt[0] = 1;
    r->prodimages[0] = 2;
    r->qvals[0] = square ? -1 : 1;
    r->qrows[0] = square ? 0 : 1;
    if (!square) {
      r->qbeg[2] = 2;
      r->qcnt[1] = 1;
      r->prodimages[1] = 2;
      r->qvals[1] = 1;
      r->qrows[1] = 0;
    }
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

// Bound propagation before the extremes knows the integer columns:
// x0 - 2 x1 >= 9 leaves x1 <= 0.5, so the integer x1 is 0 and
// x0 + x1 >= 9.6 makes x0 at least 9.6. Over the continuous rows alone the
// least x0 is 9.4 (at x1 = 0.2).
TEST_F(QloadTighten, PropagationRoundsIntegerColumns) {
  load_box("GG", 9.6, 9, {0, 0, 0}, {10, 10, 100}, true);
  int verdict = -1;
  ASSERT_EQ(mipqload_tighten_bounds(env, lp, s, &verdict, "CIC"), 0);
  EXPECT_EQ(verdict, 0);
  EXPECT_EQ(s->gub[1], 0);
  EXPECT_NEAR(s->glb[0], 9.6, 1e-9);
  EXPECT_NEAR(s->gub[0], 10, 1e-9);
  // Without column types the rows are continuous.
  ZLVfreeprob(handle, &lp);
  load_box("GG", 9.6, 9, {0, 0, 0}, {10, 10, 100}, true);
  ASSERT_EQ(mipqload_tighten_bounds(env, lp, s, &verdict, nullptr), 0);
  EXPECT_EQ(verdict, 0);
  EXPECT_NEAR(s->glb[0], 9.4, 1e-9);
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

// An unbounded relaxation: the reference problem's curvature along the
// ray tells an unbounded problem (118, concave along it) from one whose
// constructed relaxation is unbounded (133).
TEST_F(QloadTighten, UnboundedRelaxationByCurvature) {
  struct Case {
    const char *name;
    double q00;  // the problem's own objective curvature in x0 (0: none)
    int want;
  };
  const Case cases[] = {{"no curvature", 0, 133}, {"concave", -2, 118}, {"convex", 2, 133}};
  for (const Case &c : cases) {
    // x0 free below, the rows x0 + x1 <= 3.5 and x0 - 2 x1 <= 100 leave
    // it unbounded in the minimising direction.
    load_box("LL", 3.5, 100, {-1e20, 0, 0}, {10, 10, 1e20}, true, c.q00);
    int verdict = -1;
    ASSERT_EQ(mipqload_tighten_bounds(env, lp, s, &verdict, "CIC"), 0) << c.name;
    EXPECT_EQ(verdict, c.want) << c.name;
    ZLVfreeprob(handle, &lp);
  }
}

// A product x0 x1 (minimised, coefficient +1) with x1 unbounded above and
// x0 able to go negative falls without limit: 133 once the factor's
// maximisation met a ray of nonnegative curvature; with x0 >= 0 it does not.
TEST_F(QloadTighten, ProductFallingWithoutLimit) {
  for (double lb0 : {-5.0, 0.0}) {
    // x0 + x1 >= -100 and x0 - 2 x1 <= 100 leave x1 unbounded above.
    load_box("GL", -100, 100, {lb0, 0, 0}, {10, 1e20, 1e20}, false);
    int verdict = -1;
    ASSERT_EQ(mipqload_tighten_bounds(env, lp, s, &verdict, nullptr), 0) << lb0;
    EXPECT_EQ(verdict, lb0 < 0 ? 133 : 0) << lb0;
    ZLVfreeprob(handle, &lp);
  }
}

}  // namespace
