// Fixture of the file tests: an open environment, one problem, and the
// text printed on the error and warning channels.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/message.h"

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    ASSERT_NE(env, nullptr);
    message_addfuncdest(env, env_error_channel(env), &errors, capture);
    message_addfuncdest(env, env_warning_channel(env), &warnings, capture);
    lp = ZLVcreateprob(handle, &status, "before");
    ASSERT_EQ(status, 0);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    message_delfuncdest(env, env_error_channel(env), &errors, capture);
    message_delfuncdest(env, env_warning_channel(env), &warnings, capture);
    ZLVcloseZELVO(&handle);
  }
  static void capture(void *h, const char *text) { *static_cast<std::string *>(h) += text; }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLPptr lp = nullptr;
  std::string errors, warnings;
};
