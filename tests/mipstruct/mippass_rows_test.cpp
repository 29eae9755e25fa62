// Bound strengthening and coefficient reduction on rows of a presolve state.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "mippass_fixture.h"
#include "zelvo/presolve/presolve_lp.h"

using namespace mippass;

namespace {

// The rows of m hold at x (no integrality asked).
bool rows_hold(const bruteforce::Mip &m, const std::vector<double> &x) {
  for (const auto &r : m.rows) {
    double a = 0;
    for (size_t k = 0; k < r.cols.size(); ++k) a += r.vals[k] * x[size_t(r.cols[k])];
    if ((r.sense == 'L' || r.sense == 'E') && a > r.rhs + 1e-9) return false;
    if ((r.sense == 'G' || r.sense == 'E' || r.sense == 'R') && a < r.rhs - 1e-9) return false;
    if (r.sense == 'R' && a > r.rhs + r.range + 1e-9) return false;
  }
  return true;
}

// Calls visit on every point of m's box on a quarter grid whose integer
// columns are integral.
template <class F>
void quarter_grid(const bruteforce::Mip &m, F visit) {
  std::vector<double> x(m.lb);
  for (;;) {
    bool integral = true;
    for (int j = 0; j < m.cols(); ++j)
      if (m.ctype[size_t(j)] != 'C' && x[size_t(j)] != std::round(x[size_t(j)])) integral = false;
    if (integral) visit(x);
    int j = 0;
    for (; j < m.cols(); ++j) {
      if (x[size_t(j)] + 0.25 <= m.ub[size_t(j)] + 1e-9) {
        x[size_t(j)] += 0.25;
        break;
      }
      x[size_t(j)] = m.lb[size_t(j)];
    }
    if (j == m.cols()) break;
  }
}

// Random problems with some continuous columns and half-integral
// right-hand sides.
bruteforce::Mip mixed_mip(std::mt19937 &g, int t) {
  std::uniform_int_distribution<int> pick(0, 2);
  bruteforce::Mip m = random_mip(g, 3 + t % 2, 2 + t % 2, 0.7);
  for (int j = 0; j < m.cols(); ++j)
    if (pick(g) == 0) m.ctype[size_t(j)] = 'C';
  for (auto &r : m.rows)
    if (pick(g) == 0) r.rhs += 0.5;
  return m;
}

class RowPass : public PassFixture {
 protected:
  int strengthen() { return mippreso_strengthen_bounds(env, lp, nullptr); }
  double coef(int32_t i, int32_t j) {
    const PresolveState *ps = lp->presolve;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k)
      if (ps->row_colidx[k] == j) return ps->row_value[k];
    return 0;
  }
};

// x1 + x2 + y <= b with integer x1, x2 in [0, 2] and continuous y in [0, 10].
bruteforce::Mip exact_row(double b) {
  bruteforce::Mip m;
  m.obj = {0, 0, 0};
  m.lb = {0, 0, 0};
  m.ub = {2, 2, 10};
  m.ctype = "IIC";
  m.rows = {{'L', b, 0, {0, 1, 2}, {1, 1, 1}}};
  return m;
}

TEST_F(RowPass, IntegralRowGivesTheContinuousColumnAnExactBound) {
  PresolveState *ps = build(exact_row(7));
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(strengthen(), 0);
  EXPECT_EQ(ps->ub[2], 7.0);
  EXPECT_EQ(ps->bounds_tightened, 1);
  // A fractional right-hand side leaves the exact step out: the ordinary
  // bound is 7.5 up to the widening of the activity.
  ps = build(exact_row(7.5));
  ASSERT_EQ(strengthen(), 0);
  EXPECT_GE(ps->ub[2], 7.5);
  EXPECT_NEAR(ps->ub[2], 7.5, 1e-9);
  // The same with the exact step switched off by the third mask.
  ps = build(exact_row(7));
  ps->mask3 |= uint64_t(1) << 28;
  ASSERT_EQ(strengthen(), 0);
  EXPECT_NEAR(ps->ub[2], 7.0, 1e-9);
}

TEST_F(RowPass, InfiniteContributionsLimitWhoGetsABound) {
  // Two infinite contributions to the minimum of an 'L' row: skipped.
  bruteforce::Mip m;
  m.obj = {0, 0, 0};
  m.lb = {-INF, -INF, 0};
  m.ub = {3, 3, 4};
  m.ctype = "CCC";
  m.rows = {{'L', 5, 0, {0, 1, 2}, {1, 1, 1}}};
  PresolveState *ps = build(m);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(strengthen(), 0);
  EXPECT_EQ(ps->bounds_tightened, 0);
  // One infinite contribution: only its column gets a bound (x0 <= 5 - 0);
  // the others keep theirs although the row is tight for them too.
  m.lb = {-INF, 0, 0};
  m.ub = {INF, 3, 4};
  ps = build(m);
  ASSERT_EQ(strengthen(), 0);
  EXPECT_NEAR(ps->ub[0], 5.0, 1e-9);
  EXPECT_EQ(ps->ub[1], 3.0);
  EXPECT_EQ(ps->ub[2], 4.0);
  EXPECT_EQ(ps->lb[0], -INF);
  // No slack and no infinite contribution: nothing proposed.
  m.lb = {0, 0, 0};
  m.ub = {5, 5, 5};
  m.rows = {{'L', 0, 0, {0, 1, 2}, {1, 1, 1}}};
  ps = build(m);
  ASSERT_EQ(strengthen(), 0);
  EXPECT_EQ(ps->ub[0], 5.0);
}

TEST_F(RowPass, SweepsStopAfterTen) {
  // x - 0.9 y <= 1 and y - 0.9 x <= 1 from 100 shrink both bounds a little
  // in every sweep (towards 10): two changes per sweep, ten sweeps.
  bruteforce::Mip m;
  m.obj = {0, 0};
  m.lb = {0, 0};
  m.ub = {100, 100};
  m.ctype = "CC";
  m.rows = {{'L', 1, 0, {0, 1}, {1, -0.9}}, {'L', 1, 0, {0, 1}, {-0.9, 1}}};
  PresolveState *ps = build(m);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(strengthen(), 0);
  EXPECT_EQ(ps->bounds_tightened, 20);
  EXPECT_GT(ps->ub[0], 12.0);
}

TEST_F(RowPass, GreaterRowsAndNegativeCoefficientsRaiseLowerBounds) {
  // 2 x0 - x1 >= 3, x0 in [0, 5] integer, x1 in [0, 4] integer: x0 >= 1.5
  // rounded up to 2; x1 <= 2 * 5 - 3 = 7 does not tighten.
  bruteforce::Mip m;
  m.obj = {0, 0};
  m.lb = {0, 0};
  m.ub = {5, 4};
  m.ctype = "II";
  m.rows = {{'G', 3, 0, {0, 1}, {2, -1}}};
  PresolveState *ps = build(m);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(strengthen(), 0);
  EXPECT_EQ(ps->lb[0], 2.0);
  EXPECT_EQ(ps->ub[1], 4.0);
  // Side 1 sees the upper bound side 0 just set: 2 x0 = 3 gives x0 <= 1,
  // then x0 >= 1 - 7 / 2 proposes nothing (the pass itself does not find
  // the row infeasible).
  m.rows = {{'E', 3, 0, {0}, {2}}};
  ps = build(m);
  EXPECT_EQ(strengthen(), 0);
  EXPECT_EQ(ps->lb[0], 0.0);
  EXPECT_EQ(ps->ub[0], 1.0);
}

TEST_F(RowPass, ChangeTrackingLimitsTheRowsVisited) {
  // Rows 0 and 2 would each tighten a bound; only row 2 is listed as
  // changed, so only it is visited by either pass.
  bruteforce::Mip m;
  m.obj = {0, 0, 0, 0};
  m.lb = {0, 0, 0, 0};
  m.ub = {5, 5, 1, 1};
  m.ctype = "IIBB";
  m.rows = {{'L', 3, 0, {0, 1}, {1, 1}},
            {'G', 0, 0, {0, 1, 2, 3}, {1, 1, 1, 1}},
            {'L', 2, 0, {0, 2}, {1, 1}},
            {'L', 6, 0, {2, 3}, {3, 5}}};
  PresolveState *ps = build(m);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(presolve_start_tracking(env, ps), 0);
  PresolveChangeLists &c = ps->changes;
  c.rows1_list[0] = 2;
  c.rows1_pass_len = 1;
  ASSERT_EQ(strengthen(), 0);
  EXPECT_EQ(ps->ub[0], 2.0);  // from row 2
  EXPECT_EQ(ps->ub[1], 5.0);  // row 0 not visited
  mippreso_reduce_coefficients(ps, clk());
  EXPECT_EQ(coef(3, 2), 3.0);  // row 3 not visited
  c.rows1_list[0] = 3;
  mippreso_reduce_coefficients(ps, clk());
  EXPECT_EQ(coef(3, 2), 2.0);
  presolve_stop_tracking(env, ps);
}

TEST_F(RowPass, ColumnCheckFixesMetBoundsByType) {
  bruteforce::Mip m;
  m.obj = {0, 0};
  m.lb = {0, 0};
  m.ub = {3, 3};
  m.ctype = "CI";
  m.rows = {{'L', 4, 0, {0, 1}, {1, 1}}};
  struct Case {
    char type;
    double l, u;
    int status;
    bool fixed;
  };
  const Case cases[] = {
      {'C', 1, 1 + 1e-12, 0, false},  // continuous: the gap must be below 1e-13
      {'I', 1, 1 + 1e-12, 0, true},   // integer: the coefficient times the gap is small
      {'C', 1, 1 + 5e-14, 0, true},
      {'C', 2, 1, 1117, false},       // empty domain
  };
  for (const Case &c : cases) {
    PresolveState *ps = build(m);
    ASSERT_NE(ps, nullptr);
    ps->ctype[0] = c.type;
    ps->lb[0] = c.l;
    ps->ub[0] = c.u;
    EXPECT_EQ(mippreso_check_column_bounds(env, ps), c.status) << c.type << c.u;
    EXPECT_EQ(ps->col_count0[0] < 0, c.fixed) << c.type << c.u;
  }
}

TEST_F(RowPass, BoundInfeasibilityMessageNamesTheColumn) {
  bruteforce::Mip m = exact_row(7);
  PresolveState *ps = build(m);
  ASSERT_NE(ps, nullptr);
  collect();
  ps->lb[1] = 3;
  EXPECT_EQ(mippreso_check_column_bounds(env, ps), 1117);
  EXPECT_NE(collected.find("Bound infeasibility column 'x2'."), std::string::npos) << collected;
}

TEST_F(RowPass, StrengtheningKeepsTheOptimumOfRandomProblems) {
  std::mt19937 g(11);
  for (int t = 0; t < 150; ++t) {
    const bruteforce::Mip m = random_mip(g, 4, 3);
    PresolveState *ps = build(m);
    ASSERT_NE(ps, nullptr);
    const int s = strengthen();
    check_against_enumeration(s, "problem " + std::to_string(t));
    if (HasFatalFailure()) return;
  }
}

TEST_F(RowPass, StrengtheningKeepsEveryFeasiblePointOfMixedProblems) {
  std::mt19937 g(77);
  for (int t = 0; t < 400; ++t) {
    const bruteforce::Mip m = mixed_mip(g, t);
    PresolveState *ps = build(m);
    ASSERT_NE(ps, nullptr);
    const int s = strengthen();
    quarter_grid(m, [&](const std::vector<double> &x) {
      if (!rows_hold(m, x)) return;
      ASSERT_EQ(s, 0) << t;
      for (int32_t j = 0; j < m.cols(); ++j) {
        if (ps->col_count0[j] < 0) {
          ASSERT_NEAR(x[size_t(j)], fixed_value(ps, j), 1e-7) << t << " column " << j;
        } else {
          ASSERT_GE(x[size_t(j)], ps->lb[j] - 1e-9) << t << " column " << j;
          ASSERT_LE(x[size_t(j)], ps->ub[j] + 1e-9) << t << " column " << j;
        }
      }
    });
    if (HasFatalFailure()) return;
  }
}

// ---- Coefficient reduction ----------------------------------------------------

TEST_F(RowPass, CoefficientReductionExamples) {
  // 3x + 5y <= 6 over binaries becomes 2x + 2y <= 2 on the exact path.
  bruteforce::Mip m;
  m.obj = {0, 0};
  m.lb = {0, 0};
  m.ub = {1, 1};
  m.ctype = "BB";
  m.rows = {{'L', 6, 0, {0, 1}, {3, 5}}};
  PresolveState *ps = build(m);
  ASSERT_NE(ps, nullptr);
  mippreso_reduce_coefficients(ps, clk());
  EXPECT_EQ(coef(0, 0), 2.0);
  EXPECT_EQ(coef(0, 1), 2.0);
  EXPECT_EQ(ps->rhs[0], 2.0);
  EXPECT_EQ(ps->coefs_modified, 4);
  expect_copies_agree(ps);
  // Coefficients 1 and 0.005: only the multiplier 200 scales the row to
  // integers; x1 + 0.005 y <= 1 with y in [0, 100] becomes 0.5 x1 + 0.005 y <= 0.5.
  m.ub = {1, 100};
  m.ctype = "BI";
  m.rows = {{'L', 1, 0, {0, 1}, {1, 0.005}}};
  ps = build(m);
  mippreso_reduce_coefficients(ps, clk());
  EXPECT_EQ(coef(0, 0), 0.5);
  EXPECT_EQ(coef(0, 1), 0.005);
  EXPECT_EQ(ps->rhs[0], 0.5);
  // A fractional slack (4x + y <= 2.5, slack 2.5): left alone with the
  // setting 1, reduced to 2.5 with 2.
  m.ub = {1, 1};
  m.ctype = "BB";
  m.rows = {{'L', 2.5, 0, {0, 1}, {4, 1}}};
  ps = build(m);
  ps->coeff_reduce = 1;
  mippreso_reduce_coefficients(ps, clk());
  EXPECT_EQ(coef(0, 0), 4.0);
  ps = build(m);
  ps->coeff_reduce = 2;
  mippreso_reduce_coefficients(ps, clk());
  EXPECT_EQ(coef(0, 0), 2.5);
  EXPECT_EQ(ps->rhs[0], 1.0);
}

TEST_F(RowPass, CoefficientReductionLeavesContinuousEqualityAndOpenRows) {
  // 3x + 5y + z <= 6 with continuous z in [0, 1]: the double path reduces
  // y (slack 3) and leaves z.
  bruteforce::Mip m;
  m.obj = {0, 0, 0, 0};
  m.lb = {0, 0, 0, -INF};
  m.ub = {1, 1, 1, 1};
  m.ctype = "BBCC";
  // Rows 1 ('E') and 2 (minimum of a 'G' row open through x3) stay.
  m.rows = {{'L', 6, 0, {0, 1, 2}, {3, 5, 1}},
            {'E', 1, 0, {0, 1}, {3, 5}},
            {'G', -4, 0, {0, 3}, {-6, 1}}};
  PresolveState *ps = build(m);
  ASSERT_NE(ps, nullptr);
  mippreso_reduce_coefficients(ps, clk());
  EXPECT_EQ(coef(0, 0), 3.0);
  EXPECT_NEAR(coef(0, 1), 3.0, 1e-9);
  EXPECT_GE(coef(0, 1), 3.0);
  EXPECT_EQ(coef(0, 2), 1.0);
  EXPECT_NEAR(ps->rhs[0], 4.0, 1e-9);
  EXPECT_EQ(coef(1, 0), 3.0);
  EXPECT_EQ(coef(1, 1), 5.0);
  EXPECT_EQ(coef(2, 0), -6.0);
  expect_copies_agree(ps);
}

TEST_F(RowPass, LongColumnIsRebuiltAfterThePass) {
  // Column 0 lies in 150 rows; row 0 reduces its coefficient.
  bruteforce::Mip m;
  m.obj = {0, 0};
  m.lb = {0, 0};
  m.ub = {1, 1};
  m.ctype = "BB";
  m.rows.push_back({'L', 6, 0, {0, 1}, {3, 5}});
  for (int i = 1; i < 150; ++i) m.rows.push_back({'L', 10, 0, {0, 1}, {1, 1}});
  PresolveState *ps = build(m);
  ASSERT_NE(ps, nullptr);
  mippreso_reduce_coefficients(ps, clk());
  EXPECT_EQ(coef(0, 0), 2.0);
  expect_copies_agree(ps);
}

TEST_F(RowPass, CoefficientReductionKeepsEveryPointOfMixedProblems) {
  std::mt19937 g(78);
  for (int t = 0; t < 400; ++t) {
    bruteforce::Mip m = mixed_mip(g, t);
    for (auto &r : m.rows)
      if (r.sense == 'E' || r.sense == 'R') r.sense = 'G';
    PresolveState *ps = build(m);
    ASSERT_NE(ps, nullptr);
    if (t % 3 == 0) ps->coeff_reduce = 1;
    mippreso_reduce_coefficients(ps, clk());
    std::vector<int> cols;
    const bruteforce::Mip r = reduced(ps, m.objsen, &cols);
    ASSERT_EQ(cols.size(), size_t(m.cols()));
    quarter_grid(m, [&](const std::vector<double> &x) {
      ASSERT_EQ(rows_hold(m, x), rows_hold(r, x)) << t;
    });
    if (HasFatalFailure()) return;
  }
}

TEST_F(RowPass, CoefficientReductionKeepsEveryIntegerPoint) {
  std::mt19937 g(5);
  for (int t = 0; t < 150; ++t) {
    bruteforce::Mip m = random_mip(g, 4, 3);
    for (auto &r : m.rows)
      if (r.sense == 'E' || r.sense == 'R') r.sense = 'L';
    PresolveState *ps = build(m);
    ASSERT_NE(ps, nullptr);
    mippreso_reduce_coefficients(ps, clk());
    expect_copies_agree(ps);
    std::vector<int> cols;
    const bruteforce::Mip r = reduced(ps, m.objsen, &cols);
    ASSERT_EQ(cols.size(), size_t(m.cols()));
    // Every point of the box is feasible for both or for neither.
    std::vector<double> x(m.lb);
    for (;;) {
      ASSERT_EQ(bruteforce::feasible(m, x), bruteforce::feasible(r, x)) << "problem " << t;
      int j = 0;
      for (; j < m.cols(); ++j) {
        if (x[size_t(j)] + 1 <= m.ub[size_t(j)]) {
          x[size_t(j)] += 1;
          break;
        }
        x[size_t(j)] = m.lb[size_t(j)];
      }
      if (j == m.cols()) break;
    }
  }
}

}  // namespace
