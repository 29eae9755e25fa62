// A fixture holding an environment with parameter 1043 at 0 and an empty
// problem under the name the test gives, shared by the QP tests.
#pragma once
#include <gtest/gtest.h>

#include "zelvo.h"

class QpEnvLpTest : public ::testing::Test {
 protected:
  explicit QpEnvLpTest(const char *name) : name_(name) {}
  void SetUp() override {
    int status = -1;
    env = ZLVopenZELVO(&status);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, 1043, 0);
    lp = ZLVcreateprob(env, &status, name_);
    ASSERT_NE(lp, nullptr);
  }
  void TearDown() override {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }

  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;

 private:
  const char *name_;
};
