// The primal QP simplex on liswet10, presolve on and off: once the
// refused candidates of a phase-1 pass come back, pricing must see them
// again, or the run ends its first phase with no candidate and calls the
// feasible model infeasible.
#include <gtest/gtest.h>

#include <vector>

#include "qp_feas.h"
#include "support/support.h"
#include "zelvo.h"

namespace {

class PrimalQpLiswet : public ::testing::TestWithParam<int> {};

TEST_P(PrimalQpLiswet, EndsOptimalAndFeasible) {
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, GetParam());
  ZLVLP *lp = ZLVcreateprob(env, &st, "liswet10");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("qp/liswet10.qps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVprimopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  double obj = 0.0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_LE(qpfeas::objective_error(obj, zelvo_test::known_optimum("qp", "liswet10")), 1e-6) << obj;
  const zelvo_test::KktModel md = zelvo_test::kkt_model(env, lp);
  std::vector<double> x(size_t(md.n) + 1);
  ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, md.n - 1), 0);
  EXPECT_LE(qpfeas::violation(md, x), 1e-6);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

INSTANTIATE_TEST_SUITE_P(Presolve, PrimalQpLiswet, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int> &info) { return info.param ? "on" : "off"; });

}  // namespace
