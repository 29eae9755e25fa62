// The change cache: defaults of pending items, entry forms, edits of
// pending items, the flush rule and counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/nameset32.h"

namespace {

// Calls the change cache directly and reads its arrays while the changes are still pending. Each
// test starts with an empty problem, so the index of a pending column or row is also its index in
// the model to come. The stale flag is 1 while nothing is pending, drops to 0 with the first real
// addition and returns to 1 once cache_sync_lp has moved the changes into the model. Vectors and
// quadratic entries may name columns that do not exist, as these tests inspect them without a
// flush.
class Cache : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = -1;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    lp = load_createprob(env, &st, "c");
    ASSERT_NE(lp, nullptr);
  }
  void TearDown() override {
    load_freeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // Reads the pointer through lp at each call, so no test holds on to an older copy. lp must
  // already exist.
  ChangeCache *c() { return lp->lpdata->cache; }
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
};

TEST_F(Cache, PendingColumnDefaultsAndTypes) {
  // The type and name arrays stay null until a caller supplies types or names; the objective and
  // bounds are filled with defaults at once.
  ASSERT_EQ(cache_newcols(env, lp, 2, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(c()->ctype, nullptr);
  EXPECT_EQ(c()->colnames, nullptr);
  EXPECT_EQ(c()->obj[1], 0.0);
  EXPECT_EQ(c()->lb[1], 0.0);
  EXPECT_EQ(c()->ub[1], 1e20);
  // Types given without ub: binaries get 1, everything else 1e20; the
  // earlier pending columns read 'C'.
  const char types[] = {'B', 'I', 'S'};
  ASSERT_EQ(cache_newcols(env, lp, 3, nullptr, nullptr, nullptr, types, nullptr), 0);
  // Two earlier columns and three new ones. The array is read with an explicit length because no
  // terminator is promised.
  EXPECT_EQ(std::string(c()->ctype, 5), "CCBIS");
  EXPECT_EQ(c()->ub[2], 1.0);
  EXPECT_EQ(c()->ub[3], 1e20);
  EXPECT_EQ(cache_count_bin(c(), nullptr), 1);
  EXPECT_EQ(cache_count_int(c(), nullptr), 1);
  EXPECT_EQ(cache_count_semicont(c(), nullptr), 1);
  EXPECT_EQ(cache_count_semiint(c(), nullptr), 0);
  // A semi-continuous column changed to 'C' loses its pending lower bound.
  ASSERT_EQ(cache_chgbds(c(), 4, 'B', 3.0), 0);
  ASSERT_EQ(cache_chgctype(env, c(), 4, 'C'), 0);
  EXPECT_EQ(c()->lb[4], 0.0);
  EXPECT_EQ(c()->ub[4], 3.0);
  // Names given later: earlier pending columns get default names.
  const char *names[] = {"z"};
  ASSERT_EQ(cache_newcols(env, lp, 1, nullptr, nullptr, nullptr, nullptr, names), 0);
  ASSERT_NE(c()->colnames, nullptr);
  EXPECT_EQ(nameset_count(c()->colnames), 6);
  EXPECT_STREQ(nameset_getname(c()->colnames, 5), "z");
  // Because types are already being kept, a column added without one is recorded as 'C'.
  EXPECT_EQ(c()->ctype[5], 'C');
}

TEST_F(Cache, CountZeroLeavesTheCacheStale) {
  EXPECT_EQ(cache_newcols(env, lp, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(cache_newrows(env, lp, 0, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(cache_newnzs(env, lp, 0, nullptr, nullptr, nullptr), 0);
  // Additions of count 0 succeed without marking the cache as holding changes.
  EXPECT_EQ(c()->stale, 1);
  ASSERT_EQ(cache_newrows(env, lp, 1, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(c()->stale, 0);
  EXPECT_EQ(c()->sense[0], 'E');
  EXPECT_EQ(c()->rhs[0], 0.0);
}

TEST_F(Cache, ConsecutiveVectorsKeepTheirFormAnythingElseTurnsToTriplets) {
  // Vector 0 is the entry (4, 1.5) and vector 1 is (6, 2.5). The calls that pass a count of 1 use
  // only the first.
  int64_t beg[] = {0, 1};
  int32_t ind[] = {4, 6};
  double val[] = {1.5, 2.5};
  ASSERT_EQ(cache_add_colvectors(env, lp, 10, 2, 2, beg, ind, val), 0);
  // The first call covered columns 10 and 11, so a start at 12 continues the run and the compact
  // form stays.
  ASSERT_EQ(cache_add_colvectors(env, lp, 12, 1, 1, beg, ind, val), 0);
  EXPECT_EQ(c()->form, CACHE_FORM_COLS);
  EXPECT_EQ(c()->nvec, 3);
  // A gap: the pending vectors become triplets with the same content.
  ASSERT_EQ(cache_add_colvectors(env, lp, 20, 1, 1, beg, ind, val), 0);
  ASSERT_EQ(c()->form, CACHE_FORM_TRIPLETS);
  ASSERT_EQ(c()->nzcnt, 4);
  std::vector<int> rows(c()->trow, c()->trow + 4), cols(c()->tcol, c()->tcol + 4);
  std::vector<double> vals(c()->val, c()->val + 4);
  EXPECT_EQ(rows, (std::vector<int>{4, 6, 4, 4}));
  EXPECT_EQ(cols, (std::vector<int>{10, 11, 12, 20}));
  EXPECT_EQ(vals, (std::vector<double>{1.5, 2.5, 1.5, 1.5}));
  // Row vectors join the triplets transposed.
  ASSERT_EQ(cache_add_rowvectors(env, lp, 3, 1, 1, beg, ind, val), 0);
  EXPECT_EQ(c()->trow[4], 3);
  EXPECT_EQ(c()->tcol[4], 4);
}

TEST_F(Cache, QuadraticEntriesAreStoredInBothTriangles) {
  int32_t i[] = {2, 3}, j[] = {5, 3};
  double v[] = {1.0, 2.0};
  ASSERT_EQ(cache_add_quad(env, lp, 2, i, j, v), 0);
  // The entry (2, 5) is stored again as (5, 2), but the diagonal (3, 3) only once: 2 + 1 = 3.
  ASSERT_EQ(c()->qcnt, 3);
  EXPECT_EQ(c()->qrow[1], 5);
  EXPECT_EQ(c()->qcol[1], 2);
  EXPECT_EQ(c()->qrow[2], 3);
  EXPECT_EQ(c()->qcol[2], 3);
}

TEST_F(Cache, FlushRuleThresholdIsAtLeastTen) {
  // A flush is due when the pending count exceeds the larger of 10 and the base count. With base 3
  // the limit is 10, so 11 triggers it; with base 50 it takes 51.
  struct Case {
    int32_t base, pending, flush;
  } cases[] = {{3, 10, 0}, {3, 11, 1}, {50, 50, 0}, {50, 51, 1}};
  for (const Case &k : cases) {
    cache_clear(env, c());
    ASSERT_EQ(cache_newcols(env, lp, k.pending, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    // Nothing is ever flushed in this test, so the model's size is written in by hand.
    c()->base_cols = k.base;
    EXPECT_EQ(cache_flush_needed(c()), k.flush) << k.base << " " << k.pending;
  }
}

TEST_F(Cache, PendingRowsAreRenamedAndEdited) {
  ASSERT_EQ(cache_newrows(env, lp, 3, nullptr, nullptr, nullptr, nullptr), 0);
  int32_t idx[] = {2};
  const char *name[] = {"last"};
  // The rows were added without names, so this first rename also has to create the name set.
  ASSERT_EQ(cache_chgrownames(env, lp, c(), 1, idx, name), 0);
  ASSERT_NE(c()->rownames, nullptr);
  EXPECT_STREQ(nameset_getname(c()->rownames, 2), "last");
  EXPECT_EQ(cache_chgrownames(env, lp, c(), -1, idx, name), 1001);
  ASSERT_EQ(cache_chgsense(c(), 1, 'R'), 0);
  ASSERT_EQ(cache_chgrngval(c(), 1, 4.0), 0);
  ASSERT_EQ(cache_chgrhs(c(), 1, -2.0), 0);
  EXPECT_EQ(c()->sense[1], 'R');
  EXPECT_EQ(c()->rngval[1], 4.0);
  EXPECT_EQ(c()->rhs[1], -2.0);
  // A flush brings the rows and their names into the model.
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  EXPECT_EQ(lp->lpdata->rows, 3);
  ASSERT_NE(lp->lpdata->rownames, nullptr);
  EXPECT_STREQ(nameset_getname(lp->lpdata->rownames, 2), "last");
  EXPECT_EQ(c()->stale, 1);
  // The ranged row's range column is built by the synchronisation.
  EXPECT_EQ(lp->lpdata->wcols, 1);
}

}  // namespace
