// Column scaling of Q: a stored entry is Q(i,j) / (c_i c_j).
#pragma once

#include "zelvo.h"

struct DetClock;

void qpscale_apply(ZLVLP *lp, const double *colscale, DetClock *clock);
void qpscale_unapply(ZLVLP *lp, const double *colscale, DetClock *clock);
