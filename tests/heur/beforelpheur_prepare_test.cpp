// Preparation of a problem for sub-solves (what it creates, reports and
// takes down again) and the race of the root set-up: one winner among
// real threads, which clears only its own task entry, and the status
// signal seen by a waiter.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "../mipstruct/bruteforce.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/beforelpheur.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"

namespace {

bruteforce::Mip small() {
  bruteforce::Mip m;
  m.obj = {1, 2, 3};
  m.lb = {0, 0, 0};
  m.ub = {1, 1, 4};
  m.ctype = "BBI";
  m.rows.push_back(bruteforce::Row{'G', 1, 0, {0, 1, 2}, {1, 1, 1}});
  return m;
}

TEST(PrepareProblem, CreatesWhatIsMissingAndReleasesExactlyThat) {
  int s = 0;
  ZLVENVptr handle = ZLVopenZELVO(&s);
  ZLVENV *env = api_inner_env(handle);
  ZLVLP *lp = ZLVcreateprob(handle, &s, "prep");
  ASSERT_EQ(bruteforce::load(handle, lp, small()), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  // A search state of its own, with bounds over columns and rows.
  MipSearchState *state = mipsoln_newsearch(env, lp, &s);
  ASSERT_NE(state, nullptr);
  ASSERT_EQ(mipsoln_preparesearch(env, lp, state), 0);
  ASSERT_NE(state->glb, nullptr);
  state->gub[2] = 2.0;  // the node LP gets the state's bounds
  ASSERT_EQ(lp->mipdata, nullptr);
  int32_t flags = -1;
  ASSERT_EQ(beforelpheur_prepare_problem(env, lp, state, &flags), 0);
  EXPECT_EQ(flags, 1 | 2 | 4 | 8 | 16);
  ASSERT_NE(lp->mipdata, nullptr);
  EXPECT_EQ(lp->mipdata->search, state);
  ASSERT_NE(lp->presolved, nullptr);
  EXPECT_NE(lp->mipdata->worker, nullptr);
  EXPECT_NE(lp->mipdata->packinfo, nullptr);
  double ub = 0;
  ASSERT_EQ(ZLVgetub(handle, lp->presolved, &ub, 2, 2), 0);
  EXPECT_EQ(ub, 2.0);
  // Everything is in place now: nothing more is made.
  ZLVLP *node = lp->presolved;
  int32_t again = -1;
  ASSERT_EQ(beforelpheur_prepare_problem(env, lp, state, &again), 0);
  EXPECT_EQ(again, 0);
  EXPECT_EQ(lp->presolved, node);
  beforelpheur_release_problem(env, lp, state, again);
  EXPECT_NE(lp->mipdata, nullptr);
  beforelpheur_release_problem(env, lp, state, flags);
  EXPECT_EQ(lp->mipdata, nullptr);
  EXPECT_EQ(lp->presolved, nullptr);
  // The state survived the release.
  EXPECT_EQ(state->gub[2], 2.0);
  mipsoln_freesearchstate(env, &state);
  // A bad call reports it with an empty flag word.
  EXPECT_EQ(beforelpheur_prepare_problem(env, nullptr, nullptr, &flags), 1004);
  EXPECT_EQ(flags, 0);
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}

TEST(PrepareProblem, ProblemSetUpForTheSearchIsLeftAlone) {
  int s = 0;
  ZLVENVptr handle = ZLVopenZELVO(&s);
  ZLVENV *env = api_inner_env(handle);
  ZLVLP *lp = ZLVcreateprob(handle, &s, "prep");
  ASSERT_EQ(bruteforce::load(handle, lp, small()), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *state = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, state), 0);
  ASSERT_EQ(mipload_probtypeswitch(env, lp), 0);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  ASSERT_EQ(mip_newpackinfo(env, lp), 0);
  const void *held[4] = {lp->mipdata, lp->presolved, lp->mipdata->worker, lp->mipdata->packinfo};
  int32_t flags = -1;
  ASSERT_EQ(beforelpheur_prepare_problem(env, lp, state, &flags), 0);
  EXPECT_EQ(flags, 0);
  const void *now[4] = {lp->mipdata, lp->presolved, lp->mipdata->worker, lp->mipdata->packinfo};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(now[k], held[k]) << k;
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}

// A MIP data block that exists without a search state gets the given one
// for the run, and loses it again on release; the block stays.
TEST(PrepareProblem, BlockWithoutStateGetsTheStateAttached) {
  int s = 0;
  ZLVENVptr handle = ZLVopenZELVO(&s);
  ZLVENV *env = api_inner_env(handle);
  ZLVLP *lp = ZLVcreateprob(handle, &s, "prep");
  ASSERT_EQ(bruteforce::load(handle, lp, small()), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  MipSearchState *state = mipsoln_newsearch(env, lp, &s);
  ASSERT_NE(state, nullptr);
  ASSERT_EQ(mipsoln_preparesearch(env, lp, state), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(lp->mipdata->search, nullptr);
  int32_t flags = -1;
  ASSERT_EQ(beforelpheur_prepare_problem(env, lp, state, &flags), 0);
  EXPECT_EQ(flags, 2 | 4 | 8 | 16);
  EXPECT_EQ(lp->mipdata->search, state);
  beforelpheur_release_problem(env, lp, state, flags);
  ASSERT_NE(lp->mipdata, nullptr);
  EXPECT_EQ(lp->mipdata->search, nullptr);
  mipsoln_freesearchstate(env, &state);
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}

// x0 = 1 implies x2 <= 1, with x0 fixed at one in the state: a new node
// LP gets the implied bound, in the state and in its own bounds, and a
// big-M row; a node LP that existed is left as it was.
TEST(PrepareProblem, IndicatorFixedActiveOnlyForANewNodeLp) {
  for (int existing : {0, 1}) {
    int s = 0;
    ZLVENVptr handle = ZLVopenZELVO(&s);
    ZLVENV *env = api_inner_env(handle);
    ZLVLP *lp = ZLVcreateprob(handle, &s, "prep");
    ASSERT_EQ(bruteforce::load(handle, lp, small()), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    IndicatorSet *set = nullptr;
    ASSERT_EQ(mipivar_create(env, 4, &set), 0);
    ASSERT_EQ(mipivar_add(env, set, 0, 2, 0, 'L', 1.0, -1, nullptr), 0);
    lp->lpdata->indset = set;
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    MipSearchState *state = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, state), 0);
    if (existing) {
      ASSERT_EQ(mipload_probtypeswitch(env, lp), 0);
    }
    const int rows_before = existing ? ZLVgetnumrows(handle, lp->presolved) : 0;
    state->glb[0] = 1.0;
    int32_t flags = -1;
    ASSERT_EQ(beforelpheur_prepare_problem(env, lp, state, &flags), 0);
    EXPECT_EQ(flags & 4, existing ? 0 : 4);
    double ub = 0;
    ASSERT_EQ(ZLVgetub(handle, lp->presolved, &ub, 2, 2), 0);
    if (existing) {
      EXPECT_EQ(state->gub[2], 4.0);
      EXPECT_EQ(ub, 4.0);
      EXPECT_EQ(ZLVgetnumrows(handle, lp->presolved), rows_before);
    } else {
      EXPECT_EQ(state->gub[2], 1.0);
      EXPECT_EQ(ub, 1.0);
      EXPECT_GT(ZLVgetnumrows(handle, lp->presolved), 1);
    }
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
}

// Participants finishing at once: exactly one wins each round, it clears
// its own entry and no other; the losers return 0 without touching any.
TEST(RootRace, SingleWinnerAmongThreads) {
  int s = 0;
  ZLVENVptr handle = ZLVopenZELVO(&s);
  ZLVENV *env = api_inner_env(handle);
  constexpr int kThreads = 8;
  static int marks[kThreads];
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t cond = PTHREAD_COND_INITIALIZER;
  for (int round = 0; round < 50; ++round) {
    MtTeam *tasks[kThreads];
    for (int i = 0; i < kThreads; ++i) tasks[i] = reinterpret_cast<MtTeam *>(&marks[i]);
    int32_t status = 0, winner = -1;
    std::atomic<int> go{0}, nonzero{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] {
        RootRaceRecord r{tasks, kThreads, i, round % 2 == 0 ? 2 : 0, &mutex, &cond, nullptr, &status, &winner};
        while (go.load() == 0) {
        }
        if (beforelpheur_race_finish(env, &r) != 0) ++nonzero;
      });
    go = 1;
    for (auto &t : threads) t.join();
    EXPECT_EQ(nonzero.load(), 0);
    ASSERT_GE(winner, 0);
    ASSERT_LT(winner, kThreads);
    for (int i = 0; i < kThreads; ++i)
      EXPECT_EQ(tasks[i] == nullptr, i == winner) << "round " << round << " entry " << i;
  }
  // A late finisher finds the slot taken.
  MtTeam *tasks[2] = {reinterpret_cast<MtTeam *>(&marks[0]), reinterpret_cast<MtTeam *>(&marks[1])};
  int32_t status = 0, winner = 0;
  RootRaceRecord late{tasks, 2, 1, 2, &mutex, &cond, nullptr, &status, &winner};
  EXPECT_EQ(beforelpheur_race_finish(env, &late), 0);
  EXPECT_EQ(winner, 0);
  EXPECT_NE(tasks[0], nullptr);
  EXPECT_NE(tasks[1], nullptr);
  ZLVcloseZELVO(&handle);
}

TEST(RootRace, SignalWakesAWaiter) {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t cond = PTHREAD_COND_INITIALIZER;
  int32_t status = 0, winner = -1;
  RootRaceRecord r{nullptr, 0, 0, 2, &mutex, &cond, nullptr, &status, &winner};
  int32_t seen = 0;
  std::thread waiter([&] {
    pthread_mutex_lock(&mutex);
    while (status == 0) pthread_cond_wait(&cond, &mutex);
    seen = status;
    pthread_mutex_unlock(&mutex);
  });
  EXPECT_EQ(beforelpheur_race_signal(&r, 7), 0);
  waiter.join();
  EXPECT_EQ(seen, 7);
}

}  // namespace
