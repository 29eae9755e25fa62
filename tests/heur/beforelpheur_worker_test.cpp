// Before-LP workers beside the root set-up in a deterministic team: the
// hook runs once whatever the workers or the callback do, a refused
// thread-up callback after the set-up is returned, a worker whose solution
// reaches the solution limit ends the solve, and the workers' solutions
// reach the problem's store when the set-up ends first.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "../mipstruct/bruteforce.h"
#include "mip/miplib3_runs.h"
#include "support/support.h"
#include "zelvo/presolve/preutil.h"
#include "heur_nodelp.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/beforelpheur.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/par.h"

namespace {

// A set-partitioning model with many feasible points: rows cover
// {0,1,2,3,4,5} exactly once by columns of two or three elements.
bruteforce::Mip partition() {
  bruteforce::Mip m;
  const std::vector<std::vector<int>> cols = {{0, 1}, {2, 3}, {4, 5}, {0, 1, 2}, {3, 4, 5}, {0, 3},
                                              {1, 4}, {2, 5}, {1, 2}, {0, 4, 5}, {3, 5}, {0, 2, 4}};
  const int n = int(cols.size());
  m.obj = {4, 3, 5, 6, 6, 2, 3, 4, 3, 7, 2, 5};
  m.lb.assign(size_t(n), 0);
  m.ub.assign(size_t(n), 1);
  m.ctype.assign(size_t(n), 'B');
  for (int r = 0; r < 6; ++r) {
    bruteforce::Row row{'E', 1, 0, {}, {}};
    for (int j = 0; j < n; ++j)
      for (int e : cols[size_t(j)])
        if (e == r) {
          row.cols.push_back(j);
          row.vals.push_back(1);
        }
    m.rows.push_back(row);
  }
  return m;
}

struct Hook {
  int calls = 0;
  int workers = 0;
  int pending = 0;
  uint64_t work = 0;  // charged inside the set-up so that workers get turns
  // The team the set-up ran on: its parent, its size and its busy count.
  MtTeam *team = nullptr;
  MtTeam *parent = nullptr;
  uint32_t size = 0;
  uint32_t busy = 0;
};

int setup_hook(ZLVENV *env, void *r) {
  auto *args = static_cast<RootSetupRecord *>(r);
  auto *h = static_cast<Hook *>(args->setup);
  ++h->calls;
  h->workers = args->workers;
  h->team = mt_thread_team(env->team_context);
  h->parent = mt_team_parent(h->team);
  h->size = par_team_thread_count(env);
  h->busy = par_team_busy_count(env);
  beforelpheur_set_go(args->heur, 1);
  for (int k = 0; k < 100; ++k) detmt_charge(env, h->work / 100);
  h->pending = beforelpheur_take_status(args->heur);
  return h->pending;
}

struct Call {
  ZLVLP *lp;
  Hook *hook;
  int status = -1;
  int ended = -1;
  MtTeam *team = nullptr;  // the caller's team
};

int run_entry(ZLVENV *env, ParallelCall *run) {
  auto *c = static_cast<Call *>(run->args);
  c->team = mt_thread_team(env->team_context);
  RootSetupRecord rec{1e75, 1e75, 0, 0, 0, nullptr, c->hook, 0};
  c->status = beforelpheur_entry(env, c->lp, c->lp, nullptr, 1, setup_hook, &rec, &c->ended);
  return 0;
}

int refuse_thread_up(ZLVCALLBACKCONTEXTptr, ZLVLONG id, void *h) {
  if (id == ZLVCB_CTX_THREAD_UP) ++*static_cast<int *>(h);
  return id == ZLVCB_CTX_THREAD_UP ? 1 : 0;
}

class BeforeLpWorkers : public heurfix::WithAcceptHook<heurfix::EnvTest> {
 protected:
  void load(const bruteforce::Mip &m) {
    ASSERT_NO_FATAL_FAILURE(create_problem("blpw"));
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
    ASSERT_EQ(mipsoln_preparesearch(env, lp, lp->mipdata->search), 0);
    seen = heurfix::Seen{};
  }
  Call run(Hook *h, int threads) {
    Call c{lp, h};
    ParallelCall call{nullptr, 0, &c};
    EXPECT_EQ(par_run_parallel(env, &call, run_entry, threads, 1), 0);
    return c;
  }
  double store_objective() {
    const MipIncumbentStore *s = lp->mipdata->search->incumbent;
    return mipincum_has_solution(s) ? mipincum_get_sol_objective(s) : 1e75;
  }
};

TEST_F(BeforeLpWorkers, RootFirstMergesWorkerSolutions) {
  const bruteforce::Mip m = partition();
  const bruteforce::Result best = bruteforce::solve(m);
  ASSERT_TRUE(best.feasible);
  // No sequential stage: whatever the problem's store holds came from the
  // workers through the merge.
  ASSERT_EQ(ZLVsetintparam(handle, 2149, 1), 0);
  std::vector<double> objs;
  for (int rep = 0; rep < 2; ++rep) {
    load(m);
    Hook h;
    h.work = uint64_t(1) << 34;
    const Call c = run(&h, 4);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.ended, 0);
    EXPECT_EQ(h.calls, 1);
    EXPECT_EQ(h.workers, 3);
    for (const auto &x : seen.points) EXPECT_TRUE(bruteforce::feasible(m, x));
    objs.push_back(store_objective());
    EXPECT_LT(objs.back(), 1e75) << "the workers found a point";
    // They reach the problem's pool as offers, not only its store.
    const auto *pool = static_cast<const SolutionPool *>(lp->mipdata->search->pool);
    ASSERT_NE(pool, nullptr);
    EXPECT_GE(solpool_store_count(pool), 1);
    EXPECT_GE(objs.back(), best.objective - 1e-9);
  }
  EXPECT_EQ(objs[0], objs[1]) << "deterministic runs repeat";
}

TEST_F(BeforeLpWorkers, SolutionLimitEndsTheSolve) {
  const bruteforce::Mip m = partition();
  ASSERT_EQ(ZLVsetintparam(handle, 2149, 1), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_INTSOLLIM, 1), 0);
  load(m);
  // The problem's state before: the workers' shared state replaces it, and
  // keeps the pool and the run record the state held.
  const MipSearchState *before = lp->mipdata->search;
  void *pool = before->pool;
  void *runstats = before->runstats;
  ASSERT_NE(pool, nullptr);
  Hook h;
  h.work = uint64_t(1) << 34;
  const Call c = run(&h, 3);
  EXPECT_EQ(h.calls, 1);
  EXPECT_EQ(c.status, 104);
  EXPECT_EQ(c.ended, 1);
  EXPECT_EQ(h.pending, 104) << "the set-up learns that a worker ended the solve";
  EXPECT_LT(store_objective(), 1e75);
  const MipSearchState *after = lp->mipdata->search;
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before) << "the shared state is taken over, not merged";
  EXPECT_EQ(after->taken_over, 1);
  EXPECT_EQ(after->pool, pool);
  EXPECT_EQ(after->runstats, runstats);
  EXPECT_EQ(lp->mipdata->worker, nullptr);
  EXPECT_EQ(lp->presolved, nullptr);
}

// Issue decision: the thread-up callback after a finished set-up refuses;
// the set-up has run and is not run again, and the refusal is returned.
TEST_F(BeforeLpWorkers, RefusedThreadUpRunsSetupOnce) {
  const bruteforce::Mip m = partition();
  ASSERT_EQ(ZLVsetintparam(handle, 2149, 1), 0);
  load(m);
  int refusals = 0;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLVCB_CTX_THREAD_UP | ZLVCB_CTX_THREAD_DOWN, refuse_thread_up, &refusals),
            0);
  Hook h;
  const Call c = run(&h, 2);
  EXPECT_EQ(h.calls, 1);
  EXPECT_NE(c.status, 0);
  EXPECT_GE(refusals, 1);
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 0, nullptr, nullptr), 0);
}

// Without free threads, with hidden 2190 at 3 or 2138 even, no worker
// starts and the hook runs on its own.
TEST_F(BeforeLpWorkers, GatesKeepWorkersOff) {
  const bruteforce::Mip m = partition();
  struct Case {
    int threads, p2190, p2138;
  } const cases[] = {{1, 0, 0}, {4, 3, 0}, {4, 0, 2}, {4, 0, 8}, {4, 0, 9}};
  for (const Case &k : cases) {
    ASSERT_EQ(ZLVsetdefaults(handle), 0);
    ASSERT_EQ(ZLVsetintparam(handle, 2149, 1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, 2190, k.p2190), 0);
    ASSERT_EQ(ZLVsetintparam(handle, 2138, k.p2138), 0);
    load(m);
    Hook h;
    const Call c = run(&h, k.threads);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(h.calls, 1);
    const bool expect = k.threads > 1 && k.p2190 != 3 && (k.p2138 == 0 || (k.p2138 & 1) != 0);
    EXPECT_EQ(h.workers > 0, expect) << k.threads << " " << k.p2190 << " " << k.p2138;
  }
}

// Beside the workers the set-up runs on a team of its own under the
// caller's, of the calling thread and the threads left idle, so that its
// team locks do not wait for the workers' clocks; with hidden 2190 at 2 it
// runs on the caller's team after the workers' set-up.
TEST_F(BeforeLpWorkers, SetupRunsOnATeamOfItsOwn) {
  const bruteforce::Mip m = partition();
  struct Case {
    int threads, p2190;
  } const cases[] = {{4, 0}, {7, 0}, {7, 2}};
  for (const Case &k : cases) {
    ASSERT_EQ(ZLVsetdefaults(handle), 0);
    ASSERT_EQ(ZLVsetintparam(handle, 2149, 1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, 2190, k.p2190), 0);
    load(m);
    Hook h;
    h.work = uint64_t(1) << 30;
    const Call c = run(&h, k.threads);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(h.calls, 1);
    ASSERT_GT(h.workers, 0) << k.threads;
    if (k.p2190 == 2) {
      EXPECT_EQ(h.team, c.team);
      continue;
    }
    EXPECT_NE(h.team, c.team) << k.threads;
    EXPECT_EQ(h.parent, c.team) << k.threads;
    EXPECT_EQ(h.size, uint32_t(k.threads - h.workers)) << k.threads;
    EXPECT_EQ(h.busy, 1u) << k.threads;
  }
}

// A worker invokes the thread-down context after each stage when the
// callback asks for it, and never when the callback asks for thread-up
// only (the launch itself invokes thread-down once when it is wanted).
struct ContextCount {
  std::atomic<int> up{0}, down{0};
};
int count_contexts(ZLVCALLBACKCONTEXTptr, ZLVLONG id, void *h) {
  auto *c = static_cast<ContextCount *>(h);
  if (id == ZLVCB_CTX_THREAD_UP) ++c->up;
  if (id == ZLVCB_CTX_THREAD_DOWN) ++c->down;
  return 0;
}

TEST_F(BeforeLpWorkers, ThreadDownFollowsTheCallbackMask) {
  const bruteforce::Mip m = partition();
  struct Case {
    int64_t mask;
    bool down_per_stage;
  } const cases[] = {{ZLVCB_CTX_THREAD_DOWN, true},
                     {ZLVCB_CTX_THREAD_UP, false},
                     {ZLVCB_CTX_THREAD_UP | ZLVCB_CTX_THREAD_DOWN, true}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.mask);
    ASSERT_EQ(ZLVsetintparam(handle, 2149, 1), 0);
    load(m);
    ContextCount count;
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, k.mask, count_contexts, &count), 0);
    Hook h;
    h.work = uint64_t(1) << 30;
    const Call c = run(&h, 3);
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 0, nullptr, nullptr), 0);
    EXPECT_EQ(c.status, 0);
    ASSERT_GT(h.workers, 0);
    if (k.down_per_stage) {
      EXPECT_GT(count.down.load(), 1);
    } else {
      EXPECT_EQ(count.down.load(), 0);
    }
    if ((k.mask & ZLVCB_CTX_THREAD_UP) != 0) {
      EXPECT_GE(count.up.load(), 1);
    }
  }
}

}  // namespace


// A full solve in which a worker's solution reaches the solution limit:
// the driver ends on the taken-over state without the set-up's node LP and
// worker context, returns a feasible point and its pool, and a later call
// with the limit lifted goes on from that state to the optimum.
TEST(BeforeLpTakeOver, SolveEndsOnTheSharedStateAndCanGoOn) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 4), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1), 0);
  ASSERT_EQ(ZLVsetintparam(env, 2149, 1), 0);
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_INTSOLLIM, 1), 0);
  ZLVLPptr p = ZLVcreateprob(env, &st, "p0201");
  ASSERT_EQ(ZLVreadcopyprob(env, p, zelvo_test::data_path("miplib3/p0201.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVmipopt(env, p), 0);
  EXPECT_EQ(ZLVgetstat(env, p), 104);
  auto *lp = reinterpret_cast<ZLVLP *>(p);
  ASSERT_NE(lp->presolve, nullptr);
  ZLVLP *q = lp->presolve->presolved;
  ASSERT_NE(q, nullptr);
  ASSERT_NE(q->mipdata->search, nullptr);
  EXPECT_EQ(q->mipdata->search->taken_over, 1) << "a worker ended the solve";
  EXPECT_EQ(q->mipdata->worker, nullptr);
  const int rows = ZLVgetnumrows(env, p);
  std::vector<double> slack(static_cast<size_t>(rows));
  std::vector<char> sense(static_cast<size_t>(rows));
  ASSERT_EQ(ZLVgetslack(env, p, slack.data(), 0, rows - 1), 0);
  ASSERT_EQ(ZLVgetsense(env, p, sense.data(), 0, rows - 1), 0);
  for (int i = 0; i < rows; ++i) {
    if (sense[size_t(i)] != 'G') { EXPECT_GE(slack[size_t(i)], -1e-6) << "row " << i; }
    if (sense[size_t(i)] != 'L') { EXPECT_LE(slack[size_t(i)], 1e-6) << "row " << i; }
  }
  double v = 1;
  ASSERT_EQ(ZLVgetdblquality(env, p, &v, ZLV_QUAL_MAX_BOUND_VIOL), 0);
  EXPECT_LE(v, 1e-6);
  ASSERT_EQ(ZLVgetdblquality(env, p, &v, ZLV_QUAL_MAX_INT_VIOL), 0);
  EXPECT_LE(v, 1e-5);
  EXPECT_GE(ZLVgetsolnpoolnumsolns(env, p), 1);
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_INTSOLLIM, 9223372036800000000LL), 0);
  ASSERT_EQ(ZLVmipopt(env, p), 0);
  EXPECT_EQ(ZLVgetstat(env, p), 101);
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(env, p, &obj), 0);
  EXPECT_NEAR(obj, 7615, 1e-6);
  ZLVfreeprob(env, &p);
  ZLVcloseZELVO(&env);
}

// After the set-up barrier the master's counter ends past the largest
// worker counter, whatever the nesting shift of its charges, and by no
// more than one unit of work.
TEST(BeforeLpTicksPast, MasterEndsPastTheWorkers) {
  struct Case {
    uint64_t own, maxt;
    uint32_t shift;
  };
  const Case cases[] = {{10, 10, 0}, {10, 15, 0}, {10, 15, 2}, {10, 13, 2}, {0, 7, 3},
                        {100, 131, 5}, {100, 132, 5}, {4, 4, 4}, {1, 1000, 10}};
  for (const Case &k : cases) {
    DetClock c{};
    c.count = k.own;
    c.shift = k.shift;
    detclock_charge(&c, beforelpheur_ticks_past(k.own, k.maxt, k.shift));
    EXPECT_GT(c.count, k.maxt) << k.own << " " << k.maxt << " " << k.shift;
    EXPECT_LE(c.count, k.maxt + (uint64_t(1) << k.shift)) << k.own << " " << k.maxt << " " << k.shift;
  }
  EXPECT_EQ(beforelpheur_ticks_past(11, 10, 3), 0u);
}
