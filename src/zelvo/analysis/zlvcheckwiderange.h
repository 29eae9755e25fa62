// Data check: Rows whose coefficient magnitudes span too many orders.
#pragma once
#include "zelvo.h"

int zlvcheck_wide_range(ZLVENV *env, ZLVLP *lp);
