// Wide LPs shaped like the data-fitting models of Netlib: few rows (one
// equality, the rest inequalities), many bounded columns each in about half
// of the rows, with coefficients and costs drawn from small sets of values.
// For every column count the LP is solved by the default road (ZLVlpopt),
// by the dual simplex with the sifting hand-off off, and by sifting
// (ZLVsiftopt), each at one thread from a fresh copy.
//
// Usage: bench_wide_lp_runner [rows] [columns ...] [repeats]
//   defaults: 24 rows; 1000 2000 5000 10000 20000 columns; 3 repeats.
//   ZLV_BENCH_METHOD=lp|dual|sift runs that method alone (for profiling).
//
// One line per column count and method: seconds of the solve call (the
// fastest of the repeats), status, objective, simplex iterations and
// sifting iterations; the default road took sifting when its sifting
// iterations are nonzero.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

struct Lp {
  int m = 0, n = 0;
  std::vector<double> obj, rhs, lb, ub;
  std::vector<char> sense;
  std::vector<ZLVNNZ> beg;
  std::vector<int> cnt, ind;
  std::vector<double> val;
};

// A fixed linear congruential generator, so every run builds the same LPs.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed) {}
  uint32_t next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return uint32_t(s >> 33);
  }
  int below(int k) { return int(next() % uint32_t(k)); }
};

// Feasible by construction: the right-hand sides are taken at a point
// inside the bounds, with slack on the inequalities.
Lp make_lp(int m, int n, uint64_t seed) {
  Rng r(seed);
  Lp lp;
  lp.m = m;
  lp.n = n;
  std::vector<double> x0(static_cast<size_t>(n)), act(static_cast<size_t>(m), 0.0);
  for (int j = 0; j < n; ++j) {
    x0[size_t(j)] = double(r.below(1000)) / 1000.0;
    lp.obj.push_back(double(r.below(400) - 50));
    lp.lb.push_back(0.0);
    lp.ub.push_back(1.0);
    lp.beg.push_back(ZLVNNZ(lp.ind.size()));
    int c = 0;
    for (int i = 0; i < m; ++i) {
      if (i > 0 && r.below(2) != 0) continue;
      const double a = i == 0 ? 1.0 : double(r.below(300) - 150) / (r.below(4) == 0 ? 10.0 : 1.0);
      if (a == 0.0) continue;
      lp.ind.push_back(i);
      lp.val.push_back(a);
      act[size_t(i)] += a * x0[size_t(j)];
      ++c;
    }
    lp.cnt.push_back(c);
  }
  for (int i = 0; i < m; ++i) {
    const char s = i == 0 ? 'E' : (i % 2 != 0 ? 'G' : 'L');
    lp.sense.push_back(s);
    const double slack = double(r.below(100));
    lp.rhs.push_back(s == 'E' ? act[size_t(i)] : s == 'G' ? act[size_t(i)] - slack : act[size_t(i)] + slack);
  }
  return lp;
}

struct Result {
  double seconds = 1e300;
  int status = 0, stat = 0;
  double obj = 0.0;
  long long its = 0, sift = 0;
};

Result solve(const Lp &d, const std::string &method) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  Result res;
  if (env == nullptr) {
    res.status = status;
    return res;
  }
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  // ZLV_BENCH_LOG set: the library's log on the screen.
  if (std::getenv("ZLV_BENCH_LOG") != nullptr) ZLVsetintparam(env, ZLV_PARAM_SCRIND, 1);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "wide");
  res.status = ZLVcopylp(env, lp, d.n, d.m, 1, d.obj.data(), d.rhs.data(), d.sense.data(), d.beg.data(),
                         d.cnt.data(), d.ind.data(), d.val.data(), d.lb.data(), d.ub.data(), nullptr);
  if (res.status == 0) {
    if (method == "dual") ZLVsetintparam(env, ZLV_PARAM_SIFTSIM, 0);
    const auto t0 = std::chrono::steady_clock::now();
    res.status = method == "dual" ? ZLVdualopt(env, lp) : method == "sift" ? ZLVsiftopt(env, lp) : ZLVlpopt(env, lp);
    res.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    res.stat = ZLVgetstat(env, lp);
    ZLVgetobjval(env, lp, &res.obj);
    res.its = ZLVgetitcnt(env, lp);
    res.sift = ZLVgetsiftitcnt(env, lp);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return res;
}

}  // namespace

int main(int argc, char **argv) {
  int m = 24, repeats = 3;
  std::vector<int> cols;
  for (int k = 1; k < argc; ++k) {
    const int v = std::atoi(argv[k]);
    if (v <= 0) {
      std::fprintf(stderr, "usage: %s [rows] [columns ...] [repeats]\n", argv[0]);
      return 2;
    }
    if (k == 1) m = v;
    else cols.push_back(v);
  }
  if (cols.size() >= 2 && cols.back() < 100) {
    repeats = cols.back();
    cols.pop_back();
  }
  if (cols.empty()) cols = {1000, 2000, 5000, 10000, 20000};
  std::printf("%6s %7s %-7s %9s %6s %4s %16s %10s %6s\n", "rows", "columns", "method", "seconds", "status", "stat",
              "objective", "iterations", "sift");
  for (int n : cols) {
    const Lp d = make_lp(m, n, 12345 + uint64_t(n));
    const char *only = std::getenv("ZLV_BENCH_METHOD");
    for (const char *method : {"lp", "dual", "sift"}) {
      if (only != nullptr && std::string(only) != method) continue;
      Result best;
      for (int r = 0; r < repeats; ++r) {
        const Result x = solve(d, method);
        if (x.seconds < best.seconds) best = x;
      }
      std::printf("%6d %7d %-7s %9.4f %6d %4d %16.8g %10lld %6lld\n", m, n, method, best.seconds, best.status,
                  best.stat, best.obj, best.its, best.sift);
      std::fflush(stdout);
    }
  }
  return 0;
}
