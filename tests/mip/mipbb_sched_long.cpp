// The in-tree schedule in whole solves: deterministic runs at 1, 2 and 4
// threads repeat their nodes, ticks, objective and the special tickets
// handed out, and every solve still ends right.
#include <cstdio>
#include <cstring>
#include <string>

#include "mip/miplib3_runs.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"

namespace {

struct SchedRun : miplib3::DetRun {
  int32_t done = 0;
  int64_t horizon = 0;
};

SchedRun solve(const std::string &name, int threads) {
  SchedRun r;
  static_cast<miplib3::DetRun &>(r) = miplib3::det_solve(name, threads, 20000, {}, [&](ZLVENVptr, ZLVLPptr lp) {
    const MipSearchState *s = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
    if (s != nullptr) {
      r.done = s->info.special_done | s->info.special_flags;
      r.horizon = s->info.node_horizon;
    }
  });
  return r;
}

class ScheduleDeterminism : public ::testing::TestWithParam<const char *> {};

TEST_P(ScheduleDeterminism, RepeatsAtOneTwoAndFourThreads) {
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const SchedRun a = solve(GetParam(), threads), b = solve(GetParam(), threads);
    miplib3::expect_same_run(a, b);
    EXPECT_EQ(a.done, b.done);
    EXPECT_EQ(a.horizon, b.horizon);
    std::printf("%s %d threads: status %d nodes %d special flags 0x%x horizon %lld\n", GetParam(), threads, a.stat,
                a.nodes, unsigned(a.done), static_cast<long long>(a.horizon));
  }
}

INSTANTIATE_TEST_SUITE_P(Models, ScheduleDeterminism, ::testing::Values("misc03", "bell3a", "p0201", "stein27", "rgn"));

}  // namespace
