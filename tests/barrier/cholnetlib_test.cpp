// Order, analyse, factor and solve A*Theta*A' of the smaller shared netlib
// models under every ordering choice, with unit and spread scalings.
#include <gtest/gtest.h>

#include "cholfix.h"

using namespace zelvo_test;

namespace {

class NetlibSmall : public ::testing::TestWithParam<const char *> {};

TEST_P(NetlibSmall, SolvesToSmallResidual) { expect_small_residual_every_ordering(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Models, NetlibSmall,
                         ::testing::Values("afiro", "sc50a", "sc50b", "sc105", "kb2", "stocfor1",
                                           "adlittle", "blend", "scagr7", "sc205", "share2b",
                                           "recipe", "lotfi", "vtpbase", "share1b", "boeing2",
                                           "scorpion", "bore3d", "sctap1", "israel", "brandy",
                                           "standata", "capri", "grow7"));

}  // namespace
