// Starting basis of the QP simplex on the KKT problem (the crash of each
// method, a kept basis, the "qstart" LP's basis installed on the QP), and
// the basis copy that closes an open pair.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/lu/lu.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/simplex/build.h"

namespace {

constexpr double kInf = 1e20;

// Six columns and two rows (n = 6, m = 2, P = 8, K = 10):
//   x0 in [-4, 4], x1 in [0, 5], x2 in [-5, 0], x3 free, x4 >= 3, x5 in [0, 1];
//   c = (1, -1, 1, 0, 2, -3); Q diagonal 2 on x0..x2, and the block of
//   x3, x4, x5 with off-diagonal entries (x3, x4) and (x4, x5).
class QpsStart : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    env = ZLVopenZELVO(&status);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // The QP in the given sense (the maximisation negates c and Q) with its
  // KKT problem, state and solution record for the method.
  void make(int sense, int method) {
    int status = 0;
    lp = ZLVcreateprob(env, &status, "start");
    ASSERT_NE(lp, nullptr);
    const double s = sense;
    const double obj[6] = {s * 1, s * -1, s * 1, 0, s * 2, s * -3};
    const double rhs[2] = {10, -20}, lb[6] = {-4, 0, -5, -kInf, 3, 0}, ub[6] = {4, 5, 0, kInf, kInf, 1};
    const char rs[2] = {'L', 'G'};
    const int beg[6] = {0, 2, 3, 4, 6, 7}, cnt[6] = {2, 1, 1, 2, 1, 1}, ind[8] = {0, 1, 0, 0, 0, 1, 0, 0};
    const double val[8] = {1, 1, 1, 1, 1, -1, 1, 1};
    ASSERT_EQ(ZLVcopylp(env, lp, 6, 2, sense, obj, rhs, rs, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const int qb[6] = {0, 1, 2, 3, 5, 8}, qc[6] = {1, 1, 1, 2, 3, 2};
    const int qi[10] = {0, 1, 2, 3, 4, 3, 4, 5, 4, 5};
    const double qv[10] = {s * 2, s * 2, s * 2, s * 2, s * 1, s * 1, s * 2, s * 1, s * 1, s * 2};
    ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, qv), 0);
    ASSERT_EQ(qppreso_kkt(env, lp), 0);
    kkt = lp->qpdata->kkt;
    ASSERT_EQ(qpsplx_state_init(env, kkt), 0);
    ASSERT_EQ(load_set_solution(env, kkt, method), 0);
  }
  std::vector<int32_t> statuses() const {
    return std::vector<int32_t>(kkt->solution->icol, kkt->solution->icol + kkt->lpdata->cols);
  }
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  ZLVLP *kkt = nullptr;
};

// Every start is complementary, holds n + 2m basic variables with the row
// duals basic, and gives the head, position map and (unless the start kept
// the basis, which leaves the state as it was) the checkpoint.
void expect_complementary(ZLVENV *env, ZLVLP *kkt, bool checkpoint = true) {
  const KktLayout *lay = qppreso_layout(kkt);
  const int32_t *s = kkt->solution->icol;
  for (int32_t v = 0; v < lay->primal; ++v) EXPECT_NE(s[v] == 1, s[lay->rcbase + v] == 1) << v;
  for (int32_t v = lay->primal; v < lay->rcbase; ++v) EXPECT_EQ(s[v], 1) << v;
  int32_t count = -1;
  ASSERT_EQ(qpsplx_rebuild_head(env, kkt, kkt->qpsimplex, &count), 0);
  EXPECT_EQ(count, lay->n + 2 * lay->m);
  for (int32_t p = 0; p < count; ++p) EXPECT_EQ(build_position_map(kkt)[kkt->solution->irow[p]], p);
  if (checkpoint) {
    for (int32_t v = 0; v < lay->primal; ++v) EXPECT_EQ(kkt->qpsimplex->checkpoint[v], s[v]) << v;
  }
}

TEST_F(QpsStart, PrimalCrashFromTheBounds) {
  // CRAIND -1 without a network start solves no LP: the crash.
  ZLVsetintparam(env, ZLV_PARAM_CRAIND, -1);
  make(1, 1);
  ASSERT_EQ(qpsplx_start_basis(env, lp, kkt, 0, 0), 0);
  const std::vector<int32_t> s = statuses();
  const std::vector<int32_t> cols(s.begin(), s.begin() + 6);
  EXPECT_EQ(cols, (std::vector<int32_t>{2, 0, 2, 3, 0, 0}));
  EXPECT_EQ(s[6], 1);  // logicals basic
  EXPECT_EQ(s[7], 1);
  for (int j = 0; j < 6; ++j) EXPECT_EQ(s[size_t(10 + j)], 1);  // structural reduced costs basic
  EXPECT_EQ(s[16], 3);  // the logicals' reduced costs nonbasic at zero
  EXPECT_EQ(s[17], 3);
  expect_complementary(env, kkt);
  EXPECT_FALSE(ouris_has_basis(lp));
}

TEST_F(QpsStart, DualCrashByTheSeparableMinimiserInEitherSense) {
  for (int sense : {1, -1}) {
    SCOPED_TRACE("sense " + std::to_string(sense));
    make(sense, 2);
    ASSERT_EQ(qpsplx_start_basis(env, lp, kkt, 0, 0), 0);
    const std::vector<int32_t> s = statuses();
    // x0..x2 at their interior minimisers -1/2, 1/2, -1/2: basic with the
    // reduced cost at 3. x3..x5 carry off-diagonal Q entries and are never
    // basic: free 3, only a lower bound 0, a box with a negative cost 2.
    const std::vector<int32_t> cols(s.begin(), s.begin() + 6);
    EXPECT_EQ(cols, (std::vector<int32_t>{1, 1, 1, 3, 0, 2}));
    for (int j = 0; j < 3; ++j) EXPECT_EQ(s[size_t(10 + j)], 3);
    expect_complementary(env, kkt);
    // The crash leaves Q's diagonal and the objective as they were.
    const QMatrix *q = lp->qpdata->q;
    for (int j = 0; j < 6; ++j) EXPECT_EQ(q->diag[j], 2.0 * sense) << j;
    double c5 = 0.0;
    ZLVgetobj(env, lp, &c5, 5, 5);
    EXPECT_EQ(c5, -3.0 * sense);
    ZLVfreeprob(env, &lp);
  }
}

TEST_F(QpsStart, AdvancedStartKeepsAComplementaryBasisOnly) {
  ZLVsetintparam(env, ZLV_PARAM_CRAIND, -1);
  make(1, 2);
  ASSERT_EQ(qpsplx_start_basis(env, lp, kkt, 0, 0), 0);
  const int32_t primal = qppreso_layout(kkt)->primal;
  const std::vector<int32_t> first(kkt->qpsimplex->checkpoint, kkt->qpsimplex->checkpoint + primal);
  // A different complementary basis, held as a QP simplex solution, is kept
  // with its head and the state as they are.
  int32_t *s = kkt->solution->icol;
  s[4] = 1;
  s[14] = 3;
  s[1] = 0;
  s[11] = 1;
  load_mark_solution_valid(kkt);
  std::vector<int32_t> kept = statuses();
  kkt->qpsimplex->singular_count = 2;
  ASSERT_EQ(qpsplx_start_basis(env, lp, kkt, 1, 0), 0);
  EXPECT_EQ(statuses(), kept);
  EXPECT_EQ(std::vector<int32_t>(kkt->qpsimplex->checkpoint, kkt->qpsimplex->checkpoint + primal), first);
  EXPECT_EQ(kkt->qpsimplex->singular_count, 2);
  expect_complementary(env, kkt, false);
  // A basis short of a basic member (x4 and its reduced cost both
  // nonbasic) is not kept.
  s[4] = 0;
  load_mark_solution_valid(kkt);
  ASSERT_EQ(qpsplx_start_basis(env, lp, kkt, 1, 0), 0);
  expect_complementary(env, kkt);
  EXPECT_EQ(kkt->solution->icol[4], 0);
  EXPECT_EQ(kkt->solution->icol[14], 1);
}

// A kept basis that a run left with an open pair (a primal basic with its
// reduced cost, another pair with neither) keeps its statuses but for the
// pair, which is closed: the open pair's reduced cost leaves for that of
// the pair with neither member basic.
TEST_F(QpsStart, AdvancedStartClosesTheOpenPairOfAKeptBasis) {
  ZLVsetintparam(env, ZLV_PARAM_CRAIND, -1);
  make(1, 2);
  ASSERT_EQ(qpsplx_start_basis(env, lp, kkt, 0, 0), 0);
  int32_t *s = kkt->solution->icol;
  int32_t p = -1, k = -1;
  for (int32_t j = 0; j < 8; ++j) {
    if (s[j] != 1 && p < 0) p = j;
    if (s[j] == 1 && k < 0) k = j;
  }
  ASSERT_GE(p, 0);
  ASSERT_GE(k, 0);
  s[p] = 1;
  s[k] = 0;
  std::vector<int32_t> want = statuses();
  want[size_t(10 + p)] = 3;
  want[size_t(10 + k)] = 1;
  load_mark_solution_valid(kkt);
  ASSERT_EQ(qpsplx_start_basis(env, lp, kkt, 1, 0), 0);
  EXPECT_EQ(statuses(), want);
  expect_complementary(env, kkt);
  EXPECT_NE(kkt->factor, nullptr);
}

// A fresh start replaces the basis the factor was made of: the factor of a
// previous run goes (its record stays), while a kept basis keeps it.
TEST_F(QpsStart, FreshStartDiscardsTheFactorAKeptBasisKeepsIt) {
  ZLVsetintparam(env, ZLV_PARAM_CRAIND, -1);
  make(1, 2);
  ASSERT_EQ(qpsplx_start_basis(env, lp, kkt, 0, 0), 0);
  ASSERT_EQ(qpsutil_refactor(env, kkt), 0);
  ASSERT_NE(kkt->factor, nullptr);
  ASSERT_EQ(kkt->factor->valid, 1);
  load_mark_solution_valid(kkt);
  ASSERT_EQ(qpsplx_start_basis(env, lp, kkt, 1, 0), 0);
  EXPECT_EQ(kkt->factor->valid, 1);
  load_mark_solution_valid(kkt);
  ASSERT_EQ(qpsplx_start_basis(env, lp, kkt, 0, 0), 0);
  ASSERT_NE(kkt->factor, nullptr);
  EXPECT_EQ(kkt->factor->valid, 0);
  expect_complementary(env, kkt);
}

TEST_F(QpsStart, QstartLpBasisBecomesTheQpsBasis) {
  ZLVsetintparam(env, ZLV_PARAM_CRAIND, 1);
  make(1, 1);
  ASSERT_FALSE(ouris_has_basis(lp));
  ASSERT_EQ(qpsplx_start_basis(env, lp, kkt, 0, 0), 0);
  EXPECT_TRUE(ouris_has_basis(lp));
  // The KKT statuses are the QP's basis mapped over.
  for (int j = 0; j < 6; ++j) EXPECT_EQ(kkt->solution->icol[j], lp->basis->cstat[j]) << j;
  expect_complementary(env, kkt);
}

TEST_F(QpsStart, ClosingAnOpenPairTakesTheHighestPairWithNeitherBasic) {
  ZLVsetintparam(env, ZLV_PARAM_CRAIND, -1);
  make(1, 1);
  ASSERT_EQ(qpsplx_start_basis(env, lp, kkt, 0, 0), 0);
  // x0 entered with its reduced cost still basic: the pair of x0 is open,
  // and the pairs of x2 and x5 have neither member basic.
  int32_t *s = kkt->solution->icol;
  QpSimplexState *state = kkt->qpsimplex;
  const int32_t at = build_position_map(kkt)[10];
  ASSERT_GE(at, 0);
  s[0] = 1;
  s[12] = 3;
  s[15] = 3;
  state->open_pair = 0;
  // A factor switched to extended precision keeps its record through the
  // closing: only its validity goes.
  ASSERT_EQ(lu_switch_to_extended(env, kkt), 0);
  const LuFactor *factor = kkt->factor;
  ASSERT_NE(factor, nullptr);
  ASSERT_EQ(qpsplx_close_pair(env, lp), 0);
  ASSERT_EQ(kkt->factor, factor);
  EXPECT_EQ(kkt->factor->extended, 1);
  EXPECT_EQ(kkt->factor->valid, 0);
  EXPECT_FALSE(ouris_has_basis(lp));  // closing alone copies nothing
  EXPECT_EQ(s[10], 3);
  EXPECT_EQ(s[15], 1);
  EXPECT_EQ(s[12], 3);
  EXPECT_EQ(kkt->solution->irow[at], 15);
  EXPECT_EQ(build_position_map(kkt)[15], at);
  EXPECT_EQ(build_position_map(kkt)[10], -1);
  // The copy writes the primal statuses into the QP's basis record.
  ASSERT_EQ(qpsplx_copy_basis_only(env, lp), 0);
  ASSERT_TRUE(ouris_has_basis(lp));
  for (int j = 0; j < 6; ++j) EXPECT_EQ(lp->basis->cstat[j], s[j]) << j;
  EXPECT_EQ(lp->basis->rstat[0], s[6]);
}

// The KKT problem is scaled before the start: a Q diagonal of 1e-4 gives
// x0 and x1 the column factor 0.01, so their box [0, 10] is [0, 0.1]
// scaled. The dual crash must weigh c and Q (the QP's own units) against
// the box in the same units: the minimiser 1 is interior, and the middle
// of the box (CRAIND -1) is 5, above it.
TEST_F(QpsStart, DualCrashWeighsTheMinimiserInTheQpsUnitsOnAScaledKkt) {
  struct Case {
    int craind;
    int32_t status;
  };
  for (const Case &k : {Case{1, 1}, Case{-1, 0}}) {
    SCOPED_TRACE("CRAIND " + std::to_string(k.craind));
    ZLVsetintparam(env, ZLV_PARAM_CRAIND, k.craind);
    int status = 0;
    lp = ZLVcreateprob(env, &status, "scaled");
    ASSERT_NE(lp, nullptr);
    const double obj[2] = {-1e-4, -1e-4}, rhs[1] = {100}, lb[2] = {0, 0}, ub[2] = {10, 10};
    const char rs[1] = {'L'};
    const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
    const double val[2] = {1, 1};
    ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, rs, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const int qb[2] = {0, 1}, qc[2] = {1, 1}, qi[2] = {0, 1};
    const double qv[2] = {1e-4, 1e-4};
    ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, qv), 0);
    ASSERT_EQ(qppreso_kkt(env, lp), 0);
    kkt = lp->qpdata->kkt;
    load_scale(env, kkt, 0);
    ASSERT_TRUE(ouris_is_scaled(kkt));
    ASSERT_NEAR(kkt->lpdata->ub[0], 0.1, 1e-12);
    ASSERT_EQ(qpsplx_state_init(env, kkt), 0);
    ASSERT_EQ(load_set_solution(env, kkt, 2), 0);
    ASSERT_EQ(qpsplx_start_basis(env, lp, kkt, 0, 0), 0);
    const std::vector<int32_t> s = statuses();
    EXPECT_EQ(s[0], k.status);
    EXPECT_EQ(s[1], k.status);
    expect_complementary(env, kkt);
    ZLVfreeprob(env, &lp);
  }
}

}  // namespace
