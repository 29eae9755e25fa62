// Barrier model and factor records: statistics of the problem view, the
// parallel-mode lines, algorithm choice, work sizes, a refresh that meets
// more free columns, a reallocating refresh of the cone lists, the
// problem's ownership of its model, and allocation failures through set-up,
// analysis and factorisation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cholfix.h"
#include "support/failalloc.h"
#include "zelvo/barrier/barinit_link.h"
#include "zelvo/barrier/barorder.h"
#include "zelvo/barrier/barsymbo.h"
#include "zelvo/barrier/edfsolve.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"

using namespace zelvo_test;

namespace {

struct Capture {
  std::string text;
  static void fn(void *h, const char *t) { static_cast<Capture *>(h)->text += t; }
};

TEST(BarInit, ProblemStatistics) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  CholSystem s;
  ASSERT_EQ(s.load_columns(3, {{}, {{0, 1.0}, {2, 1.0}}, {{1, nan}}, {{0, 2.0}}}, false), 0);
  BarrierProblem *bp = s.bp();
  EXPECT_EQ(bp->unitcol[0], 1);  // no entries
  EXPECT_EQ(bp->unitcol[1], 1);
  EXPECT_EQ(bp->unitcol[2], 0);  // NaN
  EXPECT_EQ(bp->unitcol[3], 0);
  EXPECT_EQ(bp->nnz, 4);
  EXPECT_EQ(bp->nfree, 0);
  // A NaN lower bound counts as nonzero; free columns are listed in order.
  bp->lb[0] = nan;
  bp->lb[2] = -1e20;
  bp->ub[2] = 1e20;
  bp->lb[3] = -1e30;
  bp->ub[3] = 1e30;
  bp->ub[1] = 5;
  ASSERT_EQ(barinit_setthreads(s.env, s.lp, bp, 0), 0);
  EXPECT_EQ(bp->nlbnonzero, 3);
  EXPECT_EQ(bp->nubfinite, 1);
  EXPECT_EQ(bp->boundflags, 3);
  ASSERT_EQ(bp->nfree, 2);  // more than at creation: the list grows
  EXPECT_EQ(bp->freecols[0], 2);
  EXPECT_EQ(bp->freecols[1], 3);
}

// An empty costless free column of the caller's is a free column like any
// other; only the columns a run holds at their value (given as a list) are
// kept out of the list, on creation and on refresh alike.
TEST(BarInit, HeldColumnsAloneStayOutOfTheFreeList) {
  CholSystem s;
  ASSERT_EQ(s.load_columns(2, {{}, {{0, 1.0}}, {}, {{1, 2.0}}}, false), 0);
  BarrierProblem *bp = s.bp();
  for (int32_t j : {0, 2, 3}) {
    bp->lb[j] = -1e20;
    bp->ub[j] = 1e20;
    bp->obj[j] = 0.0;
  }
  ASSERT_EQ(barinit_setthreads(s.env, s.lp, bp, 0), 0);
  ASSERT_EQ(bp->nfree, 3);
  EXPECT_EQ(bp->freecols[0], 0);
  EXPECT_EQ(bp->freecols[1], 2);
  EXPECT_EQ(bp->freecols[2], 3);
  const int32_t held[] = {2, 5};  // 5: beyond the columns, never met
  ASSERT_EQ(barinit_setthreads_held(s.env, s.lp, bp, 0, held, 2), 0);
  ASSERT_EQ(bp->nfree, 2);
  EXPECT_EQ(bp->freecols[0], 0);
  EXPECT_EQ(bp->freecols[1], 3);
  ASSERT_EQ(barinit_setthreads_held(s.env, s.lp, bp, 1, held, 1), 0);
  EXPECT_EQ(bp->nfree, 2);
}

TEST(BarInit, ParallelModeLinesAndAlgorithm) {
  struct Case {
    int display, threads;
    const char *line;
  };
  const Case cases[] = {{0, 1, ""},
                        {1, 1, "Parallel mode: none, using 1 thread for barrier\n"},
                        {1, 3, "Parallel mode: using up to 3 threads for barrier.\n"}};
  for (const Case &c : cases) {
    int st = 0;
    ZLVENV *env = env_openzelvo(&st);
    ZLVLP *lp = ZLVcreateprob(env, &st, "p");
    Capture cap;
    message_addfuncdest(env, env->chnl_results, &cap, Capture::fn);
    zlvparams_set_int(env, ZLV_PARAM_BARDISPLAY, c.display);
    zlvparams_set_int(env, ZLV_PARAM_THREADS, c.threads);
    zlvparams_set_int(env, ZLV_PARAM_BARALG, 3);
    zlvparams_set_int(env, 3034, 1);
    BarrierModel *m = barinit_model_new(env, lp, &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(cap.text, c.line);
    EXPECT_EQ(lp->barrier, m);
    ASSERT_EQ(barinit_work_new(env, m, 0), 0);
    EXPECT_EQ(m->work->algorithm, 0);
    EXPECT_EQ(m->work->centering, 0);
    EXPECT_EQ(m->problem->rows, 0);
    message_delfuncdest(env, env->chnl_results, &cap, Capture::fn);
    barinit_model_free(env, &m);
    EXPECT_EQ(lp->barrier, nullptr);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

TEST(BarInit, WorkAreaSizes) {
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  const struct {
    int32_t order, base;
    int64_t size;
  } cases[] = {{10000, 12000, 24000}, {3, 2, 13664}, {6833, 10, 13668}, {0, 0, 13664}};
  for (auto c : cases) {
    SparseFactor *f = nullptr;
    ASSERT_EQ(barinit_factor_new(env, &f, c.base, c.order, 2, 2), 0);
    EXPECT_EQ(f->worksize, c.size);
    EXPECT_EQ(f->pivratio, 1.0);
    EXPECT_EQ(f->pivmin, 1e75);
    EXPECT_NE(f->taskbeg, nullptr);
    EXPECT_EQ(f->updcap, 2);
    barinit_factor_free(env, &f);
    EXPECT_EQ(f, nullptr);
  }
  ZLVcloseZELVO(&env);
}

TEST(BarInit, FreedProblemFreesItsModel) {
  FailAllocator fa;
  int st = -1;
  ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  const int64_t base = fa.live();
  ZLVLP *lp = ZLVcreateprob(env, &st, "p");
  double obj[2] = {1, 1}, rhs[1] = {1}, lb[2] = {0, 0}, ub[2] = {1, 1}, val[2] = {1, 1};
  ZLVNNZ beg[2] = {0, 1};
  int cnt[2] = {1, 1}, ind[2] = {0, 0};
  char sense[1] = {'E'};
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  BarrierModel *m = barinit_model_new(env, lp, &st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(barinit_dense_new(env, m), 0);
  ASSERT_EQ(barinit_work_new(env, m, 0), 0);
  ASSERT_EQ(barinit_iterate_new(env, m), 0);
  ASSERT_EQ(barinit_factor_new(env, &m->factor, 1, 1, 0, 2), 0);
  ZLVfreeprob(env, &lp);
  EXPECT_EQ(fa.live(), base);
  ZLVcloseZELVO(&env);
}

// The model's best iterate follows the problem's scaling: put on, it is
// carried into scaled units (x times the column factor, z divided by it,
// rows the other way); taken off, it returns to the values it had.
TEST(BarInit, BestIterateFollowsTheProblemsScaling) {
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVLP *lp = ZLVcreateprob(env, &st, "p");
  double obj[2] = {1, 1}, rhs[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {10, 10};
  double val[4] = {100, 0.01, 3, 0.002};
  ZLVNNZ beg[2] = {0, 2};
  int cnt[2] = {2, 2}, ind[4] = {0, 1, 0, 1};
  char sense[2] = {'L', 'G'};
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  BarrierModel *m = barinit_model_new(env, lp, &st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(lp->barrier, m);
  ASSERT_EQ(barinit_work_new(env, m, 0), 0);
  BarrierIterate *b = m->work->best.iterate;
  ASSERT_NE(b, nullptr);
  const int32_t n = m->problem->ncols, rows = m->problem->rows;
  ASSERT_EQ(n, 2);
  ASSERT_EQ(rows, 2);
  for (int32_t k = 0; k < n + rows; ++k) {
    b->x[k] = k + 1;
    b->z[k] = 2 * (k + 1);
  }
  for (int32_t i = 0; i < rows; ++i) b->y[i] = 3 + i;
  load_scale(env, lp, 0);
  ASSERT_NE(lp->lpdata->act_colscale, nullptr);
  ASSERT_EQ(lp->barrier, m);
  const double *c = lp->lpdata->act_colscale, *r = lp->lpdata->act_rowscale;
  EXPECT_NE(c[0] * r[0], 1.0);
  for (int32_t j = 0; j < n; ++j) {
    EXPECT_DOUBLE_EQ(b->x[j], (j + 1) * c[j]);
    EXPECT_DOUBLE_EQ(b->z[j], 2 * (j + 1) / c[j]);
  }
  for (int32_t i = 0; i < rows; ++i) {
    EXPECT_DOUBLE_EQ(b->x[n + i], (n + i + 1) / r[i]);
    EXPECT_DOUBLE_EQ(b->z[n + i], 2 * (n + i + 1) * r[i]);
    EXPECT_DOUBLE_EQ(b->y[i], (3 + i) * r[i]);
  }
  ASSERT_EQ(load_unscale(env, lp), 0);
  for (int32_t k = 0; k < n + rows; ++k) {
    EXPECT_DOUBLE_EQ(b->x[k], k + 1);
    EXPECT_DOUBLE_EQ(b->z[k], 2 * (k + 1));
  }
  for (int32_t i = 0; i < rows; ++i) EXPECT_DOUBLE_EQ(b->y[i], 3 + i);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

// A reallocating refresh builds the cone lists again from the problem's
// quadratic constraints (a lost list comes back, a kept one is replaced
// without a leak); a plain refresh leaves them alone.
TEST(BarInit, ReallocatingRefreshRebuildsTheConeLists) {
  FailAllocator fa;
  int st = -1;
  ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVLP *lp = ZLVcreateprob(env, &st, "p");
  double obj[3] = {0, 0, 1}, rhs[1] = {1}, lb[3] = {-1e20, -1e20, 0}, ub[3] = {1e20, 1e20, 1e20};
  double val[1] = {1};
  ZLVNNZ beg[3] = {0, 1, 1};
  int cnt[3] = {1, 0, 0}, ind[1] = {0};
  char sense[1] = {'E'};
  ASSERT_EQ(ZLVcopylp(env, lp, 3, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const int qr[3] = {0, 1, 2}, qc[3] = {0, 1, 2};
  const double qv[3] = {1, 1, -1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 0.0, 'L', nullptr, nullptr, qr, qc, qv, "c"), 0);
  BarrierModel *m = barinit_model_new(env, lp, &st);
  ASSERT_EQ(st, 0);
  BarrierProblem *bp = m->problem;
  ASSERT_EQ(bp->ncones, 1);
  EXPECT_EQ(bp->conemembers[0], 2);  // the head leads its cone
  const int64_t live = fa.live();
  for (int reallocate : {0, 1, 1}) {
    ASSERT_EQ(barinit_setthreads(env, lp, bp, reallocate), 0);
    ASSERT_EQ(bp->ncones, 1);
    EXPECT_EQ(bp->conemembers[0], 2);
    EXPECT_EQ(bp->colmap[0], ~2);
    EXPECT_EQ(fa.live(), live);
  }
  barinit_link->socp_bar_conefree(env, bp);
  ASSERT_EQ(barinit_setthreads(env, lp, bp, 0), 0);
  EXPECT_EQ(bp->ncones, 0);
  ASSERT_EQ(barinit_setthreads(env, lp, bp, 1), 0);
  ASSERT_EQ(bp->ncones, 1);
  EXPECT_EQ(bp->conebeg[1], 3);
  barinit_model_free(env, &m);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

TEST(BarInit, AllocationFailuresThroughSetupAnalysisAndFactor) {
  for (int32_t workers : {1, 2}) {
    SCOPED_TRACE(workers);
    CholSystem s;
    ASSERT_EQ(s.load("afiro", true), 0);
    zlvparams_set_int(s.env, ZLV_PARAM_BARORDER, 0);
    s.bp()->threads = workers;
    Allocator *saved = s.env->allocator;
    const int64_t runs = failalloc_sweep([&](Allocator *a) {
      s.env->allocator = a;
      BarrierProblem *p = s.bp();
      int st = barinit_factor_new(s.env, &s.model->factor, p->rows, p->rows, 0, workers);
      if (st == 0) st = barorder_order(s.env, p, s.model->factor, nullptr);
      if (st == 0) st = barsymbo_stats(s.env, s.model, 0);
      if (st == 0) st = s.factor();
      std::vector<double> b(size_t(p->rows), 1.0);
      if (st == 0) st = edfsolve_solve(s.env, s.f(), b.data());
      barinit_factor_free(s.env, &s.model->factor);
      s.env->allocator = saved;
      return st;
    });
    EXPECT_GT(runs, 20);
  }
}

}  // namespace
