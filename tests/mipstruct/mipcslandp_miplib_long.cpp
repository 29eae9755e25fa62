// The MIPLIB 3 models with lift-and-project cuts at their most aggressive
// setting: every run ends at the known optimum or with a valid bound,
// deterministic runs repeat with lift-and-project and sub-MIP covers on,
// and the cut summary agrees with the cut count of the problem.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "mip/miplib3_runs.h"
#include "support/support.h"
#include "zelvo.h"

namespace {

class LandpMiplib3 : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(LandpMiplib3, RightWithLiftAndProjectCuts) {
  miplib3::solve_and_check(GetParam().name, GetParam().dettilim, 0, -1, {{ZLV_PARAM_LANDPCUTS, 3}});
}

INSTANTIATE_TEST_SUITE_P(Models, LandpMiplib3, ::testing::ValuesIn(miplib3::kSmallModels), miplib3::case_name);

TEST(LandpMiplib3Runs, DeterministicRunsRepeat) {
  for (const char *name : {"p0201", "lseu"}) {
    for (int threads : {1, 2, 4}) {
      // Aggressive covers also run the sub-MIP covers in their aggressive
      // mode.
      const std::vector<std::pair<int, int>> on = {{ZLV_PARAM_LANDPCUTS, 2}, {ZLV_PARAM_COVERS, 2}};
      const miplib3::Outcome a = miplib3::solve_and_check(name, 5000, threads, -1, on);
      const miplib3::Outcome b = miplib3::solve_and_check(name, 5000, threads, -1, on);
      SCOPED_TRACE(std::string(name) + " threads " + std::to_string(threads));
      EXPECT_EQ(a.stat, b.stat);
      EXPECT_EQ(a.nodes, b.nodes);
      EXPECT_EQ(a.ticks, b.ticks);
      EXPECT_EQ(a.obj, b.obj);
    }
  }
}

TEST(LandpMiplib3Runs, SummaryLineMatchesCutCount) {
  for (const char *name : {"p0201", "lseu"}) {
    SCOPED_TRACE(name);
    miplib3::expect_summary_matches(name, ZLV_PARAM_LANDPCUTS, 3, 14, "Lift and project cuts applied:");
  }
}

}  // namespace
