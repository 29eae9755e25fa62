// Coefficient reduction by an auxiliary LP over a row's extreme points.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "mippass_fixture.h"
#include "zelvo/mipstruct/mippreredcoef.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"

using namespace mippass;

namespace {

// Checks the coefficient reduction against fixed rows with known results, by inspecting the
// auxiliary LP directly, and by walking the integer points of random rows. Apart from the LP test,
// the tests build a small problem, run mippreredcoef_reduce on its presolve state and examine what
// became of the rows. The fixture reads row 0 and the cache through lp->presolve, so both reflect
// the problem built last.
class AuxLp : public PassFixture {
 protected:
  // Scatters the sparse row into a dense vector by column index, so a coefficient reduced to zero
  // reads as 0 whether its entry was removed or kept.
  std::vector<double> row0(double *rhs) {
    const PresolveState *ps = lp->presolve;
    std::vector<double> out(size_t(ps->ncols), 0.0);
    for (int64_t k = ps->row_start[0]; k < ps->row_end[0]; ++k) out[size_t(ps->row_colidx[k])] = ps->row_value[k];
    *rhs = ps->rhs[0];
    return out;
  }
  // May be null, so callers test the pointer before reading entry_count.
  CoefReductionCache *cache() { return static_cast<CoefReductionCache *>(lp->presolve->coef_reduce_work); }
};

// Builds a dense row over columns with lower bound 0. vals needs one entry per bound, since the
// column indices run over ub.
bruteforce::Mip one_row(const std::vector<double> &ub, char sense, std::vector<double> vals, double rhs) {
  bruteforce::Mip m;
  const int n = int(ub.size());
  m.ub = ub;
  m.lb.assign(size_t(n), 0);
  m.obj.assign(size_t(n), -1);
  for (int j = 0; j < n; ++j) m.ctype.push_back(ub[size_t(j)] == 1 ? 'B' : 'I');
  bruteforce::Row r{sense, rhs, 0, {}, std::move(vals)};
  for (int j = 0; j < n; ++j) r.cols.push_back(j);
  m.rows = {r};
  return m;
}

TEST_F(AuxLp, RowsOfTheTable) {
  // In the first case only 3 + 4 = 7 breaks the limit 6 among the pairs, as 2 + 3 = 5 and 2 + 4 =
  // 6 fit. The first coefficient can therefore drop to 0, leaving x2 + x3 <= 1.
  const struct {
    const char *name;
    char sense;
    std::vector<double> vals;
    double rhs;
    std::vector<double> vals_out;
    double rhs_out;
    bool lp;  // an LP was needed (the cache holds entries)
  } cases[] = {
      {"reduced to smaller coefficients", 'L', {2, 3, 4}, 6, {0, 1, 1}, 1, true},
      {"greater-or-equal in its own sign", 'G', {-2, -3, -4}, -6, {0, -1, -1}, -1, true},
      {"already minimal: no LP", 'L', {1, 2, 3}, 3, {1, 2, 3}, 3, false},
      {"one group", 'L', {3, 3}, 4, {3, 3}, 4, false},
      {"tiny coefficient", 'L', {1e-8, 3, 4}, 6, {1e-8, 3, 4}, 6, false},
      // Cut to b, the 9 would admit x1 = 1 alone.
      {"coefficient above b", 'L', {9, 2, 1, 6}, 6, {9, 2, 1, 6}, 6, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PresolveState *ps = build(one_row(std::vector<double>(c.vals.size(), 1.0), c.sense, c.vals, c.rhs));
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(mippreredcoef_reduce(env, ps), 0);
    double rhs = 0;
    const std::vector<double> row = row0(&rhs);
    for (size_t k = 0; k < row.size(); ++k) EXPECT_NEAR(row[k], c.vals_out[k], 1e-12);
    EXPECT_NEAR(rhs, c.rhs_out, 1e-12);
    EXPECT_EQ(cache() != nullptr && cache()->entry_count > 0, c.lp);
    expect_copies_agree(ps);
    check_against_enumeration(0, c.name);
  }
}

// The LP of a grouped row: one column per maximal feasible and per minimal
// infeasible point (objective 1), the rhs 1 on groups every maximal
// feasible point fills, and the give-up on a point too close to b.
TEST_F(AuxLp, PointColumnsOfGroupedRows) {
  const struct {
    const char *name;
    std::vector<double> c, w;
    double b;
    int allint;
    int give_up;
    int feasible, infeasible;
    // In the first case group 1 is full in both maximal points and gets 1. With general widths,
    // (3,0) leaves group 2 empty and (0,2) leaves group 1 empty, so both get 0.
    std::vector<double> rhs;  // group rows
  } cases[] = {
      // Maximal (1,1,0), (1,0,1); minimal infeasible (0,1,1).
      {"binaries", {2, 3, 4}, {1, 1, 1}, 6, 1, 0, 2, 1, {1, 0, 0}},
      // Maximal (3,0), (2,1), (0,2); minimal infeasible (1,2), (3,1).
      {"general widths", {1, 2}, {3, 2}, 4, 1, 0, 3, 2, {0, 0}},
      // 2.5 lies within the tolerance band above b.
      {"point at the threshold", {1.5, 2.5}, {2, 1}, 2.499995, 0, 1, 0, 0, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    int st = 0;
    ZLVLP *lp = load_createprob(env, &st, "coeflp");
    ASSERT_EQ(st, 0);
    const int32_t G = int32_t(c.c.size());
    // Starts at a value no case expects, so a flag left unwritten fails the comparison.
    int give_up = -1;
    ASSERT_EQ(mippreredcoef_build_lp(env, G, c.c.data(), c.w.data(), c.allint, env, c.b, lp, &give_up), 0);
    EXPECT_EQ(give_up, c.give_up);
    // After a give-up the LP's contents are not examined; the zero counts in that case are
    // placeholders.
    if (c.give_up == 0) {
      const int32_t nc = query_numcols(env, lp);
      ASSERT_EQ(nc, c.feasible + c.infeasible);
      std::vector<double> obj(static_cast<size_t>(nc));
      ASSERT_EQ(query_getobj(env, lp, obj.data(), 0, nc - 1), 0);
      int ones = 0;
      for (double o : obj) ones += o == 1.0 ? 1 : 0;
      EXPECT_EQ(ones, c.infeasible);
      std::vector<double> rhs(static_cast<size_t>(G));
      ASSERT_EQ(query_getrhs(env, lp, rhs.data(), 0, G - 1), 0);
      for (int32_t g = 0; g < G; ++g) EXPECT_EQ(rhs[size_t(g)], c.rhs[size_t(g)]) << g;
    }
    load_freeprob(env, &lp);
  }
}

TEST_F(AuxLp, SecondCallFindsTheShapesInTheCache) {
  // The zero coefficient gives the problem a fourth column, which the second row uses, without
  // changing the first row's condition.
  bruteforce::Mip m = one_row({1, 1, 1, 1}, 'L', {2, 3, 4, 0}, 6);
  m.rows.push_back({'L', 7, 0, {1, 2, 3}, {3, 4, 5}});
  PresolveState *ps = build(m);
  ASSERT_EQ(mippreredcoef_reduce(env, ps), 0);
  ASSERT_NE(cache(), nullptr);
  const int32_t entries = cache()->entry_count;
  EXPECT_GT(entries, 0);
  const int64_t modified = ps->coefs_modified;
  EXPECT_GT(modified, 0);
  // The second run must add no cache entry and count no further coefficient change: rows already
  // reduced stay as they are.
  ASSERT_EQ(mippreredcoef_reduce(env, ps), 0);
  EXPECT_EQ(cache()->entry_count, entries);
  EXPECT_EQ(ps->coefs_modified, modified);
  check_against_enumeration(0, "two rows");
}

TEST_F(AuxLp, RedundantRowIsDropped) {
  PresolveState *ps = build(one_row({1, 1}, 'L', {1, 1}, 5));
  ASSERT_EQ(mippreredcoef_reduce(env, ps), 0);
  // The activity is at most 2, below 5, so the row cannot bind. A negative row_count marks it as
  // dropped.
  EXPECT_LT(ps->row_count[0], 0);
}

// Random all-integer rows over small boxes: every integer point keeps its
// side of the row.
TEST_F(AuxLp, RandomRowsKeepTheirIntegerPoints) {
  std::mt19937 g(17);
  int reduced = 0;
  for (int t = 0; t < 150; ++t) {
    const int n = 2 + int(g() % 4);
    std::vector<double> ub, vals;
    double pos = 0;
    for (int j = 0; j < n; ++j) {
      ub.push_back(double(1 + g() % 3));
      const double a = double(1 + g() % 9) * (g() % 5 == 0 ? -1 : 1);
      vals.push_back(a);
      // Sums the largest possible activity, taking negative coefficients at 0. The rhs is then
      // about 20 to 79 percent of it, rounded down: a maximum of 20 gives 4 to 15, so some points
      // violate the row.
      pos += (a > 0 ? a : 0) * ub.back();
    }
    const char sense = g() % 3 == 0 ? 'G' : 'L';
    double rhs = std::floor(pos * (0.2 + 0.6 * double(g() % 100) / 100.0));
    if (sense == 'G') {
      // Negating both sides keeps the same feasible points while exercising the other sense.
      for (double &a : vals) a = -a;
      rhs = -rhs;
    }
    const bruteforce::Mip m = one_row(ub, sense, vals, rhs);
    PresolveState *ps = build(m);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(mippreredcoef_reduce(env, ps), 0);
    if (ps->coefs_modified > 0) ++reduced;
    double b = 0;
    const std::vector<double> row = ps->row_count[0] >= 0 ? row0(&b) : std::vector<double>(size_t(n), 0.0);
    // A dropped row is compared as 0 <= 1e30 or 0 >= -1e30, which holds everywhere, so dropping
    // passes only if the original row held at every point.
    if (ps->row_count[0] < 0) b = sense == 'L' ? 1e30 : -1e30;
    std::vector<double> x(size_t(n), 0);
    for (;;) {
      double a0 = 0, a1 = 0;
      for (int j = 0; j < n; ++j) {
        a0 += vals[size_t(j)] * x[size_t(j)];
        a1 += row[size_t(j)] * x[size_t(j)];
      }
      const bool f0 = sense == 'L' ? a0 <= rhs + 1e-9 : a0 >= rhs - 1e-9;
      const bool f1 = sense == 'L' ? a1 <= b + 1e-9 : a1 >= b - 1e-9;
      EXPECT_EQ(f0, f1) << "trial " << t;
      if (f0 != f1) {
        for (int q = 0; q < n; ++q) printf("%g*[0,%g] ", vals[size_t(q)], ub[size_t(q)]);
        printf("%c %g  ->  ", sense, rhs);
        for (int q = 0; q < n; ++q) printf("%g ", row[size_t(q)]);
        printf("%g   at ", b);
        for (int q = 0; q < n; ++q) printf("%g ", x[size_t(q)]);
        printf("\n");
      }
      if (f0 != f1) break;
      // Advances x like an odometer: full positions reset to 0 and the next one goes up. Bounds
      // (1,2) give (0,0), (1,0), (0,1), (1,1), (0,2), (1,2), after which j reaches n and the walk
      // ends.
      int j = 0;
      while (j < n && x[size_t(j)] >= ub[size_t(j)]) x[size_t(j++)] = 0;
      if (j == n) break;
      x[size_t(j)] += 1;
    }
    // EXPECT_EQ does not leave the test, so the trials are stopped here after the first mismatch
    // has been printed.
    if (HasFailure()) break;
  }
  // Guards against an empty success: a reduction that changed nothing would pass every point
  // comparison.
  EXPECT_GT(reduced, 20);
}

}  // namespace
