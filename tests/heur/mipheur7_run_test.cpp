// The sub-MIP run on a small search (its outcomes, the hand-back through
// the node LP, the cutoff of a maximisation), the adaptive fixing rate of
// the neighbourhoods and the crossover's population insertion.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class RunTest : public MipTest {
 protected:
  // The node LP's dual norms, set to one value, and the head they belong to.
  struct NodeNorms {
    std::vector<double> norms;
    std::vector<int32_t> head;
  };
  void set_node_norms(double value, NodeNorms *nn) {
    ASSERT_NE(ouris_has_dnorms(node), 0);
    int32_t len = 0;
    query_getdnorms(env, node, nullptr, nullptr, &len);
    ASSERT_GT(len, 0);
    nn->norms.assign(size_t(len), value);
    nn->head.assign(size_t(len), 0);
    std::vector<double> now(size_t(len), 0.0);
    ASSERT_EQ(query_getdnorms(env, node, now.data(), nn->head.data(), &len), 0);
    ASSERT_EQ(oddutil_copydnorms(env, node, nn->norms.data(), nn->head.data(), len), 0);
  }
  // The node LP's dual norms as they stand.
  std::vector<double> node_norms(NodeNorms *nn) {
    int32_t len = int32_t(nn->norms.size());
    std::vector<double> now(nn->norms.size(), 0.0);
    EXPECT_EQ(query_getdnorms(env, node, now.data(), nn->head.data(), &len), 0);
    return now;
  }
  // Three integer columns in [0, 3] and a continuous one in [0, 10]:
  // objective sense * (x0 + 2 x1 + 3 x2 + y), rows x0 + x1 + x2 >= 2 and
  // y >= 0.5 x0 (y - 0.5 x0 >= 0). Badly scaled: 1000 x0 + 1e-8 x1 + x2 >= 2
  // and y >= 500 x0 instead, which the node LP solve scales; x1's factor
  // is raised for its bound range [0, 3], which a fixing of x1 would not do.
  // Knapsack: objective 4 x0 + 5 x1 + 8 x2 + y, rows
  // 3 x0 + 5 x1 + 7 x2 + y >= 11 and 4 x0 + 2 x1 + 5 x2 - y >= 6, which
  // the sub-MIP's presolve cannot solve.
  void build(int sense, bool badly_scaled = false, bool knapsack = false) {
    const double obj[] = {1, 2, 3, 1}, rhs[] = {2, 0}, lb[] = {0, 0, 0, 0}, ub[] = {3, 3, 3, 10};
    const int beg[] = {0, 2, 3, 4}, cnt[] = {2, 1, 1, 1}, ind[] = {0, 1, 0, 0, 1};
    const double plain[] = {1, -0.5, 1, 1, 1}, skewed[] = {1000, -500, 1e-8, 1, 1};
    const double *val = badly_scaled ? skewed : plain;
    const double kobj[] = {4, 5, 8, 1}, krhs[] = {11, 6}, kval[] = {3, 4, 5, 2, 7, 5, 1, -1};
    const int kbeg[] = {0, 2, 4, 6}, kcnt[] = {2, 2, 2, 2}, kind[] = {0, 1, 0, 1, 0, 1, 0, 1};
    if (knapsack) {
      ASSERT_EQ(ZLVcopylp(handle, lp, 4, 2, sense, kobj, krhs, "GG", kbeg, kcnt, kind, kval, lb, ub, nullptr), 0)
          << errors;
    } else {
      ASSERT_EQ(ZLVcopylp(handle, lp, 4, 2, sense, obj, rhs, "GG", beg, cnt, ind, val, lb, ub, nullptr), 0) << errors;
    }
    ASSERT_EQ(ZLVcopyctype(handle, lp, "IIIC"), 0);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    md = lp->mipdata;
    state = md->search;
    w = md->worker;
    Allocator *a = env->allocator;
    state->glb = static_cast<double *>(zlvsys_calloc(a, 6, sizeof(double)));
    state->gub = static_cast<double *>(zlvsys_calloc(a, 6, sizeof(double)));
    for (int j = 0; j < 4; ++j) {
      state->glb[j] = lb[j];
      state->gub[j] = ub[j];
    }
    state->gub[4] = state->gub[5] = 1e75;
    int st = 0;
    node = load_cloneprob(env, lp, &st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(ZLVchgprobtype(handle, node, ZLV_PROB_LP), 0) << errors;
    int64_t i = 0, t = 0;
    double z = 0;
    NodeLpOutcome out{0, -1};
    ASSERT_EQ(mipslvlp_solvenodelp(env, state, node, md, nullptr, lp->lpdata->ctype, 0, &out, &i, &t, &z, w->x), 0);
    w->node_obj = z;
  }
  void TearDown() override {
    if (node != nullptr) ZLVfreeprob(handle, &node);
    MipTest::TearDown();
  }
  struct Result {
    int status = -9, found = -9, substat = -9, outcome = -9;
    double objective = 0;
    std::vector<double> values;
  };
  Result run(std::vector<double> lb, std::vector<double> ub, int mode = 0, int32_t threshold = 2100000000) {
    Result r;
    r.values.assign(4, -7.0);
    r.status = mipheur7_run_submip(env, state, lp, node, md, nullptr, nullptr, mode, threshold, lb.data(), ub.data(),
                                   nullptr, &r.found, &r.objective, r.values.data(), &r.substat, 0, -1, 0, 23,
                                   &r.outcome);
    return r;
  }
  // Offers x as a solution of the search.
  void incumbent(const std::vector<double> &x) {
    int acc = 0;
    double obj = 0;
    ASSERT_EQ(heurmgr_submitsol(env, state, nullptr, lp, w, 1, 0, 0, 1, x.data(), 1, &acc, &obj), 0) << errors;
    ASSERT_EQ(acc, 1);
  }
  MipData *md = nullptr;
  MipSearchState *state = nullptr;
  MipWorkerContext *w = nullptr;
  ZLVLP *node = nullptr;
};

TEST_F(RunTest, Outcomes) {
  build(1);
  // Every column fixed at a feasible point: no sub-MIP, one LP solve and
  // the point offered (y settles at 0.5 by the LP).
  Result r = run({1, 1, 0, 0}, {1, 1, 0, 10});
  EXPECT_EQ(r.status, 0) << errors;
  EXPECT_EQ(r.substat, 101);
  EXPECT_EQ(r.outcome, 2);
  EXPECT_EQ(r.found, 1);
  EXPECT_NEAR(r.objective, 3.5, 1e-9);
  // Fixings are clamped into the global bounds (x0 at 5 becomes 3).
  std::vector<double> lb = {5, 0, 0, 0}, ub = {5, 0, 0, 10};
  r = run(lb, ub);
  EXPECT_EQ(r.outcome, 2);
  EXPECT_EQ(r.found, 0);  // 3 + 1.5 is not better than 3.5
  // The free sub-MIP finds the optimum x1 = 2 ... or x0 = 2: 2 + 1 = 3.
  r = run({0, 0, 0, 0}, {3, 3, 3, 10});
  EXPECT_EQ(r.status, 0) << errors;
  EXPECT_EQ(r.found, 1);
  EXPECT_NEAR(r.objective, 3.0, 1e-9);
  EXPECT_EQ(r.values[3], -7.0);  // continuous entries are not written
  // With the incumbent at the optimum a point of equal objective is not
  // offered.
  r = run({0, 0, 0, 0}, {3, 3, 3, 10});
  EXPECT_EQ(r.found, 0);
  EXPECT_TRUE(r.outcome == 2 || r.outcome == 3) << r.outcome;
  // Crossing global bounds end the run at once.
  MipSubmipCounters before{}, after{};
  mipheur7_counters(&before);
  state->glb[2] = 2;
  state->gub[2] = 1;
  r = run({0, 0, 0, 0}, {3, 3, 3, 10});
  mipheur7_counters(&after);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.substat, 103);
  EXPECT_EQ(r.outcome, 4);
  EXPECT_EQ(after.runs, before.runs);  // no sub-MIP was built
}

// A sub-MIP larger than the threshold is first only presolved; when its
// presolved problem is still larger the run ends there with outcome 6.
TEST_F(RunTest, OversizedSubMipEndsAfterItsPresolve) {
  build(1, false, true);
  incumbent({0, 0, 2, 0});  // 16; the optimum is 13 (x0 = 2, x1 = 1)
  MipSubmipCounters before{}, after{};
  mipheur7_counters(&before);
  Result r = run({0, 0, 0, 0}, {3, 3, 3, 10}, 0, 3);
  mipheur7_counters(&after);
  EXPECT_EQ(r.status, 0) << errors;
  EXPECT_TRUE(r.substat == 203 || r.substat == 204) << r.substat;
  EXPECT_EQ(r.outcome, 6);
  EXPECT_EQ(r.found, 0);
  EXPECT_EQ(after.solves - before.solves, 1);
  // Within the threshold the same sub-MIP is solved at once.
  r = run({0, 0, 0, 0}, {3, 3, 3, 10}, 0, 4);
  EXPECT_EQ(r.found, 1);
  EXPECT_NEAR(r.objective, 13.0, 1e-9);
  EXPECT_NE(r.outcome, 6);
}

// A sub-MIP that stops on its solution limit with a solution taken is
// solved again with the nodes it has left, also when none are left: the
// next pass runs on a node limit of 0 rather than the run ending there.
TEST_F(RunTest, SolutionLimitStopPassesOnWithTheNodesLeft) {
  build(1, false, true);
  incumbent({0, 0, 2, 0});  // 16; the optimum is 13
  w->submip_nodelim = 0;
  MipSubmipCounters before{}, after{};
  mipheur7_counters(&before);
  Result r = run({0, 0, 0, 0}, {3, 3, 3, 10});
  mipheur7_counters(&after);
  EXPECT_EQ(r.status, 0) << errors;
  EXPECT_EQ(r.found, 1);
  // The first pass stops on its solution; the later ones, at the root,
  // lower the cutoff until the sub-MIP is solved.
  EXPECT_GT(after.solves - before.solves, 1);
  EXPECT_EQ(r.substat, 101);
  EXPECT_EQ(r.outcome, 2);
  EXPECT_NEAR(r.objective, 13.0, 1e-9);
}

TEST_F(RunTest, FixingsThatContradictTheRowsAreInfeasible) {
  build(1);
  Result r = run({0, 0, 0, 0}, {0, 0, 1, 10});  // x2 <= 1 leaves x0 + x1 + x2 >= 2 out of reach
  EXPECT_EQ(r.status, 0) << errors;
  EXPECT_EQ(r.found, 0);
  EXPECT_TRUE(r.outcome == 3 || r.outcome == 4) << r.outcome;
}

TEST_F(RunTest, MaximisationCutoffBelowTheIncumbent) {
  // max x0 + 2 x1 + 3 x2 + y: the optimum sets every column at its upper
  // bound (28). A worse incumbent is improved; at the optimum the sub-MIP
  // under the cutoff has no point.
  build(-1);
  incumbent({3, 3, 0, 10});
  Result r = run({0, 0, 0, 0}, {3, 3, 3, 10});
  EXPECT_TRUE(r.status == 0 || r.status == 101) << errors;  // 101: the stop test sees the optimum
  EXPECT_EQ(r.found, 1);
  EXPECT_NEAR(r.objective, -28.0, 1e-9);  // internal minimisation form
  EXPECT_NEAR(mipincum_get_objval(state->incumbent), -28.0, 1e-9);
  r = run({0, 0, 0, 0}, {3, 3, 3, 10});
  EXPECT_EQ(r.found, 0);
  EXPECT_TRUE(r.outcome == 2 || r.outcome == 3) << r.outcome;
}

// The node LP as stored: scaled objective, bounds and matrix, and the factors.
struct StoredLp {
  std::vector<double> obj, lb, ub, matval, rowscale, colscale;
  int32_t scale_mode = 0;
  bool scaled = false;
  explicit StoredLp(const ZLVLP *p) {
    const LpData *d = p->lpdata;
    obj.assign(d->obj, d->obj + d->cols);
    lb.assign(d->lb, d->lb + d->cols);
    ub.assign(d->ub, d->ub + d->cols);
    for (int32_t j = 0; j < d->cols; ++j) matval.insert(matval.end(), d->matval + d->matbeg[j], d->matval + d->matend[j]);
    if (d->rowscale != nullptr) rowscale.assign(d->rowscale, d->rowscale + d->rows);
    if (d->colscale != nullptr) colscale.assign(d->colscale, d->colscale + d->cols);
    scale_mode = d->scale_mode;
    scaled = ouris_is_scaled(p) != 0;
  }
  bool operator==(const StoredLp &) const = default;
};

TEST_F(RunTest, ScaledNodeLpKeepsItsScaling) {
  // Runs that build a sub-MIP (and hand a solution back through a re-solve
  // under fixings), and one with every column fixed. Afterwards the LP
  // holds its own factors and, once the global bounds are back, exactly
  // the data it had.
  struct Case {
    const char *what;
    int mode;
    std::vector<double> lb, ub;
  };
  const Case cases[] = {
      {"free, mode 0", 0, {0, 0, 0, 0}, {3, 3, 3, 10}},
      {"free, mode 3", 3, {0, 0, 0, 0}, {3, 3, 3, 10}},
      {"free, mode 8", 8, {0, 0, 0, 0}, {3, 3, 3, 10}},
      {"partly fixed, mode 7", 7, {0, 1, 0, 0}, {3, 1, 3, 10}},
      {"all fixed", 0, {0, 0, 2, 0}, {0, 0, 2, 10}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    build(1, true);
    const StoredLp before(node);
    ASSERT_TRUE(before.scaled);
    ASSERT_FALSE(before.colscale.empty());
    ASSERT_LT(before.colscale[0] * 3, 1e20);  // the cap holds
    const Result r = run(c.lb, c.ub, c.mode);
    EXPECT_EQ(r.status, 0) << errors;
    ASSERT_EQ(mipbb_installbounds(env, node, 0, state->glb, state->gub, nullptr), 0);
    EXPECT_TRUE(StoredLp(node) == before);
    TearDown();
    SetUp();
  }
}

// Without an incumbent the crossover seeds its population with the
// solutions stored with the original problem; with none it does nothing.
TEST_F(RunTest, CrossoverWithoutIncumbentSeedsFromTheStore) {
  ASSERT_NO_FATAL_FAILURE(build(1));
  for (bool stored : {false, true}) {
    if (stored) {
      SolutionPool *p = nullptr;
      ASSERT_EQ(solpool_ensure(&p, env, lp, 1), 0);
      const std::vector<double> x = {1, 1, 1, 0.5};
      int out = 0;
      ASSERT_EQ(solpool_offer(env, lp, p, x.data(), 0, 0, 6.5, &out), 0);
    }
    int found = -1;
    double obj = 0;
    ASSERT_EQ(mipheur7_crossover(env, state, lp, lp, node, md, nullptr, nullptr, &found, &obj, 0, -1, 0), 0) << errors;
    EXPECT_EQ(found, stored ? 1 : 0);
    EXPECT_EQ(mipincum_has_solution(state->incumbent) != 0, stored);
  }
}

// The crossover packs its node with the LP's pricing norms: its sub-MIP
// runs solve the node LP, and the restore gives the node its own norms
// back rather than fresh ones.
TEST_F(RunTest, CrossoverRestoresTheNodeNorms) {
  ASSERT_NO_FATAL_FAILURE(build(1));
  ASSERT_NO_FATAL_FAILURE(incumbent({3, 0, 0, 1.5}));
  NodeNorms nn;
  ASSERT_NO_FATAL_FAILURE(set_node_norms(3.0, &nn));
  MipNode *root = mipnode_new(env);
  ASSERT_NE(root, nullptr);
  root->seq = 0;
  mipheur7_reset_counters();
  int found = -1;
  double obj = 0;
  EXPECT_EQ(mipheur7_crossover(env, state, lp, lp, node, md, nullptr, root, &found, &obj, 0, -1, 0), 0) << errors;
  mipnode_free(env, &root);
  MipSubmipCounters k{};
  mipheur7_counters(&k);
  EXPECT_GT(k.runs, 0) << "no sub-MIP ran";
  EXPECT_EQ(node_norms(&nn), nn.norms);
}

// Random fixing (mode 1) without an incumbent fixes around the newest
// solution stored with the original problem; with none stored it fixes
// nothing.
TEST_F(RunTest, RandomFixingWithoutIncumbentUsesTheStoredSolution) {
  ASSERT_NO_FATAL_FAILURE(build(1));
  for (bool stored : {false, true}) {
    if (stored) {
      SolutionPool *p = nullptr;
      ASSERT_EQ(solpool_ensure(&p, env, lp, 1), 0);
      ASSERT_EQ(p, lp->solnpool);
      const std::vector<double> x = {1, 1, 1, 0.5};
      int out = 0;
      ASSERT_EQ(solpool_offer(env, lp, p, x.data(), 0, 0, 6.5, &out), 0);
      ASSERT_EQ(solpool_store_count(p), 1);
    }
    w->fixrate[23] = 0.99;
    std::vector<double> lb(4), ub(4);
    int32_t nfree = -1;
    int infeas = -1, adaptive = -1;
    ASSERT_EQ(mipheur7_fixings(env, state, lp, lp, node, md, w->x, 1, 23, lb.data(), ub.data(), nullptr, &nfree,
                               &infeas, -1, &adaptive),
              0);
    int fixed = 0;
    for (int j = 0; j < 3; ++j)
      if (lb[size_t(j)] == ub[size_t(j)]) {
        ++fixed;
        EXPECT_EQ(lb[size_t(j)], 1.0) << j;
      }
    EXPECT_EQ(fixed, stored ? 2 : 0) << "floor(3 * 0.99) of the integer columns";
    EXPECT_EQ(infeas, 0);
  }
}

// Mode 8 turns rows with a nonzero dual into equalities and propagates
// the fixings with them: at the LP optimum x0 = 2, y = 1 the reduced costs
// close x1 and x2 at 0, and x0 + x1 + x2 = 2 then fixes x0 at 2 (the
// row as >= 2 would leave its upper bound at 3).
TEST_F(RunTest, DualFixingPropagatesTheRowsItMadeEqualities) {
  ASSERT_NO_FATAL_FAILURE(build(1));
  std::vector<double> lb(4), ub(4);
  std::vector<char> senses(size_t(node->lpdata->rows) + 1, 'E');
  int32_t nfree = -1;
  int infeas = -1, adaptive = -1;
  ASSERT_EQ(mipheur7_fixings(env, state, lp, lp, node, md, w->x, 8, 32, lb.data(), ub.data(), senses.data(), &nfree,
                             &infeas, -1, &adaptive),
            0);
  EXPECT_EQ(senses[0], 'E');
  EXPECT_EQ(infeas, 0);
  EXPECT_EQ(adaptive, 0);
  for (int j : {1, 2}) EXPECT_EQ(ub[size_t(j)], 0.0) << j;
  EXPECT_EQ(lb[0], 2.0);
  EXPECT_EQ(ub[0], 2.0);
}

// Mode 8 with the worker's held dual magnitudes: taken at the node LP's
// objective they widen the reduced costs of x1 and x2 (so the step t / d
// closes them to 1 and 0 instead of leaving the row to bound them at 2)
// and turn a slack row with a held dual into an equality; held at another
// objective they are ignored.
TEST_F(RunTest, DualFixingUsesHeldMagnitudesOfTheSameObjective) {
  ASSERT_NO_FATAL_FAILURE(build(1));
  // A slack row x0 + x1 <= 10 of the node LP only, with dual 0.
  const ZLVNNZ rbeg[] = {0};
  const int rind[] = {0, 1};
  const double rval[] = {1, 1}, rrhs[] = {10};
  ASSERT_EQ(ZLVaddrows(handle, node, 0, 1, 2, rrhs, "L", rbeg, rind, rval, nullptr, nullptr), 0) << errors;
  int64_t its = 0, ticks = 0;
  double z = 0;
  NodeLpOutcome out{0, -1};
  ASSERT_EQ(mipslvlp_solvenodelp(env, state, node, md, nullptr, lp->lpdata->ctype, 0, &out, &its, &ticks, &z, w->x), 0);
  ASSERT_NEAR(z, 3.0, 1e-9);
  w->node_obj = 1e5;  // t = 10
  // Entry count 4 columns + 3 rows, then x0..y and the three rows.
  auto *held = static_cast<double *>(zlvsys_malloc(env->allocator, 8 * sizeof(double)));
  ASSERT_NE(held, nullptr);
  const double values[] = {7, 0, 10, 20, 0, 0, 0, 1};
  std::copy(values, values + 8, held);
  w->owned126 = held;
  for (const double at : {3.0, 4.0}) {
    w->minus125 = at;
    std::vector<double> lb(4), ub(4);
    std::vector<char> senses(size_t(node->lpdata->rows) + 1, 'E');
    int32_t nfree = -1;
    int infeas = -1, adaptive = -1;
    ASSERT_EQ(mipheur7_fixings(env, state, lp, lp, node, md, w->x, 8, 32, lb.data(), ub.data(), senses.data(),
                               &nfree, &infeas, -1, &adaptive),
              0);
    EXPECT_EQ(infeas, 0);
    const bool used = at == 3.0;
    EXPECT_EQ(ub[1], used ? 1.0 : 2.0) << at;
    EXPECT_EQ(ub[2], used ? 0.0 : 2.0) << at;
    EXPECT_EQ(senses[2], used ? 'E' : 'L') << at;
  }
}

// Mode 2 without a node record: the integral LP point x = (2, 0, 0) is
// fixed, the run offers it through the node LP, and with no node packed
// the node LP keeps those fixings instead of taking the search's bounds
// back.
TEST_F(RunTest, NeighbourhoodWithoutNodeLeavesTheNodeLp) {
  ASSERT_NO_FATAL_FAILURE(build(1));
  int found = -1;
  double obj = 0;
  ASSERT_EQ(mipheur7_neighbourhood(env, state, lp, lp, node, md, nullptr, nullptr, 2, 24, 4, 2100000000, 0, &found,
                                   &obj, 0, -1, 0, -1, 25),
            0)
      << errors;
  ASSERT_EQ(found, 1);
  EXPECT_NEAR(obj, 3.0, 1e-9);
  std::vector<double> lb(3), ub(3);
  ASSERT_EQ(ZLVgetlb(handle, node, lb.data(), 0, 2), 0);
  ASSERT_EQ(ZLVgetub(handle, node, ub.data(), 0, 2), 0);
  EXPECT_EQ(lb, (std::vector<double>{2, 0, 0}));
  EXPECT_EQ(ub, (std::vector<double>{2, 0, 0}));
}

// With a node record the neighbourhood packs the node with its pricing
// norms, so the restore after the fixings brings those norms back rather
// than what the heuristic's own solves left.
TEST_F(RunTest, NeighbourhoodRestoresTheNodeNorms) {
  ASSERT_NO_FATAL_FAILURE(build(1));
  NodeNorms nn;
  ASSERT_NO_FATAL_FAILURE(set_node_norms(3.0, &nn));
  MipNode *root = mipnode_new(env);
  ASSERT_NE(root, nullptr);
  root->seq = 0;
  int found = -1;
  double obj = 0;
  EXPECT_EQ(mipheur7_neighbourhood(env, state, lp, lp, node, md, nullptr, root, 2, 24, 4, 2100000000, 0, &found,
                                   &obj, 0, -1, 0, -1, 25),
            0)
      << errors;
  mipnode_free(env, &root);
  EXPECT_EQ(found, 1) << "the fixed point was not offered";
  EXPECT_EQ(node_norms(&nn), nn.norms);
}

TEST(AdaptRate, StatesMoveRateAndStep) {
  MipWorkerContext w{};
  struct Case {
    int state;
    double rate, step;
  };
  const Case cases[] = {
      {2, 0.65, 0.1125}, {3, 0.65, 0.1125}, {4, 0.65, 0.1125}, {5, 0.95, 0.1125}, {6, 0.99, 0.1125}, {1, 0.8, 0.1125},
      {0, 0.8, 0.15},    {7, 0.8, 0.15},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.state);
    w.fixrate[23] = 0.8;
    w.fixstep[23] = 0.15;
    mipheur7_adapt_rate(nullptr, &w, 23, c.state);
    EXPECT_NEAR(w.fixrate[23], c.rate, 1e-12);
    EXPECT_NEAR(w.fixstep[23], c.step, 1e-12);
  }
  // Repeated decreases stop at 0.05 and the step at 0.01.
  w.fixrate[23] = 0.8;
  w.fixstep[23] = 0.15;
  for (int k = 0; k < 40; ++k) mipheur7_adapt_rate(nullptr, &w, 23, 3);
  EXPECT_NEAR(w.fixrate[23], 0.05, 1e-12);
  EXPECT_NEAR(w.fixstep[23], 0.01, 1e-12);
}

TEST_F(RunTest, PopulationInsertion) {
  build(1);
  std::vector<std::vector<double>> arrays(20, std::vector<double>(4, 0.0));
  double *vals[20];
  double objs[20];
  for (int k = 0; k < 20; ++k) {
    vals[k] = arrays[size_t(k)].data();
    objs[k] = 1e75;
  }
  int32_t P = 0;
  auto child = [&](std::vector<double> x, double z) {
    std::copy(x.begin(), x.end(), vals[P]);
    objs[P] = z;
    mipheur7_pop_insert(lp, vals, objs, &P, nullptr);
  };
  child({1, 1, 0, 0.5}, 3.5);
  child({2, 0, 0, 1}, 3.0);
  ASSERT_EQ(P, 2);
  EXPECT_EQ(objs[0], 3.0);
  EXPECT_EQ(vals[0][0], 2.0);
  // Same objective and integer values (continuous entries differ): dropped.
  child({2, 0, 0, 7}, 3.0);
  EXPECT_EQ(P, 2);
  // Same objective, other integer values: placed ahead of the equal member.
  child({0, 0, 1, 0}, 3.0);
  ASSERT_EQ(P, 3);
  EXPECT_EQ(vals[0][2], 1.0);
  EXPECT_EQ(vals[1][0], 2.0);
  EXPECT_EQ(objs[2], 3.5);
  // No objective: nothing happens.
  child({3, 3, 3, 0}, 1e75);
  EXPECT_EQ(P, 3);
  // The population stops growing at 19; the worst member is replaced.
  for (int k = 0; k < 30; ++k) child({double(k % 4), double(k / 4), 0, 0}, 10.0 + k);
  EXPECT_EQ(P, 19);
  EXPECT_EQ(objs[0], 3.0);
}

}  // namespace
