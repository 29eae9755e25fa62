// Strengthened-row cuts switched on (hidden 2080 at 2) on the MIPLIB 3
// models: every model still right.
#include <gtest/gtest.h>

#include "mip/miplib3_runs.h"

namespace {

class TightenMiplib3 : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(TightenMiplib3, RightWithStrengthenedRowCuts) {
  miplib3::solve_and_check(GetParam().name, GetParam().dettilim, 0, -1, {{2080, 2}});
}

INSTANTIATE_TEST_SUITE_P(Models, TightenMiplib3, ::testing::ValuesIn(miplib3::kSmallModelsQuick), miplib3::case_name);

}  // namespace
