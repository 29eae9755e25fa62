// Disjunctive cuts at their most aggressive setting on the MIPLIB 3 models:
// every model still right, deterministic runs repeat, and the cut summary
// agrees with the cut count of the problem.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "mip/miplib3_runs.h"

namespace {

class DisjMiplib3 : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(DisjMiplib3, RightWithDisjunctiveCuts) {
  miplib3::solve_and_check(GetParam().name, GetParam().dettilim, 0, -1, {{ZLV_PARAM_DISJCUTS, 3}});
}

INSTANTIATE_TEST_SUITE_P(Models, DisjMiplib3, ::testing::ValuesIn(miplib3::kSmallModelsQuick), miplib3::case_name);

TEST(DisjMiplib3Runs, DeterministicRunsRepeat) {
  for (const char *name : {"lseu", "p0201"}) {
    for (int threads : {1, 2}) {
      for (int setting : {2, 3}) {
        const miplib3::Outcome a = miplib3::solve_and_check(name, 5000, threads, -1, {{ZLV_PARAM_DISJCUTS, setting}});
        const miplib3::Outcome b = miplib3::solve_and_check(name, 5000, threads, -1, {{ZLV_PARAM_DISJCUTS, setting}});
        SCOPED_TRACE(std::string(name) + " threads " + std::to_string(threads) + " setting " + std::to_string(setting));
        EXPECT_EQ(a.stat, b.stat);
        EXPECT_EQ(a.nodes, b.nodes);
        EXPECT_EQ(a.ticks, b.ticks);
        EXPECT_EQ(a.obj, b.obj);
      }
    }
  }
}

TEST(DisjMiplib3Runs, SummaryLineMatchesCutCount) {
  miplib3::expect_summary_matches("p0201", ZLV_PARAM_DISJCUTS, 3, 7, "Disjunctive cuts applied:");
}

}  // namespace
