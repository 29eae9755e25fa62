// Projected aggregation covers: the root LP that keeps the rows able to
// cancel the non-binary columns, the per-row LPs of global rounds and the
// replay of stored combinations, with every cut checked at every
// enumerated feasible point of small fixed-charge models.
#include <gtest/gtest.h>

#include <vector>

#include "sepfamily_fixture.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcsprocg.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Binaries y0..y3 (columns 0..3), integer flows x0..x2 in [0, 4]
// (columns 4..6): x_i <= 4 y_i, and x0 + x1 + x2 - 2 y3 >= 3. With extra,
// a flow x3 (column 7) that only the demand row holds.
bruteforce::Mip fixed_charge(bool extra = false) {
  bruteforce::Mip m;
  m.obj = {3, 4, 5, 2, 1, 1, 1};
  m.lb.assign(7, 0);
  m.ub = {1, 1, 1, 1, 4, 4, 4};
  m.ctype = "BBBBIII";
  for (int i = 0; i < 3; ++i) m.rows.push_back({'L', 0, 0, {4 + i, i}, {1, -4}});
  m.rows.push_back({'G', 3, 0, {4, 5, 6, 3}, {1, 1, 1, -2}});
  if (extra) {
    m.obj.push_back(1);
    m.lb.push_back(0);
    m.ub.push_back(2);
    m.ctype.push_back('I');
    m.rows.back().cols.push_back(7);
    m.rows.back().vals.push_back(1);
  }
  return m;
}

class Procg : public SepFamilyTest {
 protected:
  void TearDown() override {
    mipcck_context_free(env, &ctx);
    SepFamilyTest::TearDown();
  }
  void prepare(const bruteforce::Mip &m, int setting) {
    make(m);
    s->cuts.h2214 = setting;
    ASSERT_EQ(mipcsprocg_detect(env, lp, s), 0);
    mipcsprocg_setup(env, lp, s);
  }
  int separate(const std::vector<double> &x, int global) {
    mipcck_context_free(env, &ctx);
    if (lp->mipdata->worker == nullptr) {
      EXPECT_EQ(mip_newworkerctx(env, lp), 0);
    }
    MipWorkerContext *w = lp->mipdata->worker;
    for (size_t j = 0; j < x.size(); ++j) w->x[j] = x[j];
    EXPECT_EQ(mipcck_context_new(env, &ctx, lp, lp, s, 1, 1, 1), 0);
    int32_t cuts = -1;
    int64_t nz = -1;
    EXPECT_EQ(mipcsprocg_separate(env, lp, lp, w, s, ctx, 10, 100000, s->cutpool1, 0, global, &cuts, &nz), 0);
    return cuts;
  }
  SeparationContext *ctx = nullptr;
};

TEST_F(Procg, RootKeepsTheRowsThatCancelTheFlows) {
  prepare(fixed_charge(), 2);
  const ProcgRecord *r = mipcsprocg_data(s);
  ASSERT_NE(r, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r->keep[i], 1) << i;
  // The demand row is the only candidate: it starts at age 0.
  EXPECT_EQ(r->ages[3], 0);
  EXPECT_EQ(r->ages[0], 5);
  EXPECT_GT(r->work_max, 0u);
}

TEST_F(Procg, NoRecordWithoutCancellableRows) {
  // A flow held by the demand row alone forces that row out: no candidate.
  prepare(fixed_charge(true), 2);
  EXPECT_EQ(mipcsprocg_data(s), nullptr);
  // Only binaries, or no binary at all: nothing to project.
  bruteforce::Mip bin = fixed_charge();
  bin.ctype = "BBBBBBB";
  for (int j = 4; j < 7; ++j) bin.ub[size_t(j)] = 1;
  prepare(bin, 2);
  EXPECT_EQ(mipcsprocg_data(s), nullptr);
  bruteforce::Mip gen = fixed_charge();
  gen.ctype = "IIIIIII";
  prepare(gen, 2);
  EXPECT_EQ(mipcsprocg_data(s), nullptr);
}

TEST_F(Procg, CutsHoldAndStoredCombinationsReplay) {
  prepare(fixed_charge(), 2);
  ASSERT_NE(mipcsprocg_data(s), nullptr);
  const auto pts = points();
  ASSERT_FALSE(pts.empty());
  // Fractional charges that just carry the flows, the demand row slack
  // and its binary fractional (the row chosen for the LP): the projection
  // 4 (y0 + y1 + y2) - 2 y3 >= 3 is violated as a cover.
  const std::vector<double> x = {0.375, 0.375, 0.375, 0.5, 1.5, 1.5, 1.5};
  const int32_t cuts = separate(x, 1);
  EXPECT_GT(cuts, 0);
  auto got = slot_cuts();
  for (const CutRecord *c : got) EXPECT_EQ(c->type, 24);
  EXPECT_LE(worst(got, pts), 1e-6);
  EXPECT_GE(mipcsprocg_count_stored(mipcsprocg_data(s)), 1);
  // A non-global round replays the stored combination.
  mipcpool_clearslot(env, s->cutpool1, 0);
  EXPECT_GT(separate(x, 0), 0);
  got = slot_cuts();
  EXPECT_LE(worst(got, pts), 1e-6);
}

TEST_F(Procg, RowTriedFiveTimesIsNoLongerScored) {
  prepare(fixed_charge(), 2);
  auto *r = const_cast<ProcgRecord *>(mipcsprocg_data(s));
  ASSERT_NE(r, nullptr);
  r->ages[3] = 5;
  EXPECT_EQ(separate({0.375, 0.375, 0.375, 0.5, 1.5, 1.5, 1.5}, 1), 0);
  EXPECT_EQ(r->work_spent, 0u);
}

TEST_F(Procg, RowsAreChosenByTheirDualsWhenThePointHasThem) {
  // y0 (column 0) in the rows x1 <= 4 y0 and x2 <= 4 y0, and x1 + x2 >= 3:
  // at y0 = 0.5 the second row is tight, the first has slack 1.
  bruteforce::Mip m;
  m.obj = {1, 1, 1};
  m.lb.assign(3, 0);
  m.ub = {1, 4, 4};
  m.ctype = "BII";
  m.rows.push_back({'L', 0, 0, {1, 0}, {1, -4}});
  m.rows.push_back({'L', 0, 0, {2, 0}, {1, -4}});
  m.rows.push_back({'G', 3, 0, {1, 2}, {1, 1}});
  make(m);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  MipWorkerContext *w = lp->mipdata->worker;
  const std::vector<double> x = {0.5, 1, 2};
  for (size_t j = 0; j < x.size(); ++j) w->x[j] = x[j];
  ASSERT_EQ(mipcck_context_new(env, &ctx, lp, lp, s, 1, 1, 1), 0);
  ASSERT_EQ(mipcck_load_context(env, ctx, lp, lp, s, w, 0), 0);
  ASSERT_GE(ctx->nrows, 3);
  ASSERT_NE(ctx->x, nullptr);
  ctx->x[ctx->ncols + 0] = 1;
  ctx->x[ctx->ncols + 1] = 0;
  ctx->x[ctx->ncols + 2] = 0;
  const std::vector<int32_t> ages(3, 0), keep(3, 1);
  struct Case {
    std::vector<double> duals;  // none: the slacks decide
    int32_t marked;             // the model row marked
  };
  const std::vector<Case> cases = {{{}, 1}, {{-3, 0, 1}, 0}, {{0, 2, 1}, 1}, {{1e-6, 0, 0}, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.marked);
    if (c.duals.empty()) {
      zlvsys_free(env->allocator, &ctx->redcost);
    } else {
      if (ctx->redcost == nullptr) {
        ctx->redcost = static_cast<double *>(
            zlvsys_calloc(env->allocator, size_t(ctx->ncols) + size_t(ctx->row_capacity), sizeof(double)));
      }
      ASSERT_NE(ctx->redcost, nullptr);
      for (int32_t r = 0; r < 3; ++r) ctx->redcost[ctx->ncols + r] = c.duals[size_t(r)];
    }
    ProcgRoundAux *ra = nullptr;
    ASSERT_EQ(mipcsprocg_prepare_round(env, lp, ctx, ages.data(), keep.data(), &ra), 0);
    ASSERT_NE(ra, nullptr);
    ASSERT_EQ(ra->marked_count, 1);
    for (int32_t j = 0; j < ra->k; ++j) {
      EXPECT_EQ(ra->marks[j] != 0, ra->row_list[j] == c.marked) << "column " << j;
    }
    mipcsprocg_free_round(env, &ra);
  }
}

TEST_F(Procg, SettingBelowTwoStoresNothing) {
  prepare(fixed_charge(), 0);
  ASSERT_NE(mipcsprocg_data(s), nullptr);
  EXPECT_GT(separate({0.375, 0.375, 0.375, 0.5, 1.5, 1.5, 1.5}, 1), 0);
  EXPECT_EQ(mipcsprocg_count_stored(mipcsprocg_data(s)), 0);
  mipcpool_clearslot(env, s->cutpool1, 0);
  EXPECT_EQ(separate({0.375, 0.375, 0.375, 0.5, 1.5, 1.5, 1.5}, 0), 0);
}

}  // namespace

namespace {

TEST_F(Procg, SolvesToTheEnumeratedOptimum) {
  const bruteforce::Mip m = fixed_charge();
  const bruteforce::Result best = bruteforce::solve(m);
  ASSERT_TRUE(best.feasible);
  for (int setting : {3, -1}) {
    ASSERT_EQ(ZLVsetintparam(handle, 2214, setting), 0);
    make(m);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0);
    ASSERT_EQ(ZLVgetstat(handle, lp), 101);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
    EXPECT_NEAR(obj, best.objective, 1e-6) << setting;
  }
  ASSERT_EQ(ZLVsetintparam(handle, 2214, 0), 0);
}

}  // namespace
