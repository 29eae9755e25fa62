// Indicator presolve: equivalence chains and targets, decisions from the
// activity range, rows for fixed antecedents and binary targets, and the
// dual removal of directions with the records that complete points.
#include "presolve/preind_fixture.h"
#include "support/failalloc.h"
#include "zelvo/runtime/detmt.h"

namespace {

class Presolve : public PreindTest {
 protected:
  GcIndicatorRecord *rec(int k) {
    return static_cast<GcIndicatorRecord *>(
        lp->lpdata->gconstr->kinds[GC_KIND_INDICATOR].elements[k]->data);
  }
  int run(std::vector<int32_t> &dirs, int64_t word = 0) {
    dirs.assign(size_t(lp->lpdata->gconstr->kinds[GC_KIND_INDICATOR].count), -7);
    const int64_t masks[2] = {0, word};
    return preind_presolve(env, lp, masks, dirs.data(), nullptr);
  }
  // Keeps every column locked both ways so that the dual stage leaves the
  // directions alone.
  void lock_all() {
    for (int j = 0; j < ncols(); ++j) ASSERT_EQ(ZLVchgobj(handle, lp, 1, &j, &one), 0);
  }
  int indicator_col(int k) { return rec(k)->indicator.count == 1 ? rec(k)->indicator.indices[0] : -1; }
  const double one = 1.0;
  const int64_t kNoDual = int64_t(1) << 24;
};

TEST_F(Presolve, ForwardOnTargetTakesTheTwoSidedConstraintItStandsFor) {
  // 0: z -> y >= 1 (type 1); 1: y <-> x <= 5 (type 3). Columns x, y, z.
  cols("CBB", {0, 0, 0}, {10, 1, 1});
  ind(2, 0, {1}, {1}, 'G', 1, 1);
  ind(1, 0, {0}, {1}, 'L', 5, 3);
  std::vector<int32_t> dirs;
  ASSERT_EQ(run(dirs, kNoDual), 0) << errors;
  EXPECT_EQ(indicator_col(0), 2);
  ASSERT_EQ(rec(0)->row.count, 1);
  EXPECT_EQ(rec(0)->row.indices[0], 0);
  EXPECT_EQ(rec(0)->row.sense, 'L');
  EXPECT_EQ(rec(0)->row.rhs, 5);
}

TEST_F(Presolve, ChainsOfEquivalencesAreFollowedAndCyclesStop) {
  // Columns x, z, w, v. 1: z <-> w = 1; 2: w <-> v = 0; 0: z -> x <= 3 moves
  // to v with its complemented flag flipped.
  cols("CBBB", {0, 0, 0, 0}, {10, 1, 1, 1});
  ind(1, 0, {0}, {1}, 'L', 3, 1);
  ind(1, 0, {2}, {1}, 'E', 1, 3);
  ind(2, 0, {3}, {1}, 'E', 0, 3);
  std::vector<int32_t> dirs;
  lock_all();
  ASSERT_EQ(run(dirs, kNoDual), 0) << errors;
  EXPECT_EQ(indicator_col(0), 3);
  EXPECT_EQ(rec(0)->complemented, 1);

  // A cycle z <-> w = 1, w <-> z = 1 leaves the forward constraint alone.
  TearDown();
  SetUp();
  cols("CBB", {0, 0, 0}, {10, 1, 1});
  ind(1, 0, {0}, {1}, 'L', 3, 1);
  ind(1, 0, {2}, {1}, 'E', 1, 3);
  ind(2, 0, {1}, {1}, 'E', 1, 3);
  ASSERT_EQ(run(dirs, kNoDual), 0) << errors;
  EXPECT_EQ(indicator_col(0), 1);
  EXPECT_EQ(rec(0)->complemented, 0);
}

TEST_F(Presolve, ActivityDecisions) {
  // x in [0, 4]; z free binary. Each case: sense, rhs, type, then the
  // sense afterwards and z's bounds.
  const struct {
    char sense;
    double rhs;
    int type;
    char after;
    double zl, zu;
  } cases[] = {
      {'L', 5, 1, 0, 0, 1},    // always holds, forward only: dropped, z free
      {'L', 5, 3, 0, 1, 1},    // always holds with the reverse: z fixed active
      {'E', -1, 2, 0, 0, 1},   // form always exceeds b, reverse only: dropped, z free
      {'E', -1, 1, 0, 0, 0},   // ... forward: z fixed inactive
      {'E', 4, 1, 'G', 0, 1},  // <= side always holds: only >= remains
      {'L', 2, 1, 'L', 0, 1},  // undecided
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(1, c.sense) + std::to_string(c.rhs) + " " + std::to_string(c.type));
    TearDown();
    SetUp();
    cols("CB", {0, 0}, {4, 1});
    ind(1, 0, {0}, {1}, c.sense, c.rhs, c.type);
    std::vector<int32_t> dirs;
    const int64_t masks[2] = {0, kNoDual | (int64_t(1) << 23)};
    dirs.assign(1, -7);
    ASSERT_EQ(preind_presolve(env, lp, masks, dirs.data(), nullptr), 0) << errors;
    EXPECT_EQ(rec(0)->row.sense, c.after);
    EXPECT_EQ(lp->lpdata->lb[1], c.zl);
    EXPECT_EQ(lp->lpdata->ub[1], c.zu);
  }
}

TEST_F(Presolve, FixedAntecedentsAndBinaryTargetsBecomeRows) {
  // Forward-only, undecided: z fixed at 1 gives the plain row, z fixed at 0
  // leaves the constraint.
  cols("CCB", {0, 0, 1}, {4, 4, 1});
  ind(2, 0, {0, 1}, {1, 1}, 'L', 3, 1);
  std::vector<int32_t> dirs;
  ASSERT_EQ(run(dirs, kNoDual), 0) << errors;
  ASSERT_EQ(nrows(), 1);
  EXPECT_EQ(rowtext(0), "1*0 1*1 L 3");
  EXPECT_EQ(rec(0)->type, 0);

  TearDown();
  SetUp();
  cols("CCB", {0, 0, 0}, {4, 4, 0});
  ind(2, 0, {0, 1}, {1, 1}, 'L', 3, 1);
  ASSERT_EQ(run(dirs, kNoDual), 0) << errors;
  EXPECT_EQ(nrows(), 0);
  EXPECT_EQ(rec(0)->type, 1);
  EXPECT_EQ(dirs[0], 1);

  // z <-> y >= 1 between free binaries: the row y - z = 0, nothing left.
  TearDown();
  SetUp();
  cols("BB", {0, 0}, {1, 1});
  ind(0, 0, {1}, {1}, 'G', 1, 3);
  ASSERT_EQ(run(dirs, kNoDual), 0) << errors;
  ASSERT_EQ(nrows(), 1);
  EXPECT_EQ(rowtext(0), "-1*0 1*1 E 0");
  EXPECT_EQ(rec(0)->type, 0);
  EXPECT_EQ(rec(0)->row.sense, 0);
  EXPECT_EQ(dirs[0], 0);
}

// A row that cannot be added leaves its constraint in place: fixed
// antecedent (z = 0 with the reverse direction, z = 1 with the forward
// one) and a binary target (z <-> y >= 1).
TEST_F(Presolve, ConstraintKeepsItsTypeWhenItsRowCannotBeAdded) {
  const struct {
    const char *types;
    std::vector<double> lb, ub;
    int type;
  } cases[] = {{"CB", {0, 0}, {4, 0}, 2}, {"CB", {0, 1}, {4, 1}, 1}, {"BB", {0, 0}, {1, 1}, 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    int failed = 0;
    for (int64_t k = 1; k < 200; ++k) {
      TearDown();
      SetUp();
      cols(c.types, c.lb, c.ub);
      ind(1, 0, {0}, {1}, 'G', 1, c.type);
      std::vector<int32_t> dirs(1, -7);
      const int64_t masks[2] = {0, kNoDual};
      Allocator *own = env->allocator;
      zelvo_test::FailAllocator fa(k);
      env->allocator = fa.get();
      const int s = preind_presolve(env, lp, masks, dirs.data(), nullptr);
      env->allocator = own;
      if (fa.failures() == 0) {
        EXPECT_EQ(s, 0);
        EXPECT_EQ(rec(0)->type, 0);
        break;
      }
      ASSERT_EQ(s, 1001);
      ++failed;
      // The constraint goes only once its row is in.
      if (rec(0)->type != c.type) {
        EXPECT_EQ(nrows(), 1) << k;
      }
    }
    EXPECT_GT(failed, 0);
  }
}

TEST_F(Presolve, UnneededDirectionIsRemovedAndRecorded) {
  // z appears only in z -> x >= 2 (x has an objective): z can always be 0,
  // so the forward direction goes; a completed point sets z to 0 where the
  // form is violated and leaves it elsewhere.
  cols("CB", {0, 0}, {10, 1});
  const int j = 0;
  ASSERT_EQ(ZLVchgobj(handle, lp, 1, &j, &one), 0);
  ind(1, 0, {0}, {1}, 'G', 2, 1);
  std::vector<int32_t> dirs;
  ASSERT_EQ(run(dirs), 0) << errors;
  EXPECT_EQ(dirs[0], 0);
  double x[2] = {1, 1};
  ASSERT_EQ(mipbblin_reform_extend(env, lp, x), 0);
  EXPECT_EQ(x[1], 0);
  double y[2] = {3, 1};
  ASSERT_EQ(mipbblin_reform_extend(env, lp, y), 0);
  EXPECT_EQ(y[1], 1);

  // With the dual stage off, dirs equals the types after stages 1 to 3.
  std::vector<int32_t> d2;
  ASSERT_EQ(run(d2, kNoDual), 0);
  EXPECT_EQ(d2[0], 1);
}

// Lock counts that the directions of a form 2 x0 - x1 + 0 x2 (sense) b put
// on its columns: a <= requirement locks positive coefficients up and
// negative ones down, a >= requirement the other way round, and a zero
// coefficient takes every requirement as a down-lock. The work is charged.
TEST(PreindDirectionLocks, CountsByDirectionAndSense) {
  int32_t idx[3] = {0, 1, 2};
  double val[3] = {2, -1, 0};
  GcIndicatorRecord r{};
  r.row.indices = idx;
  r.row.values = val;
  r.row.count = 3;
  struct Case {
    char sense;
    int32_t dirs;
    int64_t up[3], down[3];
  };
  const Case cases[] = {
      {'L', 1, {1, 0, 0}, {0, 1, 1}}, {'L', 2, {0, 1, 0}, {1, 0, 1}},
      {'G', 1, {0, 1, 0}, {1, 0, 1}}, {'G', 2, {1, 0, 0}, {0, 1, 1}},
      {'E', 3, {2, 2, 0}, {2, 2, 4}}, {'E', 2, {1, 1, 0}, {1, 1, 2}},
  };
  DetClock clock{};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(1, c.sense) + std::to_string(c.dirs));
    int64_t up[3] = {5, 5, 5}, down[3] = {5, 5, 5};
    const uint64_t before = detclock_read(&clock);
    preind_direction_locks(&r, c.dirs, c.sense, up, down, 1, &clock);
    EXPECT_GT(detclock_read(&clock), before);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(up[j], 5 + c.up[j]) << j;
      EXPECT_EQ(down[j], 5 + c.down[j]) << j;
    }
    preind_direction_locks(&r, c.dirs, c.sense, up, down, -1, &clock);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(up[j], 5);
      EXPECT_EQ(down[j], 5);
    }
  }
}

// A ranged row holds z on both sides as an equality row does. z + w in
// [1, 1.5] with w costing 20: min -x + 20 w under z -> x <= 2 has its
// optimum -2 at z = 1, x = 2 (without the direction, -10).
TEST_F(Presolve, RangedRowLocksTheIndicatorBothWays) {
  for (const bool solve : {false, true}) {
    SCOPED_TRACE(solve);
    TearDown();
    SetUp();
    cols("CBB", {0, 0, 0}, {10, 1, 1});
    const int j[2] = {0, 2}, r = 0;
    const double c[2] = {-1, 20}, half = 0.5;
    ASSERT_EQ(ZLVchgobj(handle, lp, 2, j, c), 0);
    row({1, 2}, {1, 1}, 'R', 1);
    ASSERT_EQ(ZLVchgrngval(handle, lp, 1, &r, &half), 0) << errors;
    if (!solve) {
      ind(1, 0, {0}, {1}, 'L', 2, 1);
      std::vector<int32_t> dirs;
      ASSERT_EQ(run(dirs), 0) << errors;
      EXPECT_EQ(dirs[0], 1);
      continue;
    }
    const int li = 0;
    const double lv = 1;
    ASSERT_EQ(ZLVaddindconstr(handle, lp, 1, 0, 1, 2.0, 'L', &li, &lv, "ind"), 0) << errors;
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
    EXPECT_NEAR(obj, -2, 1e-6);
  }
}

// z of z -> x <= 2 that the quadratic objective, a quadratic constraint or
// a lazy constraint locks keeps the direction: each of them may make z = 1
// worth having. Columns x in [0, 10], y fixed at 1, z binary.
TEST_F(Presolve, QuadraticAndLazyLocksKeepTheDirection) {
  enum Lock { kNone, kObjective, kQconstr, kLazy };
  for (const Lock lock : {kNone, kObjective, kQconstr, kLazy}) {
    TearDown();
    SetUp();
    cols("CCB", {0, 1, 0}, {10, 1, 1});
    const int j = 0;
    const double minus_one = -1;
    ASSERT_EQ(ZLVchgobj(handle, lp, 1, &j, &minus_one), 0);
    ind(2, 0, {0}, {1}, 'L', 2, 1);
    // (y - z)^2 in the objective (as 1/2 x'Qx) or as a row <= 0.
    const int qr[3] = {1, 2, 2}, qc[3] = {1, 1, 2};
    const double qv[3] = {1, -2, 1};
    if (lock == kObjective) {
      const ZLVNNZ beg[3] = {0, 0, 2};
      const int cnt[3] = {0, 2, 2}, qi[4] = {1, 2, 1, 2};
      const double v[4] = {2, -2, -2, 2};
      ASSERT_EQ(ZLVcopyquad(handle, lp, beg, cnt, qi, v), 0) << errors;
    } else if (lock == kQconstr) {
      ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 3, 0.0, 'L', nullptr, nullptr, qr, qc, qv, nullptr), 0)
          << errors;
    } else if (lock == kLazy) {
      const ZLVNNZ beg = 0;
      const int li = 2;
      const double lv = 1, rhs = 1;
      ASSERT_EQ(ZLVaddlazyconstraints(handle, lp, 1, 1, &rhs, "G", &beg, &li, &lv, nullptr), 0);
    }
    std::vector<int32_t> dirs;
    ASSERT_EQ(run(dirs), 0) << errors;
    EXPECT_EQ(dirs[0], lock == kNone ? 0 : 1) << lock;
  }
}

// The quadratic objective 20 (y - z)^2 - x with z -> x <= 2 and y = 1 has
// its optimum -2 at z = 1, x = 2.
TEST_F(Presolve, MixedIntegerQpKeepsTheIndicatorItsObjectiveNeeds) {
  cols("CCB", {0, 1, 0}, {10, 1, 1});
  row({0, 1}, {1, 1}, 'L', 100);
  const int j = 0;
  const double minus_one = -1;
  ASSERT_EQ(ZLVchgobj(handle, lp, 1, &j, &minus_one), 0);
  const ZLVNNZ beg[3] = {0, 0, 2};
  const int cnt[3] = {0, 2, 2}, qi[4] = {1, 2, 1, 2};
  const double v[4] = {40, -40, -40, 40};
  ASSERT_EQ(ZLVcopyquad(handle, lp, beg, cnt, qi, v), 0) << errors;
  const int li = 0;
  const double lv = 1;
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 2, 0, 1, 2.0, 'L', &li, &lv, "ind"), 0) << errors;
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  double obj = 0, x[3] = {};
  ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
  ASSERT_EQ(ZLVgetx(handle, lp, x, 0, 2), 0);
  EXPECT_NEAR(obj, -2, 1e-6);
  EXPECT_NEAR(x[0], 2, 1e-6);
  EXPECT_NEAR(x[2], 1, 1e-6);
}

}  // namespace
