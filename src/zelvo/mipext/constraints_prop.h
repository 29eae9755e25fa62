// Bound propagation of piecewise-linear and indicator constraints: the
// propagator registration entries of the two kinds.
#pragma once

#include "zelvo.h"

struct PropagationContext;

// One bound propagator per constraint.
int constraints_pwl_register(ZLVENV *env, ZLVLP *lp, PropagationContext *ctx, void *record);
int constraints_ind_register(ZLVENV *env, ZLVLP *lp, PropagationContext *ctx, void *record);
