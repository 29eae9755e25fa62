// The barrier on the cvxqp3 family at its sizes (the generator of
// cvxqp_gen.h; at n = 100 the shared cvxqp3_s).
//
// Usage: bench_cvxqp_runner [--method baropt|qpopt1|qpopt2] [--param ID=VALUE]...
//                           [n...]   (default 100 1000 10000)
// Each size runs in a fresh process at one thread; the parent prints the
// wall time and peak resident memory of the process, the child the status,
// the objective, the barrier (or simplex) iterations and the seconds of the
// solve call.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvxqp_gen.h"
#include "process_runner.h"
#include "zelvo.h"

namespace {

int run_child(int argc, char **argv) {
  std::string method = "baropt";
  int n = 100;
  std::vector<std::pair<int, std::string>> params;
  for (int k = 0; k < argc; ++k) {
    if (std::strcmp(argv[k], "--method") == 0 && k + 1 < argc) {
      method = argv[++k];
    } else if (std::strcmp(argv[k], "--param") == 0 && k + 1 < argc) {
      const char *p = argv[++k];
      params.push_back({std::atoi(p), std::strchr(p, '=') ? std::strchr(p, '=') + 1 : "0"});
    } else {
      n = std::atoi(argv[k]);
    }
  }
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  if (env == nullptr) return 2;
  ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0);
  ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  for (auto &p : params) {
    if (p.second.find('.') != std::string::npos || p.second.find('e') != std::string::npos)
      ZLVsetdblparam(env, p.first, std::atof(p.second.c_str()));
    else
      ZLVsetintparam(env, p.first, std::atoi(p.second.c_str()));
  }
  const cvxqp::Model md = cvxqp::build(n);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "cvxqp3");
  if (lp == nullptr || cvxqp::load(env, lp, md) != 0) return 3;
  const double t0 = bench::now_seconds();
  if (method == "baropt") {
    status = ZLVbaropt(env, lp);
  } else {
    ZLVsetintparam(env, ZLVPARAM_QPMethod, method == "qpopt2" ? 2 : 1);
    status = ZLVqpopt(env, lp);
  }
  const double t1 = bench::now_seconds();
  double obj = std::nan("");
  ZLVgetobjval(env, lp, &obj);
  const long long its = method == "baropt" ? ZLVgetbaritcnt(env, lp) : ZLVgetitcnt(env, lp);
  std::printf("%d %d %.10g %lld %.3f\n", status, ZLVgetstat(env, lp), obj, its, t1 - t0);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) return run_child(argc - 2, argv + 2);
  std::vector<std::string> pass, sizes;
  for (int k = 1; k < argc; ++k) {
    if ((std::strcmp(argv[k], "--method") == 0 || std::strcmp(argv[k], "--param") == 0) && k + 1 < argc) {
      pass.push_back(argv[k]);
      pass.push_back(argv[++k]);
    } else {
      sizes.push_back(argv[k]);
    }
  }
  if (sizes.empty()) sizes = {"100", "1000", "10000"};
  const std::string self = bench::self_path();
  std::printf("%7s %6s %7s %16s %6s %9s %9s %9s\n", "n", "status", "solstat", "objective", "iters",
              "solve s", "process s", "peak MB");
  for (const std::string &sz : sizes) {
    std::vector<std::string> args = pass;
    args.push_back(sz);
    const bench::Run r = bench::spawn(self, args);
    int st = -1, stat = -1;
    double obj = 0, secs = 0;
    long long its = 0;
    if (!r.ok || std::sscanf(r.line.c_str(), "%d %d %lf %lld %lf", &st, &stat, &obj, &its, &secs) != 5) {
      std::printf("%7s failed\n", sz.c_str());
      continue;
    }
    std::printf("%7s %6d %7d %16.9g %6lld %9.3f %9.3f %9.1f\n", sz.c_str(), st, stat, obj, its, secs,
                r.wall, double(r.rss_kb) / 1024.0);
    std::fflush(stdout);
  }
  return 0;
}
