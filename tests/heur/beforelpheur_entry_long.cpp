// Deterministic runs with the before-LP stages: at 1, 2, 3 and 4
// deterministic threads two solves repeat their node count, ticks,
// objective and first incumbent (source and value).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mip/miplib3_runs.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"

namespace {

struct First {
  int source = -1;
  double value = 1e75;
};

// The first solution the solving thread's own search takes: worker
// threads accept into private stores in whatever order the threads run,
// and their finds reach the solve through deterministic exchanges.
void on_accepted(void *h, ZLVENV *env, MipSearchState *state, ZLVLP *, int source) {
  auto *f = static_cast<First *>(h);
  if (env->submip_depth > 0 || env->parent != nullptr || f->source >= 0) return;
  f->source = source;
  f->value = mipincum_get_sol_objective(state->incumbent);
}

struct RunResult {
  miplib3::DetRun run;
  First first;
};

RunResult solve(const std::string &name, int threads) {
  RunResult r;
  HeurTestHooks hooks{&r.first, on_accepted, nullptr, nullptr};
  heurmgr_set_test_hooks(&hooks);
  r.run = miplib3::det_solve(name, threads, 20000, {}, [](ZLVENVptr, ZLVLPptr) {});
  heurmgr_set_test_hooks(nullptr);
  return r;
}

class BeforeLpDeterminism : public ::testing::TestWithParam<const char *> {};

TEST_P(BeforeLpDeterminism, RepeatsNodesTicksObjectiveAndFirstIncumbent) {
  for (int threads : {1, 2, 3, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const RunResult a = solve(GetParam(), threads), b = solve(GetParam(), threads);
    miplib3::expect_same_run(a.run, b.run);
    EXPECT_GE(a.first.source, 0);
    EXPECT_EQ(a.first.source, b.first.source);
    EXPECT_EQ(std::memcmp(&a.first.value, &b.first.value, sizeof a.first.value), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, BeforeLpDeterminism, ::testing::Values("p0201", "lseu", "vpm2", "misc03"));

}  // namespace
