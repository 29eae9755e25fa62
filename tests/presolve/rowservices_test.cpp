// Row services of the reductions: outward-rounded activities, transpose,
// coefficient changes, row refresh, row-combination records, stamped marks
// and the integrality test of a substitution.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "presolve_fixture.h"
#include "zelvo/presolve/precl.h"
#include "zelvo/presolve/precoeff.h"
#include "zelvo/presolve/predbagg.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presub.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

using namespace presolve_test;

namespace {

// Checks the low-level row services first on plain arrays and then on a small presolve state built
// from a loaded two-row model. The array tests call the activity sums, the transpose and the
// integrality test directly, so their expected values can be worked out by hand. The RowState
// tests share one fixture that computes the row activities before each body runs. They then change
// the state in steps and compare the incrementally kept activities with a recomputation from
// scratch.
constexpr double kUp = 1.0000000000000002, kDown = 0.9999999999999997;
DetClock *clk() { return detmt_dummy_clock(); }

TEST(RowActivity, OutwardRoundedCases) {
  const double lb[] = {1, -5, 0, -INF}, ub[] = {3, INF, 1, INF};
  const int32_t counts[] = {1, 1, 0, 1};
  RowActivity a;
  // With a length of 0 the null index and value arrays are acceptable, and the result is
  // overwritten with zeros.
  rowactivity_compute(lb, ub, nullptr, nullptr, nullptr, 0, &a, clk());
  EXPECT_EQ(a.min, 0);
  EXPECT_EQ(a.max, 0);
  EXPECT_EQ(a.min_inf + a.max_inf, 0);
  const int32_t c0[] = {0};
  const double two[] = {2};
  rowactivity_compute(lb, ub, nullptr, c0, two, 1, &a, clk());
  // The bound is rounded outward before the multiplication, so the expected value must use the
  // same grouping to match bit for bit.
  EXPECT_EQ(a.max, 2 * (3 * kUp));
  EXPECT_EQ(a.min, 2 * (1 * kDown));
  const int32_t c1[] = {1};
  const double m1[] = {-1};
  rowactivity_compute(lb, ub, nullptr, c1, m1, 1, &a, clk());
  // A negative coefficient swaps the bounds: the maximum comes from the lower bound -5, widened to
  // just below -5, and the infinite upper bound is counted in min_inf instead of being added.
  EXPECT_EQ(a.max, -1 * (-5 * kUp));
  EXPECT_EQ(a.min_inf, 1);
  const int32_t c2[] = {2, 3};
  const double v2[] = {1, 1};
  rowactivity_compute(lb, ub, counts, c2, v2, 2, &a, clk());  // column 2 skipped
  EXPECT_EQ(a.max, 0);
  EXPECT_EQ(a.min_inf, 1);
  EXPECT_EQ(a.max_inf, 1);
  // Without a count array no column is skipped, so column 2 with bounds [0, 1] now contributes.
  rowactivity_compute(lb, ub, nullptr, c2, v2, 1, &a, clk());
  EXPECT_EQ(a.max, 1 * kUp);
  // Plain and widened sums of presub.
  const double ub2[] = {2, INF};
  const double lb2[] = {1, 0};
  const int32_t cc[] = {0, 1};
  const double vv[] = {1, 2};
  // The plain sum is exact here: the minimum is 1*1 + 2*0 = 1, and the maximum keeps the finite
  // part 2 while the infinite bound of column 1 is only counted.
  presub_row_activity(lb2, ub2, nullptr, cc, vv, 2, &a, clk());
  EXPECT_EQ(a.min, 1);
  EXPECT_EQ(a.max, 2);
  EXPECT_EQ(a.max_inf, 1);
  presub_row_activity_widened(lb2, ub2, cc, vv, 1, &a, clk());
  EXPECT_LT(a.min, 1);
  EXPECT_GT(a.max, 2);
}

TEST(Transpose, TwiceGivesSortedLinesAndKeepsRemovedCounts) {
  // Rows (source): r0 = {c2, c0}, r1 = {}, r2 = {c1, c2}.
  const int64_t sb[] = {0, 2, 2}, se[] = {2, 2, 4};
  const int32_t si[] = {2, 0, 1, 2};
  const double sv[] = {5, 6, 7, 8};
  int32_t counts[] = {0, -1, 0, 0};
  int64_t tb[4], te[4];
  int32_t ti[4], copy[4];
  double tv[4];
  // Source entries are visited row by row, so each target line comes out in ascending row order;
  // column 2 receives 5 from r0 and then 8 from r2.
  precl_transpose(3, 4, sb, se, si, sv, counts, tb, te, copy, ti, tv, clk());
  EXPECT_EQ(te[0] - tb[0], 1);
  EXPECT_EQ(counts[1], -1);  // removed target keeps its count although it got an entry
  EXPECT_EQ(te[1] - tb[1], 1);
  EXPECT_EQ(counts[2], 2);
  EXPECT_EQ(te[3], tb[3]);
  EXPECT_EQ(copy[2], 2);
  int64_t rb[3], re[3];
  int32_t ri[4];
  double rv[4];
  // The second pass restores the rows with sorted columns: r0 was stored as c2, c0 and returns as
  // c0, c2. Null is accepted for both count arrays.
  precl_transpose(4, 3, tb, te, ti, tv, nullptr, rb, re, nullptr, ri, rv, clk());
  EXPECT_EQ(re[1], rb[1]);
  EXPECT_EQ(ri[rb[0]], 0);
  EXPECT_EQ(rv[rb[0]], 6);
  EXPECT_EQ(ri[rb[0] + 1], 2);
  EXPECT_EQ(ri[rb[2]], 1);
}

class RowState : public EnvFixture {
 protected:
  // x0 + 2 x1 - x2 <= 6 and x0 - x2 = 0 ; x1 in [0, 1e20].
  void SetUp() override {
    EnvFixture::SetUp();
    Model m{{0, 0, -2}, {4, INF, 3}, {}, {{1, 2, -1}, {1, 0, -1}}, "LE", {6, 0}, {}, ""};
    ASSERT_EQ(load(env, lp, m), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, -1, 0, 0), 0);
    ps = lp->presolve;
    // The coefficient tests compare against these stored activities, so they must be filled before
    // a test changes anything.
    for (int32_t i = 0; i < ps->nrows; ++i) rowactivity_refresh(ps, i, clk());
  }
  // The activity of row i recomputed from scratch.
  RowActivity fresh(int32_t i) {
    RowActivity a;
    const int64_t b = ps->row_start[i];
    rowactivity_compute(ps->lb, ps->ub, ps->col_count0, ps->row_colidx + b, ps->row_value + b,
                        int32_t(ps->row_end[i] - b), &a, clk());
    return a;
  }
  // Returns a position in the shared row storage, not an offset within the row, or -1 if the
  // column is absent. Callers index with it directly, so the entry must exist.
  int64_t pos(int32_t i, int32_t j) {
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k)
      if (ps->row_colidx[k] == j) return k;
    return -1;
  }
  PresolveState *ps = nullptr;
};

TEST_F(RowState, CoefficientChanges) {
  // To zero: the column loses the entry, the row keeps it until compaction.
  const int32_t before = ps->col_count0[0];
  precoeff_change_coef(ps, 0, 0, clk(), 1, 0);
  EXPECT_EQ(ps->col_count0[0], before - 1);
  EXPECT_EQ(ps->col_end[0] - ps->col_start[0], 1);
  // The change routine leaves the row's own value to the caller; compaction drops the entry only
  // once a zero is stored here.
  ps->row_value[pos(0, 0)] = 0;
  precoeff_compact_row(ps, 0, clk());
  EXPECT_EQ(ps->row_count[0], 2);
  EXPECT_NEAR(ps->activity[0].max, fresh(0).max, 1e-12);
  // Infinite upper bound of x1: only the finite side moves.
  const RowActivity a = ps->activity[0];
  precoeff_change_coef(ps, 0, 1, clk(), 2, 3);
  ps->row_value[pos(0, 1)] = 3;
  EXPECT_EQ(ps->activity[0].max, a.max);
  EXPECT_EQ(ps->activity[0].max_inf, a.max_inf);
  EXPECT_EQ(ps->coefs_modified, 1);
  // Across zero the activity is recomputed: -1 -> 2 on x2 in [-2, 3].
  precoeff_change_coef(ps, 0, 2, clk(), -1, 2);
  // Stored before fresh(0) reads the row. The share of x2 goes from [-3, 2] to [-4, 6], because
  // the sign change swaps which bound feeds which side.
  ps->row_value[pos(0, 2)] = 2;
  const RowActivity f = fresh(0);
  EXPECT_DOUBLE_EQ(ps->activity[0].min, f.min);
  EXPECT_DOUBLE_EQ(ps->activity[0].max, f.max);
  EXPECT_EQ(ps->activity[0].min_inf, f.min_inf);
  EXPECT_EQ(ps->activity[0].max_inf, f.max_inf);
  // All columns removed: count 0, no entries.
  for (int32_t j = 0; j < 3; ++j) ps->col_count0[j] = -1;
  precoeff_compact_row(ps, 1, clk());
  EXPECT_EQ(ps->row_count[1], 0);
  EXPECT_EQ(ps->row_end[1], ps->row_start[1]);
}

TEST_F(RowState, RefreshRemovesEmptyRowsThatHold) {
  struct Case {
    char sense;
    double rhs;
    // Expected row_count afterwards: -1 means the row was removed, 0 that it is empty but stays
    // because its right-hand side is violated beyond the tolerance.
    int32_t count;
  };
  for (const Case &c : {Case{'E', 5e-7, -1}, Case{'E', 2e-6, 0}, Case{'L', -1e-7, -1},
                        Case{'L', -1e-5, 0}, Case{'G', 5e-7, -1}}) {
    // The previous case emptied the row, so its count and end are restored before the next one.
    ps->row_count[1] = 2;
    ps->row_end[1] = ps->row_start[1] + 2;
    ps->sense[1] = c.sense;
    ps->rhs[1] = c.rhs;
    for (int64_t k = ps->row_start[1]; k < ps->row_end[1]; ++k) ps->row_value[k] = 0;  // cancelled
    presub_refresh_row(ps, 1, clk());
    EXPECT_EQ(ps->row_count[1], c.count) << c.sense << " " << c.rhs;
    ps->row_value[ps->row_start[1]] = 1;
    ps->row_value[ps->row_start[1] + 1] = -1;
  }
  // A removed row is left alone.
  ps->row_count[1] = -1;
  presub_refresh_row(ps, 1, clk());
  EXPECT_EQ(ps->row_count[1], -1);
}

TEST_F(RowState, RowCombinationRecord) {
  ASSERT_EQ(presub_push_row_combination(inner(), ps, 1, 0, 1, 2.5), 0);
  const ReductionRecord *r = ps->reduction_top;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, 43);
  EXPECT_EQ(r->index, 1);
  EXPECT_EQ(r->count, 0);
  EXPECT_EQ(r->val0, 2.5);
  // -2 says that the changed row was removed, as requested by the fifth argument; a row that stays
  // is recorded with -1. The changed row itself is in indices[1], and count stays 0 although both
  // slots are used.
  EXPECT_EQ(r->indices[0], -2);
  EXPECT_EQ(r->indices[1], 0);
  EXPECT_TRUE(std::isnan(r->values[0]));
  ps->is_mip = 1;
  EXPECT_EQ(presub_push_row_combination(inner(), ps, 1, 0, 0, 1), 0);
  EXPECT_EQ(ps->reduction_top, r);  // nothing pushed in MIP mode
}

TEST_F(RowState, StampsWrapWithoutStaleMarks) {
  StampMarks s;
  ASSERT_EQ(presub_stamps_create(inner(), &s, 3), 0);
  // Stamps are even and advance by 2, which leaves bit 0 of each mark free for the separate flag.
  EXPECT_EQ(s.stamp, 2);
  presub_stamps_mark(&s, 0);
  s.marks[1] |= 1;  // the separate flag bit
  EXPECT_TRUE(presub_stamps_marked(&s, 0));
  presub_stamps_next(inner(), &s);
  EXPECT_FALSE(presub_stamps_marked(&s, 0));
  s.stamp = 2147483646;
  presub_stamps_mark(&s, 2);
  presub_stamps_next(inner(), &s);
  // 2147483646 + 2 does not fit in 32 bits and continues at the most negative value, so the old
  // mark still differs from the stamp.
  EXPECT_EQ(s.stamp, -2147483647 - 1);
  EXPECT_FALSE(presub_stamps_marked(&s, 2));
  s.stamp = -4;
  presub_stamps_mark(&s, 0);
  presub_stamps_next(inner(), &s);  // would be -2: marks cleared, stamp 2
  EXPECT_EQ(s.stamp, 2);
  EXPECT_EQ(s.marks[0], 0);
  // Clearing keeps bit 0, so the flag set earlier survives. Without the clearing, an old mark made
  // with stamp 2 would look current again.
  EXPECT_EQ(s.marks[1], 1);
  EXPECT_FALSE(presub_stamps_marked(&s, 2));
  presub_stamps_free(inner(), &s);
  EXPECT_EQ(presub_stamps_create(inner(), &s, -1), 1001);
}

TEST(IntegralRowTest, Cases) {
  const int32_t cols[] = {0, 1, 2};
  const int32_t counts[] = {1, 1, 0};
  struct Case {
    const char *types;
    double v[3];
    double a, b;
    int result;
  };
  for (const Case &c : {Case{"III", {2, 4, 0.5}, 2, 6, 1},   // column 2 not live
                        Case{"III", {2, 3, 0}, 2, 6, 0},     // 3 / 2 fractional
                        Case{"IIC", {2, 4, 0}, 2, 5, 0},     // 5 / 2 fractional
                        Case{"ICI", {2, 4, 0}, 2, 6, 0},     // continuous column
                        Case{"IcI", {2, 4, 0}, 2, 6, 0},
                        Case{"BII", {1e6, 2e6, 0}, 1e6, 3e6, 1},
                        // the tolerance shrinks with |a| above 1
                        Case{"BII", {1e6, 2e6, 0}, 1e6, 3e6 + 1e-5, 0},
                        Case{"BII", {0.5, 1, 0}, 0.5, 1.5 + 2e-11, 1}}) {
    // The quotients b / a show the tolerance: 3 + 4e-11 passes with a = 0.5, while 3 + 1e-11 fails
    // with a = 1e6.
    EXPECT_EQ(presolve_integral_row_test(3, cols, c.v, counts, c.types, clk(), c.a, c.b), c.result)
        << c.types << " " << c.b;
  }
}

}  // namespace
