// Implication table: key merging, limits, rounding, lists, cleanup order
// and target maintenance.
#include <vector>

#include "structenv.h"
#include "zelvo/mipstruct/mipimpl.h"

namespace {

using ImplTableTest = StructEnv;

// Bounds of the target list (0: 'U', 1: 'L') of slot j in list order.
std::vector<double> target_list(const ImplicationTable *t, int32_t j, int32_t list) {
  std::vector<double> out;
  double b = 0;
  for (int64_t e = mipimpl_find(t, j, list, nullptr, nullptr, nullptr, nullptr, &b); e >= 0;
       e = mipimpl_next_by_target(t, e, nullptr, nullptr, nullptr, nullptr, &b))
    out.push_back(b);
  return out;
}

TEST_F(ImplTableTest, KeyIndexMergesDuplicatesUntilTheBuildEnds) {
  ImplicationTable *t = nullptr;
  ASSERT_EQ(mipimpl_table_create(env, &t, 1, 3), 0);
  std::vector<double> lo(4, 0), up(4, 10);
  ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 0, 1, 4, 'C', 'L', 1, 0), 0);
  ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 0, 1, 6, 'C', 'L', 1, 0), 0);
  ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 0, 1, 5, 'C', 'L', 1, 0), 0);
  EXPECT_EQ(mipimpl_count(t), 1);
  EXPECT_EQ(target_list(t, 1, 1), (std::vector<double>{6}));
  // A huge bound is ignored.
  ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 0, 1, 1e75, 'C', 'U', 1, 0), 0);
  EXPECT_EQ(mipimpl_count(t), 1);
  mipimpl_finish_build(env, t);
  ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 0, 1, 7, 'C', 'L', 1, 0), 0);
  EXPECT_EQ(mipimpl_count(t), 2);
  // Out-of-range slots are refused.
  EXPECT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 0, 4, 1, 'C', 'L', 1, 0), 1003);
  EXPECT_EQ(mipimpl_find(t, 9, 0, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
  mipimpl_table_free(env, &t);
  EXPECT_EQ(t, nullptr);
}

// An entry deleted and unlinked by cleanup counts as absent: an added
// implication with its key becomes a new, reachable entry.
TEST_F(ImplTableTest, DeletedEntryDoesNotSwallowANewImplication) {
  ImplicationTable *t = nullptr;
  ASSERT_EQ(mipimpl_table_create(env, &t, 0, 2), 0);
  std::vector<double> lo(2, 0), up(2, 10);
  ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 0, 1, 3, 'C', 'U', 1, 0), 0);
  mipimpl_drop_target(t, 1, nullptr);
  mipimpl_cleanup(env, t);
  EXPECT_TRUE(target_list(t, 1, 0).empty());
  ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 0, 1, 4, 'C', 'U', 1, 0), 0);
  EXPECT_EQ(target_list(t, 1, 0), (std::vector<double>{4}));
  int32_t target = -1;
  EXPECT_GE(mipimpl_find(t, 0, 1, nullptr, nullptr, &target, nullptr, nullptr), 0);
  EXPECT_EQ(target, 1);
  // The new entry holds the key: a stronger duplicate tightens it.
  ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 0, 1, 2, 'C', 'U', 1, 0), 0);
  EXPECT_EQ(target_list(t, 1, 0), (std::vector<double>{2}));
  mipimpl_table_free(env, &t);
}

TEST_F(ImplTableTest, CapacityLimitRoundingAndVubBinary) {
  ImplicationTable *t = nullptr;
  ASSERT_EQ(mipimpl_table_new(env, &t, 0, 20, 10, 15), 0);
  std::vector<double> lo(20, 0), up(20, 5);
  for (int k = 0; k < 16; ++k) ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 0, 1 + k, 1, 'C', 'U', 1, 0), 0);
  EXPECT_EQ(t->capacity, 15);
  EXPECT_EQ(mipimpl_count(t), 15);
  mipimpl_table_free(env, &t);

  ASSERT_EQ(mipimpl_table_create(env, &t, 0, 6), 0);
  const struct {
    char sense;
    double in, out;
  } rounding[] = {{'L', 3.000004, 3}, {'L', 2.5, 3}, {'U', 2.999995, 3}, {'U', 2.5, 2}};
  std::vector<double> l6(6, 0), u6(6, 5);
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(mipimpl_add(env, t, l6.data(), u6.data(), 0, 1 + k, rounding[k].in, 'I', rounding[k].sense, 1, 0), 0);
    EXPECT_EQ(target_list(t, 1 + k, rounding[k].sense == 'L' ? 1 : 0), (std::vector<double>{rounding[k].out}));
  }
  // Column 5 <= 0 when column 0 is 0, with bounds [0, 5]: its vub binary.
  ASSERT_EQ(mipimpl_add(env, t, l6.data(), u6.data(), 0, 5, 0, 'C', 'U', 0, 0), 0);
  ASSERT_EQ(mipimpl_add(env, t, l6.data(), u6.data(), 1, 5, 0, 'C', 'U', 0, 0), 0);
  EXPECT_EQ(mipimpl_get_data(t)[5], 0);
  mipimpl_table_free(env, &t);
}

TEST_F(ImplTableTest, RowSlackTriggerCleanupOrderAndShift) {
  // Columns 0, 3, 4 trigger; 1 and 2 are targets; slot 5 is row 0's slack.
  ImplicationTable *t = nullptr;
  ASSERT_EQ(mipimpl_table_create(env, &t, 1, 5), 0);
  std::vector<double> lo(6, 0), up(6, 20);
  ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 5, 2, 8, 'C', 'U', 1, 0), 0);
  EXPECT_EQ(mipimpl_find(t, 5, 1, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(target_list(t, 2, 0), (std::vector<double>{8}));
  const int32_t trig[3] = {3, 0, 4};
  const double bd[3] = {7, 5, 9};
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), trig[k], 1, bd[k], 'C', 'U', 1, 0), 0);
    ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), trig[k], 1, bd[k], 'C', 'L', 1, 0), 0);
  }
  ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 0, 5, 2, 'C', 'L', 1, 0), 0);  // row-slack target last
  mipimpl_cleanup(env, t);
  EXPECT_EQ(target_list(t, 1, 0), (std::vector<double>{5, 7, 9}));
  EXPECT_EQ(target_list(t, 1, 1), (std::vector<double>{9, 7, 5}));
  std::vector<int32_t> targets;
  int32_t target = -1;
  for (int64_t e = mipimpl_find(t, 0, 1, nullptr, nullptr, &target, nullptr, nullptr); e >= 0;
       e = mipimpl_next_by_trigger(t, e, nullptr, nullptr, &target, nullptr, nullptr))
    targets.push_back(target);
  EXPECT_EQ(targets, (std::vector<int32_t>{1, 1, 5}));  // column targets before the slack
  // Shifting the row's right-hand side by -3 turns a slack lower bound 2 into 0.
  mipimpl_shift_row_target(t, 0, nullptr, -3);
  EXPECT_EQ(target_list(t, 5, 1), (std::vector<double>{0}));
  // Dropping a target keeps its entries listed until cleanup.
  mipimpl_drop_target(t, 1, nullptr);
  EXPECT_EQ(target_list(t, 1, 0).size(), 3u);
  mipimpl_cleanup(env, t);
  EXPECT_TRUE(target_list(t, 1, 0).empty());
  EXPECT_TRUE(target_list(t, 1, 1).empty());
  // A clone is an independent copy without key index.
  ImplicationTable *c = nullptr;
  ASSERT_EQ(mipimpl_table_clone(env, &c, t), 0);
  EXPECT_EQ(c->key_index, nullptr);
  EXPECT_EQ(target_list(c, 2, 0), (std::vector<double>{8}));
  mipimpl_table_free(env, &c);
  mipimpl_table_free(env, &t);
}

// The helpers without a caller in the library: the key index made again
// merges only what is added after it; a fixing applies its trigger list;
// the variable-upper-bound choice takes the switch with the smallest point
// value that still covers x(i)/u(i).
TEST_F(ImplTableTest, IndexAgainFixingAndVubChoice) {
  ImplicationTable *t = nullptr;
  ASSERT_EQ(mipimpl_table_create(env, &t, 0, 5), 0);
  // Columns 0, 1, 2 binaries; 3 and 4 continuous in [0, 10].
  std::vector<double> lo(5, 0), up = {1, 1, 1, 10, 10};
  const char types[] = {'B', 'B', 'B', 'C', 'C'};
  for (int32_t b : {0, 1, 2}) ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), b, 3, 0, 'C', 'U', 0, 0), 0);
  ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 0, 4, 4, 'C', 'L', 1, 0), 0);
  mipimpl_finish_build(env, t);
  ASSERT_EQ(mipimpl_index_create(env, t), 0);
  ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 0, 4, 3, 'C', 'L', 1, 0), 0);  // not merged: 4 was not indexed
  ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 0, 4, 6, 'C', 'L', 1, 0), 0);  // merged into the one before
  EXPECT_EQ(mipimpl_count(t), 5);
  EXPECT_EQ(target_list(t, 4, 1), (std::vector<double>{6, 4}));
  mipimpl_index_free(env, t);
  EXPECT_EQ(t->key_index, nullptr);
  // Column 0 at one raises column 4 to 6; at zero it sends column 3 to 0.
  std::vector<double> l1 = lo, u1 = up;
  mipimpl_apply_fixing(t, 0, l1.data(), u1.data(), nullptr);
  EXPECT_EQ(l1[4], 6.0);
  EXPECT_EQ(u1[3], 10.0);
  u1[0] = 0;
  mipimpl_apply_fixing(t, 0, l1.data(), u1.data(), nullptr);
  EXPECT_EQ(u1[3], 0.0);
  // x3 = 5 of 10 needs a switch of value above 0.5: 0.6 (column 1) beats
  // 0.9 (column 0, the first switch) and 0.4 (column 2) is too small.
  const std::vector<double> x = {0.9, 0.6, 0.4, 5, 0};
  std::vector<int32_t> pick(5, 7);
  ASSERT_EQ(mipimpl_choose_vub(t, x.data(), types, lo.data(), up.data(), pick.data(), 4, nullptr), 0);
  EXPECT_EQ(pick, (std::vector<int32_t>{-1, -1, -1, 1, -1}));
  ImplicationTable *bare = nullptr;
  ASSERT_EQ(mipimpl_table_new(env, &bare, 0, 5, 10, 10), 0);
  mipimpl_finish_build(env, bare);  // every variable-upper-bound entry -1: the array goes
  EXPECT_EQ(mipimpl_choose_vub(bare, x.data(), types, lo.data(), up.data(), pick.data(), 5, nullptr), 1);
  mipimpl_table_free(env, &bare);
  mipimpl_table_free(env, &t);
}

}  // namespace
