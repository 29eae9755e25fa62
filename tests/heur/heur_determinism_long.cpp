// Deterministic parallel mode with the node heuristics on: at 1, 2 and 4
// threads two runs repeat their node count, ticks, objective and the
// heuristic statistics of every code.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mip/miplib3_runs.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/heur/heurstat.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"

namespace {

// Solves each model twice at the same thread count and compares the runs exactly, so that a
// dependence on thread timing shows as a difference. The callback copies the per-code statistics
// out of the search state into the result. The test compares the shared run record first, then the
// statistics.
struct RunResult : miplib3::DetRun {
  std::vector<HeurStatEntry> stats;
};

RunResult solve(const std::string &name, int threads) {
  RunResult r;
  // Assigns only the base part, so the stats the callback stores in r during the call survive.
  static_cast<miplib3::DetRun &>(r) = miplib3::det_solve(name, threads, 20000, {}, [&](ZLVENVptr, ZLVLPptr lp) {
    const MipSearchState *s = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
    EXPECT_TRUE(s != nullptr && s->heur2 != nullptr);
    // The expectation above does not stop the run, so the pointers are tested again; on null,
    // stats stays empty.
    if (s != nullptr && s->heur2 != nullptr) r.stats.assign(s->heur2->entry, s->heur2->entry + kHeurCodes);
  });
  return r;
}

class HeurDeterminism : public ::testing::TestWithParam<const char *> {};

TEST_P(HeurDeterminism, RepeatsWithItsStatistics) {
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const RunResult a = solve(GetParam(), threads), b = solve(GetParam(), threads);
    miplib3::expect_same_run(a, b);
    // Fatal, because the loop indexes b by a's size.
    ASSERT_EQ(a.stats.size(), b.stats.size());
    for (size_t c = 0; c < a.stats.size(); ++c) {
      SCOPED_TRACE("code " + std::to_string(c));
      EXPECT_EQ(a.stats[c].found, b.stats[c].found);
      EXPECT_EQ(a.stats[c].failed, b.stats[c].failed);
      EXPECT_EQ(a.stats[c].ticks, b.stats[c].ticks);
      EXPECT_EQ(a.stats[c].ticks_failed, b.stats[c].ticks_failed);
    }
    // The heuristics ran.
    if (!a.stats.empty()) {
      // Two empty vectors pass the comparisons, hence the guard before entry 0 is read.
      EXPECT_GT(a.stats[0].found + a.stats[0].failed, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, HeurDeterminism, ::testing::Values("p0201", "misc03", "khb05250", "mod008"));

}  // namespace
