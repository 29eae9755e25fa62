// Single pivots and ratio queries on the optimal bases of small netlib
// models: the checks see the optimum, phase 2 keeps it, the ratio queries
// answer for every variable, and a dual pivot out of the optimal basis
// keeps it dual feasible, so the dual simplex returns to the optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/simplex/pivot.h"

namespace {

constexpr int kNone = 2100000000;

class PivotNetlib : public ::testing::TestWithParam<const char *> {};

TEST_P(PivotNetlib, PivotsAndRatiosOnTheOptimalBasis) {
  const std::string model = GetParam();
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ZLVLP *lp = ZLVcreateprob(env, &st, model.c_str());
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + model + ".mps.gz").c_str(),
                            nullptr),
            0);
  zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, 0);
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  double z = 0.0, z2 = 0.0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  const double tol = 1e-9 * (1.0 + std::fabs(z));
  int32_t optimal = 0;
  ASSERT_EQ(pivot_checksoln(env, lp, &optimal), 0);
  EXPECT_EQ(optimal, 1);
  ASSERT_EQ(ZLVsetphase2(env, lp), 0);
  ASSERT_EQ(ZLVgetobjval(env, lp, &z2), 0);
  EXPECT_NEAR(z2, z, tol);

  const int m = ZLVgetnumrows(env, lp), n = ZLVgetnumcols(env, lp);
  std::vector<int> head(m), cstat(n), rstat(m);
  ASSERT_EQ(ZLVgetbhead(env, lp, head.data(), nullptr), 0);
  ASSERT_EQ(ZLVgetbase(env, lp, cstat.data(), rstat.data()), 0);
  // Dual ratios of every basic variable: a chosen entering variable is
  // nonbasic and its ratio nonnegative.
  std::vector<double> down(m), up(m);
  std::vector<int> de(m), ue(m), ds(m), us(m), vars = head;
  ASSERT_EQ(ZLVdratio(env, lp, vars.data(), m, down.data(), up.data(), de.data(), ue.data(),
                      ds.data(), us.data()),
            0);
  EXPECT_EQ(vars, head);
  auto basic = [&](int v) { return v >= 0 ? cstat[v] == 1 : rstat[-v - 1] == 1; };
  for (int i = 0; i < m; ++i) {
    for (int k = 0; k < 2; ++k) {
      const int s = k == 0 ? ds[i] : us[i];
      const int e = k == 0 ? de[i] : ue[i];
      EXPECT_TRUE(s == 0 || s == 2 || s == 1267) << i << " " << s;
      if (s == 0 && e != kNone) {
        EXPECT_FALSE(basic(e)) << i;
        // Degenerate reduced costs may give a step a hair below 0.
        EXPECT_GE(k == 0 ? down[i] : up[i], -1e-9) << i;
      }
    }
  }
  // Primal ratios of every structural column: basic ones are not tested.
  std::vector<int> cols(n);
  for (int j = 0; j < n; ++j) cols[j] = j;
  std::vector<double> pd(n), pu(n);
  std::vector<int> pl(n), pul(n), pls(n), puls(n), pds(n), pus(n);
  ASSERT_EQ(ZLVpratio(env, lp, cols.data(), n, pd.data(), pu.data(), pl.data(), pul.data(),
                      pls.data(), puls.data(), pds.data(), pus.data()),
            0);
  for (int j = 0; j < n; ++j) {
    if (cstat[j] == 1) {
      EXPECT_EQ(pds[j], 1267);
      EXPECT_EQ(pl[j], kNone);
    } else {
      EXPECT_TRUE(pus[j] == 0 || pus[j] == 2 || pus[j] == 1267) << j;
    }
  }
  // A nonbasic column at its lower bound whose up test found a leaving
  // variable enters by a primal pivot; the basis stays primal feasible.
  int entering = -1;
  for (int j = 0; j < n && entering < 0; ++j)
    if (cstat[j] == 0 && pus[j] == 0 && pul[j] != kNone && pul[j] != j) entering = j;
  ASSERT_GE(entering, 0);
  const int left = pul[entering];
  ASSERT_EQ(ZLVpivot(env, lp, entering, kNone, 0), 0);
  ASSERT_EQ(ZLVgetbase(env, lp, cstat.data(), rstat.data()), 0);
  EXPECT_EQ(cstat[entering], 1);
  EXPECT_FALSE(basic(left));
  int32_t worst = 0;
  ASSERT_EQ(pivot_checkpfeas(env, lp, &worst), 0);
  EXPECT_EQ(worst, kNone);
  // Back to the optimal basis.
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  ASSERT_EQ(ZLVgetbhead(env, lp, head.data(), nullptr), 0);
  ASSERT_EQ(ZLVgetbase(env, lp, cstat.data(), rstat.data()), 0);
  vars = head;
  ASSERT_EQ(ZLVdratio(env, lp, vars.data(), m, down.data(), up.data(), de.data(), ue.data(),
                      ds.data(), us.data()),
            0);
  // A basic structural column with a finite lower bound whose up test found
  // an entering variable leaves there by a dual pivot on that variable;
  // the basis stays dual feasible.
  std::vector<double> lb(n);
  ASSERT_EQ(ZLVgetlb(env, lp, lb.data(), 0, n - 1), 0);
  int pos = -1;
  for (int i = 0; i < m && pos < 0; ++i)
    if (head[i] >= 0 && lb[head[i]] > -1e20 && us[i] == 0 && ue[i] != kNone) pos = i;
  ASSERT_GE(pos, 0);
  const int leaving = head[pos];
  ASSERT_EQ(ZLVpivot(env, lp, kNone, leaving, 0), 0);
  ASSERT_EQ(ZLVgetbase(env, lp, cstat.data(), rstat.data()), 0);
  EXPECT_EQ(cstat[leaving], 0);
  EXPECT_TRUE(basic(ue[pos]));
  ASSERT_EQ(pivot_checkdfeas(env, lp, &worst), 0);
  EXPECT_EQ(worst, kNone);
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  ASSERT_EQ(ZLVgetobjval(env, lp, &z2), 0);
  EXPECT_NEAR(z2, z, 1e-7 * (1.0 + std::fabs(z)));
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

INSTANTIATE_TEST_SUITE_P(Small, PivotNetlib,
                         ::testing::Values("afiro", "sc50a", "adlittle", "blend", "kb2",
                                           "boeing2", "share2b"));

}  // namespace
