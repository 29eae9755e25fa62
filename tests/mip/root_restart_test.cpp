// Restarts asked for by the root's cut rounds: models whose root fixes a
// quarter of its columns within its first rounds restart the solve from
// there, and end at their known optimum with and without restarts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/message.h"

namespace {

class RootRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    message_addfuncdest(env, env_results_channel(env), &log, capture);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  }
  void TearDown() override {
    message_delfuncdest(env, env_results_channel(env), &log, capture);
    ZLVcloseZELVO(&handle);
  }
  static void capture(void *h, const char *text) { *static_cast<std::string *>(h) += text; }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  std::string log;
};

TEST_F(RootRestart, RestartInTheRootRoundsKeepsTheOptimum) {
  for (const char *name : {"rgn", "mod008"}) {
    const double z = zelvo_test::known_optimum("miplib3", name);
    ASSERT_FALSE(std::isnan(z));
    for (int repeat : {-1, 0}) {
      SCOPED_TRACE(std::string(name) + ", repeated presolve " + std::to_string(repeat));
      log.clear();
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_REPEATPRESOLVE, repeat), 0);
      int st = 0;
      ZLVLPptr lp = ZLVcreateprob(handle, &st, name);
      ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path(std::string("miplib3/") + name + ".mps.gz").c_str(),
                                nullptr),
                0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0);
      const int stat = ZLVgetstat(handle, lp);
      EXPECT_TRUE(stat == 101 || stat == 102) << stat;
      double obj = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
      EXPECT_NEAR(obj, z, 1e-4 * (1 + std::fabs(z)));
      // At defaults both models restart while the root still has rounds
      // to go; without repeated presolve there is no restart.
      EXPECT_EQ(log.find("Repeating presolve.") != std::string::npos, repeat == -1);
      ZLVfreeprob(handle, &lp);
    }
  }
}

}  // namespace
