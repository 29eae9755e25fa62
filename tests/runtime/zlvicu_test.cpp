/*
 * Checks the conversion of text between a caller's encoding and internal UTF-8 in form NFC, both
 * ways, for single strings, name arrays and message text changed in place. The fixture opens an
 * environment for a test, and set_api gives it the converter that the conversions read from it, so
 * set_api comes first. Text handed out reports a surplus: the room left over, or the shortfall
 * when negative. Status 1207 means too little room, 1235 text that cannot be converted. The tests
 * at the end use converters and text helpers without an environment.
 */
#include "zelvo/runtime/zlvicu.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/failalloc.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class IcuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    env_ = env_openzelvo(&status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(env_, nullptr);
  }
  // TearDown also runs after a fatal failure in SetUp, when env_ can still be null.
  void TearDown() override {
    if (env_ != nullptr) env_close(&env_);
  }
  // A failed ASSERT leaves set_api alone, not the test that called it.
  void set_api(const char *encoding) {
    ASSERT_EQ(zlvparams_set_str(env_, ZLV_PARAM_APIENCODING, encoding), 0) << encoding;
    ASSERT_NE(env_->api_converter, nullptr);
  }
  // Caller string -> internal UTF-8 (owned copy released here).
  std::string in(const std::string &caller, int *status_out = nullptr) {
    // use receives the text to read and owned the copy, if one was made. With owned null, use must
    // be the caller's own pointer or null.
    const char *use = nullptr;
    char *owned = nullptr;
    int status = zlvicu_to_internal(env_, caller.c_str(), &use, &owned);
    if (status_out != nullptr) {
      *status_out = status;
    } else {
      EXPECT_EQ(status, 0);
    }
    std::string r = use != nullptr ? use : "";
    if (owned == nullptr) {
      EXPECT_TRUE(use == nullptr || use == caller.c_str());
    }
    // Comes after the copy into r, because use may point into owned.
    zlvsys_free(env_->allocator, &owned);
    return r;
  }
  ZLVENV *env_ = nullptr;
};

// Gives the UTF-16 units as raw bytes in the machine's order, which has to be little-endian for
// the UTF-16LE case, and adds a two-byte terminator: 3 units give 6 + 2 = 8 bytes.
std::string w16(const std::u16string &s) {
  return std::string(reinterpret_cast<const char *>(s.data()), 2 * s.size()) +
         std::string(2, '\0');
}

// Names round-trip between the caller's encoding and UTF-8 NFC.
TEST_F(IcuTest, NamesRoundTripInEachApiEncoding) {
  struct Case {
    const char *encoding;
    std::string caller;  // as the caller passes it, terminator included
    std::string utf8;
    // Width of the terminator in bytes; caller.size() already includes it.
    int nul;
  } cases[] = {
      {"ISO-8859-1", std::string("\xE9\0", 2), "\xC3\xA9", 1},
      {"ISO-8859-1", std::string("x_1\0", 4), "x_1", 1},
      {"UTF-8", std::string("caf\xC3\xA9\0", 6), "caf\xC3\xA9", 1},
      {"UTF-16LE", w16(u"r\u00e9\u20ac"), "r\xC3\xA9\xE2\x82\xAC", 2},
  };
  for (const Case &c : cases) {
    set_api(c.encoding);
    int width = 0;
    EXPECT_EQ(zlvicu_nul_bytes(env_, &width), 0);
    EXPECT_EQ(width, c.nul) << c.encoding;
    EXPECT_EQ(in(c.caller), c.utf8) << c.encoding;

    // One string back: exact size, then one byte too small.
    const int64_t need = static_cast<int64_t>(c.caller.size());
    // The buffer has 4 bytes more than need, but the calls are told need or need - 1, so the size
    // given to them decides and not the real one.
    std::vector<char> buf(need + 4, '#');
    int64_t surplus = 99;
    // Counts the terminating zero, so that the terminator is converted too: "x_1" gives 3 + 1 = 4.
    const int64_t z = static_cast<int64_t>(c.utf8.size()) + 1;
    EXPECT_EQ(zlvicu_to_user(env_, buf.data(), need, &surplus, c.utf8.c_str(), z, 0), 0);
    EXPECT_EQ(surplus, 0) << c.encoding;
    EXPECT_EQ(std::string(buf.data(), need), c.caller) << c.encoding;
    EXPECT_EQ(zlvicu_to_user(env_, buf.data(), need - 1, &surplus, c.utf8.c_str(), z, 0), 1207);
    EXPECT_EQ(surplus, -1) << c.encoding;

    // A name array: pointers into the caller's store, each terminated.
    char *const names8[] = {const_cast<char *>(c.utf8.c_str()), const_cast<char *>("b")};
    // Holds the same names packed one behind the other with their terminators; "x_1" and "b" take
    // 4 + 2 = 6 bytes.
    std::string store8 = c.utf8 + '\0' + "b" + '\0';
    char *ptrs[2] = {};
    std::vector<char> store(64, '#');
    EXPECT_EQ(zlvicu_names_to_user(env_, ptrs, store.data(), 64, &surplus, names8, 2,
                                   store8.data(), static_cast<int64_t>(store8.size()), 0),
              0);
    EXPECT_EQ(ptrs[0], store.data());
    EXPECT_EQ(std::string(ptrs[0], c.caller.size()), c.caller) << c.encoding;
    // The second name starts right behind the first one's terminator, at byte 8 in the UTF-16LE
    // case.
    EXPECT_EQ(ptrs[1], store.data() + c.caller.size());
    const int64_t b_size = c.nul == 2 ? 4 : 2;  // "b" and its terminator
    // In the UTF-16LE case 64 - 8 - 4 = 52 bytes stay free.
    EXPECT_EQ(surplus, 64 - static_cast<int64_t>(c.caller.size()) - b_size);
    // A store too small: 1207, nothing copied.
    std::vector<char> small(2, '#');
    // Even the shortest case needs 4 bytes, 2 for the name and 2 for "b", so a store of 2 is too
    // small in each encoding.
    EXPECT_EQ(zlvicu_names_to_user(env_, ptrs, small.data(), 2, &surplus, names8, 2,
                                   store8.data(), static_cast<int64_t>(store8.size()), 0),
              1207);
    EXPECT_LT(surplus, 0);
    EXPECT_EQ(small[0], '#');
  }
}

TEST_F(IcuTest, AsciiPassesThroughWithoutCopy) {
  set_api("ISO-8859-1");
  const char *name = "plain_name";
  const char *use = nullptr;
  // A non-null start value shows that the call itself clears owned.
  char *owned = reinterpret_cast<char *>(1);
  EXPECT_EQ(zlvicu_to_internal(env_, name, &use, &owned), 0);
  EXPECT_EQ(use, name);
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(zlvicu_to_internal(env_, nullptr, &use, &owned), 0);
  EXPECT_EQ(use, nullptr);
}

// A caller string not in form NFC is composed even when the API encoding is
// UTF-8.
TEST_F(IcuTest, NormalisesToNfc) {
  set_api("UTF-8");
  // U+0065 followed by U+0301, 3 bytes in UTF-8, becomes the single U+00E9, 2 bytes.
  EXPECT_EQ(in("e\xCC\x81"), "\xC3\xA9");
}

TEST_F(IcuTest, InvalidInputGivesConversionError) {
  set_api("ISO-8859-1");
  int64_t surplus = 0;
  char buf[16];
  // Internal text that is not UTF-8 cannot be handed back.
  EXPECT_EQ(zlvicu_to_user(env_, buf, sizeof buf, &surplus, "a\xFF\xC3", 16, 0), 1235);
  EXPECT_EQ(surplus, 0);
  char *const bad[] = {const_cast<char *>("\xC3(")};
  char *ptrs[1];
  EXPECT_EQ(zlvicu_names_to_user(env_, ptrs, buf, sizeof buf, &surplus, bad, 1, "\xC3(", 3, 0),
            1235);
  // ptrs started uninitialised, so the call wrote this null: a name that failed leaves no pointer
  // to half converted text.
  EXPECT_EQ(ptrs[0], nullptr);
  char text[4096] = "ok \xF0\x28";
  EXPECT_EQ(zlvicu_check_utf8(env_, text), 1235);
  // Bytes illegal in the caller's encoding become the substitution
  // character, without an error and without a crash.
  set_api("UTF-8");
  // The literal is split because b is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(in("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  set_api("UTF-16LE");
  // Low byte first, 00 D8 is the unit 0xD800, a surrogate without its partner. The length 6 is
  // given because the zero bytes would end the literal early.
  EXPECT_EQ(in(std::string("a\0\x00\xD8\0\0", 6)), "a\xEF\xBF\xBD");  // lone surrogate
}

TEST_F(IcuTest, CutTextGivesSizeEstimate) {
  set_api("UTF-16LE");
  int64_t surplus = 0;
  // The most bytes the converter makes of one UTF-16 unit; the estimates below are multiples of
  // it.
  const int64_t m = ucnv_getMaxCharSize(env_->api_converter);
  // The text did not fit where it was produced (surplus -5 of 10 bytes):
  // 14 bytes needed.
  EXPECT_EQ(zlvicu_to_user(env_, nullptr, 0, &surplus, nullptr, 10, -5), 1207);
  // The 10 added to the length is also in ICU's own bound for a converted string, (length + 10)
  // times the largest character size. With no room at all the whole estimate is missing.
  EXPECT_EQ(surplus, 0 - (14 + 10) * m - 1);
  // 1000 bytes cover the same estimate, so the cut text is no error here, although neither a
  // buffer nor text is passed.
  EXPECT_EQ(zlvicu_to_user(env_, nullptr, 1000, &surplus, nullptr, 10, -5), 0);
  EXPECT_EQ(zlvicu_names_to_user(env_, nullptr, nullptr, 0, &surplus, nullptr, 2, nullptr, 10, 0),
            1207);
  // 10 bytes of text plus 10 for each of the 2 names, times m.
  EXPECT_EQ(surplus, -(10 + 20) * m);
}

TEST_F(IcuTest, CheckUtf8InPlace) {
  set_api("ISO-8859-1");
  // The call converts in place and gets no size, so it counts on a block of 4096 bytes however
  // short the text is.
  char text[4096] = "status: caf\xC3\xA9";
  EXPECT_EQ(zlvicu_check_utf8(env_, text), 0);
  EXPECT_STREQ(text, "status: caf\xE9");
  set_api("UTF-16BE");
  char t2[4096] = "ok";
  EXPECT_EQ(zlvicu_check_utf8(env_, t2), 0);
  EXPECT_EQ(std::string(t2, 6), std::string("\0o\0k\0\0", 6));
  // Twice as long in UTF-16 it no longer fits: refused, the text kept.
  char t3[4096] = {};
  // 2100 letters take 4200 bytes in UTF-16, before the terminator, and the block has 4096.
  memset(t3, 'a', 2100);
  t3[2100] = 0;
  const std::string before(t3, 4096);
  EXPECT_EQ(zlvicu_check_utf8(env_, t3), 1235);
  EXPECT_EQ(std::string(t3, 4096), before);
}

TEST_F(IcuTest, ArrayConversion) {
  set_api("ISO-8859-1");
  const char *strings[] = {"a", nullptr, "\xE9t\xE9"};
  ZlvicuArray h{};
  ASSERT_EQ(zlvicu_array_to_internal(env_, strings, 3, &h), 0);
  EXPECT_EQ(h.count, 3);
  // ASCII text is handed on as the caller's pointer and a null entry stays null. Just the
  // converted third string is also in owned, which tells what has to be freed.
  EXPECT_EQ(h.converted[0], strings[0]);
  EXPECT_EQ(h.converted[1], nullptr);
  EXPECT_STREQ(h.converted[2], "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(h.owned[0], nullptr);
  EXPECT_EQ(h.owned[2], h.converted[2]);
  zlvicu_array_free(env_, &h);
  EXPECT_EQ(h.converted, nullptr);
  // A null array counts as empty whatever count is given, hence 0 and not 3.
  EXPECT_EQ(zlvicu_array_to_internal(env_, nullptr, 3, &h), 0);
  EXPECT_EQ(h.count, 0);
}

TEST_F(IcuTest, AllocationFailuresLeakNothing) {
  set_api("ISO-8859-1");
  // set_api ran before the swap, so the converter is not part of what the sweep makes fail.
  Allocator *saved = env_->allocator;
  zelvo_test::failalloc_sweep([&](Allocator *a) {
    env_->allocator = a;
    const char *strings[] = {"\xE9", "x", "\xE8"};
    ZlvicuArray h{};
    int status = zlvicu_array_to_internal(env_, strings, 3, &h);
    // Runs after a failed conversion as well, so a partly built h must be fit for freeing.
    zlvicu_array_free(env_, &h);
    char *out = nullptr;
    // Later steps run only while status is 0, so the code returned is that of the first failure;
    // out stays null when this step is skipped.
    if (status == 0) status = zlvicu_latin1_to_utf8(env_, "\xE9t\xE9", &out);
    zlvsys_free(a, &out);
    int64_t surplus = 0;
    char buf[8];
    if (status == 0) status = zlvicu_to_user(env_, buf, 8, &surplus, "\xC3\xA9", 3, 0);
    // Put back before each run ends, so that env_ does not keep the allocator that belongs to the
    // sweep.
    env_->allocator = saved;
    return status;
  });
  env_->allocator = saved;
}

TEST(Icu, Converters) {
  UConverter *c = nullptr;
  // The platform default and its fallback never name US-ASCII.
  for (const char *name : {static_cast<const char *>(nullptr), "", "*"}) {
    ASSERT_EQ(zlvicu_open(name, &c), 0);
    EXPECT_NE(ucnv_getType(c), UCNV_US_ASCII);
    zlvicu_close(c);
  }
  EXPECT_NE(zlvicu_open("definitely-not-an-encoding", &c), 0);
  // c still held the converter closed in the last round, so this null was written by the failed
  // open.
  EXPECT_EQ(c, nullptr);
  // The two properties are independent: ibm-37 is EBCDIC, with a one-byte terminator but not ASCII
  // compatible.
  struct Case {
    const char *name;
    int ascii;
    int nul;
  } cases[] = {{"ISO-8859-1", 1, 1}, {"UTF-8", 1, 1},    {"UTF-16LE", 0, 2},
               {"UTF-16", 0, 2},     {"UTF-32BE", 0, 4}, {"ibm-37", 0, 1}};
  for (const Case &k : cases) {
    ASSERT_EQ(zlvicu_open(k.name, &c), 0) << k.name;
    EXPECT_EQ(zlvicu_is_ascii_compatible(c), k.ascii) << k.name;
    EXPECT_EQ(zlvicu_nul_width(c), k.nul) << k.name;
    zlvicu_close(c);
  }
  zlvicu_close(nullptr);
  EXPECT_EQ(zlvicu_is_ascii_compatible(nullptr), 0);
}

TEST(Icu, CharToUser) {
  UConverter *c = nullptr;
  ASSERT_EQ(zlvicu_open_for_api("ISO-8859-1", &c), 0);
  char scratch[32];
  int used = 0, bad = -1;
  // Three bytes are offered but one character is taken: used is 2 and the x is left for a next
  // call.
  EXPECT_EQ(zlvicu_char_to_user(c, "\xC3\xA9x", 3, scratch, &used, &bad), 0);
  EXPECT_EQ(used, 2);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(static_cast<unsigned char>(scratch[0]), 0xE9);
  // The euro sign has no Latin-1 form: reported, not substituted.
  EXPECT_EQ(zlvicu_char_to_user(c, "\xE2\x82\xAC", 3, scratch, &used, &bad), 0);
  EXPECT_EQ(used, 3);
  // A character missing in the target is flagged with status 0, and used still says how many bytes
  // to step over.
  EXPECT_EQ(bad, 1);
  // In turn: a byte that UTF-8 never uses, a lead byte without its continuation, a sequence cut at
  // the end, and a lone continuation byte.
  for (const char *invalid : {"\xFF", "\xC3(", "\xE2\x82", "\x80"}) {
    EXPECT_EQ(zlvicu_char_to_user(c, invalid, static_cast<int64_t>(strlen(invalid)), scratch,
                                  &used, &bad),
              1235)
        << invalid;
  }
  zlvicu_close(c);
  EXPECT_EQ(zlvicu_open_for_api("no-such", &c), 1);
  EXPECT_EQ(c, nullptr);
}

TEST(Icu, TextHelpers) {
  EXPECT_EQ(zlvicu_utf8_count_chars("\xC3\xA9" "A"), 2);
  EXPECT_EQ(zlvicu_utf8_count_chars(nullptr), 0);
  EXPECT_EQ(zlvicu_is_ascii_n("ab\xC3", 2), 1);
  EXPECT_EQ(zlvicu_is_ascii_n("ab\xC3", 3), 0);
  // A zero byte ends the scan before the count does, so the C3 behind it is not seen.
  EXPECT_EQ(zlvicu_is_ascii_n("a\0\xC3", 3), 1);
  EXPECT_EQ(zlvicu_is_ascii_n(nullptr, 5), 1);
  struct Case {
    std::string in, out;
  } cases[] = {
      {"\x41\xFF\x42\xC3", "AB"},
      {"ok \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "ok \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xED\xA0\x80x", "x"},      // encoded surrogate
      {"\xC0\xAFy", "y"},          // overlong
      {"\x80\xBF\xFE", ""},        // stray bytes
      {"\xE2\x82z", "z"},          // cut sequence
  };
  for (const Case &c : cases) {
    std::string t = c.in;
    int64_t n = zlvicu_sanitize_utf8(t.data(), static_cast<int64_t>(t.size()));
    EXPECT_EQ(n, static_cast<int64_t>(c.out.size()));
    // t keeps its old size, so the comparison goes through c_str(), which stops at the zero behind
    // the shortened text: the first case shrinks from 4 bytes to 2.
    EXPECT_EQ(std::string(t.c_str()), c.out);
  }
}

TEST(Icu, Latin1ToUtf8) {
  char *out = nullptr;
  EXPECT_EQ(zlvicu_latin1_to_utf8(nullptr, "f\xFCr", &out), 0);
  EXPECT_STREQ(out, "f\xC3\xBCr");
  // Without an environment the copy comes from the default allocator and goes back to it.
  zlvsys_free(zlvallocator_default, &out);
}

}  // namespace
