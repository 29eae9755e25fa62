// The small MIPLIB 3 models with integer and continuous columns solved
// through ZLVmipopt by automatic Benders decomposition under a
// deterministic time limit: the optimum where the run ends, sound bounds
// and incumbents where it stops (the larger ones are long tests).
#include <gtest/gtest.h>

#include "mip/miplib3_check.h"
#include "zelvo.h"

namespace {

class BendersSmallMiplib : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(BendersSmallMiplib, AutomaticDecomposition) {
  const miplib3::Case &c = GetParam();
  miplib3::solve_and_check(c.name, c.dettilim, 0, -1, {{ZLV_PARAM_BENDERSSTRATEGY, 3}});
}

INSTANTIATE_TEST_SUITE_P(Mixed, BendersSmallMiplib,
                         ::testing::Values(miplib3::Case{"flugpl", 3000}, miplib3::Case{"rgn", 3000},
                                           miplib3::Case{"egout", 3000}, miplib3::Case{"bell3a", 3000},
                                           miplib3::Case{"vpm1", 3000}),
                         miplib3::case_name);

// Under hidden 1508 = 1 the automatic partition is made on the presolved
// problem: egout is decomposed there; flugpl's presolve and implied
// integers leave it no continuous column, and it is searched as a plain
// MIP instead of failing for want of a decomposition.
TEST(BendersSmallMiplibPresolved, AutomaticPartitionOfThePresolvedProblem) {
  for (const char *name : {"egout", "flugpl"})
    miplib3::solve_and_check(name, 3000, 0, -1, {{ZLV_PARAM_BENDERSSTRATEGY, 3}, {1508, 1}});
}

}  // namespace
