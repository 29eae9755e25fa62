// Indicator sets in the search: bounds propagated from fixed indicator
// columns (chains, settling), implied fixings, violation and its count.
#include <gtest/gtest.h>

#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipext/mipivar_prop.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"

namespace {

class IndProp : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    ASSERT_EQ(mipivar_create(env, 8, &set), 0);
  }
  void TearDown() override {
    mipivar_free(env, &set);
    if (lp != nullptr) load_freeprob(env, &lp);
    ZLVcloseZELVO(&handle);
  }
  // A problem of n columns with the given bounds.
  void make_lp(std::vector<double> lb, std::vector<double> ub) {
    int st = 0;
    lp = load_createprob(env, &st, "p");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(ZLVnewcols(handle, lp, int(lb.size()), nullptr, lb.data(), ub.data(), nullptr, nullptr), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
  }
  void add(int z, int s, int compl_, char sense, double rhs) {
    ASSERT_EQ(mipivar_add(env, set, z, s, compl_, sense, rhs, -1, nullptr), 0);
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  IndicatorSet *set = nullptr;
  ZLVLP *lp = nullptr;
};

TEST_F(IndProp, PropagationCases) {
  struct Case {
    int compl_;
    char sense;
    double rhs, zl, zu, xl, xu;
    double want_l, want_u;
  } cases[] = {
      {0, 'L', 3, 1, 1, 3.00000000005, 8, 3.00000000005, 3.00000000005},  // the lower bound, not 3
      {0, 'E', 2, 1, 1, 0, 10, 2, 2},
      {0, 'G', 4, 1, 1, 0, 10, 4, 10},
      {1, 'L', 3, 0, 0, 0, 10, 0, 3},   // active at 0
      {1, 'L', 3, 1, 1, 0, 10, 0, 10},  // never active
      {0, 'L', 3, 0, 1, 0, 10, 0, 10},  // open
      {0, 'L', 12, 1, 1, 0, 10, 0, 10}, // already implied
      {0, 'G', 20, 1, 1, 0, 10, 20, 10},  // crossing: infeasible
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.sense << " " << c.rhs << " z " << c.zl << " x " << c.xl);
    mipivar_free(env, &set);
    ASSERT_EQ(mipivar_create(env, 4, &set), 0);
    add(0, 1, c.compl_, c.sense, c.rhs);
    double lb[2] = {c.zl, c.xl}, ub[2] = {c.zu, c.xu};
    int32_t work[4];
    mipivar_propagate_bounds(env, nullptr, set, lb, ub, work, 4, 0);
    EXPECT_EQ(lb[1], c.want_l);
    EXPECT_EQ(ub[1], c.want_u);
    // Fixed indicators settle the constraint, open ones do not.
    const bool fixed = c.zl == c.zu;
    ASSERT_NE(set->settled, nullptr);
    EXPECT_EQ(set->settled[0] != 0, fixed);
  }
}

TEST_F(IndProp, SettledConstraintsAreSkippedAndChainsPropagate) {
  // (z0 = 1) z1 >= 1, (z1 = 1) x2 <= 0, and (z0 = 0) x3 <= 1.
  add(0, 1, 0, 'G', 1);
  add(1, 2, 0, 'L', 0);
  add(0, 3, 1, 'L', 1);
  double lb[4] = {1, 0, 0, 0}, ub[4] = {1, 1, 5, 5};
  for (int cap : {8, 0, -8}) {  // room in the work list, none, room and the index
    SCOPED_TRACE(cap);
    if (cap < 0) {
      ASSERT_EQ(mipivar_bucketindex2(env, set, 4, 1), 0);
      cap = 8;
    }
    double l[4], u[4];
    std::copy(lb, lb + 4, l);
    std::copy(ub, ub + 4, u);
    int32_t work[8];
    mipivar_propagate_bounds(env, nullptr, set, l, u, cap > 0 ? work : nullptr, cap, 1);
    EXPECT_EQ(l[1], 1.0);
    EXPECT_EQ(u[2], 0.0);
    EXPECT_EQ(u[3], 5.0);
  }
  // Settled by a first call: a second one with the indicator now free of
  // its old fixing changes nothing.
  int32_t work[8];
  mipivar_propagate_bounds(env, nullptr, set, lb, ub, work, 8, 0);
  EXPECT_EQ(set->settled[2], 1);  // never active
  double l2[4] = {1, 0, 0, 0}, u2[4] = {1, 1, 5, 5};
  mipivar_propagate_bounds(env, nullptr, set, l2, u2, work, 8, 0);
  EXPECT_EQ(l2[1], 0.0);
  EXPECT_EQ(u2[2], 5.0);
}

// A chain of fixings implied through three constraints, with the set's
// index by indicator column stale (the call indexes the set itself) and
// current: the same list either way.
TEST_F(IndProp, ImpliedChainWithAStaleAndACurrentIndex) {
  add(0, 1, 0, 'G', 1);  // (z0 = 1) z1 >= 1
  add(1, 2, 0, 'G', 1);  // (z1 = 1) z2 >= 1
  add(2, 3, 0, 'L', 0);  // (z2 = 1) x3 <= 0
  add(5, 4, 0, 'L', 0);  // never reached
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed);
    if (indexed) {
      ASSERT_EQ(mipivar_bucketindex2(env, set, 6, 1), 0);
    }
    std::vector<int32_t> marks(8, 0), cols(8);
    std::vector<char> kinds(8);
    std::vector<double> vals(8);
    MipivarBoundList r{0, 8, cols.data(), kinds.data(), vals.data()};
    const int32_t in_cols[] = {0};
    const char in_kinds[] = {'L'};
    const double in_vals[] = {1.0};
    mipivar_implybinfix(set, 1, in_cols, in_kinds, in_vals, nullptr, nullptr, nullptr,
                        marks.data(), &r);
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r.cols[0], 1);
    EXPECT_EQ(r.kinds[0], 'L');
    EXPECT_EQ(r.cols[1], 2);
    EXPECT_EQ(r.kinds[1], 'L');
    EXPECT_EQ(r.cols[2], 3);
    EXPECT_EQ(r.kinds[2], 'U');
    EXPECT_EQ(r.vals[2], 0.0);
    for (int32_t m : marks) EXPECT_EQ(m, 0);
  }
}

TEST_F(IndProp, PropagationReachesTheLp) {
  make_lp({1, 0}, {1, 10});
  add(0, 1, 0, 'L', 4);
  double lb[2] = {1, 0}, ub[2] = {1, 10};
  int32_t work[2];
  mipivar_propagate_bounds(env, lp, set, lb, ub, work, 2, 1);
  double u = 0;
  ASSERT_EQ(ZLVgetub(handle, lp, &u, 1, 1), 0);
  EXPECT_EQ(u, 4.0);
}

TEST_F(IndProp, ImpliedFixings) {
  // z0 = 1 implies x1 <= 5 and x1 <= 3, z0 = 0 implies x2 >= 2, and
  // x3 = 1 in an 'E' row that the bounds [1, 4] make a lower bound.
  add(0, 1, 0, 'L', 5);
  add(0, 1, 0, 'L', 3);
  add(0, 2, 1, 'G', 2);
  add(4, 3, 0, 'E', 1);
  add(1, 4, 0, 'G', 1);  // never reached: x1 is not fixed at 1
  std::vector<int32_t> marks(8, 0), cols(8);
  std::vector<char> kinds(8);
  std::vector<double> vals(8);
  MipivarBoundList r{0, 8, cols.data(), kinds.data(), vals.data()};
  const int32_t in_cols[] = {0};
  const char in_kinds[] = {'B'};
  const double in_vals[] = {1.0};
  mipivar_implybinfix(set, 1, in_cols, in_kinds, in_vals, nullptr, nullptr, nullptr, marks.data(), &r);
  ASSERT_EQ(r.count, 1);
  EXPECT_EQ(r.cols[0], 1);
  EXPECT_EQ(r.kinds[0], 'U');
  EXPECT_EQ(r.vals[0], 3.0);
  for (int32_t m : marks) EXPECT_EQ(m, 0);
  // Fixing z0 at 0 and z4 at 1, with bounds.
  r.count = 0;
  const int32_t c2[] = {0, 4};
  const char k2[] = {'U', 'L'};
  const double v2[] = {0.0, 1.0};
  const double lb[] = {0, 0, 0, 1, 0}, ub[] = {1, 9, 9, 4, 1};
  mipivar_implybinfix(set, 2, c2, k2, v2, lb, ub, nullptr, marks.data(), &r);
  ASSERT_EQ(r.count, 2);
  EXPECT_EQ(r.cols[0], 2);
  EXPECT_EQ(r.kinds[0], 'L');
  EXPECT_EQ(r.cols[1], 3);
  EXPECT_EQ(r.kinds[1], 'U');  // 1 is the lower bound already: only the upper
  // The same through the index by indicator column.
  ASSERT_EQ(mipivar_bucketindex2(env, set, 5, 1), 0);
  r.count = 0;
  mipivar_implybinfix(set, 2, c2, k2, v2, lb, ub, nullptr, marks.data(), &r);
  EXPECT_EQ(r.count, 2);
  // A full result list leaves the rest out.
  r.count = 0;
  r.capacity = 1;
  mipivar_implybinfix(set, 2, c2, k2, v2, lb, ub, nullptr, marks.data(), &r);
  EXPECT_EQ(r.count, 1);
  for (int32_t m : marks) EXPECT_EQ(m, 0);
}

TEST_F(IndProp, ViolationAndCount) {
  // x0 free binary, x1 fixed at 1 (LP bounds), x2, x3 in [0, 10].
  make_lp({0, 1, 0, 0}, {1, 1, 10, 10});
  add(0, 2, 0, 'L', 2);  // violated at x0 = 0.7, x2 = 5
  add(1, 3, 0, 'G', 4);  // fixed indicator, violated at x3 = 1
  add(0, 3, 1, 'L', 0);  // active at x0 <= 0.5 only
  const double x[] = {0.7, 1, 5, 1};
  int32_t count = -1;
  mipivar_count_violated(env, lp, set, x, &count);
  EXPECT_EQ(count, 1);  // the fixed one is considered only while the count is 0
  std::vector<int32_t> list(8), marks(4, 0);
  std::vector<double> vals(8);
  int32_t added = -1;
  double sum = -1;
  mipivar_infeasibility(env, lp, set, x, 0, 8, list.data(), vals.data(), marks.data(), &added, &sum);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(list[0], 0);
  EXPECT_DOUBLE_EQ(vals[0], 3.0);
  EXPECT_DOUBLE_EQ(sum, 3.0);
  // With a candidate in the list the fixed indicator's violation is not
  // reported, and a listed column is not added again.
  list[0] = 0;
  mipivar_infeasibility(env, lp, set, x, 1, 8, list.data(), vals.data(), marks.data(), &added, &sum);
  EXPECT_EQ(added, 0);
  for (int32_t m : marks) EXPECT_EQ(m, 0);
  // Alone, the fixed indicator counts; with x3 bounded below by 4 in the
  // LP the bounds enforce it and it does not.
  const double y[] = {0.2, 1, 0, 1};
  mipivar_count_violated(env, lp, set, y, &count);
  EXPECT_EQ(count, 2);  // the fixed one (first) and the complemented one
  const int j = 3;
  const double four = 4;
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, "L", &four), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  mipivar_count_violated(env, lp, set, y, &count);
  EXPECT_EQ(count, 1);  // the complemented one alone
}

}  // namespace
