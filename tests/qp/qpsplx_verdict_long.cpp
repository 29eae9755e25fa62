// The QP simplex on liswet10, presolve on and off.
//
// Primal: once the refused candidates of a phase-1 pass come back, pricing
// must see them again, or the run ends its first phase with no candidate
// and calls the feasible model infeasible.
//
// Network start, then the primal QP simplex: the residual rule loosens the
// working feasibility tolerance again after every tightening, up to 0.4
// here; an optimum reached under a loosened tolerance is tightened until it
// meets the default one, or the run ends 10 % off the optimum with status 5.
//
// Dual on cont-101 unpresolved, every column bounded: the crash once put
// the columns whose minimiser lies inside their box at a bound (it read
// the scaled box in the QP's units), the first phase then broke down on an
// ill-conditioned basis and ended calling the model unbounded, later
// non-optimal. The start is dual feasible now and the run ends at the
// known optimum. Its time limit is a guard against a stall only: the run
// takes some minutes on a loaded machine.
#include <gtest/gtest.h>

#include "qp_feas.h"
#include "support/qp_budget.h"

namespace {

class PrimalQpLiswet : public ::testing::TestWithParam<int> {};

TEST_P(PrimalQpLiswet, EndsOptimalAndFeasible) { qpfeas::expect_simplex_optimum("liswet10", 1, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Presolve, PrimalQpLiswet, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int> &info) { return info.param ? "on" : "off"; });

class NetworkQpLiswet : public ::testing::TestWithParam<int> {};

TEST_P(NetworkQpLiswet, EndsOptimalAndFeasible) {
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, GetParam());
  ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, 3);
  ZLVLP *lp = ZLVcreateprob(env, &st, "liswet10");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("qp/liswet10.qps.gz").c_str(), nullptr), 0);
  EXPECT_EQ(ZLVqpopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  double obj = 0.0;
  EXPECT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_LE(qpfeas::objective_error(obj, zelvo_test::known_optimum("qp", "liswet10")), 1e-6) << obj;
  const zelvo_test::KktModel md = zelvo_test::kkt_model(env, lp);
  std::vector<double> x(size_t(md.n) + 1);
  EXPECT_EQ(ZLVgetx(env, lp, x.data(), 0, md.n - 1), 0);
  EXPECT_LE(qpfeas::violation(md, x), 1e-6);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

INSTANTIATE_TEST_SUITE_P(Presolve, NetworkQpLiswet, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int> &info) { return info.param ? "on" : "off"; });

TEST(DualQpCont101, UnpresolvedEndsAtTheOptimum) {
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  ZLVsetdblparam(env, ZLV_PARAM_TILIM, 5 * zelvo_test::kQpSolveLimit);
  ZLVLP *lp = ZLVcreateprob(env, &st, "cont-101");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("qp/cont-101.qps.gz").c_str(), nullptr), 0);
  EXPECT_EQ(ZLVdualopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  double obj = 0.0;
  EXPECT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_LE(qpfeas::objective_error(obj, zelvo_test::known_optimum("qp", "cont-101")), 1e-6) << obj;
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
