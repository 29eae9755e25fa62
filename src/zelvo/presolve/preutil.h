// Presolve state of a problem: the hooks model changes call.
#pragma once
#include "zelvo.h"

// Drops the problem's presolve state and its presolved problem. No
// operation of this build keeps a presolve state, so there is nothing to drop.
void preutil_free_presolve(ZLVENV *env, ZLVLP *lp);
