// Inequality rows tested against the bounds the other rows imply on their
// columns: redundant rows dropped, an unsatisfiable one ends presolve. Also
// the implied bounds of one column and the finite working bounds that
// propagation gives the columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presolve_fixture.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"

using namespace presolve_test;

namespace {

class ImpliedRows : public LoggedFixture {
 protected:
  PresolveState *state(const Model &m) {
    preutil_free_presolve(inner(), lp);
    EXPECT_EQ(load(env, lp, m), 0);
    EXPECT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    if (ps != nullptr) preutil_row_activities(ps, prework::clock_of(inner()));
    return ps;
  }
};

TEST_F(ImpliedRows, RowsAgainstTheBoundsOfTheOtherRows) {
  struct Case {
    const char *what;
    Model m;
    int status;
    std::vector<int> dropped;  // 1 per row dropped
  } cases[] = {
      {"M below the right-hand side", {{0, 0}, {3, 3}, {0, 0}, {{1, 1}}, "L", {10}, {}, ""}, 0, {1}},
      {"M at the right-hand side", {{0, 0}, {5, 5}, {0, 0}, {{1, 1}}, "L", {10}, {}, ""}, 0, {0}},
      {"G row never met", {{0, 0}, {4, 4}, {0, 0}, {{1, 1}}, "G", {10}, {}, ""}, 1117, {0}},
      // Row 0 alone bounds x0 (x0 <= 4): it is tested with x0 <= 20 and
      // kept; row 1 uses x0 <= 4 and goes.
      {"own implied bound unused",
       {{0, 0}, {20, 1}, {0, 0}, {{1, 1}, {1, -1}}, "LL", {4, 10}, {}, ""}, 0, {0, 1}},
      {"equality and one-entry rows stay",
       {{0, 0}, {1, 1}, {0, 0}, {{1, 1}, {1, 0}}, "EL", {1, 5}, {}, ""}, 0, {0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    log.text.clear();
    PresolveState *ps = state(c.m);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(presolve_implied_bound_rows(inner(), ps), c.status);
    for (size_t i = 0; i < c.dropped.size(); ++i) {
      EXPECT_EQ(ps->row_count[i] < 0, c.dropped[i] != 0) << i;
    }
    if (c.status == 1117) {
      EXPECT_NE(log.text.find("Implied bounds make row 'c1' infeasible.\n"), std::string::npos)
          << log.text;
    }
  }
}

// 24 columns in [0, 3] (x7 in [0, 20]) on the cycle of rows
// x_i + x_{i+1} <= 10, but row 5: x5 + x6 <= 1, row 6: x6 + x7 <= 4.5 and
// row 7: x7 + x8 <= 2. Every row but 5 and 7 is redundant against the
// bounds of the others.
Model cycle() {
  const int n = 24;
  Model m{std::vector<double>(n, 0), std::vector<double>(n, 3), std::vector<double>(n, 0),
          {}, std::string(n, 'L'), std::vector<double>(n, 10), {}, ""};
  m.ub[7] = 20;
  m.rhs[5] = 1;
  m.rhs[6] = 4.5;
  m.rhs[7] = 2;
  for (int i = 0; i < n; ++i) {
    std::vector<double> r(n, 0);
    r[i] = r[(i + 1) % n] = 1;
    m.rows.push_back(r);
  }
  return m;
}

TEST_F(ImpliedRows, FewChangedRowsTestOnlyTheRowsNearThem) {
  // Tracking off: every row.
  PresolveState *ps = state(cycle());
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(presolve_implied_bound_rows(inner(), ps), 0);
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(ps->row_count[i] < 0, i != 5 && i != 7) << i;
  }
  // Only row 5 changed: it is tested, and so are the rows of the columns it
  // bounds (x5 and x6: rows 4 and 6). Row 6 needs x7's bound from row 7,
  // which is not tested.
  ps = state(cycle());
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(presolve_start_tracking(inner(), ps), 0);
  PresolveChangeLists &L = ps->changes;
  L.track_mode = 2;
  L.rows2_list[0] = 5;
  L.rows2_pass_len = 1;
  const int32_t before = ps->rows_removed;
  EXPECT_EQ(presolve_implied_bound_rows(inner(), ps), 0);
  EXPECT_EQ(ps->rows_removed - before, 2);
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(ps->row_count[i] < 0, i == 4 || i == 6) << i;
  }
  for (int j = 0; j < 24; ++j) {
    EXPECT_GT(ps->col_count0[j], 0) << j;  // marks undone
  }
}

// Bounds that the rows imply for column 0, with and without integer
// rounding and the objective's dominated-bound limit.
TEST_F(ImpliedRows, ImpliedBoundsOfAColumn) {
  struct Case {
    const char *what;
    Model m;
    char type;
    int dual;
    double lo, up;
  } cases[] = {
      {"own infinite contribution", {{-INF, 2}, {INF, 5}, {0, 0}, {{1, 1}}, "L", {10}, {}, ""},
       'C', 0, -INF, 8},
      {"finite minimum", {{0, 2}, {INF, 5}, {0, 0}, {{1, 1}}, "L", {10}, {}, ""}, 'C', 0, -INF, 8},
      {"two infinite contributions",
       {{0, -INF, -INF}, {1, INF, INF}, {0, 0, 0}, {{1, 1, 1}}, "L", {1}, {}, ""}, 'C', 0, -INF,
       INF},
      {"integer just below 4", {{0, 0}, {10, 1}, {0, 0}, {{1, 1}}, "L", {3.999999}, {}, ""}, 'I',
       0, -INF, 4},
      {"integer below 4", {{0, 0}, {10, 1}, {0, 0}, {{1, 1}}, "L", {3.9999}, {}, ""}, 'I', 0, -INF,
       3},
      {"row only", {{0, 0}, {100, 3}, {1, 0}, {{1, 1}}, "G", {4}, {}, ""}, 'C', 0, 1, INF},
      {"dominated above 4", {{0, 0}, {100, 3}, {1, 0}, {{1, 1}}, "G", {4}, {}, ""}, 'C', 1, 1, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PresolveState *ps = state(c.m);
    ASSERT_NE(ps, nullptr);
    double lo = 0, up = 0;
    presolve_implied_column_bounds(ps, 0, c.type, 0, ps->lb, ps->ub, &lo, &up, c.dual,
                                   prework::clock_of(inner()));
    // Activities are kept with outward rounding.
    EXPECT_NEAR(lo, c.lo, 1e-9);
    EXPECT_NEAR(up, c.up, 1e-9);
  }
}

// Working bounds made finite by propagation, the state's bounds left alone;
// the tame mode leaves rows with large coefficients out of the sweeps, and
// a new bound of 1e10 or more is never folded into the activities.
TEST_F(ImpliedRows, ImpliedFiniteBoundsByPropagation) {
  struct Case {
    const char *what;
    Model m;
    int size_flag;
    std::vector<double> lo, up;  // working bounds afterwards
    int max_inf;                 // row 0's infinite contributions to its maximum afterwards
  } cases[] = {
      {"upper from the row", {{0, 0}, {INF, 5}, {0, 0}, {{1, 1}}, "L", {10}, {}, ""}, 1, {0, 0},
       {10, 5}, 0},
      {"free column on both sides of an equality",
       {{-INF, 0}, {INF, 3}, {0, 0}, {{1, -1}}, "E", {0}, {}, ""}, 1, {0, 0}, {3, 3}, 0},
      {"large coefficient used", {{0, 0}, {INF, 5}, {0, 0}, {{1000, 1}}, "L", {10}, {}, ""}, 1,
       {0, 0}, {0.01, 5}, 0},
      {"large coefficient, tame mode", {{0, 0}, {INF, 5}, {0, 0}, {{1000, 1}}, "L", {10}, {}, ""},
       0, {0, 0}, {0.01, 5}, 1},
      {"bound of 1e10 not folded", {{0, 0}, {INF, 5}, {0, 0}, {{1, 1}}, "L", {1e10}, {}, ""}, 1,
       {0, 0}, {1e10, 5}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PresolveState *ps = state(c.m);
    ASSERT_NE(ps, nullptr);
    const std::vector<double> lb(ps->lb, ps->lb + 2), ub(ps->ub, ps->ub + 2);
    std::vector<double> up(2), lo(2);
    ASSERT_EQ(presolve_implied_finite_bounds(inner(), ps, up.data(), lo.data(), c.size_flag), 0);
    for (int j = 0; j < 2; ++j) {
      EXPECT_NEAR(lo[j], c.lo[j], 1e-12) << j;
      EXPECT_NEAR(up[j], c.up[j], 1e-12) << j;
      EXPECT_EQ(ps->lb[j], lb[j]) << j;
      EXPECT_EQ(ps->ub[j], ub[j]) << j;
    }
    EXPECT_EQ(ps->activity[0].max_inf, c.max_inf);
  }
}

}  // namespace
