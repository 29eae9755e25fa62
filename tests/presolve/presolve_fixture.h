// Small models for the presolve tests, written row by row.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"

namespace presolve_test {

constexpr double INF = 1e20;

struct Model {
  std::vector<double> lb, ub, obj;
  std::vector<std::vector<double>> rows;  // dense coefficients per row
  std::string sense;
  std::vector<double> rhs, rng;           // rng empty: no ranges
  std::string ctype;                      // empty: continuous
};

// Loads m into lp through the public interface; 0 or the failing status.
inline int load(ZLVENV *env, ZLVLP *lp, const Model &m) {
  const int n = int(m.lb.size()), r = int(m.rows.size());
  std::vector<ZLVNNZ> beg(n > 0 ? n : 1);
  std::vector<int> cnt(n > 0 ? n : 1), ind;
  std::vector<double> val;
  for (int j = 0; j < n; ++j) {
    beg[j] = ZLVNNZ(ind.size());
    for (int i = 0; i < r; ++i)
      if (m.rows[i][j] != 0) {
        ind.push_back(i);
        val.push_back(m.rows[i][j]);
      }
    cnt[j] = int(ind.size() - beg[j]);
  }
  std::vector<double> obj = m.obj;
  obj.resize(n);
  ind.push_back(0);
  val.push_back(0);
  int s = ZLVcopylp(env, lp, n, r, 1, obj.data(), m.rhs.data(), m.sense.c_str(), beg.data(),
                    cnt.data(), ind.data(), val.data(), m.lb.data(), m.ub.data(),
                    m.rng.empty() ? nullptr : m.rng.data());
  if (s == 0 && !m.ctype.empty()) s = ZLVcopyctype(env, lp, m.ctype.c_str());
  return s;
}

// An environment with one problem, closed at the end.
class EnvFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    env = env_openzelvo(&s);
    ASSERT_NE(env, nullptr);
    lp = ZLVcreateprob(env, &s, "p");
    ASSERT_NE(lp, nullptr);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  ZLVENV *inner() { return env->inner != nullptr ? env->inner : env; }
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
};

// The text written to a channel, collected.
struct Log {
  std::string text;
  static void take(void *handle, const char *msg) { static_cast<Log *>(handle)->text += msg; }
};

// EnvFixture whose results channel is collected in log.
class LoggedFixture : public EnvFixture {
 protected:
  void SetUp() override {
    EnvFixture::SetUp();
    ZLVCHANNELptr w = nullptr, e = nullptr, l = nullptr;
    ASSERT_EQ(ZLVgetchannels(env, &results, &w, &e, &l), 0);
    ASSERT_EQ(ZLVaddfuncdest(env, results, &log, Log::take), 0);
  }
  void TearDown() override {
    ZLVdelfuncdest(env, results, &log, Log::take);
    EnvFixture::TearDown();
  }
  ZLVCHANNELptr results = nullptr;
  Log log;
};

}  // namespace presolve_test
