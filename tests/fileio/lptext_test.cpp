// LP text layer: number format, terms, labels, names and line breaking.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <cstring>
#include <string>

#include "fileiofixture.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/lptext.h"
#include "zelvo/fileio/mpsutil.h"

namespace {

class LpTextTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    // Lines of a buffer go to the results channel, captured here.
    message_addfuncdest(env, env_results_channel(env), &out, capture);
    int s = 0;
    buf = lpwrite_linebuf_new(env, env_results_channel(env), 0, &s);
    ASSERT_EQ(s, 0);
  }
  void TearDown() override {
    lpwrite_linebuf_free(env, &buf);
    EXPECT_EQ(buf, nullptr);
    message_delfuncdest(env, env_results_channel(env), &out, capture);
    FileTest::TearDown();
  }
  std::string number(double v, int check = 0, int *status = nullptr) {
    char text[64];
    int s = 0;
    lpwrite_format_number(env->allocator, text, check, &s, v);
    if (status != nullptr) *status = s;
    return text;
  }
  LpLineBuffer *buf = nullptr;
  std::string out;
};

TEST_F(LpTextTest, NumberFormat) {
  struct Case {
    double value;
    const char *text;
  } cases[] = {
      {1e15, "1e+15"},
      {999999999999999.0, "999999999999999"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {1234567890123456789.0, "1.2345678901234568e+18"},
      {0.5, "0.5"},
      {100, "100"},
      {123.456, "123.456"},
      {-2.5, "2.5"},  // the magnitude only
      {1.5e-7, "1.5e-7"},
      {2e100, "2e+100"},
      {0.1 + 0.2, "0.30000000000000004"},
      {0.3, "0.3"},
      {DBL_MAX, "1.7976931348623157e+308"},
      {1e-307, "1e-307"},
      // Below 1e-307 the exponent stays at -307, the readers' limit.
      {2.2250738585072014e-308, "0.22250738585072014e-307"},
      {5e-324, "0.00000000000000005e-307"},
      {0, "0"},
  };
  for (const Case &c : cases) EXPECT_EQ(number(c.value), c.text) << c.value;
  // No reader takes "?" back: 1650 whatever the data check.
  int s = 5;
  EXPECT_EQ(number(std::numeric_limits<double>::infinity(), 0, &s), "?");
  EXPECT_EQ(s, 1650);
  s = 5;
  EXPECT_EQ(number(std::nan(""), 1, &s), "?");
  EXPECT_EQ(s, 1650);

  char text[64];
  lpwrite_format_signed(env->allocator, text, 0, 1, &s, 3);
  EXPECT_STREQ(text, " 3");
  lpwrite_format_signed(env->allocator, text, 0, 0, &s, -3);
  EXPECT_STREQ(text, "-3");
}

TEST_F(LpTextTest, FormattedNumbersReadBackExactly) {
  unsigned char table[256];
  mpsutil_init_class_table(table);
  for (double v : {1.0 / 3.0, 2.0 / 3.0 * 1e-9, 6.02214076e23, 12345.678901234567, 1e-300,
                   0.1 + 0.2, DBL_MAX, DBL_MIN, DBL_MIN / 3, 5e-324, 1e-310, 123456789012345.67,
                   0.0000012345678901234567, std::nextafter(1.0, 2.0), std::nextafter(1e20, 0.0)}) {
    double back = 0;
    ASSERT_EQ(mpsutil_read_number(env, number(v).c_str(), table, 1, &back), 0) << number(v);
    EXPECT_EQ(back, v) << number(v);
    // The MPS value field holds 25 bytes, a sign included.
    EXPECT_LE(number(v).size(), 24u) << number(v);
  }
}

TEST_F(LpTextTest, Terms) {
  const int32_t ind[] = {0, 1, 2, 3};
  const double coef[] = {3, 1, -1, -0.99999999999995};
  const char *names[] = {"x", "y", "z"};
  ASSERT_EQ(lpwrite_terms(env, buf, 3, ind, coef, 4, names, "r7"), 0);
  lpwrite_linebuf_flush(env, buf);
  // Only an exact 1 goes without its number: the file reads back the same.
  EXPECT_EQ(out, " 3 x + y - z - 0.99999999999995 Rgr7\n");
  out.clear();
  const double neg[] = {-2, 1.000000001, 1.00000000000005};
  ASSERT_EQ(lpwrite_terms(env, buf, 3, ind, neg, 3, nullptr, nullptr), 0);
  lpwrite_linebuf_flush(env, buf);
  EXPECT_EQ(out, " - 2 x1 + 1.000000001 x2 + 1.00000000000005 x3\n");
  out.clear();
  lpwrite_linebuf_flush(env, buf);  // an empty line prints nothing
  EXPECT_EQ(out, "");

  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_DATACHECK, 1), 0);
  const double bad[] = {1, std::numeric_limits<double>::infinity()};
  EXPECT_EQ(lpwrite_terms(env, buf, 3, ind, bad, 2, names, nullptr), 1650);
  lpwrite_linebuf_flush(env, buf);
  EXPECT_EQ(out, " x\n");  // the failing term is not added
}

TEST_F(LpTextTest, LinesBreakBeforeEightyCharacters) {
  buf->indent = 4;
  // A 75-character piece, then pieces of 4 and 5 characters: 79 fits, 80 breaks.
  auto piece = [&](const std::string &t) {
    char *p = buf->line + buf->fill;
    std::memcpy(p, t.data(), t.size());
    lpwrite_linebuf_commit(env, buf, static_cast<int64_t>(t.size()));
  };
  piece(std::string(75, 'a'));
  piece(" bcd");
  EXPECT_EQ(buf->fill, 79);
  piece(" efgh");
  EXPECT_EQ(buf->fill, 9);
  // A single piece that reaches 80 by itself is never split.
  piece(std::string(90, 'z'));
  lpwrite_linebuf_flush(env, buf);
  EXPECT_EQ(out, std::string(75, 'a') + " bcd\n" + "     efgh\n    " + std::string(90, 'z') + "\n");

  out.clear();
  buf->comment = 1;
  buf->indent = 0;
  piece(std::string(72, 'c'));
  ASSERT_EQ(lpwrite_linebuf_rhs(env, buf, 'G', -12.5), 0);
  lpwrite_linebuf_flush(env, buf);
  EXPECT_EQ(out, "\\" + std::string(72, 'c') + "\n\\ >= -12.5\n");
}

TEST_F(LpTextTest, LabelsNamesAndSenses) {
  char text[600];
  EXPECT_EQ(lpwrite_label(text, 8, "c1"), 8);
  EXPECT_STREQ(text, " c1:    ");
  EXPECT_EQ(lpwrite_label(text, 2, "long"), 6);
  // 300 bytes whose bytes 255 and 256 form one character: the first 254 stay.
  const std::string name = std::string(254, 'n') + "\xC3\xA9" + std::string(44, 'm');
  EXPECT_EQ(lpwrite_copy_name(text, name.c_str()), 254);
  const std::pair<char, const char *> senses[] = {{'E', "  = "}, {'R', "  = "}, {'G', " >= "},
                                                  {'L', " <= "}, {'g', " => "}, {'l', " =< "},
                                                  {'X', "  ? "}};
  for (auto [c, t] : senses) {
    EXPECT_EQ(lpwrite_sense_text(text, c), 4);
    EXPECT_STREQ(text, t);
  }
}

}  // namespace
