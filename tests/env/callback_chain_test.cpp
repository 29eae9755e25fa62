// Generic-callback queries and requests of a search two presolve levels
// below the user's problem: the presolved problem was presolved again, and
// the search runs on the second presolved problem. Points, bounds, rows
// and branches must reach the user's space (or the search's) through both.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/callback.h"
#include "zelvo/api/callback_relaxpi.h"
#include "zelvo/mip/callback_branch.h"
#include "zelvo/mip/callback_points.h"
#include "zelvo/mip/callback_requests.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int kCols = 6;

// Six integer columns in [0, 10] under three rows. The first presolve
// drops x0 (fixed at 1 by its bounds); x3 is then fixed at 2 in the
// presolved problem, and the second presolve drops it.
class CallbackChain : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    handle = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &st, "chain");
    ASSERT_EQ(st, 0);
    const double obj[kCols] = {1, 2, 3, 1, 2, 1}, lb[kCols] = {1, 0, 0, 0, 0, 0};
    const double ub[kCols] = {1, 10, 10, 10, 10, 10};
    ASSERT_EQ(ZLVnewcols(handle, lp, kCols, obj, lb, ub, "IIIIII", nullptr), 0);
    const double rhs[3] = {30, 25, -3};
    const char sense[3] = {'L', 'L', 'G'};
    const int beg[3] = {0, 6, 12};
    const int ind[17] = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5};
    const double val[17] = {1, 2, 3, 1, 2, 1, 3, 1, 1, 2, 3, 3, 1, 1, -1, 2, -1};
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 3, 17, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
    ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0);
    ASSERT_NE(lp->presolve, nullptr);
    mid = lp->presolve->presolved;
    ASSERT_NE(mid, nullptr);
    const int c3 = lp->presolve->col_code[3];
    ASSERT_GE(c3, 0);
    const int i2[2] = {c3, c3};
    const double two[2] = {2, 2};
    ASSERT_EQ(ZLVchgbds(handle, mid, 2, i2, "LU", two), 0);
    ASSERT_EQ(ZLVpresolve(handle, mid, 0), 0);
    ASSERT_NE(mid->presolve, nullptr);
    search = mid->presolve->presolved;
    ASSERT_NE(search, nullptr);
    // Both levels as the test needs them: x0 gone at the first, x3 at the
    // second, every other column kept.
    for (int j = 0; j < kCols; ++j) {
      const int c = lp->presolve->col_code[j];
      if (j == 0) {
        ASSERT_LT(c, 0);
        at[j] = -1;
        continue;
      }
      ASSERT_GE(c, 0) << j;
      at[j] = mid->presolve->col_code[c];
      if (j == 3) {
        ASSERT_LT(at[j], 0);
      } else {
        ASSERT_GE(at[j], 0) << j;
      }
    }
    ASSERT_EQ(search->lpdata->cols, kCols - 2);
    q.env = env;
    q.problem = lp;
    q.search_problem = search;
    q.node_lp = search;
    q.incumbent_obj = std::numeric_limits<double>::quiet_NaN();
  }
  void TearDown() override {
    zlvsys_free(env->allocator, &q.global_lb);
    zlvsys_free(env->allocator, &q.global_ub);
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  // A point of the search problem: user column j (kept) at 1.5 + j.
  std::vector<double> search_point() const {
    std::vector<double> y(size_t(search->lpdata->cols), 0.0);
    for (int j = 0; j < kCols; ++j)
      if (at[j] >= 0) y[size_t(at[j])] = 1.5 + j;
    return y;
  }
  // That point in the user's columns: x0 and x3 at their fixings.
  static std::vector<double> user_point() { return {1, 2.5, 3.5, 2, 5.5, 6.5}; }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLPptr lp = nullptr;
  ZLVLP *mid = nullptr, *search = nullptr;
  int at[kCols] = {};  // user column -> search column, -1 when removed
  CallbackContext q{};
};

TEST_F(CallbackChain, PointsReachTheUserSpace) {
  const std::vector<double> y = search_point(), want = user_point();
  // The candidate's point, given in the search space only.
  const double *point = nullptr;
  double *owned = nullptr;
  ASSERT_EQ(callback_candidate_user_point(env, &q, search, y.data(), int32_t(y.size()), nullptr, 0, &point, &owned),
            0);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(std::vector<double>(point, point + kCols), want);
  zlvsys_free(env->allocator, &owned);

  // The relaxation point and its objective, in both node contexts.
  RelaxationRecord rrec{};
  BranchingRecord brec{};
  rrec.point = brec.point = y.data();
  rrec.objective = brec.objective = std::numeric_limits<double>::quiet_NaN();
  const struct {
    int64_t id;
    void *record;
    double **cache;
  } cases[] = {{ZLVCB_CTX_RELAXATION, &rrec, &rrec.uncrushed_point},
               {ZLVCB_CTX_BRANCHING, &brec, &brec.uncrushed_point}};
  for (const auto &c : cases) {
    q.context_id = c.id;
    q.record = c.record;
    std::vector<double> x(kCols, -1);
    double obj = 0;
    ASSERT_EQ(callback_getrelaxationpoint(&q, x.data(), 0, kCols - 1, &obj), 0) << c.id;
    EXPECT_EQ(x, want);
    EXPECT_DOUBLE_EQ(obj, 1 + 5 + 10.5 + 2 + 11 + 6.5);
    zlvsys_free(env->allocator, c.cache);
  }

  // A ray: removed columns have no share in the direction.
  std::vector<double> ray(y.size(), 0.0);
  ray[size_t(at[5])] = 1;
  ray[size_t(at[1])] = -2;
  CandidateRecord crec{};
  crec.ray = ray.data();
  q.context_id = ZLVCB_CTX_CANDIDATE;
  q.record = &crec;
  std::vector<double> d(kCols, -1);
  ASSERT_EQ(callback_getcandidateray(&q, d.data(), 0, kCols - 1), 0);
  EXPECT_EQ(d, (std::vector<double>{0, -2, 0, 0, 0, 1}));
  zlvsys_free(env->allocator, &crec.uncrushed_ray);
}

TEST_F(CallbackChain, GlobalBoundsThroughBothLevelsLocalOnesRefused) {
  // A bound only the search problem has: the user sees it on x5.
  const int c5[2] = {at[5], at[5]};
  const double b5[2] = {2, 7};
  ASSERT_EQ(ZLVchgbds(handle, search, 2, c5, "LU", b5), 0);
  ASSERT_EQ(cache_flush(env, search, 0), 0);
  const int n = search->lpdata->cols;
  std::vector<double> slb(static_cast<size_t>(n)), sub(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetlb(handle, search, slb.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVgetub(handle, search, sub.data(), 0, n - 1), 0);
  int dummy = 0;
  RelaxationRecord rec{};
  rec.worker = rec.node = &dummy;
  q.context_id = ZLVCB_CTX_RELAXATION;
  q.record = &rec;
  std::vector<double> lb(kCols, -1), ub(kCols, -1);
  ASSERT_EQ(callback_getgloballb(&q, lb.data(), 0, kCols - 1), 0);
  ASSERT_EQ(callback_getglobalub(&q, ub.data(), 0, kCols - 1), 0);
  for (int j = 0; j < kCols; ++j) {
    SCOPED_TRACE(j);
    if (j == 0 || j == 3) {  // removed at the first or the second level
      EXPECT_EQ(lb[size_t(j)], j == 0 ? 1.0 : 2.0);
      EXPECT_EQ(ub[size_t(j)], lb[size_t(j)]);
    } else {
      EXPECT_EQ(lb[size_t(j)], slb[size_t(at[j])]);
      EXPECT_EQ(ub[size_t(j)], sub[size_t(at[j])]);
    }
  }
  EXPECT_EQ(lb[5], 2.0);
  EXPECT_EQ(ub[5], 7.0);
  // Served from the call's cache afterwards.
  const double six = 6;
  ASSERT_EQ(ZLVchgbds(handle, search, 1, c5, "U", &six), 0);
  ASSERT_EQ(cache_flush(env, search, 0), 0);
  double u5 = 0;
  ASSERT_EQ(callback_getglobalub(&q, &u5, 5, 5), 0);
  EXPECT_EQ(u5, 7.0);

  // The node's bounds and the relaxation's duals are given through one
  // presolve level only.
  EXPECT_EQ(callback_getlocallb(&q, lb.data(), 0, kCols - 1), 1811);
  EXPECT_EQ(callback_getlocalub(&q, ub.data(), 0, kCols - 1), 1811);
  double pi[3] = {}, tol = 0;
  EXPECT_EQ(callback_getrelaxationpi(&q, pi, 0, 2, nullptr, nullptr, 0, -1, &tol), 1811);
  // One level below the user's problem they are.
  q.search_problem = q.node_lp = mid;
  zlvsys_free(env->allocator, &q.global_lb);
  EXPECT_EQ(callback_getlocallb(&q, lb.data(), 0, kCols - 1), 0);
  EXPECT_EQ(lb[0], 1.0);
  EXPECT_EQ(lb[3], 2.0);  // fixed in the presolved problem
}

TEST_F(CallbackChain, RowsAndBranchesReachTheSearchSpace) {
  // 2 x0 + x1 + 4 x3 + 3 x5 <= 20 over the user's columns: the fixed x0
  // and x3 move 2 + 8 to the right-hand side.
  const int ind[4] = {0, 1, 3, 5};
  const double val[4] = {2, 1, 4, 3};
  CallbackRow *row = nullptr;
  ASSERT_EQ(callback_crush_row_chain(env, &q, 4, ind, val, 20, 'L', &row), 0);
  ASSERT_NE(row, nullptr);
  std::vector<double> dense(size_t(search->lpdata->cols), 0.0);
  for (int32_t k = 0; k < row->nnz; ++k) dense[size_t(row->ind[k])] += row->val[k];
  std::vector<double> want(dense.size(), 0.0);
  want[size_t(at[1])] = 1;
  want[size_t(at[5])] = 3;
  EXPECT_EQ(dense, want);
  EXPECT_DOUBLE_EQ(row->rhs, 10.0);
  EXPECT_EQ(row->sense, 'L');
  zlvsys_free(env->allocator, &row);

  // A branch: x5 <= 4 on the search's column, x3 >= 3 (x3 removed at the
  // second level, at 2) as a branching row, and the row x1 + x3 >= 3.
  MipWorkerContext worker{};
  worker.node_stride = 1;
  void *array = nullptr;
  int32_t capacity = 0, count = 0;
  BranchingRecord rec{};
  rec.worker = &worker;
  rec.branches = &array;
  rec.capacity = &capacity;
  rec.count = &count;
  q.context_id = ZLVCB_CTX_BRANCHING;
  q.record = &rec;
  const int vind[2] = {5, 3};
  const double vbd[2] = {4, 3};
  const int rind[2] = {1, 3};
  const double rval[2] = {1, 1}, rrhs = 3;
  const int64_t rbeg = 0;
  int64_t id = -1;
  ASSERT_EQ(callback_makebranch(env, &q, 2, vind, "UL", vbd, 0.0, 1, 2, &rrhs, "G", &rbeg, rind, rval, &id), 0);
  ASSERT_EQ(count, 1);
  auto *br = static_cast<BranchRecord *>(array);
  ASSERT_EQ(br->bounds->count, 1);
  EXPECT_EQ(br->bounds->indices[0], at[5]);
  EXPECT_EQ(br->bounds->kinds[0], 'U');
  EXPECT_EQ(br->bounds->values[0], 4.0);
  ASSERT_EQ(mipcpool_liverows(br->cuts), 2);
  // The rows, over the search's columns: 0 <= -1 for x3 >= 3 (the child
  // is empty), and -x1 <= -1 for x1 + x3 >= 3.
  const struct {
    int32_t nnz;
    double rhs;
  } rows[2] = {{0, -1.0}, {1, -1.0}};
  for (int p = 0; p < 2; ++p) {
    int type = -1;
    int32_t level = 0, nnz = -1, ri[kCols];
    double r = 0, rv[kCols];
    char s = 0;
    ASSERT_EQ(mipcpool_readcut(env, br->cuts, p, &type, &level, &nnz, &r, &s, ri, rv), 0);
    EXPECT_EQ(s, 'L');
    ASSERT_EQ(nnz, rows[p].nnz) << p;
    if (nnz == 1) {
      EXPECT_EQ(ri[0], at[1]);
      EXPECT_NEAR(r / -rv[0], rows[p].rhs, 1e-12);
    } else {
      EXPECT_NEAR(r, rows[p].rhs, 1e-12);
    }
  }
  mipbrnch_freebranches(env, &br, capacity);
}

}  // namespace
