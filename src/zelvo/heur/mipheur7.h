// Parameter profiles of sub-solves: the sub-MIP profile that every
// auxiliary MIP solve inside a running optimisation receives on its child
// environment, the plain profile of the plain child opener, and the raw
// writer for values the setters would refuse.
#pragma once

#include <cstdint>

#include "zelvo.h"

// Applies the sub-MIP profile to env, a child environment the caller owns:
// the expensive or recursive parts of the MIP solver (several cut
// families, symmetry, folding, decomposition, incumbent files, nested
// heuristics) are switched off and the sub-MIP algorithm settings move
// into the ordinary slots. Charged to the dummy tick counter. Applying it
// twice gives the same parameters as applying it once.
void mipheur7_subparams(ZLVENV *env);

// Switches folding off on env (the profile of plain child environments).
void mipheur7_plainparams(ZLVENV *env);

// Writes an int or long parameter's slot directly, without the setter's
// range check or side effects: for values outside the public range on a
// child environment (a solution pool capacity of -1). 0, or 1013 for an
// id that is not an int or long parameter or an int parameter given a
// value beyond 32 bits. Never use it on a caller's environment.
int mipheur7_setraw(ZLVENV *env, int id, int64_t value);
