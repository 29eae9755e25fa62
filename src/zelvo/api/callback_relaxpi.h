// Row duals of a node relaxation for a generic callback.
#pragma once

#include <cstdint>

#include "zelvo/env/callback.h"

// Relaxation and branching contexts: the row duals of the node's
// continuous relaxation over the user's problem with the node's bounds,
// solved on a copy in a child environment. Quadratic constraints are
// addressed by qcpi, qcmark, qbegin and qend. The tolerance used is
// written back when the pointer is given. 0, 1232 when the relaxation
// stays infeasible or the solve's status when it stops (outputs untouched
// in both), 1200, 1004, 1811 (another context, or a search more than one
// presolve level from the user's problem), 1 (the user's problem has no
// continuous relaxation), or a code of the copy or solve. The node's
// bounds reach the user's columns through the presolve maps.
int callback_getrelaxationpi(CallbackContext *q, double *pi, int32_t begin, int32_t end, double *qcpi,
                             int32_t *qcmark, int32_t qbegin, int32_t qend, double *tolerance);
