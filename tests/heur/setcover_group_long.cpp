// The set-cover (codes 38, 39) and column-group (code 40) heuristics on
// every MIPLIB 3 model with the root stage list on (bit 0x2 of hidden
// parameter 2220), which runs them at the root: every solution a heuristic
// got accepted is feasible on the model as read (bounds, rows, integrality
// at 1e-6) and the solve ends right. Then 1, 2 and 4 deterministic threads
// repeat nodes, ticks and objective with them on.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "heur/heur_accepted_check.h"
#include "mip/miplib3_runs.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"

namespace {

struct Watch {
  ZLVENVptr env = nullptr;
  ZLVLPptr model = nullptr;
  int accepted = 0, infeasible = 0, ours = 0;
  int runs[3] = {0, 0, 0};  // codes 38, 39, 40
  std::string first_problem;
};

void on_accepted(void *h, ZLVENV *env, MipSearchState *state, ZLVLP *, int source) {
  if (env->submip_depth > 0) return;
  auto *w = static_cast<Watch *>(h);
  ++w->accepted;
  if (source == 48 || source == 51) ++w->ours;
  const std::string problem = heurfix::accepted_problem(env, state, w->env, w->model, source);
  if (!problem.empty()) {
    ++w->infeasible;
    if (w->first_problem.empty()) w->first_problem = problem;
  }
}

void before_run(void *h, const HeurCall *c) {
  if (c->env->submip_depth > 0) return;
  if (c->code >= 38 && c->code <= 40) ++static_cast<Watch *>(h)->runs[c->code - 38];
}

// The hooks read every accepting search's incumbent in the model's
// columns; a parallel-root worker's sub-solve (hidden 2138) keeps its own.
const std::vector<std::pair<int, int>> kStageList = {{2220, 0x2}, {2138, -1}};

class SetCoverGroupMiplib : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(SetCoverGroupMiplib, FeasibleAndRight) {
  const miplib3::Case &c = GetParam();
  Watch w;
  int st = 0;
  w.env = ZLVopenZELVO(&st);
  ASSERT_NE(w.env, nullptr);
  w.model = ZLVcreateprob(w.env, &st, "model");
  ASSERT_EQ(ZLVreadcopyprob(w.env, w.model, zelvo_test::data_path("miplib3/" + std::string(c.name) + ".mps.gz").c_str(),
                            nullptr),
            0);
  HeurTestHooks hooks{&w, on_accepted, before_run, nullptr};
  heurmgr_set_test_hooks(&hooks);
  miplib3::solve_and_check(c.name, c.dettilim, 0, -1, kStageList);
  heurmgr_set_test_hooks(nullptr);
  EXPECT_EQ(w.infeasible, 0) << w.first_problem;
  std::printf("%s: runs 38/39/40 %d/%d/%d, accepted %d (%d from 48/51)\n", c.name, w.runs[0], w.runs[1], w.runs[2],
              w.accepted, w.ours);
  ZLVfreeprob(w.env, &w.model);
  ZLVcloseZELVO(&w.env);
}

INSTANTIATE_TEST_SUITE_P(Models, SetCoverGroupMiplib, ::testing::ValuesIn(miplib3::kSmallModels), miplib3::case_name);

// With every other dispatched heuristic masked (hidden parameter 2229)
// and the start-of-solve points off (hidden 2148), the covers and group
// points have no better incumbent to compete with: what they get accepted
// is feasible and the solve still ends at the optimum.
TEST_P(SetCoverGroupMiplib, AloneFeasibleAndRight) {
  const miplib3::Case &c = GetParam();
  Watch w;
  int st = 0;
  w.env = ZLVopenZELVO(&st);
  ASSERT_NE(w.env, nullptr);
  w.model = ZLVcreateprob(w.env, &st, "model");
  const std::string file = zelvo_test::data_path("miplib3/" + std::string(c.name) + ".mps.gz");
  ASSERT_EQ(ZLVreadcopyprob(w.env, w.model, file.c_str(), nullptr), 0);
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, c.dettilim), 0);
  ASSERT_EQ(ZLVsetintparam(env, 2220, 0x2), 0);
  ASSERT_EQ(ZLVsetintparam(env, 2138, -1), 0);
  ASSERT_EQ(ZLVsetintparam(env, 2148, 0), 0);
  const ZLVLONG ours = (ZLVLONG(1) << 38) | (ZLVLONG(1) << 39) | (ZLVLONG(1) << 40);
  ASSERT_EQ(ZLVsetlongparam(env, 2229, ~ours & INT64_MAX), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, c.name);
  ASSERT_EQ(ZLVreadcopyprob(env, lp, file.c_str(), nullptr), 0);
  HeurTestHooks hooks{&w, on_accepted, before_run, nullptr};
  heurmgr_set_test_hooks(&hooks);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  heurmgr_set_test_hooks(nullptr);
  EXPECT_EQ(w.infeasible, 0) << w.first_problem;
  const int stat = ZLVgetstat(env, lp);
  double obj = 0;
  if (stat == 101 || stat == 102) {
    ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    const double opt = zelvo_test::known_optimum("miplib3", c.name);
    EXPECT_NEAR(obj, opt, 1e-4 * std::max(1.0, std::fabs(opt)));
  } else {
    EXPECT_TRUE(stat == 131 || stat == 132) << stat;
  }
  std::printf("%s alone: status %d, runs 38/39/40 %d/%d/%d, accepted %d (%d from 48/51)\n", c.name, stat, w.runs[0],
              w.runs[1], w.runs[2], w.accepted, w.ours);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  ZLVfreeprob(w.env, &w.model);
  ZLVcloseZELVO(&w.env);
}

class SetCoverGroupDeterminism : public ::testing::TestWithParam<const char *> {};

TEST_P(SetCoverGroupDeterminism, Repeats) {
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const miplib3::Outcome a = miplib3::solve_and_check(GetParam(), 20000, threads, -1, kStageList);
    const miplib3::Outcome b = miplib3::solve_and_check(GetParam(), 20000, threads, -1, kStageList);
    EXPECT_EQ(a.stat, b.stat);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_EQ(std::memcmp(&a.ticks, &b.ticks, sizeof a.ticks), 0) << a.ticks << " vs " << b.ticks;
    EXPECT_EQ(a.obj, b.obj);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, SetCoverGroupDeterminism, ::testing::Values("stein27", "p0201", "mod008"));

}  // namespace
