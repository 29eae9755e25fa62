// Read-write locks guarding shared solver data, and the lock ring: a fixed
// cycle of slots through which threads pass a token in turn.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "zelvo.h"

struct MtEvent;

// State words of a ZlvRwLock.
inline constexpr uint64_t ZLVLOCK_SETTING_UP = 0xdeadbeef;
inline constexpr uint64_t ZLVLOCK_READY = 0xcafebabe;
inline constexpr uint64_t ZLVLOCK_DESTROYED = 0xfee1dead;

// A read-write lock in which waiting writers win over new readers. Users
// take it with pthread_rwlock_rdlock / pthread_rwlock_wrlock and add the
// wall-clock seconds they waited to their environment's lock-wait seconds
// (debug_lock_wait_add).
struct ZlvRwLock {
  pthread_rwlock_t lock;
  ZLVENV *root_env;
  uint64_t state;
};

int zlvlock_rw_init(ZLVENV *env, ZlvRwLock *lock);
// Returns the destroy result for a ready lock, 0xdeadbeef for one whose
// set-up failed, 0xcafebabe for any other state; the state becomes
// 0xfee1dead.
uint64_t zlvlock_rw_destroy(ZlvRwLock *lock);

// Convenience forms that take the lock and add the seconds waited to the
// environment's lock-wait seconds; 0 or the pthread result.
int zlvlock_rw_rdlock(ZLVENV *env, ZlvRwLock *lock);
int zlvlock_rw_wrlock(ZLVENV *env, ZlvRwLock *lock);
int zlvlock_rw_unlock(ZlvRwLock *lock);

// The lock ring. Slot 0 passes first; the turn then goes 1, 2, ..., n-1, 0.
struct ZlvLockRing {
  pthread_mutex_t mutex;
  int32_t n;
  int32_t mutex_ready;
  MtEvent *events;
  uint64_t *waiting_tick;
  uint64_t *release_tick;
  ZLVENV **waiting_env;
  ZLVENV *env;  // root environment of the one given at set-up
};

int zlvlock_array_init(ZLVENV *env, ZlvLockRing *ring, int n);
void zlvlock_array_destroy(ZLVENV *env, ZlvLockRing *ring);
// Waits for the slot's turn (range-checked: 1003 for a bad slot or no
// environment); adds the seconds waited to env's lock-wait seconds.
int zlvlock_acquire_timed(ZlvLockRing *ring, int slot, ZLVENV *env);
int zlvlock_release_ring(ZlvLockRing *ring, int slot, ZLVENV *env);
