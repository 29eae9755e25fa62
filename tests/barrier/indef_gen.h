// Generated sparse symmetric indefinite matrices for the indefinite solver
// tests and benchmarks (lower triangle by columns, diagonal first), the
// stand-alone handle around them, and dense references.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "zelvo/barrier/indefspmat.h"
#include "zelvo/barrier/quarn_interface.h"

namespace indef_test {

struct LowerMatrix {
  int32_t n = 0;
  std::vector<int64_t> colptr;
  std::vector<int32_t> rowind;
  std::vector<double> values;
  int64_t nnz() const { return int64_t(rowind.size()); }
};

// From per-column entry sets (rows > column) and diagonal values.
inline LowerMatrix from_columns(const std::vector<double> &diag,
                                const std::vector<std::vector<std::pair<int32_t, double>>> &cols) {
  LowerMatrix m;
  m.n = int32_t(diag.size());
  m.colptr.push_back(0);
  for (int32_t i = 0; i < m.n; ++i) {
    m.rowind.push_back(i);
    m.values.push_back(diag[i]);
    auto c = cols[i];
    std::sort(c.begin(), c.end());
    for (auto &e : c) {
      m.rowind.push_back(e.first);
      m.values.push_back(e.second);
    }
    m.colptr.push_back(int64_t(m.rowind.size()));
  }
  return m;
}

// Random symmetric matrix: about `per_col` entries below the diagonal per
// column, a fraction `zero_diag` of zero diagonal entries, the others of
// either sign.
inline LowerMatrix random_sym(int32_t n, double per_col, double zero_diag, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0), uni(0.0, 1.0);
  std::vector<double> diag(n);
  std::vector<std::vector<std::pair<int32_t, double>>> cols(n);
  for (int32_t i = 0; i < n; ++i) diag[i] = uni(rng) < zero_diag ? 0.0 : val(rng) * 2.0;
  std::vector<std::set<int32_t>> seen(n);
  const int64_t total = int64_t(per_col * n);
  for (int64_t k = 0; k < total; ++k) {
    const int32_t a = int32_t(rng() % uint32_t(n)), b = int32_t(rng() % uint32_t(n));
    if (a == b) continue;
    const int32_t c = std::min(a, b), r = std::max(a, b);
    if (!seen[c].insert(r).second) continue;
    cols[c].push_back({r, val(rng)});
  }
  // Every zero diagonal gets a partner so that the matrix stays regular.
  for (int32_t i = 0; i + 1 < n; ++i)
    if (diag[i] == 0.0 && seen[i].insert(i + 1).second) cols[i].push_back({i + 1, 1.0 + uni(rng)});
  return from_columns(diag, cols);
}

// KKT-shaped matrix [[H, A'], [A, -reg*I]]: H of order nh with diagonal
// entries of either sign and `hper` off-diagonal entries per column, A of
// m rows with `aper` entries per row (each row at least two).
inline LowerMatrix kkt(int32_t nh, int32_t m, double hper, int32_t aper, uint32_t seed,
                       double reg = 0.0) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0), uni(0.0, 1.0);
  const int32_t n = nh + m;
  std::vector<double> diag(n, 0.0);
  std::vector<std::vector<std::pair<int32_t, double>>> cols(n);
  std::vector<std::set<int32_t>> seen(n);
  for (int32_t j = 0; j < nh; ++j) diag[j] = (uni(rng) < 0.8 ? 1.0 : -1.0) * (0.5 + uni(rng));
  for (int32_t i = 0; i < m; ++i) diag[nh + i] = -reg;
  const int64_t hoff = int64_t(hper * nh);
  for (int64_t k = 0; k < hoff; ++k) {
    const int32_t a = int32_t(rng() % uint32_t(nh)), b = int32_t(rng() % uint32_t(nh));
    if (a == b) continue;
    const int32_t c = std::min(a, b), r = std::max(a, b);
    if (seen[c].insert(r).second) cols[c].push_back({r, 0.3 * val(rng)});
  }
  for (int32_t i = 0; i < m; ++i) {
    const int32_t cnt = std::max(2, aper);
    for (int32_t k = 0; k < cnt; ++k) {
      const int32_t j = k == 0 ? int32_t(i % nh) : int32_t(rng() % uint32_t(nh));
      if (seen[j].insert(nh + i).second) cols[j].push_back({nh + i, val(rng) + (val(rng) > 0 ? 1 : -1)});
    }
  }
  return from_columns(diag, cols);
}

// KKT matrix of a grid: H couples the side x side grid points with their
// right and lower neighbours (diagonal of either sign), each of the m rows
// of A ties 3 neighbouring grid points; the (2,2) block is -reg*I.
inline LowerMatrix grid_kkt(int32_t side, int32_t m, uint32_t seed, double reg) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0), uni(0.0, 1.0);
  const int32_t nh = side * side, n = nh + m;
  std::vector<double> diag(n, -reg);
  std::vector<std::vector<std::pair<int32_t, double>>> cols(n);
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      const int32_t j = y * side + x;
      diag[j] = (uni(rng) < 0.8 ? 4.0 : -4.0) + val(rng);
      if (x + 1 < side) cols[j].push_back({j + 1, val(rng)});
      if (y + 1 < side) cols[j].push_back({j + side, val(rng)});
    }
  for (int32_t i = 0; i < m; ++i) {
    const int32_t j = int32_t((int64_t(i) * nh) / m);
    const int32_t nb[3] = {j, j + 1 < nh ? j + 1 : j - 1, j + side < nh ? j + side : j - side};
    for (int32_t t = 0; t < 3; ++t)
      if (t == 0 || (nb[t] != nb[0] && nb[t] != nb[t - 1])) cols[nb[t]].push_back({nh + i, val(rng) + (val(rng) > 0 ? 1 : -1)});
  }
  return from_columns(diag, cols);
}

inline std::vector<double> dense(const LowerMatrix &m) {
  std::vector<double> a(size_t(m.n) * m.n, 0.0);
  for (int32_t j = 0; j < m.n; ++j)
    for (int64_t p = m.colptr[j]; p < m.colptr[j + 1]; ++p) {
      const int32_t i = m.rowind[p];
      a[size_t(i) * m.n + j] = a[size_t(j) * m.n + i] = m.values[p];
    }
  return a;
}

// Eigenvalues of a dense symmetric matrix by cyclic Jacobi rotations.
inline std::vector<double> eigenvalues(std::vector<double> a, int32_t n) {
  auto A = [&](int32_t i, int32_t j) -> double & { return a[size_t(i) * n + j]; };
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0, tot = 0.0;
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j) {
        tot += A(i, j) * A(i, j);
        if (i != j) off += A(i, j) * A(i, j);
      }
    if (off <= 1e-30 * tot) break;
    for (int32_t p = 0; p < n; ++p)
      for (int32_t q = p + 1; q < n; ++q) {
        const double apq = A(p, q);
        if (std::fabs(apq) < 1e-300) continue;
        const double theta = (A(q, q) - A(p, p)) / (2.0 * apq);
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (int32_t k = 0; k < n; ++k) {
          const double akp = A(k, p), akq = A(k, q);
          A(k, p) = c * akp - s * akq;
          A(k, q) = s * akp + c * akq;
        }
        for (int32_t k = 0; k < n; ++k) {
          const double apk = A(p, k), aqk = A(q, k);
          A(p, k) = c * apk - s * aqk;
          A(q, k) = s * apk + c * aqk;
        }
      }
  }
  std::vector<double> ev(n);
  for (int32_t i = 0; i < n; ++i) ev[i] = A(i, i);
  return ev;
}

// Backward error |b - Kx|_inf / (|K|_inf |x|_inf + |b|_inf), in long double.
inline double backward_error(const LowerMatrix &m, const std::vector<double> &x,
                             const std::vector<double> &b) {
  std::vector<long double> r(b.begin(), b.end());
  std::vector<double> rowsum(m.n, 0.0);
  for (int32_t j = 0; j < m.n; ++j)
    for (int64_t p = m.colptr[j]; p < m.colptr[j + 1]; ++p) {
      const int32_t i = m.rowind[p];
      const double v = m.values[p];
      r[i] -= (long double)v * x[j];
      rowsum[i] += std::fabs(v);
      if (i != j) {
        r[j] -= (long double)v * x[i];
        rowsum[j] += std::fabs(v);
      }
    }
  double rn = 0, kn = 0, xn = 0, bn = 0;
  for (int32_t i = 0; i < m.n; ++i) {
    rn = std::max(rn, double(std::fabs(r[i])));
    kn = std::max(kn, rowsum[i]);
    xn = std::max(xn, std::fabs(x[i]));
    bn = std::max(bn, std::fabs(b[i]));
  }
  return rn / (kn * xn + bn);
}

// A handle analysed and loaded with the matrix.
struct Handle {
  QuarnMatrix *h = nullptr;
  int status = 0;
  Handle(const LowerMatrix &m, int32_t threads, int ordering = 0) {
    status = quarn_create(&h, threads, m.n, m.nnz(), m.colptr.data(), m.rowind.data());
    if (status == 0) status = quarn_analyze(h, ordering);
    if (status == 0) status = quarn_set_values(h, m.values.data());
  }
  ~Handle() { quarn_free(&h); }
  Handle(const Handle &) = delete;
  Handle &operator=(const Handle &) = delete;
};

// Everything a factorisation publishes, for bit-for-bit comparisons.
struct Snapshot {
  std::vector<double> lvals, dinv, dinv_off;
  std::vector<int32_t> pivpos, lrows;
  std::vector<uint8_t> kinds;
  bool operator==(const Snapshot &o) const {
    return lvals == o.lvals && dinv == o.dinv && dinv_off == o.dinv_off && pivpos == o.pivpos &&
           lrows == o.lrows && kinds == o.kinds;
  }
};

inline Snapshot snapshot(const IndefSpMat *sp) {
  Snapshot s;
  int64_t nrow = 0, nb = 0;
  for (int32_t j = 0; j < sp->nsuper; ++j) {
    const double *l = sp->sn_l[j];
    const int64_t cnt = int64_t(sp->sn_ld[j]) * sp->sn_npiv[j];
    if (cnt > 0) s.lvals.insert(s.lvals.end(), l, l + cnt);
    nrow += sp->sn_ld[j] - sp->sn_npiv[j];
    if (sp->sn_npiv[j] > 0) nb += sp->sn[j]->dinv->n2x2;
  }
  s.dinv.assign(sp->dinv, sp->dinv + sp->n);
  s.dinv_off.assign(sp->dinv_off, sp->dinv_off + nb);
  s.pivpos.assign(sp->pivpos, sp->pivpos + sp->n);
  s.lrows.assign(sp->lrows, sp->lrows + nrow);
  s.kinds.assign(sp->pivkind, sp->pivkind + sp->n);
  return s;
}

}  // namespace indef_test
