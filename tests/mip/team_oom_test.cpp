// Multi-threaded MIP solves whose standard-library allocations throw: the
// call ends with 1001 or with a right answer, whichever thread's task the
// throw hits.
#include <cmath>

#include "mip/team_oom.h"
#include "support/support.h"

namespace {

using team_oom::sweep;

// Default settings on a small model: the parallel root's workers, the
// before-LP workers and parallel probing run beside the master.
TEST(MipTeamOutOfMemory, RootTasksEndWith1001OrTheOptimum) {
  sweep(team_oom::Case{"flugpl", team_oom::from_file("flugpl"), {}}, zelvo_test::known_optimum("miplib3", "flugpl"));
}

// No root workers, cuts, heuristics or presolve: the team's workers search
// the tree.
TEST(MipTeamOutOfMemory, TreeTeamEndsWith1001OrTheOptimum) {
  sweep(team_oom::Case{"knapsack tree",
                       team_oom::knapsack,
                       {{ZLV_PARAM_AUXROOTTHREADS, -1},
                        {ZLV_PARAM_CUTPASS, -1},
                        {ZLV_PARAM_HEURFREQ, -1},
                        {ZLV_PARAM_PREIND, 0}}},
        std::nan(""));
}

}  // namespace

namespace {

// A throw through the root cut rounds of a pass after a restart, where the
// rounds lower the display at two threads, leaves the display setting as
// the caller set it.
TEST(MipTeamOutOfMemory, DisplaySettingSurvivesAFailedCall) {
  int st = 0;
  team_oom::TrackingAllocator blocks;
  ZLVENVptr env = ZLVEopenZELVOallocator(blocks.record(), &st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 2), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIPDISPLAY, 4), 0);
  const team_oom::Loader load = team_oom::from_file("vpm2");
  const team_oom::Outcome clean = team_oom::solve(env, load, LONG_MAX);
  ASSERT_EQ(clean.rc, 0);
  const long total = newfault::counted();
  int failed = 0;
  for (long i = 0; i < 12; ++i) {
    const long k = (total / 12) * i + total / 24;
    SCOPED_TRACE("library allocation " + std::to_string(k) + " of " + std::to_string(total));
    const team_oom::Outcome r = team_oom::solve(env, load, k);
    if (newfault::fired() && r.rc == 1001) ++failed;
    int display = 0;
    ASSERT_EQ(ZLVgetintparam(env, ZLV_PARAM_MIPDISPLAY, &display), 0);
    EXPECT_EQ(display, 4);
  }
  EXPECT_GT(failed, 0);
  ZLVcloseZELVO(&env);
  blocks.release_all();
}

}  // namespace
