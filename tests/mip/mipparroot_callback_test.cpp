// Parallel-root workers announce their threads to the generic callback:
// every thread-up has its thread-down, and a failing thread-up keeps the
// worker from running and fails the solve.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "mip/miplib3_check.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/mip/mipparroot.h"

namespace {

constexpr ZLVLONG kThreadUp = 2, kThreadDown = 4;

// Announcements made on threads other than the solve's own.
struct Counts {
  std::thread::id main = std::this_thread::get_id();
  std::atomic<int> up{0}, down{0};
  int refuse_up = 0;
};

int count_cb(ZLVCALLBACKCONTEXTptr, ZLVLONG context, void *handle) {
  auto *c = static_cast<Counts *>(handle);
  if (std::this_thread::get_id() == c->main) return 0;
  if (context == kThreadUp) {
    ++c->up;
    return c->refuse_up;
  }
  if (context == kThreadDown) ++c->down;
  return 0;
}

// p0033 at four deterministic threads with only the root-cut worker
// (hidden 2138 at 8) and no before-LP stages, so the only threads of their
// own are the root workers'.
struct Outcome {
  int status = -1, stat = -1;
  double objective = 0;
};

Outcome solve(Counts *counts, int kinds = 8) {
  Outcome r;
  int s = 0;
  ZLVENVptr env = ZLVopenZELVO(&s);
  ZLVLPptr lp = ZLVcreateprob(env, &s, "p0033");
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 4);
  ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1);
  ZLVsetintparam(env, 2138, kinds);
  ZLVsetintparam(env, 2149, -1);
  // One pass: a represolve would run the root, and its workers, again.
  ZLVsetintparam(env, ZLV_PARAM_REPEATPRESOLVE, 0);
  EXPECT_EQ(ZLVcallbacksetfunc(env, lp, kThreadUp | kThreadDown, count_cb, counts), 0);
  r.status = ZLVmipopt(env, lp);
  r.stat = ZLVgetstat(env, lp);
  ZLVgetobjval(env, lp, &r.objective);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return r;
}

TEST(ParRootCallback, WorkersAnnounceTheirThreads) {
  Counts c;
  const Outcome r = solve(&c);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.stat, 101);
  EXPECT_NEAR(r.objective, 3089, 1e-6);
  EXPECT_GE(c.up.load(), 1);
  EXPECT_EQ(c.up.load(), c.down.load());

  // A worker whose thread-up fails does not run, and the failure is the
  // solve's: it leaves the root sequence's team task for its caller.
  Counts refused;
  refused.refuse_up = 1;
  mipparroot_counts_reset();
  const Outcome q = solve(&refused);
  MipParRootCounts counts{};
  mipparroot_counts(&counts);
  EXPECT_EQ(q.status, 1006);
  EXPECT_EQ(counts.root_tasks, 1);
  EXPECT_GE(refused.up.load(), 1);
  EXPECT_EQ(refused.down.load(), 0);
}

// Hidden 2138 picks the worker kinds: 8 the root-cut worker, 2 the b&c
// worker, 10 both; each searches a clone of the master's root and leaves
// the optimum to the master; -1 starts none. Of the three spare threads
// the root-cut worker takes one and the b&c worker the rest (a small
// model); the b&c worker searches on one thread (its team's nesting level
// caps it), and each thread that searches is announced.
TEST(ParRootCallback, WorkerKindsAndTheirThreads) {
  struct Case {
    int kinds;
    int threads;
  };
  for (const Case &k : {Case{8, 1}, Case{2, 1}, Case{10, 2}, Case{-1, 0}}) {
    SCOPED_TRACE("2138 = " + std::to_string(k.kinds));
    Counts c;
    const Outcome r = solve(&c, k.kinds);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.stat, 101);
    EXPECT_NEAR(r.objective, 3089, 1e-6);
    EXPECT_EQ(c.up.load(), k.threads);
    EXPECT_EQ(c.down.load(), k.threads);
  }
}

}  // namespace
