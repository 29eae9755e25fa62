// Aggregation of indicator binaries on the indicator set: substitution of a
// binary tied to another by a two-term row (also along chains and through
// complements) and the group inequality of one binary's entries, abandoned
// for equalities, one-sided groups and columns whose bounds straddle 0.
#include "presolve/preind_fixture.h"
#include "support/failalloc.h"
#include "support/newfault.h"
#include "zelvo/simplex/disable.h"

namespace {

class Agg : public PreindTest {
 protected:
  // An indicator set on the problem with entries (z, lin, state, sense, rhs).
  void entries_in(const std::vector<Entry> &es) {
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    IndicatorSet *s = nullptr;
    ASSERT_EQ(mipivar_create(env, int32_t(es.size()), &s), 0);
    lp->lpdata->indset = s;
    for (const Entry &e : es)
      ASSERT_EQ(mipivar_add(env, s, e.z, e.lin, e.state < 0, e.sense, e.rhs, -1, nullptr), 0);
  }
  std::vector<int> zs() {
    std::vector<int> out;
    for (const Entry &e : entries()) out.push_back(e.z * e.state);
    return out;
  }
};

TEST_F(Agg, EqualBinariesShareOneColumn) {
  // Columns x, z, y: entries on z and on y, row z - y = 0.
  cols("CBB", {0, 0, 0}, {10, 1, 1});
  row({1, 2}, {1, -1}, 'E', 0);
  entries_in({{1, 0, 1, 'L', 3, -1, ""}, {2, 0, 1, 'G', 1, -1, ""}});
  aggind_aggregate(env, lp);
  EXPECT_EQ(zs(), (std::vector<int>{2, 2}));
  ASSERT_EQ(nrows(), 2);
  EXPECT_EQ(rowtext(1), "-1*1 1*2 E 0");
}

TEST_F(Agg, ShortenedRowLeavesTheNextRowAsItWas) {
  // Columns x, z, y, u, v: z - y = 0 empties row 0 in the copy; row 1,
  // u + v = 1, must still read as two terms for the entry on u.
  cols("CBBBB", {0, 0, 0, 0, 0}, {10, 1, 1, 1, 1});
  row({1, 2}, {1, -1}, 'E', 0);
  row({3, 4}, {1, 1}, 'E', 1);
  entries_in({{1, 0, 1, 'L', 3, -1, ""}, {3, 0, 1, 'L', 4, -1, ""}});
  aggind_aggregate(env, lp);
  EXPECT_EQ(zs(), (std::vector<int>{2, -4}));
  EXPECT_EQ(nrows(), 4);
}

TEST_F(Agg, LinkingRowThatCannotBeAddedLeavesTheModel) {
  // z - y = 0 and z + y = 1 with an entry on z; each allocation fails in
  // turn. The entry moves only together with its linking row, and a link
  // that cannot be added leaves no row behind (an empty z + y = 1 would
  // read 0 = 1).
  struct Link {
    double ay, rhs;
    int moved_to;
    const char *row;
  };
  for (const Link &l : {Link{-1, 0, 2, "-1*1 1*2 E 0"}, Link{1, 1, -2, "1*1 1*2 E 1"}}) {
    SCOPED_TRACE(l.row);
    int failed = 0;
    for (int64_t k = 1; k < 200; ++k) {
      TearDown();
      SetUp();
      cols("CBB", {0, 0, 0}, {10, 1, 1});
      row({1, 2}, {1, l.ay}, 'E', l.rhs);
      entries_in({{1, 0, 1, 'L', 3, -1, ""}});
      Allocator *own = env->allocator;
      zelvo_test::FailAllocator fa(k);
      env->allocator = fa.get();
      aggind_aggregate(env, lp);
      env->allocator = own;
      const bool moved = zs() != std::vector<int>{1};
      if (fa.failures() == 0) {
        EXPECT_TRUE(moved);
        EXPECT_EQ(nrows(), 2);
        break;
      }
      ++failed;
      ASSERT_EQ(nrows(), moved ? 2 : 1) << k;
      if (moved) {
        EXPECT_EQ(zs(), (std::vector<int>{l.moved_to})) << k;
        EXPECT_EQ(rowtext(1), l.row) << k;
      }
    }
    EXPECT_GT(failed, 0);
  }
}

TEST_F(Agg, WorkArraysThatCannotBeHadEndTheStages) {
  // Entries on z and y with z - y = 0, and then a group of two entries on
  // y: each standard allocation of either stage fails in turn. Nothing
  // leaves through the caller; the group stage answers 1001 or adds its
  // row -x3 <= 3.
  for (int stage = 0; stage < 2; ++stage) {
    SCOPED_TRACE(stage);
    bool fired = true;
    for (long k = 0; fired && k < 100; ++k) {
      TearDown();
      SetUp();
      cols("CBBC", {0, 0, 0, 0}, {10, 1, 1, 10});
      row({1, 2}, {1, -1}, 'E', 0);
      row({0, 3}, {1, 1}, 'E', 4);
      entries_in({{1, 0, 1, 'L', 3, -1, ""}, {2, 0, -1, 'G', 1, -1, ""}});
      if (stage == 1) aggind_aggregate(env, lp);
      int st = 0;
      EXPECT_NO_THROW(st = newfault::armed_call(k, [&] {
                        if (stage == 0) {
                          aggind_aggregate(env, lp);
                          return 0;
                        }
                        return aggind_group_stage(env, lp);
                      }))
          << k;
      fired = newfault::fired();
      // An allocation that a lower layer can do without leaves the row in.
      if (st == 1001) {
        EXPECT_TRUE(fired) << k;
      } else if (stage == 0) {
        EXPECT_EQ(nrows(), entries()[0].z == 2 ? 3 : 2) << k;
      } else {
        EXPECT_EQ(st, 0) << k;
        ASSERT_EQ(nrows(), 4) << k;
        EXPECT_EQ(rowtext(3), "-1*3 L 3") << k;
      }
    }
    EXPECT_FALSE(fired);
  }
}

TEST_F(Agg, RangeColumnBesideAnSosMemberIsLeftAlone) {
  // z in a ranged row of its own and in an SOS with y: the row copy holds
  // z and the row's range column, which has no occurrence count. The entry
  // stays on z and no row is added.
  cols("CBB", {0, 0, 0}, {10, 1, 1});
  row({1}, {1}, 'R', 0);
  const int r0 = 0;
  const double range = 1;
  ASSERT_EQ(ZLVchgrngval(handle, lp, 1, &r0, &range), 0);
  const char type = '1';
  const ZLVNNZ beg = 0;
  const int members[2] = {1, 2};
  const double weights[2] = {1, 2};
  ASSERT_EQ(ZLVaddsos(handle, lp, 1, 2, &type, &beg, members, weights, nullptr), 0);
  entries_in({{1, 0, 1, 'L', 3, -1, ""}});
  ASSERT_GT(lp->lpdata->wcols, lp->lpdata->cols);
  aggind_aggregate(env, lp);
  EXPECT_EQ(zs(), (std::vector<int>{1}));
  EXPECT_EQ(nrows(), 1);
}

TEST_F(Agg, RowCopyReleasesTheDisableCache) {
  cols("CBB", {0, 0, 0}, {10, 1, 1});
  row({1, 2}, {1, -1}, 'E', 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  DisableList *rec = nullptr;
  ASSERT_EQ(disable_create(env, lp, &rec), 0);
  lp->lpdata->disable = rec;
  ASSERT_EQ(disable_alloc_cache(env, lp), 0);
  ASSERT_NE(rec->row_ends, nullptr);
  int st = 0;
  RowCopy *rc = preind_rowcopy_alloc(env, 1, 2, &st);
  ASSERT_NE(rc, nullptr);
  preind_rowcopy_fill(env, rc, lp);
  EXPECT_EQ(rec->row_ends, nullptr);
  EXPECT_EQ(rc->end[0] - rc->beg[0], 2);
  preind_rowcopy_free(env, &rc);
}

TEST_F(Agg, InequalityPinsAnEntryTriggeredByOne) {
  // z + y >= 1, z in no other row or entry: z becomes one minus y; with
  // z + y <= 1 nothing happens, nor when z has a quadratic objective term.
  const struct {
    char sense;
    bool quadratic;
    std::vector<int> zs;
    int rows;
  } cases[] = {{'G', false, {-2}, 2}, {'L', false, {1}, 1}, {'G', true, {1}, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sense);
    TearDown();
    SetUp();
    cols("CBB", {0, 0, 0}, {10, 1, 1});
    row({1, 2}, {1, 1}, c.sense, 1);
    if (c.quadratic) {
      ASSERT_EQ(ZLVchgqpcoef(handle, lp, 1, 1, 2.0), 0) << errors;
    }
    entries_in({{1, 0, 1, 'L', 3, -1, ""}});
    aggind_aggregate(env, lp);
    EXPECT_EQ(zs(), c.zs);
    EXPECT_EQ(nrows(), c.rows);
  }
}

TEST_F(Agg, ChainsFollowTheMapAndFlipAtComplements) {
  // Columns x, z, y, w: z + y = 1 and y - w = 0; entries on z, then y.
  // The entry on z moves to 1 - y; the entry on y to w; a later entry on z
  // resolves through both to 1 - w.
  cols("CBBB", {0, 0, 0, 0}, {10, 1, 1, 1});
  row({1, 2}, {1, 1}, 'E', 1);
  row({2, 3}, {1, -1}, 'E', 0);
  entries_in({{1, 0, 1, 'L', 3, -1, ""}, {2, 0, 1, 'L', 4, -1, ""}, {1, 0, 1, 'L', 5, -1, ""}});
  aggind_aggregate(env, lp);
  EXPECT_EQ(zs(), (std::vector<int>{-3, 3, -3}));
}

TEST_F(Agg, GroupInequalityAndTheGroupsThatAddNone) {
  // Columns x, y1, y2 (y in [0, 5]), z, u; x = y1 + y2, u in no row. z = 1 -> x >= 2 and
  // z = 0 -> x <= 1 give -y1 - y2 <= 1.
  const struct {
    const char *what;
    std::vector<Entry> es;
    double y1lb;
    int rows;
  } cases[] = {
      {"both sides", {{3, 0, 1, 'G', 2, -1, ""}, {3, 0, -1, 'L', 1, -1, ""}}, 0, 2},
      {"one side", {{3, 0, 1, 'G', 2, -1, ""}, {3, 0, 1, 'L', 4, -1, ""}}, 0, 1},
      {"equality", {{3, 0, 1, 'E', 2, -1, ""}, {3, 0, -1, 'L', 1, -1, ""}}, 0, 1},
      {"no equality row", {{3, 4, 1, 'G', 2, -1, ""}, {3, 4, -1, 'L', 1, -1, ""}}, 0, 1},
      {"straddling column", {{3, 0, 1, 'G', 2, -1, ""}, {3, 0, -1, 'L', 1, -1, ""}}, -1, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    cols("CCCBC", {0, c.y1lb, 0, 0, 0}, {10, 5, 5, 1, 5});
    row({0, 1, 2}, {1, -1, -1}, 'E', 0);
    entries_in(c.es);
    ASSERT_EQ(aggind_group_stage(env, lp), 0);
    ASSERT_EQ(nrows(), c.rows);
    if (c.rows == 2) {
      EXPECT_EQ(rowtext(1), "-1*1 -1*2 L 1");
    }
  }
}

}  // namespace
