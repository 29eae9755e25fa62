// Barrier dispatcher: closed forms for problems without rows or columns,
// the normal-equations barrier otherwise, and the mapping of its ending
// code with the status texts; the release of a problem's barrier model.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/barrier/barpdpc.h"

// Returns the ending code (1, 2, 3, 5, 6, 10, 11, 13, 20, 21, 22, 25) or a
// negated code (an error, already printed where the rules say so).
int zlvbar_solve(ZLVENV *env, ZLVLP *lp, BarrierOutput *out);
void bar_freedata(ZLVENV *env, ZLVLP *lp);
