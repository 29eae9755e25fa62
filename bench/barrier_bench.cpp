// Barrier optimiser over the netlib models.
//
// Usage: bench_barrier_bench [threads] [directory] [algorithm] [crossover] [scaling runs]
//
// algorithm is ZLVPARAM_Barrier_Algorithm (default 0, automatic); crossover
// is 'n' (none, ZLVbaropt, the default), 'p' or 'd' (ZLVhybbaropt); scaling
// runs 0 skips the thread-count runs on the five largest models.
//
// For every model of optimal.tsv: ZLVbaropt at the given thread count
// (default 1) with its status, barrier iterations, seconds and ticks, and
// the dual simplex (ZLVdualopt, one thread) seconds beside it; then the
// shifted geometric means (shift 0.01 s) of both, and the barrier seconds
// at 1, 2, 4 and 8 threads on the five models with the most nonzeros.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

int g_algorithm = 0;
char g_crossover = 'n';

struct Result {
  int status = -1;
  long long iterations = 0;
  double seconds = 0.0, ticks = 0.0, objective = 0.0;
  long long nonzeros = 0;
};

Result solve(const std::string &path, int threads, bool barrier) {
  Result r;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  if (env == nullptr) return r;
  ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0);
  ZLVsetintparam(env, ZLVPARAM_Simplex_Display, 0);
  ZLVsetintparam(env, ZLVPARAM_Threads, threads);
  if (barrier) ZLVsetintparam(env, ZLVPARAM_Barrier_Algorithm, g_algorithm);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "m");
  if (lp != nullptr && ZLVreadcopyprob(env, lp, path.c_str(), nullptr) == 0) {
    r.nonzeros = ZLVgetnumnz(env, lp);
    double t0 = 0, t1 = 0, d0 = 0, d1 = 0;
    ZLVgettime(env, &t0);
    ZLVgetdettime(env, &d0);
    const int s = !barrier ? ZLVdualopt(env, lp)
                  : g_crossover == 'n' ? ZLVbaropt(env, lp)
                                       : ZLVhybbaropt(env, lp, g_crossover);
    ZLVgettime(env, &t1);
    ZLVgetdettime(env, &d1);
    r.seconds = t1 - t0;
    r.ticks = d1 - d0;
    r.status = s == 0 ? ZLVgetstat(env, lp) : -s;
    r.iterations = barrier ? ZLVgetbaritcnt(env, lp) : ZLVgetitcnt(env, lp);
    ZLVgetobjval(env, lp, &r.objective);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return r;
}

double sgm(const std::vector<double> &v) {
  double s = 0.0;
  for (double t : v) s += std::log(t + 0.01);
  return v.empty() ? 0.0 : std::exp(s / double(v.size())) - 0.01;
}

}  // namespace

int main(int argc, char **argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : 1;
  const std::string dir = argc > 2 ? argv[2] : std::string(ZELVO_SHARED_DATA) + "/netlib";
  if (argc > 3) g_algorithm = std::atoi(argv[3]);
  if (argc > 4) g_crossover = argv[4][0];
  const bool scaling = argc > 5 ? std::atoi(argv[5]) != 0 : true;
  std::ifstream in(dir + "/optimal.tsv");
  std::string line, name;
  double want = 0;
  std::vector<double> bar, dual;
  std::vector<std::pair<long long, std::string>> sizes;
  int solved = 0, total = 0;
  std::printf("%-10s %6s %5s %10s %10s %10s %10s %s\n", "model", "status", "itn", "bar s",
              "bar ticks", "dual s", "rel err", "");
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    if (!(ls >> name >> want)) continue;
    const std::string path = dir + "/" + name + ".mps.gz";
    const Result b = solve(path, threads, true);
    const Result d = solve(path, 1, false);
    const double err = std::fabs(b.objective - want) / std::max(1.0, std::fabs(want));
    const bool ok = b.status == 1 && err <= 1e-6;
    solved += ok;
    ++total;
    std::printf("%-10s %6d %5lld %10.3f %10.1f %10.3f %10.2e %s\n", name.c_str(), b.status,
                b.iterations, b.seconds, b.ticks, d.seconds, err, ok ? "" : "MISSED");
    bar.push_back(b.seconds);
    dual.push_back(d.seconds);
    sizes.emplace_back(b.nonzeros, name);
  }
  std::printf("solved %d / %d; shifted geometric mean: barrier %.4f s, dual simplex %.4f s\n",
              solved, total, sgm(bar), sgm(dual));
  std::sort(sizes.rbegin(), sizes.rend());
  for (size_t k = 0; scaling && k < sizes.size() && k < 5; ++k) {
    const std::string path = dir + "/" + sizes[k].second + ".mps.gz";
    std::printf("%-10s", sizes[k].second.c_str());
    double base = 0.0;
    for (int t : {1, 2, 4, 8}) {
      const Result b = solve(path, t, true);
      if (t == 1) base = b.seconds;
      std::printf("  %d thr %.3f s (x%.2f)", t, b.seconds, b.seconds > 0 ? base / b.seconds : 0.0);
    }
    std::printf("\n");
  }
  return 0;
}
