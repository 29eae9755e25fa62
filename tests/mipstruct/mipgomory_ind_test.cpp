// Extended Gomory cuts on indicator constraints: a basic linear-part
// column c that breaks its switched-on constraint yields a cut that asks
// the nonbasic columns to move in proportion to the indicator. Checked on
// hand-built root states (every cut against every point of the model with
// its indicator) and through the search on generated indicator models.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcsfrac.h"
#include "zelvo/model/load.h"

namespace {

// Columns a, b (integers in [0, 4]), c (continuous, its bounds per case)
// and the binary z; the row c - s(a + b) = 0 makes c the linear part
// s(a + b); the objective max a + b + 5 w, w = z or 1 - z, puts the LP at
// a = b = 4, c = 8 s with the indicator on.
struct Case {
  const char *name;
  double sign;  // s
  double clb, cub;
  int complemented;
  char sense;
  double rhs;
  bool cuts;
};

class IndicatorGomory : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    env = env_openzelvo(&s);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(mipcpool_newcutlist(in(), 16, 256, kCutDupNone, 0, nullptr, &list), 0);
  }
  void TearDown() override { release(); mipcpool_freecutlist(in(), &list); ZLVcloseZELVO(&env); }
  ZLVENV *in() { return env->inner != nullptr ? env->inner : env; }
  void release() {
    mipcck_context_free(in(), &ctx);
    if (lp != nullptr) {
      mipivar_free(in(), &lp->lpdata->indset);
      ZLVfreeprob(env, &lp);
    }
    if (list != nullptr) mipcpool_clearcutlist(in(), list);
  }

  void prepare(const Case &k) {
    release();
    int s = 0;
    lp = ZLVcreateprob(env, &s, "ind");
    ASSERT_NE(lp, nullptr);
    const double w = k.complemented ? -5 : 5;
    const double obj[] = {1, 1, 0, w};
    const double lb[] = {0, 0, k.clb, 0}, ub[] = {4, 4, k.cub, 1};
    ASSERT_EQ(ZLVnewcols(env, lp, 4, obj, lb, ub, nullptr, nullptr), 0);
    const int beg[] = {0};
    const int ind[] = {0, 1, 2};
    const double val[] = {-k.sign, -k.sign, 1};
    const double rhs[] = {0};
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 3, rhs, "E", beg, ind, val, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVchgobjsen(env, lp, -1), 0);
    ASSERT_EQ(ZLVlpopt(env, lp), 0);
    ASSERT_EQ(ZLVgetstat(env, lp), 1);
    IndicatorSet *set = nullptr;
    ASSERT_EQ(mipivar_create(in(), 1, &set), 0);
    ASSERT_EQ(mipivar_add(in(), set, 3, 2, k.complemented, k.sense, k.rhs, -1, nullptr), 0);
    lp->lpdata->indset = set;
    ASSERT_EQ(mipcck_context_new(in(), &ctx, nullptr, lp, nullptr, 1, 1, 1), 0);
    ASSERT_EQ(mipcck_load_types(in(), ctx, lp, "IICB"), 0);
    ASSERT_EQ(mipcck_load_bounds(in(), ctx, lb, ub), 0);
    x.assign(4, 0.0);
    ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, 3), 0);
    ASSERT_EQ(mipcck_load_points(in(), ctx, nullptr, x.data()), 0);
    ctx->model_rows = 1;
  }

  int32_t run() {
    int32_t cuts = 0, count = 0;
    int64_t nz = 0;
    std::vector<int32_t> handed(4);
    EXPECT_EQ(mipcsfrac_separate(in(), lp, lp, nullptr, nullptr, ctx, 50, 100000, nullptr, 0, list, 1, &cuts, &nz,
                                 handed.data(), &count),
              0);
    return cuts;
  }

  // Every cut of the list holds at every point of the model with its
  // indicator constraint, and is violated at the LP point.
  void check_cuts(const Case &k) {
    for (int32_t pos = 0; pos < list->count; ++pos) {
      CutRecord *r = nullptr;
      if (mipcpool_getcut(list, pos, &r) != 0 || r == nullptr) continue;
      auto act = [&](const double *p) {
        double v = 0;
        for (int32_t e = 0; e < r->nnz; ++e) v += r->values[e] * p[r->indices[e]];
        return v;
      };
      EXPECT_GT(act(x.data()), r->rhs + 1e-6) << k.name << ": cut " << pos << " is not violated";
      for (int a = 0; a <= 4; ++a)
        for (int b = 0; b <= 4; ++b)
          for (int z = 0; z <= 1; ++z) {
            const double c = k.sign * (a + b);
            if (c < k.clb || c > k.cub) continue;
            const bool on = k.complemented ? z == 0 : z == 1;
            if (on && ((k.sense != 'G' && c > k.rhs + 1e-9) || (k.sense != 'L' && c < k.rhs - 1e-9))) continue;
            const double p[] = {double(a), double(b), c, double(z)};
            EXPECT_LE(act(p), r->rhs + 1e-6) << k.name << ": cut " << pos << " cuts off a=" << a << " b=" << b
                                              << " z=" << z;
          }
    }
  }

  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  SeparationContext *ctx = nullptr;
  CutList *list = nullptr;
  std::vector<double> x;
};

TEST_F(IndicatorGomory, CutsHoldAndFollowTheCandidateRules) {
  const Case cases[] = {
      {"on at 1, c <= 3", 1, 0, 1e7, 0, 'L', 3, true},
      {"on at 0, c <= 3", 1, 0, 1e7, 1, 'L', 3, true},
      {"on at 1, c >= -3", -1, -1e7, 0, 0, 'G', -3, true},
      {"equality c = 3", 1, 0, 1e7, 0, 'E', 3, true},
      // The linear part's bound must lie beyond 1e6 in the violated
      // direction.
      {"c below 1e6", 1, 0, 1e5, 0, 'L', 3, false},
      {"'G' with c above -1e6", -1, -1e5, 0, 0, 'G', -3, false},
      // A violation below 0.001 is no candidate; one above it is.
      {"violation 0.0005", 1, 0, 1e7, 0, 'L', 7.9995, false},
      {"violation 0.002", 1, 0, 1e7, 0, 'L', 7.998, true},
      // The constraint is satisfied: nothing to repair.
      {"satisfied", 1, 0, 1e7, 0, 'L', 9, false},
  };
  for (const Case &k : cases) {
    prepare(k);
    const int32_t cuts = run();
    EXPECT_EQ(cuts > 0, k.cuts) << k.name;
    check_cuts(k);
  }
}

TEST_F(IndicatorGomory, GomorySettingOffOrNoIndicatorsGiveNone) {
  const Case k = {"on at 1", 1, 0, 1e7, 0, 'L', 3, true};
  prepare(k);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, -1), 0);
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, 0), 0);
  // A skipped constraint is no candidate.
  lp->lpdata->indset->state[0] = MIPIVAR_REMOVED;
  EXPECT_EQ(run(), 0);
  lp->lpdata->indset->state[0] = MIPIVAR_ACTIVE1;
  // Without the problem's indicator set the pass has nothing to read.
  int32_t cuts = -1, count = 0;
  int64_t nz = 0;
  ASSERT_EQ(mipcsfrac_separate(in(), nullptr, lp, nullptr, nullptr, ctx, 50, 100000, nullptr, 0, list, 1, &cuts, &nz,
                               nullptr, &count),
            0);
  EXPECT_EQ(cuts, 0);
  EXPECT_GT(run(), 0);
}

}  // namespace
