// Generated convex QPs: Q = sense·L·L' with L sparse and a positive
// diagonal, rows of every sense (ranged rows included) with right-hand
// sides around a random point within the bounds so that the problem is
// feasible, and free, boxed, half-bounded and fixed columns.
//
// load: L with its off-diagonal entries in random rows and A with its
// entries in random rows; the factors of their KKT bases end in a dense
// block that grows with n (about 1,700 rows at 10^4 columns).
// load_banded: the same bounds, senses and entry counts, but L's entries lie
// within `band` rows below the diagonal (Q banded) and column j's entries of
// A within `band` rows of row j*m/n, so the KKT bases keep sparse factors.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "zelvo.h"

namespace qpgen {

// Loads the generated problem into lp (which must be empty): band 0 the
// random family (load), band >= 1 the banded one (load_banded); 0 or a code.
inline int load_family(ZLVENV *env, ZLVLP *lp, int n, int m, int sense, unsigned seed, int band) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::uniform_int_distribution<int> col(0, n - 1), row(0, m > 0 ? m - 1 : 0);
  std::uniform_int_distribution<int> offset(-std::max(band, 1), std::max(band, 1)), below(1, std::max(band, 1));
  const size_t nn = size_t(n);
  std::vector<double> obj(nn), lb(nn), ub(nn), x0(nn);
  for (int j = 0; j < n; ++j) {
    obj[size_t(j)] = 2.0 * u(rng) - 1.0;
    const int kind = j % 5;
    const double a = -2.0 * u(rng), b = 2.0 * u(rng);
    lb[size_t(j)] = kind == 0 ? -ZLV_INFBOUND : kind == 4 ? a : kind == 3 ? -ZLV_INFBOUND : a;
    ub[size_t(j)] = kind == 0 ? ZLV_INFBOUND : kind == 4 ? a : kind == 2 ? ZLV_INFBOUND : b;
    x0[size_t(j)] = kind == 0 ? u(rng) - 0.5 : kind == 4 ? a : kind == 3 ? b - u(rng) : kind == 2 ? a + u(rng) : a + (b - a) * u(rng);
  }
  // A: three entries per column, in random rows or near row j*m/n.
  std::vector<std::map<int, double>> acol(nn);
  for (int j = 0; j < n && m > 0; ++j) {
    const int centre = int(int64_t(j) * m / n);
    for (int t = 0; t < 3; ++t) {
      if (band == 0) {
        acol[size_t(j)][row(rng)] += 2.0 * u(rng) - 1.0;
      } else {
        const int i = std::clamp(centre + offset(rng), 0, m - 1);
        acol[size_t(j)][i] += 2.0 * u(rng) - 1.0;
      }
    }
  }
  std::vector<double> ax(size_t(m) + 0, 0.0);
  for (int j = 0; j < n; ++j)
    for (auto [i, v] : acol[size_t(j)]) ax[size_t(i)] += v * x0[size_t(j)];
  std::vector<double> rhs(size_t(m) + 0), rng_val(size_t(m) + 0, 0.0);
  std::string senses(size_t(m) + 0, 'L');
  for (int i = 0; i < m; ++i) {
    const double slack = u(rng) < 0.3 ? 0.0 : u(rng);
    switch (i % 4) {
      case 0: senses[size_t(i)] = 'L', rhs[size_t(i)] = ax[size_t(i)] + slack; break;
      case 1: senses[size_t(i)] = 'G', rhs[size_t(i)] = ax[size_t(i)] - slack; break;
      case 2: senses[size_t(i)] = 'E', rhs[size_t(i)] = ax[size_t(i)]; break;
      default:
        senses[size_t(i)] = 'R';
        rhs[size_t(i)] = ax[size_t(i)] - slack;
        rng_val[size_t(i)] = slack + u(rng);
    }
  }
  std::vector<ZLVNNZ> beg;
  std::vector<int> cnt, ind;
  std::vector<double> val;
  for (int j = 0; j < n; ++j) {
    beg.push_back(ZLVNNZ(ind.size()));
    for (auto [i, v] : acol[size_t(j)]) ind.push_back(i), val.push_back(v);
    cnt.push_back(int(acol[size_t(j)].size()));
  }
  ind.push_back(0);
  val.push_back(0.0);
  int st = ZLVcopylp(env, lp, n, m, sense, obj.data(), rhs.data(), senses.c_str(), beg.data(),
                     cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), rng_val.data());
  if (st != 0) return st;
  // L: a positive diagonal and two entries below it per column (at most
  // band rows below it in the banded family).
  std::vector<std::map<int, double>> q(nn);
  for (int k = 0; k < n; ++k) {
    std::map<int, double> l;
    l[k] = 0.5 + u(rng);
    for (int t = 0; t < 2; ++t) {
      const int i = band == 0 ? col(rng) : k + below(rng);
      if (i > k && i < n) l[i] += 2.0 * u(rng) - 1.0;
    }
    for (auto [i, vi] : l)
      for (auto [j, vj] : l) q[size_t(j)][i] += sense * vi * vj;
  }
  beg.clear(), cnt.clear(), ind.clear(), val.clear();
  for (int j = 0; j < n; ++j) {
    beg.push_back(ZLVNNZ(ind.size()));
    for (auto [i, v] : q[size_t(j)]) ind.push_back(i), val.push_back(v);
    cnt.push_back(int(q[size_t(j)].size()));
  }
  ind.push_back(0);
  val.push_back(0.0);
  return ZLVcopyquad(env, lp, beg.data(), cnt.data(), ind.data(), val.data());
}

inline int load(ZLVENV *env, ZLVLP *lp, int n, int m, int sense, unsigned seed) {
  return load_family(env, lp, n, m, sense, seed, 0);
}

inline int load_banded(ZLVENV *env, ZLVLP *lp, int n, int m, int sense, unsigned seed, int band) {
  return load_family(env, lp, n, m, sense, seed, std::max(band, 1));
}

}  // namespace qpgen
