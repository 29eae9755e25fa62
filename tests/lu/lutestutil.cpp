/*
 * Builds small dense matrices, feeds them to the factor kernel, and checks the resulting factor
 * against independent arithmetic. A dense matrix is packed into a column view and factorized into
 * a record; the reference solves then walk that record's L, scaling and U arrays entry by entry,
 * while the dense multiply and solve work from the matrix alone and never touch a record. The
 * reference and dense solves accumulate in long double and round to double on return, which keeps
 * their own rounding small beside the error being measured.
 */
#include "lutestutil.h"

#include <cmath>
#include <random>
#include <utility>

namespace zelvo_test {

// Packs the nonzeros column after column, with half-open ranges per column. Columns (3,1) and
// (0,3) give begin 0,2, end 2,3 and row 0,1,1. Exact zeros are dropped, so an empty column has
// begin equal to end.
ColumnStore::ColumnStore(const DenseMatrix &b) {
  begin.resize(size_t(b.k));
  end.resize(size_t(b.k));
  for (int32_t j = 0; j < b.k; ++j) {
    begin[size_t(j)] = int64_t(row.size());
    for (int32_t i = 0; i < b.m; ++i) {
      if (b.at(i, j) != 0.0) {
        row.push_back(i);
        value.push_back(b.at(i, j));
      }
    }
    end[size_t(j)] = int64_t(row.size());
  }
  view.m = b.m;
  view.k = b.k;
  // The pointers are taken only after the last push_back, since growth moves the buffers. They
  // refer to this object's vectors, so the view must not outlive it.
  view.begin = begin.data();
  view.end = end.data();
  view.row = row.data();
  view.value = value.data();
}

// Puts one large entry per column on a random permutation, then adds per_col small ones. The large
// entry lies between 1 and 2 and each addition is at most 0.5 in size, so with per_col 2 the
// additions sum to at most 1 in a column. Larger values give no such bound.
DenseMatrix random_sparse_basis(int32_t m, int32_t per_col, uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  // The distribution needs a lower bound no greater than its upper one, hence the special case for
  // m = 0.
  std::uniform_int_distribution<int32_t> pick(0, m > 0 ? m - 1 : 0);
  std::vector<int32_t> perm(static_cast<size_t>(m));
  for (int32_t i = 0; i < m; ++i) perm[size_t(i)] = i;
  for (int32_t i = m - 1; i > 0; --i) {
    std::uniform_int_distribution<int32_t> d(0, i);
    std::swap(perm[size_t(i)], perm[size_t(d(gen))]);
  }
  DenseMatrix b(m, m);
  for (int32_t j = 0; j < m; ++j) {
    b.at(perm[size_t(j)], j) = 1.0 + std::fabs(unit(gen));
    // Uses += because a pick may repeat a row or hit the permutation entry; a column can therefore
    // hold fewer than per_col + 1 nonzeros.
    for (int32_t e = 0; e < per_col; ++e) b.at(pick(gen), j) += 0.5 * unit(gen);
  }
  return b;
}

template <class Real, class Index>
int fill_factor_from_dense(ZLVENV *env, LuFactorT<Real, Index> **out, const DenseMatrix &b,
                           double markowitz, int32_t *row_done, int32_t *pos_done,
                           double rfilemul) {
  // A record passed in is reused; a new one is left in *out for the caller to free, even when the
  // factorization then fails.
  if (*out == nullptr) {
    int st = lu_record_create<Real, Index>(env, out, b.m, 100, 1);
    if (st != 0) return st;
  }
  ColumnStore cs(b);
  std::vector<int32_t> rd(size_t(b.m) + 1), pd(size_t(b.k) + 1);
  FactorKernelArgs args;
  args.markowitz = markowitz;
  args.rfilemul = rfilemul;
  // Callers that don't need the row and position marks get local arrays, which last only for this
  // call.
  args.row_done = row_done != nullptr ? row_done : rd.data();
  args.pos_done = pos_done != nullptr ? pos_done : pd.data();
  return factor_a_factorize<Real, Index>(env, *out, &cs.view, &args, nullptr);
}

// Solves B z = b: L by columns in slot order, then the scaling, then U backwards. Input is indexed
// by row, the result by position. For B with rows (3,0) and (1,3), pivoted down the diagonal, b =
// (3,1) becomes (3,0) through the stored multiplier -1/3, and scaling by 1/3 gives z = (1,0).
template <class Real, class Index>
std::vector<double> ref_ftran(const LuFactorT<Real, Index> *f, const std::vector<double> &b) {
  const int32_t m = f->m;
  std::vector<long double> x(b.begin(), b.end());
  for (int32_t s = 0; s < m; ++s) {
    long double xr = x[size_t(f->row_of_slot[s])];
    if (xr == 0) continue;
    // L values are stored already negated, so they are added. Slots must ascend, because a slot's
    // pivot row has to receive all earlier updates before it is read.
    for (Index q = f->l_col_begin[s]; q < f->l_col_end[s]; ++q)
      x[size_t(f->l_index[q])] += xr * static_cast<long double>(f->l_value[q]);
  }
  std::vector<long double> w(static_cast<size_t>(m));
  for (int32_t s = 0; s < m; ++s)
    w[size_t(s)] = x[size_t(f->row_of_slot[s])] * static_cast<long double>(f->pivot_scale[s]);
  std::vector<double> z(static_cast<size_t>(m));
  // U has an implied unit diagonal after scaling, so w at the step's slot is already the answer
  // once all later steps have been subtracted.
  for (int32_t t = m - 1; t >= 0; --t) {
    int32_t s = f->slot_of_step[t], p = f->position_of_step[t];
    long double zp = w[size_t(s)];
    z[size_t(p)] = double(zp);
    for (Index q = f->u_col_begin[p]; q < f->u_col_end[p]; ++q)
      w[size_t(f->u_col_slot[q])] -= static_cast<long double>(f->u_col_value[q]) * zp;
  }
  return z;
}

// Reads U through its row arrays, where ref_ftran uses the column arrays, so running both solves
// exercises both copies of U.
template <class Real, class Index>
std::vector<double> ref_btran(const LuFactorT<Real, Index> *f, const std::vector<double> &c) {
  // B^T y = c: U^T v = c (by U rows in step order), scale, then L^T.
  const int32_t m = f->m;
  std::vector<long double> cc(c.begin(), c.end());
  std::vector<long double> v(static_cast<size_t>(m));  // by slot
  for (int32_t t = 0; t < m; ++t) {
    int32_t s = f->slot_of_step[t], p = f->position_of_step[t];
    long double vs = cc[size_t(p)];
    v[size_t(s)] = vs;
    if (vs == 0) continue;
    for (Index q = f->u_row_begin[s]; q < f->u_row_end[s]; ++q)
      cc[size_t(f->u_row_position[q])] -= static_cast<long double>(f->u_row_value[q]) * vs;
  }
  std::vector<long double> y(static_cast<size_t>(m));
  for (int32_t s = 0; s < m; ++s)
    y[size_t(f->row_of_slot[s])] = v[size_t(s)] * static_cast<long double>(f->pivot_scale[s]);
  // The transposed L runs in descending slot order, the reverse of ref_ftran, because each sum
  // needs the final y of rows pivoted later.
  for (int32_t s = m - 1; s >= 0; --s) {
    long double acc = 0;
    for (Index q = f->l_col_begin[s]; q < f->l_col_end[s]; ++q)
      acc += static_cast<long double>(f->l_value[q]) * y[size_t(f->l_index[q])];
    y[size_t(f->row_of_slot[s])] += acc;
  }
  return std::vector<double>(y.begin(), y.end());
}

std::vector<double> dense_mul(const DenseMatrix &b, const std::vector<double> &x, bool transpose) {
  std::vector<double> y(size_t(transpose ? b.k : b.m), 0.0);
  for (int32_t j = 0; j < b.k; ++j)
    for (int32_t i = 0; i < b.m; ++i) {
      if (transpose) {
        y[size_t(j)] += b.at(i, j) * x[size_t(i)];
      } else {
        y[size_t(i)] += b.at(i, j) * x[size_t(j)];
      }
    }
  return y;
}

// Gaussian elimination with partial pivoting on a copy of b. The matrix must be square and
// nonsingular, as pivots are divided by without a test. Transposing while copying lets one
// elimination serve both directions.
std::vector<double> dense_solve(const DenseMatrix &b, const std::vector<double> &rhs,
                                bool transpose) {
  const int32_t n = b.m;
  std::vector<long double> a(size_t(n) * n);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j)
      a[size_t(i) * n + j] = transpose ? b.at(j, i) : b.at(i, j);
  std::vector<long double> x(rhs.begin(), rhs.end());
  for (int32_t c = 0; c < n; ++c) {
    int32_t piv = c;
    for (int32_t i = c + 1; i < n; ++i)
      if (std::fabs(double(a[size_t(i) * n + c])) > std::fabs(double(a[size_t(piv) * n + c]))) piv = i;
    for (int32_t j = 0; j < n; ++j) std::swap(a[size_t(c) * n + j], a[size_t(piv) * n + j]);
    std::swap(x[size_t(c)], x[size_t(piv)]);
    for (int32_t i = c + 1; i < n; ++i) {
      long double l = a[size_t(i) * n + c] / a[size_t(c) * n + c];
      if (l == 0) continue;
      for (int32_t j = c; j < n; ++j) a[size_t(i) * n + j] -= l * a[size_t(c) * n + j];
      x[size_t(i)] -= l * x[size_t(c)];
    }
  }
  for (int32_t i = n - 1; i >= 0; --i) {
    long double s = x[size_t(i)];
    for (int32_t j = i + 1; j < n; ++j) s -= a[size_t(i) * n + j] * x[size_t(j)];
    x[size_t(i)] = s / a[size_t(i) * n + i];
  }
  return std::vector<double>(x.begin(), x.end());
}

// Different lengths give infinity, which exceeds any finite tolerance; two empty vectors give 0.
double max_abs_diff(const std::vector<double> &a, const std::vector<double> &b) {
  double d = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) d = std::fmax(d, std::fabs(a[i] - b[i]));
  return a.size() == b.size() ? d : INFINITY;
}

template <class Real, class Index>
double factor_residual(const LuFactorT<Real, Index> *f, const DenseMatrix &b) {
  // Column p of B equals L D U e_p; compare B z for unit z via ftran: B^-1 B e_p = e_p.
  double worst = 0;
  for (int32_t p = 0; p < b.k; ++p) {
    std::vector<double> col(size_t(b.m));
    for (int32_t i = 0; i < b.m; ++i) col[size_t(i)] = b.at(i, p);
    std::vector<double> z = ref_ftran(f, col);
    for (int32_t q = 0; q < b.k; ++q) worst = std::fmax(worst, std::fabs(z[size_t(q)] - (q == p ? 1.0 : 0.0)));
  }
  return worst;
}

// The templates are defined in this source file, so other test files can link only against the
// instantiations listed here. A further template or Real and Index pair must be added to the list.
#define ZLV_TU_INST(R, I)                                                                     \
  template int fill_factor_from_dense<R, I>(ZLVENV *, LuFactorT<R, I> **, const DenseMatrix &, \
                                            double, int32_t *, int32_t *, double);                     \
  template std::vector<double> ref_ftran<R, I>(const LuFactorT<R, I> *,                        \
                                               const std::vector<double> &);                   \
  template std::vector<double> ref_btran<R, I>(const LuFactorT<R, I> *,                        \
                                               const std::vector<double> &);                   \
  template double factor_residual<R, I>(const LuFactorT<R, I> *, const DenseMatrix &);
ZLV_TU_INST(double, int64_t)
ZLV_TU_INST(double, int32_t)
ZLV_TU_INST(long double, int64_t)
ZLV_TU_INST(long double, int32_t)

}  // namespace zelvo_test
