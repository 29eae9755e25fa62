// Hydraulic lifting of small-box inequality rows by one-row sub-MIPs.
#include <gtest/gtest.h>

#include <random>

#include "mippass_fixture.h"
#include "zelvo/presolve/precoeff.h"

using namespace mippass;

namespace {

class Hydraulic : public PassFixture {
 protected:
  std::vector<double> row_values(int32_t i, double *rhs) {
    const PresolveState *ps = lp->presolve;
    std::vector<double> out;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) out.push_back(ps->row_value[k]);
    *rhs = ps->rhs[i];
    return out;
  }
};

TEST_F(Hydraulic, RowsOfTheTable) {
  const struct {
    const char *name;
    std::string ctype;
    char sense;
    std::vector<double> vals;
    double rhs;
    std::vector<double> vals_out;
    double rhs_out;
    int64_t changes;
  } cases[] = {
      {"b drops to the largest activity", "BB", 'L', {3, 3}, 4, {3, 3}, 3, 1},
      {"zero side lowers x1 and b", "BB", 'L', {2, 1}, 2, {1, 1}, 1, 1},
      {"one side lifts x1", "BB", 'L', {2, 3}, 4, {3, 3}, 3, 2},
      {"greater-or-equal rows in their own sign", "BB", 'G', {-2, -1}, -2, {-1, -1}, -1, 1},
      {"equality row untouched", "BB", 'E', {2, 1}, 2, {2, 1}, 2, 0},
      {"one integer entry untouched", "BC", 'L', {2, 1}, 2.5, {2, 1}, 2.5, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PresolveState *ps = build(row_mip(c.ctype, c.sense, c.vals, c.rhs));
    ASSERT_NE(ps, nullptr);
    HydraulicStats stats{};
    ASSERT_EQ(precoeff_hydraulic_lifting_counted(env, ps, &stats), 0);
    double rhs = 0;
    EXPECT_EQ(row_values(0, &rhs), c.vals_out);
    EXPECT_EQ(rhs, c.rhs_out);
    EXPECT_EQ(stats.coefficients, c.changes);
    expect_copies_agree(ps);
    check_against_enumeration(0, c.name);
  }
}

// After its tests a binary's sub-problem bounds go back to [0, 1], also for
// a binary fixed in the state: 2 x1 + x2 + x3 <= 3 with x1 = 1 has least
// slack 1 with x1 at zero, so x1's coefficient and b fall by one. With
// x1 = 0 only b falls, and the test at one (bounds crossed) is no error.
TEST_F(Hydraulic, BinaryBoundsReturnToTheUnitBox) {
  const struct {
    double x1;
    std::vector<double> vals_out;
    double rhs_out;
  } cases[] = {{1, {1, 1, 1}, 2}, {0, {2, 1, 1}, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.x1);
    bruteforce::Mip m = row_mip("BBB", 'L', {2, 1, 1}, 3);
    m.lb[0] = m.ub[0] = c.x1;
    PresolveState *ps = build(m);
    ASSERT_NE(ps, nullptr);
    HydraulicStats stats{};
    ASSERT_EQ(precoeff_hydraulic_lifting_counted(env, ps, &stats), 0);
    double rhs = 0;
    EXPECT_EQ(row_values(0, &rhs), c.vals_out);
    EXPECT_EQ(rhs, c.rhs_out);
    EXPECT_EQ(stats.coefficients, 1);
    expect_copies_agree(ps);
    check_against_enumeration(0, "x1 fixed");
  }
}

TEST_F(Hydraulic, LargeBoxesAreLeftAlone) {
  // 40 general integers in [0, 3]: 4^40 points.
  std::string ctype(40, 'I');
  std::vector<double> vals(40, 2.0);
  PresolveState *ps = build(row_mip(ctype, 'L', vals, 7));
  HydraulicStats stats{};
  ASSERT_EQ(precoeff_hydraulic_lifting_counted(env, ps, &stats), 0);
  EXPECT_EQ(stats.submips, 0);
  EXPECT_EQ(ps->rhs[0], 7.0);
}

TEST_F(Hydraulic, MessageOnlyAfterAChange) {
  collect();
  PresolveState *ps = build(row_mip("BB", 'L', {3, 3}, 4));
  ASSERT_EQ(precoeff_hydraulic_lifting(env, ps), 0);
  EXPECT_EQ(collected, "Hydraulic lifting modified 1 coefficients\n");
  collected.clear();
  ps = build(row_mip("BB", 'L', {1, 1}, 1));
  ASSERT_EQ(precoeff_hydraulic_lifting(env, ps), 0);
  EXPECT_EQ(collected.find("Hydraulic lifting"), std::string::npos) << collected;
  // The count is reported whatever the presolve message switch says.
  ASSERT_EQ(ZLVsetintparam(env, 1043, 0), 0);
  ps = build(row_mip("BB", 'L', {3, 3}, 4));
  ASSERT_EQ(precoeff_hydraulic_lifting(env, ps), 0);
  EXPECT_EQ(collected, "Hydraulic lifting modified 1 coefficients\n");
}

// Random problems of binaries and small integers: the optimum is kept and
// the lifted problem's optimum is feasible on the original.
TEST_F(Hydraulic, RandomProblemsKeepTheirOptimum) {
  std::mt19937 g(3);
  int lifted = 0;
  for (int t = 0; t < 40; ++t) {
    bruteforce::Mip m = random_mip(g, 3 + t % 3, 2, 0.8);
    PresolveState *ps = build(m);
    ASSERT_NE(ps, nullptr);
    HydraulicStats stats{};
    ASSERT_EQ(precoeff_hydraulic_lifting_counted(env, ps, &stats), 0);
    if (stats.coefficients > 0) ++lifted;
    expect_copies_agree(ps);
    check_against_enumeration(0, "trial " + std::to_string(t));
    if (HasFailure()) break;
  }
  EXPECT_GT(lifted, 5);
}

// Rows of large, nearly equal coefficients over integers in [0, 3]: every
// integer point keeps its side of the row. A least slack accepted from a
// solve that is only optimal within a gap, or from a solve at integrality
// tolerance 0, lowers b past reachable activities here.
TEST_F(Hydraulic, LargeCoefficientRowsKeepTheirPoints) {
  const struct {
    std::vector<double> vals;
    double rhs;
  } rows[] = {
      {{100045, 100040, 100033, 100043}, 754863},
      {{100012, 100014, 100027, 100040}, 569892},
  };
  for (const auto &c : rows) {
    SCOPED_TRACE(c.rhs);
    PresolveState *ps = build(row_mip("IIII", 'L', c.vals, c.rhs));
    ASSERT_EQ(precoeff_hydraulic_lifting(env, ps), 0);
    double rhs = 0;
    const std::vector<double> lifted = row_values(0, &rhs);
    ASSERT_EQ(lifted.size(), 4u);
    int diff = 0;
    for (int p = 0; p < 256; ++p) {
      double a0 = 0, a1 = 0;
      for (int j = 0; j < 4; ++j) {
        const double x = double((p >> (2 * j)) & 3);
        a0 += c.vals[size_t(j)] * x;
        a1 += lifted[size_t(j)] * x;
      }
      if ((a0 <= c.rhs + 1e-6) != (a1 <= rhs + 1e-6)) ++diff;
    }
    EXPECT_EQ(diff, 0) << "lifted rhs " << rhs;
  }
}

}  // namespace
