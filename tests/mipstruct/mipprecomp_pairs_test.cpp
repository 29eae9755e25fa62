// Split pairs listed over a problem in its search: the pairs of halves
// whose complementarity row the model already holds, once each, with the
// equality rows that link them; the problem itself is left as it was.
#include <gtest/gtest.h>

#include <vector>

#include "sepfamily_fixture.h"
#include "support/failalloc.h"
#include "zelvo/mipstruct/mipprecomp.h"

namespace {

using bruteforce::Mip;
using bruteforce::Row;

// p (0) and n (1) continuous in [0, 10] with positive costs, p - n = 4;
// the binary z (2) switches p (p - 5z <= 0) and, in row 2, keeps n at 0
// while it is 1 (n + 5z <= 5); row 3 (z + y <= 1, y binary) gives z a
// third entry.
Mip split_pair(double nub = 10) {
  Mip m;
  m.obj = {1, 1, 0, 0};
  m.lb = {0, 0, 0, 0};
  m.ub = {10, nub, 1, 1};
  m.ctype = "CCBB";
  m.rows = {{'E', 4, 0, {0, 1}, {1, -1}},
            {'L', 0, 0, {0, 2}, {1, -5}},
            {'L', nub, 0, {1, 2}, {1, nub}},
            {'L', 1, 0, {2, 3}, {1, 1}}};
  return m;
}

class SplitPairs : public SepFamilyTest {
 protected:
  void TearDown() override {
    mipprecomp_free_split_pairs(env, &list);
    SepFamilyTest::TearDown();
  }
  int find() {
    mipprecomp_free_split_pairs(env, &list);
    return mipprecomp_find_split_pairs(env, lp, &list, &total);
  }
  SplitPairList list{};
  int64_t total = -1;
};

TEST_F(SplitPairs, ListsPairsWhoseRowTheModelHolds) {
  struct Case {
    const char *what;
    Mip mip;
    int records;
  };
  Mip ge = split_pair();
  ge.rows[2] = {'G', -5, 0, {1, 2}, {-1, -5}};
  Mip two_rows = split_pair();
  two_rows.rows.pop_back();
  Mip other_rhs = split_pair();
  other_rhs.rows[2].rhs = 6;
  Mip integer_p = split_pair();
  integer_p.ctype[0] = 'I';
  Mip cost_up = split_pair();
  cost_up.obj[1] = -1;
  const Case cases[] = {
      // Met from p and again from n: listed once.
      {"row held, z in three rows", split_pair(), 1},
      {"the same row as >=", ge, 1},
      {"z in only its two rows", two_rows, 0},
      {"right-hand side not z's coefficient", other_rhs, 0},
      {"n up to 1e7", split_pair(1e7), 0},
      {"integer p with continuous n", integer_p, 0},
      {"fewer than two short columns", cost_up, 0},
  };
  for (const Case &c : cases) {
    make(c.mip);
    const int32_t rows = lp->lpdata->rows;
    ASSERT_EQ(find(), 0) << c.what;
    ASSERT_EQ(list.count, c.records) << c.what;
    EXPECT_EQ(total, c.records) << c.what;
    EXPECT_EQ(lp->lpdata->rows, rows) << c.what;
    if (c.records == 0) continue;
    const SplitPairRecord *r = list.items[0];
    EXPECT_EQ(r->bounded, 1) << c.what;
    EXPECT_EQ(r->partner, 0) << c.what;
    EXPECT_EQ(r->sw, 2) << c.what;
    EXPECT_EQ(r->comp_row, 2) << c.what;
    EXPECT_EQ(r->switch_row, 1) << c.what;
    ASSERT_EQ(r->count, 1) << c.what;
    EXPECT_EQ(r->rows[0], 0) << c.what;
  }
}

TEST_F(SplitPairs, HalvesLinkedInTwoEqualityRows) {
  // A second equality 2p - 2n + w = 8 (w fixed at 0) links the same
  // halves with the same ratio: the record lists both rows and the total
  // counts them.
  Mip m = split_pair();
  m.obj.push_back(0);
  m.lb.push_back(0);
  m.ub.push_back(0);
  m.ctype += "C";
  m.rows.push_back({'E', 8, 0, {0, 1, 4}, {2, -2, 1}});
  make(m);
  ASSERT_EQ(find(), 0);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(total, 2);
  ASSERT_EQ(list.items[0]->count, 2);
  EXPECT_EQ(list.items[0]->rows[0], 0);
  EXPECT_EQ(list.items[0]->rows[1], 4);
  // A ratio that differs in the second row breaks the pair.
  m.rows.back().vals = {2, -3, 1};
  make(m);
  ASSERT_EQ(find(), 0);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(total, 0);
}

TEST_F(SplitPairs, NothingWithoutASearchStateOrWithSets) {
  // A problem without a search state.
  int st = 0;
  ZLVLPptr plain = ZLVcreateprob(handle, &st, "plain");
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(bruteforce::load(handle, plain, split_pair()), 0);
  EXPECT_EQ(mipprecomp_find_split_pairs(env, plain, &list, &total), 0);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(total, 0);
  ZLVfreeprob(handle, &plain);
  // A problem holding a special ordered set.
  make(split_pair());
  const ZLVNNZ beg = 0;
  const int ind[2] = {0, 1};
  const double wt[2] = {1, 2};
  ASSERT_EQ(ZLVaddsos(handle, lp, 1, 2, "1", &beg, ind, wt, nullptr), 0);
  // The set drops the search state: prepare it again.
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  ASSERT_NE(lp->mipdata->search, nullptr);
  ASSERT_EQ(mipsoln_preparesearch(env, lp, lp->mipdata->search), 0);
  ASSERT_NE(lp->mipdata->search->slots[MIPSLOT_PROP_ROWBEG].data, nullptr);
  EXPECT_EQ(find(), 0);
  EXPECT_EQ(list.count, 0);
}

TEST_F(SplitPairs, OutOfMemoryEmptiesTheList) {
  make(split_pair());
  Allocator *own = env->allocator;
  const int64_t runs = zelvo_test::failalloc_sweep([&](Allocator *a) {
    env->allocator = a;
    SplitPairList l{};
    int64_t t = 0;
    const int s = mipprecomp_find_split_pairs(env, lp, &l, &t);
    const bool empty_on_failure = s == 0 || (l.count == 0 && l.items == nullptr);
    mipprecomp_free_split_pairs(env, &l);
    env->allocator = own;
    return empty_on_failure ? s : -1;
  });
  EXPECT_GT(runs, 3);
}

}  // namespace
