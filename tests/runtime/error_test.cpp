/*
 * Checks the error table against the public header, and the functions that turn a status into text
 * or print it on a message channel. The fixture opens a real environment and attaches a capturing
 * function to its error channel, so each test sees exactly what was written. The capture also
 * notes whether the tick counter was live during a write, since printing an error must not count
 * as work. Reporting takes the status by address because it may change it.
 */
#include "zelvo/runtime/error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"

namespace {

// Collects every piece of text written to a function destination, and
// whether the environment's tick counter was suspended at the time.
struct Capture {
  ZLVENV *env = nullptr;
  std::vector<std::string> writes;
  bool charged = false;
  // The message layer knows only a function and an opaque handle, so the capture passes itself as
  // the handle. It looks at the current counter during the write, because a suspension would be
  // over by the time the report returns; one charged write leaves the flag set.
  static void fn(void *handle, const char *text) {
    auto *c = static_cast<Capture *>(handle);
    c->writes.emplace_back(text);
    if (c->env->det->current != detmt_dummy_clock()) c->charged = true;
  }
};

class ErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    env_ = env_openzelvo(&status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(env_, nullptr);
    cap_.env = env_;
    // The channel keeps the address of cap_, and fn follows cap_.env, so env must be set before
    // any text can arrive. The environment is closed in TearDown, while cap_ still exists.
    ASSERT_EQ(message_addfuncdest(env_, env_->chnl_error, &cap_, Capture::fn), 0);
  }
  void TearDown() override {
    if (env_ != nullptr) env_close(&env_);
  }
  ZLVENV *env_ = nullptr;
  Capture cap_;
};

TEST(ErrorTable, SortedCompleteAndExact) {
  uint32_t n = 0;
  const ErrorRecord *t = error_table(&n);
  ASSERT_EQ(n, 245u);
  // Strict ascent also rules out duplicate codes, which the comparison with the header relies on.
  for (uint32_t i = 1; i < n; ++i) EXPECT_LT(t[i - 1].code, t[i].code);
  EXPECT_EQ(t[0].code, 1001);
  EXPECT_EQ(t[n - 1].code, 6002);
  const std::map<int, std::string> spot = {
      {1001, "Out of memory"},
      {1205, "%s: 'begin' value %lld is less than %lld"},
      {1422, "Could not open file '%s' for writing"},
      {1660, "Line %lld:  Not enough entries"},
      {1810, "32-bit overflow"},
      {3018, "Magnitude of variable %s: %g exceeds integer limit %d"},
      {6002, "Illegal quadratic constraint sense"},
  };
  for (const auto &[code, text] : spot) {
    const ErrorRecord *r = error_lookup(code);
    ASSERT_NE(r, nullptr) << code;
    EXPECT_EQ(r->text, text);
  }
  for (int absent : {0, 1000, 1005, 1016, 1099, 5000, 9034, -1}) EXPECT_EQ(error_lookup(absent), nullptr);
}

// The public ZLVERR_ macros and the table must list the same codes.
TEST(ErrorTable, PublicMacrosMatchTable) {
  // The header is read as text, because the preprocessor offers no way to list the macros it has
  // defined.
  std::ifstream in(std::string(ZELVO_TEST_SOURCE_DIR) + "/../include/zelvo.h");
  ASSERT_TRUE(in.good());
  std::string line;
  bool inside = false;
  std::map<int, std::string> macros;
  std::vector<std::string> names;
  // Only a name followed by a plain decimal number matches. A definition with a trailing comment
  // would be passed over and then show up as a wrong size below.
  const std::regex def(R"(^#define\s+(ZLVERR_[A-Z0-9_]+)\s+(\d+)\s*$)");
  while (std::getline(in, line)) {
    if (line.find("begin section: error codes") != std::string::npos) inside = true;
    if (line.find("end section: error codes") != std::string::npos) inside = false;
    std::smatch m;
    if (inside && std::regex_match(line, m, def)) {
      int code = std::stoi(m[2]);
      // emplace leaves an existing entry alone and returns false in second, which exposes a code
      // used by two macros.
      EXPECT_TRUE(macros.emplace(code, m[1]).second) << "code defined twice: " << code;
      names.push_back(m[1]);
    }
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "duplicate name";
  uint32_t n = 0;
  const ErrorRecord *t = error_table(&n);
  // Equal sizes together with each table code being found among the macros make the two sets
  // equal, as neither side holds a code twice.
  ASSERT_EQ(macros.size(), n);
  for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(macros.count(t[i].code), 1u) << t[i].code;
  EXPECT_EQ(macros[ZLVERR_NO_MEMORY], "ZLVERR_NO_MEMORY");
  EXPECT_EQ(ZLVERR_NO_ENVIRONMENT, 1002);
  EXPECT_EQ(ZLVERR_UNSUPPORTED_OPERATION, 1811);
}

// A negative status comes back positive and prints nothing, as -1003 shows; a positive one is left
// as it is. The code is printed five characters wide, hence two spaces before 1001 and one before
// 12345.
TEST_F(ErrorTest, ReportPrintsOnceOrNotAtAll) {
  struct Case {
    int status;
    int after;
    const char *line;  // null: nothing printed
  };
  const Case cases[] = {
      {1001, 1001, "ZELVO Error  1001: Out of memory.\n"},
      {-1003, 1003, nullptr},
      {0, 0, nullptr},
      {1810, 1810, "ZELVO Error  1810: 32-bit overflow.\n"},
      {5000, 5000, "ZELVO Error  5000:  Unknown error code.\n"},
      {8999, 8999, "ZELVO Error  8999:  Unknown error code.\n"},
      {12345, 12345, "ZELVO Error 12345:  Unknown error code.\n"},
      {9034, 9034, nullptr},  // an aborted team: never printed
      {9031, 9031, "ZELVO Error  9031:  Unknown error code.\n"},
      {1117, 1117, "ZELVO Error  1117: Presolve determines problem is infeasible.\n"},
  };
  for (const Case &c : cases) {
    cap_.writes.clear();
    int s = c.status;
    error_report(env_, &s);
    EXPECT_EQ(s, c.after) << c.status;
    if (c.line == nullptr) {
      EXPECT_TRUE(cap_.writes.empty()) << c.status;
    } else {
      ASSERT_EQ(cap_.writes.size(), 1u) << c.status;
      EXPECT_EQ(cap_.writes[0], c.line);
    }
  }
  EXPECT_FALSE(cap_.charged) << "printing an error charged the tick counter";
}

TEST_F(ErrorTest, PresolveConclusionsFollowSwitch) {
  // With this parameter at 0 the six presolve codes keep their status but print nothing, while
  // 1001 is still printed. In the test above, 1117 is printed under the default setting.
  ASSERT_EQ(zlvparams_set_int(env_, 1043, 0), 0);
  for (int code : {1101, 1106, 1117, 1118, 1123, 1124}) {
    int s = code;
    error_report(env_, &s);
    EXPECT_EQ(s, code);
  }
  EXPECT_TRUE(cap_.writes.empty());
  int other = 1001;
  error_report(env_, &other);
  EXPECT_EQ(cap_.writes.size(), 1u);
}

TEST_F(ErrorTest, ReportToGivenChannel) {
  Capture warn;
  warn.env = env_;
  ASSERT_EQ(message_addfuncdest(env_, env_->chnl_warning, &warn, Capture::fn), 0);
  int s = 1423;
  error_report_to(env_, env_->chnl_warning, &s);
  EXPECT_TRUE(cap_.writes.empty());
  ASSERT_EQ(warn.writes.size(), 1u);
  // The report has no arguments to fill in, so the placeholder of the table text appears
  // literally.
  EXPECT_EQ(warn.writes[0], "ZELVO Error  1423: Could not open file '%s' for reading.\n");
}

TEST_F(ErrorTest, NothingPrintedWithoutLiveEnvironment) {
  int s = 1001;
  error_report(nullptr, &s);
  EXPECT_EQ(s, 1001);
  ZLVENV *self = env_->self;
  env_->self = nullptr;  // as after destruction
  error_report(env_, &s);
  // The pointer is put back so that TearDown closes a live environment.
  env_->self = self;
  EXPECT_TRUE(cap_.writes.empty());
}

TEST_F(ErrorTest, FormatKeepsPlaceholders) {
  EXPECT_STREQ(error_format(env_, 1205),
               "ZELVO Error  1205: %s: 'begin' value %lld is less than %lld.\n");
  // The text lives in a buffer of the environment, so a later call overwrites an earlier result.
  EXPECT_EQ(error_format(env_, 1205), env_->error_text);
  EXPECT_STREQ(error_format(env_, 5000), "Unknown error code 5000.\n");
  // The formatted text serves as a printf format here, and the argument is a long long to match
  // the %lld of the record.
  message_printf(env_, env_->chnl_error, error_format(env_, 1201), 7LL);
  ASSERT_EQ(cap_.writes.size(), 1u);
  EXPECT_EQ(cap_.writes[0], "ZELVO Error  1201: Column index 7 out of range.\n");
}

TEST(ErrorGetString, KnownAndUnknown) {
  char buf[ERROR_TEXT_CAPACITY];
  EXPECT_EQ(error_getstring(1810, buf), buf);
  EXPECT_STREQ(buf, "ZELVO Error  1810: 32-bit overflow.\n");
  // An unknown code returns null but still fills the buffer, so the return value alone tells the
  // two cases apart.
  EXPECT_EQ(error_getstring(1016, buf), nullptr);
  EXPECT_STREQ(buf, "ZELVO Error  1016: Unknown error code.\n");
}

TEST_F(ErrorTest, CheckInt32ClampsAndReports) {
  EXPECT_EQ(error_check_int32(env_, -5), -5);
  EXPECT_EQ(error_check_int32(env_, INT32_MAX), INT32_MAX);
  EXPECT_EQ(error_check_int32(env_, INT32_MIN), INT32_MIN);
  EXPECT_TRUE(cap_.writes.empty());
  // 3000000000 exceeds 2147483647 and is clamped to it, with one message for each clamped value.
  // Both limits themselves pass silently.
  EXPECT_EQ(error_check_int32(env_, 3000000000LL), INT32_MAX);
  EXPECT_EQ(error_check_int32(env_, -3000000000LL), INT32_MIN);
  ASSERT_EQ(cap_.writes.size(), 2u);
  EXPECT_EQ(cap_.writes[0], "ZELVO Error  1810: 32-bit overflow.\n");
  // Without an environment the value is still clamped, but there is no channel to print on.
  EXPECT_EQ(error_check_int32(nullptr, 1LL << 40), INT32_MAX);
  EXPECT_FALSE(cap_.charged);
}

}  // namespace
