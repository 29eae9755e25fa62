// Whole-process runs of ZLVmipopt on the MIPLIB 3 models.
//
// Usage: bench_mip_runner [--dir D] [--tilim S] [--dettilim T] [--threads [--opportunistic]] [model ...]
//
// Every model of the directory (default: the shared miplib3 data), or the
// models named, is read and solved in a fresh process of this program with
// default parameters and a time limit (--tilim, seconds, default 60; or
// --dettilim, ticks, which replaces it). One row per model: status, objective,
// best bound, nodes, ticks, seconds of the solve call, nodes per second and
// whether the outcome agrees with the optimum of optimal.tsv ("ok", "limit",
// "WRONG" for a wrong objective or a bound past the optimum). The summary
// gives the count solved correctly, the shifted geometric mean of the solve
// times (shift 1 s, a model not solved counted at the limit) and the mean
// nodes per second.
//
// --threads runs every model at 1, 2 and 4 threads in deterministic parallel
// mode, twice each, and reports per thread count whether nodes, ticks and
// objective repeat, and the speed-up of 2 and 4 threads over 1 (ratio of
// the shifted geometric means of the solve times). Runs stopped by a wall
// clock limit need not repeat; use --dettilim for a repeatable limit.
// --opportunistic runs the thread counts in opportunistic parallel mode
// instead: the runs need not repeat, but each must reach the optimum.
//
// Parameters of the runs come from the environment's override string, for
// example QELT_ZELVO_PARAMETER_STRING="ZLVPARAM_Preprocessing_Presolve 0".
// With ZELVO_BENCH_ROOTGAP set, each row also gives the root gap closed,
// (root bound - LP bound) / (optimum - LP bound), from two more solves of
// copies: the LP relaxation and a run stopped after the root.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "process_runner.h"
#include "zelvo.h"

namespace {

// Child: one model, one line on stdout:
// rc status objective bestbound nodes ticks seconds objsense
int run_child(const char *path, double tilim, double dettilim, int threads) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  if (env == nullptr) return 2;
  if (dettilim > 0)
    ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, dettilim);
  else
    ZLVsetdblparam(env, ZLV_PARAM_TILIM, tilim);
  // A negative count asks for opportunistic mode.
  if (threads != 0) {
    ZLVsetintparam(env, ZLV_PARAM_THREADS, std::abs(threads));
    ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, threads > 0 ? 1 : -1);
  }
  ZLVLPptr lp = ZLVcreateprob(env, &status, "model");
  int rc = 0;
  if (lp == nullptr || ZLVreadcopyprob(env, lp, path, nullptr) != 0) {
    std::printf("read-failed\n");
    rc = 1;
  } else {
    double tick0 = 0, tick1 = 0;
    ZLVgetdettime(env, &tick0);
    const double t0 = bench::now_seconds();
    const int st = ZLVmipopt(env, lp);
    const double t1 = bench::now_seconds();
    ZLVgetdettime(env, &tick1);
    double obj = std::nan(""), bound = std::nan("");
    if (ZLVgetobjval(env, lp, &obj) != 0) obj = std::nan("");
    if (ZLVgetbestobjval(env, lp, &bound) != 0) bound = std::nan("");
    std::printf("%d %d %.17g %.17g %d %.6f %.6f %d", st, ZLVgetstat(env, lp), obj, bound,
                ZLVgetnodecnt(env, lp), tick1 - tick0, t1 - t0, ZLVgetobjsen(env, lp));
    // With ZELVO_BENCH_ROOTGAP set: the LP bound (the relaxation of a copy)
    // and the root bound (a copy stopped after its root) for the column of
    // the root gap closed.
    if (std::getenv("ZELVO_BENCH_ROOTGAP") != nullptr) {
      double lpb = std::nan(""), rootb = std::nan("");
      ZLVLPptr relax = ZLVcloneprob(env, lp, &status);
      if (relax != nullptr && ZLVchgprobtype(env, relax, 0) == 0 && ZLVlpopt(env, relax) == 0 &&
          ZLVgetobjval(env, relax, &lpb) != 0)
        lpb = std::nan("");
      if (relax != nullptr) ZLVfreeprob(env, &relax);
      ZLVLPptr root = ZLVcloneprob(env, lp, &status);
      ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 0);
      if (root != nullptr && ZLVmipopt(env, root) == 0 && ZLVgetbestobjval(env, root, &rootb) != 0)
        rootb = std::nan("");
      if (root != nullptr) ZLVfreeprob(env, &root);
      std::printf(" %.17g %.17g", lpb, rootb);
    }
    std::printf("\n");
  }
  if (lp != nullptr) ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return rc;
}

struct Result {
  bool ok = false;  // the process ran and printed a result
  int rc = -1, stat = 0, nodes = 0, sense = 1;
  double obj = NAN, bound = NAN, ticks = 0, seconds = 0;
  double lp_bound = NAN, root_bound = NAN;  // with ZELVO_BENCH_ROOTGAP
  std::string raw;
};

Result spawn(const std::string &self, const std::string &model, const std::vector<std::string> &limit,
             int threads) {
  Result r;
  const bench::Run run = bench::spawn(self, {model, limit[0], limit[1], std::to_string(threads)});
  r.raw = run.line;
  // Fields parsed with strtod: the objective of a run without an incumbent is "nan".
  std::istringstream in(r.raw);
  std::vector<double> f;
  std::string word;
  while (in >> word) {
    char *end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0') break;
    f.push_back(v);
  }
  if (f.size() == 10) {
    r.lp_bound = f[8];
    r.root_bound = f[9];
  }
  if (f.size() == 8 || f.size() == 10) {
    r.rc = int(f[0]);
    r.stat = int(f[1]);
    r.obj = f[2];
    r.bound = f[3];
    r.nodes = int(f[4]);
    r.ticks = f[5];
    r.seconds = f[6];
    r.sense = int(f[7]);
  }
  r.ok = run.ok && (f.size() == 8 || f.size() == 10);
  return r;
}

std::map<std::string, double> read_optima(const std::string &dir) {
  std::map<std::string, double> m;
  std::ifstream f(dir + "/optimal.tsv");
  std::string name, value;
  while (f >> name >> value) {
    char *end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (end != value.c_str()) m[name] = v;
  }
  return m;
}

// "ok": optimal within the default gap tolerances; "limit": stopped with a
// bound and incumbent on the right sides of the optimum; "WRONG" otherwise
// for an outcome the optimum contradicts; "other" for any other status.
const char *verdict(const Result &r, double opt) {
  if (!r.ok) return "FAILED";
  if (std::isnan(opt)) return "?";
  const double s = r.sense;
  const double slack = 1e-5 * std::max(1.0, std::fabs(opt));  // digits of optimal.tsv
  const bool bound_ok = std::isnan(r.bound) || s * r.bound <= s * opt + slack;
  if (r.stat == 101 || r.stat == 102) {
    const double tol = std::max(1e-6, 1e-4 * std::fabs(r.obj)) + slack;
    return std::fabs(r.obj - opt) <= tol && bound_ok ? "ok" : "WRONG";
  }
  const bool inc_ok = std::isnan(r.obj) || s * r.obj >= s * opt - slack;
  if (r.stat == 103 || !bound_ok || !inc_ok) return "WRONG";
  return r.stat == 107 || r.stat == 108 || r.stat == 131 || r.stat == 132 ? "limit" : "other";
}

struct Summary {
  int solved = 0, counted = 0;
  double log_sum = 0, nps_sum = 0;
  int nps_count = 0;
  void add(const Result &r, const char *v, double limit_seconds) {
    const bool solved_ok = std::strcmp(v, "ok") == 0;
    solved += solved_ok;
    const double t = solved_ok ? r.seconds : std::max(r.seconds, limit_seconds);
    log_sum += std::log(t + 1.0);
    ++counted;
    if (r.ok && r.seconds > 0) {
      nps_sum += r.nodes / r.seconds;
      ++nps_count;
    }
  }
  double sgm() const { return counted ? std::exp(log_sum / counted) - 1.0 : 0.0; }
  double nps() const { return nps_count ? nps_sum / nps_count : 0.0; }
};

void print_row(const std::string &label, const Result &r, const char *v, double opt = NAN) {
  if (!r.ok) {
    std::printf("%-16s process failed: %s\n", label.c_str(), r.raw.c_str());
    return;
  }
  std::printf("%-16s %4d %4d %18.10g %18.10g %9d %12.1f %9.3f %10.1f  %s", label.c_str(), r.rc,
              r.stat, r.obj, r.bound, r.nodes, r.ticks, r.seconds,
              r.seconds > 0 ? r.nodes / r.seconds : 0.0, v);
  // Root gap closed: (root bound - LP bound) / (optimum - LP bound).
  if (!std::isnan(r.lp_bound) && !std::isnan(r.root_bound) && !std::isnan(opt) &&
      std::fabs(opt - r.lp_bound) > 1e-9 * std::max(1.0, std::fabs(opt)))
    std::printf("  root gap closed %.4f", (r.root_bound - r.lp_bound) / (opt - r.lp_bound));
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 6 && std::strcmp(argv[1], "--child") == 0)
    return run_child(argv[2], std::atof(argv[3]), std::atof(argv[4]), std::atoi(argv[5]));

  std::string dir = std::string(ZELVO_SHARED_DATA) + "/miplib3";
  double tilim = 60.0, dettilim = 0.0;
  bool threads_mode = false, opportunistic = false;
  std::vector<std::string> named;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dir" && i + 1 < argc) dir = argv[++i];
    else if (a == "--tilim" && i + 1 < argc) tilim = std::atof(argv[++i]);
    else if (a == "--dettilim" && i + 1 < argc) dettilim = std::atof(argv[++i]);
    else if (a == "--threads") threads_mode = true;
    else if (a == "--opportunistic") opportunistic = true;
    else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr,
                   "usage: %s [--dir D] [--tilim S] [--dettilim T] [--threads [--opportunistic]] [model ...]\n",
                   argv[0]);
      return 2;
    } else named.push_back(a);
  }
  std::vector<std::string> models = named;
  if (models.empty()) {
    for (const std::string &name : bench::list_models(dir)) models.push_back(name.substr(0, name.find(".mps")));
  }
  const std::map<std::string, double> optima = read_optima(dir);
  const std::string self = bench::self_path();
  if (self.empty()) return 1;
  const std::vector<std::string> limit = {std::to_string(tilim), std::to_string(dettilim)};
  // Seconds a model not solved is counted at: the wall limit, or with a
  // deterministic limit the time the run actually took.
  const double limit_seconds = dettilim > 0 ? 0.0 : tilim;
  auto path_of = [&](const std::string &m) {
    const std::string gz = dir + "/" + m + ".mps.gz";
    return access(gz.c_str(), R_OK) == 0 ? gz : dir + "/" + m + ".mps";
  };
  auto optimum = [&](const std::string &m) {
    const auto it = optima.find(m);
    return it == optima.end() ? std::nan("") : it->second;
  };

  std::printf("%-16s %4s %4s %18s %18s %9s %12s %9s %10s  %s\n", "model", "rc", "stat", "objective",
              "best bound", "nodes", "ticks", "seconds", "nodes/s", "verdict");
  if (!threads_mode) {
    Summary sum;
    for (const std::string &m : models) {
      const Result r = spawn(self, path_of(m), limit, 0);
      const char *v = verdict(r, optimum(m));
      print_row(m, r, v, optimum(m));
      sum.add(r, v, limit_seconds);
    }
    std::printf("solved correctly: %d of %d\n", sum.solved, sum.counted);
    std::printf("shifted geometric mean of solve times (shift 1 s): %.4f s\n", sum.sgm());
    std::printf("mean nodes per second: %.1f\n", sum.nps());
    return 0;
  }

  const int counts[3] = {1, 2, 4};
  Summary sums[3];
  int repeats[3] = {0, 0, 0}, same_opt = 0;
  for (const std::string &m : models) {
    double objs[3];
    for (int k = 0; k < 3; ++k) {
      const int t = opportunistic && counts[k] > 1 ? -counts[k] : counts[k];
      const Result a = spawn(self, path_of(m), limit, t);
      const Result b = spawn(self, path_of(m), limit, t);
      const std::string label = m + "/" + std::to_string(counts[k]);
      const char *va = verdict(a, optimum(m));
      print_row(label + "a", a, va);
      print_row(label + "b", b, verdict(b, optimum(m)));
      const bool same = a.ok && b.ok && a.stat == b.stat && a.nodes == b.nodes && a.ticks == b.ticks &&
                        std::memcmp(&a.obj, &b.obj, sizeof a.obj) == 0;
      std::printf("%-16s repeats: %s\n", label.c_str(), same ? "yes" : "NO");
      repeats[k] += same;
      sums[k].add(a, va, limit_seconds);
      objs[k] = a.obj;
    }
    // Runs without an incumbent (objective NaN) agree with each other.
    const double tol = std::max(1e-6, 1e-4 * std::fabs(objs[0]));
    auto agree = [&](double a, double b) {
      return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) <= tol;
    };
    same_opt += agree(objs[1], objs[0]) && agree(objs[2], objs[0]);
  }
  for (int k = 0; k < 3; ++k)
    std::printf("%d thread(s): solved correctly %d of %zu, repeated %d of %zu, shifted geometric mean "
                "%.4f s, mean nodes per second %.1f\n",
                counts[k], sums[k].solved, models.size(), repeats[k], models.size(), sums[k].sgm(),
                sums[k].nps());
  std::printf("same objective at every thread count: %d of %zu\n", same_opt, models.size());
  for (int k = 1; k < 3; ++k)
    std::printf("speed-up of %d threads over 1: %.3f\n", counts[k],
                sums[k].sgm() > 0 ? sums[0].sgm() / sums[k].sgm() : 0.0);
  return 0;
}
