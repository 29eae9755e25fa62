// Dense kernel of the factorisation: left-looking LU of a dense block with
// partial row pivoting and deferral of numerically dependent columns.
// Declarations live in lu/factor.h (densefac_factorize).
#pragma once
#include "zelvo/lu/factor.h"
