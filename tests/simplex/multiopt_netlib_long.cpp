// The concurrent optimiser on every netlib model at four threads, with
// every worker presolving its own copy and, under memory emphasis, with
// one presolve by the race and the finishing solve on the model as read:
// the known optimum, and a basis the dual simplex accepts as optimal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/support.h"
#include "zelvo.h"

namespace {

class MultioptNetlibLong : public ::testing::TestWithParam<int> {};

TEST_P(MultioptNetlibLong, EveryModelAtItsKnownOptimum) {
  const int memory = GetParam();
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 4), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MEMORYEMPHASIS, memory), 0);
  const auto all = zelvo_test::known_optima("netlib");
  ASSERT_FALSE(all.empty());
  for (const auto &[name, optimum] : all) {
    SCOPED_TRACE(name);
    ZLVLPptr lp = ZLVcreateprob(env, nullptr, name.c_str());
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + name + ".mps.gz").c_str(),
                              nullptr),
              0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_LPMETHOD, 6), 0);
    EXPECT_EQ(ZLVlpopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    double z = 0;
    EXPECT_EQ(ZLVgetobjval(env, lp, &z), 0);
    std::string why;
    EXPECT_TRUE(zelvo_test::at_known_optimum(env, lp, z, optimum, &why))
        << z << " vs " << optimum << ": " << why;
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_LPMETHOD, 2), 0);
    EXPECT_EQ(ZLVlpopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    ZLVfreeprob(env, &lp);
  }
  ZLVcloseZELVO(&env);
}

INSTANTIATE_TEST_SUITE_P(Emphasis, MultioptNetlibLong, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &i) {
                           return i.param != 0 ? std::string("Memory") : std::string("Default");
                         });

}  // namespace
