// Run statistics: growth and sample averages, the window, the stall test,
// worker copies and their merge, the run list, and the horizon a search
// state hands on.
#include <cmath>
#include <memory>

#include "mip/miptest.h"
#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/model/load.h"

namespace {

class MipStatTest : public MipTest {
 protected:
  MipRunList *list = nullptr;
  MipRunStats *rec = nullptr;
  void SetUp() override {
    MipTest::SetUp();
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    // The problem's list is made with eight slots and grows past them.
    for (int k = 0; k < 9; ++k) ASSERT_EQ(mipruns_add(env, lp, nullptr, 10, 5), 0);
    list = lp->mipdata->runs;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(mipruns_count(list), 9);
    EXPECT_EQ(list->capacity, 16);
    rec = list->runs[8];
    EXPECT_EQ(rec->columns, 10);
    EXPECT_EQ(rec->rows, 5);
  }
};

// The root readings: none before the first root solve, then the first
// objective stays and the latest follows the solves.
TEST_F(MipStatTest, RootReadings) {
  int64_t solves = -1, its = -1;
  int32_t passes = -1;
  double first = 0, latest = 0;
  ASSERT_EQ(mipstat_get_root(env, rec, &solves, &passes, &its, &first, &latest), 0);
  EXPECT_EQ(solves, 0);
  EXPECT_EQ(passes, 0);
  EXPECT_EQ(its, 0);
  EXPECT_EQ(first, 1e75);
  EXPECT_EQ(latest, 1e75);
  mipstat_root_solve(env, rec, 10, 0, 2.0);
  mipstat_root_solve(env, rec, 25, 3, 2.5);
  ASSERT_EQ(mipstat_get_root(env, rec, &solves, &passes, &its, &first, &latest), 0);
  EXPECT_EQ(solves, 2);
  EXPECT_EQ(passes, 3);
  EXPECT_EQ(its, 25);
  EXPECT_EQ(first, 2.0);
  EXPECT_EQ(latest, 2.5);
  ASSERT_EQ(mipstat_get_root(env, nullptr, &solves, nullptr, nullptr, &first, nullptr), 0);
  EXPECT_EQ(solves, 0);
  EXPECT_EQ(first, 1e75);
}

TEST_F(MipStatTest, SearchStateForwardsItsHorizon) {
  auto st = std::make_unique<MipSearchState>();
  ASSERT_EQ(mipruns_add(env, lp, st.get(), 10, 5), 0);
  MipRunStats *run = list->runs[mipruns_count(list) - 1];
  ASSERT_EQ(st->runstats, run);
  ASSERT_EQ(mipsoln_set_horizon(env, st.get(), 100), 0);
  EXPECT_EQ(st->info.node_horizon, 100);
  EXPECT_NEAR(run->growth_decay, 0.9227, 1e-4);
  // Without a record only the search state takes it.
  st->runstats = nullptr;
  ASSERT_EQ(mipsoln_set_horizon(env, st.get(), -1), 0);
  EXPECT_EQ(st->info.node_horizon, -1);
  EXPECT_NEAR(run->growth_decay, 0.9227, 1e-4);
}

TEST_F(MipStatTest, AveragesAndWindow) {
  int node = 1;
  rec->growth_decay = 0.5;
  for (int k = 0; k < 10; ++k) mipstat_node_add(env, rec, &node, 0);
  mipstat_node_add(env, rec, nullptr, 0);  // no node: nothing
  mipstat_node_add(env, rec, &node, 5);    // counted, not averaged
  EXPECT_EQ(rec->growth, 1 - std::ldexp(1.0, -10));
  EXPECT_EQ(mipstat_open_nodes(env, rec), 11);
  EXPECT_EQ(mipstat_growth(env, rec), 1e75);  // fewer than five nodes recorded
  mipstat_node_solved(env, rec, 10, 5, 3, 2100000000.0, 1.5);
  EXPECT_EQ(rec->sample, 0);
  EXPECT_EQ(mipstat_growth(env, rec), rec->growth);
  mipstat_node_done(env, rec, &node, 3);
  EXPECT_EQ(rec->open_nodes, 10);
  EXPECT_EQ(rec->growth, 1 - std::ldexp(1.0, -10));
  mipstat_set_window(env, rec, 100);
  EXPECT_NEAR(rec->growth_decay, 0.9227, 1e-4);
  EXPECT_EQ(rec->sample_decay, rec->growth_decay);
  mipstat_set_window(env, rec, 0);
  EXPECT_EQ(rec->growth_decay, 0.9999);
}

TEST_F(MipStatTest, StallTest) {
  // No incumbent: never stalled.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(mipstat_stall_test(env, rec, 1, 0, 0, 1e75), 0);
  EXPECT_EQ(rec->consecutive_stalls, 0);
  // A growing tree whose node values hardly move towards a fixed incumbent.
  mipstat_root_solve(env, rec, 0, 1, 0.0);
  rec->growth = 0.5;
  mipstat_node_solved(env, rec, 1, 10, 4, 0, 1.0);
  EXPECT_EQ(mipstat_stall_test(env, rec, 1, 0, 1.0, 100), 0);  // first with this incumbent
  mipstat_node_solved(env, rec, 2, 11, 4, 0, 1.1);
  EXPECT_EQ(mipstat_stall_test(env, rec, 1, 0, 1.1, 100), 1);
  EXPECT_EQ(rec->stall_flag, 1);
  // A closed gap does not stop the search.
  mipstat_node_solved(env, rec, 3, 12, 4, 0, 1.2);
  EXPECT_EQ(mipstat_stall_test(env, rec, 1, 0, 99.99, 100), 0);
  EXPECT_EQ(rec->stall_flag, 0);
}

// The node mark, the checked count and the tree readings: neutral values
// without a record or before a node was recorded.
TEST_F(MipStatTest, MarkCheckedAndProgress) {
  EXPECT_EQ(mipstat_read_count(env, nullptr), 0);
  EXPECT_EQ(mipstat_checked_count(env, nullptr), -1);
  mipstat_set_mark(env, nullptr, 5);
  mipstat_set_mark(env, rec, 42);
  EXPECT_EQ(mipstat_read_count(env, rec), 42);
  mipstat_solution_checked(env, rec, 3, 17.5);
  EXPECT_EQ(mipstat_checked_count(env, rec), 1);
  int64_t it = -1, node = -1, open = -1, most = -1;
  int32_t checked = -1;
  double v = -1, best = -1;
  ASSERT_EQ(mipstat_get_progress(env, rec, &it, &node, &open, &most, &checked, &v, &best), 0);
  EXPECT_EQ(it, 0);
  EXPECT_EQ(node, 0);
  EXPECT_EQ(checked, 0);
  EXPECT_EQ(best, 0);
  mipstat_node_solved(env, rec, 11, 6, 3, 0, 2.5);
  mipstat_node_solved(env, rec, 12, 7, 2, 0, 2.75);
  ASSERT_EQ(mipstat_get_progress(env, rec, &it, &node, &open, &most, &checked, &v, &best), 0);
  EXPECT_EQ(it, 12);
  EXPECT_EQ(node, 7);
  EXPECT_EQ(open, 2);
  EXPECT_EQ(most, 3);
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(v, 2.75);
  EXPECT_EQ(best, 17.5);
  ASSERT_EQ(mipstat_get_progress(env, nullptr, &it, nullptr, nullptr, nullptr, nullptr, nullptr, &best), 0);
  EXPECT_EQ(it, 0);
  EXPECT_EQ(best, 0);
  MipRunStatsSnapshot *snap = nullptr;
  ASSERT_EQ(mipstat_snapshot_new(env, rec, &snap), 0);
  EXPECT_EQ(mipstat_snapshot_checked(snap), 1);
  mipstat_snapshot_free(env, &snap);
}

// The summary skips records without a first value, sums the root solves
// and root-end times, takes the latest root value of the last record whose
// tree opened and the first record's first value, root LP times and sizes.
TEST_F(MipStatTest, RunSummary) {
  MipRunStats *a = list->runs[0], *b = list->runs[3], *c = list->runs[5];
  mipstat_root_solve(env, a, 10, 1, 1.0);
  mipstat_root_solve(env, a, 20, 1, 1.5);
  mipstat_set_root_time(a, 0, 0.5, 50);
  mipstat_set_root_time(a, 1, 1.0, 100);
  a->tree_opened = 1;
  mipstat_root_solve(env, b, 30, 1, 2.0);
  mipstat_set_root_time(b, 1, 2.0, 200);
  b->tree_opened = 1;
  mipstat_root_solve(env, c, 40, 1, 3.0);  // its tree never opened
  mipstat_set_root_time(c, 1, 4.0, 400);
  double zl = 0, z0 = 0, es = 0, ls = 0, et = 0, lt = 0;
  int64_t il = 0, i0 = 0, n = 0;
  int32_t last = 0, cols = 0, rows = 0;
  const double value = mipruns_summary(list, &zl, &z0, &es, &ls, &et, &lt, &il, &i0, &last, &n, &cols, &rows);
  EXPECT_EQ(value, 1e75);  // the last record has none
  EXPECT_EQ(zl, 2.0);
  EXPECT_EQ(il, 30);
  EXPECT_EQ(z0, 1.0);
  EXPECT_EQ(i0, 10);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(es, 7.0);
  EXPECT_EQ(et, 700);
  EXPECT_EQ(ls, 0.5);
  EXPECT_EQ(lt, 50);
  EXPECT_EQ(last, 8);
  EXPECT_EQ(cols, 10);
  EXPECT_EQ(rows, 5);
  // A first record without a first value gives zeros for its fields.
  a->first_value = 1e75;
  mipruns_summary(list, nullptr, &z0, nullptr, &ls, nullptr, nullptr, nullptr, nullptr, nullptr, &n, &cols, nullptr);
  EXPECT_EQ(z0, 0);
  EXPECT_EQ(ls, 0);
  EXPECT_EQ(cols, 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(mipruns_summary(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &last,
                            nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(last, 0);
}

TEST_F(MipStatTest, WorkerMerge) {
  rec->root_solves = 3;
  MipRunStats *w = nullptr;
  ASSERT_EQ(mipstat_copy(env, rec, &w), 0);
  MipRunStatsSnapshot *snap = nullptr;
  ASSERT_EQ(mipstat_snapshot_new(env, w, &snap), 0);
  int node = 1;
  mipstat_root_solve(env, w, 7, 2, 4.0);
  mipstat_root_solve(env, w, 8, 1, 5.0);
  mipstat_node_add(env, w, &node, 0);
  mipstat_solution_checked(env, w, 9, 50);
  mipstat_merge(rec, w, snap, 2);
  EXPECT_EQ(rec->root_solves, 5);
  EXPECT_EQ(snap->root_solves, 5);
  EXPECT_EQ(rec->open_nodes, 1);
  EXPECT_EQ(rec->checked2, 1);
  EXPECT_EQ(rec->best_checked_value, 50);
  EXPECT_EQ(rec->first_value, 4.0);
  EXPECT_NEAR(rec->growth, (1 - 0.998046875) / 2, 1e-15);
  EXPECT_EQ(w->open_at_merge, 1);
  // A second merge without new work changes nothing.
  mipstat_merge(rec, w, snap, 2);
  EXPECT_EQ(rec->root_solves, 5);
  EXPECT_EQ(rec->open_nodes, 1);
  mipstat_snapshot_free(env, &snap);
  mipstat_free(env, &w);
  EXPECT_EQ(w, nullptr);
}

class MipRunsSolve : public MipTest {
 protected:
  MipRunsSolve() { search_on_problem = true; }
};

// A solve leaves one record for its pass on the problem, filled by the root
// and the tree search (with a team, the workers' copies merged into it);
// freeing the list clears the search state's pointer.
TEST_F(MipRunsSolve, SolveFillsThePassRecord) {
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PARALLELMODE, 1), 0);
    // Rounding, cover and Gomory cuts solve p0033 in a handful of nodes; the
    // record needs a tree, which probing at level 1 keeps.
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FLOWCOVERS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COVERS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_GUBCOVERS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FRACCUTS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PROBE, 1), 0);
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0)
        << errors;
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    ASSERT_EQ(ZLVgetstat(handle, lp), 101);
    ASSERT_NE(lp->mipdata, nullptr);
    MipSearchState *state = lp->mipdata->search;
    ASSERT_NE(state, nullptr);
    MipRunList *list = lp->mipdata->runs;
    ASSERT_EQ(mipruns_count(list), 1);
    auto *rec = static_cast<MipRunStats *>(state->runstats);
    ASSERT_EQ(rec, list->runs[0]);
    EXPECT_EQ(rec->columns, 33);
    EXPECT_EQ(rec->rows, 16);
    EXPECT_GE(rec->root_solves, 1);
    EXPECT_LT(rec->first_value, 3089 + 1e-6);
    EXPECT_GE(rec->latest_root_value, rec->first_value - 1e-9);
    EXPECT_GE(rec->root_end_seconds, rec->root_lp_seconds);
    EXPECT_GE(rec->last_node, 5);
    EXPECT_EQ(rec->tree_opened, 1);
    EXPECT_NE(mipstat_growth(env, rec), 1e75);
    EXPECT_GE(int64_t(ZLVgetnodecnt(handle, lp)), rec->last_node);
    // Every solution the node acceptance installs is counted as checked.
    EXPECT_GE(mipstat_checked_count(env, rec), 1);
    // A changed problem drops its search and the run list with it.
    double c = 1000;
    int j = 0;
    ASSERT_EQ(ZLVchgobj(handle, lp, 1, &j, &c), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    ASSERT_EQ(mipruns_count(lp->mipdata->runs), 1);
    state = lp->mipdata->search;
    ASSERT_EQ(state->runstats, lp->mipdata->runs->runs[0]);
    mipruns_free(env, lp);
    EXPECT_EQ(lp->mipdata->runs, nullptr);
    EXPECT_EQ(state->runstats, nullptr);
  }
}

// Every allocation of an append made to fail in turn, at the list's growth
// past its eight slots and at the record: 1001, the state without a
// record, the list unchanged, nothing leaked.
TEST(MipRunsMemory, FailedAppendLeavesNoRecord) {
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENVptr e = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVENV *inner = api_inner_env(e);
  ZLVLPptr p = ZLVcreateprob(e, &st, "m");
  ASSERT_EQ(mip_resetmipdata(inner, p), 0);
  MipSearchState state{};
  for (int k = 0; k < 8; ++k) ASSERT_EQ(mipruns_add(inner, p, &state, 3, 1), 0);
  MipRunStats *held = static_cast<MipRunStats *>(state.runstats);
  ASSERT_NE(held, nullptr);
  const int64_t live = fa.live();
  int failures = 0;
  for (int k = 1;; ++k) {
    state.runstats = held;
    fa.set_fail_at(fa.requests() + k);
    const int s = mipruns_add(inner, p, &state, 3, 1);
    fa.set_fail_at(0);
    if (s == 0) break;
    ++failures;
    ASSERT_EQ(s, 1001);
    EXPECT_EQ(state.runstats, nullptr);
    EXPECT_EQ(mipruns_count(p->mipdata->runs), 8);
    EXPECT_LE(fa.live(), live + 1);  // at most the grown slot array
  }
  EXPECT_EQ(failures, 2);
  EXPECT_EQ(mipruns_count(p->mipdata->runs), 9);
  EXPECT_EQ(state.runstats, p->mipdata->runs->runs[8]);
  // A problem without MIP data has no list to append to.
  mip_freemipdata(inner, p);
  EXPECT_EQ(mipruns_add(inner, p, &state, 3, 1), 1004);
  EXPECT_EQ(state.runstats, nullptr);
  ASSERT_EQ(ZLVfreeprob(e, &p), 0);
  ASSERT_EQ(ZLVcloseZELVO(&e), 0);
  EXPECT_EQ(fa.live(), 0);
}

}  // namespace
