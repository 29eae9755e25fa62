// The root's clique work on a set-partitioning model of 87,482 binary
// columns (nw04) returns at its time limit and soon after the terminate
// flag is raised, and the model solves to its optimum well within a minute
// at one thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "support/support.h"
#include "zelvo.h"

namespace {

struct Nw04 {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  Nw04() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLVPARAM_Threads, 1), 0);
    lp = ZLVcreateprob(env, &st, "nw04");
    EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/nw04.mps.gz").c_str(), nullptr), 0);
  }
  ~Nw04() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // Wall seconds of one ZLVmipopt call.
  double solve() {
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(ZLVmipopt(env, lp), 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
};

TEST(CliqueLimitsLong, Nw04ReturnsAtItsTimeLimit) {
  // The bounds leave room for a loaded machine (the test run shares its
  // cores): a stage that polled no limit kept nw04 running for 75 to 93 s.
  const struct {
    double limit, within;
  } cases[] = {{1.0, 4.0}, {10.0, 20.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.limit);
    Nw04 m;
    ASSERT_EQ(ZLVsetdblparam(m.env, ZLVPARAM_TimeLimit, c.limit), 0);
    const double wall = m.solve();
    EXPECT_LT(wall, c.within);
    const int stat = ZLVgetstat(m.env, m.lp);
    // Solved optimally or stopped by the time limit (with or without a
    // solution), nothing else.
    EXPECT_TRUE(stat == 101 || stat == 102 || stat == 107 || stat == 108) << stat;
  }
}

TEST(CliqueLimitsLong, Nw04HonoursTheTerminateFlag) {
  Nw04 m;
  volatile int flag = 0;
  ASSERT_EQ(ZLVsetterminate(m.env, &flag), 0);
  std::thread raiser([&flag] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    flag = 1;
  });
  const double wall = m.solve();
  raiser.join();
  const int stat = ZLVgetstat(m.env, m.lp);
  // Raised after 1 s; before the limits were polled the run went on 65 s.
  if (stat == 113 || stat == 114) EXPECT_LT(wall, 5.0);
  else EXPECT_EQ(stat, 101);  // solved before the flag was seen
}

TEST(CliqueLimitsLong, Nw04SolvesWithinAMinute) {
  Nw04 m;
  ASSERT_EQ(ZLVsetdblparam(m.env, ZLVPARAM_TimeLimit, 60.0), 0);
  m.solve();
  ASSERT_EQ(ZLVgetstat(m.env, m.lp), 101);
  double obj = NAN;
  ASSERT_EQ(ZLVgetobjval(m.env, m.lp, &obj), 0);
  EXPECT_NEAR(obj, zelvo_test::known_optimum("miplib3", "nw04"), 1e-6 * std::fabs(obj));
}

}  // namespace
