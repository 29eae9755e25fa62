// The dual of an LP as a model file: its text for small problems, the
// objective shift of fixed columns, and the refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "fileiofixture.h"
#include "zelvo/fileio/mpswrite_dual.h"
#include "zelvo/runtime/nameset32.h"

namespace {

// Runs of blanks as one blank.
std::string squeeze(const std::string &t) {
  // A blank is dropped only when the last character kept is also a blank, so a leading run still
  // leaves one blank and newlines stay. Column padding then no longer matters to a comparison.
  std::string out;
  for (char c : t)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

// A file that cannot be opened gives an empty string, the same as an empty file; the refusal tests
// use this to check that no text was written.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class DualWriteTest : public FileTest {
 protected:
  // The result of the removal is ignored because the refusal tests may leave no file.
  void TearDown() override {
    std::remove(path.c_str());
    FileTest::TearDown();
  }
  // min x1 + 2 x2 (+ 2 x3) subject to r1: x1 + x2 (+ x3) >= 1, 0 <= x1,
  // 0 <= x2 <= 4 (, x3 fixed at 3).
  void small(bool fixed, int sense) {
    // The arrays below always hold three entries; n cuts off x3 when it is not wanted, both in the
    // columns and in the row.
    const int n = fixed ? 3 : 2;
    const double obj[] = {1, 2, 2}, lb[] = {0, 0, 3}, ub[] = {ZLV_INFBOUND, 4, 3};
    const char *cn[] = {"x1", "x2", "x3"};
    ASSERT_EQ(ZLVnewcols(handle, lp, n, obj, lb, ub, nullptr, const_cast<char **>(cn)), 0);
    const int beg[] = {0};
    const int ind[] = {0, 1, 2};
    const double val[] = {1, 1, 1}, rhs[] = {1};
    const char s[] = {'G'};
    const char *rn[] = {"r1"};
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, n, rhs, s, beg, ind, val, nullptr,
                         const_cast<char **>(rn)),
              0);
    ASSERT_EQ(ZLVchgobjsen(handle, lp, sense), 0);
  }
  // The process id keeps test programs running at the same time from sharing a file.
  std::string path = "/tmp/zlvdual_" + std::to_string(getpid()) + ".mps";
};

TEST_F(DualWriteTest, SmallDualText) {
  small(false, 1);
  // Starts at a nonzero value so that the check for 0 shows that the call stored it.
  double shift = 99;
  ASSERT_EQ(ZLVdualwrite(handle, lp, path.c_str(), &shift), 0) << errors;
  EXPECT_EQ(shift, 0.0);
  const std::string text = slurp(path);
  // Compared with its blanks, since names are padded to a width of eight here.
  EXPECT_EQ(text.substr(0, text.find("COLUMNS")),
            "NAME          before.dual\n"
            "ROWS\n"
            " N  rhs     \n"
            " G  x1      \n"
            " G  x2      \n");
  // The dual, max r1 - 4 u2 with r1 <= 1 and r1 - u2 <= 2, is written negated: min -r1 + 4 u2 with
  // -r1 >= -1 and -r1 + u2 >= -2. u2 is the dual of the upper bound x2 <= 4.
  EXPECT_EQ(squeeze(text.substr(text.find("COLUMNS"))),
            "COLUMNS\n r1 rhs -1\n r1 x1 -1\n r1 x2 -1\n u2 rhs 4\n u2 x2 1\n"
            "RHS\n obj x1 -1\n obj x2 -2\nENDATA\n");
  // Both dual variables are nonnegative, which is the default in this format.
  EXPECT_EQ(text.find("BOUNDS"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 7), "ENDATA\n");
}

TEST_F(DualWriteTest, RightHandSideVectorTakesTheObjectiveName) {
  small(false, 1);
  ASSERT_EQ(ZLVcopyobjname(handle, lp, "cost"), 0);
  double shift = 0;
  ASSERT_EQ(ZLVdualwrite(handle, lp, path.c_str(), &shift), 0) << errors;
  EXPECT_NE(squeeze(slurp(path)).find("RHS\n cost x1 -1\n cost x2 -2\nENDATA\n"), std::string::npos)
      << slurp(path);
}

TEST_F(DualWriteTest, NameWidth) {
  // Own names: an unnamed entry counts as its default name (x100 here).
  int st = 0;
  NameSet *cols = nameset_create(env->allocator, 100, 2000, 'x', 0, &st);
  ASSERT_NE(cols, nullptr);
  // Fills positions 0 to 98 without names, so the long name added next is column 99: a count of
  // 100 reaches it and a count of 99 does not.
  ASSERT_EQ(nameset_add(env->allocator, cols, 99, nullptr), 0);
  static const char *const given[] = {"a_long_name"};
  ASSERT_EQ(nameset_add(env->allocator, cols, 1, given), 0);
  const struct {
    const char *rhs;
    int32_t n, m;
    const NameSet *cols;
    bool bound_duals;
    size_t width;
  } cases[] = {
      {"obj", 2, 3, nullptr, false, 8},
      {"a_nine_ch", 2, 3, nullptr, false, 9},
      // Default row names take the width of the number after the last row.
      {"obj", 2, 9999998, nullptr, false, 8},
      {"obj", 2, 9999999, nullptr, false, 9},
      {"obj", 99999999, 3, nullptr, false, 9},
      {"obj", 9999999, 3, nullptr, false, 8},
      {"obj", 100, 3, cols, false, 11},
      {"obj", 99, 3, cols, true, 8},
  };
  // Eight is the least width. A default name is a letter and a number, so 99999999 columns need 1
  // + 8 = 9 characters.
  for (const auto &c : cases) {
    EXPECT_EQ(mpswrite_dual_name_width(c.rhs, c.n, c.m, c.cols, nullptr, c.bound_duals), c.width)
        << c.rhs << " n " << c.n << " m " << c.m;
  }
  nameset_free(env->allocator, &cols);
}

TEST_F(DualWriteTest, FixedColumnShiftsTheObjective) {
  for (int sense : {1, -1}) {
    SCOPED_TRACE(sense);
    small(true, sense);
    double shift = 0;
    ASSERT_EQ(ZLVdualwrite(handle, lp, path.c_str(), &shift), 0) << errors;
    // x3 contributes 2 * 3 = 6 to the primal objective; the sign turns for a minimisation because
    // its dual is written negated.
    EXPECT_EQ(shift, sense == 1 ? -6.0 : 6.0);
    const std::string text = slurp(path);
    // Searching backwards from position 0 can match only at the start of the text.
    EXPECT_EQ(text.rfind(sense == 1 ? "NAME          before.dual (objshift =  -6.0000000000e+00)\n"
                                          : "NAME          before.dual (objshift =   6.0000000000e+00)\n",
                         0),
              0u)
        << text.substr(0, 80);
    // No dual row for the fixed column; r1's cost is 1 - 3 = -2, negated.
    EXPECT_EQ(text.find(" G  x3"), std::string::npos);
    EXPECT_NE(squeeze(text).find(" r1 rhs 2\n"), std::string::npos)
        << text;
    // small adds columns to the problem it finds, so each pass needs an empty one. The name stays
    // the same because the expected header contains it.
    ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "before");
  }
}

TEST_F(DualWriteTest, Refusals) {
  small(false, 1);
  // A marker value: it must still be there after the refused calls.
  double shift = 5;
  EXPECT_EQ(ZLVdualwrite(handle, lp, nullptr, &shift), 1421);
  EXPECT_EQ(ZLVdualwrite(handle, lp, "", &shift), 1421);
  EXPECT_EQ(ZLVdualwrite(handle, lp, path.c_str(), nullptr), 1004);
  EXPECT_EQ(ZLVdualwrite(handle, lp, "/nonexistent-dir/d.mps", &shift), 1422);
  // Making x1 an integer column comes last because it changes the problem for every later call.
  const char t[] = {'I'};
  const int idx[] = {0};
  ASSERT_EQ(ZLVchgctype(handle, lp, 1, idx, t), 0);
  EXPECT_EQ(ZLVdualwrite(handle, lp, path.c_str(), &shift), 1017);
  EXPECT_EQ(shift, 5.0);
  EXPECT_EQ(slurp(path), "");
}

TEST_F(DualWriteTest, SeveralObjectivesAreRefused) {
  const std::string text =
      "Minimize multi-objectives\n o1: priority=2\n x\n o2: priority=1\n y\nSubject To\n c: x + y >= 1\nEnd\n";
  ASSERT_EQ(ZLVEreadcopyprob(handle, lp, "multi.lp", reinterpret_cast<const ZLVBYTE *>(text.data()),
                             static_cast<ZLVLONG>(text.size()), nullptr),
            0);
  double shift = 5;
  EXPECT_EQ(ZLVdualwrite(handle, lp, path.c_str(), &shift), 1070);
  EXPECT_EQ(shift, 5.0);
  EXPECT_EQ(slurp(path), "");
}

}  // namespace
