// Data check: Big-M structures of a mixed-integer model: huge binary
// coefficients that switch rows, binary links with a large ratio, and a
// binary coefficient that dwarfs the rest of its row.
#pragma once
#include "zelvo.h"

int zlvcheck_big_m(ZLVENV *env, ZLVLP *lp);
