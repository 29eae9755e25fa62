// Whole-process cost of reading and solving each netlib model.
//
// Usage: bench_netlib_runner [directory] [repeats]
//
// For every *.mps* file of the directory (default: the shared netlib data)
// the runner starts a fresh process of itself that opens an environment,
// reads the model, runs ZLVlpopt at one thread and closes the environment.
// The parent measures the wall time of the whole process (fork to exit) and
// its peak resident memory; the child reports the solution status,
// objective, iterations, phase-1 iterations, factorisations and the seconds
// of the solve call. With repeats > 1 the fastest of the runs of a model is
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
#include <string>
#include <vector>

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

// Child: one model (or none), one line on stdout.
int run_child(const char *path) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  if (env == nullptr) return 2;
  if (path == nullptr) {
    ZLVcloseZELVO(&env);
    std::printf("empty\n");
    return 0;
  }
  ZLVsetintparam(env, ZLVPARAM_Threads, 1);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "model");
  int rc = 0;
  if (lp == nullptr || ZLVreadcopyprob(env, lp, path, nullptr) != 0) {
    std::printf("read-failed\n");
    rc = 1;
  } else {
    const double t0 = bench::now_seconds();
    status = ZLVlpopt(env, lp);
    const double t1 = bench::now_seconds();
    double obj = std::nan("");
    ZLVgetobjval(env, lp, &obj);
    std::printf("%d %d %.12g %d %d %ld %.6f\n", status, ZLVgetstat(env, lp), obj,
                ZLVgetitcnt(env, lp), ZLVgetphase1cnt(env, lp), g_factorisations, t1 - t0);
  }
  if (lp != nullptr) ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return rc;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) return run_child(argc >= 3 ? argv[2] : nullptr);

  std::string dir = argc >= 2 ? argv[1] : std::string(ZELVO_SHARED_DATA) + "/netlib";
  const int repeats = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 1;
  const std::vector<std::string> models = bench::list_models(dir);
  const std::string self = bench::self_path();
  if (self.empty()) return 1;

  std::printf("%-12s %9s %9s  %s\n", "model", "wall_s", "rss_kb",
              "status stat objective iterations phase1 factorisations solve_s");
  const bench::Run empty = bench::best_of(self, {}, std::max(repeats, 5));
  std::printf("%-12s %9.4f %9ld  %s\n", "(empty)", empty.wall, empty.rss_kb, empty.line.c_str());
  double log_sum = 0.0;
  int counted = 0;
  for (const std::string &m : models) {
    const std::string path = dir + "/" + m;
    const bench::Run r = bench::best_of(self, {path}, repeats);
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
