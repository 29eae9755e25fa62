// The incumbent of a search that stops with its tree keeps no row entry
// past the rows of the problem searched. A start basis on the model gives
// the incumbents the model's status arrays; presolve leaves the problem
// searched with fewer rows, so their tail goes at the end of the solve.
#include <gtest/gtest.h>

#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"

namespace {

TEST(IncumbentRows, NoEntryPastTheSearchedRowsAfterASolveWithCuts) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p0201");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0201.mps.gz").c_str(), nullptr), 0);
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  std::vector<int> cstat(size_t(n), 0), rstat(size_t(m), 1);  // slack basis
  ASSERT_EQ(ZLVcopybase(env, lp, cstat.data(), rstat.data()), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 5), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 105);
  int cuts = 0, total = 0;
  for (int type = 0; type < 20; ++type)
    if (ZLVgetnumcuts(env, lp, type, &cuts) == 0) total += cuts;
  EXPECT_GT(total, 0);
  // The search stopped on the presolved problem, which keeps it.
  ASSERT_NE(lp->presolve, nullptr);
  ZLVLP *q = lp->presolve->presolved;
  ASSERT_NE(q, nullptr);
  ASSERT_NE(q->mipdata, nullptr);
  ASSERT_NE(q->mipdata->search, nullptr);
  const MipIncumbentStore *store = q->mipdata->search->incumbent;
  ASSERT_NE(store, nullptr);
  ASSERT_LT(q->lpdata->rows, m);
  const MipSolution &inc = store->record->solution;
  // The incumbent holds row data (the model's statuses, cut to the rows
  // searched) and every column entry.
  EXPECT_EQ(inc.row_status_len, q->lpdata->rows);
  EXPECT_EQ(inc.col_status_len, n);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
