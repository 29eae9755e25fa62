// Default LP reader: hand-written files in the usual styles, the language's
// edge cases, error codes with their line numbers, and malformed files that
// leave the problem untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fileiofixture.h"
#include "mpsmodel.h"
#include "support/failalloc.h"
#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/fileio/lpread.h"
#include "zelvo/fileio/readmat.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Fixture that calls the reader directly and keeps its raw output in `out` for the checks. The
// output stays until the next read or the end of the test, so tests with several reads must look
// at one result before starting the next.
class LpReadTest : public FileTest {
 protected:
  // The output goes first, since releasing it needs the environment that the base class still
  // holds at this point.
  void TearDown() override {
    readmat_free_output(env, &out);
    FileTest::TearDown();
  }
  // Reads the text into `out`; the channels' text is cleared first.
  int read(const std::string &text) {
    // Releases the previous read's arrays before the output is initialised again; the other way
    // round their pointers would be lost.
    readmat_free_output(env, &out);
    rwutil_init_output(env, &out);
    // Makes the message checks refer to this read alone, and lets loops over many texts look for a
    // message without finding one from an earlier text.
    errors.clear();
    warnings.clear();
    ZLVFILE *s = nullptr;
    static const char empty = 0;
    const int o = zlvio_open_stream(env->allocator, env, nullptr,
                                    text.empty() ? &empty : text.data(), nullptr, nullptr, nullptr,
                                    "rb", nullptr, text.size(), nullptr, "ISO-8859-1",
                                    ZLVIO_COMPRESS_DETECT, &s);
    EXPECT_EQ(o, 0);
    const int r = lpread_read(env, "test.lp", s, &out);
    zlvio_close_stream(env->allocator, 0, &s);
    return r;
  }
  // Index of the first column with this name, or -1, which tests also use to show that a column
  // was not created.
  int col(const char *name) const {
    for (int j = 0; j < out.col_count; ++j)
      if (std::strcmp(out.col_names[j], name) == 0) return j;
    return -1;
  }
  // Index of the first row with this name, or -1; where names repeat, later rows have to be
  // reached by position.
  int row(const char *name) const {
    for (int i = 0; i < out.row_count; ++i)
      if (std::strcmp(out.row_names[i], name) == 0) return i;
    return -1;
  }
  // Matrix entry of the named row and column (0 when absent).
  double coef(const char *r, const char *c) const {
    // An unknown row or column gives NAN, which equals nothing, so a misspelt or missing name
    // fails a check instead of passing as a zero coefficient.
    const int i = row(r), j = col(c);
    if (i < 0 || j < 0) return NAN;
    for (int64_t k = out.col_starts[j]; k < out.col_starts[j] + out.col_lengths[j]; ++k)
      if (out.row_indices[k] == i) return out.values[k];
    return 0.0;
  }
  // Sums the column lengths, so it counts the stored entries and no gaps between columns.
  int64_t nz() const {
    int64_t n = 0;
    for (int j = 0; j < out.col_count; ++j) n += out.col_lengths[j];
    return n;
  }
  // Zeroed, because the first read and TearDown release it even if no reader has filled it yet.
  ReaderOutput out{};
};

// ---- styles people write ----

// One model, max 3 x1 + 2 x2 - x3 + 5 subject to c1: x1 + x2 + x3 <= 10,
// c2: -x1 + x3 >= -5, c3: x1 + 2 x2 = 4, with x2 free and x3 <= 4.
const char *const kStyles[] = {
    // one term per line
    "Maximize\n obj:\n 3 x1\n + 2 x2\n - x3\n + 5\nSubject To\n c1:\n x1\n + x2\n + x3\n <=\n 10\n"
    " c2:\n - x1\n + x3\n >=\n - 5\n c3:\n x1\n + 2\n x2\n =\n 4\nBounds\n x2 free\n x3 <= 4\nEnd\n",
    // everything on one line per section, short keywords
    "max obj: 3 x1 + 2 x2 - x3 + 5\nst c1: x1 + x2 + x3 <= 10\nc2: -x1 + x3 >= -5\n"
    "c3: x1 + 2 x2 = 4\nbound\nx2 >= -inf\nx3 <= 4\nend\n",
    // free spacing and the other sense spellings
    "MAXIMIZE\nobj:3x1+2x2-x3+5\nSUCH   THAT\nc1 :x 1+x2+ x3=<10\n  c2:-x1+x3 => -5\n"
    "\tc3:\tx1 + 2x2 = 4\nBOUNDS\n-infinity <= x2 <= +INF\nx3 < 4\nEND\n",
    // comments everywhere, blank lines, CRLF line ends, no End
    "\\ a model\r\n\r\nmaximize \\ sense\r\n obj: 3 x1 + 2 x2 \\ first part\r\n - x3 + 5\r\n"
    "subject to \\ rows\r\n c1: x1 + x2 + x3 <= 10 \\ capacity\r\n\\ whole-line comment\r\n"
    " c2: - x1 + x3 >= - 5\r\n c3: x1 + 2 x2 = 4\r\nbounds\r\n x2 free \\ free\r\n"
    " 4 >= x3\r\n",
};

// Loads each style into the same problem. The first is checked against literal values, and the
// others against the first snapshot, so a difference points to the style and not to the model.
TEST_F(LpReadTest, HandWrittenStylesReadTheSameModel) {
  Model first;
  for (size_t k = 0; k < std::size(kStyles); ++k) {
    SCOPED_TRACE(k);
    const std::string text = kStyles[k];
    errors.clear();
    ASSERT_EQ(ZLVEreadcopyprob(handle, lp, "styles.lp",
                               reinterpret_cast<const ZLVBYTE *>(text.data()),
                               static_cast<ZLVLONG>(text.size()), nullptr),
              0)
        << errors;
    const Model m = take_snapshot(handle, lp);
    if (k == 0) {
      first = m;
      EXPECT_EQ(m.cols, 3);
      EXPECT_EQ(m.rows, 3);
      // Maximisation is stored as -1 and the objective is kept as written, with coefficients 3, 2,
      // -1 and not negated.
      EXPECT_EQ(m.objsen, -1);
      EXPECT_EQ(m.offset, 5.0);
      EXPECT_EQ(m.obj, (std::vector<double>{3, 2, -1}));
      EXPECT_EQ(m.sense, "LGE");
      EXPECT_EQ(m.rhs, (std::vector<double>{10, -5, 4}));
      EXPECT_EQ(m.lb, (std::vector<double>{0, -1e20, 0}));
      EXPECT_EQ(m.ub, (std::vector<double>{1e20, 1e20, 4}));
      EXPECT_EQ(m.col_names, (std::vector<std::string>{"x1", "x2", "x3"}));
      EXPECT_EQ(m.row_names, (std::vector<std::string>{"c1", "c2", "c3"}));
      // Three entries in c1 and two each in c2 and c3; the objective is not counted.
      EXPECT_EQ(m.nz, 7);
    } else {
      EXPECT_EQ(m, first);
    }
  }
  EXPECT_EQ(errors, "");
}

// ---- scanner ----

struct ScanCase {
  const char *line;
  // state is the scanner state the line is read in and decides which keywords count. With keep
  // set, blanks between words survive ("binaries x y"); without it they are removed ("subject x"
  // becomes "subjectx").
  int state, keep;
  int token;
  // What is left in the buffer after the call: the rest of the line behind a keyword, or the whole
  // line when no keyword was found.
  const char *text;
};

// Runs the scanner alone on one line per case. The same word can be a keyword in one state and
// plain text in another: "Bounds" is recognised in states 7 and 32 but is an ordinary line in 65,
// and "SOS" is one in 65 but not in 16.
TEST_F(LpReadTest, ScannerRecognisesKeywordsBySection) {
  // A colon directly behind a word makes it a label, so "Minimize:" and "st:" come back as lines.
  // One blank or tab before "multi-objectives" gives the multi token, while two blanks give plain
  // LPTOK_MAX with the word left as text. Text may follow "Subject To" but not "Bounds", which
  // then is an ordinary line.
  const ScanCase cases[] = {
      {"Min", 0, 0, LPTOK_MIN, ""},
      {"minimum", 0, 0, LPTOK_LINE, "minimum"},
      {"Minimize:", 0, 0, LPTOK_LINE, "Minimize:"},
      {"mi", 0, 0, LPTOK_LINE, "mi"},
      {"maximize obj: x", 0, 0, LPTOK_MAX, "obj:x"},
      {"maximize multi-objectives", 0, 0, LPTOK_MAX_MULTI, ""},
      {"maximize  multi-objectives", 0, 0, LPTOK_MAX, "multi-objectives"},
      {"MIN\tMULTI-OBJECTIVES", 0, 0, LPTOK_MIN_MULTI, ""},
      {"Subject   To: c1: x >= 1", 32, 0, LPTOK_ST, "c1:x>=1"},
      {"subject to c1: x + y >= 2", 32, 0, LPTOK_ST, "c1:x+y>=2"},
      {"subjectto", 32, 0, LPTOK_LINE, "subjectto"},
      {"subject x", 32, 0, LPTOK_LINE, "subjectx"},
      {"st", 32, 0, LPTOK_ST, ""},
      {"S.T.", 32, 0, LPTOK_ST, ""},
      {"st:", 32, 0, LPTOK_LINE, "st:"},
      {"such that", 32, 0, LPTOK_ST, ""},
      {"User Cuts", 32, 0, LPTOK_USER_CUTS, ""},
      {"lazy constraints", 32, 0, LPTOK_LAZY, ""},
      {"Bounds", 7, 0, LPTOK_BOUNDS, ""},
      {"Bounds", 32, 0, LPTOK_BOUNDS, ""},
      {"bound", 32, 0, LPTOK_BOUNDS, ""},
      {"Bounds x <= 1", 32, 0, LPTOK_LINE, "Boundsx<=1"},
      {"Bounds", 65, 0, LPTOK_LINE, "Bounds"},
      {"Generals \\ comment", 65, 1, LPTOK_GENERALS, ""},
      {"semi-continuous", 65, 1, LPTOK_SEMI, ""},
      {"binaries x y", 65, 1, LPTOK_LINE, "binaries x y"},
      {"SOS", 16, 1, LPTOK_LINE, "SOS"},
      {"SOS", 65, 1, LPTOK_SOS, ""},
      {"PWL", 9, 1, LPTOK_PWL, ""},
      {"end", 16, 1, LPTOK_END, ""},
      {"   \\ comment only\n  x + y", 32, 0, LPTOK_LINE, "x+y"},
      {"a \x01" "b", 32, 0, LPTOK_LINE, "ab"},
      {"a\x01" "b c", 65, 1, LPTOK_LINE, "ab c"},  // a control byte inside the first word
      {"m\x01" "in x", 0, 0, LPTOK_MIN, "x"},
      {"subject t\x02" "o c: x", 32, 0, LPTOK_ST, "c:x"},
      {"x  y\tz", 65, 1, LPTOK_LINE, "x  y z"},
      {"x\ry", 32, 0, LPTOK_LINE, "x"},
      {"x\fy", 32, 0, LPTOK_LINE, "x"},
      {"", 32, 0, LPTOK_EOF, ""},
  };
  LpCharClass table;
  lpread_build_classtab(table);
  // One buffer serves all cases, so a short or empty result also shows that nothing of the
  // previous line is left in it.
  LpReadLine buf{};
  ASSERT_EQ(lpread_create_linebuf(env, &buf), 0);
  for (const ScanCase &c : cases) {
    SCOPED_TRACE(c.line);
    const std::string text = c.line;
    ZLVFILE *s = nullptr;
    static const char empty = 0;
    ASSERT_EQ(zlvio_open_stream(env->allocator, env, nullptr, text.empty() ? &empty : text.data(),
                                nullptr, nullptr, nullptr, "rb", nullptr, text.size(), nullptr,
                                "ISO-8859-1", ZLVIO_COMPRESS_DETECT, &s),
              0);
    int64_t line = 0;
    int status = 0;
    EXPECT_EQ(lpread_tokenize(env, c.state, s, &buf, &line, table, c.keep, &status), c.token);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(buf.data, c.text);
    zlvio_close_stream(env->allocator, 0, &s);
  }
  // Looked for after the loop, because warnings collect over all cases; the lines holding a byte
  // of value 1 produce it.
  EXPECT_NE(warnings.find("Unexpected character code 1 skipped"), std::string::npos);
  lpread_free_linebuf(env, &buf);
}

// Skipped lines are counted; a long line doubles the buffer until it fits.
TEST_F(LpReadTest, ScannerCountsSkippedLinesAndGrowsTheBuffer) {
  LpCharClass table;
  lpread_build_classtab(table);
  LpReadLine buf{};
  ASSERT_EQ(lpread_create_linebuf(env, &buf), 0);
  const std::string text = "   \\ comment\n\n\t\n" + std::string(100000, 'x') + "\n";
  ZLVFILE *s = nullptr;
  ASSERT_EQ(zlvio_open_stream(env->allocator, env, nullptr, text.data(), nullptr, nullptr, nullptr,
                              "rb", nullptr, text.size(), nullptr, "ISO-8859-1",
                              ZLVIO_COMPRESS_DETECT, &s),
            0);
  int64_t line = 0;
  // Starts at -1 so that the check for 0 shows the scanner sets the status itself.
  int status = -1;
  EXPECT_EQ(lpread_tokenize(env, 32, s, &buf, &line, table, 0, &status), LPTOK_LINE);
  EXPECT_EQ(status, 0);
  // The comment line, the empty line and the line with a tab are passed over in one call, which
  // leaves the long line as number 4.
  EXPECT_EQ(line, 4);
  EXPECT_EQ(std::strlen(buf.data), 100000u);
  // Reached by doubling: half of it, 80080, would still be too small for 100000 characters.
  EXPECT_EQ(buf.size, 160160);
  EXPECT_EQ(lpread_tokenize(env, 32, s, &buf, &line, table, 0, &status), LPTOK_EOF);
  EXPECT_EQ(line, 5);
  zlvio_close_stream(env->allocator, 0, &s);
  lpread_free_linebuf(env, &buf);
}

TEST_F(LpReadTest, LongLinesAndNamesAreReadWhole) {
  // A 100,000-character line and a 100,000-character name.
  std::string longrow = "Minimize\n obj: x0";
  // Each added term is at most 9 characters long, such as " + x10000", so 100000 characters hold
  // more than 11000 variables, enough for the count checked below.
  for (int k = 1; longrow.size() < 100000; ++k) longrow += " + x" + std::to_string(k);
  ASSERT_EQ(read(longrow + "\nEnd\n"), 0) << errors;
  EXPECT_GT(out.col_count, 10000);
  const std::string big(100000, 'n');
  // The same long name stands in the objective and in the row. Both uses must be cut alike, or the
  // row would create a second column.
  ASSERT_EQ(read("Minimize\n obj: 2 " + big + "\nSubject To\n" + big + "x: " + big + " >= 1\nEnd\n"), 0)
      << errors;
  ASSERT_EQ(out.col_count, 1);
  // Column names are cut to 254 bytes and row names to 255.
  EXPECT_EQ(std::strlen(out.col_names[0]), 254u);
  EXPECT_EQ(std::strlen(out.row_names[0]), 255u);
  EXPECT_NE(warnings.find("' truncated."), std::string::npos);
  // Bytes of 128 and more become two-byte characters: the line is longer
  // than the first buffer and is still read as one line, and the name is
  // cut at a character boundary.
  const std::string accented(30001, '\xE9');
  ASSERT_EQ(read("Minimize\n obj: " + accented + " + y\nEnd\n"), 0) << errors;
  ASSERT_EQ(out.col_count, 2);
  // 254 bytes are 127 whole two-byte characters. The variable behind the long name shows that
  // reading went on at the right place.
  EXPECT_EQ(std::strlen(out.col_names[0]), 254u);
  EXPECT_STREQ(out.col_names[1], "y");
}

// ---- numbers ----

TEST_F(LpReadTest, NumberConversion) {
  // Converts single texts. A sign alone stands for a coefficient of 1 or -1. An exponent beyond
  // the range is an error, but 1.79769313486232e+308 has a permitted exponent and a value just
  // above the largest double, so it becomes infinity with status 0; 1e-400 becomes 0 without an
  // error.
  LpCharClass table;
  lpread_build_classtab(table);
  struct Case {
    const char *text;
    int status;
    double value;
  } cases[] = {
      {"", 0, 0.0},       {"+", 0, 1.0},          {"-", 0, -1.0},     {"12.5", 0, 12.5},
      {".5", 0, 0.5},     {"5.", 0, 5.0},         {"-2.5e3", 0, -2500}, {"1e-400", 0, 0.0},
      {"1e308", 0, 1e308}, {"0.1", 0, 0.1},       {"1e309", -1435, 0}, {"1.79769313486232e+308", 0, HUGE_VAL}, {"e5", -1618, 0},
      {"-e5", -1618, 0},  {"3e", -1618, 0},       {"1.5.2", -1434, 0}, {"1d5", -1434, 0},
      {"1e309.5", -1435, 0},  // the exponent's range before the text behind it
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // A value that no case expects, so the 0 expected after an error shows that the converter
    // writes the result on failure too.
    double v = -7;
    EXPECT_EQ(lpread_parse_number(env, c.text, 9, table, &v), c.status);
    EXPECT_EQ(v, c.value);
  }
  // The 9 passed to the converter as the line number has to come back in its messages.
  EXPECT_NE(errors.find("Line 9: Exponent 'e5' not started with number"), std::string::npos);
  EXPECT_NE(errors.find("Line 9: Exponent '3e' not ended with number"), std::string::npos);
  EXPECT_NE(errors.find("Line 9: Exponent '1e309' out of range"), std::string::npos);
}

// ---- rows ----

TEST_F(LpReadTest, TermsCoefficientsAndConstants) {
  // Blanks inside a number or name do not separate: "2 e1 x" is 20 x and "x 2" is x2. In "2ex" no
  // digit follows the e, so it is 2 times the variable ex. With the later + x, the coefficient of
  // x is 20 + 1 = 21.
  ASSERT_EQ(read("min\n obj: 2 e1 x + 2ex + x + 3\n y + 2\nst\n c1: x + x + 0 z >= 2\n"
                 " 3 x1 + 2 x 2 >= 4\nend\n"),
            0)
      << errors;
  // 3 at the end of an objective line takes the variable of the next line;
  // the final number is the offset.
  EXPECT_EQ(out.obj_coefs[col("x")], 21.0);
  EXPECT_EQ(out.obj_coefs[col("ex")], 2.0);
  EXPECT_EQ(out.obj_coefs[col("y")], 3.0);
  EXPECT_EQ(out.obj_offset, 2.0);
  EXPECT_EQ(coef("c1", "x"), 2.0);
  EXPECT_EQ(coef("c1", "z"), 0.0);  // a zero term is not stored, its column exists
  EXPECT_GE(col("z"), 0);
  EXPECT_EQ(out.obj_coefs[col("z")], 0.0);
  ASSERT_EQ(out.row_count, 2);
  // The second row has no label, so its name is taken from the output instead of being spelled out
  // here.
  EXPECT_EQ(coef(out.row_names[1], "x1"), 3.0);
  EXPECT_EQ(coef(out.row_names[1], "x2"), 2.0);
  // One entry for x in c1, where x + x is merged, and two in the second row; the term 0 z adds
  // none.
  EXPECT_EQ(nz(), 3);
}

TEST_F(LpReadTest, RowsSpreadOverLines) {
  // Row text may break after a label, a sign, a sense or between sign and number. The fourth row
  // begins with a sign on its own line, which must join the 3 on the next line and give -3 y.
  ASSERT_EQ(read("min\n x\nst\n r1:\n x +\n y\n >=\n 2\n r2: x + y >= -\n 2\n: x <= 3\n -\n 3 y >= -4\n"
                 "end\n"),
            0)
      << errors;
  ASSERT_EQ(out.row_count, 4);
  EXPECT_EQ(coef("c4", "y"), -3.0);  // a row may begin with a lone sign, label or not
  EXPECT_EQ(coef("r1", "y"), 1.0);
  EXPECT_EQ(out.rhs[row("r1")], 2.0);
  EXPECT_EQ(out.rhs[row("r2")], -2.0);
  EXPECT_EQ(out.senses[2], 'L');
  // Default row names count positions in the file, so the third row is c3 although the rows before
  // it have names of their own.
  EXPECT_STREQ(out.row_names[2], "c3");  // an empty label is no label
}

TEST_F(LpReadTest, RepeatedNamesAreKeptAndReported) {
  // Both rows called r stay separate rows in file order. The unnamed third one is still c3, since
  // the repeated name takes its own position.
  ASSERT_EQ(read("min\n x\nst\n r: x >= 1\n r: x <= 4\n x >= 0\nend\n"), 0) << errors;
  ASSERT_EQ(out.row_count, 3);
  EXPECT_STREQ(out.row_names[0], "r");
  EXPECT_STREQ(out.row_names[1], "r");
  EXPECT_STREQ(out.row_names[2], "c3");
  EXPECT_NE(warnings.find("Row 'r' repeats."), std::string::npos) << warnings;
}

TEST_F(LpReadTest, LineNumbersAtTheEndOfTheFile) {
  // The end of the file counts as a line after a final line feed; a last
  // line without one is counted when it is read, so that messages about it
  // quote its own number, and the end of the file adds nothing.
  const struct {
    const char *text;
    const char *message;
  } cases[] = {
      {"min\n x +\n", "Warning, line 3: Objective ended unexpectedly.\n"},
      {"min\n x +", "Warning, line 2: Objective ended unexpectedly.\n"},
      {"min\n x\nst\n c1: x >=\n", "Warning, line 5: Unfinished constraint is discarded.\n"},
      {"min\n x\nst\n c1: x >=", "Warning, line 4: Unfinished constraint is discarded.\n"},
      {"min\n x\nst\n c1: x >= y", "Line 4: Expected number, found 'y'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    read(c.text);
    // Both channels are searched together because the last case is an error and the others are
    // warnings; the status of the read is not checked here.
    EXPECT_NE((warnings + errors).find(c.message), std::string::npos) << warnings << errors;
  }
}

TEST_F(LpReadTest, TextAfterTheRightHandSideIsIgnoredWithAWarning) {
  // A row ends at its right-hand side. A second row on the same line is dropped whole, which
  // leaves one row, and the read still succeeds.
  ASSERT_EQ(read("min\n x\nst\n c1: x + y >= 2 c2: x >= 1\nend\n"), 0) << errors;
  EXPECT_EQ(out.row_count, 1);
  EXPECT_NE(warnings.find("Warning, line 4: Characters after RHS value are ignored."),
            std::string::npos);
}

TEST_F(LpReadTest, UnfinishedConstraintAtAKeywordIsDropped) {
  for (const char *next : {"bounds", "subject to", "end"}) {
    SCOPED_TRACE(next);
    ASSERT_EQ(read(std::string("min\n x\nst\n c1: x >= 1\n c2: x + fresh >=\n") + next + "\nend\n"), 0)
        << errors;
    EXPECT_EQ(out.row_count, 1);
    EXPECT_EQ(col("fresh"), -1);  // its columns go with it
    EXPECT_EQ(out.col_count, 1);
    EXPECT_NE(warnings.find("Warning, line 6: Unfinished constraint is discarded."),
              std::string::npos)
        << warnings;
  }
}

TEST_F(LpReadTest, QuadraticObjectiveBrackets) {
  // The stored matrix Q stands for 1/2 x'Qx, so the values inside "[ ] / 2" are Q's own: x ^ 2
  // gives 1 on the diagonal, 2 x * y is split into 1 at (x, y) and 1 at (y, x), and the minus
  // before the second bracket makes -4. That is 4 stored entries.
  ASSERT_EQ(read("min\n obj: x + [ x ^ 2 + 2 x * y ] / 2 - [ 4 y^2 ]/2 + y\nend\n"), 0) << errors;
  ASSERT_NE(out.q_starts, nullptr);
  EXPECT_EQ(out.q_nz, 4);
  const int x = col("x"), y = col("y");
  // Looks up row i in column j by the column's start and length; a missing entry reads as 0.
  auto q = [&](int i, int j) {
    for (int64_t k = out.q_starts[j]; k < out.q_starts[j] + out.q_lengths[j]; ++k)
      if (out.q_indices[k] == i) return out.q_values[k];
    return 0.0;
  };
  EXPECT_EQ(q(x, x), 1.0);
  EXPECT_EQ(q(x, y), 1.0);
  EXPECT_EQ(q(y, x), 1.0);
  EXPECT_EQ(q(y, y), -4.0);
  EXPECT_EQ(out.obj_coefs[y], 1.0);
  // Without the divisor: the same values and the deprecation warning.
  ASSERT_EQ(read("min\n obj: [ x ^ 2 ]\n + y\nend\n"), 0) << errors;
  EXPECT_EQ(out.q_nz, 1);
  EXPECT_NE(warnings.find("Warning, line 3: Deprecated format, expecting '] / 2'."),
            std::string::npos);
  // Many terms: the term list grows while the bracket is read.
  std::string many = "min\n obj: [";
  for (int j = 0; j < 300; ++j) many += " + x" + std::to_string(j) + " ^ 2\n";
  ASSERT_EQ(read(many + " ] / 2\nend\n"), 0) << errors;
  ASSERT_EQ(out.q_nz, 300);
  // The last of the 300 terms, checked to show that growing the list keeps terms and columns in
  // step.
  EXPECT_EQ(out.q_values[out.q_starts[col("x299")]], 1.0);
  // A bracket still open when the section ends.
  ASSERT_EQ(read("min\n obj: [ x ^ 2\nst\n x >= 1\nend\n"), 0) << errors;
  EXPECT_NE(warnings.find("Objective ended unexpectedly"), std::string::npos);
}

TEST_F(LpReadTest, IndicatorConstraints) {
  // Three conditional constraints, split over lines in different ways, and one ordinary row. The
  // ordinary row alone counts as a row, while the conditional ones go to the separate indicator
  // set with their own names, senses and starts.
  ASSERT_EQ(read("min\n x + y\nst\n i1: b = 1 -> x + y <= 4\n b = 0\n -> x <= 3\n"
                 " c = 1 <-> y >= 1\n r: x + y >= 1\nend\n"),
            0)
      << errors;
  EXPECT_EQ(out.row_count, 1);  // conditions are not rows
  ASSERT_NE(out.indicators, nullptr);
  const ReaderRowSet *ind = out.indicators;
  ASSERT_EQ(ind->row_count, 3);
  EXPECT_EQ(ind->ind_columns[0], col("b"));
  // The codes tell the forms apart: 1 for "b = 1 ->", -1 for "b = 0 ->" and 3 for "c = 1 <->".
  EXPECT_EQ(ind->ind_codes[0], 1);
  EXPECT_EQ(ind->ind_codes[1], -1);
  EXPECT_EQ(ind->ind_codes[2], 3);
  EXPECT_EQ(ind->senses[0], 'L');
  EXPECT_EQ(ind->rhs[1], 3.0);
  // The next start minus this one is the row length, 2 for x + y.
  EXPECT_EQ(ind->row_starts[1] - ind->row_starts[0], 2);
  EXPECT_STREQ(nameset_getname(ind->names, 0), "i1");
  EXPECT_EQ(nameset_getname(ind->names, 1)[0], 'i');  // a default name
  // The indicator columns became binary.
  EXPECT_EQ(out.col_types[col("b")], 'B');
  EXPECT_EQ(out.upper_bounds[col("b")], 1.0);
}

TEST_F(LpReadTest, CutsAndLazyConstraints) {
  // Rows under "user cuts" and "lazy constraints" go to sets of their own, and a later "subject
  // to" returns to ordinary rows. An arrow behind a complete cut is treated as stray text with a
  // warning, not as a condition.
  ASSERT_EQ(read("min\n x\nst\n c1: x + y >= 1\nuser cuts\n u: x + y <= 1 -> z >= 0\n"
                 "lazy constraints\n x - y <= 2\n x + x >= 0\nsubject to\n c2: y >= 0\nend\n"),
            0)
      << errors;
  // c1 and c2, from the two separate row sections.
  EXPECT_EQ(out.row_count, 2);
  ASSERT_NE(out.user_cuts, nullptr);
  ASSERT_NE(out.lazy_constraints, nullptr);
  EXPECT_EQ(out.user_cuts->row_count, 1);
  EXPECT_EQ(out.lazy_constraints->row_count, 2);
  // Unnamed lazy constraints get names with an l and a count of their own, independent of c1 and
  // c2.
  EXPECT_STREQ(nameset_getname(out.lazy_constraints->names, 0), "l1");
  EXPECT_EQ(out.lazy_constraints->nz_count, 3);  // x + x merged
  EXPECT_NE(warnings.find("line 6: Characters after RHS value are ignored"), std::string::npos);
}

// ---- bounds and types ----

TEST_F(LpReadTest, BoundStatements) {
  // Each case starts from the defaults 0 and 1e20 and expects the statement to change just the
  // side it names. A later statement replaces an earlier one, and "x <= -2" leaves the lower bound
  // at 0, so the bounds cross without an error.
  struct Case {
    const char *line;
    double lb, ub;
  } cases[] = {
      {"x <= 4", 0, 4},        {"x =< 4", 0, 4},          {"x < 4", 0, 4},
      {"x >= -inf", -1e20, 1e20}, {"x >= 2", 2, 1e20},    {"x = 3", 3, 3},
      {"2 <= x", 2, 1e20},     {"2 >= x", 0, 2},          {"-inf <= x <= 5", -1e20, 5},
      {"-3 <= x <= -1", -3, -1}, {"x free", -1e20, 1e20}, {"x FREE", -1e20, 1e20},
      {"x <= -2", 0, -2},      {"x <= 4\n x <= 2", 0, 2}, {"x >= -INFINITY", -1e20, 1e20},
      {"x <= +inf", 0, 1e20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(read(std::string("min\n x\nbounds\n ") + c.line + "\nend\n"), 0) << errors;
    EXPECT_EQ(out.lower_bounds[0], c.lb);
    EXPECT_EQ(out.upper_bounds[0], c.ub);
  }
  // Both signs here set the lower bound: first 3, then 5 in its place. The upper bound is left
  // alone, and the reader warns instead of failing.
  ASSERT_EQ(read("min\n x\nbounds\n 3 <= x >= 5\nend\n"), 0);
  EXPECT_EQ(out.lower_bounds[0], 5.0);
  EXPECT_NE(warnings.find("Warning, line 4: Possible sense conflict."), std::string::npos);
  // A name known only in the bounds section is skipped with a warning.
  ASSERT_EQ(read("min\n x\nbounds\n y <= 1\n free\nend\n"), 0);
  EXPECT_NE(warnings.find("Warning, line 4: Name 'y' does not exist."), std::string::npos);
  EXPECT_NE(warnings.find("Warning, line 5: Name '' does not exist."), std::string::npos);
}

TEST_F(LpReadTest, NameWarningsBeyondTwentyAreCounted) {
  std::string text = "min\n x\nbounds\n";
  // 25 unknown names, u0 to u24. The first 20 are reported one by one, up to u19, and the
  // remaining 5 appear as a count.
  for (int k = 0; k < 25; ++k) text += " u" + std::to_string(k) + " <= 1\n";
  ASSERT_EQ(read(text + "end\n"), 0);
  EXPECT_NE(warnings.find("'u19' does not exist"), std::string::npos);
  EXPECT_EQ(warnings.find("'u20' does not exist"), std::string::npos);
  EXPECT_NE(warnings.find("5 name warnings not printed.\n"), std::string::npos);
}

TEST_F(LpReadTest, TypeSections) {
  struct Case {
    const char *text;  // bounds and type sections for x
    char type;
    double lb, ub;
    // False by default, so each case that does not set it also checks that the warning is absent.
    bool odd = false;  // the warning about binaries with other bounds
  } cases[] = {
      {"integers\n x", 'B', 0, 1},
      {"bounds\n x <= 10\nintegers\n x", 'I', 0, 10},
      {"bounds\n 0 <= x <= 1\ngeneral\n y\nint\n x", 'B', 0, 1},
      {"generals\n x", 'I', 0, 1e20},
      {"generals\n x\nsemi-continuous\n x", 'N', 0, 1e20},
      {"semis\n x\ngenerals\n x", 'N', 0, 1e20},
      {"binaries\n x", 'B', 0, 1},
      {"bounds\n x <= 5\nbinary\n x", 'B', 0, 5, true},
      {"bounds\n x = 1\nbinary\n x", 'B', 1, 1},
      {"bounds\n x = 2\nbinary\n x", 'B', 2, 2, true},
      {"semi\n x", 'S', 0, 1e20},
  };
  // "integers" turns an x with default bounds into a binary with upper bound 1, while "generals"
  // keeps it 'I' with 1e20. An integer type combined with semi-continuous gives 'N' in either
  // order. A binary keeps bounds given earlier: 5 stays 5 with a warning, and x = 1 gives no
  // warning.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(read(std::string("min\n x + y\n") + c.text + "\nend\n"), 0) << errors;
    EXPECT_EQ(out.col_types[col("x")], c.type);
    EXPECT_EQ(out.lower_bounds[col("x")], c.lb);
    EXPECT_EQ(out.upper_bounds[col("x")], c.ub);
    EXPECT_EQ(warnings.find("Binary variables declared with bounds other than 0 and 1") !=
                  std::string::npos,
              c.odd);
  }
  // Unknown names are skipped, a type keyword followed by SOS starts the sets.
  ASSERT_EQ(read("min\n x + z\ngenerals\n x y z 3q\nsos\nend\n"), 0);
  EXPECT_EQ(out.col_types[col("z")], 'I');
  EXPECT_NE(warnings.find("Name 'y' does not exist"), std::string::npos);
  EXPECT_NE(warnings.find("'3q' not valid identifier"), std::string::npos);
}

// ---- sets and piecewise-linear constraints ----

TEST_F(LpReadTest, SpecialOrderedSets) {
  // Three sets that cover a member list running over two lines, a set without name or weights, and
  // spaced or signed weights. The unknown member is dropped, so the sizes are 3, 3 and 2, which
  // makes 8 members and a second start of 3.
  ASSERT_EQ(read("min\n x + y + z + a + b + c\nsos\n s1: S1:: x:1 y:2\n z:3\n S2:: a b c\n"
                 " s3 : s2 :: x : - 3 y:1e-3 nope:4\nend\n"),
            0)
      << errors;
  ASSERT_EQ(out.sos_count, 3);
  EXPECT_EQ(out.sos_types[0], '1');
  EXPECT_EQ(out.sos_types[1], '2');
  EXPECT_EQ(out.sos_starts[1], 3);
  EXPECT_EQ(out.sos_weights[2], 3.0);
  // An unweighted set is weighted 1, 2, 3.
  EXPECT_EQ(out.sos_weights[3], 1.0);
  EXPECT_EQ(out.sos_weights[5], 3.0);
  // Index 6 is the first member of the third set, whose weight "- 3" is read as one number despite
  // the blank.
  EXPECT_EQ(out.sos_members[6], col("x"));
  EXPECT_EQ(out.sos_weights[6], -3.0);
  EXPECT_EQ(out.sos_weights[7], 1e-3);
  EXPECT_EQ(out.sos_nz, 8);
  EXPECT_STREQ(nameset_getname(out.sos_names, 0), "s1");
  // The default name is checked by its first letter and by what it must differ from, not by its
  // exact text.
  EXPECT_EQ(nameset_getname(out.sos_names, 1)[0], 's');  // a default name, not clashing
  EXPECT_STRNE(nameset_getname(out.sos_names, 1), "s1");
  EXPECT_STRNE(nameset_getname(out.sos_names, 1), "s3");
  EXPECT_STREQ(nameset_getname(out.sos_names, 2), "s3");
  EXPECT_NE(warnings.find("Name 'nope' does not exist"), std::string::npos);
  // A colon that ends the line leaves the weight 0.
  ASSERT_EQ(read("min\n x + y\nsos\n S1:: x:2 y:\nend\n"), 0) << errors;
  ASSERT_EQ(out.sos_nz, 2);
  EXPECT_EQ(out.sos_weights[0], 2.0);
  EXPECT_EQ(out.sos_weights[1], 0.0);
}

TEST_F(LpReadTest, PiecewiseLinearConstraints) {
  // A statement is an optional name, y = x, the slope before the first point, the points, and the
  // slope after the last. It may run over lines, so the first one ends at the lone 1, and the next
  // line begins a second, unnamed one.
  ASSERT_EQ(read("min\n x + y\npwl\n p1: y = x 0\n (0, 0) (1, 2)\n 1\n y=x -1 (5,5) 2\nend\n"), 0)
      << errors;
  ASSERT_EQ(out.pwl_count, 2);
  const PwlRecord &p = out.pwl_records[0];
  EXPECT_STREQ(p.name, "p1");
  EXPECT_STREQ(p.x_col_name, "x");
  EXPECT_STREQ(p.y_col_name, "y");
  EXPECT_EQ(p.point_count, 2);
  EXPECT_EQ(p.y_points[1], 2.0);
  EXPECT_EQ(p.slope_after, 1.0);
  // The unnamed constraint gets a default name starting with p that must avoid p1, which the file
  // uses already.
  EXPECT_STRNE(out.pwl_records[1].name, "p1");
  EXPECT_EQ(out.pwl_records[1].name[0], 'p');
  EXPECT_EQ(out.pwl_records[1].slope_before, -1.0);
  // A section without entries is accepted and delivers a count of 0.
  ASSERT_EQ(read("min\n x\npwl\nend\n"), 0);
  EXPECT_EQ(out.pwl_count, 0);
}

// ---- objectives ----

TEST_F(LpReadTest, ObjectiveSenseAndEmptyFiles) {
  // A model without columns and rows is valid. Its capacities are still at least 1, so the
  // delivered arrays have a slot even when the counts are 0.
  ASSERT_EQ(read("Minimize\nEnd\n"), 0);
  EXPECT_EQ(out.col_count, 0);
  EXPECT_EQ(out.row_count, 0);
  EXPECT_EQ(out.obj_sense, 1);
  EXPECT_GE(out.col_capacity, 1);
  EXPECT_GE(out.row_capacity, 1);
  // y occurs in a row but not in the objective and gets the objective coefficient 0. The missing
  // End is a warning, and the read succeeds.
  ASSERT_EQ(read("\\ header\nMaximize\n x\nst\n y >= 1\n"), 0);
  EXPECT_EQ(out.obj_sense, -1);
  EXPECT_EQ(out.obj_coefs[col("y")], 0.0);
  EXPECT_STREQ(out.row_names[0], "c1");
  EXPECT_NE(warnings.find("Warning: 'End' missing."), std::string::npos);
  ASSERT_EQ(read("min\n x +\nst\n x >= 1\nend\n"), 0);
  EXPECT_EQ(out.obj_coefs[0], 1.0);
  EXPECT_NE(warnings.find("Warning, line 3: Objective ended unexpectedly."), std::string::npos);
}

TEST_F(LpReadTest, AnUnlabelledSingleObjectiveTakesTheDefaultName) {
  // Unlabelled, an empty objective, and a list without objectives: one
  // objective named obj1; a label is kept as it is.
  const struct {
    const char *text, *name;
  } cases[] = {{"min\n x + y\nst\n c1: x + y >= 1\nend\n", "obj1"},
               {"max\nend\n", "obj1"},
               {"min multi-objectives\nst\n x >= 1\nend\n", "obj1"},
               {"min\n cost: x\nst\n x >= 1\nend\n", "cost"}};
  for (const auto &c : cases) {
    ASSERT_EQ(read(c.text), 0) << c.text << errors;
    ASSERT_NE(out.objectives, nullptr) << c.text;
    EXPECT_EQ(out.objectives->count, 1) << c.text;
    EXPECT_STREQ(zlvmultiobj_name(out.objectives, 0), c.name) << c.text;
  }
}

TEST_F(LpReadTest, ListsOfObjectivesBecomeTheObjectiveSet) {
  // Attributes are read whatever their case.
  ASSERT_EQ(read("maximize multi-objectives\n o1: Priority=2 weight=1.5 abstol=0 RELTOL=0.1\n"
                 " x + y + 2\n o2: priority=2147483647\n y + x - x + 3 y\nend\n"),
            0)
      << errors;
  // The list fills the objective set, while the first objective also serves as the ordinary one:
  // its offset 2 appears in the first record and in the output itself.
  ASSERT_NE(out.objectives, nullptr);
  const ObjectiveSet *set = out.objectives;
  ASSERT_EQ(set->count, 2);
  EXPECT_EQ(set->records[0].priority, 2);
  EXPECT_EQ(set->records[0].weight, 1.5);
  EXPECT_EQ(set->records[0].reltol, 0.1);
  EXPECT_EQ(set->records[0].offset, 2.0);
  EXPECT_EQ(out.obj_offset, 2.0);
  // The largest 32-bit integer is accepted; one more, 2147483648, is an error with status -1810
  // among the error cases below.
  EXPECT_EQ(set->records[1].priority, 2147483647);
  EXPECT_STREQ(zlvmultiobj_name(set, 1), "o2");
  // Repeated columns are summed and zero sums dropped after the first objective.
  ASSERT_EQ(set->records[1].nzcnt, 1);
  // y + x - x + 3 y leaves 4 y. The x terms cancel, and x is not stored as a zero.
  EXPECT_EQ(set->records[1].ind[0], col("y"));
  EXPECT_EQ(set->records[1].val[0], 4.0);
  // A list with no objective is a plain empty objective.
  EXPECT_EQ(read("min multi-objectives\nst\n x >= 1\nend\n"), 0);
  EXPECT_EQ(out.obj_offset, 0.0);
  EXPECT_EQ(out.obj_coefs[col("x")], 0.0);
  EXPECT_EQ(out.obj_sense, 1);
}

// ---- errors ----

struct ErrorCase {
  const char *text;
  int status;
  // An empty message is found in any text, so for those cases the status is the check that counts.
  const char *message;  // expected in the error channel
};

// Each text must fail with its own status and message. All three output checks hold after each
// failure, so a caller does not receive a partly read model.
TEST_F(LpReadTest, ErrorsCarryTheirLine) {
  const ErrorCase cases[] = {
      {"", 1436, ""},
      {"just text\nmore\n", 1436, ""},
      {"st\n x >= 1\n", 1436, ""},
      {"min\n obj: x\n c1: x >= 1\n", -1607, "Line 3: Expected '+' or '-', found 'c'"},
      {"min\n x ]\n", -1607, "Line 2: Expected '+' or '-', found ']'"},
      {"min\n x >= 2\n", -1603, "Line 2: RHS sense in objective"},
      {"min\n x\nst\n c1: x + 2 >= 3\n", -1616, "Line 4: Expected identifier, found '>'"},
      {"min\n x\nst\n c1: e1 + x >= 3\n", -1617, "Line 4: 'e1' not valid identifier"},
      {"min\n x\nst\n c1: x ] >= 3\n", -1608, "Line 4: Expected '+','-' or sense, found ']'"},
      {"min\n x\nst\n c1: x + 3\n >= 2\n", -1609, "Line 5: Expected identifier first"},
      {"min\n x\nst\n c1: x >= -\n - 2\n", -1602, "Lines 4,5: Adjacent signs"},
      {"min\n x\nst\n c1: x +\n >= 2\n", -1604, "Lines 4,5: Adjacent sign and sense"},
      {"min\n x\nst\n c1: x +\n * y >= 2\n", -1606, "Lines 4,5: Adjacent sign and quadratic"},
      {"min\n x\nst\n c1: x >=\n y\n", -1610, "Line 5: Expected RHS coefficient"},
      {"min\n x\nst\n c1: x >= +\n y\n", -1611, "Line 5: Expected number first"},
      {"min\n x\nst\n c1: x >= y\n", -1615, "Line 4: Expected number, found 'y'"},
      {"min\n x\nst\n c1: x >= 1.2.3\n", -1434, "Line 4: Couldn't convert '1.2.3' to a number"},
      {"min\n x\nst\n c1: x >= 1e999\n", -1435, "Line 4: Exponent '1e999' out of range"},
      {"min\n x + 3e\n", -1618, "Line 2: Exponent '+3e' not ended with number"},
      {"min\n x\nst\n c1: 2 b = 1 -> x <= 4\n", -1439, "Line 4: Illegal indicator constraint"},
      {"min\n x\nst\n c1: x >= 2 -> y <= 1\n", -1439, "Line 4: Illegal indicator constraint"},
      {"min\n x\nuser cuts\n x + y <= 1\n -> z >= 0\n", -1439, "Line 5: Illegal indicator"},
      {"min\n x\nst\n c1: b + [ x ^ 2 ] = 1 -> y <= 4\n", -1439, "Line 4: Illegal indicator"},
      {"min\n x\nuser cuts\n [ x * y ] <= 1\n", -1605, "Line 4: Illegal quadratic term"},
      {"min\n x\nst\n c1: [ x ^ 3 ] <= 1\n", -1613, "Line 4: Quadratic exponent must be 2"},
      {"min\n x\nst\n c1: [ x ^ y ] <= 1\n", -1612, "Line 4: Expected quadratic exponent"},
      {"min\n x\nst\n c1: [ x y ] <= 1\n", -1614, "Line 4: Expected ^ or *"},
      {"min\n [ x ^ 2 ] / 3\n", -1619, "Line 2: Missing or incorrect divisor for Q terms"},
      {"min\n [ x ^ 2 ] / +\n", -1619, "Line 2: Missing or incorrect divisor for Q terms"},
      {"min\n [ x ^ 2 ] / x\n", -1615, "Line 2: Expected number, found 'x'"},
      {"min\n [ x ^ 2 + y ] / 2\n", -1614, "Line 2: Expected ^ or *"},
      {"min\n x ^ 2\n", -1607, "Line 2: Expected '+' or '-', found '^'"},
      {"max multi-objectives\n x + y\n", -1489, "Line 2: No objective name"},
      {"max multi-objectives\n o1: colour=2\n", -1488,
       "Line 2: Illegal attribute description for multi-objective: colour=2"},
      {"max multi-objectives\n o1: abstol=-1\n", -1488, "invalid AbsTol value"},
      {"max multi-objectives\n o1: reltol=2\n", -1488, "invalid RelTol value"},
      {"max multi-objectives\n o1: priority=2147483648\n", -1810, "32-bit overflow"},
      {"min\n x ]", -1607, "Line 2: Expected '+' or '-', found ']'"},  // last line without a line feed
      {"max multi-objectives\n o1: priority=\n", -1615, "Line 2: Expected number, found ''."},
      {"max multi-objectives\n o1:\n [ x ^ 2 ]\n", -1022, "Unknown problem type"},
      {"min\n x\nbounds\n bounds\n", -1621, "Line 4: No bound sense"},
      {"min\n x\nbounds\n -5\n", -1622, "Line 4: Invalid bound sense"},
      {"min\n x\nbounds\n x <=\n", -1623, "Line 4: Missing bound number"},
      {"min\n x\nbounds\n -x <= 5\n", -1434, "Line 4: Couldn't convert '-x' to a number"},
      {"min\n x\nbounds\n : x <= 5\n", -1623, "Line 4: Missing bound number"},
      {"min\n x\nsos\n S1:: 3:1\n", -1616, "Line 4: Expected identifier, found '3'"},
      {"min\n x\nsos\n S1:: x : <\n", -1434, "Line 4: Couldn't convert '<' to a number"},
      {"min\n x + y\nsos\n S1:: x:3y\n", -1434, "Line 4: Couldn't convert '3y' to a number"},
      {"min\n x + y\npwl\n p1: z = x 0 (0,0) 1\n", -1210, "Error 1210: Line 4: 'z' not found"},
      {"min\n x + y\npwl\n p1: y = x 0 1\n", 1213, ""},
      {"min\n x + y\npwl\n p1: y = x 0 (0 0) 1\n", 1213, ""},
      {"min\n x + y\npwl\n p1: y = x 0 (0,0)\nend\n", 1213, ""},
      {"min\n x + y\npwl\n p1: y = x 0 (0,0) 1 w\n", -1537, "Illegal character"},
      {"min\n x + y\npwl\n p1: y = x (0,0) 1\n", -1434, "Line 4: Couldn't convert '(0,0) 1'"},
  };
  for (const ErrorCase &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read(c.text), c.status) << errors;
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    EXPECT_EQ(out.col_count, 0);
    EXPECT_EQ(out.row_count, 0);
    EXPECT_EQ(out.obj_coefs, nullptr);
  }
}

TEST_F(LpReadTest, EveryFailedAllocationIsReportedAndFreed) {
  // Uses rows, an indicator, cuts, lazy constraints, bounds, types, a set and a piecewise-linear
  // constraint, so that the allocations of all these sections are taken in.
  const std::string text =
      "min\n obj: x + 2 y + [ x ^ 2 + x * y ] / 2\nst\n c1: x + y >= 1\n i: b = 1 -> x <= 2\n"
      "user cuts\n x + y <= 3\nlazy constraints\n x <= 5\n"
      "bounds\n x <= 4\nbinaries\n b\nsos\n S1:: x:1 y:2\npwl\n y = x 0 (0,0) 1\nend\n";
  // Limits of 2 make the row, column and nonzero arrays grow even for this small model, so
  // failures while growing are covered as well as failures at the start.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ROWREADLIM, 2), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COLREADLIM, 2), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NZREADLIM, 2), 0);
  // The second text holds a line longer than the first line buffer and a
  // number longer than the converter's local buffer.
  const std::string longer =
      "min\n x" + std::string(50000, 'x') + " + " + std::string(300, '1') + " y\nend\n";
  for (const std::string &t : {text, longer}) {
    // Shortened, because the second text is more than 50000 characters long.
    SCOPED_TRACE(t.substr(0, 20));
    const int64_t runs = reader_sweep(lpread_read, "x.lp", t);
    EXPECT_GT(runs, 5);
  }
}

// ---- through the model read ----

TEST_F(LpReadTest, MalformedFilesLeaveTheProblemUntouched) {
  const std::string good = "min\n obj: x + y\nst\n c1: x + y >= 1\nend\n";
  ASSERT_EQ(ZLVEreadcopyprob(handle, lp, "good.lp", reinterpret_cast<const ZLVBYTE *>(good.data()),
                             static_cast<ZLVLONG>(good.size()), nullptr),
            0);
  const Model before = take_snapshot(handle, lp);
  std::string binary = "min\n obj: x + y\nst\n";
  // 37 is odd, so k * 37 modulo 256 takes each byte value once, in scattered order: 0, 37, 74 and
  // so on. The garbage therefore holds zero bytes, line ends and control characters.
  for (int k = 0; k < 256; ++k) binary += static_cast<char>((k * 37) & 0xFF);
  const std::string cases[] = {
      "min\n obj: x + y\nst\n c1: x + y >= 1\nbounds\n x <=",
      "min\n obj: x + y\nst\n c1: x + y >= 1\nbounds\n x <= 1.2.3\n",
      "min\n obj: x + y\nst\n c1: x + y >= 1\nbounds\n x <== 4\n",
      "min\n obj: x + y\nst\n c1: x + [ x * y <= 1\n",
      "min\n obj: x + y\nst\n c1: x + x * y ] <= 1\n",
      "min\n obj: x + y\nsubject to\n c1: x + y >= 1\nsos\n S3:: x y\n",
      binary,
      "min\n obj: x + y\nst\n c1: " + std::string(100000, 'v') + " * y >= 1\n",
  };
  int k = 0;
  for (const std::string &text : cases) {
    SCOPED_TRACE(k++);
    errors.clear();
    const int s = ZLVEreadcopyprob(handle, lp, "bad.lp", reinterpret_cast<const ZLVBYTE *>(text.data()),
                                   static_cast<ZLVLONG>(text.size()), nullptr);
    // Any nonzero status will do here; the exact codes belong to the test of error lines.
    EXPECT_NE(s, 0);
    EXPECT_NE(errors, "");
    EXPECT_EQ(take_snapshot(handle, lp), before);
  }
}

// Thousands of variables: each is found again in the constraints and the
// bounds while the variable names' store and lookup table grow.
TEST_F(LpReadTest, ManyVariablesAreFoundWhileTheNameStoreGrows) {
  const int n = 4000;
  std::string text = "min\n obj:";
  for (int j = 0; j < n; ++j) text += " + x" + std::to_string(j);
  text += "\nst\n";
  // Each row pairs an even variable with the odd one after it, named odd first: c0 is x1 - x0 >=
  // 1. Every variable lies in exactly one row, which gives n / 2 rows and n entries.
  for (int j = 0; j + 1 < n; j += 2)
    text += " c" + std::to_string(j) + ": x" + std::to_string(j + 1) + " - x" + std::to_string(j) + " >= 1\n";
  text += "bounds\n";
  // A bound for each 89th variable spreads the lookups over the whole range of names, and the
  // value j + 5 differs each time, so a bound put on the wrong column shows.
  for (int j = 0; j < n; j += 89) text += " x" + std::to_string(j) + " <= " + std::to_string(j + 5) + "\n";
  text += "end\n";
  ASSERT_EQ(ZLVEreadcopyprob(handle, lp, "many.lp", reinterpret_cast<const ZLVBYTE *>(text.data()),
                             static_cast<ZLVLONG>(text.size()), nullptr),
            0)
      << errors;
  const Model m = take_snapshot(handle, lp);
  ASSERT_EQ(m.cols, n);
  ASSERT_EQ(m.rows, n / 2);
  ASSERT_EQ(m.nz, static_cast<long long>(n));
  for (int j = 0; j < n; ++j) {
    ASSERT_EQ(m.col_names[j], "x" + std::to_string(j));
    ASSERT_EQ(m.obj[j], 1.0) << j;
    ASSERT_EQ(m.ub[j], j % 89 == 0 ? double(j + 5) : 1e20) << j;
    // With one entry per column, the first entry is the whole column. Column 7, for example, lies
    // in row 3 with value 1, as its partner x6 carries the -1.
    ASSERT_EQ(m.ind[m.beg[j]], j / 2) << j;
    ASSERT_EQ(m.val[m.beg[j]], j % 2 == 0 ? -1.0 : 1.0) << j;
  }
}

// Checks the sets after the model has been loaded, through the query call and not the reader
// output. The second set has no weights, so its members y and z are numbered 1 and 2 on their own
// and do not continue from the first set.
TEST_F(LpReadTest, SetsLoadIntoTheProblem) {
  const std::string text =
      "min\n x + y + z\nsos\n s1: S1:: x:1 y:2\n S2:: y z\nend\n";
  ASSERT_EQ(ZLVEreadcopyprob(handle, lp, "sets.lp", reinterpret_cast<const ZLVBYTE *>(text.data()),
                             static_cast<ZLVLONG>(text.size()), nullptr),
            0)
      << errors;
  ASSERT_EQ(ZLVgetnumsos(handle, lp), 2);
  ZLVNNZ nz = 0, surplus = 0;
  char types[2];
  ZLVNNZ beg[2];
  int ind[4];
  double wt[4];
  // The arrays have room for exactly the 4 members of both sets, the space passed to the call. The
  // second set starts at 2, so ind[2] is y, column 1.
  ASSERT_EQ(ZLVgetsos(handle, lp, &nz, types, beg, ind, wt, 4, &surplus, 0, 1), 0);
  EXPECT_EQ(nz, 4);
  EXPECT_EQ(types[0], '1');
  EXPECT_EQ(types[1], '2');
  EXPECT_EQ(beg[1], 2);
  EXPECT_EQ(ind[2], 1);
  EXPECT_EQ(wt[1], 2.0);
  EXPECT_EQ(wt[3], 2.0);  // default weights 1, 2
}

// Rows with brackets become quadratic constraints with the terms as written.
TEST_F(LpReadTest, BracketsMakeQuadraticConstraints) {
  const struct {
    const char *text;
    int qconstrs, rows;
    // The minus in front of the bracket in the second case belongs to each term inside it, so y ^
    // 2 is stored with -1.
    double value0;  // the first stored term's value
  } cases[] = {
      {"min\n x\nst\n c1: [ x ^ 2 + 2 x * y ] <= 4\nend\n", 1, 0, 1},
      {"min\n x\nst\n c1: x - [ y ^2 ] >= 1\nend\n", 1, 0, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = c.text;
    ASSERT_EQ(ZLVEreadcopyprob(handle, lp, "x.lp", reinterpret_cast<const ZLVBYTE *>(text.data()),
                               static_cast<ZLVLONG>(text.size()), nullptr),
              0);
    EXPECT_EQ(ZLVgetnumqconstrs(handle, lp), c.qconstrs);
    // A row with a bracket is counted as a quadratic constraint and not also as a linear row, so
    // the expected row count is 0.
    EXPECT_EQ(ZLVgetnumrows(handle, lp), c.rows);
    int lin = 0, ls = 0, li[4], qr[4], qc[4];
    ZLVNNZ quad = 0, qs = 0;
    double lv[4], qv[4];
    // Room for 4 linear and 4 quadratic terms is enough for both cases.
    ASSERT_EQ(ZLVgetqconstr(handle, lp, &lin, &quad, nullptr, nullptr, li, lv, 4, &ls, qr, qc, qv,
                            4, &qs, 0),
              0);
    EXPECT_EQ(qv[0], c.value0);
  }
}

// Unnamed quadratic constraints get default names that do not clash with the
// names the file gives; a name given twice is kept and reported.
TEST_F(LpReadTest, QuadraticConstraintNames) {
  // The unnamed constraints stand before and after the two called q1, so a default name has to
  // avoid a name that appears later in the file as well as an earlier one.
  const std::string text =
      "min\n x + y\nst\n [ x ^ 2 ] <= 1\n q1: [ y ^ 2 ] <= 1\n q1: [ x * y ] <= 2\n"
      " [ y ^ 2 ] <= 3\nend\n";
  ASSERT_EQ(ZLVEreadcopyprob(handle, lp, "q.lp", reinterpret_cast<const ZLVBYTE *>(text.data()),
                             static_cast<ZLVLONG>(text.size()), nullptr),
            0)
      << errors;
  ASSERT_EQ(ZLVgetnumqconstrs(handle, lp), 4);
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i) {
    char buf[32] = {0};
    ZLVSIZE surplus = 0;
    ASSERT_EQ(ZLVgetqconstrname(handle, lp, buf, sizeof buf, &surplus, i), 0);
    names.emplace_back(buf);
  }
  EXPECT_EQ(names[1], "q1");
  EXPECT_EQ(names[2], "q1");
  // The defaults are checked by their letter and by being different from q1 and from each other;
  // their exact numbers are left open.
  EXPECT_EQ(names[0][0], 'q');
  EXPECT_NE(names[0], "q1");
  EXPECT_NE(names[3], "q1");
  EXPECT_NE(names[0], names[3]);
  EXPECT_NE(warnings.find("Quadratic constraint 'q1' repeats."), std::string::npos) << warnings;
}

// Set and piecewise-linear names are checked as their sections end, before
// the missing End; row names when the model is assembled, and quadratic
// constraint names after the indicator columns.
TEST_F(LpReadTest, NameWarningsComeInSectionOrder) {
  ASSERT_EQ(read("min\n x + y\nst\n r: x + y >= 1\n r: x - y <= 1\n s: [ x ^ 2 ] <= 1\n"
                 " s: [ y ^ 2 ] <= 1\n d: z = 1 -> x <= 0\nbounds\n z <= 2\nsos\n"
                 " s1: S1:: x:1 y:2\n s1: S1:: x:1 y:2\npwl\n p: y = x 0 (0, 0) (1, 1) 1\n p: y = x 0 (0, 0) (1, 1) 1\n"),
            0)
      << errors;
  // Fragments of the expected warnings in the order they must appear. The text gives each of them
  // a cause: repeated names of four kinds, a bound of 2 on the indicator column z, and no End.
  const char *order[] = {"SOS 's1' repeats.", "PWL 'p' repeats.", "Warning: 'End' missing.",
                         "Row 'r' repeats.", "indicator variable 'z'", "Quadratic constraint 's' repeats."};
  size_t at = 0;
  for (const char *w : order) {
    // Each search starts where the previous warning was found, so one printed too early is not
    // found and fails the check. After a miss the position stays where it was, and the remaining
    // warnings are still checked against the last one found.
    const size_t k = warnings.find(w, at);
    EXPECT_NE(k, std::string::npos) << w << "\n" << warnings;
    if (k != std::string::npos) {
      at = k;
    }
  }
}

}  // namespace
