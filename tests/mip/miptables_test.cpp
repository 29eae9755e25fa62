// The root's clique and implication tables in whole solves: built and
// reported at the root, shared with the workers of a deterministic team,
// and released with the problem.
#include "mip/miplib3_check.h"

namespace {

TEST(MipTables, RootReportsCliqueMembers) {
  const miplib3::Outcome one = miplib3::solve_and_check("p0033", 1000);
  EXPECT_NE(one.log.find("Clique table members: "), std::string::npos) << one.log;
  // Workers read the master's tables through views and shared slots.
  const miplib3::Outcome two = miplib3::solve_and_check("p0033", 1000, 2);
  EXPECT_NEAR(two.obj, one.obj, 1e-6);
}

}  // namespace
