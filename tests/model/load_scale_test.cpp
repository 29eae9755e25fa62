#include <gtest/gtest.h>

#include <vector>

#include "loadfixture.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"

namespace {

// Two rows, two columns: [4 100; 0.5 2], bounds [0, 10].
ModelSpec two_by_two() {
  ModelSpec s;
  s.obj = {3, 6};
  s.lb = {0, 0};
  s.ub = {10, 10};
  s.rhs = {8, 3};
  s.sense = "LG";
  s.beg = {0, 2};
  s.cnt = {2, 2};
  s.ind = {0, 1, 0, 1};
  s.val = {4, 0.5, 100, 2};
  return s;
}

struct Snapshot {
  std::vector<std::vector<std::pair<int32_t, double>>> cols;
  std::vector<double> obj, lb, ub, rhs;
};

Snapshot snap(const ZLVLP *lp) {
  Snapshot s;
  const LpData *d = lp->lpdata;
  for (int32_t j = 0; j < d->wcols; ++j) {
    s.cols.push_back(column(lp, j));
    s.obj.push_back(d->obj[j]);
    s.lb.push_back(d->lb[j]);
    s.ub.push_back(d->ub[j]);
  }
  s.rhs.assign(d->rhs, d->rhs + d->rows);
  return s;
}

void expect_same(const Snapshot &a, const Snapshot &b) {
  EXPECT_EQ(a.cols, b.cols);
  EXPECT_EQ(a.obj, b.obj);
  EXPECT_EQ(a.lb, b.lb);
  EXPECT_EQ(a.ub, b.ub);
  EXPECT_EQ(a.rhs, b.rhs);
}

TEST(ScaleRules, PowerOfTwoRounding) {
  const std::pair<double, double> cases[] = {
      {3, 2}, {0.7, 0.5}, {1.6, 2}, {1, 1}, {1.5, 1}, {0.75, 1}, {100, 128},
      {0.25, 0.25}, {20, 16}, {1e-80, 0x1p-249}, {0.001, 0x1p-10},
  };
  for (auto [v, want] : cases) EXPECT_EQ(load_round_pow2(v), want) << v;
}

TEST(ScaleRules, BoundSafeguard) {
  struct Case {
    double s, lb, ub, want;
  };
  const Case cases[] = {
      {4, 5e19, 1e20, 0.2},                      // rule 2; rounds to 0.25
      {1, 0, 1e-11, 1},                          // range below 1e-10: untouched
      {1e21, 0, 1, 1e19},                        // rule 1
      {1e-3, 0, 1e-7, 2.1000000000000002e-10 / 1e-7},  // rule 4
      {100, 0, 1e-7, 1e-6 / (2.1 * 1e-7)},       // rule 5
      {2, -1e30, 1e30, 2},                       // infinite bounds
  };
  for (const Case &c : cases) EXPECT_EQ(load_scale_safeguard(c.s, c.lb, c.ub, 1e-6), c.want) << c.s;
  EXPECT_EQ(load_round_pow2(load_scale_safeguard(4, 5e19, 1e20, 1e-6)), 0.25);
}

TEST_F(LoadTest, EquilibrationFactors) {
  ZLVLP *lp = build(two_by_two());
  ASSERT_NE(lp, nullptr);
  const Snapshot before = snap(lp);
  load_scale(env, lp, 0);
  const LpData *d = lp->lpdata;
  ASSERT_TRUE(ouris_is_scaled(lp));
  EXPECT_EQ(d->scale_mode, 0);
  EXPECT_EQ(d->rowscale[0], 128.0);
  EXPECT_EQ(d->rowscale[1], 2.0);
  EXPECT_EQ(d->colscale[0], 0.25);
  EXPECT_EQ(d->colscale[1], 1.0);
  EXPECT_EQ(d->min_rowscale, 2.0);
  EXPECT_EQ(d->min_colscale, 0.25);
  EXPECT_EQ(column(lp, 0), (std::vector<std::pair<int32_t, double>>{{0, 0.125}, {1, 1.0}}));
  EXPECT_EQ(column(lp, 1), (std::vector<std::pair<int32_t, double>>{{0, 0.78125}, {1, 1.0}}));
  EXPECT_EQ(d->rhs[0], 8.0 / 128);
  EXPECT_EQ(d->obj[0], 12.0);
  EXPECT_EQ(d->ub[0], 2.5);
  // Unscaling for a change restores the data exactly and keeps the factors;
  // the same mode then re-applies them.
  load_prepare_for_change(env, lp);
  EXPECT_FALSE(ouris_is_scaled(lp));
  expect_same(snap(lp), before);
  EXPECT_TRUE(load_has_scale_factors(lp));
  load_scale(env, lp, 0);
  EXPECT_TRUE(ouris_is_scaled(lp));
  // ZLVunscaleprob drops the factors.
  EXPECT_EQ(ZLVunscaleprob(handle, lp), 0);
  EXPECT_FALSE(ouris_is_scaled(lp));
  EXPECT_FALSE(load_has_scale_factors(lp));
  EXPECT_EQ(d->scale_mode, -1);
  expect_same(snap(lp), before);
  load_freeprob(env, &lp);
}

TEST_F(LoadTest, GeometricFactors) {
  ZLVLP *lp = build(two_by_two());
  ASSERT_NE(lp, nullptr);
  const Snapshot before = snap(lp);
  load_scale(env, lp, 1);
  const LpData *d = lp->lpdata;
  ASSERT_TRUE(ouris_is_scaled(lp));
  EXPECT_EQ(d->scale_mode, 1);
  EXPECT_EQ(d->rowscale[0], 16.0);
  EXPECT_EQ(d->rowscale[1], 1.0);
  EXPECT_EQ(d->colscale[0], 0.5);
  EXPECT_EQ(d->colscale[1], 4.0);
  EXPECT_EQ(column(lp, 1), (std::vector<std::pair<int32_t, double>>{{0, 1.5625}, {1, 0.5}}));
  load_discard_scaling(env, lp);
  EXPECT_EQ(d->scale_mode, -1);
  expect_same(snap(lp), before);
  load_freeprob(env, &lp);
}

TEST_F(LoadTest, WellScaledModelIsLeftAlone) {
  ModelSpec s = two_by_two();
  s.val = {1, 2, 5, 0.9};
  ZLVLP *lp = build(s);
  ASSERT_NE(lp, nullptr);
  load_scale(env, lp, 0);
  EXPECT_EQ(lp->lpdata->scale_mode, -2);
  EXPECT_FALSE(ouris_is_scaled(lp));
  load_scale(env, lp, 1);
  EXPECT_EQ(lp->lpdata->scale_mode, -2);
  EXPECT_FALSE(load_has_scale_factors(lp));
  load_freeprob(env, &lp);
}

// A first column whose only entries are tiny non-zeros seeds the smallest
// magnitude with the last of them, so the model is scaled.
TEST_F(LoadTest, TinyFirstColumnSeedsTheScalingTest) {
  ModelSpec s = two_by_two();
  s.val = {1e-14, 5e-14, 5, 0.9};
  ZLVLP *lp = build(s);
  ASSERT_NE(lp, nullptr);
  load_scale(env, lp, 0);
  EXPECT_EQ(lp->lpdata->scale_mode, 0);
  EXPECT_TRUE(ouris_is_scaled(lp));
  load_freeprob(env, &lp);
  // All-zero entries seed nothing: the next column decides.
  s.val = {0, 0, 5, 0.9};
  lp = build(s);
  ASSERT_NE(lp, nullptr);
  load_scale(env, lp, 0);
  EXPECT_EQ(lp->lpdata->scale_mode, -2);
  load_freeprob(env, &lp);
}

// Every allocation of either form failing in turn: the problem is left
// unscaled with no factors and mode -1, the warning says why, nothing
// leaks, and the data are as before. The sweep ends when scaling succeeds.
TEST_F(LoadTest, ScalingWithoutMemoryLeavesTheProblemUnscaled) {
  close();
  zelvo_test::FailAllocator fa;
  open(&fa);
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    ZLVLP *lp = build(two_by_two());
    ASSERT_NE(lp, nullptr);
    const Snapshot before = snap(lp);
    const int64_t live = fa.live();
    int failures = 0;
    for (int64_t k = 1; k < 50; ++k) {
      warnings.lines.clear();
      fa.set_fail_at(fa.requests() + k);
      load_scale(env, lp, mode);
      fa.set_fail_at(0);
      if (ouris_is_scaled(lp)) break;
      ++failures;
      EXPECT_EQ(lp->lpdata->scale_mode, -1) << k;
      EXPECT_FALSE(load_has_scale_factors(lp)) << k;
      EXPECT_EQ(fa.live(), live) << k;
      EXPECT_EQ(warnings.lines, std::vector<std::string>{"Not enough memory to scale.\n"}) << k;
      expect_same(snap(lp), before);
    }
    EXPECT_TRUE(ouris_is_scaled(lp));
    EXPECT_EQ(lp->lpdata->scale_mode, mode);
    EXPECT_GE(failures, mode == 0 ? 2 : 4);  // factor arrays; and the two work arrays
    load_freeprob(env, &lp);
  }
  close();  // before the allocator it was opened with goes out of scope
}

TEST_F(LoadTest, ScalingKeepsBasisValuesInStep) {
  ZLVLP *lp = build(two_by_two());
  ASSERT_EQ(load_alloc_basis(env, lp), 0);
  BasisRecord *b = lp->basis;
  b->x = load_alloc<double>(env->allocator, 2);
  b->rowval = load_alloc<double>(env->allocator, 2);
  b->dj = load_alloc<double>(env->allocator, 2);
  b->pi = load_alloc<double>(env->allocator, 2);
  for (int k = 0; k < 2; ++k) b->x[k] = b->rowval[k] = b->dj[k] = b->pi[k] = 3.0;
  load_scale(env, lp, 0);
  EXPECT_EQ(b->x[0], 3.0 * 0.25);
  EXPECT_EQ(b->rowval[0], 3.0 / 128);
  EXPECT_EQ(b->dj[0], 3.0 / 0.25);
  EXPECT_EQ(b->pi[0], 3.0 * 128);
  load_prepare_for_change(env, lp);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(b->x[k], 3.0);
    EXPECT_EQ(b->pi[k], 3.0);
  }
  load_freeprob(env, &lp);
}

// A column added to a problem held scaled takes its reduced cost from the
// held duals and entries, both in the scaled form: c - pi.a in the caller's
// units once unscaled again. Both paths (in place, through the cache).
TEST_F(LoadTest, ColumnAddedToAScaledProblemGetsItsReducedCost) {
  for (bool in_place : {true, false}) {
    SCOPED_TRACE(in_place);
    ModelSpec shape = two_by_two();
    if (in_place) shape.colcap = 8, shape.rowcap = 8, shape.nzcap = 64;
    ZLVLP *lp = build(shape);
    load_scale(env, lp, 0);
    ASSERT_TRUE(ouris_is_scaled(lp));
    ASSERT_EQ(load_alloc_basis(env, lp), 0);
    BasisRecord *b = lp->basis;
    b->dj = load_alloc<double>(env->allocator, 64);
    b->pi = load_alloc<double>(env->allocator, 64);
    const double *r = lp->lpdata->act_rowscale;
    ASSERT_NE(r[0], 1.0);
    const double pi[2] = {1, 2};
    for (int i = 0; i < 2; ++i) b->pi[i] = pi[i] * r[i];
    const double obj = 5, val[2] = {1, 1};
    const int64_t beg = 0;
    const int32_t ind[2] = {0, 1};
    ASSERT_EQ(uchange_addcols(env, lp, 1, 2, &obj, &beg, ind, val, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    load_prepare_for_change(env, lp);
    EXPECT_DOUBLE_EQ(b->dj[2], obj - (pi[0] * val[0] + pi[1] * val[1]));
    load_freeprob(env, &lp);
  }
}

// The clone of a scaled problem holds its unscaled model and no factors,
// range columns included; the source stays scaled.
TEST_F(LoadTest, CloneOfScaledProblemIsUnscaled) {
  ZLVLP *src = build(small_model());
  ZLVLP *ref = build(small_model());
  ASSERT_NE(src, nullptr);
  src->lpdata->ub[2] = 100;
  ref->lpdata->ub[2] = 100;
  src->lpdata->objoffset = ref->lpdata->objoffset = 2.5;
  load_scale(env, src, 1);
  ASSERT_TRUE(ouris_is_scaled(src));
  const Snapshot scaled = snap(src);
  int status = -1;
  ZLVLP *copy = ZLVcloneprob(handle, src, &status);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(ouris_is_scaled(copy));
  EXPECT_FALSE(load_has_scale_factors(copy));
  expect_same(snap(copy), snap(ref));
  EXPECT_EQ(copy->lpdata->objoffset, 2.5);
  EXPECT_EQ(copy->lpdata->colcap, copy->lpdata->wcols);  // no spare room
  EXPECT_TRUE(ouris_is_scaled(src));
  expect_same(snap(src), scaled);

  // A working copy keeps the scaling: equal factors, equal scaled values.
  ZLVLP *work = load_clone_problem_for_node(env, src, 0, &status);
  ASSERT_NE(work, nullptr);
  EXPECT_TRUE(ouris_is_scaled(work));
  expect_same(snap(work), scaled);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(work->lpdata->rowscale[i], src->lpdata->rowscale[i]);
  for (int32_t j = 0; j < 4; ++j) EXPECT_EQ(work->lpdata->colscale[j], src->lpdata->colscale[j]);
  EXPECT_EQ(work->lpdata->scale_mode, 1);
  load_prepare_for_change(env, work);
  expect_same(snap(work), snap(ref));
  load_freeprob(env, &work);
  load_freeprob(env, &copy);
  load_freeprob(env, &src);
  load_freeprob(env, &ref);
}

TEST_F(LoadTest, CloneMapsTypesAndCallbacks) {
  const std::pair<int32_t, int32_t> types[] = {{4, 0}, {9, 5}, {12, 10}, {0, 0}, {1, 1}};
  auto cb = reinterpret_cast<GenericCallbackFunc>(0x99);
  for (auto [from, to] : types) {
    ZLVLP *src = build(small_model());
    src->probtype = from;
    src->own_callback = GenericCallback{cb, 3, nullptr};
    int status = -1;
    ZLVLP *copy = load_cloneprob(env, src, &status);
    ASSERT_NE(copy, nullptr) << from;
    EXPECT_EQ(copy->probtype, to);
    EXPECT_EQ(copy->active_callback, &copy->own_callback);
    EXPECT_EQ(copy->own_callback.func, cb);
    EXPECT_EQ(copy->own_callback.mask, 3u);

    ZLVLP *shared = load_clone_problem_for_node(env, src, 1, &status);
    ZLVLP *plain = load_clone_problem_for_node(env, src, 0, &status);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(shared->probtype, from);
    EXPECT_EQ(shared->active_callback, src->active_callback);
    EXPECT_EQ(plain->active_callback, &plain->own_callback);
    EXPECT_EQ(plain->own_callback.func, nullptr);
    load_freeprob(env, &plain);
    load_freeprob(env, &shared);
    load_freeprob(env, &copy);
    load_freeprob(env, &src);
  }

  // A fixed-type problem is cloned from its fixed form.
  ModelSpec other = small_model();
  other.obj = {5, 5, 5};
  ZLVLP *mip = build(small_model());
  mip->probtype = ZLV_PROB_FIXEDMILP;
  mip->fixed_form = build(other);
  int status = -1;
  ZLVLP *copy = ZLVcloneprob(handle, mip, &status);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->lpdata->obj[0], 5.0);
  load_freeprob(env, &copy);
  load_freeprob(env, &mip);
  EXPECT_EQ(env->list_count, 0u);
}

}  // namespace

// The scaling of one problem handed to another: a scaled source leaves the
// target scaled with the same factors and values; an unscaled source with
// factors hands over inactive factors; a source without factors takes the
// target's away.
TEST_F(LoadTest, ScalingCopiedBetweenProblems) {
  ZLVLP *src = build(small_model());
  ZLVLP *dst = build(small_model());
  ZLVLP *ref = build(small_model());
  ASSERT_NE(dst, nullptr);
  src->lpdata->ub[2] = dst->lpdata->ub[2] = ref->lpdata->ub[2] = 100;
  load_scale(env, src, 1);
  ASSERT_TRUE(ouris_is_scaled(src));
  const Snapshot scaled = snap(src);

  ASSERT_EQ(load_copy_scaling(env, dst, src), 0);
  EXPECT_TRUE(ouris_is_scaled(dst));
  expect_same(snap(dst), scaled);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(dst->lpdata->rowscale[i], src->lpdata->rowscale[i]);
  for (int32_t j = 0; j < 4; ++j) EXPECT_EQ(dst->lpdata->colscale[j], src->lpdata->colscale[j]);
  EXPECT_EQ(dst->lpdata->scale_mode, -1);  // the target's mode is its own

  load_prepare_for_change(env, src);
  ASSERT_TRUE(load_has_scale_factors(src));
  ASSERT_EQ(load_copy_scaling(env, dst, src), 0);
  EXPECT_FALSE(ouris_is_scaled(dst));
  EXPECT_TRUE(load_has_scale_factors(dst));
  expect_same(snap(dst), snap(ref));

  load_discard_scaling(env, src);
  ASSERT_EQ(load_copy_scaling(env, dst, src), 0);
  EXPECT_FALSE(load_has_scale_factors(dst));
  expect_same(snap(dst), snap(ref));
  load_freeprob(env, &src);
  load_freeprob(env, &dst);
  load_freeprob(env, &ref);
}

// A working copy re-creates the node QCP and indefinite QP problems in its
// own slots, under their slot names and types, with their offsets; a scaled
// sub-problem stays scaled in the copy.
TEST_F(LoadTest, WorkingCopyCarriesItsSubProblems) {
  ZLVLP *src = build(small_model());
  ModelSpec qs = two_by_two();
  qs.name = "held";
  src->nodeqcp = build(qs);
  src->indefqp = build(qs);
  ASSERT_NE(src->indefqp, nullptr);
  src->nodeqcp->lpdata->objoffset = 1.5;
  src->indefqp->lpdata->objoffset = -2.0;
  load_scale(env, src->indefqp, 0);
  ASSERT_TRUE(ouris_is_scaled(src->indefqp));
  int status = -1;
  ZLVLP *work = load_clone_problem_for_node(env, src, 0, &status);
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(status, 0);
  ASSERT_NE(work->nodeqcp, nullptr);
  ASSERT_NE(work->indefqp, nullptr);
  EXPECT_NE(work->nodeqcp, src->nodeqcp);
  const struct {
    ZLVLP *copy, *from;
    const char *name;
    int type;
    double offset;
  } cases[] = {{work->nodeqcp, src->nodeqcp, "nodeqcp", ZLV_PROB_NODEQCP, 1.5},
               {work->indefqp, src->indefqp, "indefqp", ZLV_PROB_NODEQP, -2.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.copy->lpdata->name, c.name);
    EXPECT_EQ(c.copy->probtype, c.type);
    EXPECT_EQ(c.copy->lpdata->objoffset, c.offset);
    EXPECT_EQ(ouris_is_scaled(c.copy), ouris_is_scaled(c.from));
    expect_same(snap(c.copy), snap(c.from));
  }
  load_freeprob(env, &work);
  load_freeprob(env, &src);
}
