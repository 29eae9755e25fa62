// Convexity shortcut and the repair of Q for binary problems: the repaired
// Q passes the strict convexity test and the objective is unchanged at every
// binary point; refusals change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qp_envlp.h"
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

}  // namespace
