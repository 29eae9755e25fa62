// Node bounds into the LP: what counts as tightened, rows turned into
// equalities, and the statuses of nonbasic columns under new bounds.
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipbbbound.h"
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

}  // namespace
