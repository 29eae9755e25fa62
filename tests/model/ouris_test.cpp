#include <gtest/gtest.h>

#include "loadfixture.h"
#include "zelvo/model/ouris.h"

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
