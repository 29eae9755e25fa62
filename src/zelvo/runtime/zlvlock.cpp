// Read-write locks and the lock ring.
#include "zelvo/runtime/zlvlock.h"

#include <immintrin.h>

#include <cerrno>

#include "zelvo/runtime/debug.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int kOutOfMemory = 1001;
constexpr int kBadArgument = 1003;
constexpr int kThreadFailed = 1234;
constexpr int kSyncFailed = 1809;
// Polls of a ring slot's event before its waiter sleeps on it (a few tens
// of microseconds in all).
constexpr int kRingPolls = 32;
constexpr int kRingPausesPerPoll = 64;

DetClock *env_clock(ZLVENV *env) {
  return env != nullptr ? detmt_state_clock(envcore(env)->det) : detmt_dummy_clock();
}

uint64_t umax(uint64_t a, uint64_t b) { return a > b ? a : b; }

// Counters of team members are read by other threads: charge atomically.
void charge(ZLVENV *env, uint64_t work) {
  DetClock *c = env_clock(env);
  if (c == detmt_dummy_clock())
    detclock_charge(c, work);
  else
    mt_clock_charge(c, work);
}

// Sets the count an environment continues from after a ring wait: through
// its team member when it runs in a team, else on its counter directly.
void ring_resume(ZLVENV *env, uint64_t count) {
  if (envcore(env)->team_context != nullptr) {
    par_resume_ticks(env, count);
    return;
  }
  DetClock *c = env_clock(env);
  if (c != detmt_dummy_clock()) mt_clock_store(c, count);
}

}  // namespace

int zlvlock_rw_init(ZLVENV *env, ZlvRwLock *lock) {
  lock->state = ZLVLOCK_SETTING_UP;
  lock->root_env = nullptr;
  if (mt_rwlock_init(&lock->lock) != 0) return kSyncFailed;
  lock->root_env = envcore_root(env, nullptr);
  lock->state = ZLVLOCK_READY;
  return 0;
}

uint64_t zlvlock_rw_destroy(ZlvRwLock *lock) {
  uint64_t result;
  if (lock->state == ZLVLOCK_READY)
    result = static_cast<uint64_t>(pthread_rwlock_destroy(&lock->lock));
  else if (lock->state == ZLVLOCK_SETTING_UP)
    result = ZLVLOCK_SETTING_UP;
  else
    result = ZLVLOCK_READY;
  lock->state = ZLVLOCK_DESTROYED;
  return result;
}

int zlvlock_rw_rdlock(ZLVENV *env, ZlvRwLock *lock) {
  int rc = pthread_rwlock_tryrdlock(&lock->lock);
  if (rc != EBUSY) return rc;
  const double start = zeit_wallclock();
  rc = pthread_rwlock_rdlock(&lock->lock);
  debug_lock_wait_add(env, zeit_wallclock_since(start));
  return rc;
}

int zlvlock_rw_wrlock(ZLVENV *env, ZlvRwLock *lock) {
  int rc = pthread_rwlock_trywrlock(&lock->lock);
  if (rc != EBUSY) return rc;
  const double start = zeit_wallclock();
  rc = pthread_rwlock_wrlock(&lock->lock);
  debug_lock_wait_add(env, zeit_wallclock_since(start));
  return rc;
}

int zlvlock_rw_unlock(ZlvRwLock *lock) { return pthread_rwlock_unlock(&lock->lock); }

int zlvlock_array_init(ZLVENV *env, ZlvLockRing *ring, int n) {
  ring->n = 0;
  ring->mutex_ready = 0;
  ring->events = nullptr;
  ring->env = nullptr;
  if (n <= 0) return kBadArgument;
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 4, sizeof(MtEvent), n, sizeof(uint64_t), n, sizeof(uint64_t), n,
                       sizeof(ZLVENV *), n))
    return kOutOfMemory;
  Allocator *a = envcore(env)->allocator;
  char *block = static_cast<char *>(zlvsys_calloc(a, 1, total));
  if (block == nullptr) return kOutOfMemory;
  const auto round16 = [](uint64_t v) { return (v + 15) & ~uint64_t{15}; };
  ring->events = reinterpret_cast<MtEvent *>(block);
  block += round16(sizeof(MtEvent) * n);
  ring->waiting_tick = reinterpret_cast<uint64_t *>(block);
  block += round16(sizeof(uint64_t) * n);
  ring->release_tick = reinterpret_cast<uint64_t *>(block);
  block += round16(sizeof(uint64_t) * n);
  ring->waiting_env = reinterpret_cast<ZLVENV **>(block);
  for (int i = 0; i < n; ++i) {
    if (mt_event_init(&ring->events[i]) != 0) {
      for (int j = 0; j < i; ++j) mt_event_destroy(&ring->events[j]);
      zlvsys_free(a, &ring->events);
      return kSyncFailed;
    }
  }
  ring->n = n;
  ring->env = envcore_root(env, nullptr);
  mt_event_signal(&ring->events[0]);
  if (pthread_mutex_init(&ring->mutex, nullptr) != 0) {
    for (int j = 0; j < n; ++j) mt_event_destroy(&ring->events[j]);
    zlvsys_free(a, &ring->events);
    ring->n = 0;
    ring->env = nullptr;
    return kThreadFailed;
  }
  ring->mutex_ready = 1;
  charge(env, static_cast<uint64_t>(n));
  return 0;
}

void zlvlock_array_destroy(ZLVENV *env, ZlvLockRing *ring) {
  const int n = ring->n;
  ring->env = nullptr;
  if (ring->mutex_ready) pthread_mutex_destroy(&ring->mutex);
  ring->mutex_ready = 0;
  for (int i = 0; i < n; ++i) mt_event_destroy(&ring->events[i]);
  if (ring->events != nullptr) zlvsys_free(envcore(env)->allocator, &ring->events);
  ring->n = 0;
  if (n > 0) charge(env, static_cast<uint64_t>(n));
}

int zlvlock_acquire_timed(ZlvLockRing *ring, int slot, ZLVENV *env) {
  if (env == nullptr || ring == nullptr || slot < 0 || slot >= ring->n) return kBadArgument;
  const double start = zeit_wallclock();
  DetClock *clock = env_clock(env);
  const uint64_t c = mt_clock_load(clock);
  const int n = ring->n;
  pthread_mutex_lock(&ring->mutex);
  if (mt_event_poll(&ring->events[slot])) {
    ring->waiting_tick[slot] = 0;
    const uint64_t prev = ring->release_tick[(slot + n - 1) % n];
    if (clock != detmt_dummy_clock()) mt_clock_store(clock, umax(c, prev) + 1);
    pthread_mutex_unlock(&ring->mutex);
  } else {
    ring->waiting_env[slot] = env;
    ring->waiting_tick[slot] = c;
    par_suspend_ticks(env);
    pthread_mutex_unlock(&ring->mutex);
    // The turn usually comes within microseconds when the threads ahead
    // only pass through: poll a little before sleeping on the event.
    bool passed = false;
    for (int round = 0; round < kRingPolls && !passed; ++round) {
      for (int k = 0; k < kRingPausesPerPoll; ++k) _mm_pause();
      passed = mt_event_poll(&ring->events[slot]) != 0;
    }
    if (!passed) mt_event_wait(&ring->events[slot]);
  }
  debug_lock_wait_add(env, zeit_wallclock_since(start));
  return 0;
}

int zlvlock_release_ring(ZlvLockRing *ring, int slot, ZLVENV *env) {
  if (env == nullptr || ring == nullptr || slot < 0 || slot >= ring->n) return kBadArgument;
  const int j = (slot + 1) % ring->n;
  const uint64_t c = mt_clock_load(env_clock(env));
  pthread_mutex_lock(&ring->mutex);
  ring->release_tick[slot] = c;
  if (ZLVENV *waiter = ring->waiting_env[j]) {
    ring_resume(waiter, umax(c, ring->waiting_tick[j]) + 1);
    ring->waiting_env[j] = nullptr;
  }
  mt_event_signal(&ring->events[j]);
  pthread_mutex_unlock(&ring->mutex);
  return 0;
}
