// Dual reductions through singleton columns on a presolve state.
#include <gtest/gtest.h>

#include <random>

#include "mippass_fixture.h"

using namespace mippass;

namespace {

class ColPass : public PassFixture {};

// Row r0 "x + y + s <= 10" with a singleton s in [0, su] of cost c; x and y
// also lie in r1 so only s is a singleton.
bruteforce::Mip dominated_row(double yu, double su, double c) {
  bruteforce::Mip m;
  m.obj = {0, 0, c};
  m.lb = {0, 0, 0};
  m.ub = {2, yu, su};
  m.ctype = "IIC";
  m.rows = {{'L', 10, 0, {0, 1, 2}, {1, 1, 1}}, {'G', 0, 0, {0, 1}, {1, 1}}};
  return m;
}

TEST_F(ColPass, DominatedSingletonExamples) {
  struct Case {
    const char *what;
    double yu, su, cost;
    bool fixed;
  };
  const Case cases[] = {
      {"room for s: fixed at 4", 3, 4, -1, true},
      {"the others reach 8: kept", 6, 4, -1, false},
      {"no gain from raising s: kept", 3, 4, 1, false},
  };
  for (const Case &c : cases) {
    PresolveState *ps = build(dominated_row(c.yu, c.su, c.cost));
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(mippreso_fix_dominated_singletons(env, lp), 0) << c.what;
    EXPECT_EQ(ps->col_count0[2] < 0, c.fixed) << c.what;
    if (c.fixed) {
      EXPECT_EQ(fixed_value(ps, 2), 4.0) << c.what;
    }
  }
}

TEST_F(ColPass, DominatedSingletonsNeededByTheRowAreRaised) {
  // x + s >= 5 with x <= 3 needs s = 2 whatever s costs.
  bruteforce::Mip m;
  m.obj = {0, 1};
  m.lb = {0, 0};
  m.ub = {3, 2};
  m.ctype = "IC";
  m.rows = {{'G', 5, 0, {0, 1}, {1, 1}}, {'L', 9, 0, {0}, {2}}};
  PresolveState *ps = build(m);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(mippreso_fix_dominated_singletons(env, lp), 0);
  EXPECT_LT(ps->col_count0[1], 0);
  EXPECT_EQ(fixed_value(ps, 1), 2.0);
}

TEST_F(ColPass, DominatedSingletonsLeftAlone) {
  // Two integer singletons with coefficients 1 and 2 share no coefficient.
  bruteforce::Mip m;
  m.obj = {0, -1, -1};
  m.lb = {0, 0, 0};
  m.ub = {1, 1, 1};
  m.ctype = "BII";
  m.rows = {{'L', 10, 0, {0, 1, 2}, {1, 1, 2}}, {'L', 1, 0, {0}, {1}}};
  PresolveState *ps = build(m);
  ASSERT_NE(ps, nullptr);
  ps->ctype[0] = 'I';  // not all binary
  ASSERT_EQ(mippreso_fix_dominated_singletons(env, lp), 0);
  EXPECT_EQ(ps->cols_removed, 0);
  // A tiny coefficient abandons the row.
  bruteforce::Mip t = dominated_row(3, 4, -1);
  t.rows[0].cols.push_back(3);
  t.rows[0].vals.push_back(1e-11);
  t.rows[1].cols.push_back(3);
  t.rows[1].vals.push_back(1);
  t.obj.push_back(0);
  t.lb.push_back(0);
  t.ub.push_back(1);
  t.ctype.push_back('I');
  ps = build(t);
  ASSERT_EQ(mippreso_fix_dominated_singletons(env, lp), 0);
  EXPECT_EQ(ps->col_count0[2], 1);
  // A problem of 99.5% binaries is not examined.
  bruteforce::Mip b = dominated_row(1, 4, -1);
  b.ctype = "IBC";
  for (int j = 0; j < 198; ++j) {
    b.obj.push_back(0);
    b.lb.push_back(0);
    b.ub.push_back(1);
    b.ctype.push_back('B');
  }
  ps = build(b);
  ASSERT_EQ(mippreso_fix_dominated_singletons(env, lp), 0);
  EXPECT_EQ(ps->col_count0[2], 1);
}

TEST_F(ColPass, DominatedSingletonsKeepTheOptimumOfRandomProblems) {
  std::mt19937 g(21);
  for (int t = 0; t < 600; ++t) {
    const bruteforce::Mip m = random_mip(g, 5, 3, 0.45);
    PresolveState *ps = build(m);
    ASSERT_NE(ps, nullptr);
    const int s = mippreso_fix_dominated_singletons(env, lp);
    check_against_enumeration(s, "problem " + std::to_string(t));
    if (HasFatalFailure()) return;
  }
}

// ---- Dual bounds from singleton columns ---------------------------------------

// x (integer, also in r1) + s = 4 in r0, with s in [0, su] at coefficient
// sa; r1 holds x and four more singletons so that five exist.
bruteforce::Mip retype_rows(double su, double sa) {
  bruteforce::Mip m;
  m.obj = {0, 1, 0, 0, 0, 0};
  m.lb = {0, 0, 0, 0, 0, 0};
  m.ub = {4, su, 1, 1, 1, 1};
  m.ctype = "ICIIII";
  m.rows = {{'E', 4, 0, {0, 1}, {1, sa}}, {'L', 8, 0, {0, 2, 3, 4, 5}, {1, 2, 2, 2, 2}}};
  return m;
}

TEST_F(ColPass, DualBoundsNeedFiveSingletons) {
  bruteforce::Mip m = retype_rows(10, 1);
  m.rows[1] = {'L', 8, 0, {0, 2, 3}, {1, 2, 2}};
  m.rows.push_back({'L', 3, 0, {4, 5, 2}, {1, 1, 1}});
  PresolveState *ps = build(m);
  ASSERT_NE(ps, nullptr);
  int32_t counter = 7;
  ASSERT_EQ(mippreso_dual_bounds_from_singletons(env, ps, &counter), 0);
  EXPECT_EQ(counter, -1);
  EXPECT_EQ(ps->ctype[1], 'C');
}

TEST_F(ColPass, ContinuousSingletonsOfIntegralRowsAreRetyped) {
  struct Case {
    double su, sa;
    char type;
  };
  const Case cases[] = {{10, 1, 'I'}, {1, 1, 'B'}, {10, 2, 'C'}};
  for (const Case &c : cases) {
    PresolveState *ps = build(retype_rows(c.su, c.sa));
    ASSERT_NE(ps, nullptr);
    int32_t counter = -5;
    ASSERT_EQ(mippreso_dual_bounds_from_singletons(env, ps, &counter), 0);
    EXPECT_GE(counter, 0);
    EXPECT_EQ(ps->ctype[1], c.type) << c.su << " " << c.sa;
  }
}

TEST_F(ColPass, ColumnThatNeverPaysIsHeldAtItsLowerBound) {
  // x costs 1 and lies in two 'L' rows whose singletons cost nothing: the
  // rows' duals are 0, so raising x never pays.
  bruteforce::Mip m;
  m.obj = {1, 0, 0, 0, 0, 0};
  m.lb = {0, 0, 0, 0, 0, 0};
  m.ub = {5, 10, 10, 10, 10, 10};
  m.ctype = "ICCCCC";
  m.rows = {{'L', 10, 0, {0, 1, 2, 3}, {1, 1, 1, 1}}, {'L', 10, 0, {0, 4, 5}, {1, 1, 1}}};
  PresolveState *ps = build(m);
  ASSERT_NE(ps, nullptr);
  int32_t counter = 0;
  ASSERT_EQ(mippreso_dual_bounds_from_singletons(env, ps, &counter), 0);
  EXPECT_EQ(ps->ub[0], 0.0);
  EXPECT_GE(counter, 1);
}

TEST_F(ColPass, IntegerBoundAtTheEndOfAFeasibleStretch) {
  // Row r1 holds x0 to 3 x0 in [5, 6] (x0 = 2 the only integer); moving x0
  // up, the walk meets the stretch's end exactly at ceil(W) = 2, which must
  // stay allowed.
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {-2, -4, -1, 3, 3, -1, 2};
  m.lb = {0, 0, 0, 1, 0, 1, -1};
  m.ub = {3, 3, 3, 1, 3, 2, 2};
  m.ctype = "IIIIIII";
  m.rows = {{'G', 3, 0, {0, 1, 5}, {-2, 3, 2}},
            {'R', 6, 1, {0, 3}, {3, 1}},
            {'L', 5, 0, {1, 2, 4, 5, 6}, {1, 1, -2, 2, 3}}};
  PresolveState *ps = build(m);
  ASSERT_NE(ps, nullptr);
  int32_t counter = 0;
  const int s = mippreso_dual_bounds_from_singletons(env, ps, &counter);
  EXPECT_GE(ps->ub[0], 2.0);
  check_against_enumeration(s, "stretch");
}

TEST_F(ColPass, DualBoundsKeepTheOptimumOfRandomProblems) {
  std::mt19937 g(33);
  int ran = 0;
  for (int t = 0; t < 600; ++t) {
    const bruteforce::Mip m = random_mip(g, 7, 3, 0.3);
    PresolveState *ps = build(m);
    ASSERT_NE(ps, nullptr);
    int32_t counter = 0;
    const int s = mippreso_dual_bounds_from_singletons(env, ps, &counter);
    if (counter >= 0) ++ran;
    check_against_enumeration(s, "problem " + std::to_string(t));
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(ran, 100);
}

}  // namespace
