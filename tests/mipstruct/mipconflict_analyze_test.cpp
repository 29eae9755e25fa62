// Conflict analysis: the derivation of clauses from proof rows, learning
// at infeasible node LPs checked by enumeration, crushing into a presolved
// model, and the end of a search whose global bounds cross.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "zelvo.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/mempool.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class ConflictAnalysis : public StructEnv {
 protected:
  struct Outcome {
    int32_t nlits;
    std::string senses;
    std::vector<int32_t> cols;
    std::vector<double> vals;
  };
  Outcome derive(const std::string &ctype, const std::vector<double> &nlb, const std::vector<double> &nub,
                 const std::vector<double> &glb, const std::vector<double> &gub, double r,
                 const std::vector<int32_t> &cols, const std::vector<double> &coefs) {
    const int32_t k = int32_t(cols.size());
    std::vector<int32_t> oc(cols.size() + 1);
    std::vector<double> ov(cols.size() + 1);
    std::string os(cols.size() + 1, ' ');
    ConflictDerivation out{-1, oc.data(), os.data(), ov.data()};
    EXPECT_EQ(mipconflict_derive(env, int32_t(ctype.size()), ctype.c_str(), nlb.data(), nub.data(), glb.data(),
                                 gub.data(), 1e-6, r, k, cols.data(), coefs.data(), nullptr, &out),
              0);
    Outcome o{out.nlits, "", {}, {}};
    for (int32_t l = 0; l < std::max(out.nlits, 0); ++l) {
      o.senses += out.senses[l];
      o.cols.push_back(out.columns[l]);
      o.vals.push_back(out.values[l]);
    }
    return o;
  }
};

TEST_F(ConflictAnalysis, DerivationCases) {
  struct Case {
    const char *what;
    std::string ctype;
    std::vector<double> nlb, nub, glb, gub;
    double r;
    std::vector<int32_t> cols;
    std::vector<double> coefs;
    int32_t nlits;
    std::string senses;
    std::vector<double> vals;
  };
  const std::vector<Case> cases = {
      // 2 x1 + 3 x2 >= 4 with both fixed at 0: x1's change is not needed.
      {"two binaries", "BB", {0, 0}, {0, 0}, {0, 0}, {1, 1}, 4, {0, 1}, {2, 3}, 1, "1", {1}},
      {"violated under the global bounds", "BB", {0, 0}, {0, 0}, {0, 0}, {1, 1}, 6, {0, 1}, {2, 3}, 0, "", {}},
      {"slack too small", "BB", {0, 0}, {0, 0}, {0, 0}, {1, 1}, 0.0005, {0, 1}, {2, 3}, -1, "", {}},
      // -x >= -3 needs the node's lower bound 4 of an integer column.
      {"integer lower bound", "I", {4}, {10}, {0}, {10}, -3, {0}, {-1}, 1, "L", {3}},
      {"fractional integer bound", "I", {4.5}, {10}, {0}, {10}, -3, {0}, {-1}, -1, "", {}},
      {"continuous upper bound", "C", {0}, {2.5}, {0}, {10}, 3, {0}, {1}, 1, "G", {2.5}},
      {"continuous at its global bound", "C", {2.4999995}, {2.5}, {2.4999995}, {10}, 3, {0}, {1}, -1, "", {}},
      {"infinite node bound", "CB", {0, 0}, {1e20, 0}, {0, 0}, {1e20, 1}, 3, {0, 1}, {1, 3}, -1, "", {}},
      // A binary at node lower bound 1 in a negative entry gives '0'.
      {"binary lower bound", "BB", {1, 0}, {1, 1}, {0, 0}, {1, 1}, -0.5, {0, 1}, {-1, -1}, 1, "0", {0}},
      // Both changes needed: x0 + x1 + x2 >= 2 with x0 = x1 = 0.
      {"two literals", "BBB", {0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {1, 1, 1}, 2, {0, 1, 2}, {1, 1, 1}, 2, "11",
       {1, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = derive(c.ctype, c.nlb, c.nub, c.glb, c.gub, c.r, c.cols, c.coefs);
    EXPECT_EQ(o.nlits, c.nlits);
    EXPECT_EQ(o.senses, c.senses);
    EXPECT_EQ(o.vals, c.vals);
  }
  // The literal of the example names the second column.
  EXPECT_EQ(derive("BB", {0, 0}, {0, 0}, {0, 0}, {1, 1}, 4, {0, 1}, {2, 3}).cols, std::vector<int32_t>{1});
}

// Random node boxes of small binary and integer problems: whenever the node
// LP is infeasible, every learned clause and global bound holds at every
// feasible point of the problem.
TEST_F(ConflictAnalysis, LearnedClausesHoldAtEveryFeasiblePoint) {
  Lcg rng(7);
  int learned = 0, infeasible = 0;
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);  // the dual simplex proves infeasibility
  for (int trial = 0; trial < 120; ++trial) {
    bruteforce::Mip mip;
    const int n = rng.range(3, 6);
    for (int j = 0; j < n; ++j) {
      const bool bin = rng.range(0, 2) != 0;
      mip.ctype += bin ? 'B' : 'I';
      mip.lb.push_back(0);
      mip.ub.push_back(bin ? 1 : rng.range(1, 3));
      mip.obj.push_back(rng.range(-3, 3));
    }
    const int m = rng.range(2, 4);
    for (int i = 0; i < m; ++i) {
      bruteforce::Row r{rng.range(0, 1) ? 'L' : 'G', 0, 0, {}, {}};
      double lo = 0, hi = 0;
      for (int j = 0; j < n; ++j) {
        if (rng.range(0, 3) == 0) continue;
        const double a = rng.range(-4, 5);
        if (a == 0) continue;
        r.cols.push_back(j);
        r.vals.push_back(a);
        (a > 0 ? hi : lo) += a * mip.ub[j];
      }
      r.rhs = std::floor((lo + hi) / 2) + rng.range(-1, 1);
      mip.rows.push_back(r);
    }
    std::vector<std::vector<double>> points;
    {
      std::vector<double> x(size_t(n), 0.0);
      for (;;) {
        if (bruteforce::feasible(mip, x)) points.push_back(x);
        int j = 0;
        while (j < n && x[size_t(j)] >= mip.ub[size_t(j)]) x[size_t(j++)] = 0;
        if (j == n) break;
        x[size_t(j)] += 1;
      }
    }
    int st = 0;
    ZLVLP *lp = ZLVcreateprob(handle, &st, "c");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(bruteforce::load(handle, lp, mip), 0);
    ASSERT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
    // A node box: a few columns fixed or narrowed.
    std::vector<double> nlb = mip.lb, nub = mip.ub;
    for (int j = 0; j < n; ++j) {
      const int c = rng.range(0, 3);
      if (c == 0) {
        nub[size_t(j)] = nlb[size_t(j)];
      } else if (c == 1) {
        nlb[size_t(j)] = nub[size_t(j)];
      }
    }
    for (int j = 0; j < n; ++j) {
      const char l = 'L', u = 'U';
      ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, &l, &nlb[size_t(j)]), 0);
      ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, &u, &nub[size_t(j)]), 0);
    }
    ASSERT_EQ(ZLVdualopt(handle, lp), 0);
    if (ZLVgetstat(handle, lp) == 3) {
      ++infeasible;
      MipSearchState *s = mipsoln_newsearch(env, lp, &st);
      ASSERT_NE(s, nullptr);
      std::vector<double> glb(mip.lb), gub(mip.ub);
      glb.resize(size_t(n + m), 0.0);
      gub.resize(size_t(n + m), 1e75);
      s->glb = glb.data();
      s->gub = gub.data();
      ConflictPool *pool = nullptr;
      ConflictState *state = nullptr;
      ASSERT_EQ(mipconflict_pool_create_default(env, &pool, n), 0);
      ASSERT_EQ(mipconflict_state_create(env, &state, n, 1, 0), 0);
      // The types of the MIP are read from a problem that carries them.
      ZLVLP *typed = ZLVcreateprob(handle, &st, "t");
      ASSERT_EQ(bruteforce::load(handle, typed, mip), 0);
      ASSERT_EQ(mipconflict_analyze_node(env, typed, lp, s, nullptr, nullptr, pool, state), 0);
      for (const auto &x : points) {
        for (int j = 0; j < n; ++j) {
          EXPECT_GE(x[size_t(j)], glb[size_t(j)] - 1e-9);
          EXPECT_LE(x[size_t(j)], gub[size_t(j)] + 1e-9);
        }
        for (int32_t c = 0; c < pool->count; ++c) {
          bool holds = false;
          for (int64_t e = pool->begins[c]; e < pool->ends[c]; ++e) {
            const double v = pool->values != nullptr ? pool->values[e] : 0.0;
            const double xv = x[size_t(pool->columns[e])];
            switch (pool->senses[e]) {
              case '0': holds = holds || xv <= 0.5; break;
              case '1': holds = holds || xv >= 0.5; break;
              case 'L': holds = holds || xv <= v + 1e-9; break;
              default: holds = holds || xv >= v - 1e-9; break;
            }
          }
          EXPECT_TRUE(holds) << "trial " << trial << " clause " << c;
        }
      }
      bool moved = glb[0] > gub[0];
      for (int j = 0; j < n; ++j) moved = moved || glb[size_t(j)] != mip.lb[size_t(j)] || gub[size_t(j)] != mip.ub[size_t(j)];
      if (pool->count > 0 || moved) ++learned;
      if (glb[0] > gub[0]) {
        EXPECT_TRUE(points.empty()) << "trial " << trial;
      }
      s->glb = s->gub = nullptr;
      mipsoln_freesearchstate(env, &s);
      mipconflict_state_free(env, &state);
      mipconflict_pool_free(env, &pool);
      ZLVfreeprob(handle, &typed);
    }
    ZLVfreeprob(handle, &lp);
  }
  EXPECT_GT(learned, 10) << infeasible;
}

TEST_F(ConflictAnalysis, CrushIntoPresolvedColumns) {
  ConflictPool *src = nullptr, *dst = nullptr;
  ASSERT_EQ(mipconflict_pool_create_default(env, &src, 3), 0);
  ASSERT_EQ(mipconflict_pool_create_default(env, &dst, 2), 0);
  auto add = [&](std::vector<int32_t> c, const char *s) {
    ASSERT_EQ(mipconflict_pool_add(env, src, int32_t(c.size()), c.data(), nullptr, s, nullptr), 0);
  };
  add({0, 1}, "01");     // x0 '0', x1 '1'
  add({0, 2, 1}, "101");  // x0 '1', x2 '0', x1 '1'
  // x0 removed at its lower bound: 0 makes the first clause true (dropped),
  // the second loses x0's literal.
  {
    const std::vector<int32_t> map{-1, 0, 1};
    const std::vector<double> lb{0, 0, 0}, ub{1, 1, 1};
    std::vector<double> plb{0, 0}, pub{1, 1};
    ASSERT_EQ(mipconflict_crush_clauses(env, src, 3, map.data(), lb.data(), ub.data(), 2, dst, plb.data(),
                                        pub.data()),
              0);
    ASSERT_EQ(dst->count, 1);
    EXPECT_EQ(dst->ends[0] - dst->begins[0], 2);
    EXPECT_EQ(plb, (std::vector<double>{0, 0}));
  }
  // x0 removed at lower bound 1: the first clause keeps x1 '1' alone, a
  // global bound; x2 removed otherwise drops the second clause.
  {
    const std::vector<int32_t> map{-1, 0, -3};
    const std::vector<double> lb{1, 0, 0}, ub{1, 1, 1};
    std::vector<double> plb{0, 0}, pub{1, 1};
    ConflictPool *d2 = nullptr;
    ASSERT_EQ(mipconflict_pool_create_default(env, &d2, 2), 0);
    ASSERT_EQ(mipconflict_crush_clauses(env, src, 3, map.data(), lb.data(), ub.data(), 2, d2, plb.data(),
                                        pub.data()),
              0);
    EXPECT_EQ(d2->count, 0);
    EXPECT_EQ(plb[0], 1.0);
    mipconflict_pool_free(env, &d2);
  }
  // A clause all of whose literals are false after removal is an
  // infeasibility.
  {
    const std::vector<int32_t> map{-2, -2, 0};
    const std::vector<double> lb{0, 0, 0}, ub{1, 0, 1};
    std::vector<double> plb{0, 0}, pub{1, 1};
    EXPECT_EQ(mipconflict_crush_clauses(env, src, 3, map.data(), lb.data(), ub.data(), 2, dst, plb.data(),
                                        pub.data()),
              1117);
  }
  mipconflict_pool_free(env, &src);
  mipconflict_pool_free(env, &dst);
}

// Crossed bounds of column 0 end a search as proven: the stop test answers
// 103 without an incumbent and 101 with one, and node loading empties
// every node without touching the node LP.
TEST_F(ConflictAnalysis, CrossedGlobalBoundsEndTheSearch) {
  bruteforce::Mip mip;
  mip.obj = {1, 1};
  mip.lb = {0, 0};
  mip.ub = {1, 1};
  mip.ctype = "BB";
  mip.rows.push_back({'G', 1, 0, {0, 1}, {1, 1}});
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(handle, &st, "e");
  ASSERT_EQ(bruteforce::load(handle, lp, mip), 0);
  MipSearchState *s = mipsoln_newsearch(env, lp, &st);
  ASSERT_NE(s, nullptr);
  std::vector<double> glb{0, 0, 0}, gub{1, 1, 1e75};
  s->glb = glb.data();
  s->gub = gub.data();
  EXPECT_FALSE(mipconflict_global_infeasible(s));
  EXPECT_NE(mipbb_check_stop(env, lp, s, nullptr, -1, 0), 103);
  glb[0] = 1;
  gub[0] = 0;
  EXPECT_TRUE(mipconflict_global_infeasible(s));
  EXPECT_EQ(mipbb_check_stop(env, lp, s, nullptr, -1, 0), 103);
  // With an incumbent the same signal proves it optimal.
  {
    if (s->incumbent == nullptr) {
      ASSERT_EQ(mipincum_store_setup(&s->incumbent, env, lp), 0);
    }
    MipSolution cand;
    ASSERT_EQ(mipincum_solution_init(env, &cand, 2, 2), 0);
    cand.x = static_cast<double *>(zlvsys_calloc(env->allocator, 2, sizeof(double)));
    ASSERT_NE(cand.x, nullptr);
    cand.x[0] = 1;
    cand.x_len = 2;
    cand.filled = 1;
    cand.objective = 1;
    mipincum_solution_setinfo(&cand, 0, 0, 0, 0, 0);
    int accepted = 0;
    ASSERT_EQ(mipincum_offer_solution(s->incumbent, env, nullptr, nullptr, &cand, 0, 0, &accepted), 0);
    mipincum_solution_clear(env, &cand);
    ASSERT_EQ(accepted, 1);
    EXPECT_EQ(mipbb_check_stop(env, lp, s, nullptr, -1, 0), 101);
  }
  if (lp->mipdata == nullptr) {
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  }
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  MipData *md = lp->mipdata;
  MipNode *node = mipnode_new(env);
  ASSERT_NE(node, nullptr);
  int crossed = 0;
  EXPECT_EQ(mipbb_loadnode(env, lp, s, lp, md, "BB", node, &crossed), 0);
  EXPECT_EQ(crossed, 1);
  double ub0 = 0;
  ZLVgetub(handle, lp, &ub0, 0, 0);
  EXPECT_EQ(ub0, 1.0);
  mipnode_free(env, &node);
  s->glb = s->gub = nullptr;
  mipsoln_freesearchstate(env, &s);
  ZLVfreeprob(handle, &lp);
}

// Whole searches on generated problems reach the enumerated optimum with
// conflict analysis and node presolve on and off.
TEST_F(ConflictAnalysis, SearchKeepsTheOptimum) {
  Lcg rng(11);
  for (int trial = 0; trial < 25; ++trial) {
    bruteforce::Mip mip;
    const int n = rng.range(4, 8);
    for (int j = 0; j < n; ++j) {
      const bool bin = rng.range(0, 2) != 0;
      mip.ctype += bin ? 'B' : 'I';
      mip.lb.push_back(0);
      mip.ub.push_back(bin ? 1 : rng.range(1, 3));
      mip.obj.push_back(rng.range(-5, 5));
    }
    for (int i = 0; i < rng.range(2, 5); ++i) {
      bruteforce::Row r{rng.range(0, 1) ? 'L' : 'G', 0, 0, {}, {}};
      double lo = 0, hi = 0;
      for (int j = 0; j < n; ++j) {
        const double a = rng.range(-4, 6);
        if (a == 0) continue;
        r.cols.push_back(j);
        r.vals.push_back(a);
        (a > 0 ? hi : lo) += a * mip.ub[size_t(j)];
      }
      r.rhs = std::floor((lo + hi) / 2) + rng.range(-2, 2);
      mip.rows.push_back(r);
    }
    const bruteforce::Result want = bruteforce::solve(mip);
    for (int mode : {-1, 0, 10, 13}) {
      SCOPED_TRACE(trial * 100 + mode);
      int st = 0;
      ZLVLP *lp = ZLVcreateprob(handle, &st, "s");
      ASSERT_EQ(bruteforce::load(handle, lp, mip), 0);
      ASSERT_EQ(ZLVsetintparam(handle, 2140, mode < 10 ? mode : 0), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PRESLVND, mode < 10 ? -1 : mode - 10), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0);
      const int stat = ZLVgetstat(handle, lp);
      if (!want.feasible) {
        EXPECT_EQ(stat, 103);
      } else {
        EXPECT_TRUE(stat == 101 || stat == 102) << stat;
        double obj = 0;
        ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
        EXPECT_NEAR(obj, want.objective, 1e-6);
      }
      ZLVfreeprob(handle, &lp);
    }
  }
}

// A derived clause of two literals, x0 = 1 or x1 = 1, each of which the
// clique table makes exclude x3 = 1: the disjunction probing gives x3 the
// global upper bound 0, unless probing is off.
TEST_F(ConflictAnalysis, ClauseDisjunctionTightensGlobalBounds) {
  bruteforce::Mip mip;
  mip.obj = {1, 1, 1, 1};
  mip.lb = {0, 0, 0, 0};
  mip.ub = {1, 1, 1, 1};
  mip.ctype = "BBBB";
  mip.rows.push_back({'G', 0, 0, {0, 1, 2}, {1, 1, 1}});
  for (int probe : {0, -1}) {
    SCOPED_TRACE(probe);
    int st = 0;
    ZLVLP *lp = ZLVcreateprob(handle, &st, "d");
    ASSERT_EQ(bruteforce::load(handle, lp, mip), 0);
    const int zero[2] = {0, 1};
    const char u[2] = {'U', 'U'};
    const double v[2] = {0, 0};
    ASSERT_EQ(ZLVchgbds(handle, lp, 2, zero, u, v), 0);  // the node: x0 = x1 = 0
    MipSearchState *s = mipsoln_newsearch(env, lp, &st);
    ASSERT_NE(s, nullptr);
    std::vector<double> glb{0, 0, 0, 0, 0}, gub{1, 1, 1, 1, 1e75};
    s->glb = glb.data();
    s->gub = gub.data();
    s->probe_level = probe;
    CliqueTable *t = nullptr;
    ASSERT_EQ(mipcliq_table_create(env, &t, 4, 1, nullptr), 0);
    const int32_t a[2] = {1, 4}, b[2] = {2, 4};
    ASSERT_EQ(mipcliq_add_clique(env, t, 2, a, 0, nullptr, nullptr), 0);
    ASSERT_EQ(mipcliq_add_clique(env, t, 2, b, 0, nullptr, nullptr), 0);
    s->cliques = t;
    ConflictPool *pool = nullptr;
    ConflictState *state = nullptr;
    ASSERT_EQ(mipconflict_pool_create_default(env, &pool, 4), 0);
    ASSERT_EQ(mipconflict_state_create(env, &state, 4, 1, 0), 0);
    ZLVLP *typed = ZLVcreateprob(handle, &st, "t");
    ASSERT_EQ(bruteforce::load(handle, typed, mip), 0);
    // x0 + x1 + x2 >= 2 cannot hold at the node.
    const std::vector<int32_t> cols{0, 1, 2};
    const std::vector<double> coefs{1, 1, 1};
    int32_t learned = 0;
    ASSERT_EQ(mipconflict_from_proof(env, typed, lp, s, pool, state, 2, 3, cols.data(), coefs.data(), nullptr,
                                     &learned),
              0);
    EXPECT_EQ(learned, 2);
    EXPECT_EQ(mipconflict_pool_count(pool), 1);
    EXPECT_EQ(gub[3], probe >= 0 ? 0.0 : 1.0);
    EXPECT_EQ(gub[2], 1.0);
    s->glb = s->gub = nullptr;
    mipsoln_freesearchstate(env, &s);
    mipconflict_state_free(env, &state);
    mipconflict_pool_free(env, &pool);
    ZLVfreeprob(handle, &typed);
    ZLVfreeprob(handle, &lp);
  }
}

// Two binaries with x0 + x1 >= rhs at the node x0 = x1 = 0, and a search
// state over global bounds [0, 1] (and the objective's 1e75) for the analysis.
struct TwoBinaryNode {
  ZLVLP *lp = nullptr;
  MipSearchState *s = nullptr;
  std::vector<double> glb{0, 0, 0}, gub{1, 1, 1e75};
  void make(ZLVENV *handle, ZLVENV *env, double rhs, const char *name) {
    bruteforce::Mip mip;
    mip.obj = {1, 1};
    mip.lb = {0, 0};
    mip.ub = {1, 1};
    mip.ctype = "BB";
    mip.rows.push_back({'G', rhs, 0, {0, 1}, {1, 1}});
    int st = 0;
    lp = ZLVcreateprob(handle, &st, name);
    ASSERT_EQ(bruteforce::load(handle, lp, mip), 0);
    const int both[2] = {0, 1};
    const char u[2] = {'U', 'U'};
    const double zero[2] = {0, 0};
    ASSERT_EQ(ZLVchgbds(handle, lp, 2, both, u, zero), 0);
    s = mipsoln_newsearch(env, lp, &st);
    ASSERT_NE(s, nullptr);
    s->glb = glb.data();
    s->gub = gub.data();
    s->probe_level = -1;
  }
};

// The literal arrays of an analysis come from the environment's recycler
// and go back to it, so that the next analysis takes the same block.
TEST_F(ConflictAnalysis, LiteralBuffersComeFromTheRecycler) {
  TwoBinaryNode node;
  node.make(handle, env, 1, "r");
  if (HasFatalFailure()) {
    return;
  }
  ZLVLP *lp = node.lp;
  MipSearchState *s = node.s;
  ASSERT_NE(env->recycler, nullptr);
  const std::vector<int32_t> cols{0, 1};
  const std::vector<double> coefs{1, 1};
  void *first = nullptr;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    int32_t learned = 0;
    ASSERT_EQ(mipconflict_from_proof(env, lp, lp, s, nullptr, nullptr, 1, 2, cols.data(), coefs.data(), nullptr,
                                     &learned),
              0);
    EXPECT_EQ(learned, 2);
    ASSERT_NE(env->recycler->plain, nullptr);
    if (round == 0) {
      first = env->recycler->plain;
    } else {
      EXPECT_EQ(env->recycler->plain, first);
    }
  }
  s->glb = s->gub = nullptr;
  mipsoln_freesearchstate(env, &s);
  ZLVfreeprob(handle, &lp);
}

// A pool past 1,000,000 entries drops its longest clauses until the
// lengths taken reach the excess over 500,000; a clause marked deleted
// already counts towards that, as the purge removes it too.
TEST_F(ConflictAnalysis, ShrinkCountsClausesMarkedAlready) {
  TwoBinaryNode node;
  node.make(handle, env, 0, "s");
  if (HasFatalFailure()) {
    return;
  }
  ZLVLP *lp = node.lp;
  MipSearchState *s = node.s;
  ConflictPool *pool = nullptr;
  ConflictState *state = nullptr;
  ASSERT_EQ(mipconflict_pool_create_default(env, &pool, 2), 0);
  ASSERT_EQ(mipconflict_state_create(env, &state, 2, 1, 0), 0);
  // Clauses of 400,000, 300,000, 200,000 and 99,999 entries; the longest
  // is marked deleted.
  for (int32_t len : {400000, 300000, 200000, 99999}) {
    std::vector<int32_t> cols(size_t(len), 0);
    std::string senses(size_t(len), '1');
    ASSERT_EQ(mipconflict_pool_add(env, pool, len, cols.data(), nullptr, senses.data(), nullptr), 0);
  }
  ASSERT_EQ(mipconflict_state_attach_new(env, state, pool), 0);
  mipconflict_state_delete(pool, state, 0);
  // x0 + x1 >= 1 fails at the node: the clause {x0 '1', x1 '1'} makes
  // 1,000,001 entries, 500,001 too many; the marked 400,000 and the next
  // 300,000 go.
  const std::vector<int32_t> cols{0, 1};
  const std::vector<double> coefs{1, 1};
  int32_t learned = 0;
  ASSERT_EQ(mipconflict_from_proof(env, lp, lp, s, pool, state, 1, 2, cols.data(), coefs.data(), nullptr, &learned),
            0);
  EXPECT_EQ(learned, 2);
  EXPECT_EQ(mipconflict_pool_count(pool), 3);
  EXPECT_EQ(mipconflict_pool_entries(pool), 300001);
  s->glb = s->gub = nullptr;
  mipsoln_freesearchstate(env, &s);
  mipconflict_state_free(env, &state);
  mipconflict_pool_free(env, &pool);
  ZLVfreeprob(handle, &lp);
}

}  // namespace
