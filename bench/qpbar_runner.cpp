// Whole-process cost of reading and solving each QP model of the shared set
// by the barrier.
//
// Usage: bench_qpbar_runner [--method baropt|qpopt|padded] [--param ID=VALUE]...
//                           [directory] [repeats]
//
// For every *.qps* file of the directory (default: the shared qp data) a
// fresh process of the runner opens an environment, reads the model and
// runs ZLVbaropt (or ZLVqpopt with QP method 4) at one thread and default
// settings (the indefinite solver factors the augmented system; --param
// 3033=0 selects the built-in LDL' factorisation). Method padded adds the
// inactive quadratic constraint x0^2 <= 1e8 before ZLVbaropt, so that the
// cone barrier solves the model. The parent measures the wall time of the process and its
// peak resident memory; the child reports the status, the solution status,
// the objective, the barrier iterations, the seconds of the solve call and
// the largest violation of a linear row or a column bound by x.
// A model counts as solved when its solution status is 1 or 24 and the
// objective is within 1e-6 of optimal.tsv (relative; absolute for hs51,
// s268 and tame). The last lines give the solved count and the shifted
// geometric mean (shift 0.01 s) of the process times.

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "benchenv.h"
#include "process_runner.h"
#include "zelvo.h"

namespace {

// Largest violation of the linear rows and the column bounds by the
// solution's x, computed from the model's own data (NaN without x).
double row_violation(ZLVENVptr env, ZLVLPptr lp) {
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  std::vector<double> x(size_t(std::max(n, 1))), lb(x.size()), ub(x.size());
  if (n > 0 && ZLVgetx(env, lp, x.data(), 0, n - 1) != 0) return std::nan("");
  double worst = 0.0;
  if (n > 0 && ZLVgetlb(env, lp, lb.data(), 0, n - 1) == 0 && ZLVgetub(env, lp, ub.data(), 0, n - 1) == 0)
    for (int j = 0; j < n; ++j) worst = std::max({worst, lb[size_t(j)] - x[size_t(j)], x[size_t(j)] - ub[size_t(j)]});
  if (m == 0) return worst;
  std::vector<double> rhs(static_cast<size_t>(m)), rng(static_cast<size_t>(m));
  std::vector<char> sense(static_cast<size_t>(m));
  ZLVNNZ nz = 0, surplus = 0;
  ZLVgetrows(env, lp, &nz, nullptr, nullptr, nullptr, 0, &surplus, 0, m - 1);
  const ZLVNNZ space = -surplus;
  std::vector<ZLVNNZ> beg(static_cast<size_t>(m) + 1);
  std::vector<int> ind(size_t(std::max<ZLVNNZ>(space, 1)));
  std::vector<double> val(ind.size());
  if (ZLVgetrows(env, lp, &nz, beg.data(), ind.data(), val.data(), space, &surplus, 0, m - 1) != 0 ||
      ZLVgetrhs(env, lp, rhs.data(), 0, m - 1) != 0 || ZLVgetsense(env, lp, sense.data(), 0, m - 1) != 0 ||
      ZLVgetrngval(env, lp, rng.data(), 0, m - 1) != 0)
    return std::nan("");
  beg[size_t(m)] = nz;
  for (int i = 0; i < m; ++i) {
    double ax = 0.0;
    for (ZLVNNZ p = beg[size_t(i)]; p < beg[size_t(i) + 1]; ++p) ax += val[size_t(p)] * x[size_t(ind[size_t(p)])];
    const double b = rhs[size_t(i)];
    double v = 0.0;
    switch (sense[size_t(i)]) {
      case 'L': v = ax - b; break;
      case 'G': v = b - ax; break;
      case 'E': v = std::fabs(ax - b); break;
      case 'R': {
        const double lo = std::min(b, b + rng[size_t(i)]), hi = std::max(b, b + rng[size_t(i)]);
        v = std::max(lo - ax, ax - hi);
        break;
      }
      default: break;
    }
    worst = std::max(worst, v);
  }
  return worst;
}

int run_child(int argc, char **argv) {
  const std::string method = argc >= 2 ? argv[1] : "baropt";
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  const int rc = benchenv::child_setup(argc, argv, {{ZLVPARAM_Barrier_Display, 0}}, &env, &lp);
  if (rc >= 0) return rc;
  int status = 0;
  const double t0 = bench::now_seconds();
  if (method == "qpopt") {
    ZLVsetintparam(env, ZLVPARAM_QPMethod, 4);
    status = ZLVqpopt(env, lp);
  } else if (method == "padded") {
    const int q0 = 0;
    const double one = 1.0;
    status = ZLVaddqconstr(env, lp, 0, 1, 1e8, 'L', nullptr, nullptr, &q0, &q0, &one, "pad");
    if (status == 0) status = ZLVbaropt(env, lp);
  } else {
    status = ZLVbaropt(env, lp);
  }
  const double t1 = bench::now_seconds();
  double obj = std::nan("");
  ZLVgetobjval(env, lp, &obj);
  const double viol = row_violation(env, lp);
  std::printf("%d %d %.12g %lld %.6f %.3g\n", status, ZLVgetstat(env, lp), obj,
              static_cast<long long>(ZLVgetbaritcnt(env, lp)), t1 - t0, viol);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return 0;
}

std::map<std::string, double> optima(const std::string &dir) {
  std::map<std::string, double> z;
  std::ifstream in(dir + "/optimal.tsv");
  std::string line, name;
  double v = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    if (ls >> name >> v) z[name] = v;
  }
  return z;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) return run_child(argc - 2, argv + 2);
  std::string method = "baropt";
  std::vector<std::string> params, rest;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--method" && k + 1 < argc) {
      method = argv[++k];
      if (method != "baropt" && method != "qpopt" && method != "padded") {
        std::fprintf(stderr, "unknown method %s (baropt, qpopt or padded)\n", method.c_str());
        return 2;
      }
    } else if (a == "--param" && k + 1 < argc) {
      params.push_back(argv[++k]);
    } else {
      rest.push_back(a);
    }
  }
  const std::string dir = !rest.empty() ? rest[0] : std::string(ZELVO_SHARED_DATA) + "/qp";
  const int repeats = rest.size() >= 2 ? std::max(1, std::atoi(rest[1].c_str())) : 1;
  std::vector<std::string> models;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.find(".qps") != std::string::npos) models.push_back(name);
    }
    closedir(d);
  }
  std::sort(models.begin(), models.end());
  const std::map<std::string, double> z = optima(dir);
  const std::string self = bench::self_path();
  if (self.empty()) return 1;
  std::printf("%-12s %9s %9s  %s\n", "model", "wall_s", "rss_kb", "status stat objective bar_iterations solve_s max_violation");
  const bench::Run empty = bench::best_of(self, {}, std::max(repeats, 5));
  std::printf("%-12s %9.4f %9ld  %s\n", "(empty)", empty.wall, empty.rss_kb, empty.line.c_str());
  double log_sum = 0.0;
  int counted = 0, solved = 0;
  for (const std::string &m : models) {
    std::vector<std::string> args = {dir + "/" + m, method};
    args.insert(args.end(), params.begin(), params.end());
    const bench::Run r = bench::best_of(self, args, repeats);
    const std::string stem = m.substr(0, m.find('.'));
    int status = -1, stat = -1;
    double obj = NAN;
    std::sscanf(r.line.c_str(), "%d %d %lf", &status, &stat, &obj);
    bool ok = false;
    if (auto it = z.find(stem); it != z.end() && (stat == 1 || stat == 24)) {
      const bool near0 = stem == "hs51" || stem == "s268" || stem == "tame";
      const double err = std::fabs(obj - it->second);
      ok = near0 ? err <= 1e-6 : err <= 1e-6 * std::max(1.0, std::fabs(it->second));
    }
    solved += ok ? 1 : 0;
    std::printf("%-12s %9.4f %9ld  %s%s%s\n", stem.c_str(), r.wall, r.rss_kb, r.line.c_str(),
                ok ? "" : " (not solved)", r.ok ? "" : " (process failed)");
    std::fflush(stdout);
    log_sum += std::log(r.wall + 0.01);
    ++counted;
  }
  std::printf("solved %d of %d\n", solved, counted);
  if (counted > 0)
    std::printf("shifted geometric mean of %d process times (shift 0.01 s): %.4f s\n", counted,
                std::exp(log_sum / counted) - 0.01);
  return 0;
}
