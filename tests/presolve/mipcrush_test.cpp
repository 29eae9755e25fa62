// Crushing, uncrushing and postsolve on a mixed-integer presolve state:
// auxiliary substitutions, fixings and merges, stack records the shared
// reductions leave on the same state, and the replay order between them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "presolve_fixture.h"
#include "zelvo/env/callback.h"
#include "zelvo/mip/callback_points.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mippreso_post.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_summary.h"
#include "zelvo/presolve/unpreslv.h"
#include "zelvo/runtime/zlvsys.h"

using namespace presolve_test;

namespace {

// Columns x0..x5 (x0, x1, x4, x5 integer, x2 continuous, x3 binary, x6 a
// spare integer column); rows
//   x0 + x1 + x2 <= 8,  x0 - x3 >= 0,  x1 + 2 x2 + x3 = 6,  x4 + x5 <= 6.
// The state is filled by hand with the records a presolve would leave.
class MipState : public EnvFixture {
 protected:
  void SetUp() override {
    EnvFixture::SetUp();
    Model m{{0, 0, 0, 0, 0, 0, 0},
            {5, 5, 10, 1, 3, 4, 9},
            {1, 2, -1, 3, 1, 1, 0},
            {{1, 1, 1, 0, 0, 0, 0}, {1, 0, 0, -1, 0, 0, 0}, {0, 1, 2, 1, 0, 0, 0}, {0, 0, 0, 0, 1, 1, 0}},
            "LGEL",
            {8, 0, 6, 6},
            {},
            "IICBIII"};
    ASSERT_EQ(load(env, lp, m), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    ps = lp->presolve;
    ASSERT_TRUE(ps->is_mip);
  }
  void remove(int32_t j, int32_t code) {
    ps->col_count0[j] = -1;
    ps->col_code[j] = code;
  }
  // x2 = 2.5 - 0.5 x1 substituted out through the equality (with x3 at 1).
  void substitute_x2() {
    const int32_t idx = 1;
    const double val = -0.5;
    ASSERT_EQ(preutil_push_sparse_reduction(inner(), ps, 2, 1, &idx, &val, 2.5, nullptr), 0);
    remove(2, -4);
    ps->row_count[2] = -1;
  }
  // x5 merged into x4: presolved x4 = x4 + x5, x4 in [0, 3], x5 from 0.
  void merge_x5() {
    AuxReductionRecord *r = nullptr;
    ASSERT_EQ(preutil_link_aux_reduction(inner(), ps, 3, &r), 0);
    r->column = 4;
    r->count = 3;
    r->value = 0;
    r->indices[0] = -3;
    r->indices[1] = 2;
    r->indices[2] = 5;
    r->values[0] = 3;
    r->values[1] = 0;
    r->values[2] = 1;
    remove(5, -3);
  }
  // A stack record of the shared reductions fixing column j at v.
  void stack_fix(int32_t j, double v) {
    ReductionRecord *r = nullptr;
    ASSERT_EQ(preutil_new_reduction(inner(), ps, 0, &r, 3, j, 0.0, v, v, 0), 0);
    remove(j, -3);
  }
  // Fills the pool so that the following records land in new blocks.
  void padding(int n) {
    for (int k = 0; k < n; ++k) ASSERT_EQ(preutil_fix_column(inner(), ps, 6, 0.0), 0);
    ps->col_count0[6] = -1;
  }
  void build() {
    ASSERT_EQ(preutil_build_presolved(inner(), lp), 0);
    ASSERT_NE(ps->presolved, nullptr);
  }
  int32_t pcols() const { return ps->presolved->lpdata->cols; }
  std::vector<double> uncrush(const std::vector<double> &prex) {
    std::vector<double> x(7, -99);
    EXPECT_EQ(ZLVuncrushx(env, lp, x.data(), prex.data()), 0);
    return x;
  }
  PresolveState *ps = nullptr;
};

// The per-row counts of non-continuous entries are filled when the rows are
// copied in (x2 is the one continuous column; every row has two others).
TEST_F(MipState, RowsCountTheirNonContinuousEntriesFromTheStart) {
  const int32_t expected[4] = {2, 2, 2, 2};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(ps->row_int_count[i], expected[i]) << "row " << i;
}

TEST_F(MipState, VectorsRoundTripThroughFixingsSubstitutionsAndMerges) {
  ASSERT_EQ(preutil_fix_column(inner(), ps, 3, 1.0), 0);  // at its upper bound: code -2
  ps->col_count0[3] = -1;
  substitute_x2();
  merge_x5();
  padding(1);
  build();
  ASSERT_EQ(ps->col_code[3], -2);
  ASSERT_EQ(pcols(), 3);  // x0, x1, x4
  const std::vector<double> x{2, 4, 0.5, 1, 1, 2, 0};
  std::vector<double> prex(3, -1);
  ASSERT_EQ(ZLVcrushx(env, lp, x.data(), prex.data()), 0);
  EXPECT_EQ(prex, (std::vector<double>{2, 4, 3}));
  const std::vector<double> y = uncrush(prex);
  EXPECT_EQ(y[0], 2);
  EXPECT_EQ(y[1], 4);
  EXPECT_EQ(y[2], 0.5);  // 2.5 - 0.5 * 4
  EXPECT_EQ(y[3], 1);
  // The merged pair keeps its sum within the bounds: x4 at its bound 3
  // would leave 0 for x5, so the split is 3 + 0.
  EXPECT_EQ(y[4] + y[5], 3);
  EXPECT_LE(y[4], 3);
  EXPECT_GE(y[5], 0);
  // A sum beyond x4's bound puts the rest on x5.
  const std::vector<double> z = uncrush({0, 0, 5});
  EXPECT_EQ(z[4], 3);
  EXPECT_EQ(z[5], 2);
  EXPECT_EQ(z[2], 2.5);
  // The presolved problem stays a MIP and the status query sees the codes.
  EXPECT_TRUE(ZLVgetprobtype(env, ps->presolved) == ZLV_PROB_MILP);
  int prestat = -1;
  std::vector<int> pc(7);
  ASSERT_EQ(ZLVgetprestat(env, lp, &prestat, pc.data(), nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(prestat, 1);
  EXPECT_EQ(pc[2], -4);
  EXPECT_EQ(pc[3], -2);
  EXPECT_EQ(pc[5], -3);
  EXPECT_EQ(pc[4], -5);  // merged: forms over it cannot be crushed
}

// The maps a team's workers read are built once, before they start: the
// crush and origin maps and the fixed values exist afterwards, a second
// call keeps them, and crushing and uncrushing give what they gave before.
TEST_F(MipState, OriginMapsAreBuiltOnceForReaders) {
  ASSERT_EQ(preutil_fix_column(inner(), ps, 3, 1.0), 0);
  ps->col_count0[3] = -1;
  substitute_x2();
  build();
  const std::vector<double> x{2, 4, 0.5, 1, 1, 2, 0};
  std::vector<double> before(size_t(pcols()), -1);
  ASSERT_EQ(ZLVcrushx(env, lp, x.data(), before.data()), 0);
  zlvsys_free(inner()->allocator, &ps->crush_map);
  zlvsys_free(inner()->allocator, &ps->uncrush_col_map);
  zlvsys_free(inner()->allocator, &ps->fixed_values);
  ASSERT_EQ(preadv_prepare_origmaps(inner(), lp), 0);
  const int32_t *crush = ps->crush_map, *origin = ps->uncrush_col_map;
  const double *fixed = ps->fixed_values;
  ASSERT_NE(crush, nullptr);
  ASSERT_NE(origin, nullptr);
  ASSERT_NE(fixed, nullptr);
  for (int32_t j = 0; j < ps->ncols; ++j) {
    if (ps->col_code[j] >= 0) {
      EXPECT_EQ(origin[ps->col_code[j]], j);
    }
  }
  EXPECT_EQ(fixed[3], 1.0);
  ASSERT_EQ(preadv_prepare_origmaps(inner(), lp), 0);
  EXPECT_EQ(ps->crush_map, crush);
  EXPECT_EQ(ps->uncrush_col_map, origin);
  EXPECT_EQ(ps->fixed_values, fixed);
  std::vector<double> after(size_t(pcols()), -1);
  ASSERT_EQ(ZLVcrushx(env, lp, x.data(), after.data()), 0);
  EXPECT_EQ(after, before);
  EXPECT_EQ(uncrush(after)[2], 0.5);
  // A problem without a presolve record has nothing to prepare.
  EXPECT_EQ(preadv_prepare_origmaps(inner(), ps->presolved), 0);
}

// A stack record newer than an auxiliary substitution that refers to its
// column must be replayed first, across pool blocks.
TEST_F(MipState, StackAndAuxiliaryRecordsReplayInPushOrder) {
  for (int pad : {0, 70, 200}) {
    SCOPED_TRACE(pad);
    if (pad != 0) {
      TearDown();
      SetUp();
    }
    substitute_x2();  // x2 = 2.5 - 0.5 x1, x1 live
    padding(pad);
    stack_fix(1, 2.0);  // x1 removed later at 2
    build();
    const std::vector<double> y = uncrush(std::vector<double>(size_t(pcols()), 0.0));
    EXPECT_EQ(y[1], 2);
    EXPECT_EQ(y[2], 1.5);  // 2.5 - 0.5 * 2, not 2.5
  }
}

TEST_F(MipState, FormsThroughTheRecords) {
  ASSERT_EQ(preutil_fix_column(inner(), ps, 3, 1.0), 0);
  ps->col_count0[3] = -1;
  substitute_x2();
  merge_x5();
  stack_fix(6, 4.0);
  build();
  // x0 + x2 + 2 x3 + x6 = x0 - 0.5 x1 + (2.5 + 2 + 4).
  {
    const int ind[4] = {0, 2, 3, 6};
    const double val[4] = {1, 1, 2, 1};
    int plen = -1, pind[7];
    double off = 0, pval[7];
    ASSERT_EQ(ZLVcrushform(env, lp, 4, ind, val, &plen, &off, pind, pval), 0);
    EXPECT_EQ(off, 8.5);
    ASSERT_EQ(plen, 2);
    EXPECT_EQ(pind[0], ps->col_code[0]);
    EXPECT_EQ(pval[0], 1);
    EXPECT_EQ(pind[1], ps->col_code[1]);
    EXPECT_EQ(pval[1], -0.5);
  }
  // A form over a merged column is refused.
  {
    const int ind[1] = {5};
    const double val[1] = {1};
    int plen = -1, pind[7];
    double off = 0, pval[7];
    EXPECT_EQ(ZLVcrushform(env, lp, 1, ind, val, &plen, &off, pind, pval), 1121);
  }
  // Uncrushing the merged presolved column gives both original columns.
  {
    const int ind[1] = {ps->col_code[4]};
    const double val[1] = {2};
    int plen = -1, pind[7];
    double off = 0, pval[7];
    ASSERT_EQ(ZLVuncrushform(env, lp, 1, ind, val, &plen, &off, pind, pval), 0);
    ASSERT_EQ(plen, 2);
    EXPECT_EQ(pind[0], 4);
    EXPECT_EQ(pval[0], 2);
    EXPECT_EQ(pind[1], 5);
    EXPECT_EQ(pval[1], 2);
    EXPECT_EQ(off, 0);
  }
  // The fixed values hold the fixings of both kinds of record.
  std::vector<double> fv(7);
  ASSERT_EQ(preadv_fixed_values(inner(), lp, fv.data()), 0);
  EXPECT_EQ(fv[3], 1);
  EXPECT_EQ(fv[6], 4);
  EXPECT_EQ(fv[0], 1e75);
}

TEST_F(MipState, PostsolveOffersTheUncrushedIncumbent) {
  substitute_x2();
  stack_fix(3, 1.0);
  build();
  ZLVLP *r = ps->presolved;
  // Without a solution of the presolved MIP there is nothing to carry.
  EXPECT_EQ(unpreslv_postsolve(inner(), lp, UNPRESLV_MIP), 1217);
  ASSERT_EQ(mip_resetmipdata(inner(), r), 0);
  ASSERT_EQ(mipsoln_setupsearch(inner(), r, 0, 1, nullptr), 0);
  MipIncumbentStore *rs = r->mipdata->search->incumbent;
  ASSERT_NE(rs, nullptr);
  std::vector<double> prex(size_t(pcols()), 0.0);
  prex[size_t(ps->col_code[0])] = 1;
  prex[size_t(ps->col_code[1])] = 4;
  prex[size_t(ps->col_code[4])] = 2;
  ASSERT_EQ(mipincum_offer_point(rs, inner(), r, prex.data(), pcols(), 0.0, 0), 0);
  ASSERT_EQ(unpreslv_postsolve(inner(), lp, UNPRESLV_MIP), 0);
  lp->solstat = 101;  // as the optimiser leaves it
  std::vector<double> x(7, -1);
  ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, 6), 0);
  EXPECT_EQ(x, (std::vector<double>{1, 4, 0.5, 1, 2, 0, 0}));
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_DOUBLE_EQ(obj, 1 + 8 - 0.5 + 3 + 2);
}

// A point offered to the presolved search's store is kept in the model's
// columns as well: readers in the user's space (the callbacks' incumbent)
// take it from the store, before any postsolve.
TEST_F(MipState, OfferedPointIsKeptInTheModelsColumns) {
  substitute_x2();
  stack_fix(3, 1.0);
  build();
  ZLVLP *r = ps->presolved;
  r->self2 = lp;  // linked as the optimiser's presolve links it
  ASSERT_EQ(mip_resetmipdata(inner(), r), 0);
  ASSERT_EQ(mipsoln_setupsearch(inner(), r, 0, 1, nullptr), 0);
  MipIncumbentStore *rs = r->mipdata->search->incumbent;
  ASSERT_NE(rs, nullptr);
  ASSERT_EQ(mipincum_get_count_original(rs), 7);
  std::vector<double> prex(size_t(pcols()), 0.0);
  prex[size_t(ps->col_code[0])] = 1;
  prex[size_t(ps->col_code[1])] = 4;
  prex[size_t(ps->col_code[4])] = 2;
  ASSERT_EQ(mipincum_offer_point(rs, inner(), r, prex.data(), pcols(), 0.0, 0), 0);
  std::vector<double> x(7, -1);
  ASSERT_EQ(mipincum_read_x_original(inner(), rs, x.data()), 0);
  EXPECT_EQ(x, (std::vector<double>{1, 4, 0.5, 1, 2, 0, 0}));
  EXPECT_EQ(x, uncrush(prex));
}

// Presolve that removed every column: the records alone give the point.
TEST_F(MipState, PostsolveWithoutPresolvedProblem) {
  for (int32_t j : {0, 1, 2, 4, 5, 6}) {
    ASSERT_EQ(preutil_fix_column(inner(), ps, j, j == 1 ? 2.0 : 0.0), 0);
    ps->col_count0[j] = -1;
  }
  stack_fix(3, 1.0);
  ASSERT_EQ(unpreslv_postsolve(inner(), lp, UNPRESLV_MIP), 0);
  lp->solstat = 101;  // as the optimiser leaves it
  std::vector<double> x(7, -1);
  ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, 6), 0);
  EXPECT_EQ(x, (std::vector<double>{0, 2, 0, 1, 0, 0, 0}));
}

// A presolved problem linked to the problem it came from: points of the
// search map back through the presolve, and records move between the two
// spaces in both directions.
// An integer column whose presolved bounds are exactly 0 and 1 is binary
// in the presolved problem; one with other bounds stays integer.
TEST_F(MipState, IntegerColumnsOnZeroOneBecomeBinary) {
  ps->ub[0] = 1;     // x0 in [0, 1]
  ps->ub[4] = 1;     // x4 in [0.5, 1]
  ps->lb[4] = 0.5;
  build();
  std::vector<char> t(size_t(pcols()), '?');
  ASSERT_EQ(ZLVgetctype(env, ps->presolved, t.data(), 0, pcols() - 1), 0);
  EXPECT_EQ(t[size_t(ps->col_code[0])], 'B');
  EXPECT_EQ(t[size_t(ps->col_code[1])], 'I');
  EXPECT_EQ(t[size_t(ps->col_code[2])], 'C');
  EXPECT_EQ(t[size_t(ps->col_code[3])], 'B');
  EXPECT_EQ(t[size_t(ps->col_code[4])], 'I');
}

TEST_F(MipState, LinkedPresolvedProblemMapsItsPoints) {
  substitute_x2();
  stack_fix(3, 1.0);
  build();
  ZLVLP *r = ps->presolved;
  const int32_t pn = pcols();
  std::vector<double> prex(size_t(pn), 0.0);
  prex[size_t(ps->col_code[0])] = 1;
  prex[size_t(ps->col_code[1])] = 4;
  prex[size_t(ps->col_code[4])] = 2;
  const std::vector<double> want{1, 4, 0.5, 1, 2, 0, 0};
  // Unlinked, a point stays in its own space.
  MipSolution *sol = nullptr;
  ASSERT_EQ(mipincum_solution_new(inner(), r, 0, 0, 0, pn, 0.0, prex.data(), nullptr, nullptr, 0, &sol), 0);
  EXPECT_EQ(sol->x_original_len, pn);
  mipincum_solution_free(inner(), &sol);
  r->self2 = lp;
  ASSERT_EQ(mipincum_solution_new(inner(), r, 0, 0, 0, pn, 0.0, prex.data(), nullptr, nullptr, 0, &sol), 0);
  ASSERT_EQ(sol->x_original_len, 7);
  EXPECT_EQ(std::vector<double>(sol->x_original, sol->x_original + 7), want);
  // Carried into the original problem: x becomes the original point with
  // its objective.
  ASSERT_EQ(mipincum_solution_check(inner(), sol, r, lp), 0);
  ASSERT_EQ(sol->x_len, 7);
  EXPECT_EQ(std::vector<double>(sol->x, sol->x + 7), want);
  EXPECT_DOUBLE_EQ(sol->objective, 13.5);
  // ... and back into the presolved space by the crush.
  ASSERT_EQ(mipincum_solution_check(inner(), sol, lp, r), 0);
  ASSERT_EQ(sol->x_len, pn);
  EXPECT_EQ(std::vector<double>(sol->x, sol->x + pn), prex);
  // Verification moves an original-space record into the presolved
  // problem and checks it there.
  mipincum_solution_free(inner(), &sol);
  ASSERT_EQ(mipincum_solution_build(inner(), nullptr, 0, 0, 0, 7, 0.0, want.data(), 7, want.data(), 0, &sol), 0);
  ASSERT_EQ(mipincum_solution_verify(inner(), sol, r, lp), 0);
  EXPECT_EQ(sol->x_len, pn);
  EXPECT_EQ(sol->unchecked, 0);
  EXPECT_EQ(std::vector<double>(sol->x, sol->x + pn), prex);
  // Problems without a presolve between them are refused.
  ZLVLP *other = ZLVcloneprob(env, lp, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(mipincum_solution_verify(inner(), sol, other, r), 1121);
  ZLVfreeprob(env, &other);
  mipincum_solution_free(inner(), &sol);
}

// Two presolves in a row: records move across both levels at once, down
// by crushing and up by uncrushing, and a record of the wrong width is
// refused.
TEST_F(MipState, RecordsCrossTwoPresolveLevels) {
  substitute_x2();
  stack_fix(3, 1.0);
  build();
  ZLVLP *r = ps->presolved;
  r->self2 = lp;
  const int32_t pn = pcols();
  std::vector<double> prex(size_t(pn), 0.0);
  prex[size_t(ps->col_code[0])] = 1;
  prex[size_t(ps->col_code[1])] = 4;
  prex[size_t(ps->col_code[4])] = 2;
  // The second level fixes the presolved column of x6 (0 in the point).
  ASSERT_EQ(preutil_create_presolve(inner(), r, nullptr, 2, 0, 0), 0);
  PresolveState *ps2 = r->presolve;
  const int32_t fixed = ps->col_code[5];
  ASSERT_GE(fixed, 0);
  ASSERT_EQ(preutil_fix_column(inner(), ps2, fixed, 0.0), 0);
  ps2->col_count0[fixed] = -1;
  ASSERT_EQ(preutil_build_presolved(inner(), r), 0);
  ZLVLP *r2 = ps2->presolved;
  ASSERT_NE(r2, nullptr);
  r2->self2 = r;
  const int32_t n2 = r2->lpdata->cols;
  ASSERT_EQ(n2, pn - 1);
  std::vector<double> pre2(size_t(n2), 0.0);
  ASSERT_EQ(preadv_crushx(inner(), r, prex.data(), pre2.data()), 0);
  const std::vector<double> want{1, 4, 0.5, 1, 2, 0, 0};
  // The search's point maps to the model through both levels.
  MipSolution *sol = nullptr;
  ASSERT_EQ(mipincum_solution_new(inner(), r2, 0, 0, 0, n2, 0.0, pre2.data(), nullptr, nullptr, 0, &sol), 0);
  ASSERT_EQ(sol->x_original_len, 7);
  EXPECT_EQ(std::vector<double>(sol->x_original, sol->x_original + 7), want);
  // Up two levels into the model, then down two levels back.
  ASSERT_EQ(mipincum_solution_check(inner(), sol, r2, lp), 0);
  EXPECT_EQ(std::vector<double>(sol->x, sol->x + sol->x_len), want);
  EXPECT_DOUBLE_EQ(sol->objective, 13.5);
  ASSERT_EQ(mipincum_solution_check(inner(), sol, lp, r2), 0);
  EXPECT_EQ(std::vector<double>(sol->x, sol->x + sol->x_len), pre2);
  // Verification crushes a model point into the innermost problem.
  mipincum_solution_free(inner(), &sol);
  ASSERT_EQ(mipincum_solution_build(inner(), nullptr, 0, 0, 0, 7, 0.0, want.data(), 7, want.data(), 0, &sol), 0);
  ASSERT_EQ(mipincum_solution_verify(inner(), sol, r2, lp), 0);
  EXPECT_EQ(sol->unchecked, 0);
  EXPECT_EQ(std::vector<double>(sol->x, sol->x + sol->x_len), pre2);
  // A vector that is not of its problem's width is refused.
  EXPECT_EQ(mipincum_solution_verify(inner(), sol, r, lp), 1207);
  EXPECT_EQ(mipincum_solution_check(inner(), sol, lp, r), 1207);
  mipincum_solution_free(inner(), &sol);
}

// Callback queries of a search on the presolved problem answer in the
// user's space: the relaxation point uncrushed, global bounds of removed
// columns from their fixings or the user's bounds.
TEST_F(MipState, CallbackQueriesThroughThePresolve) {
  substitute_x2();
  stack_fix(3, 1.0);
  build();
  ZLVLP *r = ps->presolved;
  r->self2 = lp;
  r->lpdata->lb[ps->col_code[1]] = 2;  // a bound presolve tightened
  std::vector<double> prex(size_t(pcols()), 0.0);
  prex[size_t(ps->col_code[0])] = 1;
  prex[size_t(ps->col_code[1])] = 4;
  RelaxationRecord rec{};
  rec.point = prex.data();
  rec.objective = 0;
  CallbackContext q{};
  q.problem = lp;
  q.env = inner();
  q.search_problem = r;
  q.context_id = ZLVCB_CTX_RELAXATION;
  q.record = &rec;
  std::vector<double> x(7, -1), lb(7, -1);
  double obj = 0;
  ASSERT_EQ(callback_getrelaxationpoint(&q, x.data(), 0, 6, &obj), 0);
  EXPECT_EQ(x, (std::vector<double>{1, 4, 0.5, 1, 0, 0, 0}));
  ASSERT_EQ(callback_getgloballb(&q, lb.data(), 0, 6), 0);
  EXPECT_EQ(lb, (std::vector<double>{0, 2, 0, 1, 0, 0, 0}));
  // Without the presolve level a search problem of another width is not
  // read as the user's.
  ZLVLP *keep = lp->presolve->presolved;
  lp->presolve->presolved = nullptr;
  zlvsys_free(inner()->allocator, &rec.uncrushed_point);
  EXPECT_EQ(callback_getrelaxationpoint(&q, x.data(), 0, 6, &obj), 1207);
  lp->presolve->presolved = keep;
  zlvsys_free(inner()->allocator, &rec.uncrushed_point);
  zlvsys_free(inner()->allocator, &q.global_lb);
}

// A second presolve of the presolved MIP folded into the first: one state
// whose uncrush and crush equal the two steps through both states, with a
// column the second presolve fixed at a bound the first had tightened.
TEST_F(MipState, ComposedStateEqualsTheTwoSteps) {
  substitute_x2();
  stack_fix(3, 1.0);
  merge_x5();
  build();
  ZLVLP *r = ps->presolved;
  r->self2 = lp;
  ASSERT_EQ(r->lpdata->cols, 4);  // x0, x1, x4, x6
  r->lpdata->ub[1] = 4;           // x1 <= 4 in the presolved problem only
  ASSERT_EQ(preutil_create_presolve(inner(), r, nullptr, 2, 0, 0), 0);
  PresolveState *S = r->presolve;
  // x1 at its presolved upper bound; x0 = 1 + 0.5 x6 through row 1.
  ASSERT_EQ(preutil_fix_column(inner(), S, 1, 4.0), 0);
  S->col_count0[1] = -1;
  ASSERT_EQ(S->col_code[1], -2);
  const int32_t idx = 3;
  const double val = 0.5;
  ASSERT_EQ(preutil_push_sparse_reduction(inner(), S, 0, 1, &idx, &val, 1.0, nullptr), 0);
  S->col_count0[0] = -1;
  S->col_code[0] = -4;
  S->row_count[1] = -1;
  ASSERT_EQ(preutil_build_presolved(inner(), r), 0);
  ZLVLP *r2 = S->presolved;
  ASSERT_NE(r2, nullptr);
  ASSERT_EQ(r2->lpdata->cols, 2);  // x4, x6
  const std::vector<double> p2{2, 4};
  // Two steps.
  std::vector<double> xr(4, -1);
  ASSERT_EQ(ZLVuncrushx(env, r, xr.data(), p2.data()), 0);
  const std::vector<double> two = uncrush(xr);
  EXPECT_EQ(two, (std::vector<double>{3, 4, 0.5, 1, 2, 0, 4}));
  // Orbits: the outer ones go, the inner ones move to the outer state.
  Allocator *al = inner()->allocator;
  ps->col_orbit = static_cast<int32_t *>(zlvsys_malloc(al, 7 * sizeof(int32_t)));
  ps->row_orbit = static_cast<int32_t *>(zlvsys_malloc(al, 4 * sizeof(int32_t)));
  S->col_orbit = static_cast<int32_t *>(zlvsys_malloc(al, 4 * sizeof(int32_t)));
  S->row_orbit = nullptr;
  const int32_t *inner_orbit = S->col_orbit;
  ASSERT_EQ(preadv_compose_presolve(inner(), lp, r), 0);
  EXPECT_EQ(ps->col_orbit, inner_orbit);
  EXPECT_EQ(ps->row_orbit, nullptr);
  ASSERT_EQ(ps, lp->presolve);
  ASSERT_EQ(ps->presolved, r2);
  EXPECT_EQ(r2->self2, lp);
  EXPECT_EQ(uncrush(p2), two);
  std::vector<double> back(2, -1);
  ASSERT_EQ(ZLVcrushx(env, lp, two.data(), back.data()), 0);
  EXPECT_EQ(back, p2);
  std::vector<int> pc(7), pr(4);
  int prestat = -1;
  ASSERT_EQ(ZLVgetprestat(env, lp, &prestat, pc.data(), pr.data(), nullptr, nullptr), 0);
  EXPECT_EQ(pc, (std::vector<int>{-4, -3, -4, -3, -5, -3, 1}));  // x4 merged: -5
  EXPECT_EQ(pr[0], 0);
  EXPECT_LT(pr[1], 0);
  EXPECT_LT(pr[2], 0);
  EXPECT_EQ(pr[3], 1);
  // x1 is fixed at 4 by a record, not at its original bound 5.
  std::vector<double> fv(7);
  ASSERT_EQ(preadv_fixed_values(inner(), lp, fv.data()), 0);
  EXPECT_EQ(fv[1], 4);
}

// A second presolve on a presolved problem that has a ranged row (so its
// state holds a range column) and that adds a code binary defined by an
// evaluator record over two of its columns: both extra columns join the
// outer space, the record is renumbered onto it, and crush and uncrush of
// the composed state equal the two steps.
TEST_F(MipState, ComposedStateTakesRangeAndAddedColumns) {
  substitute_x2();
  stack_fix(3, 1.0);
  build();
  ZLVLP *r = ps->presolved;
  r->self2 = lp;
  ASSERT_EQ(r->lpdata->cols, 5);  // x0, x1, x4, x5, x6
  // x4 + x5 <= 6 becomes 1 <= x4 + x5 <= 6 in the presolved problem.
  const int row = ps->row_code[3];
  ASSERT_GE(row, 0);
  const double rhs = 1, rng = 5;
  ASSERT_EQ(ZLVchgsense(env, r, 1, &row, "R"), 0);
  ASSERT_EQ(ZLVchgrhs(env, r, 1, &row, &rhs), 0);
  ASSERT_EQ(ZLVchgrngval(env, r, 1, &row, &rng), 0);
  ASSERT_EQ(preutil_create_presolve(inner(), r, nullptr, 2, 0, 0), 0);
  PresolveState *S = r->presolve;
  ASSERT_EQ(S->ncols, 6);  // r's columns and the range column
  // Code binary z (inner column 6) of a type-1 set over x0 and x1 (inner 0
  // and 1): z = 1 when x1 is the set's first nonzero member.
  ASSERT_EQ(preutil_add_columns(inner(), S, 1, 'B', 0.0, 0.0, 1.0), 0);
  AuxReductionRecord *z = nullptr;
  ASSERT_EQ(preutil_link_aux_reduction(inner(), S, 4, &z), 0);
  z->column = 6;
  z->count = 4;
  z->value = 0;
  const int32_t zi[4] = {-9, 0, 1, 6};
  const double zv[4] = {1, 2, 0, 1};
  for (int k = 0; k < 4; ++k) {
    z->indices[k] = zi[k];
    z->values[k] = zv[k];
  }
  ASSERT_EQ(preutil_build_presolved(inner(), r), 0);
  ZLVLP *r2 = S->presolved;
  ASSERT_NE(r2, nullptr);
  ASSERT_EQ(r2->lpdata->cols, 7);
  const int32_t range = S->col_code[5], code = S->col_code[6];
  ASSERT_GE(range, 0);
  ASSERT_GE(code, 0);
  std::vector<double> p2(7, 0.0);
  p2[size_t(S->col_code[0])] = 0;
  p2[size_t(S->col_code[1])] = 3;
  p2[size_t(S->col_code[2])] = 2;
  p2[size_t(S->col_code[3])] = 1;
  p2[size_t(range)] = 2;  // x4 + x5 - 1
  p2[size_t(code)] = 1;
  // Two steps.
  std::vector<double> xr(5, -1);
  ASSERT_EQ(ZLVuncrushx(env, r, xr.data(), p2.data()), 0);
  const std::vector<double> two = uncrush(xr);
  std::vector<double> mid(5, -1), back2(7, -1);
  ASSERT_EQ(ZLVcrushx(env, lp, two.data(), mid.data()), 0);
  ASSERT_EQ(ZLVcrushx(env, r, mid.data(), back2.data()), 0);
  ASSERT_EQ(back2, p2);
  ASSERT_EQ(preadv_compose_presolve(inner(), lp, r), 0);
  ASSERT_EQ(ps->presolved, r2);
  // Range column and code binary appended after the seven columns.
  ASSERT_EQ(ps->ncols, 9);
  EXPECT_EQ(ps->cols_added, 2);
  EXPECT_EQ(ps->col_code[7], range);
  EXPECT_EQ(ps->col_code[8], code);
  const AuxReductionRecord *moved = nullptr;
  for (const AuxReductionRecord *x = ps->aux_reduction_top; x != nullptr; x = x->next)
    if (x->count == 4 && x->indices[0] == -9) moved = x;
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->column, 8);
  EXPECT_EQ(std::vector<int32_t>(moved->indices, moved->indices + 4), (std::vector<int32_t>{-9, 0, 1, 8}));
  EXPECT_EQ(uncrush(p2), two);
  std::vector<double> back(7, -1);
  ASSERT_EQ(ZLVcrushx(env, lp, two.data(), back.data()), 0);
  EXPECT_EQ(back, p2);
}

// A second state whose record names a column outside its space is not
// composed, and both states stay as they were.
TEST_F(MipState, ComposeRefusesARecordOutsideTheSecondState) {
  build();
  ZLVLP *r = ps->presolved;
  r->self2 = lp;
  ASSERT_EQ(preutil_create_presolve(inner(), r, nullptr, 2, 0, 0), 0);
  PresolveState *S = r->presolve;
  const int32_t idx = S->ncols;
  const double val = 1;
  ASSERT_EQ(preutil_push_sparse_reduction(inner(), S, 0, 1, &idx, &val, 0.0, nullptr), 0);
  ASSERT_EQ(preutil_build_presolved(inner(), r), 0);
  const int32_t n = ps->ncols;
  const std::vector<int32_t> codes(ps->col_code, ps->col_code + n);
  EXPECT_EQ(preadv_compose_presolve(inner(), lp, r), 9013);
  EXPECT_EQ(ps->presolved, r);
  EXPECT_EQ(r->presolve, S);
  EXPECT_EQ(ps->ncols, n);
  EXPECT_EQ(std::vector<int32_t>(ps->col_code, ps->col_code + n), codes);
  EXPECT_EQ(S->aux_reduction_top->indices[0], idx);
}

}  // namespace
