// The node heuristic schedule with stub heuristics: the order of the codes
// by root flag, incumbent, mask bits and dive permission, the dive draws
// from the generator and the failure streak.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/heurstat.h"
#include "zelvo/heur/mipheur2_sched.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

namespace {

std::vector<int> ran;
int finder = -1;  // the code whose stub reports a solution
int heavy = -1;   // the code whose stub spends 20,000 ticks; -2: every dive

int stub_run(const HeurCall *c, int *found, double *objective) {
  ran.push_back(c->code);
  const bool long_run = c->code == heavy || (heavy == -2 && c->code >= 4 && c->code <= 7);
  detmt_charge(c->env, long_run ? detmt_ticks_to_count(20000.0) : 10);
  if (c->code == finder) {
    *found = 1;
    *objective = 7.0;
  }
  return 0;
}

const int kStubbed[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 33, 42, 43, 44, 45, 48};

class ScheduleTest : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    ran.clear();
    finder = -1;
    heavy = -1;
    for (int c : kStubbed) saved[c] = heurmgr_set_code_fn(c, stub_run);
    load(3, "BBB");
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    s = lp->mipdata->search;
    w = lp->mipdata->worker;
    s->nbin = 3;
    s->nint = 0;
    w->node_ninf = 5;
  }
  void TearDown() override {
    for (int c : kStubbed) heurmgr_set_code_fn(c, saved[c]);
    MipTest::TearDown();
  }
  int schedule(int root, int permit, int *found = nullptr) {
    ran.clear();
    int f = 0;
    double o = 0;
    const int st = mipheur2_node_schedule(env, s, lp, lp, lp->mipdata, nullptr, nullptr, &f, &o, root, 0, permit, 0, 0,
                                          0);
    if (found != nullptr) *found = f;
    return st;
  }
  HeurRunFn saved[49] = {};
  MipSearchState *s = nullptr;
  MipWorkerContext *w = nullptr;
};

TEST_F(ScheduleTest, OrderByRootMaskAndPermission) {
  struct Case {
    const char *name;
    int root;
    int permit;
    int32_t mask;
    int hidden2070;
    std::vector<int> want;
  };
  const std::vector<Case> cases = {
      // At the root every dive runs; the root-only codes follow while there
      // is no incumbent.
      {"root", 1, 1, 0, 0, {2, 3, 8, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 43, 33, 18}},
      {"root, code 2 flag set", 1, 1, 0, 1, {2, 3, 8, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 43, 33, 18}},
      {"root, mask", 1, 1, 0x600, 0, {2, 3, 44, 45, 8, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 43, 33, 18, 42, 43}},
      // Without the dive permission the schedule stops after the starts,
      // unless mask bit 0x20 lets the rest run.
      {"node, no permission", 0, 0, 0, 0, {2, 3, 8}},
      {"node, no permission, 0x20", 0, 0, 0x20, 1, {3, 8, 42, 43}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    w->heur_mask = c.mask;
    w->hidden2070 = c.hidden2070;
    w->code42_done = w->code43_off = 0;
    s->random.state = s->random.seed;
    w->random = HeurRandomState{};
    w->random.dive_success[1] = w->random.dive_success[2] = 1000;  // codes 4 and 5 drawn nearly always
    ASSERT_EQ(schedule(c.root, c.permit), 0);
    std::vector<int> got = ran;
    if (!c.root) {
      // Drop the drawn dives of a node call: tested below.
      std::vector<int> kept;
      for (int code : got)
        if (code < 4 || code > 7) kept.push_back(code);
      got = kept;
    }
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(w->heur_depth, 0);
  }
  // Effort 0: nothing at all.
  ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_HEUREFFORT, 0.0), 0);
  ASSERT_EQ(schedule(1, 1), 0);
  EXPECT_TRUE(ran.empty());
}

// Starts 2 to 5 of the local search share one point buffer: when it cannot
// be allocated the schedule ends with 1001 after the two starts without one.
TEST_F(ScheduleTest, LocalSearchStartsWithoutTheirPointBuffer) {
  const HeurRunFn own34 = heurmgr_set_code_fn(34, stub_run);
  w->heur_mask = 0x4;
  Allocator *own = env->allocator;
  zelvo_test::FailAllocator fa(1, true);
  env->allocator = fa.get();
  const int st = schedule(0, 0);
  env->allocator = own;
  heurmgr_set_code_fn(34, own34);
  EXPECT_EQ(st, 1001);
  EXPECT_EQ(std::count(ran.begin(), ran.end(), 34), 2);
  EXPECT_EQ(w->heur_depth, 0);
  EXPECT_EQ(fa.live(), 0);
}

// The proof-cut dive runs at the root under the best-bound emphasis, and
// only while the search analyses infeasible node LPs.
TEST_F(ScheduleTest, ProofDiveNeedsTheInfeasibleLpAnalysis) {
  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_MIPEMPHASIS, 3), 0);
  for (int32_t level : {-1, 0, 2}) {
    SCOPED_TRACE(level);
    s->cuts.cover_mir = level;
    ASSERT_EQ(schedule(1, 1), 0);
    EXPECT_EQ(std::count(ran.begin(), ran.end(), 9), level == -1 ? 0 : 1);
    ASSERT_EQ(schedule(0, 1), 0);
    EXPECT_EQ(std::count(ran.begin(), ran.end(), 9), 0);
  }
}

TEST_F(ScheduleTest, DiveDrawsAndFailureStreak) {
  // At a node with no successes every dive is drawn with 3/12; the
  // generator advances once per dive slot.
  w->heur_freq = 1;
  w->random = HeurRandomState{};
  w->random.state = 99;
  HeurRandomState mirror = w->random;
  std::vector<int> want;
  for (int j = 1; j <= 4; ++j)
    if (heurmgr_rand_draw(&mirror) < 3.0 / 12.0) want.push_back(3 + j);
  ASSERT_EQ(schedule(0, 1), 0);
  std::vector<int> dives;
  for (int code : ran)
    if (code >= 4 && code <= 7) dives.push_back(code);
  EXPECT_EQ(dives, want);
  EXPECT_EQ(w->random.state, mirror.state);
  EXPECT_EQ(w->random.fail_streak, int64_t(want.size()));
  // Nine successes of code 4 make it 12/21; a dive that finds a solution
  // counts and ends the streak.
  w->random.dive_success[1] = 9;
  mirror = w->random;
  bool drawn4 = heurmgr_rand_draw(&mirror) < 12.0 / 21.0;
  finder = 4;
  int found = 0;
  ASSERT_EQ(schedule(0, 1, &found), 0);
  EXPECT_EQ(found, drawn4 ? 1 : 0);
  EXPECT_EQ(w->random.dive_success[1], drawn4 ? 10 : 9);
  if (drawn4) {
    EXPECT_EQ(w->random.fail_streak, 0);
  }
  // Code 7 needs at most 200 infeasibilities even at the root.
  finder = -1;
  w->node_ninf = 201;
  ASSERT_EQ(schedule(1, 1), 0);
  for (int code : ran) EXPECT_NE(code, 7);
}

TEST_F(ScheduleTest, StreakWithdrawsThePermission) {
  // Frequency 0, streak 25, node count 60: a multiple of 20, not of 40.
  w->heur_freq = 0;
  w->random.fail_streak = 25;
  w->node_stride = 1;
  w->next_node = 60;
  ASSERT_EQ(schedule(0, 1), 0);
  for (int code : ran) EXPECT_TRUE(code == 2 || code == 3 || code == 8) << code;
  w->next_node = 80;
  w->random.fail_streak = 25;
  ASSERT_EQ(schedule(0, 1), 0);
  EXPECT_GT(ran.size(), 3u);
}

TEST_F(ScheduleTest, ProgressLineAtTheRootAfterLongDives) {
  // Every dive costs 20,000 ticks: the line comes before each later dive
  // slot, but only at the root of the first pass with display 1 or more,
  // and a find moves the interval's mark.
  struct Case {
    const char *name;
    int root;
    int32_t display;
    int64_t pass;
    int heavy_code;
    int finder_code;
    size_t lines;
  };
  const std::vector<Case> cases = {
      {"root, every dive long", 1, 1, 0, -2, -1, 3},
      {"root, code 4 long", 1, 1, 0, 4, -1, 1},
      {"root, code 7 long", 1, 1, 0, 7, -1, 0},
      {"root, long code 4 finds", 1, 1, 0, 4, 4, 0},
      {"display 0", 1, 0, 0, -2, -1, 0},
      {"after a restart", 1, 1, 1, -2, -1, 0},
      {"node", 0, 1, 0, -2, -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    w->display = c.display;
    s->info.pass_index = c.pass;
    w->heur_freq = 1;
    w->random = HeurRandomState{};
    w->random.dive_success[1] = w->random.dive_success[2] = w->random.dive_success[3] = w->random.dive_success[4] =
        1000;  // every dive drawn at a node too
    heavy = c.heavy_code;
    finder = c.finder_code;
    std::memset(s->heur->entry, 0, sizeof s->heur->entry);  // budgets from zero runs
    results.clear();
    ASSERT_EQ(schedule(c.root, 1), 0);
    size_t n = 0;
    for (size_t at = results.find("Heuristic still looking.\n"); at != std::string::npos;
         at = results.find("Heuristic still looking.\n", at + 1))
      ++n;
    EXPECT_EQ(n, c.lines) << results;
  }
}

}  // namespace

namespace {

// Code 8 is reached from the node schedule of a real search: the
// completion of the node LP's point runs, at the root and at nodes.
struct Code8Count {
  int runs = 0, found = 0;
};

TEST(ScheduleSearch, CompletionCodeRunsInTheSearch) {
  Code8Count count;
  HeurTestHooks hooks{};
  hooks.handle = &count;
  hooks.after_run = [](void *h, const HeurCall *c, int) {
    if (c->code == 8) ++static_cast<Code8Count *>(h)->runs;
  };
  hooks.accepted = [](void *h, ZLVENV *, MipSearchState *, ZLVLP *, int source) {
    if (source == 13) ++static_cast<Code8Count *>(h)->found;
  };
  heurmgr_set_test_hooks(&hooks);
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "p0033");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  heurmgr_set_test_hooks(nullptr);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, zelvo_test::known_optimum("miplib3", "p0033"), 1e-6);
  EXPECT_GT(count.runs, 0);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
