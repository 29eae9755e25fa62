// Search states: attach and reuse, release through the problem's
// invalidation, the objective floor, the cut-family settings, the
// incumbent store's set-up, the best-bound tracker and allocation
// failures during attach.
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "mip/clone_sweep.h"
#include "mip/miptest.h"
#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mipext/mipsocp.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/debug.h"

namespace {

using MipSolnTest = MipTest;

TEST_F(MipSolnTest, AttachReuseAndInvalidation) {
  load(3, "BIC");
  EXPECT_EQ(mipsoln_setupsearch(env, nullptr, 0, 1, nullptr), 1004);
  mip_freemipdata(env, lp);
  EXPECT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 1004);
  EXPECT_EQ(lp->mipdata, nullptr);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->node_seq, 1);
  EXPECT_EQ(st->root_pending, 1);
  EXPECT_EQ(st->reference_value, 1e75);
  EXPECT_EQ(st->info.global_lower_bound, -1e75);
  EXPECT_EQ(st->nbin, -1);
  EXPECT_EQ(st->slots[MIPSLOT_COVERS].mutex_in_use, &st->slots[MIPSLOT_COVERS].mutex);
  ASSERT_NE(st->tracker, nullptr);
  ASSERT_NE(st->incumbent, nullptr);
  EXPECT_EQ(mipzbest_get_bound(st->tracker), 0.0);  // costs 1 on bounds [0, 10]
  st->stats.nodes = 7;
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  EXPECT_EQ(lp->mipdata->search, st);
  EXPECT_EQ(lp->mipdata->search->stats.nodes, 7);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  ASSERT_NE(lp->mipdata->search, nullptr);
  EXPECT_EQ(lp->mipdata->search->stats.nodes, 0);
  // A bound change invalidates derived data and frees the state.
  const int idx = 0;
  const char lu = 'U';
  const double v = 1;
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, &idx, &lu, &v), 0);
  ASSERT_NE(lp->mipdata, nullptr);
  EXPECT_EQ(lp->mipdata->search, nullptr);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  // Freeing the problem with a state attached frees it (checked by the
  // sanitizer's leak report and the memory test below).
}

struct FloorCase {
  const char *what;
  int sense;
  std::vector<double> obj, lb, ub;
  std::string ctype;
  double want;
};

TEST_F(MipSolnTest, ObjectiveFloor) {
  const FloorCase cases[] = {
      {"lower bounds", 1, {2, -1}, {1, 0}, {5, 3}, "CC", 2 - 3},
      {"minus infinite lower bound", 1, {1, 0}, {-1e20, 0}, {1, 1}, "CC", -1e75},
      {"infinite upper bound", 1, {-1}, {0}, {1e20}, "C", -1e75},
      {"zero cost ignores infinite bounds", 1, {0, 1}, {-1e20, 1}, {1e20, 2}, "CC", 1},
      {"semi-continuous may be 0", 1, {3, 1}, {2, 1}, {5, 2}, "SC", 1},
      {"maximisation", -1, {2}, {0}, {4}, "C", -8},
  };
  for (const FloorCase &c : cases) {
    SCOPED_TRACE(c.what);
    const int n = int(c.obj.size());
    ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "f");
    load(n, "", c.lb, c.ub, c.obj);
    ASSERT_EQ(ZLVchgobjsen(handle, lp, c.sense), 0);
    ASSERT_EQ(ZLVcopyctype(handle, lp, c.ctype.c_str()), 0) << errors;
    EXPECT_EQ(mipsoln_objective_floor(env, lp), c.want);
  }
}

// The constructor alone makes the statistics that every state carries,
// before any attach or clone.
TEST_F(MipSolnTest, ConstructorMakesItsStatistics) {
  load(1, "I");
  int s = -1;
  MipSearchState *st = mipsoln_newsearch(env, lp, &s);
  ASSERT_EQ(s, 0);
  ASSERT_NE(st, nullptr);
  EXPECT_NE(st->heur, nullptr);
  EXPECT_NE(st->kappa, nullptr);
  EXPECT_EQ(st->tracker, nullptr);
  EXPECT_EQ(st->incumbent, nullptr);
  mipsoln_freesearchstate(env, &st);
}

TEST_F(MipSolnTest, CutFamilySettings) {
  load(1, "I");
  auto take = [&]() {
    int s = 0;
    MipSearchState *st = mipsoln_newsearch(env, lp, &s);
    EXPECT_EQ(s, 0);
    MipCutSettings c = st->cuts;
    const int probe = st->probe_level;
    mipsoln_freesearchstate(env, &st);
    EXPECT_EQ(st, nullptr);
    return std::make_pair(c, probe);
  };
  auto [d, dprobe] = take();
  EXPECT_EQ(d.h2214, -1);
  EXPECT_EQ(d.h2075, -1);
  EXPECT_EQ(dprobe, 0);
  ASSERT_EQ(intparam(ZLV_PARAM_MIPEMPHASIS, 3), 0);
  auto [e, eprobe] = take();
  for (int32_t lv : {e.covers, e.cliques, e.flowcovers, e.flowpaths, e.implbd, e.gubcovers,
                     e.fraccuts, e.mircuts, e.h2211, e.zerohalf, e.mcf, e.landp})
    EXPECT_EQ(lv, 2);
  EXPECT_EQ(e.h2075, -1);
  EXPECT_EQ(e.h2080, -1);
  EXPECT_EQ(e.h2081, -1);
  EXPECT_EQ(e.h2214, -1);
  EXPECT_EQ(e.bqp, 0);
  EXPECT_EQ(e.rlt, 0);
  EXPECT_EQ(e.localimplbd, 0);
  EXPECT_EQ(e.disjcuts, 0);
  EXPECT_EQ(e.cover_mir, 1);
  EXPECT_EQ(eprobe, 3);
  ASSERT_EQ(intparam(2135, 2), 0);
  EXPECT_EQ(take().first.h2214, 2);
  ASSERT_EQ(intparam(ZLV_PARAM_MIPEMPHASIS, 0), 0);
  for (auto [v, f] : {std::pair{3, 0.01}, {2, 0.05}, {1, 1.0}, {0, 1.0}}) {
    ASSERT_EQ(intparam(ZLV_PARAM_LOCALIMPLBD, v), 0);
    EXPECT_EQ(take().first.localimplbd_factor, f) << v;
  }
  ASSERT_EQ(intparam(ZLV_PARAM_MIRCUTS, -1), 0);
  for (auto [cov, flag] : {std::pair{1, -1}, {-1, -1}, {0, 0}, {2, 0}}) {
    ASSERT_EQ(intparam(ZLV_PARAM_COVERS, cov), 0);
    EXPECT_EQ(take().first.cover_mir, flag) << cov;
  }
}

TEST_F(MipSolnTest, IncumbentStoreCutoffs) {
  load(2, "II");
  struct Case {
    int sense;
    double cutup, cutlo, epint, cutoff, tol;
  };
  const Case cases[] = {
      {1, 1e75, -1e75, 1e-5, 1e75, 1e-5},
      {1, 100, -1e75, 0, 100 + 1e-8 + 1e-10, 1e-10},
      {-1, 1e75, 50, 1e-5, -50 + 5e-9 + 1e-10, 1e-5},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(ZLVchgobjsen(handle, lp, c.sense), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_CUTUP, c.cutup), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_CUTLO, c.cutlo), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPINT, c.epint), 0);
    MipIncumbentStore *s = nullptr;
    ASSERT_EQ(mipincum_store_setup(&s, env, lp), 0);
    EXPECT_EQ(s->record->cutoff, c.cutoff);
    EXPECT_EQ(s->record->initial_cutoff, c.cutoff);
    EXPECT_EQ(s->int_tolerance, c.tol);
    EXPECT_EQ(s->incumbent_prunes, 1);
    EXPECT_EQ(s->ncols, 2);
    EXPECT_EQ(s->record->solution.seq, -1);
    EXPECT_EQ(s->record->solution.objective, 1e75);
    mipincum_solution_setinfo(&s->record->solution, 2, 5, 6, 7, 8);
    mipincum_solution_clearinfo(&s->record->solution);
    EXPECT_EQ(s->record->solution.origin, 2);
    EXPECT_EQ(s->record->solution.seq, 0);
    EXPECT_EQ(s->record->solution.node_found, 6);
    EXPECT_EQ(s->record->solution.aux_count, 0);
    mipincum_store_free(env, &s);
    EXPECT_EQ(s, nullptr);
  }
}

TEST_F(MipSolnTest, BoundTracker) {
  int s = -1;
  MipBoundTracker *t = mipzbest_new(env, &s);
  ASSERT_EQ(s, 0);
  EXPECT_EQ(mipzbest_get_bound(t), -1e75);
  mipzbest_set_own(t, 5);
  mipzbest_set_cap(t, 3);
  EXPECT_EQ(mipzbest_get_bound(t), 3);
  mipzbest_set_cap(t, NAN);
  EXPECT_EQ(mipzbest_get_bound(t), 5);
  mipzbest_set_cap(t, 1e75);
  // Asking for one slot without any leaves it without slots.
  ASSERT_EQ(mipzbest_set_children(env, t, 1), 0);
  EXPECT_EQ(t->nchildren, 0);
  ASSERT_EQ(mipzbest_set_children(env, t, 3), 0);
  const double vals[] = {7, 4, 9};
  for (int k = 0; k < 3; ++k) mipzbest_set_child(t, k, vals[k]);
  mipzbest_set_child(t, 3, -100);  // out of range: ignored
  mipzbest_set_own(t, 6);
  MipBoundTracker *c = mipzbest_new_child(env, t, &s);
  ASSERT_EQ(s, 0);
  EXPECT_EQ(c->cap, 4);
  mipzbest_set_own(c, 8);
  mipzbest_report_child(t, c, 1);
  EXPECT_EQ(t->children[1], 8);
  EXPECT_EQ(mipzbest_get_bound(t), 6);
  EXPECT_EQ(c->cap, 6);
  // Resizing folds the slots into the own bound.
  const double resized[] = {2, 5, 8};
  for (int k = 0; k < 3; ++k) mipzbest_set_child(t, k, resized[k]);
  mipzbest_set_own(t, 4);
  ASSERT_EQ(mipzbest_set_children(env, t, 2), 0);
  EXPECT_EQ(t->own, 2);
  ASSERT_EQ(t->nchildren, 2);
  EXPECT_EQ(t->children[0], 2);
  EXPECT_EQ(t->children[1], 2);
  ASSERT_EQ(mipzbest_set_children(env, t, 0), 0);
  EXPECT_EQ(t->nchildren, 0);
  mipzbest_free(env, &c);
  mipzbest_free(env, &t);
  EXPECT_EQ(t, nullptr);
  mipzbest_free(env, &t);
}

TEST_F(MipSolnTest, TimedLocksCountTheWait) {
  ZlvRwLock l{};
  ASSERT_EQ(zlvlock_rw_init(env, &l), 0);
  ASSERT_EQ(mip_rwlock_rdlock_timed(env, &l), 0);
  ASSERT_EQ(mip_rwlock_rdlock_timed(env, &l), 0);
  pthread_rwlock_unlock(&l.lock);
  pthread_rwlock_unlock(&l.lock);
  // A busy lock: the blocked taker's wait is added to the environment.
  // A loaded machine may let the holder finish before the take is tried,
  // so a few rounds are allowed for one blocked take to be seen.
  bool waited = false;
  for (int round = 0; round < 5 && !waited; ++round) {
    const double before = debug_lock_wait_seconds(env);
    std::atomic<bool> held{false};
    std::thread holder([&] {
      pthread_rwlock_wrlock(&l.lock);
      held = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      pthread_rwlock_unlock(&l.lock);
    });
    while (!held) std::this_thread::yield();
    ASSERT_EQ(mip_rwlock_wrlock_timed(env, &l), 0);
    holder.join();
    waited = debug_lock_wait_seconds(env) > before;
    pthread_rwlock_unlock(&l.lock);
  }
  EXPECT_TRUE(waited);
  EXPECT_EQ(zlvlock_rw_destroy(&l), 0u);
}

// Every allocation of an attach made to fail in turn: 1001, no state left
// on the problem, nothing leaked; a state already attached is replaced
// only by a complete one.
TEST(MipSolnMemory, FailedAttachLeavesNothing) {
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENVptr e = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVENV *inner = api_inner_env(e);
  ZLVLPptr p = ZLVcreateprob(e, &st, "m");
  double obj[3] = {1, 2, 3};
  ASSERT_EQ(ZLVnewcols(e, p, 3, obj, nullptr, nullptr, "BIC", nullptr), 0);
  ASSERT_EQ(mip_resetmipdata(inner, p), 0);
  ASSERT_EQ(cache_sync_lp(inner, p), 0);  // the LP data's own pending sections
  const int64_t live = fa.live();
  int failures = 0;
  for (int k = 1;; ++k) {
    fa.set_fail_at(fa.requests() + k);
    const int s = mipsoln_setupsearch(inner, p, 0, 0, nullptr);
    fa.set_fail_at(0);
    if (s == 0) break;
    ++failures;
    ASSERT_EQ(s, 1001);
    EXPECT_EQ(p->mipdata->search, nullptr);
    EXPECT_EQ(fa.live(), live);
  }
  EXPECT_GE(failures, 4);
  EXPECT_NE(p->mipdata->search, nullptr);
  ASSERT_EQ(ZLVfreeprob(e, &p), 0);
  ASSERT_EQ(ZLVcloseZELVO(&e), 0);
  EXPECT_EQ(fa.live(), 0);
}

// A copying clone takes a copy of the row-clause pool; a clone whose copy
// of the pool runs out of memory leaves nothing behind.
TEST(MipSolnMemory, RowClausePoolCopyGoesWithAFailedClone) {
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENVptr e = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVENV *inner = api_inner_env(e);
  ZLVLPptr p = ZLVcreateprob(e, &st, "m");
  double obj[3] = {1, 2, 3};
  ASSERT_EQ(ZLVnewcols(e, p, 3, obj, nullptr, nullptr, "IIC", nullptr), 0);
  ASSERT_EQ(ZLVnewrows(e, p, 2, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(mip_resetmipdata(inner, p), 0);
  ASSERT_EQ(mipsoln_setupsearch(inner, p, 0, 0, nullptr), 0);
  MipSearchState *m = p->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(inner, p, m), 0);
  // A private, indexed pool with values: its copy allocates past creation.
  ConflictPool *pool = nullptr;
  ASSERT_EQ(mipconflict_pool_create_default(inner, &pool, 3), 0);
  const int32_t cols[2] = {0, 2};
  const double vals[2] = {0.0, 1.5};
  ASSERT_EQ(mipconflict_pool_add(inner, pool, 2, cols, vals, "0G", nullptr), 0);
  ASSERT_EQ(mipconflict_pool_build_index(inner, pool), 0);
  mipconflict_pool_set_private(pool);
  mipsoln_set_row_clause_pool(inner, m, pool);
  const int failures = zelvo_test::clone_failure_sweep(fa, inner, p, m, 15, [&](MipSearchState *made, int64_t k) {
    const auto *copied = static_cast<const ConflictPool *>(made->slots[MIPSLOT_CONFLICT_POOL].data);
    ASSERT_NE(copied, nullptr) << k;
    EXPECT_NE(copied, pool) << k;
    EXPECT_EQ(copied->count, 1) << k;
  });
  EXPECT_GE(failures, 5);
  ASSERT_EQ(ZLVfreeprob(e, &p), 0);
  ASSERT_EQ(ZLVcloseZELVO(&e), 0);
  EXPECT_EQ(fa.live(), 0);
}

// The cone record's slot frees the record with its arrays: when it is
// replaced, when the state is released and when a clone that shares it
// goes (the master's record stays until the master goes).
TEST(MipSolnMemory, ConeRecordSlotFreesTheWholeRecord) {
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENVptr e = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVENV *inner = api_inner_env(e);
  ZLVLPptr p = ZLVcreateprob(e, &st, "m");
  double obj[3] = {1, 2, 3};
  ASSERT_EQ(ZLVnewcols(e, p, 3, obj, nullptr, nullptr, "IIC", nullptr), 0);
  ASSERT_EQ(ZLVnewrows(e, p, 2, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(mip_resetmipdata(inner, p), 0);
  ASSERT_EQ(mipsoln_setupsearch(inner, p, 0, 0, nullptr), 0);
  MipSearchState *m = p->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(inner, p, m), 0);
  const int64_t live = fa.live();
  auto record = [&]() {
    MipConeRecord *r = nullptr;
    EXPECT_EQ(mipsocp_record_alloc(inner, &r, 3, 1, 3), 0);
    return r;
  };
  mipsoln_set_conerec(inner, m, record());
  EXPECT_EQ(mipsocp_numcones(mipsoln_conerec(m)), 1);
  mipsoln_set_conerec(inner, m, record());  // the first record goes whole
  MipConeRecord *held = mipsoln_conerec(m);
  MipSearchState *c = mipsoln_clonesearchstate(inner, inner, p, m, 0, &st);
  ASSERT_EQ(st, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(mipsoln_conerec(c), held);
  mipsoln_freesearchstate(inner, &c);
  EXPECT_EQ(mipsoln_conerec(m), held);
  EXPECT_EQ(m->slots[MIPSLOT_CONES].refcount, 0);
  // A copying clone owns a deep copy, which goes with the clone; a copy
  // that runs out of memory fails the clone and leaves nothing behind.
  held->conebeg[1] = 3;
  held->members[0] = 2;
  held->members[1] = 0;
  held->members[2] = 1;
  c = mipsoln_clonesearchstate(inner, inner, p, m, 15, &st);
  ASSERT_EQ(st, 0);
  ASSERT_NE(c, nullptr);
  const MipConeRecord *copied = mipsoln_conerec(c);
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, held);
  EXPECT_EQ(c->slots[MIPSLOT_CONES].shared_from, nullptr);
  EXPECT_EQ(m->slots[MIPSLOT_CONES].refcount, 0);
  EXPECT_EQ(mipsocp_numcones(copied), 1);
  ASSERT_NE(copied->members, held->members);
  EXPECT_EQ(copied->conebeg[1], 3);
  EXPECT_EQ(std::vector<int32_t>(copied->members, copied->members + 3), (std::vector<int32_t>{2, 0, 1}));
  mipsoln_freesearchstate(inner, &c);
  EXPECT_EQ(mipsoln_conerec(m), held);
  // Every allocation of the clone fails once in turn.
  const int failures = zelvo_test::clone_failure_sweep(
      fa, inner, p, m, 15, [](MipSearchState *made, int64_t k) { EXPECT_NE(mipsoln_conerec(made), nullptr) << k; });
  EXPECT_GE(failures, 5);
  mipsoln_set_conerec(inner, m, nullptr);
  EXPECT_EQ(fa.live(), live);
  mipsoln_set_conerec(inner, m, record());  // freed with the problem
  ASSERT_EQ(ZLVfreeprob(e, &p), 0);
  ASSERT_EQ(ZLVcloseZELVO(&e), 0);
  EXPECT_EQ(fa.live(), 0);
}

}  // namespace
