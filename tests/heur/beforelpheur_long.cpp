// MIPLIB models whose first incumbent comes from the start-of-solve
// heuristics, with local branching on, in deterministic mode at 1, 2 and 4
// threads: two runs repeat nodes, ticks, objective and the source of the
// first incumbent, which is one of the start-of-solve sources.
#include <cstring>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "mip/miplib3_runs.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"

namespace {

struct First {
  std::mutex mutex;
  int source = -1;
};

void on_accepted(void *h, ZLVENV *env, MipSearchState *, ZLVLP *, int source) {
  if (env->submip_depth > 0) return;
  auto *f = static_cast<First *>(h);
  std::lock_guard<std::mutex> lock(f->mutex);
  if (f->source < 0) f->source = source;
}

struct RunResult {
  miplib3::DetRun run;
  int first = -1;
};

RunResult solve(const std::string &name, int threads) {
  RunResult r;
  First first;
  HeurTestHooks hooks{&first, on_accepted, nullptr, nullptr};
  heurmgr_set_test_hooks(&hooks);
  r.run = miplib3::det_solve(name, threads, 20000, {{ZLV_PARAM_LBHEUR, 1}}, [](ZLVENVptr, ZLVLPptr) {});
  heurmgr_set_test_hooks(nullptr);
  r.first = first.source;
  return r;
}

class StartHeurDeterminism : public ::testing::TestWithParam<const char *> {};

TEST_P(StartHeurDeterminism, RepeatsWithTheFirstIncumbentBeforeTheRoot) {
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const RunResult a = solve(GetParam(), threads), b = solve(GetParam(), threads);
    miplib3::expect_same_run(a.run, b.run);
    EXPECT_EQ(a.first, b.first);
    EXPECT_TRUE(a.first >= 38 && a.first <= 42) << a.first;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, StartHeurDeterminism, ::testing::Values("p0282", "stein27", "rgn", "mod008"));

}  // namespace
