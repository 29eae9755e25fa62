// An environment with the screen log off and one empty problem, freed in
// order at the end of a test.
#pragma once

#include "zelvo.h"

namespace analysis_test {

struct QuietEnv {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  explicit QuietEnv(const char *name) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    lp = ZLVcreateprob(env, &st, name);
  }
  ~QuietEnv() {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  QuietEnv(const QuietEnv &) = delete;
  QuietEnv &operator=(const QuietEnv &) = delete;
};

}  // namespace analysis_test
