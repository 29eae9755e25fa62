// Robust optimisation on small LPs solved by hand: the protected optimum
// under a row budget, deviation problems with swapped roles or mixed signs,
// many entries moved between them, an uncertain equality right-hand side,
// a ranged row, the default budgets, the shape checks, the normalisation
// of bounds, ranges and matrix columns, and the counterpart's columns and
// rows built directly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/analysis/robust.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/model/load.h"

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

// Columns of a deviation problem: its bounds are normalised like its other
// data, so both are 0 (the default upper bound, +inf, in both deviation
// problems would be a clash).
void devcols(ZLVENVptr env, ZLVLPptr p, int n) {
  const std::vector<double> zero(size_t(n), 0.0);
  ASSERT_EQ(ZLVnewcols(env, p, n, nullptr, zero.data(), zero.data(), nullptr, nullptr), 0);
}

// A deviation problem of the same shape with one coefficient at (row, col).
void deviation(ZLVENVptr env, ZLVLPptr p, int row, int col, double v, const char *sense = "LL") {
  devcols(env, p, 2);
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

// The analysis adds and removes columns of its own; the caller's lazy
// constraints and user cuts stay with the problem.
TEST(Robust, LazyRowsAndUserCutsStay) {
  Env e;
  nominal(e.env, e.lp);
  const ZLVNNZ beg[1] = {0};
  const int ind[2] = {0, 1};
  const double val[2] = {1, 1}, rhs[1] = {9};
  ASSERT_EQ(ZLVaddlazyconstraints(e.env, e.lp, 1, 2, rhs, "L", beg, ind, val, nullptr), 0);
  ASSERT_EQ(ZLVaddusercuts(e.env, e.lp, 1, 2, rhs, "L", beg, ind, val, nullptr), 0);
  deviation(e.env, e.lo, 0, 0, 0.0);
  deviation(e.env, e.up, 0, 0, 1.0);
  const double budgets[2] = {1.0, 0};
  solve(e, 0, budgets);
  EXPECT_EQ(ZLVgetnumcols(e.env, e.lp), 2);
  EXPECT_EQ(ZLVgetnumlazyconstraints(e.env, e.lp), 1);
  EXPECT_EQ(ZLVgetnumusercuts(e.env, e.lp), 1);
}

// A mixed-integer counterpart: the solution of the problem's own columns
// becomes its incumbent and its only MIP start, a start with the default
// effort (not one marked as made from a solution, which a solve that
// continues the search would skip).
TEST(Robust, MipSolutionIsTheOnlyMipStart) {
  Env e;
  nominal(e.env, e.lp);
  ASSERT_EQ(ZLVchgctype(e.env, e.lp, 2, std::vector<int>{0, 1}.data(), "II"), 0);
  const int sbeg[2] = {0, 1}, sind[2] = {0, 1}, effort[2] = {1, 3};
  const double sval[2] = {1, 2};
  ASSERT_EQ(ZLVaddmipstarts(e.env, e.lp, 2, 2, sbeg, sind, sval, effort, nullptr), 0);
  deviation(e.env, e.lo, 0, 0, 0.0);
  deviation(e.env, e.up, 0, 0, 1.0);
  const double budgets[2] = {0.5, 0};
  int st = 0;
  // 1.5x + y <= 10, x <= 8 over integers: x = 6, y = 1.
  EXPECT_NEAR(solve(e, 0, budgets, &st), 13.0, 1e-6);
  EXPECT_EQ(st, 101);
  ASSERT_EQ(ZLVgetnummipstarts(e.env, e.lp), 1);
  int nz = 0, beg = -1, ind[2] = {}, eff = -7, surplus = 0;
  double val[2] = {};
  ASSERT_EQ(ZLVgetmipstarts(e.env, e.lp, &nz, &beg, ind, val, &eff, 2, &surplus, 0, 0), 0);
  ASSERT_EQ(nz, 2);
  EXPECT_NEAR(val[0], 6.0, 1e-6);
  EXPECT_NEAR(val[1], 1.0, 1e-6);
  EXPECT_NE(mipstart_get_effort(mipstart_of(e.lp), 0), -1);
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
  {
    // A clash in a later column: the entry already moved out of the upper
    // problem is in the lower one, not lost.
    Env e;
    nominal(e.env, e.lp);
    deviation(e.env, e.lo, 0, 1, -1.0);
    deviation(e.env, e.up, 0, 0, -1.0);
    ASSERT_EQ(ZLVchgcoef(e.env, e.up, 0, 1, -2.0), 0);
    const double budgets[2] = {1, 0};
    EXPECT_EQ(ZLVrobustopt(e.env, e.lp, e.lo, e.up, 0, budgets), 9017);
    double l = 0, u = 1;
    ZLVgetcoef(e.env, e.lo, 0, 0, &l);
    ZLVgetcoef(e.env, e.up, 0, 0, &u);
    EXPECT_EQ(l, -1.0);
    EXPECT_EQ(u, 0.0);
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
      devcols(e.env, d, n);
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
      devcols(e.env, d, 1);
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
      devcols(e.env, d, 1);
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

TEST(Robust, BoundsAndRangesNormalised) {
  // Column bounds and row ranges of the deviation problems are swapped like
  // their other data. Case 0: the default bounds [0, inf] in both clash in
  // the upper bound. Case 1: lower [0, 3] and upper [-1, 0] become lower
  // [-1, 0] and upper [0, 3]; the ranges +2 (lower) and -1 (upper) are
  // swapped; the optimum is the one of the first test (budget 1: 10).
  // Case 2: ranges +2 in both clash.
  struct Case {
    bool defaults;
    double lrng, urng;
    int rc;
  } cases[] = {{true, 0, 0, 9017}, {false, 2, -1, 0}, {false, 2, 2, 9017}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rc);
    Env e;
    nominal(e.env, e.lp);
    for (ZLVLPptr d : {e.lo, e.up}) {
      const bool low = d == e.lo;
      const double lb[2] = {low ? 0.0 : -1.0, low ? 0.0 : -1.0}, ub[2] = {low ? 3.0 : 0.0, low ? 3.0 : 0.0};
      ASSERT_EQ(ZLVnewcols(e.env, d, 2, nullptr, c.defaults ? nullptr : lb, c.defaults ? nullptr : ub, nullptr,
                           nullptr),
                0);
      const double rhs[2] = {0, 0};
      ASSERT_EQ(ZLVnewrows(e.env, d, 2, rhs, "LR", nullptr, nullptr), 0);
      const int row = 1;
      const double rng = low ? c.lrng : c.urng;
      ASSERT_EQ(ZLVchgrngval(e.env, d, 1, &row, &rng), 0);
    }
    ASSERT_EQ(ZLVchgcoef(e.env, e.up, 0, 0, 1.0), 0);
    // The nominal problem's rows are 'L', the deviation problems' senses
    // are only compared with each other.
    const double budgets[2] = {1, 0};
    ASSERT_EQ(ZLVrobustopt(e.env, e.lp, e.lo, e.up, 0, budgets), c.rc);
    if (c.rc != 0) continue;
    double z = 0;
    ZLVgetobjval(e.env, e.lp, &z);
    EXPECT_NEAR(z, 10.0, 1e-6);
    double l[2], u[2], r = 0;
    ZLVgetlb(e.env, e.lo, l, 0, 1);
    ZLVgetub(e.env, e.lo, u, 0, 1);
    EXPECT_EQ(l[0], -1.0);
    EXPECT_EQ(u[1], 0.0);
    ZLVgetrngval(e.env, e.lo, &r, 1, 1);
    EXPECT_EQ(r, -1.0);
    ZLVgetlb(e.env, e.up, l, 0, 1);
    ZLVgetub(e.env, e.up, u, 0, 1);
    EXPECT_EQ(l[1], 0.0);
    EXPECT_EQ(u[0], 3.0);
    ZLVgetrngval(e.env, e.up, &r, 1, 1);
    EXPECT_EQ(r, 2.0);
  }
}

TEST(Robust, MatrixColumnsSortedAndZerosDropped) {
  // Upper column 0 given as rows 2, 0, 1 with values -1, 1, 0: afterwards
  // it holds row 0 only (the zero dropped, the -1 moved to the lower
  // problem, which had no entry there); the lower column 1, given as rows
  // 1, 0 with -3, -2, is stored in row order.
  Env e;
  nominal(e.env, e.lp);
  for (ZLVLPptr d : {e.lo, e.up}) {
    devcols(e.env, d, 0);
    const double rhs[3] = {0, 0, 0};
    ASSERT_EQ(ZLVnewrows(e.env, d, 3, rhs, "LLL", nullptr, nullptr), 0);
  }
  const double zero[2] = {0, 0};
  {
    const int beg[2] = {0, 3}, ind[3] = {2, 0, 1};
    const double val[3] = {-1, 1, 0};
    ASSERT_EQ(ZLVaddcols(e.env, e.up, 2, 3, nullptr, beg, ind, val, zero, zero, nullptr), 0);
  }
  {
    const int beg[2] = {0, 0}, ind[2] = {1, 0};
    const double val[2] = {-3, -2};
    ASSERT_EQ(ZLVaddcols(e.env, e.lo, 2, 2, nullptr, beg, ind, val, zero, zero, nullptr), 0);
  }
  // The deviation problems have a row more than the problem: its entries
  // carry no deviations. Row 0: x's coefficient up to 2, y's down by 2
  // (y has no negative part: nothing); budget 1 gives 2x + y <= 10.
  const double budgets[2] = {1, 0};
  ASSERT_EQ(ZLVrobustopt(e.env, e.lp, e.lo, e.up, 0, budgets), 0);
  double z = 0;
  ZLVgetobjval(e.env, e.lp, &z);
  EXPECT_NEAR(z, 10.0, 1e-6);
  auto column = [&](ZLVLPptr d, int j) {
    int nz = 0, beg = 0, surplus = 0;
    int ind[4];
    double val[4];
    EXPECT_EQ(ZLVgetcols(e.env, d, &nz, &beg, ind, val, 4, &surplus, j, j), 0);
    std::vector<std::pair<int, double>> c;
    for (int k = 0; k < nz; ++k) c.emplace_back(ind[k], val[k]);
    return c;
  };
  using Col = std::vector<std::pair<int, double>>;
  EXPECT_EQ(column(e.up, 0), (Col{{0, 1.0}}));
  EXPECT_EQ(column(e.lo, 0), (Col{{2, -1.0}}));
  EXPECT_EQ(column(e.lo, 1), (Col{{0, -2.0}, {1, -3.0}}));
}

TEST(Robust, DeviationProblemsSmallerThanTheProblem) {
  // One column and one row of deviations for a problem of two of each:
  // the missing ones have no deviations (budget 1: 2x + y <= 10).
  Env e;
  nominal(e.env, e.lp);
  for (ZLVLPptr d : {e.lo, e.up}) {
    devcols(e.env, d, 1);
    const double rhs = 0;
    ASSERT_EQ(ZLVnewrows(e.env, d, 1, &rhs, "L", nullptr, nullptr), 0);
  }
  ASSERT_EQ(ZLVchgcoef(e.env, e.up, 0, 0, 1.0), 0);
  const double budgets[2] = {1, 1};
  EXPECT_NEAR(solve(e, 0, budgets), 10.0, 1e-6);
}

// The triplet list grows from the environment's allocator to 128, 384, ...
// entries; a failed growth is 1001 and leaves the list as it was.
// The counterpart's columns and rows, built directly: uncertain entries of
// an equality row fix their columns at zero (a positive lower bound stays),
// a free column uncertain in two rows is split once and both protection
// rows use its positive part, an upward deviation in a '>=' row of a
// column without negative part adds nothing, a row of budget 0 gets its
// budget column and nothing else, the lower problem's right-hand side of a
// '>=' row adds nothing, and an objective budget of 0 protects no
// objective coefficient.
TEST(Robust, CounterpartColumnsAndRows) {
  Env e;
  // x0 in [-5, 5], x1 in [2, 5], x2 free, x3 in [0, 10].
  const double obj[4] = {1, 1, 1, 1}, lb[4] = {-5, 2, -kInf, 0}, ub[4] = {5, 5, kInf, 10};
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, 4, obj, lb, ub, nullptr, nullptr), 0);
  // r0: x0 + x1 = 1, r1: x2 + x3 <= 4, r2: x2 <= 6, r3: x3 >= 0, r4: x3 <= 3.
  const double rhs[5] = {1, 4, 6, 0, 3};
  const int beg[5] = {0, 2, 4, 5, 6}, ind[7] = {0, 1, 2, 3, 2, 3, 3};
  const double val[7] = {1, 1, 1, 1, 1, 1, 1};
  ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 5, 7, rhs, "ELLGL", beg, ind, val, nullptr, nullptr), 0);
  for (ZLVLPptr d : {e.lo, e.up}) {
    devcols(e.env, d, 4);
    const double zero[5] = {0, 0, 0, 0, 0};
    ASSERT_EQ(ZLVnewrows(e.env, d, 5, zero, "ELLGL", nullptr, nullptr), 0);
  }
  const int entries[5][2] = {{0, 0}, {0, 1}, {1, 2}, {3, 3}, {4, 3}};  // row, column at 1
  for (const auto &rc : entries) {
    ASSERT_EQ(ZLVchgcoef(e.env, e.up, rc[0], rc[1], 1.0), 0);
  }
  ASSERT_EQ(ZLVchgcoef(e.env, e.up, 2, 2, 2.0), 0);
  const int three = 3, r3 = 3;
  const double one = 1, minus1 = -1;
  ASSERT_EQ(ZLVchgobj(e.env, e.up, 1, &three, &one), 0);
  ASSERT_EQ(ZLVchgrhs(e.env, e.lo, 1, &r3, &minus1), 0);
  const double budgets[5] = {1, 1, 1, 1, 0};
  ASSERT_EQ(robust_build_counterpart(e.env, e.lp, e.lo, e.up, 0.0, budgets), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 0);
  // z0, z_0 ... z_4, the split pair of x2 and one protection column per
  // row r1 and r2; the split row and the two protection rows.
  ASSERT_EQ(ZLVgetnumcols(e.env, e.lp), 4 + 1 + 5 + 2 + 2);
  ASSERT_EQ(ZLVgetnumrows(e.env, e.lp), 5 + 1 + 2);
  std::vector<double> l(14), u(14), c(14);
  ZLVgetlb(e.env, e.lp, l.data(), 0, 13);
  ZLVgetub(e.env, e.lp, u.data(), 0, 13);
  ZLVgetobj(e.env, e.lp, c.data(), 0, 13);
  EXPECT_EQ(l[0], 0.0);
  EXPECT_EQ(u[0], 0.0);
  EXPECT_EQ(l[1], 2.0);
  EXPECT_EQ(u[1], 0.0);
  EXPECT_EQ(l[2], -kInf);
  EXPECT_EQ(u[2], kInf);
  EXPECT_EQ(c[4], 0.0) << "objective budget 0";
  EXPECT_EQ(l[10], 0.0);
  EXPECT_EQ(u[10], kInf);
  EXPECT_EQ(l[11], -kInf);
  EXPECT_EQ(u[11], 0.0);
  auto coef = [&](int i, int j) {
    double v = 0;
    EXPECT_EQ(ZLVgetcoef(e.env, e.lp, i, j, &v), 0);
    return v;
  };
  // Budget columns z_1 (6) and z_3 (8), the latter negated in its '>=' row.
  EXPECT_EQ(coef(1, 6), 1.0);
  EXPECT_EQ(coef(3, 8), -1.0);
  // The split row x2 - x10 - x11 = 0.
  char sense[3] = {};
  ZLVgetsense(e.env, e.lp, sense, 5, 7);
  EXPECT_EQ(std::string(sense, 3), "EGG");
  EXPECT_EQ(coef(5, 2), 1.0);
  EXPECT_EQ(coef(5, 10), -1.0);
  EXPECT_EQ(coef(5, 11), -1.0);
  // z_1 + q12 - x10 >= 0 with q12 in r1; z_2 + q13 - 2 x10 >= 0 with q13 in r2.
  EXPECT_EQ(coef(6, 6), 1.0);
  EXPECT_EQ(coef(6, 12), 1.0);
  EXPECT_EQ(coef(6, 10), -1.0);
  EXPECT_EQ(coef(1, 12), 1.0);
  EXPECT_EQ(coef(7, 7), 1.0);
  EXPECT_EQ(coef(7, 13), 1.0);
  EXPECT_EQ(coef(7, 10), -2.0);
  EXPECT_EQ(coef(2, 13), 1.0);
  EXPECT_EQ(coef(7, 11), 0.0);
}

TEST(Robust, TripletListGrowsFromTheEnvironmentAllocator) {
  Env e;
  ZLVENV *env = e.env;
  Allocator *own = env->allocator;
  zelvo_test::FailAllocator fa;
  env->allocator = fa.get();
  {
    TripletList list;
    for (int32_t k = 0; k < 129; ++k) {
      ASSERT_EQ(robust_tripletlist_append(env, list, k, k + 1, 0.5 * k), 0) << k;
    }
    EXPECT_EQ(list.count, 129);
    EXPECT_EQ(list.capacity, 384);
    EXPECT_EQ(fa.requests(), 6);  // three arrays, grown twice
    EXPECT_EQ(list.col[128], 128);
    EXPECT_EQ(list.row[128], 129);
    EXPECT_EQ(list.val[128], 64.0);
  }
  EXPECT_EQ(fa.live(), 0);
  {
    fa.set_fail_at(fa.requests() + 1, true);
    TripletList list;
    EXPECT_EQ(robust_tripletlist_append(env, list, 0, 0, 1.0), 1001);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.capacity, 0);
  }
  env->allocator = own;
  EXPECT_EQ(fa.live(), 0);
}

// The slack of a '>=' row is stored negated, as the solution record holds
// it: for y >= 1 at the optimum x = 8, y = 2 the record holds 1 and the
// query gives rhs - Ax = -1, as after a plain solve.
TEST(Robust, GreaterRowSlackIsNegated) {
  Env e;
  nominal(e.env, e.lp);
  const double one = 1;
  const int beg = 0, ind = 1;
  ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 1, 1, &one, "G", &beg, &ind, &one, nullptr, nullptr), 0);
  for (ZLVLPptr d : {e.lo, e.up}) {
    devcols(e.env, d, 2);
    const double rhs[3] = {0, 0, 0};
    ASSERT_EQ(ZLVnewrows(e.env, d, 3, rhs, "LLG", nullptr, nullptr), 0);
  }
  const double budgets[3] = {0, 0, 0};
  int status = 0;
  EXPECT_NEAR(solve(e, 0, budgets, &status), 18.0, 1e-6);
  EXPECT_EQ(status, 1);
  ASSERT_EQ(ZLVgetnumrows(e.env, e.lp), 3);
  double slack[3] = {-1, -1, -1}, x[2] = {0, 0};
  ASSERT_EQ(ZLVgetslack(e.env, e.lp, slack, 0, 2), 0);
  ASSERT_EQ(ZLVgetx(e.env, e.lp, x, 0, 1), 0);
  EXPECT_NEAR(x[0], 8.0, 1e-9);
  EXPECT_NEAR(x[1], 2.0, 1e-9);
  EXPECT_NEAR(slack[0], 0.0, 1e-9);
  EXPECT_NEAR(slack[1], 0.0, 1e-9);
  EXPECT_NEAR(slack[2], -1.0, 1e-9);
  ASSERT_NE(e.lp->solution, nullptr);
  EXPECT_NEAR(e.lp->solution->rowarr[2], 1.0, 1e-9);
}

// Row budgets below 0, or NaN, and a NaN objective budget protect
// nothing, as a budget of 0 does: the nominal optimum comes back.
TEST(Robust, NegativeOrNanRowBudgetKeepsTheRow) {
  for (const double g : {-1.0, std::nan("")}) {
    SCOPED_TRACE(g);
    Env e;
    nominal(e.env, e.lp);
    deviation(e.env, e.lo, 0, 0, 0.0);
    deviation(e.env, e.up, 0, 0, 1.0);
    const double budgets[2] = {g, g};
    int status = 0;
    EXPECT_NEAR(solve(e, 0, budgets, &status), 18.0, 1e-6);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ZLVgetnumcols(e.env, e.lp), 2);
  }
  // A NaN objective budget protects nothing either.
  Env e;
  nominal(e.env, e.lp);
  deviation(e.env, e.lo, 0, 0, 0.0);
  deviation(e.env, e.up, 0, 0, 0.0);
  const double one = 1;
  const int col = 0;
  ASSERT_EQ(ZLVchgobj(e.env, e.up, 1, &col, &one), 0);
  const double budgets[2] = {0, 0};
  int status = 0;
  EXPECT_NEAR(solve(e, std::nan(""), budgets, &status), 18.0, 1e-6);
  EXPECT_EQ(status, 1);
}

// An integer-infeasible counterpart has no values to install: the call
// ends with the error of reading them, the problem restored and its
// status 103.
TEST(Robust, IntegerInfeasibleEndsWithTheReadError) {
  Env e;
  const double obj = 1, lb = 0, ub = 1, rhs = 1, two = 2;
  const int beg = 0, ind = 0;
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, 1, &obj, &lb, &ub, "I", nullptr), 0);
  ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 1, 1, &rhs, "E", &beg, &ind, &two, nullptr, nullptr), 0);
  for (ZLVLPptr d : {e.lo, e.up}) {
    devcols(e.env, d, 1);
    const double zero = 0;
    ASSERT_EQ(ZLVnewrows(e.env, d, 1, &zero, "E", nullptr, nullptr), 0);
  }
  const double budgets[1] = {0};
  EXPECT_EQ(ZLVrobustopt(e.env, e.lp, e.lo, e.up, 0, budgets), 1217);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 103);
  EXPECT_EQ(ZLVgetnumcols(e.env, e.lp), 1);
  EXPECT_EQ(ZLVgetnumrows(e.env, e.lp), 1);
}

}  // namespace
