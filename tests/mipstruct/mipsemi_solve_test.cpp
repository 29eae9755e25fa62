// Semi-continuous and semi-integer models solved through the exports end at
// the optimum found by enumeration: every semi-integer and binary value and
// every on/off choice of the semi-continuous columns, each with an LP over
// the semi-continuous columns left; an infeasible model ends 103.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "structenv.h"
#include "zelvo.h"

namespace {

constexpr int kRows = 3;
// Columns: 0, 1 semi-continuous; 2, 3 semi-integer in {0} or [2, 4]; 4, 5
// binary.
constexpr int kCols = 6;

struct Instance {
  double obj[kCols];
  double lb[kCols], ub[kCols];
  double a[kRows][kCols];
  char sense[kRows];
  double rhs[kRows];
};

Instance make(uint64_t seed) {
  Lcg g(seed);
  Instance in{};
  for (int j = 0; j < kCols; ++j) {
    in.obj[j] = g.range(-6, 4);
    in.lb[j] = j < 2 ? g.range(1, 3) + 0.5 : j < 4 ? 2 : 0;
    in.ub[j] = j < 2 ? g.range(4, 8) : j < 4 ? 4 : 1;
  }
  for (int i = 0; i < kRows; ++i) {
    for (int j = 0; j < kCols; ++j) in.a[i][j] = g.range(-3, 3);
    in.sense[i] = g.range(0, 2) == 0 ? 'G' : 'L';
    in.rhs[i] = in.sense[i] == 'L' ? g.range(0, 12) : g.range(-10, 3);
  }
  // Every sixth model asks column 0 into its gap: 0.5 <= x0 <= l0 - 0.25
  // holds for no semi-continuous value, though for relaxed ones.
  if (seed % 6 == 0) {
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < kCols; ++j) in.a[i][j] = j == 0 ? 1 : 0;
    in.sense[0] = 'G';
    in.rhs[0] = 0.5;
    in.sense[1] = 'L';
    in.rhs[1] = in.lb[0] - 0.25;
  }
  return in;
}

class SemiSolve : public StructEnv {
 protected:
  // The instance with the given column types and lower bounds.
  ZLVLPptr load(const Instance &in, const char *ctype, const double *lb) {
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(handle, &st, "semi");
    EXPECT_NE(lp, nullptr);
    EXPECT_EQ(ZLVnewcols(handle, lp, kCols, in.obj, lb, in.ub, ctype, nullptr), 0);
    const int ind[kCols] = {0, 1, 2, 3, 4, 5};
    for (int i = 0; i < kRows; ++i) {
      const ZLVNNZ beg = 0;
      EXPECT_EQ(ZLVaddrows(handle, lp, 0, 1, kCols, &in.rhs[i], &in.sense[i], &beg, ind, in.a[i], nullptr, nullptr), 0);
    }
    return lp;
  }
  // The MIP optimum by enumeration; NaN when no point is feasible.
  double enumerate(const Instance &in) {
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(handle, &st, "sub");
    EXPECT_NE(lp, nullptr);
    const double zero[2] = {0, 0};
    EXPECT_EQ(ZLVnewcols(handle, lp, 2, in.obj, zero, zero, nullptr, nullptr), 0);
    for (int i = 0; i < kRows; ++i) {
      const ZLVNNZ beg = 0;
      const int ind[2] = {0, 1};
      const double val[2] = {in.a[i][0], in.a[i][1]};
      EXPECT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, &in.rhs[i], &in.sense[i], &beg, ind, val, nullptr, nullptr), 0);
    }
    const std::vector<double> semi_int = {0, 2, 3, 4};
    double best = NAN;
    for (double v2 : semi_int)
      for (double v3 : semi_int)
        for (int b4 = 0; b4 <= 1; ++b4)
          for (int b5 = 0; b5 <= 1; ++b5)
            for (int on = 0; on < 4; ++on) {
              const double fixed[kCols] = {0, 0, v2, v3, double(b4), double(b5)};
              double rest = 0;
              for (int j = 2; j < kCols; ++j) rest += in.obj[j] * fixed[j];
              for (int i = 0; i < kRows; ++i) {
                double r = in.rhs[i];
                for (int j = 2; j < kCols; ++j) r -= in.a[i][j] * fixed[j];
                EXPECT_EQ(ZLVchgrhs(handle, lp, 1, &i, &r), 0);
              }
              for (int j = 0; j < 2; ++j) {
                const bool up = (on >> j) & 1;
                const char lu[2] = {'L', 'U'};
                const int idx[2] = {j, j};
                const double bd[2] = {up ? in.lb[j] : 0.0, up ? in.ub[j] : 0.0};
                EXPECT_EQ(ZLVchgbds(handle, lp, 2, idx, lu, bd), 0);
              }
              EXPECT_EQ(ZLVlpopt(handle, lp), 0);
              if (ZLVgetstat(handle, lp) != 1) continue;
              double z = 0;
              EXPECT_EQ(ZLVgetobjval(handle, lp, &z), 0);
              if (std::isnan(best) || z + rest < best) best = z + rest;
            }
    ZLVfreeprob(handle, &lp);
    return best;
  }
};

TEST_F(SemiSolve, EnumeratedOptimaOfSemiContinuousAndSemiIntegerModels) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  int feasible = 0, infeasible = 0, relaxed_lower = 0, on[4] = {0, 0, 0, 0};
  for (uint64_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Instance in = make(seed);
    const double want = enumerate(in);
    const char ctype[kCols] = {'S', 'S', 'N', 'N', 'B', 'B'};
    ZLVLPptr lp = load(in, ctype, in.lb);
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0);
    const int stat = ZLVgetstat(handle, lp);
    if (std::isnan(want)) {
      EXPECT_EQ(stat, 103);
      ++infeasible;
    } else {
      EXPECT_TRUE(stat == 101 || stat == 102) << stat;
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_NEAR(z, want, 1e-6 * (1 + std::fabs(want)));
      // The point itself keeps every column in its domain.
      std::vector<double> x(kCols);
      ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, kCols - 1), 0);
      for (int j = 0; j < 4; ++j) {
        const bool zero = std::fabs(x[size_t(j)]) <= 1e-6;
        EXPECT_TRUE(zero || (x[size_t(j)] >= in.lb[j] - 1e-6 && x[size_t(j)] <= in.ub[j] + 1e-6)) << j;
        if (j >= 2) {
          EXPECT_NEAR(x[size_t(j)], std::round(x[size_t(j)]), 1e-6) << j;
        }
        if (!zero) ++on[j];
      }
      ++feasible;
    }
    // The same model with the semi domains relaxed to [0, u].
    if (!std::isnan(want)) {
      const char rt[kCols] = {'C', 'C', 'I', 'I', 'B', 'B'};
      const double rlb[kCols] = {0, 0, 0, 0, 0, 0};
      ZLVLPptr r = load(in, rt, rlb);
      ASSERT_NE(r, nullptr);
      ASSERT_EQ(ZLVmipopt(handle, r), 0);
      double zr = 0;
      ASSERT_EQ(ZLVgetobjval(handle, r, &zr), 0);
      relaxed_lower += zr < want - 1e-6;
      ZLVfreeprob(handle, &r);
    }
    ZLVfreeprob(handle, &lp);
  }
  // The instances exercise the domains: with the domains relaxed some
  // optima are lower, and every semi column is nonzero in some optimum.
  EXPECT_GE(relaxed_lower, 3);
  for (int j = 0; j < 4; ++j) EXPECT_GT(on[j], 0) << j;
  EXPECT_EQ(feasible, 20);
  EXPECT_EQ(infeasible, 4);
}

}  // namespace
