// The dual optimiser on the netlib models whose phase 1 once ended in a
// false unbounded verdict (greenbea) or whose optimum once drifted after
// the cost shifts were removed (pilot), and a warm re-solve after a bound and a cost
// change that must agree with a cold solve.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "support/support.h"
#include "zelvo.h"

namespace {

double known_optimum(const std::string &model) { return zelvo_test::known_optimum("netlib", model); }

struct Env {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  explicit Env(const std::string &model) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    EXPECT_NE(env, nullptr);
    ZLVsetintparam(env, ZLVPARAM_Threads, 1);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);  // the engine on the model as given
    lp = ZLVcreateprob(env, &st, model.c_str());
    EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + model + ".mps.gz").c_str(), nullptr), 0);
  }
  ~Env() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  double objective() {
    double z = 0;
    EXPECT_EQ(ZLVgetobjval(env, lp, &z), 0);
    return z;
  }
};

class DualHardModels : public ::testing::TestWithParam<const char *> {};

TEST_P(DualHardModels, DualOptimiserReachesTheKnownOptimum) {
  const std::string model = GetParam();
  const double z = known_optimum(model);
  ASSERT_FALSE(std::isnan(z));
  Env e(model);
  ASSERT_EQ(ZLVdualopt(e.env, e.lp), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 1);
  EXPECT_LE(std::fabs(e.objective() - z), 1e-6 * std::fmax(1.0, std::fabs(z)));
}

INSTANTIATE_TEST_SUITE_P(Netlib, DualHardModels, ::testing::Values("greenbea", "pilot"));

// A cold dual start takes the dual crash basis: boxed columns start at the
// bound their cost favours, so fit1d needs no long phase 1.
TEST(DualColdStart, CrashBasisSolvesFit1dInFewIterations) {
  Env e("fit1d");
  ASSERT_EQ(ZLVdualopt(e.env, e.lp), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 1);
  EXPECT_NEAR(e.objective(), known_optimum("fit1d"), 1e-6 * 9146.4);
  EXPECT_LT(ZLVgetitcnt(e.env, e.lp), 100);
}

// After the first solve an artificial column has left the basis; the
// changed model starts in dual phase 1 from that basis, where the
// artificial column must stay out of the phase-1 problem.
TEST(DualWarmStart, BoundAndCostChangeAgreeWithColdSolve) {
  Env e("e226");
  ASSERT_EQ(ZLVdualopt(e.env, e.lp), 0);
  ASSERT_EQ(ZLVgetstat(e.env, e.lp), 1);
  int idx = 158;
  char lu = 'L';
  double v = -1.0;
  ASSERT_EQ(ZLVchgbds(e.env, e.lp, 1, &idx, &lu, &v), 0);
  idx = 251;
  v = 1.0;
  ASSERT_EQ(ZLVchgobj(e.env, e.lp, 1, &idx, &v), 0);
  ASSERT_EQ(ZLVdualopt(e.env, e.lp), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 1);
  EXPECT_NEAR(e.objective(), -20.097125, 1e-6);
  // The warm start needs fewer iterations than a cold solve of the model.
  EXPECT_LT(ZLVgetitcnt(e.env, e.lp), 100);
}

}  // namespace
