// Root bound store: thresholds, updates, clones and synchronisation, and
// the fixings a better cutoff makes in the global bounds; reduced-cost
// fixing at the root and at a node; root propagation and the branching
// selection at the root; implication fixing over a binary implication
// graph.
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipopt.h"
#include "zelvo/mip/mipparroot.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/miprcfix.h"
#include "zelvo/mip/miprtbds.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using MipRcFixTest = MipTest;

TEST_F(MipRcFixTest, ThresholdsUpdatesAndSync) {
  int s = -1;
  MipRootBoundStore *m = miprcfix_store_new(env, 1, 3, &s);
  ASSERT_EQ(s, 0);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(m->threshold[j], -1e75);
  miprtbds_raise(m, 0, 1, 5.0);
  miprtbds_raise(m, 0, 0, 4.0);  // not higher: kept
  miprtbds_raise(m, 9, 0, 4.0);  // out of range: ignored
  EXPECT_EQ(m->value[0], 1);
  EXPECT_EQ(m->updates, 1);
  EXPECT_EQ(miprtbds_threshold(m, 0, 0), 5.0);  // value 0 impossible from cutoff 5
  miprtbds_update(env, m, 0, 0, 7.0);            // the opposite value: second threshold
  EXPECT_EQ(m->second[0], 7.0);
  EXPECT_EQ(miprtbds_threshold(m, 0, 1), 7.0);
  m->updates = 7;
  MipRootBoundStore *w = nullptr;
  ASSERT_EQ(miprcfix_store_clone(env, &w, m), 0);
  EXPECT_EQ(w->updates, 0);
  EXPECT_EQ(w->stamp, 7);
  EXPECT_EQ(w->threshold[0], 5.0);
  // The worker finds better thresholds; a lower one changes nothing.
  miprtbds_update(env, w, 1, 0, 3.0);
  miprtbds_update(env, w, 3, 0, 2.0);  // the row
  w->threshold[0] = 1.0;
  miprcfix_store_sync(env, m, w);
  EXPECT_EQ(m->threshold[1], 3.0);
  EXPECT_EQ(m->threshold[3], 2.0);
  EXPECT_EQ(m->threshold[0], 5.0);
  EXPECT_EQ(w->updates, 0);
  EXPECT_EQ(w->stamp, m->updates);
  miprcfix_store_free(env, &w);
  miprcfix_store_free(env, &m);
  EXPECT_EQ(m, nullptr);
}

TEST_F(MipRcFixTest, CutoffFixesGlobalBounds) {
  load(3, "BIC", {0, 0, 0}, {1, 10, 10});
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
  MipRootBoundStore *s = st->rcfix;
  ASSERT_NE(s, nullptr);
  s->value[0] = 0;
  s->threshold[0] = 10;
  s->second[0] = 12;
  s->value[1] = 4;
  s->threshold[1] = 20;
  s->value[2] = 3;
  s->threshold[2] = 50;  // continuous: never fixed
  s->threshold[3] = 30;  // the row
  miprtbds_tighten_by_cutoff(env, lp, st, nullptr, 0, 1e74);
  EXPECT_EQ(st->gub[1], 10);
  // Cutoff 11 misses the threshold 10 but reaches the second threshold
  // 12: the binary is fixed at 1 - 0.
  miprtbds_tighten_by_cutoff(env, lp, st, nullptr, 0, 11);
  EXPECT_EQ(st->glb[0], 1);
  EXPECT_EQ(st->gub[0], 1);
  EXPECT_EQ(st->glb[1], 4);
  EXPECT_EQ(st->gub[1], 4);
  EXPECT_EQ(st->gub[2], 10);
  EXPECT_EQ(st->gub[3], 0);
  // A freed row forgets its threshold.
  mip_free_row(env, st, 0);
  EXPECT_EQ(s->threshold[3], -1e75);
  EXPECT_EQ(st->gub[3], 1e75);
  // Clones carry their own copy of the store.
  int status = 0;
  MipSearchState *c = mipsoln_clonesearchstate(env, env, lp, st, 48, &status);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->rcfix, nullptr);
  EXPECT_NE(c->rcfix, s);
  EXPECT_EQ(c->rcfix->threshold[1], 20);
  mipsoln_freesearchstate(env, &c);
}

// The root's row changes forget a row's threshold under the store's write
// lock: while a merge holds it, freeing or shifting a row waits.
TEST_F(MipRcFixTest, RowChangesWaitForTheStoreLock) {
  load(2, "BB", {0, 0}, {1, 1});
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
  MipRootBoundStore *s = st->rcfix;
  ASSERT_NE(s, nullptr);
  ASSERT_GE(s->rows, 1);
  for (int shift = 0; shift < 2; ++shift) {
    SCOPED_TRACE(shift);
    s->threshold[s->columns] = 30;
    ASSERT_EQ(zlvlock_rw_wrlock(env, &s->lock), 0);
    std::atomic<bool> done{false};
    std::thread t([&] {
      if (shift != 0) {
        mip_shift_slack(env, st, 0, 0.0);
      } else {
        mip_free_row(env, st, 0);
      }
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());
    EXPECT_EQ(s->threshold[s->columns], 30);
    zlvlock_rw_unlock(&s->lock);
    t.join();
    EXPECT_EQ(s->threshold[s->columns], -1e75);
  }
}

// With the symmetry of blocks {x0, x1} and {x2, x3}, the cutoff fixing x0
// at 0 lowers the upper bound of its image x2 too; x2, fixed at 1 by its
// own second threshold in the same call, keeps lower bound 1, so the
// crossed bounds show that no better solution exists.
TEST_F(MipRcFixTest, CutoffFixingsReachTheImagesUpperBoundsOnly) {
  load(4, "BBBB", {0, 0, 0, 0}, {1, 1, 1, 1});
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
  std::vector<int32_t> cols{0, 1, 2, 3};
  SymmChainItem blocks{0, 2, 2, cols.data(), nullptr};
  ASSERT_EQ(mipsymm_build_record(env, lp, &blocks, 1, 4), 0);
  const SymmetryRecord *rec = mipsymm_record_of(lp);
  ASSERT_TRUE(mipsymm_has_generators(rec));
  MipRootBoundStore *s = st->rcfix;
  s->value[0] = 0;
  s->threshold[0] = 10;
  s->value[2] = 0;
  s->second[2] = 10;
  miprtbds_tighten_by_cutoff(env, lp, st, rec, 0, 5);
  EXPECT_EQ(st->gub[0], 0);
  EXPECT_EQ(st->glb[2], 1);
  EXPECT_EQ(st->gub[2], 0);
  EXPECT_EQ(st->glb[1], 0);
  EXPECT_EQ(st->gub[1], 1);
}

// Once a tightening in the tree leaves more than nine columns in ten
// fixed, the run record keeps the processed-node count as its node mark
// (once); without the record flag, at the root or at nine in ten, nothing.
TEST_F(MipRcFixTest, MostlyFixedSetsTheNodeMark) {
  load(10, "BBBBBBBBBB", std::vector<double>(10, 0), std::vector<double>(10, 1));
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
  ASSERT_EQ(mipruns_add(env, lp, st, 10, 1), 0);
  auto *rs = static_cast<MipRunStats *>(st->runstats);
  MipRootBoundStore *s = st->rcfix;
  for (int j = 0; j < 10; ++j) {
    s->value[j] = 0;
    s->threshold[j] = j < 9 ? 10 : -1e75;
  }
  struct Case {
    int flag;
    int64_t nodes;
    int fixable;  // columns the cutoff fixes
    int64_t mark;
  } cases[] = {{0, 7, 10, 0}, {1, 0, 10, 0}, {1, 7, 9, 0}, {1, 7, 10, 7}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.flag << " " << c.nodes << " " << c.fixable);
    for (int j = 0; j < 10; ++j) {
      st->glb[j] = 0;
      st->gub[j] = 1;
    }
    s->threshold[9] = c.fixable == 10 ? 10 : -1e75;
    st->stats.nodes = c.nodes;
    mipstat_set_mark(env, rs, 0);
    miprtbds_tighten_by_cutoff(env, lp, st, nullptr, c.flag, 5);
    EXPECT_EQ(mipstat_read_count(env, rs), c.mark);
  }
  // A mark once set stays.
  st->stats.nodes = 20;
  miprtbds_tighten_by_cutoff(env, lp, st, nullptr, 1, 5);
  EXPECT_EQ(mipstat_read_count(env, rs), 7);
}

// A clone's incumbent store tightens the clone's root bounds: a better
// objective offered to a worker clone (mask 48) or a copying clone (mask
// 33) fixes the column whose threshold it reaches in that clone only.
TEST_F(MipRcFixTest, CloneIncumbentTightensTheCloneBounds) {
  load(3, "BIC", {0, 0, 0}, {1, 10, 10});
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
  st->rcfix->value[1] = 4;
  st->rcfix->threshold[1] = 20;
  for (int mask : {48, 33}) {
    SCOPED_TRACE(mask);
    int status = 0;
    MipSearchState *c = mipsoln_clonesearchstate(env, env, lp, st, mask, &status);
    ASSERT_NE(c, nullptr);
    mipincum_offer_objective(env, lp, c, 15);
    EXPECT_EQ(c->glb[1], 4);
    EXPECT_EQ(c->gub[1], 4);
    EXPECT_EQ(st->gub[1], 10);
    mipsoln_freesearchstate(env, &c);
  }
}

// min 6 y + x + 3 z with y + x + z >= 0.5, y binary, x and z integer in
// [0, 10], stopped after the root: the root LP has x = 0.5 basic, objective
// 0.5, and y and z at 0 with reduced costs 5 and 2.
class RcFixLpTest : public MipTest {
 protected:
  RcFixLpTest() { search_on_problem = true; }
  void solve(double cutup = 1e75, std::vector<double> obj = {6, 1, 3}, std::vector<double> ub = {1, 10, 10},
             const char *ctype = "BII") {
    ASSERT_NO_FATAL_FAILURE(copy_model(cutup, obj, ub, ctype));
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    ASSERT_EQ(ZLVgetstat(handle, lp), 106);
    md = lp->mipdata;
    ASSERT_NE(md, nullptr);
    st = md->search;
    w = md->worker;
    node = lp->presolved;
    ASSERT_NE(node, nullptr);
    NodeLpOutcome t{0, -1};
    ASSERT_EQ(mipbb_rootresolve(env, lp, node, st, md, w, nullptr, &t), 0);
    ASSERT_DOUBLE_EQ(w->node_obj, 0.5);
  }
  // The model of solve() with its settings, not yet solved.
  void copy_model(double cutup, const std::vector<double> &obj, const std::vector<double> &ub, const char *ctype) {
    const std::vector<double> lb = {0, 0, 0}, val = {1, 1, 1};
    const std::vector<int> beg = {0, 1, 2}, cnt = {1, 1, 1}, ind = {0, 0, 0};
    double rhs = 0.5;
    char sense = 'G';
    ASSERT_EQ(ZLVcopylp(handle, lp, 3, 1, 1, obj.data(), &rhs, &sense, beg.data(), cnt.data(), ind.data(),
                        val.data(), lb.data(), ub.data(), nullptr),
              0);
    ASSERT_EQ(ZLVcopyctype(handle, lp, ctype), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
    // The root LP described above is the one without cuts, and no
    // heuristic solution is there.
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FRACCUTS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_LANDPCUTS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FLOWCOVERS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ZEROHALFCUTS, -1), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
    if (cutup < 1e75) {
      ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_CUTUP, cutup), 0);
    }
  }
  // The value of the entry of kind k for column j in the node list, or
  // nan when there is none.
  double entry(int32_t j, char k) {
    for (int32_t q = 0; q < w->bc90.count; ++q)
      if (w->bc90.indices[q] == j && w->bc90.kinds[q] == k) return w->bc90.values[q];
    return std::nan("");
  }
  double lpub(int32_t j) {
    double u = 0;
    EXPECT_EQ(ZLVgetub(handle, node, &u, j, j), 0);
    return u;
  }
  MipData *md = nullptr;
  MipSearchState *st = nullptr;
  MipWorkerContext *w = nullptr;
  ZLVLP *node = nullptr;
};

TEST_F(RcFixLpTest, ReducedCostsAndFixingValues) {
  solve();
  double rc[3], fix[3];
  ASSERT_EQ(miprcfix_reducedcosts(env, node, st, w, "BII", rc, nullptr, fix), 0);
  EXPECT_NEAR(rc[0], 5, 1e-9);
  EXPECT_EQ(rc[1], 0);  // basic
  EXPECT_NEAR(rc[2], 2, 1e-9);
  EXPECT_EQ(fix[0], 0);
  EXPECT_EQ(fix[1], 1e75);
  EXPECT_EQ(fix[2], 0);
}

TEST_F(RcFixLpTest, ImplicationsRaiseTheTriggersReducedCost) {
  // y = 1 implies z >= 3: moving y off 0 also moves z, at lower with
  // reduced cost 2, by 3. y = 0 implying z >= 1 is y's own bound and
  // adds nothing; an implication on the basic x adds nothing.
  solve();
  ImplicationTable *t = nullptr;
  ASSERT_EQ(mipimpl_table_create(env, &t, 1, 3), 0);
  const std::vector<double> lo = {0, 0, 0, 0}, up = {1, 10, 10, 1e20};
  ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 0, 2, 3, 'I', 'L', 1, 0), 0);
  ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 0, 2, 1, 'I', 'L', 0, 0), 0);
  ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 0, 1, 4, 'I', 'L', 1, 0), 0);
  mipimpl_finish_build(env, t);
  mipsoln_replace_impltable(env, st, t);
  double rc[3], fix[3];
  ASSERT_EQ(miprcfix_reducedcosts(env, node, st, w, "BII", rc, nullptr, fix), 0);
  EXPECT_NEAR(rc[0], 5 + 3 * 2, 1e-8);
  EXPECT_EQ(fix[0], 0);
  EXPECT_EQ(rc[1], 0);
  EXPECT_NEAR(rc[2], 2, 1e-9);
  // Gap 10 now fixes y at 0 (6 + 3 * 3 = 15 above the LP's 0.5 + 10).
  mipbdchg_clear(&w->bc90);
  ASSERT_EQ(miprcfix_node(env, node, st, nullptr, "BII", w, 10), 0);
  EXPECT_EQ(entry(0, 'U'), 0);
  EXPECT_EQ(lpub(0), 0);
}

TEST_F(RcFixLpTest, CliquesRaiseTheCostOfAForcedMove) {
  // min 5 y1 + 3 y2 + x: y1 and y2 at 0 with reduced costs 4 and 2, x
  // basic. The clique {y1 = 0, y2 = 1} (y2 = 1 forces y1 = 1) adds y1's 4
  // to y2; the packing clique {y1 = 1, y2 = 1} forces nothing off its
  // bound and adds nothing (y2 = 1, y1 = 0 costs 2).
  for (const bool forcing : {true, false}) {
    SCOPED_TRACE(forcing);
    TearDown();
    SetUp();
    solve(1e75, {5, 3, 1}, {1, 1, 10}, "BBI");
    auto *old = static_cast<CliqueTable *>(st->cliques);
    mipcliq_free(env, &old, nullptr);
    CliqueTable *t = nullptr;
    ASSERT_EQ(mipcliq_table_create(env, &t, 3, 1, nullptr), 0);
    const int32_t lits[2] = {forcing ? ~0 : 1, 2};
    ASSERT_EQ(mipcliq_add_clique(env, t, 2, lits, 0, nullptr, nullptr), 0);
    st->cliques = t;
    double rc[3], fix[3];
    ASSERT_EQ(miprcfix_reducedcosts(env, node, st, w, "BBI", rc, nullptr, fix), 0);
    EXPECT_NEAR(rc[0], 4, 1e-9);
    EXPECT_NEAR(rc[1], forcing ? 2 + 4 : 2, 1e-9);
    EXPECT_EQ(rc[2], 0);
    EXPECT_EQ(fix[0], 0);
    EXPECT_EQ(fix[1], 0);
  }
}

TEST_F(RcFixLpTest, NodeFixesWhenTheGapIsStrictlySmaller) {
  // Gap 5 equals the binary's reduced cost: the binary stays; the integer
  // gets floor(0 + 5 / (2 - 1e-10) + 1e-5) = 2.
  solve();
  mipbdchg_clear(&w->bc90);
  ASSERT_EQ(miprcfix_node(env, node, st, nullptr, "BII", w, 5), 0);
  EXPECT_TRUE(std::isnan(entry(0, 'U')));
  EXPECT_EQ(lpub(0), 1);
  EXPECT_EQ(entry(2, 'U'), 2);
  EXPECT_EQ(lpub(2), 2);
  // Gap 4, on the LP solved again, fixes the binary at 0 as an entry of
  // its own.
  NodeLpOutcome t{0, -1};
  ASSERT_EQ(mipbb_rootresolve(env, lp, node, st, md, w, nullptr, &t), 0);
  ASSERT_EQ(miprcfix_node(env, node, st, nullptr, "BII", w, 4), 0);
  EXPECT_EQ(entry(0, 'U'), 0);
  EXPECT_EQ(lpub(0), 0);
  EXPECT_EQ(entry(2, 'U'), 2);
  // An LP without an optimal basis fixes nothing.
  ASSERT_EQ(ZLVchgbds(handle, node, 1, std::vector<int>{1}.data(), "U", std::vector<double>{0.25}.data()), 0);
  const int32_t before = w->bc90.count;
  EXPECT_EQ(miprcfix_node(env, node, st, nullptr, "BII", w, 0), 0);
  EXPECT_EQ(w->bc90.count, before);
}

TEST_F(RcFixLpTest, RootRecordsThresholdsAndTightensByTheCutoff) {
  // With the user cutoff 4.5 the root gap is 4: the integer's upper bound
  // becomes 2 and the threshold 0.5 + 5 of the binary is reached.
  solve(4.5);
  ASSERT_EQ(miprcfix_root(env, lp, node, st, w, 1, 1), 0);
  EXPECT_EQ(st->gub[2], 2);
  EXPECT_EQ(st->gub[0], 0);
  EXPECT_NEAR(st->rcfix->threshold[0], 5.5, 1e-9);
  EXPECT_EQ(st->rcfix->value[0], 0);
  EXPECT_NEAR(st->rcfix->threshold[2], 2.5, 1e-9);
  EXPECT_EQ(st->rcfix->threshold[1], -1e75);
  // A later cutoff of 2.5 reaches the integer's threshold too.
  miprtbds_tighten_by_cutoff(env, lp, st, nullptr, 0, 2.5);
  EXPECT_EQ(st->gub[2], 0);
  EXPECT_EQ(st->glb[1], 0);
}

// The root phase fixes on the root LP itself, before any cut round: the
// thresholds of that LP are in the store and the user cutoff 4.5 (gap 4
// at most) has brought the integer's upper bound to 2 or below.
TEST_F(RcFixLpTest, RootPhaseFixesOnTheRootLp) {
  ASSERT_NO_FATAL_FAILURE(copy_model(4.5, {6, 1, 3}, {1, 10, 10}, "BII"));
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  TimerRecord timer;
  zeit_timer_start(env, &timer);
  MipPassCarry carry;
  mipopt_carry_start(&carry, -1);
  ASSERT_EQ(mipopt_rootphase(env, lp, lp, &timer, 1e75, 1e75, 1e-5, &carry), 0) << errors;
  st = lp->mipdata->search;
  ASSERT_NE(st->rcfix, nullptr);
  EXPECT_NEAR(st->root_obj, 0.5, 1e-9);
  EXPECT_NEAR(st->rcfix->threshold[0], 5.5, 1e-9);
  EXPECT_EQ(st->rcfix->value[0], 0);
  EXPECT_NEAR(st->rcfix->threshold[2], 2.5, 1e-9);
  EXPECT_EQ(st->rcfix->threshold[1], -1e75);  // basic
  EXPECT_LE(st->gub[2], 2);
}

TEST_F(RcFixLpTest, RootPropagationInstallsPendingAndGlobalBounds) {
  solve();
  // A pending change that tightens, one that does not, and a global bound
  // fixed meanwhile: all three reach the root LP, which is solved again.
  mipbdchg_clear(&w->bc90);
  ASSERT_EQ(mipbdchg_set(env, &w->bc90, 2, 'U', 'I', 3), 0);
  ASSERT_EQ(mipbdchg_set(env, &w->bc90, 1, 'L', 'I', -4), 0);
  st->gub[0] = 0;
  ASSERT_EQ(mipparroot_propagate_root(env, lp, st, md), 0);
  EXPECT_EQ(w->bc90.count, 0);
  EXPECT_EQ(st->gub[2], 3);
  EXPECT_EQ(st->glb[1], 0);
  EXPECT_EQ(lpub(2), 3);
  EXPECT_EQ(lpub(0), 0);
  EXPECT_EQ(node->solstat, 1);
  EXPECT_DOUBLE_EQ(w->node_obj, 0.5);
}

// Branching selection at the root for its side effects, on a search whose
// node LP holds no MIP data of its own (the master's): the selection runs
// under strong branching on the fractional y (0.5), and no branch stays on
// the root LP, which solves to the same 0.5 within the model's bounds.
TEST_F(RcFixLpTest, RootBranchingLeavesNoBranchOnTheRootLp) {
  solve();
  if (st->root == nullptr) {
    st->root = mipnode_new(env);
    ASSERT_NE(st->root, nullptr);
  }
  ASSERT_EQ(node->mipdata, nullptr);
  w->var_select = 3;
  ASSERT_EQ(mipparroot_root_branching(env, lp, st, w, nullptr), 0) << errors;
  EXPECT_EQ(node->mipdata, nullptr);
  double lb = -1;
  ASSERT_EQ(ZLVgetlb(handle, node, &lb, 1, 1), 0);
  EXPECT_EQ(lb, 0);
  EXPECT_EQ(lpub(1), 10);
  NodeLpOutcome t{0, -1};
  ASSERT_EQ(mipbb_rootresolve(env, lp, node, st, md, w, nullptr, &t), 0);
  EXPECT_DOUBLE_EQ(w->node_obj, 0.5);
  mipnode_free(env, &st->root);
}

TEST_F(RcFixLpTest, ThresholdsFromANodeCountItsFixedColumns) {
  // The node LP with y fixed at 1 has objective 6 and reduced costs 6, 1
  // and 3. Back in the global box y may drop to 0, so the LP bound is
  // 6 - 6 = 0: x = 1 is impossible from cutoff 1 and z = 1 from cutoff 3,
  // not from 7 and 9.
  solve();
  const int one = 0;
  const double v = 1;
  ASSERT_EQ(ZLVchgbds(handle, node, 1, &one, "L", &v), 0);
  NodeLpOutcome t{0, -1};
  ASSERT_EQ(mipbb_rootresolve(env, lp, node, st, md, w, nullptr, &t), 0);
  ASSERT_DOUBLE_EQ(w->node_obj, 6);
  // The root LP's own threshold of x (0.5 + 5) is in the store already.
  const double root_x = st->rcfix->threshold[0];
  ASSERT_EQ(miprcfix_fromglobal(env, lp, node, st, w), 0);
  EXPECT_NEAR(st->rcfix->threshold[1], 1, 1e-9);
  EXPECT_EQ(st->rcfix->value[1], 0);
  EXPECT_NEAR(st->rcfix->threshold[2], 3, 1e-9);
  EXPECT_EQ(st->rcfix->threshold[0], root_x);  // fixed in the LP: not recorded
}

// min 2 y + 0 x + z + 3 u over x - y <= 0 (binaries: the slack y - x is
// binary) and z + u >= 0.5 (z, u integer): the root LP has z = 0.5, x at
// 0, y at 0 with reduced cost 2 and row 0's dual 0. The slack leaves 0
// only with y = 1, which costs y's 2: the row's dual becomes 2.
TEST_F(RcFixLpTest, BinarySlackRowTakesTheCostOfTheColumnItForces) {
  const double obj[4] = {2, 0, 1, 3}, rhs[2] = {0, 0.5}, lb[4] = {0, 0, 0, 0}, ub[4] = {1, 1, 10, 10};
  const char sense[2] = {'L', 'G'};
  const int beg[4] = {0, 1, 2, 3}, cnt[4] = {1, 1, 1, 1}, ind[4] = {0, 0, 1, 1};
  const double val[4] = {-1, 1, 1, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 4, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVcopyctype(handle, lp, "BBII"), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FRACCUTS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_LANDPCUTS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FLOWCOVERS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ZEROHALFCUTS, -1), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  ASSERT_EQ(ZLVgetstat(handle, lp), 106);
  md = lp->mipdata;
  st = md->search;
  w = md->worker;
  node = lp->presolved;
  ASSERT_NE(node, nullptr);
  NodeLpOutcome t{0, -1};
  ASSERT_EQ(mipbb_rootresolve(env, lp, node, st, md, w, nullptr, &t), 0);
  ASSERT_DOUBLE_EQ(w->node_obj, 0.5);
  const auto *ext = static_cast<const char *>(st->slots[MIPSLOT_CTYPE_EXT].data);
  ASSERT_NE(ext, nullptr);
  ASSERT_EQ(ext[4], 'B');
  // The clique {x = 1, y = 0} of the row, or a table without cliques: the
  // row's dual does not depend on them.
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty);
    auto *old = static_cast<CliqueTable *>(st->cliques);
    mipcliq_free(env, &old, nullptr);
    CliqueTable *table = nullptr;
    ASSERT_EQ(mipcliq_table_create(env, &table, 4, 1, nullptr), 0);
    const int32_t lits[2] = {~0, 2};
    if (!empty) {
      ASSERT_EQ(mipcliq_add_clique(env, table, 2, lits, 0, nullptr, nullptr), 0);
    }
    st->cliques = table;
    ASSERT_EQ(st->rcfix->rows, 2);
    double rc[4], fix[4], dual[2] = {-1, -1};
    ASSERT_EQ(miprcfix_reducedcosts(env, node, st, w, "BBII", rc, dual, fix), 0);
    EXPECT_NEAR(rc[0], 2, 1e-9);
    EXPECT_NEAR(dual[0], 2, 1e-9);
    EXPECT_EQ(dual[1], 0);  // row 1's slack is continuous
  }
}

TEST_F(RcFixLpTest, ObjectiveRecordAndStateFree) {
  solve();
  ASSERT_EQ(miprcfix_objrecord(env, node, st, w->node_obj), 0);
  const auto *r = static_cast<const MipRcObjective *>(st->slots[MIPSLOT_RCFIX_DATA].data);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->count, 2);
  EXPECT_EQ(r->indices[0], 0);
  EXPECT_NEAR(r->values[0], 5, 1e-9);
  EXPECT_EQ(r->indices[1], 2);
  EXPECT_NEAR(r->values[1], 2, 1e-9);
  EXPECT_NEAR(r->constant, 0.5, 1e-9);
  // Replaced by a second record; both freed without a leak (the
  // environment's allocator reports leaks when the test closes it).
  ASSERT_EQ(miprcfix_objrecord(env, node, st, w->node_obj), 0);
}

// min 6 y + x - 3 z over y + x >= 0.5 and x + z <= 11 (y binary, x and z
// integer in [0, 10]): the root LP has x = 0.5 basic, objective -29.5, y
// at 0 with reduced cost 5 and z at its upper bound 10 with reduced cost
// -3. A column at its upper bound moves the objective up by 3 per unit
// down; in the objective record it carries -3 against its upper bound, so
// the record, -29.5 + 5 y - 3 (z - 10), is 0.5 + 5 y - 3 z.
TEST_F(RcFixLpTest, ColumnAtUpperBound) {
  const double obj[3] = {6, 1, -3}, rhs[2] = {0.5, 11}, lb[3] = {0, 0, 0}, ub[3] = {1, 10, 10};
  const char sense[2] = {'G', 'L'};
  const int beg[3] = {0, 1, 3}, cnt[3] = {1, 2, 1}, ind[4] = {0, 0, 1, 1};
  const double val[4] = {1, 1, 1, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 3, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVcopyctype(handle, lp, "BII"), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FRACCUTS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_LANDPCUTS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FLOWCOVERS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ZEROHALFCUTS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_IMPLBD, -1), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  ASSERT_EQ(ZLVgetstat(handle, lp), 106);
  md = lp->mipdata;
  st = md->search;
  w = md->worker;
  node = lp->presolved;
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->lpdata->cols, 3);
  NodeLpOutcome t{0, -1};
  ASSERT_EQ(mipbb_rootresolve(env, lp, node, st, md, w, nullptr, &t), 0);
  ASSERT_DOUBLE_EQ(w->node_obj, -29.5);
  double rc[3], fix[3];
  ASSERT_EQ(miprcfix_reducedcosts(env, node, st, w, "BII", rc, nullptr, fix), 0);
  EXPECT_NEAR(rc[0], 5, 1e-9);
  EXPECT_EQ(rc[1], 0);
  EXPECT_NEAR(rc[2], 3, 1e-9);
  EXPECT_EQ(fix[2], 10);
  ASSERT_EQ(miprcfix_objrecord(env, node, st, w->node_obj), 0);
  const auto *r = static_cast<const MipRcObjective *>(st->slots[MIPSLOT_RCFIX_DATA].data);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->count, 2);
  EXPECT_EQ(r->indices[1], 2);
  EXPECT_NEAR(r->values[0], 5, 1e-9);
  EXPECT_NEAR(r->values[1], -3, 1e-9);
  EXPECT_NEAR(r->constant, 0.5, 1e-9);
}

// Implication fixing on three binaries with hand-built graph, statistics
// and order; the problem's one row holds all three.
class ImplFixTest : public MipTest {
 protected:
  void prepare(std::vector<double> obj) {
    load(int(obj.size()), std::string(obj.size(), 'B'), std::vector<double>(obj.size(), 0.0),
         std::vector<double>(obj.size(), 1.0), obj);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    st = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    g = miprtbds_graph_new(env, int32_t(obj.size()), 8);
    ASSERT_NE(g, nullptr);
    mipsoln_replace_slot(env, st, MIPSLOT_BINIMPL_GRAPH, g);
    auto *is = static_cast<MipImplStats *>(zlvsys_malloc(env->allocator, sizeof(MipImplStats)));
    *is = MipImplStats{10, 1, 3};
    mipsoln_replace_slot(env, st, MIPSLOT_IMPL_STATS, is);
    std::vector<int32_t> cols(obj.size());
    for (size_t k = 0; k < cols.size(); ++k) cols[k] = int32_t(k);
    mipsoln_replace_slot(env, st, MIPSLOT_OBJPROP_ORDER, miprtbds_order_new(env, int32_t(cols.size()), 0, cols.data()));
  }
  int32_t h2201() {
    int v = 0;
    EXPECT_EQ(ZLVgetintparam(handle, 2201, &v), 0);
    return v;
  }
  MipSearchState *st = nullptr;
  MipBinImplGraph *g = nullptr;
};

TEST_F(ImplFixTest, WithoutAUsableGraphTheWorkIsSwitchedOff) {
  prepare({1, 1, 1});
  ASSERT_EQ(h2201(), 124);
  auto *is = static_cast<MipImplStats *>(st->slots[MIPSLOT_IMPL_STATS].data);
  is->mode = 2;  // the statistics gate fails
  ASSERT_EQ(miprtbds_implfix(env, lp, nullptr, st, 0, 1e75), 0);
  EXPECT_EQ(h2201(), 92);
  ASSERT_EQ(ZLVsetintparam(handle, 2201, 124), 0);
  is->mode = 3;
  mipsoln_replace_slot(env, st, MIPSLOT_BINIMPL_GRAPH, miprtbds_graph_new(env, 1, 0));
  ASSERT_EQ(miprtbds_implfix(env, lp, nullptr, st, 0, 1e75), 0);
  EXPECT_EQ(h2201(), 92);
}

TEST_F(ImplFixTest, FixingsPropagateAlongTheLists) {
  prepare({0, 0, 0, 0});
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_REDUCE, 1), 0);
  ASSERT_EQ(miprtbds_graph_add(g, 0, 1, 1, 0), 0);  // x0 = 1 forces x1 = 1
  ASSERT_EQ(miprtbds_graph_add(g, 1, 1, 2, 0), 0);  // x1 = 1 forces x2 = 1
  ASSERT_EQ(miprtbds_graph_add(g, 3, 0, 2, 0), 0);  // x3 = 0 forces x2 = 0 (a conflict with the chain)
  EXPECT_EQ(miprtbds_graph_add(g, 4, 0, 2, 0), 1200);
  st->glb[0] = 1;
  st->gub[3] = 0;
  ASSERT_EQ(miprtbds_implfix(env, lp, nullptr, st, 0, 1e75), 0);
  EXPECT_EQ(st->glb[1], 1);
  EXPECT_EQ(st->glb[2], 1);
  // The at-0 walk from x3 reaches x2, but a column at lower bound 1 never
  // gets upper bound 0.
  EXPECT_EQ(st->gub[2], 1);
}

TEST_F(ImplFixTest, ObjectivePassFixesOrRecordsThresholds) {
  struct Case {
    std::vector<double> obj;
    double cutoff;
    std::vector<double> lb, ub;
    int32_t threshold_col;  // -1 none
    double threshold;
    bool second;
    std::vector<std::pair<int32_t, int32_t>> at1;  // x_from = 1 forces x_to = 1
  };
  // Nonnegative costs 2, 3, 4 with x0 -> x1 -> x2 at 1: x0 = 1 costs 9 > 8,
  // x1 = 1 costs 7 (a threshold for fixing it at 0), x2 = 1 costs 4.
  // Costs -5, 2, -1 with x0 -> x1 at 1: the bound is -4; below the cutoff
  // -3.5 x0 and x2 must be 1, and x1 = 0 is impossible from cutoff -4.
  // Costs -5, 6, 1 with x0 forcing x1 and x2 at 1: x0's potential takes
  // the forced costs largest first while the total stays negative, so the
  // cost 6 ends the list and the potential is -5 (not -5 + 1); x1 and x2
  // are then not fixed below the cutoff -4.5 (their bound -5 lies below
  // the search's bound -5 scaled, so they get no threshold either).
  const Case cases[] = {
      {{2, 3, 4}, 8, {0, 0, 0}, {0, 1, 1}, 1, 7 * 0.9999999999999, false, {{0, 1}, {1, 2}}},
      {{-5, 2, -1}, -3.5, {1, 0, 1}, {1, 1, 1}, 1, -4 * 1.0000000000001, true, {{0, 1}}},
      {{-5, 6, 1}, -4.5, {1, 0, 0}, {1, 1, 1}, 2, -1e75, true, {{0, 1}, {0, 2}}},
  };
  for (const Case &c : cases) {
    prepare(c.obj);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_REDUCE, 2), 0);
    for (const auto &e : c.at1) ASSERT_EQ(miprtbds_graph_add(g, e.first, 1, e.second, 1), 0);
    ASSERT_EQ(miprtbds_implfix(env, lp, nullptr, st, 0, c.cutoff), 0);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(st->glb[j], c.lb[size_t(j)]) << c.cutoff << " " << j;
      EXPECT_EQ(st->gub[j], c.ub[size_t(j)]) << c.cutoff << " " << j;
    }
    const MipRootBoundStore *s = st->rcfix;
    const double got = c.second ? s->second[c.threshold_col] : s->threshold[c.threshold_col];
    EXPECT_DOUBLE_EQ(got, c.threshold) << c.cutoff;
    TearDown();
    SetUp();
  }
}

// The second objective pass runs on the node LP's reduced costs: with
// x0 + x1 >= 1 and costs 2, 3, 1 the LP value 2 plus x2's reduced cost 1
// exceeds the cutoff 2.5, which the costs alone (1 for x2) do not. Only a
// MILP (or fixed MILP) takes that pass.
TEST_F(ImplFixTest, LpPassOnlyForALinearMip) {
  for (const bool linear : {true, false}) {
    prepare({2, 3, 1});
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_REDUCE, 2), 0);
    int status = 0;
    ZLVLPptr node = ZLVcreateprob(handle, &status, "node");
    ASSERT_NE(node, nullptr);
    const double obj[] = {2, 3, 1}, rhs[] = {1}, lb[] = {0, 0, 0}, ub[] = {1, 1, 1};
    const int beg[] = {0, 1, 2}, cnt[] = {1, 1, 0}, ind[] = {0, 0};
    const double val[] = {1, 1};
    ASSERT_EQ(ZLVcopylp(handle, node, 3, 1, 1, obj, rhs, "G", beg, cnt, ind, val, lb, ub, nullptr), 0);
    ASSERT_EQ(ZLVlpopt(handle, node), 0);
    // The primal values kept with the solution, as a solve that stores
    // them leaves it.
    SolutionRecord *rec = node->solution;
    ASSERT_NE(rec, nullptr);
    auto *block = static_cast<double *>(zlvsys_calloc(env->allocator, 4, sizeof(double)));
    ASSERT_EQ(ZLVgetx(handle, node, block, 0, 2), 0);
    zlvsys_free(env->allocator, &rec->owned);
    rec->owned = block;
    rec->x = block;
    rec->slack = block + 3;
    rec->available = 1;
    if (!linear) lp->probtype = ZLV_PROBTYPE_MIQCP;
    ASSERT_EQ(miprtbds_implfix(env, lp, node, st, 1, 2.5), 0);
    EXPECT_EQ(st->gub[1], 0);  // the costs alone: 3 > 2.5
    EXPECT_EQ(st->gub[2], linear ? 0 : 1) << linear;
    EXPECT_EQ(st->gub[0], 1);
    lp->probtype = ZLV_PROBTYPE_MILP;
    ZLVfreeprob(handle, &node);
    TearDown();
    SetUp();
  }
}

// A bulk column without cost adds nothing to the bound of the pass with
// negative costs, whatever its bounds: an infinite one does not end it.
TEST_F(ImplFixTest, ZeroCostBulkColumnWithInfiniteBound) {
  prepare({-5, 2, -1, 0});
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_REDUCE, 2), 0);
  const int32_t cols[] = {3, 0, 1, 2};
  mipsoln_replace_slot(env, st, MIPSLOT_OBJPROP_ORDER, miprtbds_order_new(env, 4, 1, cols));
  ASSERT_EQ(miprtbds_graph_add(g, 0, 1, 1, 1), 0);
  st->glb[3] = -1e20;
  st->gub[3] = 1e20;
  ASSERT_EQ(miprtbds_implfix(env, lp, nullptr, st, 0, -3.5), 0);
  // As without the bulk column: x0 and x2 must be 1.
  EXPECT_EQ(st->glb[0], 1);
  EXPECT_EQ(st->glb[1], 0);
  EXPECT_EQ(st->glb[2], 1);
}

}  // namespace
