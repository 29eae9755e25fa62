// The branch-and-cut team as a caller sees it: the automatic thread count,
// the clone-log lines and the display level, the legacy progress callback
// in the loop, a worker that cannot start, the node limit of a team, and
// the merges of the workers' counters and pools into the master.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "mip/miptest.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/heur/heurstat.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipkappa.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsnap.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/mipstruct/mipconflict.h"

namespace {

struct Collected {
  std::string text;
  static void add(void *h, const char *t) { static_cast<Collected *>(h)->text += t; }
};

size_t count_of(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}

class TeamRun : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    // The master's own team: no root workers beside the root, whose b&c
    // worker's team on the spare threads would often close these models
    // before the master's tree starts.
    ZLVsetintparam(env, 2138, -1);
    ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
    ASSERT_EQ(ZLVaddfuncdest(env, warning, &warnings, Collected::add), 0);
    ASSERT_EQ(ZLVaddfuncdest(env, results, &messages, Collected::add), 0);
  }
  void TearDown() override {
    mipbb_team_fail_start(-1);
    ZLVdelfuncdest(env, warning, &warnings, Collected::add);
    ZLVdelfuncdest(env, results, &messages, Collected::add);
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
  // The MIP status, or the negated error of the optimiser.
  int solve() {
    const int st = ZLVmipopt(env, lp);
    return st != 0 ? -st : ZLVgetstat(env, lp);
  }
  void expect_optimum() {
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
    EXPECT_NEAR(z, zelvo_test::known_optimum("miplib3", name), 1e-6 * std::max(1.0, std::abs(z)));
  }
  int cores() {
    int c = 1;
    ZLVgetnumcores(env, &c);
    return c;
  }
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  std::string name;
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  Collected warnings, messages;
};

const char kCloneLine[] = "Subproblem optimization logging appears only in clone logs.\n";
const char kLogFileLine[] = "Enable log file output (e.g., call ZLVsetlogfilename() in C API) to get clone logs.\n";

// With the thread count left automatic the search runs a team on a
// machine with more than one core: the clone-log lines tell.
TEST_F(TeamRun, AutomaticCountRunsATeam) {
  if (cores() < 2) GTEST_SKIP() << "one core";
  read("p0201");
  ASSERT_EQ(solve(), 101);
  expect_optimum();
  EXPECT_EQ(count_of(warnings.text, kCloneLine), 1u) << warnings.text;
}

// Display level 5 runs at 3 while the team works and is back afterwards;
// the clone-log lines come once per solve, the second only without a log
// file. One thread prints neither.
TEST_F(TeamRun, CloneLogLinesAndDisplayLevel) {
  struct Case {
    int threads;
    bool logfile;
    size_t clone_lines, logfile_lines;
  };
  const Case cases[] = {{1, false, 0, 0}, {2, false, 1, 1}, {4, true, 1, 0}};
  const std::string dir = ::testing::TempDir();
  const std::string path = dir + "mipteam_clone.log";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.threads);
    warnings.text.clear();
    read("p0201");
    ZLVsetintparam(env, ZLV_PARAM_THREADS, c.threads);
    ZLVsetintparam(env, ZLV_PARAM_MIPDISPLAY, 5);
    if (c.logfile) {
      ASSERT_EQ(ZLVsetlogfilename(env, path.c_str(), "w"), 0);
      ASSERT_EQ(ZLVsetstrparam(env, ZLV_PARAM_WORKDIR, dir.c_str()), 0);
    }
    ASSERT_EQ(solve(), 101);
    if (c.logfile) ZLVsetlogfilename(env, nullptr, nullptr);
    expect_optimum();
    int display = 0;
    ASSERT_EQ(ZLVgetintparam(env, ZLV_PARAM_MIPDISPLAY, &display), 0);
    EXPECT_EQ(display, 5);
    EXPECT_EQ(count_of(warnings.text, kCloneLine), c.clone_lines);
    EXPECT_EQ(count_of(warnings.text, kLogFileLine), c.logfile_lines);
    // With a log file every worker has a clone log.
    if (c.logfile) {
      for (int k = 0; k < c.threads; ++k) {
        const std::string clone = dir + "/clone" + std::to_string(k) + ".log";
        FILE *f = std::fopen(clone.c_str(), "r");
        EXPECT_NE(f, nullptr) << clone;
        if (f != nullptr) std::fclose(f);
        std::remove(clone.c_str());
      }
    }
  }
  std::remove(path.c_str());
}

// The legacy MIP callback's progress context in the tree: node processing
// asks it once per node, the first worker's loop once per pass and the
// team once more at its end, all of these on the calling thread. An answer
// to stop ends the search as aborted.
struct Progress {
  std::atomic<int> in_tree{0};
  std::atomic<int> on_caller{0};
  int stop_at = -1;
  std::thread::id caller = std::this_thread::get_id();
  static int cb(ZLVCENVptr, void *cbdata, int wherefrom, void *handle) {
    auto *p = static_cast<Progress *>(handle);
    if (wherefrom != 101) return 0;
    const auto *ctx = static_cast<MipRunContext *>(cbdata);
    if (ctx->state == nullptr || ctx->state->stats.nodes == 0) return 0;
    if (std::this_thread::get_id() == p->caller) ++p->on_caller;
    return ++p->in_tree == p->stop_at ? 1 : 0;
  }
};

TEST_F(TeamRun, ProgressCallbackInTheLoop) {
  for (int threads : {1, 2, 4})
    for (int stop_at : {-1, 3}) {
      SCOPED_TRACE(threads);
      SCOPED_TRACE(stop_at);
      read("p0201");
      Progress p;
      p.stop_at = stop_at;
      ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
      ASSERT_EQ(ZLVsetmipcallbackfunc(env, Progress::cb, &p), 0);
      const int stat = solve();
      ZLVsetmipcallbackfunc(env, nullptr, nullptr);
      const int nodes = int(ZLVgetnodecnt(env, lp));
      if (stop_at < 0) {
        EXPECT_EQ(stat, 101);
        expect_optimum();
        // The closing call besides the nodes; a single worker may search
        // the whole tree in one dive, so that its loop passes only before
        // the first node.
        EXPECT_GE(p.in_tree.load(), nodes + (threads == 1 ? 1 : 2));
        EXPECT_GE(p.on_caller.load(), p.in_tree.load() - nodes);
      } else {
        EXPECT_TRUE(stat == 113 || stat == 114) << stat;
        EXPECT_GE(p.in_tree.load(), stop_at);
      }
    }
}

// One call of node processing is a dive that goes on from the best node of
// the worker's store after a backtrack, so the loop of a single worker
// passes only at its in-tree checks and special heuristics, not at every
// backtrack. The loop passes are the progress calls besides the nodes' own
// and the team's last.
TEST_F(TeamRun, ADiveGoesOnAfterABacktrack) {
  for (const char *model : {"stein27", "vpm2"}) {
    SCOPED_TRACE(model);
    read(model);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    // Without symmetry stein27 keeps a tree of many nodes to dive in.
    ZLVsetintparam(env, ZLV_PARAM_SYMMETRY, 0);
    Progress p;
    ASSERT_EQ(ZLVsetmipcallbackfunc(env, Progress::cb, &p), 0);
    ASSERT_EQ(solve(), 101);
    ZLVsetmipcallbackfunc(env, nullptr, nullptr);
    expect_optimum();
    const int nodes = int(ZLVgetnodecnt(env, lp));
    ASSERT_GT(nodes, 300);
    const int passes = p.in_tree.load() - nodes - 1;
    EXPECT_GE(passes, 0);
    EXPECT_LT(passes * 30, nodes) << passes << " loop passes for " << nodes << " nodes";
  }
}

// A single worker inside a sub-MIP ends its dive at every node once an
// incumbent exists, so that its loop tests the sub-MIP's limits between
// nodes: with the sub-MIP depth set on the caller's environment, the loop
// passes come close to the node count.
TEST_F(TeamRun, SubMipWorkerEndsItsDiveAtEveryNodeWithAnIncumbent) {
  read("stein27");
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetintparam(env, ZLV_PARAM_SYMMETRY, 0);
  ZLVENV *inner = api_inner_env(env);
  inner->submip_depth = 1;
  Progress p;
  ASSERT_EQ(ZLVsetmipcallbackfunc(env, Progress::cb, &p), 0);
  const int stat = solve();
  ZLVsetmipcallbackfunc(env, nullptr, nullptr);
  inner->submip_depth = 0;
  ASSERT_EQ(stat, 101);
  expect_optimum();
  const int nodes = int(ZLVgetnodecnt(env, lp));
  ASSERT_GT(nodes, 300);
  const int passes = p.in_tree.load() - nodes - 1;
  EXPECT_GT(passes * 10, nodes * 9) << passes << " loop passes for " << nodes << " nodes";
}

// The backtrack tolerance of a busy worker's environment is 0 while other
// workers wait for work (its children then go to the store for them) and
// the worker's own value otherwise; the caller's environment keeps its
// value. Node processing asks the legacy callback on the worker's
// environment, where the test reads it (calls on the caller's own
// environment, the root's and the team's last, are left out).
struct BacktrackSeen {
  ZLVENV *caller = nullptr;
  std::atomic<int> zero{0}, own{0}, other{0};
  static int cb(ZLVCENVptr, void *cbdata, int wherefrom, void *handle) {
    auto *p = static_cast<BacktrackSeen *>(handle);
    const auto *ctx = static_cast<MipRunContext *>(cbdata);
    if (wherefrom != 101 || ctx->env == nullptr || ctx->env == p->caller) return 0;
    double bt = -1;
    zlvparams_get_dbl(ctx->env, ZLV_PARAM_BTTOL, &bt);
    if (bt == 0.0) ++p->zero;
    else if (bt == 0.37) ++p->own;
    else ++p->other;
    return 0;
  }
};

TEST_F(TeamRun, BacktrackIsZeroWhileOthersIdle) {
  read("p0201");
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 4);
  ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_BTTOL, 0.37), 0);
  BacktrackSeen seen;
  seen.caller = api_inner_env(env);
  ASSERT_EQ(ZLVsetmipcallbackfunc(env, BacktrackSeen::cb, &seen), 0);
  ASSERT_EQ(solve(), 101);
  ZLVsetmipcallbackfunc(env, nullptr, nullptr);
  expect_optimum();
  EXPECT_GT(seen.zero.load(), 0);
  EXPECT_GT(seen.own.load(), 0);
  EXPECT_EQ(seen.other.load(), 0);
  double bt = 0;
  ASSERT_EQ(ZLVgetdblparam(env, ZLV_PARAM_BTTOL, &bt), 0);
  EXPECT_EQ(bt, 0.37);
}

// A worker that cannot start stops the team: the solve ends with the
// thread error instead of hanging at the start gate, and the node the
// first worker was to resume is back among the open nodes.
TEST_F(TeamRun, StartFailureEndsWithTheNodesStored) {
  for (int failing : {0, 1, 3}) {
    SCOPED_TRACE(failing);
    read("p0201");
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 4);
    mipbb_team_fail_start(failing);
    EXPECT_EQ(solve(), -1234);
    mipbb_team_fail_start(-1);
    EXPECT_GE(ZLVgetnodeleftcnt(env, lp), 1);
    // The next solve runs the team again.
    ASSERT_EQ(solve(), 101);
    expect_optimum();
  }
}

// A team stops at exactly the node limit: the nodes still allowed are
// shared out as the workers' dive limits. No workers run beside the root,
// whose b&c worker's tree may close the gap there.
TEST_F(TeamRun, NodeLimitIsExact) {
  for (int threads : {2, 4})
    for (long long limit : {1LL, 3LL, 10LL, 30LL}) {
      SCOPED_TRACE(threads);
      SCOPED_TRACE(limit);
      read("misc03");
      ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
      ZLVsetintparam(env, 2138, -1);
      ZLVsetlongparam(env, ZLV_PARAM_NODELIM, limit);
      const int stat = solve();
      ASSERT_TRUE(stat == 105 || stat == 106) << stat;
      EXPECT_EQ(ZLVgetnodecnt(env, lp), limit);
    }
}

// The workers number the nodes they process in their residue classes:
// the search state's two progress counters end at the largest number and
// the most nodes one worker processed, and a continued search goes on
// from there. One thread numbers every node it processes.
TEST_F(TeamRun, NodeNumbersRaiseTheProgressCounters) {
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    read("misc03");
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
    int64_t last[2] = {0, 0};
    for (long long limit : {20LL, 60LL}) {
      SCOPED_TRACE(limit);
      ZLVsetlongparam(env, ZLV_PARAM_NODELIM, limit);
      const int stat = solve();
      ASSERT_TRUE(stat == 105 || stat == 106 || stat == 101) << stat;
      ZLVLP *searched = searched_problem(lp);
      ASSERT_NE(searched->mipdata, nullptr);
      const MipSearchState *s = searched->mipdata->search;
      ASSERT_NE(s, nullptr);
      const int64_t nodes = ZLVgetnodecnt(env, lp);
      const int64_t p0 = s->timing.progress[0], p1 = s->timing.progress[1];
      EXPECT_GT(p1, last[1]);
      EXPECT_GT(p0, last[0]);
      EXPECT_LE(p1, nodes);
      if (threads == 1) {
        EXPECT_EQ(p0, p1);
      } else {
        EXPECT_GE(p0, p1);
        // A worker's numbers advance by the thread count per node.
        EXPECT_LE(p0, threads * (p1 + 1));
      }
      last[0] = p0;
      last[1] = p1;
    }
  }
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
}

// Node-mode tickets handed to a team are taken at the workers' merges and
// come back when their dives end: the continued search uses them up, the
// done flags keep them, and the search ends at the optimum with no node
// lost on the way.
TEST_F(TeamRun, NodeModeTicketsComeBackAndTheSearchEnds) {
  for (int threads : {2, 4}) {
    SCOPED_TRACE(threads);
    read("misc03");
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
    ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 20);
    const int stat = solve();
    ASSERT_TRUE(stat == 105 || stat == 106) << stat;
    MipSearchState *s = searched_problem(lp)->mipdata->search;
    ASSERT_NE(s, nullptr);
    s->info.special_flags = 0x3;
    s->info.special_tickets = threads;
    s->info.special_running = 0;
    s->info.special_done = 0;
    ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
    // No gap tolerance: the continued search ends with its tree explored.
    ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0.0);
    ZLVsetdblparam(env, ZLV_PARAM_EPAGAP, 0.0);
    ASSERT_EQ(solve(), 101);
    ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 1e-4);
    ZLVsetdblparam(env, ZLV_PARAM_EPAGAP, 1e-6);
    expect_optimum();
    EXPECT_EQ(ZLVgetnodeleftcnt(env, lp), 0);
    ASSERT_EQ(searched_problem(lp)->mipdata->search, s);  // the continued search
    EXPECT_EQ(s->info.special_tickets, 0);
    EXPECT_EQ(s->info.special_running, 0);
    EXPECT_EQ(s->info.special_done & 0x3, 0x3);
  }
}

// A user-cut callback that adds, at every node below the root with two
// binaries fixed at 1, the local cut x_a + x_b <= 2 (valid everywhere, so
// only the bookkeeping of local rows is under test).
struct LocalCutter {
  int cols = 0;
  std::vector<char> ctype;
  std::atomic<int> added{0};
  static int cb(ZLVCENVptr env, void *cbdata, int where, void *h, int *action) {
    auto *c = static_cast<LocalCutter *>(h);
    *action = 0;
    std::vector<double> lb(static_cast<size_t>(c->cols));
    if (ZLVgetcallbacknodelb(env, cbdata, where, lb.data(), 0, c->cols - 1) != 0) return 0;
    int ind[2], k = 0;
    for (int j = 0; j < c->cols && k < 2; ++j)
      if (c->ctype[static_cast<size_t>(j)] == 'B' && lb[static_cast<size_t>(j)] > 0.5) ind[k++] = j;
    if (k < 2) return 0;
    const double val[2] = {1, 1};
    if (ZLVcutcallbackaddlocal(env, cbdata, where, 2, 2.0, 'L', ind, val) == 0) ++c->added;
    return 0;
  }
};

// A team stopped by a node limit leaves the master on the node LP and
// context of a worker: the LP holds the bounds the context's bound-change
// list names and the rows its local lists name. Searches continued from
// there, limit after limit, end at the optimum with no node left.
TEST_F(TeamRun, StoppedTeamLeavesTheMasterOnAWorkersNodeLp) {
  auto check_master = [&]() {
    ZLVLP *searched = searched_problem(lp);
    ASSERT_NE(searched->mipdata, nullptr);
    const MipWorkerContext *w = searched->mipdata->worker;
    ZLVLP *node = searched->presolved;
    ASSERT_NE(w, nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_GT(ZLVgetnodeleftcnt(env, lp), 0);
    // The context describes a node below the root.
    ASSERT_GT(w->bc90.count, 0);
    const int cols = ZLVgetnumcols(env, node), rows = ZLVgetnumrows(env, node);
    std::vector<double> lb(static_cast<size_t>(cols)), ub(static_cast<size_t>(cols));
    ASSERT_EQ(ZLVgetlb(env, node, lb.data(), 0, cols - 1), 0);
    ASSERT_EQ(ZLVgetub(env, node, ub.data(), 0, cols - 1), 0);
    for (int32_t k = 0; k < w->bc90.count; ++k) {
      const int32_t j = w->bc90.indices[k];
      ASSERT_TRUE(j >= 0 && j < cols) << j;
      const char kind = w->bc90.kinds[k];
      const double v = w->bc90.values[k];
      if (kind == 'L' || kind == 'B') {
        EXPECT_GE(lb[size_t(j)], v - 1e-9) << j;
      }
      if (kind == 'U' || kind == 'B') {
        EXPECT_LE(ub[size_t(j)], v + 1e-9) << j;
      }
    }
    std::vector<int> seen(static_cast<size_t>(rows), 0);
    // The local cuts index the common list of the pool whose active list
    // holds the node LP's cut rows, as the nodes' lists do: a node load
    // keeps the rows the resumed node shares with the LP.
    const MipSearchState *s = searched->mipdata->search;
    const void *local_pool = s != nullptr && s->cutpool2 != nullptr ? mipcpool_commonlist(s->cutpool2) : nullptr;
    if (const auto *cuts = static_cast<const LocalCutList *>(w->localcuts91); miplclst_count(cuts) > 0) {
      EXPECT_EQ(cuts->cuts.cutlist, local_pool);
    }
    if (const auto *cuts = static_cast<const LocalCutList *>(w->localcuts91))
      for (int32_t k = 0; k < miplclst_count(cuts); ++k) {
        const int32_t r = cuts->rows[k];
        ASSERT_TRUE(r >= 0 && r < rows) << r;
        EXPECT_EQ(seen[size_t(r)]++, 0) << r;
      }
    if (const auto *impl = static_cast<const LocalImplicationList *>(w->localimpl92))
      for (int32_t k = 0; k < miplimp_count(impl); ++k) {
        const int32_t r = impl->rows[k];
        ASSERT_TRUE(r >= 0 && r < rows) << r;
        EXPECT_EQ(seen[size_t(r)]++, 0) << r;
      }
  };
  struct Case {
    const char *model;
    bool local_cuts;
  };
  bool saw_local = false;
  LocalCutter cutter;
  for (const Case &c : {Case{"misc03", false}, Case{"blend2", false}, Case{"misc03", true}})
    for (int threads : {2, 4}) {
      SCOPED_TRACE(c.model);
      SCOPED_TRACE(c.local_cuts);
      SCOPED_TRACE(threads);
      read(c.model);
      cutter.cols = ZLVgetnumcols(env, lp);
      cutter.ctype.assign(static_cast<size_t>(cutter.cols), 'C');
      ASSERT_EQ(ZLVgetctype(env, lp, cutter.ctype.data(), 0, cutter.cols - 1), 0);
      ASSERT_EQ(ZLVsetusercutcallbackfunc(env, c.local_cuts ? LocalCutter::cb : nullptr, &cutter), 0);
      // The search with presolve off, which a later call continues.
      ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
      ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
      int stat = 0;
      for (long long limit = 20; limit <= 100; limit += 20) {
        ZLVsetlongparam(env, ZLV_PARAM_NODELIM, limit);
        stat = solve();
        if (stat == 101 || stat == 102) break;
        ASSERT_TRUE(stat == 105 || stat == 106) << stat;
        check_master();
        if (HasFatalFailure()) return;
        if (const auto *cuts = static_cast<const LocalCutList *>(searched_problem(lp)->mipdata->worker->localcuts91))
          saw_local = saw_local || miplclst_count(cuts) > 0;
      }
      ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
      if (stat != 101 && stat != 102) stat = solve();
      ASSERT_TRUE(stat == 101 || stat == 102) << stat;
      expect_optimum();
      // Nodes are left only when the gap tolerances closed the search,
      // and then every one of them lies within the gap.
      if (ZLVgetnodeleftcnt(env, lp) > 0) {
        EXPECT_EQ(stat, 102);
        double z = 0, bound = 0;
        ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
        ASSERT_EQ(ZLVgetbestobjval(env, lp, &bound), 0);
        EXPECT_LE(std::fabs(z - bound), 1e-4 * (std::fabs(z) + 1e-10)) << z << " " << bound;
      }
    }
  ZLVsetusercutcallbackfunc(env, nullptr, nullptr);
  // The callback's cuts reached the local lists the master took over.
  EXPECT_GT(cutter.added.load(), 0);
  EXPECT_TRUE(saw_local);
}

// Cuts the workers add in the tree count in the search's cut counts, as
// those of a single thread do: a team's counts pass the root's.
TEST_F(TeamRun, TreeCutsReachTheCounts) {
  auto total = [&]() {
    int sum = 0;
    for (int t = 0; t < 30; ++t) {
      int k = 0;
      if (ZLVgetnumcuts(env, lp, t, &k) == 0) sum += k;
    }
    return sum;
  };
  read("p0201");
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 0);
  const int stat = solve();
  ASSERT_TRUE(stat == 105 || stat == 106) << stat;
  const int root = total();
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    read("p0201");
    ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
    ASSERT_EQ(solve(), 101);
    EXPECT_GT(total(), root);
  }
}

// The merges of two workers into the master, in worker order: the
// counters and heuristic statistics of the master become the base plus
// both workers' additions, each worker carries the totals on, and the
// solutions kept in the workers' pools reach the run pool in the order of
// the merges.
class TeamMergeTest : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    load(3, "III", {0, 0, 0}, {5, 5, 5});
    master = state();
    ASSERT_EQ(solpool_new(reinterpret_cast<SolutionPool **>(&master->pool), env, lp, 0), 0);
    for (MipSearchState *&w : workers) {
      w = state();
      ASSERT_EQ(solpool_clone_for_worker(env, lp, reinterpret_cast<SolutionPool **>(&w->pool),
                                         static_cast<SolutionPool *>(master->pool)),
                0);
    }
  }
  void TearDown() override {
    for (MipSearchState *s : {master, workers[0], workers[1]}) {
      auto *pool = static_cast<SolutionPool *>(s->pool);
      solpool_free(env, &pool);
      s->pool = nullptr;
      mipsoln_freesearchstate(env, &s);
    }
    MipTest::TearDown();
  }
  MipSearchState *state() {
    int s = 0;
    MipSearchState *st = mipsoln_newsearch(env, lp, &s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(mipincum_store_setup(&st->incumbent, env, lp), 0);
    if (st->kappa == nullptr) st->kappa = mipkappa_stats_new(env, &s);
    EXPECT_EQ(s, 0);
    return st;
  }
  MipSearchState *master = nullptr;
  MipSearchState *workers[2] = {nullptr, nullptr};
};

TEST_F(TeamMergeTest, CountersAndPoolsAddUpInWorkerOrder) {
  master->stats.nodes = 10;
  master->stats.lp_iterations = 100;
  master->stats.lpstat_first[2] = 7;
  master->cut_successes[4] = 2;
  master->cut_failures[4] = 1;
  master->cut_failures[5] = 3;
  ASSERT_NE(master->heur, nullptr);
  master->heur->entry[3].found = 1;
  ASSERT_NE(master->kappa, nullptr);
  master->kappa->sampled = 5;
  MipStatsSnapshot *snaps[2] = {nullptr, nullptr};
  MipCutMarks marks[2] = {};
  KappaStats kappa_marks[2] = {};
  int stop = 0;
  MipBcMonitor mons[2] = {};
  for (int k = 0; k < 2; ++k) {
    MipSearchState *w = workers[k];
    w->stats = master->stats;
    std::memcpy(w->cut_successes, master->cut_successes, sizeof w->cut_successes);
    std::memcpy(w->cut_failures, master->cut_failures, sizeof w->cut_failures);
    heurstat_copy(master->heur, w->heur);
    mipkappa_stats_copy(master->kappa, w->kappa);
    mipkappa_stats_mark(env, w->kappa, &kappa_marks[k]);
    int st = 0;
    snaps[k] = mipsoln_snapshot_new(env, env, w, &st);
    ASSERT_EQ(st, 0);
    // The condition statistics merge through the marks (the snapshot's
    // form counts the master's base again at every merge).
    mipkappa_stats_free(env, &snaps[k]->kappa);
    MipBcMonitor &m = mons[k];
    m.master = master;
    m.search = w;
    m.worker_env = env;
    m.lp = lp;
    m.thread = k;
    m.threads = 2;
    m.stop_flag = m.failure_flag = &stop;
  }
  // What each worker did since the team started.
  workers[0]->stats.nodes += 5;
  workers[0]->stats.lp_iterations += 40;
  workers[0]->stats.lpstat_first[2] += 3;
  workers[0]->cut_failures[5] += 2;  // two more failures of type 5
  workers[1]->stats.nodes += 8;
  workers[1]->stats.lp_iterations += 60;
  workers[1]->cut_successes[4] += 1;  // a success of type 4, then one failure
  workers[1]->cut_failures[4] = 1;
  workers[1]->cut_failures[5] += 1;
  workers[0]->heur->entry[3].found += 2;
  workers[1]->heur->entry[3].found += 4;
  workers[0]->kappa->sampled += 3;
  workers[1]->kappa->sampled += 4;
  const double a[3] = {1, 0, 2}, b[3] = {3, 1, 0};
  ASSERT_EQ(solpool_offer(env, lp, static_cast<SolutionPool *>(workers[0]->pool), a, 1, 0, 3.0, nullptr), 0);
  ASSERT_EQ(solpool_offer(env, lp, static_cast<SolutionPool *>(workers[1]->pool), b, 1, 0, 4.0, nullptr), 0);
  // The in-tree schedule lowers the master's progress threshold meanwhile.
  master->info.progress_threshold = 0.1;
  for (int k = 0; k < 2; ++k) ASSERT_EQ(mipbb_merge_worker(&mons[k], snaps[k], &kappa_marks[k], &marks[k]), 0);
  EXPECT_EQ(master->stats.nodes, 10 + 5 + 8);
  EXPECT_EQ(master->stats.lp_iterations, 100 + 40 + 60);
  EXPECT_EQ(master->stats.lpstat_first[2], 7u + 3u);
  EXPECT_EQ(master->cut_successes[4], 3);
  EXPECT_EQ(master->cut_failures[4], 1);  // the run since worker 1's success
  EXPECT_EQ(master->cut_failures[5], 3 + 2 + 1);
  EXPECT_EQ(master->heur->entry[3].found, 1 + 2 + 4);
  EXPECT_EQ(master->kappa->sampled, 5 + 3 + 4);
  // The second worker holds the totals; the first meets them at its next
  // merge, which adds nothing new.
  EXPECT_EQ(workers[1]->stats.nodes, 23);
  EXPECT_EQ(workers[1]->heur->entry[3].found, 7);
  ASSERT_EQ(mipbb_merge_worker(&mons[0], snaps[0], &kappa_marks[0], &marks[0]), 0);
  EXPECT_EQ(master->stats.nodes, 23);
  EXPECT_EQ(workers[0]->stats.nodes, 23);
  EXPECT_EQ(workers[0]->cut_failures[5], 6);
  EXPECT_EQ(workers[0]->heur->entry[3].found, 7);
  EXPECT_EQ(master->heur->entry[3].found, 7);
  EXPECT_EQ(master->kappa->sampled, 12);
  EXPECT_EQ(workers[0]->kappa->sampled, 12);
  // The merges keep the master's threshold and hand it to the workers.
  EXPECT_EQ(master->info.progress_threshold, 0.1);
  EXPECT_EQ(workers[0]->info.progress_threshold, 0.1);
  for (MipStatsSnapshot *&p : snaps) mipsoln_snapshot_free(env, &p);
  auto *pool = static_cast<SolutionPool *>(master->pool);
  ASSERT_EQ(solpool_store_count(pool), 2);
  double x[3], z = 0;
  ASSERT_EQ(solpool_get_solution(env, pool, 0, x, &z), 0);
  EXPECT_EQ(std::vector<double>(x, x + 3), std::vector<double>(a, a + 3));
  ASSERT_EQ(solpool_get_solution(env, pool, 1, x, &z), 0);
  EXPECT_EQ(std::vector<double>(x, x + 3), std::vector<double>(b, b + 3));
}

// Clauses learned by the workers reach the master in worker order at their
// merges, and every state ends with the same clauses in the master's order.
TEST_F(TeamMergeTest, LearnedClausesReachEveryStateInWorkerOrder) {
  ConflictPool *shared = nullptr;
  ASSERT_EQ(mipconflict_pool_create_default(env, &shared, 3), 0);
  master->conflicts = shared;
  ConflictPool *pools[2] = {nullptr, nullptr};
  MipBcMonitor mons[2] = {};
  int stop = 0;
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(mipconflict_pool_clone(env, &pools[k], shared), 0);
    workers[k]->conflicts = pools[k];
    MipBcMonitor &m = mons[k];
    m.master = master;
    m.search = workers[k];
    m.worker_env = env;
    m.lp = lp;
    m.thread = k;
    m.threads = 2;
    m.stop_flag = m.failure_flag = &stop;
  }
  // Worker 0 learns x0 >= 1 or x1 <= 0, worker 1 learns x2 <= 0 alone
  // and then x0 <= 0 or x2 >= 1.
  const int32_t c0[2] = {0, 1}, c1[1] = {2}, c2[2] = {0, 2};
  const char s0[2] = {'1', '0'}, s1[1] = {'0'}, s2[2] = {'0', '1'};
  int64_t end = 0;
  ASSERT_EQ(mipconflict_pool_add(env, pools[0], 2, c0, nullptr, s0, &end), 0);
  ASSERT_EQ(mipconflict_pool_add(env, pools[1], 1, c1, nullptr, s1, &end), 0);
  ASSERT_EQ(mipconflict_pool_add(env, pools[1], 2, c2, nullptr, s2, &end), 0);
  // A clause as (column, sense) pairs.
  auto clause = [](const ConflictPool *p, int32_t k) {
    std::string text;
    for (int64_t e = p->begins[k]; e < p->ends[k]; ++e)
      text += std::to_string(p->columns[e]) + p->senses[e] + " ";
    return text;
  };
  auto clauses = [&](const ConflictPool *p) {
    std::vector<std::string> all;
    for (int32_t k = 0; k < mipconflict_pool_count(p); ++k) all.push_back(clause(p, k));
    return all;
  };
  const std::vector<std::string> a = {"01 10 "}, ab = {"01 10 ", "20 ", "00 21 "};
  ASSERT_EQ(mipbb_merge_worker(&mons[0], nullptr), 0);
  EXPECT_EQ(clauses(shared), a);
  EXPECT_EQ(clauses(pools[0]), a);
  ASSERT_EQ(mipbb_merge_worker(&mons[1], nullptr), 0);
  EXPECT_EQ(clauses(shared), ab);
  EXPECT_EQ(clauses(pools[1]), ab);
  // Worker 0 takes worker 1's clauses at its next merge; nothing changes
  // for the others.
  ASSERT_EQ(mipbb_merge_worker(&mons[0], nullptr), 0);
  EXPECT_EQ(clauses(pools[0]), ab);
  EXPECT_EQ(clauses(shared), ab);
  ASSERT_EQ(mipbb_merge_worker(&mons[1], nullptr), 0);
  EXPECT_EQ(clauses(pools[1]), ab);
  // The branching weights count each clause once in every state.
  for (const ConflictPool *p : {shared, pools[0], pools[1]}) {
    double down = 0, up = 0;
    mipconflict_pool_weights(p, 0, &down, &up);
    EXPECT_DOUBLE_EQ(down, 0.5);
    EXPECT_DOUBLE_EQ(up, 0.5);
    mipconflict_pool_weights(p, 2, &down, &up);
    EXPECT_DOUBLE_EQ(down, 1.0);
    EXPECT_DOUBLE_EQ(up, 0.5);
  }
}

}  // namespace
