// Dual reductions through singleton columns on a presolve state.
#include <gtest/gtest.h>

#include <random>

#include "mippass_fixture.h"

using namespace mippass;

namespace {

class ColPass : public PassFixture {};

// Optimum of a problem whose continuous columns are singletons: the
// integer columns are enumerated, and for each of their points every row's
// continuous columns solve a one-row LP, by its dual over the ratios.
// feasible false when no point exists. Minimisation form times objsen.
struct MixedResult {
  bool feasible = false;
  double objective = 0;
};
MixedResult mixed_optimum(const bruteforce::Mip &m) {
  const int n = m.cols();
  std::vector<int> ints, conts;
  for (int j = 0; j < n; ++j) (m.ctype[size_t(j)] == 'C' ? conts : ints).push_back(j);
  std::vector<int> row_of(size_t(n), -1);
  for (size_t i = 0; i < m.rows.size(); ++i)
    for (int c : m.rows[i].cols)
      if (m.ctype[size_t(c)] == 'C') row_of[size_t(c)] = int(i);
  const double sense = m.objsen;
  MixedResult best;
  std::vector<double> x(m.lb);
  for (int j : ints) x[size_t(j)] = std::ceil(m.lb[size_t(j)]);
  for (;;) {
    double value = 0;
    bool ok = true;
    for (int j : ints) value += sense * m.obj[size_t(j)] * x[size_t(j)];
    for (int j : conts)
      if (row_of[size_t(j)] < 0) value += std::fmin(sense * m.obj[size_t(j)] * m.lb[size_t(j)],
                                                     sense * m.obj[size_t(j)] * m.ub[size_t(j)]);
    for (size_t i = 0; i < m.rows.size() && ok; ++i) {
      const bruteforce::Row &r = m.rows[i];
      double rest = 0, lo = 0, hi = 0;
      std::vector<int> ks;
      for (size_t k = 0; k < r.cols.size(); ++k) {
        const int j = r.cols[k];
        const double a = r.vals[k];
        if (m.ctype[size_t(j)] != 'C') {
          rest += a * x[size_t(j)];
          continue;
        }
        ks.push_back(int(k));
        lo += std::fmin(a * m.lb[size_t(j)], a * m.ub[size_t(j)]);
        hi += std::fmax(a * m.lb[size_t(j)], a * m.ub[size_t(j)]);
      }
      const double b = r.rhs - rest, b2 = r.rhs + r.range - rest;
      const char s = r.sense;
      if ((s != 'G' && s != 'R' && lo > b + 1e-9) || (s != 'L' && hi < b - 1e-9) ||
          (s == 'R' && lo > b2 + 1e-9)) {
        ok = false;
        break;
      }
      if (ks.empty()) continue;
      // One-row LP min sum c y, sum a y (sense) b; its dual g(l) =
      // l b + sum min over [lb, ub] of (c - l a) y, at the best ratio.
      const auto g = [&](double lam, double rhs) {
        double v = lam * rhs;
        for (int k : ks) {
          const int j = r.cols[size_t(k)];
          const double d = sense * m.obj[size_t(j)] - lam * r.vals[size_t(k)];
          v += std::fmin(d * m.lb[size_t(j)], d * m.ub[size_t(j)]);
        }
        return v;
      };
      double lp = -1e300;
      std::vector<double> cand = {0};
      for (int k : ks) cand.push_back(sense * m.obj[size_t(r.cols[size_t(k)])] / r.vals[size_t(k)]);
      for (double lam : cand) {
        if (s == 'L' && lam > 0) continue;
        if (s == 'G' && lam < 0) continue;
        if (s == 'R') {
          // rhs <= a y <= rhs + range: the multiplier's sign picks the side.
          lp = std::fmax(lp, g(lam, lam >= 0 ? b : b2));
        } else {
          lp = std::fmax(lp, g(lam, b));
        }
      }
      value += lp;
    }
    if (ok && (!best.feasible || value < best.objective - 1e-12)) {
      best.feasible = true;
      best.objective = value;
    }
    size_t t = 0;
    for (; t < ints.size(); ++t) {
      const int j = ints[t];
      if (x[size_t(j)] + 1 <= m.ub[size_t(j)] + 1e-9) {
        x[size_t(j)] += 1;
        break;
      }
      x[size_t(j)] = std::ceil(m.lb[size_t(j)]);
    }
    if (t == ints.size()) break;
  }
  if (best.feasible) best.objective = sense * best.objective + m.offset;
  return best;
}

// Integer columns of random_mip plus continuous singletons of varied
// coefficients, bounds and costs, each in a random row.
bruteforce::Mip with_continuous_singletons(std::mt19937 &g, int nint, int ncont, int m) {
  bruteforce::Mip p = random_mip(g, nint, m, 0.5);
  const double coefs[] = {1, -1, 2, 0.5, -3}, lows[] = {0, -1, 0.5}, widths[] = {0.5, 1, 2, 3};
  std::uniform_int_distribution<int> c5(0, 4), l3(0, 2), w4(0, 3), cost(-3, 3), row(0, m - 1);
  for (int k = 0; k < ncont; ++k) {
    const int j = p.cols();
    p.obj.push_back(cost(g));
    p.lb.push_back(lows[l3(g)]);
    p.ub.push_back(p.lb.back() + widths[w4(g)]);
    p.ctype.push_back('C');
    bruteforce::Row &r = p.rows[size_t(row(g))];
    r.cols.push_back(j);
    r.vals.push_back(coefs[c5(g)]);
  }
  return p;
}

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

// The pass's outcome on a problem with continuous singletons: the optimum of
// the problem left in the state equals the original one.
void expect_mixed_optimum_kept(const bruteforce::Mip &before_problem, const PresolveState *ps, int status,
                               const std::string &what) {
  const MixedResult before = mixed_optimum(before_problem);
  if (status == 1117) {
    EXPECT_FALSE(before.feasible) << what;
    return;
  }
  ASSERT_EQ(status, 0) << what;
  std::vector<int> cols;
  bruteforce::Mip r = PassFixture::reduced(ps, before_problem.objsen, &cols);
  for (size_t t = 0; t < cols.size(); ++t) {
    const char c = ps->ctype[cols[t]];
    r.ctype[t] = c == 'B' || c == 'I' ? c : 'C';
  }
  const MixedResult after = mixed_optimum(r);
  ASSERT_EQ(after.feasible, before.feasible) << what;
  if (before.feasible) {
    EXPECT_NEAR(after.objective, before.objective, 1e-7) << what;
  }
}

TEST_F(ColPass, DominatedSingletonsKeepTheOptimumWithContinuousSingletons) {
  std::mt19937 g(41);
  for (int t = 0; t < 400; ++t) {
    const bruteforce::Mip m = with_continuous_singletons(g, 3, 3, 2 + t % 2);
    PresolveState *ps = build(m);
    ASSERT_NE(ps, nullptr);
    expect_mixed_optimum_kept(m, ps, mippreso_fix_dominated_singletons(env, lp), "problem " + std::to_string(t));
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

TEST_F(ColPass, DualBoundsKeepTheOptimumWithContinuousSingletons) {
  std::mt19937 g(43);
  for (int t = 0; t < 400; ++t) {
    const bruteforce::Mip m = with_continuous_singletons(g, 3, 5, 2 + t % 2);
    PresolveState *ps = build(m);
    ASSERT_NE(ps, nullptr);
    int32_t counter = 0;
    const int s = mippreso_dual_bounds_from_singletons(env, ps, &counter);
    expect_mixed_optimum_kept(m, ps, s, "problem " + std::to_string(t));
    if (HasFatalFailure()) return;
  }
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
