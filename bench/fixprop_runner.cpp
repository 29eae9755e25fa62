// Fix-and-propagate (codes 14 to 17) on the MIPLIB 3 models at node limit
// 0, one thread: each model is solved with the four codes off (their
// table entries removed) and on.
//
// Usage: bench_fixprop_runner [--log] [directory] [model ...]
//
// --log shows the solve logs of both runs.
//
// Per model: the incumbent objective without and with the codes ("-" for
// none), the runs of the codes, those that found a solution, the seconds
// spent inside them, the passes and propagations they made and the
// propagations per second. The summary counts the models with an
// incumbent either way and the models that gained or lost one.
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur8.h"

namespace {

HeurRunFn real[4] = {};
int64_t runs = 0, hits = 0;
double seconds = 0;
bool show_log = false;

template <int K>
int timed(const HeurCall *c, int *found, double *objective) {
  const auto t0 = std::chrono::steady_clock::now();
  const int st = real[K](c, found, objective);
  seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ++runs;
  hits += *found != 0;
  return st;
}
constexpr HeurRunFn kTimed[4] = {timed<0>, timed<1>, timed<2>, timed<3>};

struct Outcome {
  bool incumbent = false;
  double objective = 0;
  int status = 0;
};

Outcome solve(const std::string &path) {
  Outcome o;
  int s = 0;
  ZLVENVptr env = ZLVopenZELVO(&s);
  if (env == nullptr) return o;
  ZLVLPptr lp = ZLVcreateprob(env, &s, "m");
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  if (show_log) ZLVsetintparam(env, ZLV_PARAM_SCRIND, 1);
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 0);
  ZLVsetdblparam(env, ZLV_PARAM_TILIM, 120);
  if (lp != nullptr && ZLVreadcopyprob(env, lp, path.c_str(), nullptr) == 0 && ZLVmipopt(env, lp) == 0) {
    o.status = ZLVgetstat(env, lp);
    o.incumbent = ZLVgetobjval(env, lp, &o.objective) == 0;
  }
  if (lp != nullptr) ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return o;
}

}  // namespace

int main(int argc, char **argv) {
  std::string dir = ZELVO_SHARED_DATA "/miplib3";
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--log") show_log = true;
    else if (a.find('/') != std::string::npos) dir = a;
    else names.push_back(a);
  }
  if (names.empty()) {
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], dir.c_str());
      return 1;
    }
    while (dirent *e = readdir(d)) {
      const std::string f = e->d_name;
      const size_t p = f.find(".mps");
      if (p != std::string::npos) names.push_back(f.substr(0, p));
    }
    closedir(d);
    std::sort(names.begin(), names.end());
  }
  for (int k = 0; k < 4; ++k) real[k] = heurmgr_code_fn(14 + k);
  std::printf("%-10s %14s %14s %5s %5s %8s %7s %10s %12s\n", "model", "off", "on", "runs", "found", "seconds",
              "passes", "props", "props/s");
  int with_off = 0, with_on = 0, gained = 0, lost = 0;
  int64_t all_props = 0;
  double all_seconds = 0;
  for (const std::string &name : names) {
    const std::string path = dir + "/" + name + ".mps.gz";
    for (int k = 0; k < 4; ++k) heurmgr_set_code_fn(14 + k, nullptr);
    const Outcome off = solve(path);
    for (int k = 0; k < 4; ++k) heurmgr_set_code_fn(14 + k, kTimed[k]);
    runs = hits = 0;
    seconds = 0;
    FixPropCounters c0, c1;
    mipheur8_counters(&c0);
    const Outcome on = solve(path);
    mipheur8_counters(&c1);
    const int64_t props = c1.propagations - c0.propagations;
    char a[32], b[32];
    std::snprintf(a, sizeof a, off.incumbent ? "%.6g" : "-", off.objective);
    std::snprintf(b, sizeof b, on.incumbent ? "%.6g" : "-", on.objective);
    std::printf("%-10s %14s %14s %5lld %5lld %8.3f %7lld %10lld %12.0f\n", name.c_str(), a, b, (long long)runs,
                (long long)hits, seconds, (long long)(c1.passes - c0.passes), (long long)props,
                seconds > 0 ? double(props) / seconds : 0.0);
    std::fflush(stdout);
    with_off += off.incumbent;
    with_on += on.incumbent;
    gained += !off.incumbent && on.incumbent;
    lost += off.incumbent && !on.incumbent;
    all_props += props;
    all_seconds += seconds;
  }
  std::printf("models %zu, incumbent off %d, on %d, gained %d, lost %d, propagations/s overall %.0f\n", names.size(),
              with_off, with_on, gained, lost, all_seconds > 0 ? double(all_props) / all_seconds : 0.0);
  return 0;
}
