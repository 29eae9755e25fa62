// Row-wise copy of the working matrix: build and maintenance, the pricing
// row and reduced costs against dense references, row queries, and the
// pricing cost vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "sxfixture.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/faclink_pricing.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/primopt.h"

using namespace sxtest;

namespace {

using Entries = std::vector<std::pair<int32_t, double>>;

Entries row_entries(const RowwiseMatrix *c, int32_t r) {
  Entries e;
  for (int32_t k = 0; k < c->block_count; ++k) {
    const RowwiseBlock &b = c->blocks[k];
    for (int64_t p = b.start[r]; p < b.end[r]; ++p) e.emplace_back(b.col[p], b.val[p]);
  }
  std::sort(e.begin(), e.end());
  return e;
}

// Expected kind-0 row content from the model and the statuses.
Entries expected_kind0(const Lp &t, int32_t r) {
  Entries e;
  for (int32_t j = 0; j < t.N(); ++j) {
    const int32_t s = t.stat()[j];
    if (s == 1 || (j < t.lp->lpdata->icols && t.lp->simplex->icol[j] == kPriceMarkExcluded)) continue;
    const double a = t.column(j)[size_t(r)];
    if (a == 0.0) continue;
    e.emplace_back(j, (j < t.S() && s == 2) ? -a : a);
  }
  std::sort(e.begin(), e.end());
  return e;
}

// 3 x 4 model: rows L, G, L (slacks 4, 5, 6), all structural columns nonbasic.
Lp small() {
  return Lp(3, 4, {1, 2, 0, -1,  //
                   0, 3, 4, 0,   //
                   5, 0, 6, 7},
            "LGL", {4, 1, 9});
}

// 2 x 1100 model whose first row is dense: the weighted mean row length
// exceeds 1000, so the copy is built as a full copy.
std::vector<double> wide_dense() {
  std::vector<double> a(2 * 1100, 0.0);
  for (int j = 0; j < 1100; ++j) a[size_t(j)] = double(j % 7 + 1);
  for (int j = 0; j < 1100; j += 50) a[1100 + size_t(j)] = -1.5;
  return a;
}

}  // namespace

TEST(RowCopy, BuildStoresNonbasicEntriesWithSigns) {
  Lp t = small();
  t.stat()[1] = 2;  // at upper bound: negated
  t.stat()[2] = 1;  // basic: absent
  t.stat()[3] = 0;
  t.stat()[4] = 0;  // nonbasic slack: present, plain
  t.lp->simplex->icol[0] = kPriceMarkExcluded;
  t.lp->simplex->counter[kPriceActiveNnzCounter] -= 2;
  ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
  RowwiseMatrix *c = t.lp->rowwise;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(price_rowcopy_kind(c), 0);
  EXPECT_TRUE(price_rowcopy_is_single_block(c));
  for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(row_entries(c, r), expected_kind0(t, r)) << r;
  // A valid copy is kept as it is; an invalid one is refilled in place.
  ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
  EXPECT_EQ(t.lp->rowwise, c);
  t.stat()[2] = 0;
  price_rowcopy_invalidate(t.env, t.lp);
  EXPECT_EQ(price_rowcopy_kind(c), -1);
  ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
  EXPECT_EQ(t.lp->rowwise, c);
  for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(row_entries(c, r), expected_kind0(t, r)) << r;
  EXPECT_EQ(price_rowcopy_build(t.env, nullptr), 1009);
}

TEST(RowCopy, LongRowsGiveASingleBlockFullCopy) {
  Lp t(2, 1100, wide_dense(), "LL", {1, 1});
  t.stat()[3] = 1;
  t.stat()[5] = 2;
  ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
  const RowwiseMatrix *c = t.lp->rowwise;
  EXPECT_EQ(price_rowcopy_kind(c), 1);
  EXPECT_EQ(c->block_count, 1);
  // Full copy: every entry with its plain value, basic columns included.
  EXPECT_EQ(row_entries(c, 0).size(), 1101u);  // the basic slack of row 0 is kept
  bool has3 = false;
  for (auto &e : row_entries(c, 0))
    if (e.first == 5) EXPECT_EQ(e.second, 6.0);
    else if (e.first == 3) has3 = true;
  EXPECT_TRUE(has3);
}

TEST(RowCopy, MaintenanceMatchesAFreshBuild) {
  Lp t = small();
  t.stat()[4] = 0;
  ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
  RowwiseMatrix *c = t.lp->rowwise;
  DetClock *clk = detmt_dummy_clock();
  // Column 2 enters the basis, slack 4 leaves it.
  t.stat()[2] = 1;
  price_rowcopy_remove_column(t.lp, 2, clk);
  t.stat()[5] = 0;
  price_rowcopy_append_column(t.lp, 5, clk);
  // Column 1 moves to its upper bound.
  t.stat()[1] = 2;
  price_rowcopy_flip_column(t.lp, 1, clk);
  for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(row_entries(c, r), expected_kind0(t, r)) << r;
  // Flipping twice restores; a slack is never flipped.
  const Entries before = row_entries(c, 1);
  price_rowcopy_flip_column(t.lp, 3, clk);
  price_rowcopy_flip_column(t.lp, 3, clk);
  price_rowcopy_flip_column(t.lp, 5, clk);
  EXPECT_EQ(row_entries(c, 1), before);
  // Purge drops the marked structural columns only.
  std::vector<int32_t> marks(size_t(t.N()), 0);
  marks[0] = 1;
  price_rowcopy_purge_columns(t.lp, marks.data(), clk);
  for (int32_t r = 0; r < 3; ++r)
    for (auto &e : row_entries(c, r)) EXPECT_NE(e.first, 0);
}

TEST(RowCopy, ListFlipAboveTheBudgetEqualsSingleFlips) {
  // 2 rows: budget 3 entries; columns of 2 entries each exceed it.
  Lp a(2, 4, {1, 2, 3, 4, 5, 6, 7, 8}, "LL", {1, 1});
  Lp b(2, 4, {1, 2, 3, 4, 5, 6, 7, 8}, "LL", {1, 1});
  ASSERT_EQ(price_rowcopy_build(a.env, a.lp), 0);
  ASSERT_EQ(price_rowcopy_build(b.env, b.lp), 0);
  DetClock *clk = detmt_dummy_clock();
  const int32_t cols[3] = {0, 2, 3};
  std::vector<int32_t> scratch(size_t(a.N()), 0);
  price_rowcopy_flip_columns(a.lp, 3, cols, scratch.data(), clk);
  for (int32_t j : cols) price_rowcopy_flip_column(b.lp, j, clk);
  for (int32_t r = 0; r < 2; ++r) EXPECT_EQ(row_entries(a.lp->rowwise, r), row_entries(b.lp->rowwise, r));
  EXPECT_TRUE(std::all_of(scratch.begin(), scratch.end(), [](int32_t v) { return v == 0; }));
}

TEST(RowCopy, FullCopyIgnoresColumnMaintenance) {
  Lp t(2, 1100, wide_dense(), "LL", {1, 1});
  ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
  RowwiseMatrix *c = t.lp->rowwise;
  ASSERT_EQ(price_rowcopy_kind(c), 1);
  const Entries before = row_entries(c, 0);
  DetClock *clk = detmt_dummy_clock();
  price_rowcopy_remove_column(t.lp, 0, clk);
  price_rowcopy_flip_column(t.lp, 1, clk);
  price_rowcopy_append_column(t.lp, 1100, clk);
  EXPECT_EQ(row_entries(c, 0), before);
}

// A column left out of the copy as fixed has no room of its own in its
// rows. Put back, it takes the room of basic columns there; where a row has
// none the copy is invalidated instead of leaving the column out, and the
// next build holds it.
TEST(RowCopy, AppendWithoutRoomInvalidatesTheCopy) {
  for (const bool slacks_basic : {true, false}) {
    SCOPED_TRACE(slacks_basic ? "room of the basic slacks" : "no room");
    Lp t = small();
    if (!slacks_basic)
      for (int32_t j = t.S(); j < t.N(); ++j) t.stat()[j] = 0;
    t.lp->simplex->icol[1] = kPriceMarkExcluded;
    t.lp->simplex->counter[kPriceActiveNnzCounter] -= 2;
    ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
    RowwiseMatrix *c = t.lp->rowwise;
    ASSERT_EQ(price_rowcopy_kind(c), 0);
    t.lp->simplex->icol[1] = kPriceMarkNone;
    t.lp->simplex->counter[kPriceActiveNnzCounter] += 2;
    price_rowcopy_append_column(t.lp, 1, detmt_dummy_clock());
    EXPECT_EQ(price_rowcopy_kind(c), slacks_basic ? 0 : -1);
    ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
    for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(row_entries(t.lp->rowwise, r), expected_kind0(t, r)) << r;
  }
}

// Marking the columns again from the bounds keeps a valid copy only while
// the set of fixed columns stays: a column fixed or released behind the
// simplex's back (bounds written straight into the LP) leaves the copy to
// be built again, after which it matches the marks.
TEST(RowCopy, NewFixedMarksInvalidateTheCopy) {
  Lp t = small();
  LpData *d = t.lp->lpdata;
  struct Step {
    const char *what;
    double lb1, ub1;
    bool keeps;
  };
  const Step steps[] = {
      {"same bounds", 0, 10, true},
      {"column fixed", 3, 3, false},
      {"still fixed elsewhere", 4, 4, true},
      {"released", 0, 10, false},
  };
  ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_EQ(price_rowcopy_kind(t.lp->rowwise), 0);
    d->lb[1] = s.lb1;
    d->ub[1] = s.ub1;
    ASSERT_EQ(simputil_mark_columns(t.env, t.lp), 0);
    EXPECT_EQ(price_rowcopy_kind(t.lp->rowwise), s.keeps ? 0 : -1);
    ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
    for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(row_entries(t.lp->rowwise, r), expected_kind0(t, r)) << r;
  }
}

TEST(RowCopy, CloneAndCopyReproduceTheCopy) {
  Lp t = small();
  t.stat()[1] = 2;
  ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
  int st = -1;
  RowwiseMatrix *cl = price_rowcopy_clone(t.env, t.lp->rowwise, &st);
  ASSERT_EQ(st, 0);
  ASSERT_NE(cl, nullptr);
  EXPECT_EQ(price_rowcopy_kind(cl), 0);
  for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(row_entries(cl, r), row_entries(t.lp->rowwise, r));
  // The clone owns its arrays.
  EXPECT_NE(cl->blocks[0].col, t.lp->rowwise->col);
  price_rowcopy_destroy(t.env, &cl);
  EXPECT_EQ(cl, nullptr);
}

// Pivot rows of both kinds against the dense reference, over rho patterns
// that take the single-row, list and dense paths.
TEST(PricingRow, MatchesDenseReferenceOnEveryPath) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int m = 12, n = 1100;
  std::vector<double> a(size_t(m) * n, 0.0);
  for (int j = 0; j < n; ++j) a[size_t(j)] = double(j % 5 + 1);  // dense row 0: full copy
  for (int i = 1; i < m; ++i)
    for (int j = 0; j < n; ++j)
      if ((i * 31 + j * 17) % 401 == 0) a[size_t(i) * n + j] = u(gen);
  std::vector<double> aa = a;
  std::string sense(size_t(m), 'L');
  for (int variant = 0; variant < 2; ++variant) {
    // variant 0: full copy (dense row 0); variant 1: nonbasic copy.
    if (variant == 1)
      for (int j = 0; j < n; ++j) aa[size_t(j)] = j < 3 ? 1.0 : 0.0;
    Lp t(m, n, aa, sense.c_str(), std::vector<double>(size_t(m), 1.0));
    // Unit columns (bounds 0 and infinity) are never at an upper bound.
    for (int32_t j = 0; j < t.N(); ++j) t.stat()[j] = j % 3 == 0 ? (j < t.S() ? 2 : 0) : (j % 3 == 1 ? 0 : 1);
    ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
    EXPECT_EQ(price_rowcopy_kind(t.lp->rowwise), variant == 0 ? 1 : 0);
    const std::vector<std::vector<int>> patterns = {{5}, {3, 9}, {2, 7, 11}, {0}, {0, 4}};
    const std::vector<std::vector<int>> all = {patterns[0], patterns[1], patterns[2], patterns[3],
                                               patterns[4], {}};
    std::vector<int> every;
    for (int i = 0; i < m; ++i) every.push_back(i);
    std::vector<std::vector<int>> cases = all;
    cases.push_back(every);
    DVec alpha(t.env, t.N());
    for (const auto &rows : cases) {
      std::vector<double> rho(size_t(m), 0.0);
      for (int r : rows) rho[size_t(r)] = u(gen);
      SVec sr(rho);
      price_row_times_matrix(&alpha.v, &sr.v, t.lp->rowwise, t.stat(), nullptr, detmt_dummy_clock());
      const std::vector<double> ref = t.pivot_row(rho);
      std::vector<double> got(size_t(t.N()), 0.0);
      std::vector<int> seen(size_t(t.N()), 0);
      for (int32_t k = 0; k < alpha.v.nnz; ++k) {
        const int32_t j = alpha.v.indices[k];
        EXPECT_EQ(seen[size_t(j)]++, 0) << "listed twice: " << j;
        got[size_t(j)] = alpha.v.values[j] == kPriceListedZero ? 0.0 : alpha.v.values[j];
      }
      for (int32_t j = 0; j < t.N(); ++j) {
        EXPECT_NEAR(got[size_t(j)], ref[size_t(j)], 1e-12) << "variant " << variant << " col " << j;
        EXPECT_EQ(alpha.v.values[j] == 0.0, seen[size_t(j)] == 0 || alpha.v.values[j] == 0.0);
      }
      if (rows.empty()) {
        EXPECT_EQ(alpha.v.nnz, 0);
      }
    }
    // Split form: the count of listed entries below the structural end.
    std::vector<double> rho(size_t(m), 0.0);
    for (int r : every) rho[size_t(r)] = 1.0 + r;
    SVec sr(rho);
    int32_t split = -7;
    price_row_times_matrix_split(t.S(), &alpha.v, &sr.v, t.lp->rowwise, t.stat(), &split, nullptr,
                                 detmt_dummy_clock());
    int32_t below = 0;
    for (int32_t k = 0; k < alpha.v.nnz; ++k) below += alpha.v.indices[k] < t.S();
    // Only the dense path (taken here by the full copy's dense row) reports
    // the split; the list path leaves it at -1.
    EXPECT_EQ(split, variant == 0 ? below : -1);
    sparse_dvec_clear(&alpha.v, detmt_dummy_clock());
  }
}

TEST(PricingRow, ExactCancellationOnTheListPath) {
  // Column 0 has entries 1 in rows 1 and 2; rho = (0, 1, -1) cancels it.
  // The rows are short against the copy's width, so the list path runs.
  for (int variant = 0; variant < 2; ++variant) {
    const int n = 1100;
    std::vector<double> a(size_t(3) * n, 0.0);
    if (variant == 1)
      for (int j = 0; j < n; ++j) a[size_t(j)] = 1.0 + j % 3;  // dense row 0: full copy
    a[size_t(n)] = 1.0;
    a[size_t(2 * n)] = 1.0;
    a[size_t(n) + 5] = 2.0;
    a[size_t(2 * n) + 7] = 3.0;
    Lp t(3, n, a, "LLL", {1, 1, 1});
    ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
    ASSERT_EQ(price_rowcopy_kind(t.lp->rowwise), variant);
    SVec sr({0.0, 1.0, -1.0});
    DVec alpha(t.env, t.N());
    price_row_times_matrix(&alpha.v, &sr.v, t.lp->rowwise, t.stat(), nullptr, detmt_dummy_clock());
    bool listed = false;
    for (int32_t k = 0; k < alpha.v.nnz; ++k) listed |= alpha.v.indices[k] == 0;
    // The nonbasic copy keeps the column listed with the zero marker; the
    // full copy drops it.
    EXPECT_EQ(listed, variant == 0);
    EXPECT_EQ(alpha.v.values[0], variant == 0 ? kPriceListedZero : 0.0);
    EXPECT_EQ(alpha.v.values[5], -2.0);
    EXPECT_EQ(alpha.v.values[7], 3.0);
  }
}

TEST(ReducedCosts, MatchDenseReferenceWithAFactoredBasis) {
  for (int variant = 0; variant < 2; ++variant) {
    std::vector<double> a = wide_dense();
    if (variant == 1)
      for (int j = 10; j < 1100; ++j) a[size_t(j)] = 0.0;  // short rows: nonbasic copy
    std::vector<double> obj(1100);
    for (int j = 0; j < 1100; ++j) obj[size_t(j)] = 1.0 + 0.01 * j;
    Lp t(2, 1100, a, "LG", {1, 1}, obj, {}, {}, -1);
    // Basis: column 0 and the slack of row 1 (working column 1101).
    int32_t *head = solution_head(t.lp->solution);
    head[0] = 0;
    head[1] = 1101;
    for (int32_t j = 0; j < t.N(); ++j) t.stat()[j] = j % 2 ? 2 : 0;
    t.stat()[0] = 1;
    t.stat()[1101] = 1;
    double u = 0.01;
    ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
    ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
    EXPECT_EQ(price_rowcopy_kind(t.lp->rowwise), variant == 0 ? 1 : 0);
    // Basic costs (minimisation form) and sign-adjusted costs.
    double *cb = solution_basiccost(t.lp->solution);
    cb[0] = -obj[0];
    cb[1] = 0.0;
    std::vector<double> costs(size_t(t.N()), 0.0);
    for (int32_t j = 0; j < t.N(); ++j) {
      const double cj = j < 1100 ? -obj[size_t(j)] : 0.0;
      costs[size_t(j)] = t.stat()[j] == 1 ? kPriceNoCandidate : (t.stat()[j] == 2 ? -cj : cj);
    }
    std::vector<double> y(2), d(size_t(t.N()));
    price_compute_reduced_costs(t.lp, y.data(), d.data(), costs.data(), detmt_dummy_clock());
    // B = [a_0, slack of G row] ; B^T y = cb.
    const std::vector<double> a0 = t.column(0), s1 = t.column(1101);
    const double det = a0[0] * s1[1] - a0[1] * s1[0];
    const double y0 = (cb[0] * s1[1] - cb[1] * a0[1]) / det;
    const double y1 = (a0[0] * cb[1] - s1[0] * cb[0]) / det;
    EXPECT_NEAR(y[0], y0, 1e-12);
    EXPECT_NEAR(y[1], y1, 1e-12);
    for (int32_t j = 0; j < t.N(); ++j) {
      if (t.stat()[j] == 1) {
        EXPECT_EQ(d[size_t(j)], kPriceNoCandidate);
        continue;
      }
      const std::vector<double> aj = t.column(j);
      const double cj = j < 1100 ? -obj[size_t(j)] : 0.0;
      const double sj = t.stat()[j] == 2 ? -1.0 : 1.0;
      EXPECT_NEAR(d[size_t(j)], sj * (cj - aj[0] * y0 - aj[1] * y1), 1e-12) << j;
    }
  }
}

TEST(RowQueries, NormsProductsAndDots) {
  Lp t = small();
  t.stat()[1] = 2;
  t.stat()[2] = 1;
  ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
  const RowwiseMatrix *c = t.lp->rowwise;
  DetClock *clk = detmt_dummy_clock();
  ASSERT_EQ(t.stat()[5], 1);
  // Row 2: nonbasic entries 5 (col 0) and 7 (col 3); slack 6 basic.
  EXPECT_DOUBLE_EQ(price_row_norm2_nonbasic(c, t.stat(), 2, clk), 25.0 + 49.0);
  std::vector<double> x(size_t(t.N()), 1.0);
  double mx = -1;
  EXPECT_DOUBLE_EQ(price_row_dot_and_max(c, 0, x.data(), &mx, clk), 1.0 - 2.0 - 1.0);
  EXPECT_DOUBLE_EQ(mx, 2.0);
  std::vector<double> w(size_t(t.N()), 0.0);
  price_add_weighted_row_squares(c, 1, w.data(), 2.0, clk);
  EXPECT_DOUBLE_EQ(w[1], 18.0);
  EXPECT_DOUBLE_EQ(w[5], 0.0);  // basic slack: not stored
  // Rows times a vector that is zero at the basic columns.
  std::vector<double> v(size_t(t.N()), 0.0), out(3, 0.0);
  v[0] = 1.0;
  v[1] = 2.0;
  price_rows_times_vector(c, t.stat(), v.data(), out.data(), clk);
  EXPECT_DOUBLE_EQ(out[0], -(1.0 - 4.0));
  EXPECT_DOUBLE_EQ(out[1], -(-6.0));
  EXPECT_DOUBLE_EQ(out[2], -5.0);
  // A copy without blocks answers zero.
  int st = -1;
  RowwiseMatrix *empty = price_rowcopy_create(t.env, 3, 4, 0, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(price_row_norm2_nonbasic(empty, t.stat(), 0, clk), 0.0);
  EXPECT_EQ(price_row_dot_and_max(empty, 0, x.data(), &mx, clk), 0.0);
  EXPECT_EQ(mx, 0.0);
  EXPECT_EQ(price_row_norm2_nonbasic(c, t.stat(), 3, clk), 0.0);  // row out of range
  price_rowcopy_destroy(t.env, &empty);
}

TEST(CostVector, SignsSenseAndCandidates) {
  Lp t(2, 3, {1, 2, 0, 1, 0, 3}, "LL", {1, 1}, {1, 2, 3}, {}, {}, -1);
  // A minimal dual work record carrying the two cost arrays.
  DualSimplexWork w{};
  std::vector<double> cost = {1, 2, 3, 0, 0}, pc(5, 0.0);
  std::vector<int32_t> marks(2, 0);
  w.cost = cost.data();
  w.dj_work = pc.data();
  w.row_marks = marks.data();
  t.lp->dual = &w;
  t.stat()[0] = 0;
  t.stat()[1] = 2;
  t.stat()[2] = 0;
  t.stat()[3] = 1;
  t.stat()[4] = 0;
  t.lp->simplex->icol[2] = kPriceMarkRejected;
  price_set_cost_vector(t.lp, detmt_dummy_clock());
  EXPECT_EQ(w.price_cost_valid, 1);
  EXPECT_EQ(pc[0], -1.0);                 // maximisation: negated
  EXPECT_EQ(pc[1], 2.0);                  // and again at the upper bound
  EXPECT_EQ(pc[2], kPriceNoCandidate);    // marked
  EXPECT_EQ(pc[3], kPriceNoCandidate);    // basic
  EXPECT_EQ(pc[4], 0.0);
  t.stat()[0] = 1;
  price_column_status_changed(t.lp, 0);
  EXPECT_EQ(pc[0], kPriceNoCandidate);
  price_column_status_changed(t.lp, 99);  // beyond the columns: ignored
  marks[1] = kPriceMarkRejected;
  w.rejections = 1;
  price_clear_rejected(t.lp, detmt_dummy_clock());
  EXPECT_EQ(marks[1], 0);
  EXPECT_EQ(w.rejections, 0);
  t.lp->dual = nullptr;
}

TEST(CostVector, PrimalVectorAndReleasedRejections) {
  Lp t(2, 3, {1, 2, 0, 1, 0, 3}, "LL", {1, 1}, {1, 2, 3}, {}, {}, -1);
  PrimalPartialPricing partial{};
  std::vector<double> pcost(5, 7.0);
  partial.cost = pcost.data();
  PrimalSimplexWork pw{};
  pw.partial_pricing = &partial;
  pw.phase = 2;
  t.lp->primal = &pw;
  EXPECT_EQ(price_set_primal_cost_vector(t.lp, detmt_dummy_clock()), 5);
  EXPECT_EQ(pcost, (std::vector<double>{-1, -2, -3, 0, 0}));  // sense applied, slacks 0
  pw.phase = 1;
  price_set_primal_cost_vector(t.lp, detmt_dummy_clock());
  EXPECT_EQ(pcost, std::vector<double>(5, 0.0));
  // Rejected columns come back unmarked with their dual cost entries.
  DualSimplexWork dw{};
  std::vector<double> cost = {1, 2, 3, 0, 0}, pc(5, kPriceNoCandidate);
  dw.cost = cost.data();
  dw.dj_work = pc.data();
  t.lp->dual = &dw;
  t.lp->simplex->icol[0] = kPriceMarkRejected;
  t.lp->simplex->icol[2] = kPriceMarkRejected;
  pw.rejected_count = 2;
  price_clear_rejected(t.lp, detmt_dummy_clock());
  EXPECT_EQ(t.lp->simplex->icol[0], 0);
  EXPECT_EQ(t.lp->simplex->icol[2], 0);
  EXPECT_EQ(pw.rejected_count, 0);
  EXPECT_EQ(pc[0], -1.0);
  EXPECT_EQ(pc[2], -3.0);
  t.lp->dual = nullptr;
  t.lp->primal = nullptr;
}

// Weight of the pricing in the factor update's cost rule, by the pricing
// records the simplex work holds.
TEST(CostVector, UpdateCostWeightByPricing) {
  Lp t(2, 3, {1, 2, 0, 1, 0, 3}, "LL", {1, 1}, {1, 2, 3}, {}, {}, -1);
  PrimalEdgePricing edge{};
  PrimalDevexPricing devex{};
  DualWeightedPricing norms{}, dvx{};
  dvx.devex = 1;
  DualStandardPricing standard{};
  struct Case {
    const char *what;
    PrimalEdgePricing *pedge;
    PrimalDevexPricing *pdevex;
    bool primal;
    DualWeightedPricing *weighted;
    DualStandardPricing *dstandard;
    double want;
  } cases[] = {
      {"primal steepest edge alone", &edge, nullptr, true, nullptr, nullptr, 10},
      {"primal steepest edge beside devex", &edge, &devex, true, nullptr, nullptr, 20},
      {"primal devex", nullptr, &devex, true, nullptr, nullptr, 20},
      {"dual steepest edge", nullptr, nullptr, false, &norms, nullptr, 12},
      {"dual devex", nullptr, nullptr, false, &dvx, nullptr, 20},
      {"dual standard", nullptr, nullptr, false, &norms, &standard, 20},
      {"no simplex work", nullptr, nullptr, false, nullptr, nullptr, 20},
  };
  for (const Case &c : cases) {
    PrimalSimplexWork pw{};
    pw.steepest_pricing = c.pedge;
    pw.devex_pricing = c.pdevex;
    DualSimplexWork dw{};
    dw.weighted = c.weighted;
    dw.standard = c.dstandard;
    t.lp->primal = c.primal ? &pw : nullptr;
    t.lp->dual = c.weighted != nullptr ? &dw : nullptr;
    EXPECT_EQ(faclink_update_cost_weight(t.lp), c.want) << c.what;
  }
  t.lp->primal = nullptr;
  t.lp->dual = nullptr;
}

// The sign-adjusted primal vector: one case per column kind, in both phases.
TEST(CostVector, PrimalLayoutBySenseStatusPhaseAndMark) {
  Lp t(2, 3, {1, 2, 0, 1, 0, 3}, "LL", {1, 1}, {1, 2, 3}, {}, {}, -1);
  PrimalDevexPricing devex{};
  std::vector<double> cost(5, 7.0);
  devex.cost = cost.data();
  PrimalSimplexWork pw{};
  pw.devex_pricing = &devex;
  t.lp->primal = &pw;
  DualSimplexWork dw{};
  std::vector<double> dcost = {1, 2, 3, 0, 0}, dpc(5, 0.0);
  dw.cost = dcost.data();
  dw.dj_work = dpc.data();
  t.lp->dual = &dw;
  const int32_t stat[5] = {0, 2, 0, 1, 0};
  std::copy(stat, stat + 5, t.stat());
  t.lp->simplex->icol[2] = kPriceMarkRejected;
  struct Case {
    int32_t phase;
    std::vector<double> want;
  } cases[] = {
      // maximise: -c at lower, +c at upper; marked and basic 1e37; slack 0
      {2, {-1, 2, kPriceNoCandidate, kPriceNoCandidate, 0}},
      {1, {0, 0, kPriceNoCandidate, kPriceNoCandidate, 0}},
  };
  for (const Case &c : cases) {
    pw.phase = c.phase;
    EXPECT_EQ(price_set_primal_cost_vector(t.lp, detmt_dummy_clock()), 5);
    EXPECT_EQ(cost, c.want) << "phase " << c.phase;
  }
  EXPECT_EQ(price_primal_cost_vector(&pw), cost.data());
  // A column that becomes basic: 1e37 in both vectors.
  pw.phase = 2;
  price_set_primal_cost_vector(t.lp, detmt_dummy_clock());
  price_set_cost_vector(t.lp, detmt_dummy_clock());
  t.stat()[0] = 1;
  price_column_status_changed(t.lp, 0);
  EXPECT_EQ(cost[0], kPriceNoCandidate);
  EXPECT_EQ(dpc[0], kPriceNoCandidate);
  // Released rejections take their regular entries again.
  pw.rejected_count = 1;
  price_clear_rejected(t.lp, detmt_dummy_clock());
  EXPECT_EQ(t.lp->simplex->icol[2], 0);
  EXPECT_EQ(cost[2], -3.0);
  EXPECT_EQ(dpc[2], -3.0);
  t.lp->dual = nullptr;
  t.lp->primal = nullptr;
}

TEST(RowCopy, PartitionedBlocksGiveTheSameProducts) {
  // A full copy cut into column blocks: every row's entries are split at
  // the block boundaries, and the products over the blocks equal those of
  // the single block.
  std::vector<double> a = wide_dense();
  for (int j = 3; j < 1100; j += 25) a[1100 + size_t(j)] = 0.25 * (j % 5 + 1);
  Lp t(2, 1100, a, "LL", {1, 1});
  for (int32_t j = 0; j < t.N(); ++j) t.stat()[j] = j % 4 == 0 ? 1 : (j % 4 == 1 && j < t.S() ? 2 : 0);
  ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
  ASSERT_EQ(price_rowcopy_kind(t.lp->rowwise), 1);
  int st = -1;
  RowwiseMatrix *cut = price_rowcopy_clone(t.env, t.lp->rowwise, &st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(price_rowcopy_set_blocks(t.env, cut, 4, t.N(), 1), 0);
  ASSERT_EQ(cut->block_count, 4);
  const int32_t w = t.N() / 4;
  for (int32_t k = 0; k < 4; ++k) {
    const RowwiseBlock &b = cut->blocks[k];
    EXPECT_EQ(b.first_col, k * w);
    EXPECT_EQ(b.end_col, k == 3 ? t.N() : (k + 1) * w);
    for (int32_t r = 0; r < 2; ++r)
      for (int64_t p = b.start[r]; p < b.end[r]; ++p) {
        EXPECT_GE(cut->col[p], b.first_col);
        EXPECT_LT(cut->col[p], b.end_col);
      }
  }
  EXPECT_EQ(cut->blocks[3].end[1], cut->row_end[1]);
  DVec one(t.env, t.N()), four(t.env, t.N());
  for (const std::vector<double> &rho : {std::vector<double>{1.5, 0}, std::vector<double>{0.5, -2}}) {
    SVec sr(rho);
    price_row_times_matrix(&one.v, &sr.v, t.lp->rowwise, t.stat(), nullptr, detmt_dummy_clock());
    price_row_times_matrix(&four.v, &sr.v, cut, t.stat(), nullptr, detmt_dummy_clock());
    EXPECT_EQ(one.v.nnz, four.v.nnz);
    for (int32_t j = 0; j < t.N(); ++j) EXPECT_DOUBLE_EQ(one.v.values[j], four.v.values[j]) << j;
  }
  std::vector<double> y = {0.5, -1.0}, v1(2), v4(2), x(size_t(t.N()));
  for (int32_t j = 0; j < t.N(); ++j) x[size_t(j)] = t.stat()[j] == 1 ? 0.0 : 0.01 * j;
  price_rows_times_vector(t.lp->rowwise, t.stat(), x.data(), v1.data(), detmt_dummy_clock());
  price_rows_times_vector(cut, t.stat(), x.data(), v4.data(), detmt_dummy_clock());
  EXPECT_NEAR(v1[0], v4[0], 1e-9);
  EXPECT_NEAR(v1[1], v4[1], 1e-9);
  price_rowcopy_destroy(t.env, &cut);
}
