// Component solves over the MIPLIB 3 models: how many root set-ups
// partitioned their problem, how many components (in partitions of two or
// more) and sub-MIPs there were, how many components dual fixing settled
// alone, and the share of the work budgets the component solves used.
//
// Usage: bench_mipcomp_bench [--dir D] [--dettilim T] [--level L] [--preind P] [model ...]
//
// Every model of the directory (default: the shared miplib3 data), or the
// models named, is solved once by ZLVmipopt at one thread with a tick limit
// (default 3000), internal parameter 2092 at L (default: its default) and
// ZLV_PARAM_PREIND at P (default: its default). One row per model: status,
// objective, whether it agrees with optimal.tsv ("ok", "limit", "WRONG"),
// seconds, and the component counters of the run; then their totals.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/mipstruct/mipcomp_solve.h"

int main(int argc, char **argv) {
  std::string dir = std::string(ZELVO_SHARED_DATA) + "/miplib3";
  double dettilim = 3000;
  int level = -99, preind = -99;
  std::vector<std::string> names;
  for (int a = 1; a < argc; ++a) {
    if (!std::strcmp(argv[a], "--dir") && a + 1 < argc) dir = argv[++a];
    else if (!std::strcmp(argv[a], "--dettilim") && a + 1 < argc) dettilim = std::atof(argv[++a]);
    else if (!std::strcmp(argv[a], "--level") && a + 1 < argc) level = std::atoi(argv[++a]);
    else if (!std::strcmp(argv[a], "--preind") && a + 1 < argc) preind = std::atoi(argv[++a]);
    else names.push_back(argv[a]);
  }
  std::map<std::string, double> optimum;
  std::ifstream tsv(dir + "/optimal.tsv");
  for (std::string line; std::getline(tsv, line);) {
    std::istringstream in(line);
    std::string name;
    double v = 0;
    if (in >> name >> v) optimum[name] = v;
  }
  if (names.empty())
    for (auto &kv : optimum) names.push_back(kv.first);
  std::printf("%-10s %4s %14s %6s %7s %5s %5s %6s %5s %9s\n", "model", "stat", "objective", "check", "secs",
              "calls", "comps", "submip", "dual", "budget%");
  MipCompStats total{};
  int ok = 0, wrong = 0;
  for (const std::string &name : names) {
    int status = 0;
    ZLVENVptr env = ZLVopenZELVO(&status);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, dettilim);
    if (level != -99) ZLVsetintparam(env, 2092, level);
    if (preind != -99) ZLVsetintparam(env, ZLV_PARAM_PREIND, preind);
    ZLVLPptr lp = ZLVcreateprob(env, &status, name.c_str());
    const std::string file = dir + "/" + name + ".mps.gz";
    if (ZLVreadcopyprob(env, lp, file.c_str(), nullptr) != 0) {
      std::printf("%-10s cannot read %s\n", name.c_str(), file.c_str());
      ZLVfreeprob(env, &lp);
      ZLVcloseZELVO(&env);
      continue;
    }
    MipCompStats before{}, after{};
    mipcomp_stats(&before);
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = ZLVmipopt(env, lp);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    mipcomp_stats(&after);
    const int stat = ZLVgetstat(env, lp);
    double obj = 0;
    const bool has = ZLVgetobjval(env, lp, &obj) == 0;
    const char *check = "limit";
    const auto it = optimum.find(name);
    if (rc == 0 && it != optimum.end() && has) {
      // optimal.tsv rounds its values; 102 stops within the relative gap.
      const bool same = std::fabs(obj - it->second) <= 1e-4 * std::max(1.0, std::fabs(it->second));
      if (stat == 101 || stat == 102) check = same ? "ok" : "WRONG";
    }
    if (rc != 0) check = "error";
    ok += std::strcmp(check, "ok") == 0;
    wrong += std::strcmp(check, "WRONG") == 0;
    MipCompStats d{after.calls - before.calls,           after.components - before.components,
                   after.submips - before.submips,       after.dual_fixed - before.dual_fixed,
                   after.budget - before.budget,         after.used - before.used};
    total.calls += d.calls;
    total.components += d.components;
    total.submips += d.submips;
    total.dual_fixed += d.dual_fixed;
    total.budget += d.budget;
    total.used += d.used;
    std::printf("%-10s %4d %14.6g %6s %7.2f %5lld %5lld %6lld %5lld %8.2f%%\n", name.c_str(), stat, has ? obj : 0.0,
                check, secs, (long long)d.calls, (long long)d.components, (long long)d.submips,
                (long long)d.dual_fixed, d.budget > 0 ? 100.0 * double(d.used) / double(d.budget) : 0.0);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  std::printf("total: %d ok, %d wrong; %lld root set-ups partitioned, %lld components found, %lld sub-MIPs, %lld settled by "
              "dual fixing, %.2f%% of the budgets used\n",
              ok, wrong, (long long)total.calls, (long long)total.components, (long long)total.submips,
              (long long)total.dual_fixed, total.budget > 0 ? 100.0 * double(total.used) / double(total.budget) : 0.0);
  return wrong == 0 ? 0 : 1;
}
