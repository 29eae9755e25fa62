// Dense kernel: every mode reproduces the permuted block as L U on random,
// rank-deficient and badly scaled blocks, in both arithmetics; the mode
// choice and the tolerance rules.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "zelvo/lu/factor.h"

namespace {

// max |(P A Q)(i, j) - (L U)(i, j)| over the pivoted rows and columns, and
// the rows without a pivot reproduced by their multipliers on the pivoted
// columns (their remaining part must be negligible when the columns are
// dependent).
template <class Real>
double lu_error(const std::vector<double> &orig, int32_t n, const std::vector<Real> &f,
                const std::vector<int32_t> &pr, const std::vector<int32_t> &pc, int32_t rank) {
  double err = 0.0;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < rank; ++j) {
      long double s = 0;
      for (int32_t t = 0; t <= std::min(i, j); ++t) {
        long double l = (t == i) ? 1.0L : (long double)f[size_t(t) * n + i];
        long double u = (long double)f[size_t(j) * n + t];
        if (t > i) l = 0;
        s += l * u;
      }
      double a = orig[size_t(pc[size_t(j)]) * n + pr[size_t(i)]];
      err = std::max(err, std::fabs(double(s) - a));
    }
  return err;
}

template <class Real>
int32_t run(const std::vector<double> &a, int32_t n, int32_t nc, int32_t mode, double u,
            double *err, std::vector<int32_t> *pr_out = nullptr, int32_t refine = 0) {
  std::vector<Real> f(a.begin(), a.end());
  std::vector<int32_t> pr(static_cast<size_t>(n)), pc(static_cast<size_t>(nc));
  DenseFacOptions o;
  o.mode = mode;
  o.markowitz = u;
  o.sing_tol = 1e-11;
  o.refine = refine;
  int32_t rank = densefac_factorize<Real>(f.data(), n, nc, n, pr.data(), pc.data(), &o, nullptr);
  *err = lu_error(a, n, f, pr, pc, rank);
  if (pr_out != nullptr) *pr_out = pr;
  return rank;
}

std::vector<double> random_block(int32_t n, int32_t nc, uint64_t seed, double spread) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> v(-1.0, 1.0);
  std::vector<double> a(size_t(n) * nc);
  for (auto &x : a) x = v(g) * std::pow(10.0, spread * v(g));
  return a;
}

TEST(DenseKernel, EveryModeFactorsRandomBlocks) {
  struct Case {
    int32_t n, nc;
    double spread;
  };
  for (Case c : {Case{1, 1, 0}, Case{5, 5, 0}, Case{40, 40, 2}, Case{120, 120, 1}, Case{30, 20, 0},
                 Case{20, 30, 0}})
    for (int32_t mode : {1, 2, 3})
      for (double u : {0.01, 0.5}) {
        auto a = random_block(c.n, c.nc, uint64_t(c.n * 31 + c.nc), c.spread);
        double e1 = 0, e2 = 0;
        int32_t r1 = run<double>(a, c.n, c.nc, mode, u, &e1);
        int32_t r2 = run<long double>(a, c.n, c.nc, mode, u, &e2);
        double scale = std::pow(10.0, c.spread);
        EXPECT_EQ(r1, std::min(c.n, c.nc)) << c.n << "x" << c.nc << " mode " << mode;
        EXPECT_EQ(r2, r1);
        EXPECT_LT(e1, 1e-9 * scale * c.n) << c.n << "x" << c.nc << " mode " << mode;
        EXPECT_LT(e2, 1e-9 * scale * c.n);
      }
}

TEST(DenseKernel, RankDeficientBlocksLeaveDependentLinesUnpivoted) {
  // 60 x 60 of rank 45: columns 45.. are combinations of the first ones.
  const int32_t n = 60, r = 45;
  auto a = random_block(n, n, 7, 0);
  std::mt19937_64 g(9);
  std::uniform_real_distribution<double> v(-1.0, 1.0);
  for (int32_t j = r; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) a[size_t(j) * n + i] = 0;
    for (int32_t q = 0; q < 3; ++q) {
      int32_t src = int32_t(g() % r);
      double w = v(g);
      for (int32_t i = 0; i < n; ++i) a[size_t(j) * n + i] += w * a[size_t(src) * n + i];
    }
  }
  for (int32_t mode : {2, 3}) {
    double e = 0;
    EXPECT_EQ(run<double>(a, n, n, mode, 0.01, &e), r) << "mode " << mode;
    EXPECT_LT(e, 1e-9);
  }
}

TEST(DenseKernel, TolerancesAndModeChoice) {
  double e = 0;
  // A 1 x 1 block below the tolerance has no pivot.
  EXPECT_EQ(run<double>({1e-14}, 1, 1, 3, 0.01, &e), 0);
  // A column whose entries are all below 1e-13 is skipped; the others pivot.
  std::vector<double> a = {2, 1, 0,  //
                           1e-14, -1e-14, 5e-14,  //
                           0, 1, 3};
  std::vector<int32_t> pr;
  EXPECT_EQ(run<double>(a, 3, 3, 3, 0.01, &e, &pr), 2);
  EXPECT_LT(e, 1e-14);
  // Rows of equal magnitude: the one earlier in the dense order wins.
  EXPECT_EQ(run<double>({1, 1, 1, 2}, 2, 2, 3, 0.01, &e, &pr), 2);
  EXPECT_EQ(pr[0], 0);

  DenseFacOptions o;
  o.markowitz = 0.5;
  EXPECT_EQ(densefac_choose_mode(o), 2);
  o.markowitz = 0.01;
  EXPECT_EQ(densefac_choose_mode(o), 3);
  o.default_mode = 2;
  EXPECT_EQ(densefac_choose_mode(o), 2);
  o.mode = 1;
  EXPECT_EQ(densefac_choose_mode(o), 1);
}

TEST(DenseKernel, ThresholdPrefersSparseRowsOverLargestEntry) {
  // Column 0 has 1.05 in row 0 (dense order first) and 1.1 in row 1: both
  // pass the acceptance bound (a largest magnitude of at most 10 uses 0.95:
  // 1.05 >= 0.95 x 1.1), so the earlier row is taken.
  std::vector<double> a = {1.05, 1.1, 0.5, 2.0};
  std::vector<int32_t> pr;
  double e = 0;
  ASSERT_EQ(run<double>(a, 2, 2, 3, 0.01, &e, &pr), 2);
  EXPECT_EQ(pr[0], 0);
  // With 1.0 against 2.0 the bound (1.9) rejects row 0.
  a = {1.0, 2.0, 0.5, 2.0};
  ASSERT_EQ(run<double>(a, 2, 2, 3, 0.01, &e, &pr), 2);
  EXPECT_EQ(pr[0], 1);
}

TEST(DenseKernel, RowRefinementKeepsTheFactorExact) {
  // Small entries throughout push the pivots below 10, so the refinement
  // looks at every pivot row; the factor stays exact and full rank.
  for (int32_t n : {8, 60, 130}) {
    auto a = random_block(n, n, uint64_t(n), 1.5);
    for (auto &v : a) v *= 0.05;
    double e = 0;
    EXPECT_EQ(run<double>(a, n, n, 3, 0.01, &e, nullptr, 1), n);
    EXPECT_LT(e, 1e-10 * n);
    EXPECT_EQ(run<long double>(a, n, n, 3, 0.01, &e, nullptr, 1), n);
    EXPECT_LT(e, 1e-10 * n);
  }
}

}  // namespace
