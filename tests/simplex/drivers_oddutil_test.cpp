// Default-name counters and writer names, the iteration-log header, the
// growth of model capacities and the sparse-segment utilities.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"
#include "support/failalloc.h"

namespace {

// The handle is the string given at registration. Text is appended, so a message sent in several
// pieces still compares as one.
void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

// Owns one environment with one problem and frees the problem first, because its release needs the
// environment. Pointers taken from lpdata are valid only as long as the Env lives.
struct Env {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  Env() {
    int st = -1;
    env = env_openzelvo(&st);
    lp = ZLVcreateprob(env, &st, "u");
  }
  ~Env() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

// The counter is the highest number found behind the prefix. In the first case x1 and x007 give 7
// while y9 has another prefix, so the two added names are x8 and x9.
TEST(DriversNames, CounterFromExistingDefaultNames) {
  struct Case {
    std::vector<const char *> names;
    int32_t prefix;
    // -1 means that no counter is known and the existing names must be scanned. With 8 and no
    // names at all, numbering simply goes on at c9.
    int32_t counter_in;
    int64_t added;  // names to create
    // The last number in use, not the next free one.
    int32_t counter;
    // Room for the longest new name including its terminator: "x9" needs 3, "c11" needs 4 and
    // "obj15" needs 6, since prefix 'o' spells out obj.
    int64_t length;
  } cases[] = {
      {{"x1", "x007", "y9"}, 'x', -1, 2, 7, 3},  // x8, x9
      {{"x0", "x12a", "x"}, 'x', -1, 4, 0, 3},  // none is a number
      {{"o5", "obj12"}, 'o', -1, 3, 12, 6},
      {{}, 'c', 8, 3, 8, 4},                    // counter usable: c9 .. c11
      {{"c40"}, 'c', 2099999999, 2, 40, 4},    // would pass the limit: rescan
  };
  for (const Case &c : cases) {
    int32_t counter = c.counter_in;
    int64_t length = 0;
    const int64_t first = int64_t(c.names.size());
    // The first two arguments are the existing count and the total after adding, so the first case
    // passes 3 and 5.
    ASSERT_EQ(oddutil_name_counter32(first, first + c.added, c.prefix, c.names.data(), &counter,
                                     &length),
              0);
    // Prefix and incoming counter are both integers, so a failure prints them run together: 'x'
    // with -1 shows as 120-1.
    EXPECT_EQ(counter, c.counter) << c.prefix << c.counter_in;
    EXPECT_EQ(length, c.length) << c.prefix << c.counter_in;
  }
  // Fourteen digits do not fit the 32-bit counter, which must give an error code and not a wrapped
  // number.
  const char *huge[] = {"x12345678901234"};
  int32_t counter = -1;
  int64_t length = 0;
  EXPECT_EQ(oddutil_name_counter32(1, 2, 'x', huge, &counter, &length), 1209);
  // Names after the existing default ones; the store size may be left out.
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  Allocator *a = env->allocator;
  char **names = nullptr;
  char *store = nullptr;
  int64_t next = -1;
  const char *existing[] = {"r3", "r10"};
  // Two names exist and four are wanted, so names[0] is the first new one, not the first of all.
  // Numbering follows the highest number, 10, and next returns the last one used, 12.
  ASSERT_EQ(oddutil_default_names(a, 2, 4, &names, 2, &store, nullptr, 'r', existing, &next), 0);
  EXPECT_STREQ(names[0], "r11");
  EXPECT_STREQ(names[1], "r12");
  EXPECT_EQ(next, 12);
  // The pointer array and the text store are separate blocks that pass to the caller; both go back
  // to the allocator they came from.
  zlvsys_free(a, &names);
  zlvsys_free(a, &store);
  ZLVcloseZELVO(&env);
}

TEST(DriversNames, WriterNamesAndLogHeader) {
  Env e;
  std::string warn, results;
  ASSERT_EQ(message_addfuncdest(e.env, env_warning_channel(e.env), &warn, collect), 0);
  ASSERT_EQ(message_addfuncdest(e.env, env_results_channel(e.env), &results, collect), 0);
  char **names = nullptr;
  char *store = nullptr;
  int64_t length = 0;
  int32_t generated = -1;
  ASSERT_EQ(oddutil_names_for_write(e.env, nullptr, 12, 'c', "row", &names, &store, &length,
                                    &generated),
            0);
  // The kind of name is padded to six characters, the length of "column", which is why "row" is
  // followed by four spaces.
  EXPECT_EQ(warn, "Default row    names c1, c2 ... being created.\n");
  EXPECT_EQ(generated, 1);
  EXPECT_STREQ(names[0], "c1");
  EXPECT_STREQ(names[11], "c12");
  // Here the length leaves out the terminator: c12 counts 3. oddutil_name_counter32 would count 4
  // for the same name.
  EXPECT_EQ(length, 3);
  zlvsys_free(e.env->allocator, &names);
  zlvsys_free(e.env->allocator, &store);
  // collect only appends, so the first warning has to go before the second can be compared as a
  // whole.
  warn.clear();
  ASSERT_EQ(oddutil_names_for_write(e.env, nullptr, 2, 'o', "obj", &names, &store, &length,
                                    &generated),
            0);
  EXPECT_EQ(warn, "Default obj    names obj1, obj2 ... being created.\n");
  EXPECT_STREQ(names[1], "obj2");
  zlvsys_free(e.env->allocator, &names);
  zlvsys_free(e.env->allocator, &store);
  const char *given[] = {"alpha", "b"};
  // Starts below the longest given name, so the 5 of "alpha" shows that the call raises it. In the
  // same way, generated still holds 1 from the call before.
  length = 2;
  ASSERT_EQ(oddutil_names_for_write(e.env, given, 2, 'x', "column", &names, &store, &length,
                                    &generated),
            0);
  EXPECT_EQ(generated, 0);
  EXPECT_EQ(length, 5);
  // The caller's own array is handed back, not a copy. It lives on the stack here, so unlike the
  // generated names it must not be freed.
  EXPECT_EQ(names, const_cast<char **>(given));
  oddutil_print_iteration_log_header(e.env);
  EXPECT_EQ(results, "\nIteration log . . .\n");
  // The strings are declared after e and so are destroyed before it. Without the removal the
  // environment would still hold their addresses while it closes.
  message_delfuncdest(e.env, env_warning_channel(e.env), &warn, collect);
  message_delfuncdest(e.env, env_results_channel(e.env), &results, collect);
}

TEST(DriversCapacity, GrowthRules) {
  {
    Env e;
    ASSERT_EQ(oddutil_reserve_for_add(e.env, e.lp, 1000, 0, 0, 0, 0, 0, 0), 0);
    // Adding grows in proportion: a need of 1000 gives 1300, the same as oddutil_reserve with a
    // nonzero growth flag below.
    EXPECT_EQ(e.lp->lpdata->colcap, 1300);
  }
  // Without proportional growth 1000 + 100; any nonzero flag asks for it.
  for (auto [growth, cap] : {std::pair{0, 1100}, std::pair{1, 1300}, std::pair{2, 1300}}) {
    // A new problem for each pair, so that growth does not start from the capacity the previous
    // pair left behind.
    Env e;
    ASSERT_EQ(oddutil_reserve(e.env, e.lp, 1000, 1, 1, growth), 0);
    EXPECT_EQ(e.lp->lpdata->colcap, cap) << growth;
  }
  // A growth parameter of 0 gives exactly the need, also in proportional mode.
  for (int growth : {0, 1}) {
    Env e;
    ASSERT_EQ(ZLVsetintparam(e.env, 1047, 0), 0);
    ASSERT_EQ(oddutil_reserve(e.env, e.lp, 1000, 1, 1, growth), 0);
    EXPECT_EQ(e.lp->lpdata->colcap, 1000) << growth;
  }
}

// A name set that cannot be given the existing lines' default names is not
// kept: every failing allocation leaves the problem without the set, and
// the run that succeeds names every existing line.
TEST(DriversCapacity, NameSetThatCannotBeFilledIsNotKept) {
  for (int rows : {0, 1}) {
    zelvo_test::FailAllocator fa;
    int st = -1;
    ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
    ASSERT_EQ(st, 0);
    ZLVLP *lp = ZLVcreateprob(env, &st, "n");
    if (rows == 1) {
      ASSERT_EQ(ZLVnewrows(env, lp, 3, nullptr, nullptr, nullptr, nullptr), 0);
    } else {
      ASSERT_EQ(ZLVnewcols(env, lp, 3, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    }
    // Brings the new lines into lpdata, where the count of 3 is checked and the reservation looks
    // for them.
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    LpData *d = lp->lpdata;
    ASSERT_EQ(rows == 1 ? d->rows : d->cols, 3);
    // The address of the field, not its value, so that the checks after each call see what the
    // problem holds at that moment.
    NameSet **set = rows == 1 ? &d->rownames : &d->colnames;
    ASSERT_EQ(*set, nullptr);
    int failed = 0;
    // The header sets no bound; the loop ends at the first k beyond the allocations the call
    // makes, and the assertion on k stops a call that never succeeds. The failing request is
    // counted from the start of the session, hence requests() + k.
    for (int64_t k = 1;; ++k) {
      fa.set_fail_at(fa.requests() + k);
      const int rc = oddutil_reserve_for_add(env, lp, rows == 1 ? 0 : 1, rows, 0, 0, rows == 0, rows == 1, 0);
      // Disarmed at once: when the call made fewer than k requests, the pending failure would
      // otherwise hit some later, unrelated allocation.
      fa.set_fail_at(0);
      if (rc == 0) {
        break;
      }
      ++failed;
      EXPECT_EQ(rc, 1001) << rows << " " << k;
      EXPECT_EQ(*set, nullptr) << rows << " " << k;
      ASSERT_LT(k, 100);
    }
    EXPECT_GT(failed, 0) << rows;
    ASSERT_NE(*set, nullptr);
    // Three and not four: the line that room was reserved for does not exist yet and gets no name
    // here.
    EXPECT_EQ(nameset_count(*set), 3) << rows;
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

// Rows share their 32-bit range with the general and the quadratic
// constraints: a row count that fits alone overflows with either.
TEST(DriversCapacity, RowsWithGeneralAndQuadraticConstraintsOverflow) {
  for (int kind : {0, 1}) {
    Env e;
    const double lb = 0, ub = 1;
    const char type = 'B';
    // An indicator constraint hangs on a binary variable, so column 0 is made binary for kind 0.
    // The quadratic constraint does without a type.
    ASSERT_EQ(ZLVnewcols(e.env, e.lp, 1, nullptr, &lb, &ub, kind == 0 ? &type : nullptr, nullptr), 0);
    const int ind = 0;
    const double one = 1.0;
    if (kind == 0) {
      ASSERT_EQ(ZLVaddindconstr(e.env, e.lp, 0, 0, 1, 1.0, 'L', &ind, &one, nullptr), 0);
    } else {
      ASSERT_EQ(ZLVaddqconstr(e.env, e.lp, 0, 1, 1.0, 'L', nullptr, nullptr, &ind, &ind, &one, nullptr), 0);
    }
    LpData *d = e.lp->lpdata;
    const int32_t rows = d->rows;
    d->rows = INT32_MAX;  // no entry is read on the way to the answer
    // Nothing is added, yet the answer is an error: INT32_MAX rows plus the one other constraint
    // already pass the range.
    EXPECT_EQ(oddutil_reserve_for_add(e.env, e.lp, 0, 0, 0, 0, 0, 0, 0), 1810) << kind;
    EXPECT_EQ(oddutil_reserve(e.env, e.lp, 1, INT32_MAX, 1, 0), 1810) << kind;
    // The true count must be back before the next reservation and before the problem is freed,
    // since both work on the real arrays.
    d->rows = rows;
    EXPECT_EQ(oddutil_reserve_for_add(e.env, e.lp, 0, 1, 0, 0, 0, 0, 0), 0) << kind;
  }
}

// A reservation that compacts the columns to make room charges the move
// to the tick counter.
TEST(DriversCapacity, CompactionBeforeAddingChargesTicks) {
  Env e;
  const double obj[] = {1, 2, 3};
  ASSERT_EQ(ZLVnewrows(e.env, e.lp, 2, nullptr, "LL", nullptr, nullptr), 0);
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, 3, obj, nullptr, nullptr, nullptr, nullptr), 0);
  // Two entries in each column, values 1 to 6 in order. Packed, column 2 starts at 4 and its value
  // 6 lies at position 5, which is what the checks after the reservation expect.
  const int ind[] = {0, 1, 0, 1, 0, 1}, col[] = {0, 0, 1, 1, 2, 2};
  const double val[] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(ZLVchgcoeflist(e.env, e.lp, 6, ind, col, val), 0);
  ASSERT_EQ(cache_sync_lp(e.env, e.lp), 0);
  LpData *d = e.lp->lpdata;
  ASSERT_EQ(d->wcols, 3);
  ASSERT_GE(d->nzcap, 8);
  // The last column moves to the end of the room: a gap before it.
  const int64_t last = d->nzcap - 2, from = d->matbeg[2];
  ASSERT_GT(last, from);
  // Copied from the back, so that the entry at from + 1 is read before it could be overwritten
  // when the two places overlap by one.
  for (int k = 1; k >= 0; --k) {
    d->matind[last + k] = d->matind[from + k];
    d->matval[last + k] = d->matval[from + k];
  }
  d->matbeg[2] = last;
  // The column ends may be absent; where they exist they must agree with start plus count.
  if (d->matend != nullptr) { d->matend[2] = last + 2; }
  DetClock *clock = detmt_env_clock(e.env);
  const uint64_t before = detclock_read(clock);
  const int64_t cap = d->nzcap;
  // Asks for one more nonzero. The moved column ends exactly at nzcap, so there is no room behind
  // it, but only 6 of at least 8 positions are used and closing the gap is enough.
  ASSERT_EQ(oddutil_reserve_for_add(e.env, e.lp, 0, 0, 0, 1, 0, 0, 0), 0);
  EXPECT_EQ(d->matbeg[2], 4);
  EXPECT_EQ(d->matval[5], 6.0);
  EXPECT_EQ(d->nzcap, cap);  // room enough after the move
  EXPECT_GT(detclock_read(clock), before);
}

TEST(DriversSparse, CompactFindTransposeMerge) {
  // Columns stored as [0,2) [5,7) [7,9).
  std::vector<int64_t> beg = {0, 5, 7}, end = {2, 7, 9};
  std::vector<int32_t> cnt = {2, 2, 2};
  // -9 fills the gap and is no valid row, so an entry taken from the wrong place would show.
  std::vector<int32_t> ind = {0, 1, -9, -9, -9, 1, 2, 0, 2};
  std::vector<double> val = {1, 2, 0, 0, 0, 3, 4, 5, 6};
  // Everything not set below is zero or null. The arrays belong to the vectors, so this struct is
  // not to be released like a problem's data.
  LpData d{};
  d.wcols = 3;
  d.matbeg = beg.data();
  d.matend = end.data();
  d.matcnt = cnt.data();
  d.matind = ind.data();
  d.matval = val.data();
  oddutil_compact_columns(&d, nullptr);
  EXPECT_EQ(beg, (std::vector<int64_t>{0, 2, 4}));
  EXPECT_EQ(end, (std::vector<int64_t>{2, 4, 6}));
  EXPECT_EQ(std::vector<int32_t>(ind.begin(), ind.begin() + 6),
            (std::vector<int32_t>{0, 1, 1, 2, 0, 2}));
  EXPECT_EQ(val[3], 4.0);
  int32_t found = -1;
  int64_t pos = -1;
  oddutil_find_in_column(&d, 2, 1, &found, &pos, nullptr);
  EXPECT_EQ(found, 1);
  // Positions count from the start of the storage: column 1 now fills [2,4) with rows 1 and 2, so
  // row 2 is at 3.
  EXPECT_EQ(pos, 3);
  oddutil_find_in_column(&d, 1, 2, &found, &pos, nullptr);
  EXPECT_EQ(found, 0);
  // Column 2 holds rows 0 and 2 only; for a missing row the position is the end of the column.
  EXPECT_EQ(pos, 6);
  // A column outside the matrix is not found and has no position.
  for (int32_t j : {-1, 3}) {
    oddutil_find_in_column(&d, 1, j, &found, &pos, nullptr);
    EXPECT_EQ(found, 0) << j;
    EXPECT_EQ(pos, -1) << j;
  }

  // Transpose: column 0 holds row 3 twice, column 1 rows 0 and 3.
  Env e;
  const int64_t tb[] = {0, 3, 5};
  const int32_t ti[] = {3, 1, 3, 0, 3};
  const double tv[] = {1, 2, 4, 8, 16};
  int64_t *rb = nullptr;
  int32_t *rc = nullptr, *ri = nullptr;
  double *rv = nullptr;
  ASSERT_EQ(oddutil_transpose_merge(e.env, tb, nullptr, ti, tv, 4, 2, 4, 5, &rb, &rc, &ri, &rv), 0);
  // Row 3 gets 1 + 4 = 5 from column 0 and 16 from column 1. Row 0 has one entry, so row 1 starts
  // at 1, and the empty row 2 keeps a count of 0.
  EXPECT_EQ(rc[3], 2);
  EXPECT_EQ(ri[rb[3]], 0);
  EXPECT_EQ(rv[rb[3]], 5.0);
  EXPECT_EQ(ri[rb[3] + 1], 1);
  EXPECT_EQ(rv[rb[3] + 1], 16.0);
  EXPECT_EQ(rc[0], 1);
  EXPECT_EQ(rc[2], 0);
  EXPECT_EQ(rb[1], 1);
  Allocator *a = e.env->allocator;
  zlvsys_free(a, &rb);
  zlvsys_free(a, &rc);
  zlvsys_free(a, &ri);
  zlvsys_free(a, &rv);

  // Merge: indices 4, 2, 4 with values 1, 2, 3 keep (4, 4) and (2, 2).
  std::vector<int32_t> mi = {7, 4, 2, 4};
  std::vector<double> mv = {0, 1, 2, 3};
  // Indexed by the row indices, so it must be longer than the largest of them. Its old contents do
  // not matter; the entries of the indices met come back as -1.
  std::vector<int64_t> work(8, 123);
  EXPECT_EQ(oddutil_merge_duplicates(mi.data(), mv.data(), 1, 4, 0, work.data(), nullptr), 2);
  EXPECT_EQ(mi[0], 4);
  EXPECT_EQ(mv[0], 4.0);
  EXPECT_EQ(mi[1], 2);
  EXPECT_EQ(mv[1], 2.0);
  EXPECT_EQ(work[4], -1);
  EXPECT_EQ(work[2], -1);
  // No duplicates: the segment moves to the destination.
  std::vector<int32_t> ni = {9, 1, 5};
  std::vector<double> nv = {9, 1, 5};
  EXPECT_EQ(oddutil_merge_duplicates(ni.data(), nv.data(), 1, 3, 0, work.data(), nullptr), 2);
  EXPECT_EQ(ni[0], 1);
  EXPECT_EQ(nv[1], 5.0);
}

// A destination behind the segment's start overlaps the segment: the kept
// entries arrive whole and in order, with and without duplicates.
TEST(DriversSparse, MergeDuplicatesMovesBackwardsOverlappingSegments) {
  struct Case {
    std::vector<int32_t> ind;
    int64_t first, last, dest;
    std::vector<int32_t> kept;
    std::vector<double> sums;
  };
  // Values are position + 1, so the sums show which entries were joined: in the third case index 5
  // at positions 0 and 2 gives 1 + 3 = 4. With destination 1, a plain forward copy of 1, 2, 3
  // would overwrite the 2 before reading it.
  const Case cases[] = {
      {{1, 2, 3, 0, 0, 0}, 0, 3, 1, {1, 2, 3}, {1, 2, 3}},
      {{1, 2, 3, 0, 0, 0}, 0, 3, 2, {1, 2, 3}, {1, 2, 3}},
      {{5, 6, 5, 7, 8, 0, 0}, 0, 5, 1, {5, 6, 7, 8}, {4, 2, 4, 5}},
      {{4, 4, 4, 9, 0}, 0, 4, 1, {4, 9}, {6, 4}},
  };
  for (const Case &c : cases) {
    std::vector<int32_t> ind = c.ind;
    std::vector<double> val(ind.size());
    for (size_t k = 0; k < val.size(); ++k) val[k] = double(k + 1);
    std::vector<int64_t> work(10, 77);
    const int64_t n = oddutil_merge_duplicates(ind.data(), val.data(), c.first, c.last, c.dest, work.data(), nullptr);
    ASSERT_EQ(n, int64_t(c.kept.size())) << c.dest;
    for (size_t t = 0; t < c.kept.size(); ++t) {
      EXPECT_EQ(ind[size_t(c.dest) + t], c.kept[t]) << "case dest " << c.dest << " entry " << t;
      EXPECT_EQ(val[size_t(c.dest) + t], c.sums[t]) << "case dest " << c.dest << " entry " << t;
    }
    for (int32_t i : c.kept) EXPECT_EQ(work[size_t(i)], -1);
  }
}

}  // namespace
