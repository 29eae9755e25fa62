/*
 * Tries the lock without blocking first, so that the uncontended path reads no clock; only the
 * blocking take after a failed try is timed, and its wait, raised to 0 if negative, goes to a
 * non-null environment.
 */
#include "zelvo/mip/miplock.h"

#include <pthread.h>

#include "zelvo/runtime/debug.h"
#include "zelvo/runtime/zeit.h"

namespace {

template <int (*Try)(pthread_rwlock_t *), int (*Take)(pthread_rwlock_t *)>
int timed(ZLVENV *env, ZlvRwLock *lock) {
  if (Try(&lock->lock) == 0) return 0;
  const double start = zeit_wallclock();
  const int s = Take(&lock->lock);
  double waited = zeit_wallclock_since(start);
  if (waited < 0) waited = 0;
  if (env != nullptr) debug_lock_wait_add(env, waited);
  return s;
}

}  // namespace

int mip_rwlock_rdlock_timed(ZLVENV *env, ZlvRwLock *lock) {
  return timed<pthread_rwlock_tryrdlock, pthread_rwlock_rdlock>(env, lock);
}

int mip_rwlock_wrlock_timed(ZLVENV *env, ZlvRwLock *lock) {
  return timed<pthread_rwlock_trywrlock, pthread_rwlock_wrlock>(env, lock);
}
