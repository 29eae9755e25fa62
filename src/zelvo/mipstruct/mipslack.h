// Zero-cost binary shifting in the node LP: fractional basic binaries of
// objective 0 whose rows have room are moved to 0 or 1, and the LP is
// brought back to an optimal basis in which they sit at those values.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Up to ten rounds of shifting on the node LP's current simplex solution:
// 0 when nothing moved or the LP ended optimal at the moved point, 1262
// when the LP has no basis at the start of a round, the status of a
// failing query or single-pivot call, or the status of the re-solve that
// follows a push ending in a basis that is not optimal. Every path lifts
// the fixings of the moves from the LP's bounds; a failure also puts back
// the basis held on entry and solves the LP again with the method of its
// entry solution. eps is the integrality tolerance.
int mipslack_shift_binaries(ZLVENV *env, ZLVLP *lp, const char *ctype, double eps);
