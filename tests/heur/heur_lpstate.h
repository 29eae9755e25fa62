// What a heuristic must leave of a node LP as it found it: bounds,
// objective, row count and basis.
#pragma once

#include <vector>

#include "zelvo.h"

struct LpState {
  std::vector<double> lb, ub, obj;
  int rows = 0;
  std::vector<int> cstat, rstat;
  bool operator==(const LpState &o) const {
    return lb == o.lb && ub == o.ub && obj == o.obj && rows == o.rows && cstat == o.cstat && rstat == o.rstat;
  }
};

inline LpState lp_state(ZLVENVptr handle, ZLVLPptr node) {
  LpState v;
  const int n = ZLVgetnumcols(handle, node), m = ZLVgetnumrows(handle, node);
  v.lb.resize(size_t(n));
  v.ub.resize(size_t(n));
  v.obj.resize(size_t(n));
  ZLVgetlb(handle, node, v.lb.data(), 0, n - 1);
  ZLVgetub(handle, node, v.ub.data(), 0, n - 1);
  ZLVgetobj(handle, node, v.obj.data(), 0, n - 1);
  v.rows = m;
  v.cstat.resize(size_t(n));
  v.rstat.resize(size_t(m));
  ZLVgetbase(handle, node, v.cstat.data(), v.rstat.data());
  return v;
}

// Whether every column of the node LP is fixed at its value in x: what a
// fix-and-solve over a pure integer point leaves when nothing restores it.
inline bool fixed_at(ZLVENVptr handle, ZLVLPptr node, const std::vector<double> &x) {
  const LpState s = lp_state(handle, node);
  if (s.lb.size() != x.size()) return false;
  for (size_t j = 0; j < x.size(); ++j)
    if (s.lb[j] != x[j] || s.ub[j] != x[j]) return false;
  return true;
}
