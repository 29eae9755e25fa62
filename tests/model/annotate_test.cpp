// Annotations through the public operations: creation, names, defaults,
// values per object kind, the argument checks, and the values following
// their objects through row and column deletions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chgfixture.h"
#include "zelvo/model/annotate.h"

namespace {

// Each test attaches annotations to the model that ChgTest loads, sets values by annotation index,
// object kind and object index, and reads them back. In the calls below kind 0 is the objective, 1
// columns, 2 rows, 4 indicator constraints and 5 quadratic constraints. dbl and lng read an
// inclusive range through the public getters, while some tests also look at the stored count
// inside lp. Error texts reach printed through the error channel that the base fixture collects,
// so a test that needs a fresh view clears errors.lines first.
class AnnoTest : public ChgTest {
 protected:
  // Slots are begin..end inclusive, so 0..3 gives four. The -99 fill makes a slot the getter did
  // not write stand out in the comparison.
  std::vector<double> dbl(int a, int kind, int begin, int end) {
    std::vector<double> v(size_t(end - begin + 1), -99);
    // EXPECT, because the fatal ASSERT form cannot be used in a function that returns a value.
    EXPECT_EQ(ZLVgetdblannotations(handle, lp, a, kind, v.data(), begin, end), 0);
    return v;
  }
  std::vector<ZLVLONG> lng(int a, int kind, int begin, int end) {
    std::vector<ZLVLONG> v(size_t(end - begin + 1), -99);
    EXPECT_EQ(ZLVgetlongannotations(handle, lp, a, kind, v.data(), begin, end), 0);
    return v;
  }
  // Searches everything collected since the last clear, so a code printed by an earlier call also
  // counts.
  bool printed(const char *code) const { return errors.all().find(code) != std::string::npos; }
};

TEST_F(AnnoTest, CountsNamesAndLookups) {
  EXPECT_EQ(ZLVgetnumdblannotations(handle, lp), 0);
  EXPECT_EQ(ZLVgetnumlongannotations(handle, lp), 0);
  // The start value 7 is neither a valid index nor -1, so the -1 below proves that a failed lookup
  // writes its output.
  int idx = 7;
  EXPECT_EQ(ZLVgetlongannotationindex(handle, lp, "a", &idx), 1210);
  EXPECT_EQ(idx, -1);
  EXPECT_TRUE(printed("1210"));

  // Duplicate names are accepted without the data check; the newer wins.
  ASSERT_EQ(ZLVnewlongannotation(handle, lp, "a", 1), 0);
  ASSERT_EQ(ZLVnewlongannotation(handle, lp, "a", 2), 0);
  EXPECT_EQ(ZLVgetlongannotationindex(handle, lp, "a", &idx), 0);
  EXPECT_EQ(idx, 1);
  datacheck(1);
  // With the data check on, the duplicate is refused and the count stays at 2.
  EXPECT_EQ(ZLVnewlongannotation(handle, lp, "a", 3), 1222);
  EXPECT_EQ(ZLVgetnumlongannotations(handle, lp), 2);
  // The two value types are numbered and named independently.
  ASSERT_EQ(ZLVnewdblannotation(handle, lp, "a", 0.5), 0);
  ZLVLONG lv = 0;
  double dv = 0;
  EXPECT_EQ(ZLVgetlongannotationdefval(handle, lp, 0, &lv), 0);
  EXPECT_EQ(lv, 1);
  EXPECT_EQ(ZLVgetdblannotationdefval(handle, lp, 0, &dv), 0);
  EXPECT_EQ(dv, 0.5);
  // Long index 1 exists, but there is just one double annotation, so index 1 is out of range here.
  EXPECT_EQ(ZLVgetdblannotationdefval(handle, lp, 1, &dv), 1200);

  // Neither refused name creates an annotation, which is why "weight" gets index 1 below.
  EXPECT_EQ(ZLVnewdblannotation(handle, lp, nullptr, 0), 1004);
  EXPECT_EQ(ZLVnewdblannotation(handle, lp, "bad\tname", 0), 1236);

  // Short buffers: 1207 with the negative surplus and a truncated copy;
  // a size query (space 0) prints nothing.
  ASSERT_EQ(ZLVnewdblannotation(handle, lp, "weight", 0), 0);
  char buf[16];
  int64_t sur = 0;
  // "weight" takes 7 bytes with its terminator, so a buffer of 6 gives 6 - 7 = -1 and room for
  // five letters.
  EXPECT_EQ(annotate_getdblannotationname(env, lp, 1, buf, 6, &sur), 1207);
  EXPECT_EQ(sur, -1);
  EXPECT_STREQ(buf, "weigh");
  ZLVSIZE surplus = 0;
  EXPECT_EQ(ZLVgetdblannotationname(handle, lp, 1, buf, sizeof buf, &surplus), 0);
  EXPECT_STREQ(buf, "weight");
  EXPECT_EQ(surplus, 16 - 7);
  // The failures above left lines behind; without this clear the check for silence could not hold.
  errors.lines.clear();
  EXPECT_EQ(ZLVgetlongannotationname(handle, lp, 0, nullptr, 0, &surplus), 1207);
  EXPECT_LT(surplus, 0);
  EXPECT_TRUE(errors.lines.empty());
  ZLVSSIZE wide = 0;
  EXPECT_EQ(ZLVSgetlongannotationname(handle, lp, 0, buf, sizeof buf, &wide), 0);
  EXPECT_STREQ(buf, "a");
  EXPECT_EQ(ZLVgetlongannotationname(handle, lp, 2, buf, sizeof buf, &surplus), 1200);
}

TEST_F(AnnoTest, ValuesCoverAPrefixAndReadAsDefaultBeyond) {
  ASSERT_EQ(ZLVnewdblannotation(handle, lp, "d", 7.5), 0);
  const int idx[] = {2};
  const double v[] = {1.25};
  // Setting column 2 alone stores columns 0..2, with the default 7.5 in the two gaps. Column 3 is
  // not stored at all.
  ASSERT_EQ(ZLVsetdblannotations(handle, lp, 0, 1, 1, idx, v), 0);
  EXPECT_EQ(lp->dannot->annotations[0]->kind[1].stored, 3);
  EXPECT_EQ(dbl(0, 1, 0, 3), (std::vector<double>{7.5, 7.5, 1.25, 7.5}));

  // One bad index refuses the whole call before anything changes.
  const int bad[] = {0, 4};
  const double bv[] = {9, 9};
  EXPECT_EQ(ZLVsetdblannotations(handle, lp, 0, 1, 2, bad, bv), 1200);
  EXPECT_EQ(dbl(0, 1, 0, 3), (std::vector<double>{7.5, 7.5, 1.25, 7.5}));
  // Repeated index: the last value stays. The objective has object 0 only.
  const int rep[] = {0, 0};
  const double rv[] = {1, 2};
  EXPECT_EQ(ZLVsetdblannotations(handle, lp, 0, 0, 2, rep, rv), 0);
  EXPECT_EQ(dbl(0, 0, 0, 0), (std::vector<double>{2}));
  const int one[] = {1};
  EXPECT_EQ(ZLVsetdblannotations(handle, lp, 0, 0, 1, one, rv), 1200);

  // Empty range succeeds and writes nothing, also for a kind without objects.
  double out = -1;
  // The model has no indicator constraints, yet 0..-1 is accepted because it asks for none.
  EXPECT_EQ(ZLVgetdblannotations(handle, lp, 0, 4, &out, 0, -1), 0);
  EXPECT_EQ(out, -1);
  errors.lines.clear();
  // Columns end at 3, so 0..4 is one too long. The call returns 1200 while the printed line
  // carries 1206.
  EXPECT_EQ(ZLVgetdblannotations(handle, lp, 0, 1, &out, 0, 4), 1200);
  EXPECT_TRUE(printed("1206"));
}

TEST_F(AnnoTest, ArgumentChecksInOrder) {
  double out[4];
  const int idx[] = {0};
  const double v[] = {1};
  // No double annotation: any index fails, without a range line.
  EXPECT_EQ(ZLVdeldblannotation(handle, lp, 0), 1200);
  EXPECT_FALSE(printed("1205") || printed("1206"));
  // An empty range (begin after end) succeeds even with no annotations; 0..0 names one and fails.
  EXPECT_EQ(ZLVdellongannotations(handle, lp, 2, 1), 0);
  EXPECT_EQ(ZLVdellongannotations(handle, lp, 0, 0), 1200);
  EXPECT_TRUE(printed("1206"));

  ASSERT_EQ(ZLVnewdblannotation(handle, lp, "d", 0), 0);
  EXPECT_EQ(ZLVsetdblannotations(handle, lp, 0, 6, 1, idx, v), 1003);
  EXPECT_EQ(ZLVsetdblannotations(handle, lp, 0, 1, -1, idx, v), 1003);
  EXPECT_EQ(ZLVsetdblannotations(handle, lp, 0, 1, 1, nullptr, v), 1004);
  // One annotation exists, so annotation index 1 is just past the end.
  EXPECT_EQ(ZLVsetdblannotations(handle, lp, 1, 1, 1, idx, v), 1200);
  // Kind 5 reaches the engine, which finds no quadratic constraint.
  EXPECT_EQ(ZLVsetdblannotations(handle, lp, 0, 5, 1, idx, v), 1200);
  // With a count of 0 no index is looked at, so the lack of quadratic constraints does not matter.
  EXPECT_EQ(ZLVsetdblannotations(handle, lp, 0, 5, 0, idx, v), 0);

  // The first three rows share the bad annotation index 1 and so show the order of the checks: the
  // kind (1003) and the output pointer (1004) are both reported ahead of the index (1200).
  struct Case {
    int anno, kind;
    double *out;
    int want;
  } cases[] = {{1, 6, out, 1003}, {1, 1, nullptr, 1004}, {1, 1, out, 1200}, {0, 1, out, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(ZLVgetdblannotations(handle, lp, c.anno, c.kind, c.out, 0, 3), c.want) << c.want;
}

TEST_F(AnnoTest, DeletingAnnotationsRenumbersTheLaterOnes) {
  for (const char *n : {"p", "q", "r", "s"}) ASSERT_EQ(ZLVnewlongannotation(handle, lp, n, 0), 0);
  ASSERT_EQ(ZLVdellongannotation(handle, lp, 0), 0);
  int idx = -1;
  EXPECT_EQ(ZLVgetlongannotationindex(handle, lp, "q", &idx), 0);
  EXPECT_EQ(idx, 0);
  // The range is inclusive: of q, r, s the first two go and s moves from 2 to 0.
  ASSERT_EQ(ZLVdellongannotations(handle, lp, 0, 1), 0);
  EXPECT_EQ(ZLVgetnumlongannotations(handle, lp), 1);
  EXPECT_EQ(ZLVgetlongannotationindex(handle, lp, "s", &idx), 0);
  EXPECT_EQ(idx, 0);
}

TEST_F(AnnoTest, RowAndColumnDeletionsKeepValuesAligned) {
  ASSERT_EQ(ZLVnewlongannotation(handle, lp, "rows3", -1), 0);
  ASSERT_EQ(ZLVnewlongannotation(handle, lp, "rows1", -1), 0);
  ASSERT_EQ(ZLVnewdblannotation(handle, lp, "cols", 0), 0);
  const int r3[] = {0, 1, 2};
  const ZLVLONG v3[] = {10, 11, 12};
  ASSERT_EQ(ZLVsetlongannotations(handle, lp, 0, 2, 3, r3, v3), 0);
  // The same arrays with count 1 store a value for row 0 alone, giving this annotation a shorter
  // prefix than the first.
  ASSERT_EQ(ZLVsetlongannotations(handle, lp, 1, 2, 1, r3, v3), 0);
  const int c4[] = {0, 1, 2, 3};
  const double cv[] = {0.5, 1.5, 2.5, 3.5};
  ASSERT_EQ(ZLVsetdblannotations(handle, lp, 0, 1, 4, c4, cv), 0);

  // Rows 1..3 go: the stored prefix of 3 shrinks to 1, a prefix of 1 stays.
  ASSERT_EQ(ZLVdelrows(handle, lp, 1, 3), 0);
  EXPECT_EQ(lp->lannot->annotations[0]->kind[2].stored, 1);
  EXPECT_EQ(lp->lannot->annotations[1]->kind[2].stored, 1);
  EXPECT_EQ(lng(0, 2, 0, 0), (std::vector<ZLVLONG>{10}));

  // A 1 marks a column for deletion. Columns 0 and 2 go, so 1.5 and 3.5 move down to positions 0
  // and 1.
  int del[] = {1, 0, 1, 0};
  ASSERT_EQ(ZLVdelsetcols(handle, lp, del), 0);
  EXPECT_EQ(dbl(0, 1, 0, 1), (std::vector<double>{1.5, 3.5}));
  ASSERT_EQ(ZLVdelcols(handle, lp, 0, 0), 0);
  EXPECT_EQ(dbl(0, 1, 0, 0), (std::vector<double>{3.5}));
  // Columns added later read as the default.
  ASSERT_EQ(ZLVnewcols(handle, lp, 2, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(dbl(0, 1, 0, 2), (std::vector<double>{3.5, 0, 0}));
}

// Indicator constraints carry values like rows do, and the values follow
// their constraints when some are deleted.
TEST_F(AnnoTest, IndicatorConstraintValuesFollowDeletions) {
  const int ind[] = {1, 2};
  const double val[] = {1, 1};
  for (int k = 0; k < 3; ++k)
    ASSERT_EQ(ZLVaddindconstr(handle, lp, 0, 0, 2, 1.0 + k, 'L', ind, val, nullptr), 0);
  ASSERT_EQ(ZLVnewlongannotation(handle, lp, "ic", -1), 0);
  struct Case {
    int index, want;
  } cases[] = {{0, 0}, {2, 0}, {3, 1200}, {-1, 1200}};
  for (const Case &c : cases) {
    // The value encodes the index, 40 for constraint 0 and 42 for 2. Constraint 1 is never set and
    // must read as the default -1.
    const ZLVLONG v = 40 + c.index;
    EXPECT_EQ(ZLVsetlongannotations(handle, lp, 0, 4, 1, &c.index, &v), c.want) << c.index;
  }
  EXPECT_EQ(lng(0, 4, 0, 2), (std::vector<ZLVLONG>{40, -1, 42}));
  // The unset value moves down as well: constraint 1 becomes 0 and still reads -1, and 42 moves
  // from 2 to 1.
  ASSERT_EQ(ZLVdelindconstrs(handle, lp, 0, 0), 0);
  EXPECT_EQ(lng(0, 4, 0, 1), (std::vector<ZLVLONG>{-1, 42}));
  ZLVLONG out = 0;
  // Two constraints are left, so 0..2 now runs past the end.
  EXPECT_EQ(ZLVgetlongannotations(handle, lp, 0, 4, &out, 0, 2), 1200);
}

TEST_F(AnnoTest, RowSetDeletionKeepsValuesAligned) {
  ASSERT_EQ(ZLVnewdblannotation(handle, lp, "r", -1), 0);
  const int r[] = {0, 1, 2, 3};
  // Each value equals its row index, so the survivors can be told apart: rows 1 and 2 go, leaving
  // 0 and 3.
  const double v[] = {0, 1, 2, 3};
  ASSERT_EQ(ZLVsetdblannotations(handle, lp, 0, 2, 4, r, v), 0);
  int del[] = {0, 1, 1, 0};
  ASSERT_EQ(ZLVdelsetrows(handle, lp, del), 0);
  EXPECT_EQ(dbl(0, 2, 0, 1), (std::vector<double>{0, 3}));
}

}  // namespace
