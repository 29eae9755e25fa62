/*
 * Checks number output and input, both through printf-like format strings and through the
 * lower-level call with explicit settings. Formats are written without the percent sign. The
 * round-trip test joins the two directions: what is written with 17 digits must read back to the
 * same bits. The last tests change the rounding mode or the locale of the process and put it back
 * afterwards.
 */
#include "zelvo/runtime/writedouble.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "zelvo/runtime/zlvallocator.h"

namespace {

// Only a negative result means the format was refused. A positive one, such as 1650 for infinity,
// still comes with valid text, whose reported length is checked here.
std::string fmt(const char *format, double v, int strict = 0, int *status = nullptr) {
  char buf[NUMFMT_BUFFER_SIZE];
  int64_t len = -1;
  int rc = numfmt_write_double(zlvallocator_default, buf, format, strict, &len, v);
  if (status != nullptr) *status = rc;
  if (rc < 0) return "<bad format>";
  EXPECT_EQ(len, static_cast<int64_t>(std::strlen(buf)));
  return buf;
}

TEST(WriteDouble, FileFormatSeventeenDigits) {
  const struct {
    double v;
    const char *text;
  } cases[] = {
      {0.1, "0.10000000000000001"},
      {1e-06, "9.9999999999999995e-07"},
      {0.5, "0.5"},
      {100, "100"},
      {1e+75, "9.9999999999999993e+74"},
      {0.0001, "0.0001"},
      {0.00001, "1.0000000000000001e-05"},
      {1e17, "1e+17"},
      {1.23456789012345678e17, "1.2345678901234568e+17"},
      {-0.0, "-0"},
      {0.0, "0"},
      {-2.5, "-2.5"},
      {1e300, "1.0000000000000001e+300"},
      {5e-324, "4.9406564584124654e-324"},
      {123456789, "123456789"},
      {12345678901234567.0, "12345678901234568"},
  };
  // Exponent form starts below 1e-4 and at 1e17, where the exponent reaches the precision.
  // 12345678901234567 has 17 digits and stays in fixed form, but ends in 8 because doubles of that
  // size are all even.
  for (const auto &c : cases) EXPECT_EQ(fmt("-.17g", c.v), c.text) << c.text;
}

TEST(WriteDouble, InfinityAndNaN) {
  const double inf = std::numeric_limits<double>::infinity();
  int rc = -1;
  // With strict set, infinity is reported as 1650 although the text is written all the same;
  // without it the result is 0.
  EXPECT_EQ(fmt("-.17g", inf, 1, &rc), "Infinity");
  EXPECT_EQ(rc, 1650);
  EXPECT_EQ(fmt("-.17g", inf, 0, &rc), "Infinity");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(fmt("-.17g", -inf), "-Infinity");
  EXPECT_EQ(fmt("-.17g", std::numeric_limits<double>::quiet_NaN()), "NaN");
  // The question-mark setting of the LP writer.
  char buf[NUMFMT_BUFFER_SIZE];
  EXPECT_EQ(numfmt_format_double(nullptr, buf, 0, 0, 'e', 1, -inf, 0, 0, 15, 15, -5, 1, 1, 1,
                                 nullptr),
            1650);
  EXPECT_STREQ(buf, "-?");
}

TEST(WriteDouble, PrintfLikeConversions) {
  const struct {
    const char *format;
    double v;
    const char *text;
  } cases[] = {
      {"10.3f", 3.14159, "     3.142"},
      {"-10.3f", 3.14159, "3.142     "},
      {"e", 12345, "1.234500e+04"},
      {"E", 12345, "1.234500E+04"},
      {".0e", 12345, "1e+04"},
      {"g", 12345, "12345"},
      {"g", 1234567, "1.23457e+06"},
      {"G", 0.00001234, "1.234E-05"},
      {".3f", 0.0001, "0.000"},
      {".2f", -0.004, "-0.00"},
      {"f", 2.5, "2.500000"},
      {".0f", 2.5, "2"},
      {".3f", 1e20, "100000000000000000000.000"},
      {"e", 1e-300, "1.000000e-300"},
      {"8g", 0.5, "     0.5"},
  };
  // The table covers the default of six digits, padding on either side, a tie that rounds to even
  // (2.5 to 2) and a negative value that rounds to zero but keeps its sign.
  for (const auto &c : cases) EXPECT_EQ(fmt(c.format, c.v), c.text) << c.format << " " << c.v;
}

TEST(WriteDouble, UnknownFormatLeavesBufferAlone) {
  // Refused are an unknown letter, a point without digits, text after the conversion letter and a
  // missing letter. The buffer must stay as it was.
  for (const char *bad : {"x", "10.3x", ".f", "", "g2", "-.17"}) {
    char buf[8] = "keep";
    int64_t len = 99;
    EXPECT_EQ(numfmt_write_double(nullptr, buf, bad, 0, &len, 1.0), -1) << bad;
    EXPECT_STREQ(buf, "keep");
  }
  char buf[8] = "keep";
  EXPECT_EQ(numfmt_write_double(nullptr, buf, nullptr, 0, nullptr, 1.0), -1);
}

TEST(WriteDouble, MpsSetting) {
  auto mps = [](double v) {
    char buf[NUMFMT_BUFFER_SIZE];
    // The limit for fixed notation is one lower for negative values: -1.23456789012e10 already
    // gets an exponent with 10, as 1.23456789012e11 does with 11. At the small end 0.0015 stays
    // fixed and 0.00015 becomes 1.5E-4. Exponents are not padded with zeros.
    int upper = v < 0 ? 10 : 11;
    EXPECT_EQ(numfmt_format_double(nullptr, buf, 0, 0, 'E', 1, v, 0, 0, 12, upper, -2, 1, 0, 0,
                                   nullptr),
              0);
    return std::string(buf);
  };
  EXPECT_EQ(mps(1e-07), "1E-7");
  EXPECT_EQ(mps(1.23456789012e11), "1.23456789012E+11");
  EXPECT_EQ(mps(-1.23456789012e10), "-1.23456789012E+10");
  EXPECT_EQ(mps(0.015), "0.015");
  EXPECT_EQ(mps(0.0015), "0.0015");
  EXPECT_EQ(mps(0.00015), "1.5E-4");
  EXPECT_EQ(mps(1e120), "1E+120");
}

TEST(WriteDouble, RoundTripsExactly) {
  // The fixed seed makes each run test the same values. Random bit patterns spread over all
  // magnitudes and both signs; infinities and NaNs are skipped.
  std::mt19937_64 rng(1);
  char buf[NUMFMT_BUFFER_SIZE];
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) continue;
    ASSERT_EQ(numfmt_write_double(nullptr, buf, "-.17g", 0, nullptr, v), 0);
    double back = 0;
    ASSERT_EQ(numfmt_strtod(nullptr, buf, &back), 1) << buf;
    // Comparing bytes also tells -0.0 from 0.0, which == would not.
    ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << buf;
  }
}

TEST(StrToD, ReadsLeadingNumber) {
  const struct {
    const char *text;
    int rc;
    double v;
  } cases[] = {
      {"1e-6abc", 1, 1e-06}, {"abc", 0, 0.0},     {"", 0, 0.0},          {"  -2.5 x", 1, -2.5},
      {"+.5", 1, 0.5},       {"1e", 1, 1.0},      {"0.1", 1, 0.1},       {"-", 0, 0.0},
      {"1e999", 1, HUGE_VAL}, {"-1e999", 1, -HUGE_VAL}, {"1e-999", 1, 0.0}, {"inf", 1, HUGE_VAL},
      {"+-1", 0, 0.0},       {"123,5", 1, 123.0},
  };
  for (const auto &c : cases) {
    // The start value 42 shows that a failed read stores 0. Overflow and underflow count as
    // successful reads, giving HUGE_VAL and 0, and reading stops at the first character that
    // cannot continue the number, as in "1e" or "123,5".
    double v = 42;
    EXPECT_EQ(numfmt_strtod(nullptr, c.text, &v), c.rc) << c.text;
    EXPECT_EQ(v, c.v) << c.text;
  }
  double v = 1;
  EXPECT_EQ(numfmt_strtod(nullptr, "nan", &v), 1);
  EXPECT_TRUE(std::isnan(v));
}

// Reading honours the rounding mode in force.
TEST(StrToD, HonoursRoundingMode) {
  // The double nearest to 0.1 lies slightly above it. Rounding up therefore gives 0.1 itself,
  // while rounding down or toward zero gives the next smaller double.
  const double tenth_down = std::nextafter(0.1, 0.0);
  const struct {
    int mode;
    const char *text;
    double v;
  } cases[] = {
      {FE_DOWNWARD, "0.1", tenth_down},   {FE_UPWARD, "0.1", 0.1},
      {FE_UPWARD, "-0.1", -tenth_down},   {FE_TOWARDZERO, "0.1", tenth_down},
      {FE_TOWARDZERO, "1e999", DBL_MAX},  {FE_DOWNWARD, "-1e999", -HUGE_VAL},
      {FE_UPWARD, "0x10", 0.0},           {FE_DOWNWARD, "2.5 rest", 2.5},
  };
  const int saved = std::fegetround();
  for (const auto &c : cases) {
    double v = 42;
    std::fesetround(c.mode);
    const int rc = numfmt_strtod(nullptr, c.text, &v);
    // The old mode is restored before the checks, so only the read runs under the changed one.
    std::fesetround(saved);
    EXPECT_EQ(rc, 1) << c.text;
    EXPECT_EQ(v, c.v) << c.mode << " " << c.text;
  }
}

// A locale with a decimal comma must change nothing.
TEST(WriteDouble, IgnoresCallerLocale) {
  const char *found = nullptr;
  // Locale names differ between systems, so several are tried. setlocale returns null and changes
  // nothing when a name is not installed.
  for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      found = name;
      break;
    }
  if (found == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(fmt("-.17g", 0.5), "0.5");
  EXPECT_EQ(fmt("10.3f", 3.14159), "     3.142");
  double v = 0;
  EXPECT_EQ(numfmt_strtod(nullptr, "2.25", &v), 1);
  EXPECT_EQ(v, 2.25);
  // The locale belongs to the whole process, and later tests in this binary would inherit it.
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
