// Deterministic parallel mode with the node heuristics on: at 1, 2 and 4
// threads two runs repeat their node count, ticks, objective and the
// heuristic statistics of every code.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/heur/heurstat.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"

namespace {

struct RunResult {
  int stat = 0, nodes = 0;
  double obj = 0, ticks = 0;
  std::vector<HeurStatEntry> stats;
};

RunResult solve(const std::string &name, int threads) {
  RunResult r;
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
  const MipSearchState *s = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  EXPECT_TRUE(s != nullptr && s->heur2 != nullptr);
  if (s != nullptr && s->heur2 != nullptr) r.stats.assign(s->heur2->entry, s->heur2->entry + kHeurCodes);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return r;
}

class HeurDeterminism : public ::testing::TestWithParam<const char *> {};

TEST_P(HeurDeterminism, RepeatsWithItsStatistics) {
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const RunResult a = solve(GetParam(), threads), b = solve(GetParam(), threads);
    EXPECT_EQ(a.stat, b.stat);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_EQ(std::memcmp(&a.ticks, &b.ticks, sizeof a.ticks), 0) << a.ticks << " vs " << b.ticks;
    EXPECT_EQ(std::memcmp(&a.obj, &b.obj, sizeof a.obj), 0) << a.obj << " vs " << b.obj;
    ASSERT_EQ(a.stats.size(), b.stats.size());
    for (size_t c = 0; c < a.stats.size(); ++c) {
      SCOPED_TRACE("code " + std::to_string(c));
      EXPECT_EQ(a.stats[c].found, b.stats[c].found);
      EXPECT_EQ(a.stats[c].failed, b.stats[c].failed);
      EXPECT_EQ(a.stats[c].ticks, b.stats[c].ticks);
      EXPECT_EQ(a.stats[c].ticks_failed, b.stats[c].ticks_failed);
    }
    // The heuristics ran.
    if (!a.stats.empty()) {
      EXPECT_GT(a.stats[0].found + a.stats[0].failed, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, HeurDeterminism, ::testing::Values("p0201", "misc03", "khb05250", "mod008"));

}  // namespace
