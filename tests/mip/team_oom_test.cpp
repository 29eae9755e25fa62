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
