// Zero-half, flow path, multi-commodity-flow, disjunctive and
// lift-and-project cuts all at their most aggressive settings in
// deterministic team searches: every run ends at the known optimum or with
// a consistent bound, and two runs at 1, 2 and 4 threads repeat nodes,
// ticks and objective. (The thread sanitizer run of the separators uses
// this test.)
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mip/miplib3_runs.h"
#include "zelvo.h"

namespace {

const std::vector<std::pair<int, int>> kAllAggressive = {{ZLV_PARAM_ZEROHALFCUTS, 2}, {ZLV_PARAM_FLOWPATHS, 2},
                                                         {ZLV_PARAM_MCFCUTS, 2},      {ZLV_PARAM_DISJCUTS, 3},
                                                         {ZLV_PARAM_LANDPCUTS, 3}};

class SeparatorTeams : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(SeparatorTeams, RepeatAtEveryThreadCount) {
  const miplib3::Case c = GetParam();
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const miplib3::Outcome a = miplib3::solve_and_check(c.name, c.dettilim, threads, -1, kAllAggressive);
    const miplib3::Outcome b = miplib3::solve_and_check(c.name, c.dettilim, threads, -1, kAllAggressive);
    miplib3::expect_same_run(a, b);
  }
}

const miplib3::Case kTeamModels[] = {{"p0201", 5000}, {"fixnet6", 5000}, {"misc03", 5000}};

INSTANTIATE_TEST_SUITE_P(Models, SeparatorTeams, ::testing::ValuesIn(kTeamModels), miplib3::case_name);

}  // namespace
