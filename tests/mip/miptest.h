// Fixture of the mixed-integer data tests: an open environment with its
// error and warning text collected, and a small problem built through the
// callable interface.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/message.h"

// The problem branch and cut ran on: the presolved problem when lp holds a
// presolve state (presolve off builds one for a problem with integer
// columns, without reductions), else lp itself.
inline ZLVLP *searched_problem(ZLVLP *lp) {
  return lp->presolve != nullptr && lp->presolve->presolved != nullptr ? lp->presolve->presolved : lp;
}

// max 10 x1 + 13 x2 + 7 x3 + 8 x4 over 4 x1 + 6 x2 + 3 x3 + 5 x4 <= 10,
// binaries: the root LP takes half of x2 (23.5); the optimum is 23.
inline void four_binary_knapsack(ZLVENVptr env, ZLVLPptr lp) {
  const std::vector<double> obj = {10, 13, 7, 8}, lb(4, 0.0), ub(4, 1.0), val = {4, 6, 3, 5};
  const std::vector<int> beg = {0, 1, 2, 3}, cnt = {1, 1, 1, 1}, ind = {0, 0, 0, 0};
  double rhs = 10;
  char sense = 'L';
  ASSERT_EQ(ZLVcopylp(env, lp, 4, 1, -1, obj.data(), &rhs, &sense, beg.data(), cnt.data(), ind.data(), val.data(),
                      lb.data(), ub.data(), nullptr),
            0);
  ASSERT_EQ(ZLVcopyctype(env, lp, "BBBB"), 0);
}

class MipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    ASSERT_NE(env, nullptr);
    message_addfuncdest(env, env_error_channel(env), &errors, capture);
    message_addfuncdest(env, env_warning_channel(env), &warnings, capture);
    message_addfuncdest(env, env_results_channel(env), &results, capture);
    lp = ZLVcreateprob(handle, &status, "mip");
    ASSERT_EQ(status, 0);
    // Fixtures that look into the search records of the problem itself
    // keep the search there: with presolve it runs on the presolved
    // problem, whose records those are.
    if (search_on_problem) {
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
    }
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    message_delfuncdest(env, env_error_channel(env), &errors, capture);
    message_delfuncdest(env, env_warning_channel(env), &warnings, capture);
    message_delfuncdest(env, env_results_channel(env), &results, capture);
    ZLVcloseZELVO(&handle);
  }
  static void capture(void *h, const char *text) { *static_cast<std::string *>(h) += text; }

  // Loads n columns x1..xn (costs, bounds given or 1 and [0, 10]) and one
  // row holding all of them, then the column types when given.
  void load(int n, const std::string &ctype = "", std::vector<double> lb = {},
            std::vector<double> ub = {}, std::vector<double> obj = {}) {
    if (lb.empty()) lb.assign(size_t(n), 0.0);
    if (ub.empty()) ub.assign(size_t(n), 10.0);
    if (obj.empty()) obj.assign(size_t(n), 1.0);
    std::vector<int> beg, cnt, ind;
    std::vector<double> val;
    std::vector<std::string> names;
    std::vector<char *> np;
    for (int j = 0; j < n; ++j) {
      beg.push_back(j);
      cnt.push_back(1);
      ind.push_back(0);
      val.push_back(1.0);
      names.push_back("x" + std::to_string(j + 1));
    }
    for (auto &s : names) np.push_back(s.data());
    double rhs = 100;
    char sense = 'L';
    char rowname[] = "r";
    char *rn = rowname;
    ASSERT_EQ(ZLVcopylpwnames(handle, lp, n, 1, 1, obj.data(), &rhs, &sense, beg.data(),
                              cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), nullptr,
                              np.data(), &rn),
              0)
        << errors;
    if (!ctype.empty()) {
      ASSERT_EQ(ZLVcopyctype(handle, lp, ctype.c_str()), 0) << errors;
    }
  }

  std::string ctypes() {
    const int n = ZLVgetnumcols(handle, lp);
    std::string t(size_t(n), '?');
    EXPECT_EQ(ZLVgetctype(handle, lp, t.data(), 0, n - 1), 0) << errors;
    return t;
  }

  int intparam(int id, int v) { return ZLVsetintparam(handle, id, v); }

  bool search_on_problem = false;
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLPptr lp = nullptr;
  std::string errors, warnings, results;
};
