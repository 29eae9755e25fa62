// Sifting on generated LPs of 1,000 rows and 100,000 columns: both work
// methods reach the dual simplex's objective, and the basis they leave is
// one the dual simplex accepts without an iteration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "zelvo.h"

namespace {

// min c'x, Ax >= 1, 0 <= x <= 10 with 3 to 5 entries per column; the first
// m columns are a costly identity, so that the LP is feasible.
ZLVLPptr wide(ZLVENVptr env, int m, int n, uint64_t seed) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "wide");
  std::vector<double> rhs(size_t(m), 1.0);
  std::vector<char> sense(size_t(m), 'G');
  EXPECT_EQ(ZLVnewrows(env, lp, m, rhs.data(), sense.data(), nullptr, nullptr), 0);
  std::vector<int> beg, ind;
  std::vector<double> val, obj, lb(size_t(n), 0.0), ub(size_t(n), 10.0);
  auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(seed >> 11) / 9007199254740992.0;
  };
  for (int j = 0; j < n; ++j) {
    beg.push_back(int(ind.size()));
    if (j < m) {
      ind.push_back(j);
      val.push_back(1.0);
      obj.push_back(100.0);
      continue;
    }
    const int k = 3 + int(next() * 3), first = int(next() * m);
    for (int t = 0; t < k; ++t) {
      ind.push_back((first + t * 37) % m);
      val.push_back(0.5 + next());
    }
    obj.push_back(1.0 + 9.0 * next());
  }
  EXPECT_EQ(ZLVaddcols(env, lp, n, int(ind.size()), obj.data(), beg.data(), ind.data(), val.data(),
                       lb.data(), ub.data(), nullptr),
            0);
  return lp;
}

}  // namespace

TEST(SiftWide, ThousandRowsHundredThousandColumnsReachTheDualObjective) {
  for (uint64_t seed : {7u, 99u}) {
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_SIFTSIM, 0);
    ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
    ZLVsetintparam(env, ZLV_PARAM_SIFTDISPLAY, 0);
    ZLVLPptr ref = wide(env, 1000, 100000, seed);
    ASSERT_EQ(ZLVdualopt(env, ref), 0);
    ASSERT_EQ(ZLVgetstat(env, ref), 1);
    double want = 0;
    ZLVgetobjval(env, ref, &want);
    ZLVfreeprob(env, &ref);
    for (int alg : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " alg " << alg);
      ZLVsetintparam(env, ZLV_PARAM_SIFTALG, alg);
      ZLVLPptr lp = wide(env, 1000, 100000, seed);
      ASSERT_EQ(ZLVsiftopt(env, lp), 0);
      EXPECT_EQ(ZLVgetstat(env, lp), 1);
      double z = 0;
      ZLVgetobjval(env, lp, &z);
      EXPECT_LE(std::fabs(z - want), 1e-6 * std::fmax(1.0, std::fabs(want))) << z << " vs " << want;
      EXPECT_GT(ZLVgetsiftitcnt(env, lp), 0);
      ASSERT_EQ(ZLVdualopt(env, lp), 0);
      EXPECT_EQ(ZLVgetitcnt(env, lp), 0);
      ZLVfreeprob(env, &lp);
    }
    ZLVcloseZELVO(&env);
  }
}
