// The primal iteration loop from a slack basis to an optimal basis: a
// small LP by hand, each pricing rule, and small netlib models against
// their known optimal values with the primal feasibility of the final
// point checked from the model data; the driver on small and medium
// models with every pricing rule and restarted from its own basis.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "factor_count.h"
#include "support/support.h"
#include "sxfixture.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/solve.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/dopivot.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/superbas.h"

namespace {

// Slack basis, the primal work record for the pricing mode, the factor,
// basic values and the phase; then the loop until a status is set.
int solve(ZLVENV *env, ZLVLP *lp, int32_t mode, int64_t limit) {
  EXPECT_EQ(load_set_solution(env, lp, 1), 0);
  EXPECT_EQ(load_set_simplex_data(env, lp, 8, 0.01), 0);
  EXPECT_EQ(simputil_check_bounds(env, lp, lp->simplex->icol, nullptr), 0);
  lp->simplex->markowitz = 0.01;
  build_fallback_slack_basis(env, lp, solution_colstat(lp->solution), solution_head(lp->solution));
  EXPECT_EQ(lu_ensure_factor(env, lp), 0);
  EXPECT_EQ(primopt_setup_cleanup(env, lp, mode), 0);
  EXPECT_EQ(primopt_refactor(env, lp), 0);
  poptutil_set_phase(lp->primal->phase_tol, lp, 1, detmt_dummy_clock());
  primopt_refresh_reduced_costs(env, lp);
  for (int64_t it = 0; it < limit && lp->solstat == 0; ++it) {
    const int st = primopt_loop(env, lp);
    if (st != 0) return st;
  }
  return 0;
}

// Largest violation of the rows and bounds by the final point.
double violation(ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const int32_t *stat = solution_colstat(s);
  std::vector<double> x(size_t(d->cols), 0.0);
  for (int32_t j = 0; j < d->cols; ++j) x[size_t(j)] = stat[j] == 2 ? d->ub[j] : stat[j] == 0 ? d->lb[j] : 0.0;
  for (int32_t i = 0; i < d->rows; ++i) {
    const int32_t j = solution_head(s)[i];
    if (j < d->cols) x[size_t(j)] = solution_basicval(s)[i];
  }
  double worst = 0.0;
  for (int32_t j = 0; j < d->cols; ++j) {
    worst = std::max(worst, d->lb[j] - x[size_t(j)]);
    worst = std::max(worst, x[size_t(j)] - d->ub[j]);
  }
  std::vector<double> ax(size_t(d->rows), 0.0);
  for (int32_t j = 0; j < d->cols; ++j)
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
      ax[size_t(d->matind[k])] += d->matval[k] * x[size_t(j)];
  for (int32_t i = 0; i < d->rows; ++i) {
    const double r = d->rhs[i], a = ax[size_t(i)];
    const double rel = 1.0 + std::fabs(r);
    if (d->sense[i] == 'L') worst = std::max(worst, (a - r) / rel);
    if (d->sense[i] == 'G') worst = std::max(worst, (r - a) / rel);
    if (d->sense[i] == 'E') worst = std::max(worst, std::fabs(a - r) / rel);
    if (d->sense[i] == 'R') {
      const double lo = std::min(r, r + d->rngval[i]), hi = std::max(r, r + d->rngval[i]);
      worst = std::max(worst, std::max(lo - a, a - hi) / rel);
    }
  }
  return worst;
}

double objective(ZLVLP *lp) {
  return poptutil_primal_infeasibility(lp, 1, 2, detmt_dummy_clock()) + lp->lpdata->objoffset;
}

std::map<std::string, double> optimal_values() {
  std::map<std::string, double> v;
  std::ifstream in(zelvo_test::data_path("netlib/optimal.tsv"));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string name;
    double value;
    if (f >> name >> value) v[name] = value;
  }
  return v;
}

}  // namespace

TEST(PrimalLoop, SmallLpEveryPricingRule) {
  // max 3 x0 + 2 x1 (as min -3 x0 - 2 x1): x0 + x1 <= 4, x0 + 3 x1 <= 6,
  // x0 <= 3; optimum x = (3, 1), objective -11. The G row x0 + x1 >= 1
  // makes the slack basis start infeasible... it is satisfied at 0? No:
  // 0 >= 1 fails, so phase 1 runs first.
  for (int32_t mode : {-1, 0, 1, 2, 3, 4}) {
    sxtest::Lp t(3, 2, {1, 1, 1, 3, 1, 1}, "LLG", {4, 6, 1}, {-3, -2}, {0, 0}, {3, 1e20});
    // The fixture marks every structural column nonbasic at 0 and unit
    // columns basic; the slack basis is rebuilt by the solve.
    ASSERT_EQ(solve(t.env, t.lp, mode, 100), 0) << mode;
    EXPECT_EQ(t.lp->solstat, 1) << mode;
    EXPECT_NEAR(objective(t.lp), -11.0, 1e-9) << mode;
    EXPECT_LT(violation(t.lp), 1e-9) << mode;
    poptutil_free_work(t.env, t.lp);
  }
}

class PrimalNetlib : public ::testing::TestWithParam<const char *> {};

TEST_P(PrimalNetlib, SolvesToTheKnownOptimum) {
  static const std::map<std::string, double> known = optimal_values();
  const std::string name = GetParam();
  ASSERT_EQ(known.count(name), 1u);
  for (int32_t mode : {-1, 1, 2, 4}) {
    int st = -1;
    ZLVENV *env = env_openzelvo(&st);
    ZLVLP *lp = ZLVcreateprob(env, &st, name.c_str());
    const std::string path = zelvo_test::data_path("netlib/" + name + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    ASSERT_EQ(load_build_range_columns(env, lp), 0);
    ASSERT_EQ(load_build_column_ends(env, lp), 0);
    ASSERT_EQ(load_build_slack_list(env, lp), 0);
    ASSERT_EQ(solve(env, lp, mode, 20000), 0) << name << " mode " << mode;
    EXPECT_EQ(lp->solstat, 1) << name << " mode " << mode;
    const double opt = known.at(name);
    EXPECT_NEAR(objective(lp), opt, 1e-6 * (1.0 + std::fabs(opt))) << name << " mode " << mode;
    EXPECT_LT(violation(lp), 1e-6) << name << " mode " << mode;
    poptutil_free_work(env, lp);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, PrimalNetlib,
                         ::testing::Values("afiro", "sc50a", "sc50b", "adlittle", "blend"));

// Phase-1 state after a pivot set against a fresh computation: every
// basis position holds the phase-1 cost of its value, the duals solve
// B^T y = c_B, and (outside partial pricing, which keeps only the duals)
// every nonbasic column's stored reduced cost equals its exact one. Returns
// false when the records were not current (nothing compared).
bool phase1_matches_fresh(ZLVLP *lp, int32_t mode, const std::string &where) {
  PrimalSimplexWork *w = lp->primal;
  LuFactor *f = lp->factor;
  if (w->phase != 1 || w->recompute_request == kPrimalNotSet || f == nullptr || !f->valid) return false;
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const int32_t m = d->rows;
  double *c = solution_basiccost(s);
  const std::vector<double> kept(c, c + m);
  for (int32_t i = 0; i < m; ++i) poptutil_set_phase1_row(lp, i);
  for (int32_t i = 0; i < m; ++i) EXPECT_EQ(c[i], kept[size_t(i)]) << where << " position " << i;
  std::vector<double> y(size_t(m), 0.0);
  DetClock *clock = detmt_dummy_clock();
  lu_visit(f, [&]<class R, class I>() { solve_btran<R, I>(lu_as<R, I>(f), y.data(), c, clock); });
  const double *have_y = solution_duals(s);
  for (int32_t i = 0; i < m; ++i)
    EXPECT_NEAR(have_y[i], y[size_t(i)], 1e-8 * (1.0 + std::fabs(y[size_t(i)]))) << where << " dual " << i;
  if (mode == -1 || (mode == 0 && w->devex_pricing == nullptr)) return true;
  const int32_t *stat = solution_colstat(s);
  const double *dj = solution_redcost(s);
  for (int32_t j = 0; j < d->icols; ++j) {
    if (stat[j] == 1 || lp->simplex->icol[j] != 0) continue;
    double v = 0.0;
    spdprice_reduced_cost(lp, j, &v, y.data(), clock);
    EXPECT_NEAR(dj[j], v, 1e-8 * (1.0 + std::fabs(v))) << where << " column " << j;
  }
  return true;
}

TEST(PrimalLoop, Phase1ReducedCostsFollowEveryPivot) {
  // Each model starts from its slack basis in phase 1. After every
  // iteration the duals and reduced costs carried over by the pricing
  // updates agree with a fresh computation; enough phase-1 iterations keep
  // them current for the comparison to mean something.
  struct Model {
    const char *name;
    int32_t at_least;  // phase-1 iterations compared, per pricing mode
  };
  for (const Model &mdl : {Model{"small", 1}, Model{"afiro", 3}, Model{"adlittle", 5}, Model{"share2b", 20}}) {
    for (int32_t mode : {-1, 0, 1, 2, 3, 4}) {
      const std::string where = std::string(mdl.name) + " mode " + std::to_string(mode);
      SCOPED_TRACE(where);
      // x0 + x1 <= 4, x0 + 3 x1 <= 6, x0 >= 1, x1 >= 1 with x0 <= 3: the
      // slack basis violates the last two rows, one pivot mends one.
      sxtest::Lp small(4, 2, {1, 1, 1, 3, 1, 0, 0, 1}, "LLGG", {4, 6, 1, 1}, {-3, -2}, {0, 0}, {3, 1e20});
      int st = -1;
      ZLVENV *env = small.env;
      ZLVLP *lp = small.lp;
      ZLVENV *own_env = nullptr;
      ZLVLP *own_lp = nullptr;
      if (std::string(mdl.name) != "small") {
        own_env = env_openzelvo(&st);
        own_lp = ZLVcreateprob(own_env, &st, mdl.name);
        const std::string path = zelvo_test::data_path(std::string("netlib/") + mdl.name + ".mps.gz");
        ASSERT_EQ(ZLVreadcopyprob(own_env, own_lp, path.c_str(), nullptr), 0);
        ASSERT_EQ(load_build_range_columns(own_env, own_lp), 0);
        ASSERT_EQ(load_build_column_ends(own_env, own_lp), 0);
        ASSERT_EQ(load_build_slack_list(own_env, own_lp), 0);
        env = own_env;
        lp = own_lp;
      }
      ASSERT_EQ(solve(env, lp, mode, 0), 0);
      ASSERT_EQ(lp->primal->phase, 1);
      int32_t compared = 0;
      const bool failed_before = ::testing::Test::HasFailure();
      for (int64_t it = 0; it < 20000 && lp->solstat == 0; ++it) {
        ASSERT_EQ(primopt_loop(env, lp), 0);
        if (phase1_matches_fresh(lp, mode, where + " iteration " + std::to_string(it))) ++compared;
        // The first iteration that differs says enough.
        if (!failed_before && ::testing::Test::HasFailure()) break;
      }
      EXPECT_EQ(lp->solstat, 1);
      EXPECT_GE(compared, mdl.at_least);
      poptutil_free_work(env, lp);
      if (own_lp != nullptr) {
        ZLVfreeprob(own_env, &own_lp);
        ZLVcloseZELVO(&own_env);
      }
    }
  }
}

class PrimalDriver : public ::testing::TestWithParam<const char *> {};

TEST_P(PrimalDriver, SolvesAndRestartsFromItsOwnBasis) {
  static const std::map<std::string, double> known = optimal_values();
  const std::string name = GetParam();
  int st = -1;
  ZLVENV *env = env_openzelvo(&st);
  ZLVLP *lp = ZLVcreateprob(env, &st, name.c_str());
  const std::string path = zelvo_test::data_path("netlib/" + name + ".mps.gz");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  ASSERT_EQ(load_build_range_columns(env, lp), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
  double markowitz = 0.01;
  int32_t unscaled = 1;
  ASSERT_EQ(primopt_run(env, lp, 0, 0, 0, nullptr, 0, &markowitz, 0, &unscaled, 0), 0);
  EXPECT_EQ(lp->solstat, 1);
  const double opt = known.at(name);
  EXPECT_NEAR(lp->solution->dscalar[0], opt, 1e-6 * (1.0 + std::fabs(opt)));
  EXPECT_LT(violation(lp), 1e-6);
  EXPECT_GT(lp->solution->lscalar[0], 0);
  // The optimal basis handed back finishes without an iteration.
  ASSERT_EQ(primopt_run(env, lp, 0, 0, 0, nullptr, 0, &markowitz, 0, &unscaled, 0), 0);
  EXPECT_EQ(lp->solstat, 1);
  EXPECT_EQ(lp->solution->lscalar[0], 0);
  EXPECT_NEAR(lp->solution->dscalar[0], opt, 1e-6 * (1.0 + std::fabs(opt)));
  // Pricing modes outside -1 .. 4 are refused.
  EXPECT_EQ(primopt_run(env, lp, 0, 0, 0, nullptr, 5, &markowitz, 0, &unscaled, 0), 1257);
  poptutil_free_work(env, lp);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

INSTANTIATE_TEST_SUITE_P(Models, PrimalDriver,
                         ::testing::Values("afiro", "sc50a", "sc50b", "adlittle", "blend"));

// A devex start asked for by the caller stays devex when the pricing
// parameter says so, and goes on as automatic pricing from the devex record
// when the parameter is automatic (the clean-up solve after postsolve).
TEST(PrimalDriverStart, DevexStartUnderAutomaticPricing) {
  const struct {
    int32_t ppriind, mode_after;
  } cases[] = {{0, 0}, {1, 1}};
  for (auto c : cases) {
    int st = -1;
    ZLVENV *env = env_openzelvo(&st);
    ZLVLP *lp = ZLVcreateprob(env, &st, "afiro");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(), nullptr), 0);
    ASSERT_EQ(load_build_range_columns(env, lp), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PPRIIND, c.ppriind), 0);
    double markowitz = 0.01;
    int32_t unscaled = 1;
    ASSERT_EQ(primopt_run(env, lp, 0, 0, 0, nullptr, 1, &markowitz, 0, &unscaled, 0), 0);
    EXPECT_EQ(lp->solstat, 1) << c.ppriind;
    ASSERT_NE(lp->primal, nullptr);
    EXPECT_EQ(lp->primal->pricing_mode, c.mode_after) << c.ppriind;
    EXPECT_NE(lp->primal->devex_pricing, nullptr) << c.ppriind;
    poptutil_free_work(env, lp);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

// Automatic pricing decides on the start basis before the first iteration:
// on kb2 the measures leave partial pricing at once ("Using devex."); a
// partial pricing chosen by the caller never switches.
TEST(PrimalDriverStart, AutomaticPricingChosenBeforeTheFirstIteration) {
  const struct {
    int32_t mode;
    bool devex_at_start;
  } cases[] = {{0, true}, {-1, false}};
  for (auto c : cases) {
    SCOPED_TRACE(c.mode);
    int st = -1;
    ZLVENV *env = env_openzelvo(&st);
    ZLVLP *lp = ZLVcreateprob(env, &st, "kb2");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/kb2.mps.gz").c_str(), nullptr), 0);
    ASSERT_EQ(load_build_range_columns(env, lp), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 1), 0);
    std::string out;
    ASSERT_EQ(message_addfuncdest(env, env_results_channel(env), &out,
                                  [](void *h, const char *m) { static_cast<std::string *>(h)->append(m); }),
              0);
    double markowitz = 0.01;
    int32_t unscaled = 1;
    ASSERT_EQ(primopt_run(env, lp, 0, 0, 0, nullptr, c.mode, &markowitz, 0, &unscaled, 0), 0);
    EXPECT_EQ(lp->solstat, 1);
    EXPECT_EQ(out.find("Using devex.\n") != std::string::npos, c.devex_at_start) << out;
    EXPECT_EQ(out.find("Switched to"), std::string::npos) << out;
    poptutil_free_work(env, lp);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

class PrimalPricingRules : public ::testing::TestWithParam<std::string> {};

// Each pricing rule (partial, automatic, devex, steepest edge with and
// without the reference framework, full) reaches the same optimum.
TEST_P(PrimalPricingRules, SameOptimum) {
  static const std::map<std::string, double> known = optimal_values();
  const std::string name = GetParam();
  for (int32_t mode : {-1, 0, 1, 2, 3, 4}) {
    int st = -1;
    ZLVENV *env = env_openzelvo(&st);
    ZLVLP *lp = ZLVcreateprob(env, &st, name.c_str());
    const std::string path = zelvo_test::data_path("netlib/" + name + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    ASSERT_EQ(load_build_range_columns(env, lp), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    double markowitz = 0.01;
    int32_t unscaled = 1;
    ASSERT_EQ(primopt_run(env, lp, 0, 0, 0, nullptr, mode, &markowitz, 0, &unscaled, 0), 0);
    EXPECT_EQ(lp->solstat, 1) << name << " mode " << mode;
    const double opt = known.at(name);
    EXPECT_NEAR(lp->solution->dscalar[0], opt, 1e-6 * (1.0 + std::fabs(opt))) << name << " mode " << mode;
    poptutil_free_work(env, lp);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

INSTANTIATE_TEST_SUITE_P(Medium, PrimalPricingRules,
                         ::testing::Values("bandm", "brandy", "capri", "e226", "israel", "scfxm1",
                                           "share1b", "ship04s", "stair", "standmps", "boeing1",
                                           "etamacro"));


TEST(PrimalLoop, LoopForOtherDriversLimitsAndPhase2Only) {
  // The LP of SmallLpEveryPricingRule: its slack basis is infeasible.
  struct Case {
    int32_t phase2_only, aborted;
    int64_t itlim;
    int solstat, pfeas;
  } cases[] = {
      {0, 0, 100, 1, 1},   // solved
      {0, 0, 0, 10, 0},    // iteration limit in phase 1: not primal feasible
      {0, 1, 100, 13, 0},  // aborted before any iteration
      {0, 1, 0, 10, 0},    // aborted at the iteration limit: the limit is the status
      {1, 0, 100, 0, 0},   // stops at once in phase 1, no status
  };
  for (const Case &c : cases) {
    sxtest::Lp t(3, 2, {1, 1, 1, 3, 1, 1}, "LLG", {4, 6, 1}, {-3, -2}, {0, 0}, {3, 1e20});
    ASSERT_EQ(solve(t.env, t.lp, -1, 0), 0);  // set-up only
    t.lp->primal->phase2_only = c.phase2_only;
    t.lp->simplex->iter_limit = c.itlim;
    int32_t aborted = c.aborted;
    EXPECT_EQ(primopt_iterate_logged(t.env, t.lp, nullptr, &aborted), 0);
    EXPECT_EQ(aborted, c.aborted);
    EXPECT_EQ(t.lp->solstat, c.solstat) << c.itlim << " " << c.aborted << " " << c.phase2_only;
    if (c.solstat != 0) {
      EXPECT_EQ(t.lp->solution->pfeas, c.pfeas);
    }
    if (c.solstat == 1) {
      EXPECT_NEAR(objective(t.lp), -11.0, 1e-9);
    }
    for (int32_t j = 0; j < t.lp->lpdata->icols; ++j) EXPECT_EQ(t.lp->simplex->icol[j] == 33, false);
    poptutil_free_work(t.env, t.lp);
  }
}

namespace {

struct Calls {
  int count = 0;
  int stop_at = 0;  // 0 never
  int wherefrom = 0;
};

int count_calls(ZLVCENVptr, void *, int wherefrom, void *handle) {
  Calls *c = static_cast<Calls *>(handle);
  c->count += 1;
  c->wherefrom = wherefrom;
  return c->count == c->stop_at ? 1 : 0;
}

}  // namespace

// The LP callback runs once per cycle with where-from code 1; a nonzero
// answer stops the driver at the next cycle (after the cycle it answered)
// and the loop for other drivers before its first iteration, status 13.
TEST(PrimalLoop, LpCallbackStopsTheLoop) {
  for (int stop_at : {0, 1, 2}) {
    sxtest::Lp t(3, 2, {1, 1, 1, 3, 1, 1}, "LLG", {4, 6, 1}, {-3, -2}, {0, 0}, {3, 1e20});
    ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    Calls calls;
    calls.stop_at = stop_at;
    ASSERT_EQ(ZLVsetlpcallbackfunc(t.env, count_calls, &calls), 0);
    double markowitz = 0.01;
    int32_t unscaled = 1;
    ASSERT_EQ(primopt_run(t.env, t.lp, 0, 0, 0, nullptr, -1, &markowitz, 0, &unscaled, 0), 0);
    EXPECT_EQ(calls.wherefrom, 1);
    if (stop_at == 0) {
      EXPECT_EQ(t.lp->solstat, 1);
      EXPECT_EQ(calls.count, int(t.lp->solution->lscalar[0])) << "one call per iteration";
    } else {
      EXPECT_EQ(t.lp->solstat, 13) << stop_at;
      EXPECT_EQ(calls.count, stop_at);
      EXPECT_EQ(t.lp->solution->lscalar[0], stop_at);
    }
    poptutil_free_work(t.env, t.lp);
  }
  sxtest::Lp t(3, 2, {1, 1, 1, 3, 1, 1}, "LLG", {4, 6, 1}, {-3, -2}, {0, 0}, {3, 1e20});
  ASSERT_EQ(solve(t.env, t.lp, -1, 0), 0);  // set-up only
  Calls calls;
  calls.stop_at = 1;
  ASSERT_EQ(ZLVsetlpcallbackfunc(t.env, count_calls, &calls), 0);
  int32_t aborted = 0;
  EXPECT_EQ(primopt_iterate_logged(t.env, t.lp, nullptr, &aborted), 0);
  EXPECT_EQ(t.lp->solstat, 13);
  EXPECT_EQ(t.lp->solution->lscalar[0], 0);
  poptutil_free_work(t.env, t.lp);
}

// A feasible basis better than the objective limit ends the run with
// status 12 (primal feasible, not dual feasible) before the optimum.
TEST(PrimalLoop, ObjectiveLimitStopsTheRun) {
  for (double limit : {-5.0, -20.0}) {
    sxtest::Lp t(3, 2, {1, 1, 1, 3, 1, 1}, "LLG", {4, 6, 1}, {-3, -2}, {0, 0}, {3, 1e20});
    ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    ASSERT_EQ(ZLVsetdblparam(t.env, ZLV_PARAM_OBJLLIM, limit), 0);
    double markowitz = 0.01;
    int32_t unscaled = 1;
    ASSERT_EQ(primopt_run(t.env, t.lp, 0, 0, 0, nullptr, -1, &markowitz, 0, &unscaled, 0), 0);
    if (limit == -5.0) {
      EXPECT_EQ(t.lp->solstat, 12);
      EXPECT_EQ(t.lp->solution->pfeas, 1);
      EXPECT_EQ(t.lp->solution->dfeas, 0);
      EXPECT_LT(objective(t.lp), -5.0);
      EXPECT_GT(objective(t.lp), -11.0 - 1e-9);
    } else {
      EXPECT_EQ(t.lp->solstat, 1) << "the optimum -11 is above -20";
      EXPECT_NEAR(objective(t.lp), -11.0, 1e-9);
    }
    poptutil_free_work(t.env, t.lp);
  }
}

// After more singular-basis repairs than the run's level, the columns the
// repairs dropped (marked 32) are priced at the end: a violating one
// reopens the run once, a second time the status is 6; columns that fit
// leave the end alone.
TEST(PrimalLoop, DroppedColumnsAtTheEnd) {
  sxtest::Lp t(3, 2, {1, 1, 1, 3, 1, 1}, "LLG", {4, 6, 1}, {-3, -2}, {0, 0}, {3, 1e20});
  std::string out;
  ASSERT_EQ(message_addfuncdest(t.env, env_warning_channel(t.env), &out,
                                [](void *h, const char *m) { static_cast<std::string *>(h)->append(m); }),
            0);
  ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_SIMDISPLAY, 1), 0);
  ASSERT_EQ(solve(t.env, t.lp, -1, 100), 0);
  ASSERT_EQ(t.lp->solstat, 1);
  SolutionRecord *s = t.lp->solution;
  int32_t reincluded = 0;
  // Within the level nothing is looked at.
  t.lp->simplex->icol[4] = 32;
  EXPECT_EQ(primopt_check_dropped(t.env, t.lp, &reincluded), 0);
  EXPECT_EQ(t.lp->simplex->icol[4], 32);
  t.lp->simplex->repair_count = t.lp->simplex->repair_passes + 1;
  // A basic structural column prices out at 0: it fits.
  const int32_t basic = solution_head(s)[0] < 2 ? solution_head(s)[0] : solution_head(s)[1];
  t.lp->simplex->icol[4] = 0;
  t.lp->simplex->icol[basic] = 32;
  EXPECT_EQ(primopt_check_dropped(t.env, t.lp, &reincluded), 0);
  EXPECT_EQ(t.lp->simplex->icol[basic], 0);
  EXPECT_EQ(t.lp->solstat, 1);
  EXPECT_EQ(out, "Dropped variables satisfy optimality criteria.\n");
  // With a dual that makes it attractive it violates: reopened once, then 6.
  out.clear();
  solution_duals(s)[0] = 5.0;
  t.lp->simplex->icol[basic] = 32;
  EXPECT_EQ(primopt_check_dropped(t.env, t.lp, &reincluded), 1);
  EXPECT_EQ(reincluded, 1);
  EXPECT_EQ(t.lp->solstat, 0);
  EXPECT_NE(out.find("Reduced cost of dropped variable 'x"), std::string::npos) << out;
  EXPECT_NE(out.find("Attempting to reinclude dropped variables.\n"), std::string::npos) << out;
  t.lp->solstat = 1;
  t.lp->simplex->icol[basic] = 32;
  EXPECT_EQ(primopt_check_dropped(t.env, t.lp, &reincluded), 0);
  EXPECT_EQ(t.lp->solstat, 6);
  EXPECT_EQ(s->pfeas, 1);
  EXPECT_NE(out.find("There are 1 violations to optimality.\n"), std::string::npos) << out;
  // Over the level at another end, or without the primal record to price
  // with, the simplex data are marked untrusted instead.
  for (bool other_end : {true, false}) {
    SCOPED_TRACE(other_end ? "status 10" : "no primal record");
    t.lp->simplex->valid = 1;
    t.lp->solstat = other_end ? 10 : 1;
    if (!other_end) poptutil_free_work(t.env, t.lp);
    EXPECT_EQ(primopt_check_dropped(t.env, t.lp, &reincluded), 0);
    EXPECT_EQ(t.lp->simplex->valid, 0);
  }
  poptutil_free_work(t.env, t.lp);
}

// The dual superbasic clean-up takes each listed basis position out of the
// basis by a dual pivot or drops its dual value: the list ends empty, each
// entry one iteration, and the run's method and records are as before.
TEST(PrimalLoop, DualSuperbasicCleanUp) {
  for (double y : {0.0, 0.5, -3.0}) {
    sxtest::Lp t(3, 2, {1, 1, 1, 3, 1, 1}, "LLG", {4, 6, 1}, {-3, -2}, {0, 0}, {3, 1e20});
    ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    ASSERT_EQ(solve(t.env, t.lp, -1, 100), 0);
    ASSERT_EQ(t.lp->solstat, 1);
    SolutionRecord *s = t.lp->solution;
    const int64_t before = s->lscalar[0];
    if (y != 0.0) {
      ASSERT_EQ(superbas_list_set(t.env, &s->dlist, 1, y), 0);
    }
    EXPECT_EQ(sbclean_dual(t.env, t.lp, nullptr, -1e-10), 0) << y;
    EXPECT_EQ(s->dlist.count, 0) << y;
    EXPECT_EQ(s->lscalar[0], before + (y != 0.0 ? 1 : 0)) << y;
    EXPECT_EQ(s->method, 1);
    EXPECT_EQ(t.lp->dual, nullptr) << "its own dual records are released";
    // The primal goes on from the basis left and reaches the optimum again.
    ASSERT_EQ(poptutil_refresh_basis(t.env, t.lp), 0);
    poptutil_set_phase(t.lp->primal->phase_tol, t.lp, 1, detmt_dummy_clock());
    primopt_refresh_reduced_costs(t.env, t.lp);
    t.lp->solstat = 0;
    for (int k = 0; k < 100 && t.lp->solstat == 0; ++k) ASSERT_EQ(primopt_loop(t.env, t.lp), 0);
    EXPECT_EQ(t.lp->solstat, 1) << y;
    EXPECT_NEAR(objective(t.lp), -11.0, 1e-9) << y;
    poptutil_free_work(t.env, t.lp);
  }
}

// The caller's timer paces the "Elapsed time = " report of the driver
// (every 1e4 ticks, one due at once here); without the display nothing is
// printed.
// Both drivers print the caller's timer report when one is due and the
// display is on, and nothing with the display off.
TEST(PrimalLoop, ElapsedTimeReportOfBothDrivers) {
  // The primal takes its aborted flag by address, the dual by value.
  using Run = int (*)(ZLVENV *, ZLVLP *, TimerRecord *, double *, int32_t *);
  const Run primal = [](ZLVENV *e, ZLVLP *p, TimerRecord *t, double *mk, int32_t *u) {
    int32_t aborted = 0;
    return primopt_run(e, p, 0, 0, 0, t, 0, mk, &aborted, u, 0);
  };
  const Run dual = [](ZLVENV *e, ZLVLP *p, TimerRecord *t, double *mk, int32_t *u) {
    return dualopt_run(e, p, 0, 0, 0, t, 0, mk, 0, u, 0);
  };
  for (const Run run : {primal, dual})
  for (int32_t display : {1, 0}) {
    SCOPED_TRACE(run == primal ? "primal" : "dual");
    int st = -1;
    ZLVENV *env = env_openzelvo(&st);
    ZLVLP *lp = ZLVcreateprob(env, &st, "bandm");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/bandm.mps.gz").c_str(), nullptr), 0);
    ASSERT_EQ(load_build_range_columns(env, lp), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, display), 0);
    std::string out;
    ASSERT_EQ(message_addfuncdest(env, env_results_channel(env), &out,
                                  [](void *h, const char *m) { static_cast<std::string *>(h)->append(m); }),
              0);
    TimerRecord timer{};
    zeit_timer_start(env, &timer);
    timer.tick_mark = -1e5;  // a report is due at once
    double markowitz = 0.01;
    int32_t unscaled = 1;
    ASSERT_EQ(run(env, lp, &timer, &markowitz, &unscaled), 0);
    EXPECT_EQ(lp->solstat, 1);
    EXPECT_EQ(out.find("Elapsed time = ") != std::string::npos, display == 1) << out.substr(0, 400);
    if (display == 0) {
      EXPECT_EQ(out, "");
    }
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

// Each phase offers its superbasic columns to the push once, right after a
// refactorisation, unless hidden parameter 1054 is 1 or less.
TEST(PrimalLoop, EachPhasePushesOnce) {
  for (int32_t p1054 : {2, 1}) {
    sxtest::Lp t(3, 2, {1, 1, 1, 3, 1, 1}, "LLG", {4, 6, 1}, {-3, -2}, {0, 0}, {3, 1e20});
    ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    ASSERT_EQ(ZLVsetintparam(t.env, 1054, p1054), 0);
    double markowitz = 0.01;
    int32_t unscaled = 1;
    ASSERT_EQ(primopt_run(t.env, t.lp, 0, 0, 0, nullptr, -1, &markowitz, 0, &unscaled, 0), 0);
    EXPECT_EQ(t.lp->solstat, 1);
    EXPECT_EQ(dopivot_last_phase(t.lp), p1054 > 1 ? 1 : -1) << "the run starts in phase 1";
    poptutil_free_work(t.env, t.lp);
  }
}

// Contradictory bounds end the run infeasible without a solution, also
// when the solution record of an earlier optimum is reused.
TEST(PrimalDriverStart, ContradictoryBoundsLeaveNoSolution) {
  int st = -1;
  ZLVENV *env = env_openzelvo(&st);
  ZLVLP *lp = ZLVcreateprob(env, &st, "afiro");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(load_build_range_columns(env, lp), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
  double markowitz = 0.01;
  int32_t unscaled = 1;
  ASSERT_EQ(primopt_run(env, lp, 0, 0, 0, nullptr, 0, &markowitz, 0, &unscaled, 0), 0);
  ASSERT_EQ(lp->solstat, 1);
  ASSERT_EQ(lp->solution->available, 1);
  lp->lpdata->lb[0] = 5.0;
  lp->lpdata->ub[0] = 1.0;
  ASSERT_EQ(primopt_run(env, lp, 0, 0, 0, nullptr, 0, &markowitz, 0, &unscaled, 0), 0);
  EXPECT_EQ(lp->solstat, 3);
  ASSERT_NE(lp->solution, nullptr);
  EXPECT_EQ(lp->solution->available, 0);
  poptutil_free_work(env, lp);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

TEST(PrimalDriverStart, DualOptimalBasisNeedsNoIteration) {
  static const std::map<std::string, double> known = optimal_values();
  for (const char *name : {"afiro", "sc50a", "adlittle", "blend", "share2b"}) {
    int st = -1;
    ZLVENV *env = env_openzelvo(&st);
    ZLVLP *lp = ZLVcreateprob(env, &st, name);
    const std::string path = zelvo_test::data_path(std::string("netlib/") + name + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    ASSERT_EQ(load_build_range_columns(env, lp), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    double markowitz = 0.01;
    int32_t unscaled = 1;
    ASSERT_EQ(dualopt_run(env, lp, 0, 0, 0, nullptr, 0, &markowitz, 0, &unscaled, 0), 0) << name;
    ASSERT_EQ(lp->solstat, 1) << name;
    // The dual driver leaves its basis in the solution record without
    // marking it available yet; the hand-off needs it marked.
    load_mark_solution_valid(lp);
    ASSERT_EQ(primopt_run(env, lp, 0, 0, 0, nullptr, 0, &markowitz, 0, &unscaled, 0), 0) << name;
    EXPECT_EQ(lp->solstat, 1) << name;
    EXPECT_EQ(lp->solution->lscalar[0], 0) << name;
    const double opt = known.at(name);
    EXPECT_NEAR(lp->solution->dscalar[0], opt, 1e-6 * (1.0 + std::fabs(opt))) << name;
    poptutil_free_work(env, lp);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

namespace {

// What the LP callback sees of the environment at its first call.
struct Seen {
  ZLVENV *env = nullptr;
  int calls = 0;
  uint64_t state = 0;
  int32_t p1120 = 99, p1137 = 99;
};

int look(ZLVCENVptr, void *, int, void *handle) {
  Seen *s = static_cast<Seen *>(handle);
  if (s->calls++ == 0) {
    util_rand_get_seed(s->env, &s->state);
    s->p1120 = 99;
    s->p1137 = 99;
    zlvparams_get_int(s->env, 1120, &s->p1120);
    zlvparams_get_int(s->env, 1137, &s->p1137);
  }
  return 0;
}

}  // namespace

// The run iterates with the random generator at its seed and hidden
// parameters 1120 and 1137 at -1 when they were 0 (kept when set); the
// caller's values come back afterwards whatever the run did.
TEST(PrimalDriverStart, RandomStateAndHiddenParametersRestored) {
  struct Case {
    uint64_t state;
    int32_t p1120, p1137, p1017;
    int32_t seen1120, seen1137;
  };
  for (const Case c : {Case{12345, 0, 0, 0, -1, -1}, Case{777, 1, 1, 2, 1, 1}, Case{5, -1, -1, 0, -1, -1}}) {
    sxtest::Lp t(3, 2, {1, 1, 1, 3, 1, 1}, "LLG", {4, 6, 1}, {-3, -2}, {0, 0}, {3, 1e20});
    ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    ASSERT_EQ(zlvparams_set_int(t.env, 1120, c.p1120), 0);
    ASSERT_EQ(zlvparams_set_int(t.env, 1137, c.p1137), 0);
    ASSERT_EQ(zlvparams_set_int(t.env, 1017, c.p1017), 0);
    Seen seen;
    seen.env = t.env;
    ASSERT_EQ(ZLVsetlpcallbackfunc(t.env, look, &seen), 0);
    util_rand_set_seed(t.env, c.state);
    uint64_t seed = util_rand_reset(t.env);
    util_rand_set_seed(t.env, c.state);
    double markowitz = 0.01;
    int32_t unscaled = 1;
    ASSERT_EQ(primopt_run(t.env, t.lp, 0, 0, 0, nullptr, -1, &markowitz, 0, &unscaled, 0), 0);
    EXPECT_EQ(t.lp->solstat, 1);
    ASSERT_GT(seen.calls, 0);
    EXPECT_EQ(seen.state, seed) << c.state;
    EXPECT_EQ(seen.p1120, c.seen1120);
    EXPECT_EQ(seen.p1137, c.seen1137);
    uint64_t after = 0;
    util_rand_get_seed(t.env, &after);
    EXPECT_EQ(after, c.state);
    int32_t v = 99;
    EXPECT_EQ(zlvparams_get_int(t.env, 1120, &v), 0);
    EXPECT_EQ(v, c.p1120);
    EXPECT_EQ(zlvparams_get_int(t.env, 1137, &v), 0);
    EXPECT_EQ(v, c.p1137);
    EXPECT_EQ(zlvparams_get_int(t.env, 1017, &v), 0);
    EXPECT_EQ(v, c.p1017);
    poptutil_free_work(t.env, t.lp);
  }
}

namespace {

// Hidden parameter 1137 at each factorisation of a run.
std::vector<int32_t> g_seen1137;
ZLVENV *g_watched = nullptr;

void record_1137(zlvenv *env) {
  if (env != g_watched) return;
  int32_t v = 99;
  zlvparams_get_int(env, 1137, &v);
  g_seen1137.push_back(v);
}

// Whether the watched problem's factor record was extended at each
// factorisation.
ZLVLP *g_watched_lp = nullptr;
std::vector<int> g_seen_extended;

void record_extended(zlvenv *env) {
  if (env != g_watched || g_watched_lp == nullptr) return;
  g_seen_extended.push_back(g_watched_lp->factor != nullptr && g_watched_lp->factor->extended ? 1 : 0);
}

}  // namespace

// The start basis from a stored basis is factorised with 1137 at 1 when the
// caller left it at 0 (the factorisation polls for termination); every
// later factorisation of the run sees -1. A value the caller set stays.
TEST(PrimalDriverStart, StartBasisFactorisationPollsTermination) {
  for (int32_t entry : {0, -1, 1}) {
    SCOPED_TRACE(entry);
    sxtest::Lp t(3, 2, {1, 1, 1, 3, 1, 1}, "LLG", {4, 6, 1}, {-3, -2}, {0, 0}, {3, 1e20});
    ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    ASSERT_EQ(zlvparams_set_int(t.env, 1137, entry), 0);
    const int cstat[] = {0, 0}, rstat[] = {1, 1, 1};
    ASSERT_EQ(ZLVcopybase(t.env, t.lp, cstat, rstat), 0);
    g_seen1137.clear();
    g_watched = t.env;
    zelvo_test::factorisation_observer = record_1137;
    double markowitz = 0.01;
    int32_t unscaled = 1;
    const int st = primopt_run(t.env, t.lp, 0, 0, 0, nullptr, -1, &markowitz, 0, &unscaled, 0);
    zelvo_test::factorisation_observer = nullptr;
    g_watched = nullptr;
    ASSERT_EQ(st, 0);
    EXPECT_EQ(t.lp->solstat, 1);
    ASSERT_GE(g_seen1137.size(), 2u);
    EXPECT_EQ(g_seen1137.front(), entry == 0 ? 1 : entry);
    for (size_t k = 1; k < g_seen1137.size(); ++k) EXPECT_EQ(g_seen1137[k], entry == 0 ? -1 : entry) << k;
    int32_t v = 99;
    EXPECT_EQ(zlvparams_get_int(t.env, 1137, &v), 0);
    EXPECT_EQ(v, entry);
    poptutil_free_work(t.env, t.lp);
  }
}

// A run asked for an extended-precision factor factorises its start basis
// (here from a stored basis) in extended precision already.
TEST(PrimalDriverStart, StartBasisFactorisedInTheAskedPrecision) {
  sxtest::Lp t(3, 2, {1, 1, 1, 3, 1, 1}, "LLG", {4, 6, 1}, {-3, -2}, {0, 0}, {3, 1e20});
  ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_SIMDISPLAY, 0), 0);
  const int cstat[] = {0, 0}, rstat[] = {1, 1, 1};
  ASSERT_EQ(ZLVcopybase(t.env, t.lp, cstat, rstat), 0);
  g_seen_extended.clear();
  g_watched = t.env;
  g_watched_lp = t.lp;
  zelvo_test::factorisation_observer = record_extended;
  double markowitz = 0.01;
  int32_t unscaled = 1;
  const int st = primopt_run(t.env, t.lp, 0, 0, 0, nullptr, -1, &markowitz, 0, &unscaled, 1);
  zelvo_test::factorisation_observer = nullptr;
  g_watched = nullptr;
  g_watched_lp = nullptr;
  ASSERT_EQ(st, 0);
  EXPECT_EQ(t.lp->solstat, 1);
  ASSERT_FALSE(g_seen_extended.empty());
  for (size_t k = 0; k < g_seen_extended.size(); ++k) EXPECT_EQ(g_seen_extended[k], 1) << k;
  poptutil_free_work(t.env, t.lp);
}

// With the display on, superbasic lists present at the start (dual) and
// left at the end (primal) are reported on the results channel; with the
// display off nothing is.
TEST(PrimalDriverStart, SuperbasicListMessages) {
  for (int32_t display : {1, 0}) {
    sxtest::Lp t(3, 2, {1, 1, 1, 3, 1, 1}, "LLG", {4, 6, 1}, {-3, -2}, {0, 0}, {3, 1e20});
    ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_SIMDISPLAY, display), 0);
    ASSERT_EQ(solve(t.env, t.lp, -1, 100), 0);
    ASSERT_EQ(t.lp->solstat, 1);
    ASSERT_EQ(superbas_list_set(t.env, &t.lp->solution->dlist, 1, 0.5), 0);
    std::string out;
    ASSERT_EQ(message_addfuncdest(t.env, env_results_channel(t.env), &out,
                                  [](void *h, const char *m) { static_cast<std::string *>(h)->append(m); }),
              0);
    double markowitz = 0.01;
    int32_t unscaled = 1;
    t.lp->solstat = 0;
    ASSERT_EQ(primopt_run(t.env, t.lp, 0, 0, 0, nullptr, -1, &markowitz, 0, &unscaled, 0), 0);
    EXPECT_EQ(t.lp->solstat, 1);
    EXPECT_EQ(out.find("1 dual superbasics exist.\n") != std::string::npos, display == 1) << out;
    if (display == 0) {
      EXPECT_EQ(out, "");
    }
    poptutil_free_work(t.env, t.lp);
  }
}

// Rows disabled on the problem are kept out of the primal run as they
// are out of the dual one, and the run gives them back when it ends.
TEST(PrimalDriverStart, DisabledRowsStayOutOfTheRun) {
  for (int32_t row : {0, 1, 2}) {
    double value[2] = {0, 0};
    int k = 0;
    for (bool primal : {true, false}) {
      sxtest::Lp t(3, 2, {1, 1, 1, 3, 1, 1}, "LLG", {4, 6, 1}, {-1, -2}, {0, 0}, {3, 1e20});
      ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_SIMDISPLAY, 0), 0);
      ASSERT_EQ(disable_add_row_array(t.env, t.lp, 1, &row), 0);
      double markowitz = 0.01;
      int32_t unscaled = 1;
      const int st = primal ? primopt_run(t.env, t.lp, 0, 0, 0, nullptr, -1, &markowitz, 0, &unscaled, 0)
                            : dualopt_run(t.env, t.lp, 0, 0, 0, nullptr, 0, &markowitz, 0, &unscaled, 0);
      ASSERT_EQ(st, 0) << row;
      EXPECT_EQ(t.lp->solstat, 1) << row;
      value[k++] = objective(t.lp);
      ASSERT_NE(t.lp->lpdata->disable, nullptr);
      EXPECT_EQ(t.lp->lpdata->disable->refcount, 0) << "released";
      EXPECT_EQ(t.lp->lpdata->disable->count, 1);
      if (primal) poptutil_free_work(t.env, t.lp);
    }
    EXPECT_NEAR(value[0], value[1], 1e-9) << row;
    EXPECT_NEAR(value[0], row == 1 ? -8.0 : -5.0, 1e-9) << row;
  }
}

// The aborted flag goes in and out: a start-basis construction stopped by
// the LP callback leaves the run aborted, so that the run makes no
// iteration of its own, ends with status 13 and hands the flag back.
TEST(PrimalLoop, AnAbortedStartConstructionAbortsTheRun) {
  int st = -1;
  ZLVENV *env = env_openzelvo(&st);
  ZLVLP *lp = ZLVcreateprob(env, &st, "adlittle");
  const std::string path = zelvo_test::data_path("netlib/adlittle.mps.gz");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  ASSERT_EQ(load_build_range_columns(env, lp), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
  ASSERT_EQ(zlvparams_set_int(env, 1097, 1), 0);  // the construction always runs
  Calls calls;
  calls.stop_at = 1;
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, count_calls, &calls), 0);
  double markowitz = 0.01;
  int32_t unscaled = 1, aborted = 0;
  ASSERT_EQ(primopt_run(env, lp, 0, 0, 0, nullptr, -1, &markowitz, &aborted, &unscaled, 0), 0);
  EXPECT_EQ(calls.count, 1) << "only the construction's loop called back";
  EXPECT_EQ(lp->solstat, 13);
  EXPECT_EQ(aborted, 1);
  poptutil_free_work(env, lp);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}
