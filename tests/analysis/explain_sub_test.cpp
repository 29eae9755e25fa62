// The conflict refiner's subproblem built for a test mode: the LP-based
// mode's clone (built, every member kept on, released with copy-back) and
// the 32-bit limit on a clone's slot counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "analysis/conflict_fixture.h"
#include "zelvo.h"
#include "zelvo/analysis/explain_sub.h"

using conflictfix::Env;

namespace {

// x + y <= 1, x + y >= 3 over integer x, y in [0, 5]; one group per row and
// one per upper bound, all candidates.
void load_mip(Env &e) {
  const double obj[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {5, 5};
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, 2, obj, lb, ub, "II", nullptr), 0);
  const double rhs[2] = {1, 3};
  const char sense[2] = {'L', 'G'};
  const int beg[2] = {0, 2}, ind[4] = {0, 1, 0, 1};
  const double val[4] = {1, 1, 1, 1};
  ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 2, 4, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
}

std::vector<double> clone_bounds(Env &e, ZLVLP *c, bool upper) {
  const int n = ZLVgetnumcols(e.env, c);
  std::vector<double> v(static_cast<size_t>(n));
  EXPECT_EQ(upper ? ZLVgetub(e.env, c, v.data(), 0, n - 1) : ZLVgetlb(e.env, c, v.data(), 0, n - 1),
            0);
  return v;
}

TEST(ConflictSubproblem, LpAnalysisModeBuildsCloneWithEveryMemberOn) {
  Env e;
  load_mip(e);
  const double pref[4] = {1, 1, 1, 1};
  const int64_t beg[4] = {0, 1, 2, 3};
  const int32_t ind[4] = {0, 1, 0, 1};
  const char type[4] = {3, 3, 2, 2};
  int32_t stat[4] = {};
  explainsub::RefState *st = nullptr;
  ASSERT_EQ(explainsub::explain_state_create(e.env, e.lp, 4, 4, pref, beg, ind, type, stat, 0, &st), 0);
  ASSERT_EQ(st->clone, nullptr);  // the automatic mode has no subproblem yet
  ASSERT_EQ(explainsub::explain_subproblem_setup(st, 4), 0);
  ASSERT_NE(st->clone, nullptr);
  EXPECT_EQ(st->prop, nullptr);
  // Two columns and a slack column per row, the slacks fixed at 0.
  ASSERT_EQ(ZLVgetnumcols(e.env, st->clone), 4);
  const std::vector<double> lo0 = clone_bounds(e, st->clone, false),
                            up0 = clone_bounds(e, st->clone, true);
  EXPECT_EQ(up0, (std::vector<double>{5, 5, 0, 0}));
  // Switching in this mode changes only the active count.
  const int64_t active = st->active;
  explainsub::explain_deactivate(st, 0, 3);
  EXPECT_EQ(st->pending, 0);
  EXPECT_EQ(clone_bounds(e, st->clone, false), lo0);
  EXPECT_EQ(clone_bounds(e, st->clone, true), up0);
  explainsub::explain_activate(st, 0, 3);
  EXPECT_EQ(st->active, active);
  EXPECT_EQ(clone_bounds(e, st->clone, true), up0);
  // A mode change releases the clone; the problem keeps its own shape.
  ASSERT_EQ(explainsub::explain_subproblem_setup(st, 0), 0);
  EXPECT_EQ(st->clone, nullptr);
  EXPECT_EQ(ZLVgetnumcols(e.env, e.lp), 2);
  explainsub::explain_state_free(e.env, &st);
  EXPECT_EQ(st, nullptr);
}

TEST(ConflictSubproblem, SlotCountsStayInThirtyTwoBits) {
  constexpr int64_t kMax = INT32_MAX;
  struct Case {
    int64_t n, m, q;
    bool fits;
  } cases[] = {
      {0, 0, 0, true},          {kMax, 0, 0, true},       {kMax - 5, 5, 0, true},
      {kMax - 5, 6, 0, false},  {kMax - 5, 2, 3, true},   {kMax - 5, 2, 4, false},
      {kMax, kMax, 0, false},   {10, 10, kMax, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(explainsub::subproblem_fits(c.n, c.m, c.q), c.fits) << c.n << " " << c.m << " " << c.q;
}

}  // namespace
