// Starts carried into the presolved problem.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Carries the problem's advanced start into its presolved problem for the
// method (1 primal, 2 dual): its values, or values derived from its basis,
// crushed and installed there without statuses. 0 (also when there is
// nothing to carry) or a status.
int crushstart_crush_start(ZLVENV *env, ZLVLP *lp, int32_t method);
// The start crush of the LP entry: nonzero when the presolved problem
// cannot take the start (the caller then solves the full problem).
int crushstart_lp_start(ZLVENV *env, ZLVLP *lp, int32_t method);
