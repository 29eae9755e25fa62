// Local implied bounds at nodes on the MIPLIB 3 models: node loading
// removes a subtree's implied-bound rows when the worker leaves it, so
// every model stays right, and deterministic runs repeat at 1, 2 and 4
// threads.
#include <gtest/gtest.h>

#include <string>

#include "mip/miplib3_runs.h"

namespace {

class LocalImplMiplib3 : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(LocalImplMiplib3, RightWithLocalImpliedBounds) {
  miplib3::solve_and_check(GetParam().name, GetParam().dettilim, 1, -1, {{ZLV_PARAM_LOCALIMPLBD, 3}});
}

INSTANTIATE_TEST_SUITE_P(Models, LocalImplMiplib3, ::testing::ValuesIn(miplib3::kSmallModelsQuick),
                         miplib3::case_name);

TEST(LocalImplMiplib3Runs, DeterministicRunsRepeat) {
  for (const char *name : {"blend2", "vpm2", "bell5"}) {
    for (int threads : {1, 2, 4}) {
      const miplib3::Outcome a = miplib3::solve_and_check(name, 5000, threads, -1, {{ZLV_PARAM_LOCALIMPLBD, 3}});
      const miplib3::Outcome b = miplib3::solve_and_check(name, 5000, threads, -1, {{ZLV_PARAM_LOCALIMPLBD, 3}});
      SCOPED_TRACE(std::string(name) + " threads " + std::to_string(threads));
      EXPECT_EQ(a.stat, b.stat);
      EXPECT_EQ(a.nodes, b.nodes);
      EXPECT_EQ(a.ticks, b.ticks);
      EXPECT_EQ(a.obj, b.obj);
    }
  }
}

}  // namespace
