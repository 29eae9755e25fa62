// Branching knowledge of indicator constraints: repair costs in the cheap
// estimates, penalties from the simplex solution and the branching on an
// indicator column.
#include <gtest/gtest.h>

#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipext/mipivar_branch.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"

namespace {

class IndBranch : public MipTest {
 protected:
  void TearDown() override {
    mipivar_free(env, &set);
    if (records != nullptr) mipbrnch_freebranches(env, &records, capacity);
    MipTest::TearDown();
  }
  // z = x0 binary, s = x1 in [0, 10], s in row 0 with coefficient 3, and
  // (z = 1) s <= 1.
  void make(double zlb, double zub) {
    const double obj[2] = {0, 0}, lb[2] = {zlb, 0}, ub[2] = {zub, 10};
    ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, lb, ub, "BC", nullptr), 0);
    const double rhs = 30, val = 3;
    const int ind = 1, beg = 0;
    const char sense = 'L';
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 1, &rhs, &sense, &beg, &ind, &val, nullptr, nullptr), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    ASSERT_EQ(mipivar_create(env, 1, &set), 0);
    ASSERT_EQ(mipivar_add(env, set, 0, 1, 0, 'L', 1.0, -1, nullptr), 0);
  }
  IndicatorSet *set = nullptr;
  BranchRecord *records = nullptr;
  int32_t capacity = 0;
};

TEST_F(IndBranch, RepairCostGoesToTheActivatingBranch) {
  make(0, 1);
  // s at 3 violates s <= 1 by 2; its repair rate is 3 (weight 1 on row 0).
  const double x[2] = {0.5, 3};
  const double P[1] = {1}, N[1] = {0};
  double down = 0, up = 0;
  mipivar_branch_estimate(nullptr, lp, set, 0, x, P, N, &down, &up);
  EXPECT_DOUBLE_EQ(down, 0.0);
  EXPECT_DOUBLE_EQ(up, 6.0);
  // Complemented, the down branch activates it.
  set->state[0] = MIPIVAR_ACTIVE0;
  down = up = 0;
  mipivar_branch_estimate(nullptr, lp, set, 0, x, P, N, &down, &up);
  EXPECT_DOUBLE_EQ(down, 6.0);
  EXPECT_DOUBLE_EQ(up, 0.0);
}

// A cut row appended to the LP after the search's own rows takes no part
// in the repair rate of the linear column: with one model row the rate
// stays 3 however the cut row is weighted.
TEST_F(IndBranch, RepairRateReadsOnlyTheSearchRows) {
  make(0, 1);
  const double rhs = 50, val = 5;
  const int ind = 1, beg = 0;
  const char sense = 'L';
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 1, &rhs, &sense, &beg, &ind, &val, nullptr, nullptr), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  const double x[2] = {0.5, 3};
  const double P[2] = {1, 1}, N[2] = {0, 0};
  MipSearchState state{};
  state.prop_rows = 1;
  double down = 0, up = 0;
  mipivar_branch_estimate(&state, lp, set, 0, x, P, N, &down, &up);
  EXPECT_DOUBLE_EQ(down, 0.0);
  EXPECT_DOUBLE_EQ(up, 6.0);
  // Without a row count of the search every row of the LP counts.
  down = up = 0;
  mipivar_branch_estimate(nullptr, lp, set, 0, x, P, N, &down, &up);
  EXPECT_DOUBLE_EQ(up, 16.0);
}

TEST_F(IndBranch, ChildrenOnTheViolatedIndicatorColumn) {
  struct Case {
    double zlb, zub, s;
    int children;
  };
  // Free z and a violated condition; z fixed at 1 with s's bounds not
  // enforcing s <= 1; z fixed at 1 with s <= 1 enforced by its bounds.
  for (const Case c : {Case{0, 1, 3, 2}, Case{1, 1, 3, 2}, Case{1, 1, 1, 0}}) {
    SCOPED_TRACE(c.zlb + c.s);
    TearDown();
    SetUp();
    make(c.zlb, c.zub);
    if (c.children == 0) {
      const int j = 1;
      const double u = 1;
      ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, "U", &u), 0);
    }
    const double x[2] = {1, c.s};
    int32_t made = -1;
    ASSERT_EQ(mipivar_branch_choose(env, lp, nullptr, x, 7.0, set, 1, &records, &capacity, &made), 0);
    ASSERT_EQ(made, c.children);
    if (made == 0) continue;
    EXPECT_EQ(records[0].kind, 'U');
    EXPECT_EQ(records[1].kind, 'D');
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(records[k].variable, 0);
      EXPECT_EQ(records[k].value, 0.5);
      EXPECT_EQ(records[k].estimate, 7.0);
    }
  }
}

TEST_F(IndBranch, NonbasicCandidatePenaltyIsItsReducedCost) {
  // min 3 z + y with y >= 1 (z continuous here): z is nonbasic at 0 with
  // reduced cost 3.
  const double obj[2] = {3, 1}, lb[2] = {0, 0}, ub[2] = {1, 10};
  ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, lb, ub, nullptr, nullptr), 0);
  const double rhs = 1, val = 1;
  const int ind = 1, beg = 0;
  const char sense = 'G';
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 1, &rhs, &sense, &beg, &ind, &val, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVlpopt(handle, lp), 0);
  const int32_t cand = 0;
  const double x[2] = {0.2, 1};
  double down = -1, up = -1;
  std::vector<int32_t> marks(2, 0);
  mipivar_branch_penalties(env, lp, nullptr, 1, &cand, x, 1e-6, &down, &up, marks.data());
  EXPECT_DOUBLE_EQ(down, 0.0);
  EXPECT_NEAR(up, 3.0, 1e-9);
  EXPECT_EQ(marks[0] + marks[1], 0);
}

// A quadratic problem solved by the QP simplex: min z^2 - 0.6 z + y + 2 w
// with y >= 1, z in [0, 1], w in [0, 5]. z is basic at 0.3; moving it to
// 0 raises the objective by 0.09 and to 1 by 0.49, the exact one-pivot
// changes of a separable objective. w is nonbasic at 0 with reduced cost
// 2: its up penalty. An indicator constraint (z = 0) -> w <= 4 holds at
// the point and changes nothing; (z = 0) -> w >= 1 is violated by 1 in the
// down branch, whose penalty becomes the repair cost 1 x 2 of the
// nonbasic w. Without the QP simplex (the barrier) every penalty is 0.
TEST_F(IndBranch, QuadraticPenaltiesFromTheQpSimplex) {
  struct Case {
    char sense;  // of the indicator constraint; 0 none
    double rhs, down0;
  };
  for (int method : {1, 2, 4}) {
    SCOPED_TRACE(method);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "qp");
    const double obj[3] = {-0.6, 1, 2}, lb[3] = {0, 0, 0}, ub[3] = {1, 10, 5};
    ASSERT_EQ(ZLVnewcols(handle, lp, 3, obj, lb, ub, nullptr, nullptr), 0);
    const double rhs = 1, val = 1;
    const int ind = 1, beg = 0;
    const char sense = 'G';
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 1, &rhs, &sense, &beg, &ind, &val, nullptr, nullptr), 0);
    const double q[3] = {2, 0, 0};
    ASSERT_EQ(ZLVcopyqpsep(handle, lp, q), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_QPMETHOD, method), 0);
    ASSERT_EQ(ZLVqpopt(handle, lp), 0);
    ASSERT_EQ(ZLVgetstat(handle, lp), 1);
    double x[3] = {0, 0, 0};
    ASSERT_EQ(ZLVgetx(handle, lp, x, 0, 2), 0);
    ASSERT_NEAR(x[0], 0.3, 1e-9);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    for (const Case &c : {Case{0, 0, 0.09}, Case{'L', 4, 0.09}, Case{'G', 1, 2}}) {
      SCOPED_TRACE(c.sense);
      IndicatorSet *ind_set = nullptr;
      if (c.sense != 0) {
        ASSERT_EQ(mipivar_create(env, 1, &ind_set), 0);
        ASSERT_EQ(mipivar_add(env, ind_set, 0, 2, 1, c.sense, c.rhs, -1, nullptr), 0);
      }
      const int32_t cands[2] = {0, 2};
      double down[2] = {-1, -1}, up[2] = {-1, -1};
      std::vector<int32_t> marks(3, 0);
      mipivar_branch_penalties(env, lp, ind_set, 2, cands, x, 1e-6, down, up, marks.data());
      mipivar_free(env, &ind_set);
      EXPECT_EQ(marks[0] + marks[1] + marks[2], 0);
      if (method == 4) {
        EXPECT_EQ(down[0] + up[0] + down[1] + up[1], 0.0);
        continue;
      }
      EXPECT_NEAR(down[0], c.down0, 1e-9);
      EXPECT_NEAR(up[0], 0.49, 1e-9);
      EXPECT_DOUBLE_EQ(down[1], 0.0);
      EXPECT_NEAR(up[1], 2.0, 1e-9);
    }
  }
}

}  // namespace
