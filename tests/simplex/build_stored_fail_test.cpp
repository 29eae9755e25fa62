// The start basis from a stored start under failed allocations: running
// out of memory is reported as 1001, never turned into a start from
// another basis.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/build.h"

namespace {

// min x0 + x1 + x2 with x0 + x1 + x2 >= 1 and x0 + x2 <= 1, all in [0, 1]:
// any of the three columns basic in the first row is optimal.
struct TieLp {
  zelvo_test::FailAllocator fa;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;

  TieLp() {
    int st = -1;
    env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
    EXPECT_EQ(st, 0);
    lp = ZLVcreateprob(env, &st, "tie");
    EXPECT_EQ(st, 0);
    const double obj[] = {1, 1, 1}, lb[] = {0, 0, 0}, ub[] = {1, 1, 1}, rhs[] = {1, 1};
    const char sense[] = {'G', 'L'};
    const int beg[] = {0, 2, 3}, cnt[] = {2, 1, 2}, ind[] = {0, 1, 0, 0, 1};
    const double val[] = {1, 1, 1, 1, 1};
    EXPECT_EQ(ZLVcopylp(env, lp, 3, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  }
  ~TieLp() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  std::vector<int> cstat() {
    std::vector<int> c(3, -1), r(2, -1);
    EXPECT_EQ(ZLVgetbase(env, lp, c.data(), r.data()), 0);
    return c;
  }
};

// The optimal start with column `basic` basic in the first row, the
// second row's slack basic.
void install_start(TieLp &t, int basic) {
  int c[] = {0, 0, 0};
  const int r[] = {0, 1};
  c[basic] = 1;
  ASSERT_EQ(ZLVcopybase(t.env, t.lp, c, r), 0);
}

// The dispatcher alone: every allocation of a start from stored statuses
// failed in turn gives 1001, or a basis whose basic structural column is
// the stored one; hidden 1120 is put back either way.
TEST(StartBasisFailedAlloc, DispatcherReportsOutOfMemory) {
  TieLp t;
  ASSERT_EQ(ZLVsetintparam(t.env, 1120, 1), 0);
  ASSERT_NO_FATAL_FAILURE(install_start(t, 1));
  ASSERT_EQ(cache_sync_lp(t.env, t.lp), 0);
  ASSERT_EQ(load_build_range_columns(t.env, t.lp), 0);
  ASSERT_EQ(load_build_column_ends(t.env, t.lp), 0);
  ASSERT_EQ(load_build_slack_list(t.env, t.lp), 0);
  ASSERT_EQ(load_set_solution(t.env, t.lp, 2), 0);
  ASSERT_EQ(load_set_simplex_data(t.env, t.lp, 8, 0.01), 0);
  int64_t reported = 0;
  for (int64_t k = 1;; ++k) {
    t.fa.set_fail_at(t.fa.requests() + k);
    const int64_t failures = t.fa.failures();
    int32_t *stat = solution_colstat(t.lp->solution);
    const int st = build_advanced_basis(t.env, t.lp, stat, solution_head(t.lp->solution), 1);
    t.fa.set_fail_at(0);
    int32_t v = 0;
    ASSERT_EQ(zlvparams_get_int(t.env, 1120, &v), 0);
    EXPECT_EQ(v, 1) << "allocation " << k;
    if (t.fa.failures() == failures) {
      EXPECT_EQ(st, 0);
      EXPECT_EQ(stat[1], 1);
      break;
    }
    if (st == 1001) {
      ++reported;
    } else {
      EXPECT_EQ(st, 0) << "allocation " << k;
      EXPECT_EQ(stat[1], 1) << "allocation " << k << ": another start";
    }
    ASSERT_LT(k, 1000);
  }
  EXPECT_GT(reported, 0);
}

// Through the dual simplex, from each of two optimal stored starts: a run
// whose k-th allocation fails either ends with 1001 or at the stored basis
// itself, which is optimal. A start from the slack basis instead ends at
// another optimal basis with status 0.
TEST(StartBasisFailedAlloc, DualSimplexKeepsTheStoredOptimalBasis) {
  for (int basic : {0, 1}) {
    SCOPED_TRACE("column " + std::to_string(basic) + " basic");
    int64_t reported = 0;
    for (int64_t k = 1;; ++k) {
      TieLp t;
      ASSERT_NO_FATAL_FAILURE(install_start(t, basic));
      const std::vector<int> stored = t.cstat();
      t.fa.set_fail_at(t.fa.requests() + k);
      const int64_t failures = t.fa.failures();
      const int st = ZLVdualopt(t.env, t.lp);
      t.fa.set_fail_at(0);
      const bool failed = t.fa.failures() != failures;
      const std::string at = "allocation " + std::to_string(k) + ", status " + std::to_string(st);
      if (st != 0) {
        EXPECT_EQ(st, 1001) << at;
        EXPECT_TRUE(failed) << at;
        ++reported;
      } else {
        EXPECT_EQ(ZLVgetstat(t.env, t.lp), 1) << at;  // optimal
        EXPECT_EQ(t.cstat(), stored) << at;
      }
      if (!failed) break;
      ASSERT_LT(k, 1000);
    }
    EXPECT_GT(reported, 0);
  }
}

}  // namespace
