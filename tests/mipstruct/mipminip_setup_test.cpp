// Row classes and the row-clause pool: table cases and enumeration.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/miprclas.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Checks how single constraint rows are sorted into numbered classes and how long clause-like rows
// become clauses in a conflict pool. A test describes its rows as sparse (column, coefficient)
// lists, and classify turns them column by column for the classifier, then leaves a row-wise copy
// in the fixture. mipminip_build_row_clauses reads that copy together with the returned classes,
// so classify has to run on the same rows first. The last test checks the clauses by enumerating
// the points of small random rows.
struct Rows {
  int n = 0;
  std::string ctype;
  std::vector<char> sense;
  std::vector<double> rhs;
  std::vector<std::vector<std::pair<int, double>>> rows;
};

class MipRowSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    // env belongs to the handle and is not released on its own; TearDown closes only the handle,
    // so whatever is allocated through env has to be freed before the test body ends.
    env = api_inner_env(handle);
  }
  void TearDown() override { ZLVcloseZELVO(&handle); }
  // Classifies r; fills the row-wise arrays for later use.
  std::vector<int32_t> classify(const Rows &r, std::vector<int32_t> *summary = nullptr) {
    const int m = int(r.rows.size());
    std::vector<int64_t> cb, ce;
    std::vector<int32_t> ci;
    std::vector<double> cv;
    // Transposes the rows by scanning all of them once per column. Row indices therefore come out
    // ascending within a column, and a column without entries gets equal begin and end positions.
    for (int j = 0; j < r.n; ++j) {
      cb.push_back(int64_t(ci.size()));
      for (int i = 0; i < m; ++i) {
        for (auto [c, a] : r.rows[i]) {
          if (c == j) {
            ci.push_back(i);
            cv.push_back(a);
          }
        }
      }
      ce.push_back(int64_t(ci.size()));
    }
    std::vector<int32_t> cls(static_cast<size_t>(m)), sum(kRowClassSummaryLength);
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    EXPECT_EQ(miprclas_classify_matrix(env, m, r.n, cb.data(), ce.data(), ci.data(), cv.data(), r.ctype.c_str(),
                                       r.sense.data(), r.rhs.data(), cls.data(), sum.data()),
              0);
    if (summary != nullptr) *summary = sum;
    // These members outlive the call and are overwritten by the next one, so the arrays describe
    // only the rows classified last.
    rb.clear();
    re.clear();
    ri.clear();
    rv.clear();
    for (const auto &row : r.rows) {
      rb.push_back(int64_t(ri.size()));
      for (auto [c, a] : row) {
        ri.push_back(c);
        rv.push_back(a);
      }
      re.push_back(int64_t(ri.size()));
    }
    return cls;
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  std::vector<int64_t> rb, re;
  std::vector<int32_t> ri;
  std::vector<double> rv;
};

TEST_F(MipRowSetup, RowClasses) {
  struct Case {
    const char *name;
    std::string ctype;
    char sense;
    double rhs;
    std::vector<std::pair<int, double>> row;
    int32_t cls;
  };
  // Classes 3 to 5 are the unit-row forms after replacing x by 1 - x' where the coefficient is -1,
  // which lowers the right-hand side by one per such entry: x1 - x2 <= 0 becomes x1 + x2' <= 1, a
  // packing row. Class 6 has a right-hand side one below the number of +1 entries, hence 2 for
  // three binaries and -1 for the empty row.
  const std::vector<Case> cases = {
      {"cover", "BBB", 'G', 1, {{0, 1}, {1, 1}, {2, 1}}, 0},
      {"partition", "BBB", 'E', 1, {{0, 1}, {1, 1}, {2, 1}}, 1},
      {"packing", "BBB", 'L', 1, {{0, 1}, {1, 1}, {2, 1}}, 2},
      {"complemented packing x1 - x2 <= 0", "BB", 'L', 0, {{0, 1}, {1, -1}}, 5},
      {"complemented partition x1 + x2 - x3 = 0", "BBB", 'E', 0, {{0, 1}, {1, 1}, {2, -1}}, 4},
      {"at most two of three", "BBB", 'L', 2, {{0, 1}, {1, 1}, {2, 1}}, 6},
      {"other unit row, equality", "BBB", 'E', 3, {{0, 1}, {1, 1}, {2, -1}}, 10},
      {"other unit row", "BBB", 'G', 3, {{0, 1}, {1, 1}, {2, 1}}, 9},
      {"general binary row", "BB", 'L', 2, {{0, 2}, {1, 1}}, 11},
      {"general binary equality", "BB", 'E', 2, {{0, 2}, {1, 1}}, 12},
      {"one binary one continuous", "BC", 'L', 0, {{0, -5}, {1, 1}}, 13},
      {"one binary one continuous, equality", "BC", 'E', 0, {{0, -5}, {1, 1}}, 14},
      {"two continuous", "CC", 'L', 0, {{0, 1}, {1, 1}}, 15},
      {"empty row with rhs 1", "B", 'G', 1, {}, 0},
      {"empty row with rhs -1", "B", 'L', -1, {}, 6},
      {"empty row otherwise", "B", 'E', 0, {}, 10},
      {"ranged pure binary row", "BB", 'R', 1, {{0, 1}, {1, 1}}, 11},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Rows r;
    r.n = int(c.ctype.size());
    r.ctype = c.ctype;
    r.sense = {c.sense};
    r.rhs = {c.rhs};
    r.rows = {c.row};
    std::vector<int32_t> sum;
    EXPECT_EQ(classify(r, &sum)[0], c.cls);
    // With a single row the summary counters are 0 or 1: the first entries count rows by class, 16
    // counts equalities, 17 classes up to 10, and 18 classes above 12.
    EXPECT_EQ(sum[c.cls], 1);
    EXPECT_EQ(sum[16], c.sense == 'E' ? 1 : 0);
    EXPECT_EQ(sum[17], c.cls <= 10 ? 1 : 0);
    EXPECT_EQ(sum[18], c.cls > 12 ? 1 : 0);
  }
}

TEST_F(MipRowSetup, RowClauses) {
  Rows r;
  r.n = 12;
  r.ctype = std::string(12, 'B');
  // A partition row over 12 binaries, a cover row over 10 with -1 on x2
  // (kind 3) and a partition row over 9 (stays a propagated row).
  std::vector<std::pair<int, double>> part, cover, shortp;
  for (int j = 0; j < 12; ++j) part.push_back({j, 1});
  // The right-hand side 0 is 1 minus the one negative entry; only x2 = 1 with the other nine at 0
  // gives -1 and breaks the row.
  for (int j = 0; j < 10; ++j) cover.push_back({j, j == 2 ? -1 : 1});
  for (int j = 0; j < 9; ++j) shortp.push_back({j, 1});
  r.rows = {part, cover, shortp};
  r.sense = {'E', 'G', 'E'};
  r.rhs = {1, 0, 1};
  const std::vector<int32_t> kinds = classify(r);
  EXPECT_EQ(kinds, (std::vector<int32_t>{1, 3, 1}));
  EXPECT_FALSE(mipminip_row_is_propagated(1, 12));
  EXPECT_TRUE(mipminip_row_is_propagated(1, 9));
  EXPECT_TRUE(mipminip_row_is_long_clause(3, 10));
  EXPECT_TRUE(mipminip_row_is_propagated(13, 2));
  EXPECT_FALSE(mipminip_row_is_propagated(2, 3));
  ConflictPool *pool = nullptr;
  int32_t *map = nullptr;
  ASSERT_EQ(mipminip_build_row_clauses(env, 3, 12, rb.data(), re.data(), ri.data(), rv.data(), kinds.data(), &pool,
                                       &map),
            0);
  ASSERT_NE(pool, nullptr);
  ASSERT_EQ(pool->count, 2);
  // map leads from a row to its clause in the pool.
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[1], 1);
  EXPECT_EQ(pool->ends[0], 12);
  EXPECT_EQ(std::string(pool->senses, 12), std::string(12, '1'));
  // Literals of all clauses lie end to end, so the second clause starts at 12. The '0' at its
  // third place is x2, whose coefficient -1 means that the value 0 helps satisfy the row.
  EXPECT_EQ(std::string(pool->senses + 12, 10), "1101111111");
  EXPECT_EQ(pool->private_use, 1);
  EXPECT_NE(pool->index_up_start, nullptr);
  mipconflict_pool_free(env, &pool);
  zlvsys_free(env->allocator, &map);
  // Without long cover rows no pool is built.
  r.rows = {shortp};
  r.sense = {'E'};
  r.rhs = {1};
  const std::vector<int32_t> k2 = classify(r);
  ASSERT_EQ(mipminip_build_row_clauses(env, 1, 12, rb.data(), re.data(), ri.data(), rv.data(), k2.data(), &pool,
                                       &map),
            0);
  EXPECT_EQ(pool, nullptr);
  EXPECT_EQ(map, nullptr);
}

TEST_F(MipRowSetup, RowRangesCapAtInfinity) {
  const int64_t b[] = {0, 2, 2}, e[] = {2, 2, 3};
  const int32_t ind[] = {0, 1, 2};
  const double val[] = {3, -1, 1};
  const double glb[] = {0, -2, 0}, gub[] = {1, 2, 1e20};
  double range[3];
  mipminip_row_ranges(3, b, e, ind, val, glb, gub, range);
  // The range is the largest |coefficient| * (upper - lower) of a single entry, not the sum: max(3
  // * 1, 1 * 4) = 4. Row 1 is empty (begin = end = 2) and gives 0.
  EXPECT_EQ(range[0], 4.0);
  EXPECT_EQ(range[1], 0.0);
  EXPECT_EQ(range[2], 1e20);
}

// Random binary rows of +-1 coefficients: every clause built from the
// cover and partition rows holds at every point satisfying its row.
TEST_F(MipRowSetup, RowClausesHoldAtFeasiblePoints) {
  std::mt19937 rng(99);
  auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  const int n = 12;
  int built = 0;
  for (int trial = 0; trial < 60; ++trial) {
    Rows r;
    r.n = n;
    r.ctype = std::string(n, 'B');
    std::vector<std::pair<int, double>> row;
    int L = 0, K = 0;
    for (int j = 0; j < n; ++j) {
      if (uni(0, 5) == 0) continue;
      // L counts the -1 entries and K the +1 entries; the right-hand sides below are built from
      // them.
      const double a = uni(0, 3) == 0 ? -1 : 1;
      (a < 0 ? L : K) += 1;
      row.push_back({j, a});
    }
    const int form = uni(0, 2);
    const char senses[] = {'G', 'E', 'L'};
    r.sense = {senses[uni(0, 2)]};
    // With 1 - L, a 'G' row fails only at its minimum activity -L; with K - 1, an 'L' row fails
    // only at its maximum K. Either way exactly one assignment of the row's columns is excluded,
    // which is what one clause can express. Form 2 draws an arbitrary value instead.
    r.rhs = {form == 0 ? 1.0 - L : double(K - 1)};
    if (form == 2) r.rhs = {double(uni(-2, 2))};
    r.rows = {row};
    const std::vector<int32_t> kinds = classify(r);
    ConflictPool *pool = nullptr;
    int32_t *map = nullptr;
    ASSERT_EQ(mipminip_build_row_clauses(env, 1, n, rb.data(), re.data(), ri.data(), rv.data(), kinds.data(),
                                         &pool, &map),
              0);
    if (pool == nullptr) continue;
    ++built;
    // Bit j of x is the value of column j, so this visits all 4096 points.
    for (int x = 0; x < (1 << n); ++x) {
      double act = 0;
      for (auto [c, a] : row) act += a * ((x >> c) & 1);
      const double rhs = r.rhs[0];
      const bool ok = r.sense[0] == 'G' ? act >= rhs - 1e-9 : (r.sense[0] == 'L' ? act <= rhs + 1e-9 : std::fabs(act - rhs) < 1e-9);
      if (!ok) continue;
      bool any = false;
      // The pool was built from one row, so its clause is number 0; it holds once one literal
      // matches its column's value.
      for (int64_t k = pool->begins[0]; k < pool->ends[0]; ++k) {
        const int v = (x >> pool->columns[k]) & 1;
        any = any || (pool->senses[k] == '1' ? v == 1 : v == 0);
      }
      ASSERT_TRUE(any) << "trial " << trial << " point " << x << " kind " << kinds[0];
    }
    mipconflict_pool_free(env, &pool);
    zlvsys_free(env->allocator, &map);
  }
  // Trials without a pool are skipped, so this keeps the test from passing with hardly a clause
  // checked.
  EXPECT_GT(built, 15);
}

}  // namespace
