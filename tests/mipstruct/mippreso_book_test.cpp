// Bookkeeping operations of the mixed-integer presolve on a small state.
#include <gtest/gtest.h>

#include <string>

#include "bruteforce.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

namespace {

class MipPresoBook : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &status, "book");
    ASSERT_EQ(status, 0);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  // Three rows over x1 'I', x2 'C', x3 'c'-free 'B', x4 'I':
  // r1: x1 + x2 + x3 <= 5, r2: x1 + x4 >= 1, r3: x2 + x4 = 2.
  PresolveState *state(const std::string &ctype = "ICBI") {
    bruteforce::Mip m;
    m.obj = {1, 1, 1, 1};
    m.lb = {0, 0, 0, 0};
    m.ub = {3, 3, 1, 3};
    m.ctype = ctype;
    m.rows = {{'L', 5, 0, {0, 1, 2}, {1, 1, 1}},
              {'G', 1, 0, {0, 3}, {1, 1}},
              {'E', 2, 0, {1, 3}, {1, 1}}};
    EXPECT_EQ(bruteforce::load(handle, lp, m), 0);
    EXPECT_EQ(preutil_create_presolve(env, lp, nullptr, 0, 0, 0), 0);
    return lp->presolve;
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
};

TEST_F(MipPresoBook, RowIntegerCountsSkipContinuousAndRemoved) {
  PresolveState *ps = state();
  ASSERT_NE(ps, nullptr);
  ps->row_count[1] = -1;        // r2 removed
  ps->row_int_count[1] = 7;
  mippreso_count_row_integers(ps, detmt_dummy_clock());
  EXPECT_EQ(ps->row_int_count[0], 2);  // x1, x3
  EXPECT_EQ(ps->row_int_count[1], 0);
  EXPECT_EQ(ps->row_int_count[2], 1);  // x4
  // An empty column and a 'c' column count nothing.
  ps->row_count[1] = 2;
  ps->col_count0[0] = 0;
  ps->ctype[3] = 'c';
  mippreso_count_row_integers(ps, detmt_dummy_clock());
  EXPECT_EQ(ps->row_int_count[0], 1);
  EXPECT_EQ(ps->row_int_count[1], 0);
  EXPECT_EQ(ps->row_int_count[2], 0);
}

TEST_F(MipPresoBook, FixAtZeroRemovesOnceAndSkipsGoneColumns) {
  PresolveState *ps = state();
  ASSERT_NE(ps, nullptr);
  const double rhs0 = ps->rhs[0];
  ASSERT_EQ(mippreso_fix_at_zero(env, ps, 0), 0);
  EXPECT_LT(ps->col_count0[0], 0);
  EXPECT_LT(ps->col_code[0], 0);
  EXPECT_EQ(ps->rhs[0], rhs0);
  const int removed = ps->cols_removed;
  // Already gone: nothing changes.
  EXPECT_EQ(mippreso_fix_at_zero(env, ps, 0), 0);
  EXPECT_EQ(ps->cols_removed, removed);
  // A negative code with entries still live is fixed and removed.
  ps->col_code[1] = -1;
  ASSERT_EQ(mippreso_fix_at_zero(env, ps, 1), 0);
  EXPECT_LT(ps->col_count0[1], 0);
  EXPECT_EQ(mippreso_fix_at_zero(env, ps, 99), 1200);
}

TEST_F(MipPresoBook, TrackChangeAppendsOncePerPhase) {
  PresolveState *ps = state();
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(presolve_start_tracking(env, ps), 0);
  PresolveChangeLists &c = ps->changes;
  // Fresh lists: nothing marked.
  for (int j = 0; j < ps->ncols; ++j) c.cols1_flag[j] = c.cols2_flag[j] = 0;
  for (int i = 0; i < ps->nrows; ++i) c.rows1_flag[i] = c.rows2_flag[i] = 0;
  c.cols1_count = c.rows1_count = c.cols2_count = c.rows2_count = 0;
  c.track_mode = 1;
  mippreso_track_change(ps, 2, 1);
  mippreso_track_change(ps, 2, 1);
  EXPECT_EQ(c.cols1_count, 1);
  EXPECT_EQ(c.rows1_count, 1);
  EXPECT_EQ(c.cols1_flag[1], 2);
  c.track_mode = 2;
  c.cols2_flag[3] = 2;  // already listed for phase 2
  mippreso_track_change(ps, -1, 3);
  mippreso_track_change(ps, 0, 1);
  mippreso_track_change(ps, 0, 1);
  EXPECT_EQ(c.cols2_count, 1);
  EXPECT_EQ(c.cols2_flag[3], 3);
  EXPECT_EQ(c.rows2_count, 1);
  c.track_mode = 0;
  mippreso_track_change(ps, 1, 0);
  EXPECT_EQ(c.cols1_count + c.cols2_count, 2);
  presolve_stop_tracking(env, ps);
}

TEST_F(MipPresoBook, SetColumnCoefficientWritesOrAsksForRebuild) {
  PresolveState *ps = state();
  ASSERT_NE(ps, nullptr);
  int32_t rebuild = 0;
  mippreso_set_column_coefficient(ps, 2, 3, &rebuild, detmt_dummy_clock(), 4.0);
  EXPECT_EQ(rebuild, 0);
  bool found = false;
  for (int64_t k = ps->col_start[3]; k < ps->col_end[3]; ++k)
    if (ps->col_rowidx[k] == 2) found = ps->col_value[k] == 4.0;
  EXPECT_TRUE(found);
  rebuild = 1;
  mippreso_set_column_coefficient(ps, 1, 3, &rebuild, detmt_dummy_clock(), 9.0);
  for (int64_t k = ps->col_start[3]; k < ps->col_end[3]; ++k)
    EXPECT_NE(ps->col_value[k], 9.0);
}

}  // namespace

namespace {

TEST(MipPresoStall, CountsOnlyBoundAndCoefficientChurn) {
  PresolveState ps{};
  ps.rows_removed = 3;
  ps.cols_removed = 4;
  ps.bounds_tightened = 10;
  ps.coefs_modified = 20;
  int32_t counter = 5;
  // Rows moved: progress, counter reset.
  EXPECT_EQ(mippreso_check_stall(&ps, 2, 4, 0, 10, 20, 2, &counter), 0);
  EXPECT_EQ(counter, 0);
  // Nothing moved at all: stalled at once, counter untouched.
  EXPECT_EQ(mippreso_check_stall(&ps, 3, 4, 0, 10, 20, 2, &counter), 1);
  EXPECT_EQ(counter, 0);
  // Only bounds moved: stalled once the counter passes the limit.
  EXPECT_EQ(mippreso_check_stall(&ps, 3, 4, 0, 9, 20, 2, &counter), 0);
  EXPECT_EQ(mippreso_check_stall(&ps, 3, 4, 0, 9, 20, 2, &counter), 0);
  EXPECT_EQ(mippreso_check_stall(&ps, 3, 4, 0, 9, 20, 2, &counter), 1);
  EXPECT_EQ(counter, 3);
  // A further change counter moving counts like rows.
  ps.sos_reductions = 1;
  EXPECT_EQ(mippreso_check_stall(&ps, 3, 4, 0, 10, 20, 2, &counter), 0);
  EXPECT_EQ(counter, 0);
}

TEST(MipPresoStall, ProgressSinceAnAggregatorSnapshot) {
  PresolveState ps{};
  ps.agg_substitutions = 7;
  ps.bounds_tightened = 2;
  EXPECT_EQ(mippreso_has_progress(&ps, 0, 0, 0, 2, -1), 1);
  EXPECT_EQ(mippreso_has_progress(&ps, 0, 0, 0, 2, 7), 0);
  EXPECT_EQ(mippreso_has_progress(&ps, 0, 0, 0, 1, 7), 1);
  EXPECT_EQ(mippreso_has_progress(&ps, 0, 1, 0, 2, 7), 1);
  // Coefficient changes alone are no progress for the aggregator.
  ps.coefs_modified = 9;
  EXPECT_EQ(mippreso_has_progress(&ps, 0, 0, 0, 2, 7), 0);
}

}  // namespace
