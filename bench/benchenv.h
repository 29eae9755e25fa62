// An environment opened through the exports for one benchmark, with the
// internal environment behind the handle for calls into the modules; and
// the set-up the separator and presolve benchmarks share: a MIPLIB 3 model
// of the shared data, its LP relaxation's point with the model's types and
// bounds, a separation context over it, and the wall time of one call.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mipstruct/mipcck.h"

struct Env {
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  // quiet: no output on the screen.
  explicit Env(bool quiet = false) {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    env = api_inner_env(handle);
    if (quiet) ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0);
  }
  ~Env() { ZLVcloseZELVO(&handle); }
  Env(const Env &) = delete;
  Env &operator=(const Env &) = delete;
};

namespace benchenv {

inline std::string miplib3_path(const std::string &name) {
  return std::string(ZELVO_SHARED_DATA) + "/miplib3/" + name + ".mps.gz";
}

// The model read into a new problem; null (nothing left) when it cannot be.
inline ZLVLPptr read_miplib3(const Env &e, const std::string &name) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(e.handle, &status, name.c_str());
  if (lp != nullptr && ZLVreadcopyprob(e.handle, lp, miplib3_path(name).c_str(), nullptr) != 0)
    ZLVfreeprob(e.handle, &lp);
  return lp;
}

// A MIP's column types and bounds and the point of its LP relaxation.
struct Relaxation {
  std::vector<char> ctype;
  std::vector<double> lb, ub, x;
};

// Takes the types and bounds of the MIP lp, then solves its relaxation:
// lp is left an LP.
inline Relaxation solve_relaxation(const Env &e, ZLVLPptr lp) {
  Relaxation r;
  const int n = ZLVgetnumcols(e.handle, lp);
  const size_t N = static_cast<size_t>(n);
  r.ctype.resize(N);
  r.lb.resize(N);
  r.ub.resize(N);
  r.x.resize(N);
  ZLVgetctype(e.handle, lp, r.ctype.data(), 0, n - 1);
  ZLVgetlb(e.handle, lp, r.lb.data(), 0, n - 1);
  ZLVgetub(e.handle, lp, r.ub.data(), 0, n - 1);
  ZLVchgprobtype(e.handle, lp, 0);
  ZLVlpopt(e.handle, lp);
  ZLVgetx(e.handle, lp, r.x.data(), 0, n - 1);
  return r;
}

// A separation context over the rows of the LP lp with the relaxation's
// types, bounds and point, as a separator without a search state sees it.
inline SeparationContext *relaxation_context(const Env &e, ZLVLPptr lp, const Relaxation &r) {
  SeparationContext *ctx = nullptr;
  mipcck_context_new(e.env, &ctx, nullptr, lp, nullptr, 1, 1, 1);
  mipcck_load_types(e.env, ctx, lp, r.ctype.data());
  mipcck_load_bounds(e.env, ctx, r.lb.data(), r.ub.data());
  mipcck_load_points(e.env, ctx, nullptr, r.x.data());
  return ctx;
}

// Wall seconds of one call of f, for manually timed iterations.
template <class F>
double seconds_of(F &&f) {
  const auto w0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
}

}  // namespace benchenv
