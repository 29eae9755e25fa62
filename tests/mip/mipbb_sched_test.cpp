// The in-tree schedule on a prepared search: which decision each rule
// gives, the special tickets and their bookkeeping, the node modes and the
// feasibility task a ticket of flag 0x10 runs on a worker.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "heur/heur_lpstate.h"
#include "heur/heur_nodelp.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheursmall.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipopt.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"

namespace {

// A small covering MIP over four binaries and one general integer:
// min 3x0 + 5x1 + 4x2 + 6x3 + 2x4, 2x0 + 3x1 + 3x2 + 4x3 + x4 >= 7,
// x0 + x1 + x2 <= 2, x4 in [0, 3].
void load_model(ZLVENVptr handle, ZLVLPptr lp) {
  const double obj[5] = {3, 5, 4, 6, 2}, lb[5] = {0, 0, 0, 0, 0}, ub[5] = {1, 1, 1, 1, 3};
  const double rhs[2] = {7, 2};
  const char sense[2] = {'G', 'L'};
  const int beg[5] = {0, 2, 4, 6, 7}, cnt[5] = {2, 2, 2, 1, 1}, ind[8] = {0, 1, 0, 1, 0, 1, 0, 0};
  const double val[8] = {2, 1, 3, 1, 3, 1, 4, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 5, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVcopyctype(handle, lp, "BBBBI"), 0);
}

bool feasible(const double *x) {
  for (int j = 0; j < 5; ++j)
    if (x[j] < -1e-6 || x[j] > (j < 4 ? 1 : 3) + 1e-6 || std::fabs(x[j] - std::round(x[j])) > 1e-6) return false;
  return 2 * x[0] + 3 * x[1] + 3 * x[2] + 4 * x[3] + x[4] >= 7 - 1e-6 && x[0] + x[1] + x[2] <= 2 + 1e-6;
}

std::vector<int> sources;
void on_accepted(void *, ZLVENV *, MipSearchState *, ZLVLP *, int source) { sources.push_back(source); }

class Schedule : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    handle = ZLVopenZELVO(&s);
    ASSERT_EQ(s, 0);
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &s, "mip");
    load_model(handle, lp);
    ASSERT_NO_FATAL_FAILURE(heurfix::setup_search(env, lp, &md, &state));
    w = md->worker;
    ASSERT_EQ(mipruns_add(env, lp, state, lp->lpdata->cols, lp->lpdata->rows), 0);
    rs = static_cast<MipRunStats *>(state->runstats);
    ASSERT_NE(rs, nullptr);
    holder.count = 1;  // a child held: the tree is not empty
  }
  void TearDown() override {
    if (node != nullptr) ZLVfreeprob(handle, &node);
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  void incumbent() {
    const double x[5] = {0, 1, 0, 1, 0};
    int got = 0;
    double obj = 0;
    ASSERT_EQ(heurmgr_submitsol(env, state, nullptr, lp, w, 1, 1, 0, 1, x, 12, &got, &obj), 0);
    ASSERT_EQ(got, 1);
  }
  // P processed nodes with horizon h; first, last root and last node
  // bounds e, d, g; fewer than five samples.
  void at(int64_t P, int64_t h, double e, double d, double g) {
    state->stats.nodes = P;
    mipsoln_set_horizon(env, state, h);
    rs->first_value = e;
    rs->latest_root_value = d;
    rs->latest_node_value = g;
    rs->last_node = 0;
  }
  MipSchedDecision decide(int32_t threads = 1) {
    return mipbb_schedule_decide(env, lp, state, w, &holder, threads);
  }
  // A monitor of this search on its own worker, with node_lp as the
  // worker's node LP.
  MipBcMonitor monitor(ZLVLP *node_lp) {
    MipBcMonitor m{};
    m.env = env;
    m.lp = lp;
    m.master = state;
    m.worker_env = env;
    m.node_lp = node_lp;
    m.mipdata = md;
    m.worker = w;
    m.search = state;
    return m;
  }
  // Runs the special action on m with the sources of the accepted
  // solutions recorded afresh in sources.
  int special_run_recorded(MipBcMonitor *m, int action) {
    sources.clear();
    HeurTestHooks hooks{nullptr, on_accepted, nullptr, nullptr};
    heurmgr_set_test_hooks(&hooks);
    const int st = mipbb_special_run(m, action);
    heurmgr_set_test_hooks(nullptr);
    return st;
  }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr, *node = nullptr;
  MipData *md = nullptr;
  MipSearchState *state = nullptr;
  MipWorkerContext *w = nullptr;
  MipRunStats *rs = nullptr;
  MipChildHolder holder{};
};

// The rules of a first pass: disabled, not due, empty tree, recent
// incumbent, node modes while the bound stays at the root's, and the
// restart, recorded with its reason and leaving the horizon alone.
TEST_F(Schedule, FirstPassDecisions) {
  at(500, 0, 10, 12, 12);
  EXPECT_EQ(decide().outcome, MIPSCHED_NONE);
  at(400, 500, 10, 12, 12);
  EXPECT_EQ(decide().outcome, MIPSCHED_NONE);
  EXPECT_FALSE(mipbb_schedule_due(state));
  at(500, 500, 10, 12, 12);
  EXPECT_TRUE(mipbb_schedule_due(state));
  holder.count = 0;
  EXPECT_EQ(decide().outcome, MIPSCHED_MOVED);
  EXPECT_EQ(state->info.node_horizon, 501);
  holder.count = 1;
  // No incumbent: a restart.
  at(500, 500, 10, 12, 12);
  MipSchedDecision d = decide();
  EXPECT_EQ(d.outcome, MIPSCHED_RESTART);
  EXPECT_EQ(d.reason, 6);
  EXPECT_EQ(state->info.node_horizon, 500);
  EXPECT_EQ(state->info.restart_reason, 6);
  incumbent();
  const int64_t found_at = state->incumbent->record->solution.node_found;
  at(found_at + 50, found_at + 50, 10, 12, 12);
  EXPECT_EQ(decide().outcome, MIPSCHED_MOVED);
  EXPECT_EQ(state->info.node_horizon, found_at + 110);
  // The bound still at the first root value: node modes A, C and D with
  // max(threads / 2, 3) tickets; at the last root value max(threads / 2, 2).
  struct Case {
    double e, d, g;
    int32_t threads, tickets;
  } table[] = {{12, 14, 12, 1, 3}, {12, 14, 12, 8, 4}, {10, 12, 12, 1, 2}, {10, 12, 12, 6, 3}};
  for (const Case &c : table) {
    state->info.special_done = 0;
    state->info.special_flags = state->info.special_tickets = state->info.special_running = 0;
    at(found_at + 500, found_at + 500, c.e, c.d, c.g);
    d = decide(c.threads);
    EXPECT_EQ(d.outcome, MIPSCHED_TICKETS) << c.threads;
    EXPECT_EQ(d.flags, 0xd);
    EXPECT_EQ(d.tickets, c.tickets);
    EXPECT_EQ(state->info.node_horizon, found_at + 500 + c.tickets);
    // In flight: nothing more is decided.
    state->stats.nodes += 1000;
    EXPECT_EQ(decide(c.threads).outcome, MIPSCHED_NONE);
  }
  // Handed out once per pass: the done flags close the rule.
  state->info.special_tickets = 0;
  state->info.special_done = 0xd;
  at(found_at + 500, found_at + 500, 12, 14, 12);
  EXPECT_EQ(decide().outcome, MIPSCHED_RESTART);
  // A progress threshold above the growth defers the check.
  rs->last_node = 10;
  rs->growth = 0.1;
  state->info.progress_threshold = 0.3;
  at(found_at + 500, found_at + 500, 12, 14, 12);
  rs->last_node = 10;
  EXPECT_EQ(decide().outcome, MIPSCHED_MOVED);
  EXPECT_NEAR(state->info.progress_threshold, 0.2, 1e-12);
}

// Later passes: the feasibility task without an incumbent while the pump
// is off, node mode A with an incumbent, a restart without one.
TEST_F(Schedule, LaterPassDecisions) {
  state->info.pass_index = 1;
  // The model is small enough for the small-problem search, whose rule
  // comes before node mode A: switched off here.
  ASSERT_EQ(ZLVsetintparam(handle, 2202, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FPHEUR, 0), 0);
  at(500, 500, 10, 12, 13);
  MipSchedDecision d = decide();
  EXPECT_EQ(d.outcome, MIPSCHED_TICKETS);
  EXPECT_EQ(d.flags, 0x10);
  EXPECT_EQ(d.tickets, 1);
  // Taken: action 2; given back at the next round, the flag is done.
  int32_t taken = 0;
  EXPECT_EQ(mipbb_special_take(state, &taken), 2);
  EXPECT_EQ(taken, 0x10);
  EXPECT_EQ(mipbb_special_take(state, &taken), -1);
  EXPECT_EQ(taken, 0);
  taken = 0x10;
  mipbb_special_release(state, &taken);
  EXPECT_EQ(state->info.special_done, 0x10);
  EXPECT_EQ(state->info.special_flags, 0);
  // Not again: without an incumbent and with A >= 0 a restart.
  d = decide();
  EXPECT_EQ(d.outcome, MIPSCHED_RESTART);
  EXPECT_EQ(d.reason, 4);
  EXPECT_EQ(state->info.restart_reason, 4);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FPHEUR, 1), 0);
  incumbent();
  at(state->incumbent->record->solution.node_found + 500, state->incumbent->record->solution.node_found + 500, 10,
     12, 12.5);
  d = decide(4);
  EXPECT_EQ(d.outcome, MIPSCHED_TICKETS);
  EXPECT_EQ(d.flags, 0x1 | 0x2);  // the bound within 10% of the last root value
  EXPECT_EQ(d.tickets, 2);
  // The RINS switch off closes the rule.
  state->info.special_tickets = 0;
  state->info.special_done = 0;
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_RINSHEUR, -1), 0);
  EXPECT_NE(decide(4).outcome, MIPSCHED_TICKETS);
}

// Tickets go one per worker and synchronisation; the last one back folds
// the flags into the done flags. Node modes change the worker's switches
// while its nodes run and are put back after.
TEST_F(Schedule, TicketsAndNodeModes) {
  state->info.special_flags = 0xd;
  state->info.special_tickets = 2;
  int32_t a = 0, b = 0;
  EXPECT_EQ(mipbb_special_take(state, &a), -1);  // node modes need no action
  EXPECT_EQ(mipbb_special_take(state, &b), -1);
  EXPECT_EQ(a, 0xd);
  EXPECT_EQ(b, 0xd);
  EXPECT_EQ(state->info.special_running, 2);
  mipbb_special_release(state, &a);
  EXPECT_EQ(state->info.special_done, 0);
  mipbb_special_release(state, &b);
  EXPECT_EQ(state->info.special_done, 0xd);
  EXPECT_EQ(state->info.special_running, 0);
  w->rins_freq = 0;
  w->backtrack = 0.9;
  w->hidden2089 = 0;
  w->hidden2090 = 0;
  MipNodeModes saved;
  mipbb_node_modes_apply(w, 0x1 | 0x4, &saved);
  EXPECT_EQ(w->rins_freq, 1);
  EXPECT_EQ(w->backtrack, 0);
  EXPECT_EQ(w->hidden2089, 0);
  EXPECT_EQ(w->hidden2090, 1);
  mipbb_node_modes_restore(w, &saved);
  EXPECT_EQ(w->rins_freq, 0);
  EXPECT_EQ(w->backtrack, 0.9);
  EXPECT_EQ(w->hidden2090, 0);
}

// The feasibility task of flag 0x10 on a worker: its solution comes from
// source 31 and holds on the model; the worker's node LP is as before, also
// after the clique search of flag 0x20.
TEST_F(Schedule, FeasibilityTaskRunsOnTheWorker) {
  int s = 0;
  node = load_cloneprob(env, lp, &s);
  ASSERT_EQ(s, 0);
  ASSERT_EQ(ZLVchgprobtype(handle, node, ZLV_PROB_LP), 0);
  ASSERT_EQ(ZLVlpopt(handle, node), 0);
  const LpState before = lp_state(handle, node);
  MipBcMonitor m = monitor(node);
  const int st = special_run_recorded(&m, 2);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(m.special_runs, 1);
  ASSERT_FALSE(sources.empty());
  EXPECT_EQ(sources.front(), 31);
  const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(feasible(x));
  const LpState after = lp_state(handle, node);
  EXPECT_EQ(after.lb, before.lb);
  EXPECT_EQ(after.ub, before.ub);
  EXPECT_EQ(after.obj, before.obj);
  EXPECT_EQ(after.rows, before.rows);
  EXPECT_EQ(after.cstat, before.cstat);
  EXPECT_EQ(after.rstat, before.rstat);
  // Action 3, the clique search: this model is not pure binary, so it
  // switches off and leaves the node LP as it was.
  EXPECT_EQ(mipbb_special_run(&m, 3), 0);
  EXPECT_EQ(m.special_runs, 2);
  EXPECT_EQ(w->code42_done, 1);
  EXPECT_TRUE(lp_state(handle, node).lb == before.lb);
  EXPECT_TRUE(lp_state(handle, node).cstat == before.cstat);
}

// Action 4, the small-problem search, with the general integer fixed at 0
// in the global bounds: the optimum over the binaries, x2 = x3 = 1 at 10,
// from source 44.
TEST_F(Schedule, SmallProblemSearchRunsOnTheWorker) {
  state->glb[4] = state->gub[4] = 0;
  MipBcMonitor m = monitor(nullptr);
  const int st = special_run_recorded(&m, 4);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(m.special_runs, 1);
  EXPECT_EQ(sources, std::vector<int>{kMipHeurSmallSource});
  const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(feasible(x));
  EXPECT_EQ(std::vector<double>(x, x + 5), (std::vector<double>{0, 0, 1, 1, 0}));
  EXPECT_NEAR(mipincum_get_objval(state->incumbent), 10, 1e-9);
}

// Later passes hand out the clique search (flag 0x20) when every column is
// binary, the gap is open and most rows partition, and the small-problem
// search (flag 0x40) to a problem of at most 60 columns and 10 rows. The
// driver makes one pass today, so a positive pass index stands in for a
// restarted solve.
TEST_F(Schedule, LaterPassHandsOutTheSearches) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FPHEUR, 1), 0);  // no feasibility task
  // Both rows packing rows (class 2) whose slacks are fixed.
  int32_t summary[19] = {}, classes[2] = {2, 2};
  summary[2] = 2;
  void *saved_summary = state->slots[MIPSLOT_ROWCLASS_SUMMARY].data;
  void *saved_classes = state->slots[MIPSLOT_ROWCLASS].data;
  const int32_t saved_nbin = state->nbin;
  const int64_t s0 = state->slack_offset, s1 = s0 + 1;
  struct Case {
    const char *what;
    bool all_binary, tight, closed_gap, lazy_free;
    int p2202, freq, done;
    double effort;
    int32_t flags;  // 0: no ticket
  } table[] = {
      {"clique search", true, true, false, true, 1, 0, 0, 1, 0x20},
      {"clique search done: small search", true, true, false, true, 1, 0, 0x20, 1, 0x40},
      {"slacks free: small search", true, false, false, true, 1, 0, 0, 1, 0x40},
      {"gap closed: small search", true, true, true, true, 1, 0, 0, 1, 0x40},
      {"a general integer: small search", false, true, false, true, 1, 0, 0, 1, 0x40},
      {"hidden switch off", false, true, false, true, 0, 0, 0, 1, 0},
      {"small search done", false, true, false, true, 1, 0, 0x40, 1, 0},
      {"frequency -1", true, true, false, true, 1, -1, 0, 1, 0},
      {"no effort", true, true, false, true, 1, 0, 0, 0, 0},
  };
  for (const Case &c : table) {
    SCOPED_TRACE(c.what);
    state->info.pass_index = 1;
    state->info.special_done = c.done;
    state->info.special_flags = state->info.special_tickets = state->info.special_running = 0;
    state->slots[MIPSLOT_ROWCLASS_SUMMARY].data = summary;
    state->slots[MIPSLOT_ROWCLASS].data = classes;
    state->nbin = c.all_binary ? 5 : 4;
    state->glb[s0] = state->glb[s1] = 0;
    state->gub[s0] = state->gub[s1] = c.tight ? 0 : 1e20;
    state->info.global_lower_bound = c.closed_gap ? 1e75 : -1e75;
    ASSERT_EQ(ZLVsetintparam(handle, 2202, c.p2202), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_HEURFREQ, c.freq), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_HEUREFFORT, c.effort), 0);
    at(500, 500, 10, 12, 13);
    const MipSchedDecision d = decide();
    if (c.flags == 0) {
      EXPECT_NE(d.outcome, MIPSCHED_TICKETS);
      continue;
    }
    EXPECT_EQ(d.outcome, MIPSCHED_TICKETS);
    EXPECT_EQ(d.flags, c.flags);
    EXPECT_EQ(d.tickets, 1);
    EXPECT_EQ(state->info.node_horizon, 500);  // the horizon stays
    // One worker takes it and runs the action; given back, the flag is done.
    int32_t taken = 0;
    EXPECT_EQ(mipbb_special_take(state, &taken), c.flags == 0x20 ? 3 : 4);
    EXPECT_EQ(mipbb_special_take(state, &taken), -1);
    taken = c.flags;
    mipbb_special_release(state, &taken);
    EXPECT_EQ(state->info.special_done, c.done | c.flags);
  }
  state->slots[MIPSLOT_ROWCLASS_SUMMARY].data = saved_summary;
  state->slots[MIPSLOT_ROWCLASS].data = saved_classes;
  state->nbin = saved_nbin;
}

}  // namespace

namespace {

// The tuning after a restart: the next horizon, 2116 · g^k capped at 1.2 ×
// the pass's nodes on the first restart (the uncapped value deferred,
// whether the cap bit or not), off after the second or when the caller set
// 2116; probing raised only when the caller left it at its default.
TEST_F(Schedule, RestartTuning) {
  struct Case {
    int32_t pass;        // restarts done, this one included
    bool incumbent;
    int64_t nodes;       // processed in the pass
    int64_t user_2116;   // the caller's 2116 (0: automatic)
    int32_t user_probe;  // the caller's probing level
    int64_t horizon, deferred;
    int32_t probe;
  } table[] = {
      {1, false, 50, 0, 0, 60, 200, 2},     // 100 · 2 capped at 60
      {1, false, 1000, 0, 0, 200, 200, 2},    // under the cap
      {1, false, 1000, 0, -1, 200, 200, -1},  // probing set by the caller
      {2, false, 1000, 0, 0, -1, 0, 3},       // the second restart ends them
      {1, false, 1000, 100, 0, -1, 200, 2},   // 2116 set by the caller
  };
  for (const Case &c : table) {
    SCOPED_TRACE(c.nodes);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PROBE, c.user_probe), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, 2116, c.user_2116), 0);
    MipDriverSnapshot snap;
    mipopt_driver_snapshot(env, &snap);
    ASSERT_EQ(ZLVsetlongparam(handle, 2116, 100), 0);
    MipPassCarry carry;
    mipopt_carry_start(&carry, 100);
    carry.pass_index = c.pass;
    state->stats.nodes = c.nodes;
    int32_t mode = 3;
    mipopt_restart_tuning(env, lp, state, &snap, &carry, &mode);
    EXPECT_EQ(carry.node_horizon, c.horizon);
    EXPECT_EQ(carry.deferred_horizon, c.deferred);
    EXPECT_EQ(carry.prev_nodes, c.nodes);
    int probe = 0;
    ASSERT_EQ(ZLVgetintparam(handle, ZLV_PARAM_PROBE, &probe), 0);
    EXPECT_EQ(probe, c.probe);
  }
  // With an incumbent the base is 20.
  incumbent();
  MipDriverSnapshot snap;
  ASSERT_EQ(ZLVsetlongparam(handle, 2116, 0), 0);
  mipopt_driver_snapshot(env, &snap);
  ASSERT_EQ(ZLVsetlongparam(handle, 2116, 100), 0);
  MipPassCarry carry;
  mipopt_carry_start(&carry, 100);
  carry.pass_index = 1;
  state->stats.nodes = 5000;
  int32_t mode = 3;
  mipopt_restart_tuning(env, lp, state, &snap, &carry, &mode);
  EXPECT_EQ(carry.node_horizon, 2000);
}

// A pass whose tree never moved the bound off the root's last objective
// has RINS run every 100 nodes afterwards (-2, beyond the setter's range),
// unless the caller chose the RINS frequency or turned heuristics off.
TEST_F(Schedule, RestartWithoutTreeProgressSchedulesRins) {
  struct Case {
    int64_t user_rins, heurfreq;
    double node_bound;  // the root's objectives are 1 and 5
    int64_t rins;
  } table[] = {
      {0, 0, 5, -2},    // no progress
      {0, 0, 6, 0},     // the tree raised the bound
      {7, 0, 5, 7},     // the caller's frequency
      {0, -1, 5, 0},    // heuristics off
  };
  for (const Case &c : table) {
    SCOPED_TRACE(testing::Message() << c.user_rins << " " << c.heurfreq << " " << c.node_bound);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_RINSHEUR, c.user_rins), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, c.heurfreq), 0);
    MipDriverSnapshot snap;
    mipopt_driver_snapshot(env, &snap);
    MipPassCarry carry;
    mipopt_carry_start(&carry, 100);
    carry.pass_index = 1;
    at(50, 100, 1, 5, c.node_bound);
    int32_t mode = 3;
    mipopt_restart_tuning(env, lp, state, &snap, &carry, &mode);
    EXPECT_EQ(zlvparams_long_or(env, ZLV_PARAM_RINSHEUR, 99), c.rins);
  }
}

}  // namespace

namespace {

// Later passes with an incumbent, when no ticket rule applies: a restart
// with reason 5 when fixed columns, an incumbent from the tree and a wide
// gap make it worth its price, else the check moves to twice the horizon.
TEST_F(Schedule, RestartWithAnIncumbent) {
  state->info.pass_index = 1;
  ASSERT_EQ(ZLVsetintparam(handle, 2202, 0), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_RINSHEUR, -1), 0);
  state->stats.nodes = 100;
  incumbent();
  ASSERT_GT(state->incumbent->record->solution.node_found, 0);
  struct Case {
    int fixed;      // columns fixed in the global bounds
    double bound;   // the search's bound (incumbent 11)
    int outcome;
  } table[] = {
      {2, 5, MIPSCHED_RESTART},  // 2 > 0.005 · 5 + 1, gap 55%
      {1, 5, MIPSCHED_MOVED},    // too few fixed
      {2, 10.99, MIPSCHED_MOVED},  // gap below 1%
  };
  for (const Case &c : table) {
    SCOPED_TRACE(c.fixed);
    for (int j = 0; j < 5; ++j) {
      state->glb[j] = 0;
      state->gub[j] = j < 4 ? 1 : 3;
    }
    for (int j = 0; j < c.fixed; ++j) state->gub[j] = 0;
    state->info.global_lower_bound = c.bound;
    mipzbest_set_own(state->tracker, c.bound);
    state->info.restart_reason = 0;
    at(1000, 500, 10, 12, 12);
    const MipSchedDecision d = decide();
    EXPECT_EQ(d.outcome, c.outcome);
    if (c.outcome == MIPSCHED_RESTART) {
      EXPECT_EQ(d.reason, 5);
      EXPECT_EQ(state->info.restart_reason, 5);
    } else {
      EXPECT_EQ(state->info.node_horizon, 1000);
    }
  }
}

}  // namespace
