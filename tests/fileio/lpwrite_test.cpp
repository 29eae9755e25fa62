// Algebraic model file writer: the text of each section, the name modes,
// output-name repair, and the failures that end a write.
#include <gtest/gtest.h>

#include <limits>

#include <cfloat>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "fileiofixture.h"
#include "mpsmodel.h"
#include "support/support.h"
#include "zelvo/fileio/lpwrite.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvicu.h"

namespace {

// Fixture for whole-file writes. A test fills lp through read_mps or add_cols, calls write and
// compares the text, the errors and the warnings collected by the base fixture. write works on the
// member lp, so a test with another problem swaps it into lp first. Tests that compare warnings
// for equality or absence may clear the string first, so that notices from an earlier step do not
// count.
class LpWriteTest : public FileTest {
 protected:
  // Returns the status, so the caller asserts on it. The type argument is null; apart from the
  // bytes, the ending of the file name is what sets this read of MPS text apart from the "back.lp"
  // reads of LP text further down.
  int read_mps(const std::string &text) {
    return ZLVEreadcopyprob(handle, lp, "fixture.mps", reinterpret_cast<const ZLVBYTE *>(text.data()),
                            static_cast<ZLVLONG>(text.size()), nullptr);
  }
  // Writes the problem to a memory device and returns the bytes.
  std::string write(const char *type = "LP", const char *name = "out.lp", int *status = nullptr) {
    ZLVIODEV *dev = nullptr;
    EXPECT_EQ(ZLVEiodeviceOpenMemory(nullptr, 0, 2, &dev), 0);
    // Without a status pointer the write has to succeed. A caller that passes one takes over the
    // check, which is how the failing writes are tested.
    const int s = ZLVEwriteprobdev(handle, lp, name, dev, type);
    if (status != nullptr)
      *status = s;
    else
      EXPECT_EQ(s, 0) << errors;
    // The bytes are copied before the device is closed, as the pointer comes from the device.
    // Using the length instead of a terminator keeps zero bytes, which compressed output can
    // contain.
    std::string text(static_cast<const char *>(ZLVEiodeviceMemoryData(dev)),
                     static_cast<size_t>(ZLVEiodeviceMemoryLength(dev)));
    ZLVEiodeviceClose(&dev);
    return text;
  }
  // Adds one column per name, each with objective coefficient 1. The count comes from names alone
  // and the other arrays go over as bare pointers, so lb, ub and a non-null types need at least
  // that many entries. A failing ASSERT leaves this helper but not the calling test.
  void add_cols(const std::vector<const char *> &names, const std::vector<double> &lb,
                const std::vector<double> &ub, const char *types = nullptr) {
    const int n = static_cast<int>(names.size());
    std::vector<double> obj(n, 1.0);
    std::vector<char *> nm;
    for (const char *s : names) nm.push_back(const_cast<char *>(s));
    ASSERT_EQ(ZLVnewcols(handle, lp, n, obj.data(), lb.data(), ub.data(), types, nm.data()), 0)
        << errors;
  }
  // Splits at newlines and drops them. A newline at the very end adds no empty element: "a\nEnd\n"
  // gives {"a", "End"}, so a complete file has "End" as its last element.
  static std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
};

// One row of each sense plus two ranged equalities with ranges of opposite sign. The MPS
// right-hand side of the objective row is a negated constant, so -12.5 appears as + 12.5 in the
// expected text. Column u has a single entry, a zero cost, and no row; y is integer and has no
// bound line.
const char *kSmall =
    "NAME          SMALL\n"
    "ROWS\n"
    " N  cost\n"
    " L  lim1\n"
    " G  lim2\n"
    " E  myeqn\n"
    " E  neg\n"
    "COLUMNS\n"
    "    x1        cost         1.0   lim1         1.0\n"
    "    x1        lim2         1.0\n"
    "    MARKER                 'MARKER'                 'INTORG'\n"
    "    y         cost         2.0   lim1         1.0\n"
    "    y         myeqn       -1.0\n"
    "    MARKER                 'MARKER'                 'INTEND'\n"
    "    z         cost        -1.0   myeqn        1.0\n"
    "    w         lim2         3e0   neg          1.0\n"
    "    u         cost         0\n"
    "RHS\n"
    "    RHS       cost       -12.5   lim1         4.0\n"
    "    RHS       lim2         1.0   myeqn        7.0\n"
    "    RHS       neg          3.0\n"
    "RANGES\n"
    "    RNG       myeqn        2.5   neg         -4.0\n"
    "BOUNDS\n"
    " UP BND       x1           4.0\n"
    " MI BND       w\n"
    " LO BND       z           -5\n"
    "ENDATA\n";

TEST_F(LpWriteTest, SmallModelText) {
  ASSERT_EQ(read_mps(kSmall), 0) << errors;
  ASSERT_EQ(ZLVchgprobname(handle, lp, "small"), 0);
  // Drops whatever the read reported, so the empty warnings checked at the end speak for the write
  // alone.
  warnings.clear();
  const std::string text = write();
  // A ranged row becomes an equality with an extra column "Rg" plus the row name. For myeqn, - y +
  // z - Rgmyeqn = 7 with Rgmyeqn in 0..2.5 lets the row run from 7 to 9.5; for neg, the range -4
  // gives Rgneg in -4..0 and w from -1 to 3. Labels are padded to the longest one, " myeqn:".
  // Column u has default bounds and gets no bound line, but its zero objective term stays.
  EXPECT_EQ(text,
            "\\ENCODING=ISO-8859-1\n"
            "\\Problem name: small\n"
            "\n"
            "Minimize\n"
            " cost: x1 + 2 y - z + 0 u + 12.5\n"
            "Subject To\n"
            " lim1:  x1 + y <= 4\n"
            " lim2:  x1 + 3 w >= 1\n"
            " myeqn: - y + z - Rgmyeqn  = 7\n"
            " neg:   w - Rgneg  = 3\n"
            "Bounds\n"
            " 0 <= x1 <= 4\n"
            " 0 <= y <= 1\n"
            "      z >= -5\n"
            "      w Free\n"
            " 0 <= Rgmyeqn <= 2.5\n"
            "-4 <= Rgneg <= 0\n"
            "Binaries\n"
            " y \n"
            "End\n")
      << text;
  EXPECT_EQ(errors, "");
  EXPECT_EQ(warnings, "");
}

// Each format is written before and after scaling, and the two texts have to agree byte for byte.
TEST_F(LpWriteTest, ScaledDataIsWrittenUnscaled) {
  // Scale factors are powers of two: the unscaled values are exact. The
  // annotated names carry the bounds, so they too must be the given ones.
  const char *const types[] = {"LP", "RLP", "ALP", "MPS"};
  for (const char *model : {"netlib/e226.mps.gz", "netlib/boeing2.mps.gz"}) {
    SCOPED_TRACE(model);
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path(model).c_str(), nullptr), 0);
    // The reference texts have to be taken first, as load_scale below changes the problem in
    // place.
    std::vector<std::string> plain;
    for (const char *type : types) plain.push_back(write(type));
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    load_scale(env, lp, 1);
    // Guards the comparison: had the scaling not taken place, the loop below would compare two
    // writes of the same data and pass without testing anything.
    ASSERT_TRUE(ouris_is_scaled(lp));
    for (size_t k = 0; k < std::size(types); ++k) EXPECT_EQ(write(types[k]), plain[k]) << types[k];
  }
}

// Covers scale factors that come from a solve instead of a direct call. The annotated names
// contain the bounds, so a bound taken in scaled form would change the names themselves and not
// just the numbers beside them.
TEST_F(LpWriteTest, AnnotatedNamesAfterAScaledSolve) {
  // b's entry is small beside a's, which gives it a column factor far from 1.
  add_cols({"a", "b"}, {0, -3}, {1e20, 5});
  // Row 0 owns entries 0 and 1, row 1 the rest: 4096 a + b <= 8192 and a <= 100.
  const ZLVNNZ beg[] = {0, 2};
  const int ind[] = {0, 1, 0};
  const double val[] = {4096, 1, 1}, rhs[] = {8192, 100};
  const char sense[] = "LL";
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 2, 3, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  ZLVsetintparam(handle, ZLV_PARAM_SIMDISPLAY, 0);
  const std::string before = write("ALP");
  EXPECT_NE(before.find(" obj1: C1(0,Inf) + C2(~3,5)\n"), std::string::npos) << before;
  ASSERT_EQ(ZLVdualopt(handle, lp), 0) << errors;
  ASSERT_EQ(ZLVgetstat(handle, lp), 1);
  ASSERT_TRUE(ouris_is_scaled(lp));
  // A factor of 1 for b would leave its bounds -3 and 5 the same in scaled and unscaled form, and
  // the last comparison could not tell them apart.
  ASSERT_NE(lp->lpdata->act_colscale[1], 1.0);
  EXPECT_EQ(write("ALP"), before);
}

TEST_F(LpWriteTest, LongProblemNameIsCutAtACharacterBoundary) {
  add_cols({"a"}, {0}, {1e20});
  // The name is 260 bytes long, and its two-byte character fills bytes 255 and 256. A cut after
  // 255 bytes would leave half a character, so the name ends after the 254 plain letters.
  const std::string name = std::string(254, 'p') + "\xc3\xa9" + "tail";
  ASSERT_EQ(ZLVchgprobname(handle, lp, name.c_str()), 0);
  const std::string text = write();
  // The expected position is the start of the second line, right after the encoding line. The
  // double newline in the pattern shows that nothing of the accented letter or of "tail" follows
  // the cut.
  EXPECT_EQ(text.find("\\Problem name: " + std::string(254, 'p') + "\n\n"), text.find('\n') + 1)
      << text;
}

// Changing the sense changes the heading. The coefficients and the constant are those of the
// minimisation text, with no sign turned round.
TEST_F(LpWriteTest, MaximisationKeepsItsCoefficients) {
  ASSERT_EQ(read_mps(kSmall), 0) << errors;
  ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  const std::string text = write();
  EXPECT_NE(text.find("\nMaximize\n cost: x1 + 2 y - z + 0 u + 12.5\n"), std::string::npos) << text;
}

// A column with zero cost and no row entry is normally written as a zero term, as "+ 0 u" here.
// With the parameter at 1 that term is left out.
TEST_F(LpWriteTest, UnusedColumnsInTheObjective) {
  ASSERT_EQ(read_mps(kSmall), 0) << errors;
  ASSERT_EQ(ZLVsetintparam(handle, LPWRITE_PARAM_ALLUSED, 1), 0);
  EXPECT_NE(write().find("\n cost: x1 + 2 y - z + 12.5\n"), std::string::npos);
  // A model whose only column is unused starts its objective with it.
  int status = 0;
  ZLVLPptr one = ZLVcreateprob(handle, &status, "one");
  const double zero = 0, up = 1e20;
  ASSERT_EQ(ZLVnewcols(handle, one, 1, &zero, &zero, &up, nullptr, nullptr), 0);
  // write uses the member lp, so the one-column problem takes its place for a while. The second
  // swap puts the fixture's problem back, and the free after it releases the small one.
  std::swap(lp, one);
  ASSERT_EQ(ZLVsetintparam(handle, LPWRITE_PARAM_ALLUSED, 0), 0);
  EXPECT_NE(write().find("\n obj1: 0 x1\n"), std::string::npos);
  std::swap(lp, one);
  ZLVfreeprob(handle, &one);
}

// Each case gets a fresh problem with two columns, and the test looks for the complete objective
// line, newlines included.
TEST_F(LpWriteTest, QuadraticObjectiveText) {
  // The bracket opens in the first quadratic term; inside it the signs and
  // coefficients follow the linear term rules, squares read "^2".
  struct Case {
    const char *what;
    std::vector<double> obj;
    double offset;
    bool separable;
    // The objective holds half of x'Qx, so the text divides the bracket by 2 and adds the two
    // triangles: {3, 1, 1, -1} gives 3 x ^2 + 2 x * y - y ^2, where the 2 is 1 + 1. With 0.5 in
    // both triangles the product has coefficient 1 and is written without a number.
    std::vector<double> q;  // column-wise, both triangles (or the diagonal)
    const char *line;
  } cases[] = {
      {"symmetric", {0, 0}, 0, false, {1, 0.5, 0.5, 1}, "\n obj1: [ x ^2 + x * y + y ^2 ] / 2\n"},
      {"linear, constant", {1, -2}, 4, false, {3, 1, 1, -1},
       "\n obj1: x - 2 y + [ 3 x ^2 + 2 x * y - y ^2 ] / 2 + 4\n"},
      {"negative first", {0, 0}, -1, false, {-1, 0, 0, 2}, "\n obj1: [ - x ^2 + 2 y ^2 ] / 2 - 1\n"},
      {"diagonal", {0, 1}, 0, true, {2, 1}, "\n obj1: y + [ 2 x ^2 + y ^2 ] / 2\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int status = 0;
    ZLVLPptr qp = ZLVcreateprob(handle, &status, "qp");
    std::swap(lp, qp);
    add_cols({"x", "y"}, {-10, -10}, {10, 10});
    const int ind[] = {0, 1};
    ASSERT_EQ(ZLVchgobj(handle, lp, 2, ind, c.obj.data()), 0);
    ASSERT_EQ(ZLVchgobjoffset(handle, lp, c.offset), 0);
    const ZLVNNZ rbeg = 0;
    // The row x + y >= -100 holds for all x and y within -10..10, so it restricts nothing. It
    // gives both columns a row entry, which keeps a zero linear cost from being written as the
    // zero term of an unused column.
    const double one[] = {1, 1}, rhs = -100;
    const char sense = 'G';
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, &rhs, &sense, &rbeg, ind, one, nullptr, nullptr), 0);
    // The separable form passes the diagonal alone, two values. The general form passes a full 2
    // by 2 matrix by columns: column 0 starts at 0, column 1 at 2, and each lists rows 0 and 1.
    if (c.separable) {
      ASSERT_EQ(ZLVcopyqpsep(handle, lp, c.q.data()), 0) << errors;
    } else {
      const ZLVNNZ beg[] = {0, 2};
      const int cnt[] = {2, 2}, qi[] = {0, 1, 0, 1};
      ASSERT_EQ(ZLVcopyquad(handle, lp, beg, cnt, qi, c.q.data()), 0) << errors;
    }
    const std::string text = write();
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    std::swap(lp, qp);
    ZLVfreeprob(handle, &qp);
  }
}

TEST_F(LpWriteTest, ObjectiveAttributesStayOnTheLabelLine) {
  // The attributes stay on the label's line, the only place the readers
  // take them, even when the line grows past 79 characters.
  add_cols({"x"}, {0}, {1});
  // The 48-letter name makes a label of 50 characters with its blank and colon. The attributes add
  // 41 more, so the line comes to 91 and would be broken if the usual 79-character limit applied.
  const std::string name(48, 'o');
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 2), 0) << errors;
  ASSERT_EQ(ZLVmultiobjchgattribs(handle, lp, 0, 0, 1, 2, 0, 0.01, name.c_str()), 0) << errors;
  ASSERT_EQ(ZLVmultiobjchgattribs(handle, lp, 1, 0, 1, 1, 0, 0, "p"), 0) << errors;
  const std::string text = write();
  const std::vector<std::string> got = lines(text);
  const std::string label = " " + name + ":";
  // Searches by prefix, as the line goes on after the label. The assertion after the loop makes
  // sure both that line and the one below it exist before they are indexed.
  size_t k = 0;
  while (k < got.size() && got[k].rfind(label, 0) != 0) ++k;
  ASSERT_LT(k + 1, got.size()) << text;
  EXPECT_EQ(got[k], label + " Priority=2 Weight=1 AbsTol=0 RelTol=0.01") << text;
  // The terms start on a new line, indented by 32 blanks and not by the 50 characters of this
  // label; the 33rd blank belongs to the term.
  EXPECT_EQ(got[k + 1], std::string(32, ' ') + " x") << text;
  // The file reads back with the attributes.
  ASSERT_EQ(ZLVEreadcopyprob(handle, lp, "back.lp", reinterpret_cast<const ZLVBYTE *>(text.data()),
                             static_cast<ZLVLONG>(text.size()), nullptr),
            0)
      << errors;
  // Priority, relative tolerance and coefficient start at 0, which differs from each value
  // expected below, so a call that left them untouched would fail the checks.
  double coef = 0, offset = 0, weight = 0, abstol = -1, reltol = 0;
  int priority = 0;
  ASSERT_EQ(ZLVmultiobjgetobj(handle, lp, 0, &coef, 0, 0, &offset, &weight, &priority, &abstol, &reltol),
            0)
      << errors;
  EXPECT_EQ(priority, 2);
  EXPECT_EQ(reltol, 0.01);
  EXPECT_EQ(coef, 1.0);
}

TEST_F(LpWriteTest, ObjectiveLabelsWithoutAndWithEmptyNames) {
  // No objective name set: labels by position, and they read back as names.
  add_cols({"x"}, {1}, {1});
  // All three objectives keep their default attributes and no name is given, so the labels come
  // from the position: obj1, obj2, obj3.
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 3), 0) << errors;
  std::string text = write();
  std::vector<std::string> got = lines(text);
  for (const char *l : {" obj1: Priority=0 Weight=1 AbsTol=0 RelTol=0", " obj2: Priority=0 Weight=1 AbsTol=0 RelTol=0",
                        " obj3: Priority=0 Weight=1 AbsTol=0 RelTol=0"})
    EXPECT_NE(std::find(got.begin(), got.end(), l), got.end()) << l << "\n" << text;
  ZLVLPptr back = ZLVcreateprob(handle, nullptr, "back");
  ASSERT_EQ(ZLVEreadcopyprob(handle, back, "back.lp", reinterpret_cast<const ZLVBYTE *>(text.data()),
                             static_cast<ZLVLONG>(text.size()), nullptr),
            0)
      << errors << text;
  EXPECT_EQ(ZLVgetnumobjs(handle, back), 3);
  ZLVfreeprob(handle, &back);
  // A name set whose entries are all empty: every label is obj1.
  ASSERT_EQ(ZLVsetintparam(handle, LPWRITE_PARAM_REPAIR, 0), 0) << errors;
  // Naming objective 1 with an empty string is enough to make a name set exist. Repair was
  // switched off just before, because it would otherwise rebuild the empty entries with a "#"
  // suffix.
  ASSERT_EQ(ZLVmultiobjchgattribs(handle, lp, 1, 0, 1, 0, 0, 0, ""), 0) << errors;
  text = write();
  got = lines(text);
  // All three labels have to be the same: with a name set present, an empty entry falls back to
  // obj1 and not to its position.
  EXPECT_EQ(std::count(got.begin(), got.end(), std::string(" obj1: Priority=0 Weight=1 AbsTol=0 RelTol=0")), 3)
      << text;
}

TEST_F(LpWriteTest, BoundLineForms) {
  // One column per form of bound line, matched by position with the type string: i0 is integer,
  // binf and b01 are binary, and the others are continuous. The last column starts with ordinary
  // bounds and gets its NaN later.
  add_cols({"cont", "i0", "free", "lo", "mi", "fx", "fx0", "binf", "b01", "neg", "negup", "nan"},
           {0, 0, -1e20, -5, -1e20, 2.5, 0, 0, 0, -3, 0, 0},
           {1e20, 1e20, 1e20, 1e20, 0, 2.5, 0, 1e20, 1, 7, -1, 1e20}, "CICCCCCBBCCC");
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  const std::string text = write();
  // Ten lines for twelve columns. cont and nan are continuous with bounds 0 and infinity, the
  // default, and get no line; i0 has the same bounds but is integer, so its line is written. negup
  // shows that a lower bound above the upper one is written as given, without an error.
  const char *expected[] = {"      i0 >= 0",         "      free Free",
                            "      lo >= -5",         " -Inf <= mi <= 0",
                            "      fx = 2.5",         "      fx0 = 0",
                            " 0 <= binf <= Inf",      " 0 <= b01 <= 1",
                            "-3 <= neg <= 7",         " 0 <= negup <= -1"};
  const auto got = lines(text);
  const auto b = std::find(got.begin(), got.end(), "Bounds");
  ASSERT_NE(b, got.end()) << text;
  ASSERT_GE(got.end() - b, static_cast<long>(std::size(expected)) + 1) << text;
  for (size_t k = 0; k < std::size(expected); ++k) EXPECT_EQ(b[1 + k], expected[k]) << text;
  EXPECT_EQ(b[1 + std::size(expected)], "Binaries") << text;
  // A value that cannot be written ends the file, with the data check off
  // too: no reader takes "?" back.
  lp->lpdata->lb[11] = NAN;
  // The NaN sits in the lower bound of the last column. The write returns 1650, reports it, and
  // leaves no closing "End", so the output cannot be mistaken for a finished file.
  int status = 0;
  const std::string checked = write("LP", "out.lp", &status);
  EXPECT_EQ(status, 1650);
  EXPECT_EQ(checked.find("End"), std::string::npos) << checked;
  EXPECT_NE(errors.find("1650"), std::string::npos) << errors;
}

TEST_F(LpWriteTest, InfiniteRightHandSidesAndExtremeNumbersReadBack) {
  const double inf = std::numeric_limits<double>::infinity();
  // Extreme values are placed in bounds, right-hand sides and coefficients at once: the largest
  // double, values below the smallest normal one, and the next double after 1. They test whether
  // the decimal text keeps each value exactly.
  add_cols({"x", "y"}, {-DBL_MAX, 5e-324}, {1e20, 1e20});
  const double rhs[] = {inf, -inf};
  const char sense[] = {'L', 'G'};
  const ZLVNNZ beg[] = {0, 2};
  const int ind[] = {0, 1, 0, 1};
  const double val[] = {DBL_MAX, -DBL_MIN / 3, std::nextafter(1.0, 2.0), 1};
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 2, 4, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  const std::string text = write();
  // An infinite right-hand side is written as 1e+20 with its sign. Formatted as it stands it would
  // become "?", which cannot be read back.
  EXPECT_NE(text.find("<= 1e+20"), std::string::npos) << text;
  EXPECT_NE(text.find(">= -1e+20"), std::string::npos) << text;
  EXPECT_EQ(text.find('?'), std::string::npos) << text;
  int status = 0;
  ZLVLPptr back = ZLVcreateprob(handle, &status, "back");
  ASSERT_EQ(ZLVEreadcopyprob(handle, back, "back.lp", reinterpret_cast<const ZLVBYTE *>(text.data()),
                             static_cast<ZLVLONG>(text.size()), nullptr),
            0)
      << errors << text;
  double got_rhs[2] = {0, 0}, got_lb[2] = {0, 0};
  ZLVgetrhs(handle, back, got_rhs, 0, 1);
  ZLVgetlb(handle, back, got_lb, 0, 1);
  // The comparisons are exact on purpose. The infinite values come back as 1e20 in size, whereas
  // 5e-324 and the coefficients have to return as the same double.
  EXPECT_EQ(got_rhs[0], 1e20);
  EXPECT_EQ(got_rhs[1], -1e20);
  EXPECT_EQ(got_lb[0], -1e20);  // an infinite bound by the library's rule
  EXPECT_EQ(got_lb[1], 5e-324);
  double coef = 0;
  ZLVgetcoef(handle, back, 0, 0, &coef);
  EXPECT_EQ(coef, DBL_MAX);
  ZLVgetcoef(handle, back, 0, 1, &coef);
  EXPECT_EQ(coef, -DBL_MIN / 3);
  ZLVgetcoef(handle, back, 1, 0, &coef);
  EXPECT_EQ(coef, std::nextafter(1.0, 2.0));
  ZLVfreeprob(handle, &back);
}

TEST_F(LpWriteTest, TypeListsBreakBefore80Characters) {
  std::vector<std::string> names;
  std::vector<const char *> ptr;
  // The names column1000 to column1039 have ten characters each, which makes the line lengths
  // below easy to predict. Entry 3 of the types is made binary, so column1003 has to appear in the
  // other list.
  for (int k = 0; k < 40; ++k) names.push_back("column" + std::to_string(1000 + k));
  for (const auto &s : names) ptr.push_back(s.c_str());
  std::string types(40, 'I');
  types[3] = 'B';
  add_cols(ptr, std::vector<double>(40, 0), std::vector<double>(40, 10), types.c_str());
  const std::string text = write();
  const auto got = lines(text);
  auto g = std::find(got.begin(), got.end(), "Generals");
  ASSERT_NE(g, got.end()) << text;
  EXPECT_NE(text.find("Binaries\n column1003 \nGenerals\n"), std::string::npos) << text;
  int listed = 0;
  // The first step skips the heading itself. The walk then ends at "End", so this also expects the
  // integer list to be the last section.
  for (++g; g != got.end() && *g != "End"; ++g) {
    EXPECT_LT(g->size(), 80u) << *g;
    EXPECT_EQ((*g)[0], ' ');
    // A full line: one more entry would reach 80 characters.
    if (g + 1 != got.end() && g[1] != "End") {
      // Together with the check for less than 80, this puts each full line at 68 to 79 characters:
      // 12 allows for a ten-character name and the blanks around it. The last line is exempt, as
      // it may be short.
      EXPECT_GE(g->size() + 12, 80u) << *g;
    }
    // Counts names and not lines. 40 columns less the binary one leave 39, so an entry lost or
    // doubled at a line break would show.
    for (size_t p = g->find("column"); p != std::string::npos; p = g->find("column", p + 1))
      ++listed;
  }
  EXPECT_EQ(listed, 39);
  EXPECT_EQ(text.find("Semi-Continuous"), std::string::npos);
}

TEST_F(LpWriteTest, LongRowsBreakAndIndentByTheLabelWidth) {
  std::vector<std::string> names;
  std::vector<const char *> ptr;
  for (int k = 0; k < 30; ++k) names.push_back("v" + std::to_string(k));
  for (const auto &s : names) ptr.push_back(s.c_str());
  add_cols(ptr, std::vector<double>(30, 0), std::vector<double>(30, 1e20));
  std::vector<int> ind(30);
  std::vector<double> val(30);
  // Even columns get 1.5 and odd ones -1, so the row mixes terms with a number and terms that show
  // a bare sign, such as "- v29".
  for (int k = 0; k < 30; ++k) ind[k] = k, val[k] = k % 2 == 0 ? 1.5 : -1;
  const ZLVNNZ beg = 0;
  const double rhs = -2;
  const char sense = 'G';
  char *rowname = const_cast<char *>("longrow");
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 30, &rhs, &sense, &beg, ind.data(), val.data(), nullptr,
                       &rowname),
            0);
  const std::string text = write();
  const auto got = lines(text);
  auto r = std::find_if(got.begin(), got.end(), [](const std::string &l) { return l.rfind(" longrow:", 0) == 0; });
  ASSERT_NE(r, got.end()) << text;
  std::string joined = *r;
  // The row is the last one, so its continuation lines run up to the next heading or "End". Each
  // has to start with the nine blanks of " longrow:" and the blank of its first piece.
  for (++r; r != got.end() && *r != "End" && *r != "Bounds"; ++r) {
    EXPECT_EQ(r->substr(0, 10), "          ") << *r;  // label width 9, then the piece's blank
    // Removing the nine blanks of indent but keeping the piece's own blank rebuilds the row as if
    // it had never been broken. The text checks below then hold wherever the breaks fall.
    joined += r->substr(9);
  }
  for (const auto &l : got) EXPECT_LT(l.size(), 80u) << l;
  EXPECT_NE(joined.find(" - v29 >= -2"), std::string::npos) << joined;
  EXPECT_NE(joined.find(" longrow: 1.5 v0 - v1 + 1.5 v2"), std::string::npos) << joined;
}

TEST_F(LpWriteTest, SpecialOrderedSets) {
  add_cols({"x1", "x2", "x3"}, {0, 0, 0}, {1e20, 1e20, 1e20});
  const char types[] = {'1', '2'};
  const ZLVNNZ beg[] = {0, 2};
  // Set 1 owns entries 0 and 1, set 2 the rest. The second set is given as x3 with weight 0 and
  // then x2 with weight -1.5, but the expected text lists x2 first: members are written by rising
  // weight.
  const int members[] = {0, 1, 2, 1};
  const double weights[] = {1, 2, 0, -1.5};
  char *names[] = {const_cast<char *>("set1"), const_cast<char *>("set2")};
  ASSERT_EQ(ZLVaddsos(handle, lp, 2, 4, types, beg, members, weights, names), 0) << errors;
  std::string text = write();
  EXPECT_NE(text.find("\nSOS\n"
                      " set1: S1 ::  x1 : 1  x2 : 2\n"
                      " set2: S2 ::  x2 : -1.5  x3 : 0\n"
                      "End\n"),
            std::string::npos)
      << text;
  // Named sets: no notice of their own (only the rows, which are absent).
  EXPECT_EQ(warnings, "Default row names c1, c2 ... being created.\n");
  // Generic names: the sets get their default names, with the notice.
  text = write("RLP");
  // Labels and members both change to generic names, and the first write above gave no notice for
  // the sets because they had names.
  EXPECT_NE(text.find(" s1: S1 ::  x1 : 1  x2 : 2\n s2: S2 ::"), std::string::npos) << text;
  EXPECT_NE(warnings.find("Default sos names s1, s2 ... being created.\n"), std::string::npos)
      << warnings;
  // A set name that needs repair is written repaired; the problem keeps it.
  char *bad[] = {const_cast<char *>("my set")};
  const ZLVNNZ beg1 = 0;
  // The new set becomes number 2. One name that needs repair makes the writer rename the whole
  // set, so the valid "set1" is written as "set1#0" as well, and the labels are padded to the
  // longest repaired name.
  ASSERT_EQ(ZLVaddsos(handle, lp, 1, 2, types, &beg1, members, weights, bad), 0) << errors;
  text = write();
  EXPECT_NE(text.find(" set1#0:   S1 ::"), std::string::npos) << text;
  EXPECT_NE(text.find(" my_set#2: S1 ::"), std::string::npos) << text;
  // Reads the name from the problem's own set after the write: the repaired names were used for
  // the file and did not stay.
  EXPECT_STREQ(nameset_getname(lp->lpdata->sos->names, 2), "my set");
}

TEST_F(LpWriteTest, QuadraticConstraintAndCutNamesByMode) {
  // Quadratic-constraint names are repaired with the others (own names) and
  // give way to q1, q2 ... (generic names); cut lists without names get
  // their notices.
  add_cols({"x", "y"}, {0, 0}, {10, 10});
  const int qi[] = {0, 1};
  const double qv[] = {1, 1};
  // The same index array serves as rows and columns, which gives the pairs (0,0) and (1,1), or x
  // squared plus y squared <= 4. The linear part is empty, hence the count 0 and the null
  // pointers.
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 2, 4, 'L', nullptr, nullptr, qi, qi, qv, "my disc"), 0) << errors;
  const ZLVNNZ beg = 0;
  const int ind[] = {0, 1};
  const double val[] = {1, 1}, rhs = 1;
  const char sense = 'G';
  ASSERT_EQ(ZLVaddusercuts(handle, lp, 1, 2, &rhs, &sense, &beg, ind, val, nullptr), 0) << errors;
  ASSERT_EQ(ZLVaddlazyconstraints(handle, lp, 1, 2, &rhs, &sense, &beg, ind, val, nullptr), 0)
      << errors;
  std::string text = write();
  EXPECT_NE(text.find("\n my_disc#0: [ x ^2 + y ^2 ] <= 4\n"), std::string::npos) << text;
  EXPECT_NE(warnings.find("Output names have been modified"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("Default user cut names u1, u2 ... being created.\n"), std::string::npos)
      << warnings;
  EXPECT_NE(warnings.find("Default lazy constraint names l1, l2 ... being created.\n"),
            std::string::npos)
      << warnings;
  // The first write has already left notices for the cuts and the rows. Clearing them ties the
  // next checks to the write with generic names.
  warnings.clear();
  text = write("RLP");
  EXPECT_NE(text.find("\n q1: [ x1 ^2 + x2 ^2 ] <= 4\n"), std::string::npos) << text;
  EXPECT_NE(warnings.find("Default quadratic constraint names q1, q2 ... being created.\n"),
            std::string::npos)
      << warnings;
  // The problem keeps its own name.
  char name[16] = {};
  ZLVSIZE surplus = 0;
  ASSERT_EQ(ZLVgetqconstrname(handle, lp, name, sizeof name, &surplus, 0), 0) << errors;
  EXPECT_STREQ(name, "my disc");
  // The file reads back.
  ASSERT_EQ(ZLVEreadcopyprob(handle, lp, "back.lp", reinterpret_cast<const ZLVBYTE *>(text.data()),
                             static_cast<ZLVLONG>(text.size()), nullptr),
            0)
      << errors << text;
  // The text read back is the one with generic names, and it replaces the contents of lp. That is
  // why the problem's own name is checked before the read.
  EXPECT_EQ(ZLVgetnumqconstrs(handle, lp), 1);
}

TEST_F(LpWriteTest, SectionsThatAreLeftOut) {
  // No rows: no constraint heading; default bounds: no bounds section.
  add_cols({"a", "b"}, {0, 0}, {1e20, 1e20});
  std::string text = write();
  EXPECT_EQ(text.find("Subject To"), std::string::npos) << text;
  EXPECT_EQ(text.find("Bounds"), std::string::npos) << text;
  // The pattern has "End" directly after the objective. With no rows, default bounds and no column
  // types, none of the sections between the two may leave a heading behind.
  EXPECT_NE(text.find(" obj1: a + b\nEnd\n"), std::string::npos) << text;
}

// Columns and rows without names get their notice even when the problem
// has none of them.
TEST_F(LpWriteTest, ColumnAndRowNoticesWithoutColumnsOrRows) {
  add_cols({"a"}, {0}, {1e20});
  // The returned text is not needed; the write is made for its warnings. The column has a name, so
  // the rows alone cause a notice.
  write();
  EXPECT_NE(warnings.find("Default row names c1, c2 ... being created.\n"), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("Default variable names"), std::string::npos) << warnings;
  int status = 0;
  ZLVLPptr empty = ZLVcreateprob(handle, &status, "empty");
  ASSERT_NE(empty, nullptr);
  warnings.clear();
  ZLVIODEV *dev = nullptr;
  ASSERT_EQ(ZLVEiodeviceOpenMemory(nullptr, 0, 2, &dev), 0);
  // Writes the empty problem directly, since the helper would write lp. Zero columns and zero rows
  // still give both notices.
  EXPECT_EQ(ZLVEwriteprobdev(handle, empty, "x.lp", dev, "LP"), 0);
  ZLVEiodeviceClose(&dev);
  EXPECT_NE(warnings.find("Default variable names x1, x2 ... being created.\n"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("Default row names c1, c2 ... being created.\n"), std::string::npos) << warnings;
  ZLVfreeprob(handle, &empty);
}

TEST_F(LpWriteTest, ConflictFileWritesTheLastRowAsAComment) {
  // The conflict writer takes a file name and no device, so the text goes through a temporary
  // file. The process id keeps parallel test runs apart, and the file is removed after reading.
  // EXPECT is used inside because a fatal ASSERT cannot leave a function that returns a string.
  auto conflict_text = [&] {
    const std::string file = "/tmp/lpwrite_conflict_" + std::to_string(getpid()) + ".lp";
    EXPECT_EQ(lpwrite_write_conflict(env, lp, file.c_str(), 1), 0) << errors;
    std::string text;
    if (FILE *f = std::fopen(file.c_str(), "rb")) {
      char buf[4096];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
      std::fclose(f);
    }
    std::remove(file.c_str());
    return text;
  };
  ASSERT_EQ(read_mps(kSmall), 0) << errors;
  std::string text = conflict_text();
  // The last row, neg, moves below the heading as a comment, with its label unpadded. Its range
  // column and the rows before it are written as usual.
  EXPECT_NE(text.find(" myeqn: - y + z - Rgmyeqn  = 7\n"
                      "\\Sum of equality rows in the conflict:\n"
                      "\\ neg: w - Rgneg  = 3\n"
                      "Bounds\n"),
            std::string::npos)
      << text;
  // One long row: the heading, then every line of the row a comment.
  int status = 0;
  ZLVLPptr one = ZLVcreateprob(handle, &status, "one");
  // After the swap the old problem is the one freed, and lp stays the new, empty one for the rest
  // of the test.
  std::swap(lp, one);
  ZLVfreeprob(handle, &one);
  std::vector<std::string> names;
  std::vector<const char *> ptr;
  for (int k = 0; k < 30; ++k) names.push_back("v" + std::to_string(k));
  for (const auto &n : names) ptr.push_back(n.c_str());
  add_cols(ptr, std::vector<double>(30, 0), std::vector<double>(30, 1e20));
  std::vector<int> ind(30);
  // Thirty terms with coefficient 2 take 228 characters before label and right-hand side are
  // counted. At no more than 79 characters a line that needs at least three lines, the number
  // checked at the end.
  std::vector<double> val(30, 2);
  for (int k = 0; k < 30; ++k) ind[k] = k;
  const ZLVNNZ beg = 0;
  const double rhs = 1;
  const char sense = 'E';
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 30, &rhs, &sense, &beg, ind.data(), val.data(), nullptr,
                       nullptr),
            0);
  text = conflict_text();
  const auto got = lines(text);
  auto h = std::find(got.begin(), got.end(), "\\Sum of equality rows in the conflict:");
  ASSERT_NE(h, got.end()) << text;
  // The problem has a single row, so the comment heading follows the section heading directly,
  // with no ordinary row between them.
  EXPECT_EQ(h[-1], "Subject To") << text;
  int commented = 0;
  // Each line up to "End" has to start with a backslash. A continuation line without it would be
  // read as part of the model instead of as a comment.
  for (++h; h != got.end() && *h != "End"; ++h, ++commented) EXPECT_EQ((*h)[0], '\\') << *h;
  EXPECT_GE(commented, 3) << text;
  EXPECT_EQ(got.back(), "End");
}

TEST_F(LpWriteTest, GenericNamesAndTheirNotices) {
  ASSERT_EQ(read_mps(kSmall), 0) << errors;
  // Taken before the write, to compare at the end: the generic names stand in for the problem's
  // own names just while the file is written.
  const Model before = take_snapshot(handle, lp);
  const std::string text = write("RLP");
  // Numbers follow the position in the problem, not in the objective. The columns are x1, y, z, w,
  // u, so u becomes x5, and w, the fourth, has no term here. In the same way myeqn is the third
  // constraint, and its range column becomes Rgc3.
  EXPECT_NE(text.find(" obj1: x1 + 2 x2 - x3 + 0 x5 + 12.5\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" c3: - x2 + x3 - Rgc3  = 7\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" 0 <= Rgc3 <= 2.5\n"), std::string::npos) << text;
  EXPECT_NE(warnings.find("Default variable names x1, x2 ... being created.\n"), std::string::npos);
  EXPECT_NE(warnings.find("Default row names c1, c2 ... being created.\n"), std::string::npos);
  // The problem's own names are back.
  EXPECT_TRUE(take_snapshot(handle, lp) == before);
}

TEST_F(LpWriteTest, AnnotatedColumnNames) {
  // The four columns cover an infinite upper bound, a negative lower bound, a binary column, and
  // bounds that need an exponent.
  add_cols({"a", "b", "c", "d"}, {0, -5, 0, -1e-5}, {1e20, 10, 1, 123456789}, "CIBC");
  const ZLVNNZ beg = 0;
  const int ind[] = {0, 1, 2};
  const double val[] = {1, 1, 1}, rhs = 4;
  const char sense = 'L';
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 3, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
  const std::string text = write("ALP");
  // An annotated name holds the type letter, the position and both bounds. A minus becomes "~", in
  // exponents too, and a plus is dropped: -1e-5 turns into ~1e~05, and 123456789 into 1.23457e08.
  // The bounds are rounded to six digits here, so the name is a label and not the exact value.
  EXPECT_NE(text.find(" obj1: C1(0,Inf) + I2(~5,10) + B3(0,1) + C4(~1e~05,1.23457e08)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("-5 <= I2(~5,10) <= 10\n"), std::string::npos) << text;
  EXPECT_NE(warnings.find("Default row names"), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("Default variable names"), std::string::npos) << warnings;
  char buf[16];
  ZLVSIZE surplus = 0;
  char *name = nullptr;
  // Column 1 was written as I2(~5,10), and its own name has to be back once the write is over.
  ASSERT_EQ(ZLVgetcolname(handle, lp, &name, buf, sizeof buf, &surplus, 1, 1), 0);
  EXPECT_STREQ(name, "b");
}

TEST_F(LpWriteTest, RepairCanBeSwitchedOff) {
  add_cols({"a b", "c+d"}, {0, 0}, {1e20, 1e20});
  std::string text = write();
  // A blank becomes "_" and a plus becomes "p". Both names also get "#" and their position, which
  // keeps them distinct when replacing characters would make two names equal.
  EXPECT_NE(text.find(" obj1: a_b#0 + cpd#1\n"), std::string::npos) << text;
  EXPECT_NE(warnings.find("Warning:  Output names have been modified due to duplicate names or "
                          "characters invalid in LP format.\n"),
            std::string::npos)
      << warnings;
  // The problem keeps its own names, also after a write that fails.
  ASSERT_EQ(take_names(handle, lp, 2, false), (std::vector<std::string>{"a b", "c+d"}));
  // Two writes that fail for different reasons, an empty file name with 1421 and a NaN cost under
  // the data check with 1650. The names are compared again afterwards, because a failing write has
  // to put them back just like a successful one.
  int status = 0;
  write("LP", "", &status);
  EXPECT_EQ(status, 1421);
  lp->lpdata->obj[0] = NAN;
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_DATACHECK, 1), 0);
  write("LP", "out.lp", &status);
  EXPECT_EQ(status, 1650);
  ASSERT_EQ(take_names(handle, lp, 2, false), (std::vector<std::string>{"a b", "c+d"}));
  lp->lpdata->obj[0] = 1;
  warnings.clear();
  // With repair off the names go out as they stand, and no warning about modified names appears.
  // The NaN cost was set back to 1 above, so this write can succeed.
  ASSERT_EQ(ZLVsetintparam(handle, LPWRITE_PARAM_REPAIR, 0), 0);
  text = write();
  EXPECT_NE(text.find(" obj1: a b + c+d\n"), std::string::npos) << text;
  // No repair warning; only the notice of the absent rows.
  EXPECT_EQ(warnings, "Default row names c1, c2 ... being created.\n");
}

TEST_F(LpWriteTest, SurplusColumnNamesAreDeletedBeforeTheWrite) {
  add_cols({"x", "y"}, {0, 0}, {1e20, 1e20});
  // Two names beyond the structural columns, one of them a copy of "x".
  static const char *const extra[] = {"x", "spare"};
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  // Adding to the name set directly, without adding columns, leaves four names for two columns.
  ASSERT_EQ(nameset_add(env->allocator, lp->lpdata->colnames, 2, extra), 0);
  const std::string text = write();
  // Had the surplus names still been there, the second "x" would have counted as a duplicate and
  // the file would show names such as x#0. Plain names and no warning show that the deletion comes
  // before the repair.
  EXPECT_NE(text.find(" obj1: x + y\n"), std::string::npos) << text;
  EXPECT_EQ(warnings.find("Output names have been modified"), std::string::npos) << warnings;
  // The deletion is lasting: unlike repaired names, the surplus ones do not come back after the
  // write.
  EXPECT_EQ(nameset_count(lp->lpdata->colnames), 2);
  EXPECT_EQ(take_names(handle, lp, 2, false), (std::vector<std::string>{"x", "y"}));
}

// Tests the repair on name sets alone, without a problem or a file. One unfit name is enough to
// rebuild the whole set, so valid neighbours get a suffix too: "x", "y", "2z" become "x#0", "y#1",
// "_2z#2". A set with nothing to repair is left as it is.
TEST_F(LpWriteTest, NameRepair) {
  struct Case {
    std::vector<const char *> names;
    std::vector<const char *> repaired;  // empty: the set stays
  } cases[] = {
      {{"x", "y", "2z"}, {"x#0", "y#1", "_2z#2"}},
      {{"a b", "c+d"}, {"a_b#0", "cpd#1"}},
      {{"e1", "f"}, {"_e1#0", "f#1"}},
      {{"x", "x"}, {"x#0", "x#1"}},
      {{"[a]|*/^:<>=\\-", "t\tab"}, {"_(a)badc.lge_m#0", "t_ab#1"}},
      {{"end", "x"}, {"_end#0", "x#1"}},
      {{"Integers", "ST"}, {"Integers#0", "ST#1"}},
      {{"x", ".5", "y"}, {"x#0", "_.5#1", "y#2"}},
      {{"x", "y.1", "caf\xc3\xa9", "!ok"}, {}},
  };
  char map[256];
  lpwrite_name_map(map);
  UConverter *latin1 = nullptr;
  ASSERT_EQ(zlvicu_open_for_api("ISO-8859-1", &latin1), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.names[0]);
    int status = 0;
    NameSet *set = nameset_create(env->allocator, 4, 64, 'x', 0, &status);
    ASSERT_EQ(nameset_add(env->allocator, set, static_cast<int32_t>(c.names.size()), c.names.data()), 0);
    // Keeps the first pointer, to tell a set that was replaced from one that was left alone.
    NameSet *original = set, *saved = nullptr;
    ASSERT_EQ(lpwrite_repair_names(env, latin1, map, &set, &saved), 0);
    // An unchanged set leaves saved null and the pointer as it was. Otherwise saved holds the
    // original, and set points to a new one with as many names in the same order.
    if (c.repaired.empty()) {
      EXPECT_EQ(saved, nullptr);
      EXPECT_EQ(set, original);
    } else {
      EXPECT_EQ(saved, original);
      ASSERT_EQ(nameset_count(set), static_cast<int32_t>(c.repaired.size()));
      for (size_t k = 0; k < c.repaired.size(); ++k)
        EXPECT_STREQ(nameset_getname(set, static_cast<int32_t>(k)), c.repaired[k]);
    }
    // Called in both cases, so restoring with a null saved has to be harmless. It ends the use of
    // the repaired set, and the free after it then releases the original.
    lpwrite_restore_names(env, &set, &saved);
    EXPECT_EQ(set, original);
    EXPECT_EQ(saved, nullptr);
    nameset_free(env->allocator, &set);
  }
  // é is written as it is in ISO-8859-1 and replaced where the encoding
  // lacks it; bytes that are not UTF-8 fail.
  UConverter *ascii = nullptr;
  ASSERT_EQ(zlvicu_open_for_api("US-ASCII", &ascii), 0);
  int status = 0;
  NameSet *set = nameset_create(env->allocator, 2, 64, 'x', 0, &status);
  const char *accented[] = {"caf\xc3\xa9"};
  ASSERT_EQ(nameset_add(env->allocator, set, 1, accented), 0);
  NameSet *saved = nullptr;
  ASSERT_EQ(lpwrite_repair_names(env, ascii, map, &set, &saved), 0);
  ASSERT_NE(saved, nullptr);
  // The accented letter takes two bytes in UTF-8 but is replaced as one character, so the result
  // has a single underscore.
  EXPECT_STREQ(nameset_getname(set, 0), "caf_#0");
  lpwrite_restore_names(env, &set, &saved);
  // The string ends in the first byte of a two-byte character. The repair returns 1235 and leaves
  // saved null, so there is nothing to restore before the set is freed.
  const char *broken[] = {"ab\xc3"};
  ASSERT_EQ(nameset_add(env->allocator, set, 1, broken), 0);
  EXPECT_EQ(lpwrite_repair_names(env, latin1, map, &set, &saved), 1235);
  EXPECT_EQ(saved, nullptr);
  nameset_free(env->allocator, &set);
  zlvicu_close(ascii);
  zlvicu_close(latin1);
}

TEST_F(LpWriteTest, KeywordAndLongNamesAreRepairedSoTheFileReadsBack) {
  // An integer column named like the end keyword stands alone on its line
  // in the type list, and two long names that agree in the bytes a reader
  // keeps become one column: written unchanged, neither file reads back.
  const std::string a(300, 'a'), b = std::string(300, 'a') + "b";
  // The names are pointers into a and b above, which therefore have to outlive the table. Each
  // pair of names is tried with repair and without, and the results have to differ.
  struct Case {
    std::vector<const char *> names;
    int repair;
    bool reads_back;
  } cases[] = {
      {{"x", "end"}, 1, true}, {{"x", "end"}, 0, false},
      {{a.c_str(), b.c_str()}, 1, true}, {{a.c_str(), b.c_str()}, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.names[1]).substr(0, 8) + " repair " + std::to_string(c.repair));
    // Each case starts from a new problem. It is stored in lp itself, because add_cols and write
    // work on that member.
    ZLVfreeprob(handle, &lp);
    lp = ZLVcreateprob(handle, nullptr, "names");
    add_cols(c.names, {0, 0}, {1e20, 10}, "CI");
    const ZLVNNZ beg = 0;
    const int ind[] = {0, 1};
    const double val[] = {1, 2}, rhs = 1;
    const char sense = 'G';
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVsetintparam(handle, LPWRITE_PARAM_REPAIR, c.repair), 0);
    const std::string text = write();
    ZLVLPptr back = ZLVcreateprob(handle, nullptr, "back");
    const int s = ZLVEreadcopyprob(handle, back, "back.lp",
                                   reinterpret_cast<const ZLVBYTE *>(text.data()),
                                   static_cast<ZLVLONG>(text.size()), nullptr);
    char type = 0;
    // A read that returns 0 is not enough, since merged columns could still give a readable file.
    // Two columns have to come back, and the second has to be integer as in the original.
    const bool same = s == 0 && ZLVgetnumcols(handle, back) == 2 &&
                      ZLVgetctype(handle, back, &type, 1, 1) == 0 && type == 'I';
    EXPECT_EQ(same, c.reads_back) << text.substr(0, 400);
    ZLVfreeprob(handle, &back);
  }
}

TEST_F(LpWriteTest, LongNamesAreCutBelowWhatReadersKeep) {
  // A reader keeps 254 bytes of a name in a term, range columns add "Rg":
  // a longer name is rebuilt within 252 bytes and stays distinct.
  const std::string a(300, 'a');
  const std::string b = std::string(300, 'a') + "b";
  add_cols({a.c_str(), b.c_str()}, {0, 0}, {1e20, 1e20});
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  char map[256];
  lpwrite_name_map(map);
  NameSet *saved = nullptr;
  // No converter is passed here. The length alone makes the names unfit, so the repair takes place
  // without one.
  ASSERT_EQ(lpwrite_repair_names(env, nullptr, map, &lp->lpdata->colnames, &saved), 0);
  ASSERT_NE(saved, nullptr);
  // 250 letters and the two characters of "#0" make 252 bytes, and with "Rg" in front 254, just
  // what a reader keeps. The names differ in their last character, which a cut without the suffix
  // would have lost for a and b.
  EXPECT_EQ(std::string(nameset_getname(lp->lpdata->colnames, 0)), std::string(250, 'a') + "#0");
  EXPECT_EQ(std::string(nameset_getname(lp->lpdata->colnames, 1)), std::string(250, 'a') + "#1");
  lpwrite_restore_names(env, &lp->lpdata->colnames, &saved);

  // Repeats that fit alone but not with their suffix are cut the same way:
  // "Rg" and 252 bytes and "#0" would read back as the range column of the
  // other row.
  const std::string c(252, 'c');
  const char *repeats[] = {c.c_str(), c.c_str()};
  int status = 0;
  NameSet *set = nameset_create(env->allocator, 2, 600, 'c', 0, &status);
  // Both names have 252 bytes and would pass the length limit, so it is the duplicate that starts
  // the repair here.
  ASSERT_EQ(nameset_add(env->allocator, set, 2, repeats), 0);
  NameSet *original = set;
  ASSERT_EQ(lpwrite_repair_names(env, nullptr, map, &set, &saved), 0);
  ASSERT_EQ(saved, original);
  EXPECT_EQ(std::string(nameset_getname(set, 0)), std::string(250, 'c') + "#0");
  EXPECT_EQ(std::string(nameset_getname(set, 1)), std::string(250, 'c') + "#1");
  lpwrite_restore_names(env, &set, &saved);
  nameset_free(env->allocator, &set);
}

// Goes through the refusals by cause: 1421 for an empty file name, 1422 for a file that cannot be
// opened, 1004 for a null device, 1002 for a null environment and 1009 for a null problem.
TEST_F(LpWriteTest, Failures) {
  add_cols({"a"}, {0}, {1e20});
  EXPECT_EQ(ZLVwriteprob(handle, lp, "", "LP"), 1421);
  EXPECT_EQ(ZLVwriteprob(handle, lp, "/nonexistent-dir/x.lp", nullptr), 1422);
  EXPECT_NE(errors.find("Could not open file '/nonexistent-dir/x.lp' for writing"), std::string::npos)
      << errors;
  EXPECT_EQ(lpwrite_write_lp_dev(env, lp, "x.lp", nullptr), 1004);
  EXPECT_EQ(lpwrite_write_rlp_dev(env, lp, "x.lp", nullptr), 1004);
  EXPECT_EQ(lpwrite_write_alp_dev(env, lp, "x.lp", nullptr), 1004);
  EXPECT_EQ(lpwrite_write_alp(nullptr, lp, "x.lp"), 1002);
  EXPECT_EQ(lpwrite_write(env, nullptr, "x.lp", nullptr, 0, 0), 1009);
  // Section ranges are checked against the problem.
  EXPECT_EQ(lpwrite_rows(env, lp, env_results_channel(env), 0, 0, 0), 1200);
  EXPECT_EQ(lpwrite_bounds(env, lp, env_results_channel(env), 0, 1), 1200);
  EXPECT_EQ(lpwrite_type_section(env, lp, env_results_channel(env), 0, 0, "B", "Binaries"), 3003);
  EXPECT_NE(errors.find("Index is outside range of valid values"), std::string::npos) << errors;
  // Semi-continuous columns of a mixed-integer problem are written from
  // the linearised copy.
  int status = 0;
  ZLVLPptr semi = ZLVcreateprob(handle, &status, "semi");
  const double obj = 1, lb = 0, ub = 5;
  const char type = 'S';
  ASSERT_EQ(ZLVnewcols(handle, semi, 1, &obj, &lb, &ub, &type, nullptr), 0);
  ZLVIODEV *dev = nullptr;
  ASSERT_EQ(ZLVEiodeviceOpenMemory(nullptr, 0, 2, &dev), 0);
  // Checks that the write succeeds and produces output; the text itself is not compared.
  EXPECT_EQ(ZLVEwriteprobdev(handle, semi, "x.lp", dev, "LP"), 0);
  EXPECT_GT(ZLVEiodeviceMemoryLength(dev), 0);
  ZLVEiodeviceClose(&dev);
  ZLVfreeprob(handle, &semi);
}

// Gives each kind of name a blank that the LP format cannot take, leaves one objective unnamed,
// and writes the problem in three name modes. Every mode has to leave the problem as it was and
// produce a file that reads back.
TEST_F(LpWriteTest, ObjectiveIndicatorAndPwlNamesByMode) {
  add_cols({"x", "y", "z"}, {0, 0, 0}, {10, 1e20, 1}, "CCB");
  const ZLVNNZ beg = 0;
  const int ind[] = {0, 1};
  const double val[] = {1, 1}, rhs = 1;
  const char sense = 'G';
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
  // Reads as: if z = 1 then x + y <= 4. The null-free arrays ind and val are shared with the row
  // above.
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 2, 0, 2, 4, 'L', ind, val, "i 1"), 0) << errors;
  const double xs[] = {0, 1}, ys[] = {0, 2};
  // Makes y a function of x through the points (0, 0) and (1, 2), with slope 0 on both sides. The
  // text lists these as slope, points, slope.
  ASSERT_EQ(ZLVaddpwl(handle, lp, 1, 0, 0, 0, 2, xs, ys, "p 1"), 0) << errors;
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 3), 0) << errors;
  ASSERT_EQ(ZLVmultiobjchgattribs(handle, lp, 0, 0, 1, 0, 0, 0, "o 1"), 0) << errors;
  const double ov[] = {2};
  ASSERT_EQ(ZLVmultiobjsetobj(handle, lp, 1, 1, ind, ov, 0, 1, 0, 0, 0, "o2"), 0) << errors;
  const Model before = take_snapshot(handle, lp);
  struct Case {
    const char *type;
    std::vector<const char *> lines;  // lines the file holds
    std::vector<const char *> notices;
  } cases[] = {
      // Own names: every set with a name to repair is rebuilt, the unnamed
      // objective included.
      {"LP",
       {" o_1#0: Priority=0 Weight=1 AbsTol=0 RelTol=0", " o2#1: Priority=0 Weight=1 AbsTol=0 RelTol=0",
        " #2: Priority=0 Weight=1 AbsTol=0 RelTol=0", " i_1#0: z = 1 -> x + y =< 4",
        " p_1#0: y = x 0 (0, 0) (1, 2) 0"},
       {"Warning:  Output names have been modified"}},
      // Generic names: without a name set the objectives are obj1, obj2, ...
      {"RLP",
       {" obj1: Priority=0 Weight=1 AbsTol=0 RelTol=0", " obj2: Priority=0 Weight=1 AbsTol=0 RelTol=0",
        " obj3: Priority=0 Weight=1 AbsTol=0 RelTol=0", "       2 x1", " i1: x3 = 1 -> x1 + x2 =< 4",
        " p1: x2 = x1 0 (0, 0) (1, 2) 0"},
       {"Default indicator names i1, i2 ... being created.\n",
        "Default piecewise linear names p1, p2 ... being created.\n"}},
      {"ALP",
       {" obj1: Priority=0 Weight=1 AbsTol=0 RelTol=0", " obj3: Priority=0 Weight=1 AbsTol=0 RelTol=0", " i1: B3(0,1) = 1 -> C1(0,10) + C2(0,Inf) =< 4"},
       {"Default indicator names i1, i2 ... being created.\n"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    // The modes run one after another on the same problem, so notices of the previous mode have to
    // go before the next is checked.
    warnings.clear();
    const std::string text = write(c.type);
    const std::vector<std::string> got = lines(text);
    for (const char *l : c.lines)
      EXPECT_NE(std::find(got.begin(), got.end(), l), got.end()) << l << "\n" << text;
    for (const char *n : c.notices) EXPECT_NE(warnings.find(n), std::string::npos) << warnings;
    // Compared inside the loop, so that names left behind by one mode are found before the next
    // mode replaces them again.
    EXPECT_TRUE(take_snapshot(handle, lp) == before);
    // The file reads back with its three objectives.
    ZLVLPptr back = ZLVcreateprob(handle, nullptr, "back");
    ASSERT_EQ(ZLVEreadcopyprob(handle, back, "back.lp", reinterpret_cast<const ZLVBYTE *>(text.data()),
                               static_cast<ZLVLONG>(text.size()), nullptr),
              0)
        << errors << text;
    EXPECT_EQ(ZLVgetnumobjs(handle, back), 3);
    ZLVfreeprob(handle, &back);
  }
  char name[16];
  ZLVSIZE surplus = 0;
  ASSERT_EQ(ZLVmultiobjgetname(handle, lp, 0, name, sizeof name, &surplus), 0);
  EXPECT_STREQ(name, "o 1");
}

TEST_F(LpWriteTest, IndicatorSetBesideABlockWithoutIndicators) {
  add_cols({"x", "y", "z"}, {0, 0, 0}, {10, 1e20, 1}, "CCB");
  // The block holds a piecewise-linear constraint only.
  const double xs[] = {0, 1}, ys[] = {0, 2};
  ASSERT_EQ(ZLVaddpwl(handle, lp, 1, 0, 0, 0, 2, xs, ys, "p"), 0) << errors;
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  // The set is attached to lp->lpdata directly, so the problem holds indicators here while its
  // block of general constraints has none.
  ASSERT_EQ(mipivar_create(env, 4, &lp->lpdata->indset), 0);
  // The first entry makes z = 1 force x <= 5. The second passes -1 for the indicator column and 1
  // for the complement flag, which gives a condition with no column name and the value 0.
  ASSERT_EQ(mipivar_add(env, lp->lpdata->indset, 2, 0, 0, 'L', 5, -1, nullptr), 0);
  ASSERT_EQ(mipivar_add(env, lp->lpdata->indset, -1, 1, 1, 'G', 1, -1, nullptr), 0);
  const std::string text = write();
  const std::vector<std::string> got = lines(text);
  auto at = std::find(got.begin(), got.end(), "Subject To");
  ASSERT_NE(at, got.end()) << text;
  ASSERT_LT(at + 2, got.end());
  // The plain sense texts; the blank before the condition stays without an
  // indicator column.
  EXPECT_EQ(at[1], " i1: z = 1 -> x <= 5") << text;
  EXPECT_EQ(at[2], " i2:  = 0 -> y >= 1") << text;
  EXPECT_NE(warnings.find("Default indicator names i1, i2 ... being created.\n"), std::string::npos)
      << warnings;
}

// The objective, row and quadratic-constraint writers print their failure;
// the indicator and cut-list writers leave it to the file writer. The
// indicator writer's index only has to lie within the list: all of it is
// written.
TEST_F(LpWriteTest, SectionWriterFailuresAndWhoPrintsThem) {
  add_cols({"x", "y", "z"}, {0, 0, 0}, {10, 1e20, 1}, "CCB");
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  ZLVCHNL *ch = env_results_channel(env);
  const char *kRange = "Index is outside range of valid values";
  // There are no quadratic constraints, so a range ending at 0 is as invalid as one ending at -1.
  // Both calls have to print the message themselves, and errors is cleared in between so that each
  // is tested on its own.
  for (int32_t last : {-1, 0}) {
    errors.clear();
    EXPECT_EQ(lpwrite_qconstrs(env, lp, ch, 0, last), 1200) << last;
    EXPECT_NE(errors.find(kRange), std::string::npos) << last << errors;
  }
  errors.clear();
  EXPECT_EQ(lpwrite_indicators(env, lp, ch, 0), 1200);
  EXPECT_EQ(lpwrite_indicators(env, nullptr, ch, 0), 1009);
  EXPECT_EQ(lpwrite_cut_rows(env, nullptr, ch, nullptr, 'u'), 1009);
  // The three calls above return their codes and print nothing, which leaves the message to their
  // caller and avoids printing it twice.
  EXPECT_EQ(errors, "");

  ASSERT_EQ(mipivar_create(env, 4, &lp->lpdata->indset), 0);
  ASSERT_EQ(mipivar_add(env, lp->lpdata->indset, 2, 0, 0, 'L', 5, -1, nullptr), 0);
  ASSERT_EQ(mipivar_add(env, lp->lpdata->indset, -1, 1, 1, 'G', 1, -1, nullptr), 0);
  std::string out;
  // The destination holds a pointer to the local string out, so it has to be removed again before
  // the test ends.
  message_addfuncdest(env, ch, &out, capture);
  // With two entries in the list, index 2 is just past the end. The exact text compared below also
  // shows that this call wrote nothing before it failed.
  EXPECT_EQ(lpwrite_indicators(env, lp, ch, 2), 1200);
  // Index 0 still prints both entries, since the index is checked against the list but does not
  // limit what is written.
  EXPECT_EQ(lpwrite_indicators(env, lp, ch, 0), 0);
  message_delfuncdest(env, ch, &out, capture);
  EXPECT_EQ(out, " i1: z = 1 -> x <= 5\n i2:  = 0 -> y >= 1\n");
  EXPECT_EQ(errors, "");
}

// A ".gz" ending selects compression even though the bytes go to a memory device and no file of
// that name is made.
TEST_F(LpWriteTest, CompressionFollowsTheNameAlsoOnADevice) {
  ASSERT_EQ(read_mps(kSmall), 0) << errors;
  const std::string gz = write("LP", "out.lp.gz");
  ASSERT_GE(gz.size(), 2u);
  // 0x1f 0x8b are the two bytes that open a gzip stream. They are compared as unsigned, because a
  // plain char may be signed and 0x8b would then be negative.
  EXPECT_EQ(static_cast<unsigned char>(gz[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>(gz[1]), 0x8b);
  const std::string plain = write("LP", "out.lp");
  // Searching backwards from position 0 can match at the start alone, so this tests that the
  // uncompressed text begins with the encoding line.
  EXPECT_EQ(plain.rfind("\\ENCODING=", 0), 0u);
}

}  // namespace
