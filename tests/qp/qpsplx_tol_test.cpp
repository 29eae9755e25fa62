// The tolerance record of the QP simplex: the working value of the hidden
// parameter 1050 on the KKT problem bounds the step tolerances of the next
// run, follows its parameter when that changes, and is lowered after a run
// that went on long past its first finish.
#include <gtest/gtest.h>

#include <cmath>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/simplex/simtol.h"

namespace {

constexpr double kInf = 1e20;

// min x0 + x1 + ½(2x0² + 2x0x1 + 4x1²) s.t. x0 + x1 >= 1, x0 in [0, 10],
// x1 in [-1e20, 5]: optimum x = (0.75, 0.25), objective 1.875.
class QpsTol : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    env = ZLVopenZELVO(&status);
    ASSERT_NE(env, nullptr);
    lp = ZLVcreateprob(env, &status, "q");
    ASSERT_NE(lp, nullptr);
    const double obj[2] = {1, 1}, rhs[1] = {1}, lb[2] = {0, -kInf}, ub[2] = {10, 5};
    const char sense[1] = {'G'};
    const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
    const double val[2] = {1, 1};
    ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const int qb[2] = {0, 2}, qc[2] = {2, 2}, qi[4] = {0, 1, 0, 1};
    const double qv[4] = {2, 1, 1, 4};
    ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, qv), 0);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
    ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  }
  void TearDown() override {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // Solves by the given QP simplex method; the KKT problem's step
  // tolerance of the run.
  double solve(int method) {
    ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, method);
    EXPECT_EQ(ZLVqpopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    double obj = 0.0;
    EXPECT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    EXPECT_NEAR(obj, 1.875, 1e-9);
    ZLVLP *kkt = lp->qpdata != nullptr ? lp->qpdata->kkt : nullptr;
    if (kkt == nullptr || kkt->qpsimplex == nullptr) {
      ADD_FAILURE() << "no QP simplex state";
      return -1.0;
    }
    return kkt->qpsimplex->step_tol_ref;
  }
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
};

TEST_F(QpsTol, WorkingValueBoundsTheNextRunAndFollowsItsParameter) {
  // With the feasibility tolerance above it, the working value of 1050 is
  // the step tolerance.
  ZLVsetdblparam(env, ZLV_PARAM_EPRHS, 1e-4);
  for (int method : {1, 2}) {
    SCOPED_TRACE(method);
    // Loosened (which also drops a value lowered by the previous method's
    // runs), then tightened back.
    ZLVsetdblparam(env, 1050, 1e-5);
    EXPECT_EQ(solve(method), 1e-5);
    ZLVsetdblparam(env, 1050, 1e-6);
    EXPECT_EQ(solve(method), 1e-6);
    // A value lowered by an earlier long run stays for the next run while
    // the parameter is unchanged.
    lp->qpdata->kkt->lpdata->tol[0] = 1e-8;
    EXPECT_EQ(solve(method), 1e-8);
    EXPECT_EQ(lp->qpdata->kkt->lpdata->tol[0], 1e-8);
  }
}

TEST_F(QpsTol, LongRunLowersThePrimalWorkingValue) {
  ASSERT_EQ(qppreso_kkt(env, lp), 0);
  ZLVLP *kkt = lp->qpdata->kkt;
  ASSERT_EQ(qpsplx_state_init(env, kkt), 0);
  ASSERT_EQ(load_set_solution(env, kkt, 2), 0);
  ASSERT_EQ(load_set_simplex_data(env, kkt, kkt->lpdata->icols, 0.0), 0);
  LpData *d = kkt->lpdata;
  struct Case {
    int64_t mark, iterations;
    double before, after;
  } cases[] = {
      {150, 10000, 1e-6, 1e-9},  // c about 66: / 1000
      {150, 1600, 1e-6, 1e-8},   // c about 10.6: / 100
      {2000, 10000, 1e-6, 1e-7},  // c about 5: / 10
      {150, 10000, 1e-8, 1e-9},  // never below 1e-9
      {99, 10000, 1e-6, 1e-6},   // first finish too early
      {1000, 1500, 1e-6, 1e-6},  // c below 2
  };
  for (const Case &c : cases) {
    d->tol[0] = c.before;
    d->tol[1] = 1e-6;
    kkt->solution->lscalar[0] = c.iterations;
    simplex_tol_adjust(c.mark, env, kkt);
    // The QP simplex keeps the primal side's value even by the dual method.
    EXPECT_DOUBLE_EQ(d->tol[0], c.after) << c.mark << " " << c.iterations;
    EXPECT_EQ(d->tol[1], 1e-6);
  }
}

// A loss of feasibility in the second phase tightens the reference step
// tolerance; under a feasibility tolerance the residual rule loosened, the
// working step tolerance keeps the ratio the loosening gave it instead of
// falling to the reference (there it ended some hundred times below the
// feasibility tolerance and the ratio test took ever smaller pivots).
TEST_F(QpsTol, PhaseTestKeepsTheStepToleranceInProportion) {
  for (const double feas : {1e-4, 1e-6}) {
    SCOPED_TRACE(feas);
    solve(1);
    ZLVLP *kkt = lp->qpdata->kkt;
    QpSimplexState *s = kkt->qpsimplex;
    const KktLayout *lay = qppreso_layout(kkt);
    ASSERT_NE(lay, nullptr);
    ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
    ASSERT_EQ(s->phase, 2);
    // A basic primal column of the optimum put below its working bound.
    const int32_t *head = solution_head(kkt->solution);
    double *xb = solution_basicval(kkt->solution);
    int32_t pos = -1;
    for (int32_t p = 0; p < kkt->lpdata->rows && pos < 0; ++p)
      if (head[p] >= 0 && head[p] < lay->primal && s->wlb[head[p]] > -kInf) pos = p;
    ASSERT_GE(pos, 0);
    xb[pos] = s->wlb[head[pos]] - 1.0;
    s->feas_tol = feas;
    s->step_tol_ref = 1e-6;
    s->step_tol = feas;
    qpsplx_phase_test(env, kkt, feas);
    EXPECT_EQ(s->phase, 1);
    EXPECT_LT(s->step_tol_ref, 1e-6);
    EXPECT_DOUBLE_EQ(s->step_tol, s->step_tol_ref * feas / 1e-6);
  }
}

}  // namespace
