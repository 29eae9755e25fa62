// Every netlib model of the shared data through the primal optimiser with
// steepest-edge pricing (exact norms, and the reference framework) and the
// dual optimiser with steepest edge over the basis rows and over the full
// row: optimal at the known objective (relative 1e-6; where a method
// stops inside its tolerances, off only by what they allow).
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

struct Setting {
  const char *method;  // "primal" or "dual"
  int pricing;         // value of the method's pricing parameter
};

void PrintTo(const Setting &s, std::ostream *os) { *os << s.method << " pricing " << s.pricing; }

class SteepestNetlibLong : public ::testing::TestWithParam<Setting> {};

TEST_P(SteepestNetlibLong, EveryModelReachesTheKnownOptimum) {
  const Setting s = GetParam();
  const bool primal = std::string(s.method) == "primal";
  const auto models = zelvo_test::known_optima("netlib");
  ASSERT_GE(models.size(), 48u);
  for (const auto &[model, z] : models) {
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, ZLVPARAM_Threads, 1);
    ASSERT_EQ(ZLVsetintparam(env, primal ? ZLV_PARAM_PPRIIND : ZLV_PARAM_DPRIIND, s.pricing), 0);
    ZLVLPptr lp = ZLVcreateprob(env, &st, model.c_str());
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + model + ".mps.gz").c_str(), nullptr), 0)
        << model;
    EXPECT_EQ(primal ? ZLVprimopt(env, lp) : ZLVdualopt(env, lp), 0) << model;
    EXPECT_EQ(ZLVgetstat(env, lp), 1) << model;
    double obj = 0;
    EXPECT_EQ(ZLVgetobjval(env, lp, &obj), 0) << model;
    if (std::fabs(obj - z) > 1e-6 * std::fmax(1.0, std::fabs(z))) {
      std::string why;
      // The reference optimum the check solves comes by the default pricing.
      ZLVsetintparam(env, primal ? ZLV_PARAM_PPRIIND : ZLV_PARAM_DPRIIND, 0);
      EXPECT_TRUE(zelvo_test::at_known_optimum(env, lp, obj, z, &why))
          << model << " " << s.method << " " << s.pricing << ": " << obj << " against " << z << " " << why;
    }
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

INSTANTIATE_TEST_SUITE_P(Pricing, SteepestNetlibLong,
                         ::testing::Values(Setting{"primal", 2}, Setting{"primal", 3}, Setting{"dual", 2},
                                           Setting{"dual", 3}),
                         [](const testing::TestParamInfo<Setting> &i) {
                           return std::string(i.param.method) + std::to_string(i.param.pricing);
                         });

}  // namespace
