// Small-MIP helpers shared by the heuristic tests: row checks, enumeration
// of the integer points of a box, generated bounded integer MIPs and
// generated covering MIPs.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "../mipstruct/bruteforce.h"

namespace heurfix {

// Whether x satisfies every row of mip within tol.
inline bool rows_hold(const bruteforce::Mip &mip, const std::vector<double> &x, double tol = 1e-9) {
  for (const bruteforce::Row &r : mip.rows) {
    double a = 0.0;
    for (size_t k = 0; k < r.cols.size(); ++k) a += r.vals[k] * x[size_t(r.cols[k])];
    if ((r.sense == 'L' && a > r.rhs + tol) || (r.sense == 'G' && a < r.rhs - tol) ||
        (r.sense == 'E' && std::fabs(a - r.rhs) > tol))
      return false;
  }
  return true;
}

// Integer points of the box [lo, hi] that satisfy the rows of mip.
inline std::vector<std::vector<double>> feasible_points(const bruteforce::Mip &mip, const std::vector<double> &lo,
                                                        const std::vector<double> &hi) {
  std::vector<std::vector<double>> out;
  std::vector<double> x(lo);
  const size_t n = x.size();
  for (size_t j = 0; j < n; ++j) x[j] = std::ceil(lo[j] - 1e-9);
  while (true) {
    bool inside = true;
    for (size_t j = 0; j < n; ++j) inside = inside && x[j] <= hi[j] + 1e-9;
    if (inside && rows_hold(mip, x)) out.push_back(x);
    size_t j = 0;
    while (j < n && x[j] + 1 > hi[j] + 1e-9) {
      x[j] = std::ceil(lo[j] - 1e-9);
      ++j;
    }
    if (j == n) break;
    x[j] += 1;
  }
  return out;
}

// A generated MIP of 2..5 integer columns with bounds in [-1, 3] (binaries
// where the box is [0, 1]) and up to 4 rows with coefficients in [-4, 4];
// rows left without entries are dropped. next(lo, hi) draws an integer
// of [lo, hi].
template <typename Next>
bruteforce::Mip random_int_mip(Next &next) {
  const int n = next(2, 5), m = next(1, 4);
  bruteforce::Mip mip;
  for (int j = 0; j < n; ++j) {
    mip.obj.push_back(next(-2, 2));
    mip.lb.push_back(next(-1, 0));
    mip.ub.push_back(mip.lb.back() + next(1, 3));
    mip.ctype += mip.lb.back() == 0 && mip.ub.back() == 1 ? 'B' : 'I';
  }
  for (int i = 0; i < m; ++i) {
    bruteforce::Row r{"LGE"[next(0, 2)], double(next(-3, 4)), 0, {}, {}};
    for (int j = 0; j < n; ++j) {
      const int a = next(-4, 4);
      if (a == 0) continue;
      r.cols.push_back(j);
      r.vals.push_back(a);
    }
    if (!r.cols.empty()) mip.rows.push_back(r);
  }
  return mip;
}

// Covering rows "at least 1" over n binaries with costs 1..9, each over
// about a third of them and never fewer than two, and a knapsack row
// "at most n/2 binaries" on top; with_int adds a general integer over
// [0, 6] at cost 3 with 0.5 in every third row, with_cont a continuous
// column over [0, 5] at cost 1.5 with 0.25 in every fourth row from the
// second. The seed drives a linear congruential generator.
inline bruteforce::Mip covering_with_knapsack(uint64_t seed, int n, int m, bool with_int, bool with_cont) {
  auto next = [&](int lo, int hi) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + int((seed >> 33) % uint64_t(hi - lo + 1));
  };
  bruteforce::Mip md;
  for (int j = 0; j < n; ++j) {
    md.obj.push_back(next(1, 9));
    md.lb.push_back(0);
    md.ub.push_back(1);
    md.ctype += 'B';
  }
  const int int_col = md.cols();
  if (with_int) {
    md.obj.push_back(3);
    md.lb.push_back(0);
    md.ub.push_back(6);
    md.ctype += 'I';
  }
  const int cont_col = md.cols();
  if (with_cont) {
    md.obj.push_back(1.5);
    md.lb.push_back(0);
    md.ub.push_back(5);
    md.ctype += 'C';
  }
  for (int i = 0; i < m; ++i) {
    bruteforce::Row r{'G', 1, 0, {}, {}};
    for (int j = 0; j < n; ++j)
      if (next(0, 2) == 0) {
        r.cols.push_back(j);
        r.vals.push_back(1);
      }
    if (r.cols.size() < 2) {
      r.cols = {i % n, (i + 1) % n};
      r.vals = {1, 1};
    }
    if (with_int && i % 3 == 0) {
      r.cols.push_back(int_col);
      r.vals.push_back(0.5);
    }
    if (with_cont && i % 4 == 1) {
      r.cols.push_back(cont_col);
      r.vals.push_back(0.25);
    }
    md.rows.push_back(r);
  }
  bruteforce::Row k{'L', double(n) / 2, 0, {}, {}};
  for (int j = 0; j < n; ++j) {
    k.cols.push_back(j);
    k.vals.push_back(1);
  }
  md.rows.push_back(k);
  return md;
}

}  // namespace heurfix
