// Measures of a crossover basis and the crossover ratio test, on the KKT
// problem of a small QP with a basis set by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qpcross.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/simplex/superbas.h"
#include "zelvo/simplex/build.h"

namespace {

constexpr double kInf = 1e20;

// min x0 + x1 + ½(2x0² + 2x0x1 + 4x1²) s.t. x0 + x1 <= 4, x0 in [0, 10],
// x1 in [-1e20, 5]: KKT variables x0, x1, the logical s (P = 3), the row
// dual 3, the reduced costs 4, 5, 6 (K = 4); four KKT rows.
class QpCross : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    env = ZLVopenZELVO(&status);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, 1043, 0);
    lp = ZLVcreateprob(env, &status, "q");
    const double obj[2] = {1, 1}, rhs[1] = {4}, lb[2] = {0, -kInf}, ub[2] = {10, 5};
    const char sense[1] = {'L'};
    const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
    const double val[2] = {1, 1};
    ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const int qb[2] = {0, 2}, qc[2] = {2, 2}, qi[4] = {0, 1, 0, 1};
    const double qv[4] = {2, 1, 1, 4};
    ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, qv), 0);
    ASSERT_EQ(qppreso_kkt(env, lp), 0);
    kkt = lp->qpdata->kkt;
    ASSERT_NE(kkt, nullptr);
  }
  void TearDown() override {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // Every variable nonbasic at lower, the head basic, working bounds from
  // the KKT problem.
  void basis(const std::vector<int32_t> &head) {
    ASSERT_EQ(qpsplx_state_init(env, kkt), 0);
    ASSERT_EQ(load_set_solution(env, kkt, 1), 0);
    ASSERT_EQ(load_set_simplex_data(env, kkt, kkt->lpdata->icols, 0.0), 0);
    SolutionRecord *s = kkt->solution;
    const LpData *d = kkt->lpdata;
    for (int32_t j = 0; j < d->wcols; ++j) {
      s->icol[j] = 0;
      kkt->qpsimplex->wlb[j] = d->lb[j];
      kkt->qpsimplex->wub[j] = d->ub[j];
    }
    for (size_t p = 0; p < head.size(); ++p) {
      s->irow[p] = head[p];
      s->icol[head[p]] = 1;
      s->drow[1][p] = 0.0;
      s->drow[3][p] = -kInf;
      s->drow[4][p] = kInf;
    }
    ASSERT_EQ(build_basis_position_map(env, kkt), 0);
  }
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  ZLVLP *kkt = nullptr;
};

TEST(QpCrossNorm, ScaledSumOfSquares) {
  const double one[1] = {-3}, two[2] = {3, -4}, big[2] = {1e200, 1e200}, zeros[3] = {0, 0, 0};
  EXPECT_EQ(mqputil_norm2(0, one, nullptr), 0.0);
  EXPECT_EQ(mqputil_norm2(1, one, nullptr), 3.0);
  EXPECT_DOUBLE_EQ(mqputil_norm2(2, two, nullptr), 5.0);
  EXPECT_DOUBLE_EQ(mqputil_norm2(2, big, nullptr), std::sqrt(2.0) * 1e200);
  EXPECT_EQ(mqputil_norm2(3, zeros, nullptr), 0.0);
}

TEST_F(QpCross, LargestInfeasibilities) {
  // x0 basic below its lower bound; the reduced costs of x1 (at lower) and
  // of the logical basic.
  basis({0, 3, 5, 6});
  double *xb = kkt->solution->drow[1];
  xb[0] = -0.5;
  xb[2] = -1e-12;  // rc of x1, x1 at its lower bound: wrong sign, tiny
  xb[3] = 2.0;     // rc of the logical, at lower: right sign
  double p = -1, d = -1;
  mqputil_max_infeas(env, kkt, &p, &d, 0.0);
  EXPECT_EQ(p, 0.5);
  EXPECT_EQ(d, 1e-12);
  mqputil_max_infeas(env, kkt, &p, &d, 1e-10);
  EXPECT_EQ(d, 0.0);
  // The reduced cost of a fixed primal variable never counts.
  kkt->qpsimplex->wlb[1] = kkt->qpsimplex->wub[1] = 0.0;
  xb[2] = -3.0;
  mqputil_max_infeas(env, kkt, &p, &d, 0.0);
  EXPECT_EQ(d, 0.0);
}

TEST_F(QpCross, PositionLimits) {
  basis({0, 3, 4, 5});
  QpSimplexState *s = kkt->qpsimplex;
  const double *lo = kkt->solution->drow[3], *up = kkt->solution->drow[4];
  // rc of x0 (x0 at its upper bound) and rc of x1 (at lower): signs.
  kkt->solution->icol[0] = 2;
  kkt->solution->icol[1] = 0;
  mqputil_position_limits(kkt, 0, 3, detmt_dummy_clock());
  EXPECT_EQ(lo[0], 0.0);   // x0: working bounds
  EXPECT_EQ(up[0], 10.0);
  EXPECT_EQ(lo[2], -kInf);
  EXPECT_EQ(up[2], 0.0);
  EXPECT_EQ(lo[3], 0.0);
  EXPECT_EQ(up[3], kInf);
  // A superbasic entry of its own leaves the working bounds of the rc.
  ASSERT_EQ(superbas_list_set(env, &kkt->solution->plist, 5, 0.25), 0);
  mqputil_position_limits(kkt, 3, 3, detmt_dummy_clock());
  EXPECT_EQ(lo[3], s->wlb[5]);
  EXPECT_EQ(up[3], s->wub[5]);
  // The open pair's reduced cost keeps the sign even then; a primal whose
  // reduced cost is dropped is free.
  s->open_pair = 1;
  kkt->simplex->icol[4] = 32;
  mqputil_position_limits(kkt, 0, 3, detmt_dummy_clock());
  EXPECT_EQ(lo[3], 0.0);
  EXPECT_EQ(up[3], kInf);
  EXPECT_EQ(lo[0], -kInf);
  EXPECT_EQ(up[0], kInf);
}

TEST_F(QpCross, PrimalResidual) {
  basis({0, 3, 5, 6});
  QpSimplexState *s = kkt->qpsimplex;
  // Nonbasic variables without a lower bound are superbasic at 0.
  for (int32_t j = 0; j < kkt->lpdata->wcols; ++j)
    if (kkt->solution->icol[j] == 0 && s->wlb[j] <= -kInf) kkt->solution->icol[j] = 3;
  // All values zero against a zero right-hand side: exact.
  for (int i = 0; i < 4; ++i) s->wrhs[i] = 0.0;
  double r = -1;
  ASSERT_EQ(mqputil_primal_residual(env, kkt, &r), 0);
  EXPECT_EQ(r, 0.0);
  // A right-hand side of norm 0.5 is the absolute residual; of norm 5 the
  // relative one.
  s->wrhs[0] = 0.3;
  s->wrhs[1] = 0.4;
  ASSERT_EQ(mqputil_primal_residual(env, kkt, &r), 0);
  EXPECT_DOUBLE_EQ(r, 0.5);
  s->wrhs[0] = 3;
  s->wrhs[1] = 4;
  ASSERT_EQ(mqputil_primal_residual(env, kkt, &r), 0);
  EXPECT_DOUBLE_EQ(r, 1.0);
}

// A spike over the four positions.
struct Spike {
  std::vector<double> v;
  std::vector<int32_t> idx;
  DenseIndexedVec d{};
  explicit Spike(std::vector<double> values) : v(std::move(values)) {
    for (int32_t i = 0; i < int32_t(v.size()); ++i)
      if (v[size_t(i)] != 0.0) idx.push_back(i);
    idx.push_back(0);
    d.dim = int32_t(v.size());
    d.nnz = int32_t(idx.size()) - 1;
    d.indices = idx.data();
    d.values = v.data();
  }
};

TEST_F(QpCross, RatioTestBlocksUnboundedAndBoundMoves) {
  basis({0, 3, 5, 6});
  QpSimplexState *s = kkt->qpsimplex;
  QpRatioTest *rt = s->rt;
  ASSERT_NE(rt, nullptr);
  rt->harris = 0.0;
  rt->pivot_tol = 1e-8;
  s->open_pair = -1;
  s->chosen_pos = -1;
  double *xb = kkt->solution->drow[1];
  double *lo = kkt->solution->drow[3];
  xb[0] = 2.0;
  lo[0] = 0.0;
  // x0 falls by the step: it blocks at its lower limit after 2.
  Spike blocking({1.0, 0, 0, 0});
  ASSERT_EQ(qpcross_ratio_test(0.0, 1e75, env, rt, kkt, 1, &blocking.d, 1), 0);
  EXPECT_EQ(rt->block_pos, 0);
  EXPECT_DOUBLE_EQ(rt->step, 2.0);
  EXPECT_EQ(rt->leave_status, 0);
  // Nothing blocks and the entering variable has no limit of its own.
  Spike free_step({0, 1.0, 0, 0});
  EXPECT_EQ(qpcross_ratio_test(0.0, 1e75, env, rt, kkt, 1, &free_step.d, 1), 2);
  // Entries of at most 1e-13 with a finite own step: a bound move.
  Spike tiny({1e-14, 0, 0, 0});
  ASSERT_EQ(qpcross_ratio_test(0.0, 3.0, env, rt, kkt, 1, &tiny.d, 1), 0);
  EXPECT_EQ(rt->block_pos, -1);
  EXPECT_EQ(rt->step, 3.0);
  EXPECT_EQ(rt->leave_status, 2);
  // The own step is shorter than the block, which is not the preferred
  // position: a bound move, with the objective change of the model.
  ASSERT_EQ(qpcross_ratio_test(2.0, 1.5, env, rt, kkt, 1, &blocking.d, 1), 0);
  EXPECT_EQ(rt->block_pos, -1);
  EXPECT_EQ(rt->step, 1.5);
  EXPECT_EQ(rt->leave_status, 2);
  // No open pair: the first-order coefficient is -1 and the curvature the
  // spike at the chosen position (none here, outside a primal pass it is
  // the other way round): -(c1 t)(partner - t curv / 2).
  const double c1 = qpsutil_is_primal_pass(kkt) ? -1.0 : 0.0, curv = qpsutil_is_primal_pass(kkt) ? 0.0 : -1.0;
  EXPECT_DOUBLE_EQ(rt->objchange, -(c1 * 1.5) * (2.0 - 1.5 * curv * 0.5));
  // A pivot below the tolerance is refused; the record keeps the largest
  // magnitude of the whole spike (the free row dual's 2), by which the
  // caller judges the refused pivot, not the candidates' 5e-9.
  Spike small({5e-9, 2.0, 0, 0});
  EXPECT_EQ(qpcross_ratio_test(0.0, 1e75, env, rt, kkt, 1, &small.d, 1), 9003);
  EXPECT_EQ(rt->block_pos, 0);
  EXPECT_EQ(rt->maxmag, 2.0);
  // Direction 0 without an open pair and a fresh factor: no step, 0.
  EXPECT_EQ(qpcross_ratio_test(0.0, 1e75, env, rt, kkt, 0, &blocking.d, 1), 0);
  EXPECT_EQ(rt->block_pos, -1);
  // Bad arguments.
  EXPECT_EQ(qpcross_ratio_test(0.0, 1e75, env, rt, kkt, 2, &blocking.d, 1), 1003);
  EXPECT_EQ(qpcross_ratio_test(0.0, 1e75, env, rt, kkt, 1, &blocking.d, 7), 1003);
}

}  // namespace

// The limit of a chosen basic primal position moves out past its value,
// with the variable's working bound; it is fixed no longer. Phase 2 counts
// the shift and refuses one above 1000; other positions are not shifted.
TEST_F(QpCross, ShiftOfAPositionBound) {
  basis({0, 3, 4, 5});
  QpSimplexState *s = kkt->qpsimplex;
  SolutionRecord *sol = kkt->solution;
  double *xb = sol->drow[1], *lo = sol->drow[3], *up = sol->drow[4];
  s->step_tol = 1e-9;
  kkt->simplex->icol[0] = 2;
  xb[0] = -0.5;
  lo[0] = 0.0;
  up[0] = 10.0;
  const int64_t before = s->perturb.shifts;
  EXPECT_EQ(qpsplx_shift_pos_bound(&s->perturb, env, kkt, 0, 2), 1);
  EXPECT_DOUBLE_EQ(lo[0], -0.5);
  EXPECT_DOUBLE_EQ(s->wlb[0], -0.5);
  EXPECT_EQ(up[0], 10.0);
  EXPECT_EQ(kkt->simplex->icol[0], 0);
  EXPECT_EQ(s->perturb.shifts, before + 1);
  // Above the upper limit; phase 1 draws a factor in [1, 1.2) and does not
  // count.
  xb[0] = 12.0;
  EXPECT_EQ(qpsplx_shift_pos_bound(&s->perturb, env, kkt, 0, 1), 1);
  EXPECT_GE(up[0], 12.0);
  EXPECT_LT(up[0], 10.0 + 2.0 * 1.2);
  EXPECT_EQ(s->wub[0], up[0]);
  EXPECT_EQ(s->perturb.shifts, before + 1);
  // Phase 2 refuses a shift above 1000.
  xb[0] = up[0] + 2000.0;
  const double keep = up[0];
  EXPECT_EQ(qpsplx_shift_pos_bound(&s->perturb, env, kkt, 0, 2), 0);
  EXPECT_EQ(up[0], keep);
  // A row dual, a reduced cost and a position out of range: no shift.
  for (int32_t p : {1, 2, -1, 4}) EXPECT_EQ(qpsplx_shift_pos_bound(&s->perturb, env, kkt, p, 2), 0) << p;
}
