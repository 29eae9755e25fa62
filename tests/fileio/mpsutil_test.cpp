// Text fields, numbers, name index, padding and indicator columns.
#include <gtest/gtest.h>

#include <cfloat>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fileiofixture.h"
#include "zelvo/fileio/mpsutil.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvio.h"

namespace {

// Exercises the MPS text helpers one at a time on small inputs. The fixture fills a 256-entry
// character class table before each test, and the readers take it as an argument; memory_stream
// turns a string into the stream that the line reader consumes. Results come back as a status or
// pointer plus output arguments, while printed messages are looked up in the errors and warnings
// strings inherited from the base fixture. Two pieces of state carry over between calls: the cut
// counter passed to the field readers and the name lookup cursor kept in the environment.
class MpsUtilTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    mpsutil_init_class_table(table);
  }
  ZLVFILE *memory_stream(const std::string &text) {
    // The stream is opened over held.data(), so the text is copied into a member that outlives
    // this call. A second call in the same test reassigns held, so close the earlier stream first.
    held = text;
    ZLVFILE *s = nullptr;
    EXPECT_EQ(zlvio_open_stream(env->allocator, env, nullptr, held.data(), nullptr, nullptr,
                                nullptr, "r", nullptr, held.size(), nullptr, "UTF-8",
                                ZLVIO_COMPRESS_DETECT, &s),
              0);
    return s;
  }
  unsigned char table[256];
  std::string held;
};

TEST_F(MpsUtilTest, NumbersGoodAndBad) {
  struct Case {
    const char *text;
    int status;
    double value;
  } cases[] = {
      {"", 0, 0.0},         {"+", 0, 1.0},          {"-", 0, -1.0},
      {"1.5D3", 0, 1500.0}, {"1.5e3", 0, 1500.0},   {".5", 0, 0.5},
      {"-2.", 0, -2.0},     {"1e-308", 0, 0.0},     {"1e308", 0, 1e308},
      {"0.1", 0, 0.1},      {"1E+2", 0, 100.0},     {"3e", 0, 3.0},
      {"1e20", 0, 1e20},
      // On an error the value read so far is stored: the number before the
      // stray text, or the mantissa alone when the exponent is out of range.
      {"12x", -1434, 12.0}, {"inf", -1434, 0.0},    {"1e5x", -1434, 1e5},
      {"1e309", -1435, 1.0}, {"-2.5e400", -1435, -2.5}, {"E400", -1435, 0.0},
      {"1e309x", -1435, 1.0},  // the exponent is checked before the rest of the text
      {"1.2.3", -1434, 1.2}, {"--1", -1434, -0.0},  {"E5x", -1434, 0.0},
      {"1e-400x", -1434, 0.0},
      // A mantissa without digits is 0, with the text's sign.
      {"E5", 0, 0.0},       {"D", 0, 0.0},          {".", 0, 0.0},
      {"-.", 0, -0.0},      {"-E", 0, -0.0},        {".e-3", 0, 0.0},
      // Beyond the double range with an exponent of at most 308: infinite.
      {"1.79769313486232e+308", 0, HUGE_VAL}, {"8623157e308", 0, HUGE_VAL},
      {"-1.8e308", 0, -HUGE_VAL}, {"1.7976931348623157e308", 0, DBL_MAX},
      {"0.00000000000000005e-307", 0, 5e-324}, {"-1e-330", 0, 0.0},
      {"-0.00000000000000000000000001e-307", 0, -0.0},
  };
  for (const Case &c : cases) {
    // No case expects 42, so a call that leaves the output untouched fails, in the error cases as
    // well.
    double v = 42.0;
    EXPECT_EQ(mpsutil_read_number(env, c.text, table, 7, &v), c.status) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    // -0.0 == 0.0 holds, so the comparison above cannot see a lost sign. The sign of a zero is
    // part of the contract: "--1" stores -0.0, while "-1e-330" stores +0.0.
    EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text;
  }
  EXPECT_NE(errors.find("Line 7: Couldn't convert 'E5x' to a number"), std::string::npos);
  EXPECT_NE(errors.find("Line 7: Exponent '-2.5e400' out of range"), std::string::npos);
  // Overflow to infinity returns status 0 and must print nothing. The searched text is also the
  // tail of 1.7976931348623157e308, so one check covers both cases.
  EXPECT_EQ(errors.find("8623157e308"), std::string::npos);
}

TEST_F(MpsUtilTest, SeventeenDigitTextsRoundTrip) {
  // Every double written with 17 significant digits reads back exactly.
  uint64_t x = 88172645463325252ull;
  // A xorshift generator with a fixed nonzero seed: the same bit patterns come up on every run,
  // and the state never becomes zero.
  for (int k = 0; k < 2000; ++k) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    double d;
    std::memcpy(&d, &x, sizeof d);
    // Random bits also form NaNs, infinities and subnormals. Those are skipped, and the range
    // 1e-300 to 1e300 keeps the written exponents clear of the limit of 308, so somewhat fewer
    // than 2000 values may be checked.
    if (!std::isfinite(d) || std::fabs(d) < 1e-300 || std::fabs(d) > 1e300) continue;
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", d);
    double back = 0;
    ASSERT_EQ(mpsutil_read_number(env, text, table, 1, &back), 0) << text;
    ASSERT_EQ(back, d) << text;
  }
  double v = 0;
  const std::string many(400, '1');  // long mantissa: allocated conversion text
  // 0.111... with 400 digits times 1e5 is 11111.111..., so digits beyond double precision must
  // neither fail nor shift the exponent. The comparison below allows a few units in the last
  // place.
  EXPECT_EQ(mpsutil_read_number(env, ("0." + many + "e5").c_str(), table, 1, &v), 0);
  EXPECT_DOUBLE_EQ(v, 11111.111111111111);
}

TEST_F(MpsUtilTest, Integers) {
  struct Case {
    const char *text;
    // With 0 a leading zero or a decimal point is refused, as in "007" and "2.5". With 1 the text
    // is read as a real and cut toward zero, so 2.5 gives 2 and -2.5 gives -2; 3000000000 is above
    // 2147483647 and fails either way.
    int allow_real;
    int status;
    // Compared only when the status is 0; in the failing rows it is a filler.
    int32_t value;
  } cases[] = {
      {"", 0, 0, 0},           {"+", 0, 0, 1},           {"-", 0, 0, -1},
      {"42", 0, 0, 42},        {"-17", 0, 0, -17},       {"007", 0, -1434, 0},
      {"007", 1, 0, 7},        {"2.5", 0, -1434, 0},     {"2.5", 1, 0, 2},
      {"-2.5", 1, 0, -2},      {"3000000000", 0, -1434, 0},
      {"3000000000", 1, -1434, 0},
      {"2147483647", 0, 0, 2147483647},
      {"-2147483648", 0, 0, -2147483647 - 1},
      {"1e19", 1, -1434, 0},   {"1e400", 1, -1435, 0},   {"x", 1, -1434, 0},
  };
  for (const Case &c : cases) {
    int32_t v = 99;
    EXPECT_EQ(mpsutil_read_int(env, c.text, table, 3, c.allow_real, &v), c.status)
        << c.text << " " << c.allow_real;
    if (c.status == 0) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST_F(MpsUtilTest, LineReaderSkipsCommentsAndBlankLines) {
  ZLVFILE *s = memory_stream("* comment\n \t \n *star\nROWS\n\x01 control\nlast");
  std::vector<char> buf(MPSUTIL_LINE_BUFFER);
  int64_t line = 0;
  // Starts nonzero so that the 0 expected at the end of the input must have been written by the
  // reader.
  int status = 5;
  ASSERT_EQ(mpsutil_read_line(env, s, buf.data(), table, &line, &status), 1);
  EXPECT_STREQ(buf.data(), " *star\n");
  EXPECT_EQ(line, 3);
  ASSERT_EQ(mpsutil_read_line(env, s, buf.data(), table, &line, &status), 1);
  EXPECT_STREQ(buf.data(), "ROWS\n");
  ASSERT_EQ(mpsutil_read_line(env, s, buf.data(), table, &line, &status), 1);
  EXPECT_STREQ(buf.data(), "last");
  EXPECT_EQ(line, 6);
  EXPECT_EQ(mpsutil_read_line(env, s, buf.data(), table, &line, &status), 0);
  EXPECT_EQ(status, 0);
  zlvio_close_stream(env->allocator, 0, &s);
}

TEST_F(MpsUtilTest, LineLengthLimit) {
  // The limit includes the newline: 40038 characters plus newline make the 40039 that are
  // accepted, and one character more is refused.
  const std::string fits(40038, 'a');
  const std::string too_long(40039, 'b');
  ZLVFILE *s = memory_stream(fits + "\n" + too_long + "\nnext\n");
  std::vector<char> buf(MPSUTIL_LINE_BUFFER);
  int64_t line = 0;
  int status = 0;
  ASSERT_EQ(mpsutil_read_line(env, s, buf.data(), table, &line, &status), 1);
  EXPECT_EQ(std::strlen(buf.data()), 40039u);
  // The return value 0 is the same as at the end of the input; only the status tells the two
  // apart. The buffer is emptied, so no part of the long line is left to be used.
  EXPECT_EQ(mpsutil_read_line(env, s, buf.data(), table, &line, &status), 0);
  EXPECT_EQ(status, -1465);
  EXPECT_EQ(buf[0], 0);
  EXPECT_NE(errors.find("Line 2: Line longer than limit"), std::string::npos);
  zlvio_close_stream(env->allocator, 0, &s);
}

TEST_F(MpsUtilTest, FieldsAreCutWithWarnings) {
  int64_t cuts = 0;
  char dest[256];
  // Leading blanks are skipped and the returned pointer stands on the blank after the field, where
  // the next read can go on.
  const char *p = mpsutil_read_code_field(env, "  UP BND", dest, table, 1, &cuts);
  EXPECT_STREQ(dest, "UP");
  EXPECT_STREQ(p, " BND");
  // A code keeps two characters. The X is dropped, but the pointer still moves past the whole
  // word, so the rest of a cut field is not taken for the next one.
  p = mpsutil_read_code_field(env, " FRX y", dest, table, 1, &cuts);
  EXPECT_STREQ(dest, "FR");
  EXPECT_STREQ(p, " y");
  EXPECT_EQ(cuts, 1);

  const std::string value26(26, '7');
  p = mpsutil_read_short_field(env, value26.c_str(), dest, table, 4, &cuts);
  EXPECT_EQ(std::string(dest), std::string(25, '7'));
  EXPECT_EQ(*p, 0);
  EXPECT_NE(warnings.find("Warning, line 4:  '" + std::string(25, '7') + "' truncated."),
            std::string::npos);

  // 254 ASCII bytes, then a two-byte character: the cut keeps the 254.
  const std::string name = std::string(254, 'n') + "\xC3\xA9" + "tail";
  // dest has room for 255 bytes and the terminator. The two-byte character would take bytes 255
  // and 256, so it is dropped whole instead of leaving half a character.
  p = mpsutil_read_name_field(env, name.c_str(), dest, table, 5, &cuts);
  EXPECT_EQ(std::string(dest), std::string(254, 'n'));
  EXPECT_EQ(*p, 0);

  // Only the first 20 cuts of a file are printed.
  cuts = 19;
  warnings.clear();
  // This cut raises the counter from 19 to 20 and is printed; the next one raises it to 21 and is
  // silent but still counted.
  mpsutil_read_code_field(env, "ABC", dest, table, 9, &cuts);
  mpsutil_read_code_field(env, "DEF", dest, table, 10, &cuts);
  EXPECT_NE(warnings.find("line 9"), std::string::npos);
  EXPECT_EQ(warnings.find("line 10"), std::string::npos);
  EXPECT_EQ(cuts, 21);

  char letter = 0;
  const char *pos = nullptr;
  EXPECT_EQ(mpsutil_read_row_type("  g row", table, &letter, &pos), 1);
  EXPECT_EQ(letter, 'G');
  EXPECT_STREQ(pos, " row");
  EXPECT_EQ(mpsutil_read_row_type(" X", table, &letter, &pos), 0);
}

TEST_F(MpsUtilTest, LineErrorsAreNegated) {
  // The code goes in positive and comes back negative, so a reader can print the message and
  // return the status in one step.
  EXPECT_EQ(mpsutil_line_error(env, 1449, "zz", 12), -1449);
  EXPECT_NE(errors.find("Line 12: 'zz' is not a column name"), std::string::npos);
  EXPECT_EQ(mpsutil_line_error(env, 1458, nullptr, 13), -1458);
  EXPECT_NE(errors.find("Line 13: Repeated upper bound"), std::string::npos);
}

TEST_F(MpsUtilTest, NameIndexLookups) {
  const char *names[] = {"delta", "alpha", "charlie", "bravo", "alp"};
  int32_t idx[5] = {0, 1, 2, 3, 4};
  // Only idx is rearranged, here to {4, 1, 3, 2, 0}; names stays put. Lookups return a position in
  // names, not in idx.
  mpsutil_sort_names(5, names, idx, nullptr);
  const char *sorted[] = {"alp", "alpha", "bravo", "charlie", "delta"};
  for (int k = 0; k < 5; ++k) EXPECT_STREQ(names[idx[k]], sorted[k]);
  // In sorted order, in reverse order and at random the index is found.
  for (int k = 0; k < 5; ++k) EXPECT_STREQ(names[mpsutil_name_lookup(env, names, sorted[k], idx, 5)], sorted[k]);
  for (int k = 4; k >= 0; --k) EXPECT_STREQ(names[mpsutil_name_lookup(env, names, sorted[k], idx, 5)], sorted[k]);
  // "alph" sorts between "alp" and "alpha": neither a shorter name nor a longer one with the same
  // start may match.
  EXPECT_EQ(mpsutil_name_lookup(env, names, "alph", idx, 5), -1);
  EXPECT_EQ(mpsutil_name_lookup(env, names, "zulu", idx, 5), -1);
  EXPECT_EQ(mpsutil_name_lookup(env, names, nullptr, idx, 5), -1);
  EXPECT_EQ(mpsutil_name_lookup(env, names, "alp", idx, 0), -1);
  // The environment's cursor follows the last name found; an absent name
  // leaves it, a cursor past the end is ignored.
  EXPECT_EQ(mpsutil_name_lookup(env, names, "bravo", idx, 5), 3);
  // The cursor is a sorted position, one past the name found: "bravo" is in slot 2 of idx, so 3 is
  // stored, and "charlie" in slot 3 gives 4.
  EXPECT_EQ(env->name_lookup_cursor, 3);
  EXPECT_EQ(mpsutil_name_lookup(env, names, "bz", idx, 5), -1);
  EXPECT_EQ(env->name_lookup_cursor, 3);
  EXPECT_EQ(mpsutil_name_lookup(env, names, "charlie", idx, 5), 2);
  EXPECT_EQ(env->name_lookup_cursor, 4);
  env->name_lookup_cursor = 99;
  EXPECT_EQ(mpsutil_name_lookup(env, names, "alp", idx, 5), 4);
  EXPECT_EQ(env->name_lookup_cursor, 1);
  // In sorted order every lookup costs one comparison.
  DetClock *clock = detmt_state_clock(env->det);
  // The cursor is 1 after finding "alp", so the loop starts at slot 1 and each name is the first
  // one tried. Four lookups add 8 units before scaling, two for each comparison; masking with 63
  // keeps the shift defined for a 64-bit value.
  const uint64_t before = clock->count;
  for (int k = 1; k < 5; ++k) EXPECT_STREQ(names[mpsutil_name_lookup(env, names, sorted[k], idx, 5)], sorted[k]);
  EXPECT_EQ(clock->count - before, uint64_t{8} << (clock->shift & 63));
}

TEST_F(MpsUtilTest, PaddingAndWidths) {
  char out[32];
  mpsutil_pad_name("ab", 5, out, nullptr);
  EXPECT_STREQ(out, "ab   ");
  mpsutil_pad_name("abcdefgh", 4, out, nullptr);
  EXPECT_STREQ(out, "abcd");
  mpsutil_pad_name("ab\xC3\xA9x", 3, out, nullptr);  // never splits the two-byte character
  EXPECT_STREQ(out, "ab ");
  const char *names[] = {"a", "a_long_name", nullptr};
  // The null entry is tolerated and the longest name, "a_long_name", gives 11. The width never
  // drops below 8 here. With no names at all it follows the digits of the count plus one: 7 digits
  // give 8, 8 digits give 9.
  EXPECT_EQ(mpsutil_name_width(3, names, nullptr), 11);
  EXPECT_EQ(mpsutil_name_width(1, names, nullptr), 8);
  EXPECT_EQ(mpsutil_name_width(9999999, nullptr, nullptr), 8);
  EXPECT_EQ(mpsutil_name_width(10000000, nullptr, nullptr), 9);

  std::vector<double> v;
  int32_t keys[] = {5, 1, 3};
  double vals[] = {50, 10, 30};
  mpsutil_sort_int_double(3, keys, vals, nullptr);
  EXPECT_EQ(keys[0], 1);
  EXPECT_EQ(vals[0], 10);
  EXPECT_EQ(keys[2], 5);
  EXPECT_EQ(vals[2], 50);
}

TEST_F(MpsUtilTest, IndicatorColumnsBecomeBinary) {
  const char *names[] = {"free", "five", "fixed1", "bin", "semi", "fixed3"};
  char types[] = {'C', 'C', 'C', 'B', 'S', 'C'};
  double lb[] = {0, 0, 1, 0, 1, 3};
  double ub[] = {1e20, 5, 1, 1, 1e20, 3};
  // Column 0 is listed twice, so converting a column that is already binary must change nothing.
  const int32_t ind[] = {4, 0, 1, 2, 0, 3, 5};
  ASSERT_EQ(mpsutil_check_indicator_columns(env, names, ind, 7, types, lb, ub), 0);
  // Columns fixed at 1 or 3 stay continuous, the latter with a warning. "five" turns binary but
  // keeps its upper bound 5 and is warned about, while "free" gets the bound 1 silently and "semi"
  // is reset to [0, 1].
  EXPECT_EQ(std::string(types, 6), "BBCBBC");
  EXPECT_EQ(ub[0], 1.0);
  EXPECT_EQ(ub[1], 5.0);
  EXPECT_EQ(lb[4], 0.0);
  EXPECT_EQ(ub[4], 1.0);
  EXPECT_EQ(warnings.find("'free'"), std::string::npos);
  EXPECT_NE(warnings.find("indicator variable 'five' has upper bound other than 1.0."),
            std::string::npos);
  EXPECT_NE(warnings.find("'fixed3' is fixed to other than 0.0 or 1.0."), std::string::npos);
  EXPECT_EQ(warnings.find("'fixed1'"), std::string::npos);
}

}  // namespace
