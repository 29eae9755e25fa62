// Single-row strengthening and the bounds a row implies.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipimpr.h"

namespace {

// Opens an environment for each test and closes it afterwards. Parameters are set through handle,
// while the mipimpr calls take env, the inner environment that api_inner_env finds behind it.
class RowStrengthenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    handle = ZLVopenZELVO(&s);
    env = api_inner_env(handle);
  }
  void TearDown() override { ZLVcloseZELVO(&handle); }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
};

// One row, ind and val with right-hand side b, read as "<= b" over columns described by ctype, lb
// and ub. The fields from ind_out on hold what the call must leave in the same arrays.
struct RowCase {
  const char *name;
  std::string ctype;
  std::vector<double> lb, ub;
  int mode;
  std::vector<int32_t> ind;
  std::vector<double> val;
  double b;
  // expected
  std::vector<int32_t> ind_out;
  std::vector<double> val_out;
  double b_out;
  int code;
};

TEST_F(RowStrengthenTest, RowsOfTheTable) {
  // For 2x <= 5 over an integer, floor(5 / 2) = 2 lowers b to 4. In 5x + 3y <= 6 the largest
  // activity, 8, is 2 above b: both coefficients drop to 2 and b falls by 3 + 1 to 2, which still
  // excludes only (1, 1). A column fixed at 2 with coefficient 4 takes 8 from 14, and the code
  // stays 0 although the row shrank.
  const std::vector<RowCase> cases = {
      {"single integer rounded", "I", {0}, {10}, 1, {0}, {2}, 5, {0}, {2}, 4, 1},
      {"redundant emptied", "BB", {0, 0}, {1, 1}, 3, {0, 1}, {1, 1}, 3, {}, {}, 0, 1},
      {"equal magnitudes kept", "II", {0, 0}, {10, 10}, 3, {0, 1}, {3, 3}, 6, {0, 1}, {3, 3}, 6, 0},
      {"coefficients cut to the slack", "BB", {0, 0}, {1, 1}, 3, {0, 1}, {5, 3}, 6, {0, 1}, {2, 2}, 2, 2},
      {"fixed column leaves", "III", {2, 0, 0}, {2, 10, 10}, 1, {0, 1, 2}, {4, 3, 3}, 14, {1, 2}, {3, 3}, 6, 0},
      // A continuous entry: no multiplier or divisor rounding of 2x + 2y + z <= 3.5.
      {"continuous entry not rounded", "IIC", {0, 0, 0}, {3, 3, 1}, 3, {0, 1, 2}, {2, 2, 1}, 3.5, {0, 1, 2},
       {2, 2, 1}, 3.5, 0},
      {"mode 0 does nothing", "I", {0}, {10}, 0, {0}, {2}, 5, {0}, {2}, 5, 0},
  };
  for (const RowCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> ind = c.ind, carried(c.ind.size());
    // Tags each entry by its column, to show that carried is compacted together with ind and val:
    // once column 0 leaves, the tags must read 101, 102.
    for (size_t k = 0; k < carried.size(); ++k) carried[k] = int32_t(100 + c.ind[k]);
    std::vector<double> val = c.val;
    int32_t n = int32_t(ind.size());
    double b = c.b;
    int code = -1;
    mipimpr_strengthenrow(env, c.ctype.c_str(), c.lb.data(), c.ub.data(), c.mode, &n, &b, ind.data(), val.data(),
                          carried.data(), &code);
    EXPECT_EQ(code, c.code);
    ASSERT_EQ(size_t(n), c.ind_out.size());
    EXPECT_DOUBLE_EQ(b, c.b_out);
    for (int32_t k = 0; k < n; ++k) {
      EXPECT_EQ(ind[size_t(k)], c.ind_out[size_t(k)]);
      EXPECT_DOUBLE_EQ(val[size_t(k)], c.val_out[size_t(k)]);
      EXPECT_EQ(carried[size_t(k)], 100 + ind[size_t(k)]);
    }
  }
}

TEST_F(RowStrengthenTest, SwitchedOffByItsParameter) {
  // The row is the 2x <= 5 that the table sees rounded to 4. Since mode 3 is passed, not 0, it is
  // the parameter that keeps b at 5.
  ASSERT_EQ(ZLVsetintparam(handle, 2084, 0), 0);
  std::vector<int32_t> ind = {0};
  std::vector<double> val = {2}, lb = {0}, ub = {10};
  int32_t n = 1;
  double b = 5;
  int code = -1;
  mipimpr_strengthenrow(env, "I", lb.data(), ub.data(), 3, &n, &b, ind.data(), val.data(), nullptr, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(b, 5);
}

// Random rows over small integer domains: the strengthened row has exactly
// the integer points of the original (nothing cut off, nothing admitted).
TEST_F(RowStrengthenTest, IntegerPointsKeptOnRandomRows) {
  std::mt19937 gen(7);
  int changed = 0, rounded = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const int n = 2 + int(gen() % 3);
    std::string ctype;
    std::vector<double> lb, ub, val;
    std::vector<int32_t> ind;
    for (int j = 0; j < n; ++j) {
      const bool binary = gen() % 2 == 0;
      ctype.push_back(binary ? 'B' : 'I');
      // The lower bound is 0 or -1 and the upper at least 1, so no column is fixed and at most 5^4
      // = 625 points have to be enumerated.
      lb.push_back(binary ? 0 : -double(gen() % 2));
      ub.push_back(binary ? 1 : double(1 + gen() % 3));
      const double mag = double(1 + gen() % 12) / (gen() % 3 == 0 ? 2.0 : gen() % 5 == 0 ? 3.0 : 1.0);
      val.push_back(gen() % 4 == 0 ? -mag : mag);
      ind.push_back(j);
    }
    const double b = double(int(gen() % 40) - 8) / (gen() % 2 ? 1.0 : 4.0);
    std::vector<double> v2 = val;
    std::vector<int32_t> i2 = ind;
    int32_t n2 = n;
    double b2 = b;
    int code = 0;
    mipimpr_strengthenrow(env, ctype.c_str(), lb.data(), ub.data(), 3, &n2, &b2, i2.data(), v2.data(), nullptr,
                          &code);
    if (code != 0) ++changed;
    if (code == 3) ++rounded;
    std::vector<double> x(lb);
    for (;;) {
      double a1 = 0, a2 = 0;
      for (int j = 0; j < n; ++j) a1 += val[size_t(j)] * x[size_t(j)];
      // Reads the new row through i2, so an entry that was removed counts as 0.
      for (int k = 0; k < n2; ++k) a2 += v2[size_t(k)] * x[size_t(i2[size_t(k)])];
      const bool f1 = a1 <= b + 1e-9, f2 = a2 <= b2 + 1e-9;
      if (f1 != f2) {
        std::string row;
        for (int j = 0; j < n; ++j)
          row += std::to_string(val[size_t(j)]) + "*" + ctype[size_t(j)] + "[" + std::to_string(lb[size_t(j)]) +
                 "," + std::to_string(ub[size_t(j)]) + "] ";
        ADD_FAILURE() << "trial " << trial << ": " << row << "<= " << b << " code " << code
                      << (f1 ? " cuts off a point" : " admits a point");
        break;
      }
      // Steps x like an odometer: columns at their upper bound return to the lower one and the
      // first with room goes up by 1. Two binaries give (0,0), (1,0), (0,1), (1,1); j == n then
      // ends the loop.
      int j = 0;
      while (j < n && x[size_t(j)] >= ub[size_t(j)]) x[size_t(j)] = lb[size_t(j)], ++j;
      if (j == n) break;
      x[size_t(j)] += 1;
    }
    if (HasFailure()) break;
  }
  // Without these counts the test would also pass if the function left every row alone.
  EXPECT_GT(changed, 300);
  EXPECT_GT(rounded, 20);
}

TEST_F(RowStrengthenTest, BoundsFromRow) {
  std::vector<double> lb = {0, 0}, ub = {5, 5}, val = {2, 1};
  std::vector<int32_t> ind = {0, 1}, list(2, -1);
  int32_t count = -1;
  // With both lower bounds 0, 2x + y <= 3 gives x <= 1.5, rounded down to 1 for an integer, and y
  // <= 3.
  EXPECT_EQ(mipimpr_tighten_bounds_from_row(env, lb.data(), ub.data(), "II", 2, ind.data(), 1e-5, 3, val.data(),
                                            &count, list.data()),
            2);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ub[0], 1);
  EXPECT_EQ(ub[1], 3);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 1);
  // A negative coefficient raises the lower bound: -x <= -2.5 over continuous x.
  std::vector<double> l2 = {0}, u2 = {10}, v2 = {-1};
  std::vector<int32_t> i2 = {0};
  EXPECT_EQ(mipimpr_tighten_bounds_from_row(env, l2.data(), u2.data(), "C", 1, i2.data(), 1e-5, -2.5, v2.data(),
                                            nullptr, nullptr),
            1);
  EXPECT_NEAR(l2[0], 2.5, 1e-4);
  // An infinite contribution changes nothing.
  std::vector<double> l3 = {-1e20, 0}, u3 = {5, 5};
  // Column 0's lower bound of -1e20 makes the least activity infinite, so nothing follows for
  // column 1. Column 0 keeps its bound too, although the row would give it x <= 1.
  EXPECT_EQ(mipimpr_tighten_bounds_from_row(env, l3.data(), u3.data(), "II", 2, ind.data(), 1e-5, 3, val.data(),
                                            nullptr, nullptr),
            0);
}

}  // namespace
