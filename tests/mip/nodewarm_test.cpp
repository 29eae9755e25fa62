// Warm starts of node LPs: a dual simplex run from a stored basis keeps the
// factor its start-basis builder made instead of factorising the same basis
// again.
#include <gtest/gtest.h>

#include <vector>

#include "zelvo.h"
#include "zelvo/lu/faclink.h"

namespace {

class NodeWarmTest : public ::testing::Test {
 protected:
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;

  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    lp = ZLVcreateprob(env, &st, "warm");
    ASSERT_NE(lp, nullptr);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    if (env != nullptr) ZLVcloseZELVO(&env);
  }

  // max x0 + 2 x1 + 3 x2 + x3 over three rows, every column in [0, 4]:
  // an optimum with structural columns in the basis.
  void build() {
    const double obj[4] = {-1, -2, -3, -1}, lb[4] = {0, 0, 0, 0}, ub[4] = {4, 4, 4, 4};
    ASSERT_EQ(ZLVnewcols(env, lp, 4, obj, lb, ub, nullptr, nullptr), 0);
    const double rhs[3] = {6, 8, 5};
    const char sense[3] = {'L', 'L', 'L'};
    const ZLVNNZ beg[3] = {0, 3, 6};
    const int ind[9] = {0, 1, 2, 1, 2, 3, 0, 2, 3};
    const double val[9] = {1, 1, 1, 2, 1, 1, 1, 3, 1};
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 3, 9, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  }
};

TEST_F(NodeWarmTest, OptimalStoredBasisIsFactorisedOnce) {
  build();
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  double opt = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &opt), 0);
  std::vector<int> cstat(4), rstat(3);
  ASSERT_EQ(ZLVgetbase(env, lp, cstat.data(), rstat.data()), 0);
  // A bound change that keeps the basis optimal drops the solution; the
  // stored basis is the start of the next run.
  const int j = 3;
  const char kind = 'U';
  const double v = 3.5;
  ASSERT_EQ(ZLVchgbds(env, lp, 1, &j, &kind, &v), 0);
  ASSERT_EQ(ZLVcopybase(env, lp, cstat.data(), rstat.data()), 0);
  const uint64_t before = factor_count_total();
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  const uint64_t factors = factor_count_total() - before;
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  // The stored basis stays optimal: no pivot, one factorisation.
  EXPECT_EQ(ZLVgetitcnt(env, lp), 0);
  EXPECT_EQ(factors, 1u);
  EXPECT_NEAR(obj, opt, 1e-9);
}

}  // namespace
