// The feasibility pump (code 10) on small generated MIPs: every offer holds
// on the model, the node LP comes back exactly, the automatic setting
// leaves problems with special ordered sets alone, and whole solves with
// the pump on still reach the enumerated optimum.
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
#include "zelvo/heur/mipheur6.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zeit.h"
#include "heur_nodelp.h"

namespace {

// Maximisation over nb binaries and ni general integers with domain
// [lo, lo + 6], three capacity rows and one covering row over the
// binaries; fractional at the LP optimum for most seeds.
bruteforce::Mip generate(uint64_t seed, int nb, int ni, double lo) {
  auto next = [&](int a, int b) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return a + int((seed >> 33) % uint64_t(b - a + 1));
  };
  bruteforce::Mip m;
  m.objsen = -1;
  const int n = nb + ni;
  for (int j = 0; j < n; ++j) {
    m.obj.push_back(next(2, 12));
    m.lb.push_back(j < nb ? 0 : lo);
    m.ub.push_back(j < nb ? 1 : lo + 6);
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
        sum += a * (m.ub[size_t(j)] + m.lb[size_t(j)]) / 2;
      }
    r.rhs = std::floor(sum / 2) + 0.5 * (i + 1);
    m.rows.push_back(r);
  }
  bruteforce::Row cover{'G', 2, 0, {}, {}};
  for (int j = 0; j < nb; j += 2) {
    cover.cols.push_back(j);
    cover.vals.push_back(1);
  }
  if (nb > 0) m.rows.push_back(cover);
  return m;
}

class Pump : public heurfix::NodeLpTest {
 protected:

  // Loads the model and prepares a search with a solved node LP at the
  // global bounds.
  void prepare(const bruteforce::Mip &m, bool with_sos = false) {
    ASSERT_NO_FATAL_FAILURE(create_problem("mip"));
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    if (with_sos) {
      const int beg[1] = {0}, ind[3] = {0, 1, 2};
      const double wt[3] = {1, 2, 3};
      const char type[1] = {'1'};
      ASSERT_EQ(ZLVaddsos(handle, lp, 1, 3, type, beg, ind, wt, nullptr), 0);
    }
    ASSERT_NO_FATAL_FAILURE(start_search());
    ASSERT_NO_FATAL_FAILURE(finish_node());
  }

  int run(int *found, double *obj) {
    HeurCall call{env, state, lp, nullptr, node, md, nullptr, record, nullptr, 0, 0, 0, nullptr, 10, 1e75, 0};
    return heurmgr_code_fn(10)(&call, found, obj);
  }

};

// Binary-only, mixed and negative-domain models, with and without the
// objective blend: what the pump offers is feasible and no better than the
// enumerated optimum, and the node LP is as it was, basis included.
TEST_F(Pump, OffersFeasiblePointsAndRestoresTheNodeLp) {
  ASSERT_NE(heurmgr_code_fn(10), nullptr);
  struct Case {
    int nb, ni;
    double lo;
    int fp;
  } cases[] = {{9, 0, 0, 1}, {6, 3, 0, 1}, {4, 4, -3, 1}, {6, 3, 0, 2}, {0, 5, -4, 1}};
  for (const Case &c : cases) {
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FPHEUR, c.fp), 0);
    int offered = 0;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
      const bruteforce::Mip m = generate(seed, c.nb, c.ni, c.lo);
      const bruteforce::Result best = bruteforce::solve(m);
      if (!best.feasible) continue;
      prepare(m);
      const LpState before = lp_state(handle, node);
      const int cols = ZLVgetnumcols(handle, node);
      int found = -1;
      double obj = 0;
      const std::string tag = "nb " + std::to_string(c.nb) + " ni " + std::to_string(c.ni) + " lo " +
                              std::to_string(c.lo) + " fp " + std::to_string(c.fp) + " seed " + std::to_string(seed);
      ASSERT_EQ(run(&found, &obj), 0) << tag;
      const LpState after = lp_state(handle, node);
      EXPECT_EQ(after.lb, before.lb) << tag;
      EXPECT_EQ(after.ub, before.ub) << tag;
      EXPECT_EQ(after.obj, before.obj) << tag;
      EXPECT_EQ(after.rows, before.rows) << tag;
      EXPECT_EQ(after.cstat, before.cstat) << tag;
      EXPECT_EQ(after.rstat, before.rstat) << tag;
      EXPECT_EQ(ZLVgetnumcols(handle, node), cols) << tag;
      if (!found) {
        EXPECT_EQ(obj, 1e75) << tag;
        continue;
      }
      ++offered;
      const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
      ASSERT_NE(x, nullptr);
      const std::vector<double> pt(x, x + m.cols());
      EXPECT_TRUE(bruteforce::feasible(m, pt)) << tag;
      EXPECT_LE(bruteforce::objective(m, pt), best.objective + 1e-6) << tag;
    }
    EXPECT_GT(offered, 0) << "nb " << c.nb << " ni " << c.ni << " fp " << c.fp;
  }
}

// The automatic setting skips problems with special ordered sets without
// any work; switched on, the pump runs on them.
TEST_F(Pump, AutomaticSettingSkipsSosProblems) {
  const bruteforce::Mip m = generate(2, 6, 2, 0);
  for (int fp : {0, 1}) {
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FPHEUR, fp), 0);
    prepare(m, true);
    const LpState before = lp_state(handle, node);
    const uint64_t ticks = detmt_env_clock(env)->count;
    int found = -1;
    double obj = 0;
    ASSERT_EQ(run(&found, &obj), 0);
    if (fp == 0) {
      EXPECT_EQ(detmt_env_clock(env)->count, ticks);
      EXPECT_EQ(found, 0);
      EXPECT_EQ(obj, 1e75);
    } else {
      EXPECT_GT(detmt_env_clock(env)->count, ticks);
    }
    EXPECT_TRUE(lp_state(handle, node) == before) << fp;
  }
}

// The progress line of a phase, in the first pass, once the timer's report
// is due.
TEST_F(Pump, PhaseLogLine) {
  std::string text;
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  ASSERT_EQ(ZLVgetchannels(handle, &results, &warning, &error, &log), 0);
  ASSERT_EQ(ZLVaddfuncdest(handle, results, &text, [](void *h, const char *t) { *static_cast<std::string *>(h) += t; }),
            0);
  prepare(generate(4, 8, 0, 0));
  md->worker->display = 1;
  state->info.pass_index = 0;
  const int n = ZLVgetnumcols(handle, node);
  std::vector<double> point(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetx(handle, node, point.data(), 0, n - 1), 0);
  TimerRecord timer;
  zeit_timer_start(env, &timer);
  timer.tick_mark = -20000;  // a report is due at once
  double alpha = 0, best = 0;
  int32_t iters = 0, perturbs = 0;
  int stop = 0;
  ASSERT_EQ(mipheur6_pump(env, state, lp, node, md, 1, &timer, &alpha, point.data(), &best, &iters, &perturbs, &stop),
            0);
  const size_t at = text.find("Feasibility pump: elapsed ");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_NE(text.find(" ticks, phase 1, iter 0, best infeas ", at), std::string::npos) << text;
  // Later passes stay quiet.
  text.clear();
  state->info.pass_index = 1;
  timer.tick_mark = -20000;
  ASSERT_EQ(mipheur6_pump(env, state, lp, node, md, 1, &timer, &alpha, point.data(), &best, &iters, &perturbs, &stop),
            0);
  EXPECT_EQ(text.find("Feasibility pump"), std::string::npos) << text;
}

// Rounding of the sub-MIP's distance rows is to the nearest integer on
// both sides of 0 (truncation would send -1.3 to 0 and -2.7 to -2).
TEST(PumpRounding, NearestIntegerAlsoForNegativeValues) {
  const struct {
    double t, r;
  } table[] = {{-1.3, -1}, {-2.7, -3}, {-0.4, 0}, {-0.6, -1}, {-1.5, -1}, {0.4, 0}, {2.5, 3}, {3.7, 4}};
  for (const auto &e : table) EXPECT_EQ(mipheur6_nearest(e.t), e.r) << e.t;
}

// A budget that runs out inside the pump ends it quietly with the node LP
// as it was.
TEST_F(Pump, BudgetStopRestoresTheNodeLp) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FPHEUR, 1), 0);
  prepare(generate(5, 5, 4, -2));
  const LpState before = lp_state(handle, node);
  LimitFrame frame{};
  callback_limits_push(env, &frame, 1e75, 1e-4);
  int found = -1;
  double obj = 0;
  const int st = run(&found, &obj);
  callback_limits_pop(env);
  EXPECT_TRUE(st == 0 || callback_is_dettime_status(st)) << st;
  EXPECT_TRUE(lp_state(handle, node) == before);
}

// A node LP handed in stopped at its objective limit: solving it again
// would move its basis on by further dual iterations, and no point better
// than that limit exists below it. The pump leaves the LP untouched.
TEST_F(Pump, NodeLpStoppedAtItsObjectiveLimitComesBackUntouched) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FPHEUR, 1), 0);
  int stopped = 0;
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    prepare(generate(seed, 6, 3, 0));
    double opt = 0;
    ASSERT_EQ(ZLVgetobjval(handle, node, &opt), 0);
    // The dual simplex of the maximisation stops once its bound falls to
    // the lower limit, well above the optimum.
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 0), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_OBJLLIM, opt + 0.25 * std::fabs(opt) + 1), 0);
    ASSERT_EQ(ZLVdualopt(handle, node), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_OBJLLIM, -1e75), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1), 0);
    if (ZLVgetstat(handle, node) != 12) continue;
    ++stopped;
    const LpState before = lp_state(handle, node);
    int found = -1;
    double obj = 0;
    ASSERT_EQ(run(&found, &obj), 0) << seed;
    EXPECT_EQ(found, 0) << seed;
    EXPECT_TRUE(lp_state(handle, node) == before) << seed;
    EXPECT_EQ(ZLVgetstat(handle, node), 12) << seed;
  }
  EXPECT_GT(stopped, 0);
}

TEST_F(Pump, WholeSolvesWithThePumpReachTheEnumeratedOptimum) {
  int runs = 0;
  HeurTestHooks hooks{};
  hooks.handle = &runs;
  hooks.after_run = [](void *h, const HeurCall *c, int) {
    if (c->code == 10) ++*static_cast<int *>(h);
  };
  heurmgr_set_test_hooks(&hooks);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FPHEUR, 1), 0);
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    const bruteforce::Mip m = generate(100 + seed, 6, 4, -2);
    const bruteforce::Result best = bruteforce::solve(m);
    int s = 0;
    ZLVLP *p = ZLVcreateprob(handle, &s, "whole");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(bruteforce::load(handle, p, m), 0);
    ASSERT_EQ(ZLVmipopt(handle, p), 0);
    ASSERT_TRUE(best.feasible);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(handle, p, &obj), 0);
    EXPECT_NEAR(obj, best.objective, 1e-6) << "seed " << seed;
    ZLVfreeprob(handle, &p);
  }
  heurmgr_set_test_hooks(nullptr);
  EXPECT_GT(runs, 0);
}

// Indicator constraints reach the pump as big-M rows of its working copy:
// each general integer y_k may be positive only while binary z_k is 1.
// What the pump offers holds on the rows and on every indicator, and the
// node LP comes back without the big-M rows.
TEST_F(Pump, IndicatorModelsGetBigMRowsOnTheWorkingCopyOnly) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FPHEUR, 1), 0);
  int offered = 0;
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    const bruteforce::Mip m = generate(seed, 6, 3, 0);
    ASSERT_NO_FATAL_FAILURE(create_problem("ind"));
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    IndicatorSet *set = nullptr;
    ASSERT_EQ(mipivar_create(env, 3, &set), 0);
    lp->lpdata->indset = set;
    for (int k = 0; k < 3; ++k) ASSERT_EQ(mipivar_add(env, set, k, 6 + k, 1, 'L', 0.0, -1, nullptr), 0);
    ASSERT_NO_FATAL_FAILURE(start_search());
    ASSERT_NO_FATAL_FAILURE(finish_node());
    const LpState before = lp_state(handle, node);
    int found = -1;
    double obj = 0;
    ASSERT_EQ(run(&found, &obj), 0) << "seed " << seed;
    const LpState after = lp_state(handle, node);
    EXPECT_EQ(after.rows, before.rows) << "seed " << seed;
    EXPECT_EQ(after.lb, before.lb) << "seed " << seed;
    EXPECT_EQ(after.ub, before.ub) << "seed " << seed;
    if (!found) continue;
    ++offered;
    const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
    ASSERT_NE(x, nullptr);
    const std::vector<double> pt(x, x + m.cols());
    EXPECT_TRUE(bruteforce::feasible(m, pt)) << "seed " << seed;
    for (int k = 0; k < 3; ++k) {
      if (pt[size_t(k)] < 0.5) {
        EXPECT_LE(pt[size_t(6 + k)], 1e-6) << "seed " << seed << " indicator " << k;
      }
    }
  }
  EXPECT_GT(offered, 0);
}

}  // namespace
