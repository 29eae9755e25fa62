// Activities of the quadratic constraints as the interface reports them.
#pragma once
#include <cstdint>

#include "zelvo.h"

// x'Qx + a'x of constraints begin..end from the problem's solution, or
// from the MIP incumbent of a MIP without one (1217 with neither).
int qcon_getxqxax(ZLVENV *env, ZLVLP *lp, double *act, int32_t begin, int32_t end);
