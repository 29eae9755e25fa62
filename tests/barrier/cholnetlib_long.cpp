// The larger shared netlib models through order, analysis, factor and
// solve under every ordering choice, unit and spread scalings.
#include <gtest/gtest.h>

#include "cholfix.h"

using namespace zelvo_test;

namespace {

class NetlibLarge : public ::testing::TestWithParam<const char *> {};

TEST_P(NetlibLarge, SolvesToSmallResidual) { expect_small_residual_every_ordering(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Models, NetlibLarge,
                         ::testing::Values("scfxm1", "e226", "beaconfd", "standmps", "finnis", "agg",
                                           "bandm", "forplan", "degen2", "boeing1", "tuff", "ship04s",
                                           "stair", "ganges", "perold", "pilot4", "fit1d", "czprob",
                                           "25fv47", "nesm", "degen3", "greenbea", "pilot",
                                           "etamacro"));

}  // namespace
