// Heuristics before the root LP: the stage queue's order, dedup and ring
// wrap, the stage driver's empty and gated stages, the lock-based fixing
// stage, the entry's levels and its hook, and a full solve through the
// exports that leaves every parameter as it found it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "../mipstruct/bruteforce.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/beforelpheur.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "heur/heur_lpstate.h"
#include "heur_nodelp.h"

namespace {

struct Op {
  char kind;  // 'e' enqueue, 't' take
  int code;   // enqueue: code; take: expected code (-1 empty)
  double value;
};

std::vector<std::pair<int, double>> drain(BeforeLpStageQueue *q) {
  std::vector<std::pair<int, double>> out;
  uint32_t c = 0;
  double v = 0;
  while (beforelpheur_queue_take(q, &c, &v)) out.push_back({int(c), v});
  return out;
}

TEST(BeforeLpQueue, OrderDedupAndWrap) {
  int s = 0;
  ZLVENVptr handle = ZLVopenZELVO(&s);
  ASSERT_EQ(s, 0);
  ZLVENV *env = api_inner_env(handle);
  struct Case {
    const char *what;
    int workers;
    std::vector<Op> ops;
    std::vector<std::pair<int, double>> rest;  // drained at the end
  };
  const std::vector<Case> cases = {
      {"ascending regardless of arrival", 2,
       {{'e', 12, 0}, {'e', 3, 0}, {'e', 2, 0}, {'e', 5, 0}, {'e', 9, 0.5}, {'e', 0, 0}},
       {{0, 0}, {2, 0}, {3, 0}, {5, 0}, {9, 0.5}, {12, 0}}},
      {"a pending code keeps its first value", 2,
       {{'e', 10, -3}, {'e', 10, 0.25}, {'e', 4, 0}},
       {{4, 0}, {10, -3}}},
      {"a retaken code goes back in its code position", 2,
       {{'e', 0, 0}, {'e', 5, 0}, {'e', 9, 0}, {'t', 0, 0}, {'e', 7, 0}, {'e', 0, 0}},
       {{0, 0}, {5, 0}, {7, 0}, {9, 0}}},
      {"codes outside 0..29 are ignored", 1, {{'e', 30, 0}, {'e', 99, 0}, {'e', 29, 0}}, {{29, 0}}},
      {"empty", 1, {{'t', -1, 0}}, {}},
  };
  for (const Case &c : cases) {
    BeforeLpStageQueue *q = nullptr;
    ASSERT_EQ(beforelpheur_new_queue(env, &q, nullptr, c.workers), 0);
    for (const Op &o : c.ops) {
      if (o.kind == 'e') {
        ASSERT_EQ(beforelpheur_enqueue(env, q, uint32_t(o.code), &o.value), 0);
      } else {
        uint32_t code = 0;
        double v = 0;
        const int got = beforelpheur_queue_take(q, &code, &v);
        EXPECT_EQ(got ? int(code) : -1, o.code) << c.what;
      }
    }
    EXPECT_EQ(drain(q), c.rest) << c.what;
    beforelpheur_free_queue(env, &q);
    EXPECT_EQ(q, nullptr);
  }

  // The launcher's full round with an incumbent, more than one worker on
  // a pure binary problem: every stage once, in code order.
  BeforeLpStageQueue *q = nullptr;
  ASSERT_EQ(beforelpheur_new_queue(env, &q, nullptr, 4), 0);
  const double p = 0.0, pp = -3.0;
  beforelpheur_enqueue(env, q, 12, nullptr);
  beforelpheur_enqueue_improvers(env, q, 1);
  for (int c : {3, 2, 5}) beforelpheur_enqueue(env, q, uint32_t(c), nullptr);
  beforelpheur_enqueue(env, q, 9, &p);
  beforelpheur_enqueue(env, q, 10, &pp);
  for (int c : {14, 15, 16, 17, 7, 8, 13}) beforelpheur_enqueue(env, q, uint32_t(c), nullptr);
  beforelpheur_enqueue(env, q, 18, &p);
  beforelpheur_enqueue(env, q, 19, &pp);
  for (int c : {22, 23, 24, 25, 26, 27, 28}) beforelpheur_enqueue(env, q, uint32_t(c), nullptr);
  std::vector<int> codes;
  double v20 = 0;
  for (const auto &e : drain(q)) {
    codes.push_back(e.first);
    if (e.first == 20) v20 = e.second;
  }
  EXPECT_EQ(codes, (std::vector<int>{0, 2, 3, 5, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26,
                                     27, 28}));
  EXPECT_EQ(v20, 0.01) << "the second stage-20 request waits until the first is taken";
  EXPECT_EQ(q->in_progress, 24);

  // Improvers: stage 20 only with several workers on a pure binary problem;
  // its second value arrives once the first was taken.
  q->in_progress = 0;
  beforelpheur_enqueue_improvers(env, q, 0);
  EXPECT_EQ(drain(q), (std::vector<std::pair<int, double>>{{0, 0}}));
  q->workers = 1;
  beforelpheur_enqueue_improvers(env, q, 1);
  EXPECT_EQ(drain(q), (std::vector<std::pair<int, double>>{{0, 0}}));
  q->workers = 2;
  const double a = 0.01, b = -0.05;
  beforelpheur_enqueue(env, q, 20, &a);
  uint32_t c = 0;
  double v = 0;
  ASSERT_TRUE(beforelpheur_queue_take(q, &c, &v));
  beforelpheur_enqueue(env, q, 20, &b);
  EXPECT_EQ(drain(q), (std::vector<std::pair<int, double>>{{20, -0.05}}));

  // Ring wrap: hundreds of requests and takes, checked against a set of
  // pending codes, keep the order and the positions within three
  // capacities.
  std::set<uint32_t> pending;
  for (int round = 0; round < 300; ++round) {
    const uint32_t x = uint32_t((round * 7) % 30), y = uint32_t((round * 11 + 3) % 30);
    beforelpheur_enqueue(env, q, x, nullptr);
    beforelpheur_enqueue(env, q, y, nullptr);
    pending.insert(x);
    pending.insert(y);
    for (int k = 0; k < 1 + round % 3 && !pending.empty(); ++k) {
      ASSERT_TRUE(beforelpheur_queue_take(q, &c, &v));
      EXPECT_EQ(c, *pending.begin()) << round;
      pending.erase(pending.begin());
    }
    ASSERT_LE(q->tail, 3 * q->capacity);
    ASSERT_LE(q->tail - q->head, q->capacity);
  }
  // Filling every code at once fits the ring.
  drain(q);
  for (int k = 29; k >= 0; --k) beforelpheur_enqueue(env, q, uint32_t(k), nullptr);
  const auto all = drain(q);
  ASSERT_EQ(all.size(), 30u);
  for (int k = 0; k < 30; ++k) EXPECT_EQ(all[size_t(k)].first, k);
  beforelpheur_free_queue(env, &q);
  ZLVcloseZELVO(&handle);
}

std::vector<uint64_t> all_params(ZLVENV *env) {
  int n = 0;
  const ParamDescriptor *t = zlvparams_table(&n);
  std::vector<uint64_t> v;
  for (int i = 0; i < n; ++i) {
    if (param_type(&t[i]) == PARAMTYPE_STR) continue;
    uint64_t bits = 0;
    std::memcpy(&bits, zlvparams_value_ptr(env, t[i].id), param_type(&t[i]) == PARAMTYPE_INT ? 4 : 8);
    v.push_back(bits);
  }
  return v;
}

using heurfix::Seen;

class BeforeLp : public heurfix::WithAcceptHook<heurfix::EnvTest> {
 protected:
  void load(const bruteforce::Mip &m) {
    ASSERT_NO_FATAL_FAILURE(create_problem("blp"));
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
    ASSERT_EQ(mipsoln_preparesearch(env, lp, lp->mipdata->search), 0);
    seen = Seen{};
  }
  MipSearchState *state() { return lp->mipdata->search; }
};

// Integer knapsack-like rows where every trivial point fails: x0 + x1 >= 3,
// x1 + x2 >= 2, 2 x0 + x2 <= 7 over [0, 4].
bruteforce::Mip covering() {
  bruteforce::Mip m;
  m.obj = {3, 2, 4};
  m.lb.assign(3, 0);
  m.ub.assign(3, 4);
  m.ctype = "III";
  m.rows.push_back({'G', 3, 0, {0, 1}, {1, 1}});
  m.rows.push_back({'G', 2, 0, {1, 2}, {1, 1}});
  m.rows.push_back({'L', 7, 0, {0, 2}, {2, 1}});
  return m;
}

// Empty codes change nothing and succeed; the no-incumbent stages are
// skipped once an incumbent exists.
TEST_F(BeforeLp, EmptyAndGatedStages) {
  const bruteforce::Mip m = covering();
  load(m);
  for (int code : {21, 28, 29, 30, 77}) {
    int out = 7;
    EXPECT_EQ(beforelpheur_run_stage(env, lp, lp, state(), code, nullptr, nullptr, &out), 0) << code;
    EXPECT_EQ(out, 0);
  }
  EXPECT_TRUE(seen.sources.empty());
  EXPECT_EQ(beforelpheur_run_stage(env, lp, lp, state(), 1, nullptr, nullptr, nullptr), 0);
  ASSERT_FALSE(seen.sources.empty()) << "the lock-based stage completes the covering rows";
  for (const auto &x : seen.points) EXPECT_TRUE(bruteforce::feasible(m, x));
  seen = Seen{};
  for (int code : {5, 6, 14}) EXPECT_EQ(beforelpheur_run_stage(env, lp, lp, state(), code, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(seen.sources.empty()) << "stages 5, 6, 14 run only without an incumbent";
  // Stage 10's first-run value -3 - p decodes to p.
  double v = -3.0;
  EXPECT_EQ(beforelpheur_run_stage(env, lp, lp, state(), 10, &v, nullptr, nullptr), 0);
  EXPECT_EQ(v, 0.0);
}

// The start-point and dive stages build the search state's node-propagation
// data when it is missing; the set-cover stage does not need it.
TEST_F(BeforeLp, PropagationStagesBuildTheNodePropagationData) {
  const bruteforce::Mip m = covering();
  for (int code : {7, 2, 13}) {
    load(m);
    mipminip_clear(env, state());
    ASSERT_EQ(state()->slots[MIPSLOT_NODEPROP_ROWVAL].data, nullptr);
    ASSERT_EQ(beforelpheur_run_stage(env, lp, lp, state(), code, nullptr, nullptr, nullptr), 0) << code;
    EXPECT_EQ(state()->slots[MIPSLOT_NODEPROP_ROWVAL].data != nullptr, code != 7) << code;
  }
}

// The stage wrappers run on their own: each prepares the problem, runs its
// heuristic and leaves the state's bounds in the linked LP. A target
// fraction without an incumbent skips the local search.
TEST_F(BeforeLp, StageWrappersRunOnTheirOwn) {
  const bruteforce::Mip m = covering();
  load(m);
  EXPECT_EQ(beforelpheur_stage_levelfix(nullptr, lp, lp, state(), 0), 1004);
  EXPECT_EQ(beforelpheur_stage_localsearch(env, nullptr, lp, state(), 0, 1, 0, 0.01), 0);
  EXPECT_TRUE(seen.sources.empty());
  mipminip_clear(env, state());
  EXPECT_EQ(beforelpheur_stage_startpoint(env, lp, lp, state(), 1), 0);
  EXPECT_NE(state()->slots[MIPSLOT_NODEPROP_ROWVAL].data, nullptr);
  EXPECT_EQ(beforelpheur_stage_levelfix(env, lp, lp, state(), 0), 0);
  for (const auto &x : seen.points) EXPECT_TRUE(bruteforce::feasible(m, x));
  ASSERT_NE(lp->presolved, nullptr);
  for (int32_t j = 0; j < 3; ++j) {
    EXPECT_EQ(lp->presolved->lpdata->lb[j], state()->glb[j]) << j;
    EXPECT_EQ(lp->presolved->lpdata->ub[j], state()->gub[j]) << j;
  }
}

// Stage 14 solves the whole problem as a feasibility sub-MIP and submits
// its point directly (source 53), not through a fix-and-solve LP.
TEST_F(BeforeLp, FeasibilityStageSubmitsTheWholeProblemsPoint) {
  const bruteforce::Mip m = covering();
  load(m);
  ASSERT_EQ(beforelpheur_run_stage(env, lp, lp, state(), 14, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(seen.sources, std::vector<int>{53});
  EXPECT_TRUE(bruteforce::feasible(m, seen.points[0]));
}

// x0 = 1 implies x2 <= 1, with x0 fixed at one in the state: the linked LP
// a stage makes gets the implied bound and a big-M row, and the bound
// restore after a heuristic keeps the implied bound.
TEST(BeforeLpStage, LinkedLpOfAStageCarriesTheIndicators) {
  for (int code : {15, 22}) {
    int s = 0;
    ZLVENVptr handle = ZLVopenZELVO(&s);
    ZLVENV *env = api_inner_env(handle);
    ZLVLP *lp = ZLVcreateprob(handle, &s, "stage");
    bruteforce::Mip m;
    m.obj = {1, 2, 3};
    m.lb = {0, 0, 0};
    m.ub = {1, 1, 4};
    m.ctype = "BBI";
    m.rows.push_back(bruteforce::Row{'G', 1, 0, {0, 1, 2}, {1, 1, 1}});
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    IndicatorSet *set = nullptr;
    ASSERT_EQ(mipivar_create(env, 4, &set), 0);
    ASSERT_EQ(mipivar_add(env, set, 0, 2, 0, 'L', 1.0, -1, nullptr), 0);
    lp->lpdata->indset = set;
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    MipSearchState *state = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, state), 0);
    ASSERT_EQ(lp->presolved, nullptr);
    state->glb[0] = 1.0;
    ASSERT_EQ(beforelpheur_run_stage(env, lp, lp, state, code, nullptr, nullptr, nullptr), 0) << code;
    ASSERT_NE(lp->presolved, nullptr) << code;
    double ub = 0;
    ASSERT_EQ(ZLVgetub(handle, lp->presolved, &ub, 2, 2), 0);
    EXPECT_EQ(state->gub[2], 1.0) << code;
    EXPECT_EQ(ub, 1.0) << code;
    EXPECT_GT(ZLVgetnumrows(handle, lp->presolved), 1) << code;
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
}

// Exactly-one rows over binaries, each a clique of kind 1 in the state's
// table.
void equality_cliques(ZLVENV *env, MipSearchState *state, const bruteforce::Mip &m) {
  CliqueTable *t = nullptr;
  ASSERT_EQ(mipcliq_table_create(env, &t, m.cols(), 1, nullptr), 0);
  for (const auto &r : m.rows) {
    std::vector<int32_t> lit;
    for (int c : r.cols) lit.push_back(c + 1);
    ASSERT_EQ(mipcliq_add_clique(env, t, int32_t(lit.size()), lit.data(), 1, nullptr, nullptr), 0);
  }
  state->cliques = t;
}

bruteforce::Mip exactly_one_pairs(const std::vector<std::pair<int, int>> &pairs, int n) {
  bruteforce::Mip m;
  m.obj.assign(size_t(n), 1);
  m.lb.assign(size_t(n), 0);
  m.ub.assign(size_t(n), 1);
  m.ctype.assign(size_t(n), 'B');
  for (const auto &p : pairs) m.rows.push_back({'E', 1, 0, {p.first, p.second}, {1, 1}});
  return m;
}

// The clique-search stage ends with 103 when the search runs through its
// tree without a point (an odd cycle of exactly-one pairs), and offers the
// point of a solvable chain; without a clique table it does nothing.
TEST_F(BeforeLp, CliqueSearchStageProvesInfeasibility) {
  const struct {
    const char *what;
    bruteforce::Mip m;
    bool table;
    int status;
    size_t offers;
  } cases[] = {
      {"odd cycle", exactly_one_pairs({{0, 1}, {1, 2}, {0, 2}}, 3), true, 103, 0},
      {"chain", exactly_one_pairs({{0, 1}, {1, 2}, {2, 3}}, 4), true, 0, 1},
      {"odd cycle without a table", exactly_one_pairs({{0, 1}, {1, 2}, {0, 2}}, 3), false, 0, 0},
  };
  for (const auto &c : cases) {
    load(c.m);
    if (c.table) {
      ASSERT_NO_FATAL_FAILURE(equality_cliques(env, state(), c.m));
    }
    EXPECT_EQ(beforelpheur_run_stage(env, lp, lp, state(), 11, nullptr, nullptr, nullptr), c.status) << c.what;
    EXPECT_EQ(seen.sources.size(), c.offers) << c.what;
    for (const auto &x : seen.points) EXPECT_TRUE(bruteforce::feasible(c.m, x)) << c.what;
  }
}

// The greedy stage has no bound restore after it, and the greedy restores
// only a packed node: the linked LP keeps the fixings of the offered point
// rather than being solved again at the search's bounds.
TEST_F(BeforeLp, GreedyStageLeavesTheOfferedFixings) {
  const bruteforce::Mip m = exactly_one_pairs({{0, 1}, {1, 2}, {2, 3}}, 4);
  load(m);
  ASSERT_EQ(beforelpheur_run_stage(env, lp, lp, state(), 15, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(seen.sources, std::vector<int>{54});
  ASSERT_NE(lp->presolved, nullptr);
  EXPECT_TRUE(fixed_at(handle, lp->presolved, seen.points[0]));
}

// The lock-based fixing: a column without locks goes to the bound its
// objective prefers; a row only the fixings meet stays met.
TEST_F(BeforeLp, LockFixingFollowsObjectiveAndLocks) {
  struct Case {
    const char *what;
    bruteforce::Mip m;
  };
  std::vector<Case> cases;
  {
    // Maximise: both columns want their upper bounds; the row allows it.
    bruteforce::Mip m;
    m.objsen = -1;
    m.obj = {1, 2};
    m.lb.assign(2, 0);
    m.ub.assign(2, 3);
    m.ctype = "II";
    m.rows.push_back({'L', 6, 0, {0, 1}, {1, 1}});
    m.rows.push_back({'G', 1, 0, {0, 1}, {1, 1}});
    cases.push_back({"free to the upper bounds", m});
  }
  {
    // Negative lower bounds, an equality: the greedy pass must respect it.
    bruteforce::Mip m;
    m.obj = {1, 1, 1};
    m.lb = {-2, -2, 0};
    m.ub = {2, 2, 5};
    m.ctype = "III";
    m.rows.push_back({'E', 3, 0, {0, 1, 2}, {1, 1, 1}});
    m.rows.push_back({'L', 1, 0, {0, 2}, {1, 1}});
    cases.push_back({"equality with negative bounds", m});
  }
  for (const Case &c : cases) {
    load(c.m);
    ASSERT_EQ(beforelpheur_stage_locksubmip(env, lp, lp, state(), 1, nullptr), 0) << c.what;
    ASSERT_FALSE(seen.sources.empty()) << c.what;
    for (int s : seen.sources) EXPECT_EQ(s, 44) << c.what;
    for (const auto &x : seen.points) EXPECT_TRUE(bruteforce::feasible(c.m, x)) << c.what;
  }
}

// Rows every point meets leave the objective to decide, except where all
// candidates start at 0: then they are fixed there without a lock pass.
// A fixed value of 2.1e9 or more discards the fixings and the
// feasibility sub-MIP decides over the problem's own bounds.
TEST_F(BeforeLp, LockFixingShortcutAndValueLimit) {
  auto maximise = [](std::vector<double> lb, std::vector<double> ub, double cap) {
    bruteforce::Mip m;
    m.objsen = -1;
    m.obj = {1, 1};
    m.lb = std::move(lb);
    m.ub = std::move(ub);
    m.ctype = "II";
    m.rows.push_back({'L', cap, 0, {0, 1}, {1, 1}});
    m.rows.push_back({'L', cap + 1, 0, {0, 1}, {1, 1}});
    return m;
  };
  const struct {
    const char *what;
    bruteforce::Mip m;
    std::vector<double> want;  // empty: any point below the limit
  } cases[] = {
      {"all candidates at 0", maximise({0, 0}, {1, 1}, 2), {0, 0}},
      {"a lower bound off 0", maximise({-1, 0}, {1, 1}, 2), {1, 1}},
      {"a value beyond the limit", maximise({1, 0}, {3e9, 1}, 1e10), {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    load(c.m);
    ASSERT_EQ(beforelpheur_stage_locksubmip(env, lp, lp, state(), 1, nullptr), 0);
    ASSERT_EQ(seen.sources, std::vector<int>{44});
    EXPECT_TRUE(bruteforce::feasible(c.m, seen.points[0]));
    if (c.want.empty()) {
      EXPECT_LT(std::fabs(seen.points[0][0]), 2.1e9);
    } else {
      EXPECT_EQ(seen.points[0], c.want);
    }
  }
}

// A column fixed at its finite bound while its other bound is infinite
// still brings its value into the rows: x0 in (-inf, 2] goes to 2, which
// leaves no room for x1 in x0 + x1 <= 2, so x1 must go to 0 although its
// other rows count more down-moves than up-moves.
TEST_F(BeforeLp, LockFixingCountsAValueFixedFromAnInfiniteRange) {
  bruteforce::Mip m;
  m.obj = {-1, 0, 0};
  m.lb = {-1e20, 0, 0};
  m.ub = {2, 1, 10};
  m.ctype = "III";
  m.rows.push_back({'L', 2, 0, {0, 1}, {1, 1}});
  m.rows.push_back({'G', -5, 0, {0, 1}, {1, 1}});
  m.rows.push_back({'L', 5, 0, {1, 2}, {-1, 1}});
  m.rows.push_back({'L', 6, 0, {1, 2}, {-1, 1}});
  load(m);
  ASSERT_EQ(beforelpheur_stage_locksubmip(env, lp, lp, state(), 1, nullptr), 0);
  ASSERT_EQ(seen.sources, std::vector<int>{44});
  EXPECT_TRUE(bruteforce::feasible(m, seen.points[0]));
  EXPECT_EQ(seen.points[0], (std::vector<double>{2, 0, 0}));
}

// The sub-MIP after the fixing is a feasibility problem: a single-row
// column the greedy pass leaves free is not driven by its cost (it stays
// where the sub-MIP's presolve puts a column without cost, its lower
// bound).
TEST_F(BeforeLp, LockSubMipIsAFeasibilityProblem) {
  bruteforce::Mip m;
  m.obj = {1, 1, -1};
  m.lb.assign(3, 0);
  m.ub = {1, 1, 10};
  m.ctype = "BBI";
  m.rows.push_back({'L', 1, 0, {0, 1}, {1, 1}});
  m.rows.push_back({'L', 2, 0, {0, 1}, {1, 1}});
  m.rows.push_back({'L', 20, 0, {0, 1, 2}, {1, 1, 1}});
  load(m);
  ASSERT_EQ(beforelpheur_stage_locksubmip(env, lp, lp, state(), 1, nullptr), 0);
  ASSERT_EQ(seen.sources, std::vector<int>{44});
  EXPECT_TRUE(bruteforce::feasible(m, seen.points[0]));
  EXPECT_EQ(seen.points[0], (std::vector<double>{0, 0, 0}));
}

// Three binaries the greedy pass cannot finish: x0 + x1 + x2 >= 2,
// x0 + x1 <= 1, x1 + x2 <= 1 (x0 goes to 0, x1 to 1, and x2 then has
// neither direction). Presolve settles this block by itself.
void add_trap(bruteforce::Mip *m) {
  const int b = m->cols();
  for (int k = 0; k < 3; ++k) {
    m->obj.push_back(1);
    m->lb.push_back(0);
    m->ub.push_back(1);
    m->ctype.push_back('B');
  }
  m->rows.push_back({'G', 2, 0, {b, b + 1, b + 2}, {1, 1, 1}});
  m->rows.push_back({'L', 1, 0, {b, b + 1}, {1, 1}});
  m->rows.push_back({'L', 1, 0, {b + 1, b + 2}, {1, 1}});
}

// An n x n assignment block with distinct costs: presolve keeps it whole
// and its LP optimum is integral.
void add_assignment(bruteforce::Mip *m, int n) {
  const int b = m->cols();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      m->obj.push_back(double(1 + (7 * i + 3 * j + i * j) % 11));
      m->lb.push_back(0);
      m->ub.push_back(1);
      m->ctype.push_back('B');
    }
  for (int i = 0; i < n; ++i) {
    bruteforce::Row r{'E', 1, 0, {}, {}}, c{'E', 1, 0, {}, {}};
    for (int j = 0; j < n; ++j) {
      r.cols.push_back(b + i * n + j);
      r.vals.push_back(1);
      c.cols.push_back(b + j * n + i);
      c.vals.push_back(1);
    }
    m->rows.push_back(r);
    m->rows.push_back(c);
  }
}

// With the greedy pass stuck the sub-MIP is the whole problem: after its
// presolve it is solved only when it kept at most half of the problem's
// nonzeros. The trap alone presolves away and its point is offered; with
// an assignment block presolve cannot shrink, nothing is offered.
TEST_F(BeforeLp, LockSubMipSizeRuleAfterItsPresolve) {
  bruteforce::Mip small, large;
  add_trap(&small);
  add_trap(&large);
  add_assignment(&large, 6);
  load(small);
  ASSERT_EQ(beforelpheur_stage_locksubmip(env, lp, lp, state(), 1, nullptr), 0);
  ASSERT_EQ(seen.sources, std::vector<int>{44});
  EXPECT_TRUE(bruteforce::feasible(small, seen.points[0]));
  load(large);
  ASSERT_EQ(beforelpheur_stage_locksubmip(env, lp, lp, state(), 1, nullptr), 0);
  EXPECT_TRUE(seen.sources.empty()) << "a sub-MIP of more than half the problem's size is not solved";
}

// The sub-solve itself: presolve stays on the sub-MIP; a reduced problem
// is solved under the limit its size gives (the floor of 5e8 units for a
// small one) when it is at most half the given size, else refused; a
// sub-MIP presolve settles gives the point of its records, and one
// presolve leaves no record of gives nothing.
TEST_F(BeforeLp, LockSubSolvePresolvesAndLimitsBySize) {
  bruteforce::Mip trap, assign, both;
  add_trap(&trap);
  add_assignment(&assign, 6);
  add_trap(&both);
  add_assignment(&both, 6);  // presolve keeps the assignment's 72 of 79 nonzeros
  const double floor_ticks = detmt_count_to_ticks(500000000ULL);
  struct Case {
    const char *what;
    const bruteforce::Mip *m;
    int64_t problem_nz;
    bool have, record, reduced;
  } const cases[] = {
      {"settled by presolve", &trap, 1, true, true, false},
      {"reduced and small enough", &both, 144, true, true, true},
      {"reduced but too large", &both, 143, false, true, true},
      {"nothing reduced, no record", &assign, 1000, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    load(*c.m);
    ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_DETTILIM, 1e75), 0);
    std::vector<double> x(size_t(c.m->cols()), -1.0);
    int have = -1;
    ASSERT_EQ(beforelpheur_locksub_solve(env, lp, c.problem_nz, x.data(), &have), 0);
    EXPECT_EQ(have != 0, c.have);
    ASSERT_EQ(lp->presolve != nullptr, c.record);
    if (c.record) {
      EXPECT_EQ(lp->presolve->presolved != nullptr, c.reduced);
    }
    double tl = 0;
    zlvparams_get_dbl(env, ZLV_PARAM_DETTILIM, &tl);
    EXPECT_EQ(tl, c.reduced && c.have ? floor_ticks : 1e75);
    if (c.have) {
      EXPECT_TRUE(bruteforce::feasible(*c.m, x));
    }
  }
}

struct HookCount {
  int calls = 0;
  int status = 0;
};

int count_hook(ZLVENV *, void *r) {
  auto *args = static_cast<RootSetupRecord *>(r);
  auto *h = static_cast<HookCount *>(args->setup);
  ++h->calls;
  return h->status;
}

// Levels of hidden 2149: -1 runs nothing, the default runs the sequential
// stages once and then no more on this environment; the hook runs exactly
// once and its status is returned.
TEST_F(BeforeLp, LevelsAndHook) {
  const bruteforce::Mip m = covering();
  struct Case {
    int level;
    bool stages;
    int hook_status;
  } const cases[] = {{-1, false, 0}, {1, false, 0}, {2, true, 0}, {0, true, 0}, {0, true, 1234}};
  for (const Case &c : cases) {
    ASSERT_EQ(ZLVsetintparam(handle, 2149, c.level), 0);
    load(m);
    HookCount h;
    h.status = c.hook_status;
    RootSetupRecord rec{1e75, 1e75, 0, 0, 0, nullptr, &h, 0};
    int ended = 7;
    EXPECT_EQ(beforelpheur_entry(env, lp, lp, nullptr, 1, count_hook, &rec, &ended), c.hook_status) << c.level;
    EXPECT_EQ(h.calls, 1) << c.level;
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(!seen.sources.empty(), c.stages) << c.level;
    for (const auto &x : seen.points) EXPECT_TRUE(bruteforce::feasible(m, x));
    int32_t now = 0;
    zlvparams_get_int(env, 2149, &now);
    EXPECT_EQ(now, c.level == 0 ? 1 : c.level) << "the default level becomes 1";
    if (c.level == 0) {
      // A second launch on the same environment runs no sequential stage.
      load(m);
      h.calls = 0;
      EXPECT_EQ(beforelpheur_entry(env, lp, lp, nullptr, 1, count_hook, &rec, nullptr), c.hook_status);
      EXPECT_EQ(h.calls, 1);
      EXPECT_TRUE(seen.sources.empty());
    }
    ASSERT_EQ(ZLVsetdefaults(handle), 0);
  }
  // Heuristics off: nothing runs and the hook still does.
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_HEUREFFORT, 0), 0);
  load(m);
  HookCount h;
  RootSetupRecord rec{1e75, 1e75, 0, 0, 0, nullptr, &h, 0};
  EXPECT_EQ(beforelpheur_entry(env, lp, lp, nullptr, 1, count_hook, &rec, nullptr), 0);
  EXPECT_EQ(h.calls, 1);
  EXPECT_TRUE(seen.sources.empty());
  // Without a hook the presolve utilities' form runs the stages only.
  ASSERT_EQ(ZLVsetdefaults(handle), 0);
  load(m);
  EXPECT_EQ(beforelpheur_entry(env, lp, lp, nullptr, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_FALSE(seen.sources.empty());
}

// A whole solve through the exports: the optimum is the enumerated one,
// and every parameter, the before-LP level included, is as it was.
TEST_F(BeforeLp, SolveKeepsParameters) {
  const bruteforce::Mip m = covering();
  const bruteforce::Result best = bruteforce::solve(m);
  ASSERT_TRUE(best.feasible);
  for (int level : {0, -1}) {
    ASSERT_EQ(ZLVsetdefaults(handle), 0);
    if (level != 0) {
      ASSERT_EQ(ZLVsetintparam(handle, 2149, level), 0);
    }
    int s = 0;
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    lp = ZLVcreateprob(handle, &s, "solve");
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    const std::vector<uint64_t> before = all_params(env);
    seen = Seen{};
    ASSERT_EQ(ZLVmipopt(handle, lp), 0);
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
    EXPECT_NEAR(obj, best.objective, 1e-6);
    int32_t now = 0;
    zlvparams_get_int(env, 2149, &now);
    EXPECT_EQ(now, level);
    EXPECT_EQ(all_params(env), before) << level;
    if (level == -1) {
      for (int src : seen.sources) EXPECT_NE(src, 44) << "level -1 runs no before-LP stage";
    }
  }
}

}  // namespace
