// Clique presolve: rows rewritten from their extended cliques, fixings the
// cliques imply, rows that are not cliques, and integer points kept on
// random set-packing problems.
#include <gtest/gtest.h>

#include <random>

#include "prered_fixture.h"
#include "zelvo/mipstruct/precl.h"

using namespace prered_test;

namespace {

class Precl : public StateFixture {
 protected:
  PresolveState *fresh(const Mip &m) {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "clq");
    return build(m);
  }
  static Mip binaries(int n, std::vector<Row> rows) {
    Mip m;
    m.obj.assign(size_t(n), -1.0);
    m.lb.assign(size_t(n), 0.0);
    m.ub.assign(size_t(n), 1.0);
    m.ctype.assign(size_t(n), 'B');
    m.rows = std::move(rows);
    return m;
  }
};

using Entries = std::vector<std::pair<int, double>>;

// Each case: the rows, then the expected sense, right-hand side and entries
// of row 0 after the pass.
struct RowCase {
  const char *name;
  int n;
  std::vector<Row> rows;
  char sense;
  double rhs;
  Entries entries;
};

TEST_F(Precl, RowsWrittenFromTheirCliques) {
  // The triangle of pairs makes every pair grow into {x1, x2, x3}.
  const Row p23{'L', 1, {1, 2}, {1, 1}}, p13{'L', 1, {0, 2}, {1, 1}}, p12{'L', 1, {0, 1}, {1, 1}};
  const std::vector<RowCase> cases = {
      {"pair grows to the triangle", 3, {{'L', 1, {0, 1}, {1, 1}}, p23, p13}, 'L', 1,
       {{0, 1}, {1, 1}, {2, 1}}},
      {"G row written as L", 3, {{'G', -1, {0, 1}, {-1, -1}}, p23, p13}, 'L', 1,
       {{0, 1}, {1, 1}, {2, 1}}},
      {"partitioning row keeps E", 3, {{'E', 1, {0, 1, 2}, {1, 1, 1}}, p23, p13}, 'E', 1,
       {{0, 1}, {1, 1}, {2, 1}}},
      // x1 - x2 <= 0 is the clique {x1, not x2}; the triangle over x3, x4,
      // x5 grows, and the row is written again as it was.
      {"complemented literal", 5,
       {{'L', 0, {0, 1}, {1, -1}}, {'L', 1, {3, 4}, {1, 1}}, {'L', 1, {2, 4}, {1, 1}},
        {'L', 1, {2, 3}, {1, 1}}},
       'L', 0, {{0, 1}, {1, -1}}},
      {"coefficient 2 is no clique", 3, {{'L', 2, {0, 1}, {2, 1}}, p23, p13, p12}, 'L', 2,
       {{0, 2}, {1, 1}}},
  };
  for (const RowCase &c : cases) {
    SCOPED_TRACE(c.name);
    PresolveState *ps = fresh(binaries(c.n, c.rows));
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(precl_presolve(env, lp), 0);
    EXPECT_EQ(ps->sense[0], c.sense);
    EXPECT_DOUBLE_EQ(ps->rhs[0], c.rhs);
    EXPECT_EQ(live_row(ps, 0), c.entries);
    // The pairs of the triangle grew into it; of the equal rows one stays.
    const Entries triangle = c.n == 5 ? Entries{{2, 1}, {3, 1}, {4, 1}} : Entries{{0, 1}, {1, 1}, {2, 1}};
    int copies = 0;
    for (int32_t i = 0; i < ps->nrows; ++i) copies += ps->row_count[i] >= 0 && live_row(ps, i) == triangle;
    EXPECT_EQ(copies, 1);
  }
}

TEST_F(Precl, NonCliqueColumnsAndNothingFoundLeaveTheMatrix) {
  // A general integer, a binary-typed column over [0, 2] or a single entry:
  // no clique, so nothing is found and the entry order stays as stored.
  const std::vector<Mip> cases = [] {
    Mip a = binaries(3, {{'L', 1, {2, 0, 1}, {1, 1, 1}}});
    a.ctype[1] = 'I';
    Mip b = binaries(3, {{'L', 1, {2, 0, 1}, {1, 1, 1}}});
    b.ub[1] = 2;
    b.ctype[1] = 'I';
    Mip c = binaries(3, {{'L', 1, {2, 0, 1}, {1, 1, 1}}, {'L', 1, {1}, {1}}});
    return std::vector<Mip>{a, b, c};
  }();
  for (size_t t = 0; t < cases.size(); ++t) {
    SCOPED_TRACE(t);
    PresolveState *ps = fresh(cases[t]);
    ASSERT_NE(ps, nullptr);
    const Entries before = live_row(ps, 0);
    const int64_t coefs = ps->coefs_modified;
    ASSERT_EQ(precl_presolve(env, lp), 0);
    EXPECT_EQ(live_row(ps, 0), before);
    EXPECT_EQ(ps->coefs_modified, coefs);
  }
}

TEST_F(Precl, ExtendedPartitioningCliqueFixesTheConflictingColumn) {
  // x4 conflicts with each member of x1 + x2 + x3 = 1, so x4 = 0.
  const Mip m = binaries(4, {{'E', 1, {0, 1, 2}, {1, 1, 1}},
                             {'L', 1, {0, 3}, {1, 1}},
                             {'L', 1, {1, 3}, {1, 1}},
                             {'L', 1, {2, 3}, {1, 1}}});
  PresolveState *ps = fresh(m);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(precl_presolve(env, lp), 0);
  EXPECT_LT(ps->col_count0[3], 0);
  EXPECT_EQ(fixed_value(ps, 3), 0.0);
  const Comparison c = compare(m, ps);
  EXPECT_EQ(c.points_lost, 0);
  EXPECT_DOUBLE_EQ(c.original_opt, c.reduced_opt);
}

TEST_F(Precl, ContradictoryPartitioningRowsAreInfeasible) {
  // x3 + x4 = 1 while both conflict with every member of x1 + x2 = 1.
  const Mip m = binaries(4, {{'E', 1, {0, 1}, {1, 1}},
                             {'E', 1, {2, 3}, {1, 1}},
                             {'L', 1, {0, 2}, {1, 1}},
                             {'L', 1, {1, 2}, {1, 1}},
                             {'L', 1, {0, 3}, {1, 1}},
                             {'L', 1, {1, 3}, {1, 1}}});
  PresolveState *ps = fresh(m);
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(precl_presolve(env, lp), 1117);
}

TEST_F(Precl, RandomSetPackingProblemsKeepEveryIntegerPoint) {
  std::mt19937 rng(7);
  int rewritten = 0, dropped = 0;
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    const int n = 4 + int(rng() % 4);
    Mip m = random_mip(rng, n, 1 + int(rng() % 2), trial % 3 != 0);
    const int packs = 2 + int(rng() % 5);
    for (int r = 0; r < packs; ++r) {
      Row row{"LGE"[rng() % 3], 1, {}, {}};
      for (int j = 0; j < n; ++j)
        if (m.ctype[j] == 'B' && rng() % 3 == 0) {
          row.cols.push_back(j);
          const bool neg = rng() % 4 == 0;
          row.vals.push_back(neg ? -1 : 1);
          if (neg) row.rhs -= 1;
        }
      if (row.cols.size() < 2) continue;
      if (row.sense == 'G')
        for (double &v : row.vals) v = -v;
      if (row.sense == 'G') row.rhs = -row.rhs;
      m.rows.push_back(row);
    }
    PresolveState *ps = fresh(m);
    ASSERT_NE(ps, nullptr);
    const int64_t coefs = ps->coefs_modified;
    const int32_t cols = ps->cols_removed, rows = ps->rows_removed;
    const int s = precl_presolve(env, lp);
    if (s == 1117) {
      EXPECT_FALSE(compare(m, ps).feasible);
      continue;
    }
    ASSERT_EQ(s, 0);
    if (ps->coefs_modified != coefs || ps->cols_removed != cols) ++rewritten;
    if (ps->rows_removed != rows) ++dropped;
    const Comparison c = compare(m, ps);
    EXPECT_EQ(c.points_lost, 0);
    EXPECT_EQ(c.points_gained, 0);
    if (c.feasible) {
      EXPECT_DOUBLE_EQ(c.original_opt, c.reduced_opt);
    }
    // Both orientations agree and rows list their columns in order.
    for (int32_t i = 0; i < ps->nrows; ++i) {
      const Entries row = live_row(ps, i);
      for (size_t t = 1; t < row.size(); ++t) EXPECT_LT(row[t - 1].first, row[t].first);
      for (const auto &e : row) {
        double v = 0;
        for (int64_t k = ps->col_start[e.first]; k < ps->col_end[e.first]; ++k)
          if (ps->col_rowidx[k] == i) v = ps->col_value[k];
        EXPECT_EQ(v, e.second);
      }
    }
  }
  EXPECT_GT(rewritten, 20);
  EXPECT_GT(dropped, 20);
}

}  // namespace
