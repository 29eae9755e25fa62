// Services the other presolves use: the column merge in the row-wise copy,
// change tracking on small states, the collector of touched columns and the
// candidate lists of the dual column pass over a problem's own data.
#include <gtest/gtest.h>

#include <vector>

#include "presolve_fixture.h"
#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/presolve/presolve_parallel.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using presolve_test::Model;

class Entries : public presolve_test::EnvFixture {};

// Row entries of row i as (column, value) in order.
std::vector<std::pair<int32_t, double>> row_of(const PresolveState *ps, int32_t i) {
  std::vector<std::pair<int32_t, double>> v;
  for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k)
    v.push_back({ps->row_colidx[k], ps->row_value[k]});
  return v;
}

TEST_F(Entries, MergeColumnRewritesTheRows) {
  // Row 0 holds x1 and x3 only, row 1 holds x1 and x2 with 2 and -2.
  const Model m{{0, 0, 0}, {5, 5, 5}, {1, 2, 3}, {{0, 4, 7}, {2, -2, 1}}, "LL", {9, 9}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  preutil_row_activities(ps, detmt_dummy_clock());
  ASSERT_EQ(presolve_merge_column(inner(), ps, 0, 1), 0);
  EXPECT_EQ(ps->obj[0], 3.0);
  EXPECT_EQ(ps->col_count0[1], -1);
  // Row 0 ends with x1 carrying x2's coefficient after its kept entries.
  using E = std::vector<std::pair<int32_t, double>>;
  EXPECT_EQ(row_of(ps, 0), (E{{2, 7.0}, {0, 4.0}}));
  // Row 1 keeps x1 with the summed coefficient 0.
  EXPECT_EQ(row_of(ps, 1), (E{{0, 0.0}, {2, 1.0}}));
  EXPECT_EQ(ps->row_count[0], 2);
  preutil_free_presolve(inner(), lp);
}

// The parallel-row entry of the mixed-integer presolve needs its per-row
// singleton counts: without memory for them it reports 1001 rather than
// scanning without them; with memory it scans and restores hidden_1079.
TEST_F(Entries, ParallelRowsEntryReportsAFailedCountArray) {
  // x1 + x2 <= 4 and 2x1 + 2x2 <= 6 over integers: parallel, row 0 goes.
  const Model m{{0, 0}, {5, 5}, {-1, -1}, {{1, 1}, {2, 2}}, "LL", {4, 6}, {}, "II"};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ZLVENV *e = inner();
  ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  ASSERT_NE(ps->is_mip, 0);
  ASSERT_EQ(ps->reduce, 3);
  preutil_row_activities(ps, detmt_dummy_clock());
  ps->hidden_1079 = 1;
  Allocator *own = e->allocator;
  zelvo_test::FailAllocator fa;
  e->allocator = fa.get();
  fa.set_fail_at(fa.requests() + 1);  // the count array is the first request
  const int failed = presolve_parallel_rows_entry(e, lp, 1);
  fa.set_fail_at(0);
  e->allocator = own;
  EXPECT_EQ(failed, 1001);
  EXPECT_EQ(ps->row_count[0], 2);
  EXPECT_EQ(ps->hidden_1079, 1);
  ASSERT_EQ(presolve_parallel_rows_entry(e, lp, 1), 0);
  EXPECT_LT(ps->row_count[0], 0);
  EXPECT_EQ(ps->row_count[1], 2);
  EXPECT_EQ(ps->hidden_1079, 1);
  preutil_free_presolve(e, lp);
}

TEST_F(Entries, TrackingNeedsTenRowsAndColumns) {
  Model m{{}, {}, {}, {}, "", {}};
  for (int j = 0; j < 10; ++j) {
    m.lb.push_back(0);
    m.ub.push_back(1);
    m.obj.push_back(1);
  }
  for (int i = 0; i < 9; ++i) {
    m.rows.push_back(std::vector<double>(10, 1.0));
    m.sense += 'L';
    m.rhs.push_back(5);
  }
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
  EXPECT_EQ(presolve_start_change_tracking(inner(), lp->presolve), 0);
  EXPECT_EQ(lp->presolve->changes.track_mode, 0);
  EXPECT_EQ(lp->presolve->changes.cols1_list, nullptr);
  preutil_free_presolve(inner(), lp);
}

// Columns x0..x4 over rows r0: x0 + x1 + x4 = 4, r1: x0 - x2 = 1,
// r2: x1 + x2 <= 5, r3: x2 >= 1, r4: 1 <= x4 + x3 <= 3 (ranged).
const Model kDualModel{{0, 0, 0, 0, 0, 1},
                       {10, 10, 10, 10, 10, 10},
                       {1, 1, 0, -1, 2, 1},
                       {{1, 1, 0, 0, 1, 1}, {1, 0, -1, 0, 0, 1}, {0, 1, 1, 0, 0, 0},
                        {0, 0, 1, 0, 0, 0}, {0, 0, 0, 1, 1, 0}},
                       "EELGR",
                       {4, 1, 5, 1, 1},
                       {0, 0, 0, 0, 2}};

TEST_F(Entries, DualColumnsOnProblemListsEqualityColumns) {
  ASSERT_EQ(presolve_test::load(env, lp, kDualModel), 0);
  DualPassCandidates c{};
  // No mixed-integer working data yet: nothing happens.
  EXPECT_EQ(presolve_dual_columns_on_problem(inner(), lp, &c), 0);
  EXPECT_EQ(c.eq, nullptr);
  ASSERT_EQ(mip_resetmipdata(inner(), lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(inner(), lp, 0, 0, nullptr), 0);
  ASSERT_EQ(mipsoln_preparesearch(inner(), lp, lp->mipdata->search), 0);
  for (int run = 0; run < 2; ++run) {  // a second run resets the counts
    ASSERT_EQ(presolve_dual_columns_on_problem(inner(), lp, &c), 0);
    // x0 (rows 0 and 1) and x1 (row 0, only an up-lock beside); x2 has a
    // down-lock, x3 a negative cost, x4 the ranged row that holds it both
    // ways, x5 a nonzero lower bound.
    ASSERT_EQ(c.eq_count, 2);
    EXPECT_EQ(c.eq[0].column, 0);
    EXPECT_EQ(c.eq[0].rows, 2);
    EXPECT_EQ(c.eq[0].first, 0);
    EXPECT_EQ(c.eq[1].column, 1);
    EXPECT_EQ(c.eq[1].rows, 1);
    EXPECT_EQ(c.eq[1].first, 2);
    ASSERT_EQ(c.row_count, 3);
    ASSERT_EQ(c.coef_count, 3);
    EXPECT_EQ(std::vector<int32_t>(c.rows, c.rows + 3), (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(std::vector<double>(c.coefs, c.coefs + 3), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(c.pair_count, 0);
  }
  presolve_free_dual_candidates(inner(), &c);
  EXPECT_EQ(c.eq, nullptr);
}

TEST_F(Entries, DualColumnsOnProblemLeavesMixedIntegerProblemsAlone) {
  Model m = kDualModel;
  m.ctype = "CICCCC";
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ASSERT_EQ(mip_resetmipdata(inner(), lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(inner(), lp, 0, 0, nullptr), 0);
  ASSERT_EQ(mipsoln_preparesearch(inner(), lp, lp->mipdata->search), 0);
  DualPassCandidates c{};
  c.eq_count = 7;
  EXPECT_EQ(presolve_dual_columns_on_problem(inner(), lp, &c), 0);
  EXPECT_EQ(c.eq_count, 7);
}

TEST(EntriesCollector, TouchedColumnsOrEverything) {
  // 1000 columns, 10 rows; row 0 holds columns 0..2, the others nothing.
  const int n = 1000, m = 10;
  std::vector<int64_t> rs(m, 3), re(m, 3);
  rs[0] = 0;
  std::vector<int32_t> ri = {0, 1, 2}, cc(n, 1), rc(m, 0), out(n);
  rc[0] = 3;
  int32_t use = -1, count = -1;
  const std::vector<int32_t> cols = {5, 1}, rows = {0};
  presolve_collect_touched_columns(&use, &count, out.data(), n, m, 2, cols.data(), 1,
                                   rows.data(), rs.data(), re.data(), ri.data(), cc.data(),
                                   rc.data(), detmt_dummy_clock());
  EXPECT_EQ(use, 1);
  EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + count),
            (std::vector<int32_t>{5, 1, 0, 2}));
  for (int32_t c : cc) EXPECT_EQ(c, 1);
  std::vector<int32_t> many(100);
  for (int k = 0; k < 100; ++k) many[size_t(k)] = k;
  presolve_collect_touched_columns(&use, &count, out.data(), n, m, 100, many.data(), 0, nullptr,
                                   rs.data(), re.data(), ri.data(), cc.data(), rc.data(),
                                   detmt_dummy_clock());
  EXPECT_EQ(use, 0);
  EXPECT_EQ(count, 0);
}

}  // namespace
