// MIPLIB models whose first incumbent comes from the start-of-solve
// heuristics, with local branching on, in deterministic mode at 1, 2 and 4
// threads: two runs repeat nodes, ticks, objective and the source of the
// first incumbent, which is one of the start-of-solve sources.
#include <cstring>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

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
  int stat = 0, nodes = 0, first = -1;
  double obj = 0, ticks = 0;
};

RunResult solve(const std::string &name, int threads) {
  RunResult r;
  First first;
  HeurTestHooks hooks{&first, on_accepted, nullptr, nullptr};
  heurmgr_set_test_hooks(&hooks);
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  EXPECT_NE(env, nullptr);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, threads), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_LBHEUR, 1), 0);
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
  heurmgr_set_test_hooks(nullptr);
  r.first = first.source;
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return r;
}

class StartHeurDeterminism : public ::testing::TestWithParam<const char *> {};

TEST_P(StartHeurDeterminism, RepeatsWithTheFirstIncumbentBeforeTheRoot) {
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const RunResult a = solve(GetParam(), threads), b = solve(GetParam(), threads);
    EXPECT_EQ(a.stat, b.stat);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_EQ(std::memcmp(&a.ticks, &b.ticks, sizeof a.ticks), 0) << a.ticks << " vs " << b.ticks;
    EXPECT_EQ(std::memcmp(&a.obj, &b.obj, sizeof a.obj), 0) << a.obj << " vs " << b.obj;
    EXPECT_EQ(a.first, b.first);
    EXPECT_TRUE(a.first >= 38 && a.first <= 42) << a.first;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, StartHeurDeterminism, ::testing::Values("p0282", "stein27", "rgn", "mod008"));

}  // namespace
