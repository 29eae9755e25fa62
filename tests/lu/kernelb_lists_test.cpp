// Kernel B list preparation: a long basis list is thinned by variable
// weight, entries keeping their order in both lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kbmodel.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/kernelb.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

using namespace zelvo_test;

TEST(KernelBLists, ThinsLongBasisListsByWeight) {
  // m = 5, so lists up to 6 entries stay as they are.
  struct Case {
    const char *what;
    std::vector<int32_t> basis;
    std::vector<double> w;  // weight of variable v at w[v]
    int32_t wide;
    std::vector<int32_t> kept, held;
  };
  const std::vector<Case> cases = {
      {"at the limit", {0, 1, 2, 3, 4, 5}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0,
       {0, 1, 2, 3, 4, 5}, {}},
      {"smallest weights leave",
       {0, 1, 2, 3, 4, 5, 6, 7}, {5, 1, 4, 1, 3, 2, 6, 7, 1, 1, 1}, 0,
       {0, 2, 4, 5, 6, 7}, {1, 3}},
      {"equal weights: the back of the list leaves", {0, 1, 2, 3, 4, 5, 6, 7},
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0, {0, 1, 2, 3, 4, 5}, {6, 7}},
      {"equal smallest weights: the later ones leave first", {0, 1, 2, 3, 4, 5, 6, 7, 8},
       {2, 1, 2, 1, 2, 1, 2, 1, 1, 1, 1}, 0, {0, 1, 2, 3, 4, 6}, {5, 7, 8}},
      {"below the floor", {0, 1, 2, 3, 4, 5, 6, 7}, {1, -1, 1, -2, 1, 1, -1, 1, 1, 1, 1}, 0,
       {0, 2, 4, 5, 7}, {1, 3, 6}},
      {"too few above the floor: largest weights come back",
       {0, 1, 2, 3, 4, 5, 6, 7}, {1, -3, 1, -1, -5, -2, 1, 1, 1, 1, 1}, 0,
       {0, 2, 3, 6, 7}, {1, 4, 5}},
  };
  Model M(rank_three(), "LLLLL");
  for (const Case &c : cases) {
    std::vector<int32_t> basis(c.basis), held(c.basis.size(), -1);
    int32_t nb = int32_t(basis.size()), nh = 0;
    std::vector<double> w_row(5, 1.0);
    std::vector<int32_t> held_rows(5, 0);
    ASSERT_EQ(factor_b_prepare_lists(M.env, M.lp, &nb, basis.data(), &nh, held.data(), 0.0, 1e-9,
                                     w_row.data(), c.w.data(), nullptr, held_rows.data(), c.wide,
                                     nullptr, ~uint64_t{0}, nullptr),
              0)
        << c.what;
    basis.resize(size_t(nb));
    held.resize(size_t(nh));
    EXPECT_EQ(basis, c.kept) << c.what;
    EXPECT_EQ(held, c.held) << c.what;
  }
}

// Wide mode: the heaviest hundredth of the rows is held when the row
// weights spread by more than a fifth of the largest, and a triangular
// choice over the rows (held rows covered) makes the basis list; the
// entries not chosen are held back in their order. Column j < m is e_j,
// column m is e_0 + e_1.
TEST(KernelBLists, WideModeChoosesTriangularlyAndHoldsHeavyRows) {
  struct Case {
    const char *what;
    int32_t m;
    std::vector<int32_t> basis;
    std::vector<std::pair<int32_t, double>> w_row, w_var;  // weights other than 1
    std::vector<int32_t> kept, held_back, held_rows;
  };
  const std::vector<Case> cases = {
      {"a doubled cover is held back", 5, {5, 0, 1, 2, 3, 4}, {}, {{1, 2.0}},
       {0, 1, 2, 3, 4}, {5}, {}},
      {"the heavier variable covers the row", 5, {5, 0, 1, 2, 3, 4}, {}, {{5, 2.0}},
       {0, 5, 2, 3, 4}, {1}, {}},
      {"spread weights: the heaviest row is held", 100, {}, {{7, 5.0}, {9, 3.0}}, {},
       {}, {7}, {7}},
      {"weights close together: nothing held", 100, {}, {{7, 1.1}}, {}, {}, {}, {}},
  };
  for (const Case &c : cases) {
    const int32_t m = c.m;
    DenseMatrix a(m, m + 1);
    for (int32_t j = 0; j < m; ++j) a.at(j, j) = 1.0;
    a.at(0, m) = 1.0;
    a.at(1, m) = 1.0;
    Model M(a, std::string(size_t(m), 'L'));
    std::vector<int32_t> basis(c.basis);
    if (basis.empty())
      for (int32_t j = 0; j < m; ++j) basis.push_back(j);
    std::vector<int32_t> kept(c.kept);
    if (c.basis.empty())
      for (int32_t j = 0; j < m; ++j)
        if (std::find(c.held_back.begin(), c.held_back.end(), j) == c.held_back.end())
          kept.push_back(j);
    std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(3 * m + 2), 1.0);
    for (const auto &[i, w] : c.w_row) w_row[size_t(i)] = w;
    for (const auto &[v, w] : c.w_var) w_var[size_t(v)] = w;
    std::vector<int32_t> list3(basis.size(), -1), held(size_t(m), 0);
    int32_t nb = int32_t(basis.size()), n3 = 0;
    ASSERT_EQ(factor_b_prepare_wide(M.env, M.lp, &nb, basis.data(), &n3, list3.data(), 1e-9,
                                    w_row.data(), w_var.data(), nullptr, held.data(), nullptr,
                                    ~uint64_t{0}, nullptr),
              0)
        << c.what;
    basis.resize(size_t(nb));
    list3.resize(size_t(n3));
    std::vector<int32_t> held_rows;
    for (int32_t i = 0; i < m; ++i)
      if (held[size_t(i)] != 0) held_rows.push_back(i);
    EXPECT_EQ(basis, kept) << c.what;
    EXPECT_EQ(list3, c.held_back) << c.what;
    EXPECT_EQ(held_rows, c.held_rows) << c.what;
  }
}

// Wide mode through the list preparation works on the caller's candidate
// file, whose other columns (here list 2's column 5) take no
// part in the choice, and stops with 25 once its tick budget is spent.
// Column 5 is 2 e_0 here.
TEST(KernelBLists, WideModeUsesTheCallersFileAndBudget) {
  const int32_t m = 5;
  DenseMatrix a(m, m + 1);
  for (int32_t j = 0; j < m; ++j) a.at(j, j) = 1.0;
  a.at(0, m) = 2.0;
  Model M(a, std::string(size_t(m), 'L'));
  std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(3 * m + 2), 1.0);
  w_var[size_t(m)] = 10.0;  // would take row 0 from column 0 if it took part
  for (bool budget : {false, true}) {
    std::vector<int32_t> basis = {0, 1, 2, 3, 4}, list2 = {m};
    CandidateRowFile *F = nullptr;
    ASSERT_EQ(factor_b_candidates_create(M.env, M.lp, basis.data(), m, list2.data(), 1, 1e-9,
                                         nullptr, 0, nullptr, &F, nullptr),
              0);
    DetClock *clock = detmt_state_clock(M.env->det);
    std::vector<int32_t> list3(size_t(m), -1), held(size_t(m), 0);
    int32_t nb = m, n3 = 0;
    const uint64_t limit = budget ? clock->count : ~uint64_t{0};
    EXPECT_EQ(factor_b_prepare_lists(M.env, M.lp, &nb, basis.data(), &n3, list3.data(), 0.0, 1e-9,
                                     w_row.data(), w_var.data(), nullptr, held.data(), 1, F, limit,
                                     clock),
              budget ? 25 : 0);
    basis.resize(size_t(nb));
    EXPECT_EQ(basis, (std::vector<int32_t>{0, 1, 2, 3, 4})) << budget;
    EXPECT_EQ(n3, 0) << budget;
    factor_b_candidates_free(M.env, &F);
  }
}
