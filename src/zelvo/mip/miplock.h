// Timed read-write locking of the shared MIP records: a lock is tried
// first; when it is busy the caller blocks and the wall-clock seconds spent
// waiting are added to the environment's lock-wait total.
#pragma once

#include "zelvo.h"
#include "zelvo/runtime/zlvlock.h"

// 0 or the pthread result of the blocking take.
int mip_rwlock_rdlock_timed(ZLVENV *env, ZlvRwLock *lock);
int mip_rwlock_wrlock_timed(ZLVENV *env, ZlvRwLock *lock);
