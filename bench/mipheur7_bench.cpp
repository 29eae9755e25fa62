// Sub-MIP heuristics over the MIPLIB 3 models: calls and successes per
// heuristic code, sub-MIP runs, solves and accepted solutions.
//
// Usage: bench_mipheur7_bench [--dir D] [--dettilim T] [--root] [model ...]
//
// Every model of the directory (default: the shared miplib3 data), or the
// models named, is solved once by ZLVmipopt at one thread with a tick limit
// (default 3000; --root: node limit 0). The sub-MIP codes that no schedule
// of the search calls are forced once each at the root, after the first
// root heuristic of the search has run (the codes that start from the
// incumbent once there is one), so that every code is measured. One row
// per model: status, objective, agreement with optimal.tsv, seconds, the
// counts of the run; then calls/successes per code over all models.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"

namespace {

const int kCodes[] = {23, 24, 27, 32, 19, 20, 21, 22, 30, 31, 35, 37};

struct Force {
  std::set<int> done;
  bool inside = false;
};

void after_run(void *h, const HeurCall *c, int) {
  auto *f = static_cast<Force *>(h);
  if (f->inside || c->env->submip_depth > 0 || (c->node != nullptr && c->node->depth != 0)) return;
  f->inside = true;
  for (int code : kCodes) {
    if (f->done.count(code) != 0) continue;
    if (code >= 19 && code <= 22 && !mipincum_has_solution(c->state->incumbent)) continue;
    f->done.insert(code);
    int found = 0;
    double value = 1e75;
    if (heurmgr_dispatch(c->env, c->state->heur, code, c->state, c->mip, c->aux, c->nodelp, c->mipdata, c->run,
                         c->node, c->point, c->slot, c->node_offset, c->iter_offset, &found, &value, nullptr) != 0)
      break;
  }
  f->inside = false;
}

}  // namespace

int main(int argc, char **argv) {
  std::string dir = std::string(ZELVO_SHARED_DATA) + "/miplib3";
  double dettilim = 3000;
  bool root = false;
  std::vector<std::string> names;
  for (int a = 1; a < argc; ++a) {
    if (!std::strcmp(argv[a], "--dir") && a + 1 < argc) dir = argv[++a];
    else if (!std::strcmp(argv[a], "--dettilim") && a + 1 < argc) dettilim = std::atof(argv[++a]);
    else if (!std::strcmp(argv[a], "--root")) root = true;
    else names.push_back(argv[a]);
  }
  std::map<std::string, double> optimum;
  {
    std::ifstream in(dir + "/optimal.tsv");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream ls(line);
      std::string name;
      double v = 0;
      if (ls >> name >> v) optimum[name] = v;
    }
  }
  if (names.empty())
    for (const auto &kv : optimum) names.push_back(kv.first);
  int64_t calls[49] = {}, succ[49] = {};
  std::printf("%-10s %5s %14s %6s %8s %6s %6s %6s\n", "model", "stat", "objective", "check", "seconds", "runs",
              "solves", "taken");
  for (const std::string &name : names) {
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    if (env == nullptr) return 1;
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, dettilim);
    if (root) ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 0);
    ZLVLPptr lp = ZLVcreateprob(env, &st, name.c_str());
    if (ZLVreadcopyprob(env, lp, (dir + "/" + name + ".mps.gz").c_str(), nullptr) != 0) {
      std::printf("%-10s unreadable\n", name.c_str());
      ZLVcloseZELVO(&env);
      continue;
    }
    Force f;
    HeurTestHooks hooks{&f, nullptr, nullptr, after_run};
    heurmgr_set_test_hooks(&hooks);
    mipheur7_reset_counters();
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = ZLVmipopt(env, lp);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    heurmgr_set_test_hooks(nullptr);
    MipSubmipCounters k{};
    mipheur7_counters(&k);
    for (int c = 0; c < 49; ++c) {
      calls[c] += k.calls[c];
      succ[c] += k.successes[c];
    }
    double obj = NAN;
    const int stat = ZLVgetstat(env, lp);
    const bool has = ZLVgetobjval(env, lp, &obj) == 0;
    const char *check = "-";
    if (rc != 0) check = "error";
    else if (optimum.count(name) != 0 && has) {
      const double o = optimum[name];
      const bool optimal = stat == 101 || stat == 102;
      const bool close = std::fabs(obj - o) <= 1e-4 * std::max(1.0, std::fabs(o));
      check = optimal ? (close ? "ok" : "WRONG") : "limit";
    }
    std::printf("%-10s %5d %14.6g %6s %8.2f %6lld %6lld %6lld\n", name.c_str(), stat, has ? obj : NAN, check, secs,
                static_cast<long long>(k.runs), static_cast<long long>(k.solves), static_cast<long long>(k.accepted));
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  std::printf("\n%-6s %8s %10s\n", "code", "calls", "successes");
  for (int c : kCodes) std::printf("%-6d %8lld %10lld\n", c, static_cast<long long>(calls[c]), static_cast<long long>(succ[c]));
  return 0;
}
