// A search stopped by a node limit and continued by a second call: branch
// and cut goes on with its tree and the root cut loop is not run again,
// at one and at two threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurstat.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipopt.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"

namespace {

class ContinueRun : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  void read(const char *model) {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    int st = 0;
    lp = ZLVcreateprob(env, &st, model);
    ASSERT_EQ(st, 0);
    const std::string path = zelvo_test::data_path(std::string("miplib3/") + model + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    name = model;
  }
  int solve() {
    const int st = ZLVmipopt(env, lp);
    return st != 0 ? -st : ZLVgetstat(env, lp);
  }
  void expect_optimum() {
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
    EXPECT_NEAR(z, zelvo_test::known_optimum("miplib3", name), 1e-6 * std::max(1.0, std::abs(z)));
  }
  // The search state branch and cut runs on: the presolved problem's, or
  // the problem's own without one.
  MipSearchState *search() {
    ZLVLP *w = lp->presolve != nullptr && lp->presolve->presolved != nullptr ? lp->presolve->presolved : lp;
    return w->mipdata != nullptr ? w->mipdata->search : nullptr;
  }
  static void collect(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  std::string name;
};

// The root cut loop stamps the search state with the LP iteration total of
// its last root solve: a continued search keeps that stamp while the tree
// adds iterations, its progress counters go on from where the first call
// left them, and the search ends at the optimum.
TEST_F(ContinueRun, NodeLimitStopGoesOnWithoutTheRootCutLoop) {
  for (const char *model : {"p0201", "misc03"}) {
    for (int threads : {1, 2}) {
      SCOPED_TRACE(std::string(model) + " threads " + std::to_string(threads));
      read(model);
      // With presolve off the search runs on the presolved problem that no
      // reduction changed, which the problem keeps after the call.
      ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
      ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
      // No b&c worker beside the root, whose team may close p0201 at the
      // root; p0201 then takes about 20 nodes at one thread.
      ZLVsetintparam(env, 2138, -1);
      ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 10);
      const int first = solve();
      ASSERT_TRUE(first == 105 || first == 106) << first;
      MipSearchState *s = search();
      ASSERT_NE(s, nullptr);
      ASSERT_NE(s->timing.progress[0], 0);
      const int64_t root_its = s->timing.root_iterations, its = s->stats.lp_iterations;
      const int64_t p0 = s->timing.progress[0], p1 = s->timing.progress[1];
      const int nodes = ZLVgetnodecnt(env, lp);
      ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
      ASSERT_EQ(solve(), 101);
      expect_optimum();
      ASSERT_EQ(search(), s);  // the continued search
      EXPECT_EQ(s->timing.root_iterations, root_its);
      EXPECT_GT(s->stats.lp_iterations, its);
      EXPECT_GT(s->timing.progress[0], p0);
      EXPECT_GT(s->timing.progress[1], p1);
      EXPECT_GT(ZLVgetnodecnt(env, lp), nodes);
      EXPECT_EQ(ZLVgetnodeleftcnt(env, lp), 0);
    }
  }
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
}

// A search stopped by a node limit keeps what its tree has learned for
// the next call: the heuristics' statistics (their budgets go on from the
// runs made, which a finished call only adds to the problem's totals) and
// its node LP, into which the second call adds only the pool rows the tree
// had not read (each pool row is named after its pool position: a row
// added twice would repeat a name).
TEST_F(ContinueRun, StoppedSearchKeepsItsHeuristicRunsAndNodeLpRows) {
  read("p0201");
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetintparam(env, 2138, -1);
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 10);
  const int first = solve();
  ASSERT_TRUE(first == 105 || first == 106) << first;
  MipSearchState *s = search();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->heur, nullptr);
  const HeurStatEntry runs = s->heur->entry[0];
  EXPECT_GT(runs.found + runs.failed, 0);
  EXPECT_GT(runs.ticks, 0);
  ZLVLP *w = lp->presolve->presolved;
  ZLVLP *node_lp = w->presolved;
  ASSERT_NE(node_lp, nullptr);
  const int model_rows = ZLVgetnumrows(env, lp);
  ASSERT_GT(node_lp->lpdata->rows, model_rows);  // the root's cuts
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 11);
  const int second = solve();
  ASSERT_TRUE(second == 101 || second == 105 || second == 106) << second;
  ASSERT_EQ(search(), s);
  EXPECT_GE(s->heur->entry[0].found + s->heur->entry[0].failed, runs.found + runs.failed);
  EXPECT_GE(s->heur->entry[0].ticks, runs.ticks);
  ASSERT_EQ(lp->presolve->presolved->presolved, node_lp);
  const int rows = node_lp->lpdata->rows;
  std::set<std::string> names;
  for (int i = model_rows; i < rows; ++i) {
    char *name = nullptr;
    char store[64];
    ZLVSIZE surplus = 0;
    ASSERT_EQ(ZLVgetrowname(env, node_lp, &name, store, sizeof store, &surplus, i, i), 0);
    EXPECT_TRUE(names.insert(name).second) << "row " << i << " " << name;
  }
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
}

// A continued search starts its node log over: the first node of the
// second call gets its line at once, with the elapsed-time summary of a
// table's first line, under a header of its own. Each call prints the
// header once. Before, the second call went on with the tick interval of
// the first and printed no line for its few nodes, and then its lines
// came without a header.
TEST_F(ContinueRun, ContinuedSearchStartsItsLogOver) {
  const auto headers = [](const std::string &t) {
    int n = 0;
    for (size_t at = t.find("Node  Left"); at != std::string::npos; at = t.find("Node  Left", at + 1)) ++n;
    return n;
  };
  read("p0201");
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  ZLVsetintparam(env, 2138, -1);
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 10);
  std::string text;
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, results, &text, collect), 0);
  const int first = solve();
  EXPECT_TRUE(first == 105 || first == 106) << first;
  EXPECT_NE(text.find("Elapsed time = "), std::string::npos) << text;
  EXPECT_EQ(headers(text), 1) << text;
  text.clear();
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 12);
  solve();
  EXPECT_GT(ZLVgetnodecnt(env, lp), 10);
  EXPECT_NE(text.find("Elapsed time = "), std::string::npos) << text;
  EXPECT_EQ(headers(text), 1) << text;
  EXPECT_LT(text.find("Node  Left"), text.find("Elapsed time = ")) << text;
  ZLVdelfuncdest(env, results, &text, collect);
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
}

// A problem the caller presolved is searched on its presolved problem, at
// presolve on and off: a node limit stops that search, and the next call
// continues it to the optimum. Before, a MILP's own search ran on the
// problem beside the caller's state.
TEST_F(ContinueRun, CallersPresolvedProblemIsSearchedAndContinued) {
  for (int preind : {1, 0}) {
    SCOPED_TRACE(preind);
    read("p0201");
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
    ASSERT_EQ(ZLVpresolve(env, lp, 0), 0);
    ASSERT_NE(lp->presolve, nullptr);
    ZLVLP *p = lp->presolve->presolved;
    ASSERT_NE(p, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, preind);
    ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 10);
    const int first = solve();
    ASSERT_TRUE(first == 105 || first == 106) << first;
    ASSERT_NE(lp->presolve, nullptr);
    ASSERT_EQ(lp->presolve->presolved, p);
    MipSearchState *s = search();
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s, lp->mipdata->search);
    EXPECT_GT(s->stats.nodes, 0);
    ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
    ASSERT_EQ(solve(), 101);
    expect_optimum();
    EXPECT_GT(ZLVgetnodecnt(env, lp), 10);
  }
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
}

// With presolve the stopped search lives on the presolved problem, which a
// second call continues: it reaches the optimum, the nodes of both calls
// together fewer than a stopped run and a fresh one (which a second call
// presolving afresh would make), and the presolved problem stays with the
// finished search. At one thread the counts are exact.
TEST_F(ContinueRun, PresolvedSearchGoesOnInTheNextCall) {
  for (const char *model : {"p0201", "misc03"}) {
    SCOPED_TRACE(model);
    read(model);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
    ASSERT_EQ(solve(), 101);
    const int fresh = ZLVgetnodecnt(env, lp);
    ASSERT_GT(fresh, 20);
    read(model);
    ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 20);
    const int first = solve();
    ASSERT_TRUE(first == 105 || first == 106) << first;
    ASSERT_NE(lp->presolve, nullptr);
    ASSERT_NE(lp->presolve->presolved, nullptr);
    MipSearchState *s = search();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s, lp->mipdata->search);
    EXPECT_EQ(ZLVgetnodecnt(env, lp), 20);
    EXPECT_GT(ZLVgetnodeleftcnt(env, lp), 0);
    ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
    ASSERT_EQ(solve(), 101);
    expect_optimum();
    const int total = ZLVgetnodecnt(env, lp);
    EXPECT_GT(total, 20);
    EXPECT_LT(total, 20 + fresh);
    EXPECT_EQ(ZLVgetnodeleftcnt(env, lp), 0);
    // The finished search stays on the kept presolved problem, and a
    // further call ends at once with its status.
    ASSERT_NE(lp->presolve, nullptr);
    EXPECT_EQ(search(), s);
    ASSERT_EQ(solve(), 101);
    EXPECT_EQ(ZLVgetnodecnt(env, lp), total);
  }
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
}

// A node limit counts the nodes of every pass of the call: a restart (a low
// horizon makes vpm2 restart) does not start it again. The search stopped
// after its restart goes on in the next call for that call's limit.
TEST_F(ContinueRun, NodeLimitCountsAcrossARestart) {
  read("vpm2");
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetlongparam(env, 2116, 10);
  ZLVsetintparam(env, 2138, -1);  // no b&c worker beside the root
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 130);
  const int first = solve();
  ASSERT_EQ(first, 105);
  MipSearchState *s = search();
  ASSERT_NE(s, nullptr);
  EXPECT_GE(s->info.pass_index, 1);
  EXPECT_EQ(ZLVgetnodecnt(env, lp), 130);
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 10);
  const int second = solve();
  ASSERT_TRUE(second == 105 || second == 101) << second;
  if (second == 105) {
    EXPECT_EQ(ZLVgetnodecnt(env, lp), 140);
  }
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
  ASSERT_EQ(solve(), 101);
  expect_optimum();
}

// A search stopped before its restart horizon goes on through the driver's
// passes: the continued call reads the carried values back from the search
// state, its tree asks for the restart at the horizon, and the pass after
// it carries the nodes of both calls. Before, a continued tree was run
// directly and never restarted.
TEST_F(ContinueRun, ContinuedSearchRestartsAtItsHorizon) {
  read("vpm2");
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetlongparam(env, 2116, 30);
  ZLVsetintparam(env, 2138, -1);  // no b&c worker beside the root
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 20);
  ASSERT_EQ(solve(), 105);
  MipSearchState *s = search();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->info.pass_index, 0);
  ASSERT_EQ(s->stats.nodes, 20);
  ASSERT_GT(s->info.node_horizon, 20);
  std::string text;
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, results, &text, collect), 0);
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
  const int second = solve();
  ZLVdelfuncdest(env, results, &text, collect);
  ASSERT_EQ(second, 101);
  expect_optimum();
  EXPECT_NE(text.find("Performing restart 1"), std::string::npos) << text;
  MipSearchState *after = search();
  ASSERT_NE(after, nullptr);
  EXPECT_GE(after->info.pass_index, 1);
  // The pass after the restart counts the first call's nodes among those
  // of its earlier passes.
  EXPECT_GE(after->info.prev_nodes, 20);
  EXPECT_EQ(ZLVgetnodecnt(env, lp), after->info.prev_nodes + after->stats.nodes);
}

// An advanced start (ZLV_PARAM_ADVIND 2) on a search a node limit stopped:
// the second run presolves the problem again within the bounds the tree
// proved before it searches on, and still ends at the optimum. With
// ZLV_PARAM_ADVIND 1 the tree simply goes on. The optimiser entry discards
// a MIP's earlier search under ZLV_PARAM_ADVIND 2, so the run is entered
// directly, as the callers inside the library do.
TEST_F(ContinueRun, AdvancedStartPresolvesAgainOnTheTree) {
  std::string text;
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
  for (const char *model : {"p0201", "misc03"}) {
    for (const int advind : {1, 2}) {
      SCOPED_TRACE(std::string(model) + " advind " + std::to_string(advind));
      read(model);
      ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
      ZLVsetintparam(env, ZLV_PARAM_ADVIND, 1);
      ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 20);
      const int first = solve();
      ASSERT_TRUE(first == 105 || first == 106) << first;
      ZLVsetintparam(env, ZLV_PARAM_ADVIND, advind);
      ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
      text.clear();
      ASSERT_EQ(ZLVaddfuncdest(env, results, &text, collect), 0);
      if (advind == 1) {
        EXPECT_EQ(solve(), 101);
      } else {
        ASSERT_EQ(mipopt_run(api_inner_env(env), lp, nullptr, nullptr), 0);
        EXPECT_EQ(ZLVgetstat(env, lp), 101);
      }
      ZLVdelfuncdest(env, results, &text, collect);
      expect_optimum();
      EXPECT_EQ(ZLVgetnodeleftcnt(env, lp), 0);
      const size_t again = text.find("Repeating presolve.");
      if (advind == 1) {
        EXPECT_EQ(again, std::string::npos) << text;
      } else {
        ASSERT_NE(again, std::string::npos) << text;
        // Before any node line of the call.
        EXPECT_LT(again, text.find("Node  Left")) << text;
      }
      int a = -1;
      ZLVgetintparam(env, ZLV_PARAM_ADVIND, &a);
      EXPECT_EQ(a, advind);
    }
  }
  ZLVsetintparam(env, ZLV_PARAM_ADVIND, 1);
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
}

// A search continued past a restart runs under the settings its last root
// recorded (the restart tuned them) wherever the caller left a parameter
// at its default; a value the caller set stands, and the call puts every
// parameter back. Before, the continued tree ran under the caller's
// defaults.
TEST_F(ContinueRun, SearchPastARestartTakesBackItsRootSettings) {
  // The parameters as the tree sees them, read in an informational
  // callback during the second call.
  struct Seen {
    ZLVENV *env;
    int32_t probe = -100, zerohalf = -100;
    int64_t cutpass = -100;
  };
  const auto info = [](ZLVCENVptr, void *, int, void *handle) -> int {
    auto *s = static_cast<Seen *>(handle);
    s->probe = zlvparams_int_or(s->env, ZLV_PARAM_PROBE, -100);
    s->zerohalf = zlvparams_int_or(s->env, ZLV_PARAM_ZEROHALFCUTS, -100);
    s->cutpass = zlvparams_long_or(s->env, ZLV_PARAM_CUTPASS, -100);
    return 0;
  };
  for (const bool user_probe : {false, true}) {
    SCOPED_TRACE(user_probe ? "probing set by the caller" : "defaults");
    read("vpm2");
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    ZLVsetlongparam(env, 2116, 10);
    ZLVsetintparam(env, 2138, -1);
    ZLVsetintparam(env, ZLV_PARAM_PROBE, 0);
    ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 130);
    ASSERT_EQ(solve(), 105);
    MipSearchState *s = search();
    ASSERT_NE(s, nullptr);
    ASSERT_GE(s->info.pass_index, 1);
    // The first restart raises probing from its default.
    ASSERT_EQ(s->info.probe, 2);
    int probe = -100;
    ZLVgetintparam(env, ZLV_PARAM_PROBE, &probe);
    EXPECT_EQ(probe, 0);
    if (user_probe) ZLVsetintparam(env, ZLV_PARAM_PROBE, -1);
    Seen seen{env};
    ASSERT_EQ(ZLVsetinfocallbackfunc(env, info, &seen), 0);
    ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 140);
    const int second = solve();
    ASSERT_EQ(ZLVsetinfocallbackfunc(env, nullptr, nullptr), 0);
    ASSERT_TRUE(second == 105 || second == 101) << second;
    EXPECT_EQ(seen.probe, user_probe ? -1 : 2);
    EXPECT_EQ(seen.zerohalf, s->info.cut_levels[12]);
    EXPECT_EQ(seen.cutpass, s->info.cutpass);
    ZLVgetintparam(env, ZLV_PARAM_PROBE, &probe);
    EXPECT_EQ(probe, user_probe ? -1 : 0);
    ZLVsetintparam(env, ZLV_PARAM_PROBE, 0);
  }
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
}

}  // namespace

namespace {

// A later call under the search mode of a tree a node limit stopped goes
// on with that tree; under another mode it searches afresh from the root
// (keeping the solutions found), under the mode it now records.
TEST_F(ContinueRun, OtherSearchModeStartsAfresh) {
  for (const int mode : {2, 1}) {
    SCOPED_TRACE(mode);
    read("p0201");
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    ZLVsetintparam(env, 2138, -1);  // no b&c worker beside the root
    ZLVsetintparam(env, ZLV_PARAM_MIPSEARCH, 2);
    ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 10);
    const int first = solve();
    ASSERT_TRUE(first == 105 || first == 106) << first;
    ZLVsetintparam(env, ZLV_PARAM_MIPSEARCH, mode);
    ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
    std::string text;
    ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
    ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
    ASSERT_EQ(ZLVaddfuncdest(env, results, &text, collect), 0);
    const int second = solve();
    ZLVdelfuncdest(env, results, &text, collect);
    ASSERT_EQ(second, 101);
    expect_optimum();
    EXPECT_EQ(text.find("Root relaxation solution time") != std::string::npos, mode != 2) << text;
    ASSERT_NE(search(), nullptr);
    EXPECT_EQ(search()->info.mipsearch, mode);
  }
  ZLVsetintparam(env, ZLV_PARAM_MIPSEARCH, 0);
}

}  // namespace
