// Indicator reformulation: set entries for one-term forms, defining
// columns, the split of an equality's reverse direction with its names,
// constraints without an indicator column, gcd rounding, semi-continuous
// indicators and big-M rows only where their M is finite and within the
// limit.
#include "presolve/preind_fixture.h"

namespace {

using Reform = PreindTest;

TEST_F(Reform, InactiveConstraintsGiveAnEmptySet) {
  cols("CB", {0, 0}, {10, 1});
  ind(1, 0, {0}, {1}, 'L', 3, 0);
  ind(1, 0, {0}, {1}, 'L', 3, 1);
  const int32_t dirs[] = {0, 0};
  ASSERT_EQ(preind_reformulate(env, lp, dirs), 0);
  ASSERT_NE(set(), nullptr);
  EXPECT_EQ(set()->count, 0);
  EXPECT_EQ(set()->capacity, 0);
  EXPECT_EQ(nrows(), 0);
  EXPECT_EQ(ncols(), 2);
}

TEST_F(Reform, OneTermFormsBecomeEntriesWithoutBigM) {
  cols("CB", {0, 0}, {10, 1});
  ind(1, 0, {0}, {2}, 'L', 6, 1);
  ind(1, 1, {0}, {-2}, 'L', 6, 1);
  ASSERT_EQ(preind_reformulate(env, lp, nullptr), 0);
  EXPECT_EQ(entries(), (std::vector<Entry>{{1, 0, 1, 'L', 3, -1, ""}, {1, 0, -1, 'G', -3, -1, ""}}));
  EXPECT_EQ(nrows(), 0);
}

TEST_F(Reform, EqualityReverseSplitsWithItsNames) {
  const struct {
    int type;
    std::vector<std::string> names;
  } cases[] = {
      {3, {"c", "c.split", "c.split2"}},
      {2, {"c.split", "c.split"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    TearDown();
    SetUp();
    cols("CB", {0, 0}, {10, 1});
    ind(1, 0, {0}, {1}, 'E', 2, c.type, "c");
    ASSERT_EQ(preind_reformulate(env, lp, nullptr), 0) << errors;
    std::vector<std::string> got;
    for (const Entry &e : entries()) got.push_back(e.name);
    EXPECT_EQ(got, c.names);
    ASSERT_EQ(ncols(), 5);
    EXPECT_EQ(colname(2), "c.split");
    EXPECT_EQ(colname(3), "c.split_var1");
    EXPECT_EQ(colname(4), "c.split_var2");
    ASSERT_EQ(nrows(), 2);
    EXPECT_EQ(rowname(0), "c.split_row");
    EXPECT_EQ(rowname(1), "c.split_select");
    EXPECT_EQ(rowtext(0), "1*0 -1*2 E 0");
    EXPECT_EQ(rowtext(1), "1*1 1*3 1*4 E 1");
    // The split binaries: w1 -> s <= 2 - eps, w2 -> s >= 2 + eps.
    const auto e = entries();
    EXPECT_EQ(e[e.size() - 2].z, 3);
    EXPECT_EQ(e[e.size() - 2].sense, 'L');
    EXPECT_NEAR(e[e.size() - 2].rhs, 2 - 1e-3, 1e-12);
    EXPECT_EQ(e.back().z, 4);
    EXPECT_EQ(e.back().sense, 'G');
    // The records complete a point: x = 2.5 gives s = 2.5, w1 = 0, w2 = 1.
    double x[5] = {2.5, 0, -1, -1, -1};
    ASSERT_EQ(mipbblin_reform_extend(env, lp, x), 0);
    EXPECT_EQ(x[2], 2.5);
    EXPECT_EQ(x[3], 0);
    EXPECT_EQ(x[4], 1);
  }
}

TEST_F(Reform, ConstraintWithoutIndicatorColumnActsAsFixedAtZero) {
  // Column 1 is the binary added for the missing indicator (fixed at 0).
  const struct {
    int compl_;
    char sense;
    int type;
    int rows;
    std::string row0;
  } cases[] = {
      {0, 'L', 1, 0, ""},
      {0, 'L', 2, 1, "1*0 G 5"},  // x >= 4 + eps rounded up on the integer column
      {0, 'G', 2, 1, "1*0 L 3"},
      {1, 'L', 1, 1, "1*0 L 4"},
      {1, 'L', 2, 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.compl_) + c.sense + std::to_string(c.type));
    TearDown();
    SetUp();
    cols("I", {0}, {10});
    ind(-1, c.compl_, {0}, {1}, c.sense, 4, c.type);
    ASSERT_EQ(preind_reformulate(env, lp, nullptr), 0) << errors;
    ASSERT_EQ(ncols(), 2);
    EXPECT_EQ(lp->lpdata->ub[1], 0.0);
    EXPECT_EQ(set()->count, 0);
    ASSERT_EQ(nrows(), c.rows);
    if (c.rows > 0) {
      EXPECT_EQ(rowtext(0), c.row0);
    }
  }
}

TEST_F(Reform, ReverseOfAllIntegerRowRoundsToTheGcd) {
  // 2 x + 4 y <= 5 with x, y integer: the reverse direction needs
  // 2 x + 4 y >= 6, which the entry states on the defining column s
  // (2 x + 4 y = 3 s) as s >= 2.
  cols("IIB", {0, 0, 0}, {10, 10, 1});
  ind(2, 0, {0, 1}, {2, 4}, 'L', 5, 2, nullptr, 0.001);
  ASSERT_EQ(preind_reformulate(env, lp, nullptr), 0) << errors;
  ASSERT_EQ(set()->count, 1);
  EXPECT_EQ(set()->indcol[0], 2);
  EXPECT_EQ(set()->state[0], -1);
  EXPECT_EQ(set()->sense[0], 'G');
  EXPECT_EQ(set()->rhs[0], 2.0);
  EXPECT_EQ(set()->lincol[0], 3);
  EXPECT_EQ(rowtext(0), "2*0 4*1 -3*3 E 0");
}

TEST_F(Reform, SemiContinuousIndicatorAboveOneBecomesBinaryFixedAtZero) {
  cols("CS", {0, 3}, {10, 8});
  ind(1, 0, {0}, {1}, 'L', 4, 1);
  ASSERT_EQ(preind_reformulate(env, lp, nullptr), 0);
  EXPECT_EQ(lp->lpdata->ctype[1], 'B');
  EXPECT_EQ(lp->lpdata->lb[1], 0.0);
  EXPECT_EQ(lp->lpdata->ub[1], 0.0);
  // Fixed inactive: no entry, no row.
  EXPECT_EQ(set()->count, 0);
  EXPECT_EQ(nrows(), 0);
}

TEST_F(Reform, BigMRowsOnlyWhereTheNeededMIsFiniteAndWithinTheLimit) {
  // z -> x <= 4 with x in [0, 10] needs M = 6; with x unbounded M is
  // infinite. A row with M capped at the limit would cut off x in (4 + L, 10]
  // when z = 0.
  const struct {
    double limit, xub;
    bool row;
  } cases[] = {{100, 10, true}, {6.5, 10, true}, {3, 10, false}, {100, 1e20, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + " " + std::to_string(c.xub));
    TearDown();
    SetUp();
    ASSERT_EQ(set_dbl(2099, c.limit), 0);
    cols("CB", {0, 0}, {c.xub, 1});
    ind(1, 0, {0}, {1}, 'L', 4, 1, "k");
    ASSERT_EQ(preind_reformulate(env, lp, nullptr), 0) << errors;
    ASSERT_EQ(set()->count, 1);
    ASSERT_EQ(nrows(), c.row ? 1 : 0);
    EXPECT_EQ(set()->bigmrow[0], c.row ? 0 : -1);
    if (c.row) {
      EXPECT_EQ(rowtext(0), "1*0 6*1 L 10");
      EXPECT_EQ(rowname(0), "k_bigM1");
    }
  }
}

}  // namespace

namespace {

using LinearizeInd = PreindTest;

// A full linearisation runs the indicator presolve and the reformulation:
// the problem then holds the set, and the binary that only one forward
// constraint uses loses that direction.
TEST_F(LinearizeInd, FullLinearisationBuildsTheIndicatorSet) {
  cols("CCBB", {0, 0, 0, 0}, {10, 10, 1, 1});
  const double c[] = {-1, -1, 1, 0};
  const int j[] = {0, 1, 2, 3};
  ASSERT_EQ(ZLVchgobj(handle, lp, 4, j, c), 0);
  ind(2, 0, {0, 1}, {1, 1}, 'L', 4, 1, "a");  // z must be 1 to cap x + y
  ind(3, 0, {0}, {1}, 'G', 2, 1, "b");        // w alone: its direction goes
  const int64_t zero[2] = {0, 0};
  ASSERT_EQ(mipbblin_linearize(env, lp, nullptr, 0, zero), 0) << errors;
  ASSERT_NE(set(), nullptr);
  ASSERT_EQ(set()->count, 1);
  EXPECT_EQ(set()->indcol[0], 2);
  EXPECT_EQ(entries()[0].name, "a");
  // x + y = s defines the entry's column.
  EXPECT_EQ(rowname(0), "a_row");
}

}  // namespace

namespace {

using ReformStrengthen = PreindTest;

// The forms are strengthened as rows under internal parameter 1107 (2:
// single-row strengthening, 3: also divided by the gcd with b), both
// senses alike; a form the strengthening empties settles its indicator.
TEST_F(ReformStrengthen, FormsStrengthenedByLevel) {
  const struct {
    int level;
    char sense;
    double sign;
    const char *row;
    double rhs;
  } cases[] = {
      {1, 'L', 1, "5*0 3*1 -4*3 E 0", 1.5},
      {2, 'L', 1, "2*0 2*1 -2*3 E 0", 1.0},
      {3, 'L', 1, "1*0 1*1 -1*3 E 0", 1.0},
      {3, 'G', -1, "-1*0 -1*1 -1*3 E 0", -1.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.level);
    TearDown();
    SetUp();
    ASSERT_EQ(set_int(1107, c.level), 0);
    cols("BBB", {0, 0, 0}, {1, 1, 1});
    ind(2, 0, {0, 1}, {c.sign * 5, c.sign * 3}, c.sense, c.sign * 6, 1);
    ASSERT_EQ(preind_reformulate(env, lp, nullptr), 0) << errors;
    ASSERT_EQ(set()->count, 1);
    EXPECT_EQ(rowtext(0), c.row);
    EXPECT_EQ(set()->rhs[0], c.rhs);
  }
}

TEST_F(ReformStrengthen, RedundantFormFixesTheReverseIndicator) {
  ASSERT_EQ(set_int(1107, 2), 0);
  cols("BBB", {0, 0, 0}, {1, 1, 1});
  ind(2, 0, {0, 1}, {1, 1}, 'L', 3, 2);
  ASSERT_EQ(preind_reformulate(env, lp, nullptr), 0) << errors;
  EXPECT_EQ(set()->count, 0);
  double lb = 0;
  ASSERT_EQ(ZLVgetlb(handle, lp, &lb, 2, 2), 0);
  EXPECT_EQ(lb, 1.0);
}

}  // namespace
