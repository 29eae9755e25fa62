// The working problem that presolve copies: a continuous problem itself, a
// mixed-integer one a linearised copy whose reformulation records move to
// the problem.
#include "gcfixture.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/model/query.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class Working : public GcTest {
 protected:
  void TearDown() override {
    if (lp != nullptr) preutil_free_attachments(env, lp);
    GcTest::TearDown();
  }
  void make_mip() {
    const int j = 9;
    ASSERT_EQ(ZLVchgctype(handle, lp, 1, &j, "B"), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
  }
  // y = x0 = min(x1, x2) with selectors, and x9 = 1 -> x3 <= 1.
  void add_constraints() {
    const int64_t beg[] = {0, 1};
    const int32_t ind[] = {1, 2};
    const double v[] = {1, 1};
    ASSERT_EQ(constraints_minexpr_add(env, lp, 0, 2, 2, beg, 1e20, ind, v, nullptr), 0);
    ASSERT_EQ(add_ind(9, 3), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
  }
};

TEST_F(Working, ContinuousProblemIsItsOwnWorkingProblem) {
  ZLVLP *w = nullptr;
  ASSERT_EQ(mipbblin_gc_block_ensure(env, lp), 0);
  ASSERT_EQ(preutil_prepare_working(env, lp, &w, 0, nullptr), 0);
  EXPECT_EQ(w, lp);
  EXPECT_EQ(block(), nullptr);  // the empty block is released
}

TEST_F(Working, MixedIntegerProblemGetsALinearisedCopy) {
  make_mip();
  add_constraints();
  for (int flag : {0, 2}) {
    SCOPED_TRACE(flag);
    ZLVLP *w = nullptr;
    ASSERT_EQ(preutil_prepare_working(env, lp, &w, flag, nullptr), 0);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w, lp);
    // The problem is as it was; the copy has the rows and columns of the
    // linearisation and no general-constraint block.
    EXPECT_EQ(lp->lpdata->cols, 10);
    EXPECT_EQ(lp->lpdata->rows, 0);
    EXPECT_EQ(mipbblin_gc_count(env, lp, GC_KIND_MIN), 1);
    EXPECT_EQ(mipbblin_gc_count(env, lp, GC_KIND_INDICATOR), 1);
    EXPECT_GT(w->lpdata->rows, 0);
    EXPECT_EQ(w->lpdata->gconstr, nullptr);
    EXPECT_EQ(w->attach_head, nullptr);
    // The min's record moved to the problem and extends its points to the
    // copy's columns.
    ASSERT_NE(lp->attach_head, nullptr);
    std::vector<double> p(size_t(w->lpdata->cols), 0.0);
    ASSERT_EQ(mipbblin_reform_extend(env, lp, p.data()), 0);
    EXPECT_EQ(ZLVgetstat(handle, lp), 0);
    preutil_free_attachments(env, lp);
    load_freeprob(env, &w);
  }
  // A presolve state made without a working problem is made of such a
  // copy: the problem's columns first, then the copy's; the records stay
  // with the problem as long as the state.
  ASSERT_EQ(preutil_create_presolve(env, lp, nullptr, 0, 0, 0), 0);
  ASSERT_NE(lp->presolve, nullptr);
  EXPECT_GE(lp->presolve->ncols, 10);
  EXPECT_GT(lp->presolve->nrows, 0);
  EXPECT_NE(lp->attach_head, nullptr);
  EXPECT_EQ(lp->lpdata->cols, 10);
  preutil_free_presolve(env, lp);
  EXPECT_EQ(lp->attach_head, nullptr);
}

// Indicator constraints of a problem that reaches the presolve driver (a
// working copy's set) keep its presolve state in mode 1; without them
// mode 0 stays 0.
TEST_F(Working, IndicatorConstraintsRaiseThePresolveMode) {
  make_mip();
  // A column to remove, so that the finish keeps the state.
  const double one = 1;
  ASSERT_EQ(ZLVnewcols(handle, lp, 1, &one, nullptr, &one, "I", nullptr), 0);
  for (bool with : {false, true}) {
    SCOPED_TRACE(with);
    if (with) {
      IndicatorSet *set = nullptr;
      ASSERT_EQ(mipivar_create(env, 1, &set), 0);
      ASSERT_EQ(mipivar_add(env, set, 9, 3, 0, 'L', 1.0, -1, nullptr), 0);
      lp->lpdata->indset = set;
    }
    ASSERT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 0) << errors;
    ASSERT_NE(lp->presolve, nullptr);
    EXPECT_EQ(lp->presolve->mode, with ? 1 : 0);
    preadv_freepresolve(env, lp);
  }
}

TEST_F(Working, CrossingBoundsOfTheCopy) {
  make_mip();
  add_constraints();
  const int j = 5;
  const double lb = 8, ub = 2;
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, "L", &lb), 0);
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, "U", &ub), 0);
  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_PREIND, 0), 0);
  ZLVLP *w = nullptr;
  EXPECT_EQ(preutil_prepare_working(env, lp, &w, 0, nullptr), 1117);
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(lp->attach_head, nullptr);
}

TEST_F(Working, FlaggedColumnsAreLockedInThePresolveState) {
  ASSERT_EQ(add_ind(9, 3), 0);
  PresolveState ps{};
  ps.col_capacity = 12;
  ASSERT_EQ(mipbblin_mark_flagged_columns(env, block(), &ps), 0);
  ASSERT_NE(ps.col_lock, nullptr);
  for (int j = 0; j < 12; ++j) EXPECT_EQ(ps.col_lock[j], j == 9 ? 0x38000 : 0) << j;
  // Existing flags are kept.
  ps.col_lock[9] = 1;
  ps.col_lock[3] = 0x7000;
  ASSERT_EQ(mipbblin_mark_flagged_columns(env, block(), &ps), 0);
  EXPECT_EQ(ps.col_lock[9], 0x38001);
  EXPECT_EQ(ps.col_lock[3], 0x7000);
  zlvsys_free(env->allocator, &ps.col_lock);
}

}  // namespace
