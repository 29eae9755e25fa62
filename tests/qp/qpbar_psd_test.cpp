// Convexity shortcut and the repair of Q for binary problems: the repaired
// Q passes the strict convexity test and the objective is unchanged at every
// binary point; refusals change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "qp_envlp.h"
#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qppsd.h"

namespace {

class QpPsd : public QpEnvLpTest {
 protected:
  QpPsd() : QpEnvLpTest("psd") {}

  void columns(const std::vector<double> &c, const std::vector<double> &lb, const std::vector<double> &ub,
               int sense = 1) {
    const int n = int(c.size());
    ASSERT_EQ(ZLVcopylp(env, lp, n, 0, sense, c.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        lb.data(), ub.data(), nullptr),
              0);
  }
  double q(int i, int j) {
    double v = NAN;
    EXPECT_EQ(ZLVgetqpcoef(env, lp, i, j, &v), 0);
    return v;
  }
  std::vector<double> obj() {
    const int n = ZLVgetnumcols(env, lp);
    std::vector<double> c(n);
    ZLVgetobj(env, lp, c.data(), 0, n - 1);
    return c;
  }
  // The objective c'x + x'Qx/2 at every binary point.
  std::vector<double> binary_values() {
    const int n = ZLVgetnumcols(env, lp);
    const std::vector<double> c = obj();
    std::vector<double> out;
    for (int mask = 0; mask < (1 << n); ++mask) {
      double v = 0;
      for (int j = 0; j < n; ++j) {
        if (!(mask >> j & 1)) continue;
        v += c[j];
        for (int i = 0; i < n; ++i)
          if (mask >> i & 1) v += 0.5 * q(i, j);
      }
      out.push_back(v);
    }
    return out;
  }
};

TEST_F(QpPsd, DiagonalBinaryEntriesTakeTheSenseAndMoveTheObjective) {
  struct Case {
    int sense;
    double qjj, c, qwant, cwant;
  };
  for (const Case k : {Case{1, -4, 3, 1, 0.5}, Case{-1, 2, 0, -1, 1.5}, Case{1, 2, 1, 2, 1}}) {
    columns({k.c, 1.0}, {0, 0}, {1, 1}, k.sense);
    const double sep[2] = {k.qjj, 0.0};
    ASSERT_EQ(ZLVcopyqpsep(env, lp, sep), 0);
    ASSERT_EQ(ZLVcopyctype(env, lp, "BB"), 0);
    load_prepare_for_change(env, lp);
    const std::vector<double> before = binary_values();
    ASSERT_EQ(qppsd_makepsd(env, lp), 0);
    EXPECT_DOUBLE_EQ(q(0, 0), k.qwant);
    EXPECT_DOUBLE_EQ(obj()[0], k.cwant);
    EXPECT_EQ(binary_values(), before);
  }
}

TEST_F(QpPsd, ContinuousWrongSignIsRefusedUnchanged) {
  columns({3, 1}, {0, 0}, {1, 1});
  const double sep[2] = {-4, 1};
  ASSERT_EQ(ZLVcopyqpsep(env, lp, sep), 0);
  load_prepare_for_change(env, lp);
  EXPECT_EQ(qppsd_makepsd(env, lp), 5002);
  EXPECT_EQ(q(0, 0), -4);
  EXPECT_EQ(obj()[0], 3);
}

// Indefinite general Q over binary columns, the all-integer-0/1 form too:
// convex afterwards, the same value at every binary point, the line
// printed.
TEST_F(QpPsd, GeneralBinaryQIsRepaired) {
  ASSERT_NO_FATAL_FAILURE(collect_results());
  ZLVsetintparam(env, 1043, 1);
  for (const char *types : {"BBB", "III"}) {
    results_text.clear();
    columns({1, -2, 0.5}, {0, 0, 0}, {1, 1, 1});
    copy_dense_q({{-1, 3, 0}, {3, 2, -1}, {0, -1, 0}});
    ASSERT_EQ(ZLVcopyctype(env, lp, types), 0);
    load_prepare_for_change(env, lp);
    const std::vector<double> before = binary_values();
    ASSERT_EQ(qppsd_makepsd(env, lp), 0) << types;
    EXPECT_NE(results_text.find("Repairing indefinite Q in the objective.\n"), std::string::npos);
    const std::vector<double> after = binary_values();
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < after.size(); ++k) EXPECT_NEAR(after[k], before[k], 1e-9) << k;
    EXPECT_NE(qppsd_quicktest(lp, 1, nullptr), 0);
    // Off-diagonal entries untouched; the storage packed again.
    EXPECT_EQ(q(0, 1), 3);
    EXPECT_EQ(q(1, 2), -1);
    EXPECT_EQ(lp->qpdata->factor, nullptr);
  }
}

TEST_F(QpPsd, GeneralQWithAContinuousColumnIsJudgedOnly) {
  columns({1, -2}, {0, 0}, {1, 1});
  copy_dense_q({{-1, 3}, {3, 2}});
  ASSERT_EQ(ZLVcopyctype(env, lp, "BC"), 0);
  load_prepare_for_change(env, lp);
  EXPECT_EQ(qppsd_makepsd(env, lp), 5002);
  EXPECT_EQ(q(0, 0), -1);
  EXPECT_EQ(obj()[0], 1);
}

TEST_F(QpPsd, SetDiagonalInsertsAndRemoves) {
  columns({0, 0, 0}, {0, 0, 0}, {1, 1, 1});
  copy_dense_q({{0, 1, 0}, {1, 0, 2}, {0, 2, 5}});
  QMatrix *qm = lp->qpdata->q;
  // Room at the end of column 1 for its diagonal entry.
  const int64_t b1 = qm->beg[1];
  ASSERT_EQ(qm->cnt[1], 2);
  ASSERT_GE(qm->nzcap, qm->nnz + 1);
  // Column 2 follows column 1 directly: move it up by one to make room.
  for (int k = qm->cnt[2] - 1; k >= 0; --k) {
    qm->rowind[qm->beg[2] + 1 + k] = qm->rowind[qm->beg[2] + k];
    qm->val[qm->beg[2] + 1 + k] = qm->val[qm->beg[2] + k];
  }
  ++qm->beg[2];
  qppsd_set_diagonal(lp->qpdata, 1, nullptr, 7.0);
  ASSERT_EQ(qm->cnt[1], 3);
  EXPECT_EQ(qm->rowind[b1 + 0], 0);
  EXPECT_EQ(qm->rowind[b1 + 1], 1);
  EXPECT_EQ(qm->rowind[b1 + 2], 2);
  EXPECT_EQ(qm->val[b1 + 1], 7.0);
  EXPECT_EQ(qm->diag[1], 7.0);
  qppsd_set_diagonal(lp->qpdata, 2, nullptr, 0.0);
  EXPECT_EQ(qm->cnt[2], 1);
  EXPECT_EQ(qm->rowind[qm->beg[2]], 1);
  EXPECT_EQ(qm->diag[2], 0.0);
}

TEST_F(QpPsd, AllFixedShortcut) {
  // Q joins column 0 (fixed at 5) with the free columns 1 and 2.
  columns({0, 0, 0}, {5, -1e20, -1e20}, {5, 1e20, 1e20});
  copy_dense_q({{0, 1, 2}, {1, 0, 0}, {2, 0, 0}});
  EXPECT_TRUE(qp_q_allfixed(lp, nullptr));
  columns({0, 0, 0}, {5, -1e20, -1e20}, {5, 1e20, 1e20});
  copy_dense_q({{0, 1, 0}, {1, 3, 0}, {0, 0, 0}});
  EXPECT_FALSE(qp_q_allfixed(lp, nullptr));
}

// The lower candidate t*n(j) makes the largest scaled 2x2 minor zero; when
// that passes it is kept as it is.
TEST_F(QpPsd, LowerCandidateThatPassesIsKept) {
  columns({1, -2}, {0, 0}, {1, 1});
  copy_dense_q({{-1, 3}, {3, 2}});
  ASSERT_EQ(ZLVcopyctype(env, lp, "BB"), 0);
  load_prepare_for_change(env, lp);
  const std::vector<double> before = binary_values();
  ASSERT_EQ(qppsd_makepsd(env, lp), 0);
  EXPECT_DOUBLE_EQ(q(0, 0), 3.0);
  EXPECT_DOUBLE_EQ(q(1, 1), 3.0);
  const std::vector<double> after = binary_values();
  for (size_t k = 0; k < after.size(); ++k) EXPECT_NEAR(after[k], before[k], 1e-12) << k;
}

// A failing lower candidate is bisected towards the dominance diagonal in
// 10 steps; a Q that is convex already with its own diagonal below the
// dominance one is bisected towards its own diagonal in 5. The expected
// diagonal follows the same halvings, judged by the 3x3 minors.
TEST_F(QpPsd, RepairBisectsTowardsItsUpperCandidate) {
  const double a = 2, b = 3, c = 0.5;  // Q(0,1), Q(0,2), Q(1,2)
  const double n[3] = {std::sqrt(a * a + b * b), std::sqrt(a * a + c * c), std::sqrt(b * b + c * c)};
  const double r[3] = {a + b, a + c, b + c};
  const double T = std::max({a * a / (n[0] * n[1]), b * b / (n[0] * n[2]), c * c / (n[1] * n[2])});
  auto pd = [&](const double *d) {
    const double m2 = d[0] * d[1] - a * a;
    const double m3 = d[0] * (d[1] * d[2] - c * c) - a * (a * d[2] - c * b) + b * (a * c - d[1] * b);
    return d[0] > 0 && m2 > 0 && m3 > 0;
  };
  struct Case {
    const char *what;
    double d0[3];
    int steps;
  } cases[] = {{"indefinite: towards dominance", {0, 0, 0}, 10},
               {"convex: towards its own diagonal", {2, 6, 7}, 5}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    double lo[3], hi[3];
    for (int j = 0; j < 3; ++j) {
      lo[j] = std::sqrt(T) * n[j];
      hi[j] = k.steps == 5 ? k.d0[j] : 1.0000000001 * r[j];
    }
    ASSERT_FALSE(pd(lo));
    ASSERT_TRUE(pd(hi));
    for (int s = 0; s < k.steps; ++s) {
      double mid[3];
      for (int j = 0; j < 3; ++j) mid[j] = (hi[j] + lo[j]) / 2;
      std::copy(mid, mid + 3, pd(mid) ? hi : lo);
    }
    columns({0.5, -1, 2}, {0, 0, 0}, {1, 1, 1});
    copy_dense_q({{k.d0[0], a, b}, {a, k.d0[1], c}, {b, c, k.d0[2]}});
    ASSERT_EQ(ZLVcopyctype(env, lp, "BBB"), 0);
    load_prepare_for_change(env, lp);
    const std::vector<double> before = binary_values();
    ASSERT_EQ(qppsd_makepsd(env, lp), 0);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(q(j, j), hi[j], 1e-12) << j;
    const std::vector<double> after = binary_values();
    for (size_t t = 0; t < after.size(); ++t) EXPECT_NEAR(after[t], before[t], 1e-9) << t;
    EXPECT_EQ(lp->qpdata->factor, nullptr);
  }
}

// A failed allocation during the repair (room for the diagonal, the factor)
// answers 1001 with Q, its storage and the objective as they were.
TEST_F(QpPsd, RepairFailureLeavesQAndObjective) {
  const std::vector<std::vector<double>> dense = {{0, 1, 3}, {1, 0, 3}, {3, 3, 0}};
  const std::vector<double> c0 = {0.5, -1, 2};
  Allocator *saved = env->allocator;
  int64_t failed = 0;
  for (int64_t k = 1; k < 2000; ++k) {
    SCOPED_TRACE(k);
    columns(c0, {0, 0, 0}, {1, 1, 1});
    copy_dense_q(dense);
    ASSERT_EQ(ZLVcopyctype(env, lp, "BBB"), 0);
    load_prepare_for_change(env, lp);
    zelvo_test::FailAllocator fa(k);
    env->allocator = fa.get();
    const int st = qppsd_makepsd(env, lp);
    env->allocator = saved;
    if (fa.failures() == 0) {
      EXPECT_EQ(st, 0);
      break;
    }
    ++failed;
    ASSERT_EQ(st, 1001);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) EXPECT_EQ(q(i, j), dense[size_t(i)][size_t(j)]) << i << " " << j;
    }
    EXPECT_EQ(obj(), c0);
    EXPECT_EQ(lp->qpdata->factor, nullptr);
  }
  EXPECT_GT(failed, 2);
}

}  // namespace
