// Starting points of the barrier: the constant start
// (every variable at a fixed distance from its bounds, hidden parameters
// overriding the distances), the starting tau/kappa ratio, and the shifts
// of the heuristic start, and the move of dependent equality rows out of
// the factor.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cholfix.h"
#include "zelvo.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barstart.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

namespace {

TEST(BarStart, ConstantStartKeepsItsDistancesFromTheBounds) {
  // Column 0 in [2, inf), column 1 in (-inf, 5]; an 'L' row and an 'E' row.
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(zlvparams_set_dbl(env, 3005, 7.0), 0);
  std::vector<double> obj = {1, -1}, rhs = {3, 4}, lb = {2, -1e20}, ub = {1e20, 5};
  std::vector<char> sense = {'L', 'E'};
  BarrierProblem bp;
  bp.rows = 2;
  bp.ncols = bp.cols = 2;
  bp.objsense = 1;
  bp.obj = obj.data();
  bp.rhs = rhs.data();
  bp.sense = sense.data();
  bp.lb = lb.data();
  bp.ub = ub.data();
  bp.boundflags = 3;
  std::vector<double> x(4, -9), y(4, -9), z(4, -9), t(2, -9), s(2, -9);
  BarrierIterate it{};
  it.x = x.data();
  it.y = y.data();
  it.z = z.data();
  it.t = t.data();
  it.w = s.data();
  BarrierWork w{};
  w.primreached = w.dualreached = 1;
  BarrierModel model;
  model.problem = &bp;
  model.iterate = &it;
  model.work = &w;
  barstart_constant(env, &model);
  EXPECT_EQ(w.primreached, 0);
  EXPECT_EQ(w.dualreached, 0);
  EXPECT_EQ(w.start_p, 7.0);  // hidden parameter 3005
  EXPECT_EQ(w.start_d, 1.0);
  EXPECT_EQ(x, (std::vector<double>{9, -2, 7, 0}));
  EXPECT_EQ(z, (std::vector<double>{1, 0, 1, 0}));
  EXPECT_EQ(t, (std::vector<double>{0, 7}));
  EXPECT_EQ(s, (std::vector<double>{0, 1}));
  EXPECT_EQ(y[0], 0.0);
  EXPECT_EQ(y[1], 0.0);
  EXPECT_EQ(w.norm0, 10.0);
  // Gap 9 + 2 + 5 * 1 - 2 * 1 = 14 is positive: kappa stays 1.
  EXPECT_EQ(it.tau, 1.0);
  EXPECT_EQ(it.kappa, 1.0);
  EXPECT_EQ(w.rho, 1.0);
  ZLVcloseZELVO(&env);
}

TEST(BarStart, GapRatioTakesKappaFromANegativeGap) {
  // One column x = 1 with c = 1, one row with b = 5: gap = 1 - 5 y.
  struct Case {
    double y, kappa, tau, kappa_after;
  };
  for (const Case &c : {Case{1, 0, 2, 4}, Case{0, 0, 2, 1}, Case{0, 3, 2, 3}}) {
    std::vector<double> obj = {1}, rhs = {5}, lb = {0}, ub = {1e20};
    BarrierProblem bp;
    bp.rows = 1;
    bp.ncols = bp.cols = 1;
    bp.objsense = 1;
    bp.obj = obj.data();
    bp.rhs = rhs.data();
    bp.lb = lb.data();
    bp.ub = ub.data();
    std::vector<double> x = {1, 0}, y = {c.y}, z = {0, 0};
    BarrierIterate it{};
    it.x = x.data();
    it.y = y.data();
    it.z = z.data();
    it.tau = c.tau;
    it.kappa = c.kappa;
    BarrierWork w{};
    barstart_gap_ratio(&bp, &it, &w, detmt_dummy_clock());
    EXPECT_EQ(it.kappa, c.kappa_after) << c.y << " " << c.kappa;
    EXPECT_EQ(w.rho, c.tau / c.kappa_after);
    for (double e : w.ratio_ring) {
      EXPECT_EQ(e, w.rho);
    }
  }
}

}  // namespace

namespace {

// min x0 + x1 subject to x0 + x1 <= b, x >= 0: the barrier stopped before its
// first iteration keeps its model, whose work record holds the start.
struct HeuristicStart {
  double start_p = 0, start_d = 0;
  bool kept = false;
};
HeuristicStart heuristic_start(double b, int alg, double hidden_p) {
  HeuristicStart out;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  if (env == nullptr) return out;
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_SCAIND, -1);
  ZLVsetintparam(env, ZLV_PARAM_BARCROSSALG, -1);
  ZLVsetintparam(env, ZLV_PARAM_BARSTARTALG, alg);
  ZLVsetlongparam(env, ZLV_PARAM_BARITLIM, 0);
  if (hidden_p > 0) {
    zlvparams_set_dbl(env, 3005, hidden_p);
  }
  ZLVLPptr lp = ZLVcreateprob(env, &st, "start");
  const double obj[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {1e20, 1e20}, val[2] = {1, 1};
  const ZLVNNZ beg[1] = {0};
  const int ind[2] = {0, 1};
  const char sense = 'L';
  ZLVnewcols(env, lp, 2, obj, lb, ub, nullptr, nullptr);
  ZLVaddrows(env, lp, 0, 1, 2, &b, &sense, beg, ind, val, nullptr, nullptr);
  ZLVbaropt(env, lp);
  const BarrierModel *model = lp->barrier;
  if (model != nullptr && model->work != nullptr) {
    out.kept = true;
    out.start_p = model->work->start_p;
    out.start_d = model->work->start_d;
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return out;
}

TEST(BarStart, HeuristicShiftsFollowTheRightHandSide) {
  // The least-norm estimate (b/3 for both columns and the slack) lies inside
  // its bounds, so the worst violation gives 1 before the rule on the
  // largest |b|. The dual shift follows the computed primal shift even when
  // hidden parameter 3005 overrides the primal one.
  struct Case {
    double b, hidden_p, start_p, start_d;
  };
  for (const Case &c : {Case{50, 0, 51, 2}, Case{5, 0, 1, 1}, Case{0.5, 0, 10, 1},
                        Case{20000, 0, 200, 2}, Case{50, 7, 7, 2}}) {
    const HeuristicStart s = heuristic_start(c.b, 1, c.hidden_p);
    ASSERT_TRUE(s.kept) << c.b;
    EXPECT_DOUBLE_EQ(s.start_p, c.start_p) << c.b << " " << c.hidden_p;
    EXPECT_DOUBLE_EQ(s.start_d, c.start_d) << c.b << " " << c.hidden_p;
  }
}

TEST(BarStart, DependentEqualityRowsLeaveTheFactor) {
  // Seven rows, one unit column each plus two columns linking rows; the
  // data are in factor order. Rows are tagged through the right-hand side
  // and the iterate so that every vector can be followed to its new place.
  struct Case {
    const char *what;
    std::vector<double> pivots;  // by position
    std::vector<char> sense;     // by position
    int32_t dense;               // dense columns of the model
    std::vector<int32_t> moved;  // positions that end at m-1, m-2, ...
  };
  const double t = 1e-12;
  const std::vector<Case> cases = {
      {"two dependent rows", {1, 1, t, 1, 1, -t, 1}, {'E', 'E', 'E', 'E', 'E', 'E', 'E'}, 0, {2, 5}},
      {"no tiny pivot", {1, 2, 3, 4, 5, 6, 7}, {'E', 'E', 'E', 'E', 'E', 'E', 'E'}, 0, {}},
      {"tiny pivots of inequality rows, a pivot of exactly 1e-10",
       {1, t, 1, 0.0, 1e-10, -1e-10, 1}, {'E', 'L', 'E', 'G', 'E', 'E', 'E'}, 0, {}},
      {"dense columns", {1, 1, t, 1, 1, t, 1}, {'E', 'E', 'E', 'E', 'E', 'E', 'E'}, 1, {}},
  };
  const int32_t m = 7;
  std::vector<std::vector<std::pair<int32_t, double>>> cols;
  for (int32_t i = 0; i < m; ++i) cols.push_back({{i, 1.0}});
  cols.push_back({{0, 2.0}, {3, -1.0}, {6, 1.5}});
  cols.push_back({{1, 1.0}, {2, 1.0}, {5, 3.0}});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    zelvo_test::CholSystem s;
    ASSERT_EQ(s.load_columns(m, cols, false, 0.0), 0);
    ASSERT_EQ(s.analyse(1), 0);
    ASSERT_EQ(barinit_iterate_new(s.env, s.model), 0);
    BarrierProblem *bp = s.bp();
    const int32_t n = bp->ncols;
    const std::vector<int32_t> perm0(s.f()->perm, s.f()->perm + m);
    for (int32_t k = 0; k < m; ++k) {
      s.f()->pivots[k] = c.pivots[size_t(k)];
      bp->sense[k] = c.sense[size_t(k)];
      bp->rhs[k] = 100 + perm0[size_t(k)];
      s.model->iterate->y[k] = 10 + perm0[size_t(k)];
      s.model->iterate->x[n + k] = 20 + perm0[size_t(k)];
      s.model->iterate->z[n + k] = 30 + perm0[size_t(k)];
    }
    DenseColumns dc{};
    dc.ntotal = c.dense;
    if (c.dense > 0) s.model->dense = &dc;
    const SparseFactor *before = s.f();
    int32_t permuted = 1;
    const int st = barstart_drop_dependent_rows(s.env, s.model, &permuted);
    s.model->dense = nullptr;
    ASSERT_EQ(st, 0);
    EXPECT_EQ(permuted, 1);
    const int32_t K = m - int32_t(c.moved.size());
    if (c.moved.empty()) {
      EXPECT_EQ(s.f(), before);
    }
    ASSERT_NE(s.f(), nullptr);
    EXPECT_EQ(s.f()->order, K);
    const std::vector<int32_t> perm(s.f()->perm, s.f()->perm + m);
    // The kept rows in front in any order the analysis chose, the moved
    // ones behind them from the back.
    std::vector<int32_t> front(perm.begin(), perm.begin() + K), front0;
    for (int32_t k = 0; k < m; ++k)
      if (std::find(c.moved.begin(), c.moved.end(), k) == c.moved.end()) front0.push_back(perm0[size_t(k)]);
    std::sort(front.begin(), front.end());
    std::sort(front0.begin(), front0.end());
    EXPECT_EQ(front, front0);
    for (size_t q = 0; q < c.moved.size(); ++q) {
      EXPECT_EQ(perm[size_t(m - 1) - q], perm0[size_t(c.moved[q])]);
    }
    for (int32_t k = 0; k < m; ++k) {
      const int32_t row = perm[size_t(k)];
      EXPECT_EQ(bp->rhs[k], 100 + row) << k;
      EXPECT_EQ(s.model->iterate->y[k], k < K ? 10 + row : 0.0) << k;
      EXPECT_EQ(s.model->iterate->x[n + k], 20 + row) << k;
      EXPECT_EQ(s.model->iterate->z[n + k], 30 + row) << k;
    }
    // Matrix and row copy in the new order: each entry sits at the
    // position of its original row.
    for (int32_t j = 0; j < n; ++j) {
      std::vector<int32_t> rows, rows0;
      for (int64_t p = bp->colbeg[j]; p < bp->colend[j]; ++p) rows.push_back(perm[size_t(bp->rowind[p])]);
      for (auto [r, v] : cols[size_t(j)]) rows0.push_back(r);
      std::sort(rows.begin(), rows.end());
      EXPECT_EQ(rows, rows0) << j;
    }
    const BarrierRowCopy *rc = bp->rowcopy;
    for (int32_t k = 0; k < m; ++k) {
      for (int64_t q = rc->rowbeg[k]; q < rc->rowbeg[k + 1]; ++q) {
        const int32_t j = rc->rowcol[q];
        EXPECT_EQ(bp->rowind[rc->rowpos[q]], k) << j;
      }
    }
  }
}

}  // namespace
