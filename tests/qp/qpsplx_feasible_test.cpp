// The point the QP simplex calls optimal holds the rows of the model as
// read: qgrow22, whose rows mix entries of 1 with activities near 1e6,
// was left 1.7e-6 off an equality row by one solve through the factor;
// the basic values are now refined once after every factorisation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qp_feas.h"
#include "support/support.h"
#include "zelvo.h"

namespace {

TEST(QpSimplexPoint, QgrowRowsHoldByBothMethods) {
  for (int preind : {1, 0})
    for (int method : {1, 2}) {
      SCOPED_TRACE("presolve " + std::to_string(preind) + " method " + std::to_string(method));
      int st = 0;
      ZLVENV *env = ZLVopenZELVO(&st);
      ASSERT_NE(env, nullptr);
      ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
      ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
      ZLVsetintparam(env, ZLV_PARAM_PREIND, preind);
      ZLVLP *lp = ZLVcreateprob(env, &st, "qgrow22");
      ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("qp/qgrow22.qps.gz").c_str(), nullptr), 0);
      ASSERT_EQ(method == 1 ? ZLVprimopt(env, lp) : ZLVdualopt(env, lp), 0);
      EXPECT_EQ(ZLVgetstat(env, lp), 1);
      double obj = 0.0;
      ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
      EXPECT_LE(qpfeas::objective_error(obj, zelvo_test::known_optimum("qp", "qgrow22")), 1e-6) << obj;
      const zelvo_test::KktModel md = zelvo_test::kkt_model(env, lp);
      std::vector<double> x(size_t(md.n) + 1);
      ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, md.n - 1), 0);
      EXPECT_LE(qpfeas::violation(md, x), 1e-6);
      ZLVfreeprob(env, &lp);
      ZLVcloseZELVO(&env);
    }
}

}  // namespace
