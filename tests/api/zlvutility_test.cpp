// Entry checks, the range check and the name and string helpers.
#include <cstring>
#include <string>

#include "apitest.h"
#include "zelvo/env/env.h"
#include "zelvo/mipext/zlvutility.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Pins down the small helpers that other entry points lean on: the environment and object check,
// the range check, text matching, default names, maxima and the name search. The fixture tests
// need an open environment or its error lines, while the text tests run without one. Return
// conventions differ: the entry checks give an error code with 0 for success, whereas the range
// check gives 1 for success. Flags returned by the name search belong to the caller.
class Utility : public ApiTest {
 protected:
  ZLVENV *e() { return env->inner; }
};

TEST_F(Utility, EntryCheckOrder) {
  EXPECT_EQ(api_check_env_lp(nullptr, nullptr), 1002);
  // An object listed under another root environment is not a member.
  int status = 0;
  ZLVENVptr other = ZLVopenZELVO(&status);
  ASSERT_NE(other, nullptr);
  // Parameter sets stand in for the problem pointer: membership is decided by the root environment
  // that lists the object.
  ZLVPARAMSETptr foreign = ZLVparamsetcreate(other, nullptr);
  ZLVPARAMSETptr own = ZLVparamsetcreate(env, nullptr);
  ASSERT_NE(foreign, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(api_check_env_lp(e(), foreign), 1806);
  EXPECT_EQ(api_check_env_lp(e(), own), 0);
  // Inside an informational callback 1806 still comes first.
  env_mark_info_callback(e());
  EXPECT_EQ(api_check_env_lp(e(), foreign), 1806);
  EXPECT_EQ(api_check_env_lp(e(), own), 1804);
  // Leaves the callback state again before the sets are freed through the public calls.
  e()->callback_state = 0;
  EXPECT_EQ(ZLVparamsetfree(env, &own), 0);
  EXPECT_EQ(ZLVparamsetfree(other, &foreign), 0);
  EXPECT_EQ(ZLVcloseZELVO(&other), 0);
}

TEST_F(Utility, RangeCheck) {
  // A begin above the end is an empty range and passes silently, even though 5 is beyond the limit
  // 3.
  EXPECT_EQ(api_check_range(e(), "ZLVgetx", 5, 2, 0, 3), 1);
  EXPECT_TRUE(errors.lines.empty());
  EXPECT_EQ(api_check_range(e(), "ZLVgetx", 0, 2, 0, 3), 1);
  // Both ends are wrong and both are reported in one call. The upper limit 10 is exclusive, hence
  // the 9 in the message.
  EXPECT_EQ(api_check_range(e(), "ZLVSgetcols", -1, 10, 0, 10), 0);
  ASSERT_EQ(errors.lines.size(), 2u);
  EXPECT_EQ(errors.lines[0], "ZELVO Error  1205: ZLVSgetcols: 'begin' value -1 is less than 0.\n");
  EXPECT_EQ(errors.lines[1], "ZELVO Error  1206: ZLVSgetcols: 'end' value 10 is greater than 9.\n");
}

TEST(UtilityText, WildcardsAndKeywords) {
  // '*' also matches nothing, '?' needs exactly one character, a newline ends the pattern, and a
  // null pattern matches any text.
  struct Case {
    const char *text, *pattern;
    int match;
  } cases[] = {
      {"x1", "x1*", 1},   {"x10", "x1*", 1}, {"x100", "x1*", 1}, {"x2", "x1*", 0},
      {"c9", "c?", 1},    {"c10", "c?", 0},  {"x1", "x1\n", 1},  {"abc", nullptr, 1},
      {"", "*", 1},       {"ab", "a*b*", 1}, {"ab", "a?b", 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(util_wildcard_match(c.text, c.pattern), c.match) << c.text << " ~ "
                                                               << (c.pattern ? c.pattern : "null");
  // The first argument is the abbreviation and the second the full keyword, so swapping the roles
  // fails.
  EXPECT_EQ(util_keyword_prefix_nocase("MAX", "maximize"), 1);
  EXPECT_EQ(util_keyword_prefix_nocase("MAXIMIZE", "max"), 0);
  EXPECT_EQ(util_keyword_prefix_nocase("", "anything"), 1);
  EXPECT_EQ(util_has_wildcard(nullptr), 0);
  EXPECT_EQ(util_has_wildcard("a?"), 1);
  EXPECT_EQ(util_span_space(" \t\nx"), 3);
  // The byte e9 is negative where char is signed; it must still count as a non-space.
  EXPECT_EQ(util_span_nonspace("ab\xe9 c"), 3);
  char blanks[8];
  util_fill_blanks(blanks, 3);
  EXPECT_STREQ(blanks, "   ");
  // A negative count acts as zero and still writes the terminator, wiping the blanks from the call
  // before.
  util_fill_blanks(blanks, -2);
  EXPECT_STREQ(blanks, "");
  EXPECT_EQ(ZLVtolowerlookup['Q'], 'q');
  EXPECT_EQ(ZLVtoupperlookup['q'], 'Q');
  EXPECT_EQ(ZLVtoupperlookup['1'], '1');
  EXPECT_NE(ZLVisspacelookup[' '], 0);
}

TEST(UtilityText, DefaultNamesAndMaxima) {
  char buf[24];
  // Indices start at 0 but default names at 1, so column 0 is x1. An index equal to the count
  // gives an empty string.
  EXPECT_STREQ(util_colname_or_default(nullptr, 3, 0, buf), "x1");
  EXPECT_STREQ(util_rowname_or_default(nullptr, 3, 2, buf), "c3");
  EXPECT_STREQ(util_colname_or_default(nullptr, 3, 3, buf), "");
  char a[] = "a", b[] = "b";
  char *names[] = {a, b};
  EXPECT_STREQ(util_colname_or_default(names, 2, 1, buf), "b");
  EXPECT_STREQ(util_colname_or_default(names, 2, 2, buf), "");
  const int32_t v[] = {3, 9, -2};
  EXPECT_EQ(util_int_array_max(3, v, nullptr), 9);
  EXPECT_EQ(util_int_array_max(0, v, nullptr), INT32_MIN);
  // All values are negative, so a maximum that started from 0 would be wrong.
  const int64_t w[] = {-5, -7};
  EXPECT_EQ(util_long_array_max(2, w, nullptr), -5);
  EXPECT_EQ(util_long_array_max(0, w, nullptr), INT64_MIN);
}

TEST_F(Utility, NamesByPattern) {
  int64_t first = 0, last = 0;
  int32_t *flags = nullptr;
  ASSERT_EQ(util_find_names_by_pattern(e(), nullptr, nullptr, 12, 'c', "x1*", &first, &last,
                                       &flags),
            0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 11);  // x1, x10, x11, x12
  // The flags hold 1 for a match, at indices 0, 9, 10 and 11.
  EXPECT_EQ(flags[0] + flags[1] + flags[9] + flags[10] + flags[11], 4);
  // Released before the next search overwrites the pointer, with the allocator of the environment
  // that was searched.
  zlvsys_free(e()->allocator, &flags);
  ASSERT_EQ(util_find_names_by_pattern(e(), nullptr, nullptr, 3, 'r', "z*", &first, &last,
                                       &flags),
            0);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
  zlvsys_free(e()->allocator, &flags);
  EXPECT_EQ(util_find_names_by_pattern(e(), nullptr, nullptr, -1, 'r', "*", &first, &last,
                                       &flags),
            1001);
  EXPECT_EQ(flags, nullptr);
}

TEST(BridgeExports, ThreadNumberJniAndBigReal) {
  EXPECT_EQ(ZLVEgetThreadNumber(nullptr), -1);
  EXPECT_EQ(ZLVEsetJNI(nullptr, nullptr), 0);
  EXPECT_EQ(ZLVLEgetbigreal(), 1e75);
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(ZLVSEgetThreadNumber(env), env->thread_number);
  int marker = 0;
  EXPECT_EQ(ZLVEsetJNI(env, &marker), 0);
  EXPECT_EQ(env->jni_env, &marker);
  EXPECT_EQ(ZLVcloseZELVO(&env), 0);
}

}  // namespace
