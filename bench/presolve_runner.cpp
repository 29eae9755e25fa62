// Cost and effect of the LP presolve on each netlib model.
//
// Usage: bench_presolve_runner [directory] [tracking]
//
// For every *.mps* file of the directory (default: the shared netlib data)
// the runner starts a fresh process of itself that opens an environment,
// reads the model and runs ZLVpresolve for the dual simplex at one thread.
// The parent measures the peak resident memory of the process; the child
// reports the presolve status, its seconds and ticks, the rows, columns and
// nonzeros it removed and the aggregator's substitutions. The last line
// sums the seconds and ticks. tracking 0 runs the passes without change
// tracking (hidden parameter 1104), for comparison.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "process_runner.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"

namespace {

int run_child(const char *path, int tracking) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  if (env == nullptr) return 2;
  ZLVsetintparam(env, ZLVPARAM_Threads, 1);
  ZLVsetintparam(env, 1104, tracking);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "model");
  if (lp == nullptr || ZLVreadcopyprob(env, lp, path, nullptr) != 0) {
    std::printf("read-failed\n");
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    return 1;
  }
  const long long m = ZLVgetnumrows(env, lp), n = ZLVgetnumcols(env, lp), nz = ZLVgetnumnz(env, lp);
  double k0 = 0, k1 = 0;
  ZLVgetdettime(env, &k0);
  const double t0 = bench::now_seconds();
  status = ZLVpresolve(env, lp, 2);
  const double t1 = bench::now_seconds();
  ZLVgetdettime(env, &k1);
  long long rm = m, rn = n, rnz = nz, subs = 0;
  if (status == 0 && lp->presolve != nullptr) {
    subs = lp->presolve->agg_substitutions;
    ZLVCLPptr red = nullptr;
    ZLVgetredlp(env, lp, &red);
    if (red != nullptr) {
      rm = ZLVgetnumrows(env, red);
      rn = ZLVgetnumcols(env, red);
      rnz = ZLVgetnumnz(env, red);
    } else {
      rm = rn = rnz = 0;
    }
  }
  std::printf("%d %.6f %.3f %lld %lld %lld %lld\n", status, t1 - t0, k1 - k0, m - rm, n - rn,
              nz - rnz, subs);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) return run_child(argv[2], std::atoi(argv[3]));
  const std::string dir = argc >= 2 ? argv[1] : std::string(ZELVO_SHARED_DATA) + "/netlib";
  const char *tracking = argc >= 3 ? argv[2] : "1";
  const std::vector<std::string> models = bench::list_models(dir);
  const std::string self = bench::self_path();
  if (self.empty()) return 1;
  std::printf("%-12s %9s  %s\n", "model", "rss_kb",
              "status seconds ticks rows_removed cols_removed nz_removed substitutions");
  double seconds = 0, ticks = 0;
  for (const std::string &m : models) {
    const std::string path = dir + "/" + m;
    const bench::Run r = bench::spawn(self, {path, tracking});
    std::printf("%-12s %9ld  %s%s\n", m.substr(0, m.find('.')).c_str(), r.rss_kb, r.line.c_str(),
                r.ok ? "" : " (process failed)");
    std::fflush(stdout);
    int st = 0;
    double s = 0, t = 0;
    if (std::sscanf(r.line.c_str(), "%d %lf %lf", &st, &s, &t) == 3) {
      seconds += s;
      ticks += t;
    }
  }
  std::printf("total presolve seconds %.4f, ticks %.2f over %zu models\n", seconds, ticks,
              models.size());
  return 0;
}
