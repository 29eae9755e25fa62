// The thread hooks that ZLVEsetJNI installs: the thread package brackets
// every task that runs away from its creating thread with one attach and
// one detach; child environments carry the same record. A counting record
// stands in for the Java VM, so this runs without a JDK.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/par.h"

namespace {

thread_local bool t_attached = false;

struct Counting {
  JniThreadHooks hooks;  // first: the library is handed its address
  std::atomic<int> attaches{0}, detaches{0}, double_attach{0};
};

int count_attach(JniThreadHooks *h) {
  auto *c = reinterpret_cast<Counting *>(h);
  if (t_attached) c->double_attach.fetch_add(1);
  t_attached = true;
  c->attaches.fetch_add(1);
  return 0;
}

int count_detach(JniThreadHooks *h) {
  t_attached = false;
  reinterpret_cast<Counting *>(h)->detaches.fetch_add(1);
  return 0;
}

struct TaskRun {
  Counting *counting;
  pthread_t caller;
  std::atomic<int> off_thread{0}, off_attached{0}, on_caller_attached{0}, tasks{0};
  int nested = -1, joined = -1;
};

int task(ZLVENV *child, void *data) {
  TaskRun *r = static_cast<TaskRun *>(data);
  EXPECT_EQ(child->thread_hooks, &r->counting->hooks);  // inherited by the child
  r->tasks.fetch_add(1);
  if (pthread_equal(pthread_self(), r->caller)) {
    if (t_attached) r->on_caller_attached.fetch_add(1);
  } else {
    r->off_thread.fetch_add(1);
    if (t_attached) r->off_attached.fetch_add(1);
  }
  return 0;
}

int body(ZLVENV *env, ParallelCall *call) {
  TaskRun *r = static_cast<TaskRun *>(call->args);
  r->caller = pthread_self();
  EnvChildren *kids = nullptr;
  if (env_open_children(env, 3, &kids) != 0) return 1;
  void *data[3] = {r, r, r};
  MtTeam *team = nullptr;
  r->nested = par_run_nested(env, task, kids->child, data, 3, 1, 0, &team);
  r->joined = par_join(env, team);
  env_free_children(env, &kids);
  return 0;
}

TEST(JniThreadHooks, SetJniInstallsTheHooksThatWorkerTasksCall) {
  int status = 0;
  ZLVENV *env = ZLVopenZELVO(&status);
  ASSERT_NE(env, nullptr);
  Counting c;
  c.hooks = {count_attach, count_detach, nullptr};
  ASSERT_EQ(ZLVEsetJNI(env, &c.hooks), 0);
  EXPECT_EQ(env->thread_hooks, &c.hooks);
  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_THREADS, 4), 0);

  TaskRun r;
  r.counting = &c;
  ParallelCall run{nullptr, 0, &r};
  int32_t mode = 0;
  const int32_t n = par_threads_for(env, 1, &mode);
  ASSERT_GE(n, 2);
  ASSERT_EQ(par_run_parallel(env, &run, body, n, par_is_deterministic(env)), 0);
  EXPECT_EQ(r.nested, 0);
  EXPECT_EQ(r.joined, 0);
  EXPECT_EQ(r.tasks.load(), 3);
  // Every task off the creating thread ran attached, one attach each, each
  // detached again; the creating thread was never attached.
  EXPECT_GT(r.off_thread.load(), 0);
  EXPECT_EQ(r.off_attached.load(), r.off_thread.load());
  EXPECT_EQ(r.on_caller_attached.load(), 0);
  EXPECT_EQ(c.attaches.load(), r.off_thread.load());
  EXPECT_EQ(c.detaches.load(), c.attaches.load());
  EXPECT_EQ(c.double_attach.load(), 0);

  // Without the record nothing is called.
  ASSERT_EQ(ZLVEsetJNI(env, nullptr), 0);
  const int before = c.attaches.load();
  TaskRun r2;
  r2.counting = &c;
  ParallelCall run2{nullptr, 0, &r2};
  ASSERT_EQ(par_run_parallel(env, &run2, [](ZLVENV *e, ParallelCall *call) -> int {
    TaskRun *rr = static_cast<TaskRun *>(call->args);
    EnvChildren *kids = nullptr;
    if (env_open_children(e, 2, &kids) != 0) return 1;
    void *data[2] = {rr, rr};
    MtTeam *team = nullptr;
    rr->nested = par_run_nested(e, [](ZLVENV *child, void *) -> int {
      EXPECT_EQ(child->thread_hooks, nullptr);
      return 0;
    }, kids->child, data, 2, 1, 0, &team);
    rr->joined = par_join(e, team);
    env_free_children(e, &kids);
    return 0;
  }, n, par_is_deterministic(env)), 0);
  EXPECT_EQ(c.attaches.load(), before);
  EXPECT_EQ(ZLVcloseZELVO(&env), 0);
}

}  // namespace
