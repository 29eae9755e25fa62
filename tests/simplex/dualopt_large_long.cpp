// A generated LP of 6,000 rows, large enough for the dual's sampled
// alternative row solve: the dual and the primal optimisers agree.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "zelvo.h"

// Solves one random sparse LP with the dual and then the primal optimiser and compares objectives,
// so no known optimum is needed. The fixed seed and draw order give the same model each run.
TEST(DualLargeLong, SampledRowSolvesKeepTheOptimum) {
  const int m = 6000, n = 8000, per = 4;
  std::mt19937 rng(7);
  std::vector<double> obj(n), lb(n, 0.0), ub(n), rhs(m), val(size_t(n) * per);
  std::vector<char> sense(m, 'L');
  std::vector<int> beg(n), cnt(n, per), ind(size_t(n) * per);
  for (int i = 0; i < m; ++i) rhs[size_t(i)] = 1 + int(rng() % 10);
  for (int j = 0; j < n; ++j) {
    obj[size_t(j)] = -(1 + int(rng() % 100));
    // Columns without a finite upper bound still cannot exceed 10: entries are at least 1,
    // right-hand sides at most 10.
    ub[size_t(j)] = j % 3 == 0 ? 1e20 : 5.0;
    beg[size_t(j)] = j * per;
    for (int k = 0; k < per; ++k) {
      int r = int((j * 7 + k * 1531 + rng() % 97) % m);
      for (int l = 0; l < k; ++l)
        if (ind[size_t(j * per + l)] == r) {
          r = (r + 1) % m;
          // Rescan from the first entry, since the moved row may equal one already passed: with 11
          // and 10 taken, 10 moves to 11, then 12.
          l = -1;
        }
      ind[size_t(j * per + k)] = r;
      val[size_t(j * per + k)] = 1 + int(rng() % 5);
    }
  }
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLVPARAM_Threads, 1);
  double z[2] = {0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    // A new problem per pass keeps the primal from starting at the dual's final basis.
    ZLVLPptr lp = ZLVcreateprob(env, &st, "generated");
    ASSERT_EQ(ZLVcopylp(env, lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(), ind.data(),
                        val.data(), lb.data(), ub.data(), nullptr),
              0);
    ASSERT_EQ(pass == 0 ? ZLVdualopt(env, lp) : ZLVprimopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    ASSERT_EQ(ZLVgetobjval(env, lp, &z[pass]), 0);
    ZLVfreeprob(env, &lp);
  }
  EXPECT_LE(std::fabs(z[0] - z[1]), 1e-6 * std::fabs(z[1]));
  ZLVcloseZELVO(&env);
}
