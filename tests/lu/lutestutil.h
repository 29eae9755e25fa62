// Test-only helpers for the factor code: dense bases, their column views,
// filling a factor record from a dense basis through kernel A, and
// reference solves with the static factor (no etas) and with dense
// Gaussian elimination.
#pragma once
#include <cstdint>
#include <vector>

#include "zelvo/lu/factor.h"
#include "zelvo/lu/lu.h"

namespace zelvo_test {

// Column-major m x k matrix.
struct DenseMatrix {
  int32_t m = 0;
  int32_t k = 0;
  std::vector<double> a;
  DenseMatrix() = default;
  DenseMatrix(int32_t rows, int32_t cols) : m(rows), k(cols), a(size_t(rows) * cols, 0.0) {}
  double &at(int32_t i, int32_t j) { return a[size_t(j) * m + i]; }
  double at(int32_t i, int32_t j) const { return a[size_t(j) * m + i]; }
};

// Compressed columns of a dense matrix (entries of magnitude > 0), owning
// the arrays behind the FactorColumns view.
struct ColumnStore {
  std::vector<int64_t> begin, end;
  std::vector<int32_t> row;
  std::vector<double> value;
  FactorColumns view{};
  explicit ColumnStore(const DenseMatrix &b);
};

// Random sparse nonsingular-ish basis: a permuted diagonal of values in
// [1, 2] plus about `per_col` off-diagonal entries per column in [-1, 1].
DenseMatrix random_sparse_basis(int32_t m, int32_t per_col, uint64_t seed);

// Fills a new record of order b.m (created when *out is null, else reused)
// by kernel A on the columns of b; returns the kernel's status.
template <class Real, class Index>
int fill_factor_from_dense(ZLVENV *env, LuFactorT<Real, Index> **out, const DenseMatrix &b,
                           double markowitz = 0.01, int32_t *row_done = nullptr,
                           int32_t *pos_done = nullptr, double rfilemul = 3.0);

// Solves B z = b (ftran) and B^T y = c (btran) with the static factor:
// L columns, pivot scales and U by its column file (ftran) / row file
// (btran). Results in position space (ftran) and row space (btran).
template <class Real, class Index>
std::vector<double> ref_ftran(const LuFactorT<Real, Index> *f, const std::vector<double> &b);
template <class Real, class Index>
std::vector<double> ref_btran(const LuFactorT<Real, Index> *f, const std::vector<double> &c);

// Dense multiply and Gaussian elimination with partial pivoting.
std::vector<double> dense_mul(const DenseMatrix &b, const std::vector<double> &x, bool transpose);
std::vector<double> dense_solve(const DenseMatrix &b, const std::vector<double> &rhs,
                                bool transpose);
double max_abs_diff(const std::vector<double> &a, const std::vector<double> &b);

// Dense L (unit lower in row space, m x m, column-major by slot) and U
// (m x m, slot x position) reconstructed from the record; for checking
// L U == P B Q entry by entry.
template <class Real, class Index>
double factor_residual(const LuFactorT<Real, Index> *f, const DenseMatrix &b);

}  // namespace zelvo_test
