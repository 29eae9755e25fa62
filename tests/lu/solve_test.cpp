// Forward and backward solves against dense Gaussian elimination, on fresh
// factors and after Forrest-Tomlin updates driven through the solves and
// the eta file; search and sweep paths agree; work storage stays zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <type_traits>
#include <vector>

#include "solvefixture.h"

using namespace zelvo_test;
using namespace zelvo_solve_test;

namespace {

template <class T>
class Solves : public ::testing::Test {};
TYPED_TEST_SUITE(Solves, Variants);

TYPED_TEST(Solves, AgreeWithDenseSolvesFreshAndAfterUpdates) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  for (int32_t m : {1, 9, 70, 400})
    for (int32_t k : {0, 12}) {
      Fixture<R, I> fx(m, m > 100 ? 1 : 2, uint64_t(m) * 7 + 1);
      if (k > 0 && m > 1) {
        ASSERT_GT(fx.update(k, uint64_t(m) + 3), k / 2) << m;
      }
      SCOPED_TRACE(::testing::Message() << "m=" << m << " updates=" << fx.f->updates);
      check_all_solves(fx, uint64_t(m) * 13 + uint64_t(k));
      fx.f->hypersparse_off = 1;
      check_all_solves(fx, uint64_t(m) * 13 + uint64_t(k));
    }
}

// Search and sweep forms give the same values on both sides of their
// switching thresholds (m against 50 n, 30 n and 20 n).
TYPED_TEST(Solves, SearchAndSweepAgreeAtThresholds) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  for (int32_t m : {60, 61, 100, 101, 150, 151})
    for (int32_t n : {1, 2, 3}) {
      Fixture<R, I> fx(m, 1, uint64_t(m) * 5 + uint64_t(n));
      fx.update(5, uint64_t(m));
      std::mt19937_64 gen(uint64_t(m + n));
      std::vector<double> rhs = random_rhs(m, n, gen);
      Sparse a(rhs);
      Result on(m), off(m);
      std::vector<int32_t> i1(static_cast<size_t>(m)), i2(static_cast<size_t>(m));
      std::vector<double> v1(static_cast<size_t>(m)), v2(static_cast<size_t>(m));
      SparseVec b1{0, i1.data(), v1.data()}, b2{0, i2.data(), v2.data()};
      solve_ftran_spike(fx.f, &on.d, &a.v, fx.clock);
      solve_btran_sparse(fx.f, &b1, &a.v, fx.clock);
      fx.f->hypersparse_off = 1;
      solve_ftran_spike(fx.f, &off.d, &a.v, fx.clock);
      solve_btran_sparse(fx.f, &b2, &a.v, fx.clock);
      EXPECT_LT(max_abs_diff(on.val, off.val), 1e-12 * scale_of(on.val)) << m << " " << n;
      EXPECT_LT(max_abs_diff(densify(b1, m), densify(b2, m)), 1e-12 * scale_of(densify(b1, m)));
      EXPECT_TRUE(fx.work_is_zero());
    }
}

TYPED_TEST(Solves, EmptyRightHandSideAndRowOfInverseCache) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  Fixture<R, I> fx(200, 1, 99);
  const int32_t m = 200;
  Result r(m);
  SparseVec empty{0, nullptr, nullptr};
  solve_ftran_spike(fx.f, &r.d, &empty, fx.clock);
  EXPECT_EQ(r.d.nnz, 0);
  EXPECT_EQ(fx.f->spike.count, 0);
  std::vector<int32_t> oi(static_cast<size_t>(m));
  std::vector<double> ov(static_cast<size_t>(m));
  SparseVec out{0, oi.data(), ov.data()};
  solve_btran_sparse(fx.f, &out, &empty, fx.clock);
  EXPECT_EQ(out.count, 0);
  EXPECT_TRUE(fx.work_is_zero());
  // The cached row of U^-1 is computed once per position.
  solve_urow_for_update(fx.f, 5, fx.clock);
  std::vector<int32_t> first(fx.f->u_inverse_row.indices, fx.f->u_inverse_row.indices + fx.f->u_inverse_row.count);
  uint64_t before = fx.clock->count;
  solve_urow_for_update(fx.f, 5, fx.clock);
  EXPECT_EQ(fx.clock->count, before);
  EXPECT_EQ(std::vector<int32_t>(fx.f->u_inverse_row.indices, fx.f->u_inverse_row.indices + fx.f->u_inverse_row.count),
            first);
  // Its first pair is (slot of p, 1).
  EXPECT_EQ(first[0], fx.f->slot_of_step[fx.f->step_of_position[5]]);
  EXPECT_EQ(double(reinterpret_cast<R *>(fx.f->u_inverse_row.values)[0]), 1.0);
  EXPECT_TRUE(fx.work_is_zero());
}

// On a factor of 40 rows the row of U^-1 is found by the sweep alone. Its
// charge is one per pair plus the U row it spreads, and for the sweep the
// pairs found times the average U row (U size / m); the steps the sweep
// passes over without finding a pair cost nothing.
TYPED_TEST(Solves, RowOfInverseSweepChargesByPairsFound) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  for (uint64_t seed : {7u, 31u}) {
    Fixture<R, I> fx(40, 2, seed);
    LuFactorT<R, I> *f = fx.f;
    const int32_t m = f->m;
    const double u = f->factor_nnz - double(f->l_nnz);
    ASSERT_GT(u, 0.0);
    int32_t short_rows = 0;
    for (int32_t p = 0; p < m; ++p) {
      f->u_inverse_row.count = 0;
      f->u_inverse_row_position = -1;
      const uint64_t before = fx.clock->count;
      solve_urow_for_update(f, p, fx.clock);
      const SparseVec &row = f->u_inverse_row;
      ASSERT_GE(row.count, 1);
      const int32_t s0 = f->slot_of_step[f->step_of_position[p]];
      uint64_t want = 1;
      if (f->u_row_end[s0] != f->u_row_begin[s0]) {
        want = 0;
        for (int32_t q = 0; q < row.count; ++q) {
          const int32_t s = row.indices[q];
          want += uint64_t(f->u_row_end[s] - f->u_row_begin[s]) + 1;
        }
        want += uint64_t(double(row.count) * u / double(m));
        if (row.count * 4 < m - f->step_of_position[p]) ++short_rows;
      }
      EXPECT_EQ(fx.clock->count - before, want) << "seed " << seed << " position " << p;
      EXPECT_TRUE(fx.work_is_zero());
    }
    // The table holds rows whose pairs are far fewer than the steps swept.
    EXPECT_GT(short_rows, 0) << seed;
  }
}

}  // namespace

namespace {


// y += sigma * row r of B^-1, from the newest eta after an update and by a
// unit solve without updates; sigma applies in both cases.
TYPED_TEST(Solves, RowAddScalesInBothBranches) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  for (int32_t m : {12, 300}) {
    Fixture<R, I> fx(m, 1, uint64_t(m) + 5);
    std::vector<double> y0(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) y0[size_t(i)] = std::cos(double(i));
    const double sigma = -2.5;
    // No update: any position.
    std::vector<double> y = y0;
    solve_btran_row_add(fx.f, y.data(), 3, fx.clock, sigma);
    std::vector<double> row = dense_row_of_inverse(fx.b, 3), want = y0;
    for (int32_t i = 0; i < m; ++i) want[size_t(i)] += sigma * row[size_t(i)];
    EXPECT_LT(max_abs_diff(y, want), 1e-9 * m * scale_of(want)) << m;
    EXPECT_EQ(fx.f->u_inverse_row_position, -1);
    EXPECT_TRUE(fx.work_is_zero());
    // After updates: the position replaced last.
    ASSERT_GT(fx.update(4, 77), 0);
    int32_t r = -1;
    for (int32_t j = 0; j < m; ++j)
      if (fx.f->step_of_position[j] == m - 1) r = j;
    ASSERT_GE(r, 0);
    y = y0;
    int32_t count = fx.eta.count;
    solve_btran_row_add(fx.f, y.data(), r, fx.clock, sigma);
    EXPECT_EQ(fx.eta.count, count);
    row = dense_row_of_inverse(fx.b, r);
    want = y0;
    for (int32_t i = 0; i < m; ++i) want[size_t(i)] += sigma * row[size_t(i)];
    EXPECT_LT(max_abs_diff(y, want), 1e-9 * m * scale_of(want)) << m;
    EXPECT_TRUE(fx.work_is_zero());
    // Pair solve: rho and B^-T alpha.
    std::vector<double> av(static_cast<size_t>(m), 0.0);
    std::vector<int32_t> ai(static_cast<size_t>(m));
    DenseIndexedVec alpha{m, 0, ai.data(), av.data()};
    for (int32_t j : {0, m / 2, m - 1}) {
      av[size_t(j)] = 1.0 + j;
      ai[size_t(alpha.nnz++)] = j;
    }
    std::vector<int32_t> oi(static_cast<size_t>(m));
    std::vector<double> ov(static_cast<size_t>(m)), w(static_cast<size_t>(m), 9.0);
    SparseVec out{0, oi.data(), ov.data()};
    solve_btran_pair(fx.f, &out, r, w.data(), &alpha, fx.clock);
    EXPECT_LT(max_abs_diff(densify(out, m), row), 1e-9 * m * scale_of(row));
    std::vector<double> wt = dense_solve(fx.b, av, true);
    EXPECT_LT(max_abs_diff(w, wt), 1e-9 * m * scale_of(wt));
    EXPECT_TRUE(fx.work_is_zero());
  }
}

TYPED_TEST(Solves, PathCountsCapAndPermute) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  // Identity pattern: x is v permuted to positions.
  const int32_t m = 6;
  DenseMatrix id(m, m);
  for (int32_t i = 0; i < m; ++i) id.at((i + 2) % m, i) = 2.0;
  LuFactorT<R, I> *f = nullptr;
  ASSERT_EQ((fill_factor_from_dense<R, I>(nullptr, &f, id)), 0);
  std::vector<double> v = {1, 2, 3, 4, 5, 6}, x(static_cast<size_t>(m));
  solve_ftran_path_count(f, x.data(), v.data(), detmt_dummy_clock());
  for (int32_t j = 0; j < m; ++j) EXPECT_EQ(x[size_t(j)], v[size_t((j + 2) % m)]);
  lu_record_free(nullptr, &f);
  // A dense lower-triangular pattern: counts grow and stop at m.
  DenseMatrix lo(m, m);
  for (int32_t j = 0; j < m; ++j)
    for (int32_t i = j; i < m; ++i) lo.at(i, j) = i == j ? 4.0 : 1.0;
  ASSERT_EQ((fill_factor_from_dense<R, I>(nullptr, &f, lo)), 0);
  std::vector<double> ones(static_cast<size_t>(m), 1.0);
  solve_ftran_path_count(f, ones.data(), ones.data(), detmt_dummy_clock());
  double top = 0;
  for (double c : ones) {
    EXPECT_GE(c, 1.0);
    EXPECT_LE(c, double(m));
    top = std::max(top, c);
  }
  EXPECT_EQ(top, double(m));
  // Charged as the dense forward solve with the same factor.
  DetClock by_count{}, by_solve{};
  std::vector<double> y(static_cast<size_t>(m), 1.0);
  solve_ftran_path_count(f, y.data(), y.data(), &by_count);
  solve_ftran(f, y.data(), y.data(), &by_solve);
  EXPECT_GT(by_solve.count, 0u);
  EXPECT_EQ(by_count.count, by_solve.count);
  lu_record_free(nullptr, &f);
}

// Condition estimate: identity 1, a tiny bound 1e75, otherwise a lower
// bound of the true infinity-norm condition number that is not far off.
TYPED_TEST(Solves, ConditionEstimate) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  {
    const int32_t m = 5;
    DenseMatrix id(m, m);
    for (int32_t i = 0; i < m; ++i) id.at(i, i) = 1.0;
    LuFactorT<R, I> *f = nullptr;
    ASSERT_EQ((fill_factor_from_dense<R, I>(nullptr, &f, id)), 0);
    double est = 0;
    EXPECT_EQ(solve_condition_factor(nullptr, f, 1.0, 1e37, &est), 0);
    EXPECT_EQ(est, 1.0);
    EXPECT_EQ(solve_condition_factor(nullptr, f, 1.0, 0.5, &est), 0);
    EXPECT_EQ(est, 1e75);
    for (int32_t i = 0; i < m; ++i) EXPECT_EQ(f->work_a[i], 0);
    lu_record_free(nullptr, &f);
  }
  for (int32_t m : {4, 10, 25})
    for (uint64_t seed : {1u, 2u, 3u}) {
      Fixture<R, I> fx(m, 2, seed * 100 + uint64_t(m));
      fx.update(3, seed);
      double bnorm = 0, inorm = 0;
      for (int32_t i = 0; i < m; ++i) {
        double s = 0;
        for (int32_t j = 0; j < m; ++j) s += std::fabs(fx.b.at(i, j));
        bnorm = std::max(bnorm, s);
        std::vector<double> row = dense_row_of_inverse(fx.b, i);
        double t = 0;
        for (double v : row) t += std::fabs(v);
        inorm = std::max(inorm, t);
      }
      // Rows of B^-1 by position are rows of the inverse; the inf-norm of
      // B^-1 is its largest row sum.
      const double kappa = bnorm * inorm;
      double est = 0;
      ASSERT_EQ(solve_condition_factor(nullptr, fx.f, bnorm, 1e37, &est), 0);
      EXPECT_LE(est, kappa * (1 + 1e-9)) << m;
      EXPECT_GE(est, kappa / (10.0 * m)) << m;
      EXPECT_TRUE(fx.work_is_zero());
    }
}

}  // namespace

namespace {

// Pair solve: rho = row r of B^-1 and w = B^-T alpha in one traversal, on
// both sides of the search switches and with the search off; the second
// vector's magnitudes stay far above its keep threshold here.
TYPED_TEST(Solves, PairSolveAgreesWithDenseSolves) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  for (int32_t m : {20, 31, 32, 250})
    for (int32_t k : {0, 6}) {
      Fixture<R, I> fx(m, 1, uint64_t(m) * 3 + uint64_t(k));
      if (k > 0) fx.update(k, uint64_t(m) + 11);
      std::mt19937_64 gen(uint64_t(m + k));
      for (int32_t na : {0, 1, 4, m}) {
        std::vector<double> av(size_t(m), 0.0);
        std::vector<int32_t> ai(static_cast<size_t>(m));
        DenseIndexedVec alpha{m, 0, ai.data(), av.data()};
        std::uniform_int_distribution<int32_t> pick(0, m - 1);
        for (int32_t e = 0; e < na; ++e) {
          int32_t j = pick(gen);
          if (av[size_t(j)] != 0) continue;
          av[size_t(j)] = 1.0 + 0.5 * double(e % 3);
          ai[size_t(alpha.nnz++)] = j;
        }
        const int32_t r = pick(gen);
        std::vector<double> row = dense_row_of_inverse(fx.b, r), wt = dense_solve(fx.b, av, true);
        for (int off : {0, 1}) {
          fx.f->hypersparse_off = off;
          std::vector<int32_t> oi(static_cast<size_t>(m));
          std::vector<double> ov(static_cast<size_t>(m)), w(static_cast<size_t>(m), 9.0);
          SparseVec out{0, oi.data(), ov.data()};
          uint64_t c1 = 7, c2 = 7;
          solve_btran_pair_counted(fx.f, &out, r, w.data(), &alpha, &c1, &c2, fx.clock);
          SCOPED_TRACE(::testing::Message() << "m=" << m << " k=" << k << " na=" << na << " off=" << off);
          EXPECT_LT(max_abs_diff(densify(out, m), row), 1e-9 * m * scale_of(row));
          EXPECT_LT(max_abs_diff(w, wt), 1e-9 * m * scale_of(wt));
          EXPECT_GT(c1, 0u);
          if (na == 0) {
            EXPECT_EQ(c2, 0u);
            EXPECT_EQ(w, std::vector<double>(size_t(m), 0.0));
          }
          EXPECT_TRUE(fx.work_is_zero());
        }
        fx.f->hypersparse_off = 0;
      }
    }
}

// The second vector is kept below 1e-7 (double variants) only where the
// first is kept too.
TYPED_TEST(Solves, PairSolveDropsSmallSecondValuesAlone) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  const int32_t m = 5;
  DenseMatrix d(m, m);
  for (int32_t i = 0; i < m; ++i) d.at((i + 1) % m, i) = 2.0;  // position i pivots row i+1
  LuFactorT<R, I> *f = nullptr;
  ASSERT_EQ((fill_factor_from_dense<R, I>(nullptr, &f, d)), 0);
  std::vector<double> av(size_t(m), 0.0);
  std::vector<int32_t> ai = {1, 3, 0, 0, 0};
  av[1] = 5e-8;  // the first vector's position
  av[3] = 5e-8;  // alone
  DenseIndexedVec alpha{m, 2, ai.data(), av.data()};
  std::vector<int32_t> oi(static_cast<size_t>(m));
  std::vector<double> ov(static_cast<size_t>(m)), w(static_cast<size_t>(m), 1.0);
  SparseVec out{0, oi.data(), ov.data()};
  solve_btran_pair(f, &out, 1, w.data(), &alpha, detmt_dummy_clock());
  ASSERT_EQ(out.count, 1);
  EXPECT_EQ(out.indices[0], 2);
  EXPECT_DOUBLE_EQ(out.values[0], 0.5);
  std::vector<double> want(size_t(m), 0.0);
  want[2] = 2.5e-8;
  if (!std::is_same_v<R, double>) want[4] = 2.5e-8;  // kept above 1e-12 in extended precision
  for (int32_t i = 0; i < m; ++i) EXPECT_NEAR(w[size_t(i)], want[size_t(i)], 1e-20) << i;
  lu_record_free(nullptr, &f);
}

// alpha is read only below its dim, listed or not: a position past dim
// (here with a value in the caller's larger buffer) is not taken.
TYPED_TEST(Solves, PairSolveReadsAlphaOnlyBelowItsDim) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  const int32_t m = 5;
  DenseMatrix d(m, m);
  for (int32_t i = 0; i < m; ++i) d.at((i + 1) % m, i) = 2.0;
  LuFactorT<R, I> *f = nullptr;
  ASSERT_EQ((fill_factor_from_dense<R, I>(nullptr, &f, d)), 0);
  std::vector<double> av(size_t(m), 0.0);
  av[3] = 7.0;
  std::vector<int32_t> ai = {3, 0, 0, 0, 0};
  for (int32_t nnz : {1, -1}) {
    SCOPED_TRACE(nnz);
    DenseIndexedVec alpha{2, nnz, ai.data(), av.data()};
    std::vector<int32_t> oi(static_cast<size_t>(m));
    std::vector<double> ov(static_cast<size_t>(m)), w(static_cast<size_t>(m), 1.0);
    SparseVec out{0, oi.data(), ov.data()};
    solve_btran_pair(f, &out, 1, w.data(), &alpha, detmt_dummy_clock());
    EXPECT_EQ(w, std::vector<double>(size_t(m), 0.0));
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ(out.indices[0], 2);
    EXPECT_DOUBLE_EQ(out.values[0], 0.5);
  }
  lu_record_free(nullptr, &f);
}

}  // namespace

namespace {

// Paired forward solve: an empty secondary leaves the primary solve and its
// spike as the spike-keeping solve has them; counters measure both parts.
TYPED_TEST(Solves, PairedForwardSolveEmptySecondaryAndCounters) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  for (int32_t m : {30, 200}) {
    Fixture<R, I> fx(m, 1, uint64_t(m) + 41);
    fx.update(5, 3);
    std::mt19937_64 gen{uint64_t(m)};
    for (int32_t n : {1, 3, m / 4}) {
      std::vector<double> rhs = random_rhs(m, n, gen);
      Sparse a(rhs);
      Result r1(m), r2(m);
      solve_ftran_spike(fx.f, &r1.d, &a.v, fx.clock);
      std::vector<int32_t> spike(fx.f->spike.indices, fx.f->spike.indices + fx.f->spike.count);
      std::vector<R> sv(rvals_of<R>(fx.f), rvals_of<R>(fx.f) + fx.f->spike.count);
      SparseVec empty{0, nullptr, nullptr};
      std::vector<double> sec(size_t(m), 0.0);
      int64_t wp = 0, ws = 0;
      solve_ftran_pair_measured(fx.f, &r2.d, &a.v, sec.data(), &empty, &wp, &ws, fx.clock);
      EXPECT_LT(max_abs_diff(r1.val, r2.val), 1e-13 * scale_of(r1.val)) << m << " " << n;
      std::vector<int32_t> spike2(fx.f->spike.indices, fx.f->spike.indices + fx.f->spike.count);
      std::sort(spike.begin(), spike.end());
      std::sort(spike2.begin(), spike2.end());
      EXPECT_EQ(spike, spike2);
      EXPECT_EQ(sec, std::vector<double>(size_t(m), 0.0));
      EXPECT_GT(wp, 0);
      EXPECT_EQ(ws, 0);
      EXPECT_TRUE(fx.work_is_zero());
      // A secondary of its own adds secondary-only work.
      std::vector<double> rhs2 = random_rhs(m, n, gen);
      Sparse a2(rhs2);
      wp = ws = 0;
      solve_ftran_pair_measured(fx.f, &r2.d, &a.v, sec.data(), &a2.v, &wp, &ws, fx.clock);
      EXPECT_GT(wp, 0);
      EXPECT_TRUE(fx.work_is_zero());
    }
  }
}

// B = 2 I with one more entry B(0, 1) = 1. Secondary 1e-7 e_1 reaches
// position 0 only through position 1, where the primary e_0 is zero: the
// value 5e-8 there is dropped when it travels through U on the hypersparse
// path and carried on the list and dense paths (x_S(0) = -2.5e-8).
TYPED_TEST(Solves, PairedForwardSolveSecondaryThreshold) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  const int32_t m = 30;
  DenseMatrix d(m, m);
  for (int32_t i = 0; i < m; ++i) d.at(i, i) = 2.0;
  d.at(0, 1) = 1.0;
  LuFactorT<R, I> *f = nullptr;
  ASSERT_EQ((fill_factor_from_dense<R, I>(nullptr, &f, d)), 0);
  ASSERT_EQ(solve_build_l_row_file(nullptr, f), 0);
  const bool through_u = f->u_col_end[1] > f->u_col_begin[1];
  std::vector<int32_t> pi = {0}, si = {1};
  std::vector<double> pv = {1.0}, sv = {1e-7};
  SparseVec pa{1, pi.data(), pv.data()}, sa{1, si.data(), sv.data()};
  for (int off : {0, 1}) {
    f->hypersparse_off = off;
    Result r(m);
    std::vector<double> sec(size_t(m), 0.0);
    solve_ftran_pair(f, &r.d, &pa, sec.data(), &sa, detmt_dummy_clock());
    EXPECT_DOUBLE_EQ(r.val[0], 0.5);
    const double want = off == 0 && through_u ? 0.0 : -2.5e-8;
    EXPECT_NEAR(sec[0], want, 1e-22) << "off=" << off << " through_u=" << through_u;
    for (int32_t j = 1; j < m; ++j) EXPECT_EQ(sec[size_t(j)], 0.0) << j;
  }
  lu_record_free(nullptr, &f);
}

}  // namespace

namespace {

// B = 2 I; column 3 replaced by 2 e_3 + e_5 has pivot exactly 1 and the
// unit row of U^-1: the update stores the identity eta uncounted. The
// accumulating row solve then adds sigma times row 3 of the new inverse.
TYPED_TEST(Solves, RowAddAfterAnIdentityEta) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  const int32_t m = 8, r = 3;
  DenseMatrix b(m, m);
  for (int32_t i = 0; i < m; ++i) b.at(i, i) = 2.0;
  LuFactorT<R, I> *f = nullptr;
  ASSERT_EQ((lu_record_create<R, I>(nullptr, &f, m, 100, 1)), 0);
  ASSERT_EQ((fill_factor_from_dense<R, I>(nullptr, &f, b)), 0);
  ASSERT_EQ(solve_build_l_row_file(nullptr, f), 0);
  EtaFileT<R, I> eta{};
  zlvel_eta_init(&eta);
  ASSERT_EQ(zlvel_eta_alloc(nullptr, &eta, 100, 1, m), 0);
  f->eta = &eta;
  DetClock *clock = detmt_dummy_clock();
  std::vector<int32_t> ai = {3, 5};
  std::vector<double> av = {2.0, 1.0};
  SparseVec a{2, ai.data(), av.data()};
  Result out(m);
  solve_ftran_spike(f, &out.d, &a, clock);
  ASSERT_EQ(out.val[size_t(r)], 1.0);
  solve_urow_for_update(f, r, clock);
  ASSERT_EQ(f->u_inverse_row.count, 1);
  ASSERT_EQ(zlvel_eta_reserve(nullptr, &eta, 1), 0);
  zlvel_eta_append(&eta, f->slot_of_step[f->step_of_position[r]], &f->u_inverse_row, 1.0, clock);
  ASSERT_EQ(eta.count, 0);
  ASSERT_EQ(eta.last_counted, 0);
  int64_t hint = 1;
  double rf = 3.0;
  ASSERT_EQ((ftsolve_replace_column<R, I>(nullptr, f, r, &hint, &rf, 1.0)), 0);
  f->u_inverse_row.count = 0;
  f->u_inverse_row_position = -1;
  b.at(3, r) = 2.0;
  b.at(5, r) = 1.0;
  ASSERT_GT(f->updates, 0);
  std::vector<double> y(size_t(m), 1.0), want(size_t(m), 1.0);
  std::vector<double> row = dense_row_of_inverse(b, r);
  for (int32_t i = 0; i < m; ++i) want[size_t(i)] += -3.0 * row[size_t(i)];
  solve_btran_row_add(f, y.data(), r, clock, -3.0);
  EXPECT_LT(max_abs_diff(y, want), 1e-14);
  EXPECT_EQ(eta.count, 0);
  f->eta = nullptr;
  zlvel_eta_free(nullptr, &eta);
  lu_record_free(nullptr, &f);
}

}  // namespace

namespace {

// B = 2 I: the zero tolerance of each variant decides what survives
// (1e-13 double, 1e-18 extended; a value of exactly the tolerance is
// dropped), a unit row of the inverse is the single pair (row, 1/2), and a
// zero right-hand side gives zero.
TYPED_TEST(Solves, ToleranceAndUnitRowsOnADiagonalBasis) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  const int32_t m = 120;
  DenseMatrix b(m, m);
  for (int32_t i = 0; i < m; ++i) b.at(i, i) = 2.0;
  LuFactorT<R, I> *f = nullptr;
  ASSERT_EQ((fill_factor_from_dense<R, I>(nullptr, &f, b)), 0);
  ASSERT_EQ(solve_build_l_row_file(nullptr, f), 0);
  DetClock *clock = detmt_dummy_clock();
  const bool ext = !std::is_same_v<R, double>;
  // 2e-13 (and 1e-18 extended): the forward solve meets the tolerance after
  // scaling and drops it; the backward solve's dense form tests unit slots
  // before scaling, so these are checked forward only.
  struct Case {
    double rhs;  // solution is rhs / 2
    bool kept_double, kept_ext, backward;
  } cases[] = {{2e-14, false, true, true},
               {2e-13, false, true, false},
               {4e-13, true, true, true},
               {1e-18, false, false, false},
               {0.0, false, false, true}};
  for (const Case &c : cases) {
    for (int off : {0, 1}) {
      f->hypersparse_off = off;
      std::vector<int32_t> ai = {7};
      std::vector<double> av = {c.rhs};
      SparseVec a{1, ai.data(), av.data()};
      Result out(m);
      solve_ftran_sparse(f, &out.d, &a, clock);
      const bool kept = ext ? c.kept_ext : c.kept_double;
      EXPECT_EQ(out.d.nnz, kept ? 1 : 0) << c.rhs << " off=" << off;
      std::vector<int32_t> oi(static_cast<size_t>(m));
      std::vector<double> ov(static_cast<size_t>(m));
      SparseVec bo{0, oi.data(), ov.data()};
      solve_btran_sparse(f, &bo, &a, clock);
      if (c.backward) {
        EXPECT_EQ(bo.count, kept ? 1 : 0) << c.rhs << " off=" << off;
      }
    }
  }
  f->hypersparse_off = 0;
  std::vector<int32_t> oi(static_cast<size_t>(m));
  std::vector<double> ov(static_cast<size_t>(m));
  SparseVec row{0, oi.data(), ov.data()};
  solve_btran_row(f, &row, 11, clock);
  ASSERT_EQ(row.count, 1);
  EXPECT_EQ(row.indices[0], 11);
  EXPECT_EQ(row.values[0], 0.5);
  std::vector<double> y(size_t(m), 3.0), zero(size_t(m), 0.0);
  solve_btran(f, y.data(), zero.data(), clock);
  EXPECT_EQ(y, zero);
  lu_record_free(nullptr, &f);
}

}  // namespace
