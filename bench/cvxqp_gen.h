// The cvxqp3 family at any size n: n columns and m = 3n/4 equality rows of
// the structure of the shared cvxqp3_s (n = 100; the same Q, A, bounds and
// optimum there):
//   minimise  sum_{i=1..n} (i/2) (x_i + x_{(2i-1) mod n + 1} + x_{(3i-1) mod n + 1})^2
//   subject to x_i + 2 x_{(4i-1) mod n + 1} + 3 x_{(5i-1) mod n + 1} = 6, i = 1..m,
//              0.1 <= x <= 10.
#pragma once
#include <map>
#include <vector>

#include "zelvo.h"

namespace cvxqp {

struct Model {
  int n = 0, m = 0;
  std::vector<double> obj, rhs, lb, ub, val, qval;
  std::vector<char> sense;
  std::vector<ZLVNNZ> beg, qbeg;
  std::vector<int> cnt, ind, qcnt, qind;
};

inline Model build(int n) {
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

// The model loaded into lp; 0 or the status of the failing call.
inline int load(ZLVENVptr env, ZLVLPptr lp, const Model &md) {
  int st = ZLVcopylp(env, lp, md.n, md.m, 1, md.obj.data(), md.rhs.data(), md.sense.data(),
                     md.beg.data(), md.cnt.data(), md.ind.data(), md.val.data(), md.lb.data(),
                     md.ub.data(), nullptr);
  if (st == 0) st = ZLVcopyquad(env, lp, md.qbeg.data(), md.qcnt.data(), md.qind.data(), md.qval.data());
  return st;
}

}  // namespace cvxqp
