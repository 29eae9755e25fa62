// Generated LP families for the barrier benchmarks, loaded through the
// exports: random sparse covering LPs and transportation LPs of a given
// nonzero count.
#pragma once

#include <cstdint>
#include <vector>

#include "zelvo.h"

namespace lpgen {

// A 64-bit linear congruential stream.
struct Rng {
  unsigned long long state;
  explicit Rng(unsigned long long seed) : state(seed) {}
  unsigned long long next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
  }
  double uniform() { return double(next()) / double(1ULL << 31); }
};

// A random sparse covering LP of about nnz nonzeros: min c'x, Ax >= 1,
// x >= 0, every column in 2 to 6 distinct rows drawn uniformly (4 on
// average), nnz/8 rows (each about 8 entries; the first entry of column j
// is row j mod m, so no row is empty), costs in [1, 100).
inline int load_cover(ZLVENVptr env, ZLVLPptr lp, long long nnz, unsigned long long seed = 271828) {
  const int n = int(nnz / 4 > 8 ? nnz / 4 : 8);
  const int m = n / 2 > 6 ? n / 2 : 6;
  Rng rng(seed);
  std::vector<double> obj(n), rhs(m, 1.0), lb(n, 0.0), ub(n, 1e20), val;
  std::vector<char> sense(m, 'G');
  std::vector<ZLVNNZ> beg(n);
  std::vector<int> cnt(n), ind;
  ind.reserve(size_t(n) * 4);
  for (int j = 0; j < n; ++j) {
    beg[j] = ZLVNNZ(ind.size());
    obj[j] = 1.0 + 99.0 * rng.uniform();
    const int k = 2 + int(rng.next() % 5);
    const size_t first = ind.size();
    for (int t = 0; t < k; ++t) {
      int i = 0;
      bool dup = true;
      while (dup) {
        i = t == 0 ? j % m : int(rng.next() % unsigned(m));
        dup = false;
        for (size_t q = first; q < ind.size(); ++q) dup = dup || ind[q] == i;
      }
      ind.push_back(i);
    }
    cnt[j] = k;
  }
  val.assign(ind.size(), 1.0);
  return ZLVcopylp(env, lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                   ind.data(), val.data(), lb.data(), ub.data(), nullptr);
}

// A transportation LP of S sources and D sinks (S*D columns with two unit
// entries, S+D rows): supplies 'L' of 2 D each, demands 'G' of 1 to 7,
// costs in [1, 100). Feasible for S of 4 or more.
inline int load_transport(ZLVENVptr env, ZLVLPptr lp, int S, int D, unsigned long long seed = 12345) {
  const int n = S * D, m = S + D;
  Rng rng(seed);
  std::vector<double> obj(n), rhs(m), val(2 * size_t(n), 1.0), lb(n, 0.0), ub(n, 1e20);
  std::vector<char> sense(m);
  std::vector<ZLVNNZ> beg(n);
  std::vector<int> cnt(n, 2), ind(2 * size_t(n));
  for (int i = 0; i < S; ++i) {
    rhs[i] = 2.0 * D;
    sense[i] = 'L';
  }
  for (int j = 0; j < D; ++j) {
    rhs[S + j] = 1.0 + double(j % 7);
    sense[S + j] = 'G';
  }
  for (int i = 0; i < S; ++i)
    for (int j = 0; j < D; ++j) {
      const int k = i * D + j;
      obj[k] = 1.0 + 99.0 * rng.uniform();
      beg[k] = 2 * ZLVNNZ(k);
      ind[2 * size_t(k)] = i;
      ind[2 * size_t(k) + 1] = S + j;
    }
  return ZLVcopylp(env, lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                   ind.data(), val.data(), lb.data(), ub.data(), nullptr);
}

// A transportation LP of about nnz nonzeros: S sources and D = 25 S sinks.
inline int load_transport(ZLVENVptr env, ZLVLPptr lp, long long nnz) {
  int S = 4;
  while (2LL * (S + 1) * 25 * (S + 1) <= nnz) ++S;
  return load_transport(env, lp, S, 25 * S);
}

}  // namespace lpgen
