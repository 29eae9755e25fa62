// Single-pivot set-up and finish, the feasibility scans and checks of the
// current basis, superbasic values, and the other optimising bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zelvo.h"
#include "zelvo/analysis/tune.h"
#include "zelvo/env/env.h"
#include "zelvo/env/paramset.h"
#include "zelvo/model/cache.h"
#include "zelvo/lu/lu.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/pivot.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr int kNone = 2100000000;

// min -3x0 - 2x1 - 4x2
//  r0:  x0 + x1 + 2x2 <= 4
//  r1: 2x0      + 3x2 <= 5
//  r2: 2x0 + x1 + 3x2 <= 7, ranged to [0, 7] when asked
// 0 <= x0, x2; 0 <= x1 <= 3.
struct Problem {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  explicit Problem(const char *sense = "LLL", const double *rng = nullptr) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    lp = ZLVcreateprob(env, &st, "setup");
    const double obj[3] = {-3, -2, -4}, rhs[3] = {4, 5, 7};
    const double lb[3] = {0, 0, 0}, ub[3] = {1e20, 3, 1e20};
    const int beg[3] = {0, 3, 5}, cnt[3] = {3, 2, 3};
    const int ind[8] = {0, 1, 2, 0, 2, 0, 1, 2};
    const double val[8] = {1, 2, 2, 1, 1, 2, 3, 3};
    EXPECT_EQ(ZLVcopylp(env, lp, 3, 3, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, rng), 0);
  }
  ~Problem() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  SolutionRecord *sol() const { return lp->solution; }
  int32_t *head() const { return solution_head(lp->solution); }
  double *xb() const { return solution_basicval(lp->solution); }
  int32_t position_of(int32_t j) const {
    for (int32_t i = 0; i < lp->lpdata->rows; ++i)
      if (head()[i] == j) return i;
    return -1;
  }
};

TEST(PivotSetup, OptimalDualBasisIsKeptAndRebuiltAfterStatus13) {
  Problem p;
  ASSERT_EQ(ZLVdualopt(p.env, p.lp), 0);
  ASSERT_EQ(p.lp->solstat, 1);
  std::vector<int32_t> head(p.head(), p.head() + 3);
  std::vector<double> xb(p.xb(), p.xb() + 3);
  const double obj = p.sol()->dscalar[0];
  // Optimal after a simplex method: no rebuild, basis and status kept.
  p.xb()[0] += 1.0;  // a rebuild would recompute it
  ASSERT_EQ(superbas_setup_simplex(p.env, p.lp, 1, 1), 0);
  EXPECT_EQ(p.lp->solstat, 1);
  EXPECT_EQ(p.xb()[0], xb[0] + 1.0);
  EXPECT_EQ(std::vector<int32_t>(p.head(), p.head() + 3), head);
  // Status 13: rebuilt from the stored basis, values recomputed.
  p.lp->solstat = 13;
  ASSERT_EQ(superbas_setup_simplex(p.env, p.lp, 1, 1), 0);
  EXPECT_EQ(p.lp->solstat, 13);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.xb()[i], xb[i], 1e-12);
  ASSERT_EQ(superbas_finish_pivots(p.env, p.lp), 0);
  EXPECT_EQ(p.sol()->method, 10);
  EXPECT_NEAR(p.sol()->dscalar[0], obj, 1e-9);
}

// A termination request while the stored basis's norms are initialised
// does not fail the set-up; only a failed creation would.
TEST(PivotSetup, InterruptedNormInitialisationDoesNotFailTheSetup) {
  for (int pricing : {2, 3}) {
    SCOPED_TRACE(pricing);
    Problem p;
    ASSERT_EQ(ZLVsetintparam(p.env, ZLV_PARAM_DPRIIND, pricing), 0);
    ASSERT_EQ(ZLVdualopt(p.env, p.lp), 0);
    ASSERT_EQ(p.lp->solstat, 1);
    ASSERT_NE(p.lp->basis->dnorm, nullptr);
    p.lp->dual->weighted->norms_valid = 0;  // computed anew by the set-up
    ASSERT_EQ(ZLVsetintparam(p.env, ZLV_PARAM_ADVIND, 0), 0);
    volatile int stop = 1;
    ASSERT_EQ(ZLVsetterminate(p.env, &stop), 0);
    EXPECT_EQ(superbas_setup_simplex(p.env, p.lp, 0, 1), 0);
    EXPECT_TRUE(p.lp->solution->available);
    EXPECT_EQ(p.lp->dual->weighted->norms_valid, 0);
    ZLVsetterminate(p.env, nullptr);
  }
}

TEST(PivotSetup, LighterSetUpMakesTheDualWorkAndAFactor) {
  Problem p;
  ASSERT_EQ(superbas_ensure_dual_work(p.env, p.lp), 0);
  EXPECT_NE(p.lp->dual, nullptr);
  EXPECT_NE(p.lp->simplex, nullptr);
  ASSERT_NE(p.lp->factor, nullptr);
  EXPECT_TRUE(p.lp->factor->valid);
}

TEST(PivotSetup, ContradictoryBoundsDoNotStopTheSetup) {
  Problem p;
  const char lu[2] = {'L', 'U'};
  const double v[2] = {2.0, 1.0};
  const int ids[2] = {1, 1};
  ASSERT_EQ(ZLVchgbds(p.env, p.lp, 2, ids, lu, v), 0);
  EXPECT_EQ(superbas_setup_simplex(p.env, p.lp, 1, 1), 0);
  EXPECT_EQ(superbas_finish_pivots(p.env, p.lp), 0);
}

TEST(PivotSetup, PrimalScanFindsTheLargestViolation) {
  const double rng[3] = {0, 0, -7};
  Problem p("LLR", rng);
  ASSERT_EQ(cache_sync_lp(p.env, p.lp), 0);  // builds the range column
  ASSERT_EQ(superbas_setup_simplex(p.env, p.lp, 1, 1), 0);
  // The slack basis of b >= 0 is feasible.
  EXPECT_EQ(superbas_primal_infeasible(p.env, p.lp), kNone);
  // Two violations: the larger one wins; a range column is its row.
  const LpData *d = p.lp->lpdata;
  const int32_t range_col = d->cols;
  ASSERT_LT(range_col, d->wcols);
  const int32_t r = p.position_of(range_col);
  ASSERT_GE(r, 0);
  const int32_t other = r == 0 ? 1 : 0;
  ASSERT_GE(p.head()[other], d->wcols);
  p.xb()[r] = d->lb[range_col] - 5e-3;
  p.xb()[other] = -1e-3;
  EXPECT_EQ(superbas_primal_infeasible(p.env, p.lp), -3);
  p.xb()[r] = d->lb[range_col];
  p.xb()[other] = -2e-3;
  EXPECT_EQ(superbas_primal_infeasible(p.env, p.lp),
            -1 - d->slack_rows[p.head()[other] - d->wcols]);
}

TEST(PivotSetup, DualScanSkipsFixedColumnsAndSeesSuperbasics) {
  Problem p;
  const int idx = 0;
  const char b = 'B';
  const double one = 1.0;
  ASSERT_EQ(ZLVchgbds(p.env, p.lp, 1, &idx, &b, &one), 0);
  ASSERT_EQ(superbas_setup_simplex(p.env, p.lp, 1, 1), 0);
  double *dj = solution_redcost(p.sol());
  int32_t *stat = solution_colstat(p.sol());
  for (int32_t j = 0; j < p.lp->lpdata->icols; ++j)
    if (stat[j] != 1) dj[j] = 1.0;
  dj[0] = -5.0;  // fixed column: not examined
  EXPECT_EQ(superbas_dual_infeasible(p.env, p.lp, nullptr), kNone);
  stat[2] = 3;
  dj[2] = 0.5;  // between its bounds: any reduced cost is infeasible
  double worst = 0.0;
  EXPECT_EQ(superbas_dual_infeasible(p.env, p.lp, &worst), 2);
  EXPECT_EQ(worst, -0.5);
}

TEST(PivotSetup, ChecksOfTheCurrentBasis) {
  Problem p;
  int32_t v = 0;
  // Slack basis: feasible, not optimal (x2 would improve).
  EXPECT_EQ(pivot_checkpfeas(p.env, p.lp, &v), 0);
  EXPECT_EQ(v, kNone);
  EXPECT_EQ(pivot_checkdfeas(p.env, p.lp, &v), 0);
  EXPECT_NE(v, kNone);
  EXPECT_EQ(pivot_checksoln(p.env, p.lp, &v), 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(p.lp->solstat, 0);
  // x0 basic in row 2: slack of row 1 at 5 - 7 = -2 is the worst.
  const int cstat[3] = {1, 0, 0}, rstat[3] = {1, 1, 0};
  ASSERT_EQ(ZLVcopybase(p.env, p.lp, cstat, rstat), 0);
  EXPECT_EQ(pivot_checkpfeas(p.env, p.lp, &v), 0);
  EXPECT_EQ(v, -2);
  // Optimal basis.
  ASSERT_EQ(ZLVdualopt(p.env, p.lp), 0);
  EXPECT_EQ(pivot_checksoln(p.env, p.lp, &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(p.lp->solstat, 1);
  EXPECT_EQ(p.sol()->pfeas, 1);
  EXPECT_EQ(p.sol()->dfeas, 1);
  EXPECT_EQ(pivot_checkpfeas(p.env, p.lp, nullptr), 1004);
  // The direct callers get the entry checks of the interface.
  Problem other;
  EXPECT_EQ(pivot_checkpfeas(other.env, p.lp, &v), 1806);
  EXPECT_EQ(pivot_checkdfeas(other.env, p.lp, &v), 1806);
  EXPECT_EQ(pivot_checkdfeas(p.env, nullptr, &v), 1009);
}

TEST(PivotSetup, SuperbasicValuesGetAnArtificialColumnWhereNeeded) {
  Problem p("LEL");
  // x0 basic in row 1, whose equality has no unit column then.
  const int cstat[3] = {1, 0, 0}, rstat[3] = {1, 0, 1};
  ASSERT_EQ(ZLVcopybase(p.env, p.lp, cstat, rstat), 0);
  ASSERT_EQ(superbas_setup_simplex(p.env, p.lp, 1, 1), 0);
  const LpData *d = p.lp->lpdata;
  const int32_t before = d->icols_art;
  bool has_unit = false;
  for (int32_t j = d->wcols; j < d->icols_art; ++j) has_unit |= d->slack_rows[j - d->wcols] == 1;
  const int32_t vars[2] = {1, -2};
  const double vals[2] = {1.5, 0.25};
  ASSERT_EQ(superbas_install_values(p.env, p.lp, 2, vars, vals), 0);
  EXPECT_EQ(solution_colstat(p.sol())[1], 3);
  ASSERT_FALSE(has_unit);
  ASSERT_EQ(d->icols_art, before + 1);
  EXPECT_EQ(d->slack_rows[before - d->wcols], 1);
  EXPECT_EQ(solution_colstat(p.sol())[before], 3);
  EXPECT_EQ(p.sol()->plist.count, 2);
  EXPECT_EQ(p.lp->solstat, 0);
}

TEST(PivotSetup, SuperbasicSlackEnteringReachesItsBoundFirst) {
  Problem p;
  // x0 basic in row 1 (value 2), the slack of row 1 superbasic at 1.
  ASSERT_EQ(ZLVpivot(p.env, p.lp, 0, -2, 0), 0);
  const int32_t var = -2;
  const double one = 1.0;
  ASSERT_EQ(superbas_install_values(p.env, p.lp, 1, &var, &one), 0);
  // Down, the slack reaches 0 after a step of 1 (x0 rises to 2.5); up,
  // x0 would reach 0 after 4. The slack flips to its bound.
  ASSERT_EQ(ZLVpivot(p.env, p.lp, -2, kNone, 0), 0);
  int cstat[3], rstat[3];
  ASSERT_EQ(ZLVgetbase(p.env, p.lp, cstat, rstat), 0);
  EXPECT_EQ(cstat[0], 1);
  EXPECT_EQ(rstat[1], 0);
  double x0 = 0.0, s1 = 1.0;
  ASSERT_EQ(ZLVgetx(p.env, p.lp, &x0, 0, 0), 0);
  ASSERT_EQ(ZLVgetslack(p.env, p.lp, &s1, 1, 1), 0);
  EXPECT_NEAR(x0, 2.5, 1e-12);
  EXPECT_NEAR(s1, 0.0, 1e-12);
}

TEST(PivotSetup, BoxedLeavingVariableLeavesAtABound) {
  // x1 (0..3) basic in row 0 at 4; leaving with any status but 0 it takes
  // its upper bound, as with status 2.
  for (int s : {2, 1, 3, 7}) {
    Problem p;
    ASSERT_EQ(ZLVpivot(p.env, p.lp, 1, -1, 0), 0);
    ASSERT_EQ(ZLVpivot(p.env, p.lp, kNone, 1, s), 0) << s;
    int cstat[3], rstat[3];
    ASSERT_EQ(ZLVgetbase(p.env, p.lp, cstat, rstat), 0);
    EXPECT_EQ(cstat[1], 2) << s;
    int basics = 0;
    for (int j = 0; j < 3; ++j) basics += (cstat[j] == 1) + (rstat[j] == 1);
    EXPECT_EQ(basics, 3) << s;
    double x1 = 0.0;
    ASSERT_EQ(ZLVgetx(p.env, p.lp, &x1, 1, 1), 0);
    EXPECT_NEAR(x1, 3.0, 1e-12) << s;
  }
}

TEST(PivotSetup, RowsWithoutAUnitColumnGetOneWhenNamed) {
  // Row 1 is an equality whose row x0 covers in the basis: naming its slack
  // appends an artificial column, and the work records follow it.
  const int cstat[3] = {1, 0, 0}, rstat[3] = {1, 0, 1};
  {
    Problem p("LEL");
    ASSERT_EQ(ZLVcopybase(p.env, p.lp, cstat, rstat), 0);
    const int32_t row = 1;
    ASSERT_EQ(ZLVpivotin(p.env, p.lp, &row, 1), 0);
    int c2[3], r2[3];
    ASSERT_EQ(ZLVgetbase(p.env, p.lp, c2, r2), 0);
    EXPECT_EQ(r2[1], 1);
    EXPECT_EQ(p.sol()->method, 8);
  }
  {
    Problem p("LEL");
    ASSERT_EQ(ZLVcopybase(p.env, p.lp, cstat, rstat), 0);
    int var = -2;
    double down = 0.0, up = 0.0;
    int dl = 0, ul = 0, dls = 0, uls = 0, ds = 0, us = 0;
    ASSERT_EQ(ZLVsetphase2(p.env, p.lp), 0);
    const int32_t before = p.lp->lpdata->icols_art;
    ASSERT_EQ(ZLVpratio(p.env, p.lp, &var, 1, &down, &up, &dl, &ul, &dls, &uls, &ds, &us), 0);
    EXPECT_EQ(var, -2);
    EXPECT_EQ(p.lp->lpdata->icols_art, before + 1);
    ASSERT_EQ(ZLVpivot(p.env, p.lp, -2, 0, 0), 0);
    int c2[3], r2[3];
    ASSERT_EQ(ZLVgetbase(p.env, p.lp, c2, r2), 0);
    EXPECT_EQ(c2[0], 0);
    EXPECT_EQ(r2[1], 1);
  }
}

// ---- Other optimising bodies ---------------------------------------------------------------

int no_callback(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *) { return 0; }

TEST(PivotBodies, OtherOptimisingBodiesOnAPlainLp) {
  Problem p;
  double x[3] = {};
  int32_t rows = 0, cols = 0;
  StubsConflictArgs conflict{};
  const StubsFeasoptArgs feas{};
  // One thread per region keeps the test quick; the answers do not depend on it.
  ASSERT_EQ(ZLVsetintparam(p.env, ZLV_PARAM_THREADS, 1), 0);
  for (int worker = 0; worker < 2; ++worker) {
    p.env->worker_nesting = worker;
    // Populate is built: a problem without integer columns is refused.
    EXPECT_EQ(stubs_populate(p.env, p.lp), 3003);
    // The conflict refiner is built: the model holds no conflict.
    EXPECT_EQ(stubs_refineconflict(p.env, p.lp, &rows, &cols), 0);
    EXPECT_EQ(p.lp->solstat, 30);
    EXPECT_EQ(stubs_refineconflictext(p.env, p.lp, &conflict), 0);
    // The MIP-start refiner is built: a problem without integer columns
    // is refused.
    EXPECT_EQ(stubs_refinemipstartconflict(p.env, p.lp, 0, &rows, &cols), 3003);
    EXPECT_EQ(stubs_refinemipstartconflictext(p.env, p.lp, 0, &conflict), 3003);
    // Robust optimisation is built: it needs its deviation problems.
    EXPECT_EQ(stubs_robustopt(p.env, p.lp, nullptr, nullptr, 0.0, nullptr), 1009);
    // The certificate is built; a problem without Q has none.
    EXPECT_EQ(stubs_qpindefcertificate(p.env, p.lp, x), 5014);
    // The feasibility relaxation is built: with nothing relaxable it
    // optimises a zero objective over the problem's own constraints.
    EXPECT_EQ(stubs_feasopt(p.env, p.lp, &feas), 0);
    EXPECT_EQ(stubs_feasoptext(p.env, p.lp, &conflict), 0);
    EXPECT_EQ(stubs_netprimopt(p.env, nullptr), 1009);  // no network
    EXPECT_EQ(stubs_busy_count(p.lp), 0);
  }
  p.env->worker_nesting = 0;
}

TEST(PivotBodies, PivotingRefusesAGenericCallbackAlsoInAWorker) {
  Problem p;
  ASSERT_EQ(ZLVdualopt(p.env, p.lp), 0);
  const int32_t row = 0;
  ASSERT_EQ(ZLVcallbacksetfunc(p.env, p.lp, 4, no_callback, nullptr), 0);
  for (int worker = 0; worker < 2; ++worker) {
    p.env->worker_nesting = worker;
    EXPECT_EQ(stubs_pivotin(p.env, p.lp, &row, 1), 1811);
    EXPECT_EQ(stubs_pivotout(p.env, p.lp, &row, 1), 1811);
    EXPECT_EQ(p.env->worker_nesting, worker);
    EXPECT_EQ(stubs_busy_count(p.lp), 0);
  }
  p.env->worker_nesting = 0;
  ASSERT_EQ(ZLVcallbacksetfunc(p.env, p.lp, 0, nullptr, nullptr), 0);
  EXPECT_EQ(stubs_pivotin(p.env, p.lp, &row, 1), 0);
}

TEST(PivotBodies, TuningRestoresTheParallelMode) {
  Problem p;
  int st = 0;
  ZLVPARAMSETptr fixed = ZLVparamsetcreate(p.env, &st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(ZLVparamsetaddint(p.env, fixed, ZLV_PARAM_PARALLELMODE, -1), 0);
  ASSERT_EQ(ZLVparamsetaddint(p.env, fixed, ZLV_PARAM_THREADS, 2), 0);
  ASSERT_EQ(ZLVsetintparam(p.env, ZLV_PARAM_PARALLELMODE, 0), 0);
  ASSERT_EQ(ZLVsetintparam(p.env, ZLV_PARAM_THREADS, 1), 0);
  // An empty problem list runs no test.
  TuneProblemList list;
  ZLVPARAMSET *result = nullptr;
  int32_t tunestat = 0;
  EXPECT_EQ(stubs_tune(p.env, &list, fixed, &result, &tunestat), 0);
  EXPECT_EQ(tunestat, 0);
  int v = -5;
  ASSERT_EQ(ZLVgetintparam(p.env, ZLV_PARAM_PARALLELMODE, &v), 0);
  EXPECT_EQ(v, 0);
  ASSERT_EQ(ZLVgetintparam(p.env, ZLV_PARAM_THREADS, &v), 0);
  EXPECT_EQ(v, 1);
  ZLVparamsetfree(p.env, &fixed);
}

}  // namespace

namespace {

// max x0 + x1 on rows whose coefficients differ by six orders:
//  1000 x0 + 2000 x1 <= 4000,  0.003 x0 + 0.001 x1 <= 0.005,
//  0 <= x <= 10 (optimum 1.2, 1.4).
struct BadlyScaled {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  BadlyScaled() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    lp = ZLVcreateprob(env, &st, "scaled");
    const double obj[2] = {1, 1}, rhs[2] = {4000, 0.005};
    const double lb[2] = {0, 0}, ub[2] = {10, 10};
    const int beg[2] = {0, 2}, cnt[2] = {2, 2}, ind[4] = {0, 1, 0, 1};
    const double val[4] = {1000, 0.003, 2000, 0.001};
    EXPECT_EQ(ZLVcopylp(env, lp, 2, 2, -1, obj, rhs, "LL", beg, cnt, ind, val, lb, ub, nullptr),
              0);
  }
  ~BadlyScaled() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

}  // namespace

TEST(PivotSetup, ScaledSetUpScalesAndRebuildsValuesOfOtherData) {
  // Only the scaled form applies the scaling parameter.
  {
    BadlyScaled p;
    ASSERT_EQ(superbas_setup_simplex(p.env, p.lp, 1, 1), 0);
    ASSERT_EQ(superbas_finish_pivots(p.env, p.lp), 0);
    EXPECT_FALSE(ouris_is_scaled(p.lp));
    ASSERT_EQ(pivot_setup_scaled(p.env, p.lp, 1, 1), 0);
    ASSERT_EQ(superbas_finish_pivots(p.env, p.lp), 0);
    EXPECT_TRUE(ouris_is_scaled(p.lp));
  }
  // An optimum found on the unscaled data is still optimal, with the same
  // values, once the check has scaled the data.
  BadlyScaled p;
  ASSERT_EQ(ZLVsetintparam(p.env, ZLV_PARAM_SCAIND, -1), 0);
  ASSERT_EQ(ZLVdualopt(p.env, p.lp), 0);
  ASSERT_EQ(ZLVgetstat(p.env, p.lp), 1);
  ASSERT_FALSE(ouris_is_scaled(p.lp));
  double x[2], slack[2], obj = 0;
  ASSERT_EQ(ZLVgetx(p.env, p.lp, x, 0, 1), 0);
  ASSERT_EQ(ZLVgetobjval(p.env, p.lp, &obj), 0);
  ASSERT_NEAR(x[0], 1.2, 1e-9);
  ASSERT_NEAR(x[1], 1.4, 1e-9);
  ASSERT_EQ(ZLVsetintparam(p.env, ZLV_PARAM_SCAIND, 0), 0);
  int optimal = -1;
  ASSERT_EQ(ZLVchecksoln(p.env, p.lp, &optimal), 0);
  EXPECT_TRUE(ouris_is_scaled(p.lp));
  EXPECT_EQ(optimal, 1);
  EXPECT_EQ(ZLVgetstat(p.env, p.lp), 1);
  double y[2], obj2 = 0;
  ASSERT_EQ(ZLVgetx(p.env, p.lp, y, 0, 1), 0);
  ASSERT_EQ(ZLVgetslack(p.env, p.lp, slack, 0, 1), 0);
  ASSERT_EQ(ZLVgetobjval(p.env, p.lp, &obj2), 0);
  for (int j = 0; j < 2; ++j) EXPECT_NEAR(y[j], x[j], 1e-9 * (1 + std::fabs(x[j])));
  EXPECT_NEAR(slack[0], 4000 - 1000 * x[0] - 2000 * x[1], 1e-6);
  EXPECT_NEAR(obj2, obj, 1e-9 * (1 + std::fabs(obj)));
}

namespace {

// The finish after single pivots on an optimal basis: basic columns hold a
// zero reduced cost and a fixed column sits at the bound its reduced cost
// asks for, with the cost's magnitude.
TEST(PivotSetup, FinishZeroesBasicAndPlacesFixedColumnsBySign) {
  struct Case {
    double fixed_at;
    double cost;  // of x1
    int32_t status;
  };
  const Case cases[] = {{2.0, -50.0, 2}, {2.0, 50.0, 0}};
  for (const Case &c : cases) {
    Problem p;
    const char lu[2] = {'L', 'U'};
    const double v[2] = {c.fixed_at, c.fixed_at};
    const int ids[2] = {1, 1};
    ASSERT_EQ(ZLVchgbds(p.env, p.lp, 2, ids, lu, v), 0);
    const int j1 = 1;
    ASSERT_EQ(ZLVchgobj(p.env, p.lp, 1, &j1, &c.cost), 0);
    ASSERT_EQ(ZLVdualopt(p.env, p.lp), 0);
    ASSERT_EQ(p.lp->solstat, 1);
    ASSERT_EQ(superbas_setup_simplex(p.env, p.lp, 0, 1), 0);
    ASSERT_EQ(superbas_finish_pivots(p.env, p.lp), 0);
    const int32_t *stat = solution_colstat(p.sol());
    const double *dj = solution_redcost(p.sol());
    for (int32_t j = 0; j < p.lp->lpdata->icols_art; ++j) {
      if (stat[j] == 1) {
        EXPECT_EQ(dj[j], 0.0) << "column " << j;
      }
    }
    EXPECT_EQ(stat[1], c.status) << "cost " << c.cost;
    EXPECT_GT(dj[1], 1.0);
  }
}

}  // namespace

namespace {

// Single pivots carry duals and reduced costs over each basis change and
// the finish recomputes only those of basic and fixed columns: after each
// pivot the duals price every basic column at zero and every reduced cost
// is c - A^T pi of the fresh duals, with and without a fixed column.
// The column ratio test solves the column with its spike kept in the
// factor, so that a pivot on it updates the factor with that solve.
TEST(PivotSetup, ColumnRatioKeepsTheSpikeForTheUpdate) {
  Problem p;
  ASSERT_EQ(ZLVdualopt(p.env, p.lp), 0);
  int cstat[3], rstat[3];
  ASSERT_EQ(ZLVgetbase(p.env, p.lp, cstat, rstat), 0);
  int32_t q = -1;
  for (int32_t j = 0; j < 3 && q < 0; ++j)
    if (cstat[j] != 1) q = j;
  ASSERT_GE(q, 0);
  ASSERT_EQ(pivot_setup_scaled(p.env, p.lp, 1, 1), 0);
  double up = 0.0;
  int32_t leave = -2, lstat = -1, st = -1;
  pivot_column_ratio(p.env, p.lp, &q, 1, nullptr, &up, nullptr, &leave, nullptr, &lstat, nullptr, &st);
  LuFactor *f = p.lp->factor;
  const int64_t spike = lu_visit(f, [&]<class R, class I>() { return int64_t(lu_as<R, I>(f)->spike.count); });
  EXPECT_GT(spike, 0);
  EXPECT_GT(p.lp->simplex->vec.nnz, 0);
  ASSERT_EQ(superbas_finish_pivots(p.env, p.lp), 0);
}

TEST(PivotSetup, PivotsLeaveDualsAndReducedCostsOfTheNewBasis) {
  const double obj[3] = {-3, -2, -4};
  const double a[3][3] = {{1, 1, 2}, {2, 0, 3}, {2, 1, 3}};  // a[row][col]
  struct Case {
    bool fix_x1;
    int enter;  // variable brought in; the ratio test picks the leaving one
  };
  const Case cases[] = {{false, 0}, {false, 1}, {false, 2}, {false, -1}, {false, -2}, {false, -3},
                        {true, 0},  {true, 2},  {true, -1}, {true, -2},  {true, -3}};
  int pivoted = 0;
  for (const Case &c : cases) {
    Problem p;
    if (c.fix_x1) {
      const char lu[2] = {'L', 'U'};
      const double v[2] = {1.0, 1.0};
      const int ids[2] = {1, 1};
      ASSERT_EQ(ZLVchgbds(p.env, p.lp, 2, ids, lu, v), 0);
    }
    ASSERT_EQ(ZLVdualopt(p.env, p.lp), 0);
    int cstat[3], rstat[3];
    ASSERT_EQ(ZLVgetbase(p.env, p.lp, cstat, rstat), 0);
    const bool basic = c.enter >= 0 ? cstat[c.enter] == 1 : rstat[-c.enter - 1] == 1;
    if (basic || (c.fix_x1 && c.enter == 1)) continue;
    const int st = ZLVpivot(p.env, p.lp, c.enter, kNone, 0);
    ASSERT_TRUE(st == 0 || st == 1267) << "enter " << c.enter << " status " << st;
    if (st != 0) continue;
    ++pivoted;
    ASSERT_EQ(ZLVgetbase(p.env, p.lp, cstat, rstat), 0);
    EXPECT_EQ(c.enter >= 0 ? cstat[c.enter] : rstat[-c.enter - 1], 1) << "enter " << c.enter;
    double pi[3], dj[3];
    ASSERT_EQ(ZLVgetpi(p.env, p.lp, pi, 0, 2), 0);
    ASSERT_EQ(ZLVgetdj(p.env, p.lp, dj, 0, 2), 0);
    for (int j = 0; j < 3; ++j) {
      double fresh = obj[j];
      for (int i = 0; i < 3; ++i) fresh -= a[i][j] * pi[i];
      EXPECT_NEAR(dj[j], fresh, 1e-9) << "fixed " << c.fix_x1 << " enter " << c.enter << " column " << j << " status " << cstat[j];
      if (cstat[j] == 1) {
        EXPECT_NEAR(fresh, 0.0, 1e-9) << "basic column " << j;
      }
    }
    // A basic slack prices its row's dual at zero.
    for (int i = 0; i < 3; ++i)
      if (rstat[i] == 1) {
        EXPECT_NEAR(pi[i], 0.0, 1e-9) << "enter " << c.enter << " row " << i;
      }
  }
  EXPECT_GE(pivoted, 4);
}

}  // namespace

namespace {

// Fixed columns stay in place through the single-pivot set-up: a fixed
// column basic in a kept optimal basis keeps its value through a set-up
// and finish, and a query that runs no finish leaves the caller's bounds
// and right-hand sides as they were.
// min -x0 - x1,  r0: x0 + x1 <= 3,  r1: x1 <= 2,  x0 >= 0, x1 fixed at 2:
// the basis {x0, x1} (both rows tight) is optimal with x = (1, 2).
TEST(PivotSetup, FixedColumnsAreNotTakenOutOfTheProblem) {
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ZLVLP *lp = ZLVcreateprob(env, &st, "fixed");
  const double obj[2] = {-1, -1}, rhs[2] = {3, 2}, lb[2] = {0, 2}, ub[2] = {1e20, 2};
  const int beg[2] = {0, 1}, cnt[2] = {1, 2}, ind[3] = {0, 0, 1};
  const double val[3] = {1, 1, 1};
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 2, 1, obj, rhs, "LL", beg, cnt, ind, val, lb, ub, nullptr), 0);
  const int cstat[2] = {1, 1}, rstat[2] = {0, 0};
  ASSERT_EQ(ZLVcopybase(env, lp, cstat, rstat), 0);
  int lpstat = -1;
  ASSERT_EQ(ZLVchecksoln(env, lp, &lpstat), 0);
  ASSERT_EQ(lpstat, 1);
  // The basis is kept by this set-up; its finish leaves x1 at 2.
  int infeas = 0;
  ASSERT_EQ(ZLVcheckpfeas(env, lp, &infeas), 0);
  EXPECT_EQ(infeas, kNone);
  double x[2] = {0, 0}, z = 0;
  ASSERT_EQ(ZLVgetx(env, lp, x, 0, 1), 0);
  EXPECT_NEAR(x[0], 1.0, 1e-9);
  EXPECT_NEAR(x[1], 2.0, 1e-9);
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, -3.0, 1e-9);
  // A rebuilding set-up without a finish: the leaving-ratio query on a
  // basis no longer known optimal.
  ASSERT_EQ(ZLVsetphase2(env, lp), 0);
  const int basic[1] = {0};
  double down = 0, up = 0;
  ASSERT_EQ(ZLVmdleave(env, lp, basic, 1, &down, &up), 0);
  double l[2], u[2], b[2];
  ASSERT_EQ(ZLVgetlb(env, lp, l, 0, 1), 0);
  ASSERT_EQ(ZLVgetub(env, lp, u, 0, 1), 0);
  ASSERT_EQ(ZLVgetrhs(env, lp, b, 0, 1), 0);
  EXPECT_EQ(l[1], 2.0);
  EXPECT_EQ(u[1], 2.0);
  EXPECT_EQ(b[0], 3.0);
  EXPECT_EQ(b[1], 2.0);
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, -3.0, 1e-9);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
