// Gomory cuts at branch-and-bound nodes: a node LP whose bounds were
// branched on still yields cuts that hold on the whole problem (checked at
// every feasible point) and no bound is fixed by degradation away from the
// root.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "mip/miplib3_check.h"
#include "relaxcut_fixture.h"
#include "zelvo/mipstruct/mipcsfrac.h"

namespace {

class NodeGomory : public RelaxCutTest {
 protected:
  // The node LP of mip below the branch x_j <= 0 or x_j >= 1 on its first
  // fractional column, with a context holding the global bounds; false when
  // the root LP is integral or the node LP does not solve.
  bool prepare_node(const bruteforce::Mip &mip, int up) {
    if (!prepare_relaxation(mip, "node")) return false;
    int j = -1;
    for (int k = 0; k < mip.cols() && j < 0; ++k)
      if (std::fabs(x[size_t(k)] - std::round(x[size_t(k)])) > 1e-3) j = k;
    if (j < 0) return false;
    const char lu = up ? 'L' : 'U';
    const double v = up ? 1.0 : 0.0;
    mipcck_context_free(in(), &ctx);
    if (ZLVchgbds(env, lp, 1, &j, &lu, &v) != 0 || ZLVlpopt(env, lp) != 0 || ZLVgetstat(env, lp) != 1) return false;
    EXPECT_EQ(mipcck_context_new(in(), &ctx, nullptr, lp, nullptr, 1, 1, 1), 0);
    EXPECT_EQ(mipcck_load_types(in(), ctx, lp, mip.ctype.c_str()), 0);
    EXPECT_EQ(mipcck_load_bounds(in(), ctx, mip.lb.data(), mip.ub.data()), 0);
    EXPECT_EQ(ZLVgetx(env, lp, x.data(), 0, mip.cols() - 1), 0);
    EXPECT_EQ(mipcck_load_points(in(), ctx, nullptr, x.data()), 0);
    ctx->model_rows = int32_t(mip.rows.size());
    return true;
  }
};

TEST_F(NodeGomory, CutsBelowABranchHoldOnTheWholeProblem) {
  std::mt19937 rng(20261229);
  const relaxgen::BinaryShape shape{6, 11, 2, 4, 4, 0.55};
  int nodes = 0, cuts = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const bruteforce::Mip mip = relaxgen::random_binary(rng, shape);
    for (int up = 0; up < 2; ++up) {
      reset();
      if (!prepare_node(mip, up)) continue;
      ++nodes;
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, 2), 0);
      std::vector<double> lb(ctx->lb, ctx->lb + ctx->ncols), ub(ctx->ub, ctx->ub + ctx->ncols);
      int32_t added = 0, count = 0;
      int64_t nz = 0;
      ASSERT_EQ(mipcsfrac_separate(in(), lp, lp, nullptr, nullptr, ctx, 50, 100000, nullptr, 0, list, 0, &added, &nz,
                                   nullptr, &count),
                0);
      // Away from the root no bound is fixed: every count is a cut.
      EXPECT_EQ(added, mipcpool_liverows(list));
      for (int32_t k = 0; k < ctx->ncols; ++k) {
        EXPECT_EQ(ctx->lb[k], lb[size_t(k)]);
        EXPECT_EQ(ctx->ub[k], ub[size_t(k)]);
      }
      cuts += added;
      expect_cuts_hold(mip, "node", 4);
    }
  }
  EXPECT_GT(nodes, 20);
  EXPECT_GT(cuts, 0) << "node LPs should give Gomory cuts";
}

TEST_F(NodeGomory, CutsOverSetPackingRowsHold) {
  // Set-packing and set-partitioning rows beside the knapsacks: a column
  // at 1 in such a row is claimed by it and leaves the tableau rows
  // through it; the cuts still hold at every feasible point.
  std::mt19937 rng(77);
  const relaxgen::BinaryShape shape{7, 11, 2, 3, 4, 0.6};
  int cuts = 0;
  for (int trial = 0; trial < 60; ++trial) {
    bruteforce::Mip mip = relaxgen::random_binary(rng, shape);
    const int n = mip.cols();
    for (int q = 0; q < 2; ++q) {
      bruteforce::Row set{q == 0 ? 'L' : 'E', 1, 0, {}, {}};
      for (int j = q; j < n; j += 3) {
        set.cols.push_back(j);
        set.vals.push_back(1);
      }
      mip.rows.push_back(set);
    }
    // The first columns of each set pay most, so that the LP sets them to 1.
    mip.obj[0] += 30;
    mip.obj[1] += 30;
    reset();
    if (!prepare_relaxation(mip, "sets")) continue;
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, 2), 0);
    int32_t added = 0, count = 0;
    int64_t nz = 0;
    ASSERT_EQ(mipcsfrac_separate(in(), lp, lp, nullptr, nullptr, ctx, 50, 100000, nullptr, 0, list, 1, &added, &nz,
                                 nullptr, &count),
              0);
    cuts += mipcpool_liverows(list);
    expect_cuts_hold(mip, "sets", 4);
  }
  EXPECT_GT(cuts, 0);
}

}  // namespace
