// Bound tightening for sifting on small LPs: infinite bounds filled from
// the rows, bounds cut back where no row can bind, and derived values too
// large to store.
#include <gtest/gtest.h>

#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/presolve/siftbound.h"

namespace {

struct Small {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  // One row: coefficients, sense and right-hand side; per column cost and
  // bounds.
  Small(const std::vector<double> &row, char sense, double rhs, const std::vector<double> &obj,
        const std::vector<double> &lb, const std::vector<double> &ub) {
    int st = 0;
    env = env_openzelvo(&st);
    lp = ZLVcreateprob(env, &st, "sb");
    const int n = int(row.size());
    std::vector<ZLVNNZ> beg;
    std::vector<int> cnt, ind;
    for (int j = 0; j < n; ++j) {
      beg.push_back(j);
      cnt.push_back(1);
      ind.push_back(0);
    }
    EXPECT_EQ(ZLVcopylp(env, lp, n, 1, 1, obj.data(), &rhs, &sense, beg.data(), cnt.data(), ind.data(), row.data(),
                        lb.data(), ub.data(), nullptr),
              0);
  }
  ~Small() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

}  // namespace

TEST(SiftBounds, ExamplesOfBothPhases) {
  const double inf = 1e20;
  struct Case {
    const char *what;
    std::vector<double> row;
    char sense;
    double rhs;
    std::vector<double> obj, lb, ub, want_lb, want_ub;
  } cases[] = {
      // x + y <= 10, x, y >= 0, no upper bounds, both profitable: 10 each.
      {"filled", {1, 1}, 'L', 10, {-1, -1}, {0, 0}, {inf, inf}, {0, 0}, {10, 10}},
      // x - y <= 0 with x >= 0 free above and y in [0, 5]: x <= 5.
      {"through y", {1, -1}, 'L', 0, {-1, 0}, {0, 0}, {inf, 5}, {0, 5}, {5, 5}},
      // 2x >= 4 at cost 0 in a minimisation: beyond 2 the row cannot bind.
      {"cut back", {2}, 'G', 4, {0}, {0}, {inf}, {2}, {2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Small s(c.row, c.sense, c.rhs, c.obj, c.lb, c.ub);
    std::vector<double> lb(c.row.size()), ub(c.row.size());
    ASSERT_EQ(sift_tighten_bounds(s.env, s.lp, lb.data(), ub.data()), 0);
    for (size_t j = 0; j < c.row.size(); ++j) {
      EXPECT_DOUBLE_EQ(lb[j], c.want_lb[j]) << j;
      EXPECT_DOUBLE_EQ(ub[j], c.want_ub[j]) << j;
    }
  }
}

TEST(SiftBounds, LargeDerivedBoundIsNotStored) {
  // Column 0 with entries in rows 0 and 1.
  const int64_t begin[1] = {0}, end[1] = {2};
  const int32_t index[2] = {0, 1};
  const double value[2] = {1.0, -2.0};
  double mn[2] = {0, 0}, mx[2] = {0, 0};
  int32_t mninf[2] = {1, 1}, mxinf[2] = {1, 1}, list[2] = {0, 0}, count = 0;
  int8_t flag[2] = {0, 1};
  SiftBoundRows rows{begin, end, index, value, mn, mx, mninf, mxinf, list, &count, flag, nullptr};
  double lb[1] = {0}, ub[1] = {1e20};
  sift_apply_bound(0, 1e10, 1, lb, ub, &rows);
  EXPECT_EQ(ub[0], 1e20);
  EXPECT_EQ(count, 0);
  // 5 as upper bound: the maximum of row 0 (a > 0) and the minimum of row
  // 1 (a < 0) gain it; only row 0 was off the list.
  sift_apply_bound(0, 5.0, 1, lb, ub, &rows);
  EXPECT_EQ(ub[0], 5.0);
  EXPECT_EQ(mx[0], 5.0);
  EXPECT_EQ(mxinf[0], 0);
  EXPECT_EQ(mn[1], -10.0);
  EXPECT_EQ(mninf[1], 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(flag[0], 2);
}
