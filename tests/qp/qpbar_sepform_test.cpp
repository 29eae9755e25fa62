// The form a presolve state gives a non-diagonal Q when it is created: the
// factor form for the barrier (new columns, rows and names, both copies of
// the matrix consistent), the LDL' form of an indefinite Q under the
// first-order target with hidden parameter 1126 at 2, a copy of Q for the
// simplex and with 1126 at 0; and barrier solves through the two forms
// that report the solution over the problem's own columns and rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "qp_envlp.h"
#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"

namespace {

class QpSepForm : public QpEnvLpTest {
 protected:
  QpSepForm() : QpEnvLpTest("qpsepform") {}
  // min x0^2 + x0 x1 + x1^2 - x0 - 2 x1 + x2 (Q over columns 0 and 1) with
  // x0 + x1 + x2 >= 1 and x0 - x1 <= 0.5, columns in [0, 10], named.
  void load(bool indefinite = false) {
    const double obj[3] = {-1, -2, 1}, lb[3] = {0, 0, 0}, ub[3] = {10, 10, 10}, rhs[2] = {1, 0.5};
    const char sense[2] = {'G', 'L'};
    const ZLVNNZ beg[3] = {0, 2, 4};
    const int cnt[3] = {2, 2, 1}, ind[5] = {0, 1, 0, 1, 0};
    const double val[5] = {1, 1, 1, -1, 1};
    char c0[] = "a", c1[] = "b", c2[] = "c", r0[] = "r0", r1[] = "r1";
    char *cn[3] = {c0, c1, c2}, *rn[2] = {r0, r1};
    ASSERT_EQ(ZLVcopylpwnames(env, lp, 3, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr, cn, rn), 0);
    const ZLVNNZ qb[3] = {0, 2, 4};
    const int qc[3] = {2, 2, 0}, qi[4] = {0, 1, 0, 1};
    const double qv[4] = {2, 1, 1, 2}, qi4[4] = {1, 3, 3, 1};
    ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, indefinite ? qi4 : qv), 0);
  }
};

TEST_F(QpSepForm, BarrierStateTakesTheFactorForm) {
  load();
  ASSERT_EQ(preutil_create_presolve(env, lp, nullptr, 4, 0, 0), 0);
  const PresolveState *ps = lp->presolve;
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->q_by_cholesky, 1);
  EXPECT_EQ(ps->q_start, nullptr);
  ASSERT_NE(ps->q_diag, nullptr);
  // Two quadratic columns: two new columns and two new rows.
  ASSERT_EQ(ps->ncols, 5);
  ASSERT_EQ(ps->nrows, 4);
  EXPECT_EQ(ps->cols_added, 2);
  EXPECT_EQ(ps->q_diag[0], 0.0);
  EXPECT_EQ(ps->q_diag[1], 0.0);
  EXPECT_EQ(ps->q_diag[3], 1.0);
  EXPECT_EQ(ps->q_diag[4], 1.0);
  ASSERT_NE(ps->col_names, nullptr);
  ASSERT_NE(ps->row_names, nullptr);
  EXPECT_STREQ(ps->col_names[3], "QY0");
  EXPECT_STREQ(ps->col_names[4], "QY1");
  EXPECT_STREQ(ps->row_names[2], "QR0");
  EXPECT_STREQ(ps->row_names[3], "QR1");
  EXPECT_STREQ(ps->col_names[2], "c");
  // The columns keep their own entries, and both copies of the matrix
  // hold the same entries.
  auto col_entry = [&](int j, int i) {
    double v = 0;
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k)
      if (ps->col_rowidx[k] == i) v += ps->col_value[k];
    return v;
  };
  auto row_entry = [&](int i, int j) {
    double v = 0;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k)
      if (ps->row_colidx[k] == j) v += ps->row_value[k];
    return v;
  };
  EXPECT_EQ(col_entry(0, 1), 1.0);
  EXPECT_EQ(col_entry(1, 1), -1.0);
  EXPECT_EQ(col_entry(2, 0), 1.0);
  int64_t total = 0;
  for (int j = 0; j < ps->ncols; ++j) {
    EXPECT_EQ(ps->col_count0[j], ps->col_count[j]) << j;
    total += ps->col_count[j];
    for (int i = 0; i < ps->nrows; ++i) EXPECT_EQ(col_entry(j, i), row_entry(i, j)) << i << " " << j;
  }
  for (int i = 0; i < ps->nrows; ++i) total -= ps->row_count[i];
  EXPECT_EQ(total, 0);
  // Each new row defines its column: y = W (L'x), and the weighted squares
  // of the y give x'Qx at any x.
  const double x[3] = {0.7, -1.3, 2.0};
  double sq = 0;
  for (int k = 0; k < 2; ++k) {
    const int r = 2 + k, y = 3 + k;
    EXPECT_EQ(col_entry(y, r), -1.0);
    double v = 0;
    for (int j = 0; j < 3; ++j) v += col_entry(j, r) * x[j];
    sq += ps->q_diag[y] * v * v;
  }
  const double xqx = 2 * x[0] * x[0] + 2 * x[0] * x[1] + 2 * x[1] * x[1];
  EXPECT_NEAR(sq, xqx, 1e-12);
  preutil_free_presolve(env, lp);
}

// Q = [[1, 3], [3, 1]] (eigenvalues 4 and -2) under the first-order
// target with hidden parameter 1126 at 2: the LDL' form, whose weighted
// squares give x'Qx, and a barrier point meeting the first-order
// conditions through it.
TEST_F(QpSepForm, IndefiniteQTakesTheLdlForm) {
  load(true);
  ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_OptimalityTarget, 2), 0);
  ASSERT_EQ(ZLVsetintparam(env, 1126, 2), 0);
  ASSERT_EQ(preutil_create_presolve(env, lp, nullptr, 4, 0, 0), 0);
  const PresolveState *ps = lp->presolve;
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->q_by_ldl, 1);
  EXPECT_EQ(ps->q_by_cholesky, 0);
  ASSERT_GT(ps->ncols, 3);
  EXPECT_EQ(ps->ncols - 3, ps->nrows - 2);
  // New column r + 1 is defined by new row r, in creation order (a w row
  // refers to z columns made before it): evaluating the rows from x gives
  // every new column's value, and their weighted squares x'Qx.
  const double x[3] = {0.4, -1.1, 0.0};
  std::vector<double> val(size_t(ps->ncols), 0.0);
  for (int j = 0; j < 3; ++j) val[size_t(j)] = x[j];
  for (int r = 2; r < ps->nrows; ++r) {
    const int own = r + 1;
    double v = 0, self = 0;
    for (int j = 0; j < ps->ncols; ++j)
      for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
        if (ps->col_rowidx[k] != r) continue;
        if (j == own) self += ps->col_value[k];
        else v += ps->col_value[k] * val[size_t(j)];
      }
    ASSERT_EQ(self, -1.0) << r;
    val[size_t(own)] = v;
  }
  double sq = 0;
  for (int j = 3; j < ps->ncols; ++j) sq += ps->q_diag[j] * val[size_t(j)] * val[size_t(j)];
  EXPECT_NEAR(sq, x[0] * x[0] + 6 * x[0] * x[1] + x[1] * x[1], 1e-12);
  preutil_free_presolve(env, lp);
  ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 24);
  std::vector<double> xs(3), dj(3), pi(2);
  int stat = 0;
  double z = 0;
  ASSERT_EQ(ZLVsolution(env, lp, &stat, &z, xs.data(), pi.data(), nullptr, dj.data()), 0);
  const double g0 = xs[0] + 3 * xs[1] - 1, g1 = 3 * xs[0] + xs[1] - 2, g2 = 1.0;
  EXPECT_NEAR(dj[0], g0 - pi[0] - pi[1], 1e-6);
  EXPECT_NEAR(dj[1], g1 - pi[0] + pi[1], 1e-6);
  EXPECT_NEAR(dj[2], g2 - pi[0], 1e-6);
  EXPECT_NEAR(z, -2 * xs[1] + xs[2] - xs[0] + 0.5 * (xs[0] * xs[0] + 6 * xs[0] * xs[1] + xs[1] * xs[1]), 1e-7);
}

// The simplex modes keep a copy of a convex Q while 1126 is at most 1 and
// take the factor form above it, like the barrier, which keeps the copy
// only at 0; the QP simplex reaches the optimum through the factor form on
// both methods.
TEST_F(QpSepForm, SimplexAndParameterChooseTheForm) {
  load();
  const struct {
    int mode, h1126, cholesky;
  } cases[] = {{1, 1, 0}, {2, 1, 0}, {4, 0, 0}, {1, 2, 1}, {2, 2, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.h1126));
    ASSERT_EQ(ZLVsetintparam(env, 1126, c.h1126), 0);
    ASSERT_EQ(preutil_create_presolve(env, lp, nullptr, c.mode, 0, 0), 0);
    const PresolveState *ps = lp->presolve;
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->q_by_cholesky, c.cholesky);
    EXPECT_EQ(ps->q_start == nullptr, c.cholesky == 1);
    EXPECT_EQ(ps->ncols, c.cholesky ? 5 : 3);
    EXPECT_EQ(ps->nrows, c.cholesky ? 4 : 2);
    preutil_free_presolve(env, lp);
  }
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, 1126, 2), 0);
  for (const int method : {1, 2}) {
    SCOPED_TRACE(method);
    ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_QPMethod, method), 0);
    ASSERT_EQ(ZLVqpopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
    EXPECT_NEAR(z, -1.0, 1e-9);
    ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
  }
}

// Through ZLVbaropt with presolve: the optimum of the problem (x0 = 0,
// x1 = 1, objective -1, found by hand from the first-order conditions),
// and every solution query over the problem's own three columns and two
// rows.
TEST_F(QpSepForm, BarrierSolveReportsTheOwnColumnsAndRows) {
  load();
  ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, -1.0, 1e-7);
  std::vector<double> x(3), dj(3), pi(2), slack(2);
  int stat = 0;
  ASSERT_EQ(ZLVsolution(env, lp, &stat, &z, x.data(), pi.data(), slack.data(), dj.data()), 0);
  // x0 sits at its bound with a zero reduced cost: the barrier point
  // approaches it only to about the square root of its tolerance.
  EXPECT_NEAR(x[0], 0.0, 1e-4);
  EXPECT_NEAR(x[1], 1.0, 1e-4);
  EXPECT_NEAR(x[2], 0.0, 1e-4);
  // Stationarity with Q, and the row activity of row 0 (x0 + x1 + x2).
  const double g0 = 2 * x[0] + x[1] - 1, g1 = x[0] + 2 * x[1] - 2, g2 = 1.0;
  EXPECT_NEAR(dj[0], g0 - pi[0] - pi[1], 1e-6);
  EXPECT_NEAR(dj[1], g1 - pi[0] + pi[1], 1e-6);
  EXPECT_NEAR(dj[2], g2 - pi[0], 1e-6);
  EXPECT_NEAR(slack[0], 1 - (x[0] + x[1] + x[2]), 1e-6);
  EXPECT_EQ(ZLVgetx(env, lp, x.data(), 0, 3), 1200);
}

}  // namespace
