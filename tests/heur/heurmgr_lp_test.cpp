// Fix-and-solve on a node LP and its restore: integer columns fixed at
// rounded values, integer columns the search treats as continuous rounded
// inward, SOS members the point did not choose fixed at zero, and the node
// LP brought back exactly (bounds, objective, rows, basis, no iterations
// in the next solve), also after an exhausted tick budget.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "mip/miptest.h"
#include "support/newfault.h"
#include "zelvo/env/limits.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class FixSolveTest : public MipTest {
 protected:
  // min sum x (or cost x) over columns of ctype, one row sum x >= 2.5 (or as given),
  // global bounds glb/gub; node LP a plain copy.
  // sos: the type of one set over the first four columns, 0 for none.
  void build(const std::string &types, std::vector<double> lb, std::vector<double> ub, double rhs = 2.5,
             char sos = 0) {
    const int n = int(types.size());
    std::vector<double> obj(size_t(n), 1.0), val(size_t(n), 1.0);
    if (!cost.empty()) obj = cost;
    std::vector<int> beg(static_cast<size_t>(n)), cnt(size_t(n), 1), ind(size_t(n), 0);
    for (int j = 0; j < n; ++j) beg[size_t(j)] = j;
    char sense = 'G';
    ASSERT_EQ(ZLVcopylp(handle, lp, n, 1, 1, obj.data(), &rhs, &sense, beg.data(), cnt.data(), ind.data(), val.data(),
                        lb.data(), ub.data(), nullptr),
              0);
    ASSERT_EQ(ZLVcopyctype(handle, lp, types.c_str()), 0);
    if (sos != 0) {
      const int64_t beg4[2] = {0, 4};
      const int32_t members[4] = {0, 1, 2, 3};
      const double weights[4] = {1, 2, 3, 4};
      ASSERT_EQ(mipload_copysos(env, lp, 1, 4, &sos, beg4, members, weights, nullptr), 0);
    }
    if (indicator_rhs < 1e75) {
      // z = x0 = 1 -> x1 <= indicator_rhs.
      IndicatorSet *set = nullptr;
      ASSERT_EQ(mipivar_create(env, 1, &set), 0);
      lp->lpdata->indset = set;
      ASSERT_EQ(mipivar_add(env, set, 0, 1, 0, 'L', indicator_rhs, -1, nullptr), 0);
    }
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    md = lp->mipdata;
    state = md->search;
    w = md->worker;
    Allocator *a = env->allocator;
    state->glb = static_cast<double *>(zlvsys_calloc(a, size_t(n + 1), sizeof(double)));
    state->gub = static_cast<double *>(zlvsys_calloc(a, size_t(n + 1), sizeof(double)));
    for (int j = 0; j < n; ++j) {
      state->glb[j] = lb[size_t(j)];
      state->gub[j] = ub[size_t(j)];
    }
    state->gub[n] = 1e75;
    int st = 0;
    node = load_cloneprob(env, lp, &st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(ZLVchgprobtype(handle, node, ZLV_PROB_LP), 0) << errors;
    ASSERT_EQ(mipincum_get_effective_cutoff(state->incumbent), 1e75);
  }
  void TearDown() override {
    if (root != nullptr) mipnode_free(env, &root);
    if (node != nullptr) ZLVfreeprob(handle, &node);
    MipTest::TearDown();
  }
  int solve(int64_t *its = nullptr) {
    int64_t i = 0, t = 0;
    double obj = 0;
    NodeLpOutcome out{0, -1};
    const int st =
        mipslvlp_solvenodelp(env, state, node, md, nullptr, lp->lpdata->ctype, 0, &out, &i, &t, &obj, w->x);
    w->node_obj = obj;
    if (its != nullptr) *its = i;
    return st;
  }
  // The node LP's state a restore must bring back.
  struct Snapshot {
    std::vector<double> lb, ub, obj;
    std::vector<int32_t> cstat, rstat;
    int32_t rows;
  };
  Snapshot snap() {
    Snapshot s;
    const LpData *d = node->lpdata;
    s.lb.assign(d->lb, d->lb + d->cols);
    s.ub.assign(d->ub, d->ub + d->cols);
    s.obj.assign(d->obj, d->obj + d->cols);
    s.rows = d->rows;
    if (node->basis != nullptr && node->basis->cstat != nullptr) {
      s.cstat.assign(node->basis->cstat, node->basis->cstat + d->cols);
      s.rstat.assign(node->basis->rstat, node->basis->rstat + d->rows);
    }
    return s;
  }
  void expect_same(const Snapshot &a, const Snapshot &b) {
    EXPECT_EQ(a.lb, b.lb);
    EXPECT_EQ(a.ub, b.ub);
    EXPECT_EQ(a.obj, b.obj);
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.cstat, b.cstat);
    EXPECT_EQ(a.rstat, b.rstat);
  }
  double indicator_rhs = 1e75;  // below 1e75: build adds the indicator
  std::vector<double> cost;     // the objective when given, else all 1
  MipData *md = nullptr;
  MipSearchState *state = nullptr;
  MipWorkerContext *w = nullptr;
  ZLVLP *node = nullptr;
  MipNode *root = nullptr;
};

TEST_F(FixSolveTest, RoundsFixesAndRoundsInward) {
  // x0 is branched on; x1 and x2 are integer columns the search treats as
  // continuous; x3 is continuous.
  build("IIIC", {0, 0.9999999, 0.5, 0}, {10, 5.0000001, 4.5, 10});
  char *types = static_cast<char *>(zlvsys_malloc(env->allocator, 4));
  std::memcpy(types, "ICCC", 4);
  state->slots[MIPSLOT_CTYPE].data = types;
  w->int_tol = 1e-5;
  ASSERT_EQ(solve(), 0);
  const double x[4] = {2.5, 3.3, 1.2, 0.7};
  int found = -1;
  double obj = 0;
  ASSERT_EQ(heurmgr_fix_and_solve_lp(env, state, lp, node, md, nullptr, x, 0, 0, nullptr, nullptr, &found, nullptr,
                                     &obj, 0, 1, 13),
            0);
  const LpData *d = node->lpdata;
  EXPECT_EQ(d->lb[0], 3.0);  // floor(2.5 + 0.5)
  EXPECT_EQ(d->ub[0], 3.0);
  // Inward: ceil(l - tol) and floor(u + tol), never outside the model.
  EXPECT_EQ(d->lb[1], 1.0);
  EXPECT_EQ(d->ub[1], 5.0);
  EXPECT_EQ(d->lb[2], 1.0);
  EXPECT_EQ(d->ub[2], 4.0);
  EXPECT_EQ(d->lb[3], 0.0);
  EXPECT_EQ(d->ub[3], 10.0);
  // The fixed LP is integral: x0 = 3 meets the row; offered and taken.
  EXPECT_EQ(found, 1);
  EXPECT_DOUBLE_EQ(obj, 5.0);  // 3 + 1 + 1 + 0
}

// A fixed LP whose point leaves an integer column fractional is no
// candidate: nothing is offered, and a pending lazy row it breaks is not
// separated into the node LP. x0 = 0 is fixed, x1 (integer, not branched
// on) takes 2.5; the lazy row x1 <= 2 would make the point integral.
TEST_F(FixSolveTest, FractionalFixedPointIsNotOffered) {
  cost = {1.0, 1.0, 2.0};
  build("IIC", {0, 0, 0}, {10, 10, 10}, 2.5);
  char *types = static_cast<char *>(zlvsys_malloc(env->allocator, 3));
  std::memcpy(types, "ICC", 3);
  state->slots[MIPSLOT_CTYPE].data = types;
  w->int_tol = 1e-5;
  ASSERT_EQ(mipcpool_newpool(env, 0, kCutDupParallel, &state->cutpool1), 0);
  ASSERT_EQ(mipcpool_setslots(env, state->cutpool1, 1), 0);
  int st = 0;
  CutList *lazy = miplazy_rejection_list(env, state, &st);
  ASSERT_EQ(st, 0);
  int32_t ind[1] = {1};
  double val[1] = {1.0};
  ASSERT_EQ(mipcpool_addcut(env, lazy, 16, 1, 1, 'L', 2.0, 1e75, ind, val, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(solve(), 0);
  const int32_t rows = node->lpdata->rows;
  const double x[3] = {0.2, 0, 0};
  int found = -1;
  double obj = 0;
  ASSERT_EQ(heurmgr_fix_and_solve_lp(env, state, lp, node, md, nullptr, x, 0, 0, nullptr, nullptr, &found, nullptr,
                                     &obj, 0, 1, 13),
            0);
  EXPECT_NEAR(w->x[1], 2.5, 1e-9);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(node->lpdata->rows, rows);
  EXPECT_FALSE(mipincum_has_solution(state->incumbent));
}

TEST_F(FixSolveTest, SosMembersNotChosenAreFixedAtZero) {
  // Type 2: the pair (x1, x2) has the largest sum; type 1: of the equal x1
  // and x2 the first keeps its freedom.
  for (char t : {'2', '1'}) {
    SCOPED_TRACE(t);
    TearDown();
    SetUp();
    build("CCCCB", {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, 0.0, t);
    ASSERT_EQ(solve(), 0);
    const double x[5] = {0, 0.4, 0.4, 0.1, 0};
    int found = -1;
    double obj = 0;
    ASSERT_EQ(heurmgr_fix_and_solve_lp(env, state, lp, node, md, nullptr, x, 0, 0, nullptr, nullptr, &found, nullptr,
                                       &obj, 0, 1, 13),
              0);
    const LpData *d = node->lpdata;
    const std::vector<double> want_ub = t == '2' ? std::vector<double>{0, 1, 1, 0} : std::vector<double>{0, 1, 0, 0};
    for (int j = 0; j < 4; ++j) EXPECT_EQ(d->ub[j], want_ub[size_t(j)]) << j;
  }
}

// A failed allocation of the set marks or of the change list is out of
// memory, with the node LP untouched and no exception leaving the call.
TEST_F(FixSolveTest, FailedAllocationBeforeTheFixingsIsOutOfMemory) {
  build("CCCCB", {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, 0.0, '1');
  ASSERT_EQ(solve(), 0);
  const Snapshot before = snap();
  const double x[5] = {0, 0.4, 0.4, 0.1, 0};
  for (long after : {0L, 1L}) {
    SCOPED_TRACE(after);
    int found = -1;
    double obj = 0;
    bool escaped = false;
    int st = 0;
    newfault::arm(after);
    try {
      st = heurmgr_fix_and_solve_lp(env, state, lp, node, md, nullptr, x, 0, 0, nullptr, nullptr, &found, nullptr,
                                    &obj, 0, 1, 13);
    } catch (const std::bad_alloc &) {
      escaped = true;
    }
    newfault::disarm();
    ASSERT_FALSE(escaped);
    ASSERT_TRUE(newfault::fired());
    EXPECT_EQ(st, 1001);
    EXPECT_EQ(found, 0);
    expect_same(snap(), before);
  }
}

TEST_F(FixSolveTest, RestoreBringsTheNodeBack) {
  build("IIC", {0, 0, 0}, {10, 10, 10}, 2.5);
  w->int_tol = 1e-5;
  ASSERT_EQ(solve(), 0);
  root = mipnode_new(env);
  ASSERT_NE(root, nullptr);
  root->seq = 0;
  const Snapshot before = snap();
  ASSERT_FALSE(before.cstat.empty());
  for (bool exhausted : {false, true}) {
    SCOPED_TRACE(exhausted);
    ASSERT_EQ(heurmgr_packnode(env, lp, node, md, root), 0);
    const double x[3] = {4.2, 3.7, 0};
    int found = 0;
    double obj = 0;
    LimitFrame f{};
    if (exhausted) {
      // The budget frame runs out during the fixed solve; the restore
      // still solves.
      callback_limits_push(env, &f, 1e75, 0.0);
      detmt_charge(env, 100);
    }
    const int fs = heurmgr_fix_and_solve_lp(env, state, lp, node, md, nullptr, x, 0, 0, nullptr, nullptr, &found,
                                            nullptr, &obj, 0, 1, 13);
    if (!exhausted) {
      EXPECT_EQ(fs, 0);
    }
    EXPECT_NE(node->lpdata->ub[0], 10.0);
    const int rs = heurmgr_restorelp(env, lp, state, node, md, nullptr, lp->lpdata->ctype, nullptr, nullptr, root,
                                     0, 0);
    if (exhausted) callback_limits_pop(env);
    EXPECT_EQ(rs, 0);
    expect_same(snap(), before);
    int64_t its = -1;
    ASSERT_EQ(solve(&its), 0);
    EXPECT_EQ(its, 0);
  }
  // The caller's status wins over the restore's.
  ASSERT_EQ(heurmgr_packnode(env, lp, node, md, root), 0);
  EXPECT_EQ(heurmgr_restorelp(env, lp, state, node, md, nullptr, lp->lpdata->ctype, nullptr, nullptr, root, 0, 1001),
            1001);
  expect_same(snap(), before);
}

// An indicator fixed at its active value in the global bounds bounds its
// linear column there when the restore is given the indicator data:
// z = 1 -> x <= 1 takes x's global upper bound from 5 to 1.
TEST_F(FixSolveTest, RestorePropagatesFixedIndicatorsIntoTheGlobalBounds) {
  indicator_rhs = 1.0;
  build("BC", {0, 0}, {1, 5}, 0.5);
  w->int_tol = 1e-5;
  ASSERT_EQ(solve(), 0);
  root = mipnode_new(env);
  ASSERT_NE(root, nullptr);
  root->seq = 0;
  state->glb[0] = 1.0;
  const IndicatorSet *given = lp->lpdata->indset;
  for (const IndicatorSet *ind : {static_cast<const IndicatorSet *>(nullptr), given}) {
    SCOPED_TRACE(ind != nullptr);
    ASSERT_EQ(heurmgr_packnode(env, lp, node, md, root), 0);
    EXPECT_EQ(heurmgr_restorelp(env, lp, state, node, md, nullptr, lp->lpdata->ctype, nullptr, ind, root, 0, 0), 0);
    EXPECT_EQ(state->gub[1], ind != nullptr ? 1.0 : 5.0);
    EXPECT_EQ(node->lpdata->lb[0], 1.0);
    EXPECT_EQ(node->lpdata->ub[1], state->gub[1]);
  }
}

TEST_F(FixSolveTest, IndicatorViolationsKeepAPointFromTheStore) {
  // z = 1 fixed, z + x >= 2.5 at cost z + x: the LP's x = 1.5 breaks
  // z = 1 -> x <= 1, so the integral point is no solution (the MIP's only
  // solution is z = 0, x = 2.5). Kept in the node LP, the indicator still
  // takes no part in the LP here: its fixing is not applied.
  indicator_rhs = 1.0;
  build("BC", {1, 0}, {1, 5}, 2.5);
  w->int_tol = 1e-5;
  ASSERT_EQ(solve(), 0);
  ASSERT_NEAR(w->x[1], 1.5, 1e-9);
  int found = -1;
  double obj = 0, lpobj = w->node_obj;
  ASSERT_EQ(heurmgr_try_lp_solution(env, state, lp, node, md, nullptr, 0, 0, &lpobj, &found, nullptr, &obj, 0, 1, 13),
            0);
  EXPECT_EQ(found, 0);
  EXPECT_FALSE(mipincum_has_solution_or_status(state->incumbent) != 0 &&
               mipincum_get_cutoff(state->incumbent) < 1e75);
}

TEST_F(FixSolveTest, IntegralPointFixesOnlyTheColumnsTheSearchBranchesOn) {
  // Both columns integer, the search branching on x0 only: making the
  // integral point exact fixes x0 and leaves x1's node bounds alone.
  build("II", {0, 0}, {4, 4}, 2.0);
  char *types = static_cast<char *>(zlvsys_malloc(env->allocator, 2));
  std::memcpy(types, "IC", 2);
  state->slots[MIPSLOT_CTYPE].data = types;
  w->int_tol = 1e-5;
  w->recount_infeas = 1;
  ASSERT_EQ(solve(), 0);
  int found = -1;
  double obj = 0, lpobj = w->node_obj;
  ASSERT_EQ(heurmgr_try_lp_solution(env, state, lp, node, md, nullptr, 0, 0, &lpobj, &found, nullptr, &obj, 0, 1, 13),
            0);
  EXPECT_EQ(found, 1);
  EXPECT_DOUBLE_EQ(obj, 2.0);
  EXPECT_EQ(node->lpdata->lb[0], node->lpdata->ub[0]);
  EXPECT_EQ(node->lpdata->lb[1], 0.0);
  EXPECT_EQ(node->lpdata->ub[1], 4.0);
}

// An integral point outside the search's global bounds of an integer
// column is kept from the store unless the caller skips that test.
TEST_F(FixSolveTest, IntegralPointOutsideTheGlobalBoundsNeedsTheSkipFlag) {
  build("II", {0, 0}, {4, 4}, 2.0);
  w->int_tol = 1e-5;
  ASSERT_EQ(solve(), 0);
  const int j = std::fabs(w->x[0] - 2.0) < 1e-9 ? 0 : 1;
  ASSERT_NEAR(w->x[j], 2.0, 1e-9);
  state->gub[j] = 1.0;
  for (int skip : {0, 1}) {
    int found = -1;
    double obj = 0, lpobj = w->node_obj;
    ASSERT_EQ(heurmgr_try_lp_solution(env, state, lp, node, md, nullptr, skip, 0, &lpobj, &found, nullptr, &obj, 0,
                                      1, 13),
              0);
    EXPECT_EQ(found, skip) << "skip " << skip;
    if (skip) {
      EXPECT_DOUBLE_EQ(obj, 2.0);
    }
  }
}

// Making the point exactly integral leaves a semi-continuous column at its
// value: x0 + x1 >= 2.5 at cost 2 x0 + x1 has the solution x = (0, 2.5),
// which x1 fixed at 2 would lose (x0 would have to be 0.5).
TEST_F(FixSolveTest, ExactIntegralPointKeepsSemiContinuousValues) {
  cost = {2.0, 1.0};
  build("IS", {0, 1}, {4, 5}, 2.5);
  w->int_tol = 1e-5;
  w->recount_infeas = 1;
  ASSERT_EQ(solve(), 0);
  ASSERT_NEAR(w->x[0], 0.0, 1e-9);
  ASSERT_NEAR(w->x[1], 2.5, 1e-9);
  int found = -1;
  double obj = 0, lpobj = w->node_obj;
  ASSERT_EQ(heurmgr_try_lp_solution(env, state, lp, node, md, nullptr, 0, 0, &lpobj, &found, nullptr, &obj, 0, 1, 13),
            0);
  EXPECT_EQ(found, 1);
  EXPECT_DOUBLE_EQ(obj, 2.5);
  EXPECT_LT(node->lpdata->lb[1], node->lpdata->ub[1]);
}

// A failed allocation while the integral point is made exact is reported
// as out of memory, with nothing offered; no exception leaves the call.
TEST_F(FixSolveTest, FailedAllocationOfTheExactFixingsIsOutOfMemory) {
  build("II", {0, 0}, {4, 4}, 2.0);
  w->int_tol = 1e-5;
  w->recount_infeas = 1;
  ASSERT_EQ(solve(), 0);
  const std::vector<double> lb(node->lpdata->lb, node->lpdata->lb + 2), ub(node->lpdata->ub, node->lpdata->ub + 2);
  int found = -1;
  double obj = 0, lpobj = w->node_obj;
  bool escaped = false;
  int st = 0;
  newfault::arm(0);
  try {
    st = heurmgr_try_lp_solution(env, state, lp, node, md, nullptr, 0, 0, &lpobj, &found, nullptr, &obj, 0, 1, 13);
  } catch (const std::bad_alloc &) {
    escaped = true;
  }
  newfault::disarm();
  ASSERT_FALSE(escaped);
  ASSERT_TRUE(newfault::fired());
  EXPECT_EQ(st, 1001);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(std::vector<double>(node->lpdata->lb, node->lpdata->lb + 2), lb);
  EXPECT_EQ(std::vector<double>(node->lpdata->ub, node->lpdata->ub + 2), ub);
  EXPECT_FALSE(mipincum_has_solution(state->incumbent));
}

TEST_F(FixSolveTest, InfeasibleFixingYieldsProofCutsOnlyForATarget) {
  // x0 + x1 >= 2.5 with both integers fixed at 1 is infeasible: with a
  // target the fixed LP's proof tightens the search (cuts or global
  // bounds), without one nothing is derived.
  for (bool target : {false, true}) {
    SCOPED_TRACE(target);
    TearDown();
    SetUp();
    build("II", {0, 0}, {1, 1}, 1.5);
    w->int_tol = 1e-5;
    state->cuts.cover_mir = 0;
    ASSERT_EQ(mipcpool_newpool(env, 0, kCutDupExact, &state->cutpool1), 0);
    ASSERT_EQ(mipcpool_setslots(env, state->cutpool1, 1), 0);
    ASSERT_EQ(solve(), 0);
    const std::vector<double> glb(state->glb, state->glb + 2);
    const int32_t cuts_before = state->cutlists[0] != nullptr ? mipcpool_pendingcount(state->cutlists[0]) : 0;
    const double x[2] = {0.2, 0.2};
    double ref[2] = {0.75, 0.75};
    int found = -1;
    double obj = 0;
    ASSERT_EQ(heurmgr_fix_and_solve_lp(env, state, lp, node, md, nullptr, x, 0, 0, target ? ref : nullptr, nullptr,
                                       &found, nullptr, &obj, 0, 1, 13),
              0);
    EXPECT_EQ(found, 0);
    const bool tightened = std::vector<double>(state->glb, state->glb + 2) != glb ||
                           (state->cutlists[0] != nullptr ? mipcpool_pendingcount(state->cutlists[0]) : 0) != cuts_before;
    EXPECT_EQ(tightened, target);
  }
}

// What a candidate callback of the integral node LP point saw and said.
struct CandidateSeen {
  int calls = 0;
  bool reject = false;
};

int judge_candidate(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG, void *h) {
  auto *s = static_cast<CandidateSeen *>(h);
  ++s->calls;
  if (s->reject) return ZLVcallbackrejectcandidate(ctx, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
  return 0;
}

// An integral node LP point that no re-solve moved is still shown to the
// candidate callback, whose rejection keeps it from the store.
TEST_F(FixSolveTest, CandidateCallbackJudgesTheIntegralPoint) {
  for (bool reject : {false, true}) {
    SCOPED_TRACE(reject ? "rejected" : "accepted");
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(build("II", {0, 0}, {4, 4}, 2.0));
    CandidateSeen seen;
    seen.reject = reject;
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLV_CALLBACK_CONTEXT_CANDIDATE, judge_candidate, &seen), 0);
    w->int_tol = 1e-5;
    ASSERT_EQ(solve(), 0);
    int found = -1;
    double obj = 0, lpobj = w->node_obj;
    ASSERT_EQ(heurmgr_try_lp_solution(env, state, lp, node, md, nullptr, 0, 0, &lpobj, &found, nullptr, &obj, 0, 1,
                                      13),
              0)
        << errors;
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(found, reject ? 0 : 1);
    EXPECT_EQ(mipincum_has_solution(state->incumbent) != 0, !reject);
  }
}

}  // namespace
