// Superbasic pushes of the primal: batches on a tall sparse model from the
// slack basis and from a superbasis of interior values, checked for a
// consistent basis (statuses, head, factor, basic values that satisfy the
// rows), the iteration count of one per 8 pushes and an objective that
// does not get worse; the gates and the phase of the last push.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/dopivot.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/siftprice.h"

namespace {

// m rows 'L' (rhs 10) and n = m columns: column j has 1 in row j and 0.5
// in row j+1; costs -1, bounds [0, 10]. With fewer columns than rows, rows
// n and on are loose 'L' rows (rhs 1000) that every column meets with 0.1,
// one row per column in turn.
struct Tall {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  int m;
  int n;
  explicit Tall(int rows, char rowsense = 'L', double cost = -1.0, double upper = 10.0, int cols = -1)
      : m(rows), n(cols < 0 ? rows : cols) {
    int st = -1;
    env = env_openzelvo(&st);
    lp = ZLVcreateprob(env, &st, "tall");
    std::vector<int> beg, cnt, ind;
    std::vector<double> val, obj(size_t(n), cost), lb(size_t(n), 0.0), ub(size_t(n), upper),
        rhs(size_t(m), 10.0);
    const int loose = n < m ? m - n : 0;
    for (int j = 0; j < n; ++j) {
      beg.push_back(int(ind.size()));
      ind.push_back(j);
      val.push_back(1.0);
      if (j + 1 < m) {
        ind.push_back(j + 1);
        val.push_back(0.5);
      }
      if (loose > 0) {
        ind.push_back(n + j % loose);
        val.push_back(0.1);
      }
      cnt.push_back(int(ind.size()) - beg.back());
    }
    std::vector<char> sense(size_t(m), rowsense);
    for (int i = n; i < m; ++i) {
      sense[size_t(i)] = 'L';
      rhs[size_t(i)] = 1000.0;
    }
    EXPECT_EQ(ZLVcopylp(env, lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(),
                        cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0);
  }
  ~Tall() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // Working columns, solution and simplex records of a run of the method.
  void records(int32_t method) {
    ASSERT_EQ(load_build_range_columns(env, lp), 0);
    ASSERT_EQ(load_build_column_ends(env, lp), 0);
    ASSERT_EQ(load_build_slack_list(env, lp), 0);
    ASSERT_EQ(load_set_solution(env, lp, method), 0);
    ASSERT_EQ(load_set_simplex_data(env, lp, 8, 0.0), 0);
    ASSERT_EQ(simputil_check_bounds(env, lp, lp->simplex->icol, nullptr), 0);
    lp->simplex->valid = 1;
    lp->simplex->markowitz = 0.01;
    lp->simplex->tol1 = 1e-8;
  }
  // The start of a primal run: records, the start basis, pricing and
  // ratio test, factor and phase.
  void start(int32_t pricing) {
    records(1);
    build_advanced_basis(env, lp, solution_colstat(lp->solution), solution_head(lp->solution), 1);
    ASSERT_EQ(lu_ensure_factor(env, lp), 0);
    ASSERT_EQ(primopt_setup_cleanup(env, lp, pricing), 0);
    ASSERT_EQ(primopt_refactor(env, lp), 0);
    poptutil_set_phase(lp->primal->phase_tol, lp, 1, detmt_env_clock(env));
    dopivot_reset(env, lp);
  }
  // The start of a dual run from the slack basis.
  void start_dual(int32_t pricing) {
    records(2);
    build_fallback_slack_basis(env, lp, solution_colstat(lp->solution), solution_head(lp->solution));
    ASSERT_EQ(lu_ensure_factor(env, lp), 0);
    ASSERT_EQ(dualopt_setup_cleanup(env, lp, pricing), 0);
    ASSERT_EQ(doptutil_dual_start(env, lp, nullptr), 0);
    dualopt_recompute_basic(lp, detmt_env_clock(env));
    dopivot_reset(env, lp);
  }
  // Column values of the basis: bounds, listed superbasic values, basic
  // values; the largest row residual of A x + s = b.
  double residual(std::vector<double> *xout = nullptr) const {
    const LpData *d = lp->lpdata;
    const SolutionRecord *s = lp->solution;
    const int32_t *stat = solution_colstat(s), *head = solution_head(s);
    const int32_t N = d->icols_art;
    std::vector<double> x(size_t(N), 0.0);
    for (int32_t j = 0; j < d->wcols; ++j) {
      if (stat[j] == 0) x[size_t(j)] = d->lb[j];
      if (stat[j] == 2) x[size_t(j)] = d->ub[j];
    }
    for (int32_t k = 0; k < s->plist.count; ++k) x[size_t(s->plist.index[k])] = s->plist.value[k];
    for (int32_t p = 0; p < d->rows; ++p) x[size_t(head[p])] = solution_basicval(s)[p];
    std::vector<double> r(d->rhs, d->rhs + d->rows);
    for (int32_t j = 0; j < N; ++j) {
      SparseVec col;
      sparse_get_column(lp, j, &col);
      for (int32_t e = 0; e < col.count; ++e) r[size_t(col.indices[e])] -= col.values[e] * x[size_t(j)];
    }
    double worst = 0.0;
    for (double v : r) worst = std::max(worst, std::fabs(v));
    if (xout != nullptr) *xout = x;
    return worst;
  }
  double objective() const {
    std::vector<double> x;
    residual(&x);
    double z = 0.0;
    for (int j = 0; j < n; ++j) z += lp->lpdata->obj[j] * x[size_t(j)];
    return z;
  }
  // Dual phase 1: the basic values solve B x_B = -(sum of the nonbasic
  // columns times their phase-1 values); the largest row residual.
  double phase1_residual() const {
    const LpData *d = lp->lpdata;
    const SolutionRecord *s = lp->solution;
    const int32_t *stat = solution_colstat(s), *head = solution_head(s);
    std::vector<double> x(size_t(d->icols_art), 0.0);
    for (int32_t j = 0; j < d->icols_art; ++j)
      if (stat[j] != 1) x[size_t(j)] = lp->dual->box_value[j];
    for (int32_t p = 0; p < d->rows; ++p) x[size_t(head[p])] = solution_basicval(s)[p];
    std::vector<double> r(size_t(d->rows), 0.0);
    for (int32_t j = 0; j < d->icols_art; ++j) {
      SparseVec col;
      sparse_get_column(lp, j, &col);
      for (int32_t e = 0; e < col.count; ++e) r[size_t(col.indices[e])] += col.values[e] * x[size_t(j)];
    }
    double worst = 0.0;
    for (double v : r) worst = std::max(worst, std::fabs(v));
    return worst;
  }
  // After a dual push: the basis, the basic values of the phase, reduced
  // costs equal to fresh ones and the phase objective.
  void expect_dual_consistent(const char *what) const {
    const LpData *d = lp->lpdata;
    const int32_t *stat = solution_colstat(lp->solution), *head = solution_head(lp->solution);
    std::set<int32_t> in(head, head + d->rows);
    ASSERT_EQ(int32_t(in.size()), d->rows) << what;
    for (int32_t j = 0; j < d->icols_art; ++j) EXPECT_EQ(stat[j] == 1, in.count(j) == 1) << what << j;
    EXPECT_TRUE(lp->factor->valid) << what;
    EXPECT_LT(lp->dual->phase == 1 ? phase1_residual() : residual(), 1e-8) << what;
    DetClock *clock = detmt_env_clock(env);
    std::vector<double> dj(size_t(d->icols_art)), pi(size_t(d->rows));
    doptutil_reduced_costs(lp, dj.data(), pi.data(), clock);
    const double *stored = solution_redcost(lp->solution);
    for (int32_t j = 0; j < d->icols_art; ++j)
      if (stat[j] != 1) {
        EXPECT_NEAR(stored[j], dj[size_t(j)], 1e-9) << what << j;
      }
    const double z = doptutil_phase_objective(lp, 1, lp->dual->phase, clock);
    EXPECT_NEAR(lp->solution->dscalar[0], z, 1e-7 * (1.0 + std::fabs(z))) << what;
  }
  void expect_consistent(const char *what) const {
    const LpData *d = lp->lpdata;
    const int32_t *stat = solution_colstat(lp->solution), *head = solution_head(lp->solution);
    std::set<int32_t> in(head, head + d->rows);
    ASSERT_EQ(int32_t(in.size()), d->rows) << what;
    for (int32_t j = 0; j < d->icols_art; ++j) EXPECT_EQ(stat[j] == 1, in.count(j) == 1) << what << j;
    EXPECT_TRUE(lp->factor->valid) << what;
    EXPECT_LT(residual(), 1e-8) << what;
  }
};

TEST(SuperbPush, PrimalBatchesFromTheSlackBasis) {
  for (int32_t pricing : {-1, 1}) {
    Tall p(1600);
    p.start(pricing);
    ASSERT_EQ(p.lp->primal->phase, 2);
    const double z0 = p.objective();
    const int64_t it0 = p.lp->solution->lscalar[0];
    ASSERT_EQ(dopivot_primal(p.env, p.lp, nullptr), 0);
    p.expect_consistent("slack start");
    const int64_t its = p.lp->solution->lscalar[0] - it0;
    EXPECT_GT(its, 25) << pricing;  // hundreds of pushes, one iteration per 8
    EXPECT_LT(p.objective(), z0 - 100.0) << pricing;
    EXPECT_EQ(dopivot_last_phase(p.lp), 2);
    dopivot_reset(p.env, p.lp);
    EXPECT_EQ(dopivot_last_phase(p.lp), -1);
  }
}

// Rows 'G' from the slack basis: the pushes run in phase 1 and do not add
// to the sum of infeasibilities.
TEST(SuperbPush, PrimalBatchInPhaseOne) {
  Tall p(1600, 'G', 1.0);
  p.start(-1);
  ASSERT_EQ(p.lp->primal->phase, 1);
  DetClock *clock = detmt_env_clock(p.env);
  const double before = poptutil_primal_infeasibility(p.lp, 1, 1, clock);
  const int64_t it0 = p.lp->solution->lscalar[0], p1 = p.lp->solution->lscalar[1];
  ASSERT_EQ(dopivot_primal(p.env, p.lp, nullptr), 0);
  p.expect_consistent("phase 1");
  EXPECT_GT(p.lp->solution->lscalar[0] - it0, 25);
  EXPECT_EQ(p.lp->solution->lscalar[1] - p1, p.lp->solution->lscalar[0] - it0);
  EXPECT_LT(poptutil_primal_infeasibility(p.lp, 1, 1, clock), before);
  EXPECT_EQ(dopivot_last_phase(p.lp), 1);
}

// Interior values: every column superbasic; the pushes move them into the
// basis or to a bound, never leaving the point inconsistent.
TEST(SuperbPush, SuperbasicColumnsArePushed) {
  Tall p(1600);
  std::vector<double> x(1600, 1.0), slack(1600);
  for (int i = 0; i < 1600; ++i) slack[size_t(i)] = 10.0 - 1.0 - (i > 0 ? 0.5 : 0.0);
  ASSERT_EQ(ZLVcopystart(p.env, p.lp, nullptr, nullptr, x.data(), slack.data(), nullptr, nullptr), 0);
  p.start(-1);
  const int32_t listed = p.lp->solution->plist.count;
  ASSERT_GT(listed, 200);
  p.expect_consistent("superbasis");
  const double z0 = p.objective();
  const int64_t it0 = p.lp->solution->lscalar[0];
  ASSERT_EQ(dopivot_primal(p.env, p.lp, nullptr), 0);
  p.expect_consistent("pushed");
  // A push that passes the independence tests leaves the list; one
  // iteration is counted per 8 pushes.
  const int32_t pushed = listed - p.lp->solution->plist.count;
  EXPECT_GT(pushed, 25);
  EXPECT_GE(p.lp->solution->lscalar[0] - it0, (pushed + 7) / 8);
  EXPECT_LE(p.objective(), z0 + 1e-9);
  // Every listed column still lies between its bounds.
  for (int32_t k = 0; k < p.lp->solution->plist.count; ++k) {
    const double v = p.lp->solution->plist.value[k];
    EXPECT_GE(v, -1e-9);
    EXPECT_LE(v, 10.0 + 1e-9);
  }
}

// Rows 'G' with positive costs: the slack basis is dual feasible and every
// slack infeasible; the dual pushes drive them out of the basis.
TEST(SuperbPush, DualBatchesDriveInfeasibleRowsOut) {
  Tall p(1600, 'G', 1.0);
  p.start_dual(1);
  ASSERT_EQ(p.lp->dual->phase, 2);
  const int64_t it0 = p.lp->solution->lscalar[0];
  ASSERT_EQ(dopivot_dual(p.env, p.lp, nullptr), 0);
  p.expect_consistent("dual push");
  EXPECT_GT(p.lp->solution->lscalar[0] - it0, 25);
  EXPECT_EQ(dopivot_last_phase(p.lp), 2);
  // The reduced costs of the new basis stay dual feasible.
  EXPECT_TRUE(doptutil_is_dual_feasible(p.lp, detmt_env_clock(p.env), 1e-9));
}

// Costs -1 on columns without an upper bound: the slack basis is dual
// infeasible and the dual starts in phase 1. The pushes lower the sum of
// dual infeasibilities and leave the phase-1 values, the basic values and
// the reduced costs consistent; the long-step flag, cleared for the
// phase-1 test, comes back.
TEST(SuperbPush, DualBatchesInPhaseOne) {
  Tall p(1600, 'L', -1.0, ZLV_INFBOUND);
  p.start_dual(1);
  ASSERT_EQ(p.lp->dual->phase, 1);
  DetClock *clock = detmt_env_clock(p.env);
  const double before = doptutil_phase_objective(p.lp, 1, 1, clock);
  ASSERT_GT(before, 100.0);
  p.lp->dual->ratio->longstep = 1;
  const int64_t it0 = p.lp->solution->lscalar[0], p1 = p.lp->solution->lscalar[1];
  ASSERT_EQ(dopivot_dual(p.env, p.lp, nullptr), 0);
  p.expect_dual_consistent("dual phase 1");
  const int64_t its = p.lp->solution->lscalar[0] - it0;
  EXPECT_GT(its, 25);
  EXPECT_EQ(p.lp->solution->lscalar[1] - p1, its);
  EXPECT_EQ(p.lp->dual->ratio->longstep, 1);
  EXPECT_EQ(dopivot_last_phase(p.lp), 1);
  if (p.lp->dual->phase == 1) {
    EXPECT_LT(doptutil_phase_objective(p.lp, 1, 1, clock), before);
  }
}

// The dual driver pushes in phase 1 when hidden parameter 1054 asks for it
// on every run; the solve reaches the primal simplex's optimum.
TEST(SuperbPush, DualSolveThatPushesInPhaseOneReachesTheOptimum) {
  double want = 0.0;
  {
    Tall cold(1600, 'L', -1.0, ZLV_INFBOUND);
    ASSERT_EQ(ZLVprimopt(cold.env, cold.lp), 0);
    ASSERT_EQ(ZLVgetstat(cold.env, cold.lp), 1);
    ASSERT_EQ(ZLVgetobjval(cold.env, cold.lp, &want), 0);
  }
  for (int32_t p1054 : {2, 3}) {
    Tall p(1600, 'L', -1.0, ZLV_INFBOUND);
    zlvparams_set_int(p.env, ZLV_PARAM_SIMDISPLAY, 0);
    zlvparams_set_int(p.env, ZLV_PARAM_DPRIIND, 1);
    zlvparams_set_int(p.env, 1054, p1054);
    ASSERT_EQ(ZLVdualopt(p.env, p.lp), 0);
    ASSERT_EQ(ZLVgetstat(p.env, p.lp), 1) << p1054;
    double got = 0.0;
    ASSERT_EQ(ZLVgetobjval(p.env, p.lp, &got), 0);
    EXPECT_NEAR(got, want, 1e-7 * (1.0 + std::fabs(want))) << p1054;
  }
}

// A dynamic row subset: the push brings every row back, pushes on the whole
// LP and chooses the subset again, whose rows leave at the next
// refactorisation. A solve with the subset reaches the optimum of one
// without it.
TEST(SuperbPush, DualPushWithDynamicRows) {
  {
    Tall p(2400, 'G', 1.0, 10.0, 1200);
    zlvparams_set_int(p.env, ZLV_PARAM_DYNAMICROWS, 1);
    p.start_dual(1);
    ASSERT_EQ(p.lp->dual->phase, 2);
    ASSERT_EQ(siftprice_setup(p.env, p.lp), 0);
    ASSERT_EQ(siftprice_mode(p.lp), 1);
    ASSERT_EQ(dualopt_refactor(p.env, p.lp), 0);
    dualopt_recompute_basic(p.lp, detmt_env_clock(p.env));
    ASSERT_GT(siftprice_rows_out(p.lp), 0);
    const int64_t it0 = p.lp->solution->lscalar[0];
    ASSERT_EQ(dopivot_dual(p.env, p.lp, nullptr), 0);
    EXPECT_GT(p.lp->solution->lscalar[0] - it0, 25);
    EXPECT_EQ(siftprice_rows_out(p.lp), 0);
    EXPECT_EQ(siftprice_mode(p.lp), 1);
    p.expect_dual_consistent("dynamic rows");
    ASSERT_EQ(dualopt_refactor(p.env, p.lp), 0);
    EXPECT_GT(siftprice_rows_out(p.lp), 0);
  }
  double z[2] = {0.0, 0.0};
  for (int32_t dynamic : {0, 1}) {
    Tall p(2400, 'G', 1.0, 10.0, 1200);
    zlvparams_set_int(p.env, ZLV_PARAM_SIMDISPLAY, 0);
    zlvparams_set_int(p.env, ZLV_PARAM_DYNAMICROWS, dynamic);
    ASSERT_EQ(ZLVdualopt(p.env, p.lp), 0);
    ASSERT_EQ(ZLVgetstat(p.env, p.lp), 1) << dynamic;
    ASSERT_EQ(ZLVgetobjval(p.env, p.lp, &z[dynamic]), 0);
  }
  EXPECT_NEAR(z[0], z[1], 1e-7 * (1.0 + std::fabs(z[0])));
}

// Under the automatic pricing the dual pushes only on the iterations its
// sampling marks (5000 rows or more, steepest edge every 23rd iteration),
// and a pending recompute of the basic values is done first.
TEST(SuperbPush, DualPushUnderAutomaticPricingOnlyWhenDue) {
  for (int64_t start_iter : {int64_t(0), int64_t(1), int64_t(46)}) {
    Tall p(5000, 'G', 1.0);
    p.start_dual(0);
    ASSERT_EQ(p.lp->dual->phase, 2);
    ASSERT_NE(p.lp->dual->weighted, nullptr);
    p.lp->dual->weighted->devex = 0;
    p.lp->solution->lscalar[0] = start_iter;
    // Stale basic values: the push starts from recomputed ones.
    p.lp->dual->recompute_request = 1;
    p.lp->dual->recompute_hold = 0;
    for (int32_t i = 0; i < p.m; ++i) solution_basicval(p.lp->solution)[i] = 0.0;
    const bool due = start_iter % 23 == 0;
    EXPECT_EQ(dualopt_push_due(p.lp), due ? 1 : 0);
    ASSERT_EQ(dopivot_dual(p.env, p.lp, nullptr), 0);
    EXPECT_EQ(p.lp->solution->lscalar[0] > start_iter, due) << start_iter;
    if (due) p.expect_consistent("automatic pricing push");
  }
}

// Valid steepest-edge norms weigh the dual scores by v^2 / norm. Row 1,
// more infeasible than the others (rhs 14, the others 10), comes last by
// its plain score and is skipped then, row 0's push having touched it;
// with a norm of 1e12 it comes first and is pushed.
TEST(SuperbPush, DualScoresTakeTheRowNorms) {
  for (bool norms : {false, true}) {
    Tall p(1600, 'G', 1.0);
    const int row = 1;
    const double rhs = 14.0;
    ASSERT_EQ(ZLVchgrhs(p.env, p.lp, 1, &row, &rhs), 0);
    p.start_dual(5);
    ASSERT_EQ(p.lp->dual->phase, 2);
    DualWeightedPricing *wp = p.lp->dual->weighted;
    ASSERT_NE(wp, nullptr);
    for (int32_t i = 0; i < p.m; ++i) wp->norm[i] = 1.0;
    wp->norm[1] = 1e12;
    wp->devex = 0;
    wp->norms_valid = norms ? 1 : 0;
    int32_t again = -1;
    ASSERT_EQ(dopivot_dual_batch(p.env, p.lp, nullptr, &again), 0);
    p.expect_consistent("dual batch");
    const LpData *d = p.lp->lpdata;
    int32_t slack1 = -1;
    for (int32_t j = d->wcols; j < d->icols; ++j)
      if (d->slack_rows[j - d->wcols] == 1) slack1 = j;
    ASSERT_GE(slack1, 0);
    EXPECT_EQ(solution_colstat(p.lp->solution)[slack1] == 1, !norms) << norms;
  }
}

// The primal simplex started from the superbasis of interior values (the
// run pushes where its driver asks for it) reaches the optimum of a cold
// dual solve.
TEST(SuperbPush, PrimalSolveFromInteriorValuesReachesTheOptimum) {
  double want = 0.0;
  {
    Tall cold(1600);
    ASSERT_EQ(ZLVdualopt(cold.env, cold.lp), 0);
    ASSERT_EQ(ZLVgetstat(cold.env, cold.lp), 1);
    ASSERT_EQ(ZLVgetobjval(cold.env, cold.lp, &want), 0);
  }
  Tall p(1600);
  std::vector<double> x(1600, 1.0), slack(1600);
  for (int i = 0; i < 1600; ++i) slack[size_t(i)] = 10.0 - 1.0 - (i > 0 ? 0.5 : 0.0);
  ASSERT_EQ(ZLVcopystart(p.env, p.lp, nullptr, nullptr, x.data(), slack.data(), nullptr, nullptr), 0);
  ASSERT_EQ(ZLVprimopt(p.env, p.lp), 0);
  EXPECT_EQ(ZLVgetstat(p.env, p.lp), 1);
  double got = 0.0;
  ASSERT_EQ(ZLVgetobjval(p.env, p.lp, &got), 0);
  EXPECT_NEAR(got, want, 1e-6 * (1.0 + std::fabs(want)));
  EXPECT_EQ(p.lp->solution->plist.count, 0);
}

// After the pushes of phase 1 the costs follow the new basic values: a
// basis the pushes made feasible goes on in phase 2 with the phase-2 costs
// and objective; rows that cannot be met keep the run in phase 1 with the
// phase-1 cost of every position and the sum of infeasibilities measured.
TEST(SuperbPush, PrimalBatchEndsWithTheCostsOfItsPhase) {
  // Without the coupling entries every push mends its own row.
  struct Case {
    double rhs;
    bool coupled;
    int32_t phase;
  } cases[] = {{1.0, false, 2}, {100.0, true, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rhs);
    Tall p(1600, 'G', 1.0);
    std::vector<int> rows(1600);
    std::vector<double> rhs(1600, c.rhs);
    for (int i = 0; i < 1600; ++i) rows[size_t(i)] = i;
    ASSERT_EQ(ZLVchgrhs(p.env, p.lp, 1600, rows.data(), rhs.data()), 0);
    for (int j = 0; !c.coupled && j + 1 < 1600; ++j) ASSERT_EQ(ZLVchgcoef(p.env, p.lp, j + 1, j, 0.0), 0);
    p.start(-1);
    ASSERT_EQ(p.lp->primal->phase, 1);
    const int64_t it0 = p.lp->solution->lscalar[0];
    ASSERT_EQ(dopivot_primal(p.env, p.lp, nullptr), 0);
    ASSERT_GT(p.lp->solution->lscalar[0], it0);
    p.expect_consistent("after the pushes");
    ASSERT_EQ(p.lp->primal->phase, c.phase);
    DetClock *clock = detmt_env_clock(p.env);
    const LpData *d = p.lp->lpdata;
    double *cost = solution_basiccost(p.lp->solution);
    const int32_t *head = solution_head(p.lp->solution);
    const std::vector<double> kept(cost, cost + d->rows);
    if (c.phase == 2) {
      for (int32_t i = 0; i < d->rows; ++i)
        EXPECT_EQ(kept[size_t(i)], head[i] < d->cols ? d->obj[head[i]] : 0.0) << i;
    } else {
      for (int32_t i = 0; i < d->rows; ++i) poptutil_set_phase1_row(p.lp, i);
      for (int32_t i = 0; i < d->rows; ++i) EXPECT_EQ(cost[i], kept[size_t(i)]) << i;
    }
    const double measured = poptutil_primal_infeasibility(p.lp, 1, c.phase, clock);
    EXPECT_NEAR(p.lp->solution->dscalar[0], measured, 1e-9 * (1.0 + std::fabs(measured)));
  }
}

TEST(SuperbPush, GatesLeaveTheBasisAlone) {
  // Too few rows for the gate m / (nnz / (n + 1) + 1) >= 500.
  {
    Tall p(900);
    p.start(-1);
    const int64_t it0 = p.lp->solution->lscalar[0];
    ASSERT_EQ(dopivot_primal(p.env, p.lp, nullptr), 0);
    EXPECT_EQ(p.lp->solution->lscalar[0], it0);
  }
  // Steepest edge without a reference framework is not pushed.
  {
    Tall p(1600);
    p.start(2);
    const int64_t it0 = p.lp->solution->lscalar[0];
    ASSERT_EQ(dopivot_primal(p.env, p.lp, nullptr), 0);
    EXPECT_EQ(p.lp->solution->lscalar[0], it0);
  }
  // A batch with fewer than 200 candidates makes no push.
  {
    Tall p(1600);
    p.start(-1);
    for (int j = 199; j < 1600; ++j) p.lp->lpdata->obj[j] = 0.0;
    poptutil_set_phase(p.lp->primal->phase_tol, p.lp, 1, detmt_env_clock(p.env));
    int32_t again = -1;
    const int64_t it0 = p.lp->solution->lscalar[0], f0 = p.lp->simplex->refactor_count;
    ASSERT_EQ(dopivot_primal_batch(p.env, p.lp, nullptr, &again), 0);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(p.lp->solution->lscalar[0], it0);
    EXPECT_EQ(p.lp->simplex->refactor_count, f0);  // and no refactorisation
  }
}

// A batch with its candidates that stops at the first one (iteration limit
// reached) makes no push but still ends with a refactorisation and a
// consistent basis.
TEST(SuperbPush, StoppedBatchStillRefactorises) {
  for (bool dual : {false, true}) {
    Tall p(1600, dual ? 'G' : 'L', dual ? 1.0 : -1.0);
    if (dual)
      p.start_dual(1);
    else
      p.start(-1);
    p.lp->simplex->iter_limit = p.lp->solution->lscalar[0];
    int32_t again = -1;
    const int64_t it0 = p.lp->solution->lscalar[0], f0 = p.lp->simplex->refactor_count;
    ASSERT_EQ(dual ? dopivot_dual_batch(p.env, p.lp, nullptr, &again)
                   : dopivot_primal_batch(p.env, p.lp, nullptr, &again),
              0);
    EXPECT_EQ(again, 0) << dual;
    EXPECT_EQ(p.lp->solution->lscalar[0], it0) << dual;
    EXPECT_EQ(p.lp->simplex->refactor_count, f0 + 1) << dual;
    p.expect_consistent(dual ? "stopped dual batch" : "stopped primal batch");
  }
}

void collect(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

// 1200 rows x_j <= 10 (cost -1, no upper bound) and a row x_0 + ... + x_9
// <= 50: the dual starts in phase 1 and one push removes every dual
// infeasibility. With the running phase-1 value left above m times the
// tolerance the push switches to phase 2 itself; its batch line is the only
// phase-2 line until a refactorisation of the loop's own, which this short
// run never reaches.
TEST(SuperbPush, CleanUpPrintsNoShortLineForThePhaseAPushEndedIn) {
  const int k = 1200, n = k, m = k + 1;
  struct Owned {
    ZLVENV *env = nullptr;
    ZLVLP *lp = nullptr;
    ~Owned() {
      ZLVfreeprob(env, &lp);
      ZLVcloseZELVO(&env);
    }
  } owned;
  int st = -1;
  ZLVENV *env = owned.env = env_openzelvo(&st);
  ZLVLP *lp = owned.lp = ZLVcreateprob(env, &st, "diagonal");
  std::vector<int> beg, cnt, ind;
  std::vector<double> val, obj(size_t(n), -1.0), lb(size_t(n), 0.0), ub(size_t(n), ZLV_INFBOUND),
      rhs(size_t(m), 10.0);
  for (int j = 0; j < n; ++j) {
    beg.push_back(int(ind.size()));
    ind.push_back(j);
    val.push_back(1.0);
    if (j < 10) {
      ind.push_back(k);
      val.push_back(1.0);
    }
    cnt.push_back(int(ind.size()) - beg.back());
  }
  rhs[size_t(k)] = 50.0;
  const std::vector<char> sense(size_t(m), 'L');
  ASSERT_EQ(ZLVcopylp(env, lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(), ind.data(),
                      val.data(), lb.data(), ub.data(), nullptr),
            0);
  zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, 1);
  zlvparams_set_int(env, 1054, 3);
  ASSERT_EQ(load_build_range_columns(env, lp), 0);
  ASSERT_EQ(load_build_column_ends(env, lp), 0);
  ASSERT_EQ(load_build_slack_list(env, lp), 0);
  ASSERT_EQ(load_set_solution(env, lp, 2), 0);
  ASSERT_EQ(load_set_simplex_data(env, lp, 8, 0.0), 0);
  ASSERT_EQ(simputil_check_bounds(env, lp, lp->simplex->icol, nullptr), 0);
  lp->simplex->valid = 1;
  lp->simplex->markowitz = 0.01;
  lp->simplex->tol1 = 1e-8;
  build_fallback_slack_basis(env, lp, solution_colstat(lp->solution), solution_head(lp->solution));
  ASSERT_EQ(lu_ensure_factor(env, lp), 0);
  ASSERT_EQ(dualopt_setup_cleanup(env, lp, 1), 0);
  ASSERT_EQ(doptutil_dual_start(env, lp, nullptr), 0);
  dualopt_recompute_basic(lp, detmt_env_clock(env));
  dopivot_reset(env, lp);
  ASSERT_EQ(lp->dual->phase, 1);
  lp->solution->dscalar[0] = 1e6;
  std::string out;
  ASSERT_EQ(message_addfuncdest(env, env_results_channel(env), &out, collect), 0);
  EXPECT_EQ(dualopt_iterate_logged(env, lp, 0, nullptr, nullptr), 0);
  message_delfuncdest(env, env_results_channel(env), &out, collect);
  EXPECT_EQ(lp->solstat, 1);
  EXPECT_EQ(dopivot_last_phase(lp), 1);
  size_t lines = 0;
  for (size_t at = out.find("Dual objective"); at != std::string::npos; at = out.find("Dual objective", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << out;
}

}  // namespace
