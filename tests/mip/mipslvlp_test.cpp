#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "miptest.h"
#include "support/support.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"

namespace {

// A MIP read from the data folder with its search state and worker
// context, and a node LP: a working copy of the problem as an LP.
class NodeLpTest : public MipTest {
 protected:
  void read(const char *name) {
    const std::string src = zelvo_test::data_path(std::string("miplib3/") + name + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, src.c_str(), nullptr), 0) << errors;
    setup();
  }
  void setup() {
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    md = lp->mipdata;
    state = md->search;
    int st = 0;
    node = load_cloneprob(env, lp, &st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(ZLVchgprobtype(handle, node, ZLV_PROB_LP), 0) << errors;
    ctype.assign(size_t(ZLVgetnumcols(handle, lp)), 'C');
    ZLVgetctype(handle, lp, ctype.data(), 0, int(ctype.size()) - 1);
  }
  void TearDown() override {
    if (node != nullptr) ZLVfreeprob(handle, &node);
    MipTest::TearDown();
  }
  // Every numeric parameter value.
  std::vector<uint64_t> params() {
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
  // One node-LP solve; the parameters are as before on every path.
  int solve(int method, double *obj, int64_t *its = nullptr, NodeLpOutcome *out = nullptr) {
    int64_t dummy = 0;
    const std::vector<uint64_t> before = params();
    const int st = mipslvlp_solvenodelp(env, state, node, md, nullptr, ctype.data(), method, out,
                                        its != nullptr ? its : &dummy, nullptr, obj, nullptr);
    EXPECT_EQ(params(), before);
    return st;
  }
  double plain_lp_objective() {
    int st = 0;
    ZLVLP *copy = load_cloneprob(env, lp, &st);
    EXPECT_EQ(ZLVchgprobtype(handle, copy, ZLV_PROB_LP), 0);
    EXPECT_EQ(ZLVlpopt(handle, copy), 0);
    double v = 0;
    ZLVgetobjval(handle, copy, &v);
    ZLVfreeprob(handle, &copy);
    return v;
  }
  MipData *md = nullptr;
  MipSearchState *state = nullptr;
  ZLVLP *node = nullptr;
  std::string ctype;
};

TEST_F(NodeLpTest, SolvesAndRestoresParameters) {
  read("p0033");
  const double want = plain_lp_objective();
  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_REDUCE, 1), 0);
  double obj = 0;
  int64_t its = 0;
  NodeLpOutcome out{7, 7};
  ASSERT_EQ(solve(2, &obj, &its, &out), 0) << errors;
  EXPECT_NEAR(obj, want, 1e-6 * (1 + std::fabs(want)));
  EXPECT_GT(its, 0);
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.method, -1);
  EXPECT_EQ(zlvparams_int_or(env, ZLV_PARAM_REDUCE, -1), 1);
  EXPECT_EQ(zlvparams_dbl_or(env, ZLV_PARAM_OBJULIM, 0), 1e75);
  // Solved already: nothing runs, the outputs still come.
  its = 0;
  obj = 0;
  ASSERT_EQ(solve(2, &obj, &its), 0);
  EXPECT_EQ(its, 0);
  EXPECT_NEAR(obj, want, 1e-6 * (1 + std::fabs(want)));

  // After a bound change the warm re-solve reaches the cold optimum.
  const int j = 0;
  const double ub = 0, lbv = 0;
  const char u = 'U', l = 'L';
  ASSERT_EQ(ZLVchgbds(handle, node, 1, &j, &u, &ub), 0);
  ASSERT_EQ(ZLVchgbds(handle, node, 1, &j, &l, &lbv), 0);
  ASSERT_EQ(solve(2, &obj, &its), 0);
  int st = 0;
  ZLVLP *cold = load_cloneprob(env, node, &st);
  ASSERT_EQ(ZLVdualopt(handle, cold), 0);
  double cobj = 0;
  ZLVgetobjval(handle, cold, &cobj);
  ZLVfreeprob(handle, &cold);
  EXPECT_NEAR(obj, cobj, 1e-6 * (1 + std::fabs(cobj)));
}

// The profile hook around a node LP solve runs with the environment's
// callback mutex held, as every user callback of the environment.
TEST_F(NodeLpTest, ProfileHookHoldsTheCallbackMutex) {
  read("p0033");
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_mutex_t *saved = env->callback_mutex;
  env->callback_mutex = &mutex;
  struct Seen {
    ZLVENV *env;
    std::vector<std::pair<int, bool>> calls;  // code, mutex held
  } seen{env, {}};
  auto hook = [](ZLVENV *e, int code, void *h) {
    auto *s = static_cast<Seen *>(h);
    const bool free = pthread_mutex_trylock(e->callback_mutex) == 0;
    if (free) pthread_mutex_unlock(e->callback_mutex);
    s->calls.emplace_back(code, !free);
    return 0;
  };
  ASSERT_EQ(callback_setprofcallbackfunc(env, +hook, &seen), 0);
  double obj = 0;
  EXPECT_EQ(solve(1, &obj), 0) << errors;
  ASSERT_EQ(callback_setprofcallbackfunc(env, nullptr, nullptr), 0);
  env->callback_mutex = saved;
  // The solve's own phases call it in between.
  ASSERT_GE(seen.calls.size(), 2u);
  EXPECT_EQ(seen.calls.front(), std::make_pair(2, true));
  EXPECT_EQ(seen.calls.back(), std::make_pair(3, true));
  for (const auto &c : seen.calls) EXPECT_TRUE(c.second) << c.first;
}

// The automatic method solves a node QP by the barrier with crossover: a
// basis at the end, the barrier's iterations counted.
TEST_F(NodeLpTest, AutomaticMethodOnANodeQp) {
  read("p0033");
  const std::vector<double> q(size_t(ZLVgetnumcols(handle, node)), 1.0);
  ASSERT_EQ(ZLVcopyqpsep(handle, node, q.data()), 0) << errors;
  ASSERT_TRUE(ouris_is_qp(node));
  double obj = 0;
  int64_t its = 0;
  ASSERT_EQ(solve(0, &obj, &its), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, node), 1);
  EXPECT_GT(ZLVgetbaritcnt(handle, node), 0);
  EXPECT_GE(its, ZLVgetbaritcnt(handle, node));
  EXPECT_TRUE(ouris_has_basis(node));
  int st = 0;
  ZLVLP *cold = load_cloneprob(env, node, &st);
  ASSERT_EQ(ZLVqpopt(handle, cold), 0);
  double want = 0;
  ZLVgetobjval(handle, cold, &want);
  ZLVfreeprob(handle, &cold);
  EXPECT_NEAR(obj, want, 1e-6 * (1 + std::fabs(want)));
}

TEST_F(NodeLpTest, FixedIntegerModeAndBudget) {
  read("p0033");
  ASSERT_EQ(zlvparams_set_int(env, 2123, 1), 0);
  double obj = 0;
  int64_t its = 0;
  ASSERT_EQ(solve(2, &obj, &its), 0);
  EXPECT_EQ(obj, -1e37);
  EXPECT_EQ(its, 0);
  ASSERT_EQ(zlvparams_set_int(env, 2123, 0), 0);

  // A MIP-wide budget of 100 iterations, all used: the LP stops at once.
  md->worker->hidden2133 = 100;
  state->stats.lp_iterations = 100;
  EXPECT_EQ(solve(2, &obj), 204);
  EXPECT_EQ(zlvparams_long_or(env, ZLV_PARAM_ITLIM, 0), 9223372036800000000LL);
}

// x1 + x2 free of cost bounds: a node LP that is unbounded, solved again
// by the primal simplex; its objective output is -1e37.
TEST_F(NodeLpTest, UnboundedAndMaximisation) {
  load(2, "IC", {0, 0}, {1e20, 1e20}, {-1, -1});
  const int row = 0;
  const char ge = 'G';
  const double zero = 0;
  ASSERT_EQ(ZLVchgsense(handle, lp, 1, &row, &ge), 0);
  ASSERT_EQ(ZLVchgrhs(handle, lp, 1, &row, &zero), 0);
  setup();
  double obj = 0;
  ASSERT_EQ(solve(2, &obj), 0) << errors;
  EXPECT_EQ(obj, -1e37);
  int stat = ZLVgetstat(handle, node);
  EXPECT_TRUE(stat == 2 || stat == 4) << stat;

  // Maximise x1 + x2 with x1 + x2 <= 100: the output is the negated LP objective.
  ZLVfreeprob(handle, &node);
  load(2, "IC", {0, 0}, {60, 60}, {1, 1});
  ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  setup();
  ASSERT_EQ(solve(1, &obj), 0) << errors;
  EXPECT_DOUBLE_EQ(obj, -100.0);
  EXPECT_EQ(zlvparams_dbl_or(env, ZLV_PARAM_OBJLLIM, 0), -1e75);
}

// An optimiser error outside the six kept codes is recorded and the solve
// counts as finished; the record is reset by the next call.
TEST_F(NodeLpTest, ErrorFilter) {
  read("p0033");
  double obj = 0;
  NodeLpOutcome out{0, 0};
  // A dual pricing mode the dual simplex refuses: its error is filtered.
  mipslvlp_setint_raw(env, ZLV_PARAM_DPRIIND, 7);
  EXPECT_EQ(solve(2, &obj, nullptr, &out), 0);
  mipslvlp_setint_raw(env, ZLV_PARAM_DPRIIND, 0);
  EXPECT_GE(out.code, 1000);
  EXPECT_EQ(out.method, -1);
  ASSERT_EQ(solve(2, &obj, nullptr, &out), 0);
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.method, -1);
}

TEST_F(NodeLpTest, DualPricingSixThroughRawPath) {
  mipslvlp_setint_raw(env, ZLV_PARAM_DPRIIND, 6);
  EXPECT_EQ(zlvparams_int_or(env, ZLV_PARAM_DPRIIND, 0), 6);
  read("p0033");
  double obj = 0;
  ASSERT_EQ(solve(2, &obj), 0) << errors;
  EXPECT_EQ(zlvparams_int_or(env, ZLV_PARAM_DPRIIND, 0), 6);
  mipslvlp_setint_raw(env, ZLV_PARAM_DPRIIND, 0);
}

TEST_F(NodeLpTest, ConfigurationChoice) {
  read("p0033");
  MipWorkerContext *w = md->worker;
  w->auto_subalg = 1;
  w->auto_dgradient = 1;
  w->auto_pgradient = 1;
  EXPECT_EQ(mipslvlp_chooseconfig(env, state, w, 0, 3, nullptr, 0.0, nullptr), 0);  // all 1e75: first
  mipslvlp_cfgrecord(state, 3, 100, 10);
  mipslvlp_cfgrecord(state, 1, 300, 50);
  double avg = 0, best = 0;
  // 3 is fastest but an alternative with under 20 iterations wins only
  // when it exists: configuration 1 averages 50.
  EXPECT_EQ(mipslvlp_chooseconfig(env, state, w, 0, 3, &avg, 0.0, &best), 3);
  EXPECT_DOUBLE_EQ(best, 100.0);
  EXPECT_DOUBLE_EQ(avg, 10.0);
  mipslvlp_cfgrecord(state, 2, 200, 10);  // the best alternative, 10 iterations
  EXPECT_EQ(mipslvlp_chooseconfig(env, state, w, 0, 3, &avg, 0.0, &best), 2);
  EXPECT_DOUBLE_EQ(best, 200.0);
  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_MEMORYEMPHASIS, 1), 0);
  EXPECT_NE(mipslvlp_chooseconfig(env, state, w, 3, 3, nullptr, 0.0, nullptr), 3);
  // Method fixed to primal: dual configurations are never candidates.
  w->auto_subalg = 0;
  w->node_alg = 1;
  EXPECT_EQ(mipslvlp_chooseconfig(env, state, w, 0, 3, nullptr, 0.0, &best), -1);
  EXPECT_EQ(best, 1e75);

  // The adaptive solve reaches the LP optimum and leaves a pricing choice.
  w->node_alg = 2;
  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_MEMORYEMPHASIS, 0), 0);
  int64_t its = 0;
  double obj = 0;
  ASSERT_EQ(mipslvlp_adaptivesolve(env, state, node, md, nullptr, ctype.data(), nullptr, &its, nullptr,
                                   &obj, nullptr),
            0);
  EXPECT_NEAR(obj, plain_lp_objective(), 1e-6);
}

// A primal trial stopped by its tick cap is charged tenfold to its own
// configuration alone, also when the LP held primal norms; the dual
// re-solve after it is not recorded.
TEST_F(NodeLpTest, FailedPrimalTrialChargesItsConfigurationOnly) {
  read("p0033");
  MipWorkerContext *w = md->worker;
  w->auto_subalg = 1;
  w->auto_dgradient = 1;
  w->auto_pgradient = 1;
  // A solved node LP changed by a bound, holding primal norms.
  double obj = 0;
  ASSERT_EQ(solve(2, &obj), 0) << errors;
  const int j = 0;
  const double one = 1;
  const char l = 'L';
  ASSERT_EQ(ZLVchgbds(handle, node, 1, &j, &l, &one), 0);
  const std::vector<double> cn(size_t(ZLVgetnumcols(handle, node)), 1.0), rn(size_t(ZLVgetnumrows(handle, node)), 1.0);
  ASSERT_EQ(ZLVcopypnorms(handle, node, cn.data(), rn.data(), int(cn.size())), 0) << errors;
  ASSERT_TRUE(ouris_has_pnorms(node));
  // Dual configuration 0 is fast (1 tick, 300 iterations); configuration
  // 7 has no cost yet and wins; every other one is dear.
  state->stats.nodes = 100;
  mipslvlp_cfgrecord(state, 0, 1, 300);
  for (int c : {1, 2, 3, 4, 5, 6, 8}) mipslvlp_cfgrecord(state, c, 1000000, 10);
  mipslvlp_cfgrecord(state, 7, 0, 0);
  const int64_t uses7 = state->stats.lpstat_count[7], uses8 = state->stats.lpstat_count[8];
  const int64_t uses0 = state->stats.lpstat_count[0];
  int64_t its = 0;
  ASSERT_EQ(mipslvlp_adaptivesolve(env, state, node, md, nullptr, ctype.data(), nullptr, &its, nullptr, &obj,
                                   nullptr),
            0)
      << errors;
  EXPECT_EQ(ZLVgetstat(handle, node), 1);
  EXPECT_EQ(state->stats.lpstat_count[7], uses7 + 1);
  EXPECT_EQ(state->stats.lpstat_count[8], uses8);
  EXPECT_EQ(state->stats.lpstat_count[0], uses0);
}

TEST_F(NodeLpTest, Evaluation) {
  read("p0033");
  double obj = 0;
  ASSERT_EQ(solve(2, &obj), 0);
  MipWorkerContext *w = md->worker;
  w->node_obj = obj;
  int32_t out = -1;
  ASSERT_EQ(mipbb_evalnodelp(env, state, node, w, nullptr, 1, 1e75, ctype.data(), nullptr, nullptr, &out), 0);
  EXPECT_EQ(out, kEvalBranch);
  EXPECT_GT(w->node_ninf, 0);
  // The evaluation fills the worker's infeasibility summary: the counts,
  // and the candidates by basis position with their fractional parts.
  EXPECT_EQ(w->zero52, w->node_ninf);
  EXPECT_EQ(w->user54[0], w->node_ninf);
  const int32_t *head = solution_head(node->solution);
  const auto *f = static_cast<const double *>(w->typework[0]);
  double sum = 0;
  for (int32_t k = 0; k < w->node_ninf; ++k) {
    const int32_t j = head[w->typeints[k]];
    ASSERT_TRUE(j >= 0 && j < int32_t(ctype.size()));
    EXPECT_NE(ctype[size_t(j)], 'C');
    EXPECT_NEAR(f[k], w->x[j] - std::floor(w->x[j]), 1e-9);
    sum += std::min(f[k], 1 - f[k]);
  }
  EXPECT_NEAR(w->node_suminf, sum, 1e-12);
  ASSERT_EQ(mipbb_evalnodelp(env, state, node, w, nullptr, 1, obj, ctype.data(), nullptr, nullptr, &out), 0);
  EXPECT_EQ(out, kEvalCutoff);
  // Without an incumbent every finite bound is open.
  EXPECT_EQ(mipbb_bound_is_open(env, state, 1e30), 1);
  EXPECT_EQ(mipbb_bound_is_open(env, state, 1e75), 0);
}

// min x over x >= 2.0000001, x integer: the LP point is integral at the
// integrality tolerance 1e-5 but not at a second tolerance of 1e-9. Only a
// worker that asks for the recount looks at the second tolerance.
TEST_F(NodeLpTest, SecondToleranceOnlyWhenAsked) {
  const double obj1 = 1, lb = 0, ub = 10, val = 1, rhs = 2.0000001;
  const int beg = 0, cnt = 1, ind = 0;
  const char sense = 'G';
  ASSERT_EQ(ZLVcopylp(handle, lp, 1, 1, 1, &obj1, &rhs, &sense, &beg, &cnt, &ind, &val, &lb, &ub, nullptr), 0);
  ASSERT_EQ(ZLVcopyctype(handle, lp, "I"), 0);
  setup();
  double obj = 0;
  ASSERT_EQ(solve(2, &obj), 0);
  MipWorkerContext *w = md->worker;
  for (const int32_t recount : {0, 1}) {
    SCOPED_TRACE(recount);
    w->node_obj = obj;
    w->int_tol = 1e-5;
    w->int_tol2 = 1e-9;
    w->recount_infeas = recount;
    w->node_suminf = 0;
    int32_t out = -1;
    ASSERT_EQ(mipbb_evalnodelp(env, state, node, w, nullptr, 0, 1e75, ctype.data(), nullptr, nullptr, &out), 0);
    EXPECT_EQ(w->node_ninf, 0);
    // With the recount the unfixed integer column leaves the node to
    // branching.
    EXPECT_EQ(out, recount != 0 ? kEvalBranch : kEvalIntegral);
    EXPECT_EQ(w->node_suminf, recount != 0 ? 1.0 : 0.0);
  }
}

// The open-bound test closes a bound by the store's gap test: strictly
// inside the absolute gap (times 1.0000000000001), or at the cutoff.
TEST_F(NodeLpTest, BoundClosedByTheGapOrTheCutoff) {
  four_binary_knapsack(handle, lp);
  setup();
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPAGAP, 0.5), 0);
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPGAP, 0.0), 0);
  ASSERT_NE(state->incumbent, nullptr);
  MipIncumbentRecord *r = state->incumbent->record;
  ASSERT_NE(r, nullptr);
  r->solution.objective = 0;
  r->initial_cutoff = 1e75;
  const struct {
    double cutoff, bound;
    int open;
  } cases[] = {{1e75, -0.4, 0}, {1e75, -0.5 * 1.0000000000001, 1}, {1e75, -0.6, 1},
               {-0.7, -0.6, 0}, {-0.7, -0.8, 1}, {1e75, 1e75, 0}};
  for (const auto &c : cases) {
    r->cutoff = c.cutoff;
    EXPECT_EQ(mipbb_bound_is_open(env, state, c.bound), c.open) << c.bound;
  }
}

TEST(PcostObserve, Cases) {
  struct Obs {
    int32_t column;
    double gain, step;
    int32_t cut, inf, est;
  };
  auto observe = [](const MipPseudoCosts *t, int kind, char br, double child, double value, double cutoff) {
    Obs o{};
    mipbb_pcost_observe(t, kind, br, 4, &o.column, &o.gain, 10, child, value, -1, cutoff, &o.step, &o.cut, &o.inf,
                        &o.est);
    return o;
  };
  Obs o = observe(nullptr, 0, 'U', 10 + 5e-11, 2.3, 1e75);
  EXPECT_EQ(o.gain, 0.0);
  EXPECT_EQ(o.column, 4);
  EXPECT_NEAR(o.step, 0.7, 1e-12);
  o = observe(nullptr, 2, 'D', 12, 2.3, 11);
  EXPECT_EQ(o.cut, 1);
  EXPECT_NEAR(o.gain, 2.0, 1e-12);
  EXPECT_NEAR(o.step, -0.3, 1e-12);
  // An infeasible child without a cutoff: the gain is estimated from the
  // table's average unit cost (1e-4 without a table).
  o = observe(nullptr, 1, 'D', 99, 2.5, 1e75);
  EXPECT_EQ(o.est, 1);
  EXPECT_EQ(o.inf, 1);
  EXPECT_NEAR(o.gain, (1e-4 * 0.5 + 0.1) * 20, 1e-12);
  MipPseudoCosts t{};
  t.work.default_down = 2;
  t.work.default_up = 3;
  o = observe(&t, 1, 'D', 99, 2.5, 1e75);
  EXPECT_NEAR(o.gain, (2 * 0.5 + 0.1) * 20, 1e-9);
  o = observe(&t, 1, 'U', 99, 2.5, 1e75);
  EXPECT_NEAR(o.gain, (3 * 0.5 + 0.1) * 20, 1e-9);
  o = observe(&t, 0, 'X', 11, 2.5, 1e75);
  EXPECT_EQ(o.column, -1);
  EXPECT_EQ(o.gain, -1.0);
  EXPECT_EQ(o.est, 0);
}

TEST(ChildHolder, SlotsAndBound) {
  MipChildHolder h;
  mipbb_holder_init(&h, nullptr);
  EXPECT_EQ(h.count, 0);
  EXPECT_EQ(mipbb_holder_pop(&h), nullptr);
  EXPECT_EQ(h.count, 0);
  auto *a = reinterpret_cast<MipNode *>(uintptr_t(16));
  auto *b = reinterpret_cast<MipNode *>(uintptr_t(32));
  mipbb_holder_setcurrent(&h, a);
  mipbb_holder_set(&h, 3, b);
  EXPECT_EQ(h.count, 2);
  EXPECT_EQ(mipbb_holder_partner(&h), b);
  mipbb_holder_set(&h, 3, nullptr);
  EXPECT_EQ(h.count, 1);
  EXPECT_EQ(mipbb_holder_pop(&h), a);
  EXPECT_EQ(h.count, 0);
  mipbb_holder_set(&h, 5, a);
}

}  // namespace

namespace {

TEST_F(NodeLpTest, WorkerAndSolutionClones) {
  read("p0033");
  double obj = 0;
  ASSERT_EQ(solve(2, &obj), 0);
  // The worker clone starts warm: no iteration to reach the master's optimum.
  ZLVLP *clone = nullptr;
  MipData *cmd = nullptr;
  node->mipdata = md;  // the node LP of the search carries the MIP data
  const int cst = mipclone_createworker(env, node, env, &clone, &cmd, 1, 0);
  node->mipdata = nullptr;
  ASSERT_EQ(cst, 0) << errors;
  ASSERT_NE(cmd, nullptr);
  ASSERT_NE(cmd->worker, nullptr);
  EXPECT_EQ(cmd->worker->int_tol, md->worker->int_tol);
  ASSERT_EQ(oddutil_transfer_basis(env, node, clone), 0);
  ASSERT_EQ(mipclone_copysolution(env, node, clone), 0);
  ASSERT_EQ(ZLVdualopt(handle, clone), 0) << errors;
  double cobj = 0;
  ZLVgetobjval(handle, clone, &cobj);
  EXPECT_NEAR(cobj, obj, 1e-9 * (1 + std::fabs(obj)));
  EXPECT_EQ(ZLVgetitcnt(handle, clone), 0);
  mipclone_freeworker(env, &cmd, clone->lpdata->wcols);
  EXPECT_EQ(cmd, nullptr);
  ZLVfreeprob(handle, &clone);

  ZLVLP *sol = nullptr;
  ASSERT_EQ(mipclone_solclone(env, node, &sol), 0) << errors;
  ZLVgetobjval(handle, sol, &cobj);
  EXPECT_NEAR(cobj, obj, 1e-9 * (1 + std::fabs(obj)));
  ASSERT_EQ(mipclone_solclone(env, node, &sol), 0);  // refreshed in place
  // An invalid source gives 1009 and frees the clone held, as every error.
  EXPECT_EQ(mipclone_solclone(env, nullptr, &sol), 1009);
  EXPECT_EQ(sol, nullptr);
  EXPECT_EQ(mipclone_solclone(env, nullptr, &sol), 1009);
}

TEST(MipCloneSos, DefaultWeights) {
  int st = 0;
  ZLVENVptr h = ZLVopenZELVO(&st);
  ZLVENV *env = api_inner_env(h);
  char types[] = {'1', '2'};
  int64_t begins[] = {0, 2, 5};
  int32_t members[] = {0, 1, 2, 3, 4};
  SosData src{2, types, begins, members, nullptr, nullptr};
  SosData *copy = nullptr;
  ASSERT_EQ(mipclone_copysos(env, &src, &copy), 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::vector<double>(copy->weights, copy->weights + 5), (std::vector<double>{1, 2, 1, 2, 3}));
  mipload_freesosdata(env, &copy);
  SosData empty{0, nullptr, nullptr, nullptr, nullptr, nullptr};
  copy = reinterpret_cast<SosData *>(&empty);
  EXPECT_EQ(mipclone_copysos(env, &empty, &copy), 0);
  EXPECT_EQ(copy, nullptr);
  ZLVcloseZELVO(&h);
}

// A clone of a node LP gets a node link of its own (column count and
// types, no search), which goes with the clone; the concurrent race on a
// node LP solves it on such clones.
TEST_F(NodeLpTest, CloneGetsItsOwnNodeLink) {
  read("p0033");
  ASSERT_EQ(mipload_probtypeswitch(env, lp), 0);
  ZLVLP *nodelp = lp->presolved;
  ASSERT_NE(nodelp, nullptr);
  ASSERT_NE(nodelp->mipdata, nullptr);
  const NodeLpLink *link = nodelp->mipdata->nodelink;
  ASSERT_NE(link, nullptr);
  int st = 0;
  ZLVLP *copy = load_clone_problem_for_node(env, nodelp, 0, &st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(mipslvlp_copy_node_link(env, copy, link), 0);
  ASSERT_NE(copy->mipdata, nullptr);
  const NodeLpLink *own = copy->mipdata->nodelink;
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, link);
  EXPECT_EQ(own->ncols, link->ncols);
  EXPECT_EQ(own->minus_one, -1);
  EXPECT_EQ(own->search, nullptr);
  EXPECT_EQ(own->ctype, link->ctype);
  load_freeprob(env, &copy);
  EXPECT_EQ(nodelp->mipdata->nodelink, link);
  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_THREADS, 2), 0);
  double obj = 0;
  EXPECT_EQ(mipslvlp_solvenodelp(env, state, nodelp, md, nullptr, ctype.data(), 6, nullptr, nullptr, nullptr, &obj,
                                 nullptr),
            0)
      << errors;
  EXPECT_EQ(nodelp->solstat, 1);
}

}  // namespace
