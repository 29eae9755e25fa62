// The banded family of generated convex QPs (L and A entries within a
// band): by both QP simplex methods, minimising and maximising, optimal with
// the optimality conditions checked from the model, the two methods
// agreeing, and the KKT basis factor staying sparse, which is what the
// family is for (the size benchmark measures it up to 10^5 columns).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "qp_generate.h"
#include "qp_kktcheck.h"
#include "zelvo.h"
#include "zelvo/lu/lu.h"
#include "zelvo/model/load.h"

namespace {

using Param = std::tuple<int, int>;  // columns, sense

class QpGenBanded : public ::testing::TestWithParam<Param> {};

TEST_P(QpGenBanded, BothMethodsOptimalWithKktAndSparseFactor) {
  const auto [n, sense] = GetParam();
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  double objs[2] = {0, 0};
  for (int method : {1, 2}) {
    SCOPED_TRACE("method " + std::to_string(method));
    ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, method);
    ZLVLP *lp = ZLVcreateprob(env, &st, "banded");
    ASSERT_EQ(qpgen::load_banded(env, lp, n, n / 2, sense, unsigned(n) + 7u, 5), 0);
    ASSERT_EQ(ZLVqpopt(env, lp), 0);
    ASSERT_EQ(ZLVgetstat(env, lp), 1);
    const zelvo_test::KktModel md = zelvo_test::kkt_model(env, lp);
    std::vector<double> x(size_t(md.n) + 1), pi(size_t(md.m) + 1), d(size_t(md.n) + 1);
    ASSERT_EQ(ZLVsolution(env, lp, &st, &objs[method - 1], x.data(), pi.data(), nullptr, d.data()), 0);
    EXPECT_EQ(qpcheck::check(md, x, pi, d), "");
    // The final KKT factor: about 6 entries per row here, where the random
    // family has 24 at 10^3 columns and over 100 (a dense block of 1,700
    // rows) at 10^4.
    const ZLVLP *kkt = lp->qpdata != nullptr ? lp->qpdata->kkt : nullptr;
    ASSERT_NE(kkt, nullptr);
    ASSERT_NE(kkt->factor, nullptr);
    const LuFactor *f = kkt->factor;
    ASSERT_GT(f->m, 0);
    EXPECT_LT(f->factor_nnz, 20.0 * double(f->m)) << "rows " << f->m;
    ZLVfreeprob(env, &lp);
  }
  EXPECT_NEAR(objs[0], objs[1], 1e-7 * (1.0 + std::fabs(objs[0])));
  ZLVcloseZELVO(&env);
}

std::string size_name(const ::testing::TestParamInfo<Param> &info) {
  return "n" + std::to_string(std::get<0>(info.param)) + (std::get<1>(info.param) > 0 ? "_min" : "_max");
}

INSTANTIATE_TEST_SUITE_P(Sizes, QpGenBanded,
                         ::testing::Combine(::testing::Values(100, 1000), ::testing::Values(1, -1)),
                         size_name);
// 10^4 columns: about three seconds for the two methods.
INSTANTIATE_TEST_SUITE_P(Large, QpGenBanded, ::testing::Values(Param{10000, 1}), size_name);

}  // namespace
