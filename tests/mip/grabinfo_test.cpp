// Global bound tightenings taken out of a stopped search: one entry per
// tighter bound in the search's own columns, no rows, short arrays and a
// problem without a search.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "miptest.h"
#include "support/support.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"

namespace {

class GrabInfoTest : public MipTest {
 protected:
  GrabInfoTest() { search_on_problem = true; }
  struct Grab {
    int status = -1, cnt = -1, surplus = 0, rows = -1, rowsurplus = 0;
    ZLVNNZ nz = -1, nzsurplus = 0;
    std::vector<int> ind;
    std::vector<double> val;
    std::string type;
  };
  Grab grab(int space, int rowspace = 0, ZLVNNZ nzspace = 0) {
    Grab g;
    g.ind.assign(size_t(space), -1);
    g.val.assign(size_t(space), 0.0);
    g.type.assign(size_t(space), '?');
    std::vector<double> rhs(static_cast<size_t>(rowspace));
    std::string sense(static_cast<size_t>(rowspace), '?');
    std::vector<ZLVNNZ> beg(static_cast<size_t>(rowspace));
    std::vector<int> rind(static_cast<size_t>(nzspace));
    std::vector<double> rval(static_cast<size_t>(nzspace));
    g.status = ZLVEgrabglobalinfo(handle, lp, &g.cnt, g.ind.data(), g.val.data(), g.type.data(), space, &g.surplus,
                                  &g.rows, rhs.data(), sense.data(), rowspace, &g.rowsurplus, &g.nz, beg.data(),
                                  rind.data(), rval.data(), nzspace, &g.nzsurplus);
    return g;
  }
};

TEST_F(GrabInfoTest, TighterGlobalBoundsInColumnOrder) {
  // Before any search there is no tree to read.
  load(3, "BBI");
  EXPECT_EQ(grab(4).status, 3412);
  const std::string src = zelvo_test::data_path("miplib3/p0033.mps.gz");
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, src.c_str(), nullptr), 0) << errors;
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  MipSearchState *st = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  ASSERT_NE(st, nullptr);
  ASSERT_NE(st->glb, nullptr);
  // Two known tightenings on top of what the search found; a global bound
  // equal to the model bound gives nothing.
  const LpData *d = lp->lpdata;
  st->glb[3] = d->lb[3] + 1.0;
  st->gub[3] = d->ub[3];
  st->gub[5] = d->ub[5] - 1.0;
  std::vector<std::tuple<int, char, double>> want;
  for (int j = 0; j < d->cols; ++j) {
    if (st->glb[j] > d->lb[j]) want.emplace_back(j, 'L', st->glb[j]);
    if (st->gub[j] < d->ub[j]) want.emplace_back(j, 'U', st->gub[j]);
  }
  ASSERT_GE(want.size(), 2u);
  const int n = int(want.size());

  Grab g = grab(n + 2, 3, 5);
  ASSERT_EQ(g.status, 0) << errors;
  EXPECT_EQ(g.cnt, n);
  EXPECT_EQ(g.surplus, 2);
  for (int k = 0; k < n; ++k) {
    EXPECT_EQ(g.ind[size_t(k)], std::get<0>(want[size_t(k)])) << k;
    EXPECT_EQ(g.type[size_t(k)], std::get<1>(want[size_t(k)])) << k;
    EXPECT_EQ(g.val[size_t(k)], std::get<2>(want[size_t(k)])) << k;
  }
  EXPECT_EQ(g.rows, 0);
  EXPECT_EQ(g.rowsurplus, 3);
  EXPECT_EQ(g.nz, 0);
  EXPECT_EQ(g.nzsurplus, 5);

  // Short arrays: what fits is filled, the surplus says how much is missing.
  struct Short {
    int space;
  } cases[] = {{0}, {1}, {n - 1}};
  for (const Short &c : cases) {
    g = grab(c.space);
    EXPECT_EQ(g.status, 1207) << c.space;
    EXPECT_EQ(g.cnt, c.space);
    EXPECT_EQ(g.surplus, c.space - n);
    if (c.space > 0) {
      EXPECT_EQ(g.ind[0], std::get<0>(want[0]));
    }
  }
  // Negative capacities are refused before anything is read.
  int cnt = 0, sur = 0, rows = 0, rsur = 0;
  ZLVNNZ nz = 0, nzsur = 0;
  EXPECT_EQ(ZLVEgrabglobalinfo(handle, lp, &cnt, nullptr, nullptr, nullptr, -1, &sur, &rows, nullptr, nullptr, 0,
                               &rsur, &nz, nullptr, nullptr, nullptr, 0, &nzsur),
            1003);
  EXPECT_EQ(ZLVEgrabglobalinfo(handle, nullptr, &cnt, nullptr, nullptr, nullptr, 0, &sur, &rows, nullptr, nullptr,
                               0, &rsur, &nz, nullptr, nullptr, nullptr, 0, &nzsur),
            1009);
}

}  // namespace
