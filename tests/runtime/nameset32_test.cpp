/*
 * Checks in-memory name sets through adding, lookup, renaming, deletion, copying and the handover
 * of their arrays. Names lie in one byte store, the names array points into it, and the keys of an
 * optional hash table hold the same pointers, so whatever moves text has to update all three. Many
 * tests therefore run the same steps with and without the table and expect equal answers, and
 * check_layout compares the three structures after changes. Later tests cover concurrent table
 * building, failing allocations, duplicate warnings and text conversion, and the last one copies
 * sets of every layout built by the helpers before it.
 */
#include "zelvo/runtime/nameset32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/hash32.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Sets and arrays made through this allocator must also be grown and freed through it.
Allocator *const A = zlvallocator_default;

// Owns one set for the length of a scope. The default capacities of 2 names and 8 bytes are small
// on purpose of growth: four names such as "x1" already need 12 bytes.
struct Set {
  NameSet *s = nullptr;
  explicit Set(int with_table, int32_t prefix = 'x', int32_t ncap = 2, int64_t bcap = 8) {
    // Starting at -1 makes the check fail unless nameset_create writes the status. EXPECT is used
    // because the ASSERT macros return from the function, which a constructor does not allow.
    int st = -1;
    s = nameset_create(A, ncap, bcap, prefix, with_table, &st);
    EXPECT_EQ(st, 0);
  }
  ~Set() { nameset_free(A, &s); }
  // A nullptr entry asks for a default name at that position. To have only default names made,
  // call nameset_add with a null array instead.
  int add(std::vector<const char *> names) {
    return nameset_add(A, s, int32_t(names.size()), names.data());
  }
  std::vector<std::string> all() const {
    std::vector<std::string> v;
    for (int32_t i = 0; i < nameset_count(s); ++i) {
      const char *n = nameset_getname(s, i);
      // A null name is shown as "<null>", which keeps it apart from an empty name and avoids
      // building a string from a null pointer.
      v.push_back(n ? n : "<null>");
    }
    return v;
  }
};

using Names = std::vector<std::string>;

// Store invariants: names in index order, inside the used part, table (if
// any) giving every unique name its index.
void check_layout(const NameSet *s) {
  // prev_end is the first byte after the previous name's terminator. A name may start there or
  // later, so holes pass while overlaps and names out of index order fail: after "a" at offset 0
  // the next may start at 2 or beyond.
  const char *prev_end = s->store;
  for (int32_t i = 0; i < s->count; ++i) {
    const char *n = s->names[i];
    if (n == nullptr) continue;
    ASSERT_GE(n, prev_end) << i;
    prev_end = n + std::strlen(n) + 1;
  }
  // A failing ASSERT leaves only this helper; the calling test carries on with its next statement.
  ASSERT_LE(prev_end - s->store, s->used);
  ASSERT_LE(s->used, s->byte_cap);
  // Entry i belongs to name i and must hold the very same pointer, not just equal text. A stale
  // key would point into a store that has moved or been freed.
  if (s->table != nullptr) {
    for (int32_t i = 0; i < s->count; ++i)
      ASSERT_EQ(s->table->entries[i].key.ptr, s->names[i]) << i;
  }
}

TEST(NameSet, AddFindAndDefaultNames) {
  for (int with_table : {0, 1}) {
    Set t(with_table);
    ASSERT_EQ(nameset_add(A, t.s, 3, nullptr), 0);
    ASSERT_EQ(t.add({""}), 0);  // an empty name becomes the next default name
    EXPECT_EQ(t.all(), (Names{"x1", "x2", "x3", "x4"}));
    // The null entry lands at index 5 and becomes "x6": the names given before it use up numbers
    // too.
    ASSERT_EQ(t.add({"alpha", nullptr, "beta"}), 0);  // growth across the small store
    EXPECT_EQ(t.all(), (Names{"x1", "x2", "x3", "x4", "alpha", "x6", "beta"}));
    EXPECT_EQ(nameset_find(t.s, "beta"), 6);
    EXPECT_EQ(nameset_find(t.s, "x6"), 5);
    EXPECT_EQ(nameset_find(t.s, "gamma"), -1);
    EXPECT_EQ(nameset_find(t.s, nullptr), -1);
    // Re-adding names of the set itself while the store grows.
    const char *again[] = {nameset_getname(t.s, 4), nameset_getname(t.s, 6),
                           "a-name-long-enough-to-grow-the-store-once-more"};
    // The first two pointers lead into the store that this call has to enlarge, so their text must
    // survive the move.
    ASSERT_EQ(nameset_add(A, t.s, 3, again), 0);
    EXPECT_STREQ(nameset_getname(t.s, 7), "alpha");
    EXPECT_STREQ(nameset_getname(t.s, 8), "beta");
    check_layout(t.s);
  }
  // Without a usable tag the numbering continues after the largest
  // default-form name (leading zeros ignored, other forms skipped).
  Set u(0, 'c');
  // Only "c007" and "c3" count as default names here, so the largest number is 7 and the next two
  // are c8 and c9.
  ASSERT_EQ(u.add({"c007", "c12x", "d99", "c3"}), 0);
  ASSERT_EQ(nameset_add(A, u.s, 2, nullptr), 0);
  EXPECT_EQ(u.all(), (Names{"c007", "c12x", "d99", "c3", "c8", "c9"}));
  EXPECT_EQ(nameset_gettag(u.s), 9);
  // More than 13 significant digits cannot be continued.
  ASSERT_EQ(u.add({"c00012345678901234"}), 0);
  EXPECT_EQ(nameset_add(A, u.s, 1, nullptr), 0);  // tag 9 is still usable
  // A tag of -1 forces a new scan of the names. It meets 12345678901234, which has 14 digits once
  // the zeros are dropped, and the add fails with 1209.
  nameset_settag(u.s, -1);
  EXPECT_EQ(nameset_add(A, u.s, 1, nullptr), 1209);

  Set o(1, 'o');
  ASSERT_EQ(nameset_add(A, o.s, 2, nullptr), 0);
  // The prefix 'o' is spelled out as "obj", unlike the other prefixes used here.
  EXPECT_EQ(o.all(), (Names{"obj1", "obj2"}));
  EXPECT_STREQ(nameset_default_name(o.s, 9), "obj10");
  char buf[14];
  // Index 5 is past the two names, so "r6" is built from the prefix passed in. Index 1 exists, so
  // its stored name is returned and the 'r' has no effect.
  EXPECT_STREQ(nameset_name_or_default(o.s, 'r', 5, buf), "r6");
  EXPECT_STREQ(nameset_name_or_default(o.s, 'r', 1, buf), "obj2");

  EXPECT_EQ(nameset_add(A, nullptr, 1, nullptr), 1004);
  EXPECT_EQ(nameset_add(A, o.s, -1, nullptr), 1200);
}

TEST(NameSet, DuplicatesFindTheHighestIndex) {
  for (int with_table : {0, 1}) {
    Set t(with_table);
    ASSERT_EQ(t.add({"a", "dup", "b", "dup"}), 0);
    // With repeated names the last index wins, both in the table and in the search without one.
    EXPECT_EQ(nameset_find(t.s, "dup"), 3);
    NameSet *u = nullptr;
    ASSERT_EQ(nameset_finddups(t.s, &u, nullptr), 0);
    // Must hold before u is freed below: without repeats finddups returns the set passed in, and
    // freeing that would leave t with a dangling pointer.
    ASSERT_NE(u, t.s);
    std::vector<std::string> got;
    for (int32_t i = 0; i < nameset_count(u); ++i) got.push_back(nameset_getname(u, i));
    // Appending "#" and the index makes every name distinct, including those that did not repeat.
    EXPECT_EQ(got, (Names{"a#0", "dup#1", "b#2", "dup#3"}));
    EXPECT_EQ(u->table, nullptr);
    nameset_free(A, &u);

    Set v(with_table);
    ASSERT_EQ(v.add({"p", "q"}), 0);
    ASSERT_EQ(nameset_finddups(v.s, &u, nullptr), 0);
    // u is not freed in this case, because it is the set that v frees itself.
    EXPECT_EQ(u, v.s);  // no repeats: the set itself
  }
}

TEST(NameSet, DeleteKeepsLookupsConsistentWithAndWithoutTable) {
  Set h(1), p(0);
  // Pointers are listed because an initializer list would copy the Set objects, and each copy
  // would free the same NameSet.
  for (Set *t : {&h, &p}) {
    ASSERT_EQ(t->add({"n0", "n1", "n2", "n3", "n4", "n5", "n6"}), 0);
    // Leaves n0 n2 n3 n4 n5 n6, so the range 2 to 3 on the next line removes n3 and n4. Each call
    // counts indexes after the previous deletion.
    nameset_delete(A, t->s, 1);
    nameset_delrange(A, t->s, 2, 3);   // n3, n4
    nameset_delrange(A, t->s, 3, 99);  // ignored
    // A flag of -1 marks a name for deletion. On return the array maps old indexes to new ones:
    // the last two names move from 2 and 3 to 1 and 2, and the deleted one keeps -1.
    int32_t flags[] = {0, -1, 0, 0};   // n0 n2 n5 n6: remove n2
    nameset_delset(A, t->s, flags);
    EXPECT_EQ(std::vector<int32_t>(flags, flags + 4), (std::vector<int32_t>{0, -1, 1, 2}));
    EXPECT_EQ(t->all(), (Names{"n0", "n5", "n6"}));
    EXPECT_EQ(t->s->compact, 0);
    // Four names of three bytes each, terminator included, were removed; their bytes stay in the
    // store until it is compacted.
    EXPECT_EQ(t->s->waste, 4 * 3);
    check_layout(t->s);
  }
  // Includes deleted names and one never added, so both search methods also have to agree on
  // misses.
  for (const char *n : {"n0", "n5", "n6", "n1", "n3", "zz"})
    EXPECT_EQ(nameset_find(h.s, n), nameset_find(p.s, n)) << n;
  EXPECT_EQ(nameset_find(h.s, "n6"), 2);
  EXPECT_EQ(nameset_find(h.s, "n3"), -1);
  nameset_compact(h.s, 1);
  EXPECT_EQ(h.s->compact, 1);
  // Three names of three bytes remain. Their text moved, so the lookup below works only if the
  // table keys moved with it.
  EXPECT_EQ(h.s->used, 9);
  EXPECT_EQ(nameset_find(h.s, "n6"), 2);
  check_layout(h.s);
}

TEST(NameSet, RenamingGrowsAndShrinksNamesInPlace) {
  for (int with_table : {0, 1}) {
    Set t(with_table);
    ASSERT_EQ(t.add({"a", "bb", "ccc", "dd", "e", "ff"}), 0);
    // Index 4 occurs twice and the later text wins, so "long-name-four" leaves no trace. The null
    // text for index 2 gives an empty name here, not a default one.
    int32_t idx[] = {4, 1, 2, 4};
    const char *nm[] = {"long-name-four", "b", nullptr, "EEEEEEEE"};
    ASSERT_EQ(nameset_chgnames(A, t.s, 4, idx, nm), 0);
    EXPECT_EQ(t.all(), (Names{"a", "b", "", "dd", "EEEEEEEE", "ff"}));
    for (const char *n : {"a", "b", "", "dd", "EEEEEEEE", "ff"}) EXPECT_GE(nameset_find(t.s, n), 0) << n;
    EXPECT_EQ(nameset_find(t.s, "bb"), -1);
    EXPECT_EQ(nameset_find(t.s, "ff"), 5);
    check_layout(t.s);

    // Renaming to texts taken from the set itself.
    int32_t i2[] = {0, 5};
    // The second text is the old name of index 0, which the same call renames. Index 5 ends up as
    // "a", so the texts are taken as they were before the call.
    const char *n2[] = {nameset_getname(t.s, 4), nameset_getname(t.s, 0)};
    ASSERT_EQ(nameset_chgnames(A, t.s, 2, i2, n2), 0);
    EXPECT_EQ(t.all(), (Names{"EEEEEEEE", "b", "", "dd", "EEEEEEEE", "a"}));
    check_layout(t.s);

    // Six names have indexes 0 to 5, so 6 is the first invalid one.
    int32_t bad[] = {6};
    EXPECT_EQ(nameset_chgnames(A, t.s, 1, bad, nm), 1200);
  }
}

TEST(NameSet, MkdefaultSwapAndTruncate) {
  Set t(1, 'r');
  ASSERT_EQ(t.add({"#a", "keep", "#bbbbbbbb", "r4"}), 0);
  // Replaces the names that start with '#' and leaves the others alone. Counting on from the
  // existing "r4" keeps the new names from colliding with it.
  ASSERT_EQ(nameset_mkdefault(t.s, '#', nullptr, A), 0);
  // Largest default number is 4: names become r(b + 4 + 1).
  EXPECT_EQ(t.all(), (Names{"r5", "keep", "r7", "r4"}));
  EXPECT_EQ(nameset_find(t.s, "r7"), 2);
  check_layout(t.s);

  ASSERT_EQ(nameset_swap(A, t.s, 0, 3), 0);
  EXPECT_EQ(t.all(), (Names{"r4", "keep", "r7", "r5"}));
  EXPECT_EQ(nameset_find(t.s, "r5"), 3);
  // Four names, four slots: the swap leaves no extra slot behind.
  EXPECT_EQ(t.s->name_cap, 4);
  check_layout(t.s);

  nameset_truncate(t.s, 2);
  EXPECT_EQ(t.all(), (Names{"r4", "keep"}));
  // "r4" takes 3 bytes and "keep" 5. Truncating gives back the bytes of the removed names at once,
  // and their table entries must go too.
  EXPECT_EQ(t.s->used, 8);
  EXPECT_EQ(nameset_find(t.s, "r7"), -1);
  nameset_clear(t.s);
  EXPECT_EQ(nameset_count(t.s), 0);
  EXPECT_EQ(nameset_find(t.s, "r4"), -1);
}

TEST(NameSet, CopyNameAndGetNamesReportSurplus) {
  Set t(0);
  ASSERT_EQ(t.add({"abc", "de"}), 0);
  int64_t sur = 99;
  char buf[8];
  EXPECT_EQ(nameset_copyname(t.s, buf, 0, &sur, 0), 1207);
  // The surplus is the buffer size minus the bytes needed, so an empty buffer and "abc" with its
  // terminator give 0 - 4 = -4. Callers can use this to ask for the size.
  EXPECT_EQ(sur, -4);
  EXPECT_EQ(nameset_copyname(t.s, buf, 4, &sur, 0), 0);
  EXPECT_EQ(sur, 0);
  EXPECT_STREQ(buf, "abc");
  // The fill makes the bytes left untouched by the next, too short copy visible.
  std::memset(buf, '*', sizeof buf);
  EXPECT_EQ(nameset_copyname(t.s, buf, 2, &sur, 0), 1207);
  EXPECT_EQ(sur, -2);
  EXPECT_EQ(std::string(buf, 3), "ab*");  // no terminator when it does not fit
  EXPECT_EQ(nameset_copyname(t.s, buf, 0, nullptr, 0), 1004);
  EXPECT_EQ(nameset_copyname(t.s, buf, 8, &sur, 7), 0);  // invalid index: empty name
  EXPECT_STREQ(buf, "");

  char *ptr[2];
  EXPECT_EQ(nameset_getnames(t.s, nullptr, nullptr, 0, &sur, 0, 1), 1207);
  // Both names together need 4 + 3 = 7 bytes.
  EXPECT_EQ(sur, -7);
  // "abc" uses 4 of the 5 bytes and the one left cannot hold the 3 of "de". The first name is
  // delivered, the second pointer is null, and the surplus is -2.
  EXPECT_EQ(nameset_getnames(t.s, ptr, buf, 5, &sur, 0, 1), 1207);
  EXPECT_EQ(ptr[0], buf);
  EXPECT_EQ(ptr[1], nullptr);
  EXPECT_EQ(sur, -2);
  EXPECT_EQ(nameset_getnames(t.s, ptr, buf, 7, &sur, 0, 1), 0);
  EXPECT_STREQ(ptr[1], "de");
  EXPECT_EQ(nameset_getnames(t.s, ptr, buf, 7, &sur, 0, 2), 1200);
  EXPECT_EQ(nameset_getnames(nullptr, ptr, buf, 7, &sur, 0, 0), 1004);
  // The range is cut to the valid indexes, and the length leaves out the terminator.
  EXPECT_EQ(nameset_maxlen(t.s, -5, 50), 3);
}

TEST(NameSet, EqualityCopyAndLimits) {
  Set a(1), b(0);
  ASSERT_EQ(a.add({"u", "v"}), 0);
  ASSERT_EQ(b.add({"u"}), 0);
  DetClock clk{};
  // Despite the name, 0 means equal and 1 means different. A null set on one side also gives 0, so
  // that result alone does not prove equal names.
  EXPECT_EQ(nameset_equal(a.s, b.s, &clk), 1);  // counts differ
  EXPECT_EQ(nameset_equal(a.s, nullptr, &clk), 0);
  ASSERT_EQ(b.add({"v"}), 0);
  EXPECT_EQ(nameset_equal(a.s, b.s, &clk), 0);
  EXPECT_EQ(clk.count, 4u);

  int st = -1;
  // Copies only the first name; -1 would copy all of them.
  NameSet *c = nameset_copy(A, a.s, 1, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(nameset_count(c), 1);
  ASSERT_NE(c->table, nullptr);  // the source had one
  EXPECT_EQ(nameset_find(c, "u"), 0);
  nameset_free(A, &c);
  // A null source is not an error: the result is null and the status 0, so a null result alone
  // does not signal failure.
  EXPECT_EQ(nameset_copy(A, nullptr, 1, &st), nullptr);
  EXPECT_EQ(st, 0);

  // The size lies just below the largest 64-bit integer. It is refused with 1012, as is the
  // negative name capacity that follows.
  EXPECT_EQ(nameset_create(A, 1, 9223372036800000000LL, 'x', 0, &st), nullptr);
  EXPECT_EQ(st, 1012);
  EXPECT_EQ(nameset_create(A, -1, 10, 'x', 0, &st), nullptr);
  EXPECT_EQ(st, 1012);
  // The refused request must leave the set usable: the next one succeeds, and "v" is still found
  // after the store has moved.
  EXPECT_EQ(nameset_reserve(A, a.s, 10, 9223372036800000000LL), 1012);
  ASSERT_EQ(nameset_reserve(A, a.s, 10, 5000), 0);
  EXPECT_GE(nameset_bytecap(a.s), 5000);
  EXPECT_EQ(nameset_find(a.s, "v"), 1);
}

TEST(NameSet, LazyTableAndFindOrAdd) {
  Set t(0);
  ASSERT_EQ(t.add({"k0", "k1", "k2"}), 0);
  // Without a table the call returns -1 and adds nothing, so nameset_buildhash has to come first.
  EXPECT_EQ(nameset_find_or_add(A, t.s, "k9", nullptr), -1);  // needs a table
  EXPECT_EQ(nameset_count(t.s), 3);
  ASSERT_EQ(nameset_buildhash(A, t.s), 0);
  ASSERT_NE(t.s->table, nullptr);
  HashTable *first = t.s->table;
  // A second build keeps the existing table, so pointers to it stay valid.
  ASSERT_EQ(nameset_buildhash(A, t.s), 0);
  EXPECT_EQ(t.s->table, first);
  int st = -1;
  EXPECT_EQ(nameset_find_or_add(A, t.s, "k1", &st), 1);
  // A new name is appended, so its index is the old count of 3.
  EXPECT_EQ(nameset_find_or_add(A, t.s, "k9", &st), 3);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(nameset_find(t.s, "k9"), 3);
}

TEST(NameSet, ConcurrentLookupsBuildTheTableOnce) {
  Set t(0);
  // Default names run from x1 at index 0 to x5000, which lets the threads compute the expected
  // index of each name.
  ASSERT_EQ(nameset_add(A, t.s, 5000, nullptr), 0);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int k = 0; k < 4; ++k) {
    // k is captured by value because the loop changes it while the threads run. Each thread starts
    // at a different index and takes steps of 97, so they look up different names while the table
    // may still be under construction.
    threads.emplace_back([&t, &wrong, k] {
      if (nameset_buildhash(A, t.s) != 0) ++wrong;
      for (int32_t i = k; i < 5000; i += 97) {
        char name[16];
        std::snprintf(name, sizeof name, "x%d", i + 1);
        if (nameset_find(t.s, name) != i) ++wrong;
      }
    });
  }
  for (auto &th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  // Read after the joins, so no thread can still be changing the set.
  ASSERT_NE(t.s->table, nullptr);
  EXPECT_EQ(t.s->table->capacity, t.s->name_cap);
}

TEST(NameSet, AdoptReleaseExport) {
  // Both arrays come from the set's allocator because adoption passes ownership, and the set later
  // frees or enlarges them through it.
  char **names = static_cast<char **>(zlvsys_malloc(A, 4 * sizeof(char *)));
  char *store = static_cast<char *>(zlvsys_malloc(A, 16));
  std::memcpy(store, "ab\0cd\0", 6);
  names[0] = store;
  names[1] = store + 3;
  int st = -1;
  // Takes 2 names in 4 slots and 6 used bytes of 16. The caller's pointers are set to null, so the
  // arrays cannot be freed twice.
  NameSet *s = nameset_adopt(A, &names, &store, 4, 2, 16, 6, 'x', &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(names, nullptr);
  // All 6 adopted bytes count as waste, although the two names fill them without a gap.
  EXPECT_EQ(s->waste, 6);
  ASSERT_EQ(nameset_add(A, s, 1, nullptr), 0);  // numbered after the default-form names
  EXPECT_STREQ(nameset_getname(s, 2), "x1");
  int32_t count = 0, cap = 0;
  // Hands the arrays back and ends the set. The capacity reported is the count of 3, not the 4
  // slots adopted. Null arguments skip values that are not wanted.
  ASSERT_EQ(nameset_export(A, &s, &names, &store, nullptr, &cap, &count, nullptr, nullptr), 0);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(cap, 3);
  EXPECT_STREQ(names[1], "cd");
  // The used size is now 9: the 6 adopted bytes plus 3 for "x1".
  s = nameset_adopt(A, &names, &store, 3, 3, 16, 9, 'x', &st);
  ASSERT_EQ(st, 0);
  nameset_release(A, &s, &names, &store, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(s, nullptr);
  EXPECT_STREQ(names[2], "x1");
  // After the release the arrays belong to the test again.
  zlvsys_free(A, &names);
  zlvsys_free(A, &store);
}

TEST(NameSet, FailuresLeakNothing) {
  // The body runs under an allocator whose requests can fail, so each step runs only while st is 0
  // and every path after creation reaches both frees. A status other than 0 is returned rather
  // than checked here.
  zelvo_test::failalloc_sweep([](Allocator *a) {
    int st = 0;
    // One slot and 6 bytes force the steps below to grow the set, which gives more allocations
    // that can fail.
    NameSet *s = nameset_create(a, 1, 6, 'x', 1, &st);
    if (s == nullptr) return st;
    const char *names[] = {"first-name", nullptr, "third-name-is-long"};
    st = nameset_add(a, s, 3, names);
    if (st == 0) st = nameset_add(a, s, 40, nullptr);
    if (st == 0) {
      int32_t idx[] = {0};
      const char *nm[] = {"a-much-longer-first-name-than-before"};
      st = nameset_chgnames(a, s, 1, idx, nm);
    }
    if (st == 0) st = nameset_swap(a, s, 0, 2);
    NameSet *c = nullptr;
    if (st == 0) c = nameset_copy(a, s, -1, &st);
    // first-name x1 third-name-is-long x3 .. x42 (the tag follows the
    // count), then 0 and 2 swapped
    if (st == 0 && (nameset_find(c, "x42") != 42 || nameset_find(c, "x1") != 1 || nameset_find(s, "third-name-is-long") != 0))
      st = -1;
    nameset_free(a, &c);
    nameset_free(a, &s);
    return st;
  });
}

// Captures the lines printed on a channel.
void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

TEST(NameSet, WarnDupsPrintsFiveLinesThenASummary) {
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ASSERT_NE(env, nullptr) << st;
  std::string out;
  // The channel keeps the address of out, so the destination is removed at the end with the same
  // function and handle, before out goes away.
  ASSERT_EQ(message_addfuncdest(env, env_warning_channel(env), &out, collect), 0);
  for (int with_table : {0, 1}) {
    out.clear();
    Set t(with_table);
    // Seven equal names are six repeats: five are printed and the sixth is counted in the summary.
    for (int k = 0; k < 7; ++k) ASSERT_EQ(t.add({"same"}), 0);
    int32_t found = -1;
    ASSERT_EQ(nameset_warndups(t.s, "Row", nullptr, env, &found), 0);
    // A flag and not a count, since there are six repeats.
    EXPECT_EQ(found, 1);
    std::string line = "Row 'same' repeats.\n";
    std::string want;
    for (int k = 0; k < 5; ++k) want += line;
    // The kind passed as "Row" appears in lower case inside the summary.
    want += "1 repeated row warnings not printed.\n";
    EXPECT_EQ(out, want) << with_table;

    out.clear();
    // Names can also repeat across sets: u has no repeats of its own, but shares "same" with other
    // once it is added. The first call must print nothing, as out is expected to hold a single
    // line.
    Set other(0);
    ASSERT_EQ(other.add({"zz", "same"}), 0);
    Set u(with_table);
    ASSERT_EQ(u.add({"one", "two"}), 0);
    ASSERT_EQ(nameset_warndups(u.s, "Column", other.s, env, &found), 0);
    EXPECT_EQ(found, 0);
    ASSERT_EQ(u.add({"same"}), 0);
    ASSERT_EQ(nameset_warndups(u.s, "Column", other.s, env, &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(out, "Column 'same' repeats.\n");
  }
  message_delfuncdest(env, env_warning_channel(env), &out, collect);
  env_close(&env);
}

TEST(NameSet, ExportedAddChecksEnvironmentAndText) {
  Set t(1);
  EXPECT_EQ(ZLVEnsAddNames(nullptr, t.s, 0, nullptr), 1002);
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ASSERT_NE(env, nullptr);
  const char *good[] = {"caf\xe9", "plain"};  // ISO-8859-1 by default
  ASSERT_EQ(ZLVEnsAddNames(env, t.s, 2, good), 0);
  // The one byte E9 is stored as the two UTF-8 bytes C3 A9.
  EXPECT_STREQ(nameset_getname(t.s, 0), "caf\xc3\xa9");
  EXPECT_EQ(nameset_find(t.s, "plain"), 1);
  const char *bad[] = {"ok", "tab\there"};
  EXPECT_EQ(ZLVEnsAddNames(env, t.s, 2, bad), 1236);
  // The control character in the second name rejects the whole list; "ok" is not added either.
  EXPECT_EQ(nameset_count(t.s), 2);
  ASSERT_EQ(ZLVEnsAddNames(env, t.s, 1, nullptr), 0);
  EXPECT_STREQ(nameset_getname(t.s, 2), "x1");
  env_close(&env);
}

}  // namespace

namespace {

// Source layouts a copy meets: the store packed, with holes, with empty or
// null names, or empty.
NameSet *layout(const std::string &kind, int with_table) {
  int st = 0;
  NameSet *s = nameset_create(A, 2, 8, 'c', with_table, &st);
  // "b" occurs twice, so the copies also have to keep duplicates and their lookup order.
  const char *base[] = {"alpha", "b", "gamma-long-name", "b", "delta"};
  if (kind == "empty") return s;
  if (nameset_add(A, s, 5, base) != 0 || nameset_add(A, s, 2, nullptr) != 0) return s;
  if (kind == "deleted") {
    nameset_delete(A, s, 1);
    nameset_delrange(A, s, 3, 4);  // "delta", c6
  } else if (kind == "renamed") {
    // One name shrinks, one grows, and the default name at index 5 gets a text outside the default
    // form.
    int32_t idx[] = {2, 0, 5};
    const char *nm[] = {"g", "a-longer-alpha", "c-longer"};
    nameset_chgnames(A, s, 3, idx, nm);
  } else if (kind == "empty-names-packed") {
    int32_t idx[] = {0, 4};
    const char *nm[] = {nullptr, ""};
    nameset_chgnames(A, s, 2, idx, nm);
    // Null and empty texts were set just before, so this gives a packed store that contains empty
    // names.
    nameset_compact(s, 1);
  } else if (kind == "cleared") {
    nameset_clear(s);
  } else if (kind == "truncated") {
    nameset_truncate(s, 3);
  }
  return s;
}

// Caller arrays with null and empty names, flagged as a file reader flags
// them (packed) or as adopted (not packed).
NameSet *adopted(int packed) {
  char **names = static_cast<char **>(zlvsys_malloc(A, 5 * sizeof(char *)));
  char *store = static_cast<char *>(zlvsys_malloc(A, 16));
  // Byte 0 starts "ab", byte 3 is an empty name and byte 4 starts "cde". With the two null entries
  // that makes five names but only three texts.
  std::memcpy(store, "ab\0\0cde\0", 8);
  names[0] = store;
  names[1] = nullptr;
  names[2] = store + 3;
  names[3] = nullptr;
  names[4] = store + 4;
  int st = 0;
  NameSet *s = nameset_adopt(A, &names, &store, 5, 5, 16, 8, 'x', &st);
  // Setting these fields by hand is valid only because the 8 bytes really lie back to back in
  // index order.
  if (s != nullptr && packed) {
    s->compact = 1;
    s->waste = 0;
  }
  return s;
}

}  // namespace

TEST(NameSet, CopyPacksEveryLayout) {
  struct Source {
    std::string kind;
    int with_table;
  };
  std::vector<Source> sources;
  for (const char *k : {"packed", "deleted", "renamed", "empty-names-packed", "empty", "cleared",
                        "truncated", "adopted", "adopted-packed"})
    for (int t : {0, 1}) sources.push_back({k, t});
  for (const Source &src : sources) {
    // -1 asks for all names, 0 for none, and 100 exceeds every count, which also means all.
    for (int32_t want : {-1, 0, 1, 2, 4, 100}) {
      SCOPED_TRACE(src.kind + (src.with_table ? " table" : "") + " n=" + std::to_string(want));
      NameSet *s = src.kind == "adopted"          ? adopted(0)
                   : src.kind == "adopted-packed" ? adopted(1)
                                                  : layout(src.kind, src.with_table);
      ASSERT_NE(s, nullptr);
      // layout creates its sets with the table already there; adopted sets get theirs here.
      if (src.with_table && s->table == nullptr) {
        ASSERT_EQ(nameset_buildhash(A, s), 0);
      }
      const int32_t n = want == -1 || want > s->count ? s->count : want;
      // These pointers dangle once the source is freed, so afterwards they are only compared with
      // null. The texts to compare are copied into text.
      std::vector<const char *> expect(s->names, s->names + n);
      std::vector<std::string> text;
      for (const char *p : expect) text.push_back(p != nullptr ? p : "");
      const int64_t src_used = s->used;
      const int32_t src_tag = s->tag, src_prefix = s->prefix;
      const bool src_table = s->table != nullptr;

      int st = -1;
      NameSet *c = nameset_copy(A, s, want, &st);
      ASSERT_EQ(st, 0);
      ASSERT_NE(c, nullptr);
      // The copy owns its text: wipe the source's store before reading it.
      std::memset(s->store, '#', static_cast<size_t>(s->byte_cap));
      nameset_free(A, &s);

      ASSERT_EQ(c->count, n);
      int64_t off = 0;
      for (int32_t i = 0; i < n; ++i) {
        if (expect[i] == nullptr) {
          EXPECT_EQ(c->names[i], nullptr) << i;
          continue;
        }
        ASSERT_EQ(c->names[i], c->store + off) << i;  // back to back, in index order
        EXPECT_STREQ(c->names[i], text[i].c_str()) << i;
        off += int64_t(text[i].size()) + 1;
      }
      EXPECT_EQ(c->used, off);
      EXPECT_EQ(c->compact, 1);
      // The capacity follows the bytes used in the source, not the part copied. The packed layout
      // uses 38 bytes, so copying one name ("alpha", 6 bytes) leaves a waste of 32.
      EXPECT_EQ(c->byte_cap, src_used > 6 ? src_used : 6);
      EXPECT_EQ(c->waste, c->byte_cap - c->used);
      EXPECT_EQ(c->name_cap, n > 1 ? n : 1);
      EXPECT_EQ(c->tag, src_tag);
      EXPECT_EQ(c->prefix, src_prefix);
      ASSERT_EQ(c->table != nullptr, src_table);
      for (int32_t i = 0; i < n; ++i) {
        if (expect[i] == nullptr) continue;
        // The expected index is the last equal name within the copied part: "b" at 1 and 3 gives 1
        // for a copy of two names and 3 for a copy of four.
        int32_t highest = i;
        for (int32_t j = i + 1; j < n; ++j)
          if (expect[j] != nullptr && text[j] == text[i]) highest = j;
        EXPECT_EQ(nameset_find(c, text[i].c_str()), highest) << i;
        if (src_table) {
          EXPECT_EQ(c->table->entries[i].key.ptr, c->names[i]) << i;
        }
      }
      EXPECT_EQ(nameset_find(c, "#"), -1);
      EXPECT_EQ(nameset_find(c, "absent"), -1);
      // The copy grows on its own.
      ASSERT_EQ(nameset_add(A, c, 1, nullptr), 0);
      EXPECT_EQ(nameset_count(c), n + 1);
      nameset_free(A, &c);
    }
  }
}
