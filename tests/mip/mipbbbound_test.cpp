// Node bounds into the LP: what counts as tightened, rows turned into
// equalities, and the statuses of nonbasic columns under new bounds.
#include <algorithm>
#include <vector>

#include "mip/miptest.h"
#include "support/rowcopy_check.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/simplex/price.h"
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

// A change of bounds clears the solution's valid mark unless valid simplex
// working data without free columns exists.
TEST_F(NodeBoundTest, InstallKeepsTheSolutionWithoutFreeColumns) {
  struct Case {
    const char *what;
    double lb2, ub2;  // bounds of the third column, whose cost is 0
    int available;
  } cases[] = {{"no free column", 0, 10, 1}, {"a free column", -1e20, 1e20, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    load(3, "", {0, 0, c.lb2}, {10, 10, c.ub2}, {-1, -1, 0});
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVlpopt(handle, lp), 0) << errors;
    ASSERT_TRUE(ouris_has_simplex_work(lp));
    ASSERT_EQ(lp->solution->available, 1);
    const std::vector<double> lb = {0, 0, c.lb2}, ub = {5, 10, c.ub2, 1};
    ASSERT_EQ(mipbb_installbounds(env, lp, 1, lb.data(), ub.data(), nullptr), 0);
    EXPECT_EQ(lp->solution->available, c.available);
    ASSERT_EQ(ZLVlpopt(handle, lp), 0) << errors;
    EXPECT_EQ(lp->lpdata->ub[0], 5);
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
// the same bounds the general way (no more when many columns are fixed),
// and still ends at the new optimum.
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
    // Past a tenth of the columns fixed the load rebuilds the working data
    // too, and the general way keeps the solution: no fewer factorisations.
    if (c.fixed <= 1)
      EXPECT_LT(used[0], used[1]);
    else
      EXPECT_LE(used[0], used[1]);
  }
}

// A bound-change list writes only its own columns: every other column keeps
// its bounds bit for bit, a column named twice takes its entries in list
// order, statuses follow bounds that go infinite, and the warm solve from
// the kept basis reaches the optimum of a cold one.
// max x1 + ... + x30 over three rows with mixed signs; x in [0, 4] (enough
// columns that a few fixings keep the simplex working data).
constexpr int kThreeRowCols = 30;
void load_three_rows(ZLVENVptr handle, ZLVLPptr lp) {
  const int n = kThreeRowCols;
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
            0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
}

// The optimum of a cold solve of a copy of lp.
double cold_objective(ZLVENVptr handle, ZLVLPptr lp) {
  int s = 0;
  ZLVLPptr fresh = ZLVcloneprob(handle, lp, &s);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 0), 0);
  EXPECT_EQ(ZLVlpopt(handle, fresh), 0);
  double z = 0;
  EXPECT_EQ(ZLVgetobjval(handle, fresh, &z), 0);
  EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 1), 0);
  ZLVfreeprob(handle, &fresh);
  return z;
}

TEST_F(NodeBoundTest, ChangesTouchOnlyTheirColumns) {
  const int n = kThreeRowCols;
  ASSERT_NO_FATAL_FAILURE(load_three_rows(handle, lp));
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
    double warm = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &warm), 0);
    EXPECT_NEAR(warm, cold_objective(handle, lp), 1e-9);
  }
}

// Taking a node's changes back releases its fixings one by one however
// many there are: the simplex working data stays valid with marks and
// counts equal to a recount (through the node path a change of more than a
// tenth of the columns rebuilds it), and the warm solve reaches the cold
// optimum. A column the restored bounds fix rebuilds the working data.
TEST_F(NodeBoundTest, RestoreReleasesFixingsKeepingTheWorkingData) {
  const int n = kThreeRowCols;
  ASSERT_NO_FATAL_FAILURE(load_three_rows(handle, lp));
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_LPMETHOD, 2), 0);
  auto apply = [&](int (*f)(ZLVENV *, ZLVLP *, const BoundChangeList *), std::vector<int32_t> cols,
                   std::vector<char> kinds, std::vector<double> values) {
    BoundChangeList l{};
    mipbdchg_wrap(&l, int32_t(cols.size()), cols.data(), kinds.data(), values.data());
    l.count = int32_t(cols.size());
    return f(env, lp, &l);
  };
  const std::vector<int32_t> six = {2, 5, 9, 14, 20, 27};  // a fifth of the columns
  struct Case {
    const char *what;
    bool restore;
    std::vector<int32_t> cols;
    std::vector<char> kinds;
    std::vector<double> values;
    bool work_kept;
  };
  const Case cases[] = {
      {"restored", true, six, {'U', 'U', 'U', 'U', 'U', 'L'}, {4, 4, 4, 4, 4, 0}, true},
      {"through the node path", false, six, {'U', 'U', 'U', 'U', 'U', 'L'}, {4, 4, 4, 4, 4, 0}, false},
      {"restored bounds fix a column", true, {2, 5, 9, 14, 20, 27, 1}, {'U', 'U', 'U', 'U', 'U', 'L', 'U'},
       {4, 4, 4, 4, 4, 0, 0}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t j = 0; j < n; ++j) lp->lpdata->lb[j] = 0, lp->lpdata->ub[j] = 4;
    freezer_invalidate(env, lp, 5);
    ASSERT_EQ(ZLVlpopt(handle, lp), 0) << errors;
    ASSERT_TRUE(ouris_has_simplex_work(lp));
    const int64_t all_nz = lp->simplex->counter[kWorkNonfixedNz];
    // The node: six columns fixed at 0 (at 4 for the last one).
    ASSERT_EQ(apply(mipbb_changebounds, six, {'B', 'B', 'B', 'B', 'B', 'B'}, {0, 0, 0, 0, 0, 4}), 0);
    ASSERT_EQ(ZLVlpopt(handle, lp), 0) << errors;
    ASSERT_TRUE(ouris_has_simplex_work(lp));
    for (int32_t j : six) ASSERT_EQ(lp->simplex->icol[j], 2) << j;
    ASSERT_EQ(apply(c.restore ? mipbb_restorebounds : mipbb_changebounds, c.cols, c.kinds, c.values), 0);
    EXPECT_EQ(bool(ouris_has_simplex_work(lp)), c.work_kept);
    if (c.work_kept) {
      int64_t fixed = 0, nz = all_nz;
      for (int32_t j = 0; j < n; ++j) {
        const bool is_fixed = lp->lpdata->ub[j] - lp->lpdata->lb[j] < 1e-10;
        EXPECT_EQ(lp->simplex->icol[j] == 2, is_fixed) << j;
        if (is_fixed) ++fixed, nz -= lp->lpdata->matcnt[j];
      }
      EXPECT_EQ(lp->simplex->counter[kWorkFixedCols], fixed);
      EXPECT_EQ(lp->simplex->counter[kWorkNonfixedNz], nz);
    }
    EXPECT_EQ(zelvo_test::rowcopy_mismatch(lp), "");
    ASSERT_EQ(ZLVlpopt(handle, lp), 0) << errors;
    EXPECT_EQ(zelvo_test::rowcopy_mismatch(lp), "");
    double warm = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &warm), 0);
    EXPECT_NEAR(warm, cold_objective(handle, lp), 1e-9);
  }
}

// Node bounds keep the row-wise copy of the nonbasic columns valid in
// place, through a bound-change list and through the whole vectors: a
// column fixed leaves it, one released comes back with its status's sign,
// one whose bound goes infinite changes sign with its status. The copy
// then holds what a fresh build holds, and the warm solve over it reaches
// the optimum of a cold one, also after releasing a column that was fixed
// when the copy was built.
TEST_F(NodeBoundTest, LoadsKeepTheRowCopyInPlace) {
  const int n = kThreeRowCols;
  ASSERT_NO_FATAL_FAILURE(load_three_rows(handle, lp));
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_LPMETHOD, 2), 0);
  struct Case {
    const char *what;
    std::vector<int32_t> cols;
    std::vector<char> kinds;
    std::vector<double> values;
    bool vectors;  // through mipbb_loadnodebounds
    bool kept;     // the copy stays valid (else it may be built again)
  };
  const Case cases[] = {
      {"columns fixed", {0, 3, 3}, {'U', 'L', 'U'}, {0, 1, 1}, false, true},
      {"fixings released", {0, 3}, {'U', 'U'}, {4, 4}, false, true},
      {"bounds to infinity", {1, 3, 4}, {'L', 'U', 'L'}, {-1e20, 1e20, -1e20}, false, true},
      {"bounds back", {1, 3, 4}, {'L', 'U', 'L'}, {0, 4, 0}, false, true},
      {"fixed by the vectors", {5, 6}, {'B', 'B'}, {0, 4}, true, true},
      {"released by the vectors", {5, 6}, {'L', 'U'}, {0, 4}, true, true},
      {"column 8 fixed", {8}, {'B'}, {4}, false, true},
      {"released, fixed at the build", {8}, {'L'}, {0}, false, false},
  };
  ASSERT_EQ(ZLVlpopt(handle, lp), 0) << errors;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ZLVlpopt(handle, lp), 0) << errors;
    if (!c.kept) {
      // A copy built while column 8 is fixed.
      ASSERT_EQ(lp->simplex->icol[8], 2);
      price_rowcopy_invalidate(env, lp);
      ASSERT_EQ(price_rowcopy_build(env, lp), 0);
    }
    ASSERT_EQ(price_rowcopy_kind(lp->rowwise), 0);
    if (c.vectors) {
      std::vector<double> lo(lp->lpdata->lb, lp->lpdata->lb + n), up(lp->lpdata->ub, lp->lpdata->ub + n);
      up.push_back(1.0);
      for (size_t k = 0; k < c.cols.size(); ++k) {
        if (c.kinds[k] != 'U') lo[size_t(c.cols[k])] = c.values[k];
        if (c.kinds[k] != 'L') up[size_t(c.cols[k])] = c.values[k];
      }
      mipbb_loadnodebounds(env, lp, 0, lo.data(), up.data());
    } else {
      BoundChangeList l{};
      std::vector<int32_t> cols = c.cols;
      std::vector<char> kinds = c.kinds;
      std::vector<double> values = c.values;
      mipbdchg_wrap(&l, int32_t(cols.size()), cols.data(), kinds.data(), values.data());
      l.count = int32_t(cols.size());
      ASSERT_EQ(mipbb_changebounds(env, lp, &l), 0);
    }
    // Without room of its own the column takes the room of basic columns
    // in its rows, or the copy is left to be built again.
    if (c.kept) {
      EXPECT_EQ(price_rowcopy_kind(lp->rowwise), 0);
    }
    EXPECT_EQ(zelvo_test::rowcopy_mismatch(lp), "");
    ASSERT_EQ(ZLVlpopt(handle, lp), 0) << errors;
    EXPECT_EQ(zelvo_test::rowcopy_mismatch(lp), "");
    double warm = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &warm), 0);
    EXPECT_NEAR(warm, cold_objective(handle, lp), 1e-9);
  }
}

}  // namespace
