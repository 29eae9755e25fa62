// Row strengthening by a sub-MIP over a side row, alone and as the last
// step of the single-row strengthening.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipimpr.h"
#include "zelvo/mipext/mipivar_submip.h"

namespace {

class SubmipRowTest : public ::testing::Test {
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

struct SideCase {
  const char *name;
  std::string ctype;
  std::vector<int32_t> ind;
  std::vector<double> val;
  double rhs;
  std::vector<int32_t> side_ind;  // empty: the row itself
  std::vector<double> side_val;
  double beta;
  // expected
  std::vector<int32_t> ind_out;
  std::vector<double> val_out;
  double rhs_out;
  bool changed;
};

TEST_F(SubmipRowTest, RowsOverTheirSideRows) {
  std::vector<int32_t> many(101);
  for (int32_t j = 0; j < 101; ++j) many[size_t(j)] = j;
  const std::vector<SideCase> cases = {
      // The maximum of the row over itself is 6; no column step moves it.
      {"right-hand side lowered to the maximum", "BBB", {0, 1, 2}, {3, 3, 3}, 8, {}, {}, 8, {0, 1, 2}, {3, 3, 3}, 6,
       true},
      {"side coefficients of two magnitudes", "BBB", {0, 1, 2}, {3, 3, 3}, 8, {0, 1, 2}, {1, 2, 1}, 2, {0, 1, 2},
       {3, 3, 3}, 8, false},
      {"side row of 101 binaries", std::string(101, 'B'), {0, 1, 2}, {3, 3, 3}, 8, many,
       std::vector<double>(101, 1.0), 1, {0, 1, 2}, {3, 3, 3}, 8, false},
      {"side row without binaries", "III", {0, 1, 2}, {3, 3, 3}, 8, {}, {}, 8, {0, 1, 2}, {3, 3, 3}, 8, false},
      // Over the clique x1 + x2 + x3 <= 1 the row is at most 5.
      {"bounded by a clique", "BBB", {0, 1, 2}, {5, 5, 5}, 10, {0, 1, 2}, {1, 1, 1}, 1, {0, 1, 2}, {5, 5, 5}, 5,
       true},
      // x3 is not in the row: with it at one the clique leaves nothing, so
      // it joins with the room left.
      {"column of the side row appended", "BBB", {0, 1}, {2, 2}, 3, {0, 1, 2}, {1, 1, 1}, 1, {0, 1, 2}, {2, 2, 2}, 2,
       true},
  };
  for (const SideCase &c : cases) {
    SCOPED_TRACE(c.name);
    const size_t ncols = c.ctype.size();
    std::vector<double> lb(ncols, 0.0), ub(ncols, 1.0);
    for (size_t j = 0; j < ncols; ++j)
      if (c.ctype[j] == 'I') ub[j] = 3;
    std::vector<int32_t> ind = c.ind;
    std::vector<double> val = c.val;
    ind.resize(ncols + 1);
    val.resize(ncols + 1);
    int32_t n = int32_t(c.ind.size()), changes = -1;
    double rhs = c.rhs;
    const bool self = c.side_ind.empty();
    const std::vector<int32_t> sind = self ? c.ind : c.side_ind;
    const std::vector<double> sval = self ? c.val : c.side_val;
    ASSERT_EQ(mipivar_strengthen_by_submip(env, c.ctype.c_str(), lb.data(), ub.data(), &n, &rhs, c.beta, ind.data(),
                                           val.data(), int32_t(sind.size()), sind.data(), sval.data(), &changes),
              0);
    EXPECT_EQ(changes > 0, c.changed);
    ASSERT_EQ(n, int32_t(c.ind_out.size()));
    EXPECT_NEAR(rhs, c.rhs_out, 1e-9);
    for (int32_t k = 0; k < n; ++k) {
      EXPECT_EQ(ind[size_t(k)], c.ind_out[size_t(k)]);
      EXPECT_NEAR(val[size_t(k)], c.val_out[size_t(k)], 1e-9);
    }
  }
}

// A semi-continuous column takes continuous values: its integer
// coefficient does not make the maximum integral. Row x <= 10 over the side
// row x + y <= 3.5 (x semi-continuous in {0} u [1, 10], y binary): the
// maximum is 3.5, not rounded down to 3 (which would cut off x = 3.5);
// with y at one it is 2.5, so y joins with coefficient 1.
TEST_F(SubmipRowTest, SemiContinuousMaximumIsNotRounded) {
  const double lb[2] = {1, 0}, ub[2] = {10, 1};
  int32_t ind[3] = {0}, n = 1, changes = 0;
  double val[3] = {1}, rhs = 10;
  const int32_t sind[2] = {0, 1};
  const double sval[2] = {1, 1};
  ASSERT_EQ(mipivar_strengthen_by_submip(env, "SB", lb, ub, &n, &rhs, 3.5, ind, val, 2, sind, sval, &changes), 0);
  EXPECT_GT(changes, 0);
  EXPECT_NEAR(rhs, 3.5, 1e-9);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(ind[1], 1);
  EXPECT_NEAR(val[0], 1.0, 1e-9);
  EXPECT_NEAR(val[1], 1.0, 1e-9);
}

// Every box point: does the row hold?
bool holds(const std::vector<int32_t> &ind, const std::vector<double> &val, int32_t n, double rhs,
           const std::vector<double> &x) {
  double a = 0;
  for (int32_t k = 0; k < n; ++k) a += val[size_t(k)] * x[size_t(ind[size_t(k)])];
  return a <= rhs + 1e-9;
}

// Generated rows over small binaries and integers, strengthened over
// themselves, alone and as mode 4 of the single-row strengthening: no
// integer point of the row is lost (alone: none is gained either), and
// the carried array stays with its columns.
TEST_F(SubmipRowTest, GeneratedRowsKeepTheirIntegerPoints) {
  std::mt19937 rng(58);
  int changed_rows = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const int ncols = 3 + int(rng() % 3);
    std::string ctype(size_t(ncols), 'B');
    std::vector<double> lb(size_t(ncols), 0.0), ub(size_t(ncols), 1.0);
    if (trial % 3 == 0) {
      ctype[0] = 'I';
      ub[0] = 2;
    }
    // Equal magnitudes (so the side row qualifies), mixed signs.
    const double mag = 1 + double(rng() % 4);
    std::vector<int32_t> ind(size_t(ncols) + 1);
    std::vector<double> val(size_t(ncols) + 1);
    for (int j = 0; j < ncols; ++j) {
      ind[size_t(j)] = j;
      val[size_t(j)] = (rng() % 4 == 0 ? -mag : mag);
    }
    const double rhs0 = mag * double(rng() % uint32_t(ncols)) + 0.5 * double(rng() % 2) + 0.3;
    const std::vector<int32_t> ind0 = ind;
    const std::vector<double> val0 = val;
    const int mode_step = trial % 2;
    int32_t n = ncols;
    double rhs = rhs0;
    std::vector<int32_t> carried(size_t(ncols) + 1);
    for (int j = 0; j < ncols; ++j) carried[size_t(j)] = 100 + j;
    if (mode_step == 0) {
      int32_t changes = 0;
      ASSERT_EQ(mipivar_strengthen_by_submip(env, ctype.c_str(), lb.data(), ub.data(), &n, &rhs, rhs0, ind.data(),
                                             val.data(), ncols, ind0.data(), val0.data(), &changes),
                0);
      if (changes > 0) ++changed_rows;
    } else {
      int code = 0;
      mipimpr_strengthenrow(env, ctype.c_str(), lb.data(), ub.data(), 4, &n, &rhs, ind.data(), val.data(),
                            carried.data(), &code);
      if (code != 0) ++changed_rows;
      for (int32_t k = 0; k < n; ++k) EXPECT_EQ(carried[size_t(k)], 100 + ind[size_t(k)]);
    }
    // Enumerate the box.
    std::vector<double> x(size_t(ncols), 0.0);
    for (;;) {
      const bool before = holds(ind0, val0, ncols, rhs0, x);
      const bool after = holds(ind, val, n, rhs, x);
      // The sub-MIP step keeps the points exactly; the rounding steps
      // before it in mode 4 only keep every point of the row.
      if (mode_step == 0) {
        ASSERT_EQ(before, after) << "trial " << trial;
      } else if (before) {
        ASSERT_TRUE(after) << "trial " << trial;
      }
      int j = 0;
      while (j < ncols && x[size_t(j)] >= ub[size_t(j)]) x[size_t(j++)] = 0;
      if (j == ncols) break;
      x[size_t(j)] += 1;
    }
  }
  EXPECT_GT(changed_rows, 0);
}

}  // namespace
