// Netlib models through the LP optimisers against their known optima; the
// smaller half of the folder with every solution query checked on the
// model as read and a warm start from the optimal basis (the rest in
// frame_netlib_long.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frame_check.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/model/load.h"

namespace {

using framecheck::optimum;

class FrameNetlib : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    env = ZLVopenZELVO(&s);
    ASSERT_NE(env, nullptr);
  }
  void TearDown() override { ZLVcloseZELVO(&env); }
  ZLVENVptr env = nullptr;
};

// afiro through the LP, primal and dual optimisers against its known
// optimum.
TEST_F(FrameNetlib, AfiroSolvesToItsOptimum) {
  const double want = optimum("afiro");
  ASSERT_FALSE(std::isnan(want));
  struct Opt {
    const char *name;
    int (*run)(ZLVCENVptr, ZLVLPptr);
  };
  const Opt opts[] = {
      {"ZLVlpopt", ZLVlpopt}, {"ZLVprimopt", ZLVprimopt}, {"ZLVdualopt", ZLVdualopt}};
  for (const Opt &o : opts) {
    SCOPED_TRACE(o.name);
    ZLVLPptr afiro = ZLVcreateprob(env, nullptr, "afiro");
    ASSERT_NE(afiro, nullptr);
    ASSERT_EQ(ZLVreadcopyprob(env, afiro, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(),
                              nullptr),
              0);
    ASSERT_EQ(o.run(env, afiro), 0);
    EXPECT_EQ(ZLVgetstat(env, afiro), 1);  // optimal
    double obj = 0.0;
    ASSERT_EQ(ZLVgetobjval(env, afiro, &obj), 0);
    EXPECT_NEAR(obj, want, 1e-6 * std::fabs(want));
    // The values answer too, and reproduce the objective.
    const int n = ZLVgetnumcols(env, afiro);
    std::vector<double> x(n), c(n);
    ASSERT_EQ(ZLVgetx(env, afiro, x.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetobj(env, afiro, c.data(), 0, n - 1), 0);
    double cx = 0.0;
    for (int j = 0; j < n; ++j) cx += c[j] * x[j];
    EXPECT_NEAR(cx, want, 1e-6 * std::fabs(want));
    ZLVfreeprob(env, &afiro);
  }
}

// The optimum check of the long netlib tests accepts a difference only as
// far as the solution's own tolerance violations carry it: an exact optimum
// leaves nothing to explain a wrong known value.
TEST_F(FrameNetlib, OptimumCheckRefusesAnUnexplainedDifference) {
  const double want = optimum("afiro");
  ZLVLPptr afiro = ZLVcreateprob(env, nullptr, "afiro");
  ASSERT_EQ(ZLVreadcopyprob(env, afiro, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVprimopt(env, afiro), 0);
  double obj = 0.0;
  ASSERT_EQ(ZLVgetobjval(env, afiro, &obj), 0);
  EXPECT_TRUE(zelvo_test::at_known_optimum(env, afiro, obj, want));
  std::string why;
  EXPECT_FALSE(zelvo_test::at_known_optimum(env, afiro, obj, want + 0.01, &why));
  EXPECT_NE(why, "");
  EXPECT_FALSE(zelvo_test::at_known_optimum(env, afiro, obj + 0.01, want, &why));
  ZLVfreeprob(env, &afiro);
}

class FrameNetlibQueries : public ::testing::TestWithParam<const char *> {};

TEST_P(FrameNetlibQueries, SolvesAndAnswersConsistently) { framecheck::solve_and_check(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Small, FrameNetlibQueries,
                         ::testing::Values("afiro", "sc50b", "sc50a", "sc105", "kb2", "stocfor1",
                                           "adlittle", "blend", "scagr7", "sc205", "share2b",
                                           "recipe", "lotfi", "vtpbase", "share1b", "boeing2",
                                           "scorpion", "bore3d", "sctap1", "israel", "brandy",
                                           "standata", "capri"));

}  // namespace
