// Deterministic runs with the before-LP stages: at 1, 2, 3 and 4
// deterministic threads two solves repeat their node count, ticks,
// objective and first incumbent (source and value).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

void on_accepted(void *h, ZLVENV *env, MipSearchState *state, ZLVLP *, int source) {
  auto *f = static_cast<First *>(h);
  if (env->submip_depth > 0 || f->source >= 0) return;
  f->source = source;
  f->value = mipincum_get_sol_objective(state->incumbent);
}

struct RunResult {
  int stat = 0, nodes = 0;
  double obj = 0, ticks = 0;
  First first;
};

RunResult solve(const std::string &name, int threads) {
  RunResult r;
  HeurTestHooks hooks{&r.first, on_accepted, nullptr, nullptr};
  heurmgr_set_test_hooks(&hooks);
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  EXPECT_NE(env, nullptr);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, threads), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1), 0);
  EXPECT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 20000), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, name.c_str());
  const std::string file = zelvo_test::data_path("miplib3/" + name + ".mps.gz");
  EXPECT_EQ(ZLVreadcopyprob(env, lp, file.c_str(), nullptr), 0);
  double t0 = 0, t1 = 0;
  ZLVgetdettime(env, &t0);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  ZLVgetdettime(env, &t1);
  r.ticks = t1 - t0;
  r.stat = ZLVgetstat(env, lp);
  r.nodes = ZLVgetnodecnt(env, lp);
  ZLVgetobjval(env, lp, &r.obj);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  heurmgr_set_test_hooks(nullptr);
  return r;
}

class BeforeLpDeterminism : public ::testing::TestWithParam<const char *> {};

TEST_P(BeforeLpDeterminism, RepeatsNodesTicksObjectiveAndFirstIncumbent) {
  for (int threads : {1, 2, 3, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const RunResult a = solve(GetParam(), threads), b = solve(GetParam(), threads);
    EXPECT_EQ(a.stat, b.stat);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_EQ(std::memcmp(&a.ticks, &b.ticks, sizeof a.ticks), 0) << a.ticks << " vs " << b.ticks;
    EXPECT_EQ(std::memcmp(&a.obj, &b.obj, sizeof a.obj), 0) << a.obj << " vs " << b.obj;
    EXPECT_GE(a.first.source, 0);
    EXPECT_EQ(a.first.source, b.first.source);
    EXPECT_EQ(std::memcmp(&a.first.value, &b.first.value, sizeof a.first.value), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, BeforeLpDeterminism, ::testing::Values("p0201", "lseu", "vpm2", "misc03"));

}  // namespace
