// Dense kernel: LU with threshold pivoting of the dense remainder of a
// sparse factorisation. Three modes share one result layout (see
// factor.h): left-looking by columns with threshold row choice (mode 3,
// the default), row by row with threshold column choice (mode 2, chosen
// automatically for a Markowitz threshold above 0.1) and right-looking
// with a bounded pivot search (mode 1). The column and row updates of
// modes 2 and 3 are one triangular solve and one matrix-vector product
// each; double blocks use BLAS (dtrsv, dgemv), extended blocks run the
// same operations in loops.
#include "zelvo/lu/densefac.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "zelvo/env/limits.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kDenseZero = 1e-13;

template <class Real>
Real rabs(Real v) {
  return v < 0 ? -v : v;
}

// Dense block in column-major order with its row and column bookkeeping.
template <class Real>
struct Block {
  Real *a;
  int32_t n, ncols, lda;
  int32_t *perm_row, *perm_col;
  double *wrow, *wcol;  // weights moving with the rows / columns
  Real *x, *r, *v;      // work column [n], work row [ncols], row solve [n]
  uint8_t *deferred;    // [ncols] by original column: deferred once already
  Real &at(int32_t i, int32_t j) { return a[int64_t(j) * lda + i]; }
  Real *col(int32_t j) { return a + int64_t(j) * lda; }
  void swap_rows(int32_t r1, int32_t r2) {
    if (r1 == r2) return;
    for (int32_t j = 0; j < ncols; ++j) std::swap(at(r1, j), at(r2, j));
    std::swap(perm_row[r1], perm_row[r2]);
    std::swap(wrow[r1], wrow[r2]);
  }
  void swap_cols(int32_t c1, int32_t c2) {
    if (c1 == c2) return;
    std::swap_ranges(col(c1), col(c1) + n, col(c2));
    std::swap(perm_col[c1], perm_col[c2]);
    std::swap(wcol[c1], wcol[c2]);
  }
  // Moves column c behind the columns up to end - 1, keeping their order.
  void rotate_col_back(int32_t c, int32_t end) {
    if (c + 1 >= end) return;
    std::rotate(col(c), col(c + 1), col(end));
    std::rotate(perm_col + c, perm_col + c + 1, perm_col + end);
    std::rotate(wcol + c, wcol + c + 1, wcol + end);
  }
  void rotate_row_back(int32_t r, int32_t end) {
    if (r + 1 >= end) return;
    for (int32_t j = 0; j < ncols; ++j) std::rotate(col(j) + r, col(j) + r + 1, col(j) + end);
    std::rotate(perm_row + r, perm_row + r + 1, perm_row + end);
    std::rotate(wrow + r, wrow + r + 1, wrow + end);
  }
};

// x := column c brought up to date with the first t pivots: x[0..t) :=
// L11^-1 x[0..t), then x[t..n) -= L21 x[0..t). The product is skipped when
// the solved part is zero.
template <class Real>
void updcolmkl(Block<Real> &B, int32_t t, Real *x) {
  if (t == 0) return;
  const int32_t n = B.n;
  if constexpr (std::is_same_v<Real, double>) {
    cblas_dtrsv(CblasColMajor, CblasLower, CblasNoTrans, CblasUnit, t, B.a, B.lda, x, 1);
    bool any = false;
    for (int32_t i = 0; i < t && !any; ++i) any = x[i] != 0.0;
    if (any && n > t)
      cblas_dgemv(CblasColMajor, CblasNoTrans, n - t, t, -1.0, B.a + t, B.lda, x, 1, 1.0, x + t, 1);
  } else {
    for (int32_t j = 0; j < t; ++j) {
      Real xj = x[j];
      if (xj == 0) continue;
      const Real *c = B.col(j);
      for (int32_t i = j + 1; i < n; ++i) x[i] -= c[i] * xj;
    }
  }
}

// r[j - t] := entry of row t in column j (t <= j < end) of the active
// submatrix after t pivots: with l the row's multipliers in the pivoted
// columns, v = L11^-T l and r_j = a_tj - v . a[0..t)[j] (the unpivoted
// columns still hold their loaded values).
template <class Real>
void updrowmkl(Block<Real> &B, int32_t t, int32_t end, Real *v, Real *r) {
  for (int32_t j = t; j < end; ++j) r[j - t] = B.at(t, j);
  if (t == 0 || end <= t) return;
  for (int32_t s = 0; s < t; ++s) v[s] = B.at(t, s);
  if constexpr (std::is_same_v<Real, double>) {
    cblas_dtrsv(CblasColMajor, CblasLower, CblasTrans, CblasUnit, t, B.a, B.lda, v, 1);
    cblas_dgemv(CblasColMajor, CblasTrans, t, end - t, -1.0, B.col(t), B.lda, v, 1, 1.0, r,
                1);
  } else {
    for (int32_t s = t - 1; s >= 0; --s) {
      Real acc = v[s];
      for (int32_t q = s + 1; q < t; ++q) acc -= B.at(q, s) * v[q];
      v[s] = acc;
    }
    for (int32_t j = t; j < end; ++j) {
      Real acc = r[j - t];
      const Real *c = B.col(j);
      for (int32_t s = 0; s < t; ++s) acc -= v[s] * c[s];
      r[j - t] = acc;
    }
  }
}

// Termination check of one step; true (status stored) when it stops.
bool polled(const DenseFacOptions &o) {
  if (o.poll_env == nullptr) return false;
  int st = callback_check_termination(o.poll_env);
  if (st == 0) return false;
  if (o.poll_status != nullptr) *o.poll_status = st;
  return true;
}

// Running mean of the last 50 pivot magnitudes.
struct PivotHistory {
  double ring[50] = {};
  int32_t count = 0;
  double sum = 0;
  void add(double v) {
    int32_t k = count % 50;
    if (count >= 50) sum -= ring[k];
    ring[k] = v;
    sum += v;
    ++count;
  }
  double mean() const { return count == 0 ? 0.0 : sum / double(count < 50 ? count : 50); }
  // The deferral test: a small pivot well below the recent ones.
  bool defers(double p, int32_t step) const {
    return p < 10.0 && step > 50 && mean() > 1e4 * p;
  }
};

// Stores the pivot at (t, t): multipliers below it become entry / pivot
// (entries of at most 1e-13 are zero).
template <class Real>
void densefac_scale_l(Block<Real> &B, int32_t t) {
  Real *c = B.col(t);
  Real inv = Real(1) / c[t];
  for (int32_t i = t + 1; i < B.n; ++i) c[i] = rabs(c[i]) <= Real(kDenseZero) ? Real(0) : c[i] * inv;
}

// Column of the work row r (entries t .. end-1) for the pivot of row t:
// among the entries of at least max(tol, f x largest) (f = max(u, 0.8)
// when the largest exceeds 10, else max(u, 0.95)) the one of largest
// column weight x magnitude; -1 when none.
template <class Real>
int32_t densefac_pick_in_row(const Block<Real> &B, const Real *r, int32_t t, int32_t end, double u,
                    Real tol) {
  Real big = 0;
  for (int32_t j = t; j < end; ++j) big = std::max(big, rabs(r[j - t]));
  const Real bound =
      std::max(tol, big * Real(big > Real(10) ? std::max(u, 0.8) : std::max(u, 0.95)));
  int32_t best = -1;
  double key = -1.0;
  for (int32_t j = t; j < end; ++j) {
    Real a = rabs(r[j - t]);
    if (a == 0 || a < bound) continue;
    double k = B.wcol[j] * double(a);
    if (k > key) {
      key = k;
      best = j;
    }
  }
  return best;
}

template <class Real>
int32_t densefac_lu_by_columns(Block<Real> &B, const DenseFacOptions &o, uint64_t *work,
                      int32_t *exchanges) {
  const double fbig = std::max(o.markowitz, 0.8), fsmall = std::max(o.markowitz, 0.95);
  const Real tol = Real(std::max(kDenseZero, o.sing_tol));
  const int32_t n = B.n;
  Real *x = B.x;
  PivotHistory hist;
  *exchanges = 0;
  int32_t t = 0, end = B.ncols;
  while (t < end && t < n) {
    if (polled(o)) return -1;
    // A deferred column is in its second round, whatever exchanges moved it.
    const bool first_round = B.deferred[B.perm_col[t]] == 0;
    std::copy(B.col(t), B.col(t) + n, x);
    updcolmkl(B, t, x);
    *work += uint64_t(t + 1) * uint64_t(n);
    Real big = 0;
    for (int32_t i = t; i < n; ++i) {
      if (rabs(x[i]) < Real(kDenseZero)) x[i] = 0;
      big = std::max(big, rabs(x[i]));
    }
    const Real bound = std::max(tol, big * Real(big > Real(10) ? fbig : fsmall));
    int32_t best = -1;
    double best_key = -1.0;
    for (int32_t i = t; i < n; ++i) {
      Real v = rabs(x[i]);
      if (v == 0 || v < bound) continue;
      double key = double(v) / (B.wrow[i] + 1.0);
      if (key > best_key) {
        best_key = key;
        best = i;
      }
    }
    if (best < 0) {
      // No acceptable row: the column is dependent and obtains no pivot.
      B.rotate_col_back(t, end);
      --end;
      continue;
    }
    const double p = double(rabs(x[best]));
    if (first_round && t + 1 < end && hist.defers(p, t)) {
      B.deferred[B.perm_col[t]] = 1;
      B.rotate_col_back(t, end);
      continue;
    }
    B.swap_rows(t, best);
    std::swap(x[t], x[best]);
    double pv = p;
    if (o.refine && p < 10.0 && (t < 50 || hist.mean() > 1e3 * p)) {
      // Row refinement: a clearly larger entry of the pivot row takes the
      // pivot's column instead.
      updrowmkl(B, t, end, B.v, B.r);
      *work += uint64_t(t + 1) * uint64_t(end - t);
      int32_t c = densefac_pick_in_row(B, B.r, t, end, 0.95, tol);
      if (c < 0) {
        B.rotate_col_back(t, end);
        --end;
        continue;
      }
      if (double(rabs(B.r[c - t])) >= 5.0 * p) {
        B.swap_cols(t, c);
        std::copy(B.col(t), B.col(t) + n, x);
        updcolmkl(B, t, x);
        *work += uint64_t(t + 1) * uint64_t(n);
        if (t > 50) ++*exchanges;
        pv = double(rabs(x[t]));
        if (pv < double(tol)) {
          B.rotate_col_back(t, end);
          --end;
          continue;
        }
      }
    }
    std::copy(x, x + n, B.col(t));
    densefac_scale_l(B, t);
    hist.add(pv);
    ++t;
  }
  return t;
}

template <class Real>
int32_t densefac_lu_by_rows(Block<Real> &B, const DenseFacOptions &o, uint64_t *work) {
  const double fbig = std::max(o.markowitz, 0.8), fsmall = std::max(o.markowitz, 0.95);
  const Real tol = Real(std::max(kDenseZero, o.sing_tol));
  const int32_t n = B.n, ncols = B.ncols;
  Real *x = B.x, *r = B.r, *v = B.v;
  PivotHistory hist;
  int32_t t = 0, rend = n, fresh = n;
  while (t < rend && t < ncols) {
    if (polled(o)) return -1;
    const bool first_round = fresh > 0;
    if (first_round) --fresh;
    updrowmkl(B, t, ncols, v, r);
    *work += uint64_t(t + 1) * uint64_t(ncols - t);
    Real big = 0;
    for (int32_t j = t; j < ncols; ++j) big = std::max(big, rabs(r[j - t]));
    const Real bound = std::max(tol, big * Real(big > Real(10) ? fbig : fsmall));
    int32_t best = -1;
    double best_key = -1.0;
    for (int32_t j = t; j < ncols; ++j) {
      Real a = rabs(r[j - t]);
      if (a == 0 || a < bound) continue;
      double key = B.wcol[j] * double(a);
      if (key > best_key) {
        best_key = key;
        best = j;
      }
    }
    if (best < 0) {
      // Dependent row: it moves behind the rows still to do, unpivoted.
      B.rotate_row_back(t, rend);
      --rend;
      continue;
    }
    const Real rv = r[best - t];
    if (best != t && first_round && t + 1 < rend && hist.defers(double(rabs(rv)), t)) {
      B.rotate_row_back(t, rend);
      continue;
    }
    B.swap_cols(t, best);
    std::copy(B.col(t), B.col(t) + n, x);
    updcolmkl(B, t, x);
    *work += uint64_t(t + 1) * uint64_t(n);
    if (rabs(x[t]) < tol) x[t] = rv;
    std::copy(x, x + n, B.col(t));
    densefac_scale_l(B, t);
    hist.add(double(rabs(B.at(t, t))));
    ++t;
  }
  return t;
}

// Pivot search of step t of the right-looking mode: the remaining rows in
// order, the entry of largest magnitude; once a candidate exists the scan
// stops after a row at least as wide as the scan limit (5% of the rows
// left, 10 to 100). A row whose largest entry is at most tol ends the
// search without a pivot (false).
template <class Real>
bool densefac_search_pivot(Block<Real> &B, int32_t t, Real tol, uint64_t *work, int32_t *br_out,
                           int32_t *bc_out) {
  const int32_t n = B.n, ncols = B.ncols;
  const int32_t limit = std::clamp((n - t) / 20, 10, 100);
  int32_t br = -1, bc = -1;
  Real bv = 0;
  for (int32_t i = t; i < n; ++i) {
    Real rmax = 0;
    int32_t rc = -1, width = 0;
    for (int32_t j = t; j < ncols; ++j) {
      Real a = rabs(B.at(i, j));
      if (a > Real(kDenseZero)) ++width;
      if (a > rmax) {
        rmax = a;
        rc = j;
      }
    }
    *work += uint64_t(ncols - t);
    if (rmax <= tol) return false;
    if (rmax > bv) {
      bv = rmax;
      br = i;
      bc = rc;
    }
    if (width >= limit) break;
  }
  if (br < 0) return false;
  *br_out = br;
  *bc_out = bc;
  return true;
}

template <class Real>
int32_t densefac_lu_by_search(Block<Real> &B, const DenseFacOptions &o, uint64_t *work) {
  const Real tol = Real(std::max(kDenseZero, o.sing_tol));
  const int32_t n = B.n, ncols = B.ncols;
  int32_t t = 0;
  while (t < n && t < ncols) {
    int32_t br = -1, bc = -1;
    if (!densefac_search_pivot(B, t, tol, work, &br, &bc)) break;
    B.swap_rows(t, br);
    B.swap_cols(t, bc);
    densefac_scale_l(B, t);
    Real *pc = B.col(t);
    for (int32_t j = t + 1; j < ncols; ++j) {
      Real u = B.at(t, j);
      if (rabs(u) <= Real(kDenseZero)) {
        B.at(t, j) = 0;
        continue;
      }
      Real *c = B.col(j);
      for (int32_t i = t + 1; i < n; ++i)
        if (pc[i] != 0) c[i] -= pc[i] * u;
    }
    *work += uint64_t(n - t) * uint64_t(ncols - t);
    ++t;
  }
  return t;
}

}  // namespace

int32_t densefac_choose_mode(const DenseFacOptions &o) {
  if (o.mode == 1 || o.mode == 2 || o.mode == 3) return o.mode;
  if (o.markowitz > 0.1) return 2;
  return (o.default_mode == 1 || o.default_mode == 2) ? o.default_mode : 3;
}

template <class Real>
int32_t densefac_factorize(Real *a, int32_t n, int32_t ncols, int32_t lda, int32_t *perm_row,
                        int32_t *perm_col, const DenseFacOptions *opt, DetClock *clock) {
  DenseFacOptions o = opt != nullptr ? *opt : DenseFacOptions{};
  Allocator *al = o.alloc != nullptr ? o.alloc : zlvallocator_default;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 4, sizeof(double), int64_t(n) + ncols + 2, sizeof(Real),
                       2 * int64_t(n) + 2, sizeof(Real), int64_t(ncols) + 1, 1, int64_t(ncols) + 16))
    return -1;
  char *block = static_cast<char *>(zlvsys_malloc(al, bytes));
  if (block == nullptr) return -1;
  auto up16 = [](uint64_t b) { return (b + 15) & ~uint64_t{15}; };
  Block<Real> B{a, n, ncols, lda, perm_row, perm_col, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  B.wrow = reinterpret_cast<double *>(block);
  B.wcol = B.wrow + n;
  B.x = reinterpret_cast<Real *>(block + up16(sizeof(double) * (uint64_t(n) + ncols + 2)));
  B.v = B.x + n + 1;
  B.r = reinterpret_cast<Real *>(reinterpret_cast<char *>(B.x) +
                                 up16(sizeof(Real) * (2 * uint64_t(n) + 2)));
  B.deferred = reinterpret_cast<uint8_t *>(reinterpret_cast<char *>(B.r) +
                                           up16(sizeof(Real) * (uint64_t(ncols) + 1)));
  for (int32_t i = 0; i < n; ++i) {
    perm_row[i] = i;
    B.wrow[i] = o.row_weight != nullptr ? o.row_weight[i] : double(i + 1);
  }
  for (int32_t j = 0; j < ncols; ++j) {
    perm_col[j] = j;
    B.deferred[j] = 0;
    B.wcol[j] = o.col_weight != nullptr ? o.col_weight[j] : 1.0 / double(j + 2);
  }
  uint64_t work = uint64_t(n) * uint64_t(ncols);
  int32_t rank = 0;
  if (o.poll_status != nullptr) *o.poll_status = 0;
  switch (densefac_choose_mode(o)) {
    case 1: rank = densefac_lu_by_search(B, o, &work); break;
    case 2: rank = densefac_lu_by_rows(B, o, &work); break;
    default: {
      int32_t exchanges = 0;
      rank = densefac_lu_by_columns(B, o, &work, &exchanges);
      // Many exchanges: the row-wise mode suits these blocks better.
      if (rank >= 0 && rank > 70 && rank - 50 < 5 * exchanges && opt != nullptr && opt->default_mode_out != nullptr)
        *opt->default_mode_out = 2;
      break;
    }
  }
  zlvsys_free(al, &block);
  detclock_charge(clock != nullptr ? clock : detmt_dummy_clock(), work);
  return rank;
}

template int32_t densefac_factorize<double>(double *, int32_t, int32_t, int32_t, int32_t *, int32_t *,
                                         const DenseFacOptions *, DetClock *);
template int32_t densefac_factorize<long double>(long double *, int32_t, int32_t, int32_t, int32_t *,
                                              int32_t *, const DenseFacOptions *, DetClock *);
