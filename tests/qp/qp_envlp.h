// A fixture holding an environment with parameter 1043 at 0 and an empty
// problem under the name the test gives, shared by the QP tests; the
// results channel's text collected on request, and a dense Q copied in.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/model/load.h"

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
    if (results_ != nullptr) ZLVdelfuncdest(env, results_, this, collect);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }

  // From here to the end of the test the results channel's text goes to
  // results_text.
  void collect_results() {
    ZLVCHANNELptr res, warn, err, log;
    ASSERT_EQ(ZLVgetchannels(env, &res, &warn, &err, &log), 0);
    ASSERT_EQ(ZLVaddfuncdest(env, res, this, collect), 0);
    results_ = res;
  }

  // Q (Q[i][j] the entry of row i, column j) as the problem's objective Q.
  void copy_dense_q(const std::vector<std::vector<double>> &Q) {
    ASSERT_EQ(zelvo_test::copy_dense_q(env, lp, Q), 0);
    load_prepare_for_change(env, lp);
  }

  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  std::string results_text;

 private:
  static void collect(void *handle, const char *text) {
    static_cast<QpEnvLpTest *>(handle)->results_text += text;
  }
  const char *name_;
  ZLVCHANNELptr results_ = nullptr;
};
