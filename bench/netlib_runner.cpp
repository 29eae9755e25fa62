// Whole-process cost of reading and solving each netlib model.
//
// Usage: bench_netlib_runner
//            [--method lp|primal|dual|barrier|hybp|hybd|sift|netp|netd|conc]
//            [--presolve 0|1] [--param ID=VALUE]... [directory] [repeats]
//
// For every *.mps* file of the directory (default: the shared netlib data)
// the runner starts a fresh process of itself that opens an environment,
// reads the model, runs ZLVlpopt (or ZLVprimopt, ZLVdualopt, ZLVbaropt,
// ZLVhybbaropt with the primal or the dual crossover, ZLVsiftopt,
// ZLVhybnetopt finishing with the primal or the dual simplex, or ZLVlpopt
// with the concurrent method, with --method) at one thread (--param 1067=T
// for T threads) and closes the environment. Each --param sets an integer
// parameter (a double one when VALUE has a '.' or an exponent) in the
// child before the model is read; --presolve 0 is --param 1030=0.
// The parent measures the wall time of the whole process (fork to exit) and
// its peak resident memory; the child reports the solution status,
// objective, simplex iterations, phase-1 iterations, factorisations, the
// seconds of the solve call, barrier iterations and deterministic ticks. With repeats > 1 the fastest of the runs of a model is
// kept. The first row is an empty process (environment opened and closed),
// the floor every model pays. The last line is the shifted geometric mean
// (shift 0.01 s) of the whole-process times of the models.
//
// Factorisations are counted by wrapping the basis factorisation entry at
// link time (see bench/CMakeLists.txt).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "benchenv.h"
#include "process_runner.h"
#include "zelvo.h"

struct zlvenv;
struct zlvlp;

namespace {
long g_factorisations = 0;
}

#define ZLV_FACTORIZE_SYMBOL "_Z16factor_factorizeP6zlvenvP5zlvlpPdiS3_d"
int real_factorize(zlvenv *, zlvlp *, double *, int32_t, double *, double)
    asm("__real_" ZLV_FACTORIZE_SYMBOL);
int wrap_factorize(zlvenv *, zlvlp *, double *, int32_t, double *, double)
    asm("__wrap_" ZLV_FACTORIZE_SYMBOL);

int wrap_factorize(zlvenv *env, zlvlp *lp, double *markowitz, int32_t repair, double *ratio,
                   double tol) {
  ++g_factorisations;
  return real_factorize(env, lp, markowitz, repair, ratio, tol);
}

namespace {

// Child: one model (or none) with the method and parameters, one line on
// stdout.
int run_child(int argc, char **argv) {
  const std::string method = argc >= 2 ? argv[1] : "lp";
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  const int rc = benchenv::child_setup(argc, argv, {}, &env, &lp);
  if (rc >= 0) return rc;
  int status = 0;
  double ticks0 = 0.0, ticks1 = 0.0;
  ZLVgetdettime(env, &ticks0);
  const double t0 = bench::now_seconds();
  if (method == "primal")
    status = ZLVprimopt(env, lp);
  else if (method == "dual")
    status = ZLVdualopt(env, lp);
  else if (method == "barrier")
    status = ZLVbaropt(env, lp);
  else if (method == "hybp" || method == "hybd")
    status = ZLVhybbaropt(env, lp, method == "hybp" ? 'p' : 'd');
  else if (method == "sift")
    status = ZLVsiftopt(env, lp);
  else if (method == "netp" || method == "netd")
    status = ZLVhybnetopt(env, lp, method == "netp" ? 'p' : 'd');
  else if (method == "conc") {
    status = ZLVsetintparam(env, ZLV_PARAM_LPMETHOD, 6);
    if (status == 0) status = ZLVlpopt(env, lp);
  } else
    status = ZLVlpopt(env, lp);
  const double t1 = bench::now_seconds();
  ZLVgetdettime(env, &ticks1);
  double obj = std::nan("");
  ZLVgetobjval(env, lp, &obj);
  std::printf("%d %d %.12g %d %d %ld %.6f %lld %.1f\n", status, ZLVgetstat(env, lp), obj,
              ZLVgetitcnt(env, lp), ZLVgetphase1cnt(env, lp), g_factorisations, t1 - t0,
              static_cast<long long>(ZLVgetbaritcnt(env, lp)), ticks1 - ticks0);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) return run_child(argc - 2, argv + 2);

  std::string method = "lp";
  std::vector<std::string> params, rest;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--method" && k + 1 < argc) {
      method = argv[++k];
      static const char *const known[] = {"lp",   "primal", "dual", "barrier", "hybp",
                                          "hybd", "sift",   "netp", "netd",    "conc"};
      if (std::none_of(std::begin(known), std::end(known), [&](const char *k) { return method == k; })) {
        std::fprintf(stderr,
                     "unknown method %s (lp, primal, dual, barrier, hybp, hybd, sift, netp, netd or conc)\n",
                     method.c_str());
        return 2;
      }
    } else if (a == "--presolve" && k + 1 < argc) {
      params.push_back(std::string("1030=") + argv[++k]);
    } else if (a == "--param" && k + 1 < argc) {
      params.push_back(argv[++k]);
    } else {
      rest.push_back(a);
    }
  }
  std::string dir = !rest.empty() ? rest[0] : std::string(ZELVO_SHARED_DATA) + "/netlib";
  const int repeats = rest.size() >= 2 ? std::max(1, std::atoi(rest[1].c_str())) : 1;
  const std::vector<std::string> models = bench::list_models(dir);
  const std::string self = bench::self_path();
  if (self.empty()) return 1;

  std::printf("%-12s %9s %9s  %s\n", "model", "wall_s", "rss_kb",
              "status stat objective iterations phase1 factorisations solve_s bar_iterations ticks");
  const bench::Run empty = bench::best_of(self, {}, std::max(repeats, 5));
  std::printf("%-12s %9.4f %9ld  %s\n", "(empty)", empty.wall, empty.rss_kb, empty.line.c_str());
  double log_sum = 0.0;
  int counted = 0;
  for (const std::string &m : models) {
    const std::string path = dir + "/" + m;
    std::vector<std::string> args = {path, method};
    args.insert(args.end(), params.begin(), params.end());
    const bench::Run r = bench::best_of(self, args, repeats);
    std::string stem = m.substr(0, m.find('.'));
    std::printf("%-12s %9.4f %9ld  %s%s\n", stem.c_str(), r.wall, r.rss_kb, r.line.c_str(),
                r.ok ? "" : " (process failed)");
    std::fflush(stdout);
    log_sum += std::log(r.wall + 0.01);
    ++counted;
  }
  if (counted > 0)
    std::printf("shifted geometric mean of %d process times (shift 0.01 s): %.4f s\n", counted,
                std::exp(log_sum / counted) - 0.01);
  return 0;
}
