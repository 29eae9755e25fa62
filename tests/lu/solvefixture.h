// Test fixture of the solve tests: a factor of a random sparse basis with
// its eta file kept in step through Forrest-Tomlin updates, sparse and
// dense vector helpers, and the check of every solve kind against dense
// Gaussian elimination.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "lutestutil.h"
#include "zelvo/lu/ftsolve.h"
#include "zelvo/lu/solve.h"
#include "zelvo/lu/zlvel.h"
#include "zelvo/runtime/detmt.h"

namespace zelvo_solve_test {

using namespace zelvo_test;

// Keeps three descriptions of one basis together: the dense matrix b, the factor f, and the eta
// file that f points to. The update method replaces columns in all three, and check_all_solves
// then compares the solves run on f with dense elimination on b. The solves share f's work arrays,
// its spike and its cached row of U^-1, so the order of calls matters: a spike solve and the row
// solve for a position come before that position's column is replaced. Sparse, Result and densify
// convert between plain vectors and the solver's records.
template <class R, class I>
struct V {
  using Real = R;
  using Index = I;
};

// A factor of a dense basis with its eta file, kept in step with the basis
// through k updates.
template <class R, class I>
struct Fixture {
  DenseMatrix b;
  LuFactorT<R, I> *f = nullptr;
  EtaFileT<R, I> eta{};
  DetClock own{};
  // Points at the fixture's own member, as f->eta does after construction, so a fixture has to
  // stay where it was built.
  DetClock *clock = &own;

  Fixture(int32_t m, int32_t per_col, uint64_t seed) : b(random_sparse_basis(m, per_col, seed)) {
    EXPECT_EQ((lu_record_create<R, I>(nullptr, &f, m, 1000, 1)), 0);
    EXPECT_EQ((fill_factor_from_dense<R, I>(nullptr, &f, b)), 0);
    EXPECT_EQ(solve_build_l_row_file(nullptr, f), 0);
    zlvel_eta_init(&eta);
    EXPECT_EQ(zlvel_eta_alloc(nullptr, &eta, 1000, 1, m), 0);
    EXPECT_EQ(zlvel_eta_resize_entries(nullptr, &eta, 16), 0);
    f->eta = &eta;
  }
  ~Fixture() {
    // The eta record is a member here, not the factor's property. Detaching it first keeps f from
    // holding a pointer to freed storage while it is released itself.
    f->eta = nullptr;
    zlvel_eta_free(nullptr, &eta);
    lu_record_free(nullptr, &f);
  }

  // k updates: entering columns keep a dominant entry in the main row of
  // the column they replace so that the bases stay well conditioned.
  int32_t update(int32_t k, uint64_t seed) {
    const int32_t m = b.m;
    std::mt19937_64 gen(seed);
    std::uniform_int_distribution<int32_t> pick(0, m - 1);
    std::uniform_real_distribution<double> val(-1.0, 1.0);
    std::vector<double> vals(size_t(m), 0.0);
    std::vector<int32_t> idx(static_cast<size_t>(m));
    DenseIndexedVec out{m, 0, idx.data(), vals.data()};
    int32_t done = 0;
    // Rejected pivots use up attempts, so the loop is bounded: k = 25 allows 200 tries. The return
    // value may be below k.
    for (int attempt = 0; attempt < 8 * k && done < k; ++attempt) {
      int32_t r = pick(gen);
      int32_t main = 0;
      for (int32_t i = 0; i < m; ++i)
        if (std::fabs(b.at(i, r)) > std::fabs(b.at(main, r))) main = i;
      std::vector<double> a(size_t(m), 0.0);
      // The two draws may hit one row and add up, staying within 0.6 in magnitude, or hit the main
      // row, where the next line overwrites them with a value between 2 and 4.
      for (int e = 0; e < 2; ++e) a[size_t(pick(gen))] += 0.3 * val(gen);
      a[size_t(main)] = 3.0 + val(gen);
      std::vector<int32_t> ai;
      std::vector<double> av;
      for (int32_t i = 0; i < m; ++i)
        if (a[size_t(i)] != 0) {
          ai.push_back(i);
          av.push_back(a[size_t(i)]);
        }
      SparseVec sa{int32_t(ai.size()), ai.data(), av.data()};
      solve_ftran_spike(f, &out, &sa, clock);
      double alpha = out.values[r];
      // alpha is the pivot, the entry of B^-1 a at position r. A small one is refused here, before
      // the eta file, the factor or b has changed.
      if (std::fabs(alpha) < 0.1) continue;
      // Slot and row of U^-1 belong to the factor before the replacement, which moves position r
      // to the last step, so both are taken first.
      int32_t p = f->slot_of_step[f->step_of_position[r]];
      solve_urow_for_update(f, r, clock);
      if (zlvel_eta_reserve(nullptr, &eta, f->u_inverse_row.count) != 0) break;
      zlvel_eta_append(&eta, p, &f->u_inverse_row, alpha, clock);
      int64_t hint = 1;
      double rf = 3.0;
      // The entering column is not an argument; it reaches the factor through the spike that
      // solve_ftran_spike left in f.
      if (ftsolve_replace_column<R, I>(nullptr, f, r, &hint, &rf, alpha) != 0) break;
      // The cached row describes the old U. With its position left at r, a later request for r
      // would return it without computing anything.
      f->u_inverse_row.count = 0;
      f->u_inverse_row_position = -1;
      f->spike.count = 0;
      for (int32_t i = 0; i < m; ++i) b.at(i, r) = a[size_t(i)];
      ++done;
    }
    return done;
  }

  bool work_is_zero() const {
    for (int32_t i = 0; i < f->m; ++i)
      if (f->work_a[i] != 0 || f->work_b[i] != 0 || f->work_c[i] != 0 || f->work_d[i] != 0 ||
          f->slot_marks[i] != 0 || f->row_marks[i] != 0)
        return false;
    return true;
  }
};

template <class R, class I>
const R *rvals_of(const LuFactorT<R, I> *f) {
  // The record's pointer is typed for double, but the spike holds values of type R, so extended
  // precision entries must be read through this cast.
  return reinterpret_cast<const R *>(f->spike.values);
}


// Positions are drawn with replacement and a repeat overwrites, so nnz is an upper limit on the
// non-zeros. This also lets nnz exceed m.
inline std::vector<double> random_rhs(int32_t m, int32_t nnz, std::mt19937_64 &gen) {
  std::vector<double> v(size_t(m), 0.0);
  std::uniform_int_distribution<int32_t> pick(0, m - 1);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  for (int32_t e = 0; e < nnz; ++e) v[size_t(pick(gen))] = val(gen) + (val(gen) > 0 ? 0.5 : -0.5);
  return v;
}

struct Sparse {
  std::vector<int32_t> idx;
  std::vector<double> val;
  SparseVec v{};
  explicit Sparse(const std::vector<double> &d) {
    for (size_t i = 0; i < d.size(); ++i)
      if (d[i] != 0) {
        idx.push_back(int32_t(i));
        val.push_back(d[i]);
      }
    // Padding to more than the full dimension leaves room for an in-place solve whose result is
    // denser than its input. It comes before data() is taken, since resizing may move the buffers.
    // The count is then recomputed from d: {0, 4, 0, -2} gives vectors of length 5 and count 2.
    idx.resize(d.size() + 1);
    val.resize(d.size() + 1);
    v = SparseVec{0, idx.data(), val.data()};
    for (double x : d) v.count += x != 0 ? 1 : 0;
  }
};

struct Result {
  std::vector<int32_t> idx;
  std::vector<double> val;
  DenseIndexedVec d{};
  explicit Result(int32_t m) : idx(static_cast<size_t>(m)), val(size_t(m), 0.0) { d = DenseIndexedVec{m, 0, idx.data(), val.data()}; }
};

inline double scale_of(const std::vector<double> &x) {
  // Starting at 1 makes the tolerances absolute for small vectors and relative for large ones:
  // {0.2} gives 1, {0.2, -5} gives 5.
  double s = 1;
  for (double v : x) s = std::max(s, std::fabs(v));
  return s;
}

// Dense result of a SparseVec output, checking that it names no row twice.
inline std::vector<double> densify(const SparseVec &s, int32_t m) {
  std::vector<double> d(size_t(m), 0.0);
  std::vector<int> seen(size_t(m), 0);
  for (int32_t q = 0; q < s.count; ++q) {
    EXPECT_EQ(seen[size_t(s.indices[q])]++, 0);
    d[size_t(s.indices[q])] = s.values[q];
  }
  return d;
}

// The index list names exactly the positions above the tolerance.
inline void expect_list_exact(const DenseIndexedVec &d) {
  std::vector<int> in(size_t(d.dim), 0);
  for (int32_t q = 0; q < d.nnz; ++q) {
    EXPECT_EQ(in[size_t(d.indices[q])]++, 0);
    // Exact comparisons on purpose: a dropped value must be stored as zero, not merely left out of
    // the list.
    EXPECT_NE(d.values[d.indices[q]], 0.0);
  }
  for (int32_t j = 0; j < d.dim; ++j)
    if (!in[size_t(j)]) { EXPECT_EQ(d.values[j], 0.0) << j; }
}

template <class R, class I>
void check_all_solves(Fixture<R, I> &fx, uint64_t seed) {
  LuFactorT<R, I> *f = fx.f;
  DetClock *clock = fx.clock;
  const int32_t m = f->m;
  std::mt19937_64 gen(seed);
  // For m below 10, m / 10 is 0 and is raised to 1.
  for (int32_t nnz : {1, 2, 3, std::max(1, m / 10), m}) {
    std::vector<double> rhs = random_rhs(m, nnz, gen);
    std::vector<double> xf = dense_solve(fx.b, rhs, false), yb = dense_solve(fx.b, rhs, true);
    const double tf = 1e-9 * scale_of(xf) * m, tb = 1e-9 * scale_of(yb) * m;
    Sparse a(rhs);
    // Dense forward solve, separate and in place.
    std::vector<double> x(size_t(m), 7.0), y = rhs;
    // x was filled with 7, so an entry the solve does not write shows up as an error.
    solve_ftran(f, x.data(), rhs.data(), clock);
    EXPECT_LT(max_abs_diff(x, xf), tf) << nnz;
    solve_ftran(f, y.data(), y.data(), clock);
    EXPECT_EQ(x, y);
    // Sparse, spike-keeping and counted forward solves.
    Result r1(m), r2(m), r3(m);
    solve_ftran_sparse(f, &r1.d, &a.v, clock);
    EXPECT_EQ(f->spike.count, 0);
    EXPECT_TRUE(fx.work_is_zero());
    solve_ftran_spike(f, &r2.d, &a.v, clock);
    std::vector<int32_t> spike_idx(f->spike.indices, f->spike.indices + f->spike.count);
    EXPECT_TRUE(fx.work_is_zero());
    // Starting at -1 shows that the counter is really written.
    int64_t work = -1;
    solve_ftran_spike_counted(f, &r3.d, &a.v, &work, clock);
    EXPECT_GE(work, 0);
    EXPECT_TRUE(fx.work_is_zero());
    for (Result *r : {&r1, &r2, &r3}) {
      EXPECT_LT(max_abs_diff(r->val, xf), tf) << nnz;
      expect_list_exact(r->d);
    }
    solve_spike_only(f, &a.v, clock);
    EXPECT_EQ(std::vector<int32_t>(f->spike.indices, f->spike.indices + f->spike.count), spike_idx);
    EXPECT_TRUE(fx.work_is_zero());
    // Reusing a result clears what the previous solve left.
    solve_ftran_sparse(f, &r1.d, &a.v, clock);
    EXPECT_LT(max_abs_diff(r1.val, xf), tf);
    // Paired solve: secondary only at the primary's positions.
    std::vector<double> rhs2 = random_rhs(m, std::max(1, nnz / 2), gen);
    std::vector<double> tau = dense_solve(fx.b, rhs2, false);
    Sparse a2(rhs2);
    Result pr(m);
    std::vector<double> sec(size_t(m), 0.0);
    solve_ftran_pair(f, &pr.d, &a.v, sec.data(), &a2.v, clock);
    EXPECT_LT(max_abs_diff(pr.val, xf), tf);
    EXPECT_EQ(f->spike.count, int32_t(spike_idx.size()));
    for (int32_t j = 0; j < m; ++j) {
      // The solver's own primary result decides where the secondary is expected, so its zero
      // tolerance is followed exactly.
      double want = pr.val[size_t(j)] != 0 ? tau[size_t(j)] : 0.0;
      // The secondary is not carried where the primary is negligible and
      // it is at most 1e-7: what it would have added later is lost.
      EXPECT_NEAR(sec[size_t(j)], want, 1e-9 * scale_of(tau) * m + 1e-5) << j;
    }
    std::vector<double> sec2 = rhs2;
    Result pr2(m);
    solve_ftran_pair_gather(f, sec2.data(), sec2.data(), &pr2.d, &a.v, clock);
    // Both sides come from the solver, so no allowance for dropped contributions is added.
    EXPECT_LT(max_abs_diff(sec2, sec), 1e-9 * scale_of(tau) * m);
    EXPECT_TRUE(fx.work_is_zero());
    // Backward solves.
    std::vector<double> yd(static_cast<size_t>(m));
    solve_btran(f, yd.data(), rhs.data(), clock);
    EXPECT_LT(max_abs_diff(yd, yb), tb) << nnz;
    std::vector<int32_t> oi(static_cast<size_t>(m));
    std::vector<double> ov(static_cast<size_t>(m));
    SparseVec out{0, oi.data(), ov.data()};
    solve_btran_sparse(f, &out, &a.v, clock);
    EXPECT_LT(max_abs_diff(densify(out, m), yb), tb) << nnz;
    EXPECT_TRUE(fx.work_is_zero());
    // In place: out and c the same record.
    Sparse a3(rhs);
    solve_btran_sparse(f, &a3.v, &a3.v, clock);
    EXPECT_LT(max_abs_diff(densify(a3.v, m), yb), tb);
    EXPECT_TRUE(fx.work_is_zero());
  }
  // Unit rows of the inverse, plain and cached.
  std::uniform_int_distribution<int32_t> pick(0, m - 1);
  for (int rep = 0; rep < 4; ++rep) {
    int32_t r = pick(gen);
    std::vector<double> e(size_t(m), 0.0);
    e[size_t(r)] = 1.0;
    std::vector<double> row = dense_solve(fx.b, e, true);
    const double tb = 1e-9 * scale_of(row) * m;
    std::vector<int32_t> oi(static_cast<size_t>(m));
    std::vector<double> ov(static_cast<size_t>(m));
    SparseVec out{0, oi.data(), ov.data()};
    solve_btran_unit(f, &out, r, clock);
    EXPECT_LT(max_abs_diff(densify(out, m), row), tb);
    // This call leaves row r of U^-1 cached, which the counted solve below reuses.
    solve_btran_row(f, &out, r, clock);
    EXPECT_LT(max_abs_diff(densify(out, m), row), tb);
    EXPECT_EQ(f->u_inverse_row_position, r);
    uint64_t cnt = 0, before = clock->count;
    (void)before;
    solve_btran_row_counted(f, &out, r, &cnt, clock);  // cache hit: no U work counted
    EXPECT_LT(max_abs_diff(densify(out, m), row), tb);
    EXPECT_TRUE(fx.work_is_zero());
  }
  // A following run may have the search switched off. With m = 1 it asks for position 0 again and
  // would get the row cached by this run.
  f->u_inverse_row.count = 0;
  f->u_inverse_row_position = -1;
}

// Solving B^T y = e_r gives y^T = e_r^T B^-1, which is row r of the inverse, indexed by the rows
// of B.
inline std::vector<double> dense_row_of_inverse(const DenseMatrix &b, int32_t r) {
  std::vector<double> e(static_cast<size_t>(b.m), 0.0);
  e[size_t(r)] = 1.0;
  return dense_solve(b, e, true);
}

using Variants = ::testing::Types<V<double, int32_t>, V<double, int64_t>, V<long double, int64_t>,
                                  V<long double, int32_t>>;

}  // namespace zelvo_solve_test
