// Indicator sets: capacity, default names, the two bucket indexes, row
// renumbering, copying and the column-order transpose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Exercises indicator sets through direct calls and by reading their arrays. Each test builds one
// set in the shared fixture and checks error codes, stored states, names, indexes and row numbers
// against hand-worked values. TearDown frees the set before closing the environment, because the
// free call still needs env.
class IndSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
  }
  void TearDown() override {
    mipivar_free(env, &set);
    ZLVcloseZELVO(&handle);
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  IndicatorSet *set = nullptr;
};

TEST_F(IndSetTest, FullSetRefusesAndChangesNothing) {
  ASSERT_EQ(mipivar_create(env, 0, &set), 0);
  EXPECT_EQ(mipivar_add(env, set, 0, 1, 0, 'L', 1.0, -1, nullptr), 9016);
  EXPECT_EQ(set->count, 0);
  // The pointer is about to be overwritten, so the first set must be released here; TearDown only
  // frees the last one.
  mipivar_free(env, &set);
  int st = -1;
  set = mipivar_create_empty(env, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(set->fresh, 1);
  EXPECT_EQ(mipivar_add(env, set, 0, 1, 0, 'L', 1.0, -1, nullptr), 9016);
}

TEST_F(IndSetTest, NamesFillWithDefaultsBeforeAndAfterTheFirstName) {
  ASSERT_EQ(mipivar_create(env, 5, &set), 0);
  ASSERT_EQ(mipivar_add(env, set, 0, 1, 0, 'L', 1, -1, nullptr), 0);
  ASSERT_EQ(mipivar_add(env, set, 0, 1, 1, 'G', 2, -1, nullptr), 0);
  EXPECT_EQ(set->names, nullptr);
  // The first real name creates the name table and fills in the two earlier constraints. Defaults
  // are "i" plus the one-based position, so the unnamed fourth becomes "i4", not "i2".
  ASSERT_EQ(mipivar_add(env, set, 2, 3, 0, 'E', 3, -1, "ab"), 0);
  ASSERT_EQ(mipivar_add(env, set, 2, 3, 0, 'E', 4, -1, nullptr), 0);
  ASSERT_NE(set->names, nullptr);
  ASSERT_EQ(nameset_count(set->names), 4);
  const char *want[] = {"i1", "i2", "ab", "i4"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(nameset_getname(set->names, i), want[i]);
  // The fifth argument of mipivar_add picks the state: 1 for the second constraint gives ACTIVE0,
  // 0 for the third gives ACTIVE1.
  EXPECT_EQ(set->state[1], MIPIVAR_ACTIVE0);
  EXPECT_EQ(set->state[2], MIPIVAR_ACTIVE1);
}

TEST_F(IndSetTest, IndexesKeepOnlyTheirStates) {
  // Four constraints on columns 0..3 (indicator) and 4,4,5,4 (linear) in
  // states 1, 4, 5 and -1.
  ASSERT_EQ(mipivar_create(env, 4, &set), 0);
  const int32_t st[] = {1, 4, 5, -1}, lin[] = {4, 4, 5, 4};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(mipivar_add(env, set, i, lin[i], 0, 'L', 0, -1, nullptr), 0);
    // The state is overwritten by hand so that one set holds all four cases.
    set->state[i] = st[i];
  }
  const int32_t n = 6;
  ASSERT_EQ(mipivar_bucketindex2(env, set, n, 1), 0);
  // The entry at n is the total: constraints 0 and 3 (states 1 and -1) are kept, 4 and 5 are not.
  EXPECT_EQ(set->byind_beg[n], 2);
  EXPECT_EQ(set->byind_beg[n + 1], 2);
  EXPECT_EQ(set->byind_pos[set->byind_beg[0]], 0);
  EXPECT_EQ(set->byind_beg[1] - set->byind_beg[0], 1);
  EXPECT_EQ(set->byind_beg[2] - set->byind_beg[1], 0);  // forced
  EXPECT_EQ(set->byind_pos[set->byind_beg[3]], 3);
  ASSERT_EQ(mipivar_bucketindex(env, set, n, 1), 0);
  // This index also keeps state 4, so only constraint 2 (state 5) drops out and column 5 is empty.
  EXPECT_EQ(set->bylin_beg[n], 3);
  ASSERT_EQ(set->bylin_beg[5] - set->bylin_beg[4], 3);  // removed one left out
  EXPECT_EQ(set->bylin_pos[set->bylin_beg[4] + 0], 0);
  EXPECT_EQ(set->bylin_pos[set->bylin_beg[4] + 1], 1);
  EXPECT_EQ(set->bylin_pos[set->bylin_beg[4] + 2], 3);
  EXPECT_EQ(set->bylin_beg[6] - set->bylin_beg[5], 0);

  // Copying with column count 0 leaves the optional parts behind; with the
  // count the indexes come along.
  IndicatorSet *c = nullptr;
  ASSERT_EQ(mipivar_copy(env, &c, set, 0, 0), 0);
  EXPECT_EQ(c->byind_beg, nullptr);
  EXPECT_EQ(c->bylin_beg, nullptr);
  // All four constraints are copied even though the requested capacity was 0.
  EXPECT_EQ(c->count, 4);
  EXPECT_EQ(c->state[3], -1);
  mipivar_free(env, &c);
  ASSERT_EQ(mipivar_copy(env, &c, set, 10, n), 0);
  EXPECT_EQ(c->capacity, 10);
  ASSERT_NE(c->bylin_beg, nullptr);
  EXPECT_EQ(c->bylin_pos[c->bylin_beg[4] + 2], 3);
  mipivar_free(env, &c);
  EXPECT_EQ(c, nullptr);
}

TEST_F(IndSetTest, LocksAndRowRenumbering) {
  ASSERT_EQ(mipivar_create(env, 3, &set), 0);
  ASSERT_EQ(mipivar_add(env, set, 0, 3, 0, 'L', 0, 2, nullptr), 0);
  ASSERT_EQ(mipivar_add(env, set, 1, 4, 1, 'E', 0, 4, nullptr), 0);
  ASSERT_EQ(mipivar_add(env, set, 2, 5, 0, 'G', 0, 7, nullptr), 0);
  std::vector<int32_t> flags(6, 0);
  mipivar_mark_locks(set, flags.data());
  // Indicator columns 0 and 2 get 0x3000 and column 1, added with 1, gets 0x5000. Linear columns
  // 3, 4 and 5 follow their senses: L 0x3000, E 0x7000, G 0x5000.
  EXPECT_EQ(flags, (std::vector<int32_t>{0x3000, 0x5000, 0x3000, 0x3000, 0x7000, 0x5000}));

  // The range includes both ends: row 2 stays, row 4 is deleted and becomes -1, and row 7 moves
  // down by three to 4.
  mipivar_delrows(set, 3, 5);
  EXPECT_EQ(std::vector<int32_t>(set->bigmrow, set->bigmrow + 3),
            (std::vector<int32_t>{2, -1, 4}));
  // Indexed by old row, so it must reach row 4. Row 2 maps to -1, row 4 to 1, and a constraint
  // already at -1 stays there.
  const int32_t map[] = {0, 1, -1, 3, 1};
  mipivar_maprows(set, map);
  EXPECT_EQ(std::vector<int32_t>(set->bigmrow, set->bigmrow + 3),
            (std::vector<int32_t>{-1, -1, 1}));
}

TEST_F(IndSetTest, LinearColumnsTranspose) {
  ASSERT_EQ(mipivar_create(env, 3, &set), 0);
  ASSERT_EQ(mipivar_add(env, set, 0, 3, 0, 'L', 0, -1, nullptr), 0);
  ASSERT_EQ(mipivar_add(env, set, 0, 1, 0, 'L', 0, -1, nullptr), 0);
  ASSERT_EQ(mipivar_add(env, set, 0, 3, 0, 'L', 0, -1, nullptr), 0);
  int64_t *beg = nullptr;
  int32_t *cnt = nullptr, *ind = nullptr;
  double *val = nullptr;
  ASSERT_EQ(mipivar_linear_columns(env, set, 5, &beg, &cnt, &ind, &val), 0);
  // Linear columns 3, 1, 3 give column 1 one entry at 0 and column 3 two from 1; ind holds
  // constraint numbers, ascending within a column.
  EXPECT_EQ(std::vector<int64_t>(beg, beg + 5), (std::vector<int64_t>{0, 0, 1, 1, 3}));
  EXPECT_EQ(std::vector<int32_t>(cnt, cnt + 5), (std::vector<int32_t>{0, 1, 0, 2, 0}));
  EXPECT_EQ(std::vector<int32_t>(ind, ind + 3), (std::vector<int32_t>{1, 0, 2}));
  EXPECT_EQ(val[2], 1.0);
  ZLVENV *e = env;
  zlvsys_free_raw(e, &beg);
  zlvsys_free_raw(e, &cnt);
  zlvsys_free_raw(e, &ind);
  zlvsys_free_raw(e, &val);
  // A linear column beyond the column count is refused, the arrays still
  // belong to the caller.
  EXPECT_EQ(mipivar_linear_columns(env, set, 2, &beg, &cnt, &ind, &val), 1200);
  zlvsys_free_raw(e, &beg);
  zlvsys_free_raw(e, &cnt);
  zlvsys_free_raw(e, &ind);
  zlvsys_free_raw(e, &val);
}

}  // namespace
