// The small tests on a presolved MIP: its character, type-1 sets of
// binaries, and the shrink test of the repeated presolve.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"

namespace {

// One row of the table: rows, types and sets build the model, status is passed to the character
// call, and the last two fields are the expected results.
struct Case {
  const char *name;
  int rows;
  std::string types;  // one letter per column
  std::vector<std::pair<char, std::vector<int>>> sets;
  int status;  // handed in
  int character;
  bool binary_sos1;
};

// Wide continuous problems are -1 only beyond 5 x rows + 1000 columns;
// integer columns or a type-1 set of binaries make 1; a status wins.
const std::vector<Case> &cases() {
  // With 10 rows the limit is 5 x 10 + 1000 = 1050 columns, so 1050 still gives 0 and 1051 gives
  // -1. An empty type-1 set counts as binary, since no member breaks the condition.
  static const std::vector<Case> c = {
      {"continuous_1050_of_10_rows", 10, std::string(1050, 'C'), {}, 0, 0, false},
      {"continuous_1051_of_10_rows", 10, std::string(1051, 'C'), {}, 0, -1, false},
      {"one_integer_column", 10, std::string(1100, 'C') + "I", {}, 0, 1, false},
      {"semi_integer_column", 2, "CN", {}, 0, 1, false},
      {"status_handed_in", 10, std::string(1051, 'C'), {}, 1001, 1001, false},
      {"type1_set_of_binaries", 1, "BBC", {{'1', {0, 1}}}, 0, 1, true},
      {"type1_set_with_a_continuous_member", 1, "CCC", {{'1', {0, 2}}}, 0, 0, false},
      {"empty_type1_set", 1, "CC", {{'1', {}}}, 0, 1, true},
      {"type2_set_of_binaries", 1, "BB", {{'2', {0, 1}}}, 0, 1, false},
  };
  return c;
}

class MipCharacter : public ::testing::TestWithParam<Case> {};

TEST_P(MipCharacter, OfThePresolvedProblem) {
  const Case &c = GetParam();
  int st = 0;
  ZLVENVptr handle = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVLPptr lp = ZLVcreateprob(handle, &st, "p");
  ASSERT_EQ(st, 0);
  const int n = int(c.types.size());
  std::vector<double> obj(size_t(n), 0.0), lb(size_t(n), 0.0), ub(size_t(n), 1.0);
  ASSERT_EQ(ZLVnewcols(handle, lp, n, obj.data(), lb.data(), ub.data(), c.types.c_str(), nullptr), 0);
  std::vector<double> rhs(size_t(c.rows), 1.0);
  // The rows stay without coefficients; only their number matters to the column limit.
  ASSERT_EQ(ZLVnewrows(handle, lp, c.rows, rhs.data(), nullptr, nullptr, nullptr), 0);
  for (const auto &[type, members] : c.sets) {
    const ZLVNNZ beg = 0;
    std::vector<double> w;
    // Weights 1, 2, ... follow the member order, so they are distinct within a set.
    for (size_t k = 0; k < members.size(); ++k) w.push_back(double(k + 1));
    ASSERT_EQ(ZLVaddsos(handle, lp, 1, ZLVNNZ(members.size()), &type, &beg, members.data(), w.data(), nullptr), 0);
  }
  ZLVENV *env = api_inner_env(handle);
  // The sync follows the last change to the model and precedes the two checks, which take the
  // problem directly.
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  EXPECT_EQ(preadv_mip_character(lp, c.status, nullptr), c.character);
  EXPECT_EQ(preadv_has_binary_sos1(lp, nullptr), c.binary_sos1);
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MipCharacter, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

// The comparison is strict: from 100, a fraction of 0.1 asks for a loss above 10, so 89 passes and
// 90 does not. At fraction 0 a loss of one is enough, and an empty problem never shrinks.
TEST(MipShrink, ByMoreThanTheFraction) {
  EXPECT_TRUE(preadv_shrinks_by(100, 89, 0.1));
  EXPECT_FALSE(preadv_shrinks_by(100, 90, 0.1));
  EXPECT_FALSE(preadv_shrinks_by(100, 100, 0.0));
  EXPECT_TRUE(preadv_shrinks_by(100, 99, 0.0));
  EXPECT_FALSE(preadv_shrinks_by(0, 0, 0.5));
}

}  // namespace
