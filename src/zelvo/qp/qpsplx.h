// The QP simplex: bounds of the KKT problem kept in step with the QP.
#pragma once

#include "zelvo.h"

// Copies the QP's column bounds onto the KKT problem's x columns and the
// bounds of each range column onto the slack of its own row, then repairs
// the statuses of a stored KKT basis against the new bounds.
void qpsplx_sync_bounds(ZLVENV *env, ZLVLP *qp);
