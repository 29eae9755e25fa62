// The run context, the cut-count baseline, child environments for
// sub-solves and the problem view of a prepared search state.
#include <cstdio>
#include <cstring>
#include <string>

#include "mip/miptest.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipview.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class RunCtxTest : public MipTest {
 protected:
  MipSearchState *state = nullptr;
  void SetUp() override {
    MipTest::SetUp();
    load(3, "BIC");
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    state = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, state), 0);
  }
  int32_t param(ZLVENV *e, int id) {
    int32_t v = -99;
    EXPECT_EQ(zlvparams_get_int(e, id, &v), 0);
    return v;
  }
};

TEST_F(RunCtxTest, ContextFieldsScratchAndHeldNode) {
  MipRunContext ctx;
  int owner = 0, data = 0, sos = 0;
  mipbb_initrunctx(&ctx, &owner, nullptr, state, env, lp, &data, "BIC", &sos, 3, 4);
  EXPECT_EQ(ctx.owner, &owner);
  EXPECT_EQ(ctx.state, state);
  EXPECT_EQ(ctx.lp, lp);
  EXPECT_EQ(ctx.problem_data, &data);
  EXPECT_STREQ(ctx.ctypes, "BIC");
  EXPECT_EQ(ctx.flag_a, 3);
  EXPECT_EQ(ctx.flag_b, 4);
  EXPECT_EQ(ctx.scratch, nullptr);
  EXPECT_EQ(ctx.marker, -1);
  ctx.scratch = zlvsys_malloc(env->allocator, 64);
  ctx.scratch_count = 8;
  mipbb_endrunctx(env, &ctx);
  EXPECT_EQ(ctx.scratch, nullptr);
  EXPECT_EQ(ctx.scratch_count, 0);
  mipbb_endrunctx(env, &ctx);  // a second end has nothing to free

  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  MipWorkerContext *w = lp->mipdata->worker;
  mipbb_setworkerslot(w, &owner);
  EXPECT_EQ(w->held_node, &owner);
  EXPECT_EQ(w->held_flag, 1);
  mipbb_setworkerslot(w, nullptr);
  EXPECT_EQ(w->held_node, nullptr);
  EXPECT_EQ(w->held_flag, 0);
}

TEST_F(RunCtxTest, CutCountBaseline) {
  int32_t since[30];
  // Without the second pool: zeros, and the snapshot keeps the baseline.
  state->stats.cut_counts[2] = 5;
  mipbb_cutcounts_snapshot(state);
  EXPECT_EQ(state->stats.cut_counts[2], 5);
  mipbb_cutcounts_since(state, since);
  for (int32_t v : since) EXPECT_EQ(v, 0);

  mipcpool_freepool(env, &state->cutpool2);
  mipcpool_freepool(env, &state->cutpool1);
  ASSERT_EQ(mipcpool_newpool(env, 1, 0, &state->cutpool2), 0);
  ASSERT_EQ(mipcpool_newpool(env, 0, 0, &state->cutpool1), 0);
  mipcpool_addtypecount(state->cutpool2, 4, 3, 0);
  mipcpool_addtypecount(state->cutpool2, 7, 1, 0);
  mipbb_cutcounts_snapshot(state);
  EXPECT_EQ(state->stats.cut_counts[4], 3);
  EXPECT_EQ(state->stats.cut_total, 4);
  mipcpool_addtypecount(state->cutpool2, 4, 2, 0);
  // A counter below its baseline (a pool that was cleared) reports 0.
  mipcpool_addtypecount(state->cutpool2, 7, -1, 0);
  mipbb_cutcounts_since(state, since);
  EXPECT_EQ(since[4], 2);
  EXPECT_EQ(since[7], 0);
  for (int k = 0; k < 30; ++k) EXPECT_GE(since[k], 0);

  // Rebuilt from an LP with no cut rows: only the first pool's counters;
  // the total stays.
  mipcpool_addtypecount(state->cutpool1, 9, 6, 0);
  state->stats.cut_counts[4] = 77;
  DetClock *clock = detmt_env_clock(env);
  uint64_t before = detclock_read(clock);
  mipbb_cutcounts_fromlp(lp, lp->lpdata->rows, state, clock);
  EXPECT_EQ(state->stats.cut_counts[4], 0);
  EXPECT_EQ(state->stats.cut_counts[9], 6);
  EXPECT_EQ(state->stats.cut_total, 4);
  // The scan is charged: more for every row it looks up.
  const uint64_t none = detclock_read(clock) - before;
  EXPECT_GT(none, 0u);
  before = detclock_read(clock);
  mipbb_cutcounts_fromlp(lp, 0, state, clock);
  EXPECT_GT(detclock_read(clock) - before, none);
}

// Pending cuts of a list become rows of the node LP, each recorded as a
// local cut with its row; a list without cuts changes nothing, and a cut
// whose pool position is already a local cut is not added again.
TEST_F(RunCtxTest, CutsIntoTheNodeLp) {
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  MipWorkerContext *w = lp->mipdata->worker;
  CutPool *pool = nullptr;
  ASSERT_EQ(mipcpool_newpool(env, 1, 0, &pool), 0);
  CutList *list = nullptr;
  ASSERT_EQ(mipcpool_newcutlist(env, 4, 16, kCutDupNone, 0, nullptr, &list), 0);
  const int32_t rows0 = lp->lpdata->rows;
  EXPECT_EQ(mipbb_addcutstolp(env, w, lp, list, pool, 0), 0);
  EXPECT_EQ(lp->lpdata->rows, rows0);
  EXPECT_EQ(miplclst_count(static_cast<LocalCutList *>(w->localcuts91)), 0);

  auto add = [&](int32_t a, int32_t b, double rhs) {
    int32_t ind[] = {a, b};
    double val[] = {1.0, 1.0};
    ASSERT_EQ(mipcpool_addcut(env, list, 5, 0, 2, 'L', rhs, 1e75, ind, val, nullptr, nullptr, nullptr), 0);
  };
  add(0, 1, 1.0);
  add(1, 2, 2.0);
  ASSERT_EQ(mipbb_addcutstolp(env, w, lp, list, pool, 0), 0);
  ASSERT_EQ(lp->lpdata->rows, rows0 + 2);
  auto *local = static_cast<LocalCutList *>(w->localcuts91);
  ASSERT_EQ(miplclst_count(local), 2);
  for (int32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(local->rows[k], rows0 + k);
    EXPECT_EQ(lp->lpdata->rhs[rows0 + k], k == 0 ? 1.0 : 2.0);
  }

  mipcpool_clearcutlist(env, list);
  add(1, 2, 2.0);  // the second cut again: its pool position is held
  add(0, 2, 3.0);
  ASSERT_EQ(mipbb_addcutstolp(env, w, lp, list, pool, 0), 0);
  ASSERT_EQ(lp->lpdata->rows, rows0 + 3);
  ASSERT_EQ(miplclst_count(local), 3);
  EXPECT_EQ(local->rows[2], rows0 + 2);
  EXPECT_EQ(lp->lpdata->rhs[rows0 + 2], 3.0);
  mipcpool_freecutlist(env, &list);
  mipcpool_freepool(env, &pool);
}

// Each row added is the cut its local-cut entry names, also when the pool
// takes fewer cuts than the list holds: a repeated cut and a satisfied
// empty cut are not merged on their own.
TEST_F(RunCtxTest, CutsIntoTheNodeLpMatchTheirPoolPositions) {
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  MipWorkerContext *w = lp->mipdata->worker;
  CutPool *pool = nullptr;
  ASSERT_EQ(mipcpool_newpool(env, 1, 0, &pool), 0);
  CutList *list = nullptr;
  ASSERT_EQ(mipcpool_newcutlist(env, 4, 16, kCutDupNone, 0, nullptr, &list), 0);
  auto add = [&](int32_t nnz, int32_t a, int32_t b, double rhs) {
    int32_t ind[] = {a, b};
    double val[] = {1.0, 1.0};
    ASSERT_EQ(mipcpool_addcut(env, list, 5, 0, nnz, 'L', rhs, 1e75, ind, val, nullptr, nullptr, nullptr), 0);
  };
  add(2, 0, 1, 1.0);
  add(2, 0, 1, 1.0);  // the same cut again
  add(0, 0, 0, 1.0);  // empty and satisfied
  add(2, 1, 2, 2.0);
  const int32_t rows0 = lp->lpdata->rows;
  ASSERT_EQ(mipbb_addcutstolp(env, w, lp, list, pool, 0), 0);
  auto *local = static_cast<LocalCutList *>(w->localcuts91);
  ASSERT_EQ(lp->lpdata->rows, rows0 + 2);
  ASSERT_EQ(miplclst_count(local), 2);
  CutList *common = mipcpool_commonlist(pool);
  for (int32_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const int32_t q = local->cuts.positions[k];
    ASSERT_GE(q, 0);
    ASSERT_LT(q, common->count);
    EXPECT_EQ(local->rows[k], rows0 + k);
    EXPECT_EQ(lp->lpdata->rhs[rows0 + k], common->rows[q]->rhs);
  }
  EXPECT_EQ(lp->lpdata->rhs[rows0 + 1], 2.0);
  mipcpool_freecutlist(env, &list);
  mipcpool_freepool(env, &pool);
}

TEST_F(RunCtxTest, ChildEnvironments) {
  ASSERT_EQ(intparam(ZLV_PARAM_SUBALG, 2), 0);
  ASSERT_EQ(intparam(ZLV_PARAM_SUBMIPSCAIND, 1), 0);
  ASSERT_EQ(intparam(ZLV_PARAM_MIPDISPLAY, 4), 0);
  env->submip_depth = 1;
  struct Case {
    int flags;
    int32_t display;  // the parent's 4 carried by the clones of mode 1 and 3
  };
  const Case cases[] = {{0, 2}, {1, 4}, {2, 2}, {3, 4}, {2 | 8, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    ZLVENV *child = nullptr;
    ASSERT_EQ(mip_childenv_open(env, c.flags, &child), 0) << errors;
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->submip_depth, 2);
    EXPECT_EQ(param(child, ZLV_PARAM_SUBALG), 2);
    EXPECT_EQ(param(child, ZLV_PARAM_SUBMIPSCAIND), 1);
    EXPECT_EQ(param(child, ZLV_PARAM_MIPDISPLAY), c.display);
    mip_childenv_close(env, &child);
    EXPECT_EQ(child, nullptr);
    mip_childenv_close(env, &child);
  }
  // Flag 4 gives the sub-MIP profile (folding off among its values).
  ZLVENV *child = nullptr;
  ASSERT_EQ(mip_childenv_open(env, 2 | 4, &child), 0) << errors;
  EXPECT_EQ(param(child, ZLV_PARAM_FOLDING), 0);
  mip_childenv_close(env, &child);

  // The plain child keeps the depth; flag 4 switches folding off.
  ASSERT_EQ(intparam(ZLV_PARAM_FOLDING, 1), 0);
  ASSERT_EQ(mip_childenv_openplain(env, 1 | 4, &child), 0);
  EXPECT_EQ(child->submip_depth, 1);
  EXPECT_EQ(param(child, ZLV_PARAM_FOLDING), 0);
  EXPECT_EQ(param(child, ZLV_PARAM_SUBALG), 2);
  mip_childenv_closeplain(env, &child);
  EXPECT_EQ(param(env, ZLV_PARAM_FOLDING), 1);
}

TEST_F(RunCtxTest, ChildEnvironmentReadsTheParameterFile) {
  // A parameter file written by a scratch environment with one setting.
  const std::string path = testing::TempDir() + "subsolve.prm";
  {
    int s = 0;
    ZLVENVptr other = ZLVopenZELVO(&s);
    ASSERT_EQ(s, 0);
    ASSERT_EQ(ZLVsetintparam(other, ZLV_PARAM_NODESEL, 0), 0);
    ASSERT_EQ(ZLVwriteparam(other, path.c_str()), 0);
    ZLVcloseZELVO(&other);
  }
  ASSERT_EQ(zlvparams_set_str(env, 2208, path.c_str()), 0);
  ZLVENV *child = nullptr;
  ASSERT_EQ(mip_childenv_open(env, 0, &child), 0) << errors;
  EXPECT_EQ(param(child, ZLV_PARAM_NODESEL), 0);
  mip_childenv_close(env, &child);
  // An unreadable file is the status; no child.
  ASSERT_EQ(zlvparams_set_str(env, 2208, (path + ".missing").c_str()), 0);
  EXPECT_NE(mip_childenv_open(env, 0, &child), 0);
  EXPECT_EQ(child, nullptr);
  std::remove(path.c_str());
}

TEST_F(RunCtxTest, ProblemView) {
  MipProblemView v;
  int worker_record = 0, a = 0, b = 0, c = 0;
  void *held = nullptr;
  mipsoln_problemview(&v, lp, state, &worker_record, &a, &b, &c, &held);
  EXPECT_EQ(v.rows, 1);
  EXPECT_EQ(v.cols, 3);
  EXPECT_EQ(v.matval, lp->lpdata->matval);
  EXPECT_EQ(v.prop_rowbeg, state->slots[MIPSLOT_PROP_ROWBEG].data);
  EXPECT_NE(v.prop_rowbeg, nullptr);
  // No node-propagation structure: flag 0 and no conflict triple.
  EXPECT_EQ(v.empty_structure, 0);
  EXPECT_EQ(v.conflict_worker, nullptr);
  EXPECT_EQ(v.conflict_pool, nullptr);
  // No SOS, indicators or Q.
  EXPECT_EQ(v.sos_count, 0);
  EXPECT_EQ(v.sos_members, nullptr);
  EXPECT_EQ(v.ind_count, 0);
  EXPECT_EQ(v.indicators, nullptr);
  EXPECT_EQ(v.q[0], nullptr);
  EXPECT_EQ(v.qflag, 1);
  EXPECT_EQ(v.objsense, 1.0);
  EXPECT_EQ(v.lower_sentinel, -1e75);
  EXPECT_EQ(v.upper_sentinel, 1e75);
  EXPECT_EQ(v.search_ctypes, state->slots[MIPSLOT_CTYPE].data);
  // Slot 4 empty: the second row-value pointer is the first.
  EXPECT_EQ(v.rowvalues2, v.rowvalues);
  EXPECT_EQ(v.value1, &a);
  EXPECT_EQ(v.value3, &c);
  EXPECT_EQ(v.value4, nullptr);  // points to a null pointer
  held = &a;
  void *rv = zlvsys_calloc(env->allocator, 1, 8);
  mipsoln_replace_rowvalues(env, state, rv);
  // An empty column structure with a conflict pool gives the triple.
  void *beg = zlvsys_calloc(env->allocator, 4, sizeof(int64_t));
  mipsoln_replace_propcolumns(env, state, beg, nullptr, nullptr);
  ConflictPool *pool = nullptr;
  ASSERT_EQ(mipconflict_pool_create_default(env, &pool, 4), 0);
  mipsoln_replace_conflictpool(env, state, pool);
  mipsoln_problemview(&v, lp, state, &worker_record, &a, &b, &c, &held);
  EXPECT_EQ(v.value4, &held);
  EXPECT_EQ(v.rowvalues2, rv);
  EXPECT_EQ(v.empty_structure, 1);
  EXPECT_EQ(v.conflict_worker, &worker_record);
  EXPECT_EQ(v.conflict_pool, pool);
  mipsoln_problemview(&v, lp, state, nullptr, &a, &b, &c, &held);
  EXPECT_EQ(v.conflict_pool, nullptr);
  // The lattice item is the table's (scale, offset) pairs, not the table.
  VarLattice *lat = nullptr;
  ASSERT_EQ(mipvargcd_table_new(env, 3, "BIC", &lat), 0);
  mipsoln_replace_lattice(env, state, lat);
  mipsoln_problemview(&v, lp, state, nullptr, &a, &b, &c, &held);
  ASSERT_NE(v.lattice, nullptr);
  EXPECT_EQ(v.lattice, lat->entries);
  EXPECT_EQ(v.lattice[2], 1.0);  // the integer column's scale
  EXPECT_EQ(v.lattice[4], 0.0);  // the continuous column has none

  mipsoln_freecuts(env, state);
  EXPECT_EQ(state->cutpool1, nullptr);
  EXPECT_EQ(state->cutpool2, nullptr);
  for (CutList *l : state->cutlists) EXPECT_EQ(l, nullptr);
}

}  // namespace
