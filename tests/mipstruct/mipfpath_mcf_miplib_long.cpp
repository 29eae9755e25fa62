// The MIPLIB 3 models with flow path and multi-commodity-flow cuts at their
// most aggressive setting: every run ends at the known optimum or with a
// valid bound; the root cuts of the two families alone hold at a solution
// found with them off; and deterministic runs at 1, 2 and 4 threads repeat
// themselves with the families on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mip/miplib3_runs.h"
#include "support/support.h"
#include "zelvo.h"

namespace {

const std::vector<std::pair<int, int>> kAggressive = {{ZLV_PARAM_FLOWPATHS, 2}, {ZLV_PARAM_MCFCUTS, 2}};

class FlowPathMcfMiplib : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(FlowPathMcfMiplib, OptimumOrValidBound) {
  miplib3::solve_and_check(GetParam().name, GetParam().dettilim, 0, -1, kAggressive);
}

TEST_P(FlowPathMcfMiplib, RootCutsHoldAtASolution) {
  // The root alone of a fresh copy with the two families and nothing else.
  bool solved = false;
  ASSERT_NO_FATAL_FAILURE(miplib3::root_cuts_hold_at_solution(
      GetParam().name, {ZLV_PARAM_FLOWPATHS, ZLV_PARAM_MCFCUTS},
      {ZLV_PARAM_MIRCUTS, ZLV_PARAM_FLOWCOVERS, ZLV_PARAM_FRACCUTS, ZLV_PARAM_GUBCOVERS, ZLV_PARAM_CLIQUES,
       ZLV_PARAM_IMPLBD, ZLV_PARAM_ZEROHALFCUTS, ZLV_PARAM_COVERS, ZLV_PARAM_DISJCUTS},
      kAggressive, &solved, [&](ZLVENVptr env, ZLVLPptr lp) {
        int fp = 0, mcf = 0;
        ASSERT_EQ(ZLVgetnumcuts(env, lp, 6, &fp), 0);
        ASSERT_EQ(ZLVgetnumcuts(env, lp, 10, &mcf), 0);
        RecordProperty("flowpaths", fp);
        RecordProperty("mcf", mcf);
      }));
  if (!solved) GTEST_SKIP() << "no solution within the limit";
}

INSTANTIATE_TEST_SUITE_P(Models, FlowPathMcfMiplib, ::testing::ValuesIn(miplib3::kSmallModels), miplib3::case_name);

class FlowPathMcfDeterminism : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(FlowPathMcfDeterminism, RepeatsAtEveryThreadCount) {
  const miplib3::Case c = GetParam();
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const miplib3::Outcome a = miplib3::solve_and_check(c.name, c.dettilim, threads, -1, kAggressive);
    const miplib3::Outcome b = miplib3::solve_and_check(c.name, c.dettilim, threads, -1, kAggressive);
    miplib3::expect_same_run(a, b);
  }
}

const miplib3::Case kDetModels[] = {{"fixnet6", 20000}, {"khb05250", 20000}, {"p0201", 20000}};

INSTANTIATE_TEST_SUITE_P(Models, FlowPathMcfDeterminism, ::testing::ValuesIn(kDetModels), miplib3::case_name);

}  // namespace
