// Special ordered sets in branching: the default weights given to sets
// read without weights.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct NameSet;

// Every set whose weights are all within 1e-13 of zero (a set without
// members included) is weighted 1, 2, 3, ... in member order; the first
// five such sets are named in a warning, the rest summed up in one line.
// Returns the number of sets weighted.
int32_t mipbbsos_default_weights(ZLVENV *env, int32_t count, const int64_t *begins, double *weights,
                                 const NameSet *names);
