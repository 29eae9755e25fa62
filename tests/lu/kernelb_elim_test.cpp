// Kernel B's rectangular elimination: singleton choices by weight, held
// rows, the tolerance on pivot rows, rank on random dependent sets in both
// precisions, and allocation failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kbmodel.h"
#include "lutestutil.h"
#include "support/failalloc.h"
#include "zelvo/env/env.h"
#include "zelvo/lu/kernelb.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

using namespace zelvo_test;

namespace {

struct Result {
  int st = -1;
  int32_t rank = 0;
  std::vector<int32_t> row_done, col_done, steps_row, steps_col;
};

template <class Real>
Result eliminate(Model &M, const std::vector<int32_t> &map, const std::vector<double> &w_row,
                 const std::vector<double> &w_var, const int32_t *held = nullptr,
                 double u = 0.01, double tol = 1e-13) {
  Result r;
  const int32_t m = M.m(), k = int32_t(map.size());
  r.row_done.assign(size_t(m), -1);
  r.col_done.assign(size_t(k), -1);
  r.steps_row.assign(size_t(m), -1);
  r.steps_col.assign(size_t(m), -1);
  r.st = factor_b_eliminate_columns<Real>(M.env, M.lp->lpdata, k, map.data(), nullptr, held, u,
                                          tol, w_row.data(), w_var.data(), r.row_done.data(),
                                          r.col_done.data(), r.steps_row.data(),
                                          r.steps_col.data(), &r.rank, nullptr);
  r.steps_row.resize(size_t(r.rank));
  r.steps_col.resize(size_t(r.rank));
  return r;
}

// The same elimination in a fresh factor record's files (the form the
// factorising paths run), for what only the record keeps: pivots, U rows,
// singleton statistics and growth measures.
LuFactorT<double, int32_t> *eliminate_in_record(Model &M, std::vector<int32_t> &map,
                                                const std::vector<double> &w_row,
                                                const std::vector<double> &w_var,
                                                const int32_t *held, double *growth,
                                                int32_t *rank, FactorBElimInfo *info, int *st) {
  if (M.lp->factor != nullptr) lu_free_any(M.env, M.lp);
  *st = lu_create<double, int32_t>(M.env, M.lp);
  if (*st != 0) return nullptr;
  auto *f = lu_as<double, int32_t>(M.lp->factor);
  const int32_t m = M.m(), k = int32_t(map.size());
  std::vector<int32_t> rd(size_t(m), 0), cd(size_t(k), 0);
  int32_t ncols = k;
  *st = factor_b_eliminate_files<double, int32_t>(
      M.env, f, M.lp->lpdata, k, &ncols, map.data(), nullptr, held, 0.01, 1e-13, w_row.data(),
      w_var.data(), rd.data(), cd.data(), rank, nullptr, 0.0, growth, nullptr, nullptr,
      ~uint64_t{0}, 0, info);
  return f;
}

DenseMatrix mat(int32_t m, int32_t k, const std::vector<std::vector<double>> &cols) {
  DenseMatrix a(m, k);
  for (int32_t j = 0; j < k; ++j)
    for (int32_t i = 0; i < m; ++i) a.at(i, j) = cols[size_t(j)][size_t(i)];
  return a;
}

}  // namespace

// The singleton choices and the tolerance on pivot rows, as small cases.
TEST(KernelBElim, SingletonChoicesTable) {
  struct Case {
    const char *what;
    DenseMatrix a;
    std::vector<double> w_row, w_var;
    std::vector<int32_t> held;  // empty: none
    std::vector<int32_t> steps_row, steps_col;
  };
  const DenseMatrix two_in_row = mat(2, 3, {{1, 0}, {2, 0}, {0, 1}});
  const DenseMatrix small_heavy = mat(2, 3, {{1e-3, 0}, {2, 0}, {0, 1}});
  const DenseMatrix two_rows = mat(2, 1, {{1, 1}});
  const DenseMatrix held_case = mat(2, 2, {{1, 0}, {1, 1}});
  const DenseMatrix tiny_row = mat(2, 2, {{1e-15, 1}, {1e-15, 2}});
  const std::vector<Case> cases = {
      {"two column singletons in a row: the larger variable weight", two_in_row, {1, 1},
       {1, 5, 1}, {}, {0, 1}, {1, 2}},
      {"the same with the weights swapped", two_in_row, {1, 1}, {5, 1, 1}, {}, {0, 1}, {0, 2}},
      {"a heavier singleton below the threshold loses", small_heavy, {1, 1}, {5, 1, 1}, {},
       {0, 1}, {1, 2}},
      {"two singleton rows of a column: the smaller row weight", two_rows, {0.5, 2}, {1}, {},
       {0}, {0}},
      {"the same with the row weights swapped", two_rows, {2, 0.5}, {1}, {}, {1}, {0}},
      {"without held rows the column singleton goes first", held_case, {1, 1}, {1, 1}, {},
       {0, 1}, {0, 1}},
      {"a held row waits until nothing else is left", held_case, {1, 1}, {1, 1}, {1, 0},
       {1, 0}, {1, 0}},
      {"a row whose entries are all below tol takes no pivot", tiny_row, {1, 1}, {1, 1}, {},
       {1}, {1}},
  };
  for (const Case &c : cases) {
    Model M(c.a, std::string(size_t(c.a.m), 'E'));
    std::vector<int32_t> map;
    for (int32_t j = 0; j < c.a.k; ++j) map.push_back(j);
    const Result r = eliminate<double>(M, map, c.w_row, c.w_var,
                                       c.held.empty() ? nullptr : c.held.data());
    ASSERT_EQ(r.st, 0) << c.what;
    EXPECT_EQ(r.steps_row, c.steps_row) << c.what;
    EXPECT_EQ(r.steps_col, c.steps_col) << c.what;
    for (int32_t s = 0; s < r.rank; ++s) {
      EXPECT_EQ(r.row_done[size_t(r.steps_row[size_t(s)])], 1) << c.what;
      EXPECT_EQ(r.col_done[size_t(r.steps_col[size_t(s)])], 1) << c.what;
    }
  }
}

// Slack columns (coefficient -1 for 'G' rows) and duplicated or dependent
// structural columns: the rank of the dense matrix, and one copy of a
// duplicate.
TEST(KernelBElim, SlacksAndDependentColumns) {
  Model M(rank_three(), "GGGGG");
  const int32_t s4 = M.slack_of(4), s1 = M.slack_of(1);
  const std::vector<int32_t> map = {0, 0, 1, 2, 3, 4, s4, s1, 5};
  std::vector<double> w_row(5, 1.0), w_var(20, 1.0);
  const Result r = eliminate<double>(M, map, w_row, w_var);
  ASSERT_EQ(r.st, 0);
  EXPECT_EQ(r.rank, 5);
  EXPECT_EQ(r.col_done[0] + r.col_done[1], 1);  // one copy of column 0
  std::vector<int32_t> chosen;
  for (size_t j = 0; j < map.size(); ++j)
    if (r.col_done[j]) chosen.push_back(map[j]);
  EXPECT_EQ(dense_rank(M.columns(chosen)), 5);
}

// Random sets of more columns than rows with dependent combinations, in both
// precisions: the rank of the matrix, independent pivoted columns, and the
// same pivots on a second run.
template <class T>
class KernelBElimTyped : public ::testing::Test {};
using Reals = ::testing::Types<double, long double>;
TYPED_TEST_SUITE(KernelBElimTyped, Reals);

TYPED_TEST(KernelBElimTyped, RandomDependentSets) {
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    const int32_t m = 20 + int32_t(seed) * 4, n = m + 10;
    DenseMatrix a(m, n);
    uint64_t x = seed * 0x9e3779b97f4a7c15ULL;
    auto rnd = [&]() {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      return x;
    };
    const int32_t free_cols = m - 2 - int32_t(seed % 5);
    for (int32_t j = 0; j < free_cols; ++j)
      for (int e = 0; e < 3; ++e)
        a.at(int32_t(rnd() % uint64_t(m)), j) += 1.0 + double(rnd() % 9) - 4.5;
    for (int32_t j = free_cols; j < n; ++j) {
      const int32_t p = int32_t(rnd() % uint64_t(free_cols));
      const int32_t q = int32_t(rnd() % uint64_t(free_cols));
      for (int32_t i = 0; i < m; ++i) a.at(i, j) = a.at(i, p) - 0.25 * a.at(i, q);
    }
    Model M(a, std::string(size_t(m), 'E'));
    std::vector<int32_t> map;  // a permutation: n is never a multiple of 13
    for (int32_t j = 0; j < n; ++j) map.push_back(int32_t((j * 13) % n));
    std::vector<double> w_row(static_cast<size_t>(m)), w_var(static_cast<size_t>(n));
    for (int32_t i = 0; i < m; ++i) w_row[size_t(i)] = double(rnd() % 4);
    for (int32_t j = 0; j < n; ++j) w_var[size_t(j)] = double(rnd() % 4);
    const Result r = eliminate<TypeParam>(M, map, w_row, w_var, nullptr, 0.1, 1e-9);
    ASSERT_EQ(r.st, 0) << seed;
    EXPECT_EQ(r.rank, dense_rank(a)) << seed;
    std::vector<int32_t> chosen;
    int32_t rows = 0;
    for (int32_t j = 0; j < n; ++j)
      if (r.col_done[size_t(j)]) chosen.push_back(map[size_t(j)]);
    for (int32_t i = 0; i < m; ++i) rows += r.row_done[size_t(i)];
    EXPECT_EQ(dense_rank(M.columns(chosen)), r.rank) << seed;
    EXPECT_EQ(rows, r.rank) << seed;
    const Result again = eliminate<TypeParam>(M, map, w_row, w_var, nullptr, 0.1, 1e-9);
    EXPECT_EQ(again.steps_row, r.steps_row) << seed;
    EXPECT_EQ(again.steps_col, r.steps_col) << seed;
  }
}

// Every allocation failure gives 1001 and leaves nothing allocated.
TEST(KernelBElim, AllocationFailures) {
  Model M(rank_three(), "LLLLL");
  const std::vector<int32_t> map = {0, 1, 2, 3, 4, 5};
  std::vector<double> w_row(5, 1.0), w_var(20, 1.0);
  Allocator *own = M.env->allocator;
  bool reached = false;
  for (int64_t k = 1; k < 64 && !reached; ++k) {
    FailAllocator fa(k);
    M.env->allocator = fa.get();
    const Result r = eliminate<double>(M, map, w_row, w_var);
    M.env->allocator = own;
    if (fa.failures() == 0) {
      EXPECT_EQ(r.st, 0);
      reached = true;
    } else {
      EXPECT_EQ(r.st, 1001) << k;
    }
    EXPECT_EQ(fa.live(), 0) << k;
  }
  EXPECT_TRUE(reached);
}

// The singleton phases: which runs first, the rank each leaves, the held
// row they pass over, and a slack pivot of coefficient -1 (its U row
// negated).
TEST(KernelBElim, SingletonPhasesTable) {
  struct Case {
    const char *what;
    DenseMatrix a;
    std::string sense;
    bool slack_first;             // work column 0 is the slack of row 0
    std::vector<int32_t> held;    // empty: none
    int32_t order, after_col, after_row;
    std::vector<int32_t> steps_row, steps_col;
  };
  const std::vector<Case> cases = {
      {"a triangular square list: all by the column phase, which runs first",
       mat(3, 3, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}}), "EEE", false, {}, 1, 3, 3, {0, 1, 2},
       {0, 1, 2}},
      {"fewer columns than rows: the row phase runs first and takes both",
       mat(3, 2, {{1, 1, 0}, {0, 1, 1}}), "EEE", false, {}, 0, 2, 2, {0, 1}, {0, 1}},
      {"a column singleton in a held row waits for the loop",
       mat(2, 2, {{1, 0}, {1, 1}}), "EE", false, {1, 0}, 1, 0, 1, {1, 0}, {1, 0}},
      {"a slack of coefficient -1 pivots first in its row",
       mat(2, 1, {{2, 3}}), "GG", true, {}, 1, 2, 2, {0, 1}, {0, 1}},
  };
  for (const Case &c : cases) {
    Model M(c.a, c.sense);
    std::vector<int32_t> map;
    if (c.slack_first) map.push_back(M.slack_of(0));
    for (int32_t j = 0; j < c.a.k; ++j) map.push_back(j);
    const int32_t m = M.m(), k = int32_t(map.size());
    std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(M.lp->lpdata->icols_art) + 1, 1.0);
    std::vector<int32_t> rd(size_t(m), 0), cd(size_t(k), 0), sr(size_t(m), -1), sc(size_t(m), -1);
    int32_t rank = -1;
    const int st = factor_b_eliminate_columns<double>(
        M.env, M.lp->lpdata, k, map.data(), nullptr, c.held.empty() ? nullptr : c.held.data(),
        0.01, 1e-13, w_row.data(), w_var.data(), rd.data(), cd.data(), sr.data(), sc.data(),
        &rank, nullptr);
    ASSERT_EQ(st, 0) << c.what;
    sr.resize(size_t(rank));
    sc.resize(size_t(rank));
    EXPECT_EQ(sr, c.steps_row) << c.what;
    EXPECT_EQ(sc, c.steps_col) << c.what;
    // The record's form takes the same steps and keeps the statistics.
    int32_t rank2 = -1;
    FactorBElimInfo info;
    int st2 = -1;
    auto *f = eliminate_in_record(M, map, w_row, w_var, c.held.empty() ? nullptr : c.held.data(),
                                  nullptr, &rank2, &info, &st2);
    ASSERT_EQ(st2, 0) << c.what;
    ASSERT_EQ(rank2, rank) << c.what;
    for (int32_t t = 0; t < rank; ++t) {
      EXPECT_EQ(f->row_of_slot[t], c.steps_row[size_t(t)]) << c.what;
      EXPECT_EQ(f->position_of_step[t], c.steps_col[size_t(t)]) << c.what;
    }
    EXPECT_EQ(info.singleton_order, c.order) << c.what;
    EXPECT_EQ(info.after_col_singletons, c.after_col) << c.what;
    EXPECT_EQ(info.after_row_singletons, c.after_row) << c.what;
    EXPECT_EQ(f->growth_mode, c.order) << c.what;
    if (c.slack_first) {
      // Step 0: pivot -1, U row (column 1, 2 / -1).
      EXPECT_EQ(f->pivot_scale[0], -1.0);
      const int32_t r = f->row_of_slot[0];
      ASSERT_EQ(f->u_row_count[r], 1);
      EXPECT_EQ(f->u_row_position[f->u_row_begin[r]], 1);
      EXPECT_EQ(f->u_row_value[f->u_row_begin[r]], -2.0);
    }
  }
}

// The tick limit: a limit at the current count stops after the first phase,
// none or a generous one lets the run finish, and a limit twice the work of
// a full run is refused early by the projection over the pivots to come.
TEST(KernelBElim, TickLimitProjection) {
  const int32_t m = 60;
  DenseMatrix a(m, m);
  uint64_t x = 0x2545f4914f6cdd1dULL;
  for (int32_t j = 0; j < m; ++j) {
    a.at(j, j) = 4.0;
    for (int e = 0; e < 4; ++e) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      a.at(int32_t(x % uint64_t(m)), j) += 1.0;
    }
  }
  Model M(a, std::string(size_t(m), 'E'));
  std::vector<int32_t> map;
  for (int32_t j = 0; j < m; ++j) map.push_back(j);
  std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(m) + 1, 1.0);
  DetClock *clock = detmt_state_clock(M.env->det);
  auto run = [&](uint64_t extra, int32_t *rank) {
    std::vector<int32_t> rd(size_t(m), 0), cd(size_t(m), 0);
    const uint64_t limit = extra == ~uint64_t{0} ? extra : clock->count + extra;
    return factor_b_eliminate_columns<double>(M.env, M.lp->lpdata, m, map.data(), nullptr,
                                              nullptr, 0.01, 1e-13, w_row.data(), w_var.data(),
                                              rd.data(), cd.data(), nullptr, nullptr, rank,
                                              clock, limit);
  };
  int32_t rank = 0;
  const uint64_t before = clock->count;
  ASSERT_EQ(run(~uint64_t{0}, &rank), 0);
  EXPECT_EQ(rank, m);
  const uint64_t full = clock->count - before;
  ASSERT_GT(full, 0u);
  struct Case {
    const char *what;
    uint64_t extra;
    int st;
  };
  const Case cases[] = {
      {"limit at the current count", 0, 25},
      {"twice the work of a full run: projected beyond", 2 * full, 25},
      {"a thousand times the work", 1000 * full, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.extra, &rank), c.st) << c.what;
}

// Growth measures: the singleton phases leave them alone; a general step
// writes max(1, |p|, 1/|p|, new / old of an updated entry) for its pivot
// variable, and the last pivot of a 2 x 2 block (a column singleton by
// then) writes 1.
TEST(KernelBElim, GrowthMeasuresTable) {
  struct Case {
    const char *what;
    DenseMatrix a;
    // Expected measure per column; 0 means: max(1, |p|, 1/|p|) of step 0
    // for the column pivoted first, 1 for the other.
    std::vector<double> want;
  };
  const std::vector<Case> cases = {
      {"singletons only: untouched", mat(2, 2, {{2, 0}, {5, 4}}), {7.0, 7.0}},
      {"2 x 2 block of large entries", mat(2, 2, {{2, 1}, {1, 3}}), {0, 0}},
      {"2 x 2 block of small entries", mat(2, 2, {{0.02, 0.01}, {0.01, 0.03}}), {0, 0}},
      // Step 0 on 1: row 1 becomes 1e-4 - 1e4 (growth about 1e8).
      {"growth of an updated entry", mat(2, 2, {{1, 1e4}, {1, 1e-4}}), {0, 0}},
  };
  for (const Case &c : cases) {
    Model M(c.a, "EE");
    std::vector<int32_t> map = {0, 1};
    const int32_t vars = M.lp->lpdata->icols_art + 1;
    std::vector<double> w_row(2, 1.0), w_var(size_t(vars), 1.0), growth(size_t(vars), 7.0);
    int32_t rank = -1;
    FactorBElimInfo info;
    int st = -1;
    auto *f = eliminate_in_record(M, map, w_row, w_var, nullptr, growth.data(), &rank, &info, &st);
    ASSERT_EQ(st, 0) << c.what;
    ASSERT_EQ(rank, 2) << c.what;
    if (c.want[0] != 0.0) {
      EXPECT_EQ(growth[0], c.want[0]) << c.what;
      EXPECT_EQ(growth[1], c.want[1]) << c.what;
    } else {
      const int32_t first = f->position_of_step[0], second = f->position_of_step[1];
      const double p = 1.0 / std::fabs(f->pivot_scale[0]);
      // The updated entry of the other row, before and after.
      const int32_t other_row = 1 - f->row_of_slot[0];
      const double before = std::fabs(c.a.at(other_row, second));
      const double after = 1.0 / std::fabs(f->pivot_scale[1]);
      const double want = std::max({1.0, p, 1.0 / p, after / before});
      EXPECT_DOUBLE_EQ(growth[size_t(first)], want) << c.what;
      EXPECT_EQ(growth[size_t(second)], 1.0) << c.what;
    }
    for (int32_t v = 2; v < vars; ++v) EXPECT_EQ(growth[size_t(v)], 7.0) << c.what;
  }
}

// A dense start goes to the dense kernel at once (more than 100 rows left,
// density above the threshold); there too the row weights decide: of two
// rows with the largest entry of the first dense column, the light one
// pivots first, not the one the dense numbering puts first. The columns,
// all of count m, are numbered as the count list holds them: the last
// column first.
TEST(KernelBElim, DenseHandOffPrefersRowsOfSmallWeight) {
  const int32_t m = 120;
  DenseMatrix a(m, m);
  uint64_t x = 0x9E3779B97F4A7C15ULL;
  for (int32_t j = 0; j < m; ++j)
    for (int32_t i = 0; i < m; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      a.at(i, j) = 0.5 + double(x % 1000) / 1000.0;
    }
  std::vector<int32_t> map(static_cast<size_t>(m));
  for (int32_t j = 0; j < m; ++j) map[size_t(j)] = j;
  const std::vector<double> w_var(size_t(3 * m), 1.0);
  for (int32_t light : {50, 77, 119}) {
    DenseMatrix b = a;
    b.at(3, m - 1) = 2.0;
    b.at(light, m - 1) = 2.0;
    Model M(b, std::string(size_t(m), 'E'));
    std::vector<double> w_row(size_t(m), 1e3);
    w_row[size_t(light)] = 0.0;
    const Result r = eliminate<double>(M, map, w_row, w_var);
    ASSERT_EQ(r.st, 0) << light;
    ASSERT_EQ(r.rank, m) << light;
    EXPECT_EQ(r.steps_row[0], light);
    EXPECT_EQ(r.steps_col[0], m - 1);
  }
}

// A dense matrix of entries in [0.5, 1.5) from a fixed xorshift sequence.
DenseMatrix dense_block(int32_t m) {
  DenseMatrix a(m, m);
  uint64_t x = 0x9E3779B97F4A7C15ULL;
  for (int32_t j = 0; j < m; ++j)
    for (int32_t i = 0; i < m; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      a.at(i, j) = 0.5 + double(x % 1000) / 1000.0;
    }
  return a;
}

// Kernel B's elimination of the identity-mapped dense block with one light
// row; the status, and the rank in *rank.
int eliminate_dense(Model &M, LuFactorT<double, int32_t> *f, int32_t m, int32_t light, int32_t *rank) {
  std::vector<int32_t> map(static_cast<size_t>(m));
  for (int32_t j = 0; j < m; ++j) map[size_t(j)] = j;
  std::vector<double> w_row(size_t(m), 1e3), w_var(size_t(3 * m), 1.0);
  w_row[size_t(light)] = 0.0;
  std::vector<int32_t> rd(size_t(m), 0), cd(size_t(m), 0);
  int32_t ncols = m;
  return factor_b_eliminate_files<double, int32_t>(
      M.env, f, M.lp->lpdata, m, &ncols, map.data(), nullptr, nullptr, 0.01, 1e-13, w_row.data(),
      w_var.data(), rd.data(), cd.data(), rank, nullptr, 0.0, nullptr, nullptr, nullptr, ~uint64_t{0}, 0,
      nullptr);
}

// The dense hand-off runs the dense mode the factor record gives: its set
// mode, else (threshold 0.01) its default mode. The light row's largest
// entry (3.0, column 7) is not in the last column, the first in the dense
// order (all columns have count m; the count list holds the last filed
// first), whose largest (2.0) is in a heavy row: by columns (mode 3) row 3
// pivots on the last column first; by rows (mode 2) and by search (mode 1)
// the light row, first in the dense order, pivots on column 7.
TEST(KernelBElim, DenseHandOffRunsTheRecordsDenseMode) {
  const int32_t m = 120, light = 50;
  DenseMatrix a = dense_block(m);
  a.at(3, m - 1) = 2.0;
  a.at(light, 7) = 3.0;
  struct Case {
    int32_t mode, default_mode, row, col;
  } cases[] = {{-1, 3, 3, m - 1}, {3, 2, 3, m - 1}, {-1, 2, light, 7}, {2, 3, light, 7}, {1, 3, light, 7}};
  for (const Case &c : cases) {
    Model M(a, std::string(size_t(m), 'E'));
    if (M.lp->factor != nullptr) lu_free_any(M.env, M.lp);
    ASSERT_EQ((lu_create<double, int32_t>(M.env, M.lp)), 0);
    auto *f = lu_as<double, int32_t>(M.lp->factor);
    f->factor_ints[0] = c.mode;
    f->factor_ints[2] = c.default_mode;
    int32_t rank = 0;
    const int st = eliminate_dense(M, f, m, light, &rank);
    ASSERT_EQ(st, 0) << c.mode << " " << c.default_mode;
    EXPECT_EQ(rank, m) << c.mode << " " << c.default_mode;
    EXPECT_EQ(f->row_of_slot[0], c.row) << c.mode << " " << c.default_mode;
    EXPECT_EQ(f->position_of_step[0], c.col) << c.mode << " " << c.default_mode;
  }
}

// The dense block goes into the record's dense buffer when that is large
// enough: a buffer of NaNs is cleared and written (the factor is the same
// as in a block of the hand-off's own), and the record keeps it.
TEST(KernelBElim, DenseHandOffUsesTheRecordsDenseBuffer) {
  const int32_t m = 120, light = 50;
  DenseMatrix a = dense_block(m);
  std::vector<int32_t> first_rows;
  for (bool given : {false, true}) {
    Model M(a, std::string(size_t(m), 'E'));
    if (M.lp->factor != nullptr) lu_free_any(M.env, M.lp);
    ASSERT_EQ((lu_create<double, int32_t>(M.env, M.lp)), 0);
    auto *f = lu_as<double, int32_t>(M.lp->factor);
    const uint64_t bytes = sizeof(double) * uint64_t(m) * uint64_t(m);
    double *buf = nullptr;
    if (given) {
      Allocator *al = M.env->allocator != nullptr ? M.env->allocator : zlvallocator_default;
      buf = static_cast<double *>(zlvsys_malloc(al, bytes));
      ASSERT_NE(buf, nullptr);
      for (uint64_t e = 0; e < uint64_t(m) * uint64_t(m); ++e) buf[e] = std::nan("");
      f->dense_buffer = buf;
      f->dense_capacity = bytes;
    }
    int32_t rank = 0;
    const int st = eliminate_dense(M, f, m, light, &rank);
    ASSERT_EQ(st, 0) << given;
    ASSERT_EQ(rank, m) << given;
    if (!given) {
      first_rows.assign(f->row_of_slot, f->row_of_slot + m);
    } else {
      EXPECT_EQ(std::vector<int32_t>(f->row_of_slot, f->row_of_slot + m), first_rows);
      EXPECT_EQ(f->dense_buffer, buf);
      int64_t nans = 0;
      for (uint64_t e = 0; e < uint64_t(m) * uint64_t(m); ++e) nans += std::isnan(buf[e]) ? 1 : 0;
      EXPECT_EQ(nans, 0);
    }
  }
}

// The dense hand-off drops entries of at most 1e-13 from the U rows and L
// columns it writes, in both precisions: the first dense pivot row (the
// light row, pivoting on the last column) keeps no entry for a 1e-15 in column 5,
// and the L column of that step none for a 1e-15 in row 9.
TYPED_TEST(KernelBElimTyped, DenseHandOffDropsTinyEntries) {
  const int32_t m = 120, light = 50;
  DenseMatrix a(m, m);
  uint64_t x = 0x9E3779B97F4A7C15ULL;
  for (int32_t j = 0; j < m; ++j)
    for (int32_t i = 0; i < m; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      a.at(i, j) = 0.5 + double(x % 1000) / 1000.0;
    }
  a.at(light, m - 1) = 2.0;
  a.at(light, 5) = 1e-15;
  a.at(9, m - 1) = 1e-15;
  Model M(a, std::string(size_t(m), 'E'));
  if (M.lp->factor != nullptr) lu_free_any(M.env, M.lp);
  ASSERT_EQ((lu_create<TypeParam, int32_t>(M.env, M.lp)), 0);
  auto *f = lu_as<TypeParam, int32_t>(M.lp->factor);
  std::vector<int32_t> map(static_cast<size_t>(m));
  for (int32_t j = 0; j < m; ++j) map[size_t(j)] = j;
  std::vector<double> w_row(size_t(m), 1e3), w_var(size_t(3 * m), 1.0);
  w_row[size_t(light)] = 0.0;
  std::vector<int32_t> rd(size_t(m), 0), cd(size_t(m), 0);
  int32_t ncols = m, rank = 0;
  const int st = factor_b_eliminate_files<TypeParam, int32_t>(
      M.env, f, M.lp->lpdata, m, &ncols, map.data(), nullptr, nullptr, 0.01, 1e-13,
      w_row.data(), w_var.data(), rd.data(), cd.data(), &rank, nullptr, 0.0, nullptr, nullptr,
      nullptr, ~uint64_t{0}, 0, nullptr);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(rank, m);
  ASSERT_EQ(f->row_of_slot[0], light);
  ASSERT_EQ(f->position_of_step[0], m - 1);
  EXPECT_EQ(f->u_row_count[light], m - 2);
  for (int32_t q = f->u_row_begin[light]; q < f->u_row_end[light]; ++q)
    EXPECT_NE(f->u_row_position[q], 5);
  EXPECT_EQ(f->l_col_end[0] - f->l_col_begin[0], m - 2);
  for (int32_t q = f->l_col_begin[0]; q < f->l_col_end[0]; ++q) EXPECT_NE(f->l_index[q], 9);
}

// The hand-off's density is taken over the pass counter, which a pass
// without a pivot lowers too: a 120 x 120 active submatrix with exactly
// half its entries is not dense enough on the first pass (7200 is not above
// 0.5 x 120 x 120) but is on the next. With every row held the first pass
// finds no pivot and releases them: the second pass hands the whole
// submatrix to the dense kernel (its fill: the block's empty places).
// Without held rows the first pass pivots and no hand-off follows at once.
// With fixed work columns a dense hand-off that leaves a dependent row
// still ends its pass with the tick test: a limit the whole run fits in is
// refused once the work of the hand-off is projected over the pivots.
TEST(KernelBElim, DenseHandOffIsFollowedByTheTickTest) {
  const int32_t m = 120;
  DenseMatrix a(m, m);
  uint64_t x = 0x9E3779B97F4A7C15ULL;
  for (int32_t j = 0; j + 1 < m; ++j)
    for (int32_t i = 0; i < m; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      a.at(i, j) = 0.5 + double(x % 1000) / 1000.0;
    }
  for (int32_t i = 0; i < m; ++i) a.at(i, m - 1) = a.at(i, 0);
  Model M(a, std::string(size_t(m), 'E'));
  const std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(3 * m), 1.0);
  std::vector<int32_t> map(static_cast<size_t>(m));
  for (int32_t j = 0; j < m; ++j) map[size_t(j)] = j;
  std::vector<int32_t> rd(static_cast<size_t>(m)), cd(static_cast<size_t>(m)), sr(static_cast<size_t>(m)),
      sc(static_cast<size_t>(m));
  auto run = [&](uint64_t limit, DetClock *clock, int32_t *rank) {
    return factor_b_eliminate_columns<double>(M.env, M.lp->lpdata, m, map.data(), nullptr,
                                              nullptr, 0.01, 1e-13, w_row.data(), w_var.data(),
                                              rd.data(), cd.data(), sr.data(), sc.data(), rank,
                                              clock, limit);
  };
  DetClock free_clock{};
  int32_t rank = 0;
  ASSERT_EQ(run(~uint64_t{0}, &free_clock, &rank), 0);
  ASSERT_EQ(rank, m - 1);
  DetClock limited{};
  EXPECT_EQ(run(free_clock.count, &limited, &rank), 25);
}

TEST(KernelBElim, PassWithoutPivotCountsTowardsTheDenseHandOff) {
  const int32_t m = 120;
  DenseMatrix a(m, m);
  uint64_t x = 0x2545F4914F6CDD1DULL;
  for (int32_t j = 0; j < m; ++j)
    for (int32_t i = (j & 1); i < m; i += 2) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      a.at(i, j) = 0.5 + double(x % 1000) / 1000.0;
    }
  Model M(a, std::string(size_t(m), 'E'));
  const std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(3 * m), 1.0);
  const std::vector<int32_t> all_held(size_t(m), 1);
  for (const int32_t *held : {all_held.data(), static_cast<const int32_t *>(nullptr)}) {
    std::vector<int32_t> map(static_cast<size_t>(m));
    for (int32_t j = 0; j < m; ++j) map[size_t(j)] = j;
    int32_t rank = 0;
    int st = -1;
    FactorBElimInfo info;
    eliminate_in_record(M, map, w_row, w_var, held, nullptr, &rank, &info, &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(rank, m);
    if (held != nullptr) {
      EXPECT_EQ(info.fill, int64_t(m) * m / 2);
    } else {
      EXPECT_NE(info.fill, int64_t(m) * m / 2);
    }
  }
}
