// The standalone local-search run on one and on several threads: its MIP
// statuses and solutions that hold on the model.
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
  struct Case {
    const char *what;
    int threads;
    bool entry;
    int intsollim;
    double dettilim;
    bool wide;
    std::vector<int> solstat;
  } cases[] = {
      {"one thread in line", 1, false, 0, 0, false, {113}},
      {"three threads", 3, true, 0, 0, false, {113}},
      {"solution limit", 2, true, 1, 0, false, {104}},
      {"deterministic time limit", 2, true, 0, 1e-3, false, {131, 132}},
      {"not applicable", 2, true, 0, 0, true, {114}},
  };
  for (const Case &c : cases) {
    const Outcome o = run_once(m, c.threads, c.entry, c.intsollim, c.dettilim, c.wide);
    EXPECT_EQ(o.status, 0) << c.what;
    EXPECT_NE(std::find(c.solstat.begin(), c.solstat.end(), o.solstat), c.solstat.end())
        << c.what << ": " << o.solstat;
    EXPECT_TRUE(o.holds) << c.what;
    if (o.solstat == 113 || o.solstat == 104) {
      EXPECT_LT(o.objective, 1e75) << c.what;
    }
  }
}

}  // namespace
