// The two process-wide locks the number-conversion routines take around
// their shared caches.
#ifndef ZELVO_RUNTIME_GDTOALOCK_H
#define ZELVO_RUNTIME_GDTOALOCK_H

void gdtoa_acquire_lock(int n);
void gdtoa_release_lock(int n);

#endif  // ZELVO_RUNTIME_GDTOALOCK_H
