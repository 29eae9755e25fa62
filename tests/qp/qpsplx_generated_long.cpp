// Larger generated convex QPs (up to 10^4 columns), minimising and
// maximising, by both QP simplex methods: the optimality conditions hold
// and the two methods agree.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "qp_generate.h"
#include "qp_kktcheck.h"
#include "zelvo.h"

namespace {

using Param = std::tuple<int, int>;  // columns, sense

class QpGeneratedLong : public ::testing::TestWithParam<Param> {};

TEST_P(QpGeneratedLong, BothMethodsOptimalWithKkt) {
  const auto [n, sense] = GetParam();
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  double objs[2] = {0, 0};
  for (int method : {1, 2}) {
    SCOPED_TRACE("method " + std::to_string(method));
    ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, method);
    // A new problem for each method keeps the second run from starting at the basis the first one
    // left.
    ZLVLP *lp = ZLVcreateprob(env, &st, "gen");
    // The seed depends on n alone, so both methods get the same model: n = 100 gives 50 rows and
    // seed 107.
    ASSERT_EQ(qpgen::load(env, lp, n, n / 2, sense, unsigned(n) + 7u), 0);
    ASSERT_EQ(ZLVqpopt(env, lp), 0);
    ASSERT_EQ(ZLVgetstat(env, lp), 1);
    const zelvo_test::KktModel md = zelvo_test::kkt_model(env, lp);
    std::vector<double> x(size_t(md.n) + 1), pi(size_t(md.m) + 1), d(size_t(md.n) + 1);
    ASSERT_EQ(ZLVsolution(env, lp, &st, &objs[method - 1], x.data(), pi.data(), nullptr, d.data()), 0);
    // The check answers with text, and an empty string means that no condition failed.
    EXPECT_EQ(qpcheck::check(md, x, pi, d), "");
    ZLVfreeprob(env, &lp);
  }
  // The tolerance is relative with a floor of 1e-7: objectives near -999 may differ by 1e-4.
  EXPECT_NEAR(objs[0], objs[1], 1e-7 * (1.0 + std::fabs(objs[0])));
  ZLVcloseZELVO(&env);
}

// Test names take only letters, digits and underscores, so the sense -1 is spelled out: Param{100,
// -1} becomes n100_max.
std::string size_name(const ::testing::TestParamInfo<Param> &info) {
  return "n" + std::to_string(std::get<0>(info.param)) + (std::get<1>(info.param) > 0 ? "_min" : "_max");
}

// Three sizes times two senses give six cases.
INSTANTIATE_TEST_SUITE_P(Sizes, QpGeneratedLong,
                         ::testing::Combine(::testing::Values(100, 1000, 3000), ::testing::Values(1, -1)),
                         size_name);
// 10^4 columns: about five minutes for the two methods.
INSTANTIATE_TEST_SUITE_P(Large, QpGeneratedLong, ::testing::Values(Param{10000, 1}), size_name);

}  // namespace
