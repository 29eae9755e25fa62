// Binary knapsack rows tightened by subset sums.
#include <gtest/gtest.h>

#include <random>

#include "mippass_fixture.h"

using namespace mippass;

namespace {

// Each test builds a small MIP into a presolve state, runs mippreso_binary_row_pass on it and then
// reads the state back, so build() has to come before row0().
class SubsetSums : public PassFixture {
 protected:
  // Row 0 of the state as (column, coefficient) pairs and its rhs.
  std::vector<std::pair<int32_t, double>> row0(double *rhs) {
    // Entries come back in storage order, and the row's end is read from row_end rather than from
    // the next row's start.
    const PresolveState *ps = lp->presolve;
    std::vector<std::pair<int32_t, double>> out;
    for (int64_t k = ps->row_start[0]; k < ps->row_end[0]; ++k) out.push_back({ps->row_colidx[k], ps->row_value[k]});
    *rhs = ps->rhs[0];
    return out;
  }
};

TEST_F(SubsetSums, RowsOfTheTable) {
  // First case: the sums of 3, 5, 7 that fit under 11 are 0, 3, 5, 7, 8 and 10, so the rhs drops
  // to 10. With y = 1 the others have 5 left but reach only 3, so y can weigh 10 - 3 = 7. The
  // third case, negated and with y replaced by 1 - y', reads 4x + 3y' <= 5 and becomes 4x + 4y' <=
  // 4, which is -4x + 4y >= 0.
  const struct {
    const char *name;
    std::string ctype;
    char sense;
    std::vector<double> vals;
    double rhs;
    std::vector<double> vals_out;
    double rhs_out;
  } cases[] = {
      {"capacity to the largest sum, y raised", "BBB", 'L', {3, 5, 7}, 11, {3, 7, 7}, 10},
      {"equal weights", "BB", 'L', {6, 6}, 9, {6, 6}, 6},
      {"greater-or-equal with a complemented column", "BB", 'G', {-4, 3}, -2, {-4, 4}, 0},
      {"general integer column", "BI", 'L', {3, 5}, 6, {3, 5}, 6},
      {"weight above the capacity", "BB", 'L', {3, 12}, 11, {3, 12}, 11},
      // Treated as a '<=' row this would become 3x + 7y + 7z = 10 and
      // admit x = y = 1.
      {"equality row", "BBB", 'E', {3, 5, 7}, 10, {3, 5, 7}, 10},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const bruteforce::Mip m = row_mip(c.ctype, c.sense, c.vals, c.rhs);
    PresolveState *ps = build(m);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(mippreso_binary_row_pass(env, ps), 0);
    double rhs = 0;
    const auto row = row0(&rhs);
    ASSERT_EQ(row.size(), c.vals_out.size());
    for (size_t k = 0; k < row.size(); ++k) {
      // The pass may change values only: each entry keeps its column and its place.
      EXPECT_EQ(row[k].first, int32_t(k));
      EXPECT_DOUBLE_EQ(row[k].second, c.vals_out[k]);
    }
    EXPECT_DOUBLE_EQ(rhs, c.rhs_out);
    expect_copies_agree(ps);
    check_against_enumeration(0, c.name);
  }
}

TEST_F(SubsetSums, ActivityFollowsTheNewRow) {
  PresolveState *ps = build(row_mip("BBB", 'L', {3, 5, 7}, 11));
  ASSERT_EQ(mippreso_binary_row_pass(env, ps), 0);
  // The new row is 3x + 7y + 7z <= 10, so the maximum activity rises from 15 to 17.
  EXPECT_NEAR(ps->activity[0].max, 17, 1e-9);
  EXPECT_NEAR(ps->activity[0].min, 0, 1e-9);
  EXPECT_EQ(ps->coefs_modified, 2);
}

// Random binary problems of several knapsack rows of every sense: the
// optimum is kept and the reduced optimum is feasible on the original.
TEST_F(SubsetSums, RandomBinaryProblemsKeepTheirOptimum) {
  std::mt19937 g(11);
  std::uniform_int_distribution<int> w(-9, 9), cost(-5, 5), sense(0, 2), n_of(3, 7);
  int tightened = 0;
  for (int t = 0; t < 200; ++t) {
    bruteforce::Mip m;
    const int n = n_of(g);
    m.ctype.assign(size_t(n), 'B');
    m.lb.assign(size_t(n), 0);
    m.ub.assign(size_t(n), 1);
    for (int j = 0; j < n; ++j) m.obj.push_back(cost(g));
    for (int i = 0; i < 3; ++i) {
      bruteforce::Row r{"LGE"[sense(g)], 0, 0, {}, {}};
      double pos = 0, neg = 0;
      for (int j = 0; j < n; ++j) {
        const int a = w(g);
        if (a == 0) continue;
        r.cols.push_back(j);
        r.vals.push_back(a);
        (a > 0 ? pos : neg) += a;
      }
      if (r.cols.empty()) continue;
      // The rhs falls 20 to 80 percent of the way from the smallest activity to the largest;
      // coefficients 4 and -6 give a value from -4 to 2.
      r.rhs = std::round(neg + (pos - neg) * std::uniform_real_distribution<double>(0.2, 0.8)(g));
      m.rows.push_back(r);
    }
    PresolveState *ps = build(m);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(mippreso_binary_row_pass(env, ps), 0);
    if (ps->coefs_modified > 0) ++tightened;
    expect_copies_agree(ps);
    check_against_enumeration(0, "trial " + std::to_string(t));
    // Stops at the first failing trial.
    if (HasFailure()) break;
  }
  // Without this floor the test would also pass if the pass changed nothing.
  EXPECT_GT(tightened, 50);
}

}  // namespace
