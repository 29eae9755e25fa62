// Generated MIQPs of the MIQP benchmarks: the generator, the hand-over of
// dense rows and a dense Q to the library, and the timed solve.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "zelvo.h"

namespace densemiqp {

// Linear congruential generator of the benchmarks' instances.
struct Gen {
  uint64_t s;
  int range(int lo, int hi) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + int((s >> 33) % uint64_t(hi - lo + 1));
  }
};

// Loads rows a[i][0..n) (at-most rows unless sense is given) over n
// columns; zero entries are left out.
inline void copy_rows(ZLVENVptr env, ZLVLPptr lp, int n, int objsen, const std::vector<double> &obj,
                      const std::vector<std::vector<double>> &a, const std::vector<double> &rhs,
                      const std::vector<double> &lb, const std::vector<double> &ub,
                      std::string sense = std::string()) {
  const int m = int(a.size());
  if (sense.empty()) sense.assign(a.size(), 'L');
  std::vector<int> beg, cnt, ind;
  std::vector<double> val;
  for (int j = 0; j < n; ++j) {
    beg.push_back(int(ind.size()));
    for (int i = 0; i < m; ++i)
      if (a[size_t(i)][size_t(j)] != 0) ind.push_back(i), val.push_back(a[size_t(i)][size_t(j)]);
    cnt.push_back(int(ind.size()) - beg.back());
  }
  ZLVcopylp(env, lp, n, m, objsen, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(), ind.data(),
            val.data(), lb.data(), ub.data(), nullptr);
}

// Loads the n x n matrix q (entry (i, j) at q[j * n + i]) as the quadratic
// objective; zero entries are left out.
inline void copy_quad(ZLVENVptr env, ZLVLPptr lp, int n, const std::vector<double> &q) {
  std::vector<ZLVNNZ> qbeg;
  std::vector<int> qcnt, qind;
  std::vector<double> qval;
  for (int j = 0; j < n; ++j) {
    qbeg.push_back(ZLVNNZ(qind.size()));
    for (int i = 0; i < n; ++i)
      if (q[size_t(j * n + i)] != 0) qind.push_back(i), qval.push_back(q[size_t(j * n + i)]);
    qcnt.push_back(int(qind.size() - size_t(qbeg.back())));
  }
  ZLVcopyquad(env, lp, qbeg.data(), qcnt.data(), qind.data(), qval.data());
}

// Q = I + B'B for the k x n matrix b (entry (t, i) at b[t * n + i]), in
// the layout of copy_quad.
inline std::vector<double> identity_plus_gram(int n, int k, const std::vector<double> &b) {
  std::vector<double> q(size_t(n) * size_t(n));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      double v = i == j ? 1.0 : 0.0;
      for (int t = 0; t < k; ++t) v += b[size_t(t * n + i)] * b[size_t(t * n + j)];
      q[size_t(j * n + i)] = v;
    }
  return q;
}

// One timed ZLVmipopt per benchmark iteration on a fresh problem: load(lp)
// fills it and read(lp, rc) takes its figures, both outside the timing.
template <class Load, class Read>
void timed_mipopt(benchmark::State &state, ZLVENVptr env, const char *name, Load load, Read read) {
  int status = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ZLVLPptr lp = ZLVcreateprob(env, &status, name);
    load(lp);
    state.ResumeTiming();
    const int rc = ZLVmipopt(env, lp);
    state.PauseTiming();
    read(lp, rc);
    ZLVfreeprob(env, &lp);
    state.ResumeTiming();
  }
}

}  // namespace densemiqp
