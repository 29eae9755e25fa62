// Every netlib model with the dual formed by presolve: the reduced problem
// (the dual of the presolved LP) reaches the known optimum with its offset,
// and the optimiser recovers an optimal solution of the model through it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

std::vector<std::string> names() {
  std::vector<std::string> v;
  for (const auto &m : zelvo_test::known_optima("netlib")) v.push_back(m.first);
  return v;
}

class PresolveDualLong : public ::testing::TestWithParam<std::string> {};

TEST_P(PresolveDualLong, DualFormKeepsTheOptimum) {
  const std::string model = GetParam();
  const double want = zelvo_test::known_optimum("netlib", model);
  const double tol = (model == "pilot" ? 1e-5 : 1e-6) * (1 + std::fabs(want));
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ZLVLP *lp = ZLVcreateprob(env, &st, model.c_str());
  const std::string path = zelvo_test::data_path("netlib/" + model + ".mps.gz");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREDUAL, 1), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  if (red != nullptr) {
    EXPECT_EQ(ZLVgetobjsen(env, red), -ZLVgetobjsen(env, lp));
    ZLVLP *solve = ZLVcloneprob(env, red, &st);
    ASSERT_NE(solve, nullptr);
    ASSERT_EQ(ZLVdualopt(env, solve), 0);
    ASSERT_EQ(ZLVgetstat(env, solve), 1);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(env, solve, &z), 0);
    EXPECT_NEAR(z, want, tol);
    ZLVfreeprob(env, &solve);
  }
  ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
  ASSERT_EQ(ZLVprimopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, want, tol);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

INSTANTIATE_TEST_SUITE_P(Netlib, PresolveDualLong, ::testing::ValuesIn(names()),
                         [](const auto &info) { return info.param; });

}  // namespace
