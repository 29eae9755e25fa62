// The LP-changing heuristics under failed allocations and budget stops:
// whichever allocation fails, or wherever the tick budget runs out, inside
// a heuristic run through the dispatcher, the node LP is back as it was
// afterwards (bounds, objective, rows, basis) and its next solve takes no
// iteration.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "heur/heur_lpstate.h"
#include "heur_nodelp.h"
#include "support/failalloc.h"
#include "support/newfault.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur_impact.h"
#include "zelvo/heur/mipheur2_round.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/runtime/detmt.h"

namespace {

using heurfix::Model;

// Covering rows over twelve binaries with a general integer and seven
// continuous columns in some of them, and a knapsack row over the
// binaries; the LP optimum is fractional.
Model mixed_covering(uint64_t seed, int nb = 12, int nc = 7, int m = 10) {
  auto next = [&](int lo, int hi) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + int((seed >> 33) % uint64_t(hi - lo + 1));
  };
  Model md;
  md.n = nb + 1 + nc;
  for (int j = 0; j < nb; ++j) {
    md.obj.push_back(next(1, 9));
    md.lb.push_back(0);
    md.ub.push_back(1);
    md.ctype += 'B';
  }
  md.obj.push_back(4);
  md.lb.push_back(0);
  md.ub.push_back(3);
  md.ctype += 'I';
  for (int j = 0; j < nc; ++j) {
    md.obj.push_back(2.5 + 0.5 * j);
    md.lb.push_back(0);
    md.ub.push_back(2);
    md.ctype += 'C';
  }
  for (int i = 0; i < m; ++i) {
    Model::Row r{'G', 1, {}, {}};
    for (int j = 0; j < nb; ++j)
      if (next(0, 2) == 0) {
        r.cols.push_back(j);
        r.vals.push_back(1);
      }
    if (r.cols.size() < 2) {
      r.cols = {i % nb, (i + 1) % nb};
      r.vals = {1, 1};
    }
    if (i % 3 == 0) {
      r.cols.push_back(nb);
      r.vals.push_back(0.5);
    }
    r.cols.push_back(nb + 1 + i % nc);
    r.vals.push_back(0.25);
    md.rows.push_back(r);
  }
  Model::Row k{'L', double(nb) / 2, {}, {}};
  for (int j = 0; j < nb; ++j) {
    k.cols.push_back(j);
    k.vals.push_back(1);
  }
  md.rows.push_back(k);
  return md;
}

// x0 needs x2 and x1 needs x3, at most three columns at one: the
// dependency graph level-order fixing walks.
Model precedences() {
  Model m;
  m.n = 4;
  m.obj = {-5, -4, 2, 1};
  m.lb = {0, 0, 0, 0};
  m.ub = {1, 1, 1, 1};
  m.ctype = "BBBB";
  m.rows.push_back({'L', 0, {0, 2}, {1, -1}});
  m.rows.push_back({'L', 0, {1, 3}, {1, -1}});
  m.rows.push_back({'L', 3, {0, 1, 2, 3}, {1, 1, 1, 1}});
  return m;
}

// One LP-changing heuristic run through the dispatcher on its model. The
// search has no cut pool, so the proof dive (code 9) learns no rows here;
// its learning path is swept by the last test.
struct RestoreCase {
  const char *name;
  int code;
  Model (*make)();
  int32_t options[2] = {0, 0};  // code 46: variant and mode
  bool callback = false;        // under an incumbent callback
  bool offers = false;          // the run without a stop offers a point
};

Model covering3() { return mixed_covering(3); }

const RestoreCase kCases[] = {
    {"code 2", 2, covering3, {}, false, true},
    {"code 3", 3, covering3},
    {"code 4", 4, covering3},
    {"code 5", 5, covering3},
    {"code 6", 6, covering3},
    {"code 7", 7, covering3},
    {"code 9", 9, covering3, {}, false, true},
    {"code 10", 10, covering3},
    {"code 33", 33, covering3, {}, false, true},
    {"code 43", 43, covering3},
    {"code 44", 44, covering3, {}, false, true},
    {"code 45", 45, covering3},
    {"level-order fixing, greedy", 46, precedences, {1, 1}, false, true},
    {"level-order fixing, dive", 46, precedences, {0, 0}, false, true},
    // Code 47 with a direct submission, and under an incumbent callback,
    // which sends its point through the fix-and-solve LP instead.
    {"code 47", 47, covering3, {}, false, true},
    {"code 47, incumbent callback", 47, covering3, {}, true, true},
};

int accept_all(ZLVCENVptr, void *, int, void *, double, double *, int *feas, int *action) {
  *feas = 1;
  *action = 0;
  return 0;
}

class HeurFailedAlloc : public heurfix::NodeLpTest {
 protected:
  void SetUp() override {
    heurfix::NodeLpTest::SetUp();
    // Code 47 runs on problems with a low-memory mark, which no problem
    // carries: its table entry is replaced by the run past that gate.
    contfix = heurmgr_set_code_fn(47, mipheur2_continuous_fix_dive_unmarked);
  }
  void TearDown() override {
    heurmgr_set_code_fn(47, contfix);
    heurfix::NodeLpTest::TearDown();
  }
  // Loads m through the exports and prepares its search and solved node
  // LP.
  void prepare(const Model &m) {
    ASSERT_NO_FATAL_FAILURE(create_problem("mip"));
    ASSERT_NO_FATAL_FAILURE(heurfix::load_model(handle, lp, m));
    ASSERT_NO_FATAL_FAILURE(start_search());
    ASSERT_NO_FATAL_FAILURE(finish_node());
  }
  // Prepares the case's model with its callback setting.
  void prepare(const RestoreCase &c, bool large = false) {
    ASSERT_EQ(ZLVsetincumbentcallbackfunc(handle, c.callback ? accept_all : nullptr, nullptr), 0);
    ASSERT_NO_FATAL_FAILURE(prepare(large && c.make == covering3 ? mixed_covering(3, 80, 40, 60) : c.make()));
  }

  int dispatch(int code, Allocator *alloc, int *found_out = nullptr, int32_t *options = nullptr) {
    int found = 0;
    double obj = 1e75;
    Allocator *saved = env->allocator;
    env->allocator = alloc;
    const int st = heurmgr_dispatch(env, state->heur, code, state, lp, nullptr, node, md, nullptr, record, nullptr,
                                    0, 0, 0, &found, &obj, options);
    env->allocator = saved;
    if (found_out != nullptr) *found_out = found;
    return st;
  }

  HeurRunFn contfix = nullptr;
};

// The node LP as before, and its next solve takes no iteration.
void expect_restored(ZLVENVptr handle, ZLVLPptr node, const LpState &before, const std::string &at) {
  const LpState after = lp_state(handle, node);
  EXPECT_EQ(after.lb, before.lb) << at;
  EXPECT_EQ(after.ub, before.ub) << at;
  EXPECT_EQ(after.obj, before.obj) << at;
  EXPECT_EQ(after.rows, before.rows) << at;
  EXPECT_EQ(after.cstat, before.cstat) << at;
  EXPECT_EQ(after.rstat, before.rstat) << at;
  ASSERT_EQ(ZLVdualopt(handle, node), 0) << at;
  EXPECT_EQ(ZLVgetitcnt(handle, node), 0) << at;
}

// The rounding dive without a node record (none exists yet): it dives all
// the same, answers 0 and leaves the node LP as it found it.
TEST_F(HeurFailedAlloc, RoundingDiveWithoutANodeRestoresTheNodeLp) {
  ASSERT_NO_FATAL_FAILURE(prepare(covering3()));
  const LpState before = lp_state(handle, node);
  const uint64_t draws = md->worker->random.state;
  int found = -1;
  double obj = 0;
  EXPECT_EQ(heurmgr_rounding_dive(env, state, lp, node, md, nullptr, nullptr, &found, &obj, 0), 0);
  EXPECT_NE(md->worker->random.state, draws) << "the dive drew no rule";
  EXPECT_EQ(md->worker->heur_depth, 0);
  expect_restored(handle, node, before, "without a node");
}

// A rounding dive whose node packing fails ends with that status before
// it draws its rule: the worker's generator is as it was.
TEST_F(HeurFailedAlloc, RoundingDivePackFailureDrawsNothing) {
  ASSERT_NO_FATAL_FAILURE(prepare(covering3()));
  ASSERT_EQ(md->packinfo, nullptr);
  const HeurRandomState before = md->worker->random;
  zelvo_test::FailAllocator fa(1);
  Allocator *saved = env->allocator;
  env->allocator = fa.get();
  int found = -1;
  double obj = 0;
  const int st = heurmgr_rounding_dive(env, state, lp, node, md, nullptr, record, &found, &obj, 0);
  env->allocator = saved;
  ASSERT_EQ(fa.failures(), 1);
  EXPECT_EQ(st, 1001);
  EXPECT_EQ(md->packinfo, nullptr) << "the packing record was made";
  EXPECT_EQ(md->worker->random.state, before.state);
  EXPECT_EQ(md->worker->random.rand_rule_prob, before.rand_rule_prob);
  EXPECT_EQ(found, 0);
}

// The probability of starting with the randomised rule learns from a
// successful dive: down by a tenth after the deterministic start, up by a
// tenth (without a cap) after the randomised one, and unchanged when the
// node point had at most one infeasibility. The node's count is taken
// from the point here, as the fixture evaluates no node.
TEST_F(HeurFailedAlloc, RoundingDiveRuleProbabilityLearnsFromSuccess) {
  const struct {
    uint64_t seed;
    int32_t ninf;  // of the node point
    double p, want;
  } cases[] = {
      {1, 3, 1e-9, 0.9e-9},  // deterministic start
      {1, 3, 2.0, 2.2},      // randomised start, above 1
      {2, 0, 1e-9, 1e-9},    // integral node point
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.seed) + " at " + std::to_string(c.p));
    ASSERT_NO_FATAL_FAILURE(prepare(mixed_covering(c.seed)));
    MipWorkerContext *w = md->worker;
    ASSERT_EQ(heurmgr_count_infeasible(env, lp, node, w->x, w->int_tol), c.ninf);
    w->node_ninf = -1;
    w->random.rand_rule_prob = c.p;
    int found = -1;
    double obj = 0;
    ASSERT_EQ(heurmgr_rounding_dive(env, state, lp, node, md, nullptr, record, &found, &obj, 0), 0);
    EXPECT_EQ(found, 1);
    EXPECT_LT(obj, 1e75);
    EXPECT_DOUBLE_EQ(w->random.rand_rule_prob, c.want);
  }
}

// Each case runs once per allocation it makes, the k-th failing in the
// k-th run, each run on a fresh search, until a run makes no failing
// request.
TEST_F(HeurFailedAlloc, NodeLpRestoredWhicheverAllocationFails) {
  for (const RestoreCase &c : kCases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    HeurTestHooks hooks{&calls, nullptr, [](void *h, const HeurCall *) { ++*static_cast<int *>(h); }, nullptr};
    int64_t failing = 0;
    for (int64_t k = 1;; ++k) {
      ASSERT_NO_FATAL_FAILURE(prepare(c));
      const LpState before = lp_state(handle, node);
      zelvo_test::FailAllocator fa(k);
      heurmgr_set_test_hooks(&hooks);
      int found = 0;
      int32_t options[2] = {c.options[0], c.options[1]};
      const int st = dispatch(c.code, fa.get(), &found, options);
      heurmgr_set_test_hooks(nullptr);
      if (fa.failures() == 0) {
        EXPECT_EQ(st, 0);
        expect_restored(handle, node, before, "without a failure");
        if (c.offers) {
          EXPECT_EQ(found, 1);
        }
        break;
      }
      ++failing;
      expect_restored(handle, node, before, "allocation " + std::to_string(k) + ", status " + std::to_string(st));
      if (HasFailure()) return;
      ASSERT_LT(k, 20000) << "the run keeps allocating";
    }
    EXPECT_GT(calls, 0) << "the code never ran";
    EXPECT_GT(failing, 0);
  }
}

// The same with the standard library's allocations throwing in turn: no
// exception leaves the dispatcher, a run whose allocation threw answers
// 1001 and the node LP is as before.
TEST_F(HeurFailedAlloc, NodeLpRestoredWhicheverLibraryAllocationThrows) {
  for (const RestoreCase &c : kCases) {
    SCOPED_TRACE(c.name);
    int64_t thrown = 0;
    for (long k = 0;; ++k) {
      ASSERT_NO_FATAL_FAILURE(prepare(c));
      const LpState before = lp_state(handle, node);
      int32_t options[2] = {c.options[0], c.options[1]};
      int st = 0;
      bool escaped = false;
      newfault::arm(k);
      try {
        st = dispatch(c.code, env->allocator, nullptr, options);
      } catch (const std::bad_alloc &) {
        escaped = true;
      }
      newfault::disarm();
      const bool fired = newfault::fired();
      const std::string at = "library allocation " + std::to_string(k) + ", status " + std::to_string(st);
      if (escaped) {
        ADD_FAILURE() << "std::bad_alloc left the dispatcher at " << at;
        break;
      }
      if (!fired) {
        EXPECT_EQ(st, 0);
        expect_restored(handle, node, before, "without a throw");
        break;
      }
      // A stable sort takes its buffer without throwing and sorts in
      // place without it: such a run goes on and answers 0.
      EXPECT_TRUE(st == 1001 || st == 0) << at;
      thrown += st == 1001;
      expect_restored(handle, node, before, at);
      if (HasFailure()) return;
      ASSERT_LT(k, 20000) << "the run keeps allocating";
    }
    EXPECT_GT(thrown, 0);
  }
}

// Impact fixing clears its found flag and objective before it takes its
// work arrays, which come from the environment's allocator: a run whose
// allocator fails there answers 1001 with nothing found, before it takes
// any memory of the standard library.
TEST_F(HeurFailedAlloc, ImpactFixingOutOfMemoryReportsNothingFound) {
  ASSERT_NO_FATAL_FAILURE(prepare(covering3()));
  int found = 1;
  double obj = 5;
  zelvo_test::FailAllocator fa(1, true);
  Allocator *saved = env->allocator;
  env->allocator = fa.get();
  newfault::arm(1000000);  // counts the library's allocations, throws none
  const int st = mipheur_impact_fixing(env, state, lp, node, md, nullptr, record, 15, nullptr, 14, 0, &found, &obj);
  const long library = newfault::counted();
  newfault::disarm();
  env->allocator = saved;
  EXPECT_GT(fa.failures(), 0);
  EXPECT_EQ(library, 0);
  EXPECT_EQ(st, 1001);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(obj, 1e75);
}

// The crossover (code 30) seeded by an incumbent, with the standard
// library's allocations throwing in turn: the run answers 1001 or 0, the
// node LP is as before and the worker's heuristic nesting is back at its
// level.
TEST_F(HeurFailedAlloc, CrossoverRestoresWhicheverLibraryAllocationThrows) {
  int64_t thrown = 0;
  for (long k = 0;; ++k) {
    ASSERT_NO_FATAL_FAILURE(prepare(covering3()));
    int found = 0;
    ASSERT_EQ(dispatch(2, env->allocator, &found), 0);
    ASSERT_EQ(found, 1) << "the crossover needs an incumbent";
    const LpState before = lp_state(handle, node);
    const int32_t depth = md->worker->heur_depth;
    int st = 0;
    bool escaped = false;
    newfault::arm(k);
    try {
      st = dispatch(30, env->allocator);
    } catch (const std::bad_alloc &) {
      escaped = true;
    }
    newfault::disarm();
    const bool fired = newfault::fired();
    const std::string at = "library allocation " + std::to_string(k) + ", status " + std::to_string(st);
    ASSERT_FALSE(escaped) << at;
    EXPECT_EQ(md->worker->heur_depth, depth) << at;
    expect_restored(handle, node, before, at);
    if (!fired) {
      EXPECT_EQ(st, 0);
      break;
    }
    EXPECT_TRUE(st == 1001 || st == 0) << at;
    thrown += st == 1001;
    if (HasFailure()) return;
    ASSERT_LT(k, 20000) << "the run keeps allocating";
  }
  EXPECT_GT(thrown, 0);
}

// Each case under a tick limit at 1/64, 2/64, ... 63/64 of the ticks its
// full run takes, on a larger covering model: the dispatcher answers 0 and
// the node LP is as before, the basis included (the restore runs past the
// exhausted budget). Where a code's LP solves finish between two limit
// checks, its run goes to the end under every limit; over the table the
// limit ends many runs early.
TEST_F(HeurFailedAlloc, NodeLpRestoredAfterABudgetStop) {
  int stopped = 0;  // runs the limit ended early
  for (const RestoreCase &c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(prepare(c, true));
    const DetClock *clock = detmt_env_clock(env);
    int32_t options[2] = {c.options[0], c.options[1]};
    const uint64_t start = clock->count;
    ASSERT_EQ(dispatch(c.code, env->allocator, nullptr, options), 0);
    const uint64_t full = clock->count - start;
    ASSERT_GT(full, 64u);
    for (uint64_t q = 1; q < 64; ++q) {
      ASSERT_NO_FATAL_FAILURE(prepare(c, true));
      const LpState before = lp_state(handle, node);
      int32_t opts[2] = {c.options[0], c.options[1]};
      int raw = 0;  // the heuristic's own status
      HeurTestHooks hooks{&raw, nullptr, nullptr, [](void *h, const HeurCall *, int s) { *static_cast<int *>(h) = s; }};
      heurmgr_set_test_hooks(&hooks);
      LimitFrame frame{};
      callback_limits_push(env, &frame, 1e75, detmt_count_to_ticks(full * q / 64));
      const int st = dispatch(c.code, env->allocator, nullptr, opts);
      callback_limits_pop(env);
      heurmgr_set_test_hooks(nullptr);
      if (callback_is_dettime_status(raw)) ++stopped;
      const std::string at = std::to_string(q) + "/64 of the ticks";
      EXPECT_EQ(st, 0) << at;
      expect_restored(handle, node, before, at);
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(stopped, 50) << "few runs were cut short";
}

}  // namespace

namespace {

// Code 9 with a cut pool, on an equality of even coefficients with an odd
// right-hand side: the rounded LP point fails and its proof row gives a
// cut that enters the node LP and stays there, as the dive's cuts do.
// Whichever allocation fails, the objective is as before, the bounds are
// as before within the global bounds the proof rows tightened, and
// the rows are those before plus at most the cuts of the run without a
// failure.
TEST_F(HeurFailedAlloc, ProofDiveWithAPoolUnderFailedAllocations) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COVERS, 2), 0);
  Model m;
  m.n = 6;
  for (int j = 0; j < m.n; ++j) {
    m.obj.push_back(1 + j % 3);
    m.lb.push_back(0);
    m.ub.push_back(60);
    m.ctype += 'I';
  }
  Model::Row r{'E', 21, {}, {}};
  for (int j = 0; j < m.n; ++j) {
    r.cols.push_back(j);
    r.vals.push_back(2 + 2 * (j % 2));
  }
  m.rows.push_back(r);
  auto with_pool = [&] {
    ASSERT_NO_FATAL_FAILURE(prepare(m));
    if (state->cutpool1 == nullptr) {
      ASSERT_EQ(mipcpool_newpool(env, 0, kCutDupExact, &state->cutpool1), 0);
      ASSERT_EQ(mipcpool_setslots(env, state->cutpool1, 1), 0);
    }
  };
  ASSERT_NO_FATAL_FAILURE(with_pool());
  const LpState clean_before = lp_state(handle, node);
  ASSERT_EQ(dispatch(9, env->allocator), 0);
  const int learned = lp_state(handle, node).rows - clean_before.rows;
  ASSERT_GT(learned, 0) << "the dive learned no cut";
  int64_t failing = 0;
  for (int64_t k = 1;; ++k) {
    ASSERT_NO_FATAL_FAILURE(with_pool());
    const LpState before = lp_state(handle, node);
    zelvo_test::FailAllocator fa(k);
    const int st = dispatch(9, fa.get());
    const LpState after = lp_state(handle, node);
    if (fa.failures() == 0) break;
    ++failing;
    const std::string at = "allocation " + std::to_string(k) + ", status " + std::to_string(st);
    // Bounds the proof rows tightened globally reach the node LP.
    for (int j = 0; j < m.n; ++j) {
      EXPECT_EQ(after.lb[size_t(j)], std::max(before.lb[size_t(j)], state->glb[j])) << at << ", column " << j;
      EXPECT_EQ(after.ub[size_t(j)], std::min(before.ub[size_t(j)], state->gub[j])) << at << ", column " << j;
    }
    EXPECT_EQ(after.obj, before.obj) << at;
    EXPECT_GE(after.rows, before.rows) << at;
    EXPECT_LE(after.rows, before.rows + learned) << at;
    if (HasFailure()) return;
    ASSERT_LT(k, 20000) << "the run keeps allocating";
  }
  EXPECT_GT(failing, 0);
}

}  // namespace
