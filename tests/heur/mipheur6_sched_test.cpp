// The repair of stored MIP starts and the repair and polishing schedules:
// which codes each picks from node counts, the incumbent, the time used
// and the repair tries, with stubs in place of the heuristics they run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../mipstruct/bruteforce.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur6.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// The codes the schedules may pick; each stub records (code, start index).
constexpr int kCodes[] = {11, 19, 20, 21, 22, 23, 24, 26, 27, 29, 30, 31, 32, 35};
std::vector<std::pair<int, int>> *g_calls = nullptr;
bool g_find = false;
int g_status11 = 0;  // what the code-11 stub returns

int stub(const HeurCall *c, int *found, double *objective) {
  const int start = c->options != nullptr ? *static_cast<const int32_t *>(c->options) : -1;
  if (g_calls != nullptr) g_calls->emplace_back(c->code, start);
  *found = g_find ? 1 : 0;
  *objective = g_find ? 0.0 : 1e75;
  return c->code == 11 ? g_status11 : 0;
}

void collect(void *h, const char *text) { *static_cast<std::string *>(h) += text; }

// A small maximisation with binaries.
bruteforce::Mip model() {
  bruteforce::Mip m;
  m.objsen = -1;
  for (int j = 0; j < 4; ++j) {
    m.obj.push_back(3 + j);
    m.lb.push_back(0);
    m.ub.push_back(1);
    m.ctype += 'B';
  }
  m.rows.push_back(bruteforce::Row{'L', 5.5, 0, {0, 1, 2, 3}, {2, 3, 2, 3}});
  return m;
}

class Schedules : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    handle = ZLVopenZELVO(&s);
    ASSERT_EQ(s, 0);
    env = api_inner_env(handle);
    for (int c : kCodes) saved.emplace_back(c, heurmgr_set_code_fn(c, stub));
    g_calls = &calls;
    g_find = false;
    g_status11 = 0;
    ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
    ASSERT_EQ(ZLVgetchannels(handle, &results, &warning, &error, &log), 0);
    ASSERT_EQ(ZLVaddfuncdest(handle, results, &text, collect), 0);
    make(false);
  }
  // Builds the problem, its search state, worker and node LP; with sos a
  // type-1 set over columns 2 and 3 is part of the problem.
  void make(bool sos) {
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "mip");
    ASSERT_EQ(bruteforce::load(handle, lp, model()), 0);
    if (sos) {
      const int beg[1] = {0}, ind[2] = {2, 3};
      const double wt[2] = {1, 2};
      const char type[1] = {'1'};
      ASSERT_EQ(ZLVaddsos(handle, lp, 1, 2, type, beg, ind, wt, nullptr), 0);
    }
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    md = lp->mipdata;
    state = md->search;
    w = md->worker;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, state), 0);
    node = load_cloneprob(env, lp, &s);
    ASSERT_EQ(ZLVchgprobtype(handle, node, ZLV_PROB_LP), 0);
    ASSERT_EQ(ZLVlpopt(handle, node), 0);
    w->node_stride = 1;
    w->heur_freq = 0;
    args = HeurScheduleArgs{env, state, lp, nullptr, node, md, nullptr, nullptr, 0, 0, 0};
  }
  void TearDown() override {
    for (auto &p : saved) heurmgr_set_code_fn(p.first, p.second);
    g_calls = nullptr;
    if (node != nullptr) ZLVfreeprob(handle, &node);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }

  void give_incumbent() {
    const double x[4] = {1, 1, 0, 0};
    int acc = 0;
    double obj = 0;
    ASSERT_EQ(heurmgr_submitsol(env, state, nullptr, lp, w, 1, 0, 0, 1, x, 3, &acc, &obj), 0);
    ASSERT_EQ(acc, 1);
  }

  // Stores count delayed starts (all zero).
  void give_starts(int count) {
    Allocator *a = env->allocator;
    state->delayed_starts = static_cast<double **>(zlvsys_calloc(a, size_t(count), sizeof(double *)));
    for (int i = 0; i < count; ++i)
      state->delayed_starts[i] = static_cast<double *>(zlvsys_calloc(a, 4, sizeof(double)));
    state->delayed_count = count;
  }

  std::vector<int> codes() const {
    std::vector<int> v;
    for (auto &c : calls) v.push_back(c.first);
    return v;
  }

  int repair(int root, int nodef) {
    calls.clear();
    int found = -1;
    double obj = 0;
    return mipheur6_repair_schedule(&args, root, nodef, &found, &obj);
  }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr, *node = nullptr;
  MipData *md = nullptr;
  MipSearchState *state = nullptr;
  MipWorkerContext *w = nullptr;
  HeurScheduleArgs args{};
  std::vector<std::pair<int, HeurRunFn>> saved;
  std::vector<std::pair<int, int>> calls;
  std::string text;
};

TEST_F(Schedules, ZeroEffortRunsNothing) {
  give_incumbent();
  give_starts(2);
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_HEUREFFORT, 0.0), 0);
  for (int64_t k : {0, 200, 1000}) {
    w->next_node = k;
    EXPECT_EQ(repair(1, 1), 0);
    EXPECT_TRUE(calls.empty()) << k;
    int found = -1;
    double obj = 0;
    EXPECT_EQ(mipheur6_polish_schedule(&args, 1, &found, &obj), 0);
    EXPECT_TRUE(calls.empty()) << k;
    EXPECT_EQ(found, 0);
  }
}

// With the automatic RINS setting and an incumbent: node 0 runs code 20,
// then code 21 every 1000 and code 22 every 200 worker nodes; the node
// index is the node sequence over the stride.
TEST_F(Schedules, RinsNodeCountRule) {
  // Without an incumbent no neighbourhood of the incumbent runs.
  w->rins_freq = -1;
  for (int64_t k : {0, 200, 1000}) {
    w->next_node = k;
    ASSERT_EQ(repair(0, 1), 0);
    EXPECT_TRUE(calls.empty()) << k;
  }
  give_incumbent();
  const struct {
    int64_t seq, stride;
    std::vector<int> want;
  } table[] = {{0, 1, {20}}, {1000, 1, {21}}, {200, 1, {22}}, {400, 2, {22}}, {100, 1, {}}, {2000, 2, {21}}};
  for (const auto &e : table) {
    w->next_node = e.seq;
    w->node_stride = e.stride;
    ASSERT_EQ(repair(0, 1), 0);
    EXPECT_EQ(codes(), e.want) << "seq " << e.seq << " stride " << e.stride;
  }
  // A positive RINS frequency takes code 19 first.
  w->rins_freq = 5;
  w->next_node = 1000;
  w->node_stride = 1;
  ASSERT_EQ(repair(0, 1), 0);
  EXPECT_EQ(codes(), std::vector<int>{19});
}

// Past 90% of a time limit every 100th worker node polishes with code 20
// (the line once per process); under emphasis 2 the node-count rule holds.
TEST_F(Schedules, LimitedPolishingNearTheTimeLimit) {
  give_incumbent();
  w->rins_freq = -1;
  zeit_timer_start(env, &w->timer);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  LimitFrame frame{};
  callback_limits_push(env, &frame, 1e-3, 1e75);
  const int before = mipheur6_polish_message_printed();
  for (int64_t k : {100, 300}) {
    w->next_node = k;
    ASSERT_EQ(repair(0, 1), 0);
    EXPECT_EQ(codes(), std::vector<int>{20}) << k;
  }
  EXPECT_EQ(mipheur6_polish_message_printed(), 1);
  size_t lines = 0;
  for (size_t p = text.find("Starting limited solution polishing.\n"); p != std::string::npos;
       p = text.find("Starting limited solution polishing.\n", p + 1))
    ++lines;
  EXPECT_EQ(lines, before ? 0u : 1u) << text;
  EXPECT_NE(env->merged_flags & 2, 0);
  w->next_node = 200;
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPEMPHASIS, 2), 0);
  ASSERT_EQ(repair(0, 1), 0);
  EXPECT_EQ(codes(), std::vector<int>{22});
  callback_limits_pop(env);
}

// Repair tries t > 0 repair at worker nodes whose index plus the node
// offset is 0, 100, ..., 100(t - 1); t = 0 only on the calls with both
// flags in pass 0; t = -1 never. Each start runs code 11, then code 26.
TEST_F(Schedules, RepairTries) {
  give_starts(2);
  const std::vector<std::pair<int, int>> both = {{11, 0}, {26, 0}, {11, 1}, {26, 1}};
  auto repaired = [&](int root, int nodef) {
    EXPECT_EQ(repair(root, nodef), 0);
    std::vector<std::pair<int, int>> got;
    for (auto &c : calls)
      if (c.first == 11 || c.first == 26) got.push_back(c);
    return got;
  };
  w->repair_tries = 3;
  for (int64_t k : {0, 100, 200, 300, 150}) {
    w->next_node = k;
    const std::vector<std::pair<int, int>> want =
        k % 100 == 0 && k < 300 ? both : std::vector<std::pair<int, int>>{};
    EXPECT_EQ(repaired(0, 1), want) << k;
  }
  state->info.prev_nodes = 100;
  w->next_node = 200;
  EXPECT_TRUE(repaired(0, 1).empty());
  state->info.prev_nodes = 0;
  w->repair_tries = 0;
  w->next_node = 0;
  EXPECT_TRUE(repaired(0, 1).empty());
  text.clear();
  EXPECT_EQ(repaired(1, 1), both);
  EXPECT_NE(text.find("Repair heuristic found nothing.\n"), std::string::npos) << text;
  state->info.pass_index = 1;
  EXPECT_TRUE(repaired(1, 1).empty());
  state->info.pass_index = 0;
  w->repair_tries = -1;
  EXPECT_TRUE(repaired(1, 1).empty());
  // A start that repairs reports success.
  w->repair_tries = 0;
  g_find = true;
  text.clear();
  EXPECT_EQ(repaired(1, 1), both);
  EXPECT_NE(text.find("Repair heuristic succeeded.\n"), std::string::npos) << text;
  // The root phase's repair runs every start whatever the settings.
  w->repair_tries = -1;
  calls.clear();
  int found = 0;
  double obj = 0;
  ASSERT_EQ(mipheur6_repair(&args, &found, &obj), 0);
  EXPECT_EQ(calls, both);
  EXPECT_EQ(found, 1);
  // A completion that stops the search still lets its start's
  // neighbourhood run and ends the loop with its status; one that fails
  // with an error ends it at once.
  const struct {
    int status;
    std::vector<std::pair<int, int>> want;
  } stops[] = {{104, {{11, 0}, {26, 0}}}, {1001, {{11, 0}}}};
  for (const auto &c : stops) {
    g_status11 = c.status;
    calls.clear();
    EXPECT_EQ(mipheur6_repair(&args, &found, &obj), c.status);
    EXPECT_EQ(calls, c.want) << c.status;
  }
}

// Local branching at the root needs an incumbent and a problem without
// special ordered sets.
TEST_F(Schedules, LocalBranchingSkipsSosProblems) {
  give_incumbent();
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_LBHEUR, 1), 0);
  w->next_node = 7;
  ASSERT_EQ(repair(1, 1), 0);
  std::vector<int> got = codes();
  EXPECT_EQ(std::count(got.begin(), got.end(), 29), 1);
  // Adding a set frees the search state: the problem is built again with
  // the set.
  ZLVfreeprob(handle, &node);
  ZLVfreeprob(handle, &lp);
  make(true);
  give_incumbent();
  w->next_node = 7;
  ASSERT_EQ(repair(1, 1), 0);
  got = codes();
  EXPECT_EQ(std::count(got.begin(), got.end(), 29), 0);
}

// A solution found in the tree carries the worker's two node-numbering
// counters, the first at least 0 (a worker i > 0 starts below 0, and a
// negative first value would read as an empty record); the node events
// since the incumbent are counted on the second. An incumbent of an earlier
// pass (its node count below the nodes of the earlier passes) counts as
// found infinitely long ago: the crossover runs at its next frequency point
// and the agreement heuristic at the next call.
TEST_F(Schedules, PolishingCodesAfterAnEarlierPassIncumbent) {
  w->node_numbers[0] = -2;
  w->node_numbers[1] = 5;
  give_incumbent();
  const MipSolution &inc = state->incumbent->record->solution;
  EXPECT_EQ(inc.seq, 0);
  EXPECT_EQ(inc.aux_count, 5);
  EXPECT_EQ(mipincum_has_solution(state->incumbent), 1);
  w->hidden2089 = 10;
  w->hidden2090 = 0;
  auto polish = [&]() {
    calls.clear();
    int found = -1;
    double obj = 0;
    EXPECT_EQ(mipheur6_polish_schedule(&args, 0, &found, &obj), 0);
    return codes();
  };
  w->next_node = 20;
  w->node_numbers[0] = 20;
  EXPECT_EQ(polish(), std::vector<int>{}) << "no node event since the incumbent";
  w->node_numbers[1] = 7;
  EXPECT_EQ(polish(), std::vector<int>{30}) << "two node events since the incumbent";
  w->node_numbers[1] = 5;
  state->info.prev_nodes = inc.node_found + 1;
  EXPECT_EQ(polish(), (std::vector<int>{30, 31}));
  w->next_node = 21;
  EXPECT_EQ(polish(), std::vector<int>{31});
}

// The agreement heuristic waits 100 worker nodes after the incumbent,
// counted on the first node-numbering counter; neither the node ids the
// worker handed out (about two per processed node) nor the search's node
// count at the find measure them.
TEST_F(Schedules, AgreementWaitsWorkerNodesSinceTheIncumbent) {
  state->stats.nodes = 400;
  w->node_numbers[0] = 400;
  w->node_numbers[1] = 400;
  give_incumbent();
  ASSERT_EQ(state->incumbent->record->solution.seq, 400);
  ASSERT_EQ(state->incumbent->record->solution.node_found, 400);
  w->hidden2089 = 0;
  w->hidden2090 = 0;
  struct Case {
    int64_t next_node, processed;
    std::vector<int> want;
  } cases[] = {
      {801, 420, {}},
      {999, 499, {}},
      {1001, 500, {31}},
      {1201, 600, {31}},
  };
  for (const Case &c : cases) {
    w->next_node = c.next_node;
    w->node_numbers[0] = c.processed;
    w->node_numbers[1] = c.processed;
    calls.clear();
    int found = -1;
    double obj = 0;
    EXPECT_EQ(mipheur6_polish_schedule(&args, 0, &found, &obj), 0);
    EXPECT_EQ(codes(), c.want) << "processed " << c.processed;
  }
}

}  // namespace
