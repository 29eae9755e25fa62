// Central corrections of a barrier direction (the box around the mean
// trial product and the correcting terms) and the centrality repair of the
// iterate (raises capped by the residual allowances, residuals kept
// current), on hand-built models; the chunked forms agree with the serial
// ones.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "barvecfix.h"
#include "zelvo/barrier/barcentr.h"

namespace {

using zelvo_test::BarVecModel;
constexpr double kInf = 1e20;

// Two columns in [0, inf) and an 'L' row: pairs are both lower bounds and
// the row slack (entry 2).
struct CorrectCase {
  const char *what;
  std::vector<double> x, z, dx, corr;
  double alpha_p, alpha_d, mu_t;
  int64_t count;
  std::vector<double> corr_after, rhs_after;
};

TEST(BarCentralCorrection, BoxAroundTheMeanTrialProduct) {
  const CorrectCase cases[] = {
      // ap = min(1, 1.2*0.5 + 0.1) = 0.7: trial products 1, 2 and 100,
      // box [10.3/3, 103]; the distances without the step divide v.
      {"products 1, 2, 100", {0.3, 0.3, 10}, {1, 2, 10}, {1, 1, 0}, {0, 0, 0}, 0.5, 0.2, 0.3, 2,
       {7.3 / 0.9, 4.3 / 0.9, 0}, {-7.3 / 0.9, -4.3 / 0.9, 0}},
      // A negative mean is replaced by mu_t/k = 1: box [0.1, 10].
      {"negative mean", {1, 1, 1}, {-3, -3, -3}, {0, 0, 0}, {0, 0, 0}, 1, 1, 3, 3, {3.1, 3.1, 3.1},
       {-3.1, -3.1, -3.1}},
      // Mean 10, box [1, 100]: 500 gives v = max(-100, -400) = -100, which
      // the floor -(mu_t/d + q + corr) = -1 overrides.
      {"above the box, floored", {1, 1, 1}, {500, -470, 0}, {0, 0, 0}, {-500, 0, 0}, 1, 1, 1, 3,
       {-501, 471, 1}, {1, -471, -1}},
      {"all inside", {1, 1, 1}, {2, 2, 2}, {0, 0, 0}, {0, 0, 0}, 1, 1, 1, 0, {0, 0, 0}, {0, 0, 0}},
  };
  for (const CorrectCase &c : cases) {
    SCOPED_TRACE(c.what);
    BarVecModel f({0, 0}, {kInf, kInf}, {'L'}, {{{0, 1.0}}, {{0, 1.0}}});
    f.x = c.x;
    f.z = c.z;
    f.v(kVecDx) = c.dx;
    f.v(kVecCorrZ) = c.corr;
    f.v(kVecTheta).assign(3, 1.0);
    int64_t count = -1;
    barcentr_correct(nullptr, &f.model, &count, c.mu_t, c.alpha_p, c.alpha_d);
    EXPECT_EQ(count, c.count);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(f.v(kVecCorrZ)[k], c.corr_after[k], 1e-12) << k;
      EXPECT_NEAR(f.v(kVecRhsX)[k], c.rhs_after[k], 1e-12) << k;
    }
  }
}

TEST(BarCentralCorrection, UpperPairAndNoPairs) {
  {
    // Column in [0, 4]: the upper trial product (w + ap (ru - dx)) s at
    // ap = 0.7 is 1.35, below 0.1 of the mean (30 + 1.35)/2; it corrects s's
    // term, and theta = 2 carries it into rhs_x with the opposite sign.
    BarVecModel f({0}, {4}, {'E'}, {{{0, 1.0}}});
    f.x[0] = 1;
    f.z[0] = 30;
    f.t[0] = 1;
    f.s[0] = 1;
    f.col(kColRu)[0] = 0.5;
    f.v(kVecTheta)[0] = 2;
    int64_t count = -1;
    barcentr_correct(nullptr, &f.model, &count, 1.0, 0.5, 1.0);
    EXPECT_EQ(count, 1);
    const double v = 0.1 * 31.35 / 2 - 1.35;
    EXPECT_NEAR(f.col(kColCorrS)[0], v, 1e-12);
    EXPECT_NEAR(f.v(kVecRhsX)[0], 2 * v, 1e-12);
    EXPECT_EQ(f.v(kVecCorrZ)[0], 0.0);
  }
  {
    // Free columns and an 'E' row: no pair, an empty box, nothing changes.
    BarVecModel f({-kInf, -kInf}, {kInf, kInf}, {'E'}, {{{0, 1.0}}, {{0, 2.0}}});
    f.x = {1, 2, 0};
    f.z = {3, -4, 0};
    f.v(kVecRhsX).assign(3, 7.0);
    int64_t count = -1;
    barcentr_correct(nullptr, &f.model, &count, 1.0, 1.0, 1.0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(f.v(kVecRhsX), std::vector<double>(3, 7.0));
    EXPECT_EQ(f.v(kVecCorrZ), std::vector<double>(3, 0.0));
  }
}

TEST(BarRecentre, NoPairsLeavesTheIterate) {
  BarVecModel f({0}, {kInf}, {'L'}, {{{0, 1.0}}});
  f.x = {1e-4, 1e-4};
  f.z = {0.5, 0.5};
  f.v(kVecRd) = {5e5, 5e5};
  f.bp.pairs = 0;
  barcentr_recentre(nullptr, &f.model);
  EXPECT_EQ(f.x, (std::vector<double>{1e-4, 1e-4}));
  EXPECT_EQ(f.z, (std::vector<double>{0.5, 0.5}));
  EXPECT_EQ(f.v(kVecRd), (std::vector<double>{5e5, 5e5}));
}

TEST(BarRecentre, DualRaiseCappedByTheDualAllowance) {
  // mu = (1e-4 * 0.5 + 19.99995)/2 = 10; column 0 wants z = 1e5. With
  // rd_0 < 0 the raise is capped by the allowance 0.01, not more than half
  // of z: nothing moves. With rd_0 = 5e5 the whole raise 99999.5 fits.
  struct Case {
    double rd0, z0, rd0_after;
  } cases[] = {{-0.02, 0.5, -0.02}, {5e5, 1e5, 5e5 - 99999.5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rd0);
    BarVecModel f({0, 0}, {kInf, kInf}, {'E'}, {{{0, 1.0}}, {{0, 1.0}}});
    f.bp.pairs = 2;
    f.x = {1e-4, 1, 0};
    f.z = {0.5, 19.99995, 0};
    f.v(kVecRd) = {c.rd0, 0, 0};
    barcentr_recentre(nullptr, &f.model);
    EXPECT_NEAR(f.z[0], c.z0, 1e-9 * c.z0);
    EXPECT_NEAR(f.v(kVecRd)[0], c.rd0_after, 1e-9 * std::fabs(c.rd0_after));
    EXPECT_EQ(f.x[0], 1e-4);
    EXPECT_EQ(f.z[1], 19.99995);
  }
}

TEST(BarRecentre, RowSlackRaiseMovesTheRowResidualBySense) {
  // Rows 'G' and 'L' with slacks 0.001 against duals 1 and mu = 1: phase 2
  // raises both slacks by 0.999 (within 2/3 + rp_i); the 'G' residual rises,
  // the 'L' one falls.
  BarVecModel f({0}, {kInf}, {'G', 'L'}, {{{0, 1.0}, {1, 1.0}}});
  f.bp.pairs = 3;
  f.x = {1, 0.001, 0.001};
  f.z = {2.998, 1, 1};
  f.rp() = {1, 1};
  barcentr_recentre(nullptr, &f.model);
  EXPECT_NEAR(f.x[1], 1.0, 1e-12);
  EXPECT_NEAR(f.x[2], 1.0, 1e-12);
  EXPECT_NEAR(f.rp()[0], 1.999, 1e-12);
  EXPECT_NEAR(f.rp()[1], 0.001, 1e-12);
  EXPECT_EQ(f.x[0], 1.0);
  EXPECT_EQ(f.z, (std::vector<double>{2.998, 1, 1}));
}

TEST(BarRecentre, ColumnRaiseCappedByEachRowResidual) {
  // Column 0 (entries 2 and -4 in two 'E' rows) at distance 0.01 against
  // z = 1, mu = 2, a3 = 1: rows whose a_ij rp_i <= 0 cap it by a3/|a_ij|,
  // the others by |rp_i|/|a_ij| + a3; the row residuals follow the raise.
  struct Case {
    std::vector<double> rp, rp_after;
    double x0;
  } cases[] = {{{-1, 1}, {-1.5, 2}, 0.26}, {{1, -1}, {-1.5, 4}, 1.26}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.x0);
    BarVecModel f({0, 0}, {kInf, kInf}, {'E', 'E'}, {{{0, 2.0}, {1, -4.0}}, {{0, 1.0}}});
    f.bp.pairs = 2;
    f.x = {0.01, 1, 0, 0};
    f.z = {1, 3.99, 0, 0};
    f.rp() = c.rp;
    barcentr_recentre(nullptr, &f.model);
    EXPECT_NEAR(f.x[0], c.x0, 1e-12);
    EXPECT_NEAR(f.rp()[0], c.rp_after[0], 1e-12);
    EXPECT_NEAR(f.rp()[1], c.rp_after[1], 1e-12);
    EXPECT_EQ(f.z[0], 1.0);
    EXPECT_EQ(f.x[1], 1.0);
  }
}

TEST(BarRecentre, UpperPairsRaiseTheDualThenTheSlack) {
  // Column in [0, 4] with w = 0.001, s = 1, ru = 0.5 and mu = 1. With
  // rd = 0 the dual raise is capped at 1e-7 and phase 4 raises w by
  // a4 + ru = 0.25 + 0.5; with rd = -4 phase 1 raises s by a1 - rd = 6
  // (rd rises with it), and phase 4 then wants only 1/7 - 0.001.
  struct Case {
    double rd0, s_after, rd_after, w_after, ru_after;
  } cases[] = {{0, 1, 0, 0.751, -0.25}, {-4, 7, 2, 1.0 / 7, 0.5 - (1.0 / 7 - 0.001)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rd0);
    BarVecModel f({0}, {4}, {'E'}, {{{0, 1.0}}});
    f.bp.pairs = 2;
    f.x = {1, 0};
    f.z = {1.999, 0};
    f.t = {0.001};
    f.s = {1};
    f.col(kColRu) = {0.5};
    f.v(kVecRd) = {c.rd0, 0};
    barcentr_recentre(nullptr, &f.model);
    EXPECT_NEAR(f.s[0], c.s_after, 1e-12);
    EXPECT_NEAR(f.v(kVecRd)[0], c.rd_after, 1e-12);
    EXPECT_NEAR(f.t[0], c.w_after, 1e-12);
    EXPECT_NEAR(f.col(kColRu)[0], c.ru_after, 1e-12);
    EXPECT_EQ(f.x[0], 1.0);
    EXPECT_EQ(f.z[0], 1.999);
  }
}

// A model with every kind of pair; the same data
// for each call of make().
struct Scatter {
  uint64_t state = 12345;
  double next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return double((state >> 11) & 0xFFFFF) / double(0x100000);
  }
};

void fill_scatter(BarVecModel &f, int32_t n, int32_t m) {
  Scatter g;
  for (int32_t k = 0; k < n + m; ++k) {
    f.x[k] = (0.001 + g.next()) * (k % 11 == 0 ? 1e-3 : 1.0);
    f.z[k] = 0.001 + g.next() * (k % 7 == 0 ? 1e-3 : 1.0);
    f.v(kVecDx)[k] = g.next() - 0.5;
    f.v(kVecDz)[k] = g.next() - 0.5;
    f.v(kVecTheta)[k] = 0.5 + g.next();
    f.v(kVecRd)[k] = g.next() - 0.5;
  }
  for (int32_t j = 0; j < n; ++j) {
    if (f.lb[j] > -kInf) f.x[j] += f.lb[j];
    f.t[j] = 0.001 + g.next() * (j % 5 == 0 ? 1e-3 : 1.0);
    f.s[j] = 0.001 + g.next();
    f.col(kColRu)[j] = g.next() - 0.5;
    f.col(kColDs)[j] = g.next() - 0.5;
  }
  for (int32_t i = 0; i < m; ++i) f.rp()[i] = g.next() - 0.5;
  f.bp.pairs = 0;
  for (int32_t j = 0; j < n; ++j) f.bp.pairs += (f.lb[j] > -kInf) + (f.ub[j] < kInf);
  for (int32_t i = 0; i < m; ++i) f.bp.pairs += f.sense[i] != 'E';
}

TEST(BarCentrality, ChunkedPassesAgreeWithTheSerialOnes) {
  const int32_t n = 400, m = 400;
  std::vector<double> lb(n), ub(n);
  std::vector<std::vector<std::pair<int32_t, double>>> cols(n);
  for (int32_t j = 0; j < n; ++j) {
    lb[j] = j % 4 == 3 ? -kInf : double(j % 3);
    ub[j] = j % 4 == 1 ? 5.0 : kInf;
    cols[j] = {{j % m, 1.0 + j % 3}, {(7 * j + 1) % m, -0.5}};
  }
  std::vector<char> sense(m);
  for (int32_t i = 0; i < m; ++i) sense[i] = "LGE"[i % 3];
  BarVecModel a(lb, ub, sense, cols), b(lb, ub, sense, cols);
  fill_scatter(a, n, m);
  fill_scatter(b, n, m);
  b.bp.threads = 4;  // n, m >= 100 * 4: every pass but the columns in four chunks
  int64_t ca = 0, cb = 0;
  barcentr_correct(nullptr, &a.model, &ca, 0.05, 0.6, 0.4);
  barcentr_correct(nullptr, &b.model, &cb, 0.05, 0.6, 0.4);
  EXPECT_GT(ca, 0);
  EXPECT_EQ(ca, cb);
  auto near = [](const std::vector<double> &u, const std::vector<double> &v) {
    ASSERT_EQ(u.size(), v.size());
    for (size_t k = 0; k < u.size(); ++k) EXPECT_NEAR(u[k], v[k], 1e-10 * (1 + std::fabs(u[k]))) << k;
  };
  near(a.v(kVecCorrZ), b.v(kVecCorrZ));
  near(a.col(kColCorrS), b.col(kColCorrS));
  near(a.v(kVecRhsX), b.v(kVecRhsX));
  const std::vector<double> x0 = a.x, z0 = a.z, t0 = a.t, s0 = a.s;
  barcentr_recentre(nullptr, &a.model);
  barcentr_recentre(nullptr, &b.model);
  EXPECT_NE(a.z, z0);
  EXPECT_NE(a.x, x0);
  EXPECT_NE(a.s, s0);
  EXPECT_NE(a.t, t0);
  near(a.x, b.x);
  near(a.z, b.z);
  near(a.t, b.t);
  near(a.s, b.s);
  near(a.v(kVecRd), b.v(kVecRd));
  near(a.rp(), b.rp());
  near(a.col(kColRu), b.col(kColRu));
}

}  // namespace
