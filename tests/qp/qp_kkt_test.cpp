// The KKT problem of a QP: its columns, rows, entries and bounds, the
// bounds kept in step with the QP, and its scaling.
#include <gtest/gtest.h>

#include "zelvo/runtime/detmt.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <map>
#include <utility>
#include <vector>

#include "qp_envlp.h"
#include "zelvo.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "support/failalloc.h"
#include "zelvo/qp/qp.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpscale.h"
#include "zelvo/qp/qpsplx.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;
using Dense = std::map<std::pair<int, int>, double>;  // (row, column) -> value

class QpKkt : public QpEnvLpTest {
 protected:
  QpKkt() : QpEnvLpTest("k") {}
  // Rows: x0 + 2x1 <= 4 (L), x0 - x1 >= -1 (G), 3x0 + x1 in [2, 7] (R),
  // x0 + x1 = 2 (E); Q = [[2, 1], [1, 4]], c = (1, -1).
  void load_fixture(int objsen) {
    const double obj[2] = {1, -1}, rhs[4] = {4, -1, 2, 2}, rng[4] = {0, 0, 5, 0};
    const double lb[2] = {0, -kInf}, ub[2] = {10, 5};
    const char sense[4] = {'L', 'G', 'R', 'E'};
    const int beg[2] = {0, 4}, cnt[2] = {4, 4}, ind[8] = {0, 1, 2, 3, 0, 1, 2, 3};
    const double val[8] = {1, 1, 3, 1, 2, -1, 1, 1};
    ASSERT_EQ(ZLVcopylp(env, lp, 2, 4, objsen, obj, rhs, sense, beg, cnt, ind, val, lb, ub, rng),
              0);
    const int qb[2] = {0, 2}, qc[2] = {2, 2}, qi[4] = {0, 1, 0, 1};
    const double qv[4] = {2, 1, 1, 4};
    ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, qv), 0);
  }
  ZLVLP *build() {
    EXPECT_EQ(qppreso_kkt(env, lp), 0);
    return lp->qpdata != nullptr ? lp->qpdata->kkt : nullptr;
  }
  static Dense dense(const ZLVLP *k) {
    Dense a;
    const LpData *d = k->lpdata;
    for (int j = 0; j < d->cols; ++j)
      for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
        a[{d->matind[p], j}] += d->matval[p];
    return a;
  }
};

TEST_F(QpKkt, RowsColumnsAndBoundsOfRangedQp) {
  for (int objsen : {1, -1}) {
    SCOPED_TRACE(objsen);
    load_fixture(objsen);
    ZLVLP *k = build();
    ASSERT_NE(k, nullptr);
    const LpData *d = k->lpdata;
    const int n = 2, m = 4, P = n + m, Z = n + 2 * m;
    ASSERT_EQ(d->cols, 2 * n + 3 * m);
    ASSERT_EQ(d->rows, n + 2 * m);
    EXPECT_EQ(d->objsen, objsen);
    const double s = objsen;
    const double sigma[4] = {1, -1, -1, 1};  // the range column enters with -1
    const double A[4][2] = {{1, 2}, {1, -1}, {3, 1}, {1, 1}};
    const double Q[2][2] = {{2, 1}, {1, 4}};
    Dense want;
    for (int i = 0; i < m; ++i) {
      for (int j = 0; j < n; ++j) want[{i, j}] = A[i][j];
      want[{i, n + i}] = sigma[i];
      for (int j = 0; j < n; ++j) want[{m + j, P + i}] = A[i][j];
      want[{m + n + i, P + i}] = sigma[i];
      want[{m + n + i, Z + n + i}] = 1;
    }
    for (int kk = 0; kk < n; ++kk) {
      for (int j = 0; j < n; ++j) want[{m + kk, j}] = -s * Q[kk][j];
      want[{m + kk, Z + kk}] = 1;
    }
    EXPECT_EQ(dense(k), want);
    int64_t nnz = 0;
    for (int j = 0; j < d->cols; ++j) nnz += d->matcnt[j];
    EXPECT_EQ(nnz, 2 * 8 + 4 + n + 3 * m);
    // x columns: A's entries, then Q's; y columns end with the sign row.
    EXPECT_EQ(d->matind[d->matbeg[0] + 4], m + 0);
    EXPECT_EQ(d->matind[d->matbeg[P + 2] + 2], m + n + 2);
    const double rhs[10] = {4, -1, 2, 2, s * 1, s * -1, 0, 0, 0, 0};
    for (int r = 0; r < d->rows; ++r) {
      EXPECT_EQ(d->sense[r], 'E');
      EXPECT_EQ(d->rhs[r], rhs[r]) << r;
    }
    const double lb[6] = {0, -kInf, 0, 0, 0, 0}, ub[6] = {10, 5, kInf, kInf, 5, 0};
    for (int j = 0; j < P; ++j) {
      EXPECT_EQ(d->lb[j], lb[j]) << j;
      EXPECT_EQ(d->ub[j], ub[j]) << j;
    }
    for (int j = P; j < d->cols; ++j) EXPECT_TRUE(d->lb[j] == -kInf && d->ub[j] == kInf) << j;
    for (int j = 0; j < d->cols; ++j) EXPECT_EQ(d->obj[j], 0.0);
    const KktLayout *lay = qppreso_layout(k);
    ASSERT_NE(lay, nullptr);
    EXPECT_EQ(lay->n, n);
    EXPECT_EQ(lay->m, m);
    EXPECT_EQ(lay->primal, P);
    EXPECT_EQ(lay->rcbase, Z);
    EXPECT_EQ(lay->in_sync, 1);
    EXPECT_EQ(lay->obj_scale, 1.0);
  }
}

TEST_F(QpKkt, NoRowsAndZeroDiagonal) {
  const double obj[3] = {1, 2, 3}, lb[3] = {0, 0, 0}, ub[3] = {1, 1, 1};
  const int beg[3] = {0, 0, 0}, cnt[3] = {0, 0, 0};
  ASSERT_EQ(ZLVcopylp(env, lp, 3, 0, 1, obj, nullptr, nullptr, beg, cnt, nullptr, nullptr, lb,
                      ub, nullptr),
            0);
  const double diag[3] = {2, 0, 5};
  ASSERT_EQ(ZLVcopyqpsep(env, lp, diag), 0);
  ZLVLP *k = build();
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->lpdata->cols, 6);
  EXPECT_EQ(k->lpdata->rows, 3);
  Dense want{{{0, 0}, -2}, {{2, 2}, -5}, {{0, 3}, 1}, {{1, 4}, 1}, {{2, 5}, 1}};
  EXPECT_EQ(dense(k), want);
  EXPECT_EQ(k->lpdata->matcnt[1], 0);
  // Rebuilding replaces the old problem.
  ZLVLP *again = build();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(dense(again), want);
}

TEST_F(QpKkt, BoundsFollowTheQpToTheirOwnRows) {
  load_fixture(1);
  ZLVLP *k = build();
  ASSERT_NE(k, nullptr);
  // Bounds moved in the QP's data as a bound change leaves them; the range
  // column (the one working column past the structural ones) serves row 2.
  LpData *q = lp->lpdata;
  ASSERT_EQ(q->wcols, 3);
  ASSERT_EQ(q->matind[q->matbeg[2]], 2);
  q->ub[0] = 7;
  q->lb[1] = -kInf;
  q->lb[2] = -6;
  q->ub[2] = 0;
  // A stored KKT basis whose nonbasic statuses the new bounds contradict.
  ASSERT_EQ(load_set_solution(env, k, 1), 0);
  k->solution->available = 1;
  int32_t *st = k->solution->icol;
  ASSERT_NE(st, nullptr);
  st[0] = 3;  // finite lower bound: at lower
  st[1] = 0;  // lower bound now infinite: at upper
  st[2] = 3;  // slack of row 0: not the range column's, untouched
  st[3] = 1;
  st[4] = 3;  // slack of the ranged row 2: at its lower bound -6
  k->objscale->in_sync = 0;
  qpsplx_sync_bounds(env, lp);
  EXPECT_EQ(st[0], 0);
  EXPECT_EQ(st[1], 2);
  EXPECT_EQ(st[2], 3);
  EXPECT_EQ(st[3], 1);
  EXPECT_EQ(st[4], 0);
  EXPECT_EQ(k->objscale->in_sync, 1);
  const LpData *d = k->lpdata;
  EXPECT_EQ(d->ub[0], 7);
  EXPECT_EQ(d->lb[1], -kInf);
  // The range column of row 2 bounds slack 2; the slacks of rows 0 and 1
  // keep their own bounds.
  EXPECT_EQ(d->lb[2 + 2], -6);
  EXPECT_EQ(d->ub[2 + 2], 0);
  EXPECT_EQ(d->lb[2 + 0], 0);
  EXPECT_EQ(d->ub[2 + 0], kInf);
  EXPECT_EQ(d->ub[2 + 1], kInf);
}

TEST_F(QpKkt, ScalingFactorsAndRoundTrip) {
  // Diagonal of 2 and 8, costs between 0.5 and 1e8: sigma = 100 * 2.
  const double obj[2] = {0.5, 1e8}, rhs[1] = {3}, lb[2] = {0, 0}, ub[2] = {kInf, kInf};
  const char sense[1] = {'G'};
  const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  const double val[2] = {1000, 0.001};
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const double diag[2] = {2, 8};
  ASSERT_EQ(ZLVcopyqpsep(env, lp, diag), 0);
  ZLVLP *k = build();
  ASSERT_NE(k, nullptr);
  k->lpdata->objoffset = 12.5;
  LpData before = *k->lpdata;
  std::vector<double> vals(k->lpdata->matval, k->lpdata->matval + k->lpdata->nzcap);
  std::vector<double> rhsv(k->lpdata->rhs, k->lpdata->rhs + k->lpdata->rows);
  load_scale(env, k, 0);
  ASSERT_TRUE(ouris_is_scaled(k));
  EXPECT_DOUBLE_EQ(k->objscale->kkt_scale, 200.0);
  EXPECT_DOUBLE_EQ(k->objscale->obj_scale, 200.0);
  EXPECT_DOUBLE_EQ(k->lpdata->objoffset, 12.5 / 200);
  // Flagged diagonals become -1 (minimising: -Q on x).
  const LpData *d = k->lpdata;
  for (int j = 0; j < 2; ++j)
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
      if (d->matind[p] == 1 + j) {
        EXPECT_NEAR(d->matval[p], -1.0, 1e-12);
      }
  load_discard_scaling(env, k);
  EXPECT_FALSE(ouris_is_scaled(k));
  EXPECT_DOUBLE_EQ(k->lpdata->objoffset, 12.5);
  EXPECT_EQ(k->objscale->obj_scale, 1.0);
  for (int64_t p = 0; p < before.matbeg[before.cols - 1] + before.matcnt[before.cols - 1]; ++p)
    EXPECT_NEAR(k->lpdata->matval[p], vals[size_t(p)], 1e-12 * std::fabs(vals[size_t(p)]));
  for (int r = 0; r < k->lpdata->rows; ++r)
    EXPECT_NEAR(k->lpdata->rhs[r], rhsv[size_t(r)], 1e-12 * std::fabs(rhsv[size_t(r)]) + 1e-300);
}

TEST_F(QpKkt, ObjectiveFactorCases) {
  // (diagonal, costs) -> sigma: small diagonals keep 1; a factor below 2 is 1.
  struct Case {
    double q, c0, c1, sigma;
  } cases[] = {{0.005, 1, 1e8, 1.0}, {10, 3, 50, 1.0}, {2, 0.5, 1e8, 200.0}};
  for (const Case &t : cases) {
    SCOPED_TRACE(t.q);
    const double obj[2] = {t.c0, t.c1}, lb[2] = {0, 0}, ub[2] = {1, 1};
    const int beg[2] = {0, 0}, cnt[2] = {0, 0};
    ASSERT_EQ(ZLVcopylp(env, lp, 2, 0, 1, obj, nullptr, nullptr, beg, cnt, nullptr, nullptr,
                        lb, ub, nullptr),
              0);
    const double diag[2] = {t.q, t.q * 3};
    ASSERT_EQ(ZLVcopyqpsep(env, lp, diag), 0);
    ZLVLP *k = build();
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(qpscale_kkt(env, k), 0);
    EXPECT_DOUBLE_EQ(k->objscale->kkt_scale, t.sigma);
  }
}

}  // namespace

namespace {

// Reduced costs and objective of a QP from given values carry the Q term,
// whether or not the problem is held scaled.
TEST_F(QpKkt, EvaluatorsCarryTheQuadraticTerm) {
  load_fixture(1);
  const double x[2] = {0.5, -2}, pi[4] = {1, -2, 0.25, 3};
  const double A[4][2] = {{1, 2}, {1, -1}, {3, 1}, {1, 1}}, Q[2][2] = {{2, 1}, {1, 4}};
  const double c[2] = {1, -1};
  double want[2], z = 0;
  for (int j = 0; j < 2; ++j) {
    want[j] = c[j];
    z += c[j] * x[j];
    for (int k = 0; k < 2; ++k) {
      want[j] += Q[j][k] * x[k];
      z += 0.5 * x[j] * Q[j][k] * x[k];
    }
    for (int i = 0; i < 4; ++i) want[j] -= A[i][j] * pi[i];
  }
  for (int scaled : {0, 1}) {
    SCOPED_TRACE(scaled);
    if (scaled) {
      // Factors far from 1 so that a missed factor shows.
      LpData *d = lp->lpdata;
      load_discard_scaling(env, lp);
      d->rowscale = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(d->rowcap)));
      d->colscale = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(d->colcap)));
      for (int i = 0; i < d->rowcap; ++i) d->rowscale[i] = 4.0;
      for (int j = 0; j < d->colcap; ++j) d->colscale[j] = j == 0 ? 8.0 : 0.25;
      d->scale_mode = 0;
      load_scale(env, lp, 0);
      ASSERT_TRUE(ouris_is_scaled(lp));
    }
    double dj[2];
    ASSERT_EQ(ZLVqpdjfrompi(env, lp, pi, x, dj), 0);
    EXPECT_NEAR(dj[0], want[0], 1e-12);
    EXPECT_NEAR(dj[1], want[1], 1e-12);
    EXPECT_NEAR(ZLVEobjfromx(lp, x), z, 1e-12);
  }
}

}  // namespace

namespace {

// A file named by parameter 4011 receives the KKT problem when it is built;
// the writing is not counted, so the build costs the same ticks as without.
TEST_F(QpKkt, DumpedToTheNamedFile) {
  load_fixture(1);
  const std::string path = ::testing::TempDir() + "qpkkt_dump.lp";
  std::remove(path.c_str());
  DetClock *clock = detmt_env_clock(env);
  const uint64_t t0 = detclock_read(clock);
  ASSERT_NE(build(), nullptr);
  const uint64_t plain = detclock_read(clock) - t0;
  ASSERT_EQ(zlvparams_set_str(env, 4011, path.c_str()), 0);
  const uint64_t t1 = detclock_read(clock);
  ASSERT_NE(build(), nullptr);
  EXPECT_EQ(detclock_read(clock) - t1, plain);
  ASSERT_EQ(zlvparams_set_str(env, 4011, ""), 0);
  FILE *f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::remove(path.c_str());
}

}  // namespace

namespace {

// Every failed allocation of the build answers 1001, leaves no KKT problem
// and leaks nothing.
TEST_F(QpKkt, AllocationFailuresLeaveNoKktProblem) {
  load_fixture(1);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  Allocator *saved = env->allocator;
  const int64_t runs = zelvo_test::failalloc_sweep([&](Allocator *a) {
    env->allocator = a;
    const int st = qppreso_kkt(env, lp);
    if (st != 0) {
      EXPECT_EQ(lp->qpdata->kkt, nullptr);
    }
    qp_freecache(env, lp);
    env->allocator = saved;
    return st;
  });
  EXPECT_GT(runs, 10);
}

}  // namespace
