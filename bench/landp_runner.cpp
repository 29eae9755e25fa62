// Separation time of the lift-and-project and sub-MIP aggregation cover
// separators on each MIPLIB 3 model.
//
// Usage: bench_landp_runner [--tilim S] [--landp V] [--covers V] [model ...]
//
// Each model (default: every model of the shared miplib3 data) is solved in
// a fresh process of this program at one thread with a time limit (default
// 30 s) and the given lift-and-project and cover settings (default 0). Each
// row gives the status, nodes and seconds of the solve, and per separator
// its calls, cuts added, seconds and milliseconds per call (for the sub-MIP
// covers also the auxiliary MIP runs); the last line sums them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "process_runner.h"
#include "zelvo.h"
#include "zelvo/mipstruct/mipcsgcs.h"
#include "zelvo/mipstruct/mipcslandp.h"

namespace {

int run_child(const char *path, double tilim, int landp, int covers) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  if (env == nullptr) return 1;
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetdblparam(env, ZLV_PARAM_TILIM, tilim);
  ZLVsetintparam(env, ZLV_PARAM_LANDPCUTS, landp);
  ZLVsetintparam(env, ZLV_PARAM_COVERS, covers);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "m");
  if (lp == nullptr || ZLVreadcopyprob(env, lp, path, nullptr) != 0) return 1;
  mipcslandp_reset_counters();
  mipcsgcs_reset_counters();
  const double t0 = bench::now_seconds();
  const int rc = ZLVmipopt(env, lp);
  const double secs = bench::now_seconds() - t0;
  LandpCounters l{};
  GcsCounters g{};
  mipcslandp_counters(&l);
  mipcsgcs_counters(&g);
  std::printf("%d %d %d %.3f %lld %lld %.4f %lld %lld %lld %.4f\n", rc, ZLVgetstat(env, lp), ZLVgetnodecnt(env, lp),
              secs, (long long)l.calls, (long long)l.cuts, l.seconds, (long long)g.calls, (long long)g.runs,
              (long long)g.cuts, g.seconds);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 6 && std::strcmp(argv[1], "--child") == 0)
    return run_child(argv[2], std::atof(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  double tilim = 30;
  int landp = 0, covers = 0;
  std::vector<std::string> names;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--tilim") == 0 && k + 1 < argc)
      tilim = std::atof(argv[++k]);
    else if (std::strcmp(argv[k], "--landp") == 0 && k + 1 < argc)
      landp = std::atoi(argv[++k]);
    else if (std::strcmp(argv[k], "--covers") == 0 && k + 1 < argc)
      covers = std::atoi(argv[++k]);
    else
      names.push_back(argv[k]);
  }
  const std::string dir = std::string(ZELVO_SHARED_DATA) + "/miplib3";
  std::vector<std::string> models = bench::list_models(dir);
  if (!names.empty()) {
    models.clear();
    for (const std::string &n : names) models.push_back(n + ".mps.gz");
  }
  const std::string self = bench::self_path();
  if (self.empty()) return 1;
  std::printf("lift-and-project %d, covers %d, %.0f s limit, 1 thread\n", landp, covers, tilim);
  std::printf("%-10s %4s %7s %8s | %6s %5s %8s %8s | %6s %5s %5s %8s %8s\n", "model", "stat", "nodes", "secs", "L&P",
              "cuts", "secs", "ms/call", "subMIP", "runs", "cuts", "secs", "ms/call");
  long long tl[2] = {}, tg[3] = {};
  double tls = 0, tgs = 0;
  for (const std::string &m : models) {
    const bench::Run r =
        bench::spawn(self, {dir + "/" + m, std::to_string(tilim), std::to_string(landp), std::to_string(covers)});
    int rc = 0, stat = 0, nodes = 0;
    double secs = 0, ls = 0, gs = 0;
    long long lc = 0, lk = 0, gc = 0, gr = 0, gk = 0;
    if (std::sscanf(r.line.c_str(), "%d %d %d %lf %lld %lld %lf %lld %lld %lld %lf", &rc, &stat, &nodes, &secs, &lc,
                    &lk, &ls, &gc, &gr, &gk, &gs) < 11) {
      std::printf("%-10s (process failed)\n", m.substr(0, m.find('.')).c_str());
      continue;
    }
    std::printf("%-10s %4d %7d %8.2f | %6lld %5lld %8.3f %8.3f | %6lld %5lld %5lld %8.3f %8.3f\n",
                m.substr(0, m.find('.')).c_str(), stat, nodes, secs, lc, lk, ls,
                lc > 0 ? 1000.0 * ls / double(lc) : 0.0, gc, gr, gk, gs, gc > 0 ? 1000.0 * gs / double(gc) : 0.0);
    std::fflush(stdout);
    tl[0] += lc;
    tl[1] += lk;
    tls += ls;
    tg[0] += gc;
    tg[1] += gr;
    tg[2] += gk;
    tgs += gs;
  }
  std::printf("%-10s %4s %7s %8s | %6lld %5lld %8.3f %8.3f | %6lld %5lld %5lld %8.3f %8.3f\n", "total", "", "", "",
              tl[0], tl[1], tls, tl[0] > 0 ? 1000.0 * tls / double(tl[0]) : 0.0, tg[0], tg[1], tg[2], tgs,
              tg[0] > 0 ? 1000.0 * tgs / double(tg[0]) : 0.0);
  return 0;
}
