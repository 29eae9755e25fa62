// Small-MIP helpers shared by the heuristic tests: row checks, enumeration
// of the integer points of a box and generated bounded integer MIPs.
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

}  // namespace heurfix
