// Every model of the QP set through ZLVqpopt with the primal and the dual
// QP simplex, presolve on and off: the known optimum (relative 1e-6, or
// absolute for the models whose optimum is at 0), the optimality
// conditions and the point's feasibility (1e-6 of each limit) computed
// from the model as read. A model refused as non-convex must carry a
// direction of negative curvature. Every solve has a time limit; the
// largest models skip the methods that cannot finish them in it
// (support/qp_budget.h).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "qp_feas.h"
#include "qp_kktcheck.h"
#include "support/qp_budget.h"
#include "support/support.h"
#include "zelvo.h"

namespace {

using Param = std::tuple<std::string, int, int>;

class QpSetLong : public ::testing::TestWithParam<Param> {};

TEST_P(QpSetLong, SolvesAtKnownOptimumWithKkt) {
  const auto &[name, method, preind] = GetParam();
  const zelvo_test::QpRoad road = method == 1 ? zelvo_test::QpRoad::PrimalSimplex : zelvo_test::QpRoad::DualSimplex;
  if (zelvo_test::qp_road_skipped(name, road, preind != 0)) GTEST_SKIP() << name << " does not finish this way in time";
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetdblparam(env, ZLV_PARAM_TILIM, zelvo_test::kQpSolveLimit);
  ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, method);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, preind);
  ZLVLP *lp = ZLVcreateprob(env, &st, name.c_str());
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("qp/" + name + ".qps.gz").c_str(), nullptr), 0);
  const int st_opt = ZLVqpopt(env, lp);
  const zelvo_test::KktModel md = zelvo_test::kkt_model(env, lp);
  if (st_opt == 5002) {
    // Refused as non-convex: the refusal must stand on a direction of
    // negative curvature, checked here from Q as read.
    std::vector<double> v(size_t(md.n) + 1);
    ASSERT_EQ(ZLVqpindefcertificate(env, lp, v.data()), 0);
    double curv = 0.0;
    for (int j = 0; j < md.n; ++j)
      for (ZLVNNZ k = md.qbeg[size_t(j)]; k < md.qbeg[size_t(j) + 1]; ++k)
        curv += v[size_t(md.qind[size_t(k)])] * md.qval[size_t(k)] * v[size_t(j)];
    EXPECT_LT(md.sense * curv, 0.0);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    return;
  }
  EXPECT_EQ(st_opt, 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  std::vector<double> xr(size_t(md.n) + 1);
  ASSERT_EQ(ZLVgetx(env, lp, xr.data(), 0, md.n - 1), 0);
  EXPECT_LE(qpfeas::violation(md, xr), 1e-6);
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
                           return zelvo_test::test_name(std::get<0>(info.param) + (std::get<1>(info.param) == 1 ? "_primal" : "_dual") +
                                                      (std::get<2>(info.param) ? "_pre" : "_nopre"));
                         });

}  // namespace
