// The larger half of the netlib folder through the LP, primal and dual
// optimisers, every solution query checked on the model as read, and a
// warm start from the optimal basis.
#include <gtest/gtest.h>

#include "frame_check.h"

namespace {

class FrameNetlibQueriesLong : public ::testing::TestWithParam<const char *> {};

TEST_P(FrameNetlibQueriesLong, SolvesAndAnswersConsistently) {
  framecheck::solve_and_check(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Large, FrameNetlibQueriesLong,
                         ::testing::Values("etamacro", "e226", "beaconfd", "standmps", "finnis",
                                           "agg", "bandm", "forplan", "degen2", "boeing1", "tuff",
                                           "ship04s", "stair", "ganges", "perold", "pilot4",
                                           "fit1d", "czprob", "25fv47", "nesm", "degen3",
                                           "scfxm1", "grow7"));

}  // namespace
