// Primal bound perturbation and bound shifts: the shift of a basic
// variable by kind and size, the perturbation sizes and messages, and the
// removal that restores the true bounds and settles superbasic columns.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "sxfixture.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/qp/qp.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/ratio_primal.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/util.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/superbas.h"

using namespace sxtest;

namespace {

void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

// Two L rows over two columns in [0, 10]; slacks are columns 2 and 3.
struct PerturbLp : Lp {
  std::string out;
  PerturbLp() : Lp(2, 2, {1, 1, 1, -1}, "LL", {4, 4}) {
    EXPECT_EQ(poptutil_init_work(env, lp), 0);
    primopt_setup_limits(env, lp, 0);
    for (int32_t j = 0; j < S(); ++j) {
      lp->primal->lower[j] = lp->lpdata->lb[j];
      lp->primal->upper[j] = lp->lpdata->ub[j];
    }
    for (int32_t i = 0; i < m; ++i) lp->primal->rhs[i] = lp->lpdata->rhs[i];
    EXPECT_EQ(message_addfuncdest(env, env_results_channel(env), &out, collect), 0);
  }
  ~PerturbLp() {
    message_delfuncdest(env, env_results_channel(env), &out, collect);
    poptutil_free_work(env, lp);
  }
  PerturbState *ps() const { return &lp->primal->perturbation; }
  void basic(int32_t i, int32_t j, double x, double l, double u) {
    solution_head(lp->solution)[i] = j;
    solution_colstat(lp->solution)[j] = 1;
    solution_basicval(lp->solution)[i] = x;
    pricecore::basic_lower(lp->solution)[i] = l;
    pricecore::basic_upper(lp->solution)[i] = u;
  }
};

}  // namespace

TEST(PrimalPerturb, ShiftBoundByKindAndSize) {
  const struct {
    int32_t col;      // basic column of row 0 (2 is the slack of row 0)
    double x, l, u;   // basic value and bounds
    int result;
    double new_l, new_u, new_x, new_rhs;
  } cases[] = {
      {0, -1e-9, 0, 10, 1, -1e-5, 10, -1e-9, 4},  // tiny violation: at least 10 tol
      {0, 10.5, 0, 10, 1, 0, 10.5, 10.5, 4},      // above: the upper bound moves out
      {0, -2000, 0, 10, 0, 0, 10, -2000, 4},      // too large: refused
      {2, -0.5, 0, 1e20, 1, 0, 1e20, 0, 4.5},     // slack: value and right-hand side move
  };
  for (const auto &c : cases) {
    PerturbLp t;
    t.lp->primal->phase1_opt_tol = 1e-6;
    t.basic(0, c.col, c.x, c.l, c.u);
    EXPECT_EQ(shift_bound(t.ps(), t.lp, 0), c.result) << c.x;
    EXPECT_EQ(t.ps()->shifts, 1) << "counted also when refused";
    EXPECT_DOUBLE_EQ(pricecore::basic_lower(t.lp->solution)[0], c.new_l) << c.x;
    EXPECT_DOUBLE_EQ(pricecore::basic_upper(t.lp->solution)[0], c.new_u) << c.x;
    EXPECT_DOUBLE_EQ(solution_basicval(t.lp->solution)[0], c.new_x) << c.x;
    EXPECT_DOUBLE_EQ(t.lp->primal->rhs[0], c.new_rhs) << c.x;
    if (c.col == 0) {
      EXPECT_DOUBLE_EQ(t.lp->primal->lower[0], c.new_l);
      EXPECT_DOUBLE_EQ(t.lp->primal->upper[0], c.new_u);
    }
  }
  PerturbLp t;
  EXPECT_EQ(shift_bound(t.ps(), t.lp, 2), 0) << "row out of range";
  EXPECT_EQ(shift_bound(t.ps(), t.lp, -1), 0);
}

TEST(PrimalPerturb, StartWidensBasicBoundsAndRemovalRestores) {
  PerturbLp t;
  ASSERT_EQ(ZLVsetintparam(t.env, ZLV_PARAM_SIMDISPLAY, 1), 0);
  t.basic(0, 0, 1.0, 0, 10);
  t.basic(1, 3, 1.0, 0, 1e20);
  solution_colstat(t.lp->solution)[1] = 0;
  solution_colstat(t.lp->solution)[2] = 0;
  ASSERT_EQ(perturb_start_primal(t.ps(), t.env, t.lp), 0);
  const PrimalSimplexWork *w = t.lp->primal;
  EXPECT_EQ(t.ps()->state, 1);
  EXPECT_LE(w->lower[0], 0.0);
  EXPECT_GT(w->lower[0], -1e-6);
  EXPECT_GE(w->upper[0], 10.0);
  EXPECT_LT(w->upper[0], 10.0 + 1e-6);
  EXPECT_EQ(w->lower[1], 0.0) << "nonbasic columns keep their bounds";
  EXPECT_EQ(w->rhs[0], 4.0);
  EXPECT_GE(w->rhs[1], 4.0);
  EXPECT_LT(w->rhs[1], 4.0 + 1e-6);
  EXPECT_DOUBLE_EQ(w->phase1_opt_tol, 1e-8) << "size 1e-6 is below 100 x 1e-7";
  EXPECT_DOUBLE_EQ(w->work_feas_tol, 1e-8);
  ASSERT_EQ(perturb_start_primal(t.ps(), t.env, t.lp), 0);
  EXPECT_DOUBLE_EQ(t.ps()->size, 1e-7);
  EXPECT_EQ(t.out, "Perturbation started.\nReperturbation started.\n");

  // A superbasic column below its true lower bound, one above its upper
  // bound and one inside: only the last stays listed.
  SolutionRecord *s = t.lp->solution;
  t.basic(1, 3, 1.0, 0, 1e20);
  solution_colstat(s)[1] = 3;
  solution_colstat(s)[2] = 3;
  ASSERT_EQ(superbas_list_set(t.env, &s->plist, 1, -1e-7), 0);
  ASSERT_EQ(superbas_list_set(t.env, &s->plist, 2, 5.0), 0);
  t.out.clear();
  t.ps()->shifts = 3;
  ASSERT_EQ(perturb_remove_primal(t.ps(), t.env, t.lp), 0);
  EXPECT_EQ(t.out, "Removing perturbation.\n");
  EXPECT_EQ(w->lower[0], 0.0);
  EXPECT_EQ(w->upper[0], 10.0);
  EXPECT_EQ(w->rhs[1], 4.0);
  EXPECT_EQ(solution_colstat(s)[1], 0);
  EXPECT_EQ(solution_colstat(s)[2], 3) << "a slack with a nonnegative value stays";
  EXPECT_EQ(s->plist.count, 1);
  EXPECT_EQ(t.ps()->state, 0);
  EXPECT_EQ(t.ps()->shifts, 0);

  // Shifts alone: the shift message, and no shifting once unbounded.
  t.out.clear();
  t.ps()->shifts = 2;
  t.lp->solstat = 2;
  ASSERT_EQ(perturb_remove_primal(t.ps(), t.env, t.lp), 0);
  EXPECT_EQ(t.out, "Removing shift (2).\n");
  EXPECT_EQ(t.ps()->shifting, 0);

  // A perturbed QP simplex state on the problem is a perturbation too: no
  // shift message, the tolerance kept and shifting still allowed.
  QpSimplexState qp{};
  qp.perturb.state = 1;
  qp_register_slot();  // as the state's creation does
  t.lp->qpsimplex = &qp;
  EXPECT_EQ(ouris_has_perturbation(t.lp), 1);
  t.out.clear();
  t.ps()->shifting = 1;
  t.ps()->shifts = 2;
  const double tol = w->work_feas_tol;
  ASSERT_EQ(perturb_remove_primal(t.ps(), t.env, t.lp), 0);
  t.lp->qpsimplex = nullptr;
  EXPECT_EQ(t.out, "Removing perturbation.\n");
  EXPECT_EQ(t.ps()->shifting, 1);
  EXPECT_EQ(w->work_feas_tol, tol);
  EXPECT_EQ(ouris_has_perturbation(t.lp), 0);
  t.lp->solstat = 0;
}

// The draws of a start go by column index, whatever the basis positions:
// column 0's lower and upper bound, then column 1's.
TEST(PrimalPerturb, StartDrawsByColumnIndex) {
  PerturbLp t;
  t.basic(0, 1, 1.0, 0, 10);
  t.basic(1, 0, 1.0, 0, 10);
  solution_colstat(t.lp->solution)[2] = 0;
  solution_colstat(t.lp->solution)[3] = 0;
  uint64_t seed = 0;
  util_rand_get_seed(t.env, &seed);
  double u[4];
  for (double &v : u) v = util_rand_uniform(t.env);
  util_rand_set_seed(t.env, seed);
  ASSERT_EQ(perturb_start_primal(t.ps(), t.env, t.lp), 0);
  const PrimalSimplexWork *w = t.lp->primal;
  const double size = t.ps()->size;
  EXPECT_EQ(w->lower[0], 0.0 - u[0] * size);
  EXPECT_EQ(w->upper[0], 10.0 + u[1] * size);
  EXPECT_EQ(w->lower[1], 0.0 - u[2] * size);
  EXPECT_EQ(w->upper[1], 10.0 + u[3] * size);
  EXPECT_EQ(w->rhs[0], 4.0);
  EXPECT_EQ(w->rhs[1], 4.0);
}

TEST(PrimalPerturb, RemovalByMethodResetsTheObjectiveLimit) {
  const struct {
    int objsen;
    double limit;  // OBJLLIM -5 and OBJULIM 7: the primal stops below it
  } cases[] = {{1, -5.0}, {-1, -7.0}};
  for (const auto &c : cases) {
    PerturbLp t;
    ZLVchgobjsen(t.env, t.lp, c.objsen);
    ASSERT_EQ(ZLVsetdblparam(t.env, ZLV_PARAM_OBJLLIM, -5.0), 0);
    ASSERT_EQ(ZLVsetdblparam(t.env, ZLV_PARAM_OBJULIM, 7.0), 0);
    t.lp->solution->method = 1;
    t.basic(0, 0, 1.0, 0, 10);
    t.basic(1, 3, 1.0, 0, 1e20);
    ASSERT_EQ(perturb_start_primal(t.ps(), t.env, t.lp), 0);
    ASSERT_EQ(perturb_remove(t.env, t.lp), 0);
    EXPECT_EQ(t.ps()->state, 0);
    EXPECT_EQ(t.lp->primal->lower[0], 0.0);
    EXPECT_EQ(t.lp->primal->rhs[1], 4.0);
    EXPECT_EQ(t.lp->primal->obj_limit, c.limit) << c.objsen;
    EXPECT_EQ(t.lp->simplex->obj_limit, c.limit) << c.objsen;
  }
  // The dual method without its work record has nothing to remove.
  PerturbLp t;
  t.lp->solution->method = 2;
  EXPECT_EQ(perturb_remove(t.env, t.lp), 1009);
}

// Perturbed from the start, the driver removes the perturbation before it
// finishes: the optimum is that of the true bounds.
TEST(PrimalPerturb, DriverEndsOnTheTrueProblem) {
  const struct {
    const char *name;
    double optimum;
  } models[] = {{"afiro", -4.6475314286e+02}, {"sc50a", -6.4575077059e+01},
                {"degen2", -1.4351780000e+03}, {"share2b", -4.1573224074e+02}};
  for (const auto &c : models) {
    int st = -1;
    ZLVENV *env = env_openzelvo(&st);
    ZLVLP *lp = ZLVcreateprob(env, &st, c.name);
    const std::string path = zelvo_test::data_path(std::string("netlib/") + c.name + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    ASSERT_EQ(load_build_range_columns(env, lp), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PERIND, 1), 0);
    double markowitz = 0.01;
    int32_t unscaled = 1;
    ASSERT_EQ(primopt_run(env, lp, 0, 0, 0, nullptr, 0, &markowitz, 0, &unscaled, 0), 0) << c.name;
    EXPECT_EQ(lp->solstat, 1) << c.name;
    EXPECT_NEAR(lp->solution->dscalar[0], c.optimum, 1e-6 * (1.0 + std::fabs(c.optimum))) << c.name;
    const PrimalSimplexWork *w = lp->primal;
    EXPECT_EQ(w->perturbation.state, 0) << c.name;
    EXPECT_EQ(w->perturbation.starts, 1) << c.name;
    for (int32_t j = 0; j < lp->lpdata->wcols; ++j) {
      ASSERT_EQ(w->lower[j], lp->lpdata->lb[j]) << c.name;
      ASSERT_EQ(w->upper[j], lp->lpdata->ub[j]) << c.name;
    }
    poptutil_free_work(env, lp);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

// A large perturbation leaves the optimum of the widened bounds infeasible
// on the true ones: with hidden parameter 1096 at 1 dual simplex iterations
// (the LP callback hears from the dual loop) restore feasibility, at -1
// the primal does it alone; both end at the known optimum.
TEST(PrimalPerturb, DualIterationsAfterTheRemoval) {
  for (int32_t p1096 : {1, -1}) {
    int st = -1;
    ZLVENV *env = env_openzelvo(&st);
    ZLVLP *lp = ZLVcreateprob(env, &st, "e226");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/e226.mps.gz").c_str(), nullptr), 0);
    ASSERT_EQ(load_build_range_columns(env, lp), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PERIND, 1), 0);
    ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_EPPER, 1e-2), 0);
    ASSERT_EQ(ZLVsetintparam(env, 1096, p1096), 0);
    int dual_calls = 0;
    ASSERT_EQ(ZLVsetlpcallbackfunc(
                  env,
                  [](ZLVCENVptr, void *, int wherefrom, void *h) {
                    if (wherefrom == 2) *static_cast<int *>(h) += 1;
                    return 0;
                  },
                  &dual_calls),
              0);
    double markowitz = 0.01;
    int32_t unscaled = 1;
    ASSERT_EQ(primopt_run(env, lp, 0, 0, 0, nullptr, -1, &markowitz, 0, &unscaled, 0), 0);
    EXPECT_EQ(lp->solstat, 1) << p1096;
    EXPECT_NEAR(lp->solution->dscalar[0], -11.638929066, 1e-6 * 12.0) << p1096;
    EXPECT_EQ(lp->solution->method, 1);
    EXPECT_EQ(lp->dual, nullptr) << "the dual records are released";
    if (p1096 == 1)
      EXPECT_GT(dual_calls, 1);
    else
      EXPECT_EQ(dual_calls, 0);
    poptutil_free_work(env, lp);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

// Cost shifts made during those dual iterations change only the dual's
// working costs, which go with its records: the final objective is that of
// the true costs at the final values, with no shift's offset left behind.
TEST(PrimalPerturb, DualIterationsLeaveNoCostShiftInTheObjective) {
  int st = -1;
  ZLVENV *env = env_openzelvo(&st);
  ZLVLP *lp = ZLVcreateprob(env, &st, "kb2");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/kb2.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(load_build_range_columns(env, lp), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PERIND, 1), 0);
  ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_EPPER, 1e-2), 0);
  ASSERT_EQ(ZLVsetintparam(env, 1096, 1), 0);
  // At the first dual iteration every nonbasic column at a nonzero bound
  // has its cost shifted the way the dual ratio test shifts one.
  struct Probe {
    ZLVLP *lp;
    int shifted;
  } probe{lp, 0};
  ASSERT_EQ(ZLVsetlpcallbackfunc(
                env,
                [](ZLVCENVptr, void *, int wherefrom, void *h) {
                  auto *p = static_cast<Probe *>(h);
                  ZLVLP *q = p->lp;
                  if (wherefrom != 2 || p->shifted > 0 || q->dual == nullptr) return 0;
                  const int32_t *stat = solution_colstat(q->solution);
                  for (int32_t j = 0; j < q->lpdata->wcols; ++j) {
                    const double b = stat[j] == 0 ? q->lpdata->lb[j] : stat[j] == 2 ? q->lpdata->ub[j] : 0.0;
                    if (b != 0.0 && std::fabs(b) < 1e20) p->shifted += shift_cost(&q->dual->perturb, q, j);
                  }
                  return 0;
                },
                &probe),
            0);
  double markowitz = 0.01;
  int32_t unscaled = 1;
  ASSERT_EQ(primopt_run(env, lp, 0, 0, 0, nullptr, -1, &markowitz, 0, &unscaled, 0), 0);
  EXPECT_GT(probe.shifted, 0);
  EXPECT_EQ(lp->solstat, 1);
  const double z = zelvo_test::known_optimum("netlib", "kb2");
  EXPECT_NEAR(lp->solution->dscalar[0], z, 1e-6 * std::fabs(z));
  const int n = ZLVgetnumcols(env, lp);
  std::vector<double> x(static_cast<size_t>(n)), c(static_cast<size_t>(n));
  double cx = 0.0;
  ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVgetobj(env, lp, c.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVgetobjoffset(env, lp, &cx), 0);
  for (size_t j = 0; j < size_t(n); ++j) cx += c[j] * x[j];
  EXPECT_NEAR(lp->solution->dscalar[0], cx, 1e-9 * std::fabs(z));
  EXPECT_EQ(lp->simplex->obj_offset, 0.0);
  poptutil_free_work(env, lp);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

// A leaving variable already below its bound would step backwards: its
// bound is shifted and the step becomes zero; with shifting off the test
// reports trouble.
TEST(PrimalPerturb, RatioTestShiftsTheLeavingBound) {
  for (int shifting : {1, 0}) {
    PerturbLp t;
    RatioTest *rec = nullptr;
    ASSERT_EQ(ratio_create(t.env, 2, &rec), 0);
    ratio_setup_primal(t.env, rec, t.lp);
    t.lp->simplex->markowitz = 0.01;
    t.lp->primal->phase1_opt_tol = 1e-7;
    t.ps()->shifting = shifting;
    t.basic(0, 0, -0.001, 0, 10);
    t.basic(1, 3, 4.0, 0, 1e20);
    DVec alpha{t.env, 2};
    sparse_dvec_set(&alpha.v, 0, 1.0);
    const int st = ratio_primal(t.env, rec, t.lp, 'I', &alpha.v, 1, -1.0, 10.0);
    if (shifting) {
      EXPECT_EQ(st, 0);
      EXPECT_EQ(rec->chosen, 0);
      EXPECT_NEAR(rec->step, 0.0, 1e-15);
      EXPECT_EQ(t.ps()->shifts, 1);
      EXPECT_DOUBLE_EQ(t.lp->primal->lower[0], -0.001);
    } else {
      EXPECT_EQ(st, 9003);
      EXPECT_EQ(t.ps()->shifts, 0);
    }
    ratio_free(t.env, &rec);
  }
}
