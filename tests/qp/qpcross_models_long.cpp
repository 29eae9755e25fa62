// Every model of the QP set by the barrier with a crossover to an optimal
// basis: ZLVhybbaropt with the primal crossover and ZLVqpopt (QP method 4,
// the dual crossover chosen by ZLV_PARAM_BARCROSSALG). The result is an optimal basis at the known optimum
// (relative 1e-6, absolute for the models whose optimum is at 0) whose
// point passes the optimality conditions computed from the model as read,
// and the QP simplex restarted from that basis ends at the same objective
// in a few iterations. On the set's non-convex model both ways keep the
// barrier's first-order point instead (status 24, not a basic solution):
// the QP simplex a crossover hands its basis to presumes a convex
// objective. Each way runs with presolve on and off. Every solve
// has a time limit; the largest models skip the ways that cannot finish
// them in it (support/qp_budget.h).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "qp_kktcheck.h"
#include "support/qp_budget.h"
#include "support/support.h"
#include "zelvo.h"

namespace {

// The model of the set whose Q is not positive semidefinite (smallest
// eigenvalue about -1.3e-5 against a largest of 10.8).
const std::set<std::string> kNonConvex = {"values"};

// (model, way, presolve): way 1 ZLVhybbaropt with the primal crossover, 2
// ZLVqpopt by QP method 4 with the dual crossover.
using Param = std::tuple<std::string, int, int>;

class QpCrossModelsLong : public ::testing::TestWithParam<Param> {};

TEST_P(QpCrossModelsLong, OptimalBasisAtTheKnownOptimum) {
  const auto &[name, way, presolve] = GetParam();
  const zelvo_test::QpRoad road =
      way == 1 ? zelvo_test::QpRoad::HybridPrimalCross : zelvo_test::QpRoad::BarrierDualCross;
  if (zelvo_test::qp_road_skipped(name, road, presolve != 0)) GTEST_SKIP() << name << " does not finish this way in time";
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetdblparam(env, ZLV_PARAM_TILIM, zelvo_test::kQpSolveLimit);
  ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, presolve);
  ZLVLP *lp = ZLVcreateprob(env, &st, name.c_str());
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("qp/" + name + ".qps.gz").c_str(), nullptr), 0);
  if (way == 1) {
    EXPECT_EQ(ZLVhybbaropt(env, lp, 'p'), 0);
  } else {
    ZLVsetintparam(env, ZLV_PARAM_BARCROSSALG, 2);
    ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, 4);
    EXPECT_EQ(ZLVqpopt(env, lp), 0);
  }
  const bool nonconvex = kNonConvex.count(name) != 0;
  ASSERT_EQ(ZLVgetstat(env, lp), nonconvex ? 24 : 1);
  EXPECT_GT(ZLVgetbaritcnt(env, lp), 0);
  if (!nonconvex) {
    EXPECT_EQ(ZLVgetmethod(env, lp), way);
  }
  const zelvo_test::KktModel md = zelvo_test::kkt_model(env, lp);
  std::vector<double> x(size_t(md.n) + 1), pi(size_t(md.m) + 1), d(size_t(md.n) + 1);
  double obj = 0.0;
  ASSERT_EQ(ZLVsolution(env, lp, &st, &obj, x.data(), pi.data(), nullptr, d.data()), 0);
  const double z = zelvo_test::known_optimum("qp", name);
  static const std::set<std::string> absolute = {"hs51", "s268", "tame"};
  const double tol = absolute.count(name) ? 1e-6 : 1e-6 * std::max(1.0, std::fabs(z));
  EXPECT_NEAR(obj, z, tol);
  EXPECT_EQ(qpcheck::check(md, x, pi, d), "");
  if (nonconvex) {
    int soltype = -1;
    EXPECT_EQ(ZLVsolninfo(env, lp, nullptr, &soltype, nullptr, nullptr), 0);
    EXPECT_EQ(soltype, 2);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    return;
  }
  std::vector<int> cstat(size_t(md.n) + 1), rstat(size_t(md.m) + 1);
  ASSERT_EQ(ZLVgetbase(env, lp, cstat.data(), rstat.data()), 0);
  // The QP simplex of the same kind from that basis, presolve off so that
  // the basis is the start.
  ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, way);
  ZLVsetintparam(env, ZLV_PARAM_ADVIND, 1);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  ASSERT_EQ(ZLVqpopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  EXPECT_LE(ZLVgetitcnt(env, lp), 5);
  double again = 0.0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &again), 0);
  EXPECT_NEAR(again, obj, tol);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

std::vector<Param> all_cases() {
  std::vector<Param> out;
  for (const auto &[name, z] : zelvo_test::known_optima("qp")) {
    (void)z;
    for (int way : {1, 2})
      for (int presolve : {1, 0}) out.emplace_back(name, way, presolve);
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(QpSet, QpCrossModelsLong, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Param> &info) {
                           return zelvo_test::test_name(std::get<0>(info.param) +
                                                      (std::get<1>(info.param) == 1 ? "_hybbaropt_primal" : "_qpopt_dual") +
                                                      (std::get<2>(info.param) == 1 ? "" : "_unpresolved"));
                         });

}  // namespace
