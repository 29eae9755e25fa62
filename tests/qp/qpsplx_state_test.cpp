// QP simplex state, basis-position limits, objective term and checks,
// pricing and the ratio test, on the KKT problem of a small QP.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/qp/qpsutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/simplex/build.h"

namespace {

constexpr double kInf = 1e20;

// min x0 + x1 + ½(2x0² + 2x0x1 + 4x1²) s.t. x0 + x1 <= 4, x0 in [0, 10],
// x1 in [-1e20, 5]: KKT with n = 2, m = 1, P = 3, K = 4, 7 columns, 4 rows.
class QpsState : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    env = ZLVopenZELVO(&status);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, 1043, 0);
    lp = ZLVcreateprob(env, &status, "q");
    ASSERT_NE(lp, nullptr);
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
  // State, solution record and simplex work record with the given head.
  void basis(const std::vector<int32_t> &head, int32_t method = 1) {
    ASSERT_EQ(qpsplx_state_init(env, kkt), 0);
    ASSERT_EQ(load_set_solution(env, kkt, method), 0);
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
    }
    ASSERT_EQ(build_basis_position_map(env, kkt), 0);
  }
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  ZLVLP *kkt = nullptr;
};

TEST_F(QpsState, CreateResetAndRelease) {
  ASSERT_EQ(qpsplx_state_init(env, kkt), 0);
  QpSimplexState *s = kkt->qpsimplex;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->phase, 0);
  EXPECT_EQ(s->open_pair, -1);
  EXPECT_EQ(s->last_leave, -1);
  EXPECT_EQ(s->drop_var, -1);
  EXPECT_EQ(s->chosen_pos, -1);
  EXPECT_EQ(s->perturb.shifting, 1);
  EXPECT_EQ(s->perturb.shift_limit, 9223372036800000000LL);
  EXPECT_EQ(s->test_period, 13);  // trunc(7^(2/3)) + 10
  EXPECT_DOUBLE_EQ(s->feas_tol, 1e-6);
  EXPECT_DOUBLE_EQ(s->step_tol, 1e-6);
  ASSERT_NE(s->rt, nullptr);
  EXPECT_EQ(s->rt->colcount, kkt->lpdata->matcnt);
  EXPECT_DOUBLE_EQ(s->rt->pivot_tol, 1e-8);
  // A second init keeps the record and resets it.
  s->phase = 2;
  s->open_pair = 1;
  s->feas_tol = 1e-3;
  ASSERT_EQ(qpsplx_state_init(env, kkt), 0);
  EXPECT_EQ(kkt->qpsimplex, s);
  EXPECT_EQ(s->phase, 0);
  EXPECT_EQ(s->open_pair, -1);
  EXPECT_DOUBLE_EQ(s->feas_tol, 1e-6);
  qpsplx_free_state(env, kkt);
  EXPECT_EQ(kkt->qpsimplex, nullptr);
  qpsplx_free_state(env, kkt);
  // A problem that is no KKT problem has no state.
  EXPECT_EQ(qpsplx_state_init(env, lp), 1009);
  EXPECT_EQ(lp->qpsimplex, nullptr);
  // The problem's release frees a state left on it.
  ASSERT_EQ(qpsplx_state_init(env, kkt), 0);
}

// The pricing candidate store in the state's block: P entries, reference
// -1.0, weights 1.0, the heap scoring through it, the mode by size and by
// the internal parameter 1054, initialised again in place on a reset; the
// candidate count from the simplex work record, else the size table.
TEST_F(QpsState, CandidateStoreAndCount) {
  ASSERT_EQ(qpsplx_state_init(env, kkt), 0);
  QpSimplexState *s = kkt->qpsimplex;
  EXPECT_EQ(s->candidates.n, 3);
  EXPECT_DOUBLE_EQ(s->candidates.offset, -1.0);
  EXPECT_EQ(s->candidates.mode, 3);  // 4 rows x 7 columns is small
  ASSERT_NE(s->candidates.weights, nullptr);
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(s->candidates.weights[k], 1.0);
  EXPECT_EQ(s->heap.weights, &s->candidates.weights);
  EXPECT_EQ(s->cand_count, 5);  // 4 KKT rows, no simplex work record
  double *weights = s->candidates.weights;
  weights[1] = 7.0;
  s->candidates.offset = 2.0;
  ZLVsetintparam(env, 1054, 0);
  ASSERT_EQ(load_set_simplex_data(env, kkt, kkt->lpdata->icols, 0.0), 0);
  kkt->simplex->qp_candidates = 12;
  ASSERT_EQ(qpsplx_state_init(env, kkt), 0);
  EXPECT_EQ(kkt->qpsimplex, s);
  EXPECT_EQ(s->candidates.weights, weights);
  EXPECT_DOUBLE_EQ(weights[1], 1.0);
  EXPECT_DOUBLE_EQ(s->candidates.offset, -1.0);
  EXPECT_EQ(s->candidates.mode, 4);
  EXPECT_EQ(s->cand_count, 12);
  kkt->simplex->qp_candidates = 1000;
  ASSERT_EQ(qpsplx_state_init(env, kkt), 0);
  EXPECT_EQ(s->cand_count, kQpsMaxCandidates);
  const int32_t rows[] = {99, 100, 499, 500, 999, 1000, 4999, 5000, 9999, 10000, 99999, 100000};
  const int32_t want[] = {5, 10, 10, 15, 15, 20, 20, 25, 25, 30, 30, 35};
  for (size_t k = 0; k < std::size(rows); ++k) EXPECT_EQ(qpsplx_candidate_count(rows[k]), want[k]) << rows[k];
}

TEST_F(QpsState, AllocationFailuresLeaveNoState) {
  Allocator *saved = env->allocator;
  const int64_t runs = zelvo_test::failalloc_sweep([&](Allocator *a) {
    env->allocator = a;
    const int st = qpsplx_state_init(env, kkt);
    if (st != 0) {
      EXPECT_EQ(kkt->qpsimplex, nullptr);
    }
    qpsplx_free_state(env, kkt);
    env->allocator = saved;
    return st;
  });
  EXPECT_GT(runs, 2);
}

// Position limits: K = 4, rc of x0 is column 4, of x1 column 5, of the slack 6.
TEST_F(QpsState, PositionLimitsByPartnerStatus) {
  struct Case {
    const char *what;
    int32_t partner_status;
    int32_t kind;
    double lo, up;
  };
  const Case cases[] = {
      {"partner at lower", 0, 0, 0, kInf},
      {"partner at upper", 2, 0, -kInf, 0},
      {"partner free", 3, 0, 0, 0},
      {"partner fixed kind wins over status", 0, 2, -kInf, kInf},
      {"partner dropped", 3, 32, -kInf, kInf},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    basis({4, 2, 3, 1});
    kkt->solution->icol[0] = c.partner_status;
    kkt->simplex->icol[0] = c.kind;
    qpsplx_position_limits(kkt, 0, 3, detmt_dummy_clock());
    EXPECT_EQ(kkt->solution->drow[3][0], c.lo);
    EXPECT_EQ(kkt->solution->drow[4][0], c.up);
    // A row dual is unrestricted.
    EXPECT_EQ(kkt->solution->drow[3][2], -kInf);
    EXPECT_EQ(kkt->solution->drow[4][2], kInf);
  }
}

TEST_F(QpsState, OpenPairLimitsAroundTheMidpoint) {
  // x0 in [0, 10] at position 0, its reduced cost at position 1.
  struct Case {
    double x;
    double rlo, rup, plo, pup;
  };
  const Case cases[] = {{3, 0, kInf, -kInf, 0}, {7, -kInf, 0, 10, kInf}, {5, -kInf, 0, 10, kInf}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.x);
    basis({0, 4, 2, 3});
    kkt->solution->drow[1][0] = c.x;
    DetClock clock{};
    qpsplx_position_limits(kkt, 0, 1, &clock);
    EXPECT_EQ(kkt->solution->drow[3][1], c.rlo);
    EXPECT_EQ(kkt->solution->drow[4][1], c.rup);
    EXPECT_EQ(kkt->solution->drow[3][0], c.plo);
    EXPECT_EQ(kkt->solution->drow[4][0], c.pup);
  }
  // An empty range writes and charges nothing.
  kkt->solution->drow[3][0] = 123;
  DetClock clock{};
  const DetClock before = clock;
  qpsplx_position_limits(kkt, 1, 0, &clock);
  EXPECT_EQ(kkt->solution->drow[3][0], 123);
  EXPECT_EQ(std::memcmp(&clock, &before, sizeof clock), 0);
}

TEST_F(QpsState, PrimalLimitsFollowWorkingBounds) {
  basis({0, 5, 2, 4});
  QpSimplexState *s = kkt->qpsimplex;
  s->wlb[0] = -1;  // a shifted bound
  s->open_pair = 0;
  kkt->solution->drow[1][3] = -2.0;  // rc of the open pair, negative
  kkt->simplex->icol[5] = 32;        // reduced cost of x1 dropped: x1 is free
  kkt->solution->irow[1] = 1;
  ASSERT_EQ(build_basis_position_map(env, kkt), 0);
  qpsplx_primal_limits(kkt, 0, 3, detmt_dummy_clock());
  const double *lo = kkt->solution->drow[3], *up = kkt->solution->drow[4];
  EXPECT_EQ(lo[0], -1);
  EXPECT_EQ(up[0], 10);
  EXPECT_EQ(lo[1], -kInf);
  EXPECT_EQ(up[1], kInf);
  EXPECT_EQ(lo[3], -kInf);
  EXPECT_EQ(up[3], 0);
  kkt->solution->drow[1][3] = 0.0;
  qpsplx_primal_limits(kkt, 3, 3, detmt_dummy_clock());
  EXPECT_EQ(lo[3], 0);
  EXPECT_EQ(up[3], kInf);
}

TEST_F(QpsState, XqxOfColumnAndDiagonalForms) {
  const double x[2] = {1, 2};
  // ½(2 + 2·2 + 4·4) = 11.
  EXPECT_DOUBLE_EQ(qp_xqx(lp, x, detmt_dummy_clock()), 11.0);
  const double tiny[2] = {1e-14, 0};
  EXPECT_EQ(qp_xqx(lp, tiny, detmt_dummy_clock()), 0.0);
  int status = 0;
  ZLVLP *d = ZLVcreateprob(env, &status, "d");
  const double obj[2] = {0, 0}, lb[2] = {0, 0}, ub[2] = {1, 1};
  ASSERT_EQ(ZLVcopylp(env, d, 2, 0, 1, obj, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      lb, ub, nullptr),
            0);
  EXPECT_EQ(qp_xqx(d, x, detmt_dummy_clock()), 0.0);  // no Q
  const double qd[2] = {1e30, 3};
  ASSERT_EQ(ZLVcopyqpsep(env, d, qd), 0);
  ASSERT_TRUE(d->qpdata->q->diagonal);
  EXPECT_GT(qp_xqx(d, tiny, detmt_dummy_clock()), 0.0);  // diagonal form keeps the term
  ZLVfreeprob(env, &d);
}

TEST_F(QpsState, PassKindAndTolerances) {
  basis({0, 5, 2, 6});
  QpSimplexState *s = kkt->qpsimplex;
  const int table[4][3] = {{1, 2, 1}, {2, 1, 1}, {1, 1, 0}, {2, 2, 0}};
  for (const auto &t : table) {
    s->phase = t[0];
    kkt->solution->method = t[1];
    EXPECT_EQ(qpsutil_is_primal_pass(kkt), t[2]);
  }
  EXPECT_EQ(qpsutil_tolerances_at_default(env, kkt), 1);
  s->feas_tol = 1e-5;
  EXPECT_EQ(qpsutil_tolerances_at_default(env, kkt), 0);
}

TEST_F(QpsState, OptimalBecomesFiveOnlyForRealViolations) {
  struct Case {
    const char *what;
    double x0, rc_x1;
    int32_t fix_x1;
    int32_t want;
  };
  // x0 in [0, 10] basic at position 0, reduced cost of x1 (at lower) at 1.
  const Case cases[] = {
      {"feasible", 5, 0.5, 0, 1},
      {"x0 above its bound", 10 + 2e-6, 0.5, 0, 5},
      {"dual sign violated", 5, -2e-6, 0, 5},
      // Far beyond the tolerance the point is no optimum: non-optimal.
      {"x0 far above its bound", 10 + 38, 0.5, 0, 6},
      {"dual sign far off", 5, -0.5, 0, 6},
      {"fixed column's reduced cost not counted", 5, -1.0, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    basis({0, 5, 2, 3});
    kkt->solution->available = 1;
    kkt->solstat = 1;
    if (c.fix_x1) kkt->lpdata->lb[1] = kkt->lpdata->ub[1] = 1;
    kkt->solution->drow[1][0] = c.x0;
    kkt->solution->drow[1][1] = c.rc_x1;
    kkt->solution->drow[1][2] = 0.0;
    kkt->solution->drow[1][3] = 0.0;
    EXPECT_EQ(qpsutil_check_unscaled_infeas(env, kkt), c.want != 1 ? 1 : 0);
    EXPECT_EQ(kkt->solstat, c.want);
    if (c.want == 6) {
      EXPECT_EQ(kkt->solution->pfeas + kkt->solution->dfeas, 0);
    }
  }
}

// Pricing: phase 2 of the primal method is a primal pass, phase 1 the other.
TEST_F(QpsState, PrimalPassFullScan) {
  struct Case {
    const char *what;
    int32_t stat0;
    double d0, d1;
    int32_t want, partner;
  };
  const Case cases[] = {
      {"free column above 10 tol taken at once", 3, 2e-5, -5, 0, 0},
      {"largest violation otherwise", 0, 2e-5, -5, 1, 1},
      {"violation equal to the tolerance is none", 0, 1.0, -1e-6, -1, -1},
      {"free column below 10 tol competes", 3, 5e-6, -4e-6, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    basis({4, 5, 6, 2});
    QpSimplexState *s = kkt->qpsimplex;
    s->phase = 2;
    s->density = 1.0;
    kkt->solution->icol[0] = c.stat0;
    kkt->solution->icol[1] = 0;
    kkt->solution->icol[2] = 1;  // slack basic: its reduced cost is skipped
    kkt->solution->drow[1][0] = c.d0;
    kkt->solution->drow[1][1] = c.d1;
    kkt->solution->drow[1][2] = -100;
    int32_t e = 7;
    EXPECT_EQ(qpsutil_choose_entering(env, s, kkt, &e), c.want >= 0 ? 1 : 0);
    EXPECT_EQ(e, c.want);
    if (c.want >= 0) {
      EXPECT_EQ(s->partner_pos, c.partner);
      EXPECT_EQ(s->restoring, 0);
    }
  }
}

TEST_F(QpsState, OtherPassScanAndHeapAgree) {
  for (double density : {1.0, 0.0}) {
    SCOPED_TRACE(density);
    basis({3, 0, 1, 6});
    QpSimplexState *s = kkt->qpsimplex;
    s->phase = 1;  // primal method: the other pass
    s->density = density;
    kkt->solution->drow[1][1] = -0.5;  // x0 below 0
    kkt->solution->drow[1][2] = 6.0;   // x1 above 5
    if (density < 1) {
      const int32_t vars[3] = {4, 5, 6};
      qpsutil_keys_by_variable(env, kkt, 3, vars);
      EXPECT_DOUBLE_EQ(s->keys[0], -0.5);
      EXPECT_DOUBLE_EQ(s->keys[1], -1.0);
      EXPECT_EQ(s->keys[2], 1e37);  // the slack is not basic
    }
    int32_t e = -1;
    EXPECT_EQ(qpsutil_choose_entering(env, s, kkt, &e), 1);
    EXPECT_EQ(e, 5);  // the reduced cost of x1
    EXPECT_EQ(s->partner_pos, 2);
    int32_t dir = 0;
    EXPECT_DOUBLE_EQ(qpsutil_infeasibility(kkt, 5, 2, &dir), 1.0);
    EXPECT_EQ(dir, -1);
    EXPECT_DOUBLE_EQ(qpsutil_infeasibility(kkt, 4, 1, &dir), 0.5);
    EXPECT_EQ(dir, 1);
  }
}

TEST_F(QpsState, PrimalPassKeysByPosition) {
  basis({4, 5, 6, 2});
  QpSimplexState *s = kkt->qpsimplex;
  s->phase = 2;
  kkt->solution->icol[0] = 3;  // free: |d| above 10 tol is taken at once
  kkt->solution->icol[1] = 2;
  kkt->solution->drow[1][0] = 1e-3;
  kkt->solution->drow[1][1] = 0.25;
  kkt->simplex->icol[2] = 2;  // fixed slack: no candidate
  const int32_t pos[4] = {0, 1, 2, 3};
  qpsutil_keys_by_position(env, kkt, 4, pos);
  EXPECT_EQ(s->keys[0], -1e37);
  EXPECT_DOUBLE_EQ(s->keys[1], -0.25);
  EXPECT_EQ(s->keys[2], 1e37);
  int32_t e = -1;
  EXPECT_EQ(qpsutil_choose_entering(env, s, kkt, &e), 1);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(s->partner_pos, 0);
}

TEST_F(QpsState, HeapWithoutCandidatesAndOpenPair) {
  basis({4, 5, 6, 3});
  QpSimplexState *s = kkt->qpsimplex;
  s->phase = 2;
  for (int j = 0; j < 3; ++j) s->keys[j] = 1e37;
  int32_t e = 0;
  EXPECT_EQ(qpsutil_choose_entering(env, s, kkt, &e), 0);
  EXPECT_EQ(e, -1);
  // Open pair: the complement of the last leaving variable is forced.
  s->open_pair = 1;
  const int32_t K = 4;
  struct Case {
    int32_t last, want;
  };
  for (const Case c : {Case{K + 1, 1}, Case{2, K + 2}, Case{-1, K + 0}}) {
    SCOPED_TRACE(c.last);
    s->last_leave = c.last;
    if (c.last < 0) {  // x0 and its reduced cost both nonbasic
      kkt->solution->irow[0] = 1;
      ASSERT_EQ(build_basis_position_map(env, kkt), 0);
    }
    EXPECT_EQ(qpsutil_choose_entering(env, s, kkt, &e), 1);
    EXPECT_EQ(e, c.want);
    EXPECT_EQ(s->partner_pos, -1);
  }
}

TEST_F(QpsState, InfeasibilityWhileRestoringAndWithAnOpenPair) {
  basis({4, 5, 6, 2});
  QpSimplexState *s = kkt->qpsimplex;
  s->phase = 2;  // primal pass
  const double *rhs = kkt->lpdata->rhs;
  int32_t dir = 0;
  s->restoring = 1;
  s->wrhs[2] = rhs[2] + 0.3;  // stationarity row of x1 shifted up
  EXPECT_DOUBLE_EQ(qpsutil_infeasibility(kkt, 5, 1, &dir), 0.3);
  EXPECT_EQ(dir, 1);
  s->wrhs[2] = rhs[2] - 0.3;
  EXPECT_DOUBLE_EQ(qpsutil_infeasibility(kkt, 5, 1, nullptr), 0.3);
  s->phase = 1;  // other pass: the value at the position itself
  kkt->solution->drow[1][3] = 0.7;
  kkt->solution->icol[2] = 0;
  EXPECT_DOUBLE_EQ(qpsutil_infeasibility(kkt, 2, 3, &dir), -0.7);
  EXPECT_EQ(dir, 1);
  kkt->solution->icol[2] = 2;
  EXPECT_DOUBLE_EQ(qpsutil_infeasibility(kkt, 2, 3, &dir), 0.7);
  EXPECT_EQ(dir, -1);
  // With an open pair only the direction counts.
  s->open_pair = 0;
  const int32_t table[][3] = {{0, 0, 1}, {0, 2, -1}, {0, 3, 0}, {4, 0, 1}, {4, 3, -1}};
  for (const auto &t : table) {
    kkt->solution->icol[0] = t[1];
    EXPECT_EQ(qpsutil_infeasibility(kkt, t[0], 0, &dir), 0.0);
    EXPECT_EQ(dir, t[2]) << t[0] << " " << t[1];
  }
  // A nonbasic row dual (column 3) has no direction, whatever its status.
  for (int32_t st : {0, 2}) {
    kkt->solution->icol[3] = st;
    dir = 7;
    EXPECT_EQ(qpsutil_infeasibility(kkt, 3, 0, &dir), 0.0);
    EXPECT_EQ(dir, 0) << st;
  }
}

// Entries of the restoration stack are priced before the heap: the top
// entries without a pending mark are popped, the first marked one enters
// with the restoring flag; emptying the primal pass's stack recomputes the
// objective.
TEST_F(QpsState, RestorationStackComesFirst) {
  const int32_t K = 4;
  basis({4, 5, 6, 2});  // positions: rc of x0, rc of x1, rc of the slack, the slack
  QpSimplexState *s = kkt->qpsimplex;
  for (int j = 0; j < 3; ++j) s->keys[j] = 1e37;
  double &obj = kkt->solution->dscalar[0];

  s->phase = 2;  // primal pass: positions of marked primal columns
  s->stack[0] = 3;
  s->stack[1] = 0;  // holds a reduced cost: popped
  s->cost_count = 2;
  s->cost_mark[2] = 1;
  obj = 12345.0;
  int32_t e = -1;
  EXPECT_EQ(qpsutil_choose_entering(env, s, kkt, &e), 1);
  EXPECT_EQ(e, K + 2);
  EXPECT_EQ(s->partner_pos, 3);
  EXPECT_EQ(s->restoring, 1);
  EXPECT_EQ(s->cost_count, 1);
  EXPECT_EQ(obj, 12345.0);
  s->cost_mark[2] = 0;
  EXPECT_EQ(qpsutil_choose_entering(env, s, kkt, &e), 0);
  EXPECT_EQ(e, -1);
  EXPECT_EQ(s->restoring, 0);
  EXPECT_EQ(s->cost_count, 0);
  EXPECT_DOUBLE_EQ(obj, qpsplx_objective(kkt, detmt_env_clock(env)));
  EXPECT_NE(obj, 12345.0);

  s->phase = 1;  // the other pass: positions of reduced costs with a bound mark
  s->stack[0] = 1;
  s->bound_count = 1;
  s->bound_mark[1] = 1;
  EXPECT_EQ(qpsutil_choose_entering(env, s, kkt, &e), 1);
  EXPECT_EQ(e, 1);
  EXPECT_EQ(s->partner_pos, 1);
  EXPECT_EQ(s->restoring, 1);
  s->bound_mark[1] = 0;
  obj = 12345.0;
  EXPECT_EQ(qpsutil_choose_entering(env, s, kkt, &e), 0);
  EXPECT_EQ(s->bound_count, 0);
  EXPECT_EQ(obj, 12345.0);
}

TEST_F(QpsState, UnscaledViolationAloneTurnsOptimalToFive) {
  basis({0, 5, 2, 3});
  kkt->solution->available = 1;
  for (int scaled : {0, 1}) {
    SCOPED_TRACE(scaled);
    LpData *d = kkt->lpdata;
    std::vector<double> rs(size_t(d->rows), 1.0), cs(size_t(d->colcap), 1.0);
    cs[0] = 0.25;
    double *saved[3] = {d->act_rowscale, d->act_colscale, d->colscale};
    if (scaled) {
      d->act_rowscale = rs.data();
      d->act_colscale = d->colscale = cs.data();
    }
    kkt->solstat = 1;
    kkt->solution->drow[1][0] = 10 + 0.5e-6;  // x0 over its bound by half of EPRHS
    kkt->solution->drow[1][1] = 0.0;
    qpsutil_check_unscaled_infeas(env, kkt);
    EXPECT_EQ(kkt->solstat, scaled ? 5 : 1);
    d->act_rowscale = saved[0];
    d->act_colscale = saved[1];
    d->colscale = saved[2];
  }
}

// A pivot column over the four basis positions.
struct Column {
  std::vector<int32_t> idx;
  std::vector<double> val = std::vector<double>(4, 0.0);
  DenseIndexedVec vec{};
  Column(std::initializer_list<std::pair<int32_t, double>> e) {
    for (auto [p, a] : e) {
      idx.push_back(p);
      val[size_t(p)] = a;
    }
    vec.dim = 4;
    vec.nnz = int32_t(idx.size());
    vec.indices = idx.data();
    vec.values = val.data();
  }
};

class QpsRatio : public QpsState {
 protected:
  // Primal pass (phase 2 of the primal method) unless phase 1 of it is asked.
  void primal_pass(const std::vector<int32_t> &head, int32_t phase = 2) {
    basis(head, phase == 2 ? 1 : 2);
    kkt->qpsimplex->phase = phase;
    kkt->qpsimplex->rt->harris = 1e-9;
    for (int p = 0; p < 4; ++p) {
      lo()[p] = -kInf;
      up()[p] = kInf;
    }
  }
  double *x() { return kkt->solution->drow[1]; }
  double *lo() { return kkt->solution->drow[3]; }
  double *up() { return kkt->solution->drow[4]; }
  QpRatioTest *rt() { return kkt->qpsimplex->rt; }
};

TEST_F(QpsRatio, SmallestRatioBlocks) {
  primal_pass({0, 1, 3, 6});
  x()[0] = 3, lo()[0] = 0, up()[0] = 10;  // x0: (3 - 0) / 0.5 = 6
  x()[1] = 4, up()[1] = 5;                // x1: (4 - 5) / -1 = 1
  Column c{{0, 0.5}, {1, -1.0}, {2, 2.0}};  // the row dual has no limits
  ASSERT_EQ(qpsutil_ratiotest(env, rt(), kkt, 1, &c.vec, 2, 0.0, 1e75), 0);
  EXPECT_EQ(rt()->block_pos, 1);
  EXPECT_DOUBLE_EQ(rt()->step, 1.0);
  EXPECT_NEAR(rt()->bound, 1.0, 1e-8);
  EXPECT_EQ(rt()->leave_status, 2);  // x1 stops at its upper bound
  EXPECT_EQ(rt()->count, 2);
  // A column without a valid position list gives the same test.
  c.vec.nnz = -1;
  ASSERT_EQ(qpsutil_ratiotest(env, rt(), kkt, 1, &c.vec, 2, 0.0, 1e75), 0);
  EXPECT_EQ(rt()->block_pos, 1);
  EXPECT_DOUBLE_EQ(rt()->step, 1.0);
  c.vec.nnz = 3;
  // A free step below the pass-1 bound is taken instead.
  ASSERT_EQ(qpsutil_ratiotest(env, rt(), kkt, 1, &c.vec, 2, -1.0, 0.25), 0);
  EXPECT_EQ(rt()->block_pos, -1);
  EXPECT_DOUBLE_EQ(rt()->step, 0.25);
  EXPECT_EQ(rt()->leave_status, 2);  // the slack (bounded) stops at its upper bound
}

TEST_F(QpsRatio, TieGoesToTheDenserColumn) {
  const int32_t *cnt = kkt->lpdata->matcnt;
  ASSERT_GT(cnt[0], cnt[2]);
  primal_pass({2, 0, 3, 6});
  x()[0] = 2, lo()[0] = 0;  // slack, ratio 2
  x()[1] = 2, lo()[1] = 0;  // x0, ratio 2
  Column c{{0, 1.0}, {1, 1.0}};
  ASSERT_EQ(qpsutil_ratiotest(env, rt(), kkt, 1, &c.vec, 1, 0.0, 1e75), 0);
  EXPECT_EQ(rt()->block_pos, 1);
  EXPECT_EQ(rt()->leave_status, 0);
}

TEST_F(QpsRatio, NegligibleColumn) {
  primal_pass({0, 1, 3, 6});
  x()[0] = 3, lo()[0] = 0;
  Column c{{0, 1e-14}, {1, -5e-14}};
  EXPECT_EQ(qpsutil_ratiotest(env, rt(), kkt, 1, &c.vec, 2, 0.0, 1e75), 2);
  EXPECT_EQ(rt()->block_pos, -1);
  EXPECT_EQ(qpsutil_ratiotest(env, rt(), kkt, 1, &c.vec, 2, -1.0, 3.0), 0);
  EXPECT_EQ(rt()->block_pos, -1);
  EXPECT_DOUBLE_EQ(rt()->step, 3.0);
}

// A huge entry at a position without limits (an ill-conditioned basis)
// dwarfs the blocking pivot: a pivot at the pivot tolerance or above is
// refused as unstable, only one below it makes the direction unbounded.
TEST_F(QpsRatio, DwarfedPivotRefusedUnlessNegligibleItself) {
  struct Case {
    double pivot;
    int status;
  };
  for (const Case k : {Case{1e-4, 9003}, Case{0.05, 9003}, Case{5e-9, 2}}) {
    SCOPED_TRACE(k.pivot);
    primal_pass({0, 1, 3, 6});
    rt()->pivot_tol = 1e-8;
    x()[0] = 3, lo()[0] = 0;
    Column c{{0, k.pivot}, {2, 1e13}};  // the row dual has no limits
    EXPECT_EQ(qpsutil_ratiotest(env, rt(), kkt, 1, &c.vec, 2, 0.0, 1e75), k.status);
    EXPECT_EQ(rt()->block_pos, 0);
  }
}

TEST_F(QpsRatio, PreferredPositionClosesThePair) {
  // x0 enters; its reduced cost at position 0 is the partner pricing chose.
  primal_pass({4, 1, 3, 6});
  kkt->qpsimplex->partner_pos = 0;
  x()[0] = 2e-6;             // reduced cost, limit set to 0 for the test only
  x()[1] = 3, lo()[1] = 1;   // x1, ratio 2 with a pivot a million times larger
  Column c{{0, 1e-6}, {1, 1.0}};
  ASSERT_EQ(qpsutil_ratiotest(env, rt(), kkt, 1, &c.vec, 0, -1.0, 1e75), 0);
  EXPECT_EQ(rt()->block_pos, 0);
  EXPECT_NEAR(rt()->step, 2.0, 1e-12);
  EXPECT_EQ(rt()->leave_status, 3);
  // Δ(t) = t·(slope - ½·α_U·t) with g1 = -1, g2 = α_U.
  EXPECT_NEAR(rt()->objchange, 2.0 * (-1.0 - 0.5e-6 * 2.0), 1e-12);
  EXPECT_EQ(lo()[0], -kInf);  // the temporary limit is put back
}

TEST_F(QpsRatio, FarOutsideBoundShiftedOnlyInPhaseOne) {
  for (int phase : {2, 1}) {
    SCOPED_TRACE(phase);
    primal_pass({0, 1, 3, 6}, phase);
    ASSERT_EQ(qpsutil_is_primal_pass(kkt), 1);
    x()[1] = 2005, up()[1] = 5;  // x1 2000 above its bound: ratio -2000
    kkt->qpsimplex->wub[1] = 5;
    Column c{{1, -1.0}};
    const int st = qpsutil_ratiotest(env, rt(), kkt, 1, &c.vec, 2, 0.0, 1e75);
    EXPECT_EQ(rt()->block_pos, 1);
    if (phase == 2) {
      EXPECT_EQ(st, 9003);
      EXPECT_DOUBLE_EQ(rt()->step, -2000.0);
      EXPECT_EQ(kkt->qpsimplex->wub[1], 5);
    } else {
      EXPECT_EQ(st, 0);
      EXPECT_GE(rt()->step, 0.0);
      EXPECT_GE(kkt->qpsimplex->wub[1], 2005.0);
      EXPECT_LE(kkt->qpsimplex->wub[1], 5.0 + 2000.0 * 1.2);
      EXPECT_EQ(kkt->qpsimplex->perturb.shifts, 0);
    }
  }
}

TEST_F(QpsRatio, OpenPairWithoutDirectionEndsAtOnce) {
  primal_pass({0, 4, 3, 6});
  kkt->qpsimplex->open_pair = 0;
  Column c{{0, 1.0}, {1, 1.0}};
  EXPECT_EQ(qpsutil_ratiotest(env, rt(), kkt, 0, &c.vec, 1, 0.0, 1e75), 0);
  EXPECT_EQ(rt()->block_pos, -1);
  EXPECT_EQ(rt()->step, 1e75);
}

// In the other pass an open pair gives the step its direction: up when the
// open column's entry points at a finite limit of its position, else down,
// also when the open column is not basic.
TEST_F(QpsRatio, OpenPairDirectionInTheOtherPass) {
  struct Case {
    std::vector<int32_t> head;
    double alpha_x0;  // entry at x0's position (position 1), 0 when x0 is nonbasic
    double step;
  };
  // x1 at position 0 with value 3 in [0, 5] and entry 1: up gives 3, down 2.
  const Case cases[] = {{{1, 0, 3, 6}, 1.0, 3.0}, {{1, 2, 3, 6}, 0.0, 2.0}};
  for (const Case &t : cases) {
    SCOPED_TRACE(t.alpha_x0);
    primal_pass(t.head);
    kkt->solution->method = 2;
    ASSERT_EQ(qpsutil_is_primal_pass(kkt), 0);
    kkt->qpsimplex->open_pair = 0;
    x()[0] = 3, lo()[0] = 0, up()[0] = 5;
    x()[1] = 10, lo()[1] = 0;  // x0 (or the slack) far from blocking
    Column c = t.alpha_x0 != 0.0 ? Column{{0, 1.0}, {1, t.alpha_x0}} : Column{{0, 1.0}};
    ASSERT_EQ(qpsutil_ratiotest(env, rt(), kkt, 0, &c.vec, 4, 0.0, 1e75), 0);
    EXPECT_EQ(rt()->block_pos, 0);
    EXPECT_NEAR(rt()->step, t.step, 1e-8);
  }
}

TEST_F(QpsRatio, CostShiftMovesTheStationarityRow) {
  primal_pass({4, 1, 3, 6});
  QpSimplexState *s = kkt->qpsimplex;
  x()[0] = -3, lo()[0] = 0;  // reduced cost of x0 (at lower) below 0
  s->wlb[0] = 2;
  const double r0 = s->wrhs[1 + 0];
  const double off = kkt->simplex->obj_offset;
  EXPECT_EQ(qpsutil_shift_dual(&s->perturb, env, kkt, 0, 2), 1);
  EXPECT_DOUBLE_EQ(x()[0], 0.0);
  EXPECT_DOUBLE_EQ(s->wrhs[1], r0 + 3);
  EXPECT_DOUBLE_EQ(kkt->simplex->obj_offset, off - 0.5 * 3 * 2);
  EXPECT_EQ(s->perturb.shifts, 1);
  EXPECT_EQ(qpsutil_shift_dual(&s->perturb, env, kkt, 1, 2), 0);  // a primal column
  EXPECT_EQ(qpsutil_shift_dual(&s->perturb, env, kkt, 0, 2), 0);  // already at 0
}

}  // namespace

// ---- Phase test, recomputation, perturbations and shifts ----------------------------

namespace {

struct Capture {
  std::string s;
  static void collect(void *h, const char *t) { static_cast<Capture *>(h)->s += t; }
};

// The optimal basis of the small QP: x1, the slack, the row dual and d0
// basic; x0 at its lower bound 0, the reduced costs of x1 and of the slack
// nonbasic at zero. x = (0, -0.25), slack 4.25, d0 = 0.75, objective -0.125.
class QpsPhase : public QpsState {
 protected:
  void optimal(int32_t method) {
    basis({1, 2, 3, 4}, method);
    kkt->solution->icol[5] = kkt->solution->icol[6] = 3;
    kkt->solution->lscalar[0] = 0;
    for (int32_t i = 0; i < kkt->lpdata->rows; ++i) kkt->qpsimplex->wrhs[i] = kkt->lpdata->rhs[i];
    lu_free_any(env, kkt);
  }
  double *x() { return kkt->solution->drow[1]; }
  DetClock *clock() { return detmt_env_clock(env); }
};

}  // namespace

// The basic values, the phase, the objective of the KKT identity and the
// pricing keys all come from one recomputation, for either method.
TEST_F(QpsPhase, RecomputeAtTheOptimum) {
  for (int32_t method : {1, 2}) {
    SCOPED_TRACE(method);
    optimal(method);
    ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
    EXPECT_NEAR(x()[0], -0.25, 1e-12);
    EXPECT_NEAR(x()[1], 4.25, 1e-12);
    EXPECT_NEAR(x()[2], 0.0, 1e-12);
    EXPECT_NEAR(x()[3], 0.75, 1e-12);
    EXPECT_EQ(kkt->qpsimplex->phase, 2);
    EXPECT_EQ(qpsplx_feasible(kkt, clock(), 1e-9), 1);
    EXPECT_NEAR(kkt->solution->dscalar[0], -0.125, 1e-12);
    int32_t e = 0;
    EXPECT_EQ(qpsutil_choose_entering(env, kkt->qpsimplex, kkt, &e), 0);
    EXPECT_EQ(e, -1);
  }
}

// d0 < 0 with x0 at its lower bound: infeasible for the dual method,
// feasible for the primal method (its basic primal variables are within
// their bounds); the phase test of the dual method then shifts the cost of
// x0 so that d0 sits inside [0, inf) and goes to phase 1.
TEST_F(QpsPhase, FeasibilityByMethodAndThePhaseItGives) {
  optimal(2);
  ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
  QpSimplexState *s = kkt->qpsimplex;
  x()[3] = -0.5;
  EXPECT_EQ(qpsplx_feasible(kkt, clock(), 1e-9), 0);
  kkt->solution->method = 1;
  EXPECT_EQ(qpsplx_feasible(kkt, clock(), 1e-9), 1);
  s->bound_count = 1;  // a pending bound restoration is infeasible for the primal method
  EXPECT_EQ(qpsplx_feasible(kkt, clock(), 1e-9), 0);
  s->bound_count = 0;
  kkt->solution->method = 2;
  x()[1] = -1.0;  // the slack below 0
  const double ref = s->step_tol_ref;
  qpsplx_phase_test(env, kkt, s->feas_tol);
  EXPECT_EQ(s->phase, 1);
  EXPECT_LT(s->step_tol_ref, ref);  // a loss of feasibility in phase 2 tightens
  // Primal-pass limits, and the slack's working lower bound shifted by
  // between 1 and 1.2 times its violation.
  EXPECT_LT(s->wlb[2], -1.0 + 1e-9);
  EXPECT_GE(s->wlb[2], -1.2 - 1e-9);
  EXPECT_EQ(kkt->solution->drow[3][1], s->wlb[2]);
  // Entering phase 2 takes the shift back.
  x()[1] = 4.25;
  x()[3] = 0.75;
  qpsplx_phase_test(env, kkt, s->feas_tol);
  EXPECT_EQ(s->phase, 2);
  EXPECT_EQ(s->wlb[2], kkt->lpdata->lb[2]);
}

// A reduced cost whose partner is fixed, or which is itself marked, is no
// dual violation.
TEST_F(QpsPhase, MarkedPairsAreNoDualViolation) {
  optimal(2);
  ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
  x()[3] = -0.5;  // d0 below 0 with x0 at its lower bound
  EXPECT_EQ(qpsplx_feasible(kkt, clock(), 1e-9), 0);
  kkt->simplex->icol[0] = 2;
  EXPECT_EQ(qpsplx_feasible(kkt, clock(), 1e-9), 1);
  kkt->simplex->icol[0] = 0;
  kkt->simplex->icol[4] = 32;
  EXPECT_EQ(qpsplx_feasible(kkt, clock(), 1e-9), 1);
}

// Found infeasible in phase 2 by the recomputation, the basis goes to
// phase 1 with the step tolerances unchanged; with the update-density
// switch at 1 the pricing keys are left alone, below 1 they are refreshed.
TEST_F(QpsPhase, RecomputeKeepsStepTolerancesAndKeysBySwitch) {
  optimal(1);
  ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
  QpSimplexState *s = kkt->qpsimplex;
  ASSERT_EQ(s->phase, 2);
  s->wub[1] = -1.0;  // x1 (basic, -0.25) above its working upper bound
  s->step_tol_ref = s->step_tol = 1e-6;
  const int32_t P = qppreso_layout(kkt)->primal;
  for (int32_t j = 0; j < P; ++j) s->keys[j] = 123.0;
  s->density = 1.0;
  ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
  EXPECT_EQ(s->phase, 1);
  EXPECT_EQ(s->step_tol_ref, 1e-6);
  EXPECT_EQ(s->step_tol, 1e-6);
  for (int32_t j = 0; j < P; ++j) EXPECT_EQ(s->keys[j], 123.0) << j;
  s->density = 0.0;
  ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
  EXPECT_DOUBLE_EQ(s->keys[1], -0.75);  // working upper bound - x1
  EXPECT_EQ(s->keys[0], 1e37);          // x0 is not basic
}

// The basic right-hand side takes each nonbasic column at its working
// bound; at an infinite one the column counts as at zero.
TEST_F(QpsPhase, BasicRhsOfNonbasicBounds) {
  optimal(2);
  ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
  QpSimplexState *s = kkt->qpsimplex;
  const LpData *d = kkt->lpdata;
  const int32_t rows = d->rows;
  ASSERT_EQ(kkt->solution->icol[0], 0);  // x0 nonbasic at its lower bound
  std::vector<double> out(size_t(rows), 0.0);
  for (double bound : {2.0, -kInf}) {
    SCOPED_TRACE(bound);
    s->wlb[0] = bound;
    qpsplx_basic_rhs(kkt, out.data(), clock());
    std::vector<double> want(s->wrhs, s->wrhs + rows);
    if (bound > -kInf) {
      for (int64_t k = d->matbeg[0]; k < d->matbeg[0] + d->matcnt[0]; ++k) {
        want[size_t(d->matind[k])] -= d->matval[k] * bound;
      }
    }
    for (int32_t i = 0; i < rows; ++i) EXPECT_DOUBLE_EQ(out[size_t(i)], want[size_t(i)]) << i;
  }
}

// Pricing with no candidate in phase 1 refactorises and clears the
// refused marks; the refused candidate must then be priced again. Here
// the primal method's x1 (basic, -0.25) lies above a working upper bound
// of -1, and its reduced cost (column 5), the only candidate, was refused.
TEST_F(QpsPhase, RefusedCandidateComesBackAfterTheRefactorisation) {
  optimal(1);
  ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
  QpSimplexState *s = kkt->qpsimplex;
  s->wub[1] = -1.0;
  qpsplx_phase_test(env, kkt, s->feas_tol);
  ASSERT_EQ(s->phase, 1);
  kkt->simplex->icol[5] = 33;
  s->refused = 1;
  qpsplx_refresh_keys(kkt, clock());
  ASSERT_EQ(s->keys[1], 1e37);
  kkt->factor->updates = 1;  // the factor holds an update: pricing refactorises
  int32_t e = -1;
  ASSERT_EQ(qpsplx_price(env, kkt, &e), 0);
  EXPECT_EQ(e, 5);
  EXPECT_EQ(kkt->solstat, 0);
  EXPECT_EQ(s->refused, 0);
  EXPECT_EQ(kkt->simplex->icol[5], 0);
}

// Counted perturbations: EPPER at the first, then min(1e-6, EPPER / 10),
// then a tenth of that, with their messages; infinite bounds stay.
TEST_F(QpsPhase, CountedPerturbationAmountsAndMessages) {
  Capture out;
  ZLVCHANNELptr rc = nullptr, wc = nullptr, ec = nullptr, lc = nullptr;
  ZLVgetchannels(env, &rc, &wc, &ec, &lc);
  ZLVaddfuncdest(env, rc, &out, Capture::collect);
  ZLVsetdblparam(env, ZLV_PARAM_EPPER, 1e-4);
  optimal(1);
  ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
  QpSimplexState *s = kkt->qpsimplex;
  PerturbState *rec = &s->perturb;
  ASSERT_EQ(rec->size, 1e-4);
  const double amounts[3] = {1e-4, 1e-5 > 1e-6 ? 1e-6 : 1e-5, 1e-7};
  for (int k = 0; k < 3; ++k) {
    qpsplx_perturb_bounds(rec, env, kkt, 2);
    EXPECT_EQ(rec->starts, k + 1);
    EXPECT_DOUBLE_EQ(k == 0 ? 1e-4 : rec->size, amounts[k]);
    EXPECT_EQ(rec->state, 1);
  }
  EXPECT_EQ(out.s, "Perturbation started.\nReperturbation started.\nReperturbation started.\n");
  // x1 (basic) has an infinite lower bound: only its upper bound moved.
  EXPECT_EQ(s->wlb[1], -kInf);
  EXPECT_GT(s->wub[1], 5.0);
  EXPECT_LT(s->wub[1], 5.0 + 1e-4 + 2e-6);
  // The fixed amount leaves the record alone.
  qpsplx_perturb_bounds(rec, env, kkt, 1);
  EXPECT_EQ(rec->starts, 3);
  ZLVdelfuncdest(env, rc, &out, Capture::collect);
}

// The cost perturbation moves d0 up (x0 at its lower bound) and the full
// removal puts every working right-hand side and the objective back.
TEST_F(QpsPhase, CostPerturbationAndItsRemoval) {
  Capture out;
  ZLVCHANNELptr rc = nullptr, wc = nullptr, ec = nullptr, lc = nullptr;
  ZLVgetchannels(env, &rc, &wc, &ec, &lc);
  ZLVaddfuncdest(env, rc, &out, Capture::collect);
  optimal(2);
  ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
  QpSimplexState *s = kkt->qpsimplex;
  const double obj = qpsplx_objective(kkt, clock());
  qpsplx_perturb_costs(&s->perturb, env, kkt, 2);
  EXPECT_GT(x()[3], 0.75);
  EXPECT_NEAR(x()[3] - 0.75, s->wrhs[1] - kkt->lpdata->rhs[1], 1e-15);
  qpsplx_restore_costs(&s->perturb, env, kkt, 2);
  for (int32_t i = 0; i < kkt->lpdata->rows; ++i) EXPECT_EQ(s->wrhs[i], kkt->lpdata->rhs[i]) << i;
  EXPECT_NEAR(x()[3], 0.75, 1e-15);
  EXPECT_NEAR(qpsplx_objective(kkt, clock()), obj, 1e-15);
  EXPECT_EQ(s->perturb.state, 0);
  EXPECT_EQ(out.s, "Perturbation started.\nRemoving perturbation.\n");
  out.s.clear();
  qpsplx_restore_bounds(&s->perturb, env, kkt, 2);
  EXPECT_EQ(out.s, "Removing shift (0).\n");
  ZLVdelfuncdest(env, rc, &out, Capture::collect);
}

// Bound shifts: counted by the larger of the violation and 10 x the step
// tolerance, none while shifting is off; the random form shifts anyway,
// up to 20 % further. A cost shift of a free partner sets d to 0.
TEST_F(QpsPhase, ShiftFormsAndTheirGates) {
  struct Case {
    const char *what;
    int32_t mode, shifting;
    double lo_min, lo_max;
    int64_t count;
  };
  const Case cases[] = {{"counted", 2, 1, -0.5, -0.5, 1},
                        {"counted, shifting off", 2, 0, 0.0, 0.0, 0},
                        {"random, shifting off", 1, 0, -0.6, -0.5, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    optimal(2);
    ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
    QpSimplexState *s = kkt->qpsimplex;
    qpsplx_primal_limits(kkt, 0, 3, clock());
    s->perturb.shifting = c.shifting;
    x()[1] = -0.5;  // the slack, 0.5 below its bound 0
    qpsplx_shift_bounds(&s->perturb, env, kkt, c.mode);
    EXPECT_GE(s->wlb[2], c.lo_min - 1e-12);
    EXPECT_LE(s->wlb[2], c.lo_max + 1e-12);
    EXPECT_EQ(s->perturb.shifts, c.count);
  }
  // d0's partner made free: the cost shift sets d0 to exactly 0.
  optimal(2);
  ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
  kkt->solution->icol[0] = 3;
  qpsplx_shift_costs(&kkt->qpsimplex->perturb, env, kkt, 2);
  EXPECT_EQ(x()[3], 0.0);
  EXPECT_NEAR(kkt->qpsimplex->wrhs[1] - kkt->lpdata->rhs[1], -0.75, 1e-15);
}

// A nonbasic variable still at a shifted bound keeps it and is listed for
// pricing: the reduced cost of x0 at its position goes on the stack.
TEST_F(QpsPhase, RestorationStackOfAMovedNonbasicBound) {
  optimal(2);
  ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
  QpSimplexState *s = kkt->qpsimplex;
  s->wlb[0] = -0.25;  // x0 nonbasic at a shifted lower bound
  s->wub[2] = 7.0;    // the basic slack's shifted upper bound goes back
  qpsplx_restore_bounds(&s->perturb, env, kkt, 1);
  EXPECT_EQ(s->wlb[0], -0.25);
  EXPECT_EQ(s->wub[2], kkt->lpdata->ub[2]);
  EXPECT_EQ(s->bound_count, 1);
  EXPECT_EQ(s->stack[0], 3);
  EXPECT_EQ(s->bound_mark[0], 1);
  EXPECT_EQ(qpsplx_feasible(kkt, clock(), 1e-9), 1);  // dual method: the bound stack does not count
  kkt->solution->method = 1;
  EXPECT_EQ(qpsplx_feasible(kkt, clock(), 1e-9), 0);
}

// The first monitor call notes progress (the record's phase differs); a
// run without progress acts once the stall window has passed: in phase 1
// by the fixed-amount perturbation, uncounted and silent.
TEST_F(QpsPhase, ProgressMonitorActsAfterTheStallWindow) {
  optimal(2);
  ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
  QpSimplexState *s = kkt->qpsimplex;
  ProgressState *rec = &s->progress;
  rec->stall_limit = 5;
  rec->refresh_interval = 1000;
  s->phase = 1;
  rec->snapshot_phase = 0;
  kkt->simplex->last_enter = kkt->simplex->last_leave_row = -1;
  ASSERT_EQ(qpsplx_progress_step(rec, env, kkt), 0);
  EXPECT_EQ(rec->snapshot_phase, 1);
  EXPECT_EQ(rec->snapshot_iter, 0);
  const double wub1 = s->wub[1];
  for (int64_t it = 1; it <= 5; ++it) {
    kkt->solution->lscalar[0] = it;
    ASSERT_EQ(qpsplx_progress_step(rec, env, kkt), 0);
    EXPECT_EQ(s->wub[1], wub1) << it;
  }
  kkt->solution->lscalar[0] = 6;
  ASSERT_EQ(qpsplx_progress_step(rec, env, kkt), 0);
  EXPECT_GT(s->wub[1], wub1);
  EXPECT_EQ(s->perturb.starts, 0);
  EXPECT_EQ(rec->snapshot_iter, 6);
}

// Pricing at the optimum ends the run with status 1 and both flags; a
// phase-1 basis that is feasible moves to phase 2 first. A refused
// candidate is priced again once the refusals are cleared.
TEST_F(QpsPhase, PricingWithoutCandidatesDecidesTheRun) {
  optimal(2);
  ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
  QpSimplexState *s = kkt->qpsimplex;
  int32_t e = 7;
  ASSERT_EQ(qpsplx_price(env, kkt, &e), 0);
  EXPECT_EQ(e, -1);
  EXPECT_EQ(kkt->solstat, 1);
  EXPECT_EQ(kkt->solution->pfeas + kkt->solution->dfeas, 2);
  kkt->solstat = 0;
  s->phase = 1;
  ASSERT_EQ(qpsplx_price(env, kkt, &e), 0);
  EXPECT_EQ(s->phase, 2);
  EXPECT_EQ(kkt->solstat, 1);
  // d0 < 0 with x0 at its lower bound in phase 2 of the primal method: x0
  // is the candidate, hidden while refused.
  kkt->solstat = 0;
  kkt->solution->method = 1;
  qpsplx_primal_limits(kkt, 0, 3, clock());
  x()[3] = -0.5;
  kkt->simplex->icol[0] = 33;
  s->refused = 1;
  s->density = 1.0;
  ASSERT_EQ(qpsplx_price(env, kkt, &e), 0);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(kkt->solstat, 0);
  EXPECT_EQ(kkt->simplex->icol[0], 0);
  EXPECT_EQ(s->refused, 0);
}

// The residual rule after pricing. A basic value off by 1.25 raises the
// feasibility tolerance tenfold; the step tolerance follows that rise no
// higher than ZLV_PARAM_EPRHS (1e-6), and one already above stays. With
// the right-hand side moved along, the third update finds no residual and
// loosens the tolerance instead, which the step tolerance follows in full.
TEST_F(QpsPhase, ResidualRuleLiftsTheStepToleranceNoHigherThanTheDefault) {
  struct Case {
    bool consistent;
    double feas, step, feas_after, step_after;
  } cases[] = {{false, 1e-6, 1e-6, 1e-5, 1e-6},
               {false, 1e-5, 1e-8, 1e-4, 1e-7},
               {false, 1e-5, 5e-6, 1e-4, 5e-6},
               {true, 1e-5, 1e-5, 2e-5, 2e-5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.consistent << " " << c.feas << " " << c.step);
    optimal(1);
    ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
    QpSimplexState *s = kkt->qpsimplex;
    kkt->solstat = 0;
    qpsplx_primal_limits(kkt, 0, 3, clock());
    const double move = -0.5 - x()[3];
    x()[3] = -0.5;
    if (c.consistent) {
      SparseVec a;
      sparse_get_column(kkt, kkt->solution->irow[3], &a);
      for (int32_t k = 0; k < a.count; ++k) s->wrhs[a.indices[k]] += a.values[k] * move;
      s->residual_updates = 2;
    }
    kkt->simplex->icol[0] = 33;
    s->refused = 1;
    s->density = 1.0;
    s->feas_tol = c.feas;
    s->step_tol = c.step;
    int32_t e = -1;
    ASSERT_EQ(qpsplx_price(env, kkt, &e), 0);
    EXPECT_EQ(e, 0);
    EXPECT_DOUBLE_EQ(s->feas_tol, c.feas_after);
    EXPECT_DOUBLE_EQ(s->step_tol, c.step_after);
  }
}

// Taking back a perturbation resets the status so that the run resumes;
// without one nothing happens.
TEST_F(QpsPhase, ResumeOnlyAfterAPerturbation) {
  optimal(1);
  ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
  QpSimplexState *s = kkt->qpsimplex;
  kkt->solstat = 1;
  EXPECT_EQ(qpsplx_resume_unperturbed(env, kkt, 0), 0);
  EXPECT_EQ(kkt->solstat, 1);
  qpsplx_perturb_bounds(&s->perturb, env, kkt, 2);
  EXPECT_NE(s->wub[1], kkt->lpdata->ub[1]);
  EXPECT_EQ(qpsplx_resume_unperturbed(env, kkt, 0), 1);
  EXPECT_EQ(kkt->solstat, 0);
  EXPECT_EQ(s->wub[1], kkt->lpdata->ub[1]);
  EXPECT_EQ(s->perturb.state, 0);
  SolutionRecord *sol = kkt->solution;
  qpsplx_set_feasibility(sol, 1, 0);
  EXPECT_EQ(sol->pfeas, 1);
  EXPECT_EQ(sol->dfeas, 0);
  sol->method = 2;
  qpsplx_set_feasibility(sol, 1, 0);
  EXPECT_EQ(sol->pfeas, 0);
  EXPECT_EQ(sol->dfeas, 1);
}

namespace {

// B^-1 a_v by basis position, with the spike kept for the factor update.
struct Spike {
  std::vector<double> val;
  std::vector<int32_t> idx;
  DenseIndexedVec vec{};
  Spike(ZLVENV *env, ZLVLP *kkt, int32_t v) : val(size_t(kkt->lpdata->rows), 0.0), idx(val.size(), 0) {
    vec.dim = int32_t(val.size());
    vec.values = val.data();
    vec.indices = idx.data();
    SparseVec a;
    sparse_get_column(kkt, v, &a);
    LuFactor *f = kkt->factor;
    DetClock *clock = detmt_env_clock(env);
    lu_visit(f, [&]<class R, class I>() { solve_ftran_spike<R, I>(lu_as<R, I>(f), &vec, &a, clock); });
  }
};

}  // namespace

// After a flip, a complementary exchange and a pivot that opens a pair,
// the updated basic values, statuses and positions are those a fresh
// factorisation gives.
TEST_F(QpsPhase, BasisChangeAgreesWithAFreshFactorisation) {
  struct Case {
    const char *what;
    int32_t pos, newstatus, entering, open_pair;
  };
  const Case cases[] = {{"x0 flips to its upper bound", -1, 2, 0, -1},
                        {"x0 in for its reduced cost", 3, 3, 0, -1},
                        {"x0 in for the slack, the pair opens", 1, 0, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    optimal(1);
    ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
    QpSimplexState *s = kkt->qpsimplex;
    s->density = 1.0;
    Spike col(env, kkt, c.entering);
    if (c.pos >= 0) {
      ASSERT_GT(std::fabs(col.val[size_t(c.pos)]), 1e-9);
    }
    const int32_t leaving = c.pos >= 0 ? kkt->solution->irow[c.pos] : -1;
    ASSERT_EQ(qpsutil_basis_change(env, kkt, c.pos, c.newstatus, c.entering, nullptr, &col.vec), 0);
    EXPECT_EQ(s->open_pair, c.open_pair);
    if (c.pos >= 0) {
      EXPECT_EQ(kkt->solution->irow[c.pos], c.entering);
      EXPECT_EQ(kkt->solution->icol[c.entering], 1);
      EXPECT_EQ(kkt->solution->icol[leaving], c.newstatus);
      EXPECT_EQ(build_position_map(kkt)[c.entering], c.pos);
      EXPECT_EQ(build_position_map(kkt)[leaving], -1);
    } else {
      EXPECT_EQ(kkt->solution->icol[c.entering], c.newstatus);
    }
    const std::vector<double> updated(x(), x() + 4);
    const double obj = kkt->solution->dscalar[0];
    ASSERT_EQ(qpsutil_factor_basis(env, kkt), 0);  // values from a fresh factor, no phase decision
    for (int p = 0; p < 4; ++p) EXPECT_NEAR(updated[size_t(p)], x()[p], 1e-12) << p;
    EXPECT_NEAR(obj, qpsplx_objective(kkt, clock()), 1e-12);
  }
}

// The objective after a flip of x0 to its upper bound with the ratio
// test's change given: updated by the change, but recomputed when the
// change is not small in the pass's direction or the objective falls below
// 1e-4 of an old value above 1e-4 in magnitude.
TEST_F(QpsPhase, ObjectiveUpdatedOrRecomputedAfterABasisChange) {
  struct Case {
    const char *what;
    double old, change;
    bool recomputed;
  };
  const Case cases[] = {{"1 to 0.5", 1.0, -0.5, false},
                        {"1 to 0.00001", 1.0, -0.99999, true},
                        {"0.00001 to 0", 1e-5, -1e-5, false},
                        {"a rise in the primal pass", 1.0, 2e-6, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    optimal(1);
    ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
    ASSERT_EQ(qpsutil_is_primal_pass(kkt), 1);
    Spike col(env, kkt, 0);
    kkt->solution->dscalar[0] = c.old;
    ASSERT_EQ(qpsutil_basis_change(env, kkt, -1, 2, 0, &c.change, &col.vec), 0);
    const double expected = c.recomputed ? qpsplx_objective(kkt, clock()) : c.old + c.change;
    EXPECT_DOUBLE_EQ(kkt->solution->dscalar[0], expected);
  }
}

// Heap pricing turns to full scans at a refactorisation once the pivot
// columns' nonzeros pass 0.15 x iterations x rows (60 for 100 iterations
// on the 4 rows here).
TEST_F(QpsPhase, DensePivotColumnsEndHeapPricingAtTheRefactorisation) {
  for (const auto &[spikes, density] : {std::pair<int64_t, double>{59, 0.0}, {61, 1.0}}) {
    SCOPED_TRACE(spikes);
    optimal(1);
    ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
    QpSimplexState *s = kkt->qpsimplex;
    s->density = 0.0;
    s->spike_nnz = spikes;
    kkt->solution->lscalar[0] = 100;
    ASSERT_EQ(qpsutil_refactor(env, kkt), 0);
    EXPECT_EQ(s->density, density);
  }
}

// A basis change that refuses its pivot (a zero pivot entry) leaves no
// spike of the refused column in the factor.
TEST_F(QpsPhase, RefusedBasisChangeClearsTheFactorWork) {
  optimal(1);
  ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
  Spike col(env, kkt, 0);
  LuFactor *f = kkt->factor;
  auto spike = [&]() { return lu_visit(f, [&]<class R, class I>() { return int64_t(lu_as<R, I>(f)->spike.count); }); };
  ASSERT_GT(spike(), 0);
  col.val[1] = 0.0;
  EXPECT_EQ(qpsutil_basis_change(env, kkt, 1, 0, 0, nullptr, &col.vec), 9003);
  EXPECT_EQ(spike(), 0);
  EXPECT_EQ(kkt->solution->irow[1], 2);  // the slack stays basic
}

// With the cost of x0 lowered to -0.25 the optimal basis of the small QP
// is no longer optimal (d0 = -0.5 at x0's lower bound). Pricing and
// pivoting from it, as the main loop does, reach the new optimum
// x = (2/7, -9/28) of the unconstrained minimiser, for either method.
TEST_F(QpsPhase, PricingAndPivotsReachTheOptimum) {
  for (int32_t method : {1, 2}) {
    SCOPED_TRACE(method);
    kkt->lpdata->rhs[1] = -0.25;
    optimal(method);
    ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
    QpSimplexState *s = kkt->qpsimplex;
    int its = 0;
    for (; its < 20 && kkt->solstat == 0; ++its) {
      int32_t e = -1;
      ASSERT_EQ(qpsplx_price(env, kkt, &e), 0);
      if (kkt->solstat != 0) break;
      int st = qpsplx_pivot(env, kkt, e);
      while (st == 9003) {
        ASSERT_EQ(qpsplx_price(env, kkt, &e), 0);
        if (kkt->solstat != 0) break;
        st = qpsplx_pivot(env, kkt, e);
      }
      ASSERT_EQ(st, 0);
      kkt->solution->lscalar[0] += 1;
    }
    EXPECT_EQ(kkt->solstat, 1);
    EXPECT_EQ(s->open_pair, -1);
    ASSERT_GE(build_position_map(kkt)[0], 0);
    ASSERT_GE(build_position_map(kkt)[1], 0);
    EXPECT_NEAR(x()[build_position_map(kkt)[0]], 2.0 / 7, 1e-9);
    EXPECT_NEAR(x()[build_position_map(kkt)[1]], -9.0 / 28, 1e-9);
    const double x0 = 2.0 / 7, x1 = -9.0 / 28;
    EXPECT_NEAR(qpsplx_objective(kkt, clock()), -0.25 * x0 + x1 + x0 * x0 + x0 * x1 + 2 * x1 * x1, 1e-9);
    kkt->solstat = 0;
  }
}

// A singular basis (no column covers the first row) goes back to the
// checkpoint: the optimal basis again, with the variable that entered
// first after it dropped and the recovery counted.
// A fixed column gets the fixed kind even when it was dropped before, and
// the recovered factorisation is one a later invalidation keeps.
TEST_F(QpsPhase, SingularBasisGoesBackToTheCheckpoint) {
  kkt->lpdata->ub[0] = 0.0;  // x0 fixed at 0, where the optimum has it
  optimal(2);
  ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
  kkt->simplex->icol[0] = 32;
  QpSimplexState *s = kkt->qpsimplex;
  int32_t *stat = kkt->solution->icol, *head = kkt->solution->irow;
  for (int32_t j = 0; j < 3; ++j) s->checkpoint[j] = stat[j];
  s->drop_var = 5;
  stat[1] = stat[2] = 0;
  stat[5] = stat[6] = 1;
  const int32_t singular[4] = {3, 4, 5, 6};
  for (int p = 0; p < 4; ++p) head[p] = singular[p];
  ASSERT_EQ(build_basis_position_map(env, kkt), 0);
  ASSERT_EQ(qpsutil_refactor(env, kkt), 0);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(head[p], p + 1) << p;
  EXPECT_EQ(kkt->simplex->icol[5], 32);
  EXPECT_EQ(kkt->simplex->icol[0], 2);
  EXPECT_EQ(kkt->factor->held, 1);
  EXPECT_EQ(s->drop_var, -1);
  EXPECT_EQ(s->singular_count, 1);
  EXPECT_NEAR(x()[3], 0.75, 1e-12);
  EXPECT_EQ(s->phase, 2);
}

// The dropped-variable check at the end of a run follows the run's count
// of singular factorisations, not the recovery count that each checkpoint
// restarts: here x0 was dropped by a recovery before the last checkpoint,
// and its reduced cost d0 violates its sign at the reported optimum.
TEST_F(QpsPhase, DroppedVariablesAreCheckedAfterALaterCheckpoint) {
  Capture out;
  ZLVCHANNELptr rc = nullptr, wc = nullptr, ec = nullptr, lc = nullptr;
  ZLVgetchannels(env, &rc, &wc, &ec, &lc);
  ZLVaddfuncdest(env, wc, &out, Capture::collect);
  struct Case {
    const char *name;
    int32_t repairs;  // singular factorisations of the run
    double d0;        // basic reduced cost of x0 (x0 at its lower bound)
    int32_t attempts;
    int result, status, attempts_after;
    int32_t kind_after;
    const char *line;
    int32_t partner_status = 0;  // of x0: 0 at its lower bound, 3 free
    const char *shown = nullptr;  // the printed violation, when checked
  };
  const Case cases[] = {
      {"no singular factorisation", 0, -0.5, 0, 0, 1, 0, 32, ""},
      {"violation: reincluded", 1, -0.5, 0, 1, 0, 1, 0, "Attempting to reinclude dropped variables.\n"},
      {"violation after an attempt", 1, -0.5, 1, 0, 6, 1, 0, "There are 1 violations to optimality.\n"},
      {"no violation", 1, 0.75, 0, 0, 1, 0, 0, "Dropped variables satisfy KKT conditions.\n"},
      // Above zero for a free x0: the violation is shown as minus the value.
      {"violation of a free partner", 1, 0.75, 0, 1, 0, 1, 0, "Attempting to reinclude dropped variables.\n", 3,
       "educed cost of dropped variable 'x1' = -0.75\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    optimal(2);
    ASSERT_EQ(qpsplx_recompute(env, kkt), 0);
    kkt->qpsimplex->singular_count = 0;  // a checkpoint since the recovery
    kkt->simplex->repair_count = c.repairs;
    kkt->simplex->icol[0] = 32;
    x()[3] = c.d0;
    kkt->solution->icol[0] = c.partner_status;
    kkt->solstat = 1;
    int32_t attempts = c.attempts;
    out.s.clear();
    EXPECT_EQ(qpsplx_check_dropped(env, kkt, 1, &attempts), c.result);
    EXPECT_EQ(kkt->solstat, c.status);
    EXPECT_EQ(attempts, c.attempts_after);
    EXPECT_EQ(kkt->simplex->icol[0], c.kind_after);
    EXPECT_NE(out.s.find(c.line), std::string::npos) << out.s;
    if (c.shown != nullptr) {
      EXPECT_NE(out.s.find(c.shown), std::string::npos) << out.s;
    }
    if (c.d0 < 0 && c.repairs > 0) {
      EXPECT_NE(out.s.find("educed cost of dropped variable 'x1' = 0.5\n"), std::string::npos) << out.s;
    }
  }
  ZLVdelfuncdest(env, wc, &out, Capture::collect);
}
