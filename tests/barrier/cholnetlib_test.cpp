// Order, analyse, factor and solve A*Theta*A' of the smaller shared netlib
// models under every ordering choice, with unit and spread scalings.
#include <gtest/gtest.h>

#include "cholfix.h"
#include "zelvo/env/zlvparams.h"

using namespace zelvo_test;

namespace {

struct Case {
  const char *name;
};

class NetlibSmall : public ::testing::TestWithParam<const char *> {};

TEST_P(NetlibSmall, SolvesToSmallResidual) {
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

INSTANTIATE_TEST_SUITE_P(Models, NetlibSmall,
                         ::testing::Values("afiro", "sc50a", "sc50b", "sc105", "kb2", "stocfor1",
                                           "adlittle", "blend", "scagr7", "sc205", "share2b",
                                           "recipe", "lotfi", "vtpbase", "share1b", "boeing2",
                                           "scorpion", "bore3d", "sctap1", "israel", "brandy",
                                           "standata", "capri", "grow7"));

}  // namespace
