// Forward solve with the unit lower triangular factor L: b is overwritten
// with y, where L*y = b; one or two right-hand sides.
#pragma once
#include "zelvo.h"

struct SparseFactor;

int edfsolve_solve(ZLVENV *env, SparseFactor *f, double *b);
int edfsolve_solve2(ZLVENV *env, SparseFactor *f, double *b1, double *b2);
