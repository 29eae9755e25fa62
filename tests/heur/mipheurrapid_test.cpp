// The rapid search engine on callback fixtures (n = 0, conflicts
// everywhere, the leftmost accepted path, node limits), the reachability
// tables of the equality-knapsack search against enumeration, and both
// searches on small models: every point they submit satisfies the model
// as loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "../mipstruct/bruteforce.h"
#include "heur/heur_lpstate.h"
#include "heur_nodelp.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheurrapid.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// ---- Engine -------------------------------------------------------------------
// A fixture of callbacks: select takes the first free variable, propagate
// may report conflicts everywhere or forbid 1-1 on the pair (0, 1), and
// submit accepts from the accept-th complete assignment on.
struct Probe {
  int n = 0;
  int selects = 0, submits = 0, accept = 1;
  bool conflict_always = false, pair_rule = false;
  std::vector<int> select_args;
  std::vector<double> first_accepted;
};

int32_t probe_select(void *u, int32_t last, const double *lo, const double *up, DetClock *) {
  auto *p = static_cast<Probe *>(u);
  ++p->selects;
  p->select_args.push_back(last);
  for (int j = 0; j < p->n; ++j)
    if (up[j] - lo[j] > 0.5) return j;
  return -1;
}

void probe_propagate(void *u, RapidEngine *e, int32_t, int *conflict, DetClock *clock) {
  auto *p = static_cast<Probe *>(u);
  *conflict = p->conflict_always ? 1 : 0;
  if (p->pair_rule && e->lower[0] > 0.5 && e->upper[1] > 0.5) {
    if (e->lower[1] > 0.5)
      *conflict = 1;
    else
      mipheurrapid_engine_fix(e, 1, 0, clock);
  }
}

int probe_submit(void *u, ZLVENV *, ZLVLP *, const double *lower, int *found) {
  auto *p = static_cast<Probe *>(u);
  *found = ++p->submits >= p->accept ? 1 : 0;
  if (*found) p->first_accepted.assign(lower, lower + p->n);
  return 0;
}

class Engine : public heurfix::EnvTest {
 protected:
  void TearDown() override {
    mipheurrapid_engine_free(env, &e);
    EnvTest::TearDown();
  }
  void make(int n) {
    ASSERT_EQ(mipheurrapid_engine_create(env, &e, n), 0);
    probe.n = n;
    lo.assign(size_t(n), 0.0);
    up.assign(size_t(n), 1.0);
    e->lower = lo.data();
    e->upper = up.data();
  }
  int search(int *found, int *complete) {
    return mipheurrapid_search(env, nullptr, e, &probe, probe_select, probe_propagate, nullptr, probe_submit, found,
                               complete);
  }
  RapidEngine *e = nullptr;
  Probe probe;
  std::vector<double> lo, up;
};

TEST_F(Engine, NoVariables) {
  for (int accept : {1, 2}) {
    make(0);
    probe = Probe{};
    probe.accept = accept;
    int found = -1, complete = -1;
    ASSERT_EQ(search(&found, &complete), 0);
    EXPECT_EQ(probe.select_args, std::vector<int>{0});
    EXPECT_EQ(probe.submits, 1);
    EXPECT_EQ(found, accept == 1 ? 1 : 0);
    EXPECT_EQ(complete, 1);
    mipheurrapid_engine_free(env, &e);
  }
}

TEST_F(Engine, ConflictEverywhereClosesTheRootsTwoBranches) {
  make(3);
  probe.conflict_always = true;
  int found = -1, complete = -1;
  ASSERT_EQ(search(&found, &complete), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(complete, 1);
  EXPECT_EQ(e->nodes, 3);
  EXPECT_EQ(probe.selects, 1);
  EXPECT_EQ(probe.submits, 0);
  EXPECT_EQ(lo, std::vector<double>(3, 0.0));
  EXPECT_EQ(up, std::vector<double>(3, 1.0));
}

TEST_F(Engine, LeftmostAcceptedPathIsOnesWherePropagationAllows) {
  make(4);
  probe.pair_rule = true;  // 0 at one forces 1 to zero
  int found = -1, complete = -1;
  ASSERT_EQ(search(&found, &complete), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(complete, 0);  // branches at zero stay open
  EXPECT_EQ(probe.first_accepted, (std::vector<double>{1, 0, 1, 1}));
}

// Exhausting the tree gives the bounds back; a later acceptance stops with
// the fixings of its path in place.
TEST_F(Engine, NodeLimitsAndWhatTheBoundsHoldAfterwards) {
  // 3 free variables, nothing accepted: the full tree has 15 nodes.
  const struct {
    int64_t limit;
    int64_t nodes;
    int complete;
  } table[] = {{0, 1, 0}, {1, 2, 0}, {5, 6, 0}, {14, 15, 1}, {100, 15, 1}};
  for (const auto &t : table) {
    make(3);
    probe = Probe{};
    probe.n = 3;
    probe.accept = 1000;
    e->node_limit = t.limit;
    int found = -1, complete = -1;
    ASSERT_EQ(search(&found, &complete), 0);
    EXPECT_EQ(e->nodes, t.nodes) << t.limit;
    EXPECT_EQ(complete, t.complete) << t.limit;
    EXPECT_EQ(found, 0);
    if (t.complete) {
      EXPECT_EQ(lo, std::vector<double>(3, 0.0));
      EXPECT_EQ(up, std::vector<double>(3, 1.0));
      EXPECT_EQ(probe.submits, 8);
    }
    mipheurrapid_engine_free(env, &e);
  }
  // The last leaf accepted: no branch is left open.
  probe = Probe{};
  make(2);
  probe.accept = 4;
  int found = -1, complete = -1;
  ASSERT_EQ(search(&found, &complete), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(complete, 1);
  EXPECT_EQ(probe.first_accepted, (std::vector<double>{0, 0}));
}

// ---- Reachability tables ----------------------------------------------------------
TEST(KnapsackPairTable, MatchesEnumeration) {
  int s = 0;
  ZLVENVptr handle = ZLVopenZELVO(&s);
  ZLVENV *env = api_inner_env(handle);
  std::mt19937 gen(7);
  for (int round = 0; round < 60; ++round) {
    const int b = 1 + int(gen() % 7);
    std::vector<int32_t> p(static_cast<size_t>(b)), q(static_cast<size_t>(b));
    for (int i = 0; i < b; ++i) {
      p[size_t(i)] = int32_t(gen() % 4);
      q[size_t(i)] = int32_t(gen() % 4);
    }
    const int32_t rp = int32_t(gen() % 8), rq = int32_t(gen() % 8);
    int32_t *t = nullptr;
    int big = -1;
    ASSERT_EQ(mipheurrapid_pair_table(env, b, p.data(), rp, q.data(), rq, &t, &big), 0);
    ASSERT_EQ(big, 0);
    // Smallest i such that a subset of 0..i hits (x, y); -1 for (0, 0).
    std::vector<int32_t> want(size_t((rp + 1) * (rq + 1)), b);
    for (uint32_t mask = 1; mask < (1u << b); ++mask) {
      int sx = 0, sy = 0, top = 0;
      for (int i = 0; i < b; ++i)
        if (mask & (1u << i)) {
          sx += p[size_t(i)];
          sy += q[size_t(i)];
          top = i;
        }
      if (sx <= rp && sy <= rq) {
        int32_t &c = want[size_t(sx * (rq + 1) + sy)];
        c = std::min(c, int32_t(top));
      }
    }
    want[0] = -1;
    EXPECT_EQ(std::vector<int32_t>(t, t + want.size()), want) << "round " << round;
    void *v = t;
    zlvsys_free(env->allocator, &v);
  }
  // Zero coefficients leave (0, 0) at -1; a side above 10000 builds nothing.
  const int32_t z[2] = {0, 0};
  int32_t *t = nullptr;
  int big = -1;
  ASSERT_EQ(mipheurrapid_pair_table(env, 2, z, 1, z, 1, &t, &big), 0);
  EXPECT_EQ(t[0], -1);
  EXPECT_EQ(t[1], 2);
  void *v = t;
  zlvsys_free(env->allocator, &v);
  ASSERT_EQ(mipheurrapid_pair_table(env, 2, z, 10000, z, 1, &t, &big), 0);
  EXPECT_EQ(big, 1);
  EXPECT_EQ(t, nullptr);
  ASSERT_EQ(mipheurrapid_pair_table(env, 2, z, 9999, z, 0, &t, &big), 0);
  EXPECT_EQ(big, 0);
  v = t;
  zlvsys_free(env->allocator, &v);
  ZLVcloseZELVO(&handle);
}

// ---- Searches on models ------------------------------------------------------------
// Each load after a TearDown runs in a fresh environment.
class RapidModel : public heurfix::LazyNodeLpTest {
 protected:
  void load(const bruteforce::Mip &model) {
    m = model;
    ASSERT_NO_FATAL_FAILURE(open_lazily());
    ASSERT_NO_FATAL_FAILURE(create_problem("rapid"));
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    ASSERT_NO_FATAL_FAILURE(start_search());
    mipsoln_countintvars(env, lp, state);
    ASSERT_NO_FATAL_FAILURE(finish_node());
  }
  // Cliques of the equality rows (kind 1) or of every row (kind 0).
  // with_lists: whether the table keeps per-column occurrence lists.
  void cliques_from_rows(int kind_of_l, int with_lists = 1) {
    CliqueTable *t = nullptr;
    ASSERT_EQ(mipcliq_table_create(env, &t, m.cols(), with_lists, nullptr), 0);
    for (const auto &r : m.rows) {
      if (r.sense == 'G' || r.rhs != 1) continue;
      std::vector<int32_t> lit;
      for (int c : r.cols) lit.push_back(c + 1);
      ASSERT_EQ(mipcliq_add_clique(env, t, int32_t(lit.size()), lit.data(), r.sense == 'E' ? 1 : kind_of_l, nullptr,
                                   nullptr),
                0);
    }
    state->cliques = t;
  }
  // The incumbent, which must satisfy the model as loaded, and its source.
  int incumbent_source(std::vector<double> *x) {
    if (!mipincum_has_solution(state->incumbent)) return -1;
    const double *v = mipincum_solution_get_x(&state->incumbent->record->solution);
    x->assign(v, v + m.cols());
    return state->incumbent->record->solution.origin;
  }

  bruteforce::Mip m;
};

// Set partitioning over 6 columns with a side row that no clique holds:
// the leftmost complete point (x0 = 1, x3 = 1) fails it, the search goes on.
bruteforce::Mip partitioning(char extra_type = 'B') {
  bruteforce::Mip m;
  m.obj = {3, 2, 4, 1, 5, 2};
  m.lb.assign(6, 0);
  m.ub.assign(6, 1);
  m.ctype = "BBBBBB";
  m.ctype[5] = extra_type;
  m.rows.push_back(bruteforce::Row{'E', 1, 0, {0, 1, 2}, {1, 1, 1}});
  m.rows.push_back(bruteforce::Row{'E', 1, 0, {2, 3, 4}, {1, 1, 1}});
  m.rows.push_back(bruteforce::Row{'E', 1, 0, {4, 5, 0}, {1, 1, 1}});
  m.rows.push_back(bruteforce::Row{'L', 1, 0, {0, 3}, {1, 1}});
  return m;
}

TEST_F(RapidModel, CliqueSearchFindsAPartitionBeyondAFailedLeaf) {
  load(partitioning());
  cliques_from_rows(0);
  const LpState before = lp_state(handle, node);
  for (int deep : {0, 1}) {
    int found = -1, complete = -1;
    double obj = 0;
    ASSERT_EQ(mipheurrapid_run(env, state, lp, node, md, nullptr, record, 0, deep, &found, &obj, &complete, 0), 0);
    ASSERT_EQ(found, deep == 0 ? 1 : 0) << deep;  // the second run finds nothing better
    std::vector<double> x;
    ASSERT_EQ(incumbent_source(&x), 50);
    EXPECT_TRUE(bruteforce::feasible(m, x));
    EXPECT_TRUE(lp_state(handle, node) == before);
    EXPECT_EQ(md->worker->code42_done, 0);
    EXPECT_EQ(md->worker->heur_depth, 0);
  }
  // Through the dispatcher's code table, options {deep, bounds source, complete}.
  int32_t opt[3] = {0, 1, -1};
  HeurCall call{env, state, lp, nullptr, node, md, nullptr, record, nullptr, 0, 0, 0, opt, 42, 1e75, 0};
  int found = -1;
  double obj = 0;
  ASSERT_NE(heurmgr_code_fn(42), nullptr);
  ASSERT_EQ(heurmgr_code_fn(42)(&call, &found, &obj), 0);
  EXPECT_EQ(opt[2], 0);  // stopped at an accepted point with branches left
}

// The search reads the cliques of each literal from the table's own
// occurrence lists when it keeps them and builds them otherwise: both give
// the same point, verdict and completeness.
TEST_F(RapidModel, CliqueSearchSameWithAndWithoutTheTablesLists) {
  std::vector<double> point[2];
  int complete[2] = {-1, -1};
  for (int lists : {1, 0}) {
    TearDown();
    load(partitioning());
    cliques_from_rows(0, lists);
    int found = -1;
    double obj = 0;
    ASSERT_EQ(mipheurrapid_run(env, state, lp, node, md, nullptr, record, 0, 1, &found, &obj, &complete[lists], 0),
              0);
    ASSERT_EQ(found, 1) << lists;
    ASSERT_EQ(incumbent_source(&point[lists]), 50);
  }
  EXPECT_EQ(point[0], point[1]);
  EXPECT_EQ(complete[0], complete[1]);
}

// Without a node the node LP keeps the fixings of the offered point
// instead of taking the search's bounds and being solved again; the
// search's own verdict says a point was found.
TEST_F(RapidModel, CliqueSearchWithoutANodeKeepsTheOfferedFixings) {
  load(partitioning());
  cliques_from_rows(0);
  int found = -1, complete = -1, infeasible = -1;
  double obj = 0;
  ASSERT_EQ(mipheurrapid_run_verdict(env, state, lp, node, md, nullptr, nullptr, 0, 0, &found, &obj, &complete,
                                     &infeasible, 0),
            0);
  ASSERT_EQ(found, 1);
  EXPECT_EQ(infeasible, 0);
  std::vector<double> x;
  ASSERT_EQ(incumbent_source(&x), 50);
  EXPECT_TRUE(fixed_at(handle, node, x));
}

// The verdict: an odd cycle of exactly-one pairs has no 0/1 point, and the
// search runs through its tree; a partitioning that the search solves
// proves nothing.
TEST_F(RapidModel, CliqueSearchVerdict) {
  bruteforce::Mip odd;
  odd.obj = {1, 1, 1};
  odd.lb.assign(3, 0);
  odd.ub.assign(3, 1);
  odd.ctype = "BBB";
  odd.rows.push_back(bruteforce::Row{'E', 1, 0, {0, 1}, {1, 1}});
  odd.rows.push_back(bruteforce::Row{'E', 1, 0, {1, 2}, {1, 1}});
  odd.rows.push_back(bruteforce::Row{'E', 1, 0, {0, 2}, {1, 1}});
  const struct {
    const char *what;
    bruteforce::Mip model;
    int infeasible;
  } table[] = {{"odd cycle", odd, 1}, {"partitioning", partitioning(), 0}};
  for (const auto &t : table) {
    load(t.model);
    cliques_from_rows(0);
    int found = -1, complete = -1, infeasible = -1;
    double obj = 0;
    ASSERT_EQ(mipheurrapid_run_verdict(env, state, lp, node, md, nullptr, record, 0, 0, &found, &obj, &complete,
                                       &infeasible, 0),
              0)
        << t.what;
    EXPECT_EQ(infeasible, t.infeasible) << t.what;
    EXPECT_EQ(found, 1 - t.infeasible) << t.what;
    TearDown();
  }
  handle = nullptr;
}

// x0 + x2 = 1, x1 + x2 = 1 and 5 x0 + 5 x1 + 2 x3 <= 5, whose clique
// {x0, x1} is a plain one: with no packing row left loose the search takes
// it as exactly-one and runs through a tree that misses (0, 0, 1, x3). An
// exhausted search over such a narrowed model proves nothing.
TEST_F(RapidModel, CliqueSearchVerdictIgnoresPlainCliquesMadeExact) {
  bruteforce::Mip k;
  k.obj = {1, 1, 1, 1};
  k.lb.assign(4, 0);
  k.ub.assign(4, 1);
  k.ctype = "BBBB";
  k.rows.push_back(bruteforce::Row{'E', 1, 0, {0, 2}, {1, 1}});
  k.rows.push_back(bruteforce::Row{'E', 1, 0, {1, 2}, {1, 1}});
  k.rows.push_back(bruteforce::Row{'L', 5, 0, {0, 1, 3}, {5, 5, 2}});
  load(k);
  CliqueTable *t = nullptr;
  ASSERT_EQ(mipcliq_table_create(env, &t, k.cols(), 1, nullptr), 0);
  const int32_t e0[] = {1, 3}, e1[] = {2, 3}, p[] = {1, 2};
  ASSERT_EQ(mipcliq_add_clique(env, t, 2, e0, MIPCLIQ_EXACTLY, nullptr, nullptr), 0);
  ASSERT_EQ(mipcliq_add_clique(env, t, 2, e1, MIPCLIQ_EXACTLY, nullptr, nullptr), 0);
  ASSERT_EQ(mipcliq_add_clique(env, t, 2, p, MIPCLIQ_PACKING, nullptr, nullptr), 0);
  state->cliques = t;
  int found = -1, complete = -1, infeasible = -1;
  double obj = 0;
  ASSERT_EQ(mipheurrapid_run_verdict(env, state, lp, node, md, nullptr, record, 0, 0, &found, &obj, &complete,
                                     &infeasible, 0),
            0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(complete, 1);
  EXPECT_EQ(infeasible, 0);
}

// Not pure binary, or no clique table: switched off for the solve.
TEST_F(RapidModel, CliqueSearchSwitchesOffOnUnsuitedProblems) {
  for (int variant : {0, 1}) {
    load(partitioning(variant == 0 ? 'I' : 'B'));
    if (variant == 0) cliques_from_rows(0);
    int found = -1;
    double obj = 0;
    ASSERT_EQ(mipheurrapid_run(env, state, lp, node, md, nullptr, record, 0, 1, &found, &obj, nullptr, 0), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(obj, 1e75);
    EXPECT_EQ(md->worker->code42_done, 1) << variant;
    EXPECT_FALSE(mipincum_has_solution(state->incumbent));
    TearDown();
  }
  handle = nullptr;
}

// Two rows 2a + b + c + 3d = 4 and a + 2b + 2d = 2 (no 0/1 solution but
// the forced ones below), a third row and a slack per variant.
TEST_F(RapidModel, KnapsackSearchCases) {
  const struct {
    const char *what;
    double rhs0;
    bool slack;
    bool solvable;
    char slack_type;
    int covers;
    int found, infeasible;
    size_t rows = 3;  // rows kept
  } table[] = {
      {"exact solution", 4, false, true, 'C', 0, 1, 0},
      {"rhs 5 - 1e-11 read as 5", 5 - 1e-11, false, true, 'C', 0, 1, 0},
      {"no 0/1 solution, no slack", 4, false, false, 'C', 0, 0, 1},
      {"slack forced to one, cuts off", 4, true, false, 'C', -1, 1, 0},
      {"integer slack forced to one, cuts off", 4, true, false, 'I', -1, 1, 0},
      {"one row: no pair table, the check decides", 4, false, true, 'C', 0, 1, 0, 1},
      {"two rows without a 0/1 solution, one pair table", 4, false, false, 'C', 0, 0, 1, 2},
  };
  for (const auto &t : table) {
    bruteforce::Mip k;
    k.obj = {1, 2, 1, 3, 0};
    k.lb.assign(5, 0);
    k.ub = {1, 1, 1, 1, 4};
    k.ctype = "BBBB";
    k.ctype += t.slack_type;
    if (t.solvable && t.rhs0 > 4.5) {
      // 2a + b + c + 3d = 5: a, d = 1 with a + 2b + 2d = 3 and c + d = 1.
      k.rows.push_back(bruteforce::Row{'E', t.rhs0, 0, {0, 1, 2, 3}, {2, 1, 1, 3}});
      k.rows.push_back(bruteforce::Row{'E', 3, 0, {0, 1, 3}, {1, 2, 2}});
      k.rows.push_back(bruteforce::Row{'E', 1, 0, {2, 3}, {1, 1}});
    } else if (t.solvable) {
      k.rows.push_back(bruteforce::Row{'E', 4, 0, {0, 1, 2, 3}, {2, 1, 1, 3}});  // a, b, c
      k.rows.push_back(bruteforce::Row{'E', 3, 0, {0, 1, 3}, {1, 2, 2}});
      k.rows.push_back(bruteforce::Row{'E', 1, 0, {2, 3}, {1, 1}});
    } else {
      // Row 1 needs an even sum of {a, 2b, 2d} = 3: impossible, unless its
      // slack takes one.
      k.rows.push_back(bruteforce::Row{'E', 4, 0, {0, 1, 2, 3}, {2, 1, 1, 3}});
      k.rows.push_back(bruteforce::Row{'E', 3, 0, {1, 3}, {2, 2}});
      k.rows.push_back(bruteforce::Row{'E', 1, 0, {2, 3}, {1, 1}});
      if (t.slack) {
        k.rows[1].cols.push_back(4);
        k.rows[1].vals.push_back(1);
      }
    }
    k.rows.resize(t.rows);
    if (!t.slack) {
      k.obj.pop_back();
      k.lb.pop_back();
      k.ub.pop_back();
      k.ctype.pop_back();
    }
    load(k);
    ZLVsetintparam(handle, ZLV_PARAM_COVERS, t.covers);
    const LpState before = lp_state(handle, node);
    int found = -1, infeasible = -1;
    double obj = 0;
    ASSERT_EQ(mipheurrapid_knapsack_run(env, state, lp, node, md, nullptr, record, &found, &obj, &infeasible, 0), 0)
        << t.what;
    EXPECT_EQ(found, t.found) << t.what;
    EXPECT_EQ(infeasible, t.infeasible) << t.what;
    EXPECT_TRUE(lp_state(handle, node) == before) << t.what;
    std::vector<double> x;
    if (t.found) {
      ASSERT_EQ(incumbent_source(&x), 36) << t.what;
      EXPECT_TRUE(bruteforce::feasible(m, x)) << t.what;
    } else {
      EXPECT_EQ(incumbent_source(&x), -1) << t.what;
    }
    TearDown();
  }
  handle = nullptr;
}

// The structure test the root's call is gated by: it refuses what the
// search refuses on the data alone (a second slack in a row is left to the
// search), and takes every system the search solves.
TEST_F(RapidModel, KnapsackStructureTest) {
  const struct {
    const char *what;
    char sense;
    double rhs, coef, slack_coef, slack_cost;
    const char *ctype;
    bool applies, found;
  } table[] = {
      {"equality rows over binaries", 'E', 4, 2, 0, 0, "BBBB", true, true},
      {"unit slack", 'E', 4, 2, 1, 0, "BBBBC", true, true},
      {"integer unit slack", 'E', 4, 2, 1, 0, "BBBBI", true, true},
      {"two slacks in a row: the search refuses", 'E', 4, 2, 1, 0, "BBBBCC", true, false},
      {"an 'L' row", 'L', 4, 2, 0, 0, "BBBB", false, false},
      {"a negative entry", 'E', 4, -2, 0, 0, "BBBB", false, false},
      {"a fractional right-hand side", 'E', 3.5, 2, 0, 0, "BBBB", false, false},
      {"a slack with a cost", 'E', 4, 2, 1, 1, "BBBBC", false, false},
      {"a slack entry of 2", 'E', 4, 2, 2, 0, "BBBBC", false, false},
  };
  for (const auto &t : table) {
    bruteforce::Mip k;
    k.obj = {1, 2, 1, 3};
    k.ctype = t.ctype;
    // 2a + b + c + 3d = 4 (a, b, c), a + 2b + 2d = 3, c + d = 1.
    k.rows.push_back(bruteforce::Row{t.sense, t.rhs, 0, {0, 1, 2, 3}, {t.coef, 1, 1, 3}});
    k.rows.push_back(bruteforce::Row{'E', 3, 0, {0, 1, 3}, {1, 2, 2}});
    k.rows.push_back(bruteforce::Row{'E', 1, 0, {2, 3}, {1, 1}});
    for (size_t j = 4; j < k.ctype.size(); ++j) {
      k.obj.push_back(t.slack_cost);
      k.rows[0].cols.push_back(int(j));
      k.rows[0].vals.push_back(t.slack_coef);
    }
    k.lb.assign(k.ctype.size(), 0);
    k.ub.assign(k.ctype.size(), 1);
    for (size_t j = 4; j < k.ctype.size(); ++j) k.ub[j] = 4;
    load(k);
    EXPECT_EQ(mipheurrapid_knapsack_applies(env, state, lp), t.applies) << t.what;
    int found = -1;
    ASSERT_EQ(mipheurrapid_knapsack_run(env, state, lp, node, md, nullptr, record, &found, nullptr, nullptr, 0), 0)
        << t.what;
    EXPECT_EQ(found, int(t.found)) << t.what;
    TearDown();
  }
  handle = nullptr;
}

// Without a solution at zero slacks the cut "slacks sum to at least 1"
// goes through the state's cut pool into the node LP; with a slack that
// may be negative the cut would not hold and none is added. The searches
// with one slack forced to one run either way.
TEST_F(RapidModel, KnapsackCutNeedsNonNegativeSlacks) {
  for (double slack_lb : {0.0, -1.0}) {
    bruteforce::Mip k;
    k.obj = {1, 2, 1, 3, 0};
    k.lb = {0, 0, 0, 0, slack_lb};
    k.ub = {1, 1, 1, 1, 4};
    k.ctype = "BBBBI";
    k.rows.push_back(bruteforce::Row{'E', 4, 0, {0, 1, 2, 3}, {2, 1, 1, 3}});
    k.rows.push_back(bruteforce::Row{'E', 3, 0, {1, 3, 4}, {2, 2, 1}});
    k.rows.push_back(bruteforce::Row{'E', 1, 0, {2, 3}, {1, 1}});
    load(k);
    ASSERT_EQ(mipcpool_newpool(env, 0, kCutDupParallel, &state->cutpool1), 0);
    ASSERT_NE(mipcpool_cutlist(state->cutpool1, 0), nullptr);
    const int rows = ZLVgetnumrows(handle, node);
    int found = -1, infeasible = -1;
    double obj = 0;
    ASSERT_EQ(mipheurrapid_knapsack_run(env, state, lp, node, md, nullptr, record, &found, &obj, &infeasible, 0), 0);
    EXPECT_EQ(found, 1) << slack_lb;
    EXPECT_EQ(infeasible, 0);
    std::vector<double> x;
    ASSERT_EQ(incumbent_source(&x), 36);
    EXPECT_TRUE(bruteforce::feasible(m, x));
    if (slack_lb == 0.0) {
      ASSERT_EQ(ZLVgetnumrows(handle, node), rows + 1);
      double rhs = 0, coef = 0;
      char sense = 0;
      ASSERT_EQ(ZLVgetrhs(handle, node, &rhs, rows, rows), 0);
      ASSERT_EQ(ZLVgetsense(handle, node, &sense, rows, rows), 0);
      ASSERT_EQ(ZLVgetcoef(handle, node, rows, 4, &coef), 0);
      // s >= 1, in whichever sense the pool stored it.
      EXPECT_TRUE((sense == 'G' && coef > 0) || (sense == 'L' && coef < 0)) << sense << " " << coef;
      EXPECT_NEAR(rhs / coef, 1.0, 1e-12);
    } else {
      EXPECT_EQ(ZLVgetnumrows(handle, node), rows);
    }
    mipcpool_freepool(env, &state->cutpool1);
    TearDown();
  }
  handle = nullptr;
}

}  // namespace
