// The propagation heuristics on a prepared search: every solution they
// offer holds on the model as read, and the node LP is back as it was
// afterwards (bounds, objective, rows, basis).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "heur/heur_lpstate.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur2_fixprop.h"
#include "zelvo/heur/mipheur2_prop.h"
#include "zelvo/heur/beforelpheur.h"
#include "zelvo/heur/mipheur2_level.h"
#include "zelvo/heur/mipheur2_round.h"
#include "zelvo/heur/mipheur2_smalldom.h"
#include "zelvo/heur/mipheur_impact.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/zlvgraph.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/mip/mipview.h"
#include "zelvo/mip/mipvarlocks.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/model/cache.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipinf.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/simplex/oddutil.h"
#include "heur_nodelp.h"
#include "zelvo/model/query.h"

namespace {

using heurfix::Model;

// The node LP's state a heuristic must leave as it found it.
class HeurDive : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    handle = ZLVopenZELVO(&s);
    ASSERT_EQ(s, 0);
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &s, "mip");
    ASSERT_NE(lp, nullptr);
  }
  void TearDown() override {
    if (record != nullptr) mipnode_free(env, &record);
    if (node != nullptr) ZLVfreeprob(handle, &node);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }

  // Loads the model and prepares a search on it with a solved node LP at
  // the global bounds.
  void prepare(const Model &m) {
    model = m;
    ASSERT_NO_FATAL_FAILURE(heurfix::load_model(handle, lp, m));
    ASSERT_NO_FATAL_FAILURE(heurfix::setup_search(env, lp, &md, &state));
    ASSERT_NO_FATAL_FAILURE(heurfix::solve_node_lp(handle, env, lp, &node));
    if (record != nullptr) mipnode_free(env, &record);
    record = mipnode_new(env);
    ASSERT_NE(record, nullptr);
  }

  LpState snapshot() { return lp_state(handle, node); }

  // The incumbent holds on the model as read.
  bool incumbent_feasible() {
    const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
    if (x == nullptr) return false;
    for (int j = 0; j < model.n; ++j) {
      if (x[j] < model.lb[size_t(j)] - 1e-6 || x[j] > model.ub[size_t(j)] + 1e-6) return false;
      if (model.ctype[size_t(j)] != 'C' && std::fabs(x[j] - std::round(x[j])) > 1e-6) return false;
    }
    for (const auto &r : model.rows) {
      double a = 0;
      for (size_t k = 0; k < r.cols.size(); ++k) a += r.vals[k] * x[r.cols[k]];
      if ((r.sense == 'L' && a > r.rhs + 1e-6) || (r.sense == 'G' && a < r.rhs - 1e-6) ||
          (r.sense == 'E' && std::fabs(a - r.rhs) > 1e-6))
        return false;
    }
    return true;
  }

  int run(HeurRunFn fn, int code, int *found, double *objective, void *options = nullptr) {
    HeurCall call{env, state, lp, nullptr, node, md, nullptr, record, nullptr, 0, 0, 0, options, code, 1e75, 0};
    return fn(&call, found, objective);
  }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr, *node = nullptr;
  MipNode *record = nullptr;  // the node the heuristic runs at
  MipData *md = nullptr;
  MipSearchState *state = nullptr;
  Model model;
};

// Set covering with costs over m elements and n subsets, generated so that
// the LP optimum is fractional; a general-integer column and a continuous
// one join some rows.
Model covering(uint64_t seed, int n, int m) {
  auto next = [&](int lo, int hi) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + int((seed >> 33) % uint64_t(hi - lo + 1));
  };
  Model md;
  md.n = n + 2;
  for (int j = 0; j < n; ++j) {
    md.obj.push_back(next(1, 9));
    md.lb.push_back(0);
    md.ub.push_back(1);
    md.ctype += 'B';
  }
  md.obj.push_back(4);
  md.lb.push_back(0);
  md.ub.push_back(3);
  md.ctype += 'I';
  md.obj.push_back(1.5);
  md.lb.push_back(0);
  md.ub.push_back(5);
  md.ctype += 'C';
  for (int i = 0; i < m; ++i) {
    Model::Row r{'G', 1, {}, {}};
    for (int j = 0; j < n; ++j)
      if (next(0, 2) == 0) {
        r.cols.push_back(j);
        r.vals.push_back(1);
      }
    if (r.cols.size() < 2) {
      r.cols = {i % n, (i + 1) % n};
      r.vals = {1, 1};
    }
    if (i % 3 == 0) {
      r.cols.push_back(n);
      r.vals.push_back(0.5);
    }
    if (i % 4 == 1) {
      r.cols.push_back(n + 1);
      r.vals.push_back(0.25);
    }
    md.rows.push_back(r);
  }
  // A knapsack row keeps the covering from taking everything.
  Model::Row k{'L', double(n) / 2, {}, {}};
  for (int j = 0; j < n; ++j) {
    k.cols.push_back(j);
    k.vals.push_back(1);
  }
  md.rows.push_back(k);
  return md;
}

// Set packing: rows of eight random binaries with rhs 1, every column in
// many rows, profits as negative costs (the binaries' fixings to one
// propagate widely); a continuous column with a profit fills the slack of
// the rows it is in.
Model packing(uint64_t seed, int n, int m) {
  auto next = [&](int lo, int hi) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + int((seed >> 33) % uint64_t(hi - lo + 1));
  };
  Model md;
  md.n = n;
  for (int j = 0; j < n; ++j) {
    md.obj.push_back(-next(1, 9));
    md.lb.push_back(0);
    md.ub.push_back(1);
    md.ctype += 'B';
  }
  for (int i = 0; i < m; ++i) {
    Model::Row r{'L', 1, {}, {}};
    std::vector<int> pick;
    while (pick.size() < 8) {
      const int j = next(0, n - 1);
      if (std::find(pick.begin(), pick.end(), j) == pick.end()) pick.push_back(j);
    }
    for (int j : pick) {
      r.cols.push_back(j);
      r.vals.push_back(1);
    }
    r.cols.push_back(n);
    r.vals.push_back(1);
    md.rows.push_back(r);
  }
  md.n = n + 1;
  md.obj.push_back(-0.5);
  md.lb.push_back(0);
  md.ub.push_back(1);
  md.ctype += 'C';
  return md;
}

int run_proof_dive(const HeurCall *c, int *found, double *objective) {
  return mipinf_heuristic(c->env, c->state, c->mip, c->nodelp, c->run, c->mipdata, c->node, found, objective,
                          c->slot);
}

TEST_F(HeurDive, OffersHoldAndTheNodeLpIsRestored) {
  struct Case {
    const char *name;
    HeurRunFn fn;
    int code;
    int32_t options;
    Model (*make)(uint64_t);
  } cases[] = {{"row slack rounding", heurmgr_code_fn(2), 2, 0, [](uint64_t s) { return covering(s, 12, 10); }},
               {"row slack rounding, packing", heurmgr_code_fn(2), 2, 0, [](uint64_t s) { return packing(s, 20, 40); }},
               {"smallest domain", mipheur2_smallest_domain_dive, 33, 0, [](uint64_t s) { return covering(s, 12, 10); }},
               {"proof dive", run_proof_dive, 9, 0, [](uint64_t s) { return covering(s, 12, 10); }},
               {"impact fixing", mipheur_impact_code43, 43, 15, [](uint64_t s) { return packing(s, 20, 40); }},
               {"impact, late completion", mipheur_impact_code43, 43, 0, [](uint64_t s) { return packing(s, 20, 40); }},
               {"objective rounding", mipheur2_objective_rounding, 44, 0, [](uint64_t s) { return covering(s, 12, 10); }},
               {"lock rounding", mipheur2_lock_rounding, 45, 0, [](uint64_t s) { return covering(s, 12, 10); }},
               {"lock rounding, packing", mipheur2_lock_rounding, 45, 0, [](uint64_t s) { return packing(s, 20, 40); }},
               {"continuous fixing", mipheur2_continuous_fix_dive_unmarked, 47, 0,
                [](uint64_t s) { return packing(s, 20, 40); }}};
  // The proof dive learns nothing here (the search has no cut pool, and
  // its separators are off): its rounds end after one and the node LP
  // keeps its rows. The rows it learns with a pool stay in the node LP
  // (mipinf_dive_test.cpp).
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COVERS, 1), 0);
  for (const Case &c : cases) {
    int offered = 0;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
      if (record != nullptr) mipnode_free(env, &record);
      if (node != nullptr) ZLVfreeprob(handle, &node);
      if (lp != nullptr) ZLVfreeprob(handle, &lp);
      int s = 0;
      lp = ZLVcreateprob(handle, &s, "mip");
      prepare(c.make(seed));
      const LpState before = snapshot();
      int found = -1;
      double obj = 0;
      int32_t options = c.options;
      ASSERT_EQ(run(c.fn, c.code, &found, &obj, &options), 0) << c.name << " seed " << seed;
      const LpState after = snapshot();
      EXPECT_EQ(after.lb, before.lb) << c.name << " seed " << seed;
      EXPECT_EQ(after.ub, before.ub) << c.name << " seed " << seed;
      EXPECT_EQ(after.obj, before.obj) << c.name << " seed " << seed;
      EXPECT_EQ(after.rows, before.rows) << c.name << " seed " << seed;
      EXPECT_EQ(after.cstat, before.cstat) << c.name << " seed " << seed;
      EXPECT_EQ(after.rstat, before.rstat) << c.name << " seed " << seed;
      if (found) {
        ++offered;
        EXPECT_TRUE(incumbent_feasible()) << c.name << " seed " << seed;
        EXPECT_LT(obj, 1e75);
      } else {
        EXPECT_EQ(obj, 1e75);
      }
    }
    EXPECT_GT(offered, 0) << c.name;
  }
}

// The smallest-domain and continuous-fixing dives take their bound and
// point arrays from the worker's scratch: a worker that cannot lend them
// gets 1001 and the node LP as it was; lent again, the same dive runs and
// offers its point.
TEST_F(HeurDive, DivesWithoutScratchGiveOutOfMemory) {
  struct Case {
    const char *name;
    HeurRunFn fn;
    int code;
    Model (*make)(uint64_t);
  } cases[] = {{"smallest domain", mipheur2_smallest_domain_dive, 33, [](uint64_t s) { return covering(s, 12, 10); }},
               {"continuous fixing", mipheur2_continuous_fix_dive_unmarked, 47,
                [](uint64_t s) { return packing(s, 20, 40); }}};
  for (const Case &c : cases) {
    int offered = 0;
    for (uint64_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
      if (record != nullptr) mipnode_free(env, &record);
      if (node != nullptr) ZLVfreeprob(handle, &node);
      if (lp != nullptr) ZLVfreeprob(handle, &lp);
      int s = 0;
      lp = ZLVcreateprob(handle, &s, "mip");
      prepare(c.make(seed));
      const LpState before = snapshot();
      MipWorkerContext *w = md->worker;
      void *cache = w->scratch;
      w->scratch = nullptr;
      int found = -1;
      double obj = 0;
      const int st = run(c.fn, c.code, &found, &obj);
      w->scratch = cache;
      EXPECT_EQ(st, 1001);
      EXPECT_EQ(found, 0);
      EXPECT_EQ(snapshot(), before);
      EXPECT_EQ(w->heur_depth, 0);
      ASSERT_EQ(run(c.fn, c.code, &found, &obj), 0);
      EXPECT_EQ(snapshot(), before);
      offered += found;
    }
    EXPECT_GT(offered, 0) << c.name;
  }
}

// The completion of a partial fixing solves its sub-MIP under the sub-MIP
// parameter profile (multi-commodity-flow cuts and symmetry off, among
// others) with one solution and the node limit, and hands back an
// integral point within the fixing's bounds.
TEST_F(HeurDive, SubMipCompletionRunsUnderTheSubMipProfile) {
  prepare(covering(3, 12, 10));
  std::vector<double> lb(model.lb), ub(model.ub), out(size_t(model.n), -7.0);
  ub[0] = 0;
  ZLVENV *child = nullptr;
  const double *point = nullptr;
  int infeasible = -1;
  ASSERT_EQ(mipheur2_solve_submip(env, &child, lb.data(), ub.data(), lp, 50, out.data(), &point, &infeasible), 0);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(infeasible, 0);
  ASSERT_EQ(point, out.data());
  for (int j = 0; j < model.n; ++j) {
    if (model.ctype[size_t(j)] == 'C') {
      EXPECT_EQ(out[size_t(j)], -7.0) << "column " << j;
      continue;
    }
    EXPECT_NEAR(out[size_t(j)], std::round(out[size_t(j)]), 1e-6) << "column " << j;
    EXPECT_GE(out[size_t(j)], lb[size_t(j)] - 1e-6) << "column " << j;
    EXPECT_LE(out[size_t(j)], ub[size_t(j)] + 1e-6) << "column " << j;
  }
  int32_t mcf = 0, sym = 0, screen = -1;
  int64_t sols = 0, nodes = 0;
  EXPECT_EQ(zlvparams_get_int(child, ZLV_PARAM_MCFCUTS, &mcf), 0);
  EXPECT_EQ(zlvparams_get_int(child, ZLV_PARAM_SYMMETRY, &sym), 0);
  EXPECT_EQ(zlvparams_get_int(child, ZLV_PARAM_SCRIND, &screen), 0);
  EXPECT_EQ(zlvparams_get_long(child, ZLV_PARAM_INTSOLLIM, &sols), 0);
  EXPECT_EQ(zlvparams_get_long(child, ZLV_PARAM_NODELIM, &nodes), 0);
  EXPECT_EQ(mcf, -1);
  EXPECT_EQ(sym, 0);
  EXPECT_EQ(screen, 0);
  EXPECT_EQ(sols, 1);
  EXPECT_EQ(nodes, 50);
  mip_childenv_close(env, &child);
}

// The heuristics that pack the node with its pricing norms give the node
// LP back with the dual norms it had, not those of their own solves. The
// norms are compared per basic variable: the restored basis may list its
// members in another order.
TEST_F(HeurDive, RestoreBringsBackTheNodeNorms) {
  struct Case {
    const char *name;
    HeurRunFn fn;
    int code;
    int32_t options;
    Model (*make)(uint64_t);
  } cases[] = {{"row slack rounding", heurmgr_code_fn(2), 2, 0, [](uint64_t s) { return covering(s, 12, 10); }},
               {"proof dive", run_proof_dive, 9, 0, [](uint64_t s) { return covering(s, 12, 10); }},
               {"impact fixing", mipheur_impact_code43, 43, 15, [](uint64_t s) { return packing(s, 20, 40); }}};
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COVERS, 1), 0);
  // Basic variable -> its dual norm.
  auto norms_of = [&](std::map<int32_t, double> *out) {
    out->clear();
    int32_t len = 0;
    query_getdnorms(env, node, nullptr, nullptr, &len);
    ASSERT_GT(len, 0);
    const size_t count = static_cast<size_t>(len);
    std::vector<double> v(count);
    std::vector<int32_t> head(count);
    ASSERT_EQ(query_getdnorms(env, node, v.data(), head.data(), &len), 0);
    for (size_t k = 0; k < count; ++k) (*out)[head[k]] = v[k];
  };
  for (const Case &c : cases) {
    for (uint64_t seed = 1; seed <= 4; ++seed) {
      if (record != nullptr) mipnode_free(env, &record);
      if (node != nullptr) ZLVfreeprob(handle, &node);
      if (lp != nullptr) ZLVfreeprob(handle, &lp);
      int s = 0;
      lp = ZLVcreateprob(handle, &s, "mip");
      prepare(c.make(seed));
      ASSERT_NE(ouris_has_dnorms(node), 0) << c.name;
      std::map<int32_t, double> planted, now;
      ASSERT_NO_FATAL_FAILURE(norms_of(&planted));
      std::vector<double> v;
      std::vector<int32_t> head;
      for (const auto &[h, norm] : planted) {
        head.push_back(h);
        v.push_back(3.0 + double(v.size()));
      }
      ASSERT_EQ(oddutil_copydnorms(env, node, v.data(), head.data(), int32_t(v.size())), 0);
      ASSERT_NO_FATAL_FAILURE(norms_of(&planted));
      int found = -1;
      double obj = 0;
      int32_t options = c.options;
      ASSERT_EQ(run(c.fn, c.code, &found, &obj, &options), 0) << c.name << " seed " << seed;
      ASSERT_NE(ouris_has_dnorms(node), 0) << c.name << " seed " << seed;
      ASSERT_NO_FATAL_FAILURE(norms_of(&now));
      EXPECT_EQ(now, planted) << c.name << " seed " << seed;
    }
  }
}

TEST_F(HeurDive, FixPropDiveFixesEveryBranchColumnWithinTheNode) {
  for (int mode : {0, 3}) {
    for (uint64_t seed = 1; seed <= 6; ++seed) {
      if (record != nullptr) mipnode_free(env, &record);
      if (node != nullptr) ZLVfreeprob(handle, &node);
      if (lp != nullptr) ZLVfreeprob(handle, &lp);
      int s = 0;
      lp = ZLVcreateprob(handle, &s, "mip");
      prepare(covering(seed, 12, 10));
      const int n = model.n;
      std::vector<double> lb(model.lb), ub(model.ub), score(static_cast<size_t>(n));
      MipProblemView view;
      mipsoln_problemview(&view, lp, state, nullptr, nullptr, nullptr, nullptr, nullptr);
      HeurProp prop{};
      BoundTrail trail{};
      ASSERT_EQ(mipheur2_prop_create(env, &prop, &view, lp->lpdata->sense, state, lb.data(), ub.data(), &trail), 0);
      mipheur2_init_activities(env, &prop);
      int32_t fixings = 0, status = 0;
      // A tiny gap: every nonbasic integer column with a reduced cost is
      // fixed at its LP value first.
      ASSERT_EQ(mipheur2_fixprop_dive(env, node, md, lp->lpdata->ctype, state, &prop, 1e75, 1e-9, 2100000000, mode,
                                      score.data(), &trail, &fixings, &status),
                0);
      EXPECT_GT(fixings, 0);
      for (int j = 0; j < n; ++j) {
        EXPECT_GE(lb[size_t(j)], model.lb[size_t(j)]);
        EXPECT_LE(ub[size_t(j)], model.ub[size_t(j)]);
        if (status == 0 && model.ctype[size_t(j)] != 'C') {
          EXPECT_EQ(lb[size_t(j)], ub[size_t(j)]) << "column " << j;
        }
      }
      mipheur2_prop_free(env, &prop, &trail);
    }
  }
}

TEST_F(HeurDive, FixPropDiveLeavesColumnsTheSearchDoesNotBranchOn) {
  // The general-integer column n is integer in the MIP, but the search
  // treats it as continuous: no dive list fixes it (nothing in the model
  // forces it), while every branch column ends fixed.
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    if (record != nullptr) mipnode_free(env, &record);
    if (node != nullptr) ZLVfreeprob(handle, &node);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "mip");
    prepare(covering(seed, 12, 10));
    const int n = model.n;
    char *types = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(n)));
    for (int j = 0; j < n; ++j) types[j] = model.ctype[size_t(j)];
    types[n - 2] = 'C';
    zlvsys_free(env->allocator, &state->slots[MIPSLOT_CTYPE].data);
    state->slots[MIPSLOT_CTYPE].data = types;
    std::vector<double> lb(model.lb), ub(model.ub), score(static_cast<size_t>(n));
    MipProblemView view;
    mipsoln_problemview(&view, lp, state, nullptr, nullptr, nullptr, nullptr, nullptr);
    HeurProp prop{};
    BoundTrail trail{};
    ASSERT_EQ(mipheur2_prop_create(env, &prop, &view, lp->lpdata->sense, state, lb.data(), ub.data(), &trail), 0);
    mipheur2_init_activities(env, &prop);
    int32_t fixings = 0, status = 0;
    ASSERT_EQ(mipheur2_fixprop_dive(env, node, md, lp->lpdata->ctype, state, &prop, 1e75, 1e75, 2100000000, 0,
                                    score.data(), &trail, &fixings, &status),
              0);
    mipheur2_prop_free(env, &prop, &trail);
    if (status != 0) continue;
    for (int j = 0; j < n - 2; ++j) EXPECT_EQ(lb[size_t(j)], ub[size_t(j)]) << "column " << j;
    EXPECT_LT(lb[size_t(n - 2)], ub[size_t(n - 2)]);
  }
}

// min 6 y + x + 3 z with y + x + z >= 0.5, y binary, x and z integer in
// [0, 10]: the node LP has x = 0.5 basic and y, z at 0 with reduced costs
// 5 and 2. The implication y = 1 => z >= 3 makes y's move cost 5 + 3 * 2.
class FixPropScores : public HeurDive {
 protected:
  void SetUp() override {
    HeurDive::SetUp();
    Model m;
    m.n = 3;
    m.obj = {6, 1, 3};
    m.lb = {0, 0, 0};
    m.ub = {1, 10, 10};
    m.ctype = "BII";
    m.rows.push_back({'G', 0.5, {0, 1, 2}, {1, 1, 1}});
    ASSERT_NO_FATAL_FAILURE(prepare(m));
    ImplicationTable *t = nullptr;
    ASSERT_EQ(mipimpl_table_create(env, &t, 1, 3), 0);
    const std::vector<double> lo = {0, 0, 0, 0}, up = {1, 10, 10, 1e20};
    ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 0, 2, 3, 'I', 'L', 1, 0), 0);
    mipimpl_finish_build(env, t);
    mipsoln_replace_impltable(env, state, t);
    md->worker->node_obj = 0.5;  // the node LP's objective, as its solve leaves it
    lb = model.lb;
    ub = model.ub;
    MipProblemView view;
    mipsoln_problemview(&view, lp, state, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(mipheur2_prop_create(env, &prop, &view, lp->lpdata->sense, state, lb.data(), ub.data(), &trail), 0);
    mipheur2_init_activities(env, &prop);
  }
  void TearDown() override {
    mipheur2_prop_free(env, &prop, &trail);
    HeurDive::TearDown();
  }
  // The dive with gap g and no dives after the reduced-cost fixing.
  int dive(double g) {
    return mipheur2_fixprop_dive(env, node, md, lp->lpdata->ctype, state, &prop, 1e75, g, 0, 0, score, &trail,
                                 &fixings, &status);
  }
  std::vector<double> lb, ub;
  HeurProp prop{};
  BoundTrail trail{};
  double score[3] = {};
  int32_t fixings = 0, status = 0;
};

TEST_F(FixPropScores, ReducedCostFixingCountsWhatAMoveForces) {
  // Gap 8: y's own reduced cost (5) is below it, with the forced move of z
  // (11) it is not; z (2) stays open.
  ASSERT_EQ(dive(8), 0);
  EXPECT_NEAR(score[0], 11, 1e-8);
  EXPECT_NEAR(score[2], 2, 1e-9);
  EXPECT_EQ(ub[0], 0.0);
  EXPECT_EQ(ub[2], 10.0);
  EXPECT_EQ(fixings, 1);
}

TEST_F(FixPropScores, WithoutScratchArraysNothingIsFixed) {
  MipWorkerContext *w = md->worker;
  void *cache = w->scratch;
  w->scratch = nullptr;
  const int st = dive(1e-9);
  w->scratch = cache;
  EXPECT_EQ(st, 1001);
  EXPECT_EQ(lb, model.lb);
  EXPECT_EQ(ub, model.ub);
  EXPECT_EQ(fixings, 0);
}

}  // namespace

// A tick budget that runs out inside the heuristics ends them with the
// node LP as it was.
TEST_F(HeurDive, RoundingBudgetStopRestoresTheNodeLp) {
  const HeurRunFn fns[] = {mipheur2_objective_rounding, mipheur2_lock_rounding, mipheur2_continuous_fix_dive_unmarked};
  for (HeurRunFn fn : fns) {
    for (uint64_t seed = 1; seed <= 4; ++seed) {
      if (record != nullptr) mipnode_free(env, &record);
      if (node != nullptr) ZLVfreeprob(handle, &node);
      if (lp != nullptr) ZLVfreeprob(handle, &lp);
      int s = 0;
      lp = ZLVcreateprob(handle, &s, "mip");
      prepare(covering(seed, 30, 25));
      const LpState before = snapshot();
      LimitFrame frame{};
      callback_limits_push(env, &frame, 1e75, 1e-5);
      int found = -1;
      double obj = 0;
      const int st = run(fn, 44, &found, &obj);
      callback_limits_pop(env);
      EXPECT_TRUE(st == 0 || callback_is_dettime_status(st) || st == 132) << st;
      EXPECT_TRUE(snapshot() == before) << "seed " << seed;
    }
  }
}

// The candidate orders: code 44 by how far the objective-preferred
// rounding moves a column (columns without objective last), code 45 by
// locks with balanced columns first and the lock-free ones fixed together
// in the first pass.
TEST(RoundingOrder, ObjectiveAndLockOrders) {
  const int32_t n = 4;
  const char ctype[] = {'B', 'B', 'I', 'C'};
  {
    const double x[] = {0.7, 0.0, 2.25, 0.5};
    const double obj[] = {3, 2, -1, 1};
    int32_t items[4] = {}, count = 0;
    mipheur2_objective_order(n, ctype, x, obj, items, &count);
    ASSERT_EQ(count, 3);
    // keys: column 0 down 0.7, column 1 down 0, column 2 up 0.75
    EXPECT_EQ(items[0], 2 * n + 2);
    EXPECT_EQ(items[1], n + 0);
    EXPECT_EQ(items[2], n + 1);
    const double flat[] = {0, 0, 0, 0};
    mipheur2_objective_order(n, ctype, x, flat, items, &count);
    EXPECT_EQ((std::vector<int32_t>(items, items + 3)), (std::vector<int32_t>{0, 1, 2}));
  }
  {
    // Column 0: 3 down and 3 up locks; column 1: 1 down, 2 up; column 2: 4
    // down, 1 up; five lock-free columns follow.
    const int32_t m = 8;
    std::string types = "BBIBBBBB";
    int32_t down[m] = {3, 1, 4, 0, 0, 0, 0, 0}, up[m] = {3, 2, 1, 0, 0, 0, 0, 0};
    VarLocks locks{down, up, m, 5};
    const double obj[m] = {0, 0, 0, 1, -1, 0, 2, 0};
    int32_t items[m] = {}, count = 0, first = 0;
    mipheur2_lock_order(m, types.data(), obj, &locks, items, &count, &first);
    ASSERT_EQ(count, m);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(items[0], 0);            // balanced: nearest, first
    EXPECT_EQ(items[1], m + 2);        // 4 down-locks: down
    EXPECT_EQ(items[2], 2 * m + 1);    // 2 up-locks: up
    EXPECT_EQ(items[3], m + 3);        // lock-free by objective
    EXPECT_EQ(items[4], 2 * m + 4);
    EXPECT_EQ(items[5], 5);
    int32_t none = 0;
    mipheur2_lock_order(m, types.data(), obj, nullptr, items, &count, &none);
    EXPECT_EQ(none, m);
  }
}

// Code 47 serves mostly continuous problems: at least one continuous
// column and at least half as many as binaries and general integers.
TEST(ContinuousFixing, RunsOnMostlyContinuousProblems) {
  struct Case {
    int32_t nb, ni, nc;
    bool runs;
  } table[] = {{10, 5, 7, true}, {10, 5, 6, false}, {0, 0, 1, true}, {1, 0, 0, false}, {0, 1, 1, true}};
  for (const Case &c : table) EXPECT_EQ(mipheur2_contfix_counts_apply(c.nb, c.ni, c.nc), c.runs) << c.nb << c.ni << c.nc;
}

// ...and only when the MIP or the node LP it links to carries the
// low-memory mark of a simplex short of memory for its pricing.
TEST(ContinuousFixing, RunsOnlyUnderALowMemoryMark) {
  int s = 0;
  ZLVENVptr handle = ZLVopenZELVO(&s);
  ASSERT_EQ(s, 0);
  ZLVLP *mip = ZLVcreateprob(handle, &s, "mip");
  ZLVLP *nodelp = ZLVcreateprob(handle, &s, "node");
  ASSERT_NE(mip, nullptr);
  ASSERT_NE(nodelp, nullptr);
  const double obj[] = {1, 1, 1, 1}, rhs[] = {2}, lb[] = {0, 0, 0, 0}, ub[] = {1, 1, 5, 5}, val[] = {1, 1, 1, 1};
  const ZLVNNZ beg[] = {0, 1, 2, 3};
  const int cnt[] = {1, 1, 1, 1}, ind[] = {0, 0, 0, 0};
  ASSERT_EQ(ZLVcopylp(handle, mip, 4, 1, 1, obj, rhs, "G", beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVcopyctype(handle, mip, "BBCC"), 0);
  EXPECT_FALSE(mipheur2_contfix_applies(mip));
  mip->low_memory_mark = 1;
  EXPECT_TRUE(mipheur2_contfix_applies(mip));
  mip->low_memory_mark = 0;
  mip->presolved = nodelp;
  EXPECT_FALSE(mipheur2_contfix_applies(mip));
  nodelp->low_memory_mark = 1;
  EXPECT_TRUE(mipheur2_contfix_applies(mip));
  mip->presolved = nullptr;
  ZLVfreeprob(handle, &nodelp);
  ZLVfreeprob(handle, &mip);
  ZLVcloseZELVO(&handle);
}

// Level-order fixing on a precedence model: x0 needs x2 and x1 needs x3
// (x0 - x2 <= 0, x1 - x3 <= 0), at most three columns at one, profits on
// x0 and x1 and costs on x2 and x3. The greedy mode takes x0 with x2 and
// stops there (objective -3, the optimum); the dive mode fixes towards
// one with a flip on the budget; both leave the node LP as it was, and
// hidden parameter 2201 below 0 switches the heuristic off.
TEST_F(HeurDive, LevelOrderFixingOnPrecedences) {
  Model m;
  m.n = 4;
  m.obj = {-5, -4, 2, 1};
  m.lb = {0, 0, 0, 0};
  m.ub = {1, 1, 1, 1};
  m.ctype = "BBBB";
  m.rows.push_back({'L', 0, {0, 2}, {1, -1}});
  m.rows.push_back({'L', 0, {1, 3}, {1, -1}});
  m.rows.push_back({'L', 3, {0, 1, 2, 3}, {1, 1, 1, 1}});
  struct Case {
    int mode, variant;
    double objective;
  } table[] = {{1, 0, -3}, {1, 1, -3}, {1, 2, -3}, {0, 0, -2}};
  for (const Case &c : table) {
    if (record != nullptr) mipnode_free(env, &record);
    if (node != nullptr) ZLVfreeprob(handle, &node);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "mip");
    prepare(m);
    const LpState before = snapshot();
    int found = -1;
    double obj = 0;
    ASSERT_EQ(mipheur2_level_fixing(env, state, lp, node, md, nullptr, record, &found, &obj, c.variant, c.mode, 0,
                                    15),
              0)
        << c.mode << " " << c.variant;
    EXPECT_EQ(found, 1) << c.mode << " " << c.variant;
    EXPECT_NEAR(obj, c.objective, 1e-9) << c.mode << " " << c.variant;
    EXPECT_TRUE(incumbent_feasible());
    EXPECT_TRUE(snapshot() == before) << c.mode << " " << c.variant;
  }
  ASSERT_EQ(ZLVsetintparam(handle, 2201, -1), 0);
  if (record != nullptr) mipnode_free(env, &record);
  if (node != nullptr) ZLVfreeprob(handle, &node);
  if (lp != nullptr) ZLVfreeprob(handle, &lp);
  int s = 0;
  lp = ZLVcreateprob(handle, &s, "mip");
  prepare(m);
  int found = -1;
  double obj = 0;
  ASSERT_EQ(mipheur2_level_fixing(env, state, lp, node, md, nullptr, record, &found, &obj, 0, 1, 0, 15), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(obj, 1e75);
}

// Columns outside the level order. Greedy mode: x0 needs x1 and the
// continuous s balances the equality x0 + x1 + s = 3, so setting x0 and
// x1 holds only with s = 1 (objective -5 + 1 + 1); when s also lies in
// a second equality it is no slack column and no candidate holds. Dive
// mode: x0 and x1 are fixed at one and the integer y, outside the order,
// is left to the sub-MIP (y >= 1 from x0 + x1 + y >= 3, objective -2).
TEST_F(HeurDive, LevelOrderFixingLeavesColumnsOutsideTheOrder) {
  Model slack;
  slack.n = 3;
  slack.obj = {-5, 1, 1};
  slack.lb = {0, 0, 0};
  slack.ub = {1, 1, 3};
  slack.ctype = "BBC";
  slack.rows.push_back({'L', 0, {0, 1}, {1, -1}});
  slack.rows.push_back({'E', 3, {0, 1, 2}, {1, 1, 1}});
  Model twice = slack;
  twice.rows.push_back({'E', 2, {0, 2}, {1, 1}});
  Model sub;
  sub.n = 3;
  sub.obj = {-5, 1, 2};
  sub.lb = {0, 0, 0};
  sub.ub = {1, 1, 5};
  sub.ctype = "BBI";
  sub.rows.push_back({'L', 0, {0, 1}, {1, -1}});
  sub.rows.push_back({'G', 3, {0, 1, 2}, {1, 1, 1}});
  struct Case {
    const Model *m;
    int mode, found;
    double objective;
  } table[] = {{&slack, 1, 1, -3}, {&twice, 1, 0, 1e75}, {&sub, 0, 1, -2}};
  for (const Case &c : table) {
    SCOPED_TRACE(&c - table);
    if (record != nullptr) mipnode_free(env, &record);
    if (node != nullptr) ZLVfreeprob(handle, &node);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "mip");
    prepare(*c.m);
    const LpState before = snapshot();
    int found = -1;
    double obj = 0;
    ASSERT_EQ(mipheur2_level_fixing(env, state, lp, node, md, nullptr, record, &found, &obj, 0, c.mode, 0, 15), 0);
    EXPECT_EQ(found, c.found);
    EXPECT_NEAR(obj, c.objective, 1e-9);
    if (c.found) {
      EXPECT_TRUE(incumbent_feasible());
    }
    EXPECT_TRUE(snapshot() == before);
  }
}

// The order inside a level by variant, on a hand-built structure of a
// maximisation problem: level 0 holds columns 1 and 0, level 1 columns 3
// and 2. Edges 0->2, 0->3, 1->3, 2->4, 4->3: column 2 has one edge of its
// own, column 3 none (though three edges end in it), so the degree order
// of level 1 is 3 before 2.
TEST_F(HeurDive, LevelOrderSortsEachLevelByTheVariantKey) {
  Model m;
  m.n = 5;
  m.obj = {1, 5, 2, 7, 0};
  m.lb = {0, 0, 0, 0, 0};
  m.ub = {1, 1, 1, 1, 1};
  m.ctype = "BBBBB";
  m.rows.push_back({'L', 4, {0, 1, 2, 3, 4}, {1, 1, 1, 1, 1}});
  ASSERT_NO_FATAL_FAILURE(heurfix::load_model(handle, lp, m));
  ASSERT_EQ(ZLVchgobjsen(handle, lp, ZLV_OBJSEN_MAX), 0);
  GraphEdge edges[5] = {{0, 2, -1, 1}, {0, 3, -1, -1}, {1, 3, -1, -1}, {2, 4, -1, -1}, {4, 3, -1, -1}};
  int32_t out_head[5] = {0, 2, 3, -1, 4}, in_head[5] = {-1, -1, -1, -1, -1};
  AdjacencyGraph g{5, 5, edges, in_head, out_head, 5, 5};
  int32_t level[5] = {0, 0, 1, 1, 2}, sorted[5] = {1, 0, 3, 2, 4}, starts[4] = {0, 2, 4, 5};
  MipGraphLevels lev{level, sorted, starts, 2};
  const double x[5] = {0.25, 0.5, 0.75, 0.5, 0};
  struct Case {
    int variant;
    std::vector<int32_t> order;
  } table[] = {
      {0, {0, 1, 2, 3, 4}},  // by column
      {1, {1, 0, 3, 2, 4}},  // maximising: largest objective first
      {2, {0, 1, 2, 3, 4}},  // largest objective last
      {3, {1, 0, 3, 2, 4}},  // fewest own edges first
      {4, {0, 1, 2, 3, 4}},  // most own edges first
      {5, {0, 1, 2, 3, 4}},  // objective over max(1, degree): 1 / 2 < 5 / 1, 2 / 1 < 7 / 1
      {6, {1, 0, 2, 3, 4}},  // largest node LP value first
      {9, {0, 1, 2, 3, 4}},  // outside 1 to 6: by column
  };
  for (const Case &c : table) {
    std::vector<int32_t> order(5, -1);
    EXPECT_EQ(mipheur2_level_order(env, lp, &g, &lev, x, c.variant, order.data()), 5) << c.variant;
    EXPECT_EQ(order, c.order) << c.variant;
  }
}

// Code 46 is level-order fixing through the dispatcher: the variant and
// the mode come from the two option words, and its solutions carry
// source 15.
TEST_F(HeurDive, DispatcherRunsLevelOrderFixingAsCode46) {
  Model m;
  m.n = 4;
  m.obj = {-5, -4, 2, 1};
  m.lb = {0, 0, 0, 0};
  m.ub = {1, 1, 1, 1};
  m.ctype = "BBBB";
  m.rows.push_back({'L', 0, {0, 2}, {1, -1}});
  m.rows.push_back({'L', 0, {1, 3}, {1, -1}});
  m.rows.push_back({'L', 3, {0, 1, 2, 3}, {1, 1, 1, 1}});
  prepare(m);
  std::vector<int> sources;
  HeurTestHooks hooks{&sources,
                      [](void *h, ZLVENV *, MipSearchState *, ZLVLP *, int source) {
                        static_cast<std::vector<int> *>(h)->push_back(source);
                      },
                      nullptr, nullptr};
  heurmgr_set_test_hooks(&hooks);
  const LpState before = snapshot();
  int32_t options[2] = {1, 1};  // variant 1, greedy mode
  int found = 0;
  double obj = 1e75;
  const int st = heurmgr_dispatch(env, state->heur, 46, state, lp, nullptr, node, md, nullptr, record, nullptr, 0,
                                  0, 0, &found, &obj, options);
  heurmgr_set_test_hooks(nullptr);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(obj, -3, 1e-9);
  EXPECT_EQ(sources, std::vector<int>{15});
  EXPECT_TRUE(incumbent_feasible());
  EXPECT_TRUE(snapshot() == before);
}

// The root stage list runs level-order fixing (source 55) among its
// stages, with the dispatcher's codes all off, and leaves the node LP as
// it found it; the dive wrapper on its own leaves the node LP at the
// global bounds.
TEST_F(HeurDive, RootStageListRunsLevelOrderFixing) {
  Model m;
  m.n = 4;
  m.obj = {-5, -4, 2, 1};
  m.lb = {0, 0, 0, 0};
  m.ub = {1, 1, 1, 1};
  m.ctype = "BBBB";
  m.rows.push_back({'L', 0, {0, 2}, {1, -1}});
  m.rows.push_back({'L', 0, {1, 3}, {1, -1}});
  m.rows.push_back({'L', 3, {0, 1, 2, 3}, {1, 1, 1, 1}});
  ASSERT_EQ(ZLVsetlongparam(handle, 2229, -1), 0);
  prepare(m);
  struct Seen {
    std::vector<int> sources;
  } seen;
  HeurTestHooks hooks{&seen,
                      [](void *h, ZLVENV *, MipSearchState *, ZLVLP *, int source) {
                        static_cast<Seen *>(h)->sources.push_back(source);
                      },
                      nullptr, nullptr};
  heurmgr_set_test_hooks(&hooks);
  const LpState before = snapshot();
  int found = 0;
  double obj = 1e75;
  const int st = beforelpheur_stages(env, state, lp, node, md, nullptr, record, 0, 0, 0, &found, &obj);
  heurmgr_set_test_hooks(nullptr);
  ASSERT_EQ(st, 0);
  EXPECT_NE(std::find(seen.sources.begin(), seen.sources.end(), 55), seen.sources.end());
  EXPECT_TRUE(incumbent_feasible());
  EXPECT_TRUE(snapshot() == before);

  // Variant 2 alone, with no incumbent to beat.
  if (record != nullptr) mipnode_free(env, &record);
  if (node != nullptr) ZLVfreeprob(handle, &node);
  if (lp != nullptr) ZLVfreeprob(handle, &lp);
  int s = 0;
  lp = ZLVcreateprob(handle, &s, "mip");
  prepare(m);
  ASSERT_EQ(beforelpheur_run_dive(env, lp, lp, state, 2), 0);
  ASSERT_TRUE(mipincum_has_solution(state->incumbent));
  EXPECT_NEAR(mipincum_get_sol_objective(state->incumbent), -3, 1e-9);
  EXPECT_TRUE(incumbent_feasible());
  std::vector<double> lb(4), ub(4);
  ASSERT_EQ(ZLVgetlb(handle, node, lb.data(), 0, 3), 0);
  ASSERT_EQ(ZLVgetub(handle, node, ub.data(), 0, 3), 0);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(lb[size_t(j)], state->glb[j]);
    EXPECT_EQ(ub[size_t(j)], state->gub[j]);
  }
  EXPECT_EQ(beforelpheur_run_dive(env, lp, nullptr, state, 0), 1004);
}

namespace {

// The node LP's dual pricing norms by basis head.
std::vector<std::pair<int32_t, double>> dual_norms(ZLVENV *env, ZLVLP *lp) {
  int32_t len = 0;
  if (query_getdnorms(env, lp, nullptr, nullptr, &len) != 0) return {};
  std::vector<double> norms(static_cast<size_t>(len));
  std::vector<int32_t> heads(static_cast<size_t>(len));
  if (query_getdnorms(env, lp, norms.data(), heads.data(), &len) != 0) return {};
  std::vector<std::pair<int32_t, double>> v;
  for (int32_t k = 0; k < len; ++k) v.emplace_back(heads[size_t(k)], norms[size_t(k)]);
  std::sort(v.begin(), v.end());
  return v;
}

// The stages that pack the node around their heuristic save its pricing
// norms whatever the pricing parameters say, so that the node LP comes
// back with them and its re-solve does not start from reset norms. Hidden
// parameter 2070 keeps the start points from packing the node themselves.
TEST_F(HeurDive, RootStageListGivesTheNodeLpItsNormsBack) {
  ASSERT_EQ(ZLVsetintparam(handle, 2070, 1), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, 2229, -1), 0);
  prepare(covering(3, 12, 8));
  const auto before = dual_norms(env, node);
  ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](const auto &e) { return e.second != 1.0; }));
  int found = 0;
  double obj = 1e75;
  ASSERT_EQ(beforelpheur_stages(env, state, lp, node, md, nullptr, record, 0, 0, 0, &found, &obj), 0);
  EXPECT_EQ(dual_norms(env, node), before);
}

}  // namespace
