/*
 * Halves an ascending range until the value or its insertion place is found.
 */
#include "zelvo/barrier/indefbinsearch.h"

int32_t indefbinsearch_find(int32_t value, const int32_t *a, int32_t len, int32_t *notfound,
                            DetClock *clock) {
  int32_t lo = 0, hi = len - 1;
  uint64_t probes = 0;
  while (hi >= lo) {
    const int32_t mid = lo + (hi - lo) / 2;
    ++probes;
    if (a[mid] == value) {
      *notfound = 0;
      detclock_charge(clock, probes);
      return mid;
    }
    if (a[mid] < value)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  *notfound = 1;
  detclock_charge(clock, probes);
  // Searching {2, 5, 9} for 6 probes 5, then 9, and ends with lo = 2.
  return lo;
}
