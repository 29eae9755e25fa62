// Start-of-solve heuristics without any LP: which trivial points are
// offered (sources 40, 41, 42), the shift heuristic (38), the greedy
// heuristic for set partitioning (39) and its orderings, and the settings
// and states that switch them off.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "../mipstruct/bruteforce.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/beforelpheur.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "heur_nodelp.h"

namespace {

using heurfix::on_accepted;
using heurfix::Seen;

// Registered only to be present; the heuristics must not run with it.
int never_called() { return 0; }

class StartOfSolve : public heurfix::WithAcceptHook<heurfix::EnvTest> {
 protected:
  // Loads m (lb/ub then replaced by the given ones when not empty) with a
  // search state and no LP solved.
  void load(const bruteforce::Mip &m, const std::vector<double> &lb = {}, const std::vector<double> &ub = {}) {
    ASSERT_NO_FATAL_FAILURE(create_problem("start"));
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    for (int j = 0; j < m.cols(); ++j) {
      if (!lb.empty()) ZLVchgbds(handle, lp, 1, &j, "L", &lb[size_t(j)]);
      if (!ub.empty()) ZLVchgbds(handle, lp, 1, &j, "U", &ub[size_t(j)]);
    }
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
    seen = Seen{};
  }
  MipSearchState *state() { return lp->mipdata->search; }
};

bruteforce::Mip box(int n, std::vector<double> obj, double lo, double hi, char type = 'I') {
  bruteforce::Mip m;
  m.obj = std::move(obj);
  m.lb.assign(size_t(n), lo);
  m.ub.assign(size_t(n), hi);
  m.ctype.assign(size_t(n), type);
  return m;
}

// Each case: which of the three trivial points is offered, seen through
// the points the store accepted (each later point is better).
TEST_F(StartOfSolve, TrivialPointsOfferedByBounds) {
  struct Case {
    const char *what;
    bruteforce::Mip m;
    std::vector<double> lb, ub;
    std::vector<int> sources;
  };
  const double inf = 1e20;
  std::vector<Case> cases;
  {
    // All in [0, 1]: the zero point is the lower-bound point, offered once.
    bruteforce::Mip m = box(2, {-1, -1}, 0, 1, 'B');
    m.rows.push_back({'L', 5, 0, {0, 1}, {1, 1}});
    cases.push_back({"binary box", m, {}, {}, {41, 42}});
  }
  {
    // An infinite lower bound that allows zero: zero and upper bounds.
    bruteforce::Mip m = box(2, {-1, -1}, -2, 3);
    m.rows.push_back({'L', 10, 0, {0, 1}, {1, 1}});
    cases.push_back({"free below", m, {-inf, -2}, {}, {40, 42}});
  }
  {
    // Both sides finite around zero, lower bounds best: zero then lower.
    bruteforce::Mip m = box(2, {1, 1}, -1, 1);
    m.rows.push_back({'G', -5, 0, {0, 1}, {1, 1}});
    cases.push_back({"both sides", m, {}, {}, {40, 41}});
  }
  {
    // Only the upper-bound point meets the row.
    bruteforce::Mip m = box(2, {1, 1}, 0, 4);
    m.rows.push_back({'G', 7, 0, {0, 1}, {1, 1}});
    cases.push_back({"upper only", m, {}, {}, {42}});
  }
  {
    // No trivial point is feasible and the upper bounds are infinite: the
    // shift heuristic finds x = (1, 1).
    bruteforce::Mip m = box(2, {1, 1}, 0, 5);
    m.rows.push_back({'G', 3, 0, {0, 1}, {1, 2}});
    m.rows.push_back({'L', 0, 0, {0, 1}, {1, -1}});
    cases.push_back({"shift", m, {}, {inf, inf}, {38}});
  }
  for (const Case &c : cases) {
    load(c.m, c.lb, c.ub);
    // 101: the last point meets the objective's bound from the column
    // bounds and the stop test ends the solve.
    const int r = beforelpheur_trivial(env, lp, nullptr);
    ASSERT_TRUE(r == 0 || r == 101) << c.what << " " << r;
    EXPECT_EQ(seen.sources, c.sources) << c.what;
    for (const auto &x : seen.points) EXPECT_TRUE(bruteforce::feasible(c.m, x)) << c.what;
  }
}

// The shift heuristic moves columns across breakpoints until no row is
// violated; a general integer takes a rounded breakpoint.
TEST_F(StartOfSolve, ShiftRepairsRowsWithIntegerSteps) {
  bruteforce::Mip m = box(3, {1, 1, 1}, 0, 10);
  m.rows.push_back({'G', 2.5, 0, {0, 1}, {1, 1}});
  m.rows.push_back({'E', 4, 0, {1, 2}, {1, 1}});
  m.rows.push_back({'L', 3, 0, {0, 2}, {1, 1}});
  load(m, {}, {1e20, 1e20, 1e20});
  ASSERT_EQ(beforelpheur_shift(env, lp, nullptr), 0);
  ASSERT_EQ(seen.sources, std::vector<int>{38});
  EXPECT_TRUE(bruteforce::feasible(m, seen.points[0]));
  // Crossing bounds: nothing.
  load(m, {0, 3, 0}, {1, 2, 1});
  EXPECT_EQ(beforelpheur_shift(env, lp, nullptr), 0);
  EXPECT_TRUE(seen.sources.empty());
}

// Switched off: hidden 2148 at 0, frequency -1, effort 0, an incumbent
// already stored, a legacy incumbent callback, lazy constraints.
TEST_F(StartOfSolve, SwitchedOffRunsNothing) {
  bruteforce::Mip m = box(2, {-1, -1}, 0, 1, 'B');
  m.rows.push_back({'L', 5, 0, {0, 1}, {1, 1}});
  struct Off {
    int id;
    double value;
  } const offs[] = {{2148, 0}, {ZLV_PARAM_HEURFREQ, -1}, {ZLV_PARAM_HEUREFFORT, 0}};
  for (const Off &o : offs) {
    load(m);
    if (o.id == ZLV_PARAM_HEUREFFORT) ASSERT_EQ(ZLVsetdblparam(handle, o.id, o.value), 0);
    else if (o.id == ZLV_PARAM_HEURFREQ) ASSERT_EQ(ZLVsetlongparam(handle, o.id, -1), 0);
    else ASSERT_EQ(ZLVsetintparam(handle, o.id, int(o.value)), 0);
    EXPECT_EQ(beforelpheur_trivial(env, lp, nullptr), 0);
    EXPECT_TRUE(seen.sources.empty()) << o.id;
    ASSERT_EQ(ZLVsetdefaults(handle), 0);
  }
  load(m);
  ASSERT_EQ(beforelpheur_trivial(env, lp, nullptr), 101);
  ASSERT_FALSE(seen.sources.empty());
  seen = Seen{};
  ASSERT_EQ(beforelpheur_trivial(env, lp, nullptr), 0);
  EXPECT_TRUE(seen.sources.empty()) << "incumbent already stored";
  load(m);
  ASSERT_EQ(mipuctrl_setincumbentcb(env, reinterpret_cast<void *>(&never_called), nullptr), 0);
  EXPECT_EQ(beforelpheur_trivial(env, lp, nullptr), 0);
  EXPECT_TRUE(seen.sources.empty()) << "incumbent callback";
  mipuctrl_setincumbentcb(env, nullptr, nullptr);
  // Lazy constraints (added before the search is set up): a trivial point
  // would bypass them.
  ASSERT_NO_FATAL_FAILURE(create_problem("start"));
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  const double rhs = 1, val[2] = {1, 1};
  const ZLVNNZ beg = 0;
  const int ind[2] = {0, 1};
  ASSERT_EQ(ZLVaddlazyconstraints(handle, lp, 1, 2, &rhs, "L", &beg, ind, val, nullptr), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  seen = Seen{};
  ASSERT_NE(state(), nullptr);
  EXPECT_EQ(beforelpheur_trivial(env, lp, nullptr), 0);
  EXPECT_TRUE(seen.sources.empty()) << "lazy constraints";
}

// The side conditions are read on the problem a presolved problem came
// from as well: a partition record on the original stops the heuristics
// on its presolved problem.
TEST_F(StartOfSolve, SideConditionsOfTheOriginalProblemCount) {
  bruteforce::Mip m = box(3, {-1, -1, -1}, 0, 5);
  m.rows.push_back({'L', 11, 0, {0, 1, 2}, {3, 2, 5}});
  m.rows.push_back({'G', 3, 0, {0, 1, 2}, {2, 3, 1}});
  for (const bool partition : {false, true}) {
    ASSERT_NO_FATAL_FAILURE(create_problem("original"));
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0);
    ZLVCLPptr red = nullptr;
    ASSERT_EQ(ZLVgetredlp(handle, lp, &red), 0);
    ASSERT_NE(red, nullptr);
    ZLVLP *q = const_cast<ZLVLP *>(red);
    ASSERT_EQ(mipincum_next_link(q), lp);
    ASSERT_EQ(mip_resetmipdata(env, q), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, q, 0, 1, nullptr), 0);
    seen = Seen{};
    // Only its presence is read before the heuristics give up.
    alignas(std::max_align_t) unsigned char record[64] = {};
    if (partition) lp->benders = reinterpret_cast<BendersPartition *>(record);
    const int r = beforelpheur_trivial(env, q, nullptr);
    lp->benders = nullptr;
    EXPECT_TRUE(r == 0 || r == 101) << r;
    EXPECT_EQ(seen.sources.empty(), partition);
  }
}

// Set partitioning over rows r0, r1, r2, columns b {r0,r1} 0.7, d {r0}
// 0.4, e {r1} 0.45, c {r2} 0.5, a {r0,r1,r2} 2.7: each ordering fills the
// rows differently.
TEST_F(StartOfSolve, GreedyOrderings) {
  bruteforce::Mip m = box(5, {0.7, 0.4, 0.45, 0.5, 2.7}, 0, 1, 'B');
  m.rows.push_back({'E', 1, 0, {0, 1, 4}, {1, 1, 1}});
  m.rows.push_back({'E', 1, 0, {0, 2, 4}, {1, 1, 1}});
  m.rows.push_back({'E', 1, 0, {3, 4}, {1, 1}});
  const struct {
    int32_t order;
    std::vector<double> x;
  } table[] = {
      {1, {0, 1, 1, 1, 0}},  // cheapest first: d, e, c
      {2, {1, 0, 0, 1, 0}},  // cheapest per nonzero: b, c
      {3, {0, 0, 0, 0, 1}},  // most nonzeros first: a
      {9, {1, 0, 0, 1, 0}},  // column order: b, c
  };
  for (const auto &t : table) {
    load(m);
    ASSERT_EQ(beforelpheur_greedy_binary(env, state(), lp, nullptr, lp->mipdata, nullptr, nullptr, 1, nullptr, nullptr,
                                         0, nullptr, 1, &t.order),
              0);
    ASSERT_EQ(seen.sources, std::vector<int>{39}) << t.order;
    EXPECT_EQ(seen.points[0], t.x) << t.order;
  }
  // Several orderings in one call, one pass each: the worse point first,
  // then the better one; the outputs carry the last submission.
  load(m);
  const int32_t two[2] = {3, 2};
  int found = -1;
  double obj = 0;
  ASSERT_EQ(beforelpheur_greedy_binary(env, state(), lp, nullptr, lp->mipdata, nullptr, nullptr, 1, &found, &obj, 0,
                                       nullptr, 2, two),
            0);
  EXPECT_EQ(seen.sources, (std::vector<int>{39, 39}));
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(obj, 1.2, 1e-12);
}

// The column scan's work is on the clock when the termination check after
// it runs: a tick limit that the scan reaches ends the heuristic with the
// deterministic-time status before any column is chosen or submitted.
TEST_F(StartOfSolve, GreedyScanWorkCountsAtTheTerminationCheck) {
  bruteforce::Mip m = box(5, {0.7, 0.4, 0.45, 0.5, 2.7}, 0, 1, 'B');
  m.rows.push_back({'E', 1, 0, {0, 1, 4}, {1, 1, 1}});
  m.rows.push_back({'E', 1, 0, {0, 2, 4}, {1, 1, 1}});
  m.rows.push_back({'E', 1, 0, {3, 4}, {1, 1}});
  load(m);
  const int32_t order = 2;
  LimitFrame frame{};
  callback_limits_push(env, &frame, 1e75, detmt_count_to_ticks(1));
  const int st = beforelpheur_greedy_binary(env, state(), lp, nullptr, lp->mipdata, nullptr, nullptr, 1, nullptr,
                                            nullptr, 0, nullptr, 1, &order);
  callback_limits_pop(env);
  EXPECT_EQ(st, 132);
  EXPECT_TRUE(seen.sources.empty());
}

// Edge cases of the greedy structure: a row left unmet submits nothing and
// the next ordering starts afresh; a column with a negative coefficient is
// never chosen; columns fixed at one that meet every row are submitted
// without any ordering; a non-equality row or a general integer column
// ends the heuristic.
TEST_F(StartOfSolve, GreedyEdgeCases) {
  {
    bruteforce::Mip m = box(3, {0.1, 1, 0.2}, 0, 1, 'B');
    m.rows.push_back({'E', 1, 0, {0, 1}, {1, 1}});
    m.rows.push_back({'E', 1, 0, {1, 2}, {1, -1}});
    load(m);
    const int32_t orders[2] = {1, 3};
    ASSERT_EQ(beforelpheur_greedy_binary(env, state(), lp, nullptr, lp->mipdata, nullptr, nullptr, 1, nullptr,
                                         nullptr, 0, nullptr, 2, orders),
              0);
    // Ordering 1 takes x0 and leaves r1 unmet; x2's negative entry keeps
    // it out; ordering 3 takes x1 alone.
    ASSERT_EQ(seen.sources, std::vector<int>{39});
    EXPECT_EQ(seen.points[0], (std::vector<double>{0, 1, 0}));
  }
  {
    bruteforce::Mip m = box(3, {1, 1, 1}, 0, 1, 'B');
    m.rows.push_back({'E', 1, 0, {0, 1}, {1, 1}});
    m.rows.push_back({'E', 1, 0, {0, 2}, {1, 1}});
    load(m, {1, 0, 0});
    const int32_t orders[3] = {1, 2, 3};
    // 101: the fixed point is optimal by the column bounds.
    ASSERT_EQ(beforelpheur_greedy_binary(env, state(), lp, nullptr, lp->mipdata, nullptr, nullptr, 1, nullptr,
                                         nullptr, 0, nullptr, 3, orders),
              101);
    ASSERT_EQ(seen.sources, std::vector<int>{39});
    EXPECT_EQ(seen.points[0], (std::vector<double>{1, 0, 0}));
  }
  {
    bruteforce::Mip m = box(2, {1, 1}, 0, 1, 'B');
    m.rows.push_back({'L', 1, 0, {0, 1}, {1, 1}});
    load(m);
    const int32_t order = 1;
    EXPECT_EQ(beforelpheur_greedy_binary(env, state(), lp, nullptr, lp->mipdata, nullptr, nullptr, 1, nullptr,
                                         nullptr, 0, nullptr, 1, &order),
              0);
    m.rows[0].sense = 'E';
    m.ctype = "BI";
    load(m);
    EXPECT_EQ(beforelpheur_greedy_binary(env, state(), lp, nullptr, lp->mipdata, nullptr, nullptr, 1, nullptr,
                                         nullptr, 0, nullptr, 1, &order),
              0);
    EXPECT_TRUE(seen.sources.empty());
  }
}

// Through ZLVmipopt: a set-partitioning problem whose trivial points all
// break a row gets its first incumbent from the shift or greedy heuristic,
// before any other heuristic, and is solved to the enumerated optimum.
TEST_F(StartOfSolve, SetPartitioningIncumbentBeforeTheRoot) {
  bruteforce::Mip m = box(6, {3, 2, 4, 3, 5, 1}, 0, 1, 'B');
  m.rows.push_back({'E', 1, 0, {0, 1, 4}, {1, 1, 1}});
  m.rows.push_back({'E', 1, 0, {1, 2, 5}, {1, 1, 1}});
  m.rows.push_back({'E', 1, 0, {2, 3, 4}, {1, 1, 1}});
  m.rows.push_back({'E', 1, 0, {0, 3, 5}, {1, 1, 1}});
  load(m);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0);
  ASSERT_FALSE(seen.sources.empty());
  EXPECT_TRUE(seen.sources[0] == 38 || seen.sources[0] == 39) << seen.sources[0];
  const bruteforce::Result r = bruteforce::solve(m);
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
  EXPECT_NEAR(obj, r.objective, 1e-9);
  // A box whose upper-bound point meets the bound from the column bounds:
  // the solve ends at the start with that point as its optimum.
  bruteforce::Mip b = box(2, {-1, -2}, 0, 1, 'B');
  b.rows.push_back({'L', 5, 0, {0, 1}, {1, 1}});
  load(b);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0);
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
  EXPECT_EQ(obj, -3.0);
  EXPECT_EQ(seen.sources, (std::vector<int>{41, 42}));
  // The greedy heuristic alone, through the same fixture.
  load(m);
  const int32_t order = 2;
  ASSERT_EQ(beforelpheur_greedy_binary(env, state(), lp, nullptr, lp->mipdata, nullptr, nullptr, 1, nullptr, nullptr,
                                       0, nullptr, 1, &order),
            0);
  ASSERT_EQ(seen.sources, std::vector<int>{39});
  EXPECT_TRUE(bruteforce::feasible(m, seen.points[0]));
}

}  // namespace
