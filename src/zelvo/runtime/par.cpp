// Parallel runs on behalf of environments.
#include "zelvo/runtime/par.h"

#include <new>

#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/mempool.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int kOutOfMemory = 1001;
constexpr int kNoEnvironment = 1002;
constexpr int kBindFailed = 3700;

constexpr int kParamThreads = 1067;
constexpr int kParamParallel = 1109;
constexpr int kParamCpuMask = 1144;
constexpr int kParamLockFlags = 1149;
constexpr int kParamLockEventThreshold = 1150;
constexpr int kParamLockSleepThreshold = 1151;
constexpr int kParamThreadsType3 = 2014;
constexpr int kParamThreadsType2 = 3016;

// The environment's own configuration wins, and a null environment or an unset one falls back to
// the process-wide configuration. par_core_count compares the returned pointer with
// mt_get_cpu_config() to tell the two cases apart, so return the pointer itself and not a copy.
const CpuConfig *cpu_config(ZLVENV *env) {
  return env != nullptr && envcore(env)->cpu_config != nullptr ? envcore(env)->cpu_config : mt_get_cpu_config();
}

int32_t min32(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t max32(int32_t a, int32_t b) { return a > b ? a : b; }

// Threads available to a task started on the environment now.
int32_t available_threads(ZLVENV *env) {
  // Inside a team the caller counts itself on top of the idle members, so 3 idle threads give 4.
  // The comparison is made in 64 bits, before the cast, so a large count cannot be cut off by the
  // narrowing.
  if (envcore(env)->team_context != nullptr) {
    const int64_t idle = mt_team_idle_count(envcore(env)->team_context) + 1;
    return idle < PAR_THREAD_LIMIT ? static_cast<int32_t>(idle) : PAR_THREAD_LIMIT;
  }
  // Without a team, a nonzero worker_nesting means that a run or task is already under way on this
  // environment, so a nested request gets one thread.
  return envcore(env)->worker_nesting == 0 ? PAR_THREAD_LIMIT : 1;
}

// Unsigned addition wraps on overflow, which shows as a sum below the first operand; the result
// then sticks at MT_COUNT_NONE instead of restarting near zero.
uint64_t saturating_add(uint64_t a, uint64_t b) {
  const uint64_t s = a + b;
  return s < a ? MT_COUNT_NONE : s;
}

// Scales work by 2^shift, or gives MT_COUNT_NONE if bits would be lost: 5 with shift 3 gives 40,
// while 16 with shift 60 has 16 >> 4 = 1 left over and saturates. Shift 0 skips the test because
// shifting a 64-bit value by 64 is undefined.
uint64_t shifted(uint64_t work, uint32_t shift) {
  shift &= 63;
  if (shift != 0 && (work >> (64 - shift)) != 0) return MT_COUNT_NONE;
  return work << shift;
}

// The sum is formed in unsigned arithmetic, where wrapping is defined; a signed overflow would not
// be. offset_sub with the same amount therefore restores the old offset exactly, even after a
// wrap.
void offset_add(ZLVENV *env, uint64_t amount) {
  envcore(env)->tick_offset = static_cast<int64_t>(static_cast<uint64_t>(envcore(env)->tick_offset) + amount);
}

void offset_sub(ZLVENV *env, uint64_t amount) {
  envcore(env)->tick_offset = static_cast<int64_t>(static_cast<uint64_t>(envcore(env)->tick_offset) - amount);
}

// Reports a failure on the environment and returns it negated.
int report_negated(ZLVENV *env, int code) {
  // error_report works on a copy, so the returned value depends on code alone: 1001 gives -1001. A
  // body that throws bad_alloc instead ends its run with plain 1001.
  int status = code;
  error_report(env, &status);
  return -code;
}

// Lives on the stack of par_run_parallel, which reads status after mt_run_parallel has returned 0;
// on any other return the body's status is not used.
struct RunThunkData {
  ZLVENV *env;
  ParallelCall *run;
  ParRunFn fn;
  int status;
};

// Runs the body of a parallel run as member 0 of the new team: the
// environment's deterministic time continues on the member's counter plus
// the offset, and the member's work is added to the old counter afterwards.
void par_run_thunk(MtThread *m, void *arg) {
  RunThunkData *d = static_cast<RunThunkData *>(arg);
  ZLVENV *env = d->env;
  // The clock in force before the run is kept here, because det->current points at the member's
  // clock while the body runs.
  DetClock *k = envcore(env)->det->current;
  envcore(env)->team_context = m;
  envcore(env)->det->current = mt_thread_clock(m);
  const uint64_t before = mt_clock_load(mt_thread_clock(m));
  const uint64_t k_count = mt_clock_load(k);
  // The same amount must be taken off again after the body, so k_count is read once and kept;
  // reading k again after the store below would subtract the new count.
  offset_add(env, k_count);
  // A library allocation that throws on a member thread would end the
  // process: it becomes the run's out-of-memory status.
  try {
    d->status = d->fn(env, d->run);
  } catch (const std::bad_alloc &) {
    d->status = kOutOfMemory;
  }
  const uint64_t after = mt_clock_load(mt_thread_clock(m));
  // Only the work done since `before` is added, scaled by the old clock's shift. With k at 1000,
  // shift 2 and a member counter going from 10 to 60, k becomes 1000 + (50 << 2) = 1200. The dummy
  // clock is not written.
  if (k != detmt_dummy_clock())
    mt_clock_store(k, saturating_add(k_count, shifted(after - before, k->shift)));
  offset_sub(env, k_count);
  envcore(env)->det->current = k;
  envcore(env)->team_context = nullptr;
}

// One task started on a nested team.
struct ParTask {
  ParTaskFn fn;
  ZLVENV *env;
  void *data;
  // Compared with the running thread to decide whether the attach and detach hooks are needed.
  pthread_t starter;
  MtTeam *team;       // the starter's team, locked at the end of the task
  // Null, or a variable on the starter's stack frame, so it may be set only when the starter waits
  // for the task.
  int32_t *abort_flag;
  // The starter's allocator, which the record came from and must go back to; the task's
  // environment may be a different one.
  Allocator *allocator;
};

// Entry point of every ParTask. It lends the member and its clock to the task's environment, runs
// the function, puts the former state back and frees the record. Once a team has started
// successfully, the starter must not touch the record again.
void par_task_thunk(MtThread *m, void *arg) {
  ParTask *task = static_cast<ParTask *>(arg);
  ZLVENV *env = task->env;
  MtThread *saved_member = envcore(env)->team_context;
  DetClock *saved_clock = envcore(env)->det->current;
  envcore(env)->team_context = m;
  envcore(env)->det->current = mt_thread_clock(m);
  const bool other_thread = !pthread_equal(pthread_self(), task->starter);
  JniThreadHooks *hooks = envcore(env)->thread_hooks;
  // The hooks run only on a thread other than the starter's. Attach comes before the task function
  // and detach after it, also when the function throws bad_alloc, since that is caught in between.
  if (other_thread && hooks != nullptr && hooks->callAttach != nullptr) hooks->callAttach(hooks);
  // Must be matched by the decrement below, or available_threads would keep answering 1 for this
  // environment once it has no team.
  envcore(env)->worker_nesting += 1;
  // As in a parallel run's body, a throwing library allocation must not
  // leave the member thread; it is reported on the task's environment.
  try {
    task->fn(env, task->data);
  } catch (const std::bad_alloc &) {
    int status = kOutOfMemory;
    error_report(env, &status);
  }
  envcore(env)->worker_nesting -= 1;
  if (other_thread && hooks != nullptr && hooks->callDetach != nullptr) hooks->callDetach(hooks);
  int32_t aborted = 0;
  if (task->team != nullptr) {
    // The old clock is put back while the starter's team is locked. If the lock is refused, the
    // environment is left on the dummy clock and the starter learns of it through abort_flag.
    if (mt_lock_object(m, task->team) == 0) {
      envcore(env)->det->current = saved_clock;
      mt_unlock(m, task->team);
    } else {
      envcore(env)->det->current = detmt_dummy_clock();
      aborted = 1;
    }
  } else {
    envcore(env)->det->current = saved_clock;
  }
  // Written before the record is freed, as the pointer is held in the record.
  if (task->abort_flag != nullptr) *task->abort_flag = aborted;
  envcore(env)->team_context = saved_member;
  // Copied out first because the allocator pointer is itself a field of the record being freed.
  Allocator *a = task->allocator;
  zlvsys_free(a, &task);
}

// The caller must have checked that env has a team context, as its team is read here. env supplies
// the allocator and the team, task_env is what the function will run on. Returns null when memory
// runs out.
ParTask *task_create(ZLVENV *env, ParTaskFn fn, ZLVENV *task_env, void *data, int32_t *abort_flag) {
  ParTask *t = static_cast<ParTask *>(zlvsys_calloc(envcore(env)->allocator, 1, sizeof(ParTask)));
  if (t == nullptr) return nullptr;
  t->fn = fn;
  t->env = task_env;
  t->data = data;
  t->starter = pthread_self();
  t->team = mt_thread_team(envcore(env)->team_context);
  t->abort_flag = abort_flag;
  t->allocator = envcore(env)->allocator;
  return t;
}

void lock_options(ZLVENV *env, MtLockOptions *opt) {
  opt->flags = envcore_int_or(env, kParamLockFlags, 5);
  opt->event_threshold = envcore_int_or(env, kParamLockEventThreshold, 100000);
  opt->sleep_threshold = envcore_int_or(env, kParamLockSleepThreshold, 100000);
}

}  // namespace

// ---- thread counts ------------------------------------------------------------

int par_getnumcores(ZLVENV *env, int32_t *out) {
  // Gives the configured number as it is, with neither the affinity nor the PAR_THREAD_LIMIT
  // bounds of par_core_count. A null environment reads the process configuration.
  if (out != nullptr) *out = cpu_config(env)->processors;
  return 0;
}

// The configuration's processors. The process's own configuration counts
// no more than the calling thread may run on when its affinity leaves out
// some of the processors online (taskset, a container's CPU set); a
// configuration given to the environment in its place stands as it is.
int32_t par_core_count(ZLVENV *env) {
  const CpuConfig *config = cpu_config(env);
  int32_t p = config->processors;
  // With 16 configured processors and an affinity that allows 4, the result is 4.
  if (config == mt_get_cpu_config()) p = min32(p, mt_usable_processors());
  return p < 1 ? 1 : min32(p, PAR_THREAD_LIMIT);
}

int32_t par_thread_limit() { return PAR_THREAD_LIMIT; }

// Picks the wanted count d by type, fills in a default where it is 0, then cuts it to the threads
// available now. Mode becomes -1 for a single thread, otherwise the parallel parameter with 0 read
// as 1.
int32_t par_threads_for(ZLVENV *env, int type, int32_t *mode) {
  if (env == nullptr) {
    if (mode != nullptr) *mode = -1;
    return 1;
  }
  const int32_t cores = par_core_count(env);
  const int32_t threads = envcore_int_or(env, kParamThreads, 0);
  int32_t d = 1;
  bool automatic = true;
  switch (type) {
    // Cores are at least 1, so d is never 0 here and the default limit of 32 below does not apply:
    // 48 cores with no thread parameter give 48.
    case 0: d = max32(cores, threads); break;
    case 1: d = threads; break;
    case 2: d = envcore_int_or(env, kParamThreadsType2, 0); break;
    case 3: d = envcore_int_or(env, kParamThreadsType3, 0); break;
    default: d = 1; automatic = false; break;
  }
  // A type's own parameter wins, then the general thread parameter, then the default. With both at
  // 0, 8 cores give 8 and 48 give 32, but type 3 drops to 1 while callbacks are set.
  if (automatic && d == 0) {
    d = threads;
    if (d == 0) {
      if (type == 3 && envcore_callbacks_set(env))
        d = 1;
      else
        d = min32(cores, 32);
    }
  }
  // An explicit setting is not held to the core count: 64 threads on 8 cores stay 64 if that many
  // are available.
  const int32_t r = min32(max32(available_threads(env), 1), d);
  if (mode != nullptr) {
    if (r == 1) {
      *mode = -1;
    } else {
      const int32_t p = envcore_int_or(env, kParamParallel, 0);
      *mode = p == 0 ? 1 : p;
    }
  }
  return r;
}

// Follows the type 2 choice of par_threads_for, without reporting a mode.
int32_t par_threads_wanted(ZLVENV *env) {
  if (env == nullptr) return 1;
  int32_t c = envcore_int_or(env, kParamThreadsType2, 0);
  if (c == 0) c = envcore_int_or(env, kParamThreads, 0);
  if (c == 0) c = min32(par_core_count(env), 32);
  return min32(available_threads(env), c);
}

int32_t par_getmaxthreads(ZLVENV *env) {
  if (env == nullptr) return 0;
  const int32_t a = par_threads_for(env, 1, nullptr);
  const int32_t b = par_threads_for(env, 3, nullptr);
  const int32_t c = par_threads_for(env, 2, nullptr);
  // Type 0 is left out: on 48 cores with nothing set it could give 48, where these three stop at
  // 32.
  return max32(a, max32(b, c));
}

int par_is_deterministic(ZLVENV *env) {
  if (env == nullptr) return 0;
  // The larger of the two is tested, so a thread parameter of 1 on 8 cores still gives 8 and
  // leaves the answer to the parallel parameter. Only a value of 1 here, or -1 there, yields 0.
  const int32_t d = max32(par_core_count(env), envcore_int_or(env, kParamThreads, 0));
  if (d == 1) return 0;
  const int32_t p = envcore_int_or(env, kParamParallel, 0);
  return p == -1 ? 0 : 1;
}

// ---- runs --------------------------------------------------------------------------

int par_run_parallel(ZLVENV *env, ParallelCall *run, ParRunFn fn, int32_t n, int deterministic) {
  // Sets up the environment's run state, calls fn on a team for n > 1 or on the calling thread
  // otherwise, then undoes the setup in one place. Failures after the setup must go through status
  // and not return early, or the outer run's state would be lost.
  if (env == nullptr) return kNoEnvironment;
  ZLVLP *saved_problem = nullptr;
  const int32_t kind = run != nullptr ? run->kind : 0;
  // The run record lives in the environment's callback context, where the
  // callbacks of the run read the thread count and the problem. A nested
  // run gives the outer run's record back when it ends.
  ZLVLP *record_problem = kind == 1 ? static_cast<ZLVLP *>(run->object) : nullptr;
  int32_t record_threads = n;
  // The exchange leaves the outer run's values in these two locals, and the same call at the end
  // hands them back. Both calls must pass the same kind of arguments, so the locals may not be
  // changed in between.
  envcore_exchange_context_run(env, kind == 1 ? &record_problem : nullptr, &record_threads);
  if (kind == 1) {
    saved_problem = envcore(env)->current_problem;
    envcore(env)->current_problem = static_cast<ZLVLP *>(run->object);
  } else if (kind == 2) {
    saved_problem = envcore(env)->second_problem;
    envcore(env)->second_problem = static_cast<ZLVLP *>(run->object);
  }
  envcore(env)->worker_nesting += 1;
  // Takes failures counted before this run out of the way, so that the check at the end sets bit 1
  // of merged_flags for failures during the run.
  zlvallocator_take_failures(envcore(env)->allocator);
  envcore(env)->merged_flags = 0;

  char mask[512] = "auto";
  // A failed read leaves an empty mask, and both branches below replace an empty mask with "auto".
  if (envcore_get_str(env, kParamCpuMask, mask) != 0) mask[0] = '\0';
  int status = 0;
  if (n > 1) {
    RunThunkData data{env, run, fn, 0};
    MtLockOptions opt;
    lock_options(env, &opt);
    const uint32_t flags = MT_TEAM_PARTICIPATE | (deterministic ? MT_TEAM_DETERMINISTIC : 0);
    const int rc = mt_run_parallel(envcore(env)->allocator, MtTask{par_run_thunk, &data},
                                   static_cast<uint32_t>(n), flags, nullptr, cpu_config(env),
                                   mask[0] != '\0' ? mask : "auto", &opt);
    status = rc != 0 ? report_negated(env, rc) : data.status;
  } else {
    // A single-threaded run gets its own clock too, so its work can be scaled and added to the old
    // clock just as in par_run_thunk.
    DetClock *fresh = mt_clock_create(envcore(env)->allocator, nullptr);
    if (fresh == nullptr) {
      status = report_negated(env, kOutOfMemory);
    } else {
      DetClock *k = envcore(env)->det->current;
      envcore(env)->det->current = fresh;
      MtSavedAffinity *saved = nullptr;
      status = mt_bind_calling_thread(envcore(env)->allocator, cpu_config(env),
                                      mask[0] != '\0' ? mask : "auto", &saved);
      // fn runs only if the binding succeeded; otherwise the old clock keeps its count and the
      // binding's status is returned.
      if (status == 0) {
        const uint64_t k_count = mt_clock_load(k);
        offset_add(env, k_count);
        try {
          status = fn(env, run);
        } catch (const std::bad_alloc &) {
          status = kOutOfMemory;
        }
        // The fresh clock's whole count is taken: with k at 500, shift 1 and 30 counted, k becomes
        // 560.
        if (k != detmt_dummy_clock())
          mt_clock_store(k, saturating_add(k_count, shifted(mt_clock_load(fresh), k->shift)));
        offset_sub(env, k_count);
        const int rs = mt_unbind_calling_thread(envcore(env)->allocator, &saved);
        // An error from fn takes precedence over a failure to restore the affinity.
        if (rs != 0 && status == 0) status = kBindFailed;
      }
      // The old clock goes back before the fresh one is released, so det->current does not point
      // at freed memory.
      envcore(env)->det->current = k;
      mt_free_binding(envcore(env)->allocator, &fresh);
    }
  }

  envcore_exchange_context_run(env, kind == 1 ? &record_problem : nullptr, &record_threads);
  envcore(env)->worker_nesting -= 1;
  if (envcore(env)->recycler != nullptr) mempool_recycler_clear(env, envcore(env)->recycler);
  if (zlvallocator_take_failures(envcore(env)->allocator) > 0) envcore(env)->merged_flags |= 1;
  if (kind == 1)
    envcore(env)->current_problem = saved_problem;
  else if (kind == 2)
    envcore(env)->second_problem = saved_problem;
  return status;
}

// Starts one task on a nested team. The record belongs to the task after a successful start, and
// is freed here when the start fails. Without participation the team is handed out through
// out_team for par_join.
int par_start_async(ZLVENV *env, ParTaskFn fn, ZLVENV *task_env, void *data, uint32_t n,
                    uint32_t level_increment, int participate, MtTeam **out_team) {
  if (out_team != nullptr) *out_team = nullptr;
  if (env == nullptr || fn == nullptr || task_env == nullptr) return 1003;
  if (envcore(env)->team_context == nullptr) return MT_NOT_ENOUGH_THREADS;
  int32_t aborted = 0;
  // The abort flag lives on this stack frame: it is kept only for a task
  // that runs on the starter's own environment with participation.
  int32_t *flag = (task_env == env && participate) ? &aborted : nullptr;
  ParTask *task = task_create(env, fn, task_env, data, flag);
  if (task == nullptr) return kOutOfMemory;
  Allocator *a = envcore(env)->allocator;
  MtTeam *team = nullptr;
  const int rc = mt_team_start(a, envcore(env)->team_context, MtTask{par_task_thunk, task}, n,
                               participate ? MT_TEAM_PARTICIPATE : 0, nullptr, level_increment,
                               &team);
  if (rc != 0) {
    zlvsys_free(a, &task);
    return rc;
  }
  if (out_team != nullptr) *out_team = participate ? nullptr : team;
  // The task has run, but its starter's team could not be locked at the end, so env is now on the
  // dummy clock.
  if (flag != nullptr && aborted) return MT_TEAM_ABORTED;
  return 0;
}

int par_run_nested(ZLVENV *env, ParTaskFn fn, ZLVENV *const *task_envs, void *const *data,
                   uint32_t count, uint32_t level_increment, int participate, MtTeam **out_team) {
  if (out_team != nullptr) *out_team = nullptr;
  if (env == nullptr || fn == nullptr || task_envs == nullptr || count == 0) return 1003;
  // All environments are checked before anything is allocated, so this return has nothing to
  // release.
  for (uint32_t i = 0; i < count; ++i)
    if (task_envs[i] == nullptr) return 1003;
  if (envcore(env)->team_context == nullptr) return MT_NOT_ENOUGH_THREADS;
  // Kept because a participating task may leave env on the dummy clock; the charge at the end
  // still goes to the clock the call began with.
  DetClock *start_clock = envcore(env)->det->current;
  Allocator *a = envcore(env)->allocator;
  uint64_t total = 0;
  // The size is computed with an overflow check, since count comes from the caller.
  if (!zlvsys_size_sum(&total, 1, sizeof(MtTask), count)) return kOutOfMemory;
  MtTask *tasks = static_cast<MtTask *>(zlvsys_malloc(a, total));
  if (tasks == nullptr) return kOutOfMemory;
  int32_t aborted = 0;
  uint32_t made = 0;
  for (; made < count; ++made) {
    int32_t *flag = (task_envs[made] == env && participate) ? &aborted : nullptr;
    ParTask *task = task_create(env, fn, task_envs[made], data != nullptr ? data[made] : nullptr, flag);
    if (task == nullptr) break;
    tasks[made] = MtTask{par_task_thunk, task};
  }
  int status = 0;
  // The team is started only with a full set of records. If the third of four cannot be created,
  // made is 2 and exactly those two are freed below.
  if (made < count) {
    status = kOutOfMemory;
  } else {
    MtTeam *team = nullptr;
    status = mt_team_run_nested(a, envcore(env)->team_context, tasks, count, count,
                                participate ? MT_TEAM_PARTICIPATE : 0, nullptr, level_increment,
                                &team);
    if (status == 0 && out_team != nullptr) *out_team = participate ? nullptr : team;
  }
  // On success each record is freed by its own par_task_thunk; freeing it here as well would be a
  // double free.
  if (status != 0) {
    for (uint32_t i = 0; i < made; ++i) {
      ParTask *task = static_cast<ParTask *>(tasks[i].arg);
      zlvsys_free(a, &task);
    }
  }
  zlvsys_free(a, &tasks);
  if (start_clock != detmt_dummy_clock()) mt_clock_charge(start_clock, made);
  if (status == 0 && aborted) return MT_TEAM_ABORTED;
  return status;
}

int par_join(ZLVENV *env, MtTeam *team) {
  // Joining null succeeds, which lets a caller pass on the null that out_team receives for a
  // participating start.
  if (team == nullptr) return 0;
  if (env == nullptr || envcore(env)->team_context == nullptr) return MT_NO_PARENT_TEAM;
  return mt_team_join(envcore(env)->allocator, envcore(env)->team_context, team);
}

int par_take_idle_threads(ZLVENV *env, uint32_t count, const MtTask *tasks) {
  if (env == nullptr || envcore(env)->team_context == nullptr) return MT_NOT_ENOUGH_THREADS;
  DetClock *saved = envcore(env)->det->current;
  // The dummy clock stands in during the call, and the old one returns whatever the result. The
  // ticked form below keeps the current clock and passes 1 as the last argument instead.
  envcore(env)->det->current = detmt_dummy_clock();
  const int rc = mt_team_take_idle(envcore(env)->team_context, tasks, count, 0);
  envcore(env)->det->current = saved;
  return rc;
}

int par_take_idle_threads_ticked(ZLVENV *env, uint32_t count, const MtTask *tasks) {
  if (env == nullptr || envcore(env)->team_context == nullptr) return MT_NOT_ENOUGH_THREADS;
  return mt_team_take_idle(envcore(env)->team_context, tasks, count, 1);
}

// ---- environment forms of the team operations ---------------------------------------

int par_team_is_deterministic(ZLVENV *env) {
  // Without a team these queries answer as for one thread running alone: deterministic, one
  // thread, level 1, one busy, none idle, not aborted.
  return env != nullptr && envcore(env)->team_context != nullptr ? mt_team_is_deterministic(envcore(env)->team_context)
                                                        : 1;
}

uint32_t par_team_thread_count(ZLVENV *env) {
  return env != nullptr && envcore(env)->team_context != nullptr
             ? mt_team_thread_count(mt_thread_team(envcore(env)->team_context))
             : 1;
}

uint32_t par_team_level(ZLVENV *env) {
  return env != nullptr && envcore(env)->team_context != nullptr ? mt_team_level(mt_thread_team(envcore(env)->team_context)) : 1;
}

uint32_t par_team_busy_count(ZLVENV *env) {
  return env != nullptr && envcore(env)->team_context != nullptr ? mt_team_busy_count(envcore(env)->team_context) : 1;
}

int64_t par_team_idle_count(ZLVENV *env) {
  return env != nullptr && envcore(env)->team_context != nullptr ? mt_team_idle_count(envcore(env)->team_context) : 0;
}

int par_team_aborted(ZLVENV *env) {
  return env != nullptr && envcore(env)->team_context != nullptr
             ? mt_thread_in_aborted_team(envcore(env)->team_context)
             : 0;
}

int par_team_lock(ZLVENV *env) {
  // Returns 0 without a team, the same as a lock obtained. par_team_unlock then does nothing, so
  // callers can pair the two without testing for a team.
  return env != nullptr && envcore(env)->team_context != nullptr ? mt_team_lock(envcore(env)->team_context) : 0;
}

void par_team_unlock(ZLVENV *env) {
  if (env != nullptr && envcore(env)->team_context != nullptr) mt_team_unlock(envcore(env)->team_context);
}

int par_lock(ZLVENV *env, MtTeam *team) {
  // A nonzero result means the lock was not taken, and par_unlock must then not be called, as in
  // par_task_thunk.
  if (env == nullptr || envcore(env)->team_context == nullptr || team == nullptr) return 0;
  return mt_lock_object(envcore(env)->team_context, team);
}

void par_unlock(ZLVENV *env, MtTeam *team) {
  if (env != nullptr && envcore(env)->team_context != nullptr && team != nullptr)
    mt_unlock(envcore(env)->team_context, team);
}

void par_abort_team(ZLVENV *env, int count, MtTeam *const *teams) {
  if (env != nullptr && envcore(env)->team_context != nullptr && count > 0)
    mt_abort_teams(envcore(env)->team_context, teams, count, nullptr, nullptr);
}

int par_abort_team_locked(ZLVENV *env, int count, MtTeam *const *teams) {
  if (env == nullptr || envcore(env)->team_context == nullptr || count <= 0) return 0;
  return mt_abort_teams_locked(envcore(env)->team_context, teams, count, nullptr, nullptr);
}

void par_suspend_ticks(ZLVENV *env) {
  if (env != nullptr && envcore(env)->team_context != nullptr) mt_thread_suspend_ticks(envcore(env)->team_context);
}

void par_resume_ticks(ZLVENV *env, uint64_t count) {
  if (env != nullptr && envcore(env)->team_context != nullptr) mt_thread_resume_ticks(envcore(env)->team_context, count);
}
