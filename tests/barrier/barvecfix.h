// A hand-built barrier model for the vector kernels: the problem, iterate
// and work records over plain vectors, with every x-space vector n+m long,
// every row vector m and every upper-bound vector n. No environment, no
// factor (the kernels then run serially unless the thread count asks for
// chunks).
#pragma once
#include <cstdint>
#include <vector>

#include "zelvo/barrier/barinit.h"

namespace zelvo_test {

struct BarVecModel {
  int32_t n, m;
  std::vector<double> obj, rhs, lb, ub, val;
  std::vector<char> sense;
  std::vector<int64_t> beg, end;
  std::vector<int32_t> cnt, ind, unit;
  std::vector<double> x, y, z, t, s;
  std::vector<std::vector<double>> vec, rowvec, colvec;
  BarrierProblem bp;
  BarrierIterate it{};
  BarrierWork w{};
  BarrierModel model;

  // Columns given as (row, value) lists; bounds per column, senses per row.
  BarVecModel(std::vector<double> lower, std::vector<double> upper, std::vector<char> senses,
              const std::vector<std::vector<std::pair<int32_t, double>>> &cols)
      : n(int32_t(lower.size())), m(int32_t(senses.size())), lb(std::move(lower)), ub(std::move(upper)),
        sense(std::move(senses)) {
    obj.assign(n, 0.0);
    rhs.assign(m, 0.0);
    for (int32_t j = 0; j < n; ++j) {
      beg.push_back(int64_t(ind.size()));
      bool ones = true;
      for (auto [i, a] : cols[j]) {
        ind.push_back(i);
        val.push_back(a);
        ones = ones && a == 1.0;
      }
      end.push_back(int64_t(ind.size()));
      cnt.push_back(int32_t(end.back() - beg.back()));
      unit.push_back(ones && !cols[j].empty() ? 1 : 0);
    }
    int32_t flags = 0;
    for (int32_t j = 0; j < n; ++j) {
      if (ub[j] < 1e20) flags |= 1;
      if (lb[j] != 0.0) flags |= 2;
    }
    const int32_t N = n + m;
    x.assign(N, 0.0);
    y.assign(m, 0.0);
    z.assign(N, 0.0);
    t.assign(n, 0.0);
    s.assign(n, 0.0);
    vec.assign(kBarWorkVectors, std::vector<double>(N, 0.0));
    rowvec.assign(2, std::vector<double>(m, 0.0));
    colvec.assign(7, std::vector<double>(n, 0.0));
    bp.rows = m;
    bp.ncols = bp.cols = n;
    bp.objsense = 1;
    bp.obj = obj.data();
    bp.rhs = rhs.data();
    bp.sense = sense.data();
    bp.colbeg = beg.data();
    bp.colend = end.data();
    bp.colcnt = cnt.data();
    bp.rowind = ind.data();
    bp.colval = val.data();
    bp.lb = lb.data();
    bp.ub = ub.data();
    bp.unitcol = unit.data();
    bp.nnz = int64_t(ind.size());
    bp.boundflags = flags;
    bp.threads = 1;
    it.x = x.data();
    it.y = y.data();
    it.z = z.data();
    it.t = (flags & 1) ? t.data() : nullptr;
    it.w = (flags & 1) ? s.data() : nullptr;
    it.tau = 1.0;
    for (int k = 0; k < kBarWorkVectors; ++k) w.vec[k] = vec[k].data();
    for (int k = 0; k < 2; ++k) w.rowvec[k] = rowvec[k].data();
    for (int k = 0; k < 7; ++k) w.colvec[k] = (flags & 1) ? colvec[k].data() : nullptr;
    w.algorithm = 0;
    model.problem = &bp;
    model.iterate = &it;
    model.work = &w;
  }
  BarVecModel(const BarVecModel &) = delete;
  BarVecModel &operator=(const BarVecModel &) = delete;
  ~BarVecModel() {
    model.problem = nullptr;
    model.iterate = nullptr;
    model.work = nullptr;
  }
  std::vector<double> &v(int k) { return vec[k]; }
  std::vector<double> &rp() { return rowvec[1]; }
  std::vector<double> &col(int k) { return colvec[k]; }
};

}  // namespace zelvo_test
