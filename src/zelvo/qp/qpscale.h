// Column scaling of Q: a stored entry is Q(i,j) / (c_i c_j).
#pragma once

#include "zelvo.h"

struct DetClock;

void qpscale_apply(ZLVLP *lp, const double *colscale, DetClock *clock);
void qpscale_unapply(ZLVLP *lp, const double *colscale, DetClock *clock);

// Row and column factors of a KKT problem from the structure of its matrix
// (the diagonal of Q, the rows of the QP) and its objective factor; the
// caller applies them. 0, 1001, or 1004 for a problem without a KKT layout.
int qpscale_kkt(ZLVENV *env, ZLVLP *lp);
// The objective factor of a KKT problem put in force when its data are
// scaled (the objective constant is divided by it) and taken out again.
void qpscale_kkt_apply_offset(ZLVLP *lp);
void qpscale_kkt_unapply_offset(ZLVLP *lp);
