// Thread teams and tasks.
//
// A parallel run makes the calling thread member 0 of a top-level team of
// n threads; worker threads are created lazily and parked in the team's
// pool. Code running in a team starts nested teams on idle members, borrows
// idle members for a moment, starts tasks and joins them later, and aborts
// teams. Every member carries a deterministic tick counter; in a
// deterministic team the team lock is granted in tick order, and the team
// code sets the members' counters at every start, finish, wait and hand-over
// so that a run is reproducible.
//
// Lock order: team join mutex, parent team lock, team lock, queue mutex,
// member wake-event mutex. The pool mutex is taken alone and briefly.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/debug.h"

struct Allocator;
struct MtThread;
struct MtTeam;
struct MtWorker;
struct MtPool;

// Internal codes of the thread package.
inline constexpr int MT_NOT_ENOUGH_THREADS = 9031;
inline constexpr int MT_MEMBER_BUSY = 9032;
inline constexpr int MT_TEAM_ABORTED = 9034;  // never printed
inline constexpr int MT_NO_PARENT_TEAM = 9036;

inline constexpr uint64_t MT_COUNT_NONE = ~uint64_t(0);  // all-ones counter
inline constexpr uint32_t MT_MAX_LEVEL = 4;

// Team flags.
inline constexpr uint32_t MT_TEAM_PARTICIPATE = 1;
inline constexpr uint32_t MT_TEAM_DETERMINISTIC = 2;
inline constexpr uint32_t MT_TEAM_ALL_TASK0 = 0x1000;

// Member flags.
inline constexpr uint32_t MT_THREAD_BORROWING = 1;
inline constexpr uint32_t MT_THREAD_SUSPENDED = 8;
inline constexpr uint32_t MT_THREAD_DET = 16;
inline constexpr uint32_t MT_THREAD_OPP = 32;

// Lock option flags.
inline constexpr int32_t MT_LOCKOPT_EVENT = 1;
inline constexpr int32_t MT_LOCKOPT_SLEEP = 2;
inline constexpr int32_t MT_LOCKOPT_OWN_START = 4;

// A task: function(member, argument) on a worker's thread.
using MtTaskFn = void (*)(MtThread *member, void *arg);
struct MtTask {
  MtTaskFn fn;
  void *arg;
};

// Options of a team lock: flags (MT_LOCKOPT_*), event and sleep thresholds
// in counts.
struct MtLockOptions {
  int32_t flags;
  int32_t event_threshold;
  int32_t sleep_threshold;
};

// One-shot signal.
struct MtEvent {
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  uint32_t flags;  // 1 mutex set up, 2 condition set up, 4 signalled
};

// A plain mutex with a condition variable next to it.
struct MtCondMutex {
  pthread_mutex_t mutex;
  pthread_cond_t cond;
};

struct MtPool {
  pthread_mutex_t mutex;
  MtWorker *parked_head;
  MtWorker *parked_tail;
  int64_t parked_count;
  std::atomic<uint64_t> change_counter;
  std::atomic<uint64_t> handover_count;
  int32_t team_id_counter;
  MtTeam *team;
  uint32_t created;
  uint32_t limit;
  uint32_t mutex_ready;
  uint32_t spin_rounds;  // pause rounds of an event wait before it sleeps; 0 when oversubscribed
};

struct MtTeam {
  MtPool *pool;
  MtTeam *parent;
  void *data;
  MtThread **members;
  pthread_mutex_t team_mutex;
  std::atomic<MtThread *> owner;
  uint32_t n;
  std::atomic<uint64_t> last_release_tick;
  std::atomic<MtThread *> queue_head;  // written under the queue mutex; waiters also read it without
  MtThread *queue_tail;
  int64_t queue_count;
  pthread_mutex_t queue_mutex;
  MtLockOptions lock_options;
  MtThread *idle_head;
  MtThread *idle_tail;
  std::atomic<int64_t> idle_count;
  pthread_mutex_t join_mutex;
  MtEvent finished_event;
  MtThread *master;
  int32_t finished_without_master;
  uint64_t master_tick;
  uint64_t finish_tick;
  std::atomic<uint32_t> busy_count;
  int32_t team_id;
  uint32_t flags;
  uint32_t level;
  std::atomic<MtThread *> aborter;
  MtEvent done_event;
  std::atomic<int32_t> aborted;
  uint32_t setup;  // which mutexes were set up
  uint32_t allocated;  // 1 when the record itself was allocated by the package
  // Moved at every release of the team lock: a waiter whose attempt found
  // the lock held tells by it whether the lock changed hands meanwhile.
  std::atomic<uint32_t> release_seq;
};

struct alignas(128) MtThread {
  DetClock private_counter;  // own counter of a member standing for a calling thread
  DetClock idle_counter;     // all-ones; current counter while borrowed without ticks
  DetClock *own;
  DetClock *current;
  MtTeam *team;
  MtWorker *worker;
  MtThread *idle_prev;
  MtThread *idle_next;
  uint32_t index;
  uint32_t flags;
  void *user_slot;
  uint64_t saved_count;
  std::atomic<uint64_t> abort_tick;
  int32_t aborting;
  MtThread *queue_prev;
  MtThread *queue_next;
  MtEvent wake_event;
  int32_t queued;
};

struct MtWorker {
  pthread_t thread;
  MtWorker *pool_prev;
  MtWorker *pool_next;
  MtTaskFn task_fn;
  void *task_arg;
  int32_t detached;
  MtThread *member;
  MtEvent start_event;
  int32_t error;
  MtEvent done_event;
  int32_t core;
  int32_t index;
  Allocator *allocator;
  DetClock *counter;
  int32_t started;
  int32_t handshake_pending;  // 1 from thread creation until its start-up report is read
  uint32_t spin_rounds;        // pause rounds a wait for the next task after a borrowed one spins before sleeping
};

// ---- Synchronisation wrappers: 0 or 1809 -----------------------------------
int mt_event_init(MtEvent *ev);
void mt_event_destroy(MtEvent *ev);
void mt_event_signal(MtEvent *ev);
void mt_event_wait(MtEvent *ev);
// As mt_event_wait, after watching the flag for up to `rounds` pause rounds.
void mt_event_wait_spin(MtEvent *ev, uint32_t rounds);
int mt_event_poll(MtEvent *ev);
int mt_condmutex_init(MtCondMutex *cm);
void mt_condmutex_destroy(MtCondMutex *cm);
int mt_rwlock_init(pthread_rwlock_t *lock);

// ---- Teams -----------------------------------------------------------------
int mt_run_parallel(Allocator *alloc, MtTask task, uint32_t n, uint32_t flags, void *team_data,
                    const CpuConfig *config, const char *binding, const MtLockOptions *options);
int mt_team_run_nested(Allocator *alloc, MtThread *member, const MtTask *tasks, uint32_t k,
                       uint32_t n, uint32_t flags, void *team_data, uint32_t level_increment,
                       MtTeam **out_team);
int mt_team_start(Allocator *alloc, MtThread *member, MtTask task, uint32_t n, uint32_t flags,
                  void *team_data, uint32_t level_increment, MtTeam **out_team);
int mt_team_join(Allocator *alloc, MtThread *member, MtTeam *team);
int mt_team_take_idle(MtThread *member, const MtTask *tasks, uint32_t count, int ticked);

// Notify hook of an abort: notify(0, data, counter) (counter null for the
// unordered form).
using MtAbortNotifyFn = void (*)(int status, void *data, DetClock *counter);
void mt_abort_teams(MtThread *member, MtTeam *const *teams, int count, MtAbortNotifyFn notify,
                    void *notify_data);
int mt_abort_teams_locked(MtThread *member, MtTeam *const *teams, int count,
                          MtAbortNotifyFn notify, void *notify_data);

// ---- Team locks (deterministic in tick order) --------------------------------
int mt_lock_object(MtThread *member, MtTeam *team);
int mt_team_lock(MtThread *member);
void mt_unlock(MtThread *member, MtTeam *team);
void mt_team_unlock(MtThread *member);
uint64_t mt_team_min_tick(MtThread *member, MtTeam *team, uint32_t *out_index);
uint64_t mt_thread_suspend_ticks(MtThread *member);
void mt_thread_resume_ticks(MtThread *member, uint64_t count);

// ---- Queries ---------------------------------------------------------------
uint32_t mt_thread_index(const MtThread *member);
MtTeam *mt_thread_team(const MtThread *member);
MtTeam *mt_team_parent(const MtTeam *team);
int mt_team_is_deterministic(const MtThread *member);
uint32_t mt_team_thread_count(const MtTeam *team);
uint32_t mt_team_busy_count(const MtThread *member);
int64_t mt_team_idle_count(const MtThread *member);
int32_t mt_team_id(const MtTeam *team);
uint32_t mt_team_level(const MtTeam *team);
DetClock *mt_thread_clock(const MtThread *member);
void **mt_thread_user_data(MtThread *member);
int mt_thread_in_aborted_team(const MtThread *member);
pthread_t mt_self();

// Atomic access to a counter's count: counts are read by other threads of
// a team while their owner charges them.
inline uint64_t mt_clock_load(const DetClock *c) {
  return std::atomic_ref<uint64_t>(const_cast<uint64_t &>(c->count)).load(std::memory_order_acquire);
}
inline void mt_clock_store(DetClock *c, uint64_t v) {
  std::atomic_ref<uint64_t>(c->count).store(v, std::memory_order_release);
}
// Charges work to a counter (shifted by its shift, saturating at all-ones)
// with an atomic store, for counters that other threads of a team read.
inline void mt_clock_charge(DetClock *c, uint64_t work) {
  const uint32_t sh = c->shift & 63;
  uint64_t w = work << sh;
  if (sh != 0 && (work >> (64 - sh)) != 0) w = ~uint64_t(0);
  const uint64_t old = mt_clock_load(c);
  const uint64_t sum = old + w;
  mt_clock_store(c, sum < old ? ~uint64_t(0) : sum);
}
