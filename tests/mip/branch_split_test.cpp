// Split branching from a tableau row: the split built from a row (which
// columns join, coefficients, right-hand side, the down child's fixings
// and both bound increases), and the side an inequality's slack serves.
#include <cmath>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipbbsplit.h"
#include "zelvo/runtime/detmt.h"

namespace {

using BranchSplitTest = MipTest;

TableauEntry entry(int32_t col, bool upper, double alpha, double rc, double lo, double hi) {
  TableauEntry e;
  e.column = col;
  e.at_upper = upper;
  e.alpha = alpha;
  e.rc = rc;
  e.cost = std::fabs(rc);
  e.lower = lo;
  e.upper = hi;
  e.width = lo <= -1e20 || hi >= 1e20 ? 1e75 : hi - lo;
  return e;
}

// Column 2 basic at 3.4 (types "IIIC": 0, 1 and 2 integer, 3
// continuous); column 0 at its lower bound moves it up (cost 1 per unit),
// a slack (column 4) moves it down at ratio 0.4; the row's third entry
// varies.
TEST(BranchSplit, SplitFromRowTable) {
  const char *ctype = "IIIC";
  const TableauEntry up_side = entry(0, false, 1.0, 1.0, 0, 10);
  TableauEntry slack = entry(4, false, -0.5, 0.2, 0, 1e20);
  struct Case {
    const char *what;
    TableauEntry third;
    bool with_slack;
    int want;
    double down, up;
    std::vector<int32_t> cols;
    std::vector<double> coef;
    double rhs;
    char fixkind;
    double fixvalue;
  };
  const Case cases[] = {
      // At its upper bound 5, coefficient -2, reduced cost -0.5: joins,
      // -x1 + x2 <= -2 against >= -1, the down child holds x1 at 5. The
      // down knapsack takes x1 first (ratio 0.25), after it the slack.
      {"joins", entry(1, true, -2.0, -0.5, 0, 5), true, 1, 0.16, 0.6, {1, 2}, {-1, 1}, -2, 'L', 5},
      // A reduced cost that is not negative (the column at its lower
      // bound) keeps it out.
      {"reduced cost", entry(1, false, -2.0, 0.5, 0, 5), true, 0, 0, 0, {}, {}, 0, ' ', 0},
      // Less than a whole unit per unit.
      {"coefficient", entry(1, true, -0.5, -0.5, 0, 5), true, 0, 0, 0, {}, {}, 0, ' ', 0},
      {"continuous", entry(3, true, -2.0, -0.5, 0, 5), true, 0, 0, 0, {}, {}, 0, ' ', 0},
      // The down part covers 0.2 of the need 0.4: no split.
      {"short down part", entry(1, true, -2.0, -0.5, 4.9, 5), false, 0, 0, 0, {}, {}, 0, ' ', 0},
      // Without the slack the joined column was the whole down part: the
      // split stands with an infinite down increase.
      {"down part used up", entry(1, true, -2.0, -0.5, 0, 5), false, 1, 1e75, 0.6, {1, 2}, {-1, 1}, -2, 'L', 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TableauRow row;
    row.entries = {up_side, c.third};
    if (c.with_slack) row.entries.push_back(slack);
    RowSplit sp;
    ASSERT_EQ(mipbbvar_split_from_row(row, 4, ctype, 2, 3.4, 1e-9, nullptr, &sp), c.want);
    if (c.want == 0) continue;
    EXPECT_NEAR(sp.up_increase, c.up, 1e-12);
    EXPECT_NEAR(sp.down_increase, c.down, 1e-12);
    EXPECT_EQ(sp.down_infinite, c.down >= 1e75);
    EXPECT_EQ(sp.columns, c.cols);
    EXPECT_EQ(sp.coef, c.coef);
    EXPECT_DOUBLE_EQ(sp.rhs, c.rhs);
    ASSERT_EQ(sp.fix_column.size(), 1u);
    EXPECT_EQ(sp.fix_column[0], 1);
    EXPECT_EQ(sp.fix_kind[0], c.fixkind);
    EXPECT_DOUBLE_EQ(sp.fix_value[0], c.fixvalue);
  }
}

// A semi-continuous or semi-integer column never joins: it may sit at 0
// outside the bounds the right-hand side is built from, so the down
// child's fixings would cut off its points at 0.
TEST(BranchSplit, SemiColumnsStayOut) {
  for (const char *ctype : {"ISIC", "INIC"}) {
    SCOPED_TRACE(ctype);
    TableauRow row;
    row.entries = {entry(0, false, 1.0, 1.0, 0, 10), entry(1, true, -2.0, -0.5, 0, 5),
                   entry(4, false, -0.5, 0.2, 0, 1e20)};
    RowSplit sp;
    EXPECT_EQ(mipbbvar_split_from_row(row, 4, ctype, 2, 3.4, 1e-9, nullptr, &sp), 0);
  }
}

// The knapsack arrays: the up part in front, the down part behind, ratios
// cost over |alpha|, capacities width times |alpha|.
TEST(BranchSplit, KnapsackArrays) {
  TableauRow row;
  row.entries = {entry(0, false, -1.0, 2.0, 0, 1), entry(1, true, 4.0, -2.0, 0, 3), entry(5, false, -2.0, 1.0, 0, 1e20)};
  RowKnapsack ks;
  double down = 0, up = 0;
  mipbbvar_tableaurow_bounds(row, &ks, &down, &up, -0.5, -0.5, nullptr, nullptr, 1e-9, nullptr);
  ASSERT_EQ(ks.item.size(), 3u);
  EXPECT_EQ(ks.negstart, 1);
  EXPECT_EQ(ks.item[0], 1);
  EXPECT_DOUBLE_EQ(ks.ratio[0], 0.5);
  EXPECT_DOUBLE_EQ(ks.capacity[0], 12.0);
  EXPECT_DOUBLE_EQ(up, 0.25);
  // Down: column 5 at ratio 0.5 before column 0 at ratio 2.
  EXPECT_DOUBLE_EQ(down, 0.25);
}

// An inequality's slack moves off its bound one way only: x <= 2.5 (as a
// row, x basic) bounds the down child by the row's dual and leaves the up
// child without a cover (it is infeasible); x >= 1.5 the other way round.
// A ranged row 1.5 <= x <= 2.5 moves only away from the end it sits at.
TEST_F(BranchSplitTest, SlackServesOneChild) {
  struct Case {
    char sense;
    double rhs, range, obj;
    double x;
    double down, up;
  };
  const Case cases[] = {{'L', 2.5, 0, -1.0, 2.5, 0.5, 1e75},
                        {'G', 1.5, 0, 1.0, 1.5, 1e75, 0.5},
                        {'R', 1.5, 1.0, -1.0, 2.5, 0.5, 1e75},
                        {'R', 1.5, 1.0, 1.0, 1.5, 1e75, 0.5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(1, c.sense) + " obj " + std::to_string(c.obj));
    int beg = 0, cnt = 1, ind = 0;
    double val = 1.0, lb = 0, ub = 10, obj = c.obj, rhs = c.rhs, rng = c.range;
    char sense = c.sense;
    ASSERT_EQ(ZLVcopylp(handle, lp, 1, 1, 1, &obj, &rhs, &sense, &beg, &cnt, &ind, &val, &lb, &ub,
                        c.sense == 'R' ? &rng : nullptr),
              0)
        << errors;
    ASSERT_EQ(ZLVdualopt(handle, lp), 0);
    ASSERT_EQ(ZLVgetstat(handle, lp), 1);
    TableauRow row;
    ASSERT_EQ(mipbbvar_tableaurow(env, lp, 0, &row), 0);
    const double f = c.x - std::floor(c.x);
    EXPECT_NEAR(mipbbvar_rowbound(row.entries, true, f, 1e-9, nullptr, detmt_env_clock(env)), c.down, 1e-9);
    EXPECT_NEAR(mipbbvar_rowbound(row.entries, false, 1 - f, 1e-9, nullptr, detmt_env_clock(env)), c.up, 1e-9);
  }
}

}  // namespace
