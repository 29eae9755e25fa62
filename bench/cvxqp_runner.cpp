// The barrier on the cvxqp3 family at its sizes: a QP of n columns and
// m = 3n/4 equality rows of the structure of the shared cvxqp3_s (n = 100),
// built here for any n:
//   minimise  sum_{i=1..n} (i/2) (x_i + x_{(2i-1) mod n + 1} + x_{(3i-1) mod n + 1})^2
//   subject to x_i + 2 x_{(4i-1) mod n + 1} + 3 x_{(5i-1) mod n + 1} = 6, i = 1..m,
//              0.1 <= x <= 10.
// At n = 100 it is the shared model (same Q, A, bounds and optimum).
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
#include <map>
#include <string>
#include <vector>

#include "process_runner.h"
#include "zelvo.h"

namespace {

struct Model {
  int n = 0, m = 0;
  std::vector<double> obj, rhs, lb, ub, val, qval;
  std::vector<char> sense;
  std::vector<ZLVNNZ> beg, qbeg;
  std::vector<int> cnt, ind, qcnt, qind;
};

Model build(int n) {
  Model md;
  md.n = n;
  md.m = 3 * n / 4;
  const int m = md.m;
  md.obj.assign(size_t(n), 0.0);
  md.lb.assign(size_t(n), 0.1);
  md.ub.assign(size_t(n), 10.0);
  md.rhs.assign(size_t(m), 6.0);
  md.sense.assign(size_t(m), 'E');
  // A by columns: row i holds columns i, (4i-1) mod n + 1, (5i-1) mod n + 1.
  std::vector<std::map<int, double>> acol(static_cast<size_t>(n));
  for (int i = 1; i <= m; ++i) {
    const long c[3] = {i, (4L * i - 1) % n + 1, (5L * i - 1) % n + 1};
    for (int k = 0; k < 3; ++k) acol[size_t(c[k] - 1)][i - 1] += double(k + 1);
  }
  // Q = sum_i i v_i v_i', v_i the sum of the three unit vectors.
  std::vector<std::map<int, double>> qcol(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    const long v[3] = {i, (2L * i - 1) % n + 1, (3L * i - 1) % n + 1};
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) qcol[size_t(v[a] - 1)][int(v[b] - 1)] += double(i);
  }
  for (int j = 0; j < n; ++j) {
    md.beg.push_back(ZLVNNZ(md.ind.size()));
    md.cnt.push_back(int(acol[size_t(j)].size()));
    for (auto &e : acol[size_t(j)]) {
      md.ind.push_back(e.first);
      md.val.push_back(e.second);
    }
    md.qbeg.push_back(ZLVNNZ(md.qind.size()));
    md.qcnt.push_back(int(qcol[size_t(j)].size()));
    for (auto &e : qcol[size_t(j)]) {
      md.qind.push_back(e.first);
      md.qval.push_back(e.second);
    }
  }
  return md;
}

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
  Model md = build(n);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "cvxqp3");
  if (lp == nullptr ||
      ZLVcopylp(env, lp, md.n, md.m, 1, md.obj.data(), md.rhs.data(), md.sense.data(), md.beg.data(),
                md.cnt.data(), md.ind.data(), md.val.data(), md.lb.data(), md.ub.data(), nullptr) != 0 ||
      ZLVcopyquad(env, lp, md.qbeg.data(), md.qcnt.data(), md.qind.data(), md.qval.data()) != 0)
    return 3;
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
