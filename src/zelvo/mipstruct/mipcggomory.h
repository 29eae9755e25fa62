// Gomory mixed-integer rounding of one base row that holds with equality
// (generator kind 4 of the cut framework).
#pragma once

#include <cstdint>

#include "zelvo.h"

struct SeparationContext;
struct CutRow;
struct DetClock;

// base: sum a_j x_j = beta over columns and slacks; aux1: basis statuses
// (1 basic) or null; aux2: bound statuses (0 at lower, 1 by the point,
// other at upper) or null. On a cut, out holds it scaled to largest
// coefficient 1 and *violation its normalised violation; otherwise out is
// empty. 0 or the status of the work arrays.
int mipcggomory_generate(ZLVENV *env, SeparationContext *ctx, CutRow *base, const double *x, const int32_t *aux1,
                         const int32_t *aux2, double tolA, double tolB, CutRow *out, double *violation,
                         DetClock *clock);
