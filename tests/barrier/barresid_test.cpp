// Residuals of the barrier iterate: the row, dual and upper-bound residual
// vectors with tau, the objective sense and a diagonal Q, the variable
// classes that take a z or s term, the six measures with their running
// minima, the four iterate norms, and the split over tasks, whose "max"
// measures are sums of per-block maxima.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "barvecfix.h"
#include "zelvo/barrier/barpdpc.h"

namespace {

using zelvo_test::BarVecModel;
constexpr double kInf = 1e20;

// Four columns (one at a finite lower bound, one free, one boxed, one with
// a nonzero lower bound and an upper bound) over an 'L', a 'G' and an 'E'
// row; maximisation, tau = 2 and a diagonal Q.
TEST(BarResiduals, VectorsAndMeasuresOfTheWholeProblem) {
  BarVecModel f({0.0, -kInf, -1.0, 3.0}, {kInf, kInf, 2.0, 5.0}, {'L', 'G', 'E'},
                {{{0, 1.0}, {1, 2.0}}, {{1, -1.0}, {2, 3.0}}, {{0, 4.0}}, {{2, 1.0}}});
  ASSERT_EQ(f.bp.boundflags, 3);
  const int32_t n = 4, m = 3;
  const double A[3][4] = {{1, 0, 4, 0}, {2, -1, 0, 0}, {0, 3, 0, 1}};
  const double d[3] = {1, -1, 0};
  f.obj = {1.5, -2.0, 0.5, 3.0};
  f.rhs = {4.0, -1.0, 2.5};
  std::vector<double> q = {0.5, 0.0, 2.0, 1.0};
  f.bp.qobj = q.data();
  f.bp.objsense = -1;
  f.it.tau = 2.0;
  f.x = {0.7, -1.2, 0.4, 3.5, 0.3, 0.9, 0.0};
  f.y = {0.6, -0.8, 1.1};
  f.z = {0.25, 0.5, 0.75, 1.25, 0.2, 0.4, 0.6};
  f.t = {0.0, 0.0, 3.1, 6.2};  // upper slacks
  f.s = {0.0, 0.0, 0.35, 0.15};  // upper duals
  f.w.minpinf = f.w.minpinfmax = f.w.mindinf = f.w.mindinfmax = 1e75;

  barpdpc_residuals(nullptr, &f.model);

  const double tau = 2.0, sg = -1.0;
  const std::vector<double> &rp = f.rp(), &rd = f.v(kVecRd), &ru = f.col(kColRu);
  double pinf = 0, pinfmax = 0, dc = 0, dcmax = 0, dr = 0, drmax = 0, uinf = 0, uinfmax = 0;
  for (int32_t i = 0; i < m; ++i) {
    double ax = d[i] * f.x[size_t(n + i)];
    for (int32_t j = 0; j < n; ++j) ax += A[i][j] * f.x[size_t(j)];
    EXPECT_NEAR(rp[size_t(i)], tau * f.rhs[size_t(i)] - ax, 1e-12) << "row " << i;
    pinf += std::fabs(rp[size_t(i)]);
    pinfmax = std::max(pinfmax, std::fabs(rp[size_t(i)]));
    // The slack's dual residual: an 'E' row has only -z.
    const double want = -d[i] * f.y[size_t(i)] - f.z[size_t(n + i)];
    EXPECT_NEAR(rd[size_t(n + i)], want, 1e-12) << "slack " << i;
    dr += std::fabs(want);
    drmax = std::max(drmax, std::fabs(want));
  }
  for (int32_t j = 0; j < n; ++j) {
    double aty = 0.0;
    for (int32_t i = 0; i < m; ++i) aty += A[i][j] * f.y[size_t(i)];
    double want = sg * (tau * f.obj[size_t(j)] + q[size_t(j)] * f.x[size_t(j)]) - aty;
    if (f.lb[size_t(j)] > -kInf) want -= f.z[size_t(j)];  // the free column has no z term
    if (f.ub[size_t(j)] < kInf) want += f.s[size_t(j)];
    EXPECT_NEAR(rd[size_t(j)], want, 1e-12) << "column " << j;
    dc += std::fabs(want);
    dcmax = std::max(dcmax, std::fabs(want));
    const double uw = f.ub[size_t(j)] < kInf ? tau * f.ub[size_t(j)] - f.x[size_t(j)] - f.t[size_t(j)] : 0.0;
    EXPECT_NEAR(ru[size_t(j)], uw, 1e-12) << "column " << j;
    uinf += std::fabs(uw);
    uinfmax = std::max(uinfmax, std::fabs(uw));
  }
  EXPECT_NEAR(f.it.priminf, pinf / tau, 1e-12);
  EXPECT_NEAR(f.it.primres1, pinfmax / tau, 1e-12);
  EXPECT_NEAR(f.it.dualinf, (dc + dr) / tau, 1e-12);
  EXPECT_NEAR(f.it.dualres, (dcmax + drmax) / tau, 1e-12);  // sum of the two blocks' maxima
  EXPECT_NEAR(f.it.upperinf, uinf / tau, 1e-12);
  EXPECT_NEAR(f.it.primres2, uinfmax / tau, 1e-12);
  EXPECT_EQ(f.w.minpinf, f.it.priminf);
  EXPECT_EQ(f.w.mindinfmax, f.it.dualres);

  // A worse iterate leaves the running minima where they were.
  const double best_p = f.w.minpinf, best_d = f.w.mindinf;
  f.x[0] += 10.0;
  f.y[1] -= 10.0;
  barpdpc_residuals(nullptr, &f.model);
  EXPECT_GT(f.it.priminf, best_p);
  EXPECT_GT(f.it.dualinf, best_d);
  EXPECT_EQ(f.w.minpinf, best_p);
  EXPECT_EQ(f.w.mindinf, best_d);

  barpdpc_iterate_norms(nullptr, &f.bp, &f.it);
  double nx = 0, nxc = 0, ny = 0, nz = 0;
  for (int32_t k = 0; k < n + m; ++k) {
    nx += std::fabs(f.x[size_t(k)]);
    nz += std::fabs(f.z[size_t(k)]);
    if (k < n) nxc += std::fabs(f.x[size_t(k)]);
  }
  for (double v : f.y) ny += std::fabs(v);
  EXPECT_DOUBLE_EQ(f.it.pref, nx);
  EXPECT_DOUBLE_EQ(f.it.normxcols, nxc);
  EXPECT_DOUBLE_EQ(f.it.dref1, ny);
  EXPECT_DOUBLE_EQ(f.it.dref2, nz);
}

// Without finite upper bounds and with every lower bound 0 (bound flags
// clear): every column's z is subtracted, and the upper measures are 0
// with no upper-bound vector at all.
TEST(BarResiduals, NoBoundFlagsSubtractsEveryZ) {
  BarVecModel f({0.0, 0.0}, {kInf, kInf}, {'G'}, {{{0, 1.0}}, {{0, 2.0}}});
  ASSERT_EQ(f.bp.boundflags, 0);
  ASSERT_EQ(f.w.colvec[kColRu], nullptr);
  f.obj = {1.0, 1.0};
  f.rhs = {1.0};
  f.x = {0.5, 0.25, 0.0};
  f.y = {0.5};
  f.z = {0.125, 0.0625, 0.5};
  f.w.minpinf = f.w.minpinfmax = f.w.mindinf = f.w.mindinfmax = 1e75;
  barpdpc_residuals(nullptr, &f.model);
  EXPECT_DOUBLE_EQ(f.v(kVecRd)[0], 1.0 - 0.5 - 0.125);
  EXPECT_DOUBLE_EQ(f.v(kVecRd)[1], 1.0 - 1.0 - 0.0625);
  EXPECT_DOUBLE_EQ(f.v(kVecRd)[2], 0.5 - 0.5);  // 'G' slack: +y - z
  EXPECT_DOUBLE_EQ(f.rp()[0], 1.0 - 1.0);       // 0.5 + 2*0.25, slack 0
  EXPECT_EQ(f.it.upperinf, 0.0);
  EXPECT_EQ(f.it.primres2, 0.0);
}

// Four workers split the work only from n + m = 400 on. Every row is off
// by one, so the serial row maximum is 1 and the split one the sum of the
// four blocks' maxima; the 1-norms agree either way.
TEST(BarResiduals, SplitOverTasksFromOneHundredPerWorker) {
  struct Case {
    int32_t n, m;
    double pinfmax;
  };
  for (const Case c : {Case{199, 200, 1.0}, Case{200, 200, 4.0}}) {
    std::vector<double> lower(size_t(c.n), 0.0), upper(size_t(c.n), kInf);
    std::vector<char> senses(size_t(c.m), 'E');
    std::vector<std::vector<std::pair<int32_t, double>>> cols(size_t(c.n));
    BarVecModel f(lower, upper, senses, cols);
    f.bp.threads = 4;
    for (double &b : f.rhs) b = 1.0;
    f.w.minpinf = f.w.minpinfmax = f.w.mindinf = f.w.mindinfmax = 1e75;
    barpdpc_residuals(nullptr, &f.model);
    EXPECT_DOUBLE_EQ(f.it.priminf, double(c.m)) << "n+m " << c.n + c.m;
    EXPECT_DOUBLE_EQ(f.it.primres1, c.pinfmax) << "n+m " << c.n + c.m;
    for (int32_t i = 0; i < c.m; ++i) {
      ASSERT_EQ(f.rp()[size_t(i)], 1.0) << "row " << i;
    }
  }
}

}  // namespace
