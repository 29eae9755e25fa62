// Deterministic teams with more threads than cores, through a MIP solve:
// the waiters of the team lock must leave the cores to the members that
// have work, so that the solve ends and keeps its time limit, and the
// thread count must not change the optimum.
#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <string>

#include "zelvo.h"

namespace {

// MIP solution statuses.
constexpr int kOptimal = 101, kOptimalTol = 102, kTimeLimitFeasible = 107, kTimeLimitInfeasible = 108;

struct MipRun {
  int status = -1;
  int solstat = 0;
  double objective = 0;
  double seconds = 0;
};

MipRun solve_p0201(int threads, double time_limit) {
  MipRun r;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  if (env == nullptr) return r;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p0201");
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/miplib3/p0201.mps.gz";
  if (lp != nullptr && ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0) == 0 &&
      ZLVsetintparam(env, ZLV_PARAM_THREADS, threads) == 0 &&
      ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1) == 0 &&
      ZLVsetdblparam(env, ZLV_PARAM_TILIM, time_limit) == 0 &&
      ZLVreadcopyprob(env, lp, path.c_str(), nullptr) == 0) {
    const auto t0 = std::chrono::steady_clock::now();
    r.status = ZLVmipopt(env, lp);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.solstat = ZLVgetstat(env, lp);
    ZLVgetobjval(env, lp, &r.objective);
  }
  if (lp != nullptr) ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return r;
}

// Keeps the calling thread (and so the team it starts) on at most two of
// its processors for the scope's life.
class TwoCores {
 public:
  TwoCores() {
    CPU_ZERO(&saved_);
    valid_ = sched_getaffinity(0, sizeof saved_, &saved_) == 0;
    if (!valid_) return;
    cpu_set_t two;
    CPU_ZERO(&two);
    int kept = 0;
    for (int c = 0; c < CPU_SETSIZE && kept < 2; ++c)
      if (CPU_ISSET(c, &saved_)) {
        CPU_SET(c, &two);
        ++kept;
      }
    sched_setaffinity(0, sizeof two, &two);
  }
  ~TwoCores() {
    if (valid_) sched_setaffinity(0, sizeof saved_, &saved_);
  }
  TwoCores(const TwoCores &) = delete;
  TwoCores &operator=(const TwoCores &) = delete;

 private:
  cpu_set_t saved_;
  bool valid_ = false;
};

TEST(MtOversubscribed, SixtyFourDeterministicThreadsOnTwoCoresKeepTheTimeLimit) {
  // Spinning waiters made this run for minutes past its limit.
  MipRun r;
  {
    TwoCores scope;
    r = solve_p0201(64, 2.0);
  }
  ASSERT_EQ(r.status, 0);
  EXPECT_LT(r.seconds, 2.0 + 5.0);
  if (r.solstat == kOptimal || r.solstat == kOptimalTol)
    EXPECT_NEAR(r.objective, 7615, 1e-6);
  else
    EXPECT_TRUE(r.solstat == kTimeLimitFeasible || r.solstat == kTimeLimitInfeasible)
        << r.solstat;
}

TEST(MtOversubscribed, ThreadCountDoesNotChangeTheOptimum) {
  for (int threads : {1, 2, 4, 8}) {
    SCOPED_TRACE(threads);
    const MipRun r = solve_p0201(threads, 60);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.solstat, kOptimal);
    EXPECT_NEAR(r.objective, 7615, 1e-6);
  }
}

}  // namespace
