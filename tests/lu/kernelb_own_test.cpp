// Kernel B's driver with its own elimination choosing the work columns and
// factorising the chosen basis: dependent and duplicated columns leave,
// uncovered rows get their slack or a new artificial, and the factor solves
// like the dense matrix of the chosen columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "kbmodel.h"
#include "lutestutil.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/kernelb.h"
#include "zelvo/model/load.h"

using namespace zelvo_test;

namespace {

// Switches kernel B's own elimination on for one scope.
struct OwnElimination {
  int saved = factor_b_own_elimination;
  OwnElimination() { factor_b_own_elimination = 1; }
  ~OwnElimination() { factor_b_own_elimination = saved; }
};

void expect_solves(Model &M, const std::vector<int32_t> &basis, const std::string &what) {
  const int32_t m = M.m();
  DenseMatrix b = M.columns(basis);
  ASSERT_EQ(dense_rank(b), m) << what;
  EXPECT_TRUE(std::equal(basis.begin(), basis.end(), M.lp->solution->irow)) << what;
  auto *f = lu_as<double, int32_t>(M.lp->factor);
  ASSERT_EQ(f->valid, 1) << what;
  std::vector<double> rhs(static_cast<size_t>(m));
  for (int32_t i = 0; i < m; ++i) rhs[size_t(i)] = double((i * 5) % 11) - 4.0;
  EXPECT_LT(max_abs_diff(ref_ftran(f, rhs), dense_solve(b, rhs, false)), 1e-9) << what;
  EXPECT_LT(max_abs_diff(ref_btran(f, rhs), dense_solve(b, rhs, true)), 1e-9) << what;
}

TEST(KernelBOwn, DependentColumnsAndUnitColumnsTable) {
  OwnElimination on;
  struct Case {
    const char *what;
    std::string sense;
    std::vector<int32_t> basis, cand;
    int32_t structurals;              // structural columns expected in the basis
    std::vector<int32_t> slack_rows;  // rows whose slack must be basic
    int32_t artificials;              // artificial columns expected in the basis
  };
  const std::vector<Case> cases = {
      {"two dependent columns", "LLLLL", {0, 1, 2, 3, 4}, {}, 3, {4}, 0},
      {"candidate covers the last row", "LLLLL", {0, 1, 2, 3, 4}, {5}, 4, {}, 0},
      {"deficient list", "LLLLL", {3}, {}, 1, {1, 2, 4}, 0},
      {"duplicated columns", "LLLLL", {0, 0, 1, 1, 3, 5}, {}, 4, {}, 0},
      {"all from candidates", "LLLLL", {}, {0, 1, 3, 5}, 4, {}, 0},
      {"equality row without a column", "LLLLE", {0, 1, 3}, {}, 3, {}, 1},
      {"two equality rows uncovered", "LLLEE", {0, 1}, {}, 2, {}, 2},
  };
  for (const Case &c : cases) {
    Model M(rank_three(), c.sense);
    const LpData *d = M.lp->lpdata;
    std::vector<int32_t> basis(c.basis);
    basis.resize(std::max<size_t>(basis.size(), 5));
    int32_t nb = int32_t(c.basis.size());
    std::vector<int32_t> cand(c.cand);
    int32_t nc = int32_t(cand.size());
    std::vector<double> w_row(5, 1.0), w_var(20, 1.0);
    double u = 0.01;
    int32_t rank = -1;
    ASSERT_EQ((factor_b_factorize<double, int32_t>(M.env, M.lp, &nb, basis.data(), &nc,
                                                    cand.data(), 1.5, 1e-9, nullptr, nullptr,
                                                    &rank, nullptr, w_row.data(), w_var.data(),
                                                    &u, 0, 0, ~uint64_t{0})),
              0)
        << c.what;
    ASSERT_EQ(nb, 5) << c.what;
    basis.resize(5);
    EXPECT_EQ(rank, 5) << c.what;
    EXPECT_EQ(std::set<int32_t>(basis.begin(), basis.end()).size(), 5u) << c.what;
    int32_t structurals = 0, artificials = 0;
    for (int32_t v : basis) {
      structurals += v < M.n();
      if (v >= d->icols) {
        ++artificials;
        EXPECT_EQ(d->slack_coef[v - d->wcols], 1.0) << c.what;
        EXPECT_EQ(c.sense[size_t(d->slack_rows[v - d->wcols])], 'E') << c.what;
      }
    }
    EXPECT_EQ(structurals, c.structurals) << c.what;
    EXPECT_EQ(artificials, c.artificials) << c.what;
    EXPECT_EQ(d->icols_art - d->icols, c.artificials) << c.what;
    for (int32_t r : c.slack_rows)
      EXPECT_NE(std::find(basis.begin(), basis.end(), M.slack_of(r)), basis.end()) << c.what;
    expect_solves(M, basis, c.what);
  }
}

// A kept artificial stays basic as a new artificial of the same row: the
// problem's artificials are rebuilt on every run.
TEST(KernelBOwn, ArtificialSurvivesAsNewArtificialOfItsRow) {
  OwnElimination on;
  Model M(rank_three(), "LLLLE");
  const LpData *d = M.lp->lpdata;
  std::vector<double> w_row(5, 1.0), w_var(20, 1.0);
  double u = 0.01;
  std::vector<int32_t> basis = {0, 1, 3, 0, 0};
  int32_t nb = 3, nc = 0;
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ((factor_b_factorize<double, int32_t>(M.env, M.lp, &nb, basis.data(), &nc, nullptr,
                                                    1.5, 1e-9, nullptr, nullptr, nullptr,
                                                    nullptr, w_row.data(), w_var.data(), &u, 0,
                                                    0, ~uint64_t{0})),
              0)
        << run;
    ASSERT_EQ(nb, 5);
    ASSERT_EQ(d->icols_art, d->icols + 1) << run;
    EXPECT_EQ(d->slack_rows[d->icols - d->wcols], 4) << run;
    EXPECT_NE(std::find(basis.begin(), basis.end(), d->icols), basis.end()) << run;
    expect_solves(M, basis, "run " + std::to_string(run));
  }
}

// More columns than rows, many of them combinations of others: the basis
// keeps as many structural columns as their rank, fills up with slacks,
// and the same list gives the same basis and pivots again.
TEST(KernelBOwn, RandomRankDeficientSets) {
  OwnElimination on;
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    const int32_t m = 12 + int32_t(seed) * 3, n = m + 6;
    DenseMatrix a(m, n);
    uint64_t x = seed * 0x9e3779b97f4a7c15ULL;
    auto rnd = [&]() {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      return x;
    };
    const int32_t free_cols = m - 3 - int32_t(seed % 4);
    for (int32_t j = 0; j < free_cols; ++j) {
      a.at(int32_t(rnd() % uint64_t(m)), j) = 1.0 + double(rnd() % 7);
      a.at(int32_t(rnd() % uint64_t(m)), j) += double(int64_t(rnd() % 5) - 2);
    }
    for (int32_t j = free_cols; j < n; ++j) {
      int32_t p = int32_t(rnd() % uint64_t(free_cols)), q = int32_t(rnd() % uint64_t(free_cols));
      for (int32_t i = 0; i < m; ++i) a.at(i, j) = a.at(i, p) - 0.5 * a.at(i, q);
    }
    Model M(a, std::string(size_t(m), (seed % 2) ? 'L' : 'G'));
    std::vector<int32_t> chosen[2];
    for (int k = 0; k < 2; ++k) {
      std::vector<int32_t> basis(static_cast<size_t>(n));
      for (int32_t j = 0; j < n; ++j) basis[size_t(j)] = n - 1 - j;
      int32_t nb = n, nc = 0;
      std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(n + m), 1.0);
      double u = 0.1;
      ASSERT_EQ((factor_b_factorize<double, int32_t>(M.env, M.lp, &nb, basis.data(), &nc,
                                                      nullptr, 1.5, 1e-9, nullptr, nullptr,
                                                      nullptr, nullptr, w_row.data(),
                                                      w_var.data(), &u, 0, 0, ~uint64_t{0})),
                0)
          << seed;
      ASSERT_EQ(nb, m);
      basis.resize(size_t(m));
      int32_t structurals = 0;
      for (int32_t v : basis) structurals += v < n;
      EXPECT_EQ(structurals, dense_rank(a)) << seed;
      expect_solves(M, basis, "seed " + std::to_string(seed));
      chosen[k] = basis;
    }
    EXPECT_EQ(chosen[0], chosen[1]) << seed;
  }
}

}  // namespace
