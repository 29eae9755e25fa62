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
#include "support/failalloc.h"
#include "lutestutil.h"
#include "support/support.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/kernelb.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/bias.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/runtime/detmt.h"

using namespace zelvo_test;

namespace {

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

// Columns brought in when the pivots run out, on six equality rows (an
// uncovered row costs an artificial): column j < 6 is 2 e_j, column 6 + k
// is 3 e_(k mod 5), a copy of one of the first five. A basis list longer
// than 1.2 m keeps its front on equal weights; the held-back entries come
// back all at once when they fit the room and chosen over the uncovered
// rows when they do not; list 2 is offered after them, and only the
// entries of list 2 not taken go back to the caller.
TEST(KernelBOwn, OffersFromHeldBackEntriesAndListTwoTable) {
  struct Case {
    const char *what;
    std::vector<int32_t> basis, cand;
    std::vector<int32_t> chosen;     // the structural columns of the basis
    int32_t artificials;
    std::vector<int32_t> cand_left;  // list 2 as returned
  };
  const std::vector<Case> cases = {
      {"held-back column fits the room", {6, 7, 8, 1, 2, 3, 4, 5}, {},
       {1, 2, 3, 4, 5, 6}, 0, {}},
      {"more held back than room: the one covering the row is chosen",
       {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 5}, {}, {0, 1, 2, 3, 4, 5}, 0, {}},
      {"list 2 after the held-back entries", {0, 1, 2, 3}, {9, 4, 10, 5},
       {0, 1, 2, 3, 4, 5}, 0, {9, 10}},
      {"nothing covers the last row", {0, 1, 2, 3, 4, 6, 7, 8, 9}, {10},
       {0, 1, 2, 3, 4}, 1, {10}},
  };
  const int32_t m = 6, n = 14;
  DenseMatrix a(m, n);
  for (int32_t j = 0; j < m; ++j) a.at(j, j) = 2.0;
  for (int32_t j = m; j < n; ++j) a.at((j - m) % 5, j) = 3.0;
  for (const Case &c : cases) {
    Model M(a, std::string(size_t(m), 'E'));
    const LpData *d = M.lp->lpdata;
    std::vector<int32_t> basis(c.basis), cand(c.cand);
    basis.resize(std::max<size_t>(basis.size(), size_t(m)));
    int32_t nb = int32_t(c.basis.size()), nc = int32_t(cand.size()), rank = -1;
    std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(n + 2 * m), 1.0);
    double u = 0.01;
    ASSERT_EQ((factor_b_factorize<double, int32_t>(M.env, M.lp, &nb, basis.data(), &nc,
                                                    cand.data(), 1.5, 1e-9, nullptr, nullptr,
                                                    &rank, nullptr, w_row.data(), w_var.data(),
                                                    &u, 0, 0, ~uint64_t{0})),
              0)
        << c.what;
    ASSERT_EQ(nb, m) << c.what;
    basis.resize(size_t(m));
    std::vector<int32_t> structural;
    int32_t artificials = 0;
    for (int32_t v : basis) {
      if (v < n) structural.push_back(v);
      artificials += v >= d->icols;
    }
    std::sort(structural.begin(), structural.end());
    // Which copy of a doubled column is kept is the elimination's choice:
    // compare by the row each column covers.
    std::vector<int32_t> rows_of, want_rows;
    for (int32_t v : structural) rows_of.push_back(v < m ? v : (v - m) % 5);
    for (int32_t v : c.chosen) want_rows.push_back(v < m ? v : (v - m) % 5);
    std::sort(rows_of.begin(), rows_of.end());
    std::sort(want_rows.begin(), want_rows.end());
    EXPECT_EQ(rows_of, want_rows) << c.what;
    EXPECT_EQ(artificials, c.artificials) << c.what;
    cand.resize(size_t(nc));
    EXPECT_EQ(cand, c.cand_left) << c.what;
    expect_solves(M, basis, c.what);
  }
}

// Rows whose weight is above f keep their unit columns: list 2 and the
// columns of the whole problem serve only the other rows, and a column of
// the whole problem needs an entry between 0.01 and 10000 in magnitude in
// such a row, with the row's weight below its variable weight over its
// length. Equality rows: column j < m is 2 e_j, the others are given.
TEST(KernelBOwn, ReplacementColumnsServeRowsOfSmallWeightTable) {
  struct Extra {
    int32_t row;
    double value, weight;
  };
  struct Case {
    const char *what;
    int32_t m;
    std::vector<Extra> extra;        // columns m, m + 1, ...
    std::vector<int32_t> basis, cand;
    std::vector<std::pair<int32_t, double>> heavy;  // rows and their weights
    int32_t whole;
    std::vector<int32_t> covered;    // rows whose basic column is structural
    // Variables whose growth measure is 1e75 (empty: no measures given).
    std::vector<int32_t> ruled_out;
  };
  const std::vector<Case> cases = {
      {"list 2 covers a row below f", 6, {}, {0, 1, 2, 3}, {4, 5}, {}, 0, {0, 1, 2, 3, 4, 5}, {}},
      {"a row above f keeps its unit column", 6, {}, {0, 1, 2, 3}, {4, 5}, {{5, 2.0}}, 0,
       {0, 1, 2, 3, 4}, {}},
      // The heavy row takes its unit pivot before list 2 is looked at, so
      // a heavier list-2 column of that row does not displace it.
      {"a heavy row's unit column pivots before list 2", 6, {{5, 2.0, 3.0}}, {0, 1, 2, 3},
       {4, 6}, {{5, 2.0}}, 0, {0, 1, 2, 3, 4}, {}},
      {"whole problem: weight and magnitude tests", 20,
       {{18, 3.0, 1.0}, {19, 20000.0, 1.0}, {17, 3.0, 1.0}},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, {}, {}, 1,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, {}},
      {"whole problem: a light variable is no candidate", 20,
       {{18, 3.0, 0.4}, {19, 3.0, 1.0}},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, {}, {}, 1,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19}, {}},
      {"whole problem: a ruled-out variable is no candidate", 20,
       {{18, 3.0, 1.0}, {19, 3.0, 1.0}},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, {}, {}, 1,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19}, {20}},
      // List 2 still has an entry (of a row with a pivot, so nothing comes
      // of it): the whole problem is not searched, then or later.
      {"whole problem: not searched while list 2 has entries", 20,
       {{0, 3.0, 1.0}, {18, 3.0, 1.0}},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, {20}, {}, 1,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, {}},
  };
  for (const Case &c : cases) {
    const int32_t m = c.m, n = m + int32_t(c.extra.size());
    DenseMatrix a(m, n);
    for (int32_t j = 0; j < m; ++j) a.at(j, j) = 2.0;
    std::vector<double> w_row(size_t(m), 0.5), w_var(size_t(n + 2 * m), 1.0);
    for (size_t k = 0; k < c.extra.size(); ++k) {
      a.at(c.extra[k].row, m + int32_t(k)) = c.extra[k].value;
      w_var[size_t(m) + k] = c.extra[k].weight;
    }
    // The columns j < m outside the lists are no candidates of the whole
    // problem: too light.
    for (int32_t j = 0; j < m; ++j) w_var[size_t(j)] = 0.1;
    for (const auto &[r, w] : c.heavy) w_row[size_t(r)] = w;
    Model M(a, std::string(size_t(m), 'E'));
    const LpData *d = M.lp->lpdata;
    std::vector<int32_t> basis(c.basis), cand(c.cand);
    basis.resize(std::max<size_t>(basis.size(), size_t(m)));
    int32_t nb = int32_t(c.basis.size()), nc = int32_t(cand.size()), rank = -1;
    cand.push_back(-1);  // list 2 is given even when empty
    double u = 0.01;
    std::vector<double> growth(size_t(n + 2 * m), 1.0);
    for (int32_t v : c.ruled_out) growth[size_t(v)] = 1e75;
    ASSERT_EQ((factor_b_factorize<double, int32_t>(M.env, M.lp, &nb, basis.data(), &nc,
                                                    cand.data(), 1.5, 1e-9,
                                                    c.ruled_out.empty() ? nullptr : growth.data(),
                                                    nullptr,
                                                    &rank, nullptr, w_row.data(), w_var.data(),
                                                    &u, c.whole, 0, ~uint64_t{0})),
              0)
        << c.what;
    ASSERT_EQ(nb, m) << c.what;
    basis.resize(size_t(m));
    std::vector<int32_t> covered;
    int32_t artificials = 0;
    for (int32_t v : basis) {
      if (v < n) {
        for (int32_t i = 0; i < m; ++i)
          if (a.at(i, v) != 0.0) covered.push_back(i);
      }
      artificials += v >= d->icols;
    }
    std::sort(covered.begin(), covered.end());
    EXPECT_EQ(covered, c.covered) << c.what;
    EXPECT_EQ(artificials, m - int32_t(c.covered.size())) << c.what;
    expect_solves(M, basis, c.what);
  }
}

// A kept artificial stays basic as a new artificial of the same row: the
// problem's artificials are rebuilt on every run.
TEST(KernelBOwn, ArtificialSurvivesAsNewArtificialOfItsRow) {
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

// The search of the whole problem for replacement columns costs 1 tick per
// work column marked and per structural variable looked at, and 2 per entry
// read: the same factorisation with and without the search differs by that
// much when it finds nothing. Equality rows, column j < m is 2 e_j; the
// basis list leaves out columns 18 and 19, so rows 18 and 19 are left; the
// columns outside it (18, 19 of weight 0.1, the extras 40 in row 19 and 41
// in row 18 of weight 0.4) are too light. With a second entry each (1.0 in
// row 0 or 1, which have pivots) both entries of each are read.
TEST(KernelBOwn, WholeProblemSearchTicks) {
  struct Case {
    const char *what;
    bool second_entry;
    uint64_t ticks;  // the search's charge: 38 work columns, 42 variables, entries
  };
  const std::vector<Case> cases = {
      {"one entry each", false, 38 + 42 + 2 * 4},
      {"two entries each", true, 38 + 42 + 2 * 8},
  };
  for (const Case &c : cases) {
    const int32_t m = 40, n = m + 2;
    uint64_t spent[2] = {0, 0}, shift = 0;
    for (int32_t whole = 0; whole < 2; ++whole) {
      DenseMatrix a(m, n);
      for (int32_t j = 0; j < m; ++j) a.at(j, j) = 2.0;
      a.at(19, m) = 3.0;
      a.at(18, m + 1) = 3.0;
      if (c.second_entry) {
        a.at(0, 18) = 1.0;
        a.at(1, 19) = 1.0;
        a.at(0, m) = 1.0;
        a.at(1, m + 1) = 1.0;
      }
      std::vector<double> w_row(size_t(m), 0.5), w_var(size_t(n + 2 * m), 1.0);
      for (int32_t j = 0; j < m; ++j) w_var[size_t(j)] = 0.1;
      w_var[size_t(m)] = w_var[size_t(m) + 1] = 0.4;
      Model M(a, std::string(size_t(m), 'E'));
      std::vector<int32_t> basis, cand(1, -1);
      for (int32_t j = 0; j < m; ++j)
        if (j != 18 && j != 19) basis.push_back(j);
      basis.resize(size_t(m));
      int32_t nb = m - 2, nc = 0, rank = -1;
      double u = 0.01;
      DetClock *clock = detmt_state_clock(M.env->det);
      shift = clock->shift & 63;
      const uint64_t before = clock->count;
      ASSERT_EQ((factor_b_factorize<double, int32_t>(M.env, M.lp, &nb, basis.data(), &nc,
                                                      cand.data(), 1.5, 1e-9, nullptr, nullptr,
                                                      &rank, nullptr, w_row.data(), w_var.data(),
                                                      &u, whole, 0, ~uint64_t{0})),
                0)
          << c.what;
      spent[whole] = clock->count - before;
      ASSERT_EQ(nb, m) << c.what;
      int32_t structurals = 0;
      for (int32_t k = 0; k < m; ++k) structurals += basis[size_t(k)] < n;
      EXPECT_EQ(structurals, m - 2) << c.what;
    }
    EXPECT_EQ(spent[1] - spent[0], c.ticks << shift) << c.what;
  }
}

// A chosen basis becomes the problem's: its head and position map, one
// more factorisation counted and the dual bias weights computed from the
// new factor; a factorisation restricted to masked rows installs nothing.
TEST(KernelBOwn, InstalledBasisCountsTheFactorisationAndRefreshesPricing) {
  {
    for (bool masked : {false, true}) {
      const std::string what = masked ? "masked" : "unmasked";
      Model M(rank_three(), "LLLLL");
      ASSERT_EQ(load_set_simplex_data(M.env, M.lp, 8, 0.0), 0);
      ASSERT_EQ(dualopt_init_work(M.env, M.lp), 0);
      bias_set_mode(&M.lp->dual->bias, 0, detmt_dummy_clock());
      int32_t *head = solution_head(M.lp->solution);
      for (int32_t p = 0; p < 5; ++p) head[p] = M.slack_of(p);
      ASSERT_EQ(build_basis_position_map(M.env, M.lp), 0);
      std::vector<int32_t> basis = {0, 1, 3, 5, 0}, mask = {1, 1, 1, 1, 0};
      int32_t nb = 4, nc = 0;
      std::vector<double> w_row(5, 1.0), w_var(20, 1.0);
      double u = 0.01;
      const int st = factor_b_factorize<double, int32_t>(
          M.env, M.lp, &nb, basis.data(), &nc, nullptr, 1.5, 1e-9, nullptr,
          masked ? mask.data() : nullptr, nullptr, nullptr, w_row.data(), w_var.data(), &u, 0,
          0, ~uint64_t{0});
      ASSERT_EQ(st, 0) << what;
      const int32_t *map = build_position_map(M.lp);
      ASSERT_NE(map, nullptr);
      if (masked) {
        EXPECT_EQ(M.lp->simplex->refactor_count, 0) << what;
        EXPECT_EQ(M.lp->dual->bias.mode, 0) << what;
        for (int32_t p = 0; p < 5; ++p) EXPECT_EQ(head[p], M.slack_of(p)) << what;
        continue;
      }
      EXPECT_EQ(M.lp->simplex->refactor_count, 1) << what;
      EXPECT_EQ(M.lp->dual->bias.mode, 1) << what;
      ASSERT_EQ(nb, 5) << what;
      EXPECT_TRUE(std::equal(basis.begin(), basis.end(), head)) << what;
      for (int32_t j = 0; j < M.lp->lpdata->icols_art; ++j) {
        const auto at = std::find(head, head + 5, j);
        EXPECT_EQ(map[j], at == head + 5 ? -1 : int32_t(at - head)) << what << " column " << j;
      }
    }
  }
}

// More columns than rows, many of them combinations of others: the basis
// keeps as many structural columns as their rank, fills up with slacks,
// and the same list gives the same basis and pivots again.
TEST(KernelBOwn, RandomRankDeficientSets) {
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

// Wide mode with a row mask, as the dependency check of equality rows
// runs it: the rank found is the rank of the masked rows over all listed
// columns, whether heavy rows are held or not, and the unmasked run in
// wide mode still picks as many structural columns as the rank.
TEST(KernelBOwn, WideModeFindsTheRankOfTheMaskedRows) {
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    const int32_t m = seed == 6 ? 120 : 20 + int32_t(seed) * 4, n = 2 * m;
    DenseMatrix a(m, n);
    uint64_t x = seed * 0x2545f4914f6cdd1dULL;
    auto rnd = [&]() {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      return x;
    };
    // Columns past the first m / 2 combine two earlier ones, so the rank
    // stays below the row count.
    for (int32_t j = 0; j < m / 2; ++j)
      for (int t = 0; t < 3; ++t) a.at(int32_t(rnd() % uint64_t(m)), j) = 1.0 + double(rnd() % 5);
    for (int32_t j = m / 2; j < n; ++j) {
      const int32_t p = int32_t(rnd() % uint64_t(m / 2)), q = int32_t(rnd() % uint64_t(m / 2));
      for (int32_t i = 0; i < m; ++i) a.at(i, j) = a.at(i, p) + 2.0 * a.at(i, q);
    }
    std::vector<int32_t> mask(static_cast<size_t>(m));
    int32_t rows_in = 0;
    for (int32_t i = 0; i < m; ++i) rows_in += (mask[size_t(i)] = (i % 3 != 1) ? 1 : 0);
    DenseMatrix sub(rows_in, n);
    for (int32_t i = 0, r = 0; i < m; ++i)
      if (mask[size_t(i)] != 0) {
        for (int32_t j = 0; j < n; ++j) sub.at(r, j) = a.at(i, j);
        ++r;
      }
    std::vector<double> w_row(static_cast<size_t>(m)), w_var(size_t(n + 2 * m), 1.0);
    for (int32_t i = 0; i < m; ++i) w_row[size_t(i)] = 1.0 + double(i % 7);
    for (int masked = 0; masked < 2; ++masked) {
      Model M(a, std::string(size_t(m), 'E'));
      std::vector<int32_t> basis(static_cast<size_t>(n));
      for (int32_t j = 0; j < n; ++j) basis[size_t(j)] = j;
      int32_t nb = n, nc = 0, rank = -1;
      std::vector<int32_t> flags(size_t(m), -1);
      double u = 0.01;
      ASSERT_EQ((factor_b_factorize<double, int32_t>(
                    M.env, M.lp, &nb, basis.data(), &nc, nullptr, 1e75, 1e-9, nullptr,
                    masked ? mask.data() : nullptr, &rank, flags.data(), w_row.data(),
                    w_var.data(), &u, 0, 1, ~uint64_t{0})),
                0)
          << seed;
      if (masked) {
        EXPECT_EQ(rank, dense_rank(sub)) << seed;
      } else {
        ASSERT_EQ(nb, m) << seed;
        basis.resize(size_t(m));
        int32_t structurals = 0;
        for (int32_t v : basis) structurals += v < n;
        EXPECT_EQ(structurals, dense_rank(a)) << seed;
      }
    }
  }
}

// On israel, a point moved off its bounds without a feasibility check is
// far from feasible on the basis kernel B chooses, so the primal superbasis
// builder falls back to the slack basis; no threshold there beats the first
// search's best, so every column goes to a bound: the slack basis without
// superbasic columns.
TEST(KernelBOwn, PrimalSuperbasisFallbackWithoutGainTakesTheSlackBasis) {
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SCAIND, -1), 0);
  const std::string path = data_path("netlib/israel.mps.gz");
  ZLVLP *lp = ZLVcreateprob(env, &st, "israel");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  std::vector<double> x(size_t(n), 0.0), slack(size_t(m), 0.0);
  ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, n - 1), 0);
  ZLVfreeprob(env, &lp);
  lp = ZLVcreateprob(env, &st, "israel");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  const LpData *d = lp->lpdata;
  // Every third column at a bound moves 0.25 inside it; slacks follow.
  for (int32_t j = 0; j < n; j += 3) {
    const double l = d->lb[j], u = d->ub[j], v = x[size_t(j)];
    if (u - l < 1e-6) continue;
    if (std::fabs(v - l) < 1e-9) x[size_t(j)] = l + std::min(0.25, 0.5 * (u - l));
    else if (std::fabs(v - u) < 1e-9) x[size_t(j)] = u - std::min(0.25, 0.5 * (u - l));
  }
  std::vector<double> act(size_t(m), 0.0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
      act[size_t(d->matind[k])] += d->matval[k] * x[size_t(j)];
  for (int32_t i = 0; i < m; ++i) slack[size_t(i)] = d->rhs[i] - act[size_t(i)];
  ASSERT_EQ(ZLVcopystart(env, lp, nullptr, nullptr, x.data(), slack.data(), nullptr, nullptr), 0);
  ASSERT_EQ(load_build_range_columns(env, lp), 0);
  ASSERT_EQ(load_build_column_ends(env, lp), 0);
  ASSERT_EQ(load_build_slack_list(env, lp), 0);
  ASSERT_EQ(load_set_solution(env, lp, 1), 0);
  ASSERT_EQ(load_set_simplex_data(env, lp, 8, 0.01), 0);
  ASSERT_EQ(simputil_check_bounds(env, lp, lp->simplex->icol, nullptr), 0);
  lp->simplex->markowitz = 0.01;
  lp->simplex->tol1 = 1e-8;
  {
      ASSERT_EQ(build_primal_superbasis(env, lp, solution_colstat(lp->solution),
                                      solution_head(lp->solution)),
              0);
  }
  const SolutionRecord *s = lp->solution;
  const int32_t *stat = solution_colstat(lp->solution);
  const int32_t *head = solution_head(lp->solution);
  EXPECT_EQ(s->plist.count, 0);
  for (int32_t i = 0; i < m; ++i) {
    EXPECT_GE(head[i], d->wcols) << "position " << i;
    EXPECT_EQ(stat[head[i]], 1) << "position " << i;
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace

namespace {

// Many candidates taken at once make the run start again over the grown
// list (more than a hundred columns in one offer): the basis is that of the
// candidates, whether they come in one offer or over several.
TEST(KernelBOwn, LargeOfferRunsAgainOverTheGrownList) {
  const int32_t m = 130;
  DenseMatrix a(m, m);
  for (int32_t j = 0; j < m; ++j) {
    a.at(j, j) = 2.0 + double(j % 3);
    if (j + 1 < m && j % 4 == 0) a.at(j + 1, j) = 1.0;
  }
  for (int32_t start : {0, 120}) {
    Model M(a, std::string(size_t(m), 'E'));
    std::vector<int32_t> basis(size_t(m), 0), cand;
    int32_t nb = 0;
    for (int32_t j = 0; j < start; ++j) basis[size_t(nb++)] = j;
    for (int32_t j = start; j < m; ++j) cand.push_back(j);
    int32_t nc = int32_t(cand.size()), rank = -1;
    std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(2 * m + 8), 1.0);
    double u = 0.01;
    ASSERT_EQ((factor_b_factorize<double, int32_t>(M.env, M.lp, &nb, basis.data(), &nc,
                                                    cand.data(), 1.5, 1e-9, nullptr, nullptr,
                                                    &rank, nullptr, w_row.data(), w_var.data(),
                                                    &u, 0, 0, ~uint64_t{0})),
              0)
        << start;
    ASSERT_EQ(nb, m);
    EXPECT_EQ(rank, m);
    EXPECT_EQ(std::set<int32_t>(basis.begin(), basis.end()).size(), size_t(m));
    for (int32_t v : basis) EXPECT_LT(v, m) << start;
    expect_solves(M, basis, "start " + std::to_string(start));
  }
}

}  // namespace

namespace {

// Every allocation of the driver's run may fail: the call returns 1001, or
// 0 with a good basis when its one retry with compressed files got through,
// and leaks nothing.
TEST(KernelBOwn, AllocationFailuresReturn1001AndLeakNothing) {
  Model M(rank_three(), "LLLLL");
  Allocator *saved = M.env->allocator;
  bool reached = false;
  for (int64_t k = 1; k < 600 && !reached; ++k) {
    if (M.lp->factor != nullptr) lu_free_any(M.env, M.lp);
    zelvo_test::FailAllocator fa(k);
    M.env->allocator = fa.get();
    int st = lu_create<double, int32_t>(M.env, M.lp);
    if (st == 0) {
      std::vector<int32_t> basis = {0, 1, 2, 3, 4}, cand = {5};
      int32_t nb = 5, nc = 1;
      std::vector<double> w_row(5, 1.0), w_var(20, 1.0);
      double u = 0.01;
      st = factor_b_factorize<double, int32_t>(M.env, M.lp, &nb, basis.data(), &nc, cand.data(),
                                               1.5, 1e-9, nullptr, nullptr, nullptr, nullptr,
                                               w_row.data(), w_var.data(), &u, 0, 0, ~uint64_t{0});
      if (fa.failures() == 0) {
        EXPECT_EQ(st, 0);
        reached = true;
        expect_solves(M, basis, "no failure");
      } else {
        EXPECT_TRUE(st == 0 || st == 1001) << k << " " << st;
        if (st == 0) expect_solves(M, basis, "after a failure");
      }
    }
    lu_free_any(M.env, M.lp);
    M.env->allocator = saved;
    EXPECT_EQ(fa.live(), 0) << k;
  }
  EXPECT_TRUE(reached);
}

}  // namespace
