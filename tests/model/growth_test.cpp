// Adding rows and columns to a solved problem: the stored basis and
// solution grow with the model and every warm re-solve agrees with a cold
// solve.
#include "growthloop.h"

#include <algorithm>
#include <vector>

#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"

TEST(GrowthAfterSolve, ThousandAdditionsBetweenWarmSolves) { growthloop::run(1000, 20, 7); }


// A column added in place keeps the factor and the solution record, whose
// head and statuses are renumbered for the column; the re-solve starts from
// the basis and needs fewer iterations than a cold solve.
TEST(GrowthAfterSolve, ColumnAddedInPlaceKeepsFactorAndSolution) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "inplace");
  ASSERT_NE(lp, nullptr);
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVprimopt(env, lp), 0);
  const ZLVLP *p = lp;
  ASSERT_NE(p->factor, nullptr);
  const void *factor = p->factor;
  const int32_t n = p->lpdata->cols, m = p->lpdata->rows;
  const int32_t total = std::max(p->lpdata->icols_art, p->lpdata->icols);
  std::vector<int32_t> head(p->solution->irow, p->solution->irow + m);
  std::vector<int32_t> stat(p->solution->icol, p->solution->icol + total);

  const double obj = -0.5, lb = 0, ub = 40, val[] = {1.0, 0.5};
  const int ind[] = {1, 8};
  const ZLVNNZ beg = 0;
  ASSERT_EQ(ZLVaddcols(env, lp, 1, 2, &obj, &beg, ind, val, &lb, &ub, nullptr), 0);
  EXPECT_EQ(p->factor, factor);
  ASSERT_NE(p->solution, nullptr);
  for (int32_t i = 0; i < m; ++i)
    EXPECT_EQ(p->solution->irow[i], head[i] >= n ? head[i] + 1 : head[i]) << "position " << i;
  for (int32_t k = 0; k < total; ++k)
    EXPECT_EQ(p->solution->icol[k < n ? k : k + 1], stat[k]) << "column " << k;
  EXPECT_EQ(p->solution->icol[n], 0);

  ASSERT_EQ(ZLVprimopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  const long long warm = ZLVgetitcnt(env, lp);
  double warm_obj = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &warm_obj), 0);
  ZLVLPptr copy = ZLVcloneprob(env, lp, &st);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_ADVIND, 0), 0);
  ASSERT_EQ(ZLVprimopt(env, copy), 0);
  double cold_obj = 0;
  ASSERT_EQ(ZLVgetobjval(env, copy, &cold_obj), 0);
  EXPECT_NEAR(warm_obj, cold_obj, 1e-7);
  EXPECT_LT(warm, ZLVgetitcnt(env, copy));
  ZLVfreeprob(env, &copy);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

// Rows added in place to a solved problem held scaled: the new rows are
// basic and their start slacks are rhs - activity ('L') and activity - rhs
// ('G') at the solution.
TEST(GrowthAfterSolve, RowsAddedInPlaceStartAtTheirSlacks) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(ZLVsetintparam(env, 1085, 2), 0);  // keep the start values
  ZLVLPptr lp = ZLVcreateprob(env, &st, "slacks");
  ASSERT_NE(lp, nullptr);
  // min -x0 - x1 / 2  s.t.  0.001 x0 + x1 <= 1,  0.002 x0 + x1 <= 2, x >= 0:
  // x0 = 1000 in a badly scaled column stored with room behind it.
  const double obj[] = {-1, -0.5}, rhs0[] = {1, 2}, lb[] = {0, 0}, ub[] = {1e20, 1e20};
  const ZLVNNZ mbeg[] = {0, 6};
  const int mcnt[] = {2, 2}, mind[] = {0, 1, 0, 0, 0, 0, 0, 1};
  const double mval[] = {0.001, 0.002, 0, 0, 0, 0, 1, 1};
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 2, 1, obj, rhs0, "LL", mbeg, mcnt, mind, mval, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVlpopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  const int m = ZLVgetnumrows(env, lp);
  double x[2];
  ASSERT_EQ(ZLVgetx(env, lp, x, 0, 1), 0);
  const ZLVLP *p = lp;
  ASSERT_TRUE(ouris_is_scaled(p));
  ASSERT_TRUE(p->basis != nullptr && p->basis->x != nullptr);
  const double rhs[] = {5000, 100};
  const char sense[] = {'L', 'G'};
  const ZLVNNZ beg[] = {0, 1};
  const int ind[] = {0, 0};
  const double val[] = {3.0, 0.5};
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 2, 2, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(p->lpdata->rows, m + 2);  // in place, nothing pending
  EXPECT_EQ(p->basis->rstat[m], 1);
  EXPECT_EQ(p->basis->rstat[m + 1], 1);
  EXPECT_NEAR(p->basis->rowval[m], 5000 - 3.0 * x[0], 1e-9);
  EXPECT_NEAR(p->basis->rowval[m + 1], 0.5 * x[0] - 100, 1e-9);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}
