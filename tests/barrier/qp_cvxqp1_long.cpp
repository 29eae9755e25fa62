// The shared cvxqp1_l by the barrier, one thread: after presolve its Q in
// separable form brings 130 dense columns, kept as extra rows of the
// normal-equations factor. Near the optimum the direction's row residual
// must be refined in both blocks to an absolute target, else each step
// leaves the rows about 1e-5 off in the problem's units and the run ends
// "optimal with unscaled infeasibilities" (5). Here: status 1, the
// objective of optimal.tsv within 1e-6 relative, rows and bounds of the
// model as read within 1e-6 relative.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kkt_check.h"
#include "support/support.h"

namespace {

double reference(const std::string &model) {
  for (const auto &[name, z] : zelvo_test::known_optima("qp"))
    if (name == model) return z;
  return NAN;
}

TEST(QpDenseRefine, Cvxqp1LargeOptimalOnItsRows) {
  const double z = reference("cvxqp1_l");
  ASSERT_FALSE(std::isnan(z));
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLVPARAM_Threads, 1);
  ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0);
  ZLVLP *lp = ZLVcreateprob(env, &st, "cvxqp1_l");
  ASSERT_NE(lp, nullptr);
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("qp/cvxqp1_l.qps.gz").c_str(), nullptr), 0);
  const zelvo_test::KktModel k = zelvo_test::kkt_model(env, lp);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  double obj = NAN;
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_LE(std::fabs(obj - z) / std::max(1.0, std::fabs(z)), 1e-6) << obj;
  std::vector<double> x(size_t(k.n));
  ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, k.n - 1), 0);
  const zelvo_test::PointViolation v = zelvo_test::point_violation(k, x);
  EXPECT_LE(v.row, 1e-6) << "row " << v.row_at;
  EXPECT_LE(v.bound, 1e-6) << "column " << v.col_at;
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
