// An environment opened through the exports for one benchmark, with the
// internal environment behind the handle for calls into the modules.
#pragma once

#include "zelvo.h"
#include "zelvo/api/apiframe.h"

struct Env {
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  Env() {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    env = api_inner_env(handle);
  }
  ~Env() { ZLVcloseZELVO(&handle); }
};
