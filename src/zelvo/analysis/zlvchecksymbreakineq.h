// Data check: Long chains of symmetry-breaking inequalities between binary
// variables.
#pragma once
#include "zelvo.h"

int zlvcheck_symmetry_breaking(ZLVENV *env, ZLVLP *lp);
