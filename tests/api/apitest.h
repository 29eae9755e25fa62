// Fixture of the interface tests: an open environment whose error channel
// is collected line by line.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo.h"

struct Lines {
  std::vector<std::string> lines;
  // Static, so that it fits a plain function pointer; the handle is the address of the Lines
  // object given at registration, cast back here.
  static void collect(void *handle, const char *text) {
    static_cast<Lines *>(handle)->lines.emplace_back(text);
  }
  std::string all() const {
    std::string s;
    for (const auto &l : lines) s += l;
    return s;
  }
};

class ApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    env = ZLVopenZELVO(&status);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
    ASSERT_EQ(ZLVaddfuncdest(env, error, &errors, Lines::collect), 0);
  }
  // GoogleTest runs this even after a fatal failure in SetUp, hence the null test. The collector
  // is removed before the environment closes, with the same channel, handle and function that
  // registered it.
  void TearDown() override {
    if (env != nullptr) {
      ZLVdelfuncdest(env, error, &errors, Lines::collect);
      EXPECT_EQ(ZLVcloseZELVO(&env), 0);
    }
  }
  ZLVENVptr env = nullptr;
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  Lines errors;
};
