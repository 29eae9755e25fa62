// Complementarity of the barrier iterate on a model with free columns and a
// nonzero lower bound: the pairs are the finite lower bounds (shifted by
// the bound), the inequality slacks and the finite upper bounds; a column
// without a finite lower bound has no lower dual, so its z never enters,
// whatever it holds. The measure and the trial complementarity at zero
// steps agree; a barrier run on such a model ends at the simplex optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kkt_check.h"
#include "zelvo.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/bariter.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Columns: f and g free, b in [1, 5], u in (-inf, 3], p >= 0. Rows:
// f - b + p >= -2, g - u >= -1, f + g + b + u + p = 6, f - g <= 2.
void load_free_model(ZLVENV *env, ZLVLP *lp) {
  const double obj[5] = {1, 1, -1, -2, 1};
  const double lb[5] = {-1e20, -1e20, 1, -1e20, 0}, ub[5] = {1e20, 1e20, 5, 3, 1e20};
  const double rhs[4] = {-2, -1, 6, 2};
  const char sense[4] = {'G', 'G', 'E', 'L'};
  // Column-wise: f in rows 0, 2, 3; g in 1, 2, 3; b in 0, 2; u in 1, 2; p in 0, 2.
  const int beg[5] = {0, 3, 6, 8, 10}, cnt[5] = {3, 3, 2, 2, 2};
  const int ind[12] = {0, 2, 3, 1, 2, 3, 0, 2, 1, 2, 0, 2};
  const double val[12] = {1, 1, 1, 1, 1, -1, -1, 1, -1, 1, 1, 1};
  ASSERT_EQ(ZLVcopylp(env, lp, 5, 4, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
}

TEST(BarComplementarity, FreeColumnsCarryNoPair) {
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  zlvparams_set_int(env, ZLV_PARAM_BARDISPLAY, 0);
  ZLVLP *lp = ZLVcreateprob(env, &st, "free");
  ASSERT_NE(lp, nullptr);
  load_free_model(env, lp);
  BarrierModel *model = barinit_model_new(env, lp, &st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(barinit_iterate_new(env, model), 0);
  ASSERT_EQ(barinit_work_new(env, model, 0), 0);
  const BarrierProblem *bp = model->problem;
  ASSERT_EQ(bp->ncols, 5);
  ASSERT_EQ(bp->rows, 4);
  EXPECT_EQ(bp->boundflags, 3);  // finite upper bounds, nonzero lower bounds
  EXPECT_EQ(bp->nfree, 2);
  ASSERT_EQ(std::vector<double>(bp->lb, bp->lb + 5), (std::vector<double>{-1e20, -1e20, 1, -1e20, 0}));
  BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  const int n = 5, N = 9;
  // x and z over columns and row slacks; t and w the upper slacks and duals.
  const double x[N] = {0.5, -0.25, 2.0, 1.5, 0.75, 0.3, 0.0, 0.0, 0.6};
  const double z[N] = {7.0, 9.0, 0.5, 0.0, 0.25, 2.0, 0.0, 0.0, 1.5};
  const double t[n] = {0, 0, 3.0, 1.5, 0}, s[n] = {0, 0, 0.2, 0.4, 0};
  for (int k = 0; k < N; ++k) {
    it->x[k] = x[k];
    it->z[k] = z[k];
  }
  for (int j = 0; j < n; ++j) {
    it->t[j] = t[j];
    it->w[j] = s[j];
  }
  it->tau = 1.0;
  // (2 - 1) 0.5 + 0.75 0.25 + slacks 0.3 2 + 0.6 1.5 + uppers 3 0.2 + 1.5 0.4;
  // the free columns' 7 and 9 are no pairs.
  const double expect = 0.5 + 0.1875 + 0.6 + 0.9 + 0.6 + 0.6;
  bariter_measures(env, model, 0);
  EXPECT_NEAR(it->compl_, expect, 1e-14);
  DetClock *clk = barinit_clock(env);
  EXPECT_NEAR(bariter_trial_complementarity(model, clk, 0.0, 0.0), expect, 1e-14);
  // Along a direction: every pair moves, the free columns still do not count.
  double *dx = w->vec[kVecDx], *dz = w->vec[kVecDz];
  double *ru = w->colvec[kColRu], *ds = w->colvec[kColDs];
  for (int k = 0; k < N; ++k) {
    dx[k] = 0.1 * (k + 1);
    dz[k] = -0.05 * (k + 1);
  }
  for (int j = 0; j < n; ++j) {
    ru[j] = 0.0;
    ds[j] = 0.01 * (j + 1);
  }
  w->dtau = 0.0;
  const double a = 0.5, b = 0.25;
  double moved = 0.0;
  for (int j : {2, 4})
    moved += (x[j] - bp->lb[j] + a * dx[j]) * (z[j] + b * dz[j]);
  for (int k = n; k < N; ++k) moved += (x[k] + a * dx[k]) * (z[k] + b * dz[k]);
  for (int j : {2, 3}) moved += (t[j] - a * dx[j]) * (s[j] + b * ds[j]);
  EXPECT_NEAR(bariter_trial_complementarity(model, clk, a, b), moved, 1e-13);
  barinit_model_free(env, &model);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

TEST(BarComplementarity, ModelWithFreeColumnsReachesTheSimplexOptimum) {
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVLP *lp = ZLVcreateprob(env, &st, "free");
  ASSERT_NE(lp, nullptr);
  load_free_model(env, lp);
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  double ref = NAN;
  ASSERT_EQ(ZLVgetobjval(env, lp, &ref), 0);
  const zelvo_test::KktModel k = zelvo_test::kkt_model(env, lp);
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
    ZLVsetintparam(env, ZLVPARAM_Preprocessing_Presolve, 0);
    ZLVsetintparam(env, ZLVPARAM_Barrier_Crossover, -1);
    ASSERT_EQ(ZLVbaropt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    double obj = NAN;
    ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    EXPECT_NEAR(obj, ref, 1e-6 * (1.0 + std::fabs(ref)));
    std::vector<double> x(5), pi(4), dj(5);
    ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, 4), 0);
    ASSERT_EQ(ZLVgetpi(env, lp, pi.data(), 0, 3), 0);
    ASSERT_EQ(ZLVgetdj(env, lp, dj.data(), 0, 4), 0);
    EXPECT_LE(zelvo_test::kkt_check(k, x, pi, dj).worst(), 1e-6);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
