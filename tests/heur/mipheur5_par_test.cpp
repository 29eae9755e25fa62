// The standalone local-search run on one and on several threads: its MIP
// statuses and solutions that hold on the model (presolved searches carry
// their points back onto it).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "heur/mipheur5_fixture.h"
#include "zelvo/env/zlvparams.h"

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

// The run shows the presolve's messages even when an enclosing solve has
// silenced them through internal parameter 1043, and leaves that parameter
// as it found it.
TEST(LocalSearchParallel, ShowsThePresolveMessages) {
  int s = 0;
  ZLVENVptr h = ZLVopenZELVO(&s);
  ASSERT_EQ(s, 0);
  ZLVsetintparam(h, ZLV_PARAM_THREADS, 1);
  ZLVENV *env = api_inner_env(h);
  std::string text;
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  ASSERT_EQ(ZLVgetchannels(h, &results, &warning, &error, &log), 0);
  ASSERT_EQ(ZLVaddfuncdest(h, results, &text, [](void *t, const char *m) { *static_cast<std::string *>(t) += m; }),
            0);
  ZLVLP *lp = ZLVcreateprob(h, &s, "ls");
  ASSERT_EQ(bruteforce::load(h, lp, lsfix::cover(11, 24, 36)), 0);
  ASSERT_EQ(zlvparams_set_int(env, 1043, 0), 0);
  EXPECT_EQ(mipheur5_parallel_run(env, lp, 0), 0);
  EXPECT_NE(text.find("Presolve time = "), std::string::npos) << text;
  EXPECT_NE(text.find("LS: Starting local search on 1 threads"), std::string::npos) << text;
  EXPECT_EQ(zlvparams_int_or(env, 1043, 1), 0);
  ZLVfreeprob(h, &lp);
  ZLVcloseZELVO(&h);
}

}  // namespace
