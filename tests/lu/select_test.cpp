// Basis-selection factorisation: file growth and the row-wise L copy.
#include <gtest/gtest.h>

#include <vector>

#include "zelvo/lu/factor.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

TEST(SelectFiles, ColumnFileGrowth) {
  struct Case {
    int64_t old, needed, want;
  };
  // max(old + needed, 1.3 old)
  for (const Case &c : std::vector<Case>{{0, 5, 5}, {100, 5, 130}, {100, 50, 150}}) {
    int32_t *idx = static_cast<int32_t *>(
        zlvsys_malloc(zlvallocator_default, size_t(c.old + 1) * sizeof(int32_t)));
    for (int64_t s = 0; s <= c.old; ++s) idx[s] = int32_t(s);
    int64_t cap = c.old;
    double sizing = 2.0;
    factor_colfile_grow<int64_t>(nullptr, &cap, &idx, c.needed, &sizing);
    EXPECT_EQ(cap, c.want);
    EXPECT_DOUBLE_EQ(sizing, 2.0 * double(c.want) / double(c.old + 1));
    for (int64_t s = 0; s <= c.old; ++s) EXPECT_EQ(idx[s], int32_t(s));
    zlvsys_free(zlvallocator_default, &idx);
  }
  // A 32-bit file that would pass the 32-bit range stays as it is.
  int32_t cap32 = 2000000000;
  int32_t *none = nullptr;
  double sizing = 1.0;
  factor_colfile_grow<int32_t>(nullptr, &cap32, &none, 5, &sizing);
  EXPECT_EQ(cap32, 2000000000);
  EXPECT_EQ(none, nullptr);
}

template <class R, class I>
void row_file_growth_moves_etas() {
  // Capacity 10: rows in [0, 4), eta blocks of step 0 at [8, 10) and step 1
  // at [6, 8); eta top 6.
  Allocator *a = zlvallocator_default;
  I cap = 10, top = 6;
  auto *idx = static_cast<int32_t *>(zlvsys_malloc(a, 11 * sizeof(int32_t)));
  auto *val = static_cast<R *>(zlvsys_malloc(a, 10 * sizeof(R)));
  for (int s = 0; s < 10; ++s) {
    idx[s] = s < 4 || s >= 6 ? 100 + s : -1;
    val[s] = R(s);
  }
  I begin[3] = {8, 6, 0};
  double sizing = 1.0;
  factor_rowfile_grow<R, I>(nullptr, &cap, &top, 2, &idx, &val, begin, 4, &sizing);
  ASSERT_EQ(cap, I(4 + 13));
  const int delta = 7;
  EXPECT_EQ(top, I(6 + delta));
  EXPECT_EQ(begin[0], I(8 + delta));
  EXPECT_EQ(begin[1], I(6 + delta));
  EXPECT_EQ(begin[2], I(0));  // a step without a block stays 0
  for (int s = 6; s < 10; ++s) {
    EXPECT_EQ(idx[s + delta], 100 + s);
    EXPECT_EQ(double(val[s + delta]), double(s));
  }
  for (int s = 0; s < 4; ++s) EXPECT_EQ(idx[s], 100 + s);
  // needed < 1: nothing changes.
  factor_rowfile_grow<R, I>(nullptr, &cap, &top, 2, &idx, &val, begin, 0, &sizing);
  EXPECT_EQ(cap, I(17));
  zlvsys_free(a, &idx);
  zlvsys_free(a, &val);
}

TEST(SelectFiles, RowFileGrowthMovesEtaArea) {
  row_file_growth_moves_etas<double, int64_t>();
  row_file_growth_moves_etas<double, int32_t>();
  row_file_growth_moves_etas<long double, int64_t>();
  row_file_growth_moves_etas<long double, int32_t>();
}

template <class R, class I>
void lrow_copy_lists_steps_in_order() {
  // Four rows; steps' L columns (rows): step 0 {1, 2}, step 1 {} (single
  // entry column), step 2 {2, 3}, step 3 {1, 2, 3}.
  const int32_t m = 4;
  std::vector<int32_t> pivot_col = {0, 1, 2, 3}, col_len = {3, 1, 3, 4};
  std::vector<I> begin = {0, 2, 2, 4};
  std::vector<int32_t> rows = {1, 2, 2, 3, 1, 2, 3};
  std::vector<R> vals = {0.5, -1, 2, 3, 4, 5, 6};
  LRowCopyT<R> *c = nullptr;
  ASSERT_EQ(factor_lrows_create<R>(nullptr, m, &c), 0);
  // First append: from an empty copy, 1.3 x (2 m + c) slots.
  ASSERT_EQ((factor_lrows_append<R, I>(nullptr, c, 2, pivot_col.data(), col_len.data(),
                                       begin.data(), rows.data(), vals.data())),
            0);
  EXPECT_EQ(c->capacity, int64_t(1.3 * (2 * m + 2)));
  EXPECT_EQ(c->row_cap[1], 3);
  EXPECT_EQ(c->total, 2);
  // Second append grows rows in place or by moving them.
  ASSERT_EQ((factor_lrows_append<R, I>(nullptr, c, 4, pivot_col.data(), col_len.data(),
                                       begin.data(), rows.data(), vals.data())),
            0);
  EXPECT_EQ(c->total, 7);
  EXPECT_EQ(c->steps, 4);
  const std::vector<std::vector<std::pair<int32_t, double>>> want = {
      {}, {{0, 0.5}, {3, 4}}, {{0, -1}, {2, 2}, {3, 5}}, {{2, 3}, {3, 6}}};
  for (int32_t i = 0; i < m; ++i) {
    ASSERT_EQ(c->row_len[i], int32_t(want[size_t(i)].size())) << i;
    for (int32_t t = 0; t < c->row_len[i]; ++t) {
      EXPECT_EQ(c->step_index[c->row_start[i] + t], want[size_t(i)][size_t(t)].first);
      EXPECT_EQ(double(c->mult[c->row_start[i] + t]), want[size_t(i)][size_t(t)].second);
    }
  }
  // No new steps: nothing but the count changes.
  ASSERT_EQ((factor_lrows_append<R, I>(nullptr, c, 3, pivot_col.data(), col_len.data(),
                                       begin.data(), rows.data(), vals.data())),
            0);
  EXPECT_EQ(c->steps, 3);
  EXPECT_EQ(c->total, 7);
  factor_lrows_free<R>(nullptr, &c);
  EXPECT_EQ(c, nullptr);
}

TEST(SelectFiles, LRowCopy) {
  lrow_copy_lists_steps_in_order<double, int64_t>();
  lrow_copy_lists_steps_in_order<double, int32_t>();
  lrow_copy_lists_steps_in_order<long double, int64_t>();
  lrow_copy_lists_steps_in_order<long double, int32_t>();
}

}  // namespace
