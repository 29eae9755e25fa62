// Data check: Rows whose coefficients are exact fractions, with the factor
// that would make them integral.
#pragma once
#include "zelvo.h"

int zlvcheck_fractions(ZLVENV *env, ZLVLP *lp);
