// Knapsack relaxation of rows and the classification of rows.
#include <cmath>
#include <string>
#include <vector>

#include "structenv.h"
#include "zelvo/mipstruct/mipknap.h"
#include "zelvo/mipstruct/mipstats.h"

namespace {

using KnapTest = StructEnv;

struct Out {
  std::vector<int32_t> cols, comp;
  std::vector<double> w;
  MipKnapsack k;
  explicit Out(size_t n) : cols(n), comp(n), w(n) { k = MipKnapsack{0, cols.data(), w.data(), comp.data(), 0.0}; }
};

TEST_F(KnapTest, RelaxationCases) {
  const std::string types = "BBBCB";
  std::vector<double> lo = {0, 0, 0, 0, 1}, up = {1, 1, 1, 8, 1}, dense(5, 0.0);
  Out o(5);
  // 3x1 - 2x2 + x3 <= 2 -> 3x1 + 2(1 - x2) + x3 <= 4.
  const int32_t c1[3] = {0, 1, 2};
  const double v1[3] = {3, -2, 1};
  mipknap_relax_row_nomemo(env, nullptr, types.data(), lo.data(), up.data(), 5, 2, 3, c1, v1, 0, 0, 0, dense.data(),
                           &o.k);
  ASSERT_EQ(o.k.length, 3);
  EXPECT_EQ(o.cols, (std::vector<int32_t>{0, 1, 2, 0, 0}));
  EXPECT_EQ(o.comp[1], 1);
  EXPECT_DOUBLE_EQ(o.w[1], 2);
  EXPECT_DOUBLE_EQ(o.k.rhs, 4);
  for (double d : dense) EXPECT_EQ(d, 0.0);
  // A fixed binary (column 4 at one) only moves the right-hand side; the
  // negated row -x1 - x2 - x5 >= -3 reads x1 + x2 + x5 <= 3 -> x1 + x2 <= 2.
  const int32_t c2[3] = {0, 1, 4};
  const double v2[3] = {-1, -1, -1};
  mipknap_relax_row_nomemo(env, nullptr, types.data(), lo.data(), up.data(), 5, -3, 3, c2, v2, 1, 0, 0, dense.data(),
                           &o.k);
  EXPECT_EQ(o.k.length, -1);  // the items sum to the capacity: no cover
  // Cardinality row x1 + x2 + x3 <= 1 is rejected with the flag, kept without.
  const double v3[3] = {1, 1, 1};
  mipknap_relax_row_nomemo(env, nullptr, types.data(), lo.data(), up.data(), 5, 1, 3, c1, v3, 0, 1, 0, dense.data(),
                           &o.k);
  EXPECT_EQ(o.k.length, -1);
  mipknap_relax_row_nomemo(env, nullptr, types.data(), lo.data(), up.data(), 5, 1, 3, c1, v3, 0, 0, 0, dense.data(),
                           &o.k);
  EXPECT_EQ(o.k.length, 3);
  // The flag reads the memo the strengthening hands back: a row outside the
  // memo array goes in with memo 3 and comes back with 0, so it is rejected.
  uint32_t back = 9;
  mipknap_relax_row(env, nullptr, types.data(), lo.data(), up.data(), 5, 1, 3, c1, v3, 0, 1, 3, dense.data(), &o.k,
                    &back);
  EXPECT_EQ(back, 0u);
  EXPECT_EQ(o.k.length, -1);
  // A continuous column with negative coefficient moves onto its partner
  // binary (y <= 8 x3), with a positive one it takes its lower bound.
  const int32_t partner[5] = {-1, -1, -1, 2, -1};
  const int32_t c4[3] = {0, 1, 3};
  const double v4[3] = {4, 3, -1};
  mipknap_relax_row_nomemo(env, partner, types.data(), lo.data(), up.data(), 5, 2, 3, c4, v4, 0, 1, 0, dense.data(),
                           &o.k);
  ASSERT_EQ(o.k.length, 3);
  EXPECT_EQ(o.cols[2], 2);
  EXPECT_EQ(o.comp[2], 1);  // -8 x3 -> 8 (1 - x3), rhs + 8
  EXPECT_DOUBLE_EQ(o.k.rhs, 10);
  const double v5[3] = {4, 3, 1};
  mipknap_relax_row_nomemo(env, partner, types.data(), lo.data(), up.data(), 5, 6, 3, c4, v5, 0, 0, 0, dense.data(),
                           &o.k);
  EXPECT_EQ(o.k.length, 2);
  EXPECT_DOUBLE_EQ(o.k.rhs, 6);
}

// Generated rows over 6 binaries and an integer column: the knapsack holds
// at every point that satisfies the row.
TEST_F(KnapTest, GeneratedRelaxationsHoldAtFeasiblePoints) {
  const std::string types = "BBBBBBI";
  int checked = 0;
  for (uint64_t seed = 1; seed <= 80; ++seed) {
    Lcg g(seed);
    std::vector<int32_t> c;
    std::vector<double> v;
    for (int j = 0; j < 7; ++j)
      if (g.range(0, 2) != 0) {
        c.push_back(j);
        v.push_back(g.range(-6, 6));
      }
    const double rhs = g.range(-4, 8);
    const int negate = g.range(0, 1);
    std::vector<double> lo(7, 0), up(7, 1), dense(7, 0.0);
    up[6] = 3;
    Out o(7);
    mipknap_relax_row_nomemo(env, nullptr, types.data(), lo.data(), up.data(), 7, rhs, int64_t(c.size()), c.data(),
                             v.data(), negate, 0, 0, dense.data(), &o.k);
    if (o.k.length < 0) continue;
    ++checked;
    for (int mask = 0; mask < 64; ++mask)
      for (int y = 0; y <= 3; ++y) {
        auto xv = [&](int32_t j) { return j == 6 ? double(y) : double((mask >> j) & 1); };
        double a = 0;
        for (size_t q = 0; q < c.size(); ++q) a += v[q] * xv(c[q]);
        if (negate != 0 ? a < rhs - 1e-9 : a > rhs + 1e-9) continue;  // row violated
        double k = 0;
        for (int32_t q = 0; q < o.k.length; ++q) k += o.w[size_t(q)] * (o.comp[size_t(q)] ? 1 - xv(o.cols[size_t(q)]) : xv(o.cols[size_t(q)]));
        EXPECT_LE(k, o.k.rhs + 1e-9) << "seed " << seed;
      }
  }
  EXPECT_GT(checked, 10);
}

TEST_F(KnapTest, ClassificationSetsBothSidesOfAnEquality) {
  const std::string types = "BBB";
  const int64_t beg[2] = {0, 3}, end[2] = {3, 5};
  const int32_t ind[5] = {0, 1, 2, 0, 1};
  const double val[5] = {3, 2, 2, 1, 1};
  const double rhs[2] = {4, 1};
  const char sense[] = "EL";
  std::vector<double> lo(3, 0), up(3, 1), dense(3, 0.0), w(3);
  std::vector<int32_t> cols(3), comp(3);
  uint32_t memo[2] = {0, 0};
  int32_t k = 0, shorts = 0;
  int64_t len = 0;
  ASSERT_EQ(mipknap_classify(env, 2, 3, beg, end, ind, val, rhs, sense, types.data(), lo.data(), up.data(), nullptr, 3,
                             memo, &k, &shorts, &len, cols.data(), w.data(), comp.data(), dense.data()),
            0);
  // Row 0 both ways (3x1 + 2x2 + 2x3 <= 4 and 3(1-x1) + ... <= 3); row 1 is
  // a cardinality row and rejected.
  EXPECT_EQ(memo[0] & 0x33u, 0x33u);
  EXPECT_EQ(memo[1] & 0x3u, 0u);
  EXPECT_EQ(k, 2);
  EXPECT_EQ(shorts, 2);
  EXPECT_EQ(len, 6);
}

TEST_F(KnapTest, NodeStatsCloneAddAndLockedAccess) {
  NodeStats *a = nullptr, *b = nullptr;
  ASSERT_EQ(mipstats_create(env, &a), 0);
  const int64_t init[7] = {3, 0, 7, 0, 2, 0, 1000};
  for (int k = 0; k < 7; ++k) a->counter[k] = init[k];
  ASSERT_EQ(mipstats_clone(env, &b, a), 0);
  ASSERT_EQ(mipstats_add_locked(env, b, 1, 0, 100, 0, 0, 0, 50), 0);
  int64_t c[7];
  ASSERT_EQ(mipstats_read_locked(env, b, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6]), 0);
  EXPECT_EQ(c[0], 4);
  EXPECT_EQ(c[2], 107);
  EXPECT_EQ(c[6], 1050);
  mipstats_subtract(a, b);  // b now holds only the increments
  EXPECT_EQ(b->counter[2], 100);
  mipstats_add(a, b);
  EXPECT_EQ(a->counter[0], 4);
  mipstats_free(env, &a);
  mipstats_free(env, &b);
  mipstats_free(env, &b);  // an empty slot does nothing
  EXPECT_EQ(a, nullptr);
}

}  // namespace
