// The aggregator on small models and small netlib models: the solution of
// the original model satisfies every row left, the objective keeps its
// value, both matrix copies agree and the activities are fresh.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "aggregat_check.h"
#include "presolve_fixture.h"
#include "support/failalloc.h"
#include "zelvo/presolve/aggregat.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

using namespace presolve_test;

namespace {

class Aggregator : public EnvFixture {};

TEST_F(Aggregator, TwoEntryRowSubstitutesIntoOtherRows) {
  // x0 + x1 = 4 (two entries); x0 - x1 + x2 <= 6; x0 + x1 + x2 >= 1.
  Model m{{0, 0, 0}, {10, 10, 10}, {1, 2, 3}, {{1, 1, 0}, {1, -1, 1}, {1, 1, 1}}, "ELG",
          {4, 6, 1}, {}, ""};
  ASSERT_EQ(load(env, lp, m), 0);
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  ASSERT_EQ(aggregat_aggregate(inner(), lp, nullptr, 0), 0);
  EXPECT_GE(ps->agg_substitutions, 1);
  EXPECT_EQ(ps->row_count[0], -1);
  EXPECT_EQ(ps->row_code[0], -2);
  // x1 in row 2 cancels (coefficient 1 - 1); in row 1 it becomes -2.
  aggcheck::expect_consistent(ps);
  const std::vector<double> x = {1, 3, 2};
  aggcheck::expect_point_holds(ps, x, 1 * 1 + 2 * 3 + 3 * 2);
}

TEST_F(Aggregator, FreeColumnAndImpliedFreeColumn) {
  // x0 free in 2 x0 + x1 + x2 = 3; x3 implied free in x3 - x1 = 0.
  Model m{{-INF, 0, 0, 0}, {INF, 5, 5, INF}, {1, 0, 1, 1},
          {{2, 1, 1, 0}, {0, -1, 0, 1}, {1, 1, 0, 1}}, "EEL", {3, 0, 9}, {}, ""};
  ASSERT_EQ(load(env, lp, m), 0);
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  ASSERT_EQ(aggregat_aggregate(inner(), lp, nullptr, 0), 0);
  EXPECT_GE(ps->agg_substitutions, 2);
  EXPECT_EQ(ps->col_count0[0], -1);
  aggcheck::expect_consistent(ps);
  const std::vector<double> x = {-0.5, 2, 2, 2};
  aggcheck::expect_point_holds(ps, x, -0.5 + 2 + 2);
  // The records: one per substitution, on the stack.
  int records = 0;
  for (const ReductionRecord *r = ps->reduction_top; r != nullptr; r = r->prev)
    records += r->kind == 15 || r->kind == 27 ? 1 : 0;
  EXPECT_EQ(records, ps->agg_substitutions);
}

// A substitution whose cost transfer would put terms far beyond the other
// columns' costs into the objective is not made; a moderate cost moves.
TEST_F(Aggregator, HugeCostStaysOnItsColumn) {
  for (double c : {1.0, 1e8, 1e30}) {
    SCOPED_TRACE(c);
    Model m{{-INF, 0, 0, 0}, {INF, 5, 5, INF}, {c, 0, 1, 1},
            {{2, 1, 1, 0}, {0, -1, 0, 1}, {1, 1, 0, 1}}, "EEL", {3, 0, 9}, {}, ""};
    ASSERT_EQ(load(env, lp, m), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    ASSERT_EQ(aggregat_aggregate(inner(), lp, nullptr, 0), 0);
    EXPECT_EQ(ps->col_count0[0] == -1, c < 1e10);
    aggcheck::expect_consistent(ps);
    for (int32_t k = 1; k < ps->ncols; ++k)
      if (ps->col_count0[k] >= 0) {
        EXPECT_LE(std::fabs(ps->obj[k]), 1e9) << k;
      }
    if (c < 1e10) {
      const std::vector<double> x = {-0.5, 2, 2, 2};
      aggcheck::expect_point_holds(ps, x, -0.5 * c + 2 + 2);
    }
  }
}

// In MIP mode a free column of either continuous letter leaves through an
// inequality row when that is permitted; an integer column never does.
TEST_F(Aggregator, ContinuousColumnsThroughAnInequalityRow) {
  for (const char type : {'C', 'c', 'I'}) {
    Model m{{-INF, 0}, {INF, 3}, {1, 1}, {{1, 1}}, "L", {4}, {}, "CI"};
    ASSERT_EQ(load(env, lp, m), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    ASSERT_TRUE(ps->is_mip);
    ps->ctype[0] = type;
    ASSERT_EQ(aggregat_aggregate(inner(), lp, nullptr, 1), 0);
    EXPECT_EQ(ps->agg_substitutions, type == 'I' ? 0 : 1) << type;
    aggcheck::expect_consistent(ps);
    preutil_free_presolve(inner(), lp);
  }
}

// x0 in [-100, 100] is implied free by x0 + x1 + x2 + x3 + x4 = 10 and
// x0 + x5 + x6 <= 4 (other columns in [0, 10]): it implies [-30, 4]. With
// the inequality permission the 'L' row (length 3 + 1) wins over the
// equality row (length 5) and leaves; without it the equality row goes.
// Bounds tighter than the implied ones keep the column.
TEST_F(Aggregator, ImpliedFreeColumnTakesTheShortestRow) {
  struct Case {
    double lb, ub;
    int ineq_ok;
    int removed_row;  // -1: no substitution
  };
  for (const Case c : {Case{-100, 100, 1, 1}, Case{-100, 100, 0, 0}, Case{-1, 2, 1, -1}}) {
    SCOPED_TRACE(testing::Message() << c.lb << " " << c.ub << " " << c.ineq_ok);
    Model m{{c.lb, 0, 0, 0, 0, 0, 0},
            {c.ub, 10, 10, 10, 10, 10, 10},
            {1, 1, 1, 1, 1, 1, 1},
            {{1, 1, 1, 1, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 1}},
            "EL",
            {10, 4},
            {},
            ""};
    ASSERT_EQ(load(env, lp, m), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    ASSERT_EQ(aggregat_aggregate(inner(), lp, nullptr, c.ineq_ok), 0);
    EXPECT_EQ(ps->agg_substitutions, c.removed_row < 0 ? 0 : 1);
    for (int32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(ps->row_count[i] < 0, i == c.removed_row) << "row " << i;
    }
    aggcheck::expect_consistent(ps);
    preutil_free_presolve(inner(), lp);
  }
}

// Free columns z_i in equality rows z_i + x_a + 2 x_b + 3 x_c = 1 and in
// a few 'L' rows: every substitution fills an 'L' row.
constexpr int kFillEq = 40;
Model filling_model() {
  const int me = kFillEq, ml = 4, n = 2 * me;
  Model m;
  m.lb.assign(size_t(n), 0);
  m.ub.assign(size_t(n), 10);
  m.obj.assign(size_t(n), 1);
  for (int j = 0; j < me; ++j) {
    m.lb[size_t(j)] = -INF;
    m.ub[size_t(j)] = INF;
  }
  for (int i = 0; i < me; ++i) {
    std::vector<double> row(size_t(n), 0);
    row[size_t(i)] = 1;
    for (int t = 0; t < 3; ++t) row[size_t(me + (7 * i + 13 * t) % me)] += 1 + t;
    m.rows.push_back(row);
    m.sense += 'E';
    m.rhs.push_back(1);
  }
  for (int k = 0; k < ml; ++k) {
    std::vector<double> row(size_t(n), 0);
    for (int i = k; i < me; i += ml) row[size_t(i)] = 0.5;
    row[size_t(me + k)] += 1;
    m.rows.push_back(row);
    m.sense += 'L';
    m.rhs.push_back(100);
  }
  return m;
}

// The filled rows outgrow their room, take space from the row before them
// or move behind the last row, and the storage grows; the copies stay
// consistent throughout.
TEST_F(Aggregator, FillingRowsGrowInPlaceOrMove) {
  const Model m = filling_model();
  const int me = kFillEq, n = 2 * me;
  ASSERT_EQ(load(env, lp, m), 0);
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  const int64_t cap0 = ps->nnz_capacity;
  ASSERT_EQ(aggregat_aggregate(inner(), lp, nullptr, 0), 0);
  EXPECT_EQ(ps->agg_substitutions, me);
  EXPECT_GT(aggregat_last_moves(), 0);
  EXPECT_GT(ps->nnz_capacity, cap0);
  aggcheck::expect_consistent(ps);
  // A point of the original rows: x = 1 for every bounded column, z from
  // its equality row.
  std::vector<double> x(size_t(n), 1);
  double z = 0;
  for (int i = 0; i < me; ++i) {
    double rest = 0;
    for (int j = me; j < n; ++j) rest += m.rows[size_t(i)][size_t(j)];
    x[size_t(i)] = 1 - rest;
  }
  for (double v : x) z += v;
  aggcheck::expect_point_holds(ps, x, z);
}

// Each allocation of an aggregator run failing in turn: the run answers
// 1001 and freeing the state leaves no block behind.
TEST_F(Aggregator, FailedAllocationsAreReportedAndFreed) {
  ASSERT_EQ(load(env, lp, filling_model()), 0);
  ZLVENV *e = inner();
  Allocator *own = e->allocator;
  zelvo_test::FailAllocator fa;
  int64_t failed_runs = 0;
  for (int64_t k = 1;; ++k) {
    e->allocator = fa.get();
    ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
    const int64_t f0 = fa.failures();
    fa.set_fail_at(fa.requests() + k);
    const int s = aggregat_aggregate(e, lp, nullptr, 0);
    const bool failed = fa.failures() > f0;
    fa.set_fail_at(0);
    preutil_free_presolve(e, lp);
    e->allocator = own;
    EXPECT_EQ(fa.live(), 0) << k;
    if (!failed) {
      EXPECT_EQ(s, 0);
      break;
    }
    EXPECT_EQ(s, 1001) << k;
    ++failed_runs;
  }
  EXPECT_GT(failed_runs, 2);
}

// With change tracking the aggregator looks only at marked lines and
// leaves the lines it touched marked for the passes that follow.
TEST_F(Aggregator, TrackedRunVisitsMarkedLinesOnly) {
  // Two independent two-entry rows x0 + x1 = 4 and x2 + x3 = 4, and a
  // third row over all columns.
  Model m{{0, 0, 0, 0}, {10, 10, 10, 10}, {1, 2, 3, 4},
          {{1, 1, 0, 0}, {0, 0, 1, 1}, {1, 2, 3, 4}}, "EEL", {4, 4, 30}, {}, ""};
  for (const bool all : {true, false}) {
    ASSERT_EQ(load(env, lp, m), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    ASSERT_EQ(presolve_start_tracking(inner(), ps), 0);
    PresolveChangeLists &c = ps->changes;
    c.track_mode = 2;
    if (!all) {
      for (int32_t i = 0; i < ps->nrows; ++i) c.rows2_flag[i] = 0;
      for (int32_t j = 0; j < ps->ncols; ++j) c.cols2_flag[j] = 0;
      c.rows2_flag[0] = 3;
    }
    ASSERT_EQ(aggregat_aggregate(inner(), lp, nullptr, 0), 0);
    EXPECT_EQ(ps->agg_substitutions, all ? 2 : 1) << all;
    EXPECT_EQ(ps->row_count[0], -1);
    EXPECT_EQ(ps->row_count[1] < 0, all) << all;
    // The row the substitution rewrote is left marked as changed.
    EXPECT_GE(c.rows2_flag[2], 2) << all;
    aggcheck::expect_consistent(ps);
    presolve_stop_tracking(inner(), ps);
    preutil_free_presolve(inner(), lp);
  }
}

// With column block ids only a row whose columns share one block is solved
// for a column: x0 + x1 = 4 is substituted when both lie in block 1, not
// when they lie in blocks 0 and 1.
TEST_F(Aggregator, RowsMixingBlocksAreNotSolved) {
  struct Case {
    const char *what;
    std::vector<int32_t> blocks;
    bool substituted;
  } cases[] = {
      {"one block", {1, 1, 1}, true},
      {"two blocks", {0, 1, 0}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Model m{{0, 0, 0}, {10, 10, 10}, {1, 2, 3}, {{1, 1, 0}, {1, -1, 1}, {1, 0, 1}}, "ELG",
            {4, 6, 1}, {}, ""};
    ASSERT_EQ(load(env, lp, m), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    ps->benders_part = static_cast<int32_t *>(zlvsys_malloc(inner()->allocator, 3 * sizeof(int32_t)));
    for (int j = 0; j < 3; ++j) ps->benders_part[j] = c.blocks[j];
    ps->benders_part_len = 3;
    ASSERT_EQ(aggregat_aggregate(inner(), lp, nullptr, 1), 0);
    EXPECT_EQ(ps->row_count[0] == -1, c.substituted);
    EXPECT_EQ(ps->agg_substitutions > 0, c.substituted);
    aggcheck::expect_consistent(ps);
    preutil_free_presolve(inner(), lp);
  }
}

// One row's outward-rounded activity with its sign and free counts, and
// the requeue of a column's rows: equality rows queued once, others
// touched, removed rows and vacated slots passed over.
TEST(AggregatorRows, ActivityCountsAndRequeue) {
  const double lb[] = {1, -5, -1e20, 0}, ub[] = {3, 1e20, 1e20, 2};
  const int32_t cols[] = {0, 1, 2, 3};
  const double vals[] = {2, -1, 4, 0};
  int32_t p = -1, np = -1, fr = -1;
  RowActivity act{};
  aggregat_row_activity(cols, vals, 4, &p, &np, &act, &fr, lb, ub, detmt_dummy_clock());
  EXPECT_EQ(p, 2);
  EXPECT_EQ(np, 2);
  EXPECT_EQ(fr, 1);
  EXPECT_EQ(act.max, 2 * 3 * 1.0000000000000002 + -1 * (-5 * 1.0000000000000002));
  EXPECT_EQ(act.min, 2 * 1 * 0.9999999999999997);
  EXPECT_EQ(act.min_inf, 2);  // x1 has no upper bound, x2 none at all
  EXPECT_EQ(act.max_inf, 1);

  int8_t marks[] = {0, 3, 2, 0, 1};
  const int32_t rows[] = {0, 1, 2, 3, -1, 4};
  const int32_t counts[] = {2, 2, 3, 0, 1};
  const char senses[] = "EEELG";
  int32_t list[8] = {}, len = 0;
  aggregat_requeue_rows(marks, list, &len, rows, 6, counts, senses, detmt_dummy_clock());
  ASSERT_EQ(len, 2);  // row 1 is in the running list already
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 2);
  const int8_t want[] = {5, 5, 5, 0, 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(marks[i], want[i]) << i;
  marks[0] = 0;
  aggregat_requeue_rows(marks, nullptr, nullptr, rows, 1, counts, senses, detmt_dummy_clock());
  EXPECT_EQ(marks[0], 5);
}

// One matrix copy prepared for the passes: entries of removed cross lines
// and vacated slots leave a live line (also one whose count matches its
// length), a removed line owns nothing, and rooms and links follow storage
// order where it differs from index order.
TEST(AggregatorLines, CompactedAndLinkedInStorageOrder) {
  int32_t counts[] = {3, -1, 2};
  const int32_t cross[] = {1, 0, 2, 1};
  int64_t starts[] = {6, 3, 0}, ends[] = {9, 5, 3};
  int32_t idx[12] = {2, -1, 3, 0, 0, 0, 0, 1, 2, 0, 0, 0};
  double val[12] = {5, 9, 6, 0, 0, 0, 1, 7, 2, 0, 0, 0};
  int64_t rooms[3] = {-7, -7, -7};
  int32_t prev[3] = {-7, -7, -7}, next[3] = {-7, -7, -7}, last = -7;
  aggregat_link_lines(3, counts, cross, starts, ends, idx, val, rooms, prev, next, &last, 12,
                      detmt_dummy_clock());
  EXPECT_EQ((std::vector<int32_t>{counts[0], counts[1], counts[2]}), (std::vector<int32_t>{2, -1, 2}));
  EXPECT_EQ((std::vector<int64_t>{ends[0], ends[1], ends[2]}), (std::vector<int64_t>{8, 3, 2}));
  EXPECT_EQ((std::vector<int32_t>{idx[0], idx[1], idx[6], idx[7]}), (std::vector<int32_t>{2, 3, 0, 2}));
  EXPECT_EQ((std::vector<double>{val[0], val[1], val[6], val[7]}), (std::vector<double>{5, 6, 1, 2}));
  EXPECT_EQ((std::vector<int64_t>{rooms[0], rooms[1], rooms[2]}), (std::vector<int64_t>{6, 0, 6}));
  EXPECT_EQ((std::vector<int32_t>{prev[0], prev[1], prev[2]}), (std::vector<int32_t>{2, -1, -1}));
  EXPECT_EQ((std::vector<int32_t>{next[0], next[1], next[2]}), (std::vector<int32_t>{-1, -1, 0}));
  EXPECT_EQ(last, 0);
}

// Set-up sums every live row afresh and zeroes the activity of a removed
// one.
TEST_F(Aggregator, RemovedRowsActivityIsZeroed) {
  Model m{{0, 0, 0}, {10, 10, 10}, {1, 2, 3}, {{1, 1, 0}, {1, -1, 1}, {1, 1, 1}}, "ELG",
          {4, 6, 1}, {}, ""};
  ASSERT_EQ(load(env, lp, m), 0);
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  ps->row_count[2] = -1;
  ps->activity[2] = RowActivity{-5, 7, 1, 2};
  ASSERT_EQ(aggregat_aggregate(inner(), lp, nullptr, 0), 0);
  EXPECT_EQ(ps->activity[2].min, 0);
  EXPECT_EQ(ps->activity[2].max, 0);
  EXPECT_EQ(ps->activity[2].min_inf, 0);
  EXPECT_EQ(ps->activity[2].max_inf, 0);
  aggcheck::expect_consistent(ps);
}

TEST_F(Aggregator, EmptyStateChangesNothing) {
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
  ASSERT_EQ(aggregat_aggregate(inner(), lp, nullptr, 1), 0);
  EXPECT_EQ(lp->presolve->agg_growth, nullptr);
}

class AggregatorNetlib : public ::testing::TestWithParam<std::string> {};

TEST_P(AggregatorNetlib, SolutionStillSatisfiesTheRows) {
  EXPECT_GT(aggcheck::netlib_check(GetParam(), 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Small, AggregatorNetlib,
                         ::testing::Values("afiro", "sc50a", "blend", "scagr7", "stocfor1", "sc105"));

}  // namespace
