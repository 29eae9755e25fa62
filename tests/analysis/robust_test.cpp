// Robust optimisation on small LPs solved by hand: the protected optimum
// under a row budget, deviation problems with swapped roles or mixed signs,
// many entries moved between them, an uncertain equality right-hand side,
// a ranged row, the default budgets, and the shape checks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

constexpr double kInf = 1e20;

struct Env {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr, lo = nullptr, up = nullptr;
  Env() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    lp = ZLVcreateprob(env, &st, "nominal");
    lo = ZLVcreateprob(env, &st, "lower");
    up = ZLVcreateprob(env, &st, "upper");
  }
  ~Env() {
    ZLVfreeprob(env, &lp);
    ZLVfreeprob(env, &lo);
    ZLVfreeprob(env, &up);
    ZLVcloseZELVO(&env);
  }
};

// max 2x + y   r0: x + y <= 10   r1: x <= 8;  x in [xlo, inf), y >= 0.
void nominal(ZLVENVptr env, ZLVLPptr p, double xlo = 0) {
  const double obj[2] = {2, 1}, lb[2] = {xlo, 0}, ub[2] = {kInf, kInf};
  ASSERT_EQ(ZLVnewcols(env, p, 2, obj, lb, ub, nullptr, nullptr), 0);
  const double rhs[2] = {10, 8};
  const int beg[2] = {0, 2}, ind[3] = {0, 1, 0};
  const double val[3] = {1, 1, 1};
  ASSERT_EQ(ZLVaddrows(env, p, 0, 2, 3, rhs, "LL", beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVchgobjsen(env, p, -1), 0);
}

// A deviation problem of the same shape with one coefficient at (row, col).
void deviation(ZLVENVptr env, ZLVLPptr p, int row, int col, double v, const char *sense = "LL") {
  ASSERT_EQ(ZLVnewcols(env, p, 2, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  const double rhs[2] = {0, 0};
  ASSERT_EQ(ZLVnewrows(env, p, 2, rhs, sense, nullptr, nullptr), 0);
  if (v != 0) {
    ASSERT_EQ(ZLVchgcoef(env, p, row, col, v), 0);
  }
}

double solve(Env &e, double objbudget, const double *budgets, int *status = nullptr) {
  const int rc = ZLVrobustopt(e.env, e.lp, e.lo, e.up, objbudget, budgets);
  EXPECT_EQ(rc, 0);
  if (status != nullptr) *status = ZLVgetstat(e.env, e.lp);
  double z = 0;
  if (rc == 0) ZLVgetobjval(e.env, e.lp, &z);
  return z;
}

TEST(Robust, ProtectedOptimumUnderRowBudget) {
  // x's coefficient in r0 lies in [1, 2]. Budget 1: 2x + y <= 10, optimum
  // 10; budget 0.5: 1.5x + y <= 10, optimum at x = 20/3, y = 0.
  struct Case {
    double budget;
    double z;
    bool swapped;
  } cases[] = {{1.0, 10.0, false}, {0.5, 40.0 / 3, false}, {1.0, 10.0, true}, {0.0, 18.0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.budget) + (c.swapped ? " swapped" : ""));
    Env e;
    nominal(e.env, e.lp);
    // Swapped roles: the upward deviation given in the lower problem.
    deviation(e.env, e.lo, 0, 0, c.swapped ? 1.0 : 0.0);
    deviation(e.env, e.up, 0, 0, c.swapped ? 0.0 : 1.0);
    const double budgets[2] = {c.budget, 0};
    int st = 0;
    EXPECT_NEAR(solve(e, 0, budgets, &st), c.z, 1e-6);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(ZLVgetnumcols(e.env, e.lp), 2);
    EXPECT_EQ(ZLVgetnumrows(e.env, e.lp), 2);
    std::vector<double> x(2), slack(2);
    ASSERT_EQ(ZLVgetx(e.env, e.lp, x.data(), 0, 1), 0);
    EXPECT_NEAR(2 * x[0] + x[1], c.z, 1e-6);
    // The swap left the upward deviation in the upper problem.
    double u = 0;
    ZLVgetcoef(e.env, e.up, 0, 0, &u);
    EXPECT_EQ(u, 1.0);
  }
}

TEST(Robust, MixedSignsAndClashes) {
  {
    // -2 in the upper problem and +3 in the lower one at the same place are
    // swapped into [-2, +3].
    Env e;
    nominal(e.env, e.lp);
    deviation(e.env, e.lo, 0, 0, 3.0);
    deviation(e.env, e.up, 0, 0, -2.0);
    const double budgets[2] = {1, 0};
    // Worst case 4x + y <= 10 (x has no negative part for the downward
    // side): the optimum moves to x = 0, y = 10.
    EXPECT_NEAR(solve(e, 0, budgets), 10.0, 1e-6);
    double l = 0, u = 0;
    ZLVgetcoef(e.env, e.lo, 0, 0, &l);
    ZLVgetcoef(e.env, e.up, 0, 0, &u);
    EXPECT_EQ(l, -2.0);
    EXPECT_EQ(u, 3.0);
  }
  {
    Env e;
    nominal(e.env, e.lp);
    deviation(e.env, e.lo, 0, 0, -2.0);
    deviation(e.env, e.up, 0, 0, -1.0);
    const double budgets[2] = {1, 0};
    EXPECT_EQ(ZLVrobustopt(e.env, e.lp, e.lo, e.up, 0, budgets), 9017);
  }
}

TEST(Robust, ManyEntriesMovedBetweenDeviationProblems) {
  // 150 columns, each with a downward deviation given (wrongly) in the
  // upper problem where the lower problem has none: all move, and the
  // result equals the one with the deviations given where they belong.
  const int n = 150;
  auto build = [&](Env &e, bool misplaced) {
    std::vector<double> obj(n, 1.0), lb(n, 0.0), ub(n, 1.0);
    ASSERT_EQ(ZLVnewcols(e.env, e.lp, n, obj.data(), lb.data(), ub.data(), nullptr, nullptr), 0);
    const double rhs = 100;
    std::vector<int> ind(n);
    std::vector<double> val(n, 1.0);
    for (int j = 0; j < n; ++j) ind[size_t(j)] = j;
    const int beg = 0;
    ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 1, n, &rhs, "G", &beg, ind.data(), val.data(), nullptr, nullptr), 0);
    for (ZLVLPptr d : {e.lo, e.up}) {
      ASSERT_EQ(ZLVnewcols(e.env, d, n, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
      const double zero = 0;
      ASSERT_EQ(ZLVnewrows(e.env, d, 1, &zero, "G", nullptr, nullptr), 0);
    }
    for (int j = 0; j < n; ++j) ASSERT_EQ(ZLVchgcoef(e.env, misplaced ? e.up : e.lo, 0, j, -0.5), 0);
  };
  double z[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    Env e;
    build(e, k == 1);
    const double budget = 10;
    z[k] = solve(e, 0, &budget);
    double l = 0;
    ZLVgetcoef(e.env, e.lo, 0, n - 1, &l);
    EXPECT_EQ(l, -0.5);
  }
  // min sum x, x in [0, 1], sum x >= 100 with ten coefficients allowed to
  // drop by 0.5: spread evenly, x_j = t loses 10 * 0.5 t, so 145 t = 100
  // and the optimum is 150 t.
  EXPECT_NEAR(z[0], 15000.0 / 145, 1e-6);
  EXPECT_NEAR(z[1], 15000.0 / 145, 1e-6);
}

TEST(Robust, EqualityRightHandSideAndRangedRow) {
  {
    // An uncertain right-hand side of an equality row with a positive
    // budget: status 3, no solution, result 0.
    Env e;
    const double obj = 1, lb = 0, ub = 10, rhs = 4;
    ASSERT_EQ(ZLVnewcols(e.env, e.lp, 1, &obj, &lb, &ub, nullptr, nullptr), 0);
    const int beg = 0, ind = 0;
    const double val = 1;
    ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 1, 1, &rhs, "E", &beg, &ind, &val, nullptr, nullptr), 0);
    for (ZLVLPptr d : {e.lo, e.up}) {
      ASSERT_EQ(ZLVnewcols(e.env, d, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
      const double r = d == e.up ? 1.0 : 0.0;
      ASSERT_EQ(ZLVnewrows(e.env, d, 1, &r, "E", nullptr, nullptr), 0);
    }
    const double budget = 1;
    EXPECT_EQ(ZLVrobustopt(e.env, e.lp, e.lo, e.up, 0, &budget), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 3);
    EXPECT_EQ(ZLVgetnumcols(e.env, e.lp), 1);
  }
  {
    // A ranged row 2 <= x <= 6 with a positive budget keeps both sides:
    // min x stays at 2.
    Env e;
    const double obj = 1, lb = 0, ub = 10, rhs = 2, rng = 4;
    ASSERT_EQ(ZLVnewcols(e.env, e.lp, 1, &obj, &lb, &ub, nullptr, nullptr), 0);
    const int beg = 0, ind = 0;
    const double val = 1;
    ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 1, 1, &rhs, "R", &beg, &ind, &val, nullptr, nullptr), 0);
    const int row = 0;
    ASSERT_EQ(ZLVchgrngval(e.env, e.lp, 1, &row, &rng), 0);
    for (ZLVLPptr d : {e.lo, e.up}) {
      ASSERT_EQ(ZLVnewcols(e.env, d, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
      const double zero = 0;
      ASSERT_EQ(ZLVnewrows(e.env, d, 1, &zero, "R", nullptr, nullptr), 0);
    }
    // Default budgets: the ranged row gets 0.5 of its one entry.
    EXPECT_NEAR(solve(e, -1, nullptr), 2.0, 1e-6);
  }
}

TEST(Robust, DefaultBudgetsAndFreeColumn) {
  // A free column x (bounds -inf, inf) uncertain in two rows: split once.
  // max x  r0: x <= 4  r1: x + y <= 6, y in [0, 1]; coefficient of x in r0
  // and r1 up by 1. Default budgets (f = 0.5): r0 0.5, r1 1.
  Env e;
  const double obj[2] = {1, 0}, lb[2] = {-kInf, 0}, ub[2] = {kInf, 1};
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, 2, obj, lb, ub, nullptr, nullptr), 0);
  const double rhs[2] = {4, 6};
  const int beg[2] = {0, 1}, ind[3] = {0, 0, 1};
  const double val[3] = {1, 1, 1};
  ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 2, 3, rhs, "LL", beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVchgobjsen(e.env, e.lp, -1), 0);
  deviation(e.env, e.lo, 0, 0, 0.0);
  deviation(e.env, e.up, 0, 0, 1.0);
  ASSERT_EQ(ZLVchgcoef(e.env, e.up, 1, 0, 1.0), 0);
  // r0: x + 0.5 x <= 4 -> x <= 8/3; r1: x + y + x <= 6 -> x <= 3.
  EXPECT_NEAR(solve(e, -1, nullptr), 8.0 / 3, 1e-6);
  std::vector<double> l(2), u(2);
  ZLVgetlb(e.env, e.lp, l.data(), 0, 1);
  ZLVgetub(e.env, e.lp, u.data(), 0, 1);
  EXPECT_EQ(l[0], -kInf);
  EXPECT_EQ(u[0], kInf);
  EXPECT_EQ(ZLVgetnumcols(e.env, e.lp), 2);
}

TEST(Robust, ShapeChecks) {
  Env e;
  nominal(e.env, e.lp);
  deviation(e.env, e.lo, 0, 0, 0.0);
  deviation(e.env, e.up, 0, 0, 1.0);
  const double budgets[2] = {1, 0};
  EXPECT_EQ(ZLVrobustopt(e.env, e.lp, nullptr, e.up, 0, budgets), 1009);
  int st = 0;
  ZLVLPptr wide = ZLVcreateprob(e.env, &st, "wide");
  deviation(e.env, wide, 0, 0, 0.0);
  ASSERT_EQ(ZLVnewcols(e.env, wide, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ZLVrobustopt(e.env, e.lp, wide, e.up, 0, budgets), 9017);
  ZLVfreeprob(e.env, &wide);
  ZLVLPptr other = ZLVcreateprob(e.env, &st, "senses");
  deviation(e.env, other, 0, 0, 0.0, "LG");
  EXPECT_EQ(ZLVrobustopt(e.env, e.lp, other, e.up, 0, budgets), 9017);
  ZLVfreeprob(e.env, &other);
  // Another environment's deviation problem.
  ZLVENVptr env2 = ZLVopenZELVO(&st);
  ZLVLPptr foreign = ZLVcreateprob(env2, &st, "foreign");
  deviation(env2, foreign, 0, 0, 0.0);
  EXPECT_EQ(ZLVrobustopt(e.env, e.lp, foreign, e.up, 0, budgets), 1806);
  ZLVfreeprob(env2, &foreign);
  ZLVcloseZELVO(&env2);
  EXPECT_EQ(ZLVgetnumcols(e.env, e.lp), 2);
}

}  // namespace
