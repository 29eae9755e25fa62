// The row passes of the MIP presolve switched on in whole MIP solves of
// tiny random problems: the optimum found is the enumerated one.
#include <gtest/gtest.h>

#include <random>

#include "mippass_fixture.h"

using namespace mippass;

namespace {

using RowPassesMipopt = PassFixture;

// Draws 40 small problems from one fixed-seed generator, enumerates each one's optimum once, then
// solves it under each parameter setting and compares status and objective with that answer.
TEST_F(RowPassesMipopt, OptimaMatchEnumeration) {
  const struct {
    const char *name;
    std::vector<std::pair<int, int>> params;
  } settings[] = {
      {"subset sums", {{1059, 1}}},
      {"hydraulic lifting", {{1092, 1}}},
      {"auxiliary-LP coefficients", {{ZLV_PARAM_COEREDIND, 3}}},
      {"all, cut strengthening off", {{1059, 1}, {1092, 1}, {ZLV_PARAM_COEREDIND, 3}, {2084, 0}}},
  };
  std::mt19937 g(23);
  for (int t = 0; t < 40; ++t) {
    const bruteforce::Mip m = random_mip(g, 4 + t % 3, 3, 0.8);
    const bruteforce::Result want = bruteforce::solve(m);
    for (const auto &s : settings) {
      SCOPED_TRACE(std::string(s.name) + " trial " + std::to_string(t));
      // gtest calls SetUp before this body and TearDown after it, so the pair runs in this order
      // and leaves the fixture set up for the closing TearDown.
      TearDown();
      SetUp();
      for (const auto &p : s.params) ASSERT_EQ(ZLVsetintparam(handle, p.first, p.second), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0), 0);
      ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0);
      const int stat = ZLVgetstat(handle, lp);
      if (!want.feasible) {
        EXPECT_TRUE(stat == 103 || stat == 119) << stat;
        continue;
      }
      ASSERT_TRUE(stat == 101 || stat == 102) << stat;
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_NEAR(z, want.objective, 1e-6);
    }
    // EXPECT failures do not leave the test, so a trial that fails one still tries the remaining
    // settings before the loop stops here.
    if (HasFailure()) break;
  }
}

}  // namespace
