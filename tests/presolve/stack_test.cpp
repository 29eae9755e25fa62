// Reduction stack, matrix utilities, bound tightening with change marking
// and the work-array loan, on presolve states of small models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "presolve_fixture.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/uchange_link.h"
#include "zelvo/presolve/preind_link.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

using namespace presolve_test;

namespace {

class StateFixture : public EnvFixture {
 protected:
  // Rows: x0 + 2 x1 <= 8, x1 - x2 >= -1, 2 x0 + x2 = 4; x2 fixed at 1.
  void SetUp() override {
    EnvFixture::SetUp();
    Model m{{0, -INF, 1}, {10, 5, 1}, {1, 1, 1}, {{1, 2, 0}, {0, 1, -1}, {2, 0, 1}}, "LGE",
            {8, -1, 4}, {}, ""};
    ASSERT_EQ(load(env, lp, m), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    ps = lp->presolve;
  }
  DetClock *clock() { return detmt_dummy_clock(); }
  PresolveState *ps = nullptr;
};

TEST_F(StateFixture, PushesTakeSlotsAndPayloadBlocks) {
  ReductionPool *pool = ps->reduction_pool;
  ReductionRecord *r = preutil_push_reduction(inner(), ps, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->indices, nullptr);
  EXPECT_EQ(r->values, nullptr);
  const int64_t per = pool->values_per_block;
  ReductionRecord *big = preutil_push_reduction(inner(), ps, per + 5);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(pool->value_block, big->values);
  EXPECT_EQ(pool->values_used, per + 5);
  ReductionRecord *small = preutil_push_reduction(inner(), ps, 2);
  EXPECT_EQ(pool->value_block, small->values);  // another block of the normal size
  EXPECT_EQ(pool->values_used, 2);
  // Linked records form the stack, newest on top.
  ReductionRecord *a = nullptr, *b = nullptr;
  ASSERT_EQ(preutil_new_reduction(inner(), ps, 1, &a, 8, 2, 1, 2, 3, 1), 0);
  ASSERT_EQ(preutil_push_qp_fixed_column(inner(), ps, 1, 4, 5), 0);
  b = ps->reduction_top;
  EXPECT_EQ(b->kind, 23);
  EXPECT_EQ(b->val0, 5);
  EXPECT_EQ(b->val1, 4);
  EXPECT_EQ(b->prev, a);
  const int32_t idx[] = {0, 2};
  const double val[] = {1.5, -2};
  AuxReductionRecord *x = nullptr;
  ASSERT_EQ(preutil_push_sparse_reduction(inner(), ps, 1, 2, idx, val, 3, &x), 0);
  EXPECT_EQ(ps->aux_reduction_top, x);
  EXPECT_EQ(x->values[1], -2);
  // More records than a block holds open further blocks.
  for (int k = 0; k < 3 * pool->records_per_block; ++k)
    ASSERT_NE(preutil_push_reduction(inner(), ps, 1), nullptr);
}

TEST_F(StateFixture, FixingColumns) {
  struct Case {
    int32_t j;
    double x;
    int32_t code_before, origin, code;
    bool record;
  };
  const Case cases[] = {
      {0, 1e-11, 0, 0, -1, false},   // at the original lower bound
      {0, 10, 0, 0, -2, false},      // at the original upper bound
      {2, 1, 0, 0, -1, false},       // fixed column: the lower bound wins
      {0, 1e-10, 0, 0, -1, false},   // exactly 1e-10 away counts as equal
      {0, 4, 0, 0, -3, true},
      {0, 0, 0, 1, -3, true},        // a derived problem
      {0, 0, -5, 0, -5, true},       // kept code
      {3, 0, 0, 0, -3, true},        // a column added by presolve
  };
  ASSERT_EQ(preutil_add_columns(inner(), ps, 1, 'C', 0, 0, 1), 0);
  for (const Case &c : cases) {
    ps->col_code[c.j] = c.code_before;
    ps->origin = c.origin;
    ps->lb[c.j] = -3;
    AuxReductionRecord *top = ps->aux_reduction_top;
    ASSERT_EQ(preutil_fix_column(inner(), ps, c.j, c.x), 0);
    EXPECT_EQ(ps->col_code[c.j], c.code) << c.j << " " << c.x;
    EXPECT_EQ(ps->aux_reduction_top != top, c.record) << c.j << " " << c.x;
    if (c.code == -1) {
      EXPECT_EQ(ps->lb[c.j], ps->orig_lb[c.j]);
    }
    if (c.record) {
      EXPECT_EQ(ps->aux_reduction_top->count, -1);
      EXPECT_EQ(ps->aux_reduction_top->value, c.x);
    }
  }
}

TEST_F(StateFixture, EliminatingALineRecordsItsLiveEntries) {
  // Column 1 (entries in rows 0 and 1); row 1 removed.
  ps->row_count[1] = -1;
  ASSERT_EQ(preutil_eliminate_column(inner(), ps, 1, 6, 1, ps->row_count, 0.5, 5, 5,
                                     ps->col_start, ps->col_end, ps->col_rowidx, ps->col_value, 1),
            0);
  ReductionRecord *r = ps->reduction_top;
  EXPECT_EQ(r->kind, 6);  // no quadratic-constraint locks: kind kept
  EXPECT_EQ(r->count, 1);
  EXPECT_EQ(r->indices[0], 0);
  EXPECT_EQ(r->values[0], 2);
  EXPECT_EQ(ps->col_code[1], -7);  // at the original upper bound 5
  // A value exactly 1e-10 from the original lower bound is not equal here.
  ASSERT_EQ(preutil_eliminate_column(inner(), ps, 0, 3, 0, ps->row_count, 0, 1e-10, 0,
                                     ps->col_start, ps->col_end, ps->col_rowidx, ps->col_value, 0),
            0);
  EXPECT_EQ(ps->col_code[0], -3);
  ASSERT_EQ(preutil_eliminate_column(inner(), ps, 0, 3, 0, ps->row_count, 0, 0, 0, ps->col_start,
                                     ps->col_end, ps->col_rowidx, ps->col_value, 0),
            0);
  EXPECT_EQ(ps->col_code[0], -6);
}

// Activities of the state against a fresh computation from the bounds.
void expect_fresh_activities(PresolveState *ps) {
  std::vector<RowActivity> kept(ps->activity, ps->activity + ps->nrows);
  preutil_row_activities(ps, detmt_dummy_clock());
  for (int32_t i = 0; i < ps->nrows; ++i) {
    if (ps->row_count[i] <= 0) continue;
    EXPECT_DOUBLE_EQ(kept[i].min, ps->activity[i].min) << i;
    EXPECT_DOUBLE_EQ(kept[i].max, ps->activity[i].max) << i;
    EXPECT_EQ(kept[i].min_inf, ps->activity[i].min_inf) << i;
    EXPECT_EQ(kept[i].max_inf, ps->activity[i].max_inf) << i;
  }
}

TEST_F(StateFixture, CompactionKeepsBothCopiesInStepAndActivitiesExact) {
  // Remove column 2, put a tiny value into row 0.
  ps->col_count0[2] = -1;
  ps->row_value[ps->row_start[0] + 1] = 1e-14;
  ASSERT_EQ(preutil_compact_rows(inner(), ps), 0);
  EXPECT_EQ(ps->col_count0[2], -1);
  EXPECT_EQ(ps->row_count[0], 1);
  EXPECT_EQ(ps->row_count[2], 1);
  EXPECT_EQ(ps->col_count[1], 1);
  for (int32_t j = 0; j < ps->ncols; ++j)
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
      const int32_t i = ps->col_rowidx[k];
      bool found = false;
      for (int64_t t = ps->row_start[i]; t < ps->row_end[i]; ++t)
        found = found || (ps->row_colidx[t] == j && ps->row_value[t] == ps->col_value[k]);
      EXPECT_TRUE(found);
    }
  expect_fresh_activities(ps);
  // Row 1 holds x1 in (-inf, 5]: one infinite contribution to the minimum.
  EXPECT_EQ(ps->activity[1].min_inf, 1);
  EXPECT_EQ(ps->activity[1].max, 5 * 1.0000000000000002);
}

TEST_F(StateFixture, TransposeToleranceAndRemovedRows) {
  const int64_t cs[] = {0, 2}, ce[] = {2, 3};
  const int32_t ri[] = {0, 1, 1};
  const double cv[] = {1e-13, 0.0, 2};
  const int32_t counts[] = {1, 2};
  int64_t rs[3], re[2];
  int32_t rc[3];
  double rv[3];
  preutil_transpose(2, 2, counts, cs, ce, ri, 0.0, cv, rs, re, rc, rv, clock());
  EXPECT_EQ(re[0] - rs[0], 1);
  EXPECT_EQ(re[1] - rs[1], 2);  // the 0 entry is kept
  preutil_transpose(2, 2, counts, cs, ce, ri, 1e-13, cv, rs, re, rc, rv, clock());
  EXPECT_EQ(re[0] - rs[0], 0);  // exactly 1e-13 is dropped
  EXPECT_EQ(re[1] - rs[1], 1);
  const int32_t gone[] = {0, 2};
  preutil_transpose(2, 2, gone, cs, ce, ri, 0.0, cv, rs, re, rc, nullptr, clock());
  EXPECT_EQ(re[0] - rs[0], 0);
}

TEST_F(StateFixture, AddedRowsAndColumnsAreNamedFromOne) {
  Model m{std::vector<double>(10, 0), std::vector<double>(10, 1), {}, {std::vector<double>(10, 1)},
          "L", {1}, {}, ""};
  for (int k = 0; k < 4; ++k) {
    m.rows.push_back(std::vector<double>(10, 0));
    m.sense += 'L';
    m.rhs.push_back(0);
  }
  ASSERT_EQ(load(env, lp, m), 0);
  std::vector<int> ix(10);
  std::vector<std::string> names;
  std::vector<char *> np;
  for (int j = 0; j < 10; ++j) {
    ix[j] = j;
    names.push_back("col" + std::to_string(j));
  }
  for (auto &s : names) np.push_back(s.data());
  ASSERT_EQ(ZLVchgcolname(env, lp, 10, ix.data(), np.data()), 0);
  std::vector<std::string> rn = {"a", "b", "c", "d", "e"};
  std::vector<char *> rp;
  for (auto &s : rn) rp.push_back(s.data());
  ASSERT_EQ(ZLVchgrowname(env, lp, 5, ix.data(), rp.data()), 0);
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
  ps = lp->presolve;
  int32_t *w = nullptr;
  ASSERT_EQ(preutil_borrow_work(inner(), ps, &w), 0);  // lent across the growth
  ASSERT_EQ(preutil_add_columns(inner(), ps, 2, 'C', 1, 0, 3), 0);
  ASSERT_EQ(preutil_add_rows(inner(), ps, 3, 'G', 2), 0);
  EXPECT_EQ(ps->ncols, 12);
  EXPECT_EQ(ps->nrows, 8);
  EXPECT_EQ(ps->cols_added, 2);
  EXPECT_EQ(ps->rows_added, 3);
  EXPECT_STREQ(ps->col_names[10], "x11");
  EXPECT_STREQ(ps->col_names[3], "col3");
  EXPECT_STREQ(ps->row_names[5], "c6");
  EXPECT_STREQ(ps->row_names[1], "b");
  EXPECT_EQ(ps->row_capacity, 8);
  EXPECT_EQ(ps->sense[7], 'G');
  EXPECT_EQ(ps->col_count0[11], 0);
  EXPECT_EQ(ps->ub[11], 3);
  // The growth released the lent array: its return is freed and the next
  // loan gets an array of the new size.
  preutil_return_work(inner(), ps, &w);
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(ps->work_cap, 0);
  ASSERT_EQ(preutil_borrow_work(inner(), ps, &w), 0);
  EXPECT_EQ(ps->work_cap, ~std::max(ps->row_capacity, ps->col_capacity));
  w[std::max(ps->row_capacity, ps->col_capacity) - 1] = 7;
  preutil_return_work(inner(), ps, &w);
  int32_t *again = nullptr;
  ASSERT_EQ(preutil_borrow_work(inner(), ps, &again), 0);
  EXPECT_EQ(again[std::max(ps->row_capacity, ps->col_capacity) - 1], 7);  // same array
  preutil_return_work(inner(), ps, &again);
  ASSERT_EQ(preutil_grow_matrix(inner(), ps, 100), 0);
  EXPECT_GE(ps->nnz_capacity, 100);
}

// Names appended one line at a time stay distinct, also when a name was
// written at the end of the store between two appends without a new line
// (as the range-column rewrite does).
TEST_F(StateFixture, RepeatedAppendsKeepNamesApart) {
  Model m{{0, 0}, {1, 1}, {1, 1}, {{1, 1}}, "L", {1}, {}, ""};
  ASSERT_EQ(load(env, lp, m), 0);
  int ix[2] = {0, 1};
  char a[] = "a", b[] = "b";
  char *cn[2] = {a, b};
  ASSERT_EQ(ZLVchgcolname(env, lp, 2, ix, cn), 0);
  ASSERT_EQ(ZLVchgrowname(env, lp, 1, ix, cn), 0);
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
  ps = lp->presolve;
  ASSERT_NE(ps->col_names, nullptr);
  ASSERT_NE(ps->row_names, nullptr);
  for (int k = 0; k < 60; ++k) {
    ASSERT_EQ(preutil_add_columns(inner(), ps, 1, 'C', 0, 0, 1), 0);
    ASSERT_EQ(preutil_add_rows(inner(), ps, 1, 'L', 0), 0);
    if (k == 30) {
      // Another writer renames the last column into fresh room at the end.
      int64_t end = 0;
      for (int32_t j = 0; j < ps->ncols; ++j)
        end = std::max<int64_t>(end, ps->col_names[j] - ps->col_name_store + int64_t(std::strlen(ps->col_names[j])) + 1);
      ASSERT_LE(end + 8, ps->col_name_store_size);
      std::snprintf(ps->col_name_store + end, 8, "Rg%d", k);
      ps->col_names[ps->ncols - 1] = ps->col_name_store + end;
    }
  }
  EXPECT_STREQ(ps->col_names[0], "a");
  EXPECT_STREQ(ps->col_names[1], "b");
  EXPECT_STREQ(ps->col_names[32], "Rg30");
  EXPECT_STREQ(ps->col_names[33], "x34");
  EXPECT_STREQ(ps->col_names[61], "x62");
  EXPECT_STREQ(ps->row_names[0], "a");
  EXPECT_STREQ(ps->row_names[1], "c2");
  EXPECT_STREQ(ps->row_names[60], "c61");
  for (int32_t j = 0; j + 1 < ps->ncols; ++j) {
    EXPECT_NE(ps->col_names[j], ps->col_names[j + 1]) << j;
  }
}

// A state with a Benders partition refuses column growth, also for no column.
TEST_F(StateFixture, AddingColumnsWithABendersPartitionIsRefused) {
  const int32_t cols = ps->ncols;
  ps->benders_part = static_cast<int32_t *>(zlvsys_malloc(inner()->allocator, 3 * sizeof(int32_t)));
  ASSERT_NE(ps->benders_part, nullptr);
  EXPECT_EQ(preutil_add_columns(inner(), ps, 0, 'C', 0.0, 0.0, 1.0), 2004);
  EXPECT_EQ(preutil_add_columns(inner(), ps, 1, 'C', 0.0, 0.0, 1.0), 2004);
  EXPECT_EQ(ps->ncols, cols);
  zlvsys_free(inner()->allocator, &ps->benders_part);
  EXPECT_EQ(preutil_add_columns(inner(), ps, 0, 'C', 0.0, 0.0, 1.0), 0);
}

// The indicator copy's prefix arrays follow the column capacity when it
// grows, from the room they hold (here less than the capacity, as after a
// copy made for fewer columns): the index then fills for every column.
TEST_F(StateFixture, ColumnGrowthCarriesTheIndicatorPrefixArrays) {
  ASSERT_EQ(preutil_append_indicators(inner(), ps, 1, 'L', 0, 1.0), 0);
  auto *set = static_cast<IndicatorSet *>(ps->ind_copy);
  ASSERT_NE(set, nullptr);
  set->lincol[0] = 1;
  ASSERT_EQ(preind_link->mipivar_bucketindex2_reserve(inner(), set, set->count, 1), 0);
  ASSERT_EQ(preind_link->mipivar_bucketindex_reserve(inner(), set, set->count, 1), 0);
  const int32_t cap = ps->col_capacity;
  ASSERT_EQ(preutil_add_columns(inner(), ps, cap - ps->ncols + 3, 'B', 0.0, 0.0, 1.0), 0);
  ASSERT_GT(ps->col_capacity, cap);
  EXPECT_EQ(set->byind_room, ps->col_capacity);
  EXPECT_EQ(set->bylin_room, ps->col_capacity);
  set->indcol[0] = ps->ncols - 1;
  ASSERT_EQ(uchange_link->mipivar_bucketindex2(inner(), set, ps->col_capacity, 0), 0);
  ASSERT_EQ(uchange_link->mipivar_bucketindex(inner(), set, ps->col_capacity, 0), 0);
  int hits = 0;
  mipivar_each_on_indicator(set, ps->ncols - 1, [&](int32_t i) { hits += i == 0 ? 1 : 100; });
  EXPECT_EQ(hits, 1);
}

// Row and column counts that would pass 2147483647 are refused before any
// array changes.
TEST_F(StateFixture, AddingLinesPastTheCountLimitIsRefused) {
  const int32_t rows = ps->nrows, cols = ps->ncols, rcap = ps->row_capacity;
  ps->nrows = 2147483647 - 1;
  EXPECT_EQ(preutil_add_rows(inner(), ps, 2, 'L', 0.0), 1012);
  EXPECT_EQ(ps->row_capacity, rcap);
  ps->nrows = rows;
  ps->ncols = 2147483647 - 1;
  EXPECT_EQ(preutil_add_columns(inner(), ps, 2, 'C', 0.0, 0.0, 1.0), 1012);
  ps->ncols = cols;
  EXPECT_EQ(ps->nrows, rows);
}

TEST_F(StateFixture, TighteningBounds) {
  preutil_row_activities(ps, clock());
  int64_t count = 0;
  // Non-exact huge proposals are not trusted; exact ones are.
  ASSERT_EQ(presolve_tighten_column_bounds(inner(), ps, 0, -1, 0, &count, 5e10, INF), 0);
  EXPECT_EQ(ps->lb[0], 0);
  EXPECT_EQ(count, 0);
  // Threshold min(0.001 * 10.95, 0.001 * 1.05) on [0, 10].
  ASSERT_EQ(presolve_tighten_column_bounds(inner(), ps, 0, -1, 0, &count, 0.0005, INF), 0);
  EXPECT_EQ(ps->lb[0], 0);
  ASSERT_EQ(presolve_tighten_column_bounds(inner(), ps, 0, -1, 0, &count, 0.05, INF), 0);
  EXPECT_EQ(ps->lb[0], 0.05);
  EXPECT_EQ(count, 1);
  // From -1e20 to -3 on x1 (coefficient 2 in row 0, 1 in row 1).
  const RowActivity r0 = ps->activity[0];
  ASSERT_EQ(presolve_tighten_column_bounds(inner(), ps, 1, -1, 1, &count, -3, INF), 0);
  EXPECT_EQ(ps->activity[0].min_inf, r0.min_inf - 1);
  EXPECT_DOUBLE_EQ(ps->activity[0].min, r0.min + 2 * (-3 * 1.0000000000000002));
  expect_fresh_activities(ps);
  // An exact proposal is taken as computed: 5e10 crosses the upper bound 10.
  EXPECT_EQ(presolve_tighten_column_bounds(inner(), ps, 0, -1, 1, nullptr, 5e10, INF), 1117);
  EXPECT_EQ(ps->lb[0], 5e10);
}

TEST_F(StateFixture, IntegerAndBinaryColumns) {
  Model m{{0, 0}, {10, 1}, {}, {{1, 1}}, "L", {3}, {}, "IB"};
  ASSERT_EQ(load(env, lp, m), 0);
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, -1, 0, 0), 0);
  ps = lp->presolve;
  std::string out;
  ZLVCHANNELptr res, warn, err, log;
  ASSERT_EQ(ZLVgetchannels(env, &res, &warn, &err, &log), 0);
  auto collect = [](void *h, const char *t) { *static_cast<std::string *>(h) += t; };
  ASSERT_EQ(ZLVaddfuncdest(env, res, &out, collect), 0);
  preutil_row_activities(ps, clock());
  ASSERT_EQ(presolve_tighten_column_bounds(inner(), ps, 0, -1, 0, nullptr, 0.999995, 7.00001), 0);
  EXPECT_EQ(ps->lb[0], 1);
  EXPECT_EQ(ps->ub[0], 7);
  EXPECT_EQ(presolve_tighten_column_bounds(inner(), ps, 1, 0, 1, nullptr, -INF, -0.5), 1117);
  EXPECT_EQ(ps->ub[1], -1);
  EXPECT_NE(out.find("Row 'c1' implies binary variable 'x2' is negative."), std::string::npos)
      << out;
}

TEST_F(StateFixture, ChangeMarkingInModeOne) {
  const int32_t n = ps->ncols, m = ps->nrows;
  std::vector<int32_t> cl(n), rl(m);
  std::vector<int8_t> cf(n, 0), rf(m, 0);
  PresolveChangeLists &c = ps->changes;
  c.track_mode = 1;
  c.cols1_list = cl.data();
  c.rows1_list = rl.data();
  c.cols1_flag = cf.data();
  c.rows1_flag = rf.data();
  c.cols2_list = cl.data();
  c.rows2_list = rl.data();
  ps->row_count[2] = -1;  // removed: never queued
  rf[0] = 2;              // already listed
  presolve_mark_changed(ps, 0, 1, 0, clock());
  EXPECT_EQ(c.rows1_count, 0);
  EXPECT_EQ(c.cols1_count, 1);
  EXPECT_EQ(cf[0], 2);
  presolve_mark_changed(ps, 1, 0, 1, clock());  // row 1: columns 1 and 2
  EXPECT_EQ(c.cols1_count, 3);
  EXPECT_EQ(rf[1], 0);
  // Setting a bound keeps activities exact and marks the column.
  preutil_row_activities(ps, clock());
  ASSERT_EQ(presolve_set_column_bound(ps, 1, 'L', clock(), 0), 0);
  EXPECT_EQ(ps->activity[0].min_inf, 0);
  EXPECT_EQ(ps->bounds_tightened, 1);
  c = PresolveChangeLists{};
}

}  // namespace
