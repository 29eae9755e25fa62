// Long cases of the local search and the cardinality search: every MIPLIB
// 3 model with both forced on (every solution they get accepted must hold
// on the model as read), deterministic repeats of whole solves with the
// local search forced, and of the standalone parallel run.
#include <cstring>
#include <string>
#include <vector>

#include "heur/mipheur5_fixture.h"
#include "heur/heur_accepted_check.h"
#include "mip/miplib3_runs.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheurcard.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"

namespace {

// Local search at the root and at nodes without incumbent, general
// integers clamped to 10 bits and continuous columns up to 10 bits, the
// cardinality detection and search on every call.
const std::vector<std::pair<int, int>> kForced = {{2182, 6}, {2192, -10}, {2193, 10}, {2235, 2}};

struct Watch {
  ZLVENVptr env = nullptr;
  ZLVLPptr model = nullptr;
  int accepted = 0, infeasible = 0;
  std::string first;
};

void on_accepted(void *h, ZLVENV *env, MipSearchState *state, ZLVLP *, int source) {
  if (env->submip_depth > 0 || (source != 19 && source != 64)) return;
  auto *w = static_cast<Watch *>(h);
  ++w->accepted;
  const std::string problem = heurfix::accepted_problem(env, state, w->env, w->model, source);
  if (!problem.empty()) {
    ++w->infeasible;
    if (w->first.empty()) w->first = problem;
  }
}

class LocalSearchMiplib : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(LocalSearchMiplib, ForcedRunsStayRight) {
  const std::string name = GetParam().name;
  Watch w;
  int st = 0;
  w.env = ZLVopenZELVO(&st);
  w.model = ZLVcreateprob(w.env, &st, "model");
  ASSERT_EQ(ZLVreadcopyprob(w.env, w.model, zelvo_test::data_path("miplib3/" + name + ".mps.gz").c_str(), nullptr),
            0);
  HeurTestHooks hooks{&w, on_accepted, nullptr, nullptr};
  heurmgr_set_test_hooks(&hooks);
  mipheurcard_reset_counters();
  miplib3::solve_and_check(name, GetParam().dettilim, 0, -1, kForced);
  heurmgr_set_test_hooks(nullptr);
  EXPECT_EQ(w.infeasible, 0) << w.first;
  RecordProperty("accepted", w.accepted);
  ZLVfreeprob(w.env, &w.model);
  ZLVcloseZELVO(&w.env);
}

INSTANTIATE_TEST_SUITE_P(Models, LocalSearchMiplib, ::testing::ValuesIn(miplib3::kSmallModels), miplib3::case_name);

miplib3::DetRun solve(const std::string &name, int threads) {
  std::vector<std::pair<int, int>> params = {{ZLV_PARAM_SCRIND, 0}};
  params.insert(params.end(), kForced.begin(), kForced.end());
  return miplib3::det_solve(name, threads, 20000, params, [](ZLVENVptr, ZLVLPptr) {});
}

class LocalSearchDeterminism : public ::testing::TestWithParam<const char *> {};

TEST_P(LocalSearchDeterminism, ForcedRunsRepeat) {
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    mipheurcard_reset_counters();
    const miplib3::DetRun a = solve(GetParam(), threads);
    mipheurcard_reset_counters();
    const miplib3::DetRun b = solve(GetParam(), threads);
    miplib3::expect_same_run(a, b);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, LocalSearchDeterminism, ::testing::Values("p0201", "p0548", "mod008"));

TEST(LocalSearchParallelDeterminism, RunsRepeat) {
  const bruteforce::Mip m = lsfix::cover(5, 60, 90);
  for (int threads : {1, 2, 4}) {
    const lsfix::Outcome a = lsfix::run_once(m, threads, true);
    const lsfix::Outcome b = lsfix::run_once(m, threads, true);
    EXPECT_EQ(a.status, 0);
    EXPECT_TRUE(a.holds);
    EXPECT_EQ(a.objective, b.objective) << threads;
    EXPECT_EQ(a.solstat, b.solstat) << threads;
  }
}

}  // namespace
