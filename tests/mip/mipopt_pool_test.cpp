// The main solution pool after MIP solves: it holds the incumbent (and the
// solutions the search found), stays empty with capacity 0, forgets earlier
// runs without the advanced start and fills the same way run to run on a
// fixed number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <algorithm>
#include <vector>

#include "miptest.h"
#include "support/support.h"
#include "zelvo/mip/solpool.h"

namespace {

class MipPoolTest : public MipTest, public ::testing::WithParamInterface<std::string> {
 protected:
  // A one-row knapsack in 12 binaries (maximise) with a fractional root.
  void knapsack() {
    const int n = 12;
    std::vector<double> obj(n), lb(n, 0.0), ub(n, 1.0), a(n);
    for (int j = 0; j < n; ++j) {
      a[size_t(j)] = 13 + (j * 7) % 11;
      obj[size_t(j)] = a[size_t(j)] + (j * 5) % 9;
    }
    ASSERT_EQ(ZLVnewcols(handle, lp, n, obj.data(), lb.data(), ub.data(), std::string(n, 'B').c_str(), nullptr), 0);
    std::vector<int> ind(n);
    for (int j = 0; j < n; ++j) ind[size_t(j)] = j;
    const int beg = 0;
    const double rhs = 101.5;
    const char sense = 'L';
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, n, &rhs, &sense, &beg, ind.data(), a.data(), nullptr, nullptr), 0);
    ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  }
  void load(const std::string &which) {
    if (which == "knapsack") {
      knapsack();
    } else {
      ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/" + which + ".mps.gz").c_str(), nullptr),
                0)
          << errors;
    }
  }
  // The pool holds the incumbent: some stored solution has the MIP
  // objective and the incumbent's values.
  void expect_pool_holds_incumbent() {
    const int n = ZLVgetnumcols(handle, lp);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
    std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, n - 1), 0);
    const int count = ZLVgetsolnpoolnumsolns(handle, lp);
    ASSERT_GE(count, 1);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
      double v = 0;
      ASSERT_EQ(ZLVgetsolnpoolobjval(handle, lp, i, &v), 0);
      ASSERT_EQ(ZLVgetsolnpoolx(handle, lp, i, y.data(), 0, n - 1), 0);
      bool same = std::fabs(v - obj) <= 1e-6 * (1 + std::fabs(obj));
      for (int j = 0; same && j < n; ++j) same = std::fabs(x[size_t(j)] - y[size_t(j)]) <= 1e-9;
      found = same;
    }
    EXPECT_TRUE(found);
    // The incumbent takes the first position.
    double v0 = 0;
    ASSERT_EQ(ZLVgetsolnpoolobjval(handle, lp, 0, &v0), 0);
    EXPECT_NEAR(v0, obj, 1e-6 * (1 + std::fabs(obj)));
  }
};

TEST_P(MipPoolTest, OptimalSolveLeavesTheIncumbentInThePool) {
  load(GetParam());
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  ASSERT_EQ(ZLVgetstat(handle, lp), 101);
  expect_pool_holds_incumbent();
  const SolutionPool *M = solpool_get_main_pool(lp, nullptr);
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->run_active, 0);
  EXPECT_EQ(M->has_incumbent, 1);
  // A second solve ends at once and keeps the pool as it was.
  const int count = ZLVgetsolnpoolnumsolns(handle, lp);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  EXPECT_EQ(ZLVgetsolnpoolnumsolns(handle, lp), count);
  expect_pool_holds_incumbent();
}

TEST_P(MipPoolTest, CapacityZeroKeepsNoPool) {
  load(GetParam());
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLCAPACITY, 0), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  ASSERT_EQ(ZLVgetstat(handle, lp), 101);
  EXPECT_EQ(ZLVgetsolnpoolnumsolns(handle, lp), 0);
  EXPECT_EQ(solpool_get_main_pool(lp, nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Models, MipPoolTest, ::testing::Values("knapsack", "p0033"));

class MipPoolRunTest : public MipPoolTest {};

TEST_F(MipPoolRunTest, WithoutAdvancedStartEarlierSolutionsGo) {
  knapsack();
  // The start-of-solve heuristics would find the zero point themselves.
  ASSERT_EQ(ZLVsetintparam(handle, 2148, 0), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  ASSERT_EQ(ZLVgetstat(handle, lp), 101);
  SolutionPool *M = solpool_get_main_pool(lp, nullptr);
  ASSERT_NE(M, nullptr);
  // A stored solution that no solve found: a second solve with the
  // advanced start keeps it, one without it drops it.
  // The solve's pool holds what its search found: the point is the first
  // of the zero point and the one-item points that it does not hold.
  const int n = ZLVgetnumcols(handle, lp);
  std::vector<double> zero(size_t(n), 0.0);
  int outcome = 0;
  for (int j = -1; j < n && outcome != SOLPOOL_INSERTED; ++j) {
    std::fill(zero.begin(), zero.end(), 0.0);
    double value = 0.0;
    if (j >= 0) {
      zero[size_t(j)] = 1.0;
      value = 13 + (j * 7) % 11 + (j * 5) % 9;
    }
    ASSERT_EQ(solpool_offer(env, lp, M, zero.data(), 0, 0, value, &outcome), 0);
  }
  ASSERT_EQ(outcome, SOLPOOL_INSERTED);
  const int count = ZLVgetsolnpoolnumsolns(handle, lp);
  auto holds_zero = [&] {
    std::vector<double> y(static_cast<size_t>(n));
    for (int i = 0; i < ZLVgetsolnpoolnumsolns(handle, lp); ++i) {
      if (ZLVgetsolnpoolx(handle, lp, i, y.data(), 0, n - 1) != 0) return false;
      if (y == zero) return true;
    }
    return false;
  };
  ASSERT_TRUE(holds_zero());
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetsolnpoolnumsolns(handle, lp), count);
  EXPECT_TRUE(holds_zero());
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 0), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  EXPECT_FALSE(holds_zero());
  EXPECT_EQ(solpool_get_main_pool(lp, nullptr)->replaced, 0);
  expect_pool_holds_incumbent();
}

TEST_F(MipPoolRunTest, ModelChangeBetweenSolvesRefreshesThePool) {
  knapsack();
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  ASSERT_GE(ZLVgetsolnpoolnumsolns(handle, lp), 1);
  // A new column: the stored solutions no longer fit the model.
  const double obj = 50, lb = 0, ub = 1;
  ASSERT_EQ(ZLVnewcols(handle, lp, 1, &obj, &lb, &ub, "B", nullptr), 0) << errors;
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  ASSERT_EQ(ZLVgetstat(handle, lp), 101);
  const SolutionPool *M = solpool_get_main_pool(lp, nullptr);
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->ncols, ZLVgetnumcols(handle, lp));
  EXPECT_EQ(M->change_level, 0);
  expect_pool_holds_incumbent();
}

TEST_F(MipPoolRunTest, ExistingMainPoolTakesTheNextRunsParameters) {
  knapsack();
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  SolutionPool *M = solpool_get_main_pool(lp, nullptr);
  ASSERT_NE(M, nullptr);
  ASSERT_EQ(M->replace, 0);
  ASSERT_EQ(M->slots, 1000);
  // A run on a changed objective with other pool settings: the kept main
  // pool follows them, its slots cut to the new capacity.
  const int col = 0;
  const double c = 40;
  ASSERT_EQ(ZLVchgobj(handle, lp, 1, &col, &c), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLREPLACE, 1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLCAPACITY, 2), 0);
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPGAP, 0.05), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  const int stat = ZLVgetstat(handle, lp);
  ASSERT_TRUE(stat == 101 || stat == 102) << stat;
  ASSERT_EQ(solpool_get_main_pool(lp, nullptr), M);
  EXPECT_EQ(M->replace, 1);
  EXPECT_EQ(M->epgap, 0.05);
  EXPECT_EQ(M->slots, 2);
  EXPECT_LE(ZLVgetsolnpoolnumsolns(handle, lp), 2);
  expect_pool_holds_incumbent();
}

TEST_F(MipPoolRunTest, RowDeletionKeepsTheStoredColumnValues) {
  knapsack();
  // A second, redundant row: deleting it leaves the columns as they are.
  const int n = ZLVgetnumcols(handle, lp);
  std::vector<int> ind(static_cast<size_t>(n));
  std::vector<double> one(static_cast<size_t>(n), 1.0);
  for (int j = 0; j < n; ++j) ind[size_t(j)] = j;
  const int beg = 0;
  const double rhs = n;
  const char sense = 'L';
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, n, &rhs, &sense, &beg, ind.data(), one.data(), nullptr, nullptr), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  const SolutionPool *M = solpool_get_main_pool(lp, nullptr);
  ASSERT_NE(M, nullptr);
  const int count = M->count;
  ASSERT_GE(count, 1);
  std::vector<std::vector<double>> before;
  for (int i = 0; i < count; ++i) before.emplace_back(M->solutions[i], M->solutions[i] + n);
  EXPECT_EQ(solpool_main_pool_current(lp), 1);
  EXPECT_EQ(solpool_main_pool_empty(lp), 0);
  ASSERT_EQ(ZLVdelrows(handle, lp, 1, 1), 0) << errors;
  EXPECT_NE(M->change_level, 0);
  EXPECT_EQ(solpool_main_pool_current(lp), 0);
  ASSERT_EQ(ZLVgetnumcols(handle, lp), n);
  // The change hides the pool until the next solve; its stored vectors keep
  // every column's value.
  M = solpool_get_main_pool(lp, nullptr);
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->ncols, n);
  ASSERT_EQ(M->count, count);
  for (int i = 0; i < count; ++i)
    EXPECT_EQ(std::vector<double>(M->solutions[i], M->solutions[i] + n), before[size_t(i)]) << "solution " << i;
}

TEST_F(MipPoolRunTest, LookupsOfAMissingProblem) {
  int st = 0;
  EXPECT_EQ(solpool_get_main_pool(nullptr, &st), nullptr);
  EXPECT_EQ(st, 1009);
  EXPECT_EQ(solpool_get_run_pool(nullptr, &st, 0), nullptr);
  EXPECT_EQ(st, 1009);
  EXPECT_EQ(solpool_main_pool_empty(nullptr), 1);
  EXPECT_EQ(solpool_main_pool_current(nullptr), 0);
  // A problem that never ran a MIP solve: no pools, status 0.
  st = -1;
  EXPECT_EQ(solpool_get_run_pool(lp, &st, 1), nullptr);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(solpool_main_pool_empty(lp), 1);
  solpool_lock_read(env, nullptr);
  solpool_unlock(nullptr);
}

TEST_F(MipPoolRunTest, FourThreadsFillThePoolTheSameWayEachRun) {
  int first = -1;
  for (int run = 0; run < 3; ++run) {
    ZLVLP *p = ZLVcreateprob(handle, nullptr, "again");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(ZLVreadcopyprob(handle, p, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 4), 0);
    ASSERT_EQ(ZLVmipopt(handle, p), 0) << errors;
    ASSERT_EQ(ZLVgetstat(handle, p), 101);
    const int count = ZLVgetsolnpoolnumsolns(handle, p);
    EXPECT_GE(count, 1);
    if (first < 0) first = count;
    EXPECT_EQ(count, first) << "run " << run;
    ZLVfreeprob(handle, &p);
  }
}

}  // namespace
