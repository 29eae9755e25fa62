// Inequality rows tested against the bounds the other rows imply on their
// columns: redundant rows dropped, an unsatisfiable one ends presolve.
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

}  // namespace
