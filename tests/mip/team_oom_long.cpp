// The sweep of throwing allocations over a larger 4-thread solve, whose
// root workers, branch-and-cut worker and cut rounds take more of them.
#include "mip/team_oom.h"
#include "support/support.h"

namespace {

TEST(MipTeamOutOfMemoryLong, RootTasksEndWith1001OrTheOptimum) {
  team_oom::sweep(team_oom::Case{"mod008", team_oom::from_file("mod008"), {}},
                  zelvo_test::known_optimum("miplib3", "mod008"));
}

}  // namespace
