// Process-wide locks of the number-conversion routines.
#include "zelvo/runtime/gdtoalock.h"

#include <pthread.h>

namespace {

pthread_mutex_t lckgdtoa[2] = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER};

}  // namespace

// An n other than 0 or 1 is ignored here and in the release, so such a call excludes nobody.
void gdtoa_acquire_lock(int n) {
  if (n == 0 || n == 1) pthread_mutex_lock(&lckgdtoa[n]);
}

void gdtoa_release_lock(int n) {
  if (n == 0 || n == 1) pthread_mutex_unlock(&lckgdtoa[n]);
}
