// The separable form of Q in a presolve state: the added columns and rows
// reproduce x'Qx as the weighted sum of squares of the new columns at any
// x, in the factor form and in the LDL' form of an indefinite Q; zero
// pivots, names, a diagonal Q and the capacity checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qp_envlp.h"
#include "zelvo.h"
#include "zelvo/barrier/qldl.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qpfactor.h"
#include "zelvo/qp/qppreso_sep.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/env/env.h"

namespace {

// A state over the problem's columns with no rows of A, capacity for the
// added columns and rows, and the reserved room the layout asks for; the
// arrays live in the fixture.
struct State {
  // Holds raw pointers into the vectors below, so those must not be resized once the constructor
  // has run, and a copied State would still point at the arrays of its source.
  PresolveState ps{};
  std::vector<int64_t> start, end;
  std::vector<int32_t> count, rowidx, code, rowcode, rowcount;
  std::vector<double> value, lb, ub, obj, qdiag, rhs;
  std::vector<char> sense;

  // cap limits columns and rows alike. map and counts come from a layout call; both may be null,
  // and then no room is reserved.
  State(int n, int cap, const int32_t *map, const int32_t *counts) {
    start.resize(cap + 1);
    end.resize(cap);
    count.assign(cap, 0);
    code.assign(cap, 0);
    rowcode.assign(cap, 0);
    rowcount.assign(cap, 0);
    lb.assign(cap, 0);
    ub.assign(cap, 0);
    obj.assign(cap, 0);
    // 7.0 is a marker: weighted_squares sums over every column, so an entry the tested call fails
    // to write shows up as a wrong value.
    qdiag.assign(cap, 7.0);
    rhs.assign(cap, 0);
    sense.assign(cap, 'E');
    int64_t at = 0;
    for (int j = 0; j < n; ++j) {
      start[j] = at;
      // A column with map[j] < 0 gets no room. With map {1, -1} and counts {3, 2}, column 0 gets 2
      // entries and column 1 gets none. end[j] already spans the room although count[j] is 0.
      const int r = map != nullptr && map[j] >= 0 && counts != nullptr ? counts[map[j]] : 0;
      at += r;
      end[j] = at;
    }
    // Row index -1 marks an unfilled entry. values() uses each entry from start to end as a row
    // index, so the tested call has to fill the reserved room or shorten end.
    rowidx.assign(at + 4 * cap + 8, -1);
    value.assign(at + 4 * cap + 8, 0);
    ps.ncols = n;
    ps.nrows = 0;
    ps.nnz = at;
    ps.col_capacity = cap;
    ps.row_capacity = cap;
    ps.nnz_capacity = int64_t(rowidx.size());
    ps.col_start = start.data();
    ps.col_end = end.data();
    ps.col_count = count.data();
    ps.col_rowidx = rowidx.data();
    ps.col_value = value.data();
    ps.lb = lb.data();
    ps.ub = ub.data();
    ps.obj = obj.data();
    ps.q_diag = qdiag.data();
    ps.col_code = code.data();
    ps.row_code = rowcode.data();
    ps.row_count = rowcount.data();
    ps.rhs = rhs.data();
    ps.sense = sense.data();
    ps.obj_sense = 1.0;
  }

  // Values of every column for x on the original ones: each new row gives
  // its new column (rows in order; a row refers to earlier columns only).
  std::vector<double> values(const std::vector<double> &x) const {
    // Regroups the column storage by row, then solves each row for its new column, taking the
    // right-hand side as 0. A row 1.5 x0 + 0.5 x1 - y = 0 at x = (2, 4) gives y = 5.
    std::vector<double> v(size_t(ps.ncols), 0.0);
    for (size_t j = 0; j < x.size(); ++j) v[j] = x[j];
    std::vector<std::vector<std::pair<int, double>>> rows(size_t(ps.nrows));
    for (int j = 0; j < ps.ncols; ++j)
      for (int64_t e = start[j]; e < end[j]; ++e) rows[size_t(rowidx[e])].push_back({j, value[e]});
    for (int r = 0; r < ps.nrows; ++r) {
      int own = -1;
      double sum = 0;
      for (auto &[j, a] : rows[size_t(r)]) {
        // A coefficient of -1 alone does not identify the new column, since a row may also refer
        // to an earlier added column with that value. The new column is the one whose first stored
        // entry lies in this row.
        if (a == -1.0 && j >= int(x.size()) && own < 0 && rowidx[start[j]] == r) {
          own = j;
          continue;
        }
        sum += a * v[size_t(j)];
      }
      EXPECT_GE(own, 0) << "row " << r;
      if (own >= 0) v[size_t(own)] = sum;
    }
    return v;
  }
  // There is no factor 1/2 here or in xqx, so the two compare directly. The original columns count
  // too, with whatever weight the call left on them.
  double weighted_squares(const std::vector<double> &x) const {
    const std::vector<double> v = values(x);
    double s = 0;
    for (int j = 0; j < ps.ncols; ++j) s += qdiag[size_t(j)] * v[size_t(j)] * v[size_t(j)];
    return s;
  }
};

// Keeps the dense Q beside the loaded problem so that x'Qx can be computed independently of the
// factor and of the added rows.
class QpSeparable : public QpEnvLpTest {
 protected:
  QpSeparable() : QpEnvLpTest("sep") {}
  void problem(const std::vector<std::vector<double>> &Q) {
    const int n = int(Q.size());
    std::vector<double> c(n, 0.0), lb(n, -10), ub(n, 10);
    ASSERT_EQ(ZLVcopylp(env, lp, n, 0, 1, c.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        lb.data(), ub.data(), nullptr),
              0);
    // A fatal failure inside the helper leaves only the helper, so it has to be passed on here
    // before Q_ is set.
    ASSERT_NO_FATAL_FAILURE(copy_dense_q(Q));
    Q_ = Q;
  }
  double xqx(const std::vector<double> &x) const {
    double s = 0;
    for (size_t i = 0; i < x.size(); ++i)
      for (size_t j = 0; j < x.size(); ++j) s += x[i] * Q_[i][j] * x[j];
    return s;
  }
  // The fixed seed repeats the same five points on every run. Two different quadratic forms agree
  // only on a set of measure zero, so random points expose a wrong coefficient. The tolerance
  // grows with the size of x'Qx.
  void expect_reproduces(const State &st) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-2, 2);
    for (int t = 0; t < 5; ++t) {
      std::vector<double> x(Q_.size());
      for (double &e : x) e = u(rng);
      EXPECT_NEAR(st.weighted_squares(x), xqx(x), 1e-9 * (1 + std::fabs(xqx(x))));
    }
  }
  std::vector<std::vector<double>> Q_;
};

TEST_F(QpSeparable, FactorFormOfAConvexQ) {
  // Convex, with a zero pivot: the last column is the sum of the first two.
  problem({{2, 1, 3, 0}, {1, 2, 3, 0}, {3, 3, 6, 0}, {0, 0, 0, 1}});
  ASSERT_EQ(qpfactor_compute(env, lp->qpdata, 1), 0);
  const int32_t *map = nullptr, *counts = nullptr;
  qppreso_factor_layout(lp, &map, &counts);
  ASSERT_NE(counts, nullptr);
  State st(4, 16, map, counts);
  st.ps.q_by_cholesky = 1;
  ASSERT_EQ(qppreso_separable_q(lp, &st.ps, nullptr, 1e-13), 0);
  // One column and one row are added per pivot, the zero one included: 4 + 4 = 8 columns.
  EXPECT_EQ(st.ps.ncols, 8);
  EXPECT_EQ(st.ps.nrows, 4);
  EXPECT_EQ(st.ps.cols_added, 4);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(st.qdiag[size_t(j)], 0.0);
  // State starts all bounds at 0, so a count of exactly one also proves that the other three added
  // columns had their bounds written. The fixed column stands alone in its row, which forces it to
  // 0 as well.
  int fixed = 0;
  for (int j = 4; j < 8; ++j)
    if (st.lb[size_t(j)] == 0 && st.ub[size_t(j)] == 0) {
      ++fixed;
      EXPECT_EQ(st.count[size_t(j)], 1);
      EXPECT_EQ(st.rowcount[size_t(st.rowidx[st.start[j]])], 1);
    }
  EXPECT_EQ(fixed, 1);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(st.end[j], st.start[j + 1]) << "reserved room of column " << j;
  expect_reproduces(st);
}

TEST_F(QpSeparable, LdlFormOfAnIndefiniteQ) {
  // The first block gives 4 x0 x1 = (x0 + x1)^2 - (x0 - x1)^2, so weights of both signs are
  // needed. The second block has determinant -4 and is indefinite too.
  problem({{0, 2, 0, 0}, {2, 0, 0, 0}, {0, 0, -1, 1}, {0, 0, 1, 3}});
  ASSERT_EQ(nb_qfactor_build(env, lp), 0);
  int32_t n2 = 0, nn = 0;
  nb_qfactor_rowcounts(lp->qpdata->ldl, nullptr, &n2, &nn);
  EXPECT_GT(n2, 0);  // the zero diagonal takes a 2x2 pivot
  const int32_t *map = nullptr, *counts = nullptr;
  nbd_factor_layout(lp, &map, &counts);
  ASSERT_NE(counts, nullptr);
  State st(4, 32, map, counts);
  st.ps.q_by_ldl = 1;
  ASSERT_EQ(qppreso_separable_q(lp, &st.ps, nullptr, 1e-13), 0);
  EXPECT_GT(st.ps.ncols, 4);
  // Here the reserved room is only an upper bound; the factor form above must fill it exactly.
  for (int j = 0; j < 4; ++j) EXPECT_LE(st.end[j], st.start[j + 1]);
  expect_reproduces(st);
}

// A 2x2 pivot [[1, 1], [1, 1]] (det 0, eigenvalues 2 and 0): one weighted
// square built from the eigenvector, every coefficient finite.
TEST_F(QpSeparable, SingularTwoByTwoPivotNeedsNoInverse) {
  problem({{1, 1}, {1, 1}});
  QLdlFactor *f = nullptr;
  // Building the factor by hand forces the 2x2 pivot, whatever pivots a factorization of this Q
  // would choose. It is one supernode of two rows and two columns.
  ASSERT_EQ(nbd_factor_new(env, &f, 2), 0);
  Allocator *a = env->allocator;
  f->dim = 2;
  f->nsuper = 1;
  f->sn_rows = static_cast<int32_t *>(zlvsys_calloc(a, 2, sizeof(int32_t)));
  f->sn_cols = static_cast<int32_t *>(zlvsys_calloc(a, 2, sizeof(int32_t)));
  f->rowcount = static_cast<int32_t *>(zlvsys_calloc(a, 2, sizeof(int32_t)));
  f->sn_index = static_cast<int32_t **>(zlvsys_calloc(a, 2, sizeof(int32_t *)));
  f->pivtype = static_cast<int32_t **>(zlvsys_calloc(a, 2, sizeof(int32_t *)));
  f->sn_block = static_cast<double **>(zlvsys_calloc(a, 2, sizeof(double *)));
  f->sn_rows[0] = f->sn_cols[0] = 2;
  f->sn_index[0] = static_cast<int32_t *>(zlvsys_calloc(a, 2, sizeof(int32_t)));
  f->sn_index[0][1] = 1;
  f->pivtype[0] = static_cast<int32_t *>(zlvsys_calloc(a, 2, sizeof(int32_t)));
  f->pivtype[0][0] = 2;
  f->pivtype[0][1] = -1;
  f->sn_block[0] = static_cast<double *>(zlvsys_calloc(a, 4, sizeof(double)));
  // Entry 2, the other off-diagonal position, stays 0: only one triangle of the symmetric block is
  // given.
  f->sn_block[0][0] = f->sn_block[0][1] = f->sn_block[0][3] = 1.0;
  // The factor already held is released before its pointer is overwritten. The new one then
  // belongs to the problem, which is why its arrays come from the environment's allocator.
  nbd_free_augdata(env, &lp->qpdata->ldl);
  lp->qpdata->ldl = f;
  int32_t n2 = 0, nn = 0;
  nb_qfactor_rowcounts(f, nullptr, &n2, &nn);
  const int32_t *map = nullptr, *counts = nullptr;
  nbd_factor_layout(lp, &map, &counts);
  State st(2, 8, map, counts);
  st.ps.q_by_ldl = 1;
  ASSERT_EQ(qppreso_separable_q(lp, &st.ps, nullptr, 1e-13), 0);
  EXPECT_EQ(st.ps.ncols, 3);
  // With the eigenvector (1, 1)/sqrt(2), 2 * ((x0 + x1)/sqrt(2))^2 = (x0 + x1)^2 = x'Qx. The
  // eigenvalue 0 adds no column, hence 3 columns in all.
  EXPECT_NEAR(st.qdiag[2], 2.0, 1e-12);
  for (int64_t e = 0; e < st.ps.nnz; ++e) EXPECT_TRUE(std::isfinite(st.value[size_t(e)]));
  expect_reproduces(st);
}

TEST_F(QpSeparable, DiagonalQLeavesTheMatrix) {
  std::vector<double> c(3, 0.0), lb(3, 0), ub(3, 1);
  ASSERT_EQ(ZLVcopylp(env, lp, 3, 0, 1, c.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      lb.data(), ub.data(), nullptr),
            0);
  const double sep[3] = {1, 0, 4};
  ASSERT_EQ(ZLVcopyqpsep(env, lp, sep), 0);
  load_prepare_for_change(env, lp);
  State st(3, 5, nullptr, nullptr);
  ASSERT_EQ(qppreso_separable_q(lp, &st.ps, nullptr, 1e-13), 0);
  EXPECT_EQ(st.ps.ncols, 3);
  EXPECT_EQ(st.ps.nrows, 0);
  EXPECT_EQ(st.qdiag[0], 1);
  // The zero matters: a column without a quadratic term must still lose its 7.0 marker.
  EXPECT_EQ(st.qdiag[1], 0);
  EXPECT_EQ(st.qdiag[2], 4);
}

TEST_F(QpSeparable, CapacityIsNeverExceeded) {
  problem({{2, 1}, {1, 2}});
  ASSERT_EQ(qpfactor_compute(env, lp->qpdata, 1), 0);
  const int32_t *map = nullptr, *counts = nullptr;
  qppreso_factor_layout(lp, &map, &counts);
  State st(2, 3, map, counts);  // room for one added column only
  st.ps.q_by_cholesky = 1;
  // Both pivots are nonzero (2 and 1.5), so two columns are needed where one fits. The call must
  // refuse without leaving ncols partly advanced.
  EXPECT_EQ(qppreso_separable_q(lp, &st.ps, nullptr, 1e-13), 1012);
  EXPECT_EQ(st.ps.ncols, 2);
}

TEST(QpSeparableNames, AddedColumnsAndRowsAreNumbered) {
  std::vector<char> cstore(256, 'x'), rstore(256, 'x');
  std::vector<char *> cn(10, nullptr), rn(8, nullptr);
  char *p = cstore.data();
  for (int j = 0; j < 7; ++j) {
    cn[j] = p;
    // sprintf does not count the terminator, so the + 1 steps over it and packs the names back to
    // back.
    p += std::sprintf(p, "c%d", j) + 1;
  }
  p = rstore.data();
  for (int i = 0; i < 5; ++i) {
    rn[i] = p;
    p += std::sprintf(p, "r%d", i) + 1;
  }
  qppreso_name_added(cn.data(), cstore.data(), 7, rn.data(), rstore.data(), 5, 3);
  EXPECT_STREQ(cn[6], "c6");
  EXPECT_STREQ(cn[7], "QY0");
  EXPECT_STREQ(cn[9], "QY2");
  EXPECT_STREQ(rn[5], "QR0");
  EXPECT_STREQ(rn[7], "QR2");
  // "c6" takes three bytes with its terminator, so the first added name starts directly behind the
  // last existing one.
  EXPECT_EQ(cn[7], cn[6] + 3);
  qppreso_name_added(cn.data(), nullptr, 7, rn.data(), rstore.data(), 5, 1);  // columns skipped
}

}  // namespace
