// The driver's own reductions on small presolve states.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bruteforce.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"

namespace {

// Fixture for calling one reduction at a time: each test builds a small model, turns it into a
// presolve state with state(), runs the reduction on it and reads the state's arrays directly.
// Public ZLV calls take handle, while the internal functions take env, the inner environment
// behind the same handle.
class MipPresoReduce : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    message_addfuncdest(env, env_results_channel(env), &results, capture);
    lp = ZLVcreateprob(handle, &status, "reduce");
    ASSERT_EQ(status, 0);
  }
  // The problem goes before its environment. The message destination is removed with the same pair
  // of &results and capture that registered it, while the environment is still open, so no later
  // message can reach the string of a finished fixture.
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    message_delfuncdest(env, env_results_channel(env), &results, capture);
    ZLVcloseZELVO(&handle);
  }
  static void capture(void *h, const char *text) { *static_cast<std::string *>(h) += text; }
  // The state of m with its activities and integer counts.
  PresolveState *state(const bruteforce::Mip &m) {
    // EXPECT rather than ASSERT, because a gtest ASSERT can only be used in a function returning
    // void. Callers therefore check the returned pointer themselves.
    EXPECT_EQ(bruteforce::load(handle, lp, m), 0);
    EXPECT_EQ(preutil_create_presolve(env, lp, nullptr, 0, 0, 0), 0);
    // The state stays attached to lp and is not the caller's to free; a test that replaces lp must
    // fetch a new state.
    PresolveState *ps = lp->presolve;
    if (ps != nullptr) {
      preutil_row_activities(ps, detmt_dummy_clock());
      mippreso_count_row_integers(ps, detmt_dummy_clock());
    }
    return ps;
  }
  // Row i's entries of the row-wise copy as (column, value) text.
  static std::string row_text(const PresolveState *ps, int32_t i) {
    // std::to_string prints six decimals, so a coefficient 1 in column 0 reads "0:1.000000 ", with
    // a trailing space after each entry.
    std::string t;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k)
      t += std::to_string(ps->row_colidx[k]) + ":" + std::to_string(ps->row_value[k]) + " ";
    return t;
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  std::string results;
};

// One row over integer columns with lower bound 0 and, when obj is empty, cost 1 each. vals fixes
// the number of columns, so ub and a given obj must have the same length. Tests that need other
// lower bounds or types change the result before loading it.
bruteforce::Mip one_row(char sense, double rhs, std::vector<double> vals, std::vector<double> ub,
                        std::vector<double> obj = {}) {
  bruteforce::Mip m;
  const size_t n = vals.size();
  m.obj = obj.empty() ? std::vector<double>(n, 1.0) : obj;
  m.lb.assign(n, 0.0);
  m.ub = ub;
  m.ctype.assign(n, 'I');
  bruteforce::Row r{sense, rhs, 0, {}, vals};
  for (size_t j = 0; j < n; ++j) r.cols.push_back(int(j));
  m.rows = {r};
  return m;
}

// 2 x1 + 4 x2 <= 3 divided by 2 is x1 + 2 x2 <= 1.5, and an integer left side allows rounding down
// to 1. The greatest activity becomes 10 + 2 * 10 = 30.
TEST_F(MipPresoReduce, GcdDividesRowsAndRoundsTheirRightHandSides) {
  PresolveState *ps = state(one_row('L', 3, {2, 4}, {10, 10}));
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(mippreso_gcd_rows(env, lp, ps), 0);
  EXPECT_EQ(row_text(ps, 0), "0:1.000000 1:2.000000 ");
  EXPECT_EQ(ps->rhs[0], 1.0);
  EXPECT_NEAR(ps->activity[0].max, 30.0, 1e-12);
  // The matrix is held row-wise and column-wise, and a reduction has to change both copies alike.
  for (int64_t k = ps->col_start[1]; k < ps->col_end[1]; ++k) EXPECT_EQ(ps->col_value[k], 2.0);
  EXPECT_EQ(ps->coefs_modified, 2);
}

// 2 x1 + 4 x2 is even at every integer point and cannot equal 3, so the status is 1117 and the
// message names the row.
TEST_F(MipPresoReduce, GcdProvesAnOddEqualityInfeasible) {
  PresolveState *ps = state(one_row('E', 3, {2, 4}, {10, 10}));
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(mippreso_gcd_rows(env, lp, ps), 1117);
  EXPECT_EQ(results, "Integer infeasible equality row 'r1'.\n");
}

TEST_F(MipPresoReduce, GcdLeavesRowsWithContinuousColumns) {
  bruteforce::Mip m = one_row('L', 3, {2, 4}, {10, 10});
  // With x2 continuous the left side is no longer integral: x1 = 0, x2 = 0.75 meets the row at 3
  // and would be cut off by x1 + 2 x2 <= 1.
  m.ctype = "IC";
  EXPECT_EQ(bruteforce::load(handle, lp, m), 0);
  ASSERT_EQ(preutil_create_presolve(env, lp, nullptr, 0, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  mippreso_count_row_integers(ps, detmt_dummy_clock());
  ASSERT_EQ(mippreso_gcd_rows(env, lp, ps), 0);
  EXPECT_EQ(ps->rhs[0], 3.0);
}

TEST_F(MipPresoReduce, BinaryDetectionNeedsExactUnitBounds) {
  PresolveState *ps = state(one_row('L', 3, {1, 1}, {1, 1}));
  ASSERT_NE(ps, nullptr);
  // Only 1e-7 below 1, yet enough to keep the column an integer.
  ps->ub[1] = 0.9999999;
  mippreso_detect_binaries(ps, detmt_dummy_clock());
  EXPECT_EQ(ps->ctype[0], 'B');
  EXPECT_EQ(ps->ctype[1], 'I');
  EXPECT_EQ(ps->binary_conversions, 1);
}

// 0.3333333333333 * 300 is almost 100 and becomes exactly 100 / 300 in both matrix copies; the
// right-hand side snaps to 2 likewise. The comparisons are exact on purpose, since a tolerance
// would accept the unsnapped values.
TEST_F(MipPresoReduce, SnappingToThirdsOfOneHundredth) {
  PresolveState *ps = state(one_row('L', 2.0000000000001, {0.3333333333333, 1}, {3, 3}));
  ASSERT_NE(ps, nullptr);
  mippreso_snap_300(ps, detmt_dummy_clock());
  EXPECT_EQ(ps->row_value[ps->row_start[0]], 100.0 / 300);
  EXPECT_EQ(ps->col_value[ps->col_start[0]], 100.0 / 300);
  EXPECT_EQ(ps->rhs[0], 2.0);
}

// 3x1 + 3x2 + 3x3 >= b over singleton binaries with costs 1, 2, 5.
TEST_F(MipPresoReduce, SingletonKnapsackFillsTheCheapestColumns) {
  struct Case {
    char sense;
    double rhs;
    bool fixed;
  } cases[] = {{'G', 6, true}, {'G', 4, false}, {'L', 6, false}, {'E', 6, true}};
  // With right-hand side 6 two of the three columns are needed, and those costing 1 and 2 are
  // taken. 4 is no multiple of 3, so that row stays, as does the 'L' row.
  for (const Case &c : cases) {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "knap");
    PresolveState *ps = state(one_row(c.sense, c.rhs, {3, 3, 3}, {1, 1, 1}, {1, 2, 5}));
    ASSERT_NE(ps, nullptr);
    SCOPED_TRACE(std::string(1, c.sense) + std::to_string(c.rhs));
    ASSERT_EQ(mippreso_singleton_knapsack(env, ps), 0);
    if (!c.fixed) {
      for (int j = 0; j < 3; ++j) EXPECT_GT(ps->col_count0[j], 0);
      continue;
    }
    // A negative count marks a column as removed; its value is then read from the bounds.
    for (int j = 0; j < 3; ++j) EXPECT_LT(ps->col_count0[j], 0);
    EXPECT_EQ(ps->lb[0], 1.0);
    EXPECT_EQ(ps->lb[1], 1.0);
    EXPECT_EQ(ps->lb[2], 0.0);
    // The costs of the two columns at 1 move into the offset: 1 + 2 = 3.
    EXPECT_NEAR(ps->obj_offset, 3.0, 1e-12);
  }
}

TEST_F(MipPresoReduce, OneStepLatticeColumnBecomesBinary) {
  // x in [1, 3] on the lattice 1 + 2k: x = 1 + 2y.
  bruteforce::Mip m = one_row('L', 7, {3, 1}, {3, 5}, {2, 1});
  m.lb = {1, 0};
  PresolveState *ps = state(m);
  ASSERT_NE(ps, nullptr);
  VarLattice *t = nullptr;
  ASSERT_EQ(mipvargcd_table_new(env, ps->ncols, ps->ctype, &t), 0);
  mipvargcd_get_entries(t)[0] = 2.0;
  mipvargcd_get_entries(t)[1] = 1.0;
  // Freed before the assignment below overwrites the pointer; from then on the state holds the new
  // table.
  mipvargcd_free(env, &ps->var_lattice);  // the state's own table gives way
  ps->var_lattice = t;
  ASSERT_EQ(presolve_start_tracking(env, ps), 0);
  PresolveChangeLists &c = ps->changes;
  // Start from empty change lists, so that a flag found set afterwards must come from the
  // conversion.
  for (int j = 0; j < ps->ncols; ++j) c.cols1_flag[j] = 0;
  c.rows1_flag[0] = 0;
  c.cols1_count = c.rows1_count = 0;
  c.track_mode = 1;
  ASSERT_EQ(mippreso_lattice_to_binary(env, ps), 0);
  // The changed row queues its other column too.
  EXPECT_NE(c.cols1_flag[1], 0);
  EXPECT_NE(c.rows1_flag[0], 0);
  // 6y + x2 <= 4 with y in [0, 1] and x2 in [0, 5].
  EXPECT_NEAR(ps->activity[0].min, 0.0, 1e-12);
  // 6 * 1 + 5 = 11, from the rewritten coefficient and the new bounds.
  EXPECT_NEAR(ps->activity[0].max, 11.0, 1e-12);
  presolve_stop_tracking(env, ps);
  EXPECT_EQ(ps->ctype[0], 'B');
  EXPECT_EQ(ps->lb[0], 0.0);
  EXPECT_EQ(ps->ub[0], 1.0);
  // Putting x = 1 + 2y into 3x + x2 <= 7 moves 3 * 1 to the right, 7 - 3 = 4, and doubles the
  // coefficient to 6. The cost 2x likewise becomes 4y plus an offset of 2.
  EXPECT_EQ(ps->rhs[0], 4.0);
  EXPECT_EQ(ps->row_value[ps->row_start[0]], 6.0);
  EXPECT_EQ(ps->obj[0], 4.0);
  EXPECT_EQ(ps->obj_offset, 2.0);
  ASSERT_NE(ps->aux_reduction_top, nullptr);
  // The record keeps what is needed to recover x from y: the base 1 in value and the step 2 in
  // values[0].
  EXPECT_EQ(ps->aux_reduction_top->column, 0);
  EXPECT_EQ(ps->aux_reduction_top->value, 1.0);
  EXPECT_EQ(ps->aux_reduction_top->values[0], 2.0);
  // The column of range 5 is no single lattice step and stays.
  EXPECT_EQ(ps->ctype[1], 'I');
}

TEST_F(MipPresoReduce, ImpliedBoundsComeFromTheRows) {
  // x1 + x2 <= 4 with x1 in [0, 10], x2 in [1, 10]: x1 <= 3, x2 <= 4. Both
  // columns gain from growing, so the objective cuts neither upper bound.
  bruteforce::Mip m = one_row('L', 4, {1, 1}, {10, 10}, {-1, -1});
  m.lb = {0, 1};
  PresolveState *ps = state(m);
  ASSERT_NE(ps, nullptr);
  mippreso_implied_bounds(ps, detmt_dummy_clock());
  // Each bound is the right-hand side less the other column's smallest value: 4 - 1 = 3 for x1 and
  // 4 - 0 = 4 for x2.
  EXPECT_EQ(ps->ub[0], 3.0);
  EXPECT_EQ(ps->ub[1], 4.0);
  EXPECT_EQ(ps->bounds_tightened, 2);
}

// x1 + x2 >= 2 over integers, x1 in [0, 10], x2 in [0, 1], both costing:
// the row gives x1 >= 1, and above 2 the row holds whatever x2 does, so a
// costly x1 never goes there. On the lattice 2k, x1 is 2 and then the row
// no longer needs x2.
TEST_F(MipPresoReduce, ImpliedBoundsTakeTheObjectiveLimitAndTheLattice) {
  for (const double scale : {1.0, 2.0}) {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "implied");
    PresolveState *ps = state(one_row('G', 2, {1, 1}, {10, 1}));
    ASSERT_NE(ps, nullptr);
    VarLattice *t = nullptr;
    ASSERT_EQ(mipvargcd_table_new(env, ps->ncols, ps->ctype, &t), 0);
    mipvargcd_get_entries(t)[0] = scale;
    mipvargcd_free(env, &ps->var_lattice);
    ps->var_lattice = t;
    mippreso_implied_bounds(ps, detmt_dummy_clock());
    SCOPED_TRACE("scale " + std::to_string(scale));
    // The row alone gives x1 >= 2 - 1 = 1, which a step of 2 rounds up to 2. That meets the limit
    // of 2 from the objective, so x1 is fixed there and x2 can drop to 0.
    EXPECT_EQ(ps->lb[0], scale == 1.0 ? 1.0 : 2.0);
    EXPECT_EQ(ps->ub[0], 2.0);
    EXPECT_EQ(ps->ub[1], scale == 1.0 ? 1.0 : 0.0);
  }
}

// Counts only the calls that arrive with wherefrom 7, through the int behind handle.
int count_info_calls(const ZLVENV *, void *, int wherefrom, void *handle) {
  if (wherefrom == 7) ++*static_cast<int *>(handle);
  return 0;
}

TEST_F(MipPresoReduce, LatticeRoundingChecksTheBounds) {
  // Crossing bounds after rounding: x in [0.5, 0.7] integer has no point.
  bruteforce::Mip m = one_row('L', 4, {1, 1}, {0.7, 10});
  m.lb = {0.5, 0};
  EXPECT_EQ(bruteforce::load(handle, lp, m), 0);
  ASSERT_EQ(preutil_create_presolve(env, lp, nullptr, 0, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  preutil_row_activities(ps, detmt_dummy_clock());
  // Rounding inwards turns [0.5, 0.7] into a lower bound of 1 above an upper bound of 0.
  const int st = mippreso_round_to_lattice(env, lp, ps);
  EXPECT_EQ(st, 1117);
}

TEST_F(MipPresoReduce, LatticeRoundingRunsTheProgressStep) {
  bruteforce::Mip m = one_row('L', 4, {1, 1}, {9.5, 10});
  m.lb = {0.5, 0};
  PresolveState *ps = state(m);
  ASSERT_NE(ps, nullptr);
  int calls = 0;
  ASSERT_EQ(callback_setinfocallbackfunc(env, count_info_calls, &calls), 0);
  const int st = mippreso_round_to_lattice(env, lp, ps);
  // Unregistered before the results are checked, because the callback holds the address of the
  // local calls.
  ASSERT_EQ(callback_setinfocallbackfunc(env, nullptr, nullptr), 0);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ps->lb[0], 1.0);
  EXPECT_EQ(ps->ub[0], 9.0);
  EXPECT_EQ(calls, 1);
}

}  // namespace

#include <random>

namespace {

// Random rows a (x1 + ... + xn) (sense) b over singleton integer columns
// from 0: whenever the reduction fixes the row, the fixed point is an
// enumerated optimum of the row.
TEST_F(MipPresoReduce, SingletonKnapsackFixesOnlyOptimalPoints) {
  // A fixed seed repeats the same sequence of trials on each run.
  std::mt19937 g(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  int fixed_rows = 0;
  for (int trial = 0; trial < 300; ++trial) {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "knap");
    const int n = pick(2, 4);
    // One coefficient is shared by the whole row. A negative one turns the sense round: -2 (x1 +
    // x2) <= -4 means x1 + x2 >= 2.
    const double a = (pick(0, 1) ? 1 : -1) * pick(1, 3);
    const char sense = "LGE"[pick(0, 2)];
    std::vector<double> vals(size_t(n), a), ub, obj;
    for (int j = 0; j < n; ++j) {
      ub.push_back(pick(1, 3));
      obj.push_back(pick(-3, 4));
    }
    // A multiple of a, so the row always asks for a whole number of units. It can still be out of
    // reach, as with a sum of 5 over two columns bounded by 1.
    const double b = a * pick(1, 5);
    bruteforce::Mip m = one_row(sense, b, vals, ub, obj);
    m.objsen = pick(0, 3) == 0 ? -1 : 1;
    const bruteforce::Result want = bruteforce::solve(m);
    PresolveState *ps = state(m);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(mippreso_singleton_knapsack(env, ps), 0);
    // The first column stands for the whole row: a positive count means the reduction left it
    // alone, which is allowed and not checked further.
    if (ps->col_count0[0] > 0) continue;
    ++fixed_rows;
    SCOPED_TRACE("trial " + std::to_string(trial));
    ASSERT_TRUE(want.feasible);
    // For a fixed column the lower bound is its value, so the lower bounds together form the
    // point. It is tested against the untouched model m.
    std::vector<double> x(ps->lb, ps->lb + n);
    EXPECT_TRUE(bruteforce::feasible(m, x));
    EXPECT_NEAR(bruteforce::objective(m, x), want.objective, 1e-9);
  }
  // Keeps the test from passing with hardly a row fixed, since skipped trials check nothing about
  // optimality.
  EXPECT_GT(fixed_rows, 20);
}

}  // namespace
