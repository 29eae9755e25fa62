// Parallel runs on behalf of environments: thread counts, the run wrapper,
// nested tasks on child environments.
#include "zelvo/runtime/par.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/debug.h"
#include "zelvo/runtime/detmt.h"
#include "support/support.h"

namespace {

class ParTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    env_ = env_openzelvo(&status);
    ASSERT_NE(env_, nullptr) << status;
    // Tests point cpu_config at local structs that are gone by the time TearDown runs. The saved
    // pointer is put back before env_close can read the configuration.
    saved_config_ = env_->cpu_config;
  }
  void TearDown() override {
    // TearDown also runs when SetUp stopped at its ASSERT, and then there is nothing to restore or
    // close.
    if (env_ == nullptr) return;
    env_->cpu_config = saved_config_;
    EXPECT_EQ(env_close(&env_), 0);
  }
  // Reads the environment's deterministic time in ticks. It returns a value, so it has to use
  // EXPECT; a failed call that writes nothing yields -1.
  double dettime() {
    double t = -1.0;
    EXPECT_EQ(detmt_get_dettime(env_, &t), 0);
    return t;
  }
  ZLVENV *env_ = nullptr;
  const CpuConfig *saved_config_ = nullptr;
};

TEST_F(ParTest, ThreadCountsFollowParametersAndCores) {
  const CpuConfig eight = {8, -1, 0}, many = {64, -1, 1};
  // Type 0 ignores the thread parameter and takes every processor. The others take the parameter
  // if it is set, else the processors up to 32: 64 processors give 32 threads, but an explicit 40
  // stands.
  struct Case {
    const CpuConfig *config;
    int threads;
    int32_t expect[4];  // types 0..3
  } cases[] = {
      {&eight, 0, {8, 8, 8, 8}},
      {&many, 0, {64, 32, 32, 32}},
      {&eight, 3, {8, 3, 3, 3}},
      {&many, 40, {64, 40, 40, 40}},
  };
  for (const Case &c : cases) {
    env_->cpu_config = c.config;
    ASSERT_EQ(zlvparams_set_int(env_, 1067, c.threads), 0);
    for (int type = 0; type < 4; ++type) {
      int32_t mode = 0;
      EXPECT_EQ(par_threads_for(env_, type, &mode), c.expect[type])
          << c.config->processors << " cores, threads " << c.threads << ", type " << type;
      EXPECT_EQ(mode, 1);  // automatic parallel mode reads as deterministic
    }
    // An unknown task type gets one thread, and the mode pointer may be null.
    EXPECT_EQ(par_threads_for(env_, 7, nullptr), 1);
  }
  env_->cpu_config = &eight;
  ASSERT_EQ(zlvparams_set_int(env_, 1067, 0), 0);
  EXPECT_EQ(par_getmaxthreads(env_), 8);
  EXPECT_EQ(par_threads_wanted(env_), 8);
  EXPECT_EQ(par_getmaxthreads(nullptr), 0);
  int32_t cores = 0;
  EXPECT_EQ(par_getnumcores(env_, &cores), 0);
  EXPECT_EQ(cores, 8);
  EXPECT_EQ(par_core_count(env_), 8);
  EXPECT_EQ(par_thread_limit(), 2100000000);
}

int dummy_lp_callback(const ZLVENV *, void *, int, void *) { return 0; }

TEST_F(ParTest, LegacyCallbacksLimitTaskTypeThree) {
  const CpuConfig eight = {8, -1, 0};
  env_->cpu_config = &eight;
  // Installing the callback takes type 3 down to one thread while type 1 keeps all eight. Passing
  // a null function lifts the limit again.
  ASSERT_EQ(callback_setlpcallbackfunc(env_, dummy_lp_callback, nullptr), 0);
  EXPECT_EQ(par_threads_for(env_, 3, nullptr), 1);
  EXPECT_EQ(par_threads_for(env_, 1, nullptr), 8);
  ASSERT_EQ(callback_setlpcallbackfunc(env_, nullptr, nullptr), 0);
  EXPECT_EQ(par_threads_for(env_, 3, nullptr), 8);
}

TEST_F(ParTest, OneProcessorIsNeverDeterministic) {
  const CpuConfig one = {1, -1, 0}, eight = {8, -1, 0};
  env_->cpu_config = &one;
  int32_t mode = 0;
  EXPECT_EQ(par_threads_for(env_, 1, &mode), 1);
  EXPECT_EQ(mode, -1);
  EXPECT_EQ(par_is_deterministic(env_), 0);
  env_->cpu_config = &eight;
  EXPECT_EQ(par_is_deterministic(env_), 1);
  // The parameter changes the mode only: the run is no longer deterministic but still gets eight
  // threads. With one processor the mode was -1 without it.
  ASSERT_EQ(zlvparams_set_int(env_, 1109, -1), 0);
  EXPECT_EQ(par_is_deterministic(env_), 0);
  EXPECT_EQ(par_threads_for(env_, 1, &mode), 8);
  EXPECT_EQ(mode, -1);
  EXPECT_EQ(par_is_deterministic(nullptr), 0);
}

TEST_F(ParTest, InsideARunWithoutMemberOnlyOneThread) {
  const CpuConfig eight = {8, -1, 0};
  env_->cpu_config = &eight;
  // Raises the nesting level without starting a team, which is the state of code inside a run that
  // has no team member. It must be lowered again before the remaining checks and the closing of
  // the environment.
  env_add_nesting(env_, 1);
  EXPECT_EQ(par_threads_for(env_, 0, nullptr), 1);
  EXPECT_EQ(par_threads_wanted(env_), 1);
  env_add_nesting(env_, -1);
  // The environment forms answer their defaults without a member.
  EXPECT_EQ(par_team_is_deterministic(env_), 1);
  EXPECT_EQ(par_team_thread_count(env_), 1u);
  EXPECT_EQ(par_team_busy_count(env_), 1u);
  EXPECT_EQ(par_team_idle_count(env_), 0);
  EXPECT_EQ(par_team_aborted(env_), 0);
  // Without a team, locking succeeds and so do aborting and joining, so callers need no check of
  // their own.
  EXPECT_EQ(par_team_lock(env_), 0);
  par_team_unlock(env_);
  EXPECT_EQ(par_abort_team_locked(env_, 1, nullptr), 0);
  EXPECT_EQ(par_join(env_, nullptr), 0);
}

TEST_F(ParTest, SingleThreadRunChargesWorkAndKeepsTimeContinuous) {
  // Moves the clock off zero first. Otherwise a run that restarted its time at 0 would pass the
  // check of at_start.
  detclock_charge(env_->det->current, 5 * kDetCountsPerTick);
  const double before = dettime();
  struct Seen {
    double at_start = -1;
    int nesting = 0;
    void *problem = nullptr;
  } seen;
  // Only the address is used, to recognise the problem pointer inside the run.
  int problem_stand_in = 0;
  ParallelCall run{&problem_stand_in, 1, &seen};
  // The body captures nothing and reaches its results through args. It runs while the
  // environment's nesting level and current problem are set for the run, which is why both are
  // copied out here.
  ParRunFn fn = [](ZLVENV *env, ParallelCall *s) -> int {
    Seen *out = static_cast<Seen *>(s->args);
    detmt_get_dettime(env, &out->at_start);
    out->nesting = env->worker_nesting;
    out->problem = env->current_problem;
    detclock_charge(env->det->current, 2 * kDetCountsPerTick);
    return 17;
  };
  // The value returned by the body comes back unchanged on a single thread.
  EXPECT_EQ(par_run_parallel(env_, &run, fn, 1, 1), 17);
  EXPECT_DOUBLE_EQ(seen.at_start, before);
  EXPECT_EQ(seen.nesting, 1);
  EXPECT_EQ(seen.problem, &problem_stand_in);
  // The two ticks charged inside the run are added to the time before it, and the nesting level
  // and problem are back to their old values.
  EXPECT_DOUBLE_EQ(dettime(), before + 2.0);
  EXPECT_EQ(env_->worker_nesting, 0);
  EXPECT_EQ(env_->current_problem, nullptr);
  EXPECT_EQ(par_run_parallel(nullptr, &run, fn, 1, 1), 1002);
}

TEST_F(ParTest, RunRecordHoldsThreadsAndProblemWhileTheRunLasts) {
  // The body reads the record, runs a nested single-thread run and reads
  // the record again once the nested run is over.
  struct Seen {
    int32_t threads = -1, inner_threads = -1, threads_after = -1;
    void *problem = nullptr;
  } seen;
  ParRunFn outer = [](ZLVENV *env, ParallelCall *s) -> int {
    Seen *out = static_cast<Seen *>(s->args);
    out->threads = env->cb_context.threads;
    out->problem = env->cb_context.problem;
    // The nested call writes its own record over the outer one, with one thread. threads_after
    // then shows whether the outer record was put back.
    ParallelCall nested{nullptr, 0, out};
    ParRunFn inner = [](ZLVENV *e, ParallelCall *t) -> int {
      static_cast<Seen *>(t->args)->inner_threads = e->cb_context.threads;
      return 0;
    };
    const int st = par_run_parallel(env, &nested, inner, 1, 0);
    out->threads_after = env->cb_context.threads;
    return st;
  };
  int problem_stand_in = 0;
  const struct {
    int32_t kind, n;
  } cases[] = {{1, 1}, {0, 1}, {2, 1}, {1, 3}};
  // Only kind 1 publishes the problem. In the last row the outer run has 3 threads, the nested one
  // sees 1, the outer body sees 3 again, and after the run the count is 0.
  for (const auto &c : cases) {
    seen = Seen{};
    ParallelCall run{&problem_stand_in, c.kind, &seen};
    ASSERT_EQ(par_run_parallel(env_, &run, outer, c.n, 1), 0) << c.kind << " " << c.n;
    EXPECT_EQ(seen.threads, c.n);
    EXPECT_EQ(seen.problem, c.kind == 1 ? static_cast<void *>(&problem_stand_in) : nullptr);
    EXPECT_EQ(seen.inner_threads, 1);
    EXPECT_EQ(seen.threads_after, c.n);
    EXPECT_EQ(env_->cb_context.threads, 0);
    EXPECT_EQ(env_->cb_context.problem, nullptr);
  }
}

// Results shared by a run's body and its nested tasks. Only tasks is atomic, because tasks on
// different threads may raise it at the same time; the other results are written by the body
// alone, and child_work is only read.
struct TeamRun {
  double at_start = -1;
  uint32_t threads = 0;
  int64_t idle = -1;
  int32_t wanted = 0;
  int det = -1;
  std::atomic<int> tasks{0};
  int nested_status = -1;
  int join_status = -1;
  uint64_t child_work = 3 * kDetCountsPerTick;
};

TEST_F(ParTest, TeamRunStartsNestedTasksOnChildren) {
  const double before = dettime();
  TeamRun r;
  ParallelCall run{nullptr, 0, &r};
  ParRunFn fn = [](ZLVENV *env, ParallelCall *s) -> int {
    TeamRun *r = static_cast<TeamRun *>(s->args);
    detmt_get_dettime(env, &r->at_start);
    // The run has three threads but only this body is working, so two are idle, while the count
    // wanted stays at three.
    r->threads = par_team_thread_count(env);
    r->idle = par_team_idle_count(env);
    r->wanted = par_threads_wanted(env);
    r->det = par_team_is_deterministic(env);
    EnvChildren *kids = nullptr;
    if (env_open_children(env, 2, &kids) != 0) return 1;
    ParTaskFn task = [](ZLVENV *child, void *data) -> int {
      TeamRun *r = static_cast<TeamRun *>(data);
      EXPECT_NE(child->team_context, nullptr);
      // One level for the run and one for the nested start.
      EXPECT_EQ(child->worker_nesting, 2);
      mt_clock_charge(child->det->current, r->child_work);
      r->tasks.fetch_add(1);
      return 0;
    };
    // Both tasks get the same record, which is why their counter has to be atomic.
    void *data[2] = {r, r};
    MtTeam *team = nullptr;
    r->nested_status = par_run_nested(env, task, kids->child, data, 2, 1, 0, &team);
    // The tasks may still be using the child environments until the join returns, so the children
    // are freed only after it.
    r->join_status = par_join(env, team);
    env_free_children(env, &kids);
    return 0;
  };
  // The run gets the thread count of its task type.
  ASSERT_EQ(zlvparams_set_int(env_, 1067, 3), 0);
  int32_t mode = 0;
  const int32_t n = par_threads_for(env_, 1, &mode);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(mode, 1);
  ASSERT_EQ(par_run_parallel(env_, &run, fn, n, par_is_deterministic(env_)), 0);
  EXPECT_DOUBLE_EQ(r.at_start, before);
  EXPECT_EQ(r.threads, 3u);
  EXPECT_EQ(r.idle, 2);
  EXPECT_EQ(r.wanted, 3);
  EXPECT_EQ(r.det, 1);
  EXPECT_EQ(r.nested_status, 0);
  EXPECT_EQ(r.join_status, 0);
  EXPECT_EQ(r.tasks.load(), 2);
  // The join raised member 0 past the children's work (shifted by the
  // nested level 1), and that reached the environment's own counter.
  EXPECT_GE(dettime(), before + 2 * 3.0);
  EXPECT_EQ(env_->team_context, nullptr);
  EXPECT_EQ(env_->worker_nesting, 0);
}

// Borrowed threads run uncharged work: the environment's counter is the
// dummy meanwhile, so its deterministic time does not move by the tasks.
TEST_F(ParTest, TakeIdleThreadsDoesNotChargeTheWork) {
  // ran is raised by three tasks that may overlap; the other fields are written on the thread of
  // the body.
  struct Seen {
    double before = -1, after = -1;
    int status = -1;
    int dummy_during = 0;
    std::atomic<int> ran{0};
  } seen;
  ParallelCall run{nullptr, 0, &seen};
  ParRunFn fn = [](ZLVENV *env, ParallelCall *s) -> int {
    Seen *seen = static_cast<Seen *>(s->args);
    detmt_get_dettime(env, &seen->before);
    struct Job {
      ZLVENV *env;
      Seen *seen;
    } job{env, seen};
    MtTaskFn work = [](MtThread *, void *arg) {
      Job *j = static_cast<Job *>(arg);
      j->seen->ran.fetch_add(1);
    };
    // Charges five ticks through the environment's current clock. They land on the dummy clock, so
    // they must not appear in the difference between before and after.
    MtTaskFn on_caller = [](MtThread *, void *arg) {
      Job *j = static_cast<Job *>(arg);
      j->seen->dummy_during = j->env->det->current == detmt_dummy_clock();
      detclock_charge(j->env->det->current, 5 * kDetCountsPerTick);
      j->seen->ran.fetch_add(1);
    };
    // The tasks and job live in this body's frame, so all three tasks have to be finished when the
    // body returns.
    MtTask tasks[3] = {{on_caller, &job}, {work, &job}, {work, &job}};
    seen->status = par_take_idle_threads(env, 3, tasks);
    detmt_get_dettime(env, &seen->after);
    return 0;
  };
  ASSERT_EQ(par_run_parallel(env_, &run, fn, 3, 1), 0);
  EXPECT_EQ(seen.status, 0);
  EXPECT_EQ(seen.ran.load(), 3);
  EXPECT_EQ(seen.dummy_during, 1);
  EXPECT_LT(seen.after - seen.before, 0.001);  // only the lock steps of the call
  EXPECT_EQ(par_take_idle_threads(env_, 1, nullptr), MT_NOT_ENOUGH_THREADS);  // no team
}

TEST_F(ParTest, ParticipatingTaskOnOwnEnvironmentRunsOnCaller) {
  TeamRun r;
  ParallelCall run{nullptr, 0, &r};
  ParRunFn fn = [](ZLVENV *env, ParallelCall *s) -> int {
    TeamRun *r = static_cast<TeamRun *>(s->args);
    ParTaskFn task = [](ZLVENV *e, void *data) -> int {
      EXPECT_EQ(e->worker_nesting, 2);
      static_cast<TeamRun *>(data)->tasks.fetch_add(1);
      return 0;
    };
    // An address that is never followed; it only shows that the call writes a null team.
    MtTeam *team = reinterpret_cast<MtTeam *>(1);
    r->nested_status = par_start_async(env, task, env, r, 2, 0, 1, &team);
    EXPECT_EQ(team, nullptr);
    // The call without an environment is refused before the task runs, so the counter stays at 1.
    EXPECT_EQ(par_start_async(nullptr, task, env, r, 2, 0, 1, &team), 1003);
    return 0;
  };
  ASSERT_EQ(par_run_parallel(env_, &run, fn, 2, 0), 0);
  EXPECT_EQ(r.nested_status, 0);
  EXPECT_EQ(r.tasks.load(), 1);
}

TEST_F(ParTest, TeamFailureIsReportedAndReturnedNegated) {
  const CpuConfig eight = {8, -1, 0};
  env_->cpu_config = &eight;
  ASSERT_EQ(zlvparams_set_str(env_, 1144, "100"), 0);  // selects no processor
  ParRunFn fn = [](ZLVENV *, ParallelCall *) -> int { return 0; };
  // The start fails, so the body never runs. With two threads the code comes back negative, which
  // marks an error that has been reported; the single-thread call gives the plain 3700.
  EXPECT_EQ(par_run_parallel(env_, nullptr, fn, 2, 1), -3700);
  EXPECT_EQ(par_run_parallel(env_, nullptr, fn, 1, 1), 3700);  // single thread: not reported
  // The nesting level is restored on the failing paths too.
  EXPECT_EQ(env_->worker_nesting, 0);
}

// Restricts the calling thread to its first n allowed processors for the
// scope and restores its affinity after; ok is false when the thread may
// not run on more than n processors to begin with.
struct AffinityScope {
  cpu_set_t saved;
  bool ok = false;
  explicit AffinityScope(int n) {
    CPU_ZERO(&saved);
    // Exactly n allowed processors are not enough: there must be more, so that the restriction
    // really changes something. On this return ok stays false and the affinity is untouched.
    if (sched_getaffinity(0, sizeof saved, &saved) != 0 || CPU_COUNT(&saved) <= n) return;
    cpu_set_t few;
    CPU_ZERO(&few);
    // k counts only allowed processors, not processor numbers: with 1, 4 and 6 allowed and n = 2,
    // the new mask holds 1 and 4.
    for (int cpu = 0, k = 0; cpu < CPU_SETSIZE && k < n; ++cpu)
      if (CPU_ISSET(cpu, &saved)) CPU_SET(cpu, &few), ++k;
    ok = sched_setaffinity(0, sizeof few, &few) == 0;
  }
  // Restores only what was changed. This also covers tests that leave early through a failed
  // ASSERT.
  ~AffinityScope() {
    if (ok) sched_setaffinity(0, sizeof saved, &saved);
  }
};

// The automatic thread counts follow the processors the thread may use,
// not those online; a thread the library binds to one processor keeps the
// count it had before, and gets it back with its affinity.
TEST_F(ParTest, AutomaticThreadCountsFollowTheAffinity) {
  // Read before the restriction, so the last line can compare it with the two processors left.
  const int32_t all = par_core_count(env_);
  AffinityScope two(2);
  if (!two.ok) GTEST_SKIP() << "needs more than two usable processors";
  EXPECT_EQ(mt_usable_processors(), 2);
  EXPECT_EQ(par_core_count(env_), 2);
  EXPECT_EQ(par_threads_for(env_, 1, nullptr), 2);
  EXPECT_EQ(par_threads_wanted(env_), 2);
  ASSERT_EQ(zlvparams_set_int(env_, 1067, 6), 0);  // an explicit count stands
  EXPECT_EQ(par_threads_for(env_, 1, nullptr), 6);
  ASSERT_EQ(zlvparams_set_int(env_, 1067, 0), 0);

  MtSavedAffinity saved{};
  // Saved before the binding, since the restore below depends on it.
  ASSERT_EQ(mt_affinity_save(&saved), 0);
  int cpu = 0;
  while (!CPU_ISSET(cpu, &two.saved)) ++cpu;
  // The first processor in the saved mask is also in the restricted one, so the binding stays
  // within the allowed set. The system now allows one processor, yet the library keeps reporting
  // two.
  ASSERT_EQ(mt_bind_to_core(cpu), 0);
  EXPECT_EQ(mt_usable_processors(), 2);
  EXPECT_EQ(par_core_count(env_), 2);
  ASSERT_EQ(mt_affinity_restore(&saved), 0);
  EXPECT_EQ(mt_usable_processors(), 2);
  {
    // Changes the affinity directly, not through the library's binding, so this time the count has
    // to drop to one.
    AffinityScope one(1);
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(par_core_count(env_), 1);  // no record left by the binding
  }
  EXPECT_GT(all, 2);
}

// A MIP at the automatic thread count runs as many threads as the
// processors it may use (taskset -c 0-3 once gave every processor online).
TEST(AffinityMip, RunsAsManyThreadsAsItMayUse) {
  // Set before the environment is opened and kept until the solve is over, so the solver sees only
  // three processors.
  AffinityScope three(3);
  if (!three.ok) GTEST_SKIP() << "needs more than three usable processors";
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "affinity");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/stein27.mps.gz").c_str(), nullptr), 0);
  // The callback may run on several threads at once, so both maxima are updated under the lock.
  // The record has to outlive ZLVmipopt.
  struct Seen {
    std::mutex lock;
    int threads = 0, index = -1;
  } seen;
  auto cb = [](ZLVCALLBACKCONTEXTptr c, ZLVLONG, void *h) -> int {
    auto *k = static_cast<Seen *>(h);
    ZLVINT threads = 0, index = 0;
    // Both queries must succeed before anything is recorded; returning 1 reports a failure to the
    // solver.
    if (ZLVcallbackgetinfoint(c, 5, &threads) != 0 || ZLVcallbackgetinfoint(c, 0, &index) != 0) return 1;
    const std::lock_guard<std::mutex> hold(k->lock);
    k->threads = std::max(k->threads, int(threads));
    k->index = std::max(k->index, int(index));
    return 0;
  };
  ASSERT_EQ(ZLVcallbacksetfunc(env, lp, 2 | 8, cb, &seen), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), ZLV_STAT_MIP_OPTIMAL);
  EXPECT_EQ(seen.threads, 3);
  // Thread indexes start at 0, so three threads give at most 2. The check is an upper bound
  // because a thread may never reach the callback.
  EXPECT_LE(seen.index, 2);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
