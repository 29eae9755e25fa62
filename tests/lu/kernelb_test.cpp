// Kernel B: the candidate row file, the replacement-column selection and
// the basis-building factorisation on models of known rank.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kbmodel.h"
#include "lutestutil.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/kernelb.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

using namespace zelvo_test;

namespace {

template <class R, class I>
struct V {
  using Real = R;
  using Index = I;
};
template <class T>
class KernelB : public ::testing::Test {};
using Variants = ::testing::Types<V<double, int32_t>, V<double, int64_t>, V<long double, int64_t>,
                                  V<long double, int32_t>>;
TYPED_TEST_SUITE(KernelB, Variants);

// Every variant: dependent columns leave, uncovered rows get exactly their
// slacks (or a covering candidate), and the factor solves like the dense
// matrix of the chosen columns.
TYPED_TEST(KernelB, ChoosesIndependentColumnsAndSolves) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  struct Case {
    std::vector<int32_t> basis, cand;
    int32_t structurals;  // structural columns expected in the basis
    std::vector<int32_t> slack_rows;  // rows whose slack must be basic
  };
  const std::vector<Case> cases = {
      {{0, 1, 2, 3, 4}, {}, 3, {4}},        // two dependent columns, row 4 by its slack
      {{0, 1, 2, 3, 4}, {5}, 4, {}},        // the candidate covers row 4
      {{3}, {}, 1, {1, 2, 4}},              // deficient list: slacks fill in
      {{0, 0, 1, 1, 3, 5}, {}, 4, {}},      // duplicated columns
      {{}, {0, 1, 3, 5}, 4, {}},            // nothing offered, all from candidates
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    Model M(rank_three(), "LLLLL");
    std::vector<int32_t> basis(cases[c].basis);
    basis.resize(std::max<size_t>(basis.size(), 5));
    int32_t nb = int32_t(cases[c].basis.size());
    std::vector<int32_t> cand(cases[c].cand);
    int32_t nc = int32_t(cand.size());
    std::vector<double> w_row(5, 1.0), w_var(20, 1.0);
    double u = 0.01;
    int32_t rank = -1;
    int st = factor_b_factorize<R, I>(M.env, M.lp, &nb, basis.data(), &nc, cand.data(), 1.5,
                                      1e-9, nullptr, nullptr, &rank, nullptr, w_row.data(),
                                      w_var.data(), &u, 0, 0, ~uint64_t{0});
    ASSERT_EQ(st, 0) << c;
    ASSERT_EQ(nb, 5) << c;
    basis.resize(5);
    EXPECT_EQ(std::set<int32_t>(basis.begin(), basis.end()).size(), 5u) << c;
    int32_t structurals = 0;
    for (int32_t v : basis) structurals += v < M.n();
    EXPECT_EQ(structurals, cases[c].structurals) << c;
    for (int32_t r : cases[c].slack_rows)
      EXPECT_NE(std::find(basis.begin(), basis.end(), M.slack_of(r)), basis.end()) << c << r;
    DenseMatrix b = M.columns(basis);
    EXPECT_EQ(dense_rank(b), 5) << c;
    // Installed as the basis header, factor valid and solving like b.
    EXPECT_TRUE(std::equal(basis.begin(), basis.end(), M.lp->solution->irow)) << c;
    auto *f = lu_as<R, I>(M.lp->factor);
    ASSERT_TRUE((lu_is_variant<R, I>(M.lp->factor)));
    EXPECT_EQ(f->valid, 1);
    std::vector<double> rhs = {1, -2, 3, 0.5, 4};
    EXPECT_LT(max_abs_diff(ref_ftran(f, rhs), dense_solve(b, rhs, false)), 1e-9) << c;
    EXPECT_LT(max_abs_diff(ref_btran(f, rhs), dense_solve(b, rhs, true)), 1e-9) << c;
  }
}

// Random rank-deficient column sets, more columns than rows: the basis
// keeps as many structural columns as their rank and fills with slacks.
TEST(KernelBDriver, RandomRankDeficientSets) {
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
    const int32_t free_cols = m - 3 - int32_t(seed % 4);  // independent part
    for (int32_t j = 0; j < free_cols; ++j) {
      a.at(int32_t(rnd() % uint64_t(m)), j) = 1.0 + double(rnd() % 7);
      a.at(int32_t(rnd() % uint64_t(m)), j) += double(int64_t(rnd() % 5) - 2);
    }
    for (int32_t j = free_cols; j < n; ++j) {  // combinations of two earlier columns
      int32_t p = int32_t(rnd() % uint64_t(free_cols)), q = int32_t(rnd() % uint64_t(free_cols));
      for (int32_t i = 0; i < m; ++i) a.at(i, j) = a.at(i, p) - 0.5 * a.at(i, q);
    }
    Model M(a, std::string(size_t(m), (seed % 2) ? 'L' : 'G'));
    std::vector<int32_t> basis(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) basis[size_t(j)] = n - 1 - j;
    int32_t nb = n, nc = 0;
    std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(n + m), 1.0);
    double u = 0.1;
    ASSERT_EQ((factor_b_factorize<double, int32_t>(M.env, M.lp, &nb, basis.data(), &nc, nullptr,
                                                    1.5, 1e-9, nullptr, nullptr, nullptr,
                                                    nullptr, w_row.data(), w_var.data(), &u, 0,
                                                    0, ~uint64_t{0})),
              0)
        << seed;
    ASSERT_EQ(nb, m);
    basis.resize(size_t(m));
    int32_t structurals = 0;
    for (int32_t v : basis) structurals += v < n;
    EXPECT_EQ(structurals, dense_rank(a)) << seed;
    DenseMatrix b = M.columns(basis);
    ASSERT_EQ(dense_rank(b), m) << seed;
    auto *f = lu_as<double, int32_t>(M.lp->factor);
    std::vector<double> rhs(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) rhs[size_t(i)] = double((i * 5) % 11) - 4.0;
    EXPECT_LT(max_abs_diff(ref_ftran(f, rhs), dense_solve(b, rhs, false)), 1e-8) << seed;
  }
}

TEST(KernelBDriver, TickLimitStopsWithoutInstalling) {
  Model M(rank_three(), "LLLLL");
  for (int32_t i = 0; i < 5; ++i) M.lp->solution->irow[i] = 100 + i;
  std::vector<int32_t> basis = {0, 1, 2, 3, 4};
  int32_t nb = 5, nc = 0;
  std::vector<double> w_row(5, 1.0), w_var(20, 1.0);
  double u = 0.01;
  DetClock *clock = detmt_state_clock(M.env->det);
  EXPECT_EQ((factor_b_factorize<double, int32_t>(M.env, M.lp, &nb, basis.data(), &nc, nullptr,
                                                  1.5, 1e-9, nullptr, nullptr, nullptr, nullptr,
                                                  w_row.data(), w_var.data(), &u, 0, 0,
                                                  clock->count)),
            25);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(M.lp->solution->irow[i], 100 + i);
}

// With the whole-problem search, rows are covered by short structural
// columns of the problem instead of slacks; a column the simplex has taken
// out is never offered. The search serves a caller that gives list 2 (here empty)
// and takes a column only when its weight per entry passes the weight of
// its row, so equal weights or an absent list 2 leave every row its slack.
TEST(KernelBDriver, WholeProblemSearch) {
  const int32_t m = 30;
  DenseMatrix a(m, m);
  for (int32_t j = 0; j < m; ++j) a.at(j, j) = 2.0;
  struct Case {
    const char *what;
    int32_t whole;
    bool list2;
    double w_row;
    int32_t structurals;
  };
  const Case cases[] = {
      {"search off", 0, true, 0.5, 0},
      {"search on", 1, true, 0.5, m - 1},
      {"search on, rows as heavy as the columns", 1, true, 1.0, 0},
      {"search on, no list 2", 1, false, 0.5, 0},
  };
  for (const Case &c : cases) {
    Model M(a, std::string(size_t(m), 'L'));
    // Column 7 is taken out by the simplex; column 8 merely sits at its
    // upper bound, which does not keep it out.
    ASSERT_EQ(load_alloc_basis(M.env, M.lp), 0);
    M.lp->basis->cstat =
        static_cast<int32_t *>(zlvsys_calloc(M.env->allocator, size_t(m), sizeof(int32_t)));
    M.lp->basis->cstat[8] = 2;
    ASSERT_EQ(load_set_simplex_data(M.env, M.lp, 8, 0.0), 0);
    for (int32_t j = 0; j < M.lp->lpdata->icols; ++j) M.lp->simplex->icol[j] = 0;
    M.lp->simplex->icol[7] = 2;
    std::vector<int32_t> basis(static_cast<size_t>(m), -1), list2(1, -1);
    int32_t nb = 0, nc = 0;
    std::vector<double> w_row(size_t(m), c.w_row), w_var(size_t(3 * m), 1.0);
    double u = 0.01;
    ASSERT_EQ((factor_b_factorize<double, int32_t>(
                  M.env, M.lp, &nb, basis.data(), &nc, c.list2 ? list2.data() : nullptr, 1.5,
                  1e-9, nullptr, nullptr, nullptr, nullptr, w_row.data(), w_var.data(), &u,
                  c.whole, 0, ~uint64_t{0})),
              0)
        << c.what;
    ASSERT_EQ(nb, m) << c.what;
    int32_t structurals = 0;
    for (int32_t v : basis) structurals += v < m;
    EXPECT_EQ(structurals, c.structurals) << c.what;
    EXPECT_NE(std::find(basis.begin(), basis.end(), M.slack_of(7)), basis.end()) << c.what;
    EXPECT_EQ(std::find(basis.begin(), basis.end(), 7), basis.end()) << c.what;
    EXPECT_EQ(std::find(basis.begin(), basis.end(), 8) != basis.end(), c.structurals > 0)
        << c.what;
  }
}

TEST(KernelBDriver, RowMaskGivesRankAndFlagsWithoutInstalling) {
  Model M(rank_three(), "LLLLL");
  for (int32_t i = 0; i < 5; ++i) M.lp->solution->irow[i] = 100 + i;
  // Rows 0..2 only: c0, c1, c2 have rank 2 there.
  std::vector<int32_t> mask = {1, 1, 1, 0, 0}, flags(5, -1);
  std::vector<int32_t> basis = {0, 1, 2, 0, 0};
  int32_t nb = 3, nc = 0, rank = -1;
  std::vector<double> w_row(5, 1.0), w_var(20, 1.0);
  double u = 0.01;
  ASSERT_EQ((factor_b_factorize<double, int32_t>(M.env, M.lp, &nb, basis.data(), &nc, nullptr,
                                                  1e75, 1e-9, nullptr, mask.data(), &rank,
                                                  flags.data(), w_row.data(), w_var.data(), &u, 0,
                                                  1, ~uint64_t{0})),
            0);
  EXPECT_EQ(rank, 2);
  EXPECT_EQ(nb, 2);
  EXPECT_EQ(flags[3], 1);  // outside the mask counts as done
  EXPECT_EQ(flags[4], 1);
  EXPECT_EQ(flags[0] + flags[1] + flags[2], 2);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(M.lp->solution->irow[i], 100 + i);
}

TEST(KernelBDriver, ArtificialColumnsAndErrors) {
  // Row 4 is an uncovered equality row: it gets an artificial column
  // (coefficient 1); a second run keeps it as a new artificial of the row.
  // With list 2 given and rows not lighter than f, the unit columns come in
  // while the elimination runs (the artificial among them); without list 2
  // they come at the end.
  for (const bool with_list2 : {false, true}) {
    Model M(rank_three(), "LLLLE");
    const LpData *d = M.lp->lpdata;
    std::vector<double> w_row(5, with_list2 ? 2.0 : 1.0), w_var(20, 1.0);
    double u = 0.01;
    std::vector<int32_t> basis = {0, 1, 3, 0, 0}, list2(1, -1);
    int32_t nb = 3, nc = 0;
    for (int run = 0; run < 2; ++run) {
      ASSERT_EQ((factor_b_factorize<double, int32_t>(M.env, M.lp, &nb, basis.data(), &nc,
                                                      with_list2 ? list2.data() : nullptr,
                                                      1.5, 1e-9, nullptr, nullptr, nullptr,
                                                      nullptr, w_row.data(), w_var.data(), &u, 0,
                                                      0, ~uint64_t{0})),
                0)
          << run;
      ASSERT_EQ(nb, 5);
      EXPECT_EQ(d->icols_art, d->icols + 1) << run;
      const int32_t art = d->icols;
      EXPECT_EQ(d->slack_rows[art - d->wcols], 4);
      EXPECT_EQ(d->slack_coef[art - d->wcols], 1.0);
      EXPECT_NE(std::find(basis.begin(), basis.end(), art), basis.end()) << run;
      DenseMatrix b = M.columns(basis);
      std::vector<double> rhs = {1, 2, 3, 4, 5};
      EXPECT_LT(max_abs_diff(ref_ftran(lu_as<double, int32_t>(M.lp->factor), rhs),
                             dense_solve(b, rhs, false)),
                1e-9);
    }
    if (!with_list2) {
      // Variables out of range are refused before anything is touched.
      basis = {0, 1, 99, 0, 0};
      EXPECT_EQ((factor_b_factorize<double, int32_t>(M.env, M.lp, &nb, basis.data(), &nc, nullptr,
                                                      1.5, 1e-9, nullptr, nullptr, nullptr, nullptr,
                                                      w_row.data(), w_var.data(), &u, 0, 0,
                                                      ~uint64_t{0})),
                1003);
      EXPECT_EQ(basis[2], 99);
    }
  }
}

TEST(CandidateRowFile, BuildComplementAndUpdate) {
  Model M(rank_three(), "LLLLL");
  CandidateRowFile *F = nullptr;
  const int32_t l2[] = {0, 3};
  ASSERT_EQ(factor_b_candidates_create(M.env, M.lp, nullptr, 0, l2, 2, 0.6, nullptr, 0, nullptr,
                                       &F, nullptr),
            0);
  // Row 0 holds c0 (1.0) and c3 complemented (0.5 < 0.6).
  ASSERT_EQ(F->row_start[1] - F->row_start[0], 2);
  EXPECT_EQ(F->entry_col[F->row_start[0]], 0);
  EXPECT_EQ(F->entry_col[F->row_start[0] + 1], ~3);
  EXPECT_EQ(F->row_start[5], 4);  // c0: 2 entries, c3: 2 entries
  EXPECT_EQ(F->col_active[0] + F->col_active[3], 2);
  // Dropping c0 from the candidates leaves only the complemented entry live
  // in row 0; a done row becomes inactive.
  const int32_t keep[] = {3};
  std::vector<int32_t> done = {0, 0, 0, 1, 0};
  ASSERT_EQ(factor_b_candidates_update(M.env, M.lp, 1, keep, nullptr, done.data(), F, nullptr), 0);
  EXPECT_EQ(F->open[0], 1);
  EXPECT_EQ(F->entry_col[F->row_start[0]], ~3);
  EXPECT_EQ(F->open[1], 0);
  EXPECT_EQ(F->row_active[3], 0);
  EXPECT_EQ(F->open[3], 0);
  // Without row flags the row takes part again, with c3 live.
  ASSERT_EQ(factor_b_candidates_update(M.env, M.lp, 1, keep, nullptr, nullptr, F, nullptr), 0);
  EXPECT_EQ(F->row_active[3], 1);
  EXPECT_EQ(F->open[3], 1);
  EXPECT_EQ(F->entry_col[F->row_start[3]], 3);
  factor_b_candidates_free(M.env, &F);
  EXPECT_EQ(F, nullptr);
  factor_b_candidates_free(M.env, &F);  // a null record is accepted
  const int32_t bad[] = {42};
  EXPECT_EQ(factor_b_candidates_create(M.env, M.lp, bad, 1, nullptr, 0, 0.0, nullptr, 0, nullptr,
                                       &F, nullptr),
            1003);
  factor_b_candidates_free(M.env, &F);
}

// A restore puts off the partitions of inactive rows: whatever reads a row
// afterwards must find it as the plain update would have left it, and the
// clock must be charged the same. Two files of the same candidates go
// through the same random selections, restores, updates and row
// operations; one of them restores, the other updates plainly.
TEST(CandidateRowFile, RestoreReadsAsThePlainUpdate) {
  const int32_t m = 14, n = 40;
  std::mt19937 rng(11);
  DenseMatrix a(m, n);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < m; ++i)
      if (rng() % 100 < 30) a.at(i, j) = rng() % 6 == 0 ? 1e-3 : 1.0 + double(rng() % 5);
  Model M(a, std::string(size_t(m), 'L'));
  std::vector<int32_t> all(static_cast<size_t>(n));
  std::iota(all.begin(), all.end(), 0);
  CandidateRowFile *A = nullptr, *B = nullptr;
  ASSERT_EQ(factor_b_candidates_create(M.env, M.lp, all.data(), n, nullptr, 0, 1e-2, nullptr, 0,
                                       nullptr, &A, nullptr),
            0);
  ASSERT_EQ(factor_b_candidates_create(M.env, M.lp, all.data(), n, nullptr, 0, 1e-2, nullptr, 0,
                                       nullptr, &B, nullptr),
            0);
  DetClock ca{}, cb{};
  auto same_row = [&](int32_t r, const std::string &what) {
    EXPECT_EQ(A->row_active[r], B->row_active[r]) << what << " row " << r;
    EXPECT_EQ(A->open[r], B->open[r]) << what << " row " << r;
    EXPECT_EQ(A->pending[r], B->pending[r]) << what << " row " << r;
    for (int64_t p = A->row_start[r]; p < A->row_start[r + 1]; ++p) {
      EXPECT_EQ(A->entry_col[p], B->entry_col[p]) << what << " row " << r;
      EXPECT_EQ(A->entry_val[p], B->entry_val[p]) << what << " row " << r;
    }
  };
  // After anything but a restore: the rows that take part are the same,
  // the others are inactive in both.
  auto same_file = [&](const std::string &what) {
    EXPECT_EQ(ca.count, cb.count) << what;
    for (int32_t v = 0; v < A->nvars; ++v) EXPECT_EQ(A->col_active[v], B->col_active[v]) << what;
    for (int32_t r = 0; r < m; ++r) {
      if (A->row_active[r] != 0) {
        same_row(r, what);
      } else {
        EXPECT_EQ(B->row_active[r], 0) << what << " row " << r;
        EXPECT_EQ(B->open[r], 0) << what << " row " << r;
      }
    }
  };
  std::vector<int32_t> cand(all), gone, done(size_t(m), 0);
  std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(n) + m, 1.0);
  for (int32_t v = 0; v < n; ++v) w_var[size_t(v)] = 1.0 + double(rng() % 3);
  auto restore = [&](const std::string &what) {
    ASSERT_EQ(factor_b_candidates_update(M.env, M.lp, int32_t(cand.size()), cand.data(), nullptr,
                                         nullptr, A, &ca),
              0) << what;
    ASSERT_EQ(factor_b_candidates_restore(M.env, M.lp, int32_t(cand.size()), cand.data(), B, &cb),
              0) << what;
    EXPECT_EQ(ca.count, cb.count) << what;
  };
  // The last steps only select and restore, over sets that only shrink,
  // with half of the rows done: the restores outrun an epoch.
  for (int step = 0; step < 800; ++step) {
    const std::string what = "step " + std::to_string(step);
    const bool last = step >= 600;
    if (step == 600) {
      cand = all;
      gone.clear();
      for (int32_t i = 0; i < m; ++i) done[size_t(i)] = i % 2;
    }
    const uint32_t op = last ? 45 + rng() % 20 : rng() % 100;
    if (op < 45) {
      // A selection over rows without a pivot (a few more each time, now
      // and then one given back, or a fresh run), then the restore.
      if (rng() % 120 == 0) std::fill(done.begin(), done.end(), 0);
      for (int k = rng() % 3; k > 0; --k) done[size_t(rng() % m)] = 1;
      if (rng() % 10 == 0) done[size_t(rng() % m)] = 0;
      std::vector<int32_t> ca_cand(cand), cb_cand(cand), cha(8), chb(8);
      int32_t na = int32_t(cand.size()), nb = na, nca = -1, ncb = -1;
      const int32_t limit = 1 + int32_t(rng() % 4);
      auto sel = [&](CandidateRowFile *F, std::vector<int32_t> &c, int32_t *nc,
                     std::vector<int32_t> &ch, int32_t *nch, DetClock *clock) {
        FactorBSelect s;
        s.chosen = ch.data();
        s.chosen_count = nch;
        s.cand = c.data();
        s.cand_count = nc;
        s.f = 1e300;
        s.tol = 1e-9;
        s.w_row = w_row.data();
        s.w_var = w_var.data();
        s.row_done = done.data();
        s.limit = limit;
        s.fallback = 1;
        s.file = F;
        return factor_b_select_columns(M.env, M.lp, &s, clock);
      };
      ASSERT_EQ(sel(A, ca_cand, &na, cha, &nca, &ca), 0) << what;
      ASSERT_EQ(sel(B, cb_cand, &nb, chb, &ncb, &cb), 0) << what;
      ASSERT_EQ(nca, ncb) << what;
      ASSERT_EQ(na, nb) << what;
      for (int32_t k = 0; k < nca; ++k) EXPECT_EQ(cha[size_t(k)], chb[size_t(k)]) << what;
      for (int32_t k = 0; k < na; ++k) EXPECT_EQ(ca_cand[size_t(k)], cb_cand[size_t(k)]) << what;
      same_file(what + " selection");
      if (nca == 0) continue;
      for (int32_t k = 0; k < nca; ++k) gone.push_back(cha[size_t(k)]);
      cand.assign(ca_cand.begin(), ca_cand.begin() + na);
      restore(what);
    } else if (op < 65) {
      // Candidates taken without a selection, or (seldom) given back.
      if (!last && rng() % 8 == 0 && !gone.empty()) {
        const size_t k = rng() % gone.size();
        cand.push_back(gone[k]);
        gone.erase(gone.begin() + long(k));
      } else if (!cand.empty() && (!last || rng() % 4 == 0)) {
        const size_t k = rng() % cand.size();
        gone.push_back(cand[k]);
        cand.erase(cand.begin() + long(k));
      }
      restore(what);
    } else if (op < 70) {
      const int32_t r = int32_t(rng() % m);
      if (rng() % 2 == 0) {
        factor_b_candidates_partition_row(A, r, nullptr, &ca);
        factor_b_candidates_partition_row(B, r, nullptr, &cb);
      } else {
        factor_b_candidates_refresh_row(A, r, nullptr, &ca);
        factor_b_candidates_refresh_row(B, r, nullptr, &cb);
      }
      same_row(r, what + " row operation");
      EXPECT_EQ(ca.count, cb.count) << what;
    } else if (op < 73) {
      ASSERT_EQ(factor_b_candidates_update(M.env, M.lp, int32_t(cand.size()), cand.data(), nullptr,
                                           done.data(), A, &ca),
                0);
      ASSERT_EQ(factor_b_candidates_update(M.env, M.lp, int32_t(cand.size()), cand.data(), nullptr,
                                           done.data(), B, &cb),
                0);
      same_file(what + " update");
    }
  }
  // The plain update settles every row: the files are equal.
  ASSERT_EQ(factor_b_candidates_update(M.env, M.lp, int32_t(cand.size()), cand.data(), nullptr,
                                       nullptr, A, &ca),
            0);
  ASSERT_EQ(factor_b_candidates_update(M.env, M.lp, int32_t(cand.size()), cand.data(), nullptr,
                                       nullptr, B, &cb),
            0);
  for (int32_t r = 0; r < m; ++r) same_row(r, "end");
  EXPECT_EQ(ca.count, cb.count);
  EXPECT_EQ(B->owed_rows, 0);
  factor_b_candidates_free(M.env, &A);
  factor_b_candidates_free(M.env, &B);
}

// Selection on rows 0..4 with nothing covered yet.
struct SelectCase {
  const char *name;
  std::vector<int32_t> cand;
  double tol;
  int32_t limit;
  int32_t weight_test;
  std::vector<double> w_var;  // per structural
  std::vector<int32_t> expect;  // chosen, in order of choice
};

TEST(SelectColumns, Table) {
  // Columns: c0 rows {0 (1e-12), 1}, c1 row {2}, c2 rows {0,1,2,3,4} (5 long).
  DenseMatrix a(5, 3);
  a.at(0, 0) = 1e-12; a.at(1, 0) = 1;
  a.at(2, 1) = 2;
  for (int32_t i = 0; i < 5; ++i) a.at(i, 2) = 1;
  const std::vector<SelectCase> cases = {
      // c0 touches row 0 only with an entry below tol: its column singleton
      // is row 1, where it is acceptable; c2 covers what is left.
      {"plain", {0, 1, 2}, 1e-9, 5, 0, {1, 1, 1}, {1, 0, 2}},
      {"limit zero", {0, 1, 2}, 1e-9, 0, 0, {1, 1, 1}, {}},
      // c2 (5 entries) needs w_var >= 5 w_row under the weight test.
      {"weight test refuses", {2}, 1e-9, 5, 1, {1, 1, 4.9}, {}},
      {"weight test admits", {2}, 1e-9, 5, 1, {1, 1, 5.0}, {2}},
  };
  for (const auto &c : cases) {
    Model M(a, "LLLLL");
    CandidateRowFile *F = nullptr;
    ASSERT_EQ(factor_b_candidates_create(M.env, M.lp, c.cand.data(), int32_t(c.cand.size()),
                                         nullptr, 0, 1e-9, nullptr, 0, nullptr, &F, nullptr),
              0);
    std::vector<int32_t> cand(c.cand), chosen(8, -1), rows(8, -1);
    int32_t nc = int32_t(cand.size()), nch = -1, nrows = -1;
    int64_t nnz = -1;
    std::vector<double> w_row(5, 1.0), w_var(c.w_var);
    w_var.resize(20, 1.0);
    FactorBSelect s;
    s.chosen = chosen.data();
    s.chosen_count = &nch;
    s.nnz_out = &nnz;
    s.cand = cand.data();
    s.cand_count = &nc;
    s.tol = c.tol;
    s.w_row = w_row.data();
    s.w_var = w_var.data();
    s.weight_test = c.weight_test;
    s.limit = c.limit;
    s.fallback = 1;
    s.covered_rows = rows.data();
    s.covered_count = &nrows;
    s.file = F;
    ASSERT_EQ(factor_b_select_columns(M.env, M.lp, &s, nullptr), 0) << c.name;
    chosen.resize(size_t(nch));
    std::vector<int32_t> want(c.expect);
    EXPECT_EQ(std::set<int32_t>(chosen.begin(), chosen.end()),
              std::set<int32_t>(want.begin(), want.end()))
        << c.name;
    EXPECT_EQ(nrows, nch) << c.name;
    // The candidates not chosen stay, in order.
    EXPECT_EQ(nc, int32_t(c.cand.size()) - nch) << c.name;
    if (nch == 0) {
      EXPECT_EQ(cand, c.cand) << c.name;
    }
    factor_b_candidates_free(M.env, &F);
  }
}

TEST(SelectColumns, TickChecksSeeWhatTheFileCharges) {
  // The budget covers the coverage pass (2 per row) but not the update of
  // the file, which charges the clock itself: the check after it stops the
  // selection before any column is chosen, and the file stays consistent.
  DenseMatrix a(5, 3);
  a.at(0, 0) = 1e-12; a.at(1, 0) = 1;
  a.at(2, 1) = 2;
  for (int32_t i = 0; i < 5; ++i) a.at(i, 2) = 1;
  Model M(a, "LLLLL");
  std::vector<int32_t> cand = {0, 1, 2}, chosen(8, -1);
  CandidateRowFile *F = nullptr;
  ASSERT_EQ(factor_b_candidates_create(M.env, M.lp, cand.data(), 3, nullptr, 0, 1e-9, nullptr, 0,
                                       nullptr, &F, nullptr),
            0);
  DetClock *clock = detmt_state_clock(M.env->det);
  std::vector<double> w_row(5, 1.0), w_var(20, 1.0);
  int32_t nc = 3, nch = -1;
  FactorBSelect s;
  s.chosen = chosen.data();
  s.chosen_count = &nch;
  s.cand = cand.data();
  s.cand_count = &nc;
  s.tol = 1e-9;
  s.w_row = w_row.data();
  s.w_var = w_var.data();
  s.limit = 5;
  s.fallback = 1;
  s.file = F;
  s.tick_limit = clock->count + 10;
  EXPECT_EQ(factor_b_select_columns(M.env, M.lp, &s, clock), 25);
  EXPECT_EQ(nch, 0);
  EXPECT_EQ(nc, 3);
  for (int32_t r = 0; r < 5; ++r)
    EXPECT_EQ(F->open[r], int32_t(F->row_start[r + 1] - F->row_start[r])) << r;
  factor_b_candidates_free(M.env, &F);
}

TEST(SelectColumns, FallbackRejectsAtTheLimit) {
  // c0 is the column singleton of row 0 and reaches the limit of 1; rows 1
  // and 2 are no singleton rows (c1 and c2 both touch them), so the
  // fallback takes row 1, keeps c1 and rejects c2 before the limit stops
  // it. The rejected column leaves the file; the list keeps it.
  DenseMatrix a(3, 3);
  a.at(0, 0) = 1;
  a.at(1, 1) = 1; a.at(2, 1) = 1;
  a.at(1, 2) = 1; a.at(2, 2) = 1;
  Model M(a, "LLL");
  std::vector<int32_t> cand = {0, 1, 2}, chosen(4, -1);
  CandidateRowFile *F = nullptr;
  ASSERT_EQ(factor_b_candidates_create(M.env, M.lp, cand.data(), 3, nullptr, 0, 1e-9, nullptr, 0,
                                       nullptr, &F, nullptr),
            0);
  std::vector<double> w_row(3, 1.0), w_var(12, 1.0);
  int32_t nc = 3, nch = -1;
  FactorBSelect s;
  s.chosen = chosen.data();
  s.chosen_count = &nch;
  s.cand = cand.data();
  s.cand_count = &nc;
  s.tol = 1e-9;
  s.w_row = w_row.data();
  s.w_var = w_var.data();
  s.limit = 1;
  s.fallback = 1;
  s.file = F;
  ASSERT_EQ(factor_b_select_columns(M.env, M.lp, &s, nullptr), 0);
  ASSERT_EQ(nch, 1);
  EXPECT_EQ(chosen[0], 0);
  EXPECT_EQ(std::vector<int32_t>(cand.begin(), cand.begin() + nc), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(F->col_active[1], 1);
  EXPECT_EQ(F->col_active[2], 0);
  for (int32_t r = 1; r < 3; ++r) EXPECT_EQ(F->open[r], 1) << r;
  factor_b_candidates_free(M.env, &F);
}

}  // namespace
