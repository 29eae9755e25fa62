// Node bounds into the LP: what counts as tightened, rows turned into
// equalities, and the statuses of nonbasic columns under new bounds.
#include <algorithm>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using NodeBoundTest = MipTest;

TEST_F(NodeBoundTest, InstallReportsTighteningAndEqualities) {
  load(2, "II");  // bounds [0, 10], one row 'L'
  struct Case {
    const char *what;
    double l0, u0, row;
    int tightened;
    char sense;
  };
  const Case cases[] = {
      {"same bounds", 0, 10, 1, 0, 'L'},       {"relaxed only", -1, 11, 1, 0, 'L'},
      {"tiny tightening", -1 + 1e-7, 11, 1, 0, 'L'}, {"tightened", 2, 11, 1, 1, 'L'},
      {"denormal row entry", 2, 11, 1e-300, 0, 'L'}, {"negative zero row entry", 2, 11, -0.0, 1, 'E'},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<double> lb = {c.l0, 0}, ub = {c.u0, 10, c.row};
    int t = -1;
    ASSERT_EQ(mipbb_installbounds(env, lp, 1, lb.data(), ub.data(), &t), 0);
    EXPECT_EQ(t, c.tightened);
    EXPECT_EQ(lp->lpdata->lb[0], c.l0);
    EXPECT_EQ(lp->lpdata->ub[0], c.u0);
    char s = '?';
    ASSERT_EQ(ZLVgetsense(handle, lp, &s, 0, 0), 0);
    EXPECT_EQ(s, c.sense);
  }
}

TEST_F(NodeBoundTest, LoadKeepsNonbasicStatusesConsistent) {
  load(4, "CCCC", {0, 0, 0, -1e20}, {10, 10, 10, 1e20});
  ASSERT_EQ(load_alloc_basis(env, lp), 0);
  BasisRecord *b = lp->basis;
  b->cstat = static_cast<int32_t *>(zlvsys_calloc(env->allocator, 4, 4));
  b->rstat = static_cast<int32_t *>(zlvsys_calloc(env->allocator, 1, 4));
  b->cstat[0] = 0;  // at lower; the lower bound goes to -inf: now at upper
  b->cstat[1] = 2;  // at upper; the upper bound goes to +inf: now at lower
  b->cstat[2] = 1;  // basic: untouched
  b->cstat[3] = 3;  // free; gets a finite lower bound: at lower
  const std::vector<double> lb = {-1e20, 0, -5, 2}, ub = {10, 1e20, 5, 1e20, 1};
  mipbb_loadnodebounds(env, lp, 1, lb.data(), ub.data());
  EXPECT_EQ(std::vector<int32_t>(b->cstat, b->cstat + 4), (std::vector<int32_t>{2, 0, 1, 0}));
  EXPECT_EQ(lp->lpdata->lb[2], -5);
  EXPECT_EQ(lp->lpdata->ub[1], 1e20);
}

// New node bounds keep the optimal basis and its factor: the next solve
// starts from them and takes fewer factorisations than after installing
// the same bounds the general way, and still ends at the new optimum.
TEST_F(NodeBoundTest, LoadKeepsTheFactorForTheWarmStart) {
  const int n = 20;
  load(n, "", {}, {}, std::vector<double>(size_t(n), -1.0));  // min -sum x, sum x <= 100, x in [0, 10]
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  struct Case {
    const char *what;
    int fixed;       // columns 0..fixed-1 get upper bound 0
    double ub_last;  // upper bound of the last column
    double obj;
  };
  const Case cases[] = {
      {"one bound moves", 0, 4, -100},
      {"one column fixed", 1, 4, -100},
      {"many columns fixed", 12, 4, -74},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> lb(size_t(n), 0.0), ub(size_t(n) + 1, 10.0), ub0(size_t(n) + 1, 10.0);
    for (int j = 0; j < c.fixed; ++j) ub[size_t(j)] = 0;
    ub[size_t(n - 1)] = c.ub_last;
    ub[size_t(n)] = ub0[size_t(n)] = 1;  // the row stays as it is
    int64_t used[2] = {0, 0};
    for (int way = 0; way < 2; ++way) {
      ASSERT_EQ(mipbb_installbounds(env, lp, 1, lb.data(), ub0.data(), nullptr), 0);
      ASSERT_EQ(ZLVlpopt(handle, lp), 0) << errors;
      ASSERT_TRUE(ouris_has_factor(lp));
      if (way == 0) {
        mipbb_loadnodebounds(env, lp, 1, lb.data(), ub.data());
        EXPECT_TRUE(ouris_has_factor(lp));
        EXPECT_TRUE(ouris_has_simplex_solution(lp));
        EXPECT_EQ(lp->solstat, 0);
      } else {
        ASSERT_EQ(mipbb_installbounds(env, lp, 1, lb.data(), ub.data(), nullptr), 0);
      }
      const int64_t before = lp->simplex->refactor_count;
      ASSERT_EQ(ZLVlpopt(handle, lp), 0) << errors;
      used[way] = lp->simplex->refactor_count - before;
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_NEAR(z, c.obj, 1e-9);
    }
    EXPECT_LT(used[0], used[1]);
  }
}

// A bound-change list writes only its own columns: every other column keeps
// its bounds bit for bit, a column named twice takes its entries in list
// order, statuses follow bounds that go infinite, and the warm solve from
// the kept basis reaches the optimum of a cold one.
TEST_F(NodeBoundTest, ChangesTouchOnlyTheirColumns) {
  // max x1 + ... + x30 over three rows with mixed signs; x in [0, 4].
  const int n = 30;
  std::vector<double> obj(n, -1.0), lb(n, 0.0), ub(n, 4.0), rhs = {40, 30, 35};
  std::vector<char> sense = {'L', 'L', 'L'};
  std::vector<int> beg, cnt, ind;
  std::vector<double> val;
  for (int j = 0; j < n; ++j) {
    beg.push_back(int(ind.size()));
    for (int r = 0; r < 3; ++r)
      if ((j + r) % 3 != 0) {
        ind.push_back(r);
        val.push_back(r == 1 ? 1.0 + j % 5 : (j % 2 ? 2.0 : -1.0));
      }
    cnt.push_back(int(ind.size()) - beg.back());
  }
  ASSERT_EQ(ZLVcopylp(handle, lp, n, 3, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(), ind.data(),
                      val.data(), lb.data(), ub.data(), nullptr),
            0)
      << errors;
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  struct Case {
    const char *what;
    std::vector<int32_t> cols;
    std::vector<char> kinds;
    std::vector<double> values;
    std::vector<double> lb, ub;  // of the listed columns afterwards, in list order
  };
  const Case cases[] = {
      {"columns fixed", {0, 3, 3}, {'U', 'L', 'U'}, {0, 1, 1}, {0, 1, 1}, {0, 1, 1}},
      {"fixings released", {0, 3}, {'U', 'U'}, {4, 4}, {0, 1}, {4, 4}},
      {"bounds to infinity", {1, 3, 4}, {'L', 'U', 'L'}, {-1e20, 1e20, -1e20}, {-1e20, 1, -1e20}, {4, 1e20, 4}},
      {"bounds back", {1, 3, 4}, {'L', 'U', 'L'}, {0, 4, 0}, {0, 1, 0}, {4, 4, 4}},
      {"fixing of both bounds", {7}, {'B'}, {2}, {2}, {2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ZLVlpopt(handle, lp), 0) << errors;
    const std::vector<double> lb0(lp->lpdata->lb, lp->lpdata->lb + n), ub0(lp->lpdata->ub, lp->lpdata->ub + n);
    BoundChangeList l{};
    std::vector<int32_t> cols = c.cols;
    std::vector<char> kinds = c.kinds;
    std::vector<double> values = c.values;
    mipbdchg_wrap(&l, int32_t(cols.size()), cols.data(), kinds.data(), values.data());
    l.count = int32_t(cols.size());
    ASSERT_EQ(mipbb_changebounds(env, lp, &l), 0);
    EXPECT_TRUE(ouris_has_factor(lp));
    std::vector<double> lo(static_cast<size_t>(n)), up(static_cast<size_t>(n));
    ASSERT_EQ(ZLVgetlb(handle, lp, lo.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetub(handle, lp, up.data(), 0, n - 1), 0);
    for (int j = 0; j < n; ++j) {
      const auto at = std::find(c.cols.begin(), c.cols.end(), j);
      if (at == c.cols.end()) {
        EXPECT_EQ(lp->lpdata->lb[j], lb0[size_t(j)]) << j;
        EXPECT_EQ(lp->lpdata->ub[j], ub0[size_t(j)]) << j;
      } else {
        // The last entry of the column holds its final bounds.
        const size_t k = size_t(std::find(c.cols.rbegin(), c.cols.rend(), j) - c.cols.rbegin());
        const size_t last = c.cols.size() - 1 - k;
        EXPECT_EQ(lo[size_t(j)], c.lb[last]) << j;
        EXPECT_EQ(up[size_t(j)], c.ub[last]) << j;
      }
      // A nonbasic column sits at a finite bound or is free.
      const int32_t st = lp->solution->icol[j];
      if (st == 0) {
        EXPECT_GT(lp->lpdata->lb[j], -1e20) << j;
      }
      if (st == 2) {
        EXPECT_LT(lp->lpdata->ub[j], 1e20) << j;
      }
    }
    ASSERT_EQ(ZLVlpopt(handle, lp), 0) << errors;
    double warm = 0, cold = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &warm), 0);
    int s = 0;
    ZLVLPptr fresh = ZLVcloneprob(handle, lp, &s);
    ASSERT_EQ(s, 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 0), 0);
    ASSERT_EQ(ZLVlpopt(handle, fresh), 0) << errors;
    ASSERT_EQ(ZLVgetobjval(handle, fresh, &cold), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 1), 0);
    ZLVfreeprob(handle, &fresh);
    EXPECT_NEAR(warm, cold, 1e-9);
  }
}

}  // namespace
