// Backward solve with the transposed factor L': y is overwritten with x,
// where L'*x = y; one or two right-hand sides.
#pragma once
#include "zelvo.h"

struct SparseFactor;

int edbsolve_solve(ZLVENV *env, SparseFactor *f, double *y);
int edbsolve_solve2(ZLVENV *env, SparseFactor *f, double *y1, double *y2);
