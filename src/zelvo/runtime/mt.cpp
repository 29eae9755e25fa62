// Thread teams and tasks, and the deterministic team lock.
#include "zelvo/runtime/mt.h"

#include <immintrin.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include "zelvo/runtime/mklservice.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvsys.h"

static void mt_worker_loop(MtWorker *w);

namespace {

constexpr int kOutOfMemory = 1001;
constexpr int kThreadFailed = 1234;
constexpr int kSyncFailed = 1809;

// MtEvent flag bits.
constexpr uint32_t kEvMutex = 1;
constexpr uint32_t kEvCond = 2;
constexpr uint32_t kEvSignalled = 4;

// MtTeam::setup bits.
constexpr uint32_t kSetTeamMutex = 1;
constexpr uint32_t kSetQueueMutex = 2;
constexpr uint32_t kSetJoinMutex = 4;
constexpr uint32_t kSetFinished = 8;
constexpr uint32_t kSetDone = 16;

// ---- waiting ----------------------------------------------------------------

// A member waiting for its next task after a borrowed task, and a borrower
// waiting for its borrowed members, watch the event for this many pause
// rounds before they sleep on it (borrows come in quick succession, as the
// barrier's kernels make them); lock waiters near their goal spin as many
// rounds before they sleep in 1 us steps. A pool with more threads than the
// process may run on does not spin at all: the spinning would take the
// cores from the members that have work.
constexpr uint32_t kSpinRounds = 1000;
constexpr uint32_t kSpinYieldEvery = 10;

// Counts a release of t's lock, so that a waiter can tell whether the lock
// changed hands since it last looked.
void note_release(MtTeam *t) { t->release_seq.fetch_add(1, std::memory_order_seq_cst); }

// Waits out a hand-over in progress: spins briefly, then yields the core.
void wait_handover(const MtPool *pool) {
  uint32_t spins = 0;
  while (pool->handover_count.load(std::memory_order_acquire) != 0) {
    if (++spins < pool->spin_rounds)
      _mm_pause();
    else
      sched_yield();
  }
}

// The number of processors the process may run on (at least 1).
uint32_t usable_cpus() { return static_cast<uint32_t>(mt_usable_processors()); }

// ---- counters ---------------------------------------------------------------

uint64_t count_of(const DetClock *c) { return mt_clock_load(c); }

// Sets a member's counter the way team code does: under the pool mutex,
// with the change counter moved so that lock waiters rescan.
void pool_set_count(MtPool *pool, DetClock *c, uint64_t value) {
  pthread_mutex_lock(&pool->mutex);
  mt_clock_store(c, value);
  pool->change_counter.fetch_add(1, std::memory_order_acq_rel);
  pthread_mutex_unlock(&pool->mutex);
}

void pool_set_count_shift(MtPool *pool, DetClock *c, uint64_t value, uint32_t shift) {
  pthread_mutex_lock(&pool->mutex);
  c->shift = shift;
  mt_clock_store(c, value);
  pool->change_counter.fetch_add(1, std::memory_order_acq_rel);
  pthread_mutex_unlock(&pool->mutex);
}

uint64_t pool_read_change(MtPool *pool) {
  pthread_mutex_lock(&pool->mutex);
  uint64_t v = pool->change_counter.load(std::memory_order_acquire);
  pthread_mutex_unlock(&pool->mutex);
  return v;
}

uint64_t umax(uint64_t a, uint64_t b) { return a > b ? a : b; }

// ---- idle lists -------------------------------------------------------------

void idle_append(MtTeam *t, MtThread *x) {
  x->idle_next = nullptr;
  x->idle_prev = t->idle_tail;
  if (t->idle_tail != nullptr)
    t->idle_tail->idle_next = x;
  else
    t->idle_head = x;
  t->idle_tail = x;
  t->idle_count.fetch_add(1, std::memory_order_relaxed);
}

void idle_remove(MtTeam *t, MtThread *x) {
  if (x->idle_prev != nullptr)
    x->idle_prev->idle_next = x->idle_next;
  else
    t->idle_head = x->idle_next;
  if (x->idle_next != nullptr)
    x->idle_next->idle_prev = x->idle_prev;
  else
    t->idle_tail = x->idle_prev;
  x->idle_prev = x->idle_next = nullptr;
  t->idle_count.fetch_sub(1, std::memory_order_relaxed);
}

MtThread *idle_pop(MtTeam *t) {
  MtThread *x = t->idle_head;
  if (x != nullptr) idle_remove(t, x);
  return x;
}

void idle_sort_by_index(MtTeam *t) {
  MtThread *sorted = nullptr;  // singly linked through idle_next, ascending
  MtThread *x = t->idle_head;
  while (x != nullptr) {
    MtThread *next = x->idle_next;
    if (sorted == nullptr || x->index < sorted->index) {
      x->idle_next = sorted;
      sorted = x;
    } else {
      MtThread *p = sorted;
      while (p->idle_next != nullptr && p->idle_next->index <= x->index) p = p->idle_next;
      x->idle_next = p->idle_next;
      p->idle_next = x;
    }
    x = next;
  }
  t->idle_head = sorted;
  t->idle_tail = nullptr;
  MtThread *prev = nullptr;
  for (MtThread *y = sorted; y != nullptr; y = y->idle_next) {
    y->idle_prev = prev;
    prev = y;
  }
  t->idle_tail = prev;
}

// ---- workers and the pool ---------------------------------------------------

void post_task(MtWorker *w, MtTaskFn fn, void *arg, int detached, MtThread *member) {
  w->task_fn = fn;
  w->task_arg = arg;
  w->detached = detached;
  w->member = member;
  mt_event_signal(&w->start_event);
}

void post_quit(MtWorker *w) { post_task(w, nullptr, nullptr, 1, w->member); }

MtWorker *worker_alloc(Allocator *a, int *status) {
  MtWorker *w = static_cast<MtWorker *>(zlvsys_calloc(a, 1, sizeof(MtWorker)));
  if (w == nullptr) {
    *status = kOutOfMemory;
    return nullptr;
  }
  w->allocator = a;
  w->core = -1;
  if (mt_event_init(&w->start_event) != 0 || mt_event_init(&w->done_event) != 0) {
    mt_event_destroy(&w->start_event);
    mt_event_destroy(&w->done_event);
    zlvsys_free(a, &w);
    *status = kSyncFailed;
    return nullptr;
  }
  return w;
}

void worker_free(MtWorker **wp) {
  MtWorker *w = *wp;
  if (w == nullptr) return;
  mt_event_destroy(&w->start_event);
  mt_event_destroy(&w->done_event);
  Allocator *a = w->allocator;
  zlvsys_free(a, wp);
}

void *mt_worker_main(void *arg);

// A parked record of a started thread, or null.
MtWorker *pool_take_started(MtPool *pool) {
  pthread_mutex_lock(&pool->mutex);
  MtWorker *w = pool->parked_head;
  if (w != nullptr && w->started) {
    pool->parked_head = w->pool_next;
    if (pool->parked_head != nullptr)
      pool->parked_head->pool_prev = nullptr;
    else
      pool->parked_tail = nullptr;
    w->pool_next = w->pool_prev = nullptr;
    --pool->parked_count;
  } else {
    w = nullptr;
  }
  pthread_mutex_unlock(&pool->mutex);
  return w;
}

// A parked record standing for a calling thread, or null.
MtWorker *pool_take_caller(MtPool *pool) {
  pthread_mutex_lock(&pool->mutex);
  MtWorker *w = pool->parked_tail;
  if (w != nullptr && !w->started) {
    pool->parked_tail = w->pool_prev;
    if (pool->parked_tail != nullptr)
      pool->parked_tail->pool_next = nullptr;
    else
      pool->parked_head = nullptr;
    w->pool_next = w->pool_prev = nullptr;
    --pool->parked_count;
  } else {
    w = nullptr;
  }
  pthread_mutex_unlock(&pool->mutex);
  return w;
}

}  // namespace

// Gives a worker record back to the pool: started records at the head,
// records of calling threads at the tail.
static void mt_pool_put_worker(MtPool *pool, MtWorker *w) {
  pthread_mutex_lock(&pool->mutex);
  w->member = nullptr;
  if (w->started) {
    w->pool_prev = nullptr;
    w->pool_next = pool->parked_head;
    if (pool->parked_head != nullptr)
      pool->parked_head->pool_prev = w;
    else
      pool->parked_tail = w;
    pool->parked_head = w;
  } else {
    w->pool_next = nullptr;
    w->pool_prev = pool->parked_tail;
    if (pool->parked_tail != nullptr)
      pool->parked_tail->pool_next = w;
    else
      pool->parked_head = w;
    pool->parked_tail = w;
  }
  ++pool->parked_count;
  pthread_mutex_unlock(&pool->mutex);
}

// A worker record for the calling thread (reused or new, no thread made).
static MtWorker *mt_pool_get_caller_worker(Allocator *a, MtPool *pool, pthread_t handle,
                                           int *status) {
  MtWorker *w = pool_take_caller(pool);
  if (w == nullptr) w = worker_alloc(a, status);
  if (w == nullptr) return nullptr;
  w->spin_rounds = pool->spin_rounds;
  w->thread = handle;
  w->started = 0;
  w->core = -1;
  return w;
}

// A worker record with a running thread: a parked one, or a new thread
// bound to `core` when the pool's limit allows. A new thread's start-up
// report is collected by mt_pool_confirm_worker, so that several threads
// can start up at once.
static MtWorker *mt_pool_get_worker(Allocator *a, MtPool *pool, int32_t core, int32_t index,
                                    int *status) {
  MtWorker *w = pool_take_started(pool);
  if (w != nullptr) return w;
  pthread_mutex_lock(&pool->mutex);
  if (pool->created >= pool->limit) {
    pthread_mutex_unlock(&pool->mutex);
    *status = MT_NOT_ENOUGH_THREADS;
    return nullptr;
  }
  ++pool->created;
  pthread_mutex_unlock(&pool->mutex);
  w = worker_alloc(a, status);
  if (w == nullptr) return nullptr;
  w->spin_rounds = pool->spin_rounds;
  w->core = core;
  w->index = index;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) {
    worker_free(&w);
    *status = kThreadFailed;
    return nullptr;
  }
  int rc = pthread_attr_setscope(&attr, PTHREAD_SCOPE_SYSTEM);
  if (rc == 0) rc = pthread_create(&w->thread, &attr, mt_worker_main, w);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    worker_free(&w);
    *status = kThreadFailed;
    return nullptr;
  }
  w->started = 1;
  w->handshake_pending = 1;
  return w;
}

// Waits for a new thread's start-up report. A thread that failed to start
// is joined and its record freed (*wp becomes null, *status its error).
static void mt_pool_confirm_worker(MtWorker **wp, int *status) {
  MtWorker *w = *wp;
  if (w == nullptr || !w->handshake_pending) return;
  mt_event_wait(&w->done_event);
  w->handshake_pending = 0;
  if (w->error != 0) {
    if (*status == 0) *status = w->error;
    pthread_join(w->thread, nullptr);
    worker_free(wp);
  }
}

namespace {

void *mt_worker_main(void *arg) {
  MtWorker *w = static_cast<MtWorker *>(arg);
  if (w->core >= 0 && w->core < MT_CPU_BITS && mt_bind_to_core(w->core) != 0) w->error = 3700;
  if (w->error == 0) {
    w->counter = mt_clock_create(w->allocator, nullptr);
    if (w->counter == nullptr) w->error = kOutOfMemory;
  }
  const int ok = w->error == 0;
  mt_event_signal(&w->done_event);
  if (ok) {
    mt_worker_loop(w);
    mklservice_release_thread_buffers();
    mt_free_binding(w->allocator, &w->counter);
  }
  return nullptr;
}

// Raw release of a team lock by a member that stops participating: its
// counter becomes all-ones first (a hand-over), its last count is the
// release tick.
void release_handover(MtThread *m, MtTeam *t) {
  MtPool *pool = t->pool;
  pool->handover_count.fetch_add(1, std::memory_order_acq_rel);
  const uint64_t c = count_of(m->current);
  mt_clock_store(m->current, MT_COUNT_NONE);
  if (m->aborting) m->abort_tick.store(c + 1, std::memory_order_relaxed);
  t->owner.store(nullptr, std::memory_order_relaxed);
  if ((t->flags & MT_TEAM_DETERMINISTIC) && c != MT_COUNT_NONE)
    t->last_release_tick.store(c, std::memory_order_release);
  pthread_mutex_unlock(&t->team_mutex);
  note_release(t);
  pool->handover_count.fetch_sub(1, std::memory_order_acq_rel);
}

void finish_nested_last(MtThread *m, MtTeam *t) {
  MtTeam *parent = t->parent;
  MtPool *pool = t->pool;
  pthread_mutex_lock(&t->join_mutex);
  const int granted = mt_lock_object(m, parent) == 0;
  MtThread *aborter = t->aborter.load(std::memory_order_acquire);
  if (granted) {
    t->finish_tick = umax(t->finish_tick, count_of(m->current));
  } else {
    pthread_mutex_lock(&parent->team_mutex);
    if (aborter != nullptr) {
      t->finish_tick = umax(t->finish_tick, aborter->abort_tick.load(std::memory_order_relaxed) + 1);
      pool_set_count(pool, m->current, t->finish_tick);
    }
  }
  MtThread *master = t->master;
  if (master == nullptr) {
    t->finished_without_master = 1;
  } else {
    const uint64_t mc = count_of(master->current);
    if (mc != MT_COUNT_NONE) t->master_tick = umax(t->master_tick, mc);
    pool_set_count(pool, master->current, umax(t->finish_tick, t->master_tick) + 1);
    if (t->flags & MT_TEAM_PARTICIPATE) post_quit(master->worker);
  }
  if (granted) {
    if (m == master)
      mt_unlock(m, parent);
    else
      release_handover(m, parent);
  } else {
    if (m != master) mt_clock_store(m->current, MT_COUNT_NONE);
    pthread_mutex_unlock(&parent->team_mutex);
  }
  mt_event_signal(&t->done_event);
  if (aborter == nullptr) mt_event_signal(&t->finished_event);
  pthread_mutex_unlock(&t->join_mutex);
}

// The finish protocol of a member whose task has returned.
void finish_task(MtThread *m) {
  MtTeam *t = m->team;
  MtPool *pool = t->pool;
  mt_lock_object(m, t);
  if (t->busy_count.load(std::memory_order_relaxed) >= 2) {
    if (t->parent != nullptr) {
      if (mt_lock_object(m, t->parent) == 0) {
        mt_unlock(m, t->parent);
        t->finish_tick = umax(t->finish_tick, count_of(m->current));
      }
    } else {
      t->finish_tick = umax(t->finish_tick, count_of(m->current));
    }
    idle_append(t, m);
    t->busy_count.fetch_sub(1, std::memory_order_relaxed);
    release_handover(m, t);
    return;
  }
  mt_unlock(m, t);
  wait_handover(pool);
  pthread_mutex_lock(&pool->mutex);
  pthread_mutex_unlock(&pool->mutex);
  t->busy_count.store(0, std::memory_order_relaxed);
  idle_append(t, m);
  if (t->parent == nullptr) {
    post_quit(t->master->worker);
    mt_event_signal(&t->finished_event);
  } else {
    finish_nested_last(m, t);
  }
}

}  // namespace

static void mt_worker_loop(MtWorker *w) {
  // After a team task the next one is a new start, seldom at once: the
  // member sleeps on its event straight away, leaving the processor to the
  // members that work instead of giving it up in yields round after round.
  bool after_borrow = false;
  for (;;) {
    if (after_borrow)
      mt_event_wait_spin(&w->start_event, w->spin_rounds);
    else
      mt_event_wait(&w->start_event);
    MtTaskFn fn = w->task_fn;
    void *arg = w->task_arg;
    const int detached = w->detached;
    MtThread *m = w->member;
    const bool quit = fn == nullptr && arg == nullptr;
    if (!quit && fn != nullptr) fn(m, arg);
    after_borrow = detached != 0;
    if (detached) {
      mt_event_signal(&w->done_event);
      if (quit) return;
      continue;
    }
    finish_task(m);
    if (quit) return;
  }
}

// ---- synchronisation wrappers ---------------------------------------------------

int mt_event_init(MtEvent *ev) {
  ev->flags = 0;
  if (pthread_mutex_init(&ev->mutex, nullptr) != 0) return kSyncFailed;
  ev->flags |= kEvMutex;
  if (pthread_cond_init(&ev->cond, nullptr) != 0) {
    pthread_mutex_destroy(&ev->mutex);
    ev->flags = 0;
    return kSyncFailed;
  }
  ev->flags |= kEvCond;
  return 0;
}

void mt_event_destroy(MtEvent *ev) {
  if (ev->flags & kEvCond) pthread_cond_destroy(&ev->cond);
  if (ev->flags & kEvMutex) pthread_mutex_destroy(&ev->mutex);
  ev->flags = 0;
}

// The flag word is changed under the mutex; it is also read without it by
// a spinning waiter, so every access while the event is in use is atomic.
void mt_event_signal(MtEvent *ev) {
  pthread_mutex_lock(&ev->mutex);
  std::atomic_ref<uint32_t>(ev->flags).fetch_or(kEvSignalled, std::memory_order_release);
  pthread_cond_signal(&ev->cond);
  pthread_mutex_unlock(&ev->mutex);
}

void mt_event_wait(MtEvent *ev) {
  std::atomic_ref<uint32_t> flags(ev->flags);
  pthread_mutex_lock(&ev->mutex);
  while (!(flags.load(std::memory_order_acquire) & kEvSignalled))
    pthread_cond_wait(&ev->cond, &ev->mutex);
  flags.fetch_and(~kEvSignalled, std::memory_order_relaxed);
  pthread_mutex_unlock(&ev->mutex);
}

// A signal that comes within the spin finds the waiter awake, so neither
// side pays for a sleep and a wake-up. Every tenth round gives up the core:
// on a busy machine the thread that is to signal may be waiting for one
// (a spin of pauses alone made hand-overs at 8 threads three times slower
// than sleeping at once when the machine ran more threads than cores).
void mt_event_wait_spin(MtEvent *ev, uint32_t rounds) {
  std::atomic_ref<uint32_t> flags(ev->flags);
  for (uint32_t s = 1; s <= rounds; ++s) {
    if (flags.load(std::memory_order_acquire) & kEvSignalled) break;
    if (s % kSpinYieldEvery == 0)
      sched_yield();
    else
      _mm_pause();
  }
  mt_event_wait(ev);
}

int mt_event_poll(MtEvent *ev) {
  std::atomic_ref<uint32_t> flags(ev->flags);
  pthread_mutex_lock(&ev->mutex);
  const int was = (flags.load(std::memory_order_relaxed) & kEvSignalled) ? 1 : 0;
  flags.fetch_and(~kEvSignalled, std::memory_order_relaxed);
  pthread_mutex_unlock(&ev->mutex);
  return was;
}

int mt_condmutex_init(MtCondMutex *cm) {
  if (pthread_mutex_init(&cm->mutex, nullptr) != 0) return kSyncFailed;
  if (pthread_cond_init(&cm->cond, nullptr) != 0) {
    pthread_mutex_destroy(&cm->mutex);
    return kSyncFailed;
  }
  return 0;
}

void mt_condmutex_destroy(MtCondMutex *cm) {
  pthread_cond_destroy(&cm->cond);
  pthread_mutex_destroy(&cm->mutex);
}

int mt_rwlock_init(pthread_rwlock_t *lock) {
  // glibc's default read-write lock lets new readers overtake a waiting
  // writer; PREFER_WRITER_NONRECURSIVE is the kind that really makes
  // waiting writers win over newly arriving readers.
  pthread_rwlockattr_t attr;
  if (pthread_rwlockattr_init(&attr) != 0) return kSyncFailed;
  int rc = pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
  if (rc == 0) rc = pthread_rwlock_init(lock, &attr);
  pthread_rwlockattr_destroy(&attr);
  return rc == 0 ? 0 : kSyncFailed;
}

// ---- building and destroying teams --------------------------------------------

static void mt_team_destroy(Allocator *a, MtTeam *t) {
  MtPool *pool = t->pool;
  while (MtThread *x = t->idle_head) {
    idle_remove(t, x);
    if (t->parent == nullptr) {
      if (x->worker != nullptr && pool != nullptr) mt_pool_put_worker(pool, x->worker);
      mt_event_destroy(&x->wake_event);
      zlvsys_free(a, &x);
    }
  }
  if (t->setup & kSetTeamMutex) pthread_mutex_destroy(&t->team_mutex);
  if (t->setup & kSetQueueMutex) pthread_mutex_destroy(&t->queue_mutex);
  if (t->setup & kSetJoinMutex) pthread_mutex_destroy(&t->join_mutex);
  if (t->setup & kSetFinished) mt_event_destroy(&t->finished_event);
  if (t->setup & kSetDone) mt_event_destroy(&t->done_event);
  t->setup = 0;
  if (t->parent == nullptr && pool != nullptr) {
    while (MtWorker *w = pool->parked_head) {
      pool->parked_head = w->pool_next;
      if (w->started) {
        post_quit(w);
        mt_event_wait(&w->done_event);
        pthread_join(w->thread, nullptr);
      }
      worker_free(&w);
    }
    pool->parked_tail = nullptr;
    pool->parked_count = 0;
    if (pool->mutex_ready) pthread_mutex_destroy(&pool->mutex);
    pool->~MtPool();
    zlvsys_free(a, &pool);
  }
  zlvsys_free(a, &t->members);
  t->pool = nullptr;
  t->parent = nullptr;
  t->n = 0;
}

// Builds a team record. `p` is 1 when the caller participates as member 0
// of a nested team; `caller` is the calling thread's handle for member 0 of
// a top-level team.
static int mt_team_create(Allocator *a, MtTeam *t, MtTeam *parent, const CpuConfig *config,
                          const char *binding, int p, uint32_t n, uint32_t flags,
                          uint32_t level_increment, void *data, const MtLockOptions *options,
                          const pthread_t *caller) {
  t->parent = parent;
  t->n = n;
  if (parent != nullptr &&
      parent->idle_count.load(std::memory_order_relaxed) < static_cast<int64_t>(n) - p)
    return MT_NOT_ENOUGH_THREADS;
  t->members = static_cast<MtThread **>(zlvsys_calloc(a, n, sizeof(MtThread *)));
  if (t->members == nullptr) {
    t->parent = nullptr;
    return kOutOfMemory;
  }
  if (options != nullptr) t->lock_options = *options;
  const uint32_t base = parent != nullptr ? parent->level : 0;
  t->level = base + level_increment < MT_MAX_LEVEL ? base + level_increment : MT_MAX_LEVEL;

  int status = 0;
  if (parent == nullptr) {
    int32_t *cores = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * n));
    if (cores == nullptr) status = kOutOfMemory;
    if (status == 0)
      status = mt_parse_binding(a, config != nullptr ? config : mt_get_cpu_config(), binding,
                                static_cast<int>(n), cores);
    MtPool *pool = nullptr;
    if (status == 0) {
      pool = static_cast<MtPool *>(zlvsys_calloc(a, 1, sizeof(MtPool)));
      if (pool == nullptr) status = kOutOfMemory;
    }
    if (status == 0) {
      new (pool) MtPool{};
      t->pool = pool;
      if (pthread_mutex_init(&pool->mutex, nullptr) != 0)
        status = kThreadFailed;
      else
        pool->mutex_ready = 1;
      pool->limit = n - 1;
      pool->team = t;
      pool->spin_rounds = n <= usable_cpus() ? kSpinRounds : 0;
    }
    for (uint32_t i = 0; status == 0 && i < n; ++i) {
      MtThread *x = static_cast<MtThread *>(zlvsys_aligned_malloc(a, 128, sizeof(MtThread)));
      if (x == nullptr) {
        status = kOutOfMemory;
        break;
      }
      new (x) MtThread{};
      mt_clock_store(&x->private_counter, MT_COUNT_NONE);
      mt_clock_store(&x->idle_counter, MT_COUNT_NONE);
      x->current = &x->idle_counter;
      x->own = &x->private_counter;
      x->team = t;
      x->index = i;
      if (mt_event_init(&x->wake_event) != 0) {
        zlvsys_free(a, &x);
        status = kSyncFailed;
        break;
      }
      idle_append(t, x);
      t->members[i] = x;
      MtWorker *w = nullptr;
      if (i == 0 && caller != nullptr)
        w = mt_pool_get_caller_worker(a, pool, *caller, &status);
      else
        w = mt_pool_get_worker(a, pool, cores[i], static_cast<int32_t>(i), &status);
      if (w == nullptr) break;
      w->member = x;
      x->worker = w;
    }
    // The threads made above start up side by side; their reports are
    // collected here, after every thread was created.
    for (uint32_t i = 0; i < n; ++i) {
      MtThread *x = t->members[i];
      if (x == nullptr || x->worker == nullptr) continue;
      mt_pool_confirm_worker(&x->worker, &status);
      MtWorker *w = x->worker;
      if (w == nullptr) continue;
      if (w->counter != nullptr) {
        x->own = w->counter;
        w->counter->shift = 0;
        mt_clock_store(w->counter, MT_COUNT_NONE);
      }
    }
    if (status == 0 && cores[0] >= 0 && cores[0] < MT_CPU_BITS) status = mt_bind_to_core(cores[0]);
    zlvsys_free(a, &cores);
  } else {
    t->pool = parent->pool;
  }
  if (status == 0) {
    if (pthread_mutex_init(&t->team_mutex, nullptr) != 0) status = kThreadFailed;
    else t->setup |= kSetTeamMutex;
  }
  if (status == 0) {
    if (pthread_mutex_init(&t->queue_mutex, nullptr) != 0) status = kThreadFailed;
    else t->setup |= kSetQueueMutex;
  }
  if (status == 0) {
    if (mt_event_init(&t->finished_event) != 0) status = kSyncFailed;
    else t->setup |= kSetFinished;
  }
  if (status == 0) {
    if (pthread_mutex_init(&t->join_mutex, nullptr) != 0) status = kThreadFailed;
    else t->setup |= kSetJoinMutex;
  }
  if (status == 0) {
    if (mt_event_init(&t->done_event) != 0) status = kSyncFailed;
    else t->setup |= kSetDone;
  }
  if (status != 0) {
    mt_team_destroy(a, t);
    return status;
  }
  t->flags |= flags & ~0xff00u;
  t->aborted.store(0);
  t->finish_tick = 0;
  t->data = data;
  if (parent != nullptr) {
    for (uint32_t j = static_cast<uint32_t>(p); j < n; ++j) {
      MtThread *x = idle_pop(parent);
      x->team = t;
      t->members[j] = x;
      idle_append(t, x);
    }
  }
  pthread_mutex_lock(&t->pool->mutex);
  t->team_id = t->pool->team_id_counter++;
  pthread_mutex_unlock(&t->pool->mutex);
  return 0;
}

// ---- teams --------------------------------------------------------------------

int mt_run_parallel(Allocator *a, MtTask task, uint32_t n, uint32_t flags, void *team_data,
                    const CpuConfig *config, const char *binding, const MtLockOptions *options) {
  if (n == 0) return MT_NOT_ENOUGH_THREADS;
  MtSavedAffinity saved{};
  if (mt_affinity_save(&saved) != 0) return 3700;
  MtTeam team{};
  const pthread_t self = pthread_self();
  int status = mt_team_create(a, &team, nullptr, config, binding, 0, n, flags & ~MT_TEAM_PARTICIPATE,
                              0, team_data, options, &self);
  if (status != 0) {
    mt_affinity_restore(&saved);
    return status;
  }
  MtThread *m = idle_pop(&team);
  team.busy_count.store(1);
  m->flags |= (team.flags & MT_TEAM_DETERMINISTIC) ? MT_THREAD_DET : MT_THREAD_OPP;
  m->current = m->own;
  pool_set_count_shift(team.pool, m->own, 0, team.level);
  team.master = m;
  MtWorker *w = m->worker;
  post_task(w, task.fn, task.arg, 0, m);
  mt_worker_loop(w);
  mt_event_wait(&team.finished_event);
  pthread_mutex_lock(&team.join_mutex);
  pthread_mutex_unlock(&team.join_mutex);
  mt_event_poll(&w->done_event);
  mt_team_destroy(a, &team);
  const int rs = mt_affinity_restore(&saved);
  if (rs != 0 && status == 0) status = rs;
  return status;
}

int mt_team_run_nested(Allocator *a, MtThread *m, const MtTask *tasks, uint32_t k, uint32_t n,
                       uint32_t flags, void *team_data, uint32_t level_increment,
                       MtTeam **out_team) {
  if (out_team != nullptr) *out_team = nullptr;
  if (m == nullptr || m->team == nullptr || tasks == nullptr) return MT_NOT_ENOUGH_THREADS;
  // k = 0 is refused as well: a team without a running member never
  // finishes, so its join would wait for ever.
  if (n == 0 || k == 0 || k > n) return MT_NOT_ENOUGH_THREADS;
  if (m->flags & MT_THREAD_BORROWING) return MT_MEMBER_BUSY;
  MtTeam *parent = m->team;
  MtPool *pool = parent->pool;
  MtTeam *t = static_cast<MtTeam *>(zlvsys_calloc(a, 1, sizeof(MtTeam)));
  if (t == nullptr) return kOutOfMemory;
  new (t) MtTeam{};
  t->allocated = 1;
  const bool held = parent->owner.load(std::memory_order_relaxed) == m;
  if (!held) mt_lock_object(m, parent);
  const uint64_t tick = count_of(m->current);
  const int p = (flags & MT_TEAM_PARTICIPATE) ? 1 : 0;
  const uint32_t det = parent->flags & MT_TEAM_DETERMINISTIC;
  int status = mt_team_create(a, t, parent, nullptr, nullptr, p, n,
                              (flags & ~MT_TEAM_DETERMINISTIC) | det, level_increment,
                              team_data, &parent->lock_options, nullptr);
  MtWorker *caller_worker = nullptr;
  if (status == 0 && p) {
    caller_worker = mt_pool_get_caller_worker(a, pool, pthread_self(), &status);
    if (caller_worker == nullptr) {
      while (MtThread *x = idle_pop(t)) {
        x->team = parent;
        idle_append(parent, x);
      }
      mt_team_destroy(a, t);
    }
  }
  if (status != 0) {
    if (!held) mt_unlock(m, parent);
    zlvsys_free(a, &t);
    return status;
  }
  t->busy_count.store(k);
  // The members that run are the first k - p of the new team's idle list,
  // which are members[p..k-1].
  for (uint32_t j = static_cast<uint32_t>(p); j < k; ++j) {
    MtThread *x = idle_pop(t);
    x->team = t;
    x->flags |= det ? MT_THREAD_DET : MT_THREAD_OPP;
    x->current = x->own;
    pool_set_count_shift(pool, x->own, tick + 1, t->level);
  }
  if (!held) mt_unlock(m, parent);
  if (out_team != nullptr) *out_team = t;
  MtWorker *saved_worker = m->worker;
  const uint32_t saved_shift = m->own->shift;
  if (p) {
    t->members[0] = m;
    m->worker = caller_worker;
    caller_worker->member = m;
    m->team = t;
    t->master = m;
    m->current = m->own;
    m->flags |= det ? MT_THREAD_DET : MT_THREAD_OPP;
    pool_set_count_shift(pool, m->own, tick + 1, t->level);
    if (held) mt_unlock(m, parent);
  }
  for (uint32_t j = static_cast<uint32_t>(p); j < k; ++j) {
    const MtTask &task = (flags & MT_TEAM_ALL_TASK0) ? tasks[0] : tasks[j];
    post_task(t->members[j]->worker, task.fn, task.arg, 0, t->members[j]);
  }
  if (!p) return 0;

  post_task(caller_worker, tasks[0].fn, tasks[0].arg, 0, m);
  mt_worker_loop(caller_worker);
  mt_event_wait(&t->finished_event);
  pthread_mutex_lock(&t->join_mutex);
  pthread_mutex_unlock(&t->join_mutex);
  mt_event_poll(&caller_worker->done_event);
  m->team = parent;
  m->worker = saved_worker;
  saved_worker->member = m;
  mt_pool_put_worker(pool, caller_worker);
  // Back in the parent, the caller charges its work at the parent's level
  // again; left at the nested level, every later count of the caller would
  // be scaled up and its deterministic time limit reached early.
  m->own->shift = saved_shift;
  mt_lock_object(m, parent);
  idle_sort_by_index(t);
  while (MtThread *x = idle_pop(t)) {
    if (x == m) continue;
    x->flags &= ~(MT_THREAD_DET | MT_THREAD_OPP);
    x->team = parent;
    idle_append(parent, x);
  }
  if (!held) mt_unlock(m, parent);
  mt_team_destroy(a, t);
  t->~MtTeam();
  zlvsys_free(a, &t);
  // The team is freed: the caller gets no pointer to it.
  if (out_team != nullptr) *out_team = nullptr;
  return 0;
}

int mt_team_start(Allocator *a, MtThread *m, MtTask task, uint32_t n, uint32_t flags,
                  void *team_data, uint32_t level_increment, MtTeam **out_team) {
  return mt_team_run_nested(a, m, &task, 1, n, flags & ~MT_TEAM_ALL_TASK0, team_data,
                            level_increment, out_team);
}

int mt_team_join(Allocator *a, MtThread *m, MtTeam *t) {
  if (t == nullptr) return 0;
  MtTeam *parent = m->team;
  MtPool *pool = parent->pool;
  mt_lock_object(m, parent);
  const uint64_t tick = count_of(m->current);
  uint64_t advance = 1;
  if (t->finished_without_master) {
    advance = umax(tick, t->finish_tick) - tick + 1;
    mt_unlock(m, parent);
  } else {
    t->master_tick = tick;
    t->master = m;
    pool->handover_count.fetch_add(1, std::memory_order_acq_rel);
    mt_clock_store(m->current, MT_COUNT_NONE);
    if (m->aborting) m->abort_tick.store(tick + 1, std::memory_order_relaxed);
    parent->owner.store(nullptr, std::memory_order_relaxed);
    if ((parent->flags & MT_TEAM_DETERMINISTIC) && tick != MT_COUNT_NONE)
      parent->last_release_tick.store(tick, std::memory_order_release);
    pthread_mutex_unlock(&parent->team_mutex);
    note_release(parent);
    pool->handover_count.fetch_sub(1, std::memory_order_acq_rel);
  }
  mt_event_wait(&t->finished_event);
  pthread_mutex_lock(&t->join_mutex);
  pthread_mutex_unlock(&t->join_mutex);
  pool_set_count(pool, m->current, count_of(m->current) + advance);
  idle_sort_by_index(t);
  mt_lock_object(m, parent);
  const bool opportunistic = !(t->flags & MT_TEAM_DETERMINISTIC);
  while (MtThread *x = idle_pop(t)) {
    if (x == m) continue;
    if (opportunistic) mt_clock_store(x->own, MT_COUNT_NONE);
    x->flags &= ~(MT_THREAD_DET | MT_THREAD_OPP);
    x->team = parent;
    idle_append(parent, x);
  }
  mt_unlock(m, parent);
  mt_team_destroy(a, t);
  t->~MtTeam();
  zlvsys_free(a, &t);
  return 0;
}

namespace {

// A borrowed member runs its task through this wrapper, which retires its
// counter (all-ones) as soon as the task returns, so that a finished
// member never holds up the members still working.
struct BorrowedTask {
  MtTask task;
};

void borrowed_thunk(MtThread *x, void *arg) {
  BorrowedTask *b = static_cast<BorrowedTask *>(arg);
  if (b->task.fn != nullptr) b->task.fn(x, b->task.arg);
  mt_clock_store(x->current, MT_COUNT_NONE);
}

}  // namespace

int mt_team_take_idle(MtThread *m, const MtTask *tasks, uint32_t c, int ticked) {
  if (c == 0 || m == nullptr || m->team == nullptr || tasks == nullptr) return MT_NOT_ENOUGH_THREADS;
  if (m->flags & MT_THREAD_BORROWING) return MT_MEMBER_BUSY;
  MtTeam *t = m->team;
  const uint64_t tick = count_of(m->current);
  const bool held = t->owner.load(std::memory_order_relaxed) == m;
  if (!held) mt_lock_object(m, t);
  if (t->idle_count.load(std::memory_order_relaxed) < static_cast<int64_t>(c) - 1) {
    if (!held) mt_unlock(m, t);
    return MT_NOT_ENOUGH_THREADS;
  }
  const uint32_t extra = c - 1;
  // Small borrows use the stack; larger ones take a block of the process
  // allocator, so that any number of idle members can be borrowed.
  constexpr uint32_t kOnStack = 64;
  MtThread *borrowed_stack[kOnStack];
  BorrowedTask wrapped_stack[kOnStack];
  MtThread **borrowed = borrowed_stack;
  BorrowedTask *wrapped = wrapped_stack;
  void *block = nullptr;
  if (extra > kOnStack) {
    uint64_t bytes = 0;
    if (zlvsys_size_sum(&bytes, 2, sizeof(MtThread *), uint64_t{extra}, sizeof(BorrowedTask),
                        uint64_t{extra}))
      block = zlvsys_malloc(zlvallocator_default, bytes);
    if (block == nullptr) {
      if (!held) mt_unlock(m, t);
      return 1001;
    }
    borrowed = static_cast<MtThread **>(block);
    wrapped = reinterpret_cast<BorrowedTask *>(static_cast<char *>(block) +
                                               ((sizeof(MtThread *) * extra + 15) & ~size_t{15}));
  }
  for (uint32_t j = 0; j < extra; ++j) {
    borrowed[j] = idle_pop(t);
    borrowed[j]->flags |= MT_THREAD_BORROWING;
  }
  t->busy_count.fetch_add(extra, std::memory_order_relaxed);
  if (!held) mt_unlock(m, t);
  m->flags |= MT_THREAD_BORROWING;
  for (uint32_t j = 0; j < extra; ++j) {
    MtThread *x = borrowed[j];
    if (ticked) {
      x->current = x->own;
      pool_set_count_shift(t->pool, x->own, tick + 1, t->level);
    } else {
      x->current = &x->idle_counter;
    }
  }
  for (uint32_t j = 0; j < extra; ++j) {
    wrapped[j].task = tasks[j + 1];
    post_task(borrowed[j]->worker, borrowed_thunk, &wrapped[j], 1, borrowed[j]);
  }
  if (tasks[0].fn != nullptr) tasks[0].fn(m, tasks[0].arg);
  // While waiting, the caller's counter must not hold up the borrowed
  // members: a borrowed member waiting for a deterministic lock behind the
  // caller's count would wait for ever. It is suspended and put back.
  const uint64_t own_count = count_of(m->current);
  if (extra > 0 && own_count != MT_COUNT_NONE) pool_set_count(t->pool, m->current, MT_COUNT_NONE);
  for (uint32_t j = 0; j < extra; ++j) {
    mt_event_wait_spin(&borrowed[j]->worker->done_event, t->pool->spin_rounds);
    borrowed[j]->current = borrowed[j]->own;
  }
  if (extra > 0 && own_count != MT_COUNT_NONE) pool_set_count(t->pool, m->current, own_count);
  m->flags &= ~MT_THREAD_BORROWING;
  const bool held_now = t->owner.load(std::memory_order_relaxed) == m;
  if (!held_now) mt_lock_object(m, t);
  for (uint32_t j = 0; j < extra; ++j) {
    borrowed[j]->flags &= ~MT_THREAD_BORROWING;
    idle_append(t, borrowed[j]);
  }
  t->busy_count.fetch_sub(extra, std::memory_order_relaxed);
  if (!held_now) mt_unlock(m, t);
  zlvsys_free(zlvallocator_default, &block);
  return 0;
}

// ---- aborts -------------------------------------------------------------------

// Marks the non-null teams of the list aborted and copies them to marked;
// the count copied. The caller's list may change once the lock is given
// back (a member clears its own entry when it ends), so the wait goes over
// the copy: every team marked here finishes only through its aborter.
static int mark_aborted(MtThread *m, MtTeam *const *teams, int count, MtTeam **marked) {
  int k = 0;
  for (int i = 0; i < count; ++i) {
    MtTeam *x = teams[i];
    if (x == nullptr) continue;
    pthread_mutex_lock(&x->queue_mutex);
    x->aborter.store(m, std::memory_order_release);
    x->aborted.store(1, std::memory_order_release);
    for (uint32_t j = 0; j < x->n; ++j)
      if (x->members[j] != nullptr) mt_event_signal(&x->members[j]->wake_event);
    pthread_mutex_unlock(&x->queue_mutex);
    marked[k++] = x;
  }
  return k;
}

static void wait_aborted(MtTeam *const *marked, int count) {
  for (int i = 0; i < count; ++i) {
    mt_event_wait(&marked[i]->done_event);
    mt_event_signal(&marked[i]->finished_event);
  }
}

static void end_abort(MtThread *m) {
  m->abort_tick.store(0, std::memory_order_relaxed);
  m->aborting = 0;
}

// The copy of the marked teams: on the stack for short lists, else a block of
// the process allocator. Without the block, the list is aborted in runs of
// the stack's size (mark a run, wait for it, go on).
constexpr int kAbortOnStack = 64;

struct AbortList {
  MtTeam *stack[kAbortOnStack];
  MtTeam **marked = stack;
  void *block = nullptr;
  int run = kAbortOnStack;
  explicit AbortList(int count) {
    if (count <= kAbortOnStack) return;
    block = zlvsys_malloc(zlvallocator_default, sizeof(MtTeam *) * static_cast<size_t>(count));
    if (block == nullptr) return;
    marked = static_cast<MtTeam **>(block);
    run = count;
  }
  ~AbortList() {
    if (block != nullptr) zlvsys_free(zlvallocator_default, &block);
  }
  AbortList(const AbortList &) = delete;
  AbortList &operator=(const AbortList &) = delete;
};

void mt_abort_teams(MtThread *m, MtTeam *const *teams, int count, MtAbortNotifyFn notify,
                    void *notify_data) {
  if (count <= 0 || m == nullptr || teams == nullptr) return;
  m->aborting = 1;
  AbortList list(count);
  for (int at = 0; at < count; at += list.run) {
    mt_lock_object(m, m->team);
    const int k = mark_aborted(m, teams + at, count - at < list.run ? count - at : list.run, list.marked);
    mt_unlock(m, m->team);
    if (at == 0 && notify != nullptr) notify(0, notify_data, nullptr);
    wait_aborted(list.marked, k);
  }
  end_abort(m);
}

int mt_abort_teams_locked(MtThread *m, MtTeam *const *teams, int count, MtAbortNotifyFn notify,
                          void *notify_data) {
  if (count <= 0 || teams == nullptr) return 0;
  if (m == nullptr || m->team == nullptr) return MT_NO_PARENT_TEAM;
  MtTeam *parent = m->team->parent;
  if (parent == nullptr) return MT_NO_PARENT_TEAM;
  m->aborting = 1;
  AbortList list(count);
  for (int at = 0; at < count; at += list.run) {
    const int r = mt_lock_object(m, parent);
    if (r != 0) {
      end_abort(m);
      return r;
    }
    const int k = mark_aborted(m, teams + at, count - at < list.run ? count - at : list.run, list.marked);
    mt_unlock(m, parent);
    if (at == 0 && notify != nullptr) notify(0, notify_data, m->current);
    wait_aborted(list.marked, k);
  }
  end_abort(m);
  return 0;
}

// ---- the team lock ----------------------------------------------------------------

namespace {

bool chain_aborted(const MtTeam *t) {
  for (; t != nullptr; t = t->parent)
    if (t->aborted.load(std::memory_order_acquire)) return true;
  return false;
}

// The lock of `t` is refused to `m` when t is not m's own team and m's
// team chain has been aborted.
bool abort_test(const MtThread *m, const MtTeam *t) {
  return t != m->team && chain_aborted(m->team);
}

bool queue_less(uint64_t ca, uint32_t ia, const MtThread *b) {
  const uint64_t cb = count_of(b->own);
  return ca < cb || (ca == cb && ia < b->index);
}

// Under the queue mutex.
void queue_enter(MtTeam *t, MtThread *m) {
  if (m->queued) return;
  const uint64_t c = count_of(m->own);
  MtThread *at = t->queue_head.load(std::memory_order_relaxed);
  while (at != nullptr && !queue_less(c, m->index, at)) at = at->queue_next;
  m->queue_next = at;
  if (at != nullptr) {
    m->queue_prev = at->queue_prev;
    at->queue_prev = m;
  } else {
    m->queue_prev = t->queue_tail;
    t->queue_tail = m;
  }
  if (m->queue_prev != nullptr)
    m->queue_prev->queue_next = m;
  else
    t->queue_head.store(m, std::memory_order_relaxed);
  ++t->queue_count;
  m->queued = 1;
}

// Under the queue mutex; wakes the new head so that the queue keeps moving.
void queue_leave(MtTeam *t, MtThread *m) {
  if (m->queued) {
    if (m->queue_prev != nullptr)
      m->queue_prev->queue_next = m->queue_next;
    else
      t->queue_head.store(m->queue_next, std::memory_order_relaxed);
    if (m->queue_next != nullptr)
      m->queue_next->queue_prev = m->queue_prev;
    else
      t->queue_tail = m->queue_prev;
    m->queue_prev = m->queue_next = nullptr;
    --t->queue_count;
    m->queued = 0;
  }
  if (MtThread *h = t->queue_head.load(std::memory_order_relaxed); h != nullptr) mt_event_signal(&h->wake_event);
}

int leave_aborted(MtTeam *t, MtThread *m) {
  pthread_mutex_lock(&t->queue_mutex);
  queue_leave(t, m);
  pthread_mutex_unlock(&t->queue_mutex);
  return MT_TEAM_ABORTED;
}

void sleep_1us() {
  struct timespec ts = {0, 1000};
  nanosleep(&ts, nullptr);
}

// Waits until every member ahead of tick t has passed it; 9034 on abort.
// A waiter far behind the member it waits for sleeps: with the event
// option in the team's wait queue (only its head, the waiter with the
// smallest count, stays awake), with the sleep option in 1 us steps.
// Close to its goal a waiter spins, testing for an abort every 100 rounds,
// and after the pool's spin rounds (none in a pool with more threads than
// processors) goes on in 1 us sleeps, so that on a busy machine the members
// it waits for get the processors.
int scan_members(MtThread *m, MtTeam *t, uint64_t tick) {
  const MtLockOptions opt = t->lock_options;
  const uint32_t n = t->n;
  const uint32_t i = m->index;
  const uint32_t s = (opt.flags & MT_LOCKOPT_OWN_START) && n > 0 ? i % n : 0;
  const uint32_t spin_rounds = t->pool->spin_rounds;
  for (uint32_t k = 0; k < n; ++k) {
    MtThread *x = t->members[(s + k) % n];
    if (x == nullptr || x == m) continue;
    const uint64_t required = x->index < i ? tick + 1 : tick;
    uint32_t spins = 0;
    uint64_t xc;
    while ((xc = count_of(x->own)) < required) {
      const bool far = (opt.flags & MT_LOCKOPT_EVENT) && required - xc > static_cast<uint64_t>(opt.event_threshold);
      if (far && m->queued && t->queue_head.load(std::memory_order_relaxed) == m) {
        // Already the head of the queue: entering is a no-op and the head
        // signals itself, so its wait would return at once. Skipping the
        // queue and event mutexes keeps the head's rounds off the lines
        // the other waiters and the releasing member take.
        if (abort_test(m, t)) return leave_aborted(t, m);
      } else if (far) {
        pthread_mutex_lock(&t->queue_mutex);
        queue_enter(t, m);
        // A stale wake-up is cleared before the abort is tested, not after:
        // an abort marks the member's team and signals it under that team's
        // queue mutex, not this one, so a signal between the test and the
        // clear would be lost and the waiter would sleep for good behind an
        // aborter that waits for it. Tested after the clear, an abort is
        // either seen here or its signal comes later and ends the wait.
        mt_event_poll(&m->wake_event);
        if (t->queue_head.load(std::memory_order_relaxed) == m || abort_test(m, t))
          mt_event_signal(&m->wake_event);
        pthread_mutex_unlock(&t->queue_mutex);
        mt_event_wait(&m->wake_event);
        if (abort_test(m, t)) return leave_aborted(t, m);
        if ((xc = count_of(x->own)) >= required) break;
      }
      if ((opt.flags & MT_LOCKOPT_SLEEP) && required - xc > static_cast<uint64_t>(opt.sleep_threshold)) {
        sleep_1us();
        if (abort_test(m, t)) return leave_aborted(t, m);
        if (count_of(x->own) >= required) break;
      }
      if (spins < spin_rounds) {
        _mm_pause();
      } else {
        // Spun long enough near the goal: sleep in 1 us steps from here.
        sleep_1us();
        if (abort_test(m, t)) return leave_aborted(t, m);
      }
      if (++spins % 100 == 0 && abort_test(m, t)) return leave_aborted(t, m);
    }
  }
  // A waiter that never queued has nobody to hand on to: the head of the
  // queue never sleeps (it signals itself), so waking it changes nothing.
  if (m->queued) {
    pthread_mutex_lock(&t->queue_mutex);
    queue_leave(t, m);
    pthread_mutex_unlock(&t->queue_mutex);
  }
  return 0;
}

// The count a waiter that found the lock held moves to: the highest tick up
// to which its scan would pass now, at least tick + 1. Each failed attempt
// may add one count while every other member has passed it and the holder
// keeps the lock, so climbing there one attempt at a time ends at the same
// value; jumping saves the attempts. Counters of idle members (all-ones)
// give no bound. The caller keeps the jump only when the lock was not
// released meanwhile (see jump_still_valid).
uint64_t failed_attempt_count(const MtThread *m, const MtTeam *t, uint64_t tick) {
  uint64_t bound = MT_COUNT_NONE;
  for (uint32_t k = 0; k < t->n; ++k) {
    const MtThread *x = t->members[k];
    if (x == nullptr || x == m) continue;
    const uint64_t xc = count_of(x->own);
    if (xc == MT_COUNT_NONE) continue;
    const uint64_t passes = x->index < m->index ? (xc == 0 ? 0 : xc - 1) : xc;
    if (passes < bound) bound = passes;
  }
  return bound != MT_COUNT_NONE && bound > tick + 1 ? bound : tick + 1;
}

// After failed_attempt_count read the counters: true when no release
// happened since `release` was read before the failed try, no hand-over is
// under way and no counter was set since the change counter read `v`. A
// holder that released may already have charged work past its release
// tick, and a jump to such a count would skip the grant at release tick + 1
// that one-count attempts reach, so the grant tick would follow timing.
bool jump_still_valid(MtPool *pool, const MtTeam *t, uint32_t release, uint64_t v) {
  pthread_mutex_lock(&pool->mutex);
  const uint64_t now = pool->change_counter.load(std::memory_order_acquire);
  const bool handover = pool->handover_count.load(std::memory_order_acquire) != 0;
  pthread_mutex_unlock(&pool->mutex);
  return !handover && now == v && t->release_seq.load(std::memory_order_seq_cst) == release;
}

int det_lock_wait(MtThread *m, MtTeam *t);

}  // namespace

int mt_lock_object(MtThread *m, MtTeam *t) {
  if (abort_test(m, t)) return MT_TEAM_ABORTED;
  const uint64_t start = count_of(m->own);
  // A member whose counter is retired (all-ones) has no tick to wait for:
  // the ordered scan would wrap at t + 1 and wait on every higher index
  // for ever, so it takes the mutex as an opportunistic member does.
  if (!(t->flags & MT_TEAM_DETERMINISTIC) || start == MT_COUNT_NONE) {
    pthread_mutex_lock(&t->team_mutex);
  } else {
    const int st = det_lock_wait(m, t);
    if (st != 0) return st;
  }
  t->owner.store(m, std::memory_order_relaxed);
  if (abort_test(m, t)) {
    mt_unlock(m, t);
    return MT_TEAM_ABORTED;
  }
  return 0;
}

namespace {

// The deterministic wait of mt_lock_object: 0 with the team mutex held, or
// 9034.
int det_lock_wait(MtThread *m, MtTeam *t) {
  MtPool *pool = t->pool;
  for (;;) {
    const uint64_t tick = count_of(m->own);
    uint64_t v = pool_read_change(pool);
    for (;;) {
      if (scan_members(m, t, tick) != 0) return MT_TEAM_ABORTED;
      pthread_mutex_lock(&pool->mutex);
      const uint64_t now = pool->change_counter.load(std::memory_order_acquire);
      const bool handover = pool->handover_count.load(std::memory_order_acquire) != 0;
      pthread_mutex_unlock(&pool->mutex);
      if (!handover && now == v) break;
      if (handover) wait_handover(pool);
      v = now;
    }
    if (abort_test(m, t)) return MT_TEAM_ABORTED;
    const uint32_t release = t->release_seq.load(std::memory_order_seq_cst);
    if (pthread_mutex_trylock(&t->team_mutex) == 0) {
      const uint64_t last = t->last_release_tick.load(std::memory_order_acquire);
      if (last < tick) {
        // Owner before count: whoever passes its scan on the new count and
        // then finds the mutex held sees a real holder.
        t->owner.store(m, std::memory_order_seq_cst);
        mt_clock_store(m->own, tick + 1);
        return 0;
      }
      mt_clock_store(m->own, last + 1);
      pthread_mutex_unlock(&t->team_mutex);
    } else if (t->owner.load(std::memory_order_seq_cst) == nullptr) {
      // Held only for a moment by a member that found the lock released at
      // or after its tick and moves past the release: no holder, so this is
      // no failed attempt; counting one would make the grant tick depend on
      // timing. Try again.
      _mm_pause();
    } else {
      // Held by another member: move on to where the attempts would lead.
      uint64_t next = failed_attempt_count(m, t, tick);
      if (next > tick + 1 && !jump_still_valid(pool, t, release, v)) next = tick + 1;
      mt_clock_store(m->own, next);
    }
  }
}

}  // namespace

int mt_team_lock(MtThread *m) { return mt_lock_object(m, m->team); }

void mt_unlock(MtThread *m, MtTeam *t) {
  const uint64_t c = count_of(m->current);
  if (m->aborting) m->abort_tick.store(c + 1, std::memory_order_relaxed);
  t->owner.store(nullptr, std::memory_order_relaxed);
  // A holder whose counter is retired (all-ones: idle, suspended, borrowed
  // without ticks) releases at no tick; as the last release tick its
  // all-ones would refuse the lock to every later waiter for ever.
  if ((t->flags & MT_TEAM_DETERMINISTIC) && c != MT_COUNT_NONE)
    t->last_release_tick.store(c, std::memory_order_release);
  pthread_mutex_unlock(&t->team_mutex);
  if (c != MT_COUNT_NONE) mt_clock_store(m->current, c + 1);
  note_release(t);
}

void mt_team_unlock(MtThread *m) { mt_unlock(m, m->team); }

uint64_t mt_team_min_tick(MtThread *m, MtTeam *t, uint32_t *out_index) {
  MtPool *pool = t->pool;
  uint64_t v = pool_read_change(pool);
  uint64_t value;
  uint32_t index;
  for (;;) {
    value = count_of(m->own);
    index = m->index;
    bool past_self = false;
    for (uint32_t k = 0; k < t->n; ++k) {
      MtThread *x = t->members[k];
      if (x == nullptr) continue;
      const uint64_t xc = count_of(x->own);
      if (xc < value || (past_self && xc == value)) {
        value = xc;
        index = x->index;
      }
      if (x->index == m->index) past_self = true;
    }
    pthread_mutex_lock(&pool->mutex);
    const uint64_t now = pool->change_counter.load(std::memory_order_acquire);
    const bool handover = pool->handover_count.load(std::memory_order_acquire) != 0;
    pthread_mutex_unlock(&pool->mutex);
    if (!handover && now == v) break;
    v = now;
  }
  if (out_index != nullptr) *out_index = index;
  return value;
}

uint64_t mt_thread_suspend_ticks(MtThread *m) {
  m->flags |= MT_THREAD_SUSPENDED;
  m->saved_count = count_of(m->current);
  mt_clock_store(m->current, MT_COUNT_NONE);
  return m->saved_count;
}

void mt_thread_resume_ticks(MtThread *m, uint64_t count) {
  m->flags &= ~MT_THREAD_SUSPENDED;
  m->saved_count = 0;
  if (m->team != nullptr && m->team->pool != nullptr) {
    pool_set_count(m->team->pool, m->current, count);
  } else {
    mt_clock_store(m->current, count);
  }
}

// ---- queries ------------------------------------------------------------------------

uint32_t mt_thread_index(const MtThread *m) { return m != nullptr ? m->index : 0; }
MtTeam *mt_thread_team(const MtThread *m) { return m != nullptr ? m->team : nullptr; }
MtTeam *mt_team_parent(const MtTeam *t) { return t != nullptr ? t->parent : nullptr; }

int mt_team_is_deterministic(const MtThread *m) {
  return m != nullptr && m->team != nullptr && (m->team->flags & MT_TEAM_DETERMINISTIC) ? 1 : 0;
}

uint32_t mt_team_thread_count(const MtTeam *t) { return t != nullptr ? t->n : 0; }

uint32_t mt_team_busy_count(const MtThread *m) {
  return m != nullptr && m->team != nullptr ? m->team->busy_count.load(std::memory_order_relaxed)
                                            : 0;
}

int64_t mt_team_idle_count(const MtThread *m) {
  return m != nullptr && m->team != nullptr ? m->team->idle_count.load(std::memory_order_relaxed)
                                            : 0;
}

int32_t mt_team_id(const MtTeam *t) { return t != nullptr ? t->team_id : 0; }
uint32_t mt_team_level(const MtTeam *t) { return t != nullptr ? t->level : 0; }
DetClock *mt_thread_clock(const MtThread *m) { return m != nullptr ? m->current : nullptr; }
void **mt_thread_user_data(MtThread *m) { return m != nullptr ? &m->user_slot : nullptr; }

int mt_thread_in_aborted_team(const MtThread *m) {
  return m != nullptr && chain_aborted(m->team) ? 1 : 0;
}

pthread_t mt_self() { return pthread_self(); }
