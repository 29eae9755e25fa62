// Change tracking of the presolve passes: the start solution taken at
// creation, its check when the lists roll, and the column sweep over the
// current list.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "presolve_fixture.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

using namespace presolve_test;

namespace {

// max 2 x0 + x1: 1 <= x0 + x1 <= 4 (ranged), x0 - x1 <= 1, 0 <= x <= 3.
// LP optimum (2.5, 1.5), integer optimum (2, 2); the range column holds
// the activity minus the right-hand side, 3 in both.
Model ranged() {
  return {{0, 0}, {3, 3}, {-2, -1}, {{1, 1}, {1, -1}}, "RL", {1, 1}, {3, 0}, ""};
}

class Start : public EnvFixture {
 protected:
  PresolveState *create() {
    EXPECT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    return lp->presolve;
  }
};

TEST_F(Start, TakenAsHiddenParameter1085Asks) {
  struct Case {
    const char *what;
    int how;
    bool solve_first;
    bool mip;
    double h2096;
    std::vector<double> x;  // empty: no start
  } cases[] = {
      {"off", 0, true, false, 1e75, {}},
      {"stored, no solution", 2, false, false, 1e75, {}},
      {"stored solution", 2, true, false, 1e75, {2.5, 1.5, 3}},
      {"solved LP", 3, false, false, 1e75, {2.5, 1.5, 3}},
      {"solved MIP", 3, false, true, 1e75, {2, 2, 3}},
      {"hidden 2096 below 1e20", 3, false, false, 1e10, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Model m = ranged();
    if (c.mip) m.ctype = "II";
    ASSERT_EQ(load(env, lp, m), 0);
    ASSERT_EQ(ZLVsetintparam(env, 1085, 0), 0);
    if (c.solve_first) {
      ASSERT_EQ(ZLVlpopt(env, lp), 0);
    }
    ASSERT_EQ(ZLVsetintparam(env, 1085, c.how), 0);
    ASSERT_EQ(ZLVsetdblparam(env, 2096, c.h2096), 0);
    PresolveState *ps = create();
    ASSERT_NE(ps, nullptr);
    if (c.x.empty()) {
      EXPECT_EQ(ps->start_x, nullptr);
    } else {
      ASSERT_NE(ps->start_x, nullptr);
      ASSERT_EQ(ps->ncols, 3);
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(ps->start_x[j], c.x[j], 1e-7) << j;
    }
    preutil_free_presolve(inner(), lp);
  }
}

// A state of a 3 x 3 problem with every line tracked and the start
// (1, 1, 1), which holds.
class Rolls : public EnvFixture {
 protected:
  void SetUp() override {
    EnvFixture::SetUp();
    build();
  }
  void build() {
    preutil_free_presolve(inner(), lp);
    Model m{{0, 0, 0}, {2, 2, 2}, {1, 1, 1}, {{1, 1, 0}, {0, 1, 1}, {1, 0, 1}}, "LGE", {2, 2, 2}, {}, ""};
    ASSERT_EQ(load(env, lp, m), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    ps = lp->presolve;
    ASSERT_EQ(presolve_start_tracking(inner(), ps), 0);
    ps->start_x = static_cast<double *>(zlvsys_calloc(inner()->allocator, 3, sizeof(double)));
    for (int j = 0; j < 3; ++j) ps->start_x[j] = 1.0;
  }
  PresolveState *ps = nullptr;
};

TEST_F(Rolls, StartIsCheckedOverTheChangedLinesBeforeTheStepCount) {
  enum Roll { kInner, kOuter, kRebuild };
  struct Case {
    const char *what;
    Roll roll;
    bool column;     // a column's bound, else a row's right-hand side, moves
    int8_t flag;     // the line's flag in the list being rolled
    bool removed;    // the line's count is negative
    int expect;
  } cases[] = {
      {"changed column, inner", kInner, true, 2, false, 1117},
      {"listed column, inner", kInner, true, 1, false, 0},
      {"removed column, inner", kInner, true, 2, true, 0},
      {"changed row, inner", kInner, false, 2, false, 1117},
      {"changed column, outer", kOuter, true, 3, false, 1117},
      {"listed column, outer", kOuter, true, 2, false, 0},
      {"changed row, outer", kOuter, false, 3, false, 1117},
      {"changed column, rebuild", kRebuild, true, 2, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    build();
    PresolveChangeLists &L = ps->changes;
    if (c.column) {
      ps->ub[1] = 0.5;  // x1 = 1 is cut off
      int8_t *flag = c.roll == kInner ? L.cols1_flag : L.cols2_flag;
      flag[1] = c.roll == kRebuild ? 2 : c.flag;
      if (c.roll == kRebuild) L.cols1_flag[1] = c.flag;
      if (c.removed) ps->col_count0[1] = -1;
    } else {
      ps->rhs[0] = 1.5;  // row 0, 'L', has activity 2
      int8_t *flag = c.roll == kInner ? L.rows1_flag : L.rows2_flag;
      flag[0] = c.flag;
    }
    const int32_t steps = ps->step_count;
    const int s = c.roll == kInner   ? presolve_roll_inner_lists(inner(), ps)
                  : c.roll == kOuter ? presolve_roll_outer_lists(inner(), ps)
                                     : presolve_rebuild_lists(inner(), ps);
    EXPECT_EQ(s, c.expect);
    EXPECT_EQ(ps->step_count, steps + (c.expect == 0 ? 1 : 0));
  }
}

// A column the reductions added has no start value: neither its bounds nor
// a row holding it can show the start cut off.
TEST_F(Rolls, AddedColumnsAreNotCheckedAgainstTheStart) {
  ps->ncols_at_start = 2;  // column 2 taken as added during presolve
  ps->start_x[2] = 5.0;    // beyond its bound and off its rows
  PresolveChangeLists &L = ps->changes;
  L.cols1_flag[2] = 2;
  L.rows1_flag[1] = 2;  // x1 + x2 >= 2
  L.rows1_flag[2] = 2;  // x0 + x2 = 2
  EXPECT_EQ(presolve_roll_inner_lists(inner(), ps), 0);
  // A known column stays checked.
  build();
  ps->ncols_at_start = 2;
  ps->ub[0] = 0.5;
  ps->changes.cols1_flag[0] = 2;
  EXPECT_EQ(presolve_roll_inner_lists(inner(), ps), 1117);
}

TEST_F(Rolls, ColumnSweepVisitsTheCurrentList) {
  // Column 2's bounds cross: the column check finds it infeasible.
  ps->lb[2] = 2.0;
  ps->ub[2] = 1.0;
  PresolveChangeLists &L = ps->changes;
  struct Case {
    const char *what;
    int32_t mode;
    int32_t listed;  // the one column of the current pass
    int expect;
  } cases[] = {
      {"mode 1, other column", 1, 0, 0},
      {"mode 1, the column", 1, 2, 1117},
      {"mode 2, other column", 2, 1, 0},
      {"mode 2, the column", 2, 2, 1117},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    L.track_mode = c.mode;
    int32_t *list = c.mode == 1 ? L.cols1_list : L.cols2_list;
    list[0] = c.listed;
    L.cols1_pass_len = 1;
    if (c.mode == 2) L.cols2_pass_len = 1;
    EXPECT_EQ(presolve_empty_columns(inner(), ps), c.expect);
  }
  // Tracking off: every column.
  presolve_stop_tracking(inner(), ps);
  EXPECT_EQ(presolve_empty_columns(inner(), ps), 1117);
}

// The 12-row chain over n >= 12 columns: row i holds x_i and x_{i+1}
// (i < 11); row 11 holds x_11, x_0 and x_5.
Model chain(size_t n) {
  Model m{std::vector<double>(n, 0), std::vector<double>(n, 1), std::vector<double>(n, 0),
          {}, std::string(12, 'L'), std::vector<double>(12, 1), {}, ""};
  for (size_t i = 0; i < 12; ++i) {
    std::vector<double> r(n, 0);
    r[i] = 1;
    if (i < 11) r[i + 1] = 1;
    else r[0] = r[5] = 1;
    m.rows.push_back(r);
  }
  return m;
}

}  // namespace

// Lines a reduction revisits: the changed rows (or columns), then the rows
// sharing a column with them (or the columns sharing a row), each once;
// nothing when a tenth of the lines changed or they touch more than a fifth
// of the crossing lines. The counts are the same afterwards.
TEST_F(Rolls, ChangedLinesWithTheirNeighbours) {
  // 12 x 12: row i holds x_i and x_{i+1} (i < 11); row 11 holds x_11, x_0
  // and x_5.
  const Model m = chain(12);
  struct Case {
    const char *what;
    bool columns;
    std::vector<int32_t> changed;
    bool listed;
    std::vector<int32_t> lines;
  } cases[] = {
      {"row 0", false, {0}, true, {0, 11, 1}},
      {"row 11 touches 3 of 12 columns", false, {11}, false, {}},
      {"two of 12 rows", false, {0, 6}, false, {}},
      {"column 3", true, {3}, true, {3, 2, 4}},
      {"column 5 touches 3 of 12 rows", true, {5}, false, {}},
      {"two of 12 columns", true, {1, 8}, false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    preutil_free_presolve(inner(), lp);
    ASSERT_EQ(load(env, lp, m), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    ps = lp->presolve;
    ASSERT_EQ(presolve_start_tracking(inner(), ps), 0);
    ASSERT_EQ(ps->nrows, 12);
    PresolveChangeLists &L = ps->changes;
    const bool one = L.track_mode == 1;
    int32_t *list = c.columns ? (one ? L.cols1_list : L.cols2_list) : (one ? L.rows1_list : L.rows2_list);
    int32_t &len = c.columns ? (one ? L.cols1_pass_len : L.cols2_pass_len) : (one ? L.rows1_pass_len : L.rows2_pass_len);
    for (size_t q = 0; q < c.changed.size(); ++q) list[q] = c.changed[q];
    len = int32_t(c.changed.size());
    const std::vector<int32_t> rc(ps->row_count, ps->row_count + 12), cc(ps->col_count0, ps->col_count0 + 12);
    std::vector<int32_t> out(12, -1);
    int32_t n = -1;
    const bool got = c.columns ? presolve_collect_changed_rows(ps, true, out.data(), &n, detmt_dummy_clock())
                               : presolve_collect_changed_rows(ps, out.data(), &n, detmt_dummy_clock());
    EXPECT_EQ(got, c.listed);
    if (c.listed) {
      EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + n), c.lines);
    }
    EXPECT_EQ(std::vector<int32_t>(ps->row_count, ps->row_count + 12), rc);
    EXPECT_EQ(std::vector<int32_t>(ps->col_count0, ps->col_count0 + 12), cc);
  }
}

// Columns the dual column pass visits: the changed columns, then the live
// columns of each changed row, each once; nothing when a fifth of the rows
// changed or the changed rows' entries and columns reach a third of the
// columns. The counts are the same afterwards.
TEST_F(Rolls, ChangedColumnsAndTheColumnsOfChangedRows) {
  // The same 12 x 12 chain: row i holds x_i and x_{i+1}; row 11 holds x_11,
  // x_0 and x_5.
  const Model m = chain(12);
  struct Case {
    const char *what;
    std::vector<int32_t> rows, cols;
    bool made;
    std::vector<int32_t> listed;
  } cases[] = {
      {"row 0 and column 5", {0}, {5}, true, {5, 0, 1}},
      {"row 0 and its column 1", {0}, {1}, true, {1, 0}},
      {"row 11 and column 5 reach a third", {11}, {5}, false, {}},
      {"three of 12 rows", {0, 4, 8}, {}, false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    preutil_free_presolve(inner(), lp);
    ASSERT_EQ(load(env, lp, m), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    ps = lp->presolve;
    ASSERT_EQ(presolve_start_tracking(inner(), ps), 0);
    PresolveChangeLists &L = ps->changes;
    const bool one = L.track_mode == 1;
    for (size_t q = 0; q < c.rows.size(); ++q) (one ? L.rows1_list : L.rows2_list)[q] = c.rows[q];
    for (size_t q = 0; q < c.cols.size(); ++q) (one ? L.cols1_list : L.cols2_list)[q] = c.cols[q];
    (one ? L.rows1_pass_len : L.rows2_pass_len) = int32_t(c.rows.size());
    (one ? L.cols1_pass_len : L.cols2_pass_len) = int32_t(c.cols.size());
    const std::vector<int32_t> cc(ps->col_count0, ps->col_count0 + 12);
    std::vector<int32_t> out(12, -1);
    int made = -1;
    int32_t n = -1;
    presolve_collect_changed_columns(ps, 1, &made, out.data(), &n, detmt_dummy_clock());
    EXPECT_EQ(made != 0, c.made);
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + (n > 0 ? n : 0)), c.listed);
    EXPECT_EQ(std::vector<int32_t>(ps->col_count0, ps->col_count0 + 12), cc);
  }
}

// Candidates of the free-column-singleton pass: the changed singleton
// columns, then the singletons of the changed rows that are not on the
// changed-column list; nothing when the changes reach a fifth of the
// problem.
TEST_F(Rolls, ChangedSingletonColumns) {
  // The 12-row chain over x_0..x_11 plus x_12 alone in row 3 and x_13 alone
  // in row 7.
  Model m = chain(14);
  m.rows[3][12] = 1;
  m.rows[7][13] = 1;
  struct Case {
    const char *what;
    std::vector<int32_t> rows, cols;
    bool made;
    std::vector<int32_t> listed;
  } cases[] = {
      {"row 3", {3}, {}, true, {12}},
      {"row 3 and column 13", {3}, {13}, true, {13, 12}},
      {"row 3 and its listed singleton", {3}, {12}, true, {12}},
      {"three of 12 rows", {0, 4, 8}, {}, false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    preutil_free_presolve(inner(), lp);
    ASSERT_EQ(load(env, lp, m), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    ps = lp->presolve;
    ASSERT_EQ(presolve_start_tracking(inner(), ps), 0);
    PresolveChangeLists &L = ps->changes;
    for (int32_t j = 0; j < ps->ncols; ++j) L.cols1_flag[j] = 0;
    for (size_t q = 0; q < c.rows.size(); ++q) L.rows1_list[q] = c.rows[q];
    for (size_t q = 0; q < c.cols.size(); ++q) {
      L.cols1_list[q] = c.cols[q];
      L.cols1_flag[c.cols[q]] = 1;
    }
    L.rows1_count = int32_t(c.rows.size());
    L.cols1_count = int32_t(c.cols.size());
    std::vector<int32_t> out(14, -1);
    int made = -1;
    int32_t n = -1;
    presolve_collect_changed_singletons(ps, &made, out.data(), &n, detmt_dummy_clock());
    EXPECT_EQ(made != 0, c.made);
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + (n > 0 ? n : 0)), c.listed);
  }
}
