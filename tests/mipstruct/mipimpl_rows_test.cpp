// Implications from mixed rows: the worked example, skipped rows and a
// brute-force check on generated rows.
#include <cmath>
#include <string>
#include <vector>

#include "rows_fixture.h"
#include "structenv.h"
#include "zelvo/mipstruct/mipimpl.h"

namespace {

using ImplRowsTest = StructEnv;

using Rows = TestRows;

struct Entry {
  int32_t trigger, value, target;
  char sense;
  double bound;
};

std::vector<Entry> entries(const ImplicationTable *t) {
  std::vector<Entry> out;
  for (int64_t e = 0; e < mipimpl_count(t); ++e) {
    Entry x{};
    mipimpl_get_entry(t, e, &x.trigger, &x.value, &x.target, &x.sense, &x.bound, nullptr);
    out.push_back(x);
  }
  return out;
}

TEST_F(ImplRowsTest, WorkedExampleAndSkippedRows) {
  Rows r;
  r.ctype = "BBC";
  r.add('L', 0, {0, 1, 2}, {1, 10, -1});  // x1 + 10 x2 - y <= 0, y in [0, 20]
  r.add('L', 1, {0, 1}, {1, 1});          // binaries only: the clique table's
  r.add('L', 5, {2, 0}, {1, 3});          // first column not binary
  ImplicationTable *t = nullptr;
  ASSERT_EQ(mipimpl_table_create(env, &t, 3, 3), 0);
  std::vector<double> lo = {0, 0, 0, 0, 0, 0}, up = {1, 1, 20, 1e20, 1e20, 1e20};
  MipImplRows v = r.view();
  ASSERT_EQ(mipimpl_derive_rows(env, t, &v, lo.data(), up.data()), 0);
  const auto e = entries(t);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].trigger, 1);
  EXPECT_EQ(e[0].value, 1);
  EXPECT_EQ(e[0].target, 2);
  EXPECT_EQ(e[0].sense, 'L');
  EXPECT_DOUBLE_EQ(e[0].bound, 10);
  EXPECT_EQ(lo[2], 0);
  EXPECT_EQ(up[2], 20);
  mipimpl_table_free(env, &t);
}

// A stored zero coefficient on a column without an upper bound counts as an
// infinite contribution to the minimum activity: the row has no finite
// room, so it implies nothing.
TEST_F(ImplRowsTest, ZeroCoefficientOnAnUnboundedColumnLeavesNoRoom) {
  Rows r;
  r.ctype = "BCC";
  r.add('L', 0, {0, 1, 2}, {10, 0, -1});  // 10 x1 + 0 y - z <= 0, y >= 0 unbounded, z in [0, 20]
  ImplicationTable *t = nullptr;
  ASSERT_EQ(mipimpl_table_create(env, &t, 1, 3), 0);
  std::vector<double> lo = {0, 0, 0, 0}, up = {1, 1e20, 20, 1e20};
  MipImplRows v = r.view();
  ASSERT_EQ(mipimpl_derive_rows(env, t, &v, lo.data(), up.data()), 0);
  EXPECT_EQ(mipimpl_count(t), 0);
  EXPECT_EQ(lo[2], 0);
  EXPECT_EQ(up[2], 20);
  mipimpl_table_free(env, &t);
}

// Rows of 1 to 4 binaries (first) and 1 or 2 integer columns in [0, 4]:
// every implication holds and every tightened bound keeps every feasible
// point of the rows.
TEST_F(ImplRowsTest, GeneratedRowsGiveValidImplications) {
  int64_t found = 0;
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    Lcg g(seed);
    const int nb = g.range(1, 4), ni = g.range(1, 2), n = nb + ni;
    Rows r;
    r.ctype = std::string(size_t(nb), 'B') + std::string(size_t(ni), g.range(0, 1) ? 'I' : 'C');
    const int nrows = g.range(1, 2);
    for (int i = 0; i < nrows; ++i) {
      std::vector<int32_t> c;
      std::vector<double> v;
      for (int j = 0; j < n; ++j) {
        if (j != 0 && j != n - 1 && g.range(0, 3) == 0) continue;
        c.push_back(j);
        double a = g.range(-7, 7);
        if (a == 0) a = 1;
        v.push_back(a);
      }
      r.add("LGE"[g.range(0, 2)], g.range(-4, 10), c, v);
    }
    std::vector<double> lo(size_t(n + nrows), 0), up(size_t(n + nrows), 1e20);
    for (int j = 0; j < n; ++j) up[size_t(j)] = j < nb ? 1 : 4;
    // Feasible points on the integer grid (continuous columns checked on
    // the grid too: implications must hold there as well).
    std::vector<std::vector<double>> feas;
    std::vector<int> x(size_t(n), 0);
    for (;;) {
      bool ok = true;
      for (size_t i = 0; i < r.rhs.size() && ok; ++i) {
        double a = 0;
        for (int64_t p = r.beg[i]; p < r.end[i]; ++p) a += r.val[size_t(p)] * x[size_t(r.ind[size_t(p)])];
        ok = r.sense[i] == 'L' ? a <= r.rhs[i] + 1e-9 : r.sense[i] == 'G' ? a >= r.rhs[i] - 1e-9
                                                                            : std::fabs(a - r.rhs[i]) < 1e-9;
      }
      if (ok) feas.emplace_back(x.begin(), x.end());
      int j = 0;
      while (j < n && x[size_t(j)] == int(up[size_t(j)])) x[size_t(j++)] = 0;
      if (j == n) break;
      ++x[size_t(j)];
    }
    ImplicationTable *t = nullptr;
    ASSERT_EQ(mipimpl_table_create(env, &t, nrows, n), 0);
    MipImplRows v = r.view();
    ASSERT_EQ(mipimpl_derive_rows(env, t, &v, lo.data(), up.data()), 0);
    for (const auto &p : feas) {
      for (int j = 0; j < n; ++j)
        ASSERT_TRUE(lo[size_t(j)] - 1e-9 <= p[size_t(j)] && p[size_t(j)] <= up[size_t(j)] + 1e-9) << "seed " << seed;
      for (const Entry &e : entries(t)) {
        if (std::fabs(p[size_t(e.trigger)] - e.value) > 0.5) continue;
        if (e.sense == 'L')
          EXPECT_GE(p[size_t(e.target)], e.bound - 1e-9) << "seed " << seed;
        else
          EXPECT_LE(p[size_t(e.target)], e.bound + 1e-9) << "seed " << seed;
      }
    }
    found += mipimpl_count(t);
    mipimpl_table_free(env, &t);
  }
  EXPECT_GT(found, 20);  // the generated rows do exercise the derivation
}

}  // namespace
