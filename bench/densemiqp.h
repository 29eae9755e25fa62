// Generated MIQPs of the MIQP benchmarks: the generator and the hand-over
// of dense rows and a dense Q to the library.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace densemiqp
