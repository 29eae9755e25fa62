// Starts of the dual driver: the factor-precision flag; a warm start from
// the previous solution keeps its factorisation; columns added with a
// reduced cost of the wrong sign; the sampling of the alternative backward
// solve.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "factor_count.h"
#include "support/support.h"
#include "sxfixture.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/sdsprice.h"

namespace {

TEST(DualStart, PrecisionFlagSolvesWithAnExtendedFactor) {
  for (int32_t extended : {0, 1}) {
    int st = 0;
    ZLVENV *env = env_openzelvo(&st);
    ZLVLP *lp = ZLVcreateprob(env, &st, "afiro");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(), nullptr), 0);
    zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, 0);
    double markowitz = 0.01;
    int32_t unscaled_ok = 1;
    ASSERT_EQ(dualopt_run(env, lp, 0, 0, 0, nullptr, 0, &markowitz, 0, &unscaled_ok, extended), 0);
    EXPECT_EQ(lp->solstat, 1);
    ASSERT_NE(lp->factor, nullptr);
    EXPECT_EQ(lp->factor->extended != 0, extended != 0);
    double z = 0;
    int stat = 0;
    solution_compute(env, lp, &stat, &z, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, -1);
    EXPECT_NEAR(z, -464.7531428571, 1e-6);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

// The alternative backward solve is sampled on LPs of 5,000 rows and more
// in the automatic pricing mode: every 23rd iteration with steepest edge,
// every 101st with devex.
// After a bound change the re-solve starts from the factorisation of the
// previous solution: only the final refactorisation remains, and the
// optimum is that of a cold solve of the changed model.
TEST(DualStart, WarmStartKeepsTheFactorisationOfThePreviousSolution) {
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, 0);
  const std::string path = zelvo_test::data_path("netlib/afiro.mps.gz");
  ZLVLP *lp = ZLVcreateprob(env, &st, "warm");
  ZLVLP *cold = ZLVcreateprob(env, &st, "cold");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  ASSERT_EQ(ZLVreadcopyprob(env, cold, path.c_str(), nullptr), 0);
  double markowitz = 0.01;
  int32_t unscaled_ok = 1;
  ASSERT_EQ(dualopt_run(env, lp, 0, 0, 0, nullptr, 0, &markowitz, 0, &unscaled_ok, 0), 0);
  ASSERT_EQ(lp->solstat, 1);
  // A basic column with a positive value gets an upper bound below it.
  const int n = ZLVgetnumcols(env, lp);
  std::vector<double> x(static_cast<size_t>(n));
  std::vector<int> cstat(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVgetbase(env, lp, cstat.data(), nullptr), 0);
  int j = 0;
  while (j < n && !(cstat[size_t(j)] == 1 && x[size_t(j)] > 1.0)) ++j;
  ASSERT_LT(j, n);
  const char u = 'U';
  const double bound = x[size_t(j)] / 2;
  ASSERT_EQ(ZLVchgbds(env, lp, 1, &j, &u, &bound), 0);
  ASSERT_EQ(ZLVchgbds(env, cold, 1, &j, &u, &bound), 0);
  const long before = zelvo_test::factorisations();
  ASSERT_EQ(dualopt_run(env, lp, 0, 0, 0, nullptr, 0, &markowitz, 0, &unscaled_ok, 0), 0);
  const long warm_factors = zelvo_test::factorisations() - before;
  ASSERT_EQ(lp->solstat, 1);
  EXPECT_GT(lp->solution->lscalar[0], 0);
  EXPECT_EQ(warm_factors, 1);
  ASSERT_EQ(ZLVdualopt(env, cold), 0);
  double zw = 0, zc = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &zw), 0);
  ASSERT_EQ(ZLVgetobjval(env, cold, &zc), 0);
  EXPECT_NEAR(zw, zc, 1e-7 * (1 + std::fabs(zc)));
  ZLVfreeprob(env, &cold);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

// Columns added to a solved LP marked as sifting marks its work LP (min
// c'x, Ax >= b, A > 0, so pi >= 0) whose reduced cost has the wrong sign
// for the bound they are added at: boxed ones at their lower bound with a
// negative cost. The warm dual moves them
// to their upper bound at its start and stays in phase 2. A column with
// only an upper bound and a large cost, added at that bound, cannot be
// moved and needs phase 1. Both end at the optimum of a cold solve. A run
// that may make no iteration leaves the start as given.
TEST(DualStart, AddedColumnsOfTheWrongSignMoveToTheirOtherBound) {
  for (bool one_sided : {false, true}) {
    SCOPED_TRACE(one_sided ? "with one-sided columns" : "boxed columns only");
    const int m = 12, n0 = 40, n1 = 160;
    unsigned long long seed = 7;
    auto next = [&seed] {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      return double(seed >> 11) / 9007199254740992.0;
    };
    std::vector<double> val(size_t(m) * (n0 + n1)), obj(size_t(n0 + n1));
    std::vector<double> lb(size_t(n0 + n1), 0.0), ub(size_t(n0 + n1), 10.0);
    for (int j = 0; j < n0 + n1; ++j) {
      for (int i = 0; i < m; ++i) val[size_t(j) * m + size_t(i)] = 0.1 + next();
      if (j < n0) {
        obj[size_t(j)] = 1.0 + 9.0 * next();
      } else if (one_sided && j % 2 == 0) {
        lb[size_t(j)] = -1e20;
        obj[size_t(j)] = 20.0 + 10.0 * next();
      } else {
        obj[size_t(j)] = -1.0 - 4.0 * next();
      }
    }
    std::vector<double> rhs(size_t(m), 0.0);
    for (int j = 0; j < n0; ++j)
      for (int i = 0; i < m; ++i) rhs[size_t(i)] += val[size_t(j) * m + size_t(i)];
    std::vector<int> ind(size_t(m) * (n0 + n1)), beg(size_t(n0 + n1));
    for (size_t k = 0; k < ind.size(); ++k) ind[k] = int(k % size_t(m));
    for (int j = 0; j < n0 + n1; ++j) beg[size_t(j)] = j * m;
    const std::vector<char> sense(size_t(m), 'G');
    int st = 0;
    ZLVENV *env = ZLVopenZELVO(&st);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    ZLVLP *warm = ZLVcreateprob(env, &st, "warm");
    ZLVLP *cold = ZLVcreateprob(env, &st, "cold");
    // As sifting marks its work LP.
    warm->flip_added_columns = 1;
    for (ZLVLP *lp : {warm, cold})
      ASSERT_EQ(ZLVnewrows(env, lp, m, rhs.data(), sense.data(), nullptr, nullptr), 0);
    ASSERT_EQ(ZLVaddcols(env, warm, n0, n0 * m, obj.data(), beg.data(), ind.data(), val.data(), lb.data(),
                         ub.data(), nullptr),
              0);
    ASSERT_EQ(ZLVdualopt(env, warm), 0);
    ASSERT_EQ(ZLVgetstat(env, warm), 1);
    // Every new column prices out: c_j < 0 and pi >= 0.
    std::vector<int> nbeg(static_cast<size_t>(n1));
    for (int j = 0; j < n1; ++j) nbeg[size_t(j)] = j * m;
    ASSERT_EQ(ZLVaddcols(env, warm, n1, n1 * m, obj.data() + n0, nbeg.data(), ind.data(),
                         val.data() + size_t(n0) * m, lb.data() + n0, ub.data() + n0, nullptr),
              0);
    ASSERT_EQ(ZLVaddcols(env, cold, n0 + n1, (n0 + n1) * m, obj.data(), beg.data(), ind.data(), val.data(),
                         lb.data(), ub.data(), nullptr),
              0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_ADVIND, 1), 0);
    // Without an iteration to make, the start is only evaluated: the new
    // columns stay where they were added.
    ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_ITLIM, 0), 0);
    ASSERT_EQ(ZLVdualopt(env, warm), 0);
    EXPECT_EQ(ZLVgetstat(env, warm), 10);
    std::vector<int> cstat(size_t(n0 + n1));
    ASSERT_EQ(ZLVgetbase(env, warm, cstat.data(), nullptr), 0);
    for (int j = n0; j < n0 + n1; ++j) EXPECT_EQ(cstat[size_t(j)], lb[size_t(j)] > -1e20 ? 0 : 2) << j;
    ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_ITLIM, 9223372036800000000LL), 0);
    ASSERT_EQ(ZLVdualopt(env, warm), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_ADVIND, 0), 0);
    ASSERT_EQ(ZLVdualopt(env, cold), 0);
    ASSERT_EQ(ZLVgetstat(env, warm), 1);
    ASSERT_EQ(ZLVgetstat(env, cold), 1);
    if (one_sided)
      EXPECT_GT(ZLVgetphase1cnt(env, warm), 0);
    else
      EXPECT_EQ(ZLVgetphase1cnt(env, warm), 0);
    double zw = 0, zc = 0;
    ASSERT_EQ(ZLVgetobjval(env, warm, &zw), 0);
    ASSERT_EQ(ZLVgetobjval(env, cold, &zc), 0);
    EXPECT_NEAR(zw, zc, 1e-7 * (1 + std::fabs(zc)));
    ZLVfreeprob(env, &cold);
    ZLVfreeprob(env, &warm);
    ZLVcloseZELVO(&env);
  }
}

TEST(DualStart, AlternativeRowSolveIsSampledOnLargeLpsOnly) {
  for (int rows : {4999, 5000}) {
    std::vector<double> a(size_t(rows), 1.0);
    sxtest::Lp t(rows, 1, a, std::string(size_t(rows), 'L').c_str(), std::vector<double>(size_t(rows), 1.0));
    ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
    t.lp->dual->pricing = 0;
    ASSERT_EQ(sdsprice_setup(t.env, t.lp), 0);
    ASSERT_NE(t.lp->dual->weighted, nullptr);
    t.lp->dual->weighted->devex = 0;
    const bool large = rows >= 5000;
    t.lp->solution->lscalar[0] = 46;
    EXPECT_EQ(dualopt_sample_btran(t.lp), large ? 1 : 0) << rows;
    t.lp->solution->lscalar[0] = 47;
    EXPECT_EQ(dualopt_sample_btran(t.lp), 0);
    t.lp->dual->weighted->devex = 1;
    t.lp->solution->lscalar[0] = 202;
    EXPECT_EQ(dualopt_sample_btran(t.lp), large ? 1 : 0);
    t.lp->solution->lscalar[0] = 46;
    EXPECT_EQ(dualopt_sample_btran(t.lp), 0);
  }
}

}  // namespace
