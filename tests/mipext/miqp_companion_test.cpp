// Node tightening through the companion LP of a nonconvex objective's
// linearisation: the optimality system of the problem over its model
// columns. Columns the system holds on a bound give one-column local cuts,
// a node without an optimality point is empty, the companion's bounds come
// back, and a node problem without a companion is left alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "miqpgen.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipqprod.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipext/mipqload.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/zlvsys.h"
#include "support/failalloc.h"

namespace {

// One row of the node problem as (column, coefficient) pairs.
struct Row {
  std::vector<std::pair<int32_t, double>> terms;
  char sense = 0;
  double rhs = 0;
};

class Companion : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    handle = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
    ASSERT_EQ(st, 0);
    env = api_inner_env(handle);
    ZLVsetintparam(handle, ZLVPARAM_ScreenOutput, 0);
    ZLVsetintparam(handle, ZLVPARAM_MIP_Display, 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLVPARAM_OptimalityTarget, 3), 0);
  }
  void TearDown() override {
    if (lin != nullptr) load_freeprob(env, &lin);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  // The problem's linearised copy set up for a search; its node problem
  // carries the record and its companion.
  void build(const miqpgen::Problem &p) {
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "companion");
    ASSERT_EQ(miqpgen::load(handle, lp, p), 0);
    ASSERT_EQ(mipqprod_linearise(env, lp, &lin), 0);
    ASSERT_TRUE(mipqload_has_data(lin));
    ASSERT_EQ(mip_resetmipdata(env, lin), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lin, 0, 1, nullptr), 0);
    ASSERT_EQ(mip_newworkerctx(env, lin), 0);
    ASSERT_EQ(mipload_probtypeswitch(env, lin), 0);
    s = lin->mipdata->search;
    w = lin->mipdata->worker;
    node = lin->presolved;
    ASSERT_NE(node, nullptr);
    if (s->cutpool2 == nullptr) {
      ASSERT_EQ(mipcpool_newpool(env, node->lpdata->rows, 0, &s->cutpool2), 0);
    }
    comp = mipqload_companion_lp(node);
    ASSERT_NE(comp, nullptr);
  }
  int tighten(int *infeasible) {
    return mipminip_companion_tighten(env, node, s, w, lin->lpdata->ctype, infeasible, nullptr);
  }
  std::vector<double> bounds(ZLVLP *q, bool upper) {
    const int32_t n = q->lpdata->cols;
    std::vector<double> v(static_cast<size_t>(n), 0.0);
    EXPECT_EQ(upper ? query_getub(env, q, v.data(), 0, n - 1) : query_getlb(env, q, v.data(), 0, n - 1), 0);
    return v;
  }
  Row row(int32_t r) {
    Row out;
    const LpData *d = node->lpdata;
    for (int32_t j = 0; j < d->cols; ++j)
      for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
        if (d->matind[k] == r) out.terms.emplace_back(j, d->matval[k]);
    out.sense = d->sense[r];
    out.rhs = d->rhs[r];
    return out;
  }
  void setbound(int32_t j, char which, double v) { ASSERT_EQ(uchange_chgbds(env, node, 1, &j, &which, &v), 0); }

  zelvo_test::FailAllocator fa;
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr, *lin = nullptr, *node = nullptr, *comp = nullptr;
  MipSearchState *s = nullptr;
  MipWorkerContext *w = nullptr;
};

// min c x1 + x2 x3 with x1 in [0, 3], x2, x3 in [-1, 1] and the loose row
// x1 + x2 + x3 <= 10. The optimality system pairs x1 with its reduced
// cost d1 = c - y (y the row's multiplier, y <= 0) and the row's slack
// with its multiplier.
miqpgen::Problem bilinear(double c) {
  miqpgen::Problem p;
  p.obj = {c, 0, 0};
  p.lb = {0, -1, -1};
  p.ub = {3, 1, 1};
  p.ctype = "CCC";
  p.q = {0, 0, 0, 0, 0, 1, 0, 1, 0};
  p.a = {{1, 1, 1}};
  p.sense = "L";
  p.rhs = {10};
  return p;
}

// c = 1: d1 >= 1 is positive, so x1 stays at its lower bound 0: one cut
// x1 <= 0. c = -1: the slack is at least 5, so the row's multiplier is 0
// after a second presolve, d1 = -1 and x1 is held at its upper bound 3:
// one cut -x1 <= -3. Either way the companion's bounds come back.
TEST_F(Companion, ColumnHeldOnABoundGivesOneLocalCut) {
  struct Case {
    double c, coef, rhs;
  };
  for (const Case &t : {Case{1, 1, 0}, Case{-1, -1, -3}}) {
    SCOPED_TRACE(t.c);
    build(bilinear(t.c));
    const std::vector<double> clb = bounds(comp, false), cub = bounds(comp, true);
    const std::vector<double> nlb = bounds(node, false), nub = bounds(node, true);
    const int32_t rows = node->lpdata->rows;
    int infeasible = -1;
    ASSERT_EQ(tighten(&infeasible), 0);
    EXPECT_EQ(infeasible, 0);
    ASSERT_EQ(node->lpdata->rows, rows + 1);
    const Row cut = row(rows);
    ASSERT_EQ(cut.terms.size(), 1u);
    EXPECT_EQ(cut.terms[0].first, 0);
    EXPECT_EQ(cut.sense, 'L');
    // The row is kept as normalised: its coefficient's sign and the
    // bound it states are what matter.
    EXPECT_GT(cut.terms[0].second * t.coef, 0.0);
    EXPECT_NEAR(cut.rhs / std::fabs(cut.terms[0].second), t.rhs, 1e-12);
    auto *local = static_cast<LocalCutList *>(w->localcuts91);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->cuts.count, 1);
    EXPECT_EQ(bounds(comp, false), clb);
    EXPECT_EQ(bounds(comp, true), cub);
    EXPECT_EQ(bounds(node, false), nlb);
    EXPECT_EQ(bounds(node, true), nub);
    // Again at the same node: the cut is held already.
    ASSERT_EQ(tighten(&infeasible), 0);
    EXPECT_EQ(node->lpdata->rows, rows + 1);
    load_freeprob(env, &lin);
    ZLVfreeprob(handle, &lp);
    // The search reaches the optimum, x2 x3 = -1 and x1 at the cut's
    // bound, on one worker and on three.
    for (int threads : {1, 3}) {
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
      const miqpgen::Outcome got = miqpgen::mipopt(handle, bilinear(t.c));
      ASSERT_EQ(got.status, 0);
      EXPECT_TRUE(got.stat == 101 || got.stat == 102) << got.stat;
      EXPECT_NEAR(got.obj, t.c * (t.c > 0 ? 0 : 3) - 1, 1e-4) << threads;
    }
  }
}

// c = 1 and a node with x1 >= 1: x1 above its original lower bound needs
// d1 <= 0, which d1 >= 1 contradicts: the node is empty, no cut is added,
// and the companion keeps its own bounds.
TEST_F(Companion, NodeWithoutAnOptimalityPointIsEmpty) {
  build(bilinear(1));
  setbound(0, 'L', 1.0);
  const std::vector<double> clb = bounds(comp, false), cub = bounds(comp, true);
  const int32_t rows = node->lpdata->rows;
  int infeasible = -1;
  ASSERT_EQ(tighten(&infeasible), 0);
  EXPECT_EQ(infeasible, 1);
  EXPECT_EQ(node->lpdata->rows, rows);
  EXPECT_EQ(bounds(comp, false), clb);
  EXPECT_EQ(bounds(comp, true), cub);
  // A column fixed at the node gives no cut.
  setbound(0, 'L', 0.0);
  setbound(0, 'U', 0.0);
  ASSERT_EQ(tighten(&infeasible), 0);
  EXPECT_EQ(infeasible, 0);
  EXPECT_EQ(node->lpdata->rows, rows);
}

// A companion without pairs (as many rows as columns) gets no node bounds
// but is still presolved and solved: x - y >= r and y - x >= r over free
// columns, which propagation cannot judge, hold no point for r = 1 (the
// node is empty) and do for r = -1 (nothing changes).
TEST_F(Companion, CompanionWithoutPairsIsStillSolved) {
  build(bilinear(1));
  ZLVLP *own = node->linearisation->kkt;
  const int32_t rows = node->lpdata->rows;
  for (double r : {1.0, -1.0}) {
    SCOPED_TRACE(r);
    int st = 0;
    ZLVLP *pairless = load_createprob(env, &st, "kkt");
    ASSERT_NE(pairless, nullptr);
    const double obj[2] = {0, 0}, lb[2] = {-1e20, -1e20}, ub[2] = {1e20, 1e20}, rhs[2] = {r, r};
    const char sense[2] = {'G', 'G'};
    const int beg[2] = {0, 2}, cnt[2] = {2, 2}, ind[4] = {0, 1, 0, 1};
    const double val[4] = {1, -1, -1, 1};
    ASSERT_EQ(ZLVcopylp(handle, pairless, 2, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    node->linearisation->kkt = pairless;
    int infeasible = -1;
    EXPECT_EQ(tighten(&infeasible), 0);
    EXPECT_EQ(infeasible, r > 0 ? 1 : 0);
    EXPECT_EQ(node->lpdata->rows, rows);
    EXPECT_EQ(bounds(pairless, false), (std::vector<double>{-1e20, -1e20}));
    load_freeprob(env, &pairless);
  }
  node->linearisation->kkt = own;
}

// min y + 1.5 x + x2 x3 with y integer in [0, inf), x in [0, 10] and
// y + x >= 1.5: the optimum is y = 1, x = 0.5, x2 x3 = -1 (0.75). An
// integer column obeys no stationarity condition, so nothing may push x
// to 0 (which the sign of y's reduced cost would, read as a condition:
// the row's multiplier at most 1 makes x's reduced cost positive).
miqpgen::Problem integer_beside_continuous() {
  miqpgen::Problem p;
  p.obj = {1, 1.5, 0, 0};
  p.lb = {0, 0, -1, -1};
  p.ub = {1e20, 10, 1, 1};
  p.ctype = "ICCC";
  p.q.assign(16, 0.0);
  p.q[2 * 4 + 3] = p.q[3 * 4 + 2] = 1;
  p.a = {{1, 1, 0, 0}};
  p.sense = "G";
  p.rhs = {1.5};
  return p;
}

TEST_F(Companion, IntegerColumnsKeepTheContinuousOptimum) {
  const miqpgen::Problem p = integer_beside_continuous();
  build(p);
  const int32_t rows = node->lpdata->rows;
  int infeasible = -1;
  ASSERT_EQ(tighten(&infeasible), 0);
  EXPECT_EQ(infeasible, 0);
  for (int32_t r = rows; r < node->lpdata->rows; ++r) {
    const Row cut = row(r);
    ASSERT_EQ(cut.terms.size(), 1u);
    EXPECT_NE(cut.terms[0].first, 1) << "x cut at the root";
  }
  // At the node y <= 1 the optimum is still inside.
  setbound(0, 'U', 1.0);
  ASSERT_EQ(tighten(&infeasible), 0);
  EXPECT_EQ(infeasible, 0);
  // Through the search, which must branch on y to reach the optimum
  // (heuristics, presolve and rounding cuts off).
  ZLVsetintparam(handle, ZLV_PARAM_HEURFREQ, -1);
  ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0);
  ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, -1);
  const miqpgen::Outcome got = miqpgen::mipopt(handle, p);
  ASSERT_EQ(got.status, 0);
  EXPECT_TRUE(got.stat == 101 || got.stat == 102) << got.stat;
  EXPECT_NEAR(got.obj, 0.75, 1e-4);
}

// A node problem without a record, and one whose record holds no
// companion, are left as they are.
TEST_F(Companion, ProblemWithoutCompanionIsUntouched) {
  build(bilinear(1));
  ZLVLP *kkt = node->linearisation->kkt;
  node->linearisation->kkt = nullptr;
  const std::vector<double> nlb = bounds(node, false), nub = bounds(node, true);
  const int32_t rows = node->lpdata->rows;
  int infeasible = -1;
  EXPECT_EQ(tighten(&infeasible), 0);
  EXPECT_EQ(infeasible, 0);
  LinearisationRecord *r = node->linearisation;
  node->linearisation = nullptr;
  infeasible = -1;
  EXPECT_EQ(tighten(&infeasible), 0);
  EXPECT_EQ(infeasible, 0);
  node->linearisation = r;
  node->linearisation->kkt = kkt;
  EXPECT_EQ(node->lpdata->rows, rows);
  EXPECT_EQ(bounds(node, false), nlb);
  EXPECT_EQ(bounds(node, true), nub);
  EXPECT_EQ(w->localcuts91, nullptr);
}

// Every allocation of a call made to fail in turn, each on a fresh node:
// a failing call ends with 1001, the node problem keeps its rows and
// bounds and the companion its own bounds; a call that gets its memory
// (or works around the failure) adds the cut.
TEST_F(Companion, FailedAllocationsLeaveTheNodeUnchanged) {
  int failures = 0;
  for (int64_t k = 1;; ++k) {
    if (lin != nullptr) load_freeprob(env, &lin);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    build(bilinear(1));
    const std::vector<double> nlb = bounds(node, false), nub = bounds(node, true);
    const std::vector<double> clb = bounds(comp, false), cub = bounds(comp, true);
    const int32_t rows = node->lpdata->rows;
    int infeasible = -1;
    const int64_t failed = fa.failures();
    fa.set_fail_at(fa.requests() + k);
    const int st = tighten(&infeasible);
    fa.set_fail_at(0);
    EXPECT_EQ(bounds(comp, false), clb) << k;
    EXPECT_EQ(bounds(comp, true), cub) << k;
    if (st == 0) {
      EXPECT_EQ(infeasible, 0) << k;
      EXPECT_EQ(node->lpdata->rows, rows + 1) << k;
      if (fa.failures() == failed) break;
      continue;
    }
    ++failures;
    ASSERT_EQ(st, 1001) << k;
    EXPECT_EQ(infeasible, 0) << k;
    EXPECT_EQ(node->lpdata->rows, rows) << k;
    EXPECT_EQ(bounds(node, false), nlb) << k;
    EXPECT_EQ(bounds(node, true), nub) << k;
  }
  EXPECT_GE(failures, 3);
}

}  // namespace
