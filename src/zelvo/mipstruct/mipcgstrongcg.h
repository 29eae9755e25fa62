// Strong Chvatal-Gomory rounding of one base row (generator kind 5 of the
// cut framework).
#pragma once

#include <cstdint>

#include "zelvo.h"

struct SeparationContext;
struct CutRow;
struct DetClock;

// base: sum a_j x_j <= beta over columns and slacks; x: the point over
// columns and slacks; w: bound-choice weight; tolA: margin of the
// fractional part of the scaled rhs from 0 and 1; tolB: acceptance
// tolerance (negative). Continuous terms are relaxed away. On a cut, out
// holds it (not rescaled) and *violation its violation (optional, 0 on
// entry). 0 or the status of the work arrays.
int mipcgstrongcg_generate(ZLVENV *env, SeparationContext *ctx, CutRow *base, const double *x, CutRow *out,
                           double *violation, double w, double tolA, double tolB, DetClock *clock);

// Strong Chvatal-Gomory rounding of t for the fractional part f0 of the
// scaled rhs and k = ceil(1/f0 - 1e-6) - 1.
double mipcgstrongcg_round(double t, double f0, int32_t k);
