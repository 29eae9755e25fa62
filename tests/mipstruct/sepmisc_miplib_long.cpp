// The linked-row rounding and projected aggregation families at their most
// aggressive settings, and the all-different detection at defaults, on the
// MIPLIB 3 models: every model still right, deterministic runs repeat
// (gesa2 holds linked-row candidates).
#include <gtest/gtest.h>

#include <string>

#include "mip/miplib3_runs.h"

namespace {

class SepMiscMiplib3 : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(SepMiscMiplib3, RightWithProjectedAggregations) {
  miplib3::solve_and_check(GetParam().name, GetParam().dettilim, 0, -1, {{2214, 3}});
}

TEST_P(SepMiscMiplib3, RightWithLinkedRowRounding) {
  miplib3::solve_and_check(GetParam().name, GetParam().dettilim, 0, -1, {{2211, 3}});
}

INSTANTIATE_TEST_SUITE_P(Models, SepMiscMiplib3, ::testing::ValuesIn(miplib3::kSmallModelsQuick), miplib3::case_name);

TEST(SepMiscMiplib3Runs, DeterministicRunsRepeat) {
  for (const char *name : {"fixnet6", "vpm2", "gesa2"}) {
    for (int threads : {1, 2, 4}) {
      const miplib3::Outcome a = miplib3::solve_and_check(name, 5000, threads, -1, {{2214, 3}, {2211, 3}});
      const miplib3::Outcome b = miplib3::solve_and_check(name, 5000, threads, -1, {{2214, 3}, {2211, 3}});
      SCOPED_TRACE(std::string(name) + " threads " + std::to_string(threads));
      EXPECT_EQ(a.stat, b.stat);
      EXPECT_EQ(a.nodes, b.nodes);
      EXPECT_EQ(a.ticks, b.ticks);
      EXPECT_EQ(a.obj, b.obj);
    }
  }
}

}  // namespace
