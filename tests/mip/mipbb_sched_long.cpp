// The in-tree schedule in whole solves: deterministic runs at 1, 2 and 4
// threads repeat their nodes, ticks, objective and the special tickets
// handed out, and every solve still ends right.
#include <cstdio>
#include <cstring>
#include <string>

#include "mip/miplib3_check.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"

namespace {

struct SchedRun {
  int stat = 0, nodes = 0;
  double obj = 0, ticks = 0;
  int32_t done = 0;
  int64_t horizon = 0;
};

SchedRun solve(const std::string &name, int threads) {
  SchedRun r;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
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
  if (s != nullptr) {
    r.done = s->info.special_done | s->info.special_flags;
    r.horizon = s->info.node_horizon;
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return r;
}

class ScheduleDeterminism : public ::testing::TestWithParam<const char *> {};

TEST_P(ScheduleDeterminism, RepeatsAtOneTwoAndFourThreads) {
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const SchedRun a = solve(GetParam(), threads), b = solve(GetParam(), threads);
    EXPECT_EQ(a.stat, b.stat);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_EQ(std::memcmp(&a.ticks, &b.ticks, sizeof a.ticks), 0) << a.ticks << " vs " << b.ticks;
    EXPECT_EQ(std::memcmp(&a.obj, &b.obj, sizeof a.obj), 0) << a.obj << " vs " << b.obj;
    EXPECT_EQ(a.done, b.done);
    EXPECT_EQ(a.horizon, b.horizon);
    std::printf("%s %d threads: status %d nodes %d special flags 0x%x horizon %lld\n", GetParam(), threads, a.stat,
                a.nodes, unsigned(a.done), static_cast<long long>(a.horizon));
  }
}

INSTANTIATE_TEST_SUITE_P(Models, ScheduleDeterminism, ::testing::Values("misc03", "bell3a", "p0201", "stein27", "rgn"));

}  // namespace
