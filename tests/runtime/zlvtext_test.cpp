/*
 * Exercises name checks, string lengths and copies, integer formatting and line reading on small
 * fixed inputs. Allocations go through a FailAllocator, which can refuse a chosen request and
 * counts live blocks, so failure paths and leaks both become visible. Line reading uses a fixture
 * that opens a stream over a string in memory. Its tests pass the same buffer and capacity from
 * call to call, let zlvtext_read_line grow them, and free the buffer themselves before teardown
 * counts the live blocks.
 */
#include "zelvo/runtime/zlvtext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "support/failalloc.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/ascii.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Control bytes such as tab, 0x1f and 0x7f give 1236, while bytes from 0x80 up pass. The
// comparison must therefore see unsigned values: as a signed char, 0xff would be -1 and look like
// a control byte.
TEST(Text, NameChecks) {
  struct Case {
    const char *name;
    int status;
  } cases[] = {{"x1", 0},          {"", 0},        {nullptr, 0},     {"a\tb", 1236},
               {"tail\x7f", 1236}, {"\x1f", 1236}, {"caf\xc3\xa9", 0}, {"\xff\x80", 0}};
  for (const Case &c : cases) EXPECT_EQ(zlvtext_check_name(c.name), c.status) << (c.name ? c.name : "(null)");

  const char *ok[] = {"a", nullptr, "b"};
  EXPECT_EQ(zlvtext_check_names(ok, 3), 0);
  const char *bad[] = {"a", "b\n", "c"};
  EXPECT_EQ(zlvtext_check_names(bad, 3), 1236);
  EXPECT_EQ(zlvtext_check_names(bad, 1), 0);  // only entries below the count
  EXPECT_EQ(zlvtext_check_names(nullptr, 5), 0);
}

TEST(Text, LengthsDupAndSuffix) {
  EXPECT_EQ(zlvtext_strlen(nullptr), 0u);
  EXPECT_EQ(zlvtext_strlen("abc"), 3u);
  EXPECT_EQ(zlvtext_strlen_raw(""), 0u);
  const char16_t w16[] = u"h\u00e9llo";
  const char32_t w32[] = U"h\u00e9llo";
  // Wide lengths are in bytes without the terminator: five units make 5 * 2 = 10 here and 5 * 4 =
  // 20 for the 32-bit text.
  EXPECT_EQ(zlvtext_strlen16(w16), 10u);
  EXPECT_EQ(zlvtext_strlen32(w32), 20u);

  zelvo_test::FailAllocator fa;
  char *d = zlvtext_strdup(fa.get(), "model.lp");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d, "model.lp");
  zlvsys_free(fa.get(), &d);
  EXPECT_EQ(zlvtext_strdup(fa.get(), nullptr), nullptr);
  fa.set_fail_at(fa.requests() + 1);
  EXPECT_EQ(zlvtext_strdup(fa.get(), "x"), nullptr);
  EXPECT_EQ(fa.live(), 0);

  EXPECT_EQ(zlvtext_ends_with("model.lp.gz", ".gz"), 1);
  EXPECT_EQ(zlvtext_ends_with("model.lp.gz", ".GZ"), 0);
  EXPECT_EQ(zlvtext_ends_with("model.lp.gz", ""), 1);
  // A suffix longer than the text must be refused before comparing, or the comparison would begin
  // ahead of the text.
  EXPECT_EQ(zlvtext_ends_with("gz", ".gz"), 0);
  EXPECT_EQ(zlvtext_ends_with(nullptr, ".gz"), 0);
  EXPECT_EQ(zlvtext_ends_with("a", nullptr), 0);

  char buf[8];
  EXPECT_EQ(ascii_strcpy(buf, "abc"), buf);
  EXPECT_STREQ(ascii_passthrough(buf), "abc");
}

TEST(Text, DecimalFormatting) {
  char buf[32];
  struct U {
    uint64_t v;
    const char *text;
  } us[] = {{0, "0"}, {7, "7"}, {10, "10"}, {18446744073709551615ULL, "18446744073709551615"}};
  // The return value is the text length without the terminator. The longest cases take 20
  // characters, so 21 bytes of the buffer suffice.
  for (const U &c : us) {
    EXPECT_EQ(zlvtext_utoa(buf, c.v), static_cast<int>(std::strlen(c.text)));
    EXPECT_STREQ(buf, c.text);
  }
  struct S {
    // INT64_MIN is the edge case, since its magnitude 9223372036854775808 does not fit in int64_t.
    int64_t v;
    const char *text;
  } ss[] = {{-45, "-45"}, {0, "0"}, {INT64_MAX, "9223372036854775807"}, {INT64_MIN, "-9223372036854775808"}};
  for (const S &c : ss) {
    EXPECT_EQ(zlvtext_itoa(buf, c.v), static_cast<int>(std::strlen(c.text)));
    EXPECT_STREQ(buf, c.text);
  }
}

class ReadLine : public ::testing::Test {
 protected:
  zelvo_test::FailAllocator fa;
  std::unique_ptr<zlvenv> env{new zlvenv{}};
  ZLVFILE *stream = nullptr;
  std::string data;

  // The text is kept in a member because the stream is given a pointer to its bytes. The
  // environment gets the same allocator that teardown checks.
  void open(const std::string &text) {
    data = text;
    env->allocator = fa.get();
    ASSERT_EQ(zlvio_open_stream(fa.get(), nullptr, nullptr, data.data(), nullptr, nullptr, nullptr, "r",
                                nullptr, data.size(), nullptr, "no_encoding", ZLVIO_COMPRESS_NONE, &stream),
              0);
  }
  // The stream is closed before the count, as its own memory comes from the same allocator.
  void TearDown() override {
    if (stream != nullptr) zlvio_close_stream(fa.get(), 0, &stream);
    EXPECT_EQ(fa.live(), 0);
  }
};

TEST_F(ReadLine, LongLinesGrowTheBufferAndLastLineNeedsNoNewline) {
  std::string long_line(20000, 'x');
  open(long_line + "\nsecond\nlast");
  char *buf = nullptr;
  int64_t cap = 0, len = -1;
  ASSERT_EQ(zlvtext_read_line(env.get(), stream, &buf, &cap, &len), 0);
  ASSERT_EQ(len, 20001);
  // The capacity must exceed the length, because the terminator is stored at buf[len].
  EXPECT_GT(cap, len);
  EXPECT_EQ(std::string(buf, len), long_line + "\n");
  EXPECT_EQ(buf[len], '\0');
  ASSERT_EQ(zlvtext_read_line(env.get(), stream, &buf, &cap, &len), 0);
  EXPECT_STREQ(buf, "second\n");
  ASSERT_EQ(zlvtext_read_line(env.get(), stream, &buf, &cap, &len), 0);
  EXPECT_EQ(len, 4);
  EXPECT_STREQ(buf, "last");
  // End of input is status 0 with length 0, not an error, so a reading loop has to stop on the
  // length.
  ASSERT_EQ(zlvtext_read_line(env.get(), stream, &buf, &cap, &len), 0);
  EXPECT_EQ(len, 0);
  EXPECT_STREQ(buf, "");
  zlvsys_free(fa.get(), &buf);
}

TEST_F(ReadLine, OneByteLineLeavesRoomForTheTerminator) {
  open("x");
  char *buf = nullptr;
  int64_t cap = 0, len = -1;
  ASSERT_EQ(zlvtext_read_line(env.get(), stream, &buf, &cap, &len), 0);
  EXPECT_EQ(len, 1);
  EXPECT_GT(cap, len);
  EXPECT_STREQ(buf, "x");
  zlvsys_free(fa.get(), &buf);
}

TEST_F(ReadLine, EmptyStreamAndFailedGrowth) {
  open("");
  char *buf = nullptr;
  int64_t cap = 0, len = -1;
  ASSERT_EQ(zlvtext_read_line(env.get(), stream, &buf, &cap, &len), 0);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(buf, nullptr);  // nothing to write into
  // Closed before the next open, which replaces both the text and the stream pointer.
  zlvio_close_stream(fa.get(), 0, &stream);

  open("abc\n" + std::string(10000, 'y') + "\n");
  ASSERT_EQ(zlvtext_read_line(env.get(), stream, &buf, &cap, &len), 0);
  char *kept = buf;
  int64_t kept_cap = cap;
  // From the next request on every allocation fails, and a 10000-byte line cannot fit in the
  // buffer left by "abc\n".
  fa.set_fail_at(fa.requests() + 1, true);
  EXPECT_EQ(zlvtext_read_line(env.get(), stream, &buf, &cap, &len), 1001);
  EXPECT_EQ(buf, kept);  // the old buffer is stored back
  EXPECT_EQ(cap, kept_cap);
  fa.set_fail_at(0);
  zlvsys_free(fa.get(), &buf);
}

}  // namespace
