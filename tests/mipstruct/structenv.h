// An open environment for the tests of the clique, implication, GUB-link
// and knapsack modules, and small helpers for enumerating binary points.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"

class StructEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
  }
  void TearDown() override { ZLVcloseZELVO(&handle); }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
};

// Truth of literal v at a 0/1 point.
inline bool literal_true(int32_t v, const std::vector<double> &x) {
  return v > 0 ? x[size_t(v - 1)] > 0.5 : x[size_t(~v)] < 0.5;
}

// Small deterministic generator.
struct Lcg {
  uint64_t s;
  explicit Lcg(uint64_t seed) : s(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
  uint32_t next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return uint32_t(s >> 33);
  }
  int range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }
};
