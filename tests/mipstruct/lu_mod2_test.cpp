// GF(2) elimination and solve: exact answers on small systems checked by
// enumeration, the weighted elimination's history, and heavy fill that
// forces the files to move and grow.
#include <cstdint>
#include <vector>

#include "structenv.h"
#include "zelvo/mipstruct/lu_mod2.h"

namespace {

using Gf2Test = StructEnv;

struct System {
  int32_t ncols;
  std::vector<std::vector<int32_t>> rows;
  std::vector<uint8_t> rhs;
};

Gf2Matrix *load(ZLVENV *env, const System &s) {
  std::vector<int64_t> start{0};
  std::vector<int32_t> cols;
  for (const auto &r : s.rows) {
    cols.insert(cols.end(), r.begin(), r.end());
    start.push_back(int64_t(cols.size()));
  }
  Gf2Matrix *m = nullptr;
  EXPECT_EQ(lu_mod2_load(env, int32_t(s.rows.size()), s.ncols, start.data(), cols.data(), &m), 0);
  return m;
}

bool satisfies(const System &s, const std::vector<uint8_t> &x) {
  for (size_t i = 0; i < s.rows.size(); ++i) {
    uint8_t v = 0;
    for (int32_t j : s.rows[i]) v ^= x[size_t(j)];
    if (v != s.rhs[i]) return false;
  }
  return true;
}

// Number of solutions by enumeration (ncols <= 16).
int count_solutions(const System &s) {
  int n = 0;
  for (uint32_t bits = 0; bits < (1u << s.ncols); ++bits) {
    std::vector<uint8_t> x(size_t(s.ncols));
    for (int32_t j = 0; j < s.ncols; ++j) x[size_t(j)] = (bits >> j) & 1;
    n += satisfies(s, x) ? 1 : 0;
  }
  return n;
}

void check_solve(ZLVENV *env, const System &s, const char *what) {
  Gf2Matrix *m = load(env, s);
  ASSERT_NE(m, nullptr) << what;
  std::vector<uint8_t> rhs = s.rhs, x(size_t(s.ncols) + 1, 7);
  int bad = -1, unique = -1;
  ASSERT_EQ(lu_mod2_solve(env, m, rhs.data(), x.data(), &bad, &unique), 0) << what;
  const int n = count_solutions(s);
  EXPECT_EQ(bad != 0, n == 0) << what;
  EXPECT_EQ(unique != 0, n == 1) << what;
  if (n > 0) {
    EXPECT_TRUE(satisfies(s, x)) << what;
  }
  lu_mod2_free(env, &m);
}

TEST_F(Gf2Test, SolveCases) {
  const System cases[] = {
      // Singleton pivot row: the rows it meets only lose the column.
      {3, {{0}, {0, 1}, {0, 2}, {1, 2}}, {1, 0, 1, 1}},
      // Consistent with a free column: not unique.
      {3, {{0, 1}, {1, 2}}, {1, 0}},
      // Same free columns, different parities: inconsistent.
      {2, {{0, 1}, {0, 1}}, {0, 1}},
      // Unique solution of a triangular-looking dense system.
      {4, {{0, 1, 2, 3}, {1, 2, 3}, {2, 3}, {3}}, {1, 0, 1, 1}},
      // No columns: inconsistent exactly when a bit is 1.
      {0, {{}, {}}, {0, 0}},
      {0, {{}, {}}, {0, 1}},
  };
  int k = 0;
  for (const System &s : cases) check_solve(env, s, ("case " + std::to_string(k++)).c_str());
}

TEST_F(Gf2Test, RandomSystemsMatchEnumeration) {
  Lcg g(11);
  for (int trial = 0; trial < 300; ++trial) {
    System s;
    s.ncols = g.range(1, 10);
    const int rows = g.range(1, 12);
    for (int i = 0; i < rows; ++i) {
      std::vector<int32_t> r;
      for (int32_t j = 0; j < s.ncols; ++j)
        if (g.range(0, 2) == 0) r.push_back(j);
      s.rows.push_back(r);
      s.rhs.push_back(uint8_t(g.range(0, 1)));
    }
    check_solve(env, s, ("trial " + std::to_string(trial)).c_str());
  }
}

// Two identical rows: the later one empties, its weight grows by the
// other's non-negative weight, and the pivot column keeps the history.
TEST_F(Gf2Test, WeightedEliminationHistory) {
  for (double w0 : {2.0, -3.0}) {
    System s{3, {{0, 1, 2}, {0, 1, 2}}, {1, 1}};
    Gf2Matrix *m = load(env, s);
    Gf2EliminationWork *work = nullptr;
    ASSERT_EQ(lu_mod2_work_create(env, 2, 3, &work), 0);
    std::vector<uint8_t> parity = s.rhs;
    std::vector<double> weight{w0, 5.0};
    ASSERT_EQ(lu_mod2_eliminate_weighted(env, m, work, parity.data(), weight.data()), 0);
    ASSERT_EQ(work->order_count, 2);
    EXPECT_EQ(work->order[0], 0);
    EXPECT_EQ(work->order[1], 1);
    EXPECT_EQ(m->row_end[1] - m->row_begin[1], 0);
    EXPECT_EQ(parity[1], 0);
    EXPECT_DOUBLE_EQ(weight[1], 5.0 + (w0 > 0 ? w0 : 0.0));
    const int32_t c = m->row_file[m->row_begin[0]];
    ASSERT_EQ(m->col_end[c] - m->col_begin[c], 1);
    EXPECT_EQ(m->col_file[m->col_begin[c]], 1);
    for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(work->mark[j], 0);
    lu_mod2_work_free(env, &work);
    lu_mod2_free(env, &m);
  }
}

// A dense lower band over a tight file: rows and columns move to the end
// and the files double, and the answer stays exact.
TEST_F(Gf2Test, HeavyFillGrowsFiles) {
  System s;
  s.ncols = 14;
  Lcg g(5);
  for (int32_t i = 0; i < 14; ++i) {
    std::vector<int32_t> r{0, i};
    if (i == 0) r.pop_back();
    for (int32_t j = 1; j < i; ++j)
      if (g.range(0, 1) == 0) r.push_back(j);
    s.rows.push_back(r);
    s.rhs.push_back(uint8_t(g.range(0, 1)));
  }
  Gf2Matrix *m = load(env, s);
  const int64_t cap0 = m->row_file_capacity;
  std::vector<uint8_t> rhs = s.rhs, x(14);
  int bad = 0, unique = 0;
  ASSERT_EQ(lu_mod2_solve(env, m, rhs.data(), x.data(), &bad, &unique), 0);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(unique, count_solutions(s) == 1 ? 1 : 0);
  EXPECT_TRUE(satisfies(s, x));
  EXPECT_GE(m->row_file_capacity, cap0);
  lu_mod2_free(env, &m);
}

// The stop test runs before every row the elimination takes: a stop that
// comes on the second test ends it after the first row, in its MIP form,
// with the order count left unset; the solve reports the same stop.
TEST_F(Gf2Test, StopSeenBeforeEveryRow) {
  struct Counter {
    int calls = 0;
    static int stop_on_second(ZLVENVptr, void *h) { return ++static_cast<Counter *>(h)->calls >= 2 ? 1 : 0; }
  };
  const System s{3, {{0, 1}, {1, 2}, {0, 2}, {2}}, {1, 0, 1, 1}};
  Counter weighted, solved;
  Gf2Matrix *m = load(env, s);
  Gf2EliminationWork *work = nullptr;
  ASSERT_EQ(lu_mod2_work_create(env, 4, 3, &work), 0);
  std::vector<uint8_t> parity = s.rhs;
  std::vector<double> weight(4, 0.0);
  ZLVEsetterminatefunc(handle, Counter::stop_on_second, &weighted);
  EXPECT_EQ(lu_mod2_eliminate_weighted(env, m, work, parity.data(), weight.data()), 114);
  EXPECT_EQ(weighted.calls, 2);
  EXPECT_EQ(work->order_count, 0);
  lu_mod2_work_free(env, &work);
  lu_mod2_free(env, &m);
  m = load(env, s);
  std::vector<uint8_t> rhs = s.rhs, x(3);
  int bad = -1, unique = -1;
  ZLVEsetterminatefunc(handle, Counter::stop_on_second, &solved);
  EXPECT_EQ(lu_mod2_solve(env, m, rhs.data(), x.data(), &bad, &unique), 114);
  EXPECT_EQ(solved.calls, 2);
  EXPECT_EQ(unique, 0);
  ZLVEsetterminatefunc(handle, nullptr, nullptr);
  lu_mod2_free(env, &m);
}

TEST_F(Gf2Test, BadInputRejected) {
  const int64_t start[] = {0, 2};
  const int32_t cols[] = {0, 3};
  Gf2Matrix *m = nullptr;
  EXPECT_EQ(lu_mod2_load(env, 1, 3, start, cols, &m), 1003);
  EXPECT_EQ(m, nullptr);
  EXPECT_EQ(lu_mod2_create(env, -1, 2, 4, &m), 1003);
  lu_mod2_free(env, &m);  // null allowed
}

}  // namespace
