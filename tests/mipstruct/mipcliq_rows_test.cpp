// Cliques from rows, knapsack forms, SOS1 sets and indicator constraints.
#include <cmath>
#include <string>
#include <vector>

#include "rows_fixture.h"
#include "structenv.h"
#include "zelvo/mipstruct/mipcliq.h"

namespace {

using CliqueRowsTest = StructEnv;

using Rows = TestRows;

std::vector<std::vector<int32_t>> run(ZLVENV *env, const Rows &r, std::vector<double> &lo, std::vector<double> &up,
                                      std::vector<int32_t> *kinds = nullptr, const MipSosView *sos = nullptr,
                                      const MipIndicatorView *ind = nullptr) {
  CliqueTable *t = nullptr;
  EXPECT_EQ(mipcliq_table_create(env, &t, int32_t(r.ctype.size()), 0, nullptr), 0);
  MipRowView v = r.view();
  EXPECT_EQ(mipcliq_from_rowview(env, t, &v, nullptr, nullptr, lo.data(), up.data(), sos, ind, 1e-6, 1000000), 0);
  std::vector<std::vector<int32_t>> out;
  for (int32_t s = 0; s < t->count; ++s) {
    out.emplace_back(t->literals[s], t->literals[s] + t->lengths[s]);
    if (kinds != nullptr) kinds->push_back(t->kinds[s]);
  }
  mipcliq_free(env, &t, nullptr);
  return out;
}

TEST_F(CliqueRowsTest, ClassRowsAndKnapsacks) {
  using V = std::vector<std::vector<int32_t>>;
  {
    Rows r;
    r.ctype = "BBB";
    r.add('L', 1, {0, 1, 2}, {1, 1, 1});
    std::vector<double> lo(3, 0), up(3, 1);
    std::vector<int32_t> k;
    EXPECT_EQ(run(env, r, lo, up, &k), (V{{1, 2, 3}}));
    EXPECT_EQ(k, (std::vector<int32_t>{0}));
    lo[0] = 1;  // column 0 at one: the row gives nothing
    EXPECT_EQ(run(env, r, lo, up), V{});
  }
  {
    // Class 8 rows: x1 + x2 + x3 >= 2 (at most one at zero), x1 - x2 >= 0.
    Rows r;
    r.ctype = "BBB";
    r.add('G', 2, {0, 1, 2}, {1, 1, 1});
    r.add('G', 0, {0, 1}, {1, -1});
    std::vector<double> lo(3, 0), up(3, 1);
    EXPECT_EQ(run(env, r, lo, up), (V{{-3, -2, -1}, {-1, 2}}));
  }
  {
    // 5x1 + 4x2 + 3x3 + x4 <= 6: the tail {x3, x2, x1}. The loader's
    // strengthening makes every item of the tail fill the row alone, so the
    // clique is of kind 0.
    Rows r;
    r.ctype = "BBBB";
    r.add('L', 6, {0, 1, 2, 3}, {5, 4, 3, 1});
    std::vector<double> lo(4, 0), up(4, 1);
    std::vector<int32_t> k;
    EXPECT_EQ(run(env, r, lo, up, &k), (V{{1, 2, 3}}));
    EXPECT_EQ(k, (std::vector<int32_t>{0}));
  }
  {
    // 6x1 + 6x2 <= 6: each item fills the row, kind 0; weight 7 fixes x3.
    Rows r;
    r.ctype = "BBB";
    r.add('L', 6, {0, 1, 2}, {6, 6, 7});
    std::vector<double> lo(3, 0), up(3, 1);
    std::vector<int32_t> k;
    EXPECT_EQ(run(env, r, lo, up, &k), (V{{1, 2}}));
    EXPECT_EQ(k, (std::vector<int32_t>{0}));
    EXPECT_EQ(up[2], 0.0);
  }
}

TEST_F(CliqueRowsTest, SosAndIndicators) {
  using V = std::vector<std::vector<int32_t>>;
  Rows r;
  r.ctype = "BCBBB";
  std::vector<double> lo(5, 0), up(5, 1);
  const char t1[] = "1";
  const int64_t sb[2] = {0, 2};
  const int32_t m1[2] = {0, 1}, m2[2] = {0, 2};
  MipSosView sos{1, t1, sb, m1};
  EXPECT_EQ(run(env, r, lo, up, nullptr, &sos), V{});  // one binary member only
  sos.ind = m2;
  EXPECT_EQ(run(env, r, lo, up, nullptr, &sos), (V{{1, 3}}));

  // z1 => x <= 2 and z2 => x >= 5 cannot both hold (x is column 1).
  const int32_t zi[2] = {2, 3}, pol[2] = {1, 1}, tg[2] = {1, 1};
  const char sen[] = "LG";
  const double rh[2] = {2, 5};
  MipIndicatorView ind{2, zi, pol, tg, sen, rh};
  EXPECT_EQ(run(env, r, lo, up, nullptr, nullptr, &ind), (V{{3, 4}}));
  // z1 => x = 3, z2 => x = 3, z3 => x = 4: {z1, z3} by label 0, {z2, z3} by the pairs.
  const int32_t zi3[3] = {2, 3, 4}, pol3[3] = {1, 1, 1}, tg3[3] = {1, 1, 1};
  const char sen3[] = "EEE";
  const double rh3[3] = {3, 3, 4};
  MipIndicatorView ind3{3, zi3, pol3, tg3, sen3, rh3};
  EXPECT_EQ(run(env, r, lo, up, nullptr, nullptr, &ind3), (V{{3, 5}, {4, 5}}));
}

// Generated rows over up to 8 binaries and one integer column in [0, 3]:
// every clique holds and every fixing keeps every feasible point.
TEST_F(CliqueRowsTest, GeneratedRowsGiveValidCliques) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    Lcg g(seed);
    const int nb = g.range(3, 8);
    Rows r;
    r.ctype = std::string(size_t(nb), 'B') + "I";
    const int nrows = g.range(1, 3);
    for (int i = 0; i < nrows; ++i) {
      std::vector<int32_t> c;
      std::vector<double> v;
      for (int j = 0; j <= nb; ++j)
        if (g.range(0, 3) != 0) {
          c.push_back(j);
          v.push_back(g.range(-6, 6));
        }
      if (c.empty()) continue;
      const char s = "LGE"[g.range(0, 2)];
      r.add(s, g.range(-3, 8), c, v);
    }
    if (r.rhs.empty()) continue;
    std::vector<std::vector<double>> feas;
    const int n = nb + 1;
    for (int mask = 0; mask < (1 << nb); ++mask)
      for (int y = 0; y <= 3; ++y) {
        std::vector<double> x(static_cast<size_t>(n));
        for (int j = 0; j < nb; ++j) x[size_t(j)] = (mask >> j) & 1;
        x[size_t(nb)] = y;
        bool ok = true;
        for (size_t i = 0; i < r.rhs.size() && ok; ++i) {
          double a = 0;
          for (int64_t p = r.beg[i]; p < r.end[i]; ++p) a += r.val[size_t(p)] * x[size_t(r.ind[size_t(p)])];
          ok = r.sense[i] == 'L' ? a <= r.rhs[i] + 1e-9 : r.sense[i] == 'G' ? a >= r.rhs[i] - 1e-9
                                                                              : std::fabs(a - r.rhs[i]) < 1e-9;
        }
        if (ok) feas.push_back(x);
      }
    std::vector<double> lo(size_t(n), 0), up(size_t(n), 1);
    up[size_t(nb)] = 3;
    const auto cl = run(env, r, lo, up);
    for (const auto &x : feas) {
      for (int j = 0; j < n; ++j) ASSERT_TRUE(lo[size_t(j)] <= x[size_t(j)] && x[size_t(j)] <= up[size_t(j)]) << seed;
      for (const auto &c : cl) {
        int trues = 0;
        for (int32_t v : c) trues += literal_true(v, x) ? 1 : 0;
        ASSERT_LE(trues, 1) << "seed " << seed;
      }
    }
  }
}

}  // namespace
