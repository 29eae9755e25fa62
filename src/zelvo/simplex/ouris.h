// Problem-state test of the optimisers that reads the simplex work records:
// whether the tolerances a problem's work records were made with are still
// within the current parameters.
#pragma once

#include "zelvo.h"

int ouris_simplex_work_tolerances_hold(ZLVENV *env, const ZLVLP *p);
