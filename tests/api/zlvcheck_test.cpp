// Argument checks: their results and the exact lines they print.
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "apitest.h"
#include "support/failalloc.h"
#include "zelvo/analysis/zlvcheckgroups.h"
#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/error.h"

namespace {

// Feeds small hand-made arrays to the argument checks and compares the returned code with the text
// collected in errors. Plain checks sit in a table that one loop runs, clearing the collected
// lines before each case so that a count of lines belongs to that case alone. The group checks are
// called directly, first with element counts given by hand, then with counts taken from a real
// problem. The out-of-memory test opens its own environment on a failing allocator instead of
// using the fixture's.
class Check : public ApiTest {
 protected:
  ZLVENV *e() { return env->inner; }
};

// In this table a negative result comes with one printed line, while zero and positive results
// come with none. A new case has to keep result and line consistent in that way.
struct Case {
  const char *what;
  std::function<int(ZLVENV *)> check;
  int result;
  const char *line;  // the one printed line, or null when nothing is printed
};

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(Check, ResultsAndMessages) {
  // These arrays are static so that the lambdas below can name them without capturing. Here vector
  // 2 begins at 2, before the 3 of vector 1, which makes entry 2 the one reported.
  static const int64_t beg_desc[] = {0, 3, 2};
  // With beg3 the first vector holds 4, 1, 4 and the second holds 0, so the repeat lies inside one
  // vector.
  static const int32_t dup_ind[] = {4, 1, 4, 0};
  static const int64_t beg3[] = {0, 3};
  static const double vals4[] = {1, 2, 3, 4};
  static const int32_t cnt22[] = {2, 2};
  static const int64_t beg01[] = {0, 1};
  static const int32_t ind4[] = {0, 1, 2, 3};
  const Case cases[] = {
      {"senses E L X", [](ZLVENV *v) { return zlvcheck_senses(v, 3, "ELX"); }, -1215,
       "ZELVO Error  1215: Illegal sense entry 2.\n"},
      {"senses ok", [](ZLVENV *v) { return zlvcheck_senses(v, 4, "ELGR"); }, 0, nullptr},
      {"column index 5 of bound 5",
       [](ZLVENV *v) {
         // Bound 5 admits 0 to 4. The value 5 stands at position 3, and the message names the
         // position, not the value.
         static const int32_t ind[] = {0, 1, 4, 5};
         return zlvcheck_indices(v, 'c', 5, 4, ind);
       },
       -1201, "ZELVO Error  1201: Column index 3 out of range.\n"},
      {"unknown kind letter",
       [](ZLVENV *v) {
         // The same indices as above, one of them out of range, yet the unknown letter gives the
         // silent 1200 instead of the printed 1201.
         static const int32_t ind[] = {0, 1, 4, 5};
         return zlvcheck_indices(v, 'x', 5, 4, ind);
       },
       1200, nullptr},
      {"node index",
       [](ZLVENV *v) {
         static const int32_t ind[] = {-1};
         return zlvcheck_indices(v, 'n', 5, 1, ind);
       },
       -1230, "ZELVO Error  1230: Node index 0 out of range.\n"},
      {"begins 0 3 2",
       [](ZLVENV *v) { return zlvcheck_sparse_matrix(v, 'c', 5, 3, 4, beg_desc, ind4, vals4); },
       -1226, "ZELVO Error  1226: Array entry 2 not ascending.\n"},
      {"duplicate in first vector",
       [](ZLVENV *v) { return zlvcheck_sparse_matrix(v, 'c', 5, 2, 4, beg3, dup_ind, vals4); },
       1222, nullptr},
      {"duplicate without the duplicate test",
       [](ZLVENV *v) {
         // Same arrays as the case before; only the repeated 4 was refused there, so this form
         // returns 0.
         return zlvcheck_sparse_matrix_nodup(v, 'c', 5, 2, 4, beg3, dup_ind, vals4);
       },
       0, nullptr},
      {"zero nonzeros skips the begins",
       [](ZLVENV *v) { return zlvcheck_sparse_matrix(v, 'c', 5, 3, 0, beg_desc, ind4, vals4); },
       0, nullptr},
      {"begin beyond the nonzeros",
       [](ZLVENV *v) {
         // The begins ascend, so 1226 does not apply; 5 lies past the 4 nonzeros and gives a
         // positive code without a line.
         static const int64_t b[] = {0, 5};
         return zlvcheck_sparse_matrix(v, 'c', 5, 2, 4, b, ind4, vals4);
       },
       1200, nullptr},
      {"negative infinity",
       [](ZLVENV *v) {
         static const double x[] = {1, -kInf};
         return zlvcheck_no_infinite(v, 2, x);
       },
       -1233, "ZELVO Error  1233: Numeric entry is \"-inf\".\n"},
      {"nan before infinity",
       [](ZLVENV *v) {
         // The infinity stands first in the array, but the NaN behind it is what must be reported.
         const double x[] = {kInf, kNaN};
         return zlvcheck_finite(v, 2, x);
       },
       -1225, "ZELVO Error  1225: Numeric entry is not a double precision number (NaN).\n"},
      {"ctypes C I B Q", [](ZLVENV *v) { return zlvcheck_ctypes(v, 4, "CIBQ"); }, -3021,
       "ZELVO Error  3021: Illegal ctype entry 3.\n"},
      {"ctypes C I B N", [](ZLVENV *v) { return zlvcheck_ctypes(v, 4, "CIBN"); }, 0, nullptr},
      // The silent forms: the same sets, the code positive and nothing printed.
      {"silent senses E L X", [](ZLVENV *v) { return zlvcheck_senses_silent(v, 3, "ELX"); },
       1215, nullptr},
      {"silent senses ok", [](ZLVENV *v) { return zlvcheck_senses_silent(v, 4, "ELGR"); }, 0,
       nullptr},
      {"silent ctypes C I B Q", [](ZLVENV *v) { return zlvcheck_ctypes_silent(v, 4, "CIBQ"); },
       3021, nullptr},
      {"silent ctypes all", [](ZLVENV *v) { return zlvcheck_ctypes_silent(v, 5, "CIBNS"); }, 0,
       nullptr},
      {"bound types", [](ZLVENV *v) { return zlvcheck_bound_types(v, 2, "LX"); }, -1229,
       "ZELVO Error  1229: Illegal bound change specified by entry 1.\n"},
      {"sos types", [](ZLVENV *v) { return zlvcheck_sos_types(v, 2, "13"); }, -3009,
       "ZELVO Error  3009: Illegal sostype entry 1.\n"},
      {"negative priority",
       [](ZLVENV *v) {
         // Zero is a valid priority; only the -1 at position 2 is refused.
         static const int32_t p[] = {0, 3, -1};
         return zlvcheck_priorities(v, 3, p);
       },
       -3006, "ZELVO Error  3006: Negative priority entry 2.\n"},
      {"direction 2",
       [](ZLVENV *v) {
         static const int32_t d[] = {-1, 2};
         return zlvcheck_directions(v, 2, d);
       },
       -3007, "ZELVO Error  3007: Illegal direction entry 1.\n"},
      {"basis status -1",
       [](ZLVENV *v) {
         static const int32_t s[] = {0, -1};
         return zlvcheck_basis_status(v, 2, s);
       },
       -1253, "ZELVO Error  1253: Invalid status entry 1 for basis specification.\n"},
      {"range of an R row",
       [](ZLVENV *v) {
         // The NaN belongs to the 'L' row, whose range value is not looked at. The infinity of the
         // 'R' row is the one reported.
         static const double r[] = {kNaN, kInf};
         return zlvcheck_range_values(v, 2, "LR", r);
       },
       -1233, "ZELVO Error  1233: Numeric entry is \"inf\".\n"},
      {"objective sense", [](ZLVENV *v) { return zlvcheck_objsen(v, 0); }, 1003, nullptr},
      {"index list duplicate",
       [](ZLVENV *v) {
         static const int32_t l[] = {3, 1, 3};
         return zlvcheck_index_list(v, 'r', 4, 3, l);
       },
       1222, nullptr},
      {"interval: negative column is a row",
       [](ZLVENV *v) {
         // The lower bound is itself refused: with -4 as the bound, -4 is already out of range.
         // Being negative, it is reported as a row index, although the kind letter is 'c'.
         static const int32_t h[] = {0, -4};
         return zlvcheck_index_interval(v, 'c', -4, 5, 2, h);
       },
       -1203, "ZELVO Error  1203: Row index 1 out of range.\n"},
      {"interval: column at the upper bound",
       [](ZLVENV *v) {
         // The upper bound is exclusive too, so with -4 and 5 the accepted values run from -3 to
         // 4.
         static const int32_t h[] = {5};
         return zlvcheck_index_interval(v, 'c', -4, 5, 1, h);
       },
       -1201, "ZELVO Error  1201: Column index 0 out of range.\n"},
      {"null arrays pass",
       [](ZLVENV *v) { return zlvcheck_indices(v, 'c', 0, 10, nullptr); }, 0, nullptr},
      {"count above the bound",
       [](ZLVENV *v) {
         // The count 7 of vector 1 is above the bound 5, and this is reported as a bad count, not
         // as an overlap.
         static const int32_t c[] = {1, 7};
         return zlvcheck_matrix_begcnt(v, 'c', 5, 2, beg01, c, ind4, vals4);
       },
       -1227, "ZELVO Error  1227: Count entry 1 negative or larger than allowed.\n"},
  };
  for (const Case &c : cases) {
    errors.lines.clear();
    EXPECT_EQ(c.check(e()), c.result) << c.what;
    if (c.line == nullptr) {
      EXPECT_TRUE(errors.lines.empty()) << c.what << ": " << errors.all();
    } else {
      // This has to be an ASSERT because the next line reads lines[0]. A failure here ends the
      // whole test, so later cases do not run.
      ASSERT_EQ(errors.lines.size(), 1u) << c.what << ": " << errors.all();
      EXPECT_EQ(errors.lines[0], c.line) << c.what;
    }
  }

  // Every overlapping vector gets its own line.
  errors.lines.clear();
  // Vector 0 starts at 0 with 2 entries and covers positions 0 and 1, but vector 1 starts at 1.
  // Vector 1 is the last and ends at position 2, inside the arrays, so a single line is expected.
  EXPECT_EQ(zlvcheck_matrix_begcnt(e(), 'c', 5, 2, beg01, cnt22, ind4, vals4), -1228);
  ASSERT_EQ(errors.lines.size(), 1u);
  EXPECT_EQ(errors.lines[0], "ZELVO Error  1228: Count entry 0 specifies overlapping entries.\n");
}

TEST_F(Check, AReportedCheckIsPrintedOnce) {
  // A printed (negative) result is only made positive by the report.
  int s = zlvcheck_senses(e(), 3, "ELX");
  ASSERT_EQ(s, -1215);
  // The sign records whether the line is already out: the report flips -1215 to 1215 and adds no
  // second line.
  error_report(e(), &s);
  EXPECT_EQ(s, 1215);
  EXPECT_EQ(errors.lines.size(), 1u);
}

TEST_F(Check, FeasoptGroups) {
  // Indexed by type: types 1 and 2 have 3 elements each and type 3 has 2.
  const int64_t elements[10] = {0, 3, 3, 2, 0, 0, 0, 0, 0, 0};
  const int64_t beg[] = {0, 2};
  // Index 1 occurs twice, in group 0 (entries 0 and 1) and in group 1 (entry 2). Whether that is a
  // duplicate depends on the types: 3 and 2 in types_ok name different elements, 3 and 3 in
  // types_dup the same one.
  const int32_t ind[] = {0, 1, 1};
  const char types_ok[] = {1, 3, 2};
  const char types_dup[] = {3, 3, 3};
  // Type 10 lies past the last subscript, 9, of elements.
  const char types_bad[] = {1, 10, 2};
  EXPECT_EQ(zlvcheck_feasopt_groups_counts(e(), elements, 2, 3, beg, ind, types_ok), 0);
  EXPECT_EQ(zlvcheck_feasopt_groups_counts(e(), elements, 2, 3, beg, ind, types_dup), 1222);
  EXPECT_EQ(zlvcheck_feasopt_groups_counts(e(), elements, 2, 3, beg, ind, nullptr), 1222);
  errors.lines.clear();
  EXPECT_EQ(zlvcheck_feasopt_groups_counts(e(), elements, 2, 3, beg, ind, types_bad), -1212);
  ASSERT_EQ(errors.lines.size(), 1u);
  // Type 3 has 2 elements, so index 2 is the first one out of range.
  const int32_t far[] = {0, 1, 2};
  const char rows[] = {3, 3, 3};
  EXPECT_EQ(zlvcheck_feasopt_groups_counts(e(), elements, 2, 3, beg, far, rows), 1200);
}

// Without memory for the marks the duplicate test is skipped, but an index
// out of range is still refused.
TEST(CheckOutOfMemory, FeasoptGroupsStillCheckTheRange) {
  // Declared before the environment because it supplies the environment's memory and must outlive
  // it.
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  const int64_t elements[10] = {0, 3, 3, 2, 0, 0, 0, 0, 0, 0};
  const int64_t beg[] = {0, 2};
  // Element 0 of type 3 is named twice. With memory this would give 1222, so the 0 expected below
  // shows that the duplicate test was skipped.
  const int32_t dup[] = {0, 0, 1};
  const int32_t far[] = {0, 1, 2};
  const char rows[] = {3, 3, 3};
  // Makes the very next request fail. The position is computed again before the second call
  // because the first call has moved the request count on.
  fa.set_fail_at(fa.requests() + 1);
  EXPECT_EQ(zlvcheck_feasopt_groups_counts(env, elements, 2, 3, beg, dup, rows), 0);
  fa.set_fail_at(fa.requests() + 1);
  EXPECT_EQ(zlvcheck_feasopt_groups_counts(env, elements, 2, 3, beg, far, rows), 1200);
  // Requests count from one here, so 0 selects none and the close runs without a forced failure.
  fa.set_fail_at(0);
  ZLVcloseZELVO(&env);
  EXPECT_EQ(fa.live(), 0);
}

// The problem form takes the number of elements of each type from the
// problem: 3 columns, 2 rows, no special ordered sets.
TEST_F(Check, FeasoptGroupsOfAProblem) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "groups");
  ASSERT_NE(lp, nullptr);
  ASSERT_EQ(ZLVnewcols(env, lp, 3, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVnewrows(env, lp, 2, nullptr, nullptr, nullptr, nullptr), 0);
  const int64_t beg[] = {0, 2};
  // Types 1 and 2 index the columns, 3 the rows and 5 the special ordered sets. The first case
  // names column 2 under both types 1 and 2, which is no duplicate because the types differ.
  struct {
    const char *what;
    int32_t ind[3];
    char types[3];
    int result;
  } cases[] = {
      {"bounds and a row", {2, 2, 1}, {1, 2, 3}, 0},
      {"column beyond the columns", {3, 0, 1}, {1, 3, 3}, 1200},
      {"row beyond the rows", {0, 1, 2}, {3, 3, 3}, 1200},
      {"no special ordered set", {0, 0, 1}, {5, 1, 3}, 1200},
      {"row named twice across groups", {1, 0, 1}, {3, 1, 3}, 1222},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(zlvcheck_feasopt_groups(e(), lp, 2, 3, beg, c.ind, c.types), c.result) << c.what;
  }
  // Without types every entry names a row.
  const int32_t rows[] = {0, 1, 0};
  EXPECT_EQ(zlvcheck_feasopt_groups(e(), lp, 2, 3, beg, rows, nullptr), 1222);
  EXPECT_EQ(ZLVfreeprob(env, &lp), 0);
}

}  // namespace
