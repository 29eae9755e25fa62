// Carrying incumbents from one problem's store into another's: history and
// current solution offered, the update count taken over, the row check
// under numerical emphasis, and a source whose current solution came from
// elsewhere left alone.
#include <vector>

#include "mip/miptest.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/crushcarry.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"

namespace {

class CrushCarryTest : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    int status = 0;
    target = ZLVcreateprob(handle, &status, "target");
    ASSERT_EQ(status, 0);
    for (ZLVLP *p : {lp, target}) {
      four_binary_knapsack(handle, p);
      ASSERT_EQ(mip_resetmipdata(env, p), 0);
      ASSERT_EQ(mipsoln_setupsearch(env, p, 0, 1, nullptr), 0);
    }
    S = lp->mipdata->search->incumbent;
    T = target->mipdata->search->incumbent;
    ASSERT_EQ(mipincum_resize_history(env, S, 4), 0);
  }
  void TearDown() override {
    ZLVfreeprob(handle, &target);
    MipTest::TearDown();
  }
  // Offers a point of the knapsack to the source (internal objective: the
  // problem maximises).
  void give(std::vector<double> x) {
    const double value = 10 * x[0] + 13 * x[1] + 7 * x[2] + 8 * x[3];
    MipSolution *c = nullptr;
    ASSERT_EQ(mipincum_solution_new(env, lp, 0, 0, 0, 4, -value, x.data(), nullptr, nullptr, 6, &c), 0);
    c->seq = 1;
    c->origin = 0;  // a solution of the solved model
    int accepted = 0;
    EXPECT_EQ(mipincum_offer_solution(S, env, lp, nullptr, c, 0, 0, &accepted), 0);
    mipincum_solution_free(env, &c);
    ASSERT_EQ(accepted, 1);
  }
  ZLVLP *target = nullptr;
  MipIncumbentStore *S = nullptr, *T = nullptr;
};

TEST_F(CrushCarryTest, HistoryAndIncumbentReachTheTarget) {
  give({1, 0, 1, 0});  // 17
  give({0, 1, 1, 0});  // 20
  give({1, 1, 0, 0});  // 23
  ASSERT_GE(mipincum_get_history_fill(S), 1);
  const int64_t updates = mipincum_get_update_count(S);
  int32_t taken = -1;
  ASSERT_EQ(crushstart_carry_incumbents(env, target, lp, &taken), 0) << errors;
  EXPECT_EQ(taken, 1);
  ASSERT_TRUE(mipincum_get_sol_valid(T));
  EXPECT_DOUBLE_EQ(mipincum_get_sol_objective(T), -23.0);
  EXPECT_GE(mipincum_get_history_capacity(T), mipincum_get_history_fill(S));
  EXPECT_GE(mipincum_get_history_fill(T), 1);
  EXPECT_EQ(mipincum_get_update_count(T), updates);
}

// A point over the knapsack row (weight 18) held as the source's incumbent
// is carried as it is, unless numerical emphasis checks it on the target's
// rows; the feasible one behind it then is the best carried.
class CrushCarryRowCheck : public CrushCarryTest, public ::testing::WithParamInterface<int> {};

TEST_P(CrushCarryRowCheck, OverTheRowUnderNumericalEmphasis) {
  const int emphasis = GetParam();
  give({1, 1, 0, 0});
  give({1, 1, 1, 1});
  ASSERT_DOUBLE_EQ(mipincum_get_sol_objective(S), -38.0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_NUMERICALEMPHASIS, emphasis), 0);
  int32_t taken = 0;
  ASSERT_EQ(crushstart_carry_incumbents(env, target, lp, &taken), 0) << errors;
  EXPECT_EQ(taken, 1);
  EXPECT_DOUBLE_EQ(mipincum_get_sol_objective(T), emphasis ? -23.0 : -38.0);
}

INSTANTIATE_TEST_SUITE_P(Emphasis, CrushCarryRowCheck, ::testing::Values(0, 1));

TEST_F(CrushCarryTest, ForeignIncumbentWithoutTagIsNotCarried) {
  give({1, 1, 0, 0});
  S->record->solution.origin = 5;
  S->record->solution.producer_flag = 0;
  int32_t taken = -1;
  ASSERT_EQ(crushstart_carry_incumbents(env, target, lp, &taken), 0);
  EXPECT_EQ(taken, 0);
  EXPECT_FALSE(mipincum_get_sol_valid(T));
  // With a tag the same solution goes over.
  S->record->solution.producer_flag = 1;
  ASSERT_EQ(crushstart_carry_incumbents(env, target, lp, &taken), 0);
  EXPECT_EQ(taken, 1);
}

}  // namespace
