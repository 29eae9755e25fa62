// Forrest-Tomlin updates: after k column replacements the factor (with the
// etas kept by the test) solves the updated basis like a fresh dense solve.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "lutestutil.h"
#include "zelvo/lu/ftsolve.h"
#include "zelvo/runtime/detmt.h"

using namespace zelvo_test;

namespace {

struct Eta {
  int32_t p;
  std::vector<std::pair<int32_t, double>> e;
};

// Slot-space transform of a row-space vector: L, pivot scales, etas.
template <class R, class I>
std::vector<long double> to_slots(const LuFactorT<R, I> *f, const std::vector<Eta> &etas,
                                  const std::vector<double> &b) {
  const int32_t m = f->m;
  std::vector<long double> x(b.begin(), b.end());
  for (int32_t s = 0; s < m; ++s) {
    long double xr = x[size_t(f->row_of_slot[s])];
    if (xr == 0) continue;
    for (I q = f->l_col_begin[s]; q < f->l_col_end[s]; ++q)
      x[size_t(f->l_index[q])] += xr * (long double)f->l_value[q];
  }
  std::vector<long double> w(static_cast<size_t>(m));
  for (int32_t s = 0; s < m; ++s) w[size_t(s)] = x[size_t(f->row_of_slot[s])] * (long double)f->pivot_scale[s];
  for (const Eta &eta : etas) {
    long double acc = 0;
    for (auto [s, v] : eta.e) acc += v * w[size_t(s)];
    w[size_t(eta.p)] = acc;
  }
  return w;
}

template <class R, class I>
std::vector<double> ftran(const LuFactorT<R, I> *f, const std::vector<Eta> &etas,
                          const std::vector<double> &b) {
  std::vector<long double> w = to_slots(f, etas, b);
  std::vector<double> z(static_cast<size_t>(f->m));
  for (int32_t t = f->m - 1; t >= 0; --t) {
    int32_t s = f->slot_of_step[t], p = f->position_of_step[t];
    long double zp = w[size_t(s)];
    z[size_t(p)] = double(zp);
    for (I q = f->u_col_begin[p]; q < f->u_col_end[p]; ++q)
      w[size_t(f->u_col_slot[q])] -= (long double)f->u_col_value[q] * zp;
  }
  return z;
}

// B^T y = c through the U row file, the transposed etas, scales and L.
template <class R, class I>
std::vector<double> btran(const LuFactorT<R, I> *f, const std::vector<Eta> &etas,
                          const std::vector<double> &c) {
  const int32_t m = f->m;
  std::vector<long double> cc(c.begin(), c.end()), v(static_cast<size_t>(m));
  for (int32_t t = 0; t < m; ++t) {
    int32_t s = f->slot_of_step[t], p = f->position_of_step[t];
    long double vs = cc[size_t(p)];
    v[size_t(s)] = vs;
    if (vs == 0) continue;
    for (I q = f->u_row_begin[s]; q < f->u_row_end[s]; ++q)
      cc[size_t(f->u_row_position[q])] -= (long double)f->u_row_value[q] * vs;
  }
  for (size_t k = etas.size(); k-- > 0;) {
    long double cp = v[size_t(etas[k].p)];
    if (cp == 0) continue;
    v[size_t(etas[k].p)] = 0;
    for (auto [s, val] : etas[k].e) v[size_t(s)] += val * cp;
  }
  std::vector<long double> y(static_cast<size_t>(m));
  for (int32_t s = 0; s < m; ++s) y[size_t(f->row_of_slot[s])] = v[size_t(s)] * (long double)f->pivot_scale[s];
  for (int32_t s = m - 1; s >= 0; --s) {
    long double acc = 0;
    for (I q = f->l_col_begin[s]; q < f->l_col_end[s]; ++q) acc += (long double)f->l_value[q] * y[size_t(f->l_index[q])];
    y[size_t(f->row_of_slot[s])] += acc;
  }
  return std::vector<double>(y.begin(), y.end());
}

// Row r of U^-1 over slots (rho^T U = e_r^T), by increasing step.
template <class R, class I>
std::vector<long double> u_inverse_row(const LuFactorT<R, I> *f, int32_t r) {
  std::vector<long double> rho(static_cast<size_t>(f->m), 0.0L);
  for (int32_t t = 0; t < f->m; ++t) {
    int32_t s = f->slot_of_step[t], c = f->position_of_step[t];
    long double acc = (c == r) ? 1.0L : 0.0L;
    for (I q = f->u_col_begin[c]; q < f->u_col_end[c]; ++q)
      acc -= rho[size_t(f->u_col_slot[q])] * (long double)f->u_col_value[q];
    rho[size_t(s)] = acc;
  }
  return rho;
}

template <class R, class I>
void set_spike(LuFactorT<R, I> *f, const std::vector<long double> &w) {
  f->spike.count = 0;
  for (int32_t s = 0; s < f->m; ++s) {
    if (std::fabs(double(w[size_t(s)])) <= 1e-14) continue;
    f->spike.indices[f->spike.count] = s;
    if constexpr (std::is_same_v<R, double>) {
      f->spike.values[f->spike.count] = double(w[size_t(s)]);
    } else {
      reinterpret_cast<long double *>(f->spike.values)[f->spike.count] = w[size_t(s)];
    }
    f->spike.count += 1;
  }
}

template <class R, class I>
struct V {
  using Real = R;
  using Index = I;
};
template <class T>
class ForrestTomlin : public ::testing::Test {};
using Variants = ::testing::Types<V<double, int32_t>, V<double, int64_t>, V<long double, int64_t>,
                                  V<long double, int32_t>>;
TYPED_TEST_SUITE(ForrestTomlin, Variants);

// k updates with random entering columns; tight row file (factor 1.1 via a
// small col hint) forces row moves and rebuilds along the way.
TYPED_TEST(ForrestTomlin, UpdatesSolveLikeTheUpdatedBasis) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  for (int32_t m : {6, 40, 90})
  for (double rfilemul : {3.0, 1.1}) {
    DenseMatrix b = random_sparse_basis(m, 3, uint64_t(m));
    LuFactorT<R, I> *f = nullptr;
    ASSERT_EQ((lu_record_create<R, I>(nullptr, &f, m, 1000, 1)), 0);
    f->col_file_hint = 1;  // column file starts small and must grow
    ASSERT_EQ((fill_factor_from_dense<R, I>(nullptr, &f, b, 0.01, nullptr, nullptr, rfilemul)), 0);
    std::vector<Eta> etas;
    std::mt19937_64 gen(uint64_t(m) * 31);
    std::uniform_int_distribution<int32_t> pick(0, m - 1);
    std::uniform_real_distribution<double> val(-1.0, 1.0);
    int32_t done = 0;
    double col_factor = 3.0;
    int64_t hint = 1;
    // Entering columns keep a dominant entry in the row of the column they
    // replace, so the updated bases stay well conditioned.
    std::vector<int32_t> main_row(static_cast<size_t>(m));
    for (int32_t j = 0; j < m; ++j)
      for (int32_t i = 0; i < m; ++i)
        if (std::fabs(b.at(i, j)) > std::fabs(b.at(main_row[size_t(j)], j))) main_row[size_t(j)] = i;
    for (int attempt = 0; attempt < 4 * m && done < 3 * m / 2 + 2; ++attempt) {
      int32_t r = pick(gen);
      std::vector<double> a(static_cast<size_t>(m), 0.0);
      for (int e = 0; e < 3; ++e) a[size_t(pick(gen))] += 0.3 * val(gen);
      a[size_t(main_row[size_t(r)])] = 3.0 + val(gen);
      std::vector<long double> w = to_slots(f, etas, a);
      std::vector<long double> rho = u_inverse_row(f, r);
      long double alpha = 0;
      for (int32_t s = 0; s < m; ++s) alpha += rho[size_t(s)] * w[size_t(s)];
      if (std::fabs(double(alpha)) < 0.1) continue;  // keep the basis well conditioned
      int32_t p = f->slot_of_step[f->step_of_position[r]];
      set_spike(f, w);
      ASSERT_EQ((ftsolve_replace_column<R, I>(nullptr, f, r, &hint, &col_factor, double(alpha))), 0);
      Eta eta{p, {}};
      for (int32_t s = 0; s < m; ++s)
        if (rho[size_t(s)] != 0) eta.e.push_back({s, double(rho[size_t(s)] / alpha)});
      etas.push_back(eta);
      f->spike.count = 0;
      for (int32_t i = 0; i < m; ++i) b.at(i, r) = a[size_t(i)];
      // The leading steps claimed empty have empty U columns, and the step
      // maps stay inverse to each other.
      for (int32_t t = 0; t < f->u_unit_steps; ++t) {
        int32_t c = f->position_of_step[t];
        ASSERT_EQ(f->u_col_end[c], f->u_col_begin[c]) << t;
      }
      for (int32_t t = 0; t < m; ++t) {
        ASSERT_EQ(f->step_of_position[f->position_of_step[t]], t);
        ASSERT_EQ(f->step_of_slot[f->slot_of_step[t]], t);
      }
      ++done;
      std::vector<double> rhs(static_cast<size_t>(m));
      for (int32_t i = 0; i < m; ++i) rhs[size_t(i)] = std::sin(1.0 + i + done);
      // Backward error of both solves on the updated basis.
      std::vector<double> zf = ftran(f, etas, rhs), zb = btran(f, etas, rhs);
      double nf = max_abs_diff(zf, std::vector<double>(zf.size()));
      double nb = max_abs_diff(zb, std::vector<double>(zb.size()));
      ASSERT_LT(max_abs_diff(dense_mul(b, zf, false), rhs), 1e-12 * m * (1 + nf)) << m << " " << done;
      ASSERT_LT(max_abs_diff(dense_mul(b, zb, true), rhs), 1e-12 * m * (1 + nb)) << m << " " << done;
    }
    EXPECT_EQ(f->updates, done);
    // A tight row file runs full: the L entries move out of its arrays.
    if (rfilemul < 2 && m > 6) {
      EXPECT_TRUE(f->l_index == nullptr || f->l_index == f->l_index_moved);
    }
    // A copy of the updated record (L moved out or not) solves as it does.
    {
      LuFactorT<R, I> *c = nullptr;
      ASSERT_EQ((lu_record_create<R, I>(nullptr, &c, m, 1000, 1)), 0);
      ASSERT_EQ((lu_record_copy<R, I>(nullptr, c, f)), 0);
      std::vector<double> rhs(static_cast<size_t>(m));
      for (int32_t i = 0; i < m; ++i) rhs[size_t(i)] = std::cos(0.5 + i);
      EXPECT_EQ(ftran(c, etas, rhs), ftran(f, etas, rhs)) << m << " " << rfilemul;
      EXPECT_EQ(btran(c, etas, rhs), btran(f, etas, rhs)) << m << " " << rfilemul;
      lu_record_free(nullptr, &c);
    }
    EXPECT_GT(done, m / 2);
    // Row file and column file agree entry by entry.
    int64_t rows = 0;
    for (int32_t s = 0; s < m; ++s) rows += f->u_row_count[s];
    int64_t cols = 0;
    for (int32_t p = 0; p < m; ++p) cols += int64_t(f->u_col_end[p] - f->u_col_begin[p]);
    EXPECT_EQ(rows, cols);
    lu_record_free(nullptr, &f);
  }
}

// Short spikes on a long basis: the pair of the replaced column moves by
// exchanges with empty or short columns and short rotations instead of a
// rotation up to the last step its spike reaches. U stays triangular in U
// order after every update, the leading steps claimed empty are empty, and
// the updated factor solves the updated basis.
TYPED_TEST(ForrestTomlin, ShortSpikesMoveByExchanges) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  const int32_t m = 300;
  // Upper band of width 2 with every third column a unit column.
  DenseMatrix b(m, m);
  std::mt19937_64 gen(17);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  for (int32_t j = 0; j < m; ++j) {
    b.at(j, j) = 2.0 + std::fabs(val(gen));
    if (j % 3 == 0) continue;
    for (int32_t d = 1; d <= 2 && j - d >= 0; ++d) b.at(j - d, j) = 0.5 * val(gen);
  }
  LuFactorT<R, I> *f = nullptr;
  ASSERT_EQ((lu_record_create<R, I>(nullptr, &f, m, 1000, 1)), 0);
  ASSERT_EQ((fill_factor_from_dense<R, I>(nullptr, &f, b)), 0);
  std::vector<Eta> etas;
  std::uniform_int_distribution<int32_t> pick(0, m - 1);
  double col_factor = 3.0;
  int64_t hint = 1;
  int64_t moved = 0, rotated = 0;  // steps changed; steps rotations would change
  int32_t done = 0, short_spikes = 0;
  for (int attempt = 0; attempt < 2000 && done < 400; ++attempt) {
    const int32_t r = pick(gen);
    std::vector<double> a(static_cast<size_t>(m), 0.0);
    a[size_t(r)] = 3.0 + val(gen);
    a[size_t(pick(gen))] += 0.3 * val(gen);
    std::vector<long double> w = to_slots(f, etas, a);
    std::vector<long double> rho = u_inverse_row(f, r);
    long double alpha = 0;
    for (int32_t s = 0; s < m; ++s) alpha += rho[size_t(s)] * w[size_t(s)];
    if (std::fabs(double(alpha)) < 0.1) continue;
    const int32_t o = f->step_of_position[r], p = f->slot_of_step[o];
    set_spike(f, w);
    const int32_t spike = f->spike.count;
    short_spikes += 10 * spike <= m - o;
    int32_t reach = o;
    for (int32_t k = 0; k < f->spike.count; ++k)
      if (f->spike.indices[k] != p) reach = std::max(reach, f->step_of_slot[f->spike.indices[k]]);
    const std::vector<int32_t> before(f->position_of_step, f->position_of_step + m);
    ASSERT_EQ((ftsolve_replace_column<R, I>(nullptr, f, r, &hint, &col_factor, double(alpha))), 0);
    Eta eta{p, {}};
    for (int32_t s = 0; s < m; ++s)
      if (rho[size_t(s)] != 0) eta.e.push_back({s, double(rho[size_t(s)] / alpha)});
    etas.push_back(eta);
    f->spike.count = 0;
    for (int32_t i = 0; i < m; ++i) b.at(i, r) = a[size_t(i)];
    ++done;
    if (m - o >= 10 * spike) rotated += reach - o;
    for (int32_t t = 0; t < m; ++t) moved += before[size_t(t)] != f->position_of_step[t];
    for (int32_t t = 0; t < m; ++t) {
      const int32_t c = f->position_of_step[t];
      ASSERT_EQ(f->step_of_position[c], t);
      ASSERT_EQ(f->step_of_slot[f->slot_of_step[t]], t);
      if (t < f->u_unit_steps) {
        ASSERT_EQ(f->u_col_end[c], f->u_col_begin[c]) << t;
      }
      for (I q = f->u_col_begin[c]; q < f->u_col_end[c]; ++q)
        ASSERT_LT(f->step_of_slot[f->u_col_slot[q]], t) << "update " << done << " step " << t;
    }
    if (done % 25 != 0) continue;
    std::vector<double> rhs(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) rhs[size_t(i)] = std::sin(1.0 + i + done);
    std::vector<double> zf = ftran(f, etas, rhs), zb = btran(f, etas, rhs);
    const double nf = max_abs_diff(zf, std::vector<double>(zf.size()));
    const double nb = max_abs_diff(zb, std::vector<double>(zb.size()));
    ASSERT_LT(max_abs_diff(dense_mul(b, zf, false), rhs), 1e-11 * m * (1 + nf)) << done;
    ASSERT_LT(max_abs_diff(dense_mul(b, zb, true), rhs), 1e-11 * m * (1 + nb)) << done;
  }
  EXPECT_EQ(done, 400);
  EXPECT_GT(short_spikes, done / 2);  // most of them on the long-tail path
  // About half of what rotations up to the reached steps would move.
  EXPECT_LT(2 * moved, 3 * rotated / 2) << moved << " " << rotated;
  lu_record_free(nullptr, &f);
}

TYPED_TEST(ForrestTomlin, RefusesBeyondTheEtaCapacityAndOnBadPositions) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  DenseMatrix b = random_sparse_basis(5, 1, 3);
  LuFactorT<R, I> *f = nullptr;
  ASSERT_EQ((lu_record_create<R, I>(nullptr, &f, 5, 0, 0)), 0);
  ASSERT_EQ((fill_factor_from_dense<R, I>(nullptr, &f, b)), 0);
  EXPECT_EQ((ftsolve_replace_column<R, I>(nullptr, f, 0, nullptr, nullptr, 1.0)), 1);
  EXPECT_EQ((ftsolve_replace_column<R, I>(nullptr, f, -1, nullptr, nullptr, 1.0)), 1);
  EXPECT_EQ((ftsolve_replace_column<R, I>(nullptr, f, 5, nullptr, nullptr, 1.0)), 1);
  lu_record_free(nullptr, &f);
}

TYPED_TEST(ForrestTomlin, RowFileRebuildWithNoEntries) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  DenseMatrix b(4, 4);
  for (int32_t j = 0; j < 4; ++j) b.at(j, j) = 1.0;
  LuFactorT<R, I> *f = nullptr;
  ASSERT_EQ((fill_factor_from_dense<R, I>(nullptr, &f, b)), 0);
  ftsolve_build_row_file(f, 4, nullptr == f ? nullptr : detmt_dummy_clock());
  for (int64_t q = 0; q <= int64_t(f->row_file_end); ++q) EXPECT_EQ(f->u_row_position[q], -1);
  for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(f->u_row_begin[s], f->u_row_end[s]);
  lu_record_free(nullptr, &f);
}

template <class R, class I>
void check_bounds() {
  DenseMatrix b(2, 2);
  b.at(0, 0) = 1.0;
  b.at(1, 1) = 1.0;
  LuFactorT<R, I> *f = nullptr;
  ASSERT_EQ((fill_factor_from_dense<R, I>(nullptr, &f, b)), 0);
  DetClock *clock = detmt_dummy_clock();
  const bool ext = !std::is_same_v<R, double>;
  struct Case {
    double pivot;
    double spike;  // entering column (spike, 0)
    int want;
  };
  // The row of U^-1 of a unit basis is the unit row: |1| against A |pivot|.
  const double A = ext ? 5e8 : 1e8, B = ext ? 1e10 : 1e8;
  const Case cases[] = {
      {1e-13, 1.0, 9003},          // pivot at the zero tolerance
      {1.0000001e-13, 1.0, 9003},  // passes the first test, fails A
      {1.0 / A, 1.0, 0},           // row exactly A |pivot|
      {0.999999 / A, 1.0, 9003},   // slightly larger
      {1.0, B, 0},                 // spike at the bound
      {1.0, B * 1.00000001, 9003},
  };
  int32_t idx[1] = {0};
  for (const Case &c : cases) {
    double val[1] = {c.spike};
    SparseVec ent{1, idx, val};
    int32_t status = 0;
    f->spike.count = 0;
    f->u_inverse_row.count = 0;
    f->u_inverse_row_position = -1;
    int got = ftsolve_check_pivot<R, I>(f, 0, &ent, 0, &status, clock, c.pivot, nullptr);
    EXPECT_EQ(got, c.want) << c.pivot << " " << c.spike;
    EXPECT_EQ(status, c.want);
  }
  lu_record_free(nullptr, &f);
}

TEST(FtUpdateCheck, StabilityBoundsOfBothArithmetics) {
  check_bounds<double, int32_t>();
  check_bounds<long double, int64_t>();
}

}  // namespace
