// An environment opened through the exports for one benchmark, with the
// internal environment behind the handle for calls into the modules; and
// the set-up the separator and presolve benchmarks share: a MIPLIB 3 model
// of the shared data, its LP relaxation's point with the model's types and
// bounds, a separation context over it, and the wall time of one call.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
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

// Sets "ID=VALUE" in the environment (a value with '.', 'e' or 'E' as a
// double); false when it does not parse or the library refuses it.
inline bool set_param(ZLVENVptr env, const char *text) {
  char *end = nullptr;
  const long id = std::strtol(text, &end, 10);
  if (end == text || *end != '=') return false;
  const char *value = end + 1;
  if (std::strpbrk(value, ".eE") != nullptr) return ZLVsetdblparam(env, int(id), std::strtod(value, nullptr)) == 0;
  return ZLVsetintparam(env, int(id), int(std::strtol(value, nullptr, 10))) == 0;
}

// The set-up of a process runner's child (argv[0] the model path or none,
// argv[1] the method, argv[2..] "ID=VALUE" parameters): opens the
// environment and, with a model, sets one thread, the given integer
// defaults and then the parameters, and reads the model. -1 with *env and
// *lp open for the solve; otherwise the child's exit code, with its line
// printed ("empty", "bad-parameter ...", "read-failed") and nothing left
// open.
inline int child_setup(int argc, char **argv, std::initializer_list<std::pair<int, int>> defaults,
                       ZLVENVptr *env, ZLVLPptr *lp) {
  const char *path = argc >= 1 ? argv[0] : nullptr;
  int status = 0;
  *lp = nullptr;
  *env = ZLVopenZELVO(&status);
  if (*env == nullptr) return 2;
  if (path == nullptr) {
    ZLVcloseZELVO(env);
    std::printf("empty\n");
    return 0;
  }
  ZLVsetintparam(*env, ZLVPARAM_Threads, 1);
  for (const auto &d : defaults) ZLVsetintparam(*env, d.first, d.second);
  for (int k = 2; k < argc; ++k)
    if (!set_param(*env, argv[k])) {
      std::printf("bad-parameter %s\n", argv[k]);
      ZLVcloseZELVO(env);
      return 1;
    }
  *lp = ZLVcreateprob(*env, &status, "model");
  if (*lp == nullptr || ZLVreadcopyprob(*env, *lp, path, nullptr) != 0) {
    std::printf("read-failed\n");
    if (*lp != nullptr) ZLVfreeprob(*env, lp);
    ZLVcloseZELVO(env);
    return 1;
  }
  return -1;
}

}  // namespace benchenv
