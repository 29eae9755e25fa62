// Every model of the QP set through ZLVqpopt with the primal and the dual
// QP simplex, presolve on and off: the known optimum (relative 1e-6, or
// absolute for the models whose optimum is at 0) and the optimality
// conditions computed from the model as read.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "qp_kktcheck.h"
#include "support/support.h"
#include "zelvo.h"

namespace {

using Param = std::tuple<std::string, int, int>;

class QpSetLong : public ::testing::TestWithParam<Param> {};

TEST_P(QpSetLong, SolvesAtKnownOptimumWithKkt) {
  const auto &[name, method, preind] = GetParam();
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, method);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, preind);
  ZLVLP *lp = ZLVcreateprob(env, &st, name.c_str());
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("qp/" + name + ".qps.gz").c_str(), nullptr), 0);
  EXPECT_EQ(ZLVqpopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  const zelvo_test::KktModel md = zelvo_test::kkt_model(env, lp);
  std::vector<double> x(size_t(md.n) + 1), pi(size_t(md.m) + 1), d(size_t(md.n) + 1);
  double obj = 0.0;
  ASSERT_EQ(ZLVsolution(env, lp, &st, &obj, x.data(), pi.data(), nullptr, d.data()), 0);
  const double z = zelvo_test::known_optimum("qp", name);
  static const std::set<std::string> absolute = {"hs51", "s268", "tame"};
  const double tol = absolute.count(name) ? 1e-6 : 1e-6 * std::max(1.0, std::fabs(z));
  EXPECT_NEAR(obj, z, tol);
  EXPECT_EQ(qpcheck::check(md, x, pi, d), "");
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

std::vector<Param> all_cases() {
  std::vector<Param> out;
  for (const auto &[name, z] : zelvo_test::known_optima("qp")) {
    (void)z;
    for (int method : {1, 2})
      for (int preind : {0, 1}) out.emplace_back(name, method, preind);
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(QpSet, QpSetLong, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Param> &info) {
                           return std::get<0>(info.param) + (std::get<1>(info.param) == 1 ? "_primal" : "_dual") +
                                  (std::get<2>(info.param) ? "_pre" : "_nopre");
                         });

}  // namespace
