// Dynamic rows of the dual simplex on a tall LP: which rows come back when
// rows that are out become violated, the state the scheme reports through
// its life, when checks act, and memory shortages.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/dopivot.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/siftprice.h"

namespace {

// 300 'L' rows over 4 columns, min x0 + x1 + x2 + x3 within [0, 10]. Row 0
// has no entries (rhs 50); row i of 1..296 is x0 <= 1 + 0.02 i; rows 297
// to 299 hold x1, x2 and x3. The slack basis is optimal.
struct TallDual {
  static constexpr int m = 300, n = 4;
  zelvo_test::FailAllocator fa;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  TallDual() {
    int st = -1;
    env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
    EXPECT_EQ(st, 0);
    zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, 0);
    lp = ZLVcreateprob(env, &st, "talldual");
    std::vector<int> beg, cnt, ind;
    std::vector<double> val, obj(n, 1.0), lb(n, 0.0), ub(n, 10.0), rhs(m);
    rhs[0] = 50.0;
    for (int i = 1; i < m; ++i) rhs[size_t(i)] = 1.0 + 0.02 * i;
    for (int j = 0; j < n; ++j) {
      beg.push_back(int(ind.size()));
      if (j == 0) {
        for (int i = 1; i < 297; ++i) ind.push_back(i);
      } else {
        ind.push_back(296 + j);
      }
      cnt.push_back(int(ind.size()) - beg.back());
    }
    val.assign(ind.size(), 1.0);
    const std::vector<char> sense(m, 'L');
    EXPECT_EQ(ZLVcopylp(env, lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0);
  }
  ~TallDual() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // The start of a dual run from the slack basis, then the scheme's set-up
  // under the automatic setting.
  void start() {
    ASSERT_EQ(load_build_range_columns(env, lp), 0);
    ASSERT_EQ(load_build_column_ends(env, lp), 0);
    ASSERT_EQ(load_build_slack_list(env, lp), 0);
    ASSERT_EQ(load_set_solution(env, lp, 2), 0);
    ASSERT_EQ(load_set_simplex_data(env, lp, 8, 0.0), 0);
    ASSERT_EQ(simputil_check_bounds(env, lp, lp->simplex->icol, nullptr), 0);
    lp->simplex->valid = 1;
    lp->simplex->markowitz = 0.01;
    lp->simplex->tol1 = 1e-8;
    build_fallback_slack_basis(env, lp, solution_colstat(lp->solution), solution_head(lp->solution));
    ASSERT_EQ(lu_ensure_factor(env, lp), 0);
    ASSERT_EQ(dualopt_setup_cleanup(env, lp, 1), 0);
    ASSERT_EQ(doptutil_dual_start(env, lp, nullptr), 0);
    dualopt_recompute_basic(lp, detmt_env_clock(env));
    dopivot_reset(env, lp);
    ASSERT_EQ(lp->dual->phase, 2);
    ASSERT_EQ(siftprice_setup(env, lp), 0);
  }
  std::vector<int32_t> rows_disabled() const {
    int32_t count = 0;
    const int32_t *list = disable_get_list(lp, &count);
    std::vector<int32_t> rows(list, list + count);
    std::sort(rows.begin(), rows.end());
    return rows;
  }
};

std::vector<int32_t> range(int32_t from, int32_t to) {
  std::vector<int32_t> v;
  for (int32_t i = from; i < to; ++i) v.push_back(i);
  return v;
}

// The refactorisation takes out the comfortable rows down to the target of
// 128 (the first 172 when no row has been violated yet). With x0 raised to
// 5, rows 1..171 are violated by 4 - 0.02 i and row 0, given a right-hand
// side of -100, by 100. A batch of 8 brings back the 8 most violated rows
// with entries; the row without entries comes last despite its violation.
TEST(DualDynamicRows, ViolatedRowsComeBackByScoreAndTheStateFollowsTheScheme) {
  TallDual t;
  t.start();
  EXPECT_EQ(siftprice_mode(t.lp), 1);
  ASSERT_EQ(dualopt_refactor(t.env, t.lp), 0);
  ASSERT_EQ(siftprice_rows_out(t.lp), 172);
  ASSERT_EQ(t.rows_disabled(), range(0, 172));

  t.lp->lpdata->lb[0] = 5.0;
  t.lp->lpdata->disable->saved_rhs[0] = -100.0;
  int32_t added = -1;
  ASSERT_EQ(siftprice_add_rows(t.env, t.lp, &added, 0), 0);
  EXPECT_EQ(added, 8);
  EXPECT_EQ(siftprice_rows_out(t.lp), 164);
  std::vector<int32_t> still_out = range(9, 172);
  still_out.insert(still_out.begin(), 0);
  EXPECT_EQ(t.rows_disabled(), still_out);
  t.lp->lpdata->disable->saved_rhs[0] = 50.0;
  t.lp->lpdata->lb[0] = 0.0;

  // Every row back: the scheme is idle; the finish releases the disable
  // record.
  int32_t was_out = -1;
  EXPECT_EQ(siftprice_restore_rows(t.env, t.lp, &was_out), 0);
  EXPECT_EQ(was_out, 164);
  EXPECT_EQ(siftprice_mode(t.lp), 3);
  EXPECT_TRUE(t.rows_disabled().empty());
  siftprice_finish(t.env, t.lp);
  EXPECT_EQ(siftprice_mode(t.lp), 4);
  dualopt_dynrows_free(t.env, t.lp);
  EXPECT_EQ(siftprice_mode(t.lp), 0);
}

// Checks after basis updates act at least 10 iterations after the last
// acting one: a check 9 iterations on only counts, and does not move that
// mark, so the check one iteration later brings rows back (8, the step).
TEST(DualDynamicRows, ChecksActTenIterationsAfterTheLastActingOne) {
  TallDual t;
  t.start();
  int64_t *iters = &t.lp->solution->lscalar[0];
  *iters = 100;
  ASSERT_EQ(dualopt_refactor(t.env, t.lp), 0);
  ASSERT_EQ(siftprice_rows_out(t.lp), 172);
  t.lp->lpdata->lb[0] = 5.0;
  *iters = 109;
  ASSERT_EQ(siftprice_check(t.env, t.lp), 0);
  EXPECT_EQ(siftprice_rows_out(t.lp), 172);
  *iters = 110;
  ASSERT_EQ(siftprice_check(t.env, t.lp), 0);
  EXPECT_EQ(siftprice_rows_out(t.lp), 164);
  t.lp->lpdata->lb[0] = 0.0;
}

// Back from phase 2 to phase 1: every row is in before the next pricing.
TEST(DualDynamicRows, BackToPhaseOnePutsEveryRowBack) {
  TallDual t;
  t.start();
  ASSERT_EQ(dualopt_refactor(t.env, t.lp), 0);
  ASSERT_EQ(siftprice_rows_out(t.lp), 172);
  t.lp->dual->phase = 1;
  ASSERT_EQ(siftprice_before_pricing(t.env, t.lp), 0);
  EXPECT_EQ(siftprice_rows_out(t.lp), 0);
  EXPECT_TRUE(t.rows_disabled().empty());
  EXPECT_EQ(siftprice_mode(t.lp), 3);
}

TEST(DualDynamicRows, MemoryShortagesGive1001AndLeaveEveryRowIn) {
  TallDual t;
  t.start();
  // The record itself short of memory: 1001 and no record.
  dualopt_dynrows_free(t.env, t.lp);
  ASSERT_EQ(t.lp->dual->dynrows, nullptr);
  t.fa.set_fail_at(t.fa.requests() + 1);
  EXPECT_EQ(siftprice_setup(t.env, t.lp), 1001);
  t.fa.set_fail_at(0);
  EXPECT_EQ(t.lp->dual->dynrows, nullptr);
  ASSERT_EQ(siftprice_setup(t.env, t.lp), 0);
  t.fa.set_fail_at(t.fa.requests() + 1);
  int32_t out = -1;
  EXPECT_EQ(siftprice_refactor_step(t.env, t.lp, &out), 1001);
  t.fa.set_fail_at(0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(siftprice_rows_out(t.lp), 0);
  EXPECT_TRUE(t.rows_disabled().empty());
  // The next refactorisation takes them out.
  ASSERT_EQ(dualopt_refactor(t.env, t.lp), 0);
  EXPECT_EQ(siftprice_rows_out(t.lp), 172);
  // Putting them back short of memory reports 1001 with the number that
  // was out, so that the caller stops instead of going on as if none was.
  t.fa.set_fail_at(t.fa.requests() + 1, true);
  int32_t was_out = -1;
  EXPECT_EQ(siftprice_restore_rows(t.env, t.lp, &was_out), 1001);
  t.fa.set_fail_at(0);
  EXPECT_EQ(was_out, 172);
}

}  // namespace
