// Data check: An objective whose coefficients fall into separate magnitude
// groups or mix signs.
#pragma once
#include "zelvo.h"

int zlvcheck_multiobjective(ZLVENV *env, ZLVLP *lp);
