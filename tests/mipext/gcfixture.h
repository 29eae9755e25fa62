// Fixture of the general-constraint tests: an open environment with its
// error channel collected and a problem of ten columns x0..x9 in [0, 10].
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"

// Opens an environment and a problem for each test and closes both afterwards, problem first. The
// public calls take handle and the internal ones env, two views of the same environment. Text sent
// to the error channel gathers in errors, which tests search or print when a check fails.
class GcTest : public ::testing::Test {
 protected:
  static void collect(void *h, const char *text) { static_cast<std::string *>(h)->append(text); }
  void SetUp() override {
    int status = -1;
    handle = ZLVopenZELVO(&status);
    ASSERT_NE(handle, nullptr);
    env = api_inner_env(handle);
    ZLVCHANNELptr res, warn, err, log;
    ASSERT_EQ(ZLVgetchannels(handle, &res, &warn, &err, &log), 0);
    ZLVaddfuncdest(handle, err, &errors, collect);
    lp = load_createprob(env, &status, "gc");
    ASSERT_NE(lp, nullptr);
    addcols(10, 0.0, 10.0);
  }
  void TearDown() override {
    // A failed SetUp may leave no problem, hence the test.
    if (lp != nullptr) load_freeprob(env, &lp);
    ZLVcloseZELVO(&handle);
  }
  void addcols(int n, double lb, double ub) {
    std::vector<double> l(size_t(n), lb), u(size_t(n), ub);
    ASSERT_EQ(ZLVnewcols(handle, lp, n, nullptr, l.data(), u.data(), nullptr, nullptr), 0);
    // Added columns stay pending until this call, and tests read the problem's arrays directly.
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
  }
  // Indicator z -> x_col <= 1.
  int add_ind(int z, int col, const char *name = nullptr) {
    const int32_t ind[] = {col};
    const double val[] = {1.0};
    return constraints_add_indicator(env, lp, z, 0, 1, 'L', 1.0, 0.0, ind, val, 1, name);
  }
  GconstrBlock *block() const { return lp->lpdata->gconstr; }
  // The record belongs to the block, so fetch it again after a change.
  const GcIndicatorRecord *ind(int i) {
    void *d = nullptr;
    EXPECT_EQ(mipbblin_gc_getdata(env, lp, GC_KIND_INDICATOR, i, &d), 0);
    return static_cast<const GcIndicatorRecord *>(d);
  }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  std::string errors;
};
