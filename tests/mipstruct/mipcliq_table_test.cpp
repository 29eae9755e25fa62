// Clique table: capacity growth, compaction, copies, views and transfers.
#include <memory>
#include <vector>

#include "structenv.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcliq.h"

namespace {

using CliqueTableTest = StructEnv;

// Copies one clique through the view accessors, so the same check serves owned tables and views.
// Literals keep their stored order, which makes each comparison below a check on order as well as
// content.
std::vector<int32_t> slot(const CliqueTable *t, int32_t s) {
  const int32_t *l = mipcliq_view_literals(t, s);
  return std::vector<int32_t>(l, l + mipcliq_view_length(t, s));
}

TEST_F(CliqueTableTest, CapacityGrowsByHalfAndCountersFollow) {
  CliqueTable *t = nullptr;
  ASSERT_EQ(mipcliq_table_create(env, &t, 4, 1, nullptr), 0);
  EXPECT_EQ(t->capacity, 100);
  // Literal v > 0 stands for column v - 1 at one, and -v for that column at zero. The same pair is
  // added every time, so equal cliques must each get a slot of their own.
  const int32_t c[2] = {1, -2};
  for (int i = 0; i < 151; ++i) {
    int32_t idx = -1;
    ASSERT_EQ(mipcliq_add_clique(env, t, 2, c, i % 5, &idx, nullptr), 0);
    EXPECT_EQ(idx, i);
    // Slots 0 to 99 fill the first 100, so the add with i = 100 is the first that has to grow the
    // table.
    if (i == 100) {
      EXPECT_EQ(t->capacity, 150);
    }
  }
  // The 151st clique outgrows 150, and half as much again gives 225. The literal total is 151 x 2
  // = 302.
  EXPECT_EQ(t->capacity, 225);
  EXPECT_EQ(t->total, 302);
  // Kinds cycle through i % 5 for i = 0 to 150, so kind 0 also gets i = 150 and ends one ahead.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(mipcliq_view_kindcount(t, k), k == 0 ? 31 : 30);
  EXPECT_EQ(mipcliq_view_litcount(t, 0, 0), 151);  // column 0 at one
  EXPECT_EQ(mipcliq_view_litcount(t, 1, 1), 151);  // column 1 at zero
  mipcliq_free(env, &t, nullptr);
  EXPECT_EQ(t, nullptr);
  mipcliq_free(env, &t, nullptr);  // an empty slot is left alone
}

TEST_F(CliqueTableTest, CompactionFiltersMovesSortsAndRebuildsLists) {
  CliqueTable *t = nullptr;
  ASSERT_EQ(mipcliq_table_create(env, &t, 5, 0, nullptr), 0);
  // The 0 in c names no column, and compaction must drop it. Clique a is unsorted, to show that
  // the survivors come out in ascending order.
  const int32_t a[3] = {3, -1, 2}, b[2] = {4, 5}, c[3] = {-3, 1, 0}, d[2] = {-2, 5};
  ASSERT_EQ(mipcliq_add_clique(env, t, 3, a, 0, nullptr, nullptr), 0);
  ASSERT_EQ(mipcliq_add_clique(env, t, 2, b, 2, nullptr, nullptr), 0);
  ASSERT_EQ(mipcliq_add_clique(env, t, 3, c, 1, nullptr, nullptr), 0);
  ASSERT_EQ(mipcliq_add_clique(env, t, 2, d, 3, nullptr, nullptr), 0);
  // Column 3 fixed at zero drops literal 4 (false); column 0 fixed at one
  // drops literal -1; column 4 at one keeps literal 5 (true).
  std::vector<double> lo = {1, 0, 0, 0, 1}, up = {1, 1, 1, 0, 1};
  ASSERT_EQ(mipcliq_remove_fixed(env, t, lo.data(), up.data()), 0);
  ASSERT_EQ(t->count, 4);
  EXPECT_EQ(slot(t, 0), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(slot(t, 1), (std::vector<int32_t>{5}));
  EXPECT_EQ(slot(t, 2), (std::vector<int32_t>{-3, 1}));
  EXPECT_EQ(slot(t, 3), (std::vector<int32_t>{-2, 5}));
  // 2 + 1 + 2 + 2 literals remain. A clique cut down to one literal still keeps its slot and its
  // kind.
  EXPECT_EQ(t->total, 7);
  EXPECT_EQ(mipcliq_view_kindcount(t, 2), 1);
  // Emptied slots disappear and the rest move forward in order.
  lo = {0, 0, 0, 0, 0};
  up = {0, 1, 1, 1, 0};
  ASSERT_EQ(mipcliq_remove_fixed(env, t, lo.data(), up.data()), 0);
  // Column 4 at zero empties {5}, the only clique of kind 2, so the two slots behind it move down
  // by one.
  ASSERT_EQ(t->count, 3);
  EXPECT_EQ(slot(t, 0), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(slot(t, 1), (std::vector<int32_t>{-3}));
  EXPECT_EQ(slot(t, 2), (std::vector<int32_t>{-2}));
  EXPECT_EQ(mipcliq_view_kindcount(t, 2), 0);
  const int32_t *occ = mipcliq_view_occurrences(t, 2, 0);  // literal 3
  ASSERT_EQ(mipcliq_view_litcount(t, 2, 0), 1);
  EXPECT_EQ(occ[0], 0);
  mipcliq_free(env, &t, nullptr);
}

TEST_F(CliqueTableTest, DeepCopyViewAndTransfer) {
  CliqueTable *t = nullptr, *deep = nullptr, *view = nullptr, *dst = nullptr;
  ASSERT_EQ(mipcliq_table_create(env, &t, 3, 1, nullptr), 0);
  const int32_t a[2] = {1, 2}, b[3] = {-1, -2, 3};
  ASSERT_EQ(mipcliq_add_clique(env, t, 2, a, 1, nullptr, nullptr), 0);
  ASSERT_EQ(mipcliq_add_clique(env, t, 3, b, 0, nullptr, nullptr), 0);
  ASSERT_EQ(mipcliq_copy(env, &deep, t, 1, nullptr), 0);
  ASSERT_EQ(mipcliq_copy(env, &view, t, 0, nullptr), 0);
  for (const CliqueTable *c : {deep, view}) {
    EXPECT_EQ(mipcliq_view_count(c), 2);
    EXPECT_EQ(mipcliq_view_kind(c, 0), 1);
    // Adding and copying both keep the caller's order; the literals are not sorted here as they
    // are by compaction.
    EXPECT_EQ(slot(c, 1), (std::vector<int32_t>{-1, -2, 3}));
    EXPECT_EQ(mipcliq_view_litcount(c, 2, 0), 1);
  }
  EXPECT_EQ(view->capacity, 0);
  EXPECT_EQ(mipcliq_add_clique(env, view, 2, a, 0, nullptr, nullptr), 1003);  // nothing is added to a view
  const int32_t bad[2] = {1, -4};  // column 3 does not exist
  EXPECT_EQ(mipcliq_add_clique(env, t, 2, bad, 0, nullptr, nullptr), 1003);
  // The literals are valid here, so kind 5 alone causes the refusal. Refused adds leave the count
  // at 2.
  EXPECT_EQ(mipcliq_add_clique(env, t, 2, a, 5, nullptr, nullptr), 1003);
  EXPECT_EQ(t->count, 2);
  // Transfer stops once the limit is reached (tested before each clique).
  ASSERT_EQ(mipcliq_table_create(env, &dst, 3, 0, nullptr), 0);
  ASSERT_EQ(mipcliq_transfer(env, dst, &deep, 1), 0);
  EXPECT_EQ(dst->count, 1);
  // The source ends up empty although only one of its two cliques was moved: the one beyond the
  // limit is dropped, not kept.
  EXPECT_EQ(deep->count, 0);
  mipcliq_free(env, &view, nullptr);
  for (CliqueTable **p : {&t, &deep, &dst}) mipcliq_free(env, p, nullptr);
}

TEST_F(CliqueTableTest, ViolationAndLiteralLimit) {
  const int32_t c[3] = {1, -2, 0};
  const double x[2] = {0.7, 0.4};
  // Literal 1 adds x[0] = 0.7, literal -2 adds 1 - 0.4 = 0.6, and the 0 entry adds nothing.
  EXPECT_DOUBLE_EQ(mipcliq_violation(3, c, x, nullptr), 0.7 + 0.6 - 1.0);
  // Without row data: 100 + 2 x 0 columns + 1 x 1.
  EXPECT_EQ(mipcliq_literal_limit(env, nullptr), 101);
  // The working columns count before the propagation matrix is built.
  auto st = std::make_unique<MipSearchState>();
  st->slack_offset = 10;
  st->prop_cols = st->prop_rows = -1;
  st->prop_nz = -1;
  // 100 + 2 x 10 + 1: a negative nonzero count is taken as 1. With 50 nonzeros the sum becomes 100
  // + 20 + 50 = 170.
  EXPECT_EQ(mipcliq_literal_limit(env, st.get()), 121);
  st->prop_nz = 50;
  EXPECT_EQ(mipcliq_literal_limit(env, st.get()), 170);
}

}  // namespace
