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


// An environment with the free-column model, its iterate and work record.
struct IterFixture {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  BarrierModel *model = nullptr;
  IterFixture() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    zlvparams_set_int(env, ZLV_PARAM_BARDISPLAY, 0);
    lp = ZLVcreateprob(env, &st, "free");
    load_free_model(env, lp);
    model = barinit_model_new(env, lp, &st);
    if (model != nullptr && barinit_iterate_new(env, model) == 0) barinit_work_new(env, model, 0);
  }
  ~IterFixture() {
    barinit_model_free(env, &model);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  bool ready() const { return model != nullptr && model->work != nullptr; }
};

// Feasibility marks: a small relative infeasibility or small residual
// measures on both primal sides give status 2 and set the sticky flag; the
// flag stays once set.
TEST(BarMeasures, FeasibilityMarksAndStickyFlags) {
  IterFixture f;
  ASSERT_TRUE(f.ready());
  BarrierIterate *it = f.model->iterate;
  BarrierWork *w = f.model->work;
  it->tau = 1.0;
  struct Case {
    double pinf, uinf, normx, res1, res2;
    double dinf, dref, dinfmax;
    int pstat, dstat;
  };
  const Case cases[] = {
      {5e-9, 0.0, 0.0, 1.0, 1.0, 5e-9, 0.0, 1.0, 2, 2},       // rp, rd below 1e-8
      {1e-3, 1e-3, 1.0, 1e-7, 1e-7, 1e-3, 1.0, 1e-7, 2, 2},   // residual measures small
      {1e-3, 0.0, 0.0, 1e-7, 1e-5, 1e-3, 0.0, 1e-5, 1, 1},    // one residual too large
      {1e-8, 1e-8, 1.0, 1.0, 1.0, 2e-8, 1.0, 1.0, 1, 1},      // rp, rd exactly 1e-8
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pinf);
    w->primreached = w->dualreached = 0;
    it->priminf = c.pinf;
    it->upperinf = c.uinf;
    it->pref = c.normx;
    it->primres1 = c.res1;
    it->primres2 = c.res2;
    it->dualinf = c.dinf;
    it->dref1 = c.dref;
    it->dref2 = 0.0;
    it->dualres = c.dinfmax;
    bariter_measures(f.env, f.model, 3);
    EXPECT_EQ(it->primstat, c.pstat);
    EXPECT_EQ(it->dualstat, c.dstat);
    EXPECT_EQ(w->primreached, c.pstat == 2 ? 1 : 0);
    EXPECT_EQ(w->dualreached, c.dstat == 2 ? 1 : 0);
    EXPECT_EQ(it->iternum, 3);
  }
  // After a feasible call the flags survive an infeasible one.
  w->primreached = w->dualreached = 1;
  bariter_measures(f.env, f.model, 4);
  EXPECT_EQ(it->primstat, 1);
  EXPECT_EQ(w->primreached, 1);
  EXPECT_EQ(w->dualreached, 1);
}

// Progress: both relative infeasibilities fell by a factor 1.5, or one fell
// while the other was already below 1e-8.
TEST(BarMeasures, ProgressAgainstThePreviousCall) {
  IterFixture f;
  ASSERT_TRUE(f.ready());
  BarrierIterate *it = f.model->iterate;
  it->tau = 1.0;
  it->pref = it->dref1 = it->dref2 = it->upperinf = 0.0;
  it->primres1 = it->primres2 = it->dualres = 1.0;
  struct Case {
    double prevp, prevd, rp, rd;
    int progress;
  };
  const Case cases[] = {
      {1.0, 1.0, 0.5, 0.5, 1},   {1.0, 5e-9, 0.5, 5e-9, 1}, {5e-9, 1.0, 5e-9, 0.5, 1},
      {1.0, 1.0, 0.5, 0.9, 0},   {1.0, 1.0, 0.9, 0.5, 0},   {5e-9, 5e-9, 5e-9, 5e-9, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.prevp << " " << c.prevd << " " << c.rp << " " << c.rd);
    it->prevrelprim = c.prevp;
    it->prevreldual = c.prevd;
    it->priminf = c.rp;
    it->dualinf = c.rd;
    bariter_measures(f.env, f.model, 1);
    EXPECT_EQ(it->progress, c.progress);
    EXPECT_EQ(it->prevrelprim, c.rp);
    EXPECT_EQ(it->prevreldual, c.rd);
  }
}

// The best slot: an empty slot takes the iterate; a slot with an equal or
// lower merit, or holding the same iteration, is kept; a lower merit of a
// later iteration replaces it.
TEST(BarBestIterate, KeepsTheLowestMerit) {
  IterFixture f;
  ASSERT_TRUE(f.ready());
  BarrierIterate *it = f.model->iterate;
  BarrierWork *w = f.model->work;
  w->wref1 = w->wref2 = w->wref3 = w->wref4 = 1.0;
  it->tau = 1.0;
  it->kappa = 0.0;
  it->gap = it->dualinf = it->priminf = it->upperinf = 0.0;
  IterateSlot *best = &w->best;
  ASSERT_EQ(best->iterate->iternum, -1);
  struct Case {
    double compl_;
    int64_t iter;
    int64_t kept_iter;
    double merit;
  };
  const Case steps[] = {
      {4.0, 2, 2, 4.0},  // empty slot
      {4.0, 3, 2, 4.0},  // equal merit
      {5.0, 3, 2, 4.0},  // higher merit
      {1.0, 2, 2, 4.0},  // lower merit, same iteration
      {1.0, 5, 5, 1.0},  // lower merit
  };
  for (const Case &c : steps) {
    SCOPED_TRACE(c.iter);
    it->compl_ = c.compl_;
    it->x[0] = double(c.iter);
    bariter_check_residuals(f.env, f.model, c.iter);
    EXPECT_EQ(best->iterate->iternum, c.kept_iter);
    EXPECT_EQ(best->measure, c.merit);
    EXPECT_EQ(best->iterate->x[0], double(c.kept_iter));
  }
}

// Save and restore: vectors, scalars and measures come back, tausave is the
// tau at saving, and the reference norms come back with the point.
TEST(BarBestIterate, SaveAndRestoreRoundTrip) {
  IterFixture f;
  ASSERT_TRUE(f.ready());
  BarrierIterate *it = f.model->iterate;
  BarrierWork *w = f.model->work;
  w->wref1 = w->wref2 = w->wref3 = w->wref4 = 1.0;
  DetClock *clk = barinit_clock(f.env);
  const int n = 5, N = 9;
  for (int k = 0; k < N; ++k) {
    it->x[k] = 1.0 + k;
    it->z[k] = 2.0 + k;
  }
  for (int i = 0; i < 4; ++i) it->y[i] = -1.0 - i;
  for (int j = 0; j < n; ++j) {
    it->t[j] = 0.5 * j;
    it->w[j] = 0.25 * j;
  }
  it->tau = 2.0;
  it->tausave = 7.0;
  it->kappa = 0.5;
  it->priminf = 0.1, it->upperinf = 0.2, it->dualinf = 0.3;
  it->primres1 = 0.4, it->primres2 = 0.5, it->dualres = 0.6;
  it->prevrelprim = 0.7, it->prevreldual = 0.8;
  it->primobj = 9.0, it->dualobj = 8.0, it->gap = 1.0, it->compl_ = 3.0;
  it->pref = 11.0, it->dref1 = 12.0, it->dref2 = 13.0;
  bariter_save_iterate(f.model, &w->spare, 6, clk);
  EXPECT_EQ(w->spare.iterate->tausave, 2.0);
  EXPECT_EQ(w->spare.measure, bariter_merit(f.model));
  const BarrierIterate saved = *it;
  std::vector<double> x(it->x, it->x + N), y(it->y, it->y + 4), z(it->z, it->z + N),
      t(it->t, it->t + n), s(it->w, it->w + n);
  for (int k = 0; k < N; ++k) it->x[k] = it->z[k] = -5.0;
  for (int i = 0; i < 4; ++i) it->y[i] = -5.0;
  for (int j = 0; j < n; ++j) it->t[j] = it->w[j] = -5.0;
  it->tau = it->kappa = it->priminf = it->upperinf = it->dualinf = it->primres1 = it->primres2 =
      it->dualres = it->prevrelprim = it->prevreldual = it->primobj = it->dualobj = it->gap =
          it->compl_ = it->pref = it->dref1 = it->dref2 = -5.0;
  it->iternum = 40;
  bariter_copy_iterate(f.model, &w->spare, clk);
  EXPECT_EQ(std::vector<double>(it->x, it->x + N), x);
  EXPECT_EQ(std::vector<double>(it->y, it->y + 4), y);
  EXPECT_EQ(std::vector<double>(it->z, it->z + N), z);
  EXPECT_EQ(std::vector<double>(it->t, it->t + n), t);
  EXPECT_EQ(std::vector<double>(it->w, it->w + n), s);
  EXPECT_EQ(it->tausave, 2.0);
  EXPECT_EQ(it->iternum, 6);
  const double BarrierIterate::*fields[] = {
      &BarrierIterate::tau,          &BarrierIterate::kappa,        &BarrierIterate::priminf,
      &BarrierIterate::upperinf,     &BarrierIterate::dualinf,      &BarrierIterate::primres1,
      &BarrierIterate::primres2,     &BarrierIterate::dualres,      &BarrierIterate::prevrelprim,
      &BarrierIterate::prevreldual,  &BarrierIterate::primobj,      &BarrierIterate::dualobj,
      &BarrierIterate::gap,          &BarrierIterate::compl_,       &BarrierIterate::pref,
      &BarrierIterate::dref1,        &BarrierIterate::dref2};
  for (const double BarrierIterate::*fld : fields) EXPECT_EQ(it->*fld, saved.*fld);
}

// The move onto bounds: column b (cost -1, bounds [1, 5]) sits eps above its
// lower bound; moving it down raises the cost by eps and is made only when
// eps is below 1e-10 (|primobj| + 1). Its move to the upper bound would
// break the equality row and is refused; the other columns stay out of the
// way (u at its bound, p held off by a row residual).
TEST(BarSnap, CostRiseDecidesTheMove) {
  struct Case {
    double P, eps;
    bool moved;
  };
  const Case cases[] = {{0.0, 0.5e-10, true}, {0.0, 1.5e-10, false}, {0.0, 1e-3, false},
                        {-3.0, 3e-10, true},  {-3.0, 5e-10, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.P << " " << c.eps);
    IterFixture f;
    ASSERT_TRUE(f.ready());
    BarrierIterate *it = f.model->iterate;
    double *r = barwork_rp(f.model->work);
    const double x[9] = {0.5, -0.25, 1.0 + c.eps, 3.0, 0.75, 0.3, 0.0, 0.0, 0.6};
    for (int k = 0; k < 9; ++k) it->x[k] = x[k];
    const double r0[4] = {0.0, 0.0, 0.0, 1.0};
    for (int i = 0; i < 4; ++i) r[i] = r0[i];
    it->primobj = c.P;
    bariter_snap_to_bounds(f.env, f.model);
    EXPECT_EQ(it->x[2], c.moved ? 1.0 : 1.0 + c.eps);
    EXPECT_EQ(it->x[4], 0.75);
    EXPECT_EQ(it->x[3], 3.0);
    // The equality row takes the move of b as residual.
    EXPECT_NEAR(r[2], c.moved ? c.eps : 0.0, 1e-16);
    EXPECT_EQ(r[3], 1.0);
  }
}

}  // namespace
