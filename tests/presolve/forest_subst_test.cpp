// Substitution of the aggregation forest into a presolve state and the
// aggregator's substitution records.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "presolve_fixture.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/presolve/aggregat.h"
#include "zelvo/presolve/predbagg.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

using namespace presolve_test;

namespace {

class ForestState : public EnvFixture {
 protected:
  // Columns j = 0 and p = 1 (and spare 2); rows: x0 + x2 <= 20 and
  // x0 - x1 + x2 = rhs1.
  void build(double ubj, const char *types, double rhs1 = 0, double lb2 = 0) {
    Model m{{0, 0, lb2}, {ubj, 3, 4}, {5, 1, 0}, {{1, 0, 1}, {1, -1, 0}}, "LE", {20, rhs1}, {},
            types};
    ASSERT_EQ(load(env, lp, m), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, -1, 0, 0), 0);
    ps = lp->presolve;
    ASSERT_EQ(predbagg_init_forest(inner(), ps, nullptr), 0);
  }
  void link(int32_t j, int32_t p, double a, double b) {
    AggForest *f = ps->agg_forest;
    f->parent[j] = p;
    f->scale[j] = a;
    f->shift[j] = b;
    ++f->links;
  }
  int64_t run(int expect = 0) {
    int64_t n = -1;
    EXPECT_EQ(predbagg_bound_aggregation(inner(), lp, ps, 1, 1, &n), expect);
    EXPECT_EQ(ps->agg_forest->links, 0);
    return n;
  }
  PresolveState *ps = nullptr;
};

TEST_F(ForestState, LinkInsideTheBoundsIsSubstituted) {
  build(10, "CCC");
  link(0, 1, 2, 1);  // x0 = 2 x1 + 1
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(ps->col_count0[0], -1);
  EXPECT_EQ(ps->col_code[0], -4);
  EXPECT_EQ(ps->obj[1], 1 + 2 * 5);
  EXPECT_EQ(ps->obj_offset, 5);
  // Row 0: 2 x1 + x2 <= 19; row 1: (2 - 1) x1 = -1.
  EXPECT_EQ(ps->rhs[0], 19);
  EXPECT_EQ(ps->rhs[1], -1);
  ASSERT_EQ(ps->row_count[0], 2);
  EXPECT_EQ(ps->row_colidx[ps->row_start[0]], 1);
  EXPECT_EQ(ps->row_value[ps->row_start[0]], 2);
  ASSERT_EQ(ps->row_count[1], 1);
  EXPECT_EQ(ps->row_value[ps->row_start[1]], 1);
  // The column-wise copy matches the rows.
  EXPECT_EQ(ps->col_count[1], 2);
  EXPECT_EQ(ps->col_end[0], ps->col_start[0]);
  const AuxReductionRecord *r = ps->aux_reduction_top;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->column, 0);
  EXPECT_EQ(r->count, 1);
  EXPECT_EQ(r->value, 1);
  EXPECT_EQ(r->indices[0], 1);
  EXPECT_EQ(r->values[0], 2);
  // Activities of the rewritten rows were refreshed.
  EXPECT_EQ(ps->activity[1].min_inf + ps->activity[1].max_inf, 0);
}

TEST_F(ForestState, LinksLeavingTheBoundsAreDropped) {
  struct Case {
    double ubj;
    const char *types;
    bool substituted;
  };
  for (const Case &c : {Case{6.5, "CCC", 0}, Case{7 - 5e-11, "CCC", 1}, Case{7 - 5e-11, "ICC", 0}}) {
    build(10, c.types);
    ps->ub[0] = c.ubj;  // past the integer rounding of the copy
    link(0, 1, 2, 1);
    EXPECT_EQ(run(), c.substituted) << c.ubj << c.types;
    preutil_free_presolve(inner(), lp);
  }
}

TEST_F(ForestState, CancelledRowsAreRemovedOrInfeasible) {
  struct Case {
    double rhs;
    int status;
  };
  // x0 = x1 makes row 1 read 0 = rhs (tolerance 100 x 1e-6).
  for (const Case &c : {Case{0, 0}, Case{5e-5, 0}, Case{2e-4, 1117}}) {
    build(3, "CCC", c.rhs);
    link(0, 1, 1, 0);
    const int32_t removed = ps->rows_removed;
    int64_t n = 0;
    EXPECT_EQ(predbagg_substitute_forest(inner(), lp, ps, 0, &n), c.status) << c.rhs;
    EXPECT_EQ(ps->agg_forest->links, 0);
    if (c.status == 0) {
      EXPECT_EQ(ps->row_count[1], -1);
      EXPECT_EQ(ps->rows_removed, removed + 1);
    }
    preutil_free_presolve(inner(), lp);
  }
}

TEST_F(ForestState, ProtectedAndRemovedColumnsKeepTheirPlace) {
  build(10, "CCC");
  const int prot[] = {2};
  ASSERT_EQ(ZLVcopyprotected(env, lp, 1, prot), 0);  // gives the state its lock words
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, -1, 0, 0), 0);
  ps = lp->presolve;
  ASSERT_EQ(predbagg_init_forest(inner(), ps, nullptr), 0);
  ASSERT_NE(ps->col_lock, nullptr);
  // A flag of 0x8000 keeps the link unsubstituted and clears it.
  ps->col_lock[0] = 0x8000;
  link(0, 1, 2, 1);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(ps->agg_forest->parent[0], -1);
  EXPECT_EQ(ps->col_count0[0], 2);
  ps->col_lock[0] = 0;
  ps->col_lock[2] = 0;
  // Chain 0 -> 2 -> 1 with column 1 removed: 0 comes before 2, so both
  // links are dropped.
  ps->col_count0[1] = -1;
  link(0, 2, 1, 0);
  link(2, 1, 1, 0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(ps->col_count0[0], 2);
  EXPECT_EQ(ps->col_count0[2], 1);
  // Chain 2 -> 0 -> 1: 2 comes after 0 and is substituted by 0.
  link(0, 1, 1, 0);
  link(2, 0, 0.4, 0);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(ps->col_count0[2], -1);
  EXPECT_EQ(ps->col_count0[0], 2);
}

// A column linked to a root that presolve fixed (at its lower bound 0) is
// fixed at the image of that value: x0 = 2 * 0 + 1.
TEST_F(ForestState, LinkToAFixedRootFixesTheColumn) {
  build(10, "CCC");
  ps->col_count0[1] = -1;
  ps->col_code[1] = -1;
  link(0, 1, 2, 1);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(ps->lb[0], 1.0);
  EXPECT_EQ(ps->ub[0], 1.0);
}

// ---- Substitution records ------------------------------------------------------

TEST_F(ForestState, RecordsOfASubstitution) {
  build(10, "CCC");
  // MIP: 2 x0 + 3 x1 - x2 = 6 through x0.
  const int32_t rc[] = {0, 1, 2};
  const double rv[] = {2, 3, -1};
  const int32_t cr[] = {1};
  const double cv[] = {2};
  ASSERT_EQ(aggregat_record_substitution(inner(), ps, 0, 1, cr, cv, 5, 2, 6, nullptr, 1, 'E', 3,
                                         rc, rv),
            0);
  const AuxReductionRecord *r = ps->aux_reduction_top;
  EXPECT_EQ(ps->row_code[1], -2);
  EXPECT_EQ(ps->col_code[0], -4);
  EXPECT_EQ(r->value, 3);
  ASSERT_EQ(r->count, 2);
  EXPECT_EQ(r->indices[0], 1);
  EXPECT_EQ(r->values[0], -1.5);
  EXPECT_EQ(r->indices[1], 2);
  EXPECT_EQ(r->values[1], 0.5);
  ps->col_code[0] = 0;
  ASSERT_EQ(aggregat_record_substitution(inner(), ps, 0, 1, cr, cv, 5, 2, 6, nullptr, 1, 'L', 3,
                                         rc, rv),
            0);
  r = ps->aux_reduction_top;
  ASSERT_EQ(r->count, 3);
  EXPECT_EQ(r->indices[0], 0);
  EXPECT_EQ(r->values[0], 1.0);
  EXPECT_EQ(ps->col_code[0], -8);
  // LP: column with entries in rows 4 and 9 substituted through row 4.
  ps->is_mip = 0;
  ps->col_code[0] = 0;
  const int32_t rows[] = {4, 9};
  const double vals[] = {2, 7};
  ASSERT_EQ(aggregat_record_substitution(inner(), ps, 0, 2, rows, vals, 5, 2, 6, nullptr, 1, 'E',
                                         3, rc, rv),
            0);
  const ReductionRecord *q = ps->reduction_top;
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->kind, 15);
  EXPECT_EQ(q->index, 0);
  EXPECT_EQ(q->count, 2);  // rows 4 and 9, neither is the pivot row 1 here
  EXPECT_EQ(q->val0, 6);
  const int32_t want_i[] = {-1, 1, 4, 9, 7, 1, 2};
  const double want_v[] = {5, 2, 2, 7, 6, 3, -1};
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(q->indices[k], want_i[k]) << k;
    EXPECT_EQ(q->values[k], want_v[k]) << k;
  }
  // Bound transfer: kinds by the bounds that moved; none moved, no record.
  ASSERT_EQ(aggregat_record_bound_transfer(inner(), ps, 1, 4, 1, 1, 0, 1, 0, 2, true, false), 0);
  EXPECT_EQ(ps->reduction_top->kind, 16);
  EXPECT_EQ(ps->reduction_top->indices[2], -1);
  const ReductionRecord *top = ps->reduction_top;
  ASSERT_EQ(aggregat_record_bound_transfer(inner(), ps, 1, 4, 1, 1, 0, 1, 0, 2, false, false), 0);
  EXPECT_EQ(ps->reduction_top, top);
}

}  // namespace

// Implication pairs of the search's table, substituted when the presolve
// state is set up: z = 1 gives x0 >= 10 = ub and z = 0 gives x0 <= 0 = lb,
// so x0 = 10 z (or, reversed, x0 = 10 - 10 z; from lb 2, x0 = 8 z + 2). One
// side alone, both sides on the same value of z, or a z that can take 2,
// links nothing.
TEST_F(ForestState, ImplicationPairsOfTheSearchAreSubstituted) {
  struct Case {
    int lower_when, upper_when;  // trigger values of x0 >= 10 and x0 <= lb; -1 none
    const char *types;
    double zub;
    bool substituted;
    double zcost, offset;
    double xlb = 0;
  };
  const Case cases[] = {
      {1, 0, "CBC", 1, true, 1 + 10 * 5, 0},
      {0, 1, "CBC", 1, true, 1 - 10 * 5, 50},
      {1, -1, "CBC", 1, false, 1, 0},
      {1, 0, "CIC", 2, false, 1, 0},
      {1, 1, "CBC", 1, false, 1, 0},
      {1, 0, "CBC", 1, true, 1 + 8 * 5, 2 * 5, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.lower_when << c.upper_when << c.types << c.xlb);
    ZLVfreeprob(env, &lp);
    int status = 0;
    lp = ZLVcreateprob(env, &status, "p");
    ASSERT_NE(lp, nullptr);
    ZLVENV *e = inner();
    Model m{{c.xlb, 0, 0}, {10, c.zub, 4}, {5, 1, 0}, {{1, 0, 1}, {1, -10, 0}}, "LL", {20, 0}, {}, c.types};
    ASSERT_EQ(load(env, lp, m), 0);
    ASSERT_EQ(mip_resetmipdata(e, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(e, lp, 0, 0, nullptr), 0);
    ImplicationTable *t = nullptr;
    ASSERT_EQ(mipimpl_table_create(e, &t, 2, 3), 0);
    const std::vector<double> lo = {c.xlb, 0, 0, 0, 0}, up = {10, c.zub, 4, 1e20, 1e20};
    ASSERT_EQ(mipimpl_add(e, t, lo.data(), up.data(), 1, 0, 10, 'C', 'L', c.lower_when, 0), 0);
    if (c.upper_when >= 0) {
      ASSERT_EQ(mipimpl_add(e, t, lo.data(), up.data(), 1, 0, c.xlb, 'C', 'U', c.upper_when, 0), 0);
    }
    mipimpl_finish_build(e, t);
    mipsoln_replace_impltable(e, lp->mipdata->search, t);
    ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, -1, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    EXPECT_EQ(ps->col_count0[0] < 0, c.substituted);
    EXPECT_EQ(ps->obj[1], c.zcost);
    EXPECT_EQ(ps->obj_offset, c.offset);
  }
}
