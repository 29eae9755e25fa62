// Sub-MIP aggregation covers: the size estimate and its gates, the bounded
// number of auxiliary MIP runs, and the validity of the cuts on generated
// binary problems.
#include "zelvo/mipstruct/mipcsgcs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bruteforce.h"
#include "relaxcut_fixture.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mipstruct/mipcck.h"

namespace {

class SubmipCovers : public RelaxCutTest {
 protected:
  void SetUp() override {
    RelaxCutTest::SetUp();
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  }
  bool prepare(const bruteforce::Mip &mip) { return prepare_relaxation(mip, "g"); }
  int run(int32_t *cuts, int32_t limit = 100) {
    int64_t nz = 0;
    return mipcsgcs_separate_list(in(), lp, lp, nullptr, ctx, limit, 100000, list, cuts, &nz);
  }
  void expect_cuts_hold(const bruteforce::Mip &mip) { RelaxCutTest::expect_cuts_hold(mip, "", 0); }
};

// Two knapsack rows over binaries whose sum proves more than either row.
bruteforce::Mip random_binary(std::mt19937 &rng) { return relaxgen::random_binary(rng, {6, 12, 2, 6, 4, 0.4}); }

TEST_F(SubmipCovers, CutsHoldAndRunsStayBounded) {
  std::mt19937 rng(5150);
  int32_t total = 0, most_runs = 0;
  for (int k = 0; k < 150; ++k) {
    const bruteforce::Mip m = random_binary(rng);
    if (m.rows.size() < 2 || !bruteforce::solve(m).feasible) continue;
    for (int covers : {0, 2}) {
      reset();
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_COVERS, covers), 0);
      if (!prepare(m)) continue;
      int32_t cuts = 0;
      ASSERT_EQ(run(&cuts), 0);
      total += cuts;
      most_runs = std::max(most_runs, mipcsgcs_last_runs());
      EXPECT_LE(mipcsgcs_last_runs(), 20);
      expect_cuts_hold(m);
    }
  }
  EXPECT_GT(total, 0);
  // Some auxiliary MIP kept stopping at its solution limit.
  EXPECT_GT(most_runs, 1);
}

TEST_F(SubmipCovers, SizeGates) {
  // Nothing is done without a cut or nonzero budget.
  std::mt19937 rng(7);
  bruteforce::Mip m = random_binary(rng);
  ASSERT_TRUE(prepare(m));
  int32_t cuts = -1;
  int64_t nz = -1;
  ASSERT_EQ(mipcsgcs_separate_list(in(), lp, lp, nullptr, ctx, 0, 100, list, &cuts, &nz), 0);
  EXPECT_EQ(cuts, 0);
  EXPECT_EQ(mipcsgcs_last_runs(), 0);
  ASSERT_EQ(mipcsgcs_separate_list(in(), lp, lp, nullptr, ctx, 10, 0, list, &cuts, &nz), 0);
  EXPECT_EQ(mipcsgcs_last_runs(), 0);

  // Twelve rows over four binaries, one of them tight at the point: with
  // every row counted the estimate exceeds half the rows (6), so the normal
  // mode does nothing; the aggressive mode counts the tight row only and
  // goes on.
  reset();
  bruteforce::Mip wide;
  wide.objsen = -1;
  wide.obj = {3, 2, 2, 1};
  wide.lb = {0, 0, 0, 0};
  wide.ub = {1, 1, 1, 1};
  wide.ctype = "BBBB";
  for (int r = 0; r < 12; ++r) wide.rows.push_back({'L', 1.5 + r, 0, {0, 1, 2, 3}, {1, 1, 1, 1}});
  ASSERT_TRUE(prepare(wide));
  int32_t rows = 0, cols = 0;
  ASSERT_EQ(mipcsgcs_count_submip(in(), lp, nullptr, ctx, &rows, &cols, 1e75), 0);
  EXPECT_EQ(rows, 12);
  EXPECT_EQ(cols, 1);
  ASSERT_EQ(mipcsgcs_count_submip(in(), lp, nullptr, ctx, &rows, &cols, 1e-6), 0);
  EXPECT_EQ(rows, 1);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_COVERS, 0), 0);
  ASSERT_EQ(run(&cuts), 0);
  EXPECT_EQ(mipcsgcs_last_runs(), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_COVERS, 2), 0);
  ASSERT_EQ(run(&cuts), 0);
  EXPECT_GE(mipcsgcs_last_runs(), 1);
}

TEST_F(SubmipCovers, NoOpenBinaryBuildsNothing) {
  // An integral LP point: every binary is settled.
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {1, 1};
  m.lb = {0, 0};
  m.ub = {1, 1};
  m.ctype = "BB";
  m.rows.push_back({'L', 1, 0, {0, 1}, {1, 1}});
  m.rows.push_back({'L', 2, 0, {0, 1}, {2, 1}});
  ASSERT_TRUE(prepare(m));
  ZLVENV *child = nullptr;
  ASSERT_EQ(mip_childenv_open(in(), 0, &child), 0);
  ZLVLP *sub = reinterpret_cast<ZLVLP *>(1);
  EXPECT_EQ(mipcsgcs_build_submip(in(), child, lp, &sub, nullptr, ctx, 1e75), 0);
  EXPECT_EQ(sub, nullptr);
  mip_childenv_close(in(), &child);
  int32_t cuts = -1;
  ASSERT_EQ(run(&cuts), 0);
  EXPECT_EQ(cuts, 0);
  EXPECT_EQ(mipcsgcs_last_runs(), 0);
}

}  // namespace
