// Case names made from model file names: valid for GoogleTest whatever the
// file name holds, and distinct for distinct names.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/support.h"

namespace {

bool valid(const std::string &s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

TEST(TestNames, EveryCharacterOutsideLettersAndDigitsBecomesUnderscore) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"afiro", "afiro"},        {"cont-101", "cont_101"}, {"a b.c+d", "a_b_c_d"},
      {"q(1)/x", "q_1__x"},      {"", "_"},                {"caf\xc3\xa9", "caf__"},
      {"UPPER9", "UPPER9"},
  };
  for (const auto &c : cases) EXPECT_EQ(zelvo_test::test_name(c.in), c.out) << c.in;
}

TEST(TestNames, DistinctInputsGetDistinctNamesAndRepeatsTheSame) {
  const std::vector<std::string> in = {"m-1", "m_1", "m.1", "m_1_2", "m 1"};
  std::set<std::string> seen;
  for (const auto &s : in) {
    const std::string name = zelvo_test::test_name(s);
    EXPECT_TRUE(valid(name)) << name;
    EXPECT_TRUE(seen.insert(name).second) << s << " shares " << name;
    EXPECT_EQ(zelvo_test::test_name(s), name) << s;
  }
}

// Registered at start-up: an invalid or repeated name would stop the
// binary before any test runs.
class NamedAfterFiles : public ::testing::TestWithParam<std::string> {};

TEST_P(NamedAfterFiles, Registers) { EXPECT_TRUE(valid(zelvo_test::test_name(GetParam()))); }

INSTANTIATE_TEST_SUITE_P(Files, NamedAfterFiles,
                         ::testing::Values("cont-101", "cont_101", "x.mps.gz", "a b", "#1", "$1", "\t1"),
                         [](const auto &info) { return zelvo_test::test_name(info.param); });

}  // namespace
