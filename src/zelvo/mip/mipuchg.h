// Changes of a problem's type between its linear, mixed-integer and
// quadratic forms.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Changes the problem type; flag is reserved (0). Only the change to a
// linear problem of a problem without quadratic data is available in this
// build (the mixed-integer data is dropped); any other change answers 1811.
int mipuchg_chgprobtype(ZLVENV *env, ZLVLP *lp, int32_t type, int32_t flag);
