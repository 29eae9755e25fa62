// Parallel runs on behalf of environments: thread counts from the
// parameters and the current team, the parallel-run wrapper of optimiser
// bodies, nested and asynchronous tasks on child environments, and the
// environment forms of the team lock and tick operations.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/mt.h"

// Thread hooks of an environment driven from a Java VM: called with the
// record on worker threads before and after a task runs there (the results
// are not acted on).
struct JniThreadHooks {
  int (*callAttach)(JniThreadHooks *hooks);
  int (*callDetach)(JniThreadHooks *hooks);
  void *jvm;
};

// Run description of par_run_parallel: kind 1 swaps `object` (a problem)
// into the environment's current-problem slot, kind 2 into its second
// problem slot, other kinds swap nothing.
struct ParallelCall {
  void *object;
  int32_t kind;
  void *args;
};

inline constexpr int32_t PAR_THREAD_LIMIT = 2100000000;

using ParRunFn = int (*)(ZLVENV *env, ParallelCall *run);
using ParTaskFn = int (*)(ZLVENV *env, void *data);

// Thread counts.
int par_getnumcores(ZLVENV *env, int32_t *out);
int32_t par_core_count(ZLVENV *env);
int32_t par_thread_limit();
int32_t par_threads_for(ZLVENV *env, int type, int32_t *mode);
int32_t par_threads_wanted(ZLVENV *env);
int32_t par_getmaxthreads(ZLVENV *env);
int par_is_deterministic(ZLVENV *env);

// Runs and tasks.
int par_run_parallel(ZLVENV *env, ParallelCall *run, ParRunFn fn, int32_t n, int deterministic);
int par_start_async(ZLVENV *env, ParTaskFn fn, ZLVENV *task_env, void *data, uint32_t n,
                    uint32_t level_increment, int participate, MtTeam **out_team);
int par_run_nested(ZLVENV *env, ParTaskFn fn, ZLVENV *const *task_envs, void *const *data,
                   uint32_t count, uint32_t level_increment, int participate, MtTeam **out_team);
int par_join(ZLVENV *env, MtTeam *team);
int par_take_idle_threads(ZLVENV *env, uint32_t count, const MtTask *tasks);
int par_take_idle_threads_ticked(ZLVENV *env, uint32_t count, const MtTask *tasks);

// Environment forms of the team operations; without a current member each
// does nothing or returns the value noted.
int par_team_is_deterministic(ZLVENV *env);   // [1]
uint32_t par_team_thread_count(ZLVENV *env);  // [1]
// The nesting level of the current thread team; 1 without a team.
uint32_t par_team_level(ZLVENV *env);
uint32_t par_team_busy_count(ZLVENV *env);    // [1]
int64_t par_team_idle_count(ZLVENV *env);     // [0]
int par_team_aborted(ZLVENV *env);            // [0]
int par_team_lock(ZLVENV *env);               // [0]
void par_team_unlock(ZLVENV *env);
int par_lock(ZLVENV *env, MtTeam *team);      // [0]
void par_unlock(ZLVENV *env, MtTeam *team);
void par_abort_team(ZLVENV *env, int count, MtTeam *const *teams);
int par_abort_team_locked(ZLVENV *env, int count, MtTeam *const *teams);  // [0]
void par_suspend_ticks(ZLVENV *env);
void par_resume_ticks(ZLVENV *env, uint64_t count);
