// Binary search over an ascending int32 array, as the indefinite solver
// uses it to find rows in supernode row lists.
#pragma once
#include <cstdint>

#include "zelvo/runtime/detmt.h"

// Index of value in a[0..len) with *notfound 0, or the insertion place
// (the first entry greater than value) with *notfound 1. One work unit per
// probe goes to the counter.
int32_t indefbinsearch_find(int32_t value, const int32_t *a, int32_t len, int32_t *notfound,
                            DetClock *clock);
