// A continuous QP whose Q is indefinite only through a fixed column:
// presolve substitutes the column and the rest is linear.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qp_envlp.h"
#include "zelvo.h"

namespace {

class QpPsdFixed : public QpEnvLpTest {
 protected:
  QpPsdFixed() : QpEnvLpTest("qpfixed") {}
  // min c'x + x'Qx/2, c = (1, 1, -1), Q = [-3 1 -1; 1 0 0; -1 0 0],
  // x2 + x3 <= 2, x1 in [lo1, hi1], x2 and x3 in [0, 1].
  void load(double lo1, double hi1) {
    const double obj[] = {1, 1, -1}, lb[] = {lo1, 0, 0}, ub[] = {hi1, 1, 1}, rhs[] = {2};
    const char sense[] = {'L'};
    const int beg[] = {0, 0, 1}, cnt[] = {0, 1, 1}, ind[] = {0, 0};
    const double val[] = {1, 1};
    ASSERT_EQ(ZLVcopylp(env, lp, 3, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    copy_dense_q({{-3, 1, -1}, {1, 0, 0}, {-1, 0, 0}});
  }
};

// x1 fixed at 5: x2 costs 1 + 5 and x3 costs -1 - 5, so x = (5, 0, 1) with
// value 5 - 37.5 - 6 = -38.5.
TEST_F(QpPsdFixed, AcceptedWithPrimalReductions) {
  load(5, 5);
  ASSERT_EQ(ZLVqpopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, -38.5, 1e-7);
  std::vector<double> x(3);
  ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, 2), 0);
  EXPECT_NEAR(x[0], 5, 1e-9);
  EXPECT_NEAR(x[1], 0, 1e-7);
  EXPECT_NEAR(x[2], 1, 1e-7);
}

// A free quadratic column leaves Q indefinite: refused.
TEST_F(QpPsdFixed, UnfixedColumnRefused) {
  load(4, 5);
  EXPECT_EQ(ZLVqpopt(env, lp), 5002);
}

}  // namespace
