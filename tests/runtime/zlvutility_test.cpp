// Selection by name pattern over the named objects a problem stores.
#include "zelvo/mipext/zlvutility.h"
#include "zelvo/runtime/zlvutility.h"

#include "mip/miptest.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using NamesByPattern = MipTest;

// Lowest and highest matching index; both are -1 when nothing matches.
struct Match {
  int64_t first, last;
};

// Starts from -9, a value no expected result uses, so an output left unwritten differs from the -1
// of no match. The flags array is freed unread, since only the range is compared.
Match find(ZLVENV *env, ZLVLP *lp, char kind, int64_t count, const char *pattern) {
  Match m{-9, -9};
  int32_t *flags = nullptr;
  EXPECT_EQ(util_find_names_by_pattern(env, lp, nullptr, count, kind, pattern, &m.first, &m.last,
                                       &flags),
            0);
  zlvsys_free(env->allocator, &flags);
  return m;
}

TEST_F(NamesByPattern, StoredNamesOfSetsIndicatorsAndPiecewiseLinear) {
  // Column 0 is the binary one that the indicator constraints below refer to.
  load(4, "BCCC");
  // Without stored names every kind answers its default names.
  const struct {
    char kind;
    const char *pattern;
    Match m;
  } defaults[] = {{'s', "s2", {1, 1}}, {'i', "i*", {0, 1}}, {'p', "p1", {0, 0}},
                  {'q', "q?", {0, 1}}, {'s', "alpha", {-1, -1}}};
  for (const auto &c : defaults) {
    Match m = find(env, lp, c.kind, 2, c.pattern);
    EXPECT_EQ(m.first, c.m.first) << c.kind << c.pattern;
    EXPECT_EQ(m.last, c.m.last) << c.kind << c.pattern;
  }

  const char types[] = "11";
  // Set 0 owns entries 0 and 1 (columns 1 and 2), set 1 the remaining two (columns 2 and 3).
  const ZLVNNZ beg[] = {0, 2};
  const int ind[] = {1, 2, 2, 3};
  const double wt[] = {1, 2, 1, 2};
  char *sos_names[] = {const_cast<char *>("alpha"), const_cast<char *>("beta")};
  ASSERT_EQ(ZLVaddsos(handle, lp, 2, 4, types, beg, ind, wt, sos_names), 0);
  const double xs[] = {0, 1}, ys[] = {0, 2};
  ASSERT_EQ(ZLVaddpwl(handle, lp, 1, 2, 0, 0, 2, xs, ys, "pa"), 0);
  ASSERT_EQ(ZLVaddpwl(handle, lp, 1, 3, 0, 0, 2, xs, ys, "pb"), 0);
  const int iind[] = {1};
  const double ival[] = {1};
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 0, 0, 1, 1.0, 'L', iind, ival, "ic0"), 0);
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 0, 0, 1, 2.0, 'L', iind, ival, "ic1"), 0);

  // Once names are stored, the default ones stop matching for that kind, so "s2" now finds
  // nothing. Nothing was added for kind 'q', which still answers "q2" with index 1.
  const struct {
    char kind;
    const char *pattern;
    Match m;
  } stored[] = {{'s', "b*", {1, 1}},    {'s', "s2", {-1, -1}}, {'p', "p?", {0, 1}},
                {'p', "pb", {1, 1}},    {'p', "p1", {-1, -1}}, {'i', "ic1", {1, 1}},
                {'i', "i2", {-1, -1}},  {'q', "q2", {1, 1}}};
  for (const auto &c : stored) {
    Match m = find(env, lp, c.kind, 2, c.pattern);
    EXPECT_EQ(m.first, c.m.first) << c.kind << c.pattern;
    EXPECT_EQ(m.last, c.m.last) << c.kind << c.pattern;
  }
}

}  // namespace
