// Dominance reductions: fixings keep an optimal point (enumerated on tiny
// problems) and never touch the columns the rules protect.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "prered_fixture.h"
#include "zelvo/presolve/predom.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/runtime/zlvsys.h"

using namespace prered_test;

namespace {

class Predom : public StateFixture {
 protected:
  PresolveState *fresh(const Mip &m) {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "dom");
    return build(m);
  }
  // Runs the pass on random problems: the optimum is kept and no point
  // is gained; returns how many problems lost a column.
  int random_runs(int (*pass)(ZLVENV *, PresolveState *), bool binaries_only, unsigned seed) {
    std::mt19937 rng(seed);
    int reduced = 0;
    for (int trial = 0; trial < 300; ++trial) {
      SCOPED_TRACE(trial);
      Mip m = random_mip(rng, 3 + int(rng() % 3), 1 + int(rng() % 3), binaries_only);
      if (trial % 3 == 0) m.objsen = -1;
      PresolveState *ps = fresh(m);
      EXPECT_NE(ps, nullptr);
      if (ps == nullptr) return reduced;
      const int32_t before = ps->cols_removed;
      EXPECT_EQ(pass(env, ps), 0);
      if (ps->cols_removed != before) ++reduced;
      const Comparison c = compare(m, ps);
      EXPECT_EQ(c.points_gained, 0);
      EXPECT_EQ(c.reduced_feasible, c.feasible);
      if (c.feasible && c.reduced_feasible) {
        EXPECT_NEAR(c.reduced_opt, c.original_opt, 1e-9);
      }
    }
    return reduced;
  }
};

TEST_F(Predom, WeakLockTests) {
  EXPECT_TRUE(predom_weak_le_lock(0, 2, 1, 1));    // max 2 - 1 <= 1
  EXPECT_FALSE(predom_weak_le_lock(0, 3, 1, 1));
  EXPECT_FALSE(predom_weak_le_lock(1, 2, 1, 1));   // infinite maximum
  EXPECT_TRUE(predom_weak_ge_lock(0, -1, 0, 1));   // min -1 + 1 >= 0
  EXPECT_FALSE(predom_weak_ge_lock(0, -2, 0, 1));
  EXPECT_FALSE(predom_weak_ge_lock(2, 0, 0, 1));
}

TEST_F(Predom, ColumnDominanceKeepsTheOptimumOnRandomProblems) {
  EXPECT_GT(random_runs(predom_column_dominance, false, 777), 10);
}

TEST_F(Predom, BinaryDominanceKeepsTheOptimumOnRandomProblems) {
  EXPECT_GT(random_runs(predom_binary_dominance, true, 4242), 10);
}

struct DomCase {
  const char *name;
  int (*pass)(ZLVENV *, PresolveState *);
  Mip mip;
  std::function<void(PresolveState *)> setup;  // may be empty
  std::vector<int> fixed;                       // columns expected removed
};

TEST_F(Predom, ProtectedAndExpectedColumns) {
  // max x + y over binaries with x + y <= 1: y can always take over x.
  const Mip clique{-1, {1, 1}, {0, 0}, {1, 1}, "BB", {{'L', 1, {0, 1}, {1, 1}}}};
  const Mip equality{-1, {1, 1}, {0, 0}, {1, 1}, "BB", {{'E', 1, {0, 1}, {1, 1}}}};
  // The same with a third column outside the row: the pivot row of the
  // binary pass must be shorter than the column count.
  const Mip clique3{-1, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, "BBB", {{'L', 1, {0, 1}, {1, 1}}}};
  // Identical binaries that can both be one in their shared row.
  const Mip roomy{-1, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, "BBB", {{'L', 2, {0, 1}, {1, 1}}}};
  // Rows with a single non-continuous entry give no pivot row.
  const Mip thin{-1, {1, 1}, {0, 0}, {1, 1}, "BC", {{'L', 1, {0, 1}, {1, 1}}}};
  const auto flag0 = [](PresolveState *ps) { ps->col_lock[0] = PRESOLVE_LOCK_SOS; };
  const auto flag1 = [](PresolveState *ps) { ps->col_lock[1] = PRESOLVE_LOCK_SOS; };
  const auto at_one = [](PresolveState *ps) {
    ps->lb[1] = 1;
    preutil_row_activities(ps, detmt_dummy_clock());
  };
  const DomCase cases[] = {
      {"column: clique", predom_column_dominance, clique, {}, {0}},
      {"column: equality", predom_column_dominance, equality, {}, {}},
      // A flagged column is no partner either (it has no signature).
      {"column: flagged", predom_column_dominance, clique, flag0, {}},
      {"column: thin rows", predom_column_dominance, thin, {}, {}},
      {"binary: higher index goes", predom_binary_dominance, clique3, {}, {1}},
      {"binary: both can be one", predom_binary_dominance, roomy, {}, {}},
      {"binary: flagged", predom_binary_dominance, clique3, flag1, {}},
      // x1 at one stays; it dominates x0 instead.
      {"binary: fixed at one", predom_binary_dominance, clique3, at_one, {0}},
  };
  for (const DomCase &c : cases) {
    SCOPED_TRACE(c.name);
    PresolveState *ps = fresh(c.mip);
    ASSERT_NE(ps, nullptr);
    if (c.setup) {
      if (ps->col_lock == nullptr)
        ps->col_lock = static_cast<int32_t *>(
            zlvsys_calloc(env->allocator, size_t(ps->col_capacity), sizeof(int32_t)));
      ASSERT_NE(ps->col_lock, nullptr);
      c.setup(ps);
    }
    ASSERT_EQ(c.pass(env, ps), 0);
    std::vector<int> gone;
    for (int j = 0; j < c.mip.cols(); ++j)
      if (ps->col_count0[j] < 0) gone.push_back(j);
    EXPECT_EQ(gone, c.fixed);
    const Comparison cmp = compare(c.mip, ps);
    EXPECT_EQ(cmp.points_gained, 0);
    EXPECT_NEAR(cmp.reduced_opt, cmp.original_opt, 1e-9);
  }
}

TEST_F(Predom, ColumnDominanceDirections) {
  // max x + y, x + y <= 1: x (general integer in [0, 1e20]) cannot be
  // fixed at its infinite upper bound; y is the one fixed (at one).
  const Mip m{-1, {1, 1}, {0, 0}, {1e20, 1}, "IB", {{'L', 1, {0, 1}, {1, 1}}}};
  PresolveState *ps = fresh(m);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(predom_column_dominance(env, ps), 0);
  EXPECT_GE(ps->col_count0[0], 0);
  // min x + 2y, x + y >= 1 over binaries: costs push both down, so only
  // the direction to the lower bound is tried; y's move up covers x's
  // move down but costs more, so x is fixed at zero only when y is not
  // dearer... here x (cheaper) stays and y goes to zero.
  const Mip cover{1, {1, 2}, {0, 0}, {1, 1}, "BB", {{'G', 1, {0, 1}, {1, 1}}}};
  ps = fresh(cover);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(predom_column_dominance(env, ps), 0);
  EXPECT_GE(ps->col_count0[0], 0);
  EXPECT_LT(ps->col_count0[1], 0);
  EXPECT_EQ(fixed_value(ps, 1), 0);
}

}  // namespace

namespace {

TEST_F(Predom, TrackedColumnDominanceTriesOnlyChangedNeighbourhoods) {
  // Ten packing rows x(2i) + x(2i+1) <= 1, maximising: every row offers a
  // fixing, but only column 4 is listed as changed.
  Mip m{-1, {}, {}, {}, "", {}};
  for (int i = 0; i < 10; ++i) {
    for (int t = 0; t < 2; ++t) {
      m.obj.push_back(1);
      m.lb.push_back(0);
      m.ub.push_back(1);
      m.ctype += 'B';
    }
    m.rows.push_back({'L', 1, {2 * i, 2 * i + 1}, {1, 1}});
  }
  PresolveState *ps = fresh(m);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(presolve_start_tracking(env, ps), 0);
  ps->changes.cols1_list[0] = 4;
  ps->changes.cols1_pass_len = 1;
  ASSERT_EQ(predom_column_dominance(env, ps), 0);
  std::vector<int> gone;
  for (int j = 0; j < 20; ++j)
    if (ps->col_count0[j] < 0) gone.push_back(j);
  EXPECT_EQ(gone, std::vector<int>{4});
  // Untracked, every row gives one fixing.
  ps = fresh(m);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(predom_column_dominance(env, ps), 0);
  EXPECT_EQ(ps->cols_removed, 10);
}

}  // namespace

namespace {

TEST_F(Predom, BinaryDominanceThinsLongPivotRows) {
  // max sum of x0..x29 over the packing row of all thirty, x0..x4 also in
  // a second packing row, x30 elsewhere: x0 has 29 candidates, more than
  // the partner cap, and its second row thins them to x1..x4, which it
  // dominates; x5 then dominates x0 (in one row more) and x6..x29. The same
  // fixings come out when bit 4 of parameter 1159 lifts the caps and every
  // candidate is compared.
  Mip m{-1, {}, {}, {}, "", {}};
  for (int j = 0; j < 31; ++j) {
    m.obj.push_back(j < 30 ? 1 : 0);
    m.lb.push_back(0);
    m.ub.push_back(1);
    m.ctype += 'B';
  }
  Row all{'L', 1, {}, {}}, few{'L', 1, {0, 1, 2, 3, 4}, {1, 1, 1, 1, 1}};
  for (int j = 0; j < 30; ++j) {
    all.cols.push_back(j);
    all.vals.push_back(1);
  }
  m.rows = {all, few, {'L', 1, {30}, {1}}};
  for (const int flags : {0, 4}) {
    SCOPED_TRACE(flags);
    ASSERT_EQ(ZLVsetintparam(handle, 1159, flags), 0);
    PresolveState *ps = fresh(m);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(predom_binary_dominance(env, ps), 0);
    std::vector<int> kept;
    for (int j = 0; j < 31; ++j)
      if (ps->col_count0[j] >= 0) kept.push_back(j);
    EXPECT_EQ(kept, (std::vector<int>{5, 30}));
  }
  ASSERT_EQ(ZLVsetintparam(handle, 1159, 0), 0);
}

}  // namespace
