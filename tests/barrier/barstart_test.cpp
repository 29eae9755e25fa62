// Starting points of the barrier: the constant start
// (every variable at a fixed distance from its bounds, hidden parameters
// overriding the distances), the starting tau/kappa ratio, and the shifts
// of the heuristic start.
#include <gtest/gtest.h>

#include <vector>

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
  w.pfeasible = w.dfeasible = 1;
  BarrierModel model;
  model.problem = &bp;
  model.iterate = &it;
  model.work = &w;
  barstart_constant(env, &model);
  EXPECT_EQ(w.pfeasible, 0);
  EXPECT_EQ(w.dfeasible, 0);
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
  EXPECT_EQ(w.ratio0, 1.0);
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
    EXPECT_EQ(w.ratio0, c.tau / c.kappa_after);
    for (double e : w.ratio_ring) {
      EXPECT_EQ(e, w.ratio0);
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

}  // namespace
