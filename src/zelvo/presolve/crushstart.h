// Starts carried into the presolved problem.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Crushes the problem's start (statuses, values or both) into its
// presolved problem for the method; nonzero when it cannot.
int crushstart_lp_start(ZLVENV *env, ZLVLP *lp, int32_t method);
