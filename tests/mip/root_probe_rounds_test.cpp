// Probing in every root round on p0033: the rounds after the first probe
// with an incumbent's cutoff, so the relations they record hold only for
// better points. The represolve that follows makes them part of the new
// problem, which then excludes the incumbent: the new pass must keep the
// incumbent's value as its cutoff and never report a bound above it.
#include "mip/miplib3_check.h"

namespace {

class RootProbeRounds : public ::testing::TestWithParam<int> {};

TEST_P(RootProbeRounds, P0033BoundStaysAtTheOptimum) {
  const miplib3::Outcome out = miplib3::solve_and_check("p0033", 1000, GetParam());
  EXPECT_EQ(out.stat, 101);
  EXPECT_DOUBLE_EQ(out.obj, 3089.0);
  EXPECT_LE(out.bound, 3089.0 + 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Threads, RootProbeRounds, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int> &i) { return "t" + std::to_string(i.param); });

}  // namespace
