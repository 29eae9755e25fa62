// Row strengthening by a small sub-MIP: the row a'x <= rhs is bounded over
// a side row b'x <= beta that holds at every feasible point.
#pragma once

#include <cstdint>

#include "zelvo.h"

// Lowers *rhs to the best bound of max a'x over the side row (a sub-MIP in
// a child environment, node limit 1000, the sub-MIP profile), then lifts
// and lowers the coefficients of the 0-1 columns one by one from the
// bounds with each fixed at 1 and at 0. The side row must hold 1 to 100
// binary ('B') columns whose coefficients share one magnitude, else
// nothing changes. The row's arrays need room for its entries plus the
// side row's columns it lacks (they may be appended). *changes is 0 when
// nothing changed; the row, *n and *rhs are written only when it is
// positive. The side arrays may alias the row's. 0, 1001 or the failing
// status of the child environment, the problem or the optimiser.
int mipivar_strengthen_by_submip(ZLVENV *env, const char *ctype, const double *lb, const double *ub, int32_t *n,
                                 double *rhs, double beta, int32_t *ind, double *val, int32_t side_n,
                                 const int32_t *side_ind, const double *side_val, int32_t *changes);
