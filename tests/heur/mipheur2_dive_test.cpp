// The LP dive family (codes 3 to 6) on small generated MIPs: every offer
// holds on the model, the node LP is back as it was afterwards, and whole
// solves with the dives on still reach the enumerated optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../mipstruct/bruteforce.h"
#include "heur/heur_lpstate.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur2_dive.h"
#include "zelvo/heur/mipheur2_prop.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipview.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "heur_nodelp.h"

namespace {

// A knapsack-like maximisation over binaries and two general integers
// (domain [0, 3]) with a few capacity rows and one covering row; the LP
// optimum is fractional for most seeds.
bruteforce::Mip generate(uint64_t seed, int nb) {
  auto next = [&](int lo, int hi) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + int((seed >> 33) % uint64_t(hi - lo + 1));
  };
  bruteforce::Mip m;
  m.objsen = -1;
  const int n = nb + 2;
  for (int j = 0; j < n; ++j) {
    m.obj.push_back(next(2, 12));
    m.lb.push_back(0);
    m.ub.push_back(j < nb ? 1 : 3);
    m.ctype += j < nb ? 'B' : 'I';
  }
  for (int i = 0; i < 3; ++i) {
    bruteforce::Row r{'L', 0, 0, {}, {}};
    double sum = 0;
    for (int j = 0; j < n; ++j)
      if (next(0, 2) != 0) {
        const double a = next(2, 9);
        r.cols.push_back(j);
        r.vals.push_back(a);
        sum += a * m.ub[size_t(j)];
      }
    r.rhs = std::floor(sum / 3) + 0.5 * (i + 1);
    m.rows.push_back(r);
  }
  bruteforce::Row cover{'G', 2, 0, {}, {}};
  for (int j = 0; j < nb; j += 2) {
    cover.cols.push_back(j);
    cover.vals.push_back(1);
  }
  m.rows.push_back(cover);
  return m;
}

class LpDive : public heurfix::NodeLpTest {
 protected:

  // Loads the model and prepares a search with a solved node LP at the
  // global bounds.
  void prepare(const bruteforce::Mip &m) { ASSERT_NO_FATAL_FAILURE(load_problem(m, "mip")); }

  LpState snapshot() { return lp_state(handle, node); }

};

TEST_F(LpDive, EveryVariantOffersFeasiblePointsAndRestoresTheNodeLp) {
  for (int code = 3; code <= 6; ++code) {
    HeurRunFn fn = heurmgr_code_fn(code);
    ASSERT_NE(fn, nullptr) << "code " << code;
    int offered = 0;
    for (uint64_t seed = 1; seed <= 10; ++seed) {
      const bruteforce::Mip m = generate(seed, 9);
      const bruteforce::Result best = bruteforce::solve(m);
      prepare(m);
      const LpState before = snapshot();
      int found = -1;
      double obj = 0;
      HeurCall call{env, state, lp, nullptr, node, md, nullptr, record, nullptr, 0, 0, 0, nullptr, code, 1e75, 0};
      ASSERT_EQ(fn(&call, &found, &obj), 0) << "code " << code << " seed " << seed;
      const LpState after = snapshot();
      EXPECT_EQ(after.lb, before.lb) << "code " << code << " seed " << seed;
      EXPECT_EQ(after.ub, before.ub) << "code " << code << " seed " << seed;
      EXPECT_EQ(after.obj, before.obj) << "code " << code << " seed " << seed;
      EXPECT_EQ(after.rows, before.rows) << "code " << code << " seed " << seed;
      EXPECT_EQ(after.cstat, before.cstat) << "code " << code << " seed " << seed;
      EXPECT_EQ(after.rstat, before.rstat) << "code " << code << " seed " << seed;
      if (!found) {
        EXPECT_EQ(obj, 1e75);
        continue;
      }
      ++offered;
      const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
      ASSERT_NE(x, nullptr);
      const std::vector<double> pt(x, x + m.cols());
      EXPECT_TRUE(bruteforce::feasible(m, pt)) << "code " << code << " seed " << seed;
      ASSERT_TRUE(best.feasible);
      // Maximisation: no point beats the enumerated optimum.
      EXPECT_LE(bruteforce::objective(m, pt), best.objective + 1e-6) << "code " << code << " seed " << seed;
    }
    EXPECT_GT(offered, 0) << "code " << code;
  }
}

// Without a node record nothing is packed, yet the fixings the dive sent to
// the node LP must not stay there.
TEST_F(LpDive, WithoutANodeRecordTheNodeLpIsStillPutBack) {
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    prepare(generate(seed, 9));
    const LpState before = snapshot();
    for (int variant = 0; variant <= 3; ++variant) {
      int found = 0;
      double obj = 0;
      ASSERT_EQ(mipheur2_dive(env, state, lp, node, md, nullptr, nullptr, &found, &obj, variant, 0), 0);
      const LpState after = snapshot();
      EXPECT_EQ(after.lb, before.lb) << "seed " << seed << " variant " << variant;
      EXPECT_EQ(after.ub, before.ub) << "seed " << seed << " variant " << variant;
    }
  }
}

// A tick budget that runs out after the node was packed (during the first
// fixing step) ends the dive with the budget status and the node LP as it
// was.
TEST_F(LpDive, BudgetStopRestoresTheNodeLp) {
  for (int variant = 0; variant <= 3; ++variant) {
    prepare(generate(3, 9));
    const LpState before = snapshot();
    LimitFrame frame{};
    callback_limits_push(env, &frame, 1e75, 1e-4);
    int found = -1;
    double obj = 0;
    const int st = mipheur2_dive(env, state, lp, node, md, nullptr, record, &found, &obj, variant, 0);
    callback_limits_pop(env);
    EXPECT_TRUE(callback_is_dettime_status(st)) << st;
    const LpState after = snapshot();
    EXPECT_EQ(after.lb, before.lb) << variant;
    EXPECT_EQ(after.ub, before.ub) << variant;
    EXPECT_EQ(after.cstat, before.cstat) << variant;
    EXPECT_EQ(after.rstat, before.rstat) << variant;
  }
}

struct Counts {
  int runs[49] = {};
  int accepted16 = 0;
};

TEST_F(LpDive, WholeSolvesWithTheDivesReachTheEnumeratedOptimum) {
  Counts counts;
  HeurTestHooks hooks{};
  hooks.handle = &counts;
  hooks.after_run = [](void *h, const HeurCall *c, int) {
    if (c->code >= 0 && c->code < 49) ++static_cast<Counts *>(h)->runs[c->code];
  };
  hooks.accepted = [](void *h, ZLVENV *, MipSearchState *, ZLVLP *, int source) {
    if (source == 16) ++static_cast<Counts *>(h)->accepted16;
  };
  heurmgr_set_test_hooks(&hooks);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_HEURFREQ, 1), 0);
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    const bruteforce::Mip m = generate(100 + seed, 11);
    const bruteforce::Result best = bruteforce::solve(m);
    int s = 0;
    ZLVLP *p = ZLVcreateprob(handle, &s, "whole");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(bruteforce::load(handle, p, m), 0);
    ASSERT_EQ(ZLVmipopt(handle, p), 0);
    if (best.feasible) {
      double obj = 0;
      ASSERT_EQ(ZLVgetobjval(handle, p, &obj), 0);
      EXPECT_NEAR(obj, best.objective, 1e-6) << "seed " << seed;
      std::vector<double> x(size_t(m.cols()));
      ASSERT_EQ(ZLVgetx(handle, p, x.data(), 0, m.cols() - 1), 0);
      EXPECT_TRUE(bruteforce::feasible(m, x)) << "seed " << seed;
    }
    ZLVfreeprob(handle, &p);
  }
  heurmgr_set_test_hooks(nullptr);
  EXPECT_GT(counts.runs[3] + counts.runs[4] + counts.runs[5] + counts.runs[6], 0);
}

}  // namespace

// The start state takes the bounds of the current node: the node LP's
// within the global bounds (a global tightening the node LP has not seen
// yet counts); general-integer domains narrow to the two values around the
// point except in modes 1 and 3.
TEST_F(LpDive, StartStateTakesTheNodeBoundsAndNarrowsAroundThePoint) {
  bruteforce::Mip m;
  m.obj = {1, 1, 1};
  m.lb = {0, 0, 0};
  m.ub = {10, 10, 10};
  m.ctype = "III";
  m.rows.push_back({'G', 3.6, 0, {0, 1, 2}, {1, 1, 1}});
  prepare(m);
  MipWorkerContext *w = md->worker;
  for (int mode : {0, 1, 2, 3}) {
    for (double g : {10.0, 5.0}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", global upper bound " + std::to_string(g));
      std::vector<double> lb(3), ub(3), x(3, -1.0);
      MipProblemView view;
      mipsoln_problemview(&view, lp, state, nullptr, nullptr, nullptr, nullptr, nullptr);
      HeurProp prop{};
      BoundTrail trail{};
      ASSERT_EQ(mipheur2_prop_create(env, &prop, &view, lp->lpdata->sense, state, lb.data(), ub.data(), &trail), 0);
      const double own = state->gub[2];
      state->gub[2] = g;
      // Without a point the domains stay the node's.
      const int st0 = mipheur2_dive_init(env, node, state, w, &prop, nullptr, w->int_tol, mode);
      const std::vector<double> lb0 = lb, ub0 = ub;
      const int st1 = mipheur2_dive_init(env, node, state, w, &prop, x.data(), w->int_tol, mode);
      state->gub[2] = own;
      mipheur2_prop_free(env, &prop, &trail);
      ASSERT_EQ(st0, 0);
      ASSERT_EQ(st1, 0);
      const double top[3] = {10, 10, g};
      for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE("column " + std::to_string(j));
        EXPECT_EQ(lb0[size_t(j)], 0);
        EXPECT_EQ(ub0[size_t(j)], top[j]);
        const double h = std::floor(x[size_t(j)] + w->int_tol);
        if (mode == 1 || mode == 3) {
          EXPECT_EQ(lb[size_t(j)], 0);
          EXPECT_EQ(ub[size_t(j)], top[j]);
        } else if (h >= top[j]) {
          EXPECT_EQ(lb[size_t(j)], top[j] - 1);
          EXPECT_EQ(ub[size_t(j)], top[j]);
        } else {
          EXPECT_EQ(lb[size_t(j)], h);
          EXPECT_EQ(ub[size_t(j)], h + 1);
        }
      }
    }
  }
}

// min 6 y + x + 3 z with y + x + z >= 0.5, y binary, x and z integer in
// [0, 10]: the node LP has x = 0.5 basic and y, z at 0 with reduced costs 5
// and 2. Under a gap of 8 the fractional rounding step fixes y at 0 only
// when its score carries what its move forces: with y = 1 implying z >= 3
// the score is 5 + 3 * 2 = 11.
TEST_F(LpDive, FractionalStepFixesOnStrengthenedReducedCosts) {
  for (const bool implied : {false, true}) {
    SCOPED_TRACE(implied);
    bruteforce::Mip m;
    m.obj = {6, 1, 3};
    m.lb = {0, 0, 0};
    m.ub = {1, 10, 10};
    m.ctype = "BII";
    m.rows.push_back({'G', 0.5, 0, {0, 1, 2}, {1, 1, 1}});
    prepare(m);
    if (implied) {
      ImplicationTable *t = nullptr;
      ASSERT_EQ(mipimpl_table_create(env, &t, 1, 3), 0);
      const std::vector<double> lo = {0, 0, 0, 0}, up = {1, 10, 10, 1e20};
      ASSERT_EQ(mipimpl_add(env, t, lo.data(), up.data(), 0, 2, 3, 'I', 'L', 1, 0), 0);
      mipimpl_finish_build(env, t);
      mipsoln_replace_impltable(env, state, t);
    }
    // The node objective as the dive's own solve leaves it.
    md->worker->node_obj = 0.5;
    std::vector<double> lb(m.lb), ub(m.ub), score(3);
    MipProblemView view;
    mipsoln_problemview(&view, lp, state, nullptr, nullptr, nullptr, nullptr, nullptr);
    HeurProp prop{};
    BoundTrail trail{};
    ASSERT_EQ(mipheur2_prop_create(env, &prop, &view, lp->lpdata->sense, state, lb.data(), ub.data(), &trail), 0);
    mipheur2_init_activities(env, &prop);
    int32_t fixings = 0, status = 0;
    ASSERT_EQ(mipheur2_fractional_step(env, node, md, lp->lpdata->ctype, state, &prop, 1e75, 8, 2100000000,
                                       score.data(), &trail, &fixings, &status, nullptr),
              0);
    mipheur2_prop_free(env, &prop, &trail);
    EXPECT_NEAR(score[0], implied ? 11 : 5, 1e-8);
    EXPECT_EQ(ub[0], implied ? 0 : 1);
    // x rounds down to 0, which leaves the row to z.
    EXPECT_EQ(ub[1], 0);
    EXPECT_EQ(status, 0);
  }
}

namespace {

// The LP-guided fixing steps run on a node LP that a simplex solve left
// with its basis: min 6 y + x + 3 z with y + x + z >= 0.5 has x = 0.5
// basic. Variant 2's fractional rounding step rounds x down (its reduced
// cost pull), which leaves the row to z: the offer is x = 0, z = 1 at
// objective 3. The random rounding step, taken when the node LP seems to
// hold no primal values, rounds x up instead.
TEST_F(LpDive, SimplexSolvedNodeLpTakesTheLpGuidedStep) {
  bruteforce::Mip m;
  m.obj = {6, 1, 3};
  m.lb = {0, 0, 0};
  m.ub = {1, 10, 10};
  m.ctype = "BII";
  m.rows.push_back({'G', 0.5, 0, {0, 1, 2}, {1, 1, 1}});
  prepare(m);
  ASSERT_EQ(ouris_has_simplex_solution(node), 1);
  ASSERT_EQ(ouris_has_basis(node), 1);
  EXPECT_EQ(ouris_has_primal_solution(node), 1);
  int found = 0;
  double obj = 0;
  ASSERT_EQ(mipheur2_dive(env, state, lp, node, md, nullptr, record, &found, &obj, 2, 0), 0);
  ASSERT_EQ(found, 1);
  EXPECT_NEAR(obj, 3, 1e-9);
  const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x[0], 0);
  EXPECT_EQ(x[1], 0);
  EXPECT_EQ(x[2], 1);
}

}  // namespace
