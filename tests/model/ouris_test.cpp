#include <gtest/gtest.h>

#include "loadfixture.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/ouris.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/ouris.h"
#include "zelvo/simplex/primopt.h"

namespace {

TEST_F(LoadTest, HandlePredicates) {
  ZLVLP *lp = build(small_model());
  ASSERT_NE(lp, nullptr);
  EXPECT_EQ(ouris_is_env(env), 1);
  EXPECT_EQ(ouris_is_env(nullptr), 0);
  EXPECT_EQ(ouris_is_problem(lp), 1);
  EXPECT_EQ(ouris_is_problem(nullptr), 0);
  EXPECT_EQ(ouris_is_error_code(-1009), 1);
  EXPECT_EQ(ouris_is_error_code(1000), 1);
  EXPECT_EQ(ouris_is_error_code(999), 0);
  EXPECT_EQ(ouris_require_mip(lp), 3003);

  // Fixed types: not single, data answered by the fixed form (or 1009
  // when it is missing).
  for (int32_t t : {3, 8, 13}) {
    lp->probtype = t;
    EXPECT_EQ(ouris_is_single_problem(lp), 0) << t;
    ZLVLP *out = lp;
    EXPECT_EQ(ouris_lp_of(lp, &out), 0) << t;
    EXPECT_EQ(out, nullptr);
  }
  for (int32_t t : {0, 1, 4, 5, 7, 9, 10, 11, 12, 64, 67}) {
    lp->probtype = t;
    EXPECT_EQ(ouris_is_single_problem(lp), 1) << t;
    ZLVLP *out = nullptr;
    EXPECT_EQ(ouris_lp_of(lp, &out), 1) << t;
    EXPECT_EQ(out, nullptr) << "left untouched";
  }
  lp->probtype = 0;

  // A cleared self pointer makes the handle dead: the API answers 1009.
  lp->self = nullptr;
  EXPECT_EQ(ouris_is_problem(lp), 0);
  EXPECT_EQ(ZLVcompletelp(handle, lp), 1009);
  lp->self = lp;
  load_freeprob(env, &lp);
}

TEST_F(LoadTest, TypePredicates) {
  ZLVLP *lp = build(small_model());
  struct Row {
    int32_t type;
    int mip, milp_or_fixed, qp, plain_qp, miqp, qcp, miqcp;
  };
  const Row rows[] = {
      {0, 0, 0, 0, 0, 0, 0, 0},  {1, 1, 1, 0, 0, 0, 0, 0},  {3, 0, 1, 0, 0, 0, 0, 0},
      {4, 0, 0, 0, 0, 0, 0, 0},  {5, 0, 0, 1, 1, 0, 0, 0},  {7, 1, 0, 1, 0, 1, 0, 0},
      {8, 0, 0, 1, 0, 1, 0, 0},  {9, 0, 0, 1, 0, 0, 0, 0},  {10, 0, 0, 0, 0, 0, 1, 0},
      {11, 1, 0, 0, 0, 0, 1, 1}, {12, 0, 0, 0, 0, 0, 1, 0}, {13, 0, 0, 0, 0, 0, 1, 1},
  };
  for (const Row &r : rows) {
    lp->probtype = r.type;
    EXPECT_EQ(ouris_is_mip(lp), r.mip) << r.type;
    EXPECT_EQ(ouris_is_milp_or_fixed(lp), r.milp_or_fixed) << r.type;
    EXPECT_EQ(ouris_is_qp(lp), r.qp) << r.type;
    EXPECT_EQ(ouris_is_plain_qp(lp), r.plain_qp) << r.type;
    EXPECT_EQ(ouris_is_miqp(lp), r.miqp) << r.type;
    EXPECT_EQ(ouris_is_qcp(lp), r.qcp) << r.type;
    EXPECT_EQ(ouris_is_miqcp(lp), r.miqcp) << r.type;
  }
  lp->probtype = 0;
  EXPECT_EQ(ouris_has_zero_objective(lp, nullptr), 0);
  ModelSpec empty;
  ZLVLP *none = build(empty);
  EXPECT_EQ(ouris_has_zero_objective(none, nullptr), 1);
  load_freeprob(env, &none);
  load_freeprob(env, &lp);
}

TEST_F(LoadTest, SolutionPredicates) {
  ZLVLP *lp = build(small_model());
  ASSERT_EQ(load_set_solution(env, lp, 4), 0);
  lp->solution->available = 1;
  // A barrier solution without a status is a solution but not a result.
  EXPECT_EQ(ouris_has_barrier_solution(lp), 1);
  EXPECT_EQ(ouris_has_barrier_result(lp), 0);
  EXPECT_EQ(ouris_has_solution(lp), 0);
  lp->solstat = 1;
  EXPECT_EQ(ouris_has_solution(lp), 1);
  EXPECT_EQ(ouris_solution_optimal(lp), 1);
  lp->solstat = 5;
  EXPECT_EQ(ouris_solution_optimal(lp), 0);
  EXPECT_EQ(ouris_solution_optimal_or_unscaled(lp), 1);

  // Record tests need no live problem: a dead handle with a dual-simplex
  // solution still answers them.
  ASSERT_EQ(load_set_solution(env, lp, 2), 0);
  lp->solution->available = 1;
  lp->self = nullptr;
  EXPECT_EQ(ouris_is_dual_solution(lp), 1);
  EXPECT_EQ(ouris_has_simplex_solution(lp), 1);
  lp->self = lp;

  struct Status {
    int32_t s;
    int unbounded, objlimit, inconclusive, values, values_loose;
  };
  const Status st[] = {{1, 0, 0, 0, 1, 1},  {2, 1, 0, 0, 0, 1},  {4, 1, 0, 1, 0, 1},
                       {10, 0, 0, 1, 0, 0}, {12, 0, 1, 1, 0, 1}, {13, 0, 0, 1, 0, 0},
                       {20, 0, 0, 1, 1, 1}, {22, 0, 1, 1, 0, 1}, {25, 0, 0, 1, 0, 0}};
  for (const Status &s : st) {
    lp->solstat = s.s;
    EXPECT_EQ(ouris_status_is_unbounded(lp), s.unbounded) << s.s;
    EXPECT_EQ(ouris_status_is_objlimit(lp), s.objlimit) << s.s;
    EXPECT_EQ(ouris_status_not_conclusive(lp), s.inconclusive) << s.s;
    EXPECT_EQ(ouris_status_has_values(lp, 0), s.values) << s.s;
    EXPECT_EQ(ouris_status_has_values(lp, 1), s.values_loose) << s.s;
  }
  EXPECT_EQ(ouris_status_has_values(nullptr, 1), 0);
  load_freeprob(env, &lp);
}

}  // namespace

namespace {

// A kept presolve state is reused only while the stored solution's method
// and primal feasibility are those it was made with.
TEST_F(LoadTest, PresolveStateFollowsTheStoredSolution) {
  struct Case {
    const char *what;
    int32_t method_before;  // 0: no solution record when the state is made
    int32_t method_after;   // 0: record freed after
    int32_t pfeas_before, pfeas_after;
    int expect;
  };
  const Case cases[] = {
      {"unchanged", 2, 2, 1, 1, 1},
      {"method changed", 2, 1, 1, 1, 0},
      {"barrier replaced the simplex", 1, 4, 1, 1, 0},
      {"feasibility changed", 1, 1, 1, 0, 0},
      {"record made after", 0, 2, 0, 0, 0},
      {"record freed after", 2, 0, 0, 0, 0},
      {"no record either time", 0, 0, 0, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ZLVLP *lp = build(small_model());
    if (c.method_before != 0) {
      ASSERT_EQ(load_set_solution(env, lp, c.method_before), 0);
      lp->solution->pfeas = c.pfeas_before;
    }
    ASSERT_EQ(preutil_create_presolve(env, lp, nullptr, 2, 0, 0), 0);
    ASSERT_EQ(ouris_presolve_matches_params(env, lp, 2), 1);
    if (c.method_after != 0) {
      ASSERT_EQ(load_set_solution(env, lp, c.method_after), 0);
      lp->solution->pfeas = c.pfeas_after;
    } else {
      load_free_solution_arrays(env, lp);
    }
    EXPECT_EQ(ouris_presolve_matches_params(env, lp, 2), c.expect);
    EXPECT_EQ(ouris_presolve_matches_params(env, lp, 2100000000), c.expect);
    load_freeprob(env, &lp);
  }
}

// Simplex work is reusable only when it was built with tolerances at least
// as tight as the current parameters: its own feasibility and second
// tolerances, its Markowitz threshold and the pricing tolerances of the
// primal (else the dual) work.
TEST_F(LoadTest, SimplexWorkTolerances) {
  struct Case {
    const char *what;
    double eprhs, epopt, epmrk;
    double markowitz;
    int primal;                      // a primal work record with these
    double p_feas, p_opt;
    int dual;                        // a dual work record with these
    double d_feas, d_opt;
    double w_feas;                   // the work record's own feasibility tolerance
    int expect;
  };
  const Case cases[] = {
      {"defaults, no engine record", 1e-6, 1e-6, 0.01, 0.01, 0, 0, 0, 0, 0, 0, 0, 1},
      {"primal as tight", 1e-6, 1e-6, 0.01, 0.01, 1, 1e-6, 1e-6, 0, 0, 0, 0, 1},
      {"primal optimality looser", 1e-6, 1e-6, 0.01, 0.01, 1, 1e-6, 1e-5, 0, 0, 0, 0, 0},
      {"primal feasibility looser", 1e-6, 1e-6, 0.01, 0.01, 1, 1e-5, 1e-6, 0, 0, 0, 0, 0},
      {"dual feasibility looser", 1e-6, 1e-6, 0.01, 0.01, 0, 0, 0, 1, 1e-5, 1e-6, 0, 0},
      {"dual optimality looser", 1e-6, 1e-6, 0.01, 0.01, 0, 0, 0, 1, 1e-6, 1e-5, 0, 0},
      {"work feasibility looser", 1e-6, 1e-6, 0.01, 0.01, 0, 0, 0, 1, 1e-6, 1e-6, 1e-5, 0},
      {"work feasibility as tight", 1e-6, 1e-6, 0.01, 0.01, 0, 0, 0, 1, 1e-6, 1e-6, 1e-6, 1},
      {"primal read before dual", 1e-6, 1e-6, 0.01, 0.01, 1, 1e-6, 1e-6, 1, 1e-6, 1e-3, 0, 1},
      {"parameter tightened", 1e-7, 1e-6, 0.01, 0.01, 1, 1e-6, 1e-6, 0, 0, 0, 0, 0},
      {"second tolerance looser than optimality", 1e-6, 1e-8, 0.01, 0.01, 0, 0, 0, 0, 0, 0, 0, 0},
      {"Markowitz threshold raised", 1e-6, 1e-6, 0.01, 0.5, 0, 0, 0, 0, 0, 0, 0, 0},
      {"Markowitz within 1e-10", 1e-6, 1e-6, 0.01, 0.01 + 5e-11, 0, 0, 0, 0, 0, 0, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ZLVLP *lp = build(small_model());
    EXPECT_EQ(ouris_simplex_work_tolerances_hold(env, lp), 0);  // no work record
    ASSERT_EQ(load_set_simplex_data(env, lp, 8, 0.0), 0);
    lp->simplex->markowitz = c.markowitz;
    lp->simplex->feas_tol = c.w_feas;
    zlvparams_set_dbl(env, ZLV_PARAM_EPRHS, c.eprhs);
    zlvparams_set_dbl(env, ZLV_PARAM_EPOPT, c.epopt);
    zlvparams_set_dbl(env, ZLV_PARAM_EPMRK, c.epmrk);
    PrimalSimplexWork pw{};
    DualSimplexWork dw{};
    pw.work_feas_tol = c.p_feas;
    pw.opt_tol = c.p_opt;
    dw.tol_primal = c.d_feas;
    dw.tol_dual = c.d_opt;
    if (c.primal) lp->primal = &pw;
    if (c.dual) lp->dual = &dw;
    EXPECT_EQ(ouris_simplex_work_tolerances_hold(env, lp), c.expect);
    lp->primal = nullptr;
    lp->dual = nullptr;
    load_freeprob(env, &lp);
  }
}


// After a solve the presolve state stays unless the status is conclusive;
// without a keep flag it stays only while the presolved problem holds a
// stored start, whatever that start holds.
TEST_F(LoadTest, PresolveIsKeptWhileThePresolvedProblemHoldsAStart) {
  struct Case {
    const char *what;
    int32_t status;
    int keep_flag;
    int start;  // 0 none, 1 statuses, 2 an empty record, 3 an empty record on a swapped-out problem
    int expect;
  };
  const Case cases[] = {
      {"conclusive status", 1, 0, 1, 0},     {"keep flag", 1, 1, 0, 1},
      {"no start", 11, 0, 0, 0},             {"statuses", 11, 0, 1, 1},
      {"empty start record", 11, 0, 2, 1},   {"start on a swapped-out problem", 11, 0, 3, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ZLVLP *lp = build(small_model());
    ZLVLP *q = build(small_model());
    ASSERT_EQ(preutil_create_presolve(env, lp, nullptr, 2, 0, 0), 0);
    ASSERT_EQ(lp->presolve->presolved, nullptr);
    lp->presolve->presolved = q;
    lp->presolve->updatable = c.keep_flag;
    lp->solstat = c.status;
    if (c.start != 0) {
      ASSERT_EQ(load_alloc_basis(env, q), 0);
    }
    if (c.start == 1) {
      q->basis->cstat = load_alloc<int32_t>(env->allocator, 3, true);
      q->basis->rstat = load_alloc<int32_t>(env->allocator, 4, true);
    }
    if (c.start == 3) q->self = nullptr;
    EXPECT_EQ(ouris_keep_presolve(lp), c.expect);
    q->self = q;
    lp->presolve->presolved = nullptr;
    load_freeprob(env, &q);
    load_freeprob(env, &lp);
  }
}

}  // namespace
