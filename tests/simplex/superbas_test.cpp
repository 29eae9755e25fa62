// Superbasic lists: membership through the position map, removal order,
// the removal count as change signal, copies, adoption of arrays made
// elsewhere, and the numeric helpers.
#include <gtest/gtest.h>

#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/superbas.h"

namespace {

struct Env {
  ZLVENV *env = nullptr;
  Env() {
    int st = -1;
    env = env_openzelvo(&st);
    EXPECT_EQ(st, 0);
  }
  ~Env() { ZLVcloseZELVO(&env); }
};

// The map agrees with the entries and holds -1 for every unlisted index.
void expect_consistent(const IndexValueList &l) {
  std::vector<int> listed(size_t(l.capacity), -1);
  for (int32_t p = 0; p < l.count; ++p) {
    ASSERT_EQ(listed[size_t(l.index[p])], -1) << "index listed twice";
    listed[size_t(l.index[p])] = p;
  }
  for (int32_t i = 0; i < l.capacity; ++i) EXPECT_EQ(superbas_list_find(&l, i), listed[size_t(i)]) << i;
}

}  // namespace

TEST(SuperbasicList, SetFindRemove) {
  Env e;
  IndexValueList l;
  superbas_list_init(&l, 5);
  EXPECT_EQ(superbas_list_find(&l, 2), -1);
  ASSERT_EQ(superbas_list_set(e.env, &l, 2, 1.5), 0);
  EXPECT_EQ(l.room, 32);
  EXPECT_EQ(superbas_list_find(&l, 2), 0);
  expect_consistent(l);
  // Setting a listed index only replaces its value.
  ASSERT_EQ(superbas_list_set(e.env, &l, 2, -4.0), 0);
  EXPECT_EQ(l.count, 1);
  EXPECT_EQ(l.value[0], -4.0);
  EXPECT_EQ(l.removals, 0);
  // Out-of-range indices are refused.
  EXPECT_EQ(superbas_list_set(e.env, &l, 5, 1.0), 1003);
  EXPECT_EQ(superbas_list_set(e.env, &l, -1, 1.0), 1003);
  // Removing the only entry.
  superbas_list_remove(&l, 2);
  EXPECT_EQ(l.count, 0);
  EXPECT_EQ(l.removals, 1);
  EXPECT_EQ(superbas_list_find(&l, 2), -1);
  // Removing what is not listed changes nothing, not even the count.
  superbas_list_remove(&l, 3);
  superbas_list_remove(&l, -2);
  EXPECT_EQ(l.removals, 1);
  // Position 0 of three: the last entry moves in.
  for (int32_t i : {0, 1, 4}) ASSERT_EQ(superbas_list_set(e.env, &l, i, double(i)), 0);
  superbas_list_remove_at(&l, 0);
  EXPECT_EQ(l.count, 2);
  EXPECT_EQ(l.index[0], 4);
  EXPECT_EQ(superbas_list_find(&l, 4), 0);
  expect_consistent(l);
  superbas_list_free(e.env, &l);
  EXPECT_EQ(l.capacity, 5);
  EXPECT_EQ(l.count, 0);
}

TEST(SuperbasicList, GrowthClearPruneAndSwap) {
  Env e;
  IndexValueList l;
  superbas_list_init(&l, 100);
  for (int32_t i = 0; i < 70; ++i) ASSERT_EQ(superbas_list_set(e.env, &l, i, 0.5 * i), 0);
  EXPECT_EQ(l.room, 128);
  expect_consistent(l);
  std::vector<int32_t> stat(100, 0);
  for (int32_t i = 0; i < 70; i += 3) stat[size_t(i)] = 3;
  superbas_list_prune(&l, stat.data(), detmt_dummy_clock());
  EXPECT_EQ(l.count, 24);
  for (int32_t p = 0; p < l.count; ++p) EXPECT_EQ(stat[size_t(l.index[p])], 3);
  expect_consistent(l);
  superbas_list_swap(&l, 0, 5);
  expect_consistent(l);
  const int32_t removals = l.removals;
  EXPECT_EQ(superbas_list_clear(&l, detmt_dummy_clock()), 24);
  EXPECT_EQ(l.removals, removals + 24);
  EXPECT_EQ(superbas_list_clear(&l, detmt_dummy_clock()), 0);
  EXPECT_EQ(l.removals, removals + 24);
  EXPECT_EQ(l.room, 128);  // arrays kept
  expect_consistent(l);
  superbas_list_free(e.env, &l);
}

TEST(SuperbasicList, CopyAndAdoption) {
  Env e;
  IndexValueList s, d;
  superbas_list_init(&s, 10);
  superbas_list_init(&d, 7);
  ASSERT_EQ(superbas_list_copy(e.env, &d, &s), 0);
  EXPECT_EQ(d.count, 0);
  EXPECT_EQ(d.capacity, 7);  // an empty source leaves the destination's range
  for (int32_t i : {9, 3, 6}) ASSERT_EQ(superbas_list_set(e.env, &s, i, -double(i)), 0);
  superbas_list_remove(&s, 3);
  ASSERT_EQ(superbas_list_copy(e.env, &d, &s), 0);
  EXPECT_EQ(d.capacity, 10);
  EXPECT_EQ(d.count, 2);
  EXPECT_EQ(d.removals, 0);
  EXPECT_NE(d.index, s.index);
  expect_consistent(d);
  // A list whose arrays were made by plain allocation (the way a solution
  // copy makes them) is adopted at the next insertion.
  IndexValueList a;
  superbas_list_init(&a, 10);
  a.index = static_cast<int32_t *>(zlvsys_malloc(e.env->allocator, 2 * sizeof(int32_t)));
  a.value = static_cast<double *>(zlvsys_malloc(e.env->allocator, 2 * sizeof(double)));
  a.index[0] = 8;
  a.value[0] = 1.0;
  a.index[1] = 2;
  a.value[1] = 2.0;
  a.count = 2;
  EXPECT_EQ(superbas_list_find(&a, 8), -1);  // no map yet
  ASSERT_EQ(superbas_list_set(e.env, &a, 2, 5.0), 0);
  EXPECT_EQ(a.count, 2);
  EXPECT_EQ(a.value[superbas_list_find(&a, 2)], 5.0);
  EXPECT_EQ(a.value[superbas_list_find(&a, 8)], 1.0);
  expect_consistent(a);
  superbas_list_free(e.env, &a);
  superbas_list_free(e.env, &s);
  superbas_list_free(e.env, &d);
}

TEST(SuperbasicList, NumericHelpers) {
  Env e;
  IndexValueList l;
  superbas_list_init(&l, 6);
  // Entries (index, value): (0, 2), (3, -1), (5, 4).
  ASSERT_EQ(superbas_list_set(e.env, &l, 0, 2.0), 0);
  ASSERT_EQ(superbas_list_set(e.env, &l, 3, -1.0), 0);
  ASSERT_EQ(superbas_list_set(e.env, &l, 5, 4.0), 0);
  DetClock *clk = detmt_dummy_clock();
  std::vector<double> v = {1, 1, 1, 1, 1, 1};
  superbas_list_subtract(&l, v.data(), clk);
  EXPECT_EQ(v, (std::vector<double>{-1, 1, 1, 2, 1, -3}));
  const std::vector<double> x = {10, 20, 30, 40, 50, 60};
  EXPECT_DOUBLE_EQ(superbas_list_dot(&l, x.data(), 4, clk), 2 * 10 - 40);
  // Map index -> k; k = 5 is beyond the limit 5.
  const std::vector<int32_t> map = {1, 0, 0, 2, 0, 5};
  const std::vector<double> lo = {-1, -2, -3, -4, -5, -6}, up = {1, 2, 3, 4, 5, 6};
  EXPECT_DOUBLE_EQ(superbas_list_signed_dot(&l, map.data(), 5, lo.data(), up.data(), clk),
                   2 * lo[1] + (-1) * up[2]);
  const std::vector<int32_t> st = {0, 2, 0, 0, 0, 0};
  EXPECT_DOUBLE_EQ(superbas_list_bound_dot(&l, map.data(), st.data(), 5, lo.data(), up.data(), clk),
                   2 * up[1] + (-1) * lo[2]);
  // Violation: k=1 status 2 value 2 > 0 -> 2; k=2 status 0 value -1 -> 1.
  EXPECT_DOUBLE_EQ(superbas_list_violation(&l, map.data(), st.data(), 5, clk), 3.0);
  // A status-3 variable counts |v| whatever the sign; k = 5 stays beyond
  // the limit.
  const std::vector<int32_t> st3 = {0, 3, 3, 0, 0, 3};
  EXPECT_DOUBLE_EQ(superbas_list_violation(&l, map.data(), st3.data(), 5, clk), 2.0 + 1.0);
  std::vector<double> dst(6, 0.0);
  superbas_list_scatter(&l, dst.data(), map.data(), clk);
  EXPECT_EQ(dst[1], 2.0);
  EXPECT_EQ(dst[2], -1.0);
  EXPECT_EQ(dst[5], 4.0);
  // Largest magnitude above the threshold among unflagged entries; the
  // earlier position wins a tie; -1 when none qualifies.
  std::vector<int32_t> flags(6, 0);
  const std::vector<double> m = {7, 0, 0, -7, 0, 3};
  EXPECT_EQ(superbas_list_max_abs(&l, m.data(), flags.data(), clk, 1.0), 0);
  flags[0] = 1;
  EXPECT_EQ(superbas_list_max_abs(&l, m.data(), flags.data(), clk, 1.0), superbas_list_find(&l, 3));
  EXPECT_EQ(superbas_list_max_abs(&l, m.data(), flags.data(), clk, 8.0), -1);
  // Gap: negative value measures to the upper bound, otherwise the lower.
  const std::vector<double> xg = {0, 0, 0, 1, 0, 0};
  flags[0] = 0;
  EXPECT_EQ(superbas_list_max_gap(&l, xg.data(), lo.data(), up.data(), flags.data(), clk, 0.0),
            superbas_list_find(&l, 5));  // |lo[5] - 0| = 6
  superbas_list_free(e.env, &l);
}
