// The MIPLIB 3 models with zero-half cuts at their most aggressive setting
// and enumerated covers switched on (knapsack sides of up to 12 items):
// every run ends at the known optimum or with a valid bound, and the root
// cuts of the two families hold at a solution found with them off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mip/miplib3_runs.h"
#include "support/support.h"
#include "zelvo.h"

namespace {

const std::vector<std::pair<int, int>> kAggressive = {{ZLV_PARAM_ZEROHALFCUTS, 2}, {2083, 12}};

class ZeroHalfMiplib : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(ZeroHalfMiplib, OptimumOrValidBound) {
  miplib3::solve_and_check(GetParam().name, GetParam().dettilim, 0, -1, kAggressive);
}

TEST_P(ZeroHalfMiplib, RootCutsHoldAtASolution) {
  // The root alone of a fresh copy with the two families and nothing else.
  bool solved = false;
  ASSERT_NO_FATAL_FAILURE(miplib3::root_cuts_hold_at_solution(
      GetParam().name, {ZLV_PARAM_ZEROHALFCUTS},
      {ZLV_PARAM_MIRCUTS, ZLV_PARAM_FLOWCOVERS, ZLV_PARAM_FRACCUTS, ZLV_PARAM_GUBCOVERS, ZLV_PARAM_CLIQUES,
       ZLV_PARAM_IMPLBD, ZLV_PARAM_FLOWPATHS},
      kAggressive, &solved, [&](ZLVENVptr env, ZLVLPptr lp) {
        int zh = 0;
        ASSERT_EQ(ZLVgetnumcuts(env, lp, 9, &zh), 0);
        RecordProperty("zerohalf", zh);
      }));
  if (!solved) GTEST_SKIP() << "no solution within the limit";
}

INSTANTIATE_TEST_SUITE_P(Models, ZeroHalfMiplib, ::testing::ValuesIn(miplib3::kSmallModels), miplib3::case_name);

}  // namespace
