// Basis-inverse queries after a dual simplex solve: columns and rows of
// B^-1 and of B^-1 A (also through the gradient query) against a dense inverse built from the basis head and
// the model as the user sees it, scaled and unscaled alike; argument
// errors; a problem without a factored basis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "advance_dense.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/binvert.h"

namespace {

using densetest::Mat;
using densetest::inverse;

struct Solved {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  int m = 0, n = 0;
  std::vector<std::vector<double>> cols;
  std::vector<double> rs, cs;  // row and column divisors while held scaled
  explicit Solved(int scaind = -1) {
    int st = 0;
    env = env_openzelvo(&st);
    lp = ZLVcreateprob(env, &st, "binv");
    zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, 0);
    zlvparams_set_int(env, ZLV_PARAM_SCAIND, scaind);
  }
  ~Solved() {
    densetest::close_problem(&env, &lp, !rs.empty());
  }
  // Solves and keeps the model's columns; with scaled set, the problem is
  // then held scaled by powers of two and the optimal basis factored again
  // in that form, so the queries must scale and unscale.
  void finish(bool scaled = false) {
    ASSERT_EQ(ZLVdualopt(env, lp), 0);
    m = ZLVgetnumrows(env, lp);
    n = ZLVgetnumcols(env, lp);
    for (int j = 0; j < n; ++j) cols.push_back(read_column(j));
    if (!scaled) return;
    LpData *d = lp->lpdata;
    ASSERT_FALSE(ouris_is_scaled(lp));
    for (int i = 0; i < m; ++i) rs.push_back(std::ldexp(1.0, i % 3 - 1));
    for (int j = 0; j < d->wcols; ++j) cs.push_back(std::ldexp(1.0, 1 - j % 4));
    d->act_rowscale = rs.data();
    d->act_colscale = cs.data();
    load_scale_matrix(lp, detmt_env_clock(env));
    double markowitz = 0.01;
    ASSERT_EQ(factor_factorize(env, lp, &markowitz, 0, nullptr, 1e-10), 0);
    ASSERT_TRUE(ouris_has_factor(lp));
  }
  // Dense column j of A as the user gave it.
  std::vector<double> read_column(int j) const {
    std::vector<double> a(static_cast<size_t>(m), 0.0);
    ZLVNNZ nz = 0, beg = 0, surplus = 0;
    std::vector<int> ind(static_cast<size_t>(m));
    std::vector<double> val(static_cast<size_t>(m));
    EXPECT_EQ(ZLVgetcols(env, lp, &nz, &beg, ind.data(), val.data(), m, &surplus, j, j), 0);
    for (ZLVNNZ k = 0; k < nz; ++k) a[size_t(ind[k])] = val[size_t(k)];
    return a;
  }
  const std::vector<double> &column(int j) const { return cols[size_t(j)]; }
  // Unscaled basis matrix: structural columns from the model, unit columns
  // of the basis with the sign of their working column.
  Mat basis() const {
    std::vector<int32_t> head(static_cast<size_t>(m));
    EXPECT_EQ(advance_getbhead(env, lp, head.data(), nullptr), 0);
    // The export answers the same head.
    std::vector<int> exported(static_cast<size_t>(m), -99);
    EXPECT_EQ(ZLVgetbhead(env, lp, exported.data(), nullptr), 0);
    for (int k = 0; k < m; ++k) EXPECT_EQ(exported[size_t(k)], head[size_t(k)]);
    const LpData *d = lp->lpdata;
    const int32_t *wh = solution_head(lp->solution);
    Mat b(size_t(m), std::vector<double>(size_t(m), 0.0));
    for (int k = 0; k < m; ++k) {
      if (head[size_t(k)] >= 0) {
        const std::vector<double> a = column(head[size_t(k)]);
        for (int i = 0; i < m; ++i) b[size_t(i)][size_t(k)] = a[size_t(i)];
      } else {
        EXPECT_GE(wh[k], d->wcols) << "row columns are not expected in these models";
        b[size_t(-head[size_t(k)] - 1)][size_t(k)] = d->slack_coef[wh[k] - d->wcols];
      }
    }
    return b;
  }
};

void expect_near_vec(const std::vector<double> &got, const std::vector<double> &want,
                     const std::string &what) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k)
    EXPECT_NEAR(got[k], want[k], 1e-8 * (1.0 + std::fabs(want[k]))) << what << " entry " << k;
}

// Every query against the dense inverse of the unscaled basis.
void check_all(Solved &s) {
  const int m = s.m, n = s.n;
  const Mat binv = inverse(s.basis());
  std::vector<double> y(static_cast<size_t>(m)), z(static_cast<size_t>(n));
  for (int i = 0; i < m; ++i) {
    std::vector<double> col(static_cast<size_t>(m)), row(static_cast<size_t>(m));
    for (int k = 0; k < m; ++k) {
      col[size_t(k)] = binv[size_t(k)][size_t(i)];
      row[size_t(k)] = binv[size_t(i)][size_t(k)];
    }
    ASSERT_EQ(ZLVbinvcol(s.env, s.lp, i, y.data()), 0);
    expect_near_vec(y, col, "binvcol " + std::to_string(i));
    ASSERT_EQ(ZLVbinvacol(s.env, s.lp, -i - 1, y.data()), 0);
    expect_near_vec(y, col, "binvacol slack " + std::to_string(i));
    std::fill(y.begin(), y.end(), 42.0);
    ASSERT_EQ(ZLVgetgrad(s.env, s.lp, -i - 1, nullptr, y.data()), 0);
    expect_near_vec(y, col, "getgrad slack " + std::to_string(i));
    ASSERT_EQ(ZLVbinvrow(s.env, s.lp, i, y.data()), 0);
    expect_near_vec(y, row, "binvrow " + std::to_string(i));
    // Row i of the tableau over the structural columns.
    std::vector<double> want(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
      const std::vector<double> a = s.column(j);
      double v = 0;
      for (int k = 0; k < m; ++k) v += row[size_t(k)] * a[size_t(k)];
      want[size_t(j)] = v;
    }
    ASSERT_EQ(ZLVbinvarow(s.env, s.lp, i, z.data()), 0);
    expect_near_vec(z, want, "binvarow " + std::to_string(i));
  }
  // Basic structural columns: exactly 1 at their own position, 0 elsewhere.
  std::vector<int32_t> head(static_cast<size_t>(m));
  ASSERT_EQ(advance_getbhead(s.env, s.lp, head.data(), nullptr), 0);
  for (int i = 0; i < m; ++i) {
    ASSERT_EQ(ZLVbinvarow(s.env, s.lp, i, z.data()), 0);
    for (int k = 0; k < m; ++k)
      if (head[size_t(k)] >= 0) { EXPECT_EQ(z[size_t(head[size_t(k)])], k == i ? 1.0 : 0.0); }
  }
  for (int j = 0; j < n; ++j) {
    const std::vector<double> a = s.column(j);
    std::vector<double> want(size_t(m), 0.0);
    for (int k = 0; k < m; ++k)
      for (int i = 0; i < m; ++i) want[size_t(k)] += binv[size_t(k)][size_t(i)] * a[size_t(i)];
    ASSERT_EQ(ZLVbinvacol(s.env, s.lp, j, y.data()), 0);
    expect_near_vec(y, want, "binvacol " + std::to_string(j));
    // The gradient query: the same column and the basis head with it.
    std::vector<int> ghead(static_cast<size_t>(m), -99);
    std::fill(y.begin(), y.end(), 42.0);
    ASSERT_EQ(ZLVgetgrad(s.env, s.lp, j, ghead.data(), y.data()), 0);
    expect_near_vec(y, want, "getgrad " + std::to_string(j));
    for (int k = 0; k < m; ++k) EXPECT_EQ(ghead[size_t(k)], head[size_t(k)]) << "getgrad head " << k;
    // The same column through the dense forward solve.
    std::vector<double> x = a;
    ASSERT_EQ(ZLVftran(s.env, s.lp, x.data()), 0);
    expect_near_vec(x, want, "ftran " + std::to_string(j));
  }
  // Backward solve of a full vector against c^T B^-1.
  std::vector<double> c(static_cast<size_t>(m)), want(size_t(m), 0.0);
  for (int k = 0; k < m; ++k) c[size_t(k)] = 1.0 + 0.5 * k;
  for (int i = 0; i < m; ++i)
    for (int k = 0; k < m; ++k) want[size_t(i)] += c[size_t(k)] * binv[size_t(k)][size_t(i)];
  ASSERT_EQ(ZLVbtran(s.env, s.lp, c.data()), 0);
  expect_near_vec(c, want, "btran");
  // Basis positions of the basic variables.
  for (int k = 0; k < m; ++k) {
    int pos = -7;
    const int h = head[size_t(k)];
    ASSERT_EQ(h >= 0 ? ZLVgetijrow(s.env, s.lp, -1, h, &pos) : ZLVgetijrow(s.env, s.lp, -h - 1, -1, &pos), 0);
    EXPECT_EQ(pos, k);
  }
}

// min -x0 - 2x1 + x2 + x3 over an 'L', a 'G' and an 'E' row.
void load_small(Solved &s) {
  const double obj[] = {-1, -2, 1, 1};
  const double rhs[] = {8, 2, 3};
  const char sense[] = {'L', 'G', 'E'};
  const ZLVNNZ beg[] = {0, 3, 5, 7};
  const int cnt[] = {3, 2, 2, 2};
  const int ind[] = {0, 1, 2, 0, 2, 1, 2, 0, 1};
  const double val[] = {1, 1, 1, 4, 2, 3, -1, 1, -2};
  const double lb[] = {0, 0, 0, 0};
  const double ub[] = {10, 3, 10, 10};
  ASSERT_EQ(ZLVcopylp(s.env, s.lp, 4, 3, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
}

class BinvSolved : public ::testing::TestWithParam<bool> {};

TEST_P(BinvSolved, SmallLpAgreesWithDenseInverse) {
  Solved s;
  load_small(s);
  s.finish(GetParam());
  check_all(s);
}

TEST_P(BinvSolved, AfiroAgreesWithDenseInverse) {
  Solved s;
  ASSERT_EQ(ZLVreadcopyprob(s.env, s.lp, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(), nullptr), 0);
  s.finish(GetParam());
  check_all(s);
}

// The problem as solved, and held scaled.
INSTANTIATE_TEST_SUITE_P(Scaling, BinvSolved, ::testing::Bool());

TEST(Binv, ArgumentErrors) {
  Solved s;
  load_small(s);
  s.finish();
  std::vector<double> y(8, 42.0);
  const struct {
    const char *what;
    int got;
  } cases[] = {
      {"binvcol -1", ZLVbinvcol(s.env, s.lp, -1, y.data())},
      {"binvcol m", ZLVbinvcol(s.env, s.lp, 3, y.data())},
      {"binvrow m", ZLVbinvrow(s.env, s.lp, 3, y.data())},
      {"binvarow -1", ZLVbinvarow(s.env, s.lp, -1, y.data())},
      {"binvacol n", ZLVbinvacol(s.env, s.lp, 4, y.data())},
      {"binvacol slack m", ZLVbinvacol(s.env, s.lp, -4, y.data())},
      {"getgrad n", ZLVgetgrad(s.env, s.lp, 4, nullptr, y.data())},
      {"getgrad slack m", ZLVgetgrad(s.env, s.lp, -4, nullptr, y.data())},
  };
  for (const auto &c : cases) EXPECT_EQ(c.got, ZLVERR_INDEX_RANGE) << c.what;
  for (double v : y) EXPECT_EQ(v, 42.0);
  EXPECT_EQ(ZLVbinvcol(s.env, s.lp, 0, nullptr), ZLVERR_NULL_POINTER);
  EXPECT_EQ(ZLVftran(s.env, s.lp, nullptr), ZLVERR_NULL_POINTER);
  EXPECT_EQ(ZLVbinvcol(s.env, nullptr, 0, y.data()), ZLVERR_NO_PROBLEM);
  EXPECT_EQ(ZLVgetgrad(s.env, nullptr, 0, nullptr, y.data()), ZLVERR_NO_PROBLEM);
  EXPECT_EQ(advance_binvacol(nullptr, s.lp, 0, y.data(), "ZLVbinvacol"), ZLVERR_NO_ENVIRONMENT);
  // A failing column leaves the head untouched; nothing asked, nothing done.
  int ghead[3] = {7, 7, 7};
  EXPECT_EQ(ZLVgetgrad(s.env, s.lp, 9, ghead, y.data()), ZLVERR_INDEX_RANGE);
  EXPECT_EQ(ghead[0], 7);
  EXPECT_EQ(ZLVgetgrad(s.env, s.lp, 9, nullptr, nullptr), 0);

  int pos = 5;
  EXPECT_EQ(ZLVgetijrow(s.env, s.lp, 0, 0, &pos), ZLVERR_INDEX_RANGE);
  EXPECT_EQ(pos, -1);
  // Neither index names a variable: no position holds one.
  EXPECT_EQ(ZLVgetijrow(s.env, s.lp, -1, -1, &pos), ZLVERR_NOT_BASIC);
  EXPECT_EQ(pos, -1);
  EXPECT_EQ(ZLVgetijrow(s.env, s.lp, -1, 4, &pos), ZLVERR_INDEX_RANGE);
  EXPECT_EQ(ZLVgetijrow(s.env, s.lp, 3, -1, &pos), ZLVERR_INDEX_RANGE);
  // A nonbasic structural column.
  std::vector<int32_t> head(3);
  ASSERT_EQ(advance_getbhead(s.env, s.lp, head.data(), nullptr), 0);
  for (int j = 0; j < 4; ++j) {
    bool basic = false;
    for (int32_t h : head) basic = basic || h == j;
    if (basic) continue;
    pos = 5;
    EXPECT_EQ(ZLVgetijrow(s.env, s.lp, -1, j, &pos), ZLVERR_NOT_BASIC);
    EXPECT_EQ(pos, -1);
  }
}

void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

// The row checks print the routine's plain name in every width.
TEST(Binv, RowRangeMessagesNameTheRoutine) {
  Solved s;
  load_small(s);
  s.finish();
  std::string errors;
  ZLVCHANNELptr res, warn, err, log;
  ASSERT_EQ(ZLVgetchannels(s.env, &res, &warn, &err, &log), 0);
  ASSERT_EQ(ZLVaddfuncdest(s.env, err, &errors, collect), 0);
  double y[8];
  EXPECT_EQ(ZLVSbinvrow(s.env, s.lp, 3, y), ZLVERR_INDEX_RANGE);
  EXPECT_EQ(errors,
            "ZELVO Error  1206: ZLVbinvrow: 'end' value 3 is greater than 2.\n"
            "ZELVO Error  1200: Index is outside range of valid values.\n");
  errors.clear();
  EXPECT_EQ(ZLVLbinvcol(s.env, s.lp, -1, y), ZLVERR_INDEX_RANGE);
  EXPECT_EQ(errors.rfind("ZELVO Error  1205: ZLVbinvcol: 'begin' value -1 is less than 0.\n", 0), 0u);
  errors.clear();
  EXPECT_EQ(ZLVbinvacol(s.env, s.lp, -4, y), ZLVERR_INDEX_RANGE);
  EXPECT_EQ(errors.rfind("ZELVO Error  1206: ZLVbinvacol: 'end' value 3 is greater than 2.\n", 0), 0u);
  errors.clear();
  EXPECT_EQ(ZLVgetgrad(s.env, s.lp, 4, nullptr, y), ZLVERR_INDEX_RANGE);
  EXPECT_EQ(errors.rfind("ZELVO Error  1206: ZLVgetgrad: 'end' value 4 is greater than 3.\n", 0), 0u);
  ASSERT_EQ(ZLVdelfuncdest(s.env, err, &errors, collect), 0);
}

TEST(Binv, NoFactoredBasis) {
  Solved s;
  load_small(s);
  std::vector<double> y(8, 42.0);
  EXPECT_EQ(ZLVbinvcol(s.env, s.lp, 0, y.data()), ZLVERR_NO_FACTOR);
  EXPECT_EQ(ZLVbinvrow(s.env, s.lp, 0, y.data()), ZLVERR_NO_FACTOR);
  EXPECT_EQ(ZLVbinvarow(s.env, s.lp, 0, y.data()), ZLVERR_NO_FACTOR);
  EXPECT_EQ(ZLVbinvacol(s.env, s.lp, 0, y.data()), ZLVERR_NO_FACTOR);
  EXPECT_EQ(ZLVftran(s.env, s.lp, y.data()), ZLVERR_NO_FACTOR);
  EXPECT_EQ(ZLVbtran(s.env, s.lp, y.data()), ZLVERR_NO_FACTOR);
  EXPECT_EQ(ZLVgetgrad(s.env, s.lp, 0, nullptr, y.data()), ZLVERR_NO_FACTOR);
  for (double v : y) EXPECT_EQ(v, 42.0);
  int pos = 5;
  EXPECT_EQ(ZLVgetijrow(s.env, s.lp, -1, 0, &pos), ZLVERR_NO_SOLUTION);
  EXPECT_EQ(pos, -1);
  int32_t head[3] = {7, 7, 7};
  EXPECT_EQ(advance_getbhead(s.env, s.lp, head, nullptr), ZLVERR_NO_SOLUTION);
  EXPECT_EQ(head[0], 7);
  EXPECT_EQ(ZLVgetgrad(s.env, s.lp, 0, head, nullptr), ZLVERR_NO_SOLUTION);
  EXPECT_EQ(head[0], 7);
}

}  // namespace
