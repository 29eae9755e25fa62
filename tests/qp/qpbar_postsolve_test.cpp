// Duals carried back through presolve for the barrier, whose point need not
// be a vertex.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qp_envlp.h"
#include "zelvo.h"

namespace {

class QpBarPostsolve : public QpEnvLpTest {
 protected:
  QpBarPostsolve() : QpEnvLpTest("qpbarpost") {}
};

// x = x+ - x- and y = y+ - y- are split free variables (columns 0 to 3) and
// row 0 says y = -x, so presolve merges y- into x+ and y+ into x- and drops
// the row. The optimum has x = -1: x- and y+ carry it. A barrier point
// stopped early holds both merged columns positive; the dual of row 0 must
// then still leave every reduced cost of the four columns (all at lower
// bound 0, no upper bound) non-negative.
TEST_F(QpBarPostsolve, MergedSplitColumnsKeepDualSigns) {
  const int n = 5, m = 4;
  const double obj[n] = {1, 1, 2, 2, 4}, lb[n] = {0, 0, 0, 0, 0};
  const double ub[n] = {1e20, 1e20, 1e20, 1e20, 1e20};
  const double A[m][n] = {{1, -1, 1, -1, 0}, {-1, 1, 0, 0, 1}, {0, 0, -1, 1, 2}, {-1, 1, 0, 0, -1}};
  const double rhs[m] = {0, 1, 4, 2};
  const char sense[m] = {'E', 'G', 'L', 'L'};
  std::vector<int> beg, cnt, ind;
  std::vector<double> val;
  for (int j = 0; j < n; ++j) {
    beg.push_back(int(ind.size()));
    for (int i = 0; i < m; ++i)
      if (A[i][j] != 0) {
        ind.push_back(i);
        val.push_back(A[i][j]);
      }
    cnt.push_back(int(ind.size()) - beg.back());
  }
  for (const bool quadratic : {false, true}) {
    SCOPED_TRACE(quadratic ? "QP" : "LP");
    ASSERT_EQ(ZLVcopylp(env, lp, n, m, 1, obj, rhs, sense, beg.data(), cnt.data(), ind.data(), val.data(), lb,
                        ub, nullptr),
              0);
    // The QP case adds z^2 / 2 on column 4 only.
    const double q4 = quadratic ? 1.0 : 0.0;
    if (quadratic) {
      const double sep[n] = {0, 0, 0, 0, q4};
      ASSERT_EQ(ZLVcopyqpsep(env, lp, sep), 0);
    }
    ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0), 0);
    ASSERT_EQ(ZLVsetdblparam(env, ZLVPARAM_Barrier_ConvergeTol, 1e-2), 0);
    ASSERT_EQ(ZLVbaropt(env, lp), 0);
    std::vector<double> x(n), pi(m), dj(n);
    int stat = 0;
    double z = 0;
    ASSERT_EQ(ZLVsolution(env, lp, &stat, &z, x.data(), pi.data(), nullptr, dj.data()), 0);
    for (int j = 0; j < n; ++j) {
      double d = obj[j] + (j == 4 ? q4 * x[4] : 0.0);
      for (int i = 0; i < m; ++i) d -= pi[i] * A[i][j];
      EXPECT_NEAR(dj[j], d, 1e-6) << j;
      EXPECT_GE(dj[j], -1e-2) << j;
    }
  }
}

}  // namespace
