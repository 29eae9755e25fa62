// Sub-solves of partial MIP starts on the MIPLIB 3 models.
//
// Usage: bench_mipstart_runner [--dir D] [--tilim S] [--start-tilim S] [model ...]
//
// Each model (default: the shared miplib3 set) is first solved with default
// parameters to find an optimal point x (a model that does not reach its
// optimum within the relative gap 1e-4 in --tilim seconds, default 60, is
// left out). Then the model is read afresh and every other integer column
// of x becomes one SubMip start, solved with a solution limit of 1, the
// time limit --start-tilim (default: --tilim; a short one shows whether the
// start's sub-solve keeps it) and hidden parameter 2148 at 0 (so that no
// heuristic runs before it), in four settings: plain; with the model's
// first row repeated as a lazy constraint; with a legacy lazy-constraint
// callback that adds nothing; and with a generic candidate callback that
// rejects nothing. One row per model and setting: status, objective, whether the
// objective is the optimum within that gap ("opt", else "found", "none" or
// "WRONG" for a point better than the optimum), ticks and seconds of the
// solve call. The summary gives per setting the models at their optimum
// and the total seconds and ticks.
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

namespace {

std::map<std::string, double> read_optima(const std::string &dir) {
  std::map<std::string, double> out;
  std::ifstream in(dir + "/optimal.tsv");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string name, value;
    if (!(ls >> name >> value)) continue;
    char *end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (end != value.c_str()) out[name] = v;
  }
  return out;
}

int noop_lazy(ZLVCENVptr, void *, int, void *, int *action) {
  *action = 0;
  return 0;
}

int noop_generic(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *) { return 0; }

// Objectives within the default relative MIP gap of the optimum count as
// optimal.
constexpr double kGap = 1e-4;

struct Total {
  int at_opt = 0, runs = 0;
  double seconds = 0, ticks = 0;
};

}  // namespace

int main(int argc, char **argv) {
  std::string dir = ZELVO_SHARED_DATA "/miplib3";
  double tilim = 60, start_tilim = -1;
  std::vector<std::string> models;
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "--dir") == 0 && a + 1 < argc) dir = argv[++a];
    else if (std::strcmp(argv[a], "--tilim") == 0 && a + 1 < argc) tilim = std::atof(argv[++a]);
    else if (std::strcmp(argv[a], "--start-tilim") == 0 && a + 1 < argc) start_tilim = std::atof(argv[++a]);
    else models.push_back(argv[a]);
  }
  if (start_tilim < 0) start_tilim = tilim;
  const std::map<std::string, double> optima = read_optima(dir);
  if (models.empty())
    for (const auto &kv : optima) models.push_back(kv.first);
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  if (env == nullptr) return 1;
  const char *settings[4] = {"plain", "lazy row", "lazy cb", "generic cb"};
  Total totals[4];
  std::printf("%-10s %-11s %6s %16s %6s %10s %8s\n", "model", "setting", "status", "objective", "result", "ticks",
              "seconds");
  for (const std::string &m : models) {
    const auto opt = optima.find(m);
    if (opt == optima.end()) continue;
    const std::string path = dir + "/" + m + ".mps.gz";
    ZLVsetdefaults(env);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    ZLVsetdblparam(env, ZLV_PARAM_TILIM, tilim);
    ZLVLPptr lp = ZLVcreateprob(env, &status, m.c_str());
    if (lp == nullptr || ZLVreadcopyprob(env, lp, path.c_str(), nullptr) != 0) return 1;
    const int n = ZLVgetnumcols(env, lp);
    std::vector<double> x(size_t(n > 0 ? n : 1));
    std::vector<char> ctype(size_t(n > 0 ? n : 1));
    double z = 0;
    const bool solved = ZLVmipopt(env, lp) == 0 && ZLVgetobjval(env, lp, &z) == 0 &&
                        std::fabs(z - opt->second) <= kGap * (1 + std::fabs(opt->second)) &&
                        ZLVgetx(env, lp, x.data(), 0, n - 1) == 0 &&
                        ZLVgetctype(env, lp, ctype.data(), 0, n - 1) == 0;
    ZLVfreeprob(env, &lp);
    if (!solved) {
      std::printf("%-10s (optimum not reached in %.0f s: left out)\n", m.c_str(), tilim);
      continue;
    }
    std::vector<int> ind;
    std::vector<double> val;
    for (int j = 0, k = 0; j < n; ++j)
      if (ctype[size_t(j)] != 'C' && (k++ % 2) == 0) ind.push_back(j), val.push_back(x[size_t(j)]);
    for (int s = 0; s < 4; ++s) {
      ZLVsetdefaults(env);
      ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
      ZLVsetdblparam(env, ZLV_PARAM_TILIM, start_tilim);
      ZLVsetlongparam(env, ZLV_PARAM_INTSOLLIM, 1);
      // No start-of-solve points of the heuristics: the solve's first
      // solution is the start's.
      ZLVsetintparam(env, 2148, 0);
      lp = ZLVcreateprob(env, &status, m.c_str());
      if (lp == nullptr || ZLVreadcopyprob(env, lp, path.c_str(), nullptr) != 0) return 1;
      if (s == 1) {
        ZLVNNZ nz = 0, beg = 0, surplus = 0;
        std::vector<int> rind(static_cast<size_t>(n));
        std::vector<double> rval(static_cast<size_t>(n));
        double rhs = 0;
        char sense = 'L';
        if (ZLVgetrows(env, lp, &nz, &beg, rind.data(), rval.data(), n, &surplus, 0, 0) != 0 ||
            ZLVgetrhs(env, lp, &rhs, 0, 0) != 0 || ZLVgetsense(env, lp, &sense, 0, 0) != 0)
          return 1;
        if (sense == 'R') sense = 'L';
        if (ZLVaddlazyconstraints(env, lp, 1, nz, &rhs, &sense, &beg, rind.data(), rval.data(), nullptr) != 0)
          return 1;
      }
      if (s == 2) ZLVsetlazyconstraintcallbackfunc(env, noop_lazy, nullptr);
      if (s == 3) ZLVcallbacksetfunc(env, lp, 0x20, noop_generic, nullptr);
      const int submip = 3;
      int sbeg = 0;
      if (ZLVaddmipstarts(env, lp, 1, int(ind.size()), &sbeg, ind.data(), val.data(), &submip, nullptr) != 0)
        return 1;
      double t0 = 0, t1 = 0;
      ZLVgetdettime(env, &t0);
      const auto w0 = std::chrono::steady_clock::now();
      const int r = ZLVmipopt(env, lp);
      const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
      ZLVgetdettime(env, &t1);
      if (s == 2) ZLVsetlazyconstraintcallbackfunc(env, nullptr, nullptr);
      const int stat = ZLVgetstat(env, lp);
      double obj = 0;
      const bool have = r == 0 && ZLVgetobjval(env, lp, &obj) == 0;
      const double tol = kGap * (1 + std::fabs(opt->second));
      const char *result = !have                                 ? "none"
                           : obj < opt->second - tol             ? "WRONG"
                           : std::fabs(obj - opt->second) <= tol ? "opt"
                                                                 : "found";
      std::printf("%-10s %-11s %6d %16.6f %6s %10.1f %8.3f\n", m.c_str(), settings[s], stat, have ? obj : 0.0,
                  result, t1 - t0, secs);
      std::fflush(stdout);
      Total &t = totals[s];
      ++t.runs;
      t.at_opt += std::strcmp(result, "opt") == 0;
      t.seconds += secs;
      t.ticks += t1 - t0;
      ZLVfreeprob(env, &lp);
    }
  }
  for (int s = 0; s < 4; ++s)
    std::printf("summary %-11s: %d of %d at the optimum, %.3f s, %.1f ticks\n", settings[s], totals[s].at_opt,
                totals[s].runs, totals[s].seconds, totals[s].ticks);
  ZLVcloseZELVO(&env);
  return 0;
}
