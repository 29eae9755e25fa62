// Load-module operations of the callable interface that reach into the
// engines' records: a network copied into a problem and the removal of
// small coefficients from every part of a model.
#pragma once

#include "zelvo.h"

int load_copynettolp(ZLVENV *env, ZLVLP *lp, ZLVNET *net);
int load_cleanup(ZLVENV *env, ZLVLP *lp, double tolerance);
