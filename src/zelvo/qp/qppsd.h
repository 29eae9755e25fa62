// Quick convexity test of Q: the diagonal and the 2x2 principal minors, then
// the factor's statistics when a factor is kept.
#pragma once

#include "zelvo.h"

struct DetClock;

int qppsd_quicktest(const ZLVLP *lp, int strict, DetClock *clock);
