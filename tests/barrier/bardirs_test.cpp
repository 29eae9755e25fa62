// Direction components of the barrier recovered from dy: the primal part
// with the row slacks by sense, the lower, row and upper duals with and
// without centring, and the upper slacks with the tau term.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "barvecfix.h"
#include "zelvo/barrier/bardirs.h"
#include "zelvo/runtime/detmt.h"

namespace {

using zelvo_test::BarVecModel;
constexpr double kInf = 1e20;

TEST(BarDirs, PrimalPartTakesTheSlackBySense) {
  // One column with coefficient 2 in one row, in = (1): out = theta (A'in
  // with the slack's sign) - sub.
  struct Case {
    char sense;
    std::vector<double> theta, sub, out;
  } cases[] = {{'L', {1, 1}, {0, 0}, {2, 1}},   {'G', {1, 1}, {0, 0}, {2, -1}},
               {'E', {1, 1}, {0, 0}, {2, 0}},   {'L', {3, 5}, {1, 1}, {5, 4}},
               {'G', {3, 5}, {1, 1}, {5, -6}},  {'E', {3, 5}, {1, 1}, {5, -1}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(1, c.sense) + " theta " + std::to_string(c.theta[1]));
    BarVecModel f({0}, {kInf}, {c.sense}, {{{0, 2.0}}});
    f.v(kVecTheta) = c.theta;
    const std::vector<double> in = {1.0};
    std::vector<double> out(2, -9.0);
    bardirs_primal_dir(nullptr, &f.model, c.sub.data(), out.data(), in.data());
    EXPECT_EQ(out, c.out);
  }
}

// Column 0 in [3, 10], 1 free, 2 in [0, inf), 3 in (-inf, 5]; an 'L' and
// an 'E' row. tau = 2, so column 0 is 8 - 6 = 2 from its bound.
void load_classes(BarVecModel &f) {
  f.it.tau = 2;
  f.x = {8, 1, 2, 3, 0.5, 9};
  f.z = {1, 7, 1, 0, 2, 5};
  f.v(kVecDx) = {0.5, 3, 0, 3, 0.25, 4};
  f.t = {2, 0, 0, 4};
  f.s = {3, 0, 0, 1};
  f.col(kColRu) = {0.5, 0, 0, 1};
  f.v(kVecDz).assign(6, 9.0);
  f.col(kColDs).assign(4, 9.0);
  f.col(kColDw).assign(4, 9.0);
}

TEST(BarDirs, DualPartsByVariableClass) {
  const std::vector<double> lb = {3, -kInf, 0, -kInf}, ub = {10, kInf, kInf, 5};
  const std::vector<std::vector<std::pair<int32_t, double>>> cols = {
      {{0, 1.0}}, {{0, 1.0}, {1, 1.0}}, {{1, 2.0}}, {{0, -1.0}}};
  {
    BarVecModel f(lb, ub, {'L', 'E'}, cols);
    load_classes(f);
    f.v(kVecCorrZ) = {0.1, 0.2, 0, 0.3, 0.5, 0.6};
    f.col(kColCorrS) = {0.25, 0, 0, 0};
    bardirs_dual_dirs(nullptr, &f.model, 1, 4.0);
    // 4/2 + 0.1 - (1 + 0.5/2); free 0; 4/2 - 1; no lower 0; 4/0.5 + 0.5 -
    // (2 + 2*0.25/0.5); 'E' 0.
    const std::vector<double> dz = {0.85, 0, 1, 0, 5.5, 0};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(f.v(kVecDz)[k], dz[k], 1e-14) << k;
    // ((dx - ru) s/w - s) + mu/w + corr_s for finite upper bounds, else 0.
    const std::vector<double> ds = {-3 + 2.25, 0, 0, (2.0 / 4 - 1) + 1};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(f.col(kColDs)[k], ds[k], 1e-14) << k;
    f.w.dtau = 0.5;
    DetClock *clk = detmt_dummy_clock();
    bardirs_upper_slack_dir(&f.model, clk);
    EXPECT_EQ(f.col(kColDw), (std::vector<double>{0 + 10 * 0.5, 0, 0, (1 - 3) + 5 * 0.5}));
  }
  {
    // The affine form reads neither mu nor the correction terms.
    BarVecModel f(lb, ub, {'L', 'E'}, cols);
    load_classes(f);
    f.v(kVecCorrZ).assign(6, std::nan(""));
    f.col(kColCorrS).assign(4, std::nan(""));
    bardirs_dual_dirs(nullptr, &f.model, 0, std::nan(""));
    EXPECT_EQ(f.v(kVecDz), (std::vector<double>{-1.25, 0, -1, 0, -3, 0}));
    EXPECT_EQ(f.col(kColDs), (std::vector<double>{-3, 0, 0, -0.5}));
  }
}

TEST(BarDirs, NoUpperBoundsLeavesTheUpperParts) {
  // Without finite upper bounds there are no w, s, ru, ds or dw vectors
  // (null here): the lower and row duals are still formed, over xl = x
  // when every lower bound is 0.
  BarVecModel f({0, 0}, {kInf, kInf}, {'G'}, {{{0, 1.0}}, {{0, 3.0}}});
  ASSERT_EQ(f.bp.boundflags, 0);
  f.x = {2, 4, 1};
  f.z = {1, 2, 3};
  f.v(kVecDx) = {1, -2, 0.5};
  bardirs_dual_dirs(nullptr, &f.model, 1, 4.0);
  EXPECT_EQ(f.v(kVecDz), (std::vector<double>{2 - 1.5, 1 - 1, 4 - 4.5}));
  bardirs_upper_slack_dir(&f.model, detmt_dummy_clock());
}

}  // namespace
