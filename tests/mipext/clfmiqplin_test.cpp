// The automatic linearisation choice: its shortcuts, its decision on
// convex and indefinite objectives, and the kernel sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mipext/clfmiqplin.h"
#include "zelvo/model/load.h"

namespace {

class ClfMiqpLin : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
  }
  void TearDown() override { ZLVcloseZELVO(&env); }
  // Three columns of the given types in [0, 3] under x0 + x1 + x2 <= 4,
  // minimised, with the symmetric Q given column-wise as a dense 3 x 3.
  ZLVLPptr problem(const char *ctype, const std::vector<double> &q) {
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(env, &st, "clf");
    const double obj[3] = {1, -1, 0.5}, lb[3] = {0, 0, 0}, ub[3] = {3, 3, 3}, rhs[1] = {4};
    const char sense[1] = {'L'};
    const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1}, ind[3] = {0, 0, 0};
    const double val[3] = {1, 1, 1};
    EXPECT_EQ(ZLVcopylp(env, lp, 3, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    std::vector<int> qb(3), qc(3, 0), qi;
    std::vector<double> qv;
    for (int j = 0; j < 3; ++j) {
      qb[size_t(j)] = int(qi.size());
      for (int i = 0; i < 3; ++i)
        if (q[size_t(j) * 3 + size_t(i)] != 0.0) qi.push_back(i), qv.push_back(q[size_t(j) * 3 + size_t(i)]), ++qc[size_t(j)];
    }
    EXPECT_EQ(ZLVcopyquad(env, lp, qb.data(), qc.data(), qi.data(), qv.data()), 0);
    EXPECT_EQ(ZLVcopyctype(env, lp, ctype), 0);
    return lp;
  }
  ZLVENVptr env = nullptr;
};

// Decisions: a diagonal Q and a column growth of exactly 1 (products only
// of two continuous columns, squares only of binaries) keep the
// linearisation without the models; otherwise a convex objective keeps its
// products and an indefinite one is linearised.
TEST_F(ClfMiqpLin, Decisions) {
  struct Case {
    const char *what, *ctype;
    std::vector<double> q;
    int shortcut, decision;
  };
  const Case cases[] = {
      {"diagonal", "BIC", {2, 0, 0, 0, -1, 0, 0, 0, 3}, 1, 1},
      {"growth one", "BCC", {2, 0, 0, 0, 0, 1, 0, 1, 0}, 1, 1},
      {"convex", "BIC", {2, 1, 0, 1, 2, 0, 0, 0, 1}, 0, 0},
      {"indefinite", "BIC", {1, 2, 0, 2, 1, 0, 0, 0, 1}, 0, 1},
      {"bilinear binaries", "BBI", {0, 1, 0, 1, 0, 0, 0, 0, 0}, 0, 1},
  };
  for (const Case &c : cases) {
    ZLVLPptr lp = problem(c.ctype, c.q);
    double f[22];
    int shortcut = -1;
    ASSERT_EQ(clfmiqplin_features(env, lp, nullptr, f, &shortcut), 0) << c.what;
    EXPECT_EQ(shortcut, c.shortcut) << c.what;
    int32_t decision = -1;
    EXPECT_EQ(clfmiqplin_predict(env, lp, nullptr, &decision), 0) << c.what;
    EXPECT_EQ(decision, c.decision) << c.what;
    // Shares of binaries and of the rest.
    const double nb = double(std::count(c.ctype, c.ctype + 3, 'B'));
    EXPECT_DOUBLE_EQ(f[0], nb / 3) << c.what;
    EXPECT_DOUBLE_EQ(f[1], 1 - nb / 3) << c.what;
    if (!c.shortcut) {
      for (int i = 0; i < 22; ++i) EXPECT_FALSE(std::isnan(f[i])) << c.what << " feature " << i;
      EXPECT_EQ(f[16] > 0, c.decision == 1) << c.what;
    }
    ZLVfreeprob(env, &lp);
  }
}

// Features 17 to 20 compare the presolved problem's sizes with the
// problem's; a presolved problem without columns keeps the linearisation
// without the models, even for an objective that would keep its products.
TEST_F(ClfMiqpLin, PresolvedSizes) {
  ZLVLPptr lp = problem("BIC", {2, 1, 0, 1, 2, 0, 0, 0, 1});
  int st = 0;
  // Six columns, two rows, four nonzeros.
  ZLVLPptr pre = ZLVcreateprob(env, &st, "pre");
  const double obj[6] = {}, lb[6] = {}, ub[6] = {1, 1, 1, 1, 1, 1}, rhs[2] = {1, 1};
  const char sense[2] = {'L', 'L'};
  const int beg[6] = {0, 1, 2, 3, 4, 4}, cnt[6] = {1, 1, 1, 1, 0, 0}, ind[4] = {0, 0, 1, 1};
  const double val[4] = {1, 1, 1, 1};
  ASSERT_EQ(ZLVcopylp(env, pre, 6, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  double f[22];
  int shortcut = -1;
  ASSERT_EQ(clfmiqplin_features(env, lp, pre, f, &shortcut), 0);
  EXPECT_EQ(shortcut, 0);
  EXPECT_DOUBLE_EQ(f[17], 6.0 / 3);
  EXPECT_DOUBLE_EQ(f[18], 2.0 / 1);
  EXPECT_DOUBLE_EQ(f[19], 2.0 / 6);
  EXPECT_DOUBLE_EQ(f[20], 4.0 / 12);
  int32_t decision = -1;
  EXPECT_EQ(clfmiqplin_predict(env, lp, pre, &decision), 0);
  EXPECT_EQ(decision, 0);
  ZLVLPptr empty = ZLVcreateprob(env, &st, "empty");
  EXPECT_EQ(clfmiqplin_features(env, lp, empty, f, &shortcut), 0);
  EXPECT_EQ(shortcut, 1);
  EXPECT_EQ(clfmiqplin_predict(env, lp, empty, &decision), 0);
  EXPECT_EQ(decision, 1);
  ZLVfreeprob(env, &empty);
  ZLVfreeprob(env, &pre);
  ZLVfreeprob(env, &lp);
}

// The classifier decides 1 exactly when its sum is positive: a sum of 0
// gives 0; the regression's value is the sum itself.
TEST_F(ClfMiqpLin, KernelSums) {
  const double x[2] = {1, 2}, v[4] = {1, 2, 0, 0}, coef[2] = {-0.5, 0.25};
  const double far = std::exp(-0.5 * 5);
  EXPECT_NEAR(clfpred_svr(2, 2, x, v, coef, 0.3, 0.5), 0.3 - 0.5 + 0.25 * far, 1e-15);
  const double zero[2] = {-0.5, 0};
  EXPECT_EQ(clfpred_svc(2, 2, x, v, zero, 0.5, 0.5), 0);
  EXPECT_EQ(clfpred_svc(2, 2, x, v, zero, 0.5 + 1e-12, 0.5), 1);
  double y[3] = {3, 5, 7};
  const double mean[3] = {1, 1, 1}, scale[3] = {2, 4, 0.5};
  clfpred_scale(3, y, mean, scale);
  EXPECT_EQ(y[0], 1);
  EXPECT_EQ(y[1], 1);
  EXPECT_EQ(y[2], 12);
}

}  // namespace
