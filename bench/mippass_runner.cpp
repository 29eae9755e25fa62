// What the clique presolve and the probing pass of MIP presolve add on each
// MIPLIB 3 model.
//
// Usage: bench_mippass_runner [directory]
//
// For every *.mps* file of the directory (default: the shared miplib3
// data) a fresh process of this program runs ZLVpresolve at one thread four
// times, each in a new environment: with both passes off (hidden parameters
// 1072 and 1070 at 0), with the clique presolve only, with probing only and
// with both. Each row gives, per setting, the rows, columns and nonzeros
// presolve removed, the coefficients it modified and the bounds it
// improved, and its seconds and ticks; the differences against the
// setting with both passes off are what the pass removed and cost on top of
// the other reductions. The last lines sum the differences over the models.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "process_runner.h"
#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"

namespace {

struct Figures {
  int status = 0;
  long long rows = 0, cols = 0, nz = 0, coefs = 0, bounds = 0;
  double seconds = 0, ticks = 0;
};

Figures presolve_once(const char *path, int clique, int probing) {
  Figures f;
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  if (env == nullptr) {
    f.status = -1;
    return f;
  }
  ZLVsetintparam(env, ZLVPARAM_Threads, 1);
  ZLVsetintparam(env, 1072, clique);
  ZLVsetintparam(env, 1070, probing);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "model");
  if (lp == nullptr || ZLVreadcopyprob(env, lp, path, nullptr) != 0) {
    f.status = -2;
  } else {
    const long long m = ZLVgetnumrows(env, lp), n = ZLVgetnumcols(env, lp), nz = ZLVgetnumnz(env, lp);
    double k0 = 0, k1 = 0;
    ZLVgetdettime(env, &k0);
    const double t0 = bench::now_seconds();
    f.status = ZLVpresolve(env, lp, 2);
    f.seconds = bench::now_seconds() - t0;
    ZLVgetdettime(env, &k1);
    f.ticks = k1 - k0;
    long long rm = m, rn = n, rnz = nz;
    ZLVCLPptr red = nullptr;
    if (f.status == 0 && ZLVgetredlp(env, lp, &red) == 0) {
      rm = rn = rnz = 0;
      if (red != nullptr) {
        rm = ZLVgetnumrows(env, red);
        rn = ZLVgetnumcols(env, red);
        rnz = ZLVgetnumnz(env, red);
      }
    }
    if (f.status == 0 && lp->presolve != nullptr) {
      f.coefs = lp->presolve->coefs_modified;
      f.bounds = lp->presolve->bounds_tightened;
    }
    f.rows = m - rm;
    f.cols = n - rn;
    f.nz = nz - rnz;
  }
  if (lp != nullptr) ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return f;
}

const int kSettings[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

int run_child(const char *path) {
  for (const auto &s : kSettings) {
    const Figures f = presolve_once(path, s[0], s[1]);
    std::printf("%d %lld %lld %lld %lld %lld %.4f %.2f ", f.status, f.rows, f.cols, f.nz, f.coefs, f.bounds,
                f.seconds, f.ticks);
  }
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return run_child(argv[2]);
  const std::string dir = argc >= 2 ? argv[1] : std::string(ZELVO_SHARED_DATA) + "/miplib3";
  const std::vector<std::string> models = bench::list_models(dir);
  const std::string self = bench::self_path();
  if (self.empty()) return 1;
  std::printf("per setting: status, rows cols nz removed, coefficients modified (k), bounds improved (b), "
              "seconds, ticks\n");
  std::printf("%-10s %-32s | %-32s | %-32s | %s\n", "model", "both off", "clique only", "probing only",
              "both on");
  double sum[3][7] = {};
  for (const std::string &m : models) {
    const bench::Run r = bench::spawn(self, {dir + "/" + m});
    Figures f[4];
    int got = 0;
    const char *p = r.line.c_str();
    for (int s = 0; s < 4; ++s) {
      int used = 0;
      if (std::sscanf(p, "%d %lld %lld %lld %lld %lld %lf %lf %n", &f[s].status, &f[s].rows, &f[s].cols,
                      &f[s].nz, &f[s].coefs, &f[s].bounds, &f[s].seconds, &f[s].ticks, &used) < 8)
        break;
      p += used;
      ++got;
    }
    std::printf("%-10s", m.substr(0, m.find('.')).c_str());
    for (int s = 0; s < got; ++s)
      std::printf(" %s%d %lld %lld %lld %lldk %lldb %.3fs %.1ft", s > 0 ? "| " : "", f[s].status, f[s].rows,
                  f[s].cols, f[s].nz, f[s].coefs, f[s].bounds, f[s].seconds, f[s].ticks);
    std::printf("%s\n", got == 4 && r.ok ? "" : " (process failed)");
    std::fflush(stdout);
    if (got < 4) continue;
    for (int s = 1; s < 4; ++s) {
      sum[s - 1][0] += double(f[s].rows - f[0].rows);
      sum[s - 1][1] += double(f[s].cols - f[0].cols);
      sum[s - 1][2] += double(f[s].nz - f[0].nz);
      sum[s - 1][3] += f[s].seconds - f[0].seconds;
      sum[s - 1][4] += f[s].ticks - f[0].ticks;
      sum[s - 1][5] += double(f[s].coefs - f[0].coefs);
      sum[s - 1][6] += double(f[s].bounds - f[0].bounds);
    }
  }
  const char *names[3] = {"clique presolve", "probing", "both"};
  for (int s = 0; s < 3; ++s)
    std::printf("%-16s adds: rows %.0f, columns %.0f, nonzeros %.0f removed, %.0f coefficients modified, "
                "%.0f bounds improved; %.3f s, %.1f ticks\n",
                names[s], sum[s][0], sum[s][1], sum[s][2], sum[s][5], sum[s][6], sum[s][3], sum[s][4]);
  return 0;
}
