// Cut rows and the separation context: the origin and level tags, the
// coefficient threshold, row growth (a borrowing context copies the rows
// it grows), appended rows, and the row operations that move terms by
// bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/runtime/zlvsys.h"
#include "support/failalloc.h"

namespace {

class CutRows : public ::testing::Test {
 protected:
  // Columns x0 in [0, 1] (binary), x1 in [0, 4] (integer), x2 in [0, 10]
  // (continuous); rows: x0 + 2 x1 <= 5 (L), x1 + x2 >= 1 (G), x0 + x2 = 3 (E).
  void SetUp() override {
    int s = 0;
    env = env_openzelvo(&s);
    ASSERT_NE(env, nullptr);
    lp = ZLVcreateprob(env, &s, "c");
    const double obj[3] = {0, 0, 0}, lo[3] = {0, 0, 0}, hi[3] = {1, 4, 10};
    ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, lo, hi, nullptr, nullptr), 0);
    const double rhs[3] = {5, 1, 3};
    const char sense[3] = {'L', 'G', 'E'};
    const ZLVNNZ beg[3] = {0, 2, 4};
    const int ind[6] = {0, 1, 1, 2, 0, 2};
    const double val[6] = {1, 2, 1, 1, 1, 1};
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 3, 6, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
    ASSERT_EQ(mipcck_context_new(in(), &ctx, nullptr, lp, nullptr, 1, 1, 1), 0);
    ASSERT_EQ(mipcck_load_types(in(), ctx, lp, "BIC"), 0);
    ASSERT_EQ(mipcck_load_bounds(in(), ctx, lo, hi), 0);
    const double x[3] = {1, 1.5, 2};
    ASSERT_EQ(mipcck_load_points(in(), ctx, nullptr, x), 0);
    ASSERT_EQ(mipcck_cutrow_new(in(), &row, ctx), 0);
  }
  void TearDown() override {
    mipcck_free_slot(in(), &row);
    mipcck_context_free(in(), &ctx);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  ZLVENV *in() { return env->inner != nullptr ? env->inner : env; }
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  SeparationContext *ctx = nullptr;
  CutRow *row = nullptr;
};

TEST_F(CutRows, RowsInEqualityFormWithSlacks) {
  EXPECT_EQ(ctx->n, 6);
  // L row: slack +1 last, upper bound rhs - min activity = 5; x slack 5 - 4.
  EXPECT_EQ(ctx->row_col[ctx->row_end[0] - 1], 3);
  EXPECT_EQ(ctx->row_val[ctx->row_end[0] - 1], 1.0);
  EXPECT_EQ(ctx->ub[3], 5.0);
  EXPECT_DOUBLE_EQ(ctx->x[3], 1.0);
  EXPECT_EQ(ctx->ctype[3], 'I');  // integral row over integer columns
  // G row: slack -1, bound max activity - rhs = 13; continuous column.
  EXPECT_EQ(ctx->row_val[ctx->row_end[1] - 1], -1.0);
  EXPECT_EQ(ctx->ub[4], 13.0);
  EXPECT_EQ(ctx->ctype[4], 'C');
  EXPECT_DOUBLE_EQ(ctx->x[4], 2.5);
  // E row: no slack entry, slack fixed at 0.
  EXPECT_EQ(ctx->row_end[2] - ctx->row_begin[2], 2);
  EXPECT_EQ(ctx->ub[5], 0.0);
  EXPECT_EQ(ctx->x[5], 0.0);
}

TEST_F(CutRows, TagsAndThreshold) {
  // Multiplier 1 on an empty row: the origin names the row; -1 negated.
  mipcck_cutrow_add_row(row, ctx, 0, 1.0);
  int32_t r = -2;
  char s = '?';
  mipcck_cutrow_origin_row(row, &r, &s);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(s, 'L');
  mipcck_cutrow_scale(row, -1.0);
  mipcck_cutrow_origin_row(row, &r, &s);
  EXPECT_EQ(s, 'G');
  mipcck_cutrow_scale(row, -1.0);
  EXPECT_EQ(row->origin, 1);
  // A tiny addition changes nothing, not even the origin.
  mipcck_cutrow_add_coef(row, 2, 1e-11);
  EXPECT_EQ(row->origin, 1);
  EXPECT_EQ(row->len, 3);
  // Cancelling an entry removes it; the origin becomes composite.
  mipcck_cutrow_add_coef(row, 0, -1.0);
  EXPECT_EQ(row->len, 2);
  EXPECT_EQ(mipcck_cutrow_get_coef(row, 0), 0.0);
  EXPECT_EQ(row->origin, kCckComposite);
  // Multiplier 0.5: composite from the start.
  mipcck_cutrow_clear(row);
  mipcck_cutrow_add_row(row, ctx, 1, 0.5);
  EXPECT_EQ(row->origin, kCckComposite);
  double lo = 0, hi = 0;
  mipcck_cutrow_clear(row);
  mipcck_cutrow_abs_range(row, &lo, &hi);
  EXPECT_EQ(lo, 1e75);
  EXPECT_EQ(hi, 0.0);
  mipcck_cutrow_origin_row(row, &r, &s);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(s, 'N');
}

// Sorting and copying move entries in bulk: the marks are dropped and the
// next lookup rebuilds them. A tiny value for an absent index adds nothing
// but still makes the row composite.
TEST_F(CutRows, SortCopyAndTinySets) {
  mipcck_cutrow_set_coef(row, 4, 2.0);
  mipcck_cutrow_set_coef(row, 0, -1.0);
  mipcck_cutrow_set_coef(row, 2, 3.0);
  mipcck_cutrow_sort(row);
  EXPECT_EQ(row->pos_valid, 0);
  for (int32_t k = 0; k < 6; ++k) {
    EXPECT_EQ(row->pos[k], -1);
  }
  ASSERT_EQ(row->len, 3);
  const int32_t want_idx[3] = {0, 2, 4};
  const double want_val[3] = {-1.0, 3.0, 2.0};
  for (int32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(row->idx[k], want_idx[k]);
    EXPECT_EQ(row->val[k], want_val[k]);
  }
  EXPECT_EQ(mipcck_cutrow_get_coef(row, 4), 2.0);
  EXPECT_EQ(row->pos_valid, 1);
  EXPECT_EQ(row->pos[2], 1);

  CutRow *dst = nullptr;
  ASSERT_EQ(mipcck_cutrow_new(in(), &dst, ctx), 0);
  mipcck_cutrow_set_rhs(row, 7.0);
  mipcck_cutrow_raise_level(row, 3);
  EXPECT_EQ(mipcck_cutrow_copy(dst, row), 7.0);
  EXPECT_EQ(dst->pos_valid, 0);
  EXPECT_EQ(dst->level, 3);
  EXPECT_EQ(dst->origin, kCckComposite);
  EXPECT_EQ(mipcck_cutrow_get_coef(dst, 2), 3.0);
  mipcck_free_slot(in(), &dst);
  EXPECT_EQ(dst, nullptr);

  mipcck_cutrow_clear(row);
  mipcck_cutrow_set_coef(row, 1, 1e-11);
  EXPECT_EQ(row->len, 0);
  EXPECT_EQ(row->origin, kCckComposite);
}

TEST_F(CutRows, SlackEliminationLeavesStructuralColumns) {
  // s0 + s1 written through the rows: (5 - x0 - 2 x1) + (x1 + x2 - 1).
  mipcck_cutrow_add_coef(row, 3, 1.0);
  mipcck_cutrow_add_coef(row, 4, 1.0);
  mipcck_cutrow_eliminate_slacks(row, ctx);
  for (int32_t k = 0; k < row->len; ++k) EXPECT_LT(row->idx[k], ctx->ncols);
  EXPECT_DOUBLE_EQ(mipcck_cutrow_get_coef(row, 0), -1.0);
  EXPECT_DOUBLE_EQ(mipcck_cutrow_get_coef(row, 1), -1.0);
  EXPECT_DOUBLE_EQ(mipcck_cutrow_get_coef(row, 2), 1.0);
  EXPECT_DOUBLE_EQ(row->rhs, -4.0);  // s0 + s1 <= 0 means -x0 - x1 + x2 <= -4
}

TEST_F(CutRows, NegligibleTermsAndRhsRounding) {
  struct Case {
    double rhs, want;
    int flag;
  } cases[] = {{2.9999999, 3.0, 1}, {3.00000000001, 3.0, 0}, {2.5, 2.5, 0}};
  for (const Case &c : cases) {
    mipcck_cutrow_clear(row);
    mipcck_cutrow_add_coef(row, 1, 1.0);
    mipcck_cutrow_set_rhs(row, c.rhs);
    int flag = -1;
    mipcck_cutrow_drop_negligible(row, ctx, &flag, 1e-6);
    EXPECT_EQ(row->rhs, c.want) << c.rhs;
    EXPECT_EQ(flag, c.flag) << c.rhs;
  }
  // x0 is the first column with bounds 0 and 1: the contradiction x0 <= -1.
  mipcck_cutrow_infeasible(row, ctx);
  ASSERT_EQ(row->len, 1);
  EXPECT_EQ(row->idx[0], 0);
  EXPECT_EQ(row->val[0], 1.0);
  EXPECT_EQ(row->rhs, -1.0);
}

// Strengthening reads slack entries by their types and bounds: with the
// E row's slack (fixed at 0), 5 x0 + s <= 3 holds only at x0 = 0, and the
// strengthened row says so with a right-hand side of 0.
TEST_F(CutRows, StrengtheningTakesRowsWithSlackEntries) {
  ASSERT_EQ(ctx->ub[5], 0.0);
  mipcck_cutrow_clear(row);
  mipcck_cutrow_add_coef(row, 0, 5.0);
  mipcck_cutrow_add_coef(row, 5, 1.0);
  mipcck_cutrow_set_rhs(row, 3.0);
  EXPECT_NE(mipcck_cutrow_strengthen(in(), row, ctx, 3), 0);
  EXPECT_EQ(row->rhs, 0.0);
  double a0 = 0;
  for (int32_t k = 0; k < row->len; ++k)
    if (row->idx[k] == 0) a0 = row->val[k];
  EXPECT_GT(a0, 0.0);  // x0 = 1 stays cut off
}

// Relaxed elimination drops the nonnegative slack terms by their lower
// bound 0 and writes only the negative ones through their rows; a fixed
// slack (the E row's) is never written through its row in either form.
TEST_F(CutRows, SlackEliminationPlainAndRelaxed) {
  struct Case {
    bool relaxed;
    double x0, x1, x2, rhs;
  } cases[] = {
      // -s0 + s1 + s2 <= 0: plain (x0 + 2 x1 - 5) + (x1 + x2 - 1) <= 0.
      {false, 1, 3, 1, 6},
      // relaxed: s1 and s2 dropped, -s0 <= 0 gives x0 + 2 x1 <= 5.
      {true, 1, 2, 0, 5},
  };
  for (const Case &c : cases) {
    mipcck_cutrow_clear(row);
    mipcck_cutrow_add_coef(row, 3, -1.0);
    mipcck_cutrow_add_coef(row, 4, 1.0);
    mipcck_cutrow_add_coef(row, 5, 1.0);
    if (c.relaxed) {
      mipcck_cutrow_eliminate_slacks_relaxed(row, ctx);
    } else {
      mipcck_cutrow_eliminate_slacks(row, ctx);
    }
    for (int32_t k = 0; k < row->len; ++k) EXPECT_LT(row->idx[k], ctx->ncols) << c.relaxed;
    EXPECT_DOUBLE_EQ(mipcck_cutrow_get_coef(row, 0), c.x0) << c.relaxed;
    EXPECT_DOUBLE_EQ(mipcck_cutrow_get_coef(row, 1), c.x1) << c.relaxed;
    EXPECT_DOUBLE_EQ(mipcck_cutrow_get_coef(row, 2), c.x2) << c.relaxed;
    EXPECT_DOUBLE_EQ(row->rhs, c.rhs) << c.relaxed;
    EXPECT_EQ(row->origin, kCckComposite);
  }
}

// Terms of tiny products go into the rhs by the bound the row's sense
// asks for; an E row or a bound beyond 1e7 stops the walk (the later
// entries are not added) and the rhs is finished all the same.
TEST_F(CutRows, AddingARowRelaxesTinyProducts) {
  struct Case {
    char sense;
    double ub1;
    bool stopped;
    double rhs;
  } cases[] = {
      {'L', 4, false, 1e-8 * 4},                  // a > 0 in an L row: lower bound 0
      {'G', 4, false, 1e-8 * 4 - 1e-11 * 4},      // a > 0 in a G row: upper bound 4
      {'G', 1e8, true, 1e-8 * 4},                 // that bound is too large
      {'E', 4, true, 1e-8 * 4},                   // no direction to relax in
  };
  const int32_t ind[2] = {1, 2};
  const double val[2] = {1e-3, 1.0};
  for (const Case &c : cases) {
    ASSERT_EQ(mipcck_reserve_rows(in(), ctx, 1, 3), 0);
    mipcck_append_row(ctx, 2, ind, val, c.sense, 0, 4.0);
    const double ub1 = ctx->ub[1];
    ctx->ub[1] = c.ub1;
    CutRow *r = nullptr;
    ASSERT_EQ(mipcck_cutrow_new(in(), &r, ctx), 0);
    EXPECT_EQ(mipcck_cutrow_add_row_at(r, ctx, 3, 1e-8), c.stopped) << c.sense << c.ub1;
    EXPECT_EQ(mipcck_cutrow_get_coef(r, 1), 0.0) << c.sense << c.ub1;
    EXPECT_EQ(mipcck_cutrow_get_coef(r, 2), c.stopped ? 0.0 : 1e-8) << c.sense << c.ub1;
    EXPECT_NEAR(r->rhs, c.rhs, 1e-20) << c.sense << c.ub1;
    mipcck_free_slot(in(), &r);
    ctx->ub[1] = ub1;
    mipcck_drop_appended_rows(in(), ctx);
  }
}

// Columns eliminated through their defining rows: x2 is defined by the E
// row x0 + x2 = 3, so x1 + 2 x2 <= 7 becomes x1 - 2 x0 <= 1; a multiplier
// outside the allowed magnitudes or a zero limit changes nothing, and a
// fixed column goes into the rhs by its bound.
TEST_F(CutRows, SubstitutionThroughDefiningRows) {
  const int32_t defrow[3] = {-1, -1, 2};
  const double defcoef[3] = {0, 0, 1};
  struct Case {
    int32_t limit;
    double min_mult;
    bool fixed;
    int made;
    double x0, x2, rhs;
  } cases[] = {
      {1, 0.0, false, 1, -2, 0, 1},
      {0, 0.0, false, 0, 0, 2, 7},
      {1, 3.0, false, 0, 0, 2, 7},
      {1, 0.0, true, 1, 0, 0, 3},  // x2 fixed at 2
  };
  for (const Case &c : cases) {
    mipcck_cutrow_clear(row);
    mipcck_cutrow_add_coef(row, 1, 1.0);
    mipcck_cutrow_add_coef(row, 2, 2.0);
    mipcck_cutrow_set_rhs(row, 7.0);
    if (c.fixed) {
      ctx->lb[2] = ctx->ub[2] = 2.0;
    }
    int made = -1;
    mipcck_cutrow_substitute_defined(in(), row, ctx, c.limit, defrow, defcoef, c.min_mult, 1e6, &made);
    ctx->lb[2] = 0.0;
    ctx->ub[2] = 10.0;
    EXPECT_EQ(made, c.made) << c.limit << " " << c.min_mult << " " << c.fixed;
    EXPECT_DOUBLE_EQ(mipcck_cutrow_get_coef(row, 0), c.x0) << c.limit << " " << c.min_mult << " " << c.fixed;
    EXPECT_DOUBLE_EQ(mipcck_cutrow_get_coef(row, 1), 1.0);
    EXPECT_DOUBLE_EQ(mipcck_cutrow_get_coef(row, 2), c.x2) << c.limit << " " << c.min_mult << " " << c.fixed;
    EXPECT_DOUBLE_EQ(row->rhs, c.rhs) << c.limit << " " << c.min_mult << " " << c.fixed;
  }
}

// Small terms go into the rhs by the bound that keeps the row valid (the
// lower one for a positive coefficient, the upper one for a negative); an
// infinite bound keeps the term and clears the flag.
TEST_F(CutRows, DroppingSmallTermsByTheirBounds) {
  struct Case {
    double c2, ub2;
    int flag;
    int32_t len;
    double rhs;
  } cases[] = {
      {1e-4, 10, 1, 1, 1.0},
      {-1e-4, 10, 1, 1, 1.0 + 1e-3},
      {-1e-4, 1e20, 0, 2, 1.0},
  };
  for (const Case &c : cases) {
    ctx->ub[2] = c.ub2;
    mipcck_cutrow_clear(row);
    mipcck_cutrow_add_coef(row, 0, 1.0);
    mipcck_cutrow_add_coef(row, 2, c.c2);
    mipcck_cutrow_set_rhs(row, 1.0);
    int flag = -1;
    mipcck_cutrow_drop_small(row, ctx, &flag, 1e-3);
    EXPECT_EQ(flag, c.flag) << c.c2 << " " << c.ub2;
    EXPECT_EQ(row->len, c.len) << c.c2 << " " << c.ub2;
    EXPECT_DOUBLE_EQ(row->rhs, c.rhs) << c.c2 << " " << c.ub2;
    EXPECT_DOUBLE_EQ(mipcck_cutrow_get_coef(row, 0), 1.0);
  }
  ctx->ub[2] = 10.0;
}

// The tableau-row test: x1 + 0.5 x0 - 0.25 x2 <= rhs with x1 basic, x0 at
// its upper bound 1 and x2 at its lower bound 0.
TEST_F(CutRows, TableauRowOfAFractionalBasicColumn) {
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 4, 10};
  const int32_t status[3] = {2, 1, 0};
  struct Case {
    double key;
    bool x0_basic;
    double rhs, a;
    bool want;
    double floor;
  } cases[] = {
      {1.0, false, 2.8, 1e6, true, 2},     // value 2.3
      {1.0, false, 2.52, 1e6, false, 2},   // value 2.02: too close to 2
      {0.999, false, 2.8, 1e6, false, 0},  // the key column is not at 1
      {1.0, true, 2.8, 1e6, false, 0},     // a basic column with a coefficient
      {1.0, false, 2.8, 0.5, false, 0},    // x0's upper bound 1 is not below a
  };
  for (const Case &c : cases) {
    mipcck_cutrow_clear(row);
    mipcck_cutrow_add_coef(row, 1, c.key);
    mipcck_cutrow_add_coef(row, 0, 0.5);
    mipcck_cutrow_add_coef(row, 2, -0.25);
    mipcck_cutrow_set_rhs(row, c.rhs);
    int32_t st[3] = {status[0], status[1], status[2]};
    if (c.x0_basic) {
      st[0] = 1;
    }
    double fl = 0;
    EXPECT_EQ(mipcck_cutrow_fractional_basic(row, 1, lo, hi, st, c.a, 0.05, &fl), c.want) << c.key << " " << c.rhs;
    EXPECT_EQ(fl, c.floor) << c.key << " " << c.rhs;
  }
}

TEST_F(CutRows, IntegerPartOfARowAndUnboundedRelaxation) {
  // 0.5 (x1 + x2 - s1 = 1): x2 continuous goes into the rhs by its lower
  // bound 0, s1 (continuous slack) by its upper bound 13; x1 gets 0.5.
  const double rhs = mipcck_cutrow_add_row_integer(row, ctx, 1, 0.5);
  EXPECT_DOUBLE_EQ(mipcck_cutrow_get_coef(row, 1), 0.5);
  EXPECT_DOUBLE_EQ(rhs, 0.5 + 0.5 * 13);
  // An unbounded continuous column in the relaxing direction: rhs 1e75.
  ctx->ub[2] = 1e20;
  mipcck_cutrow_clear(row);
  EXPECT_EQ(mipcck_cutrow_add_row_integer(row, ctx, 2, -1.0), 1e75);
}

TEST_F(CutRows, GrowthAndAppendedRows) {
  // Work arrays twice: the second ensure allocates nothing new.
  ASSERT_EQ(mipcck_context_ensure(in(), ctx, 0, 0, 8), 0);
  double *d = ctx->dw1;
  ASSERT_EQ(mipcck_context_ensure(in(), ctx, 0, 0, 8), 0);
  EXPECT_EQ(d, ctx->dw1);
  // Reserving nothing keeps them; reserving rows drops them.
  ASSERT_EQ(mipcck_reserve_rows(in(), ctx, 0, 0), 0);
  EXPECT_NE(ctx->dw1, nullptr);
  ASSERT_EQ(mipcck_reserve_rows(in(), ctx, 2, 4), 0);
  EXPECT_EQ(ctx->dw1, nullptr);
  const int32_t ind[2] = {0, 1};
  const double val[2] = {1, 1};
  EXPECT_DOUBLE_EQ(mipcck_append_row(ctx, 2, ind, val, 'L', 1, 4), 4 - 2.5);
  EXPECT_DOUBLE_EQ(mipcck_append_row(ctx, 2, ind, val, 'E', 1, 4), 4 - 2.5);
  EXPECT_EQ(ctx->nrows, 5);
  EXPECT_EQ(ctx->ub[ctx->ncols + 4], 0.0);
  EXPECT_EQ(ctx->x[ctx->ncols + 4], 0.0);
  EXPECT_EQ(ctx->row_end[4] - ctx->row_begin[4], 2);  // no slack entry
  mipcck_drop_appended_rows(in(), ctx);
  EXPECT_EQ(ctx->nrows, 3);
  EXPECT_EQ(ctx->n, 6);
}

TEST_F(CutRows, GubAndPathArraysGrowOnlyForALargerRequest) {
  // {gub request, path request, gub capacity, path capacity, states kept}
  struct Case {
    int32_t gub, path, gub_cap, path_cap;
    bool kept;
  };
  const Case cases[] = {{4, 5, 4, 5, false}, {2, 3, 4, 5, true}, {-1, -1, 4, 5, true}, {8, 9, 8, 9, false}};
  int32_t *iw2 = nullptr, *iw11 = nullptr;
  for (const Case &c : cases) {
    ctx->gub_state = ctx->path_state = 1;
    ASSERT_EQ(mipcck_context_ensure(in(), ctx, c.gub, c.path, 2 | 16), 0) << c.gub;
    EXPECT_EQ(ctx->gub_capacity, c.gub_cap);
    EXPECT_EQ(ctx->path_capacity, c.path_cap);
    EXPECT_EQ(ctx->gub_state, c.kept ? 1 : 0);
    EXPECT_EQ(ctx->path_state, c.kept ? 1 : 0);
    EXPECT_EQ(ctx->work_groups, 2 | 16);
    // The arrays sized by n stay whatever the capacities do.
    if (iw2 != nullptr) {
      EXPECT_EQ(ctx->iw2, iw2);
    }
    if (iw11 != nullptr) {
      EXPECT_EQ(ctx->iw11, iw11);
    }
    iw2 = ctx->iw2;
    iw11 = ctx->iw11;
  }
}

TEST_F(CutRows, BorrowingContextCopiesTheRowsItGrows) {
  // A context that borrows this one's rows, as a node context borrows the
  // search state's: growing it must leave the lent arrays untouched.
  SeparationContext *b = nullptr;
  ASSERT_EQ(mipcck_context_new(in(), &b, nullptr, lp, nullptr, 0, 0, 1), 0);
  b->row_begin = ctx->row_begin;
  b->row_end = ctx->row_end;
  b->row_col = ctx->row_col;
  b->row_val = ctx->row_val;
  b->ctype = ctx->ctype;
  b->entries = b->entries_created = b->entry_capacity = ctx->entries;
  // Right-hand sides and senses are the borrower's own.
  b->row_rhs = static_cast<double *>(zlvsys_malloc(in()->allocator, 3 * sizeof(double)));
  b->row_sense = static_cast<char *>(zlvsys_malloc(in()->allocator, 3));
  std::memcpy(b->row_rhs, ctx->row_rhs, 3 * sizeof(double));
  std::memcpy(b->row_sense, ctx->row_sense, 3);
  ASSERT_EQ(mipcck_load_bounds(in(), b, ctx->lb, ctx->ub), 0);
  ASSERT_EQ(mipcck_private_entries(in(), b), 0);
  ASSERT_NE(b->row_col_w, nullptr);
  std::vector<int32_t> cols(ctx->row_col, ctx->row_col + ctx->entries);
  const int64_t *lent_begin = ctx->row_begin;
  ASSERT_EQ(mipcck_reserve_rows(in(), b, 1, 3), 0);
  EXPECT_NE(b->row_begin, lent_begin);
  EXPECT_NE(b->row_col, ctx->row_col);
  EXPECT_EQ(std::vector<int32_t>(b->row_col, b->row_col + ctx->entries), cols);
  EXPECT_EQ(std::vector<int32_t>(ctx->row_col, ctx->row_col + ctx->entries), cols);
  const int32_t ind[1] = {2};
  const double val[1] = {1};
  mipcck_append_row(b, 1, ind, val, 'L', 1, 7);
  EXPECT_EQ(b->nrows, 4);
  EXPECT_EQ(ctx->nrows, 3);
  // Growing the copy again keeps it: its rows and the new row stay.
  const int64_t first_end = b->entries;
  ASSERT_EQ(mipcck_reserve_rows(in(), b, 1, 3), 0);
  EXPECT_EQ(std::vector<int32_t>(b->row_col, b->row_col + ctx->entries), cols);
  EXPECT_EQ(b->row_col[first_end - 2], 2);
  mipcck_append_row(b, 1, ind, val, 'G', 1, 1);
  EXPECT_EQ(b->nrows, 5);
  EXPECT_EQ(b->row_col_w, b->row_col);
  EXPECT_EQ(std::vector<int32_t>(b->row_col, b->row_col + ctx->entries), cols);
  mipcck_context_free(in(), &b);
  EXPECT_EQ(b, nullptr);
}

TEST_F(CutRows, TightenBoundsWithCallerArrays) {
  std::vector<double> caller_lb(6, 0.0), caller_ub(6, 100.0);
  caller_lb[1] = 2;
  mipcck_tighten_lb(ctx, caller_lb.data(), 1, 1.0);
  EXPECT_EQ(ctx->lb[1], 2.0);  // the caller's larger value wins
  mipcck_tighten_lb(ctx, caller_lb.data(), 4, 1.0);
  EXPECT_EQ(ctx->lb[4], 1.0);
  EXPECT_EQ(caller_lb[4], 0.0);  // slack lower bounds are never passed on
  mipcck_tighten_ub(ctx, caller_ub.data(), 4, 7.0);
  EXPECT_EQ(ctx->ub[4], 7.0);
  EXPECT_EQ(caller_ub[4], 7.0);
}

TEST_F(CutRows, BoundsImpliedByARowTightenTheContextAndPassOn) {
  std::vector<double> caller_lb(6, 0.0), caller_ub(6, 100.0);
  std::vector<int32_t> list(6, -1);
  int32_t count = -1;
  // x1 + x2 <= 2.5: the integer x1 rounds down to 2, the continuous x2
  // keeps 2.5 with the feasibility allowance.
  mipcck_cutrow_add_coef(row, 1, 1.0);
  mipcck_cutrow_add_coef(row, 2, 1.0);
  row->rhs = 2.5;
  ASSERT_EQ(mipcck_cutrow_tighten_bounds(in(), row, ctx, caller_lb.data(), caller_ub.data(), &count, list.data()), 0);
  EXPECT_EQ(ctx->ub[1], 2.0);
  EXPECT_GE(ctx->ub[2], 2.5);
  EXPECT_LT(ctx->ub[2], 2.5 + 1e-4);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[1], 2);
  EXPECT_EQ(caller_ub[1], 2.0);
  EXPECT_EQ(caller_ub[2], ctx->ub[2]);
  // x0 + s1 <= 3 tightens the slack of row 1 in the context; with one model
  // row that slack belongs to a cut row and is not passed on.
  mipcck_cutrow_clear(row);
  ctx->model_rows = 1;
  mipcck_cutrow_add_coef(row, 0, 1.0);
  mipcck_cutrow_add_coef(row, 4, 1.0);
  row->rhs = 3.0;
  ASSERT_EQ(mipcck_cutrow_tighten_bounds(in(), row, ctx, caller_lb.data(), caller_ub.data(), &count, list.data()), 0);
  EXPECT_LT(ctx->ub[4], 3.0 + 1e-4);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(caller_ub[4], 100.0);
  // A row whose minimum activity is infinite implies nothing.
  mipcck_cutrow_clear(row);
  ctx->lb[2] = -1e20;
  const double ub1 = ctx->ub[1];
  mipcck_cutrow_add_coef(row, 1, 1.0);
  mipcck_cutrow_add_coef(row, 2, 1.0);
  row->rhs = 0.5;
  ASSERT_EQ(mipcck_cutrow_tighten_bounds(in(), row, ctx, nullptr, nullptr, &count, nullptr), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ctx->ub[1], ub1);
}

// Bounds derived without outputs need no list array: with every
// allocation failing the context's bounds are still tightened, while
// asking for a count needs the list and gives 1001.
TEST_F(CutRows, BoundsFromARowWithoutOutputsNeedNoListArray) {
  mipcck_cutrow_add_coef(row, 1, 1.0);
  mipcck_cutrow_add_coef(row, 2, 1.0);
  row->rhs = 2.5;
  ASSERT_EQ(ctx->tw1, nullptr);
  zelvo_test::FailAllocator failing(1, true);
  Allocator *saved = in()->allocator;
  in()->allocator = failing.get();
  EXPECT_EQ(mipcck_cutrow_tighten_bounds(in(), row, ctx, nullptr, nullptr, nullptr, nullptr), 0);
  int32_t count = -1;
  const int want_count = mipcck_cutrow_tighten_bounds(in(), row, ctx, nullptr, nullptr, &count, nullptr);
  in()->allocator = saved;
  EXPECT_EQ(ctx->ub[1], 2.0);
  EXPECT_EQ(want_count, 1001);
}

}  // namespace

namespace {

// The separators' reduced costs: the node LP's column reduced costs, and
// at a row's slack position the slack's reduced cost (the dual negated but
// on a 'G' row); values below 1e-6 read as 0. Loaded once per context.
TEST_F(CutRows, NodeLpReducedCostsAndSlackDuals) {
  // The fixture's rows under min -x0 - 3 x1 + 2 x2, solved.
  const int cols[3] = {0, 1, 2};
  const double obj[3] = {-1, -3, 2};
  ASSERT_EQ(ZLVchgobj(env, lp, 3, cols, obj), 0);
  ASSERT_EQ(ZLVlpopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  double dj[3], pi[3];
  ASSERT_EQ(ZLVgetdj(env, lp, dj, 0, 2), 0);
  ASSERT_EQ(ZLVgetpi(env, lp, pi, 0, 2), 0);
  SeparationContext *rc = nullptr;
  ASSERT_EQ(mipcck_context_new(in(), &rc, nullptr, lp, nullptr, 1, 1, 1), 0);
  ASSERT_EQ(mipcck_load_types(in(), rc, lp, "CCC"), 0);
  ASSERT_EQ(mipcck_load_redcosts(in(), rc, lp), 0);
  ASSERT_NE(rc->redcost, nullptr);
  auto shown = [](double v) { return std::fabs(v) < 1e-6 ? 0.0 : v; };
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(rc->redcost[j], shown(dj[j]), 1e-9) << j;
  const double slack[3] = {-pi[0], pi[1], -pi[2]};
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(rc->redcost[3 + r], shown(slack[r]), 1e-9) << r;
  int nonzero = 0;
  for (int p = 0; p < 6; ++p) nonzero += rc->redcost[p] != 0.0;
  EXPECT_GT(nonzero, 0);
  // A second load keeps the first one's values.
  double *first = rc->redcost;
  ASSERT_EQ(mipcck_load_redcosts(in(), rc, lp), 0);
  EXPECT_EQ(rc->redcost, first);
  mipcck_context_free(in(), &rc);
}

TEST_F(CutRows, RowScoreOfTheDispatcher) {
  // x = (1, 1.5, 2) in the boxes [0, 1], [0, 4], [0, 10].
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 4, 10};
  const double q0[3] = {0, 0, 0}, free_rc[3] = {0, 0, 0};
  struct Case {
    int32_t a, b;  // columns
    double va, vb, rhs;
    bool bounds;
    const double *q;
    const double *r;
    double score;
  } cases[] = {
      // x1 + x2 <= 3: violation 0.5 over the Euclidean norm.
      {1, 2, 1, 1, 3, false, nullptr, nullptr, 0.5 / std::sqrt(2.0)},
      // The incumbent q = 0 meets it with slack 3: a tenth.
      {1, 2, 1, 1, 3, false, q0, nullptr, 0.05 / std::sqrt(2.0)},
      // -x0 + x1 <= 0: x0 sits at the bound that minimises -x0, so only x1
      // counts in the norm.
      {0, 1, -1, 1, 0, true, nullptr, nullptr, 0.5},
      // With zero reduced costs x1 may fall by 0.1 (x0 cannot rise): the
      // 0.4 left over sqrt(2) raises the score.
      {0, 1, -1, 1, 0, true, nullptr, free_rc, 0.5 * (1 + 0.4 / std::sqrt(2.0))},
      // A point q on the row leaves the score alone.
      {0, 1, -1, 1, 0, true, q0, nullptr, 0.5},
  };
  for (const Case &c : cases) {
    mipcck_cutrow_clear(row);
    mipcck_cutrow_add_coef(row, c.a, c.va);
    mipcck_cutrow_add_coef(row, c.b, c.vb);
    mipcck_cutrow_set_rhs(row, c.rhs);
    double viol = 0, big = 0, nrm = 0;
    const double s = mipcck_cutrow_violation(row, ctx->x, c.q, c.bounds ? lo : nullptr, c.bounds ? hi : nullptr, c.r,
                                             0.001, &viol, &big, &nrm);
    EXPECT_NEAR(s, c.score, 1e-12) << c.a << " " << c.b << " " << (c.q != nullptr) << (c.r != nullptr);
    EXPECT_DOUBLE_EQ(viol, 0.5);
    EXPECT_DOUBLE_EQ(nrm, std::sqrt(2.0));
  }
}

TEST_F(CutRows, NodeBoundsOfColumnsAndSlacks) {
  // At the node x1 lies in [1, 3.5]: the integer column gets [1, 3] and the
  // slack of x0 + 2 x1 <= 5 the upper bound 5 - 2 = 3 (globally 5); the "G"
  // row's slack x1 + x2 - 1 <= 3 + 10 - 1 = 12 (globally 13).
  const int idx[2] = {1, 1};
  const char lu[2] = {'L', 'U'};
  const double bd[2] = {1, 3.5};
  ASSERT_EQ(ZLVchgbds(env, lp, 2, idx, lu, bd), 0);
  ASSERT_EQ(mipcck_load_node_bounds(in(), ctx, nullptr, lp, nullptr), 0);
  EXPECT_EQ(ctx->local_lb[1], 1.0);
  EXPECT_EQ(ctx->local_ub[1], 3.0);
  EXPECT_EQ(ctx->local_ub[3], 3.0);
  EXPECT_EQ(ctx->local_ub[4], 12.0);
  EXPECT_EQ(ctx->local_ub[5], 0.0);
  // The global bounds stay.
  EXPECT_EQ(ctx->ub[3], 5.0);
  EXPECT_EQ(ctx->ub[1], 4.0);
  // A slack bound kept tighter globally (as the search state may hold it)
  // does not enter the node's, which comes from the row over the node's
  // column bounds alone.
  ctx->ub[3] = 2.0;
  ASSERT_EQ(mipcck_load_node_bounds(in(), ctx, nullptr, lp, nullptr), 0);
  EXPECT_EQ(ctx->local_ub[3], 3.0);
}

}  // namespace
