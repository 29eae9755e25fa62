// The standalone local-search run on one and on several threads: its MIP
// statuses and solutions that hold on the model (presolved searches carry
// their points back onto it).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "heur/mipheur5_fixture.h"

namespace {

using lsfix::cover;
using lsfix::Outcome;
using lsfix::run_once;

TEST(LocalSearchParallel, StatusesAndSolutions) {
  const bruteforce::Mip m = cover(11, 24, 36);
  // Presolve proves this one infeasible: the MIP optimiser gives the verdict.
  bruteforce::Mip infeasible = m;
  infeasible.rows.push_back(bruteforce::Row{'G', 30, 0, {0, 1, 2}, {1, 1, 1}});
  struct Case {
    const char *what;
    const bruteforce::Mip *model;
    int threads;
    bool entry;
    int intsollim;
    double dettilim;
    bool wide;
    bool presolve;
    std::vector<int> solstat;
  } cases[] = {
      {"one thread in line", &m, 1, false, 0, 0, false, true, {113}},
      {"one thread, no presolve", &m, 1, false, 0, 0, false, false, {113}},
      {"three threads", &m, 3, true, 0, 0, false, true, {113}},
      {"solution limit", &m, 2, true, 1, 0, false, true, {104}},
      {"deterministic time limit", &m, 2, true, 0, 1e-3, false, true, {131, 132}},
      // A general-integer column the search cannot encode (presolve would
      // make it binary).
      {"not applicable", &m, 2, true, 0, 0, true, false, {114}},
      {"presolve proves infeasibility", &infeasible, 2, true, 0, 0, false, true, {103}},
  };
  for (const Case &c : cases) {
    const Outcome o = run_once(*c.model, c.threads, c.entry, c.intsollim, c.dettilim, c.wide, c.presolve);
    EXPECT_EQ(o.status, 0) << c.what;
    EXPECT_NE(std::find(c.solstat.begin(), c.solstat.end(), o.solstat), c.solstat.end())
        << c.what << ": " << o.solstat;
    EXPECT_TRUE(o.holds) << c.what;
    if (o.solstat == 113 || o.solstat == 104) {
      EXPECT_LT(o.objective, 1e75) << c.what;
    }
    // Without presolve the threads exchange in the problem's own store,
    // whose search pool keeps every point they hand over.
    if (!c.presolve && o.solstat == 113) {
      EXPECT_GT(o.pooled, 0) << c.what;
    }
  }
}

}  // namespace
