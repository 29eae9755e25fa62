// The general-constraint block: node records, element growth and names,
// column reference counters, renumbering on column deletion, and deletion
// by range and by flags.
#include <cmath>
#include <vector>

#include "gcfixture.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Drives the general-constraint block through internal calls and the public ZLV calls, then reads
// records, names and counters back. Apart from the activity test, the tests start from the
// fixture's ten-column problem and mostly add indicators with add_ind. The recurring check is that
// three things stay in step: the column indices stored in the records, the per-column reference
// counters and the names. Column deletion renumbers the first two, while constraint deletion
// lowers the counters and shifts the names. Calls that take a range treat begin > end as empty and
// answer 0, but a range past the last constraint answers 1200.
TEST(GcNode, ActivityRoundsOutward) {
  const int32_t ind[] = {0, 1};
  const double val[] = {2.0, -3.0};
  double lb[] = {0, -1}, ub[] = {1, 2};
  double lo = 0, hi = 0;
  // The minimum is 2*0 - 3*2 = -6 and the maximum 2*1 - 3*(-1) = 5. The strict comparisons below
  // need results just outside these values, so exact -6 and 5 would fail.
  mipbblin_linexpr_activity(2, ind, val, lb, ub, nullptr, &lo, &hi, detmt_dummy_clock());
  EXPECT_LT(lo, -6.0);
  EXPECT_GT(lo, -6.0 - 1e-12);
  EXPECT_GT(hi, 5.0);
  EXPECT_LT(hi, 5.0 + 1e-12);
  // The coefficient -3 pairs the upper bound with the minimum, which becomes exactly -1e20. The
  // maximum uses the lower bound -1 and stays near 5.
  ub[1] = 1e20;
  mipbblin_linexpr_activity(2, ind, val, lb, ub, nullptr, &lo, &hi, detmt_dummy_clock());
  EXPECT_EQ(lo, -1e20);
  EXPECT_LT(hi, 6.0);
  // A semi-continuous column contributes 0 to the minimum; a zero
  // coefficient on an unbounded column makes the minimum infinite.
  const char ctype[] = {'S', 'C'};
  double l2[] = {3, 0}, u2[] = {5, 1e20};
  const double v2[] = {1.0, 0.0};
  mipbblin_linexpr_activity(1, ind, v2, l2, u2, ctype, &lo, &hi, detmt_dummy_clock());
  EXPECT_EQ(lo, 0.0);
  mipbblin_linexpr_activity(2, ind, v2, l2, u2, ctype, &lo, &hi, detmt_dummy_clock());
  EXPECT_EQ(lo, -1e20);
}

TEST_F(GcTest, IntegralFormAndItsGcd) {
  // 4 x + 6 y: gcd 2 over integer columns; not integral with y continuous,
  // nor without column types; a form of negligible coefficients has gcd 0.
  GcLinExpr f{};
  const int32_t ind[] = {0, 1};
  const double val[] = {4, 6};
  ASSERT_EQ(mipbblin_vec_set(env, &f, nullptr, 2, ind, val), 0);
  struct Case {
    const char *types;
    int answer;
    double gcd;
  };
  for (const Case c : {Case{"II", 1, 2}, Case{"BN", 1, 2}, Case{"IC", 0, 0}, Case{nullptr, 0, 0}}) {
    // Starting from -1 shows that the gcd is written even when the answer is 0.
    double g = -1;
    EXPECT_EQ(mipbblin_linexpr_gcd(env, &f, c.types, &g), c.answer) << (c.types ? c.types : "none");
    EXPECT_EQ(g, c.gcd) << (c.types ? c.types : "none");
  }
  const double tiny[] = {1e-12, -1e-11};
  // Setting a filled expression replaces its contents, so f is reused for each case and freed once
  // at the end.
  ASSERT_EQ(mipbblin_vec_set(env, &f, nullptr, 2, ind, tiny), 0);
  double g = -1;
  // The answer is 1 although both columns are continuous: with no significant coefficient left,
  // the column types no longer matter.
  EXPECT_EQ(mipbblin_linexpr_gcd(env, &f, "CC", &g), 1);
  EXPECT_EQ(g, 0.0);
  // Significant coefficients without a common divisor make no integral
  // form, over integer columns too.
  const double nodiv[][2] = {{1.00001, 1.0}, {0.5, 0.70710678}};
  for (const auto &v : nodiv) {
    ASSERT_EQ(mipbblin_vec_set(env, &f, nullptr, 2, ind, v), 0);
    g = -1;
    EXPECT_EQ(mipbblin_linexpr_gcd(env, &f, "II", &g), 0) << v[0] << " " << v[1];
    EXPECT_EQ(g, 0.0) << v[0] << " " << v[1];
  }
  mipbblin_vec_free(env, &f);
}

TEST_F(GcTest, NodeFillAndAppend) {
  GcIndexList list;
  ASSERT_EQ(mipbblin_ivec_init(env, &list, 4), 0);
  GcIndexList other{};
  // The link is set to a real node so that the null check below proves that the assignment clears
  // it.
  list.next = &other;
  const int32_t six[] = {0, 1, 2, 3, 4, 5};
  const int32_t map[] = {5, 4, 3, 2, 1, 0};
  // Six entries do not fit the capacity of 4, so the list grows to exactly 6. Each index goes
  // through the map: entry 0 becomes map[0] = 5.
  ASSERT_EQ(mipbblin_ivec_assign(env, &list, map, 6, six), 0);
  EXPECT_EQ(list.capacity, 6);
  EXPECT_EQ(list.next, nullptr);
  EXPECT_EQ(list.indices[0], 5);
  mipbblin_ivec_free(env, &list);

  GcLinRow row;
  const double v[] = {1, 2, 3, 4, 5};
  ASSERT_EQ(mipbblin_row_init(env, &row, 5), 0);
  ASSERT_EQ(mipbblin_row_set(env, &row, nullptr, 5, six, v, 7.0, 'G'), 0);
  // Appending 3 entries to a full row of 5 grows it to exactly 8 and leaves the right-hand side
  // and sense alone. The last value, at 7, is v[2] = 3.
  ASSERT_EQ(mipbblin_row_append(env, &row, 3, six, v), 0);
  EXPECT_EQ(row.capacity, 8);
  EXPECT_EQ(row.count, 8);
  EXPECT_EQ(row.rhs, 7.0);
  EXPECT_EQ(row.sense, 'G');
  EXPECT_EQ(row.values[7], 3.0);
  mipbblin_row_free(env, &row);
}

TEST_F(GcTest, FirstAddMakesTheProblemMixedInteger) {
  EXPECT_EQ(block(), nullptr);
  EXPECT_EQ(lp->lpdata->ctype, nullptr);
  ASSERT_EQ(add_ind(0, 1), 0);
  ASSERT_NE(block(), nullptr);
  ASSERT_NE(lp->lpdata->ctype, nullptr);
  // Column 3 is in no constraint, yet it has a type: the new array covers the other columns too,
  // as continuous.
  EXPECT_EQ(lp->lpdata->ctype[3], 'C');
  EXPECT_EQ(lp->probtype, ZLV_PROB_MILP);
  EXPECT_EQ(mipbblin_col_refcount(env, lp, 0), 1);
  // The flagged counter counts uses as the indicator column only. x0 has one, while x1 appears
  // just in the row and stays at 0.
  EXPECT_EQ(block()->flagged_refs[0], 1);
  EXPECT_EQ(block()->flagged_refs[1], 0);
  EXPECT_EQ(block()->ref_cap, 128);
  // Kinds 3 and 4 add nothing; 0 and 10 are bad kinds.
  EXPECT_EQ(mipbblin_gc_change(env, lp, nullptr, 3, nullptr), 0);
  EXPECT_EQ(mipbblin_gc_change(env, lp, nullptr, 0, nullptr), 1003);
  EXPECT_EQ(mipbblin_gc_change(env, lp, nullptr, 10, nullptr), 1003);
  // Neither the kinds that add nothing nor the refused ones change the total.
  EXPECT_EQ(block()->total, 1);
}

TEST_F(GcTest, ViolationCountOfAPoint) {
  std::vector<double> x(10, 0.0);
  x[1] = 5;
  // No column types yet: nothing is counted.
  EXPECT_EQ(mipbblin_count_violated(env, lp, x.data()), 0);
  ASSERT_EQ(add_ind(0, 1), 0);  // x0 = 1 -> x1 <= 1
  const int sc = 2;
  const char lu = 'L';
  const double four = 4;
  ASSERT_EQ(ZLVchgctype(handle, lp, 1, &sc, "S"), 0);
  // With lower bound 4 and upper bound 10, x2 may be 0 or lie in [4, 10]. The value 2 in the cases
  // below is therefore a violation, and 4 is not.
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, &sc, &lu, &four), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  struct Case {
    double x0, x1, x2;
    int violated;
  } cases[] = {
      {1, 1, 0, 0},  // a semi-continuous column at 0 is no violation
      {1, 2, 0, 1},  // the indicator
      {0, 2, 2, 1},  // the semi-continuous column between 0 and its lower bound
      {1, 2, 2, 2},
      {0, 2, 4, 0},
  };
  for (const Case &c : cases) {
    x[0] = c.x0, x[1] = c.x1, x[2] = c.x2;
    EXPECT_EQ(mipbblin_count_violated(env, lp, x.data()), c.violated) << c.x0 << " " << c.x1 << " " << c.x2;
  }
}

TEST_F(GcTest, GrowthAndDefaultNames) {
  // Constraints without names create no name set. The fifth, named one creates it and fills in i1
  // to i4 for the earlier ones, numbered from 1.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(add_ind(0, 1), 0);
  EXPECT_EQ(block()->kinds[6].names, nullptr);
  ASSERT_EQ(add_ind(0, 1, "five"), 0);
  NameSet *names = block()->kinds[6].names;
  ASSERT_NE(names, nullptr);
  EXPECT_STREQ(nameset_getname(names, 0), "i1");
  EXPECT_STREQ(nameset_getname(names, 3), "i4");
  EXPECT_STREQ(nameset_getname(names, 4), "five");
  // These 28 bring the count to 33, one past 32, and the capacity becomes 64. The set pointer
  // taken before the growth is still used afterwards, and unnamed constraints now get an entry at
  // once.
  for (int i = 5; i < 33; ++i) ASSERT_EQ(add_ind(0, 1), 0);
  EXPECT_EQ(block()->kinds[6].capacity, 64);
  EXPECT_EQ(nameset_count(names), 33);
  EXPECT_EQ(mipbblin_col_refcount(env, lp, 0), 33);
}

TEST_F(GcTest, CountersGrowToCoverTheLargestIndex) {
  // This gives 310 columns, so index 300 exists. It needs 301 counters: doubling from 128 gives
  // 256, which is too few, then 512.
  addcols(300, 0, 1);
  ASSERT_EQ(add_ind(300, 1), 0);
  EXPECT_EQ(block()->ref_cap, 512);
  EXPECT_EQ(mipbblin_col_refcount(env, lp, 300), 1);
}

// Cleanup drops the small coefficients of the general constraints with
// their column references: x0 -> 1e-12 x1 + 2 x2 <= 1, x3 = min(1e-12 x4 + x5).
TEST_F(GcTest, CleanupDropsSmallCoefficientsAndTheirReferences) {
  const int32_t ind_cols[] = {1, 2};
  const double ind_vals[] = {1e-12, 2.0};
  ASSERT_EQ(constraints_add_indicator(env, lp, 0, 0, 2, 'L', 1.0, 0.0, ind_cols, ind_vals, 1, nullptr), 0);
  const int64_t beg[] = {0};
  const int32_t min_cols[] = {4, 5};
  const double min_vals[] = {1e-12, 1.0};
  // The constant 1e20 means that the minimum has no constant operand, so the single operand is the
  // whole expression.
  ASSERT_EQ(constraints_minexpr_add(env, lp, 3, 1, 2, beg, 1e20, min_cols, min_vals, nullptr), 0);
  for (int32_t j : {1, 2, 4, 5}) ASSERT_EQ(mipbblin_col_refcount(env, lp, j), 1) << j;
  // The limit 1e-9 lies between the dropped 1e-12 and the kept 1 and 2.
  ASSERT_EQ(ZLVcleanup(handle, lp, 1e-9), 0) << errors;
  EXPECT_EQ(ind(0)->row.count, 1);
  EXPECT_EQ(ind(0)->row.indices[0], 2);
  EXPECT_EQ(ind(0)->row.values[0], 2.0);
  void *d = nullptr;
  ASSERT_EQ(mipbblin_gc_getdata(env, lp, GC_KIND_MIN, 0, &d), 0);
  const auto *mm = static_cast<const GcMinMaxRecord *>(d);
  ASSERT_EQ(mm->ops[0].count, 1);
  EXPECT_EQ(mm->ops[0].indices[0], 5);
  EXPECT_EQ(mipbblin_col_refcount(env, lp, 1), 0);
  EXPECT_EQ(mipbblin_col_refcount(env, lp, 4), 0);
  EXPECT_EQ(mipbblin_col_refcount(env, lp, 2), 1);
  EXPECT_EQ(mipbblin_col_refcount(env, lp, 5), 1);
}

TEST_F(GcTest, ColumnRangeDeletionRenumbers) {
  ASSERT_EQ(add_ind(7, 8), 0);
  ASSERT_EQ(add_ind(3, 9), 0);
  // Removing columns 2 to 4 moves higher indices down by three: 7 becomes 4, 8 becomes 5 and 9
  // becomes 6. Column 3 is itself deleted, so the second constraint stays but loses its indicator
  // entry, with count 0.
  ASSERT_EQ(ZLVdelcols(handle, lp, 2, 4), 0);
  EXPECT_EQ(ind(0)->indicator.count, 1);
  EXPECT_EQ(ind(0)->indicator.indices[0], 4);
  EXPECT_EQ(ind(0)->row.indices[0], 5);
  EXPECT_EQ(ind(1)->indicator.count, 0);
  EXPECT_EQ(ind(1)->row.indices[0], 6);
  EXPECT_EQ(mipbblin_col_refcount(env, lp, 4), 1);
  // The count of old column 7 has moved to index 4 and must not remain at its old place.
  EXPECT_EQ(mipbblin_col_refcount(env, lp, 7), 0);
  EXPECT_EQ(block()->flagged_refs[4], 1);
}

TEST_F(GcTest, DeletionAfterAdditionsFoldsIntoTheMap) {
  ASSERT_EQ(add_ind(7, 8), 0);
  // The new columns are still pending here, so the block holds an identity map over 10 + 5 = 15
  // columns instead of renumbering its records.
  ASSERT_EQ(mipbblin_addcols(env, lp, 5, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(block()->colmap_len, 15);
  for (int j = 0; j < 15; ++j) EXPECT_EQ(block()->colmap[j], j);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  // The append that flushed the columns applied the pending map.
  EXPECT_EQ(block()->colmap_len, -1);
  // With no map pending, the deletion renumbers the records directly: 7 becomes 5 and 8 becomes 6,
  // with 13 columns left.
  ASSERT_EQ(ZLVdelcols(handle, lp, 0, 1), 0);
  EXPECT_EQ(block()->colmap_len, -1);
  EXPECT_EQ(ind(0)->indicator.indices[0], 5);
  int32_t del[13] = {0};
  // This deletes the indicator column itself. The row column moves from 6 to 5, so the one
  // reference now counted at 5 is the row's.
  del[5] = 1;
  ASSERT_EQ(ZLVdelsetcols(handle, lp, del), 0);
  EXPECT_EQ(ind(0)->indicator.count, 0);
  EXPECT_EQ(ind(0)->row.indices[0], 5);
  EXPECT_EQ(mipbblin_col_refcount(env, lp, 5), 1);
}

TEST_F(GcTest, DeleteByFlagsAndRange) {
  const char *names[] = {"a", "b", "c", "d", "e"};
  for (int i = 0; i < 5; ++i) ASSERT_EQ(add_ind(i, 9, names[i]), 0);
  int32_t flags[] = {0, 1, 0, 1, 0};
  // The flags are both input and output: a deleted constraint gets -1 and a kept one its new
  // index, so c moves from 2 to 1 and e from 4 to 2.
  ASSERT_EQ(mipbblin_gc_delset(env, lp, GC_KIND_INDICATOR, flags), 0);
  const int32_t want[] = {0, -1, 1, -1, 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(flags[i], want[i]);
  EXPECT_EQ(mipbblin_gc_count(env, lp, GC_KIND_INDICATOR), 3);
  EXPECT_STREQ(mipbblin_gc_getname(env, lp, GC_KIND_INDICATOR, 1), "c");
  EXPECT_STREQ(mipbblin_gc_getname(env, lp, GC_KIND_INDICATOR, 2), "e");
  EXPECT_EQ(mipbblin_col_refcount(env, lp, 1), 0);
  EXPECT_EQ(mipbblin_col_refcount(env, lp, 9), 3);

  EXPECT_EQ(mipbblin_delgconstrs(env, lp, GC_KIND_INDICATOR, 5, 4), 0);
  EXPECT_EQ(mipbblin_delgconstrs(env, lp, 0, 0, 0), 1003);
  // Three constraints remain, at 0 to 2, so the end 3 is out of range. The call returns 1200 while
  // the error channel reports 1206, and nothing is deleted.
  EXPECT_EQ(mipbblin_delgconstrs(env, lp, GC_KIND_INDICATOR, 1, 3), 1200);
  EXPECT_NE(errors.find("1206"), std::string::npos);
  ASSERT_EQ(mipbblin_delgconstrs(env, lp, GC_KIND_INDICATOR, 0, 1), 0);
  EXPECT_STREQ(mipbblin_gc_getname(env, lp, GC_KIND_INDICATOR, 0), "e");
  // Deleting the last constraint frees the whole block. Counting must still work without one and
  // gives 0.
  ASSERT_EQ(mipbblin_delgconstrs(env, lp, GC_KIND_INDICATOR, 0, 0), 0);
  EXPECT_EQ(block(), nullptr);
  for (int k = 6; k <= 9; ++k) EXPECT_EQ(mipbblin_gc_count(env, lp, k), 0);
}

// The element of (kind, index) and the records of an empty range: the
// element reached by index is the one added; any index outside the kind
// answers 1200, and an empty range of the column kinds copies nothing.
TEST_F(GcTest, ElementByIndexAndEmptyRanges) {
  ASSERT_EQ(add_ind(2, 3, "first"), 0);
  ASSERT_EQ(add_ind(4, 5), 0);
  GcElement *e = nullptr;
  ASSERT_EQ(mipbblin_gc_getlingc(env, lp, GC_KIND_INDICATOR, 1, &e), 0);
  // The call hands out the block's own element, not a copy.
  EXPECT_EQ(e, block()->kinds[GC_KIND_INDICATOR].elements[1]);
  // The cases are one past the end, a negative index, a kind with no constraints and a kind that
  // stores none here.
  for (const auto &[kind, index] : {std::pair{GC_KIND_INDICATOR, 2}, std::pair{GC_KIND_INDICATOR, -1},
                                    std::pair{GC_KIND_PWL, 0}, std::pair{3, 0}})
    EXPECT_EQ(mipbblin_gc_getlingc(env, lp, kind, index, &e), 1200) << kind << " " << index;
  void *out[1] = {};
  for (int kind : {1, 2}) EXPECT_EQ(mipbblin_getgconstrs(env, lp, kind, 1, 0, out), 0) << kind;
}

TEST_F(GcTest, CopyRenumbersAndKeepsNames) {
  ASSERT_EQ(add_ind(2, 3, "first"), 0);
  ASSERT_EQ(add_ind(4, 5), 0);
  int status = 0;
  ZLVLP *other = load_createprob(env, &status, "copy");
  ASSERT_NE(other, nullptr);
  std::vector<double> lb(10, 0.0), ub(10, 1.0);
  ASSERT_EQ(ZLVnewcols(handle, other, 10, nullptr, lb.data(), ub.data(), nullptr, nullptr), 0);
  const int32_t map[] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  // The map sends column j to 9 - j. The second indicator moves from 4 to 5, and the first row's
  // column from 3 to 6, where the target's counter must show it.
  ASSERT_EQ(mipbblin_gc_copy(env, other, map, block()), 0);
  void *d = nullptr;
  ASSERT_EQ(mipbblin_gc_getdata(env, other, GC_KIND_INDICATOR, 1, &d), 0);
  EXPECT_EQ(static_cast<GcIndicatorRecord *>(d)->indicator.indices[0], 5);
  EXPECT_EQ(mipbblin_col_refcount(env, other, 6), 1);
  EXPECT_STREQ(mipbblin_gc_getname(env, other, GC_KIND_INDICATOR, 0), "first");
  EXPECT_STREQ(mipbblin_gc_getname(env, other, GC_KIND_INDICATOR, 1),
               mipbblin_gc_getname(env, lp, GC_KIND_INDICATOR, 1));
  // Copying from no block removes the one the target already has.
  ASSERT_EQ(mipbblin_gc_copy(env, other, nullptr, nullptr), 0);
  EXPECT_EQ(other->lpdata->gconstr, nullptr);
  load_freeprob(env, &other);
  // A clone carries its own copy.
  int st = 0;
  ZLVLPptr clone = ZLVcloneprob(handle, lp, &st);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(ZLVEgetnumgconstrs(handle, clone, GC_KIND_INDICATOR), 2);
  ZLVLP *c = reinterpret_cast<ZLVLP *>(clone);
  EXPECT_NE(c->lpdata->gconstr, block());
  EXPECT_STREQ(mipbblin_gc_getname(env, c, GC_KIND_INDICATOR, 0), "first");
  ZLVfreeprob(handle, &clone);
  // Freeing the clone must leave the original's constraints in place.
  EXPECT_EQ(ZLVEgetnumgconstrs(handle, lp, GC_KIND_INDICATOR), 2);
}

}  // namespace

namespace {

// Kinds routed to their owners: sets through the MIP data, quadratic
// constraints through the quadratic-constraint store.
TEST_F(GcTest, GenericKindsOfOtherOwners) {
  addcols(4, 0, 1);
  int32_t mem[] = {1, 2, 3};
  double w[] = {1, 2, 3};
  GcSosRecord in{mem, w, 3, '2', nullptr};
  ASSERT_EQ(mipbblin_gc_change(env, lp, &in, GC_KIND_SOS, nullptr), 0);
  ASSERT_EQ(mipbblin_gc_change(env, lp, &in, GC_KIND_SOS, nullptr), 0);
  EXPECT_EQ(ZLVEgetnumgconstrs(handle, lp, 5), 2);
  void *out[2] = {};
  ASSERT_EQ(mipbblin_getgconstrs(env, lp, GC_KIND_SOS, 0, 1, out), 0);
  const auto *r = static_cast<GcSosRecord *>(out[1]);
  EXPECT_EQ(r->count, 3);
  EXPECT_EQ(r->type, '2');
  EXPECT_EQ(r->indices[2], 3);
  EXPECT_EQ(r->weights[1], 2.0);
  EXPECT_EQ(r->name, nullptr);
  // The caller owns the returned records and must free them with the environment's allocator.
  for (void *&p : out) zlvsys_free(env->allocator, &p);
  EXPECT_EQ(mipbblin_getgconstrs(env, lp, GC_KIND_SOS, 1, 2, out), 1200);
  ASSERT_EQ(ZLVEdelgconstrs(handle, lp, 5, 0, 0), 0);
  EXPECT_EQ(ZLVEgetnumgconstrs(handle, lp, 5), 1);
  // No quadratic constraint exists yet, so even index 0 is out of range, whereas the empty range 1
  // to 0 on the next line succeeds.
  EXPECT_EQ(ZLVEdelgconstrs(handle, lp, 4, 0, 0), 1200);
  EXPECT_EQ(ZLVEdelgconstrs(handle, lp, 4, 1, 0), 0);
  // x0 + x1^2 <= 1 and x2 + x3^2 <= 2: the first deleted through kind 4.
  for (int k = 0; k < 2; ++k) {
    const int li = 2 * k, qi = 2 * k + 1;
    const double lv = 1.0, qv = 1.0;
    ASSERT_EQ(ZLVaddqconstr(handle, lp, 1, 1, 1.0 + k, 'L', &li, &lv, &qi, &qi, &qv, nullptr), 0);
  }
  EXPECT_EQ(ZLVEgetnumgconstrs(handle, lp, 4), 2);
  ASSERT_EQ(ZLVEdelgconstrs(handle, lp, 4, 0, 0), 0);
  EXPECT_EQ(ZLVEgetnumgconstrs(handle, lp, 4), 1);
  // Both counting calls must agree, since kind 4 and the quadratic-constraint calls work on the
  // same store.
  EXPECT_EQ(ZLVgetnumqconstrs(handle, lp), 1);
  EXPECT_EQ(ZLVEdelgconstrs(handle, lp, 4, 1, 1), 1200);
}

}  // namespace
