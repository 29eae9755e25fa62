// LP text layer: number format, terms, labels, names and line breaking.
#include <gtest/gtest.h>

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
      {1234567890123456789.0, "1.23456789012346e+18"},
      {0.5, "0.5"},
      {100, "100"},
      {123.456, "123.456"},
      {-2.5, "2.5"},  // the magnitude only
      {1.5e-7, "1.5e-7"},
      {2e100, "2e+100"},
      {0.1 + 0.2, "0.3"},
      {0, "0"},
  };
  for (const Case &c : cases) EXPECT_EQ(number(c.value), c.text) << c.value;
  int s = 5;
  EXPECT_EQ(number(std::numeric_limits<double>::infinity(), 0, &s), "?");
  EXPECT_EQ(s, 0);
  EXPECT_EQ(number(std::nan(""), 1, &s), "?");
  EXPECT_EQ(s, 1650);

  char text[64];
  lpwrite_format_signed(env->allocator, text, 0, 1, &s, 3);
  EXPECT_STREQ(text, " 3");
  lpwrite_format_signed(env->allocator, text, 0, 0, &s, -3);
  EXPECT_STREQ(text, "-3");
}

TEST_F(LpTextTest, FormattedNumbersReadBackToFifteenDigits) {
  unsigned char table[256];
  mpsutil_init_class_table(table);
  for (double v : {1.0 / 3.0, 2.0 / 3.0 * 1e-9, 6.02214076e23, 12345.678901234567, 1e-300}) {
    double back = 0;
    ASSERT_EQ(mpsutil_read_number(env, number(v).c_str(), table, 1, &back), 0);
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << number(v);
  }
}

TEST_F(LpTextTest, Terms) {
  const int32_t ind[] = {0, 1, 2, 3};
  const double coef[] = {3, 1, -1, -0.99999999999995};
  const char *names[] = {"x", "y", "z"};
  ASSERT_EQ(lpwrite_terms(env, buf, 3, ind, coef, 4, names, "r7"), 0);
  lpwrite_linebuf_flush(env, buf);
  EXPECT_EQ(out, " 3 x + y - z - Rgr7\n");
  out.clear();
  const double neg[] = {-2, 1.000000001, 1.00000000000005};
  ASSERT_EQ(lpwrite_terms(env, buf, 3, ind, neg, 3, nullptr, nullptr), 0);
  lpwrite_linebuf_flush(env, buf);
  EXPECT_EQ(out, " - 2 x1 + 1.000000001 x2 + x3\n");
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
