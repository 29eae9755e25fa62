// The larger shared netlib models through order, analysis, factor and
// solve under every ordering choice, unit and spread scalings.
#include <gtest/gtest.h>

#include "cholfix.h"
#include "zelvo/env/zlvparams.h"

using namespace zelvo_test;

namespace {

class NetlibLarge : public ::testing::TestWithParam<const char *> {};

TEST_P(NetlibLarge, SolvesToSmallResidual) {
  for (int ordering : {0, 1, 2, 3}) {
    for (bool spread : {false, true}) {
      SCOPED_TRACE(testing::Message() << GetParam() << " ordering " << ordering << " spread " << spread);
      CholSystem s;
      ASSERT_EQ(s.load(GetParam(), spread), 0);
      zlvparams_set_int(s.env, ZLV_PARAM_BARORDER, ordering);
      ASSERT_EQ(s.analyse(1), 0);
      ASSERT_EQ(s.factor(), 0);
      double res = 1.0;
      ASSERT_EQ(s.solve_check(&res), 0);
      EXPECT_LT(res, 1e-9);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, NetlibLarge,
                         ::testing::Values("scfxm1", "e226", "beaconfd", "standmps", "finnis", "agg",
                                           "bandm", "forplan", "degen2", "boeing1", "tuff", "ship04s",
                                           "stair", "ganges", "perold", "pilot4", "fit1d", "czprob",
                                           "25fv47", "nesm", "degen3", "greenbea", "pilot",
                                           "etamacro"));

}  // namespace
