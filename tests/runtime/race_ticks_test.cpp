// Deterministic time of the concurrent optimiser through the exports: a
// race of one-thread solves is charged like those solves (the workers' work
// is not scaled by a nesting level), and a deterministic race reads the
// same ticks and iterations on every run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "zelvo.h"

namespace {

struct Outcome {
  int status = -1;
  int solstat = 0;
  int iterations = 0;
  double ticks = 0;
  double objective = 0;
};

Outcome solve(const char *model, int threads, int method) {
  Outcome r;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  if (env == nullptr) return r;
  ZLVLPptr lp = ZLVcreateprob(env, &st, model);
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/netlib/" + model + ".mps.gz";
  if (lp != nullptr && ZLVreadcopyprob(env, lp, path.c_str(), nullptr) == 0 &&
      ZLVsetintparam(env, ZLV_PARAM_THREADS, threads) == 0 &&
      ZLVsetintparam(env, ZLV_PARAM_LPMETHOD, method) == 0 &&
      ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0) == 0) {
    double t0 = 0, t1 = 0;
    ZLVgetdettime(env, &t0);
    r.status = ZLVlpopt(env, lp);
    ZLVgetdettime(env, &t1);
    r.ticks = t1 - t0;
    r.solstat = ZLVgetstat(env, lp);
    r.iterations = ZLVgetitcnt(env, lp);
    ZLVgetobjval(env, lp, &r.objective);
  }
  if (lp != nullptr) ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return r;
}

TEST(RaceTicks, DeterministicRaceIsChargedLikeItsWinnerAndRepeats) {
  // Six threads race the dual against the primal simplex (the barrier is
  // not in the build); in deterministic mode the dual starts ahead and wins
  // on these models.
  for (const char *model : {"sc105", "israel"}) {
    SCOPED_TRACE(model);
    const Outcome dual = solve(model, 1, 2);
    const Outcome race = solve(model, 6, 6);
    const Outcome again = solve(model, 6, 6);
    ASSERT_EQ(dual.status, 0);
    ASSERT_EQ(race.status, 0);
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(race.solstat, 1);
    EXPECT_NEAR(race.objective, dual.objective, 1e-9 * (1 + std::abs(dual.objective)));
    EXPECT_EQ(race.iterations, dual.iterations);
    // The race adds copying the problem and installing the winner's basis,
    // never a second charge of the winner's work.
    EXPECT_GE(race.ticks, dual.ticks);
    EXPECT_LT(race.ticks, 1.25 * dual.ticks);
    EXPECT_EQ(again.ticks, race.ticks);
    EXPECT_EQ(again.iterations, race.iterations);
  }
}

}  // namespace
