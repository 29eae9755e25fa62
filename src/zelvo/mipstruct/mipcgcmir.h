// Complemented mixed-integer rounding of one base row (generator kind 3 of
// the cut framework).
#pragma once

#include <cstdint>

#include "zelvo.h"

struct SeparationContext;
struct CutRow;
struct DetClock;

// base: sum a_j x_j <= beta over columns and slacks; x: the point over
// columns and slacks. use_vub: substitute variable upper bounds of the
// context's partner array; slack_ub: let slacks be complemented to their
// upper bound; w: bound-choice weight; tolA: margin of the fractional part
// of the scaled rhs from 0 and 1; tolB: acceptance tolerance (negative).
// On a cut, out holds it over structural columns (not rescaled) and
// *violation its violation; *delta the scaling factor chosen (each optional,
// 0 on entry). 0 or the status of the work arrays.
int mipcgcmir_generate(ZLVENV *env, SeparationContext *ctx, CutRow *base, const double *x, int use_vub,
                       int slack_ub, double w, double tolA, double tolB, CutRow *out, double *delta,
                       double *violation, DetClock *clock);

// Finishing shared by the rounding generators: level raised above the base
// row's, slacks replaced by their rows, an empty row with a negative rhs
// made a contradiction, coefficients below largest / range_limit moved to
// their bounds, tidied with threshold 1e-6 and the acceptance test
// (violation over the largest coefficient at least tolB and at least -tolB
// per entry). Clears out when the row fails; returns the violation kept.
double mipcgcmir_finish(SeparationContext *ctx, const CutRow *base, const double *x, double range_limit,
                        double tolB, CutRow *out);
