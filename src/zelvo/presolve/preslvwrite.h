// Writing the presolved form of a problem as a SAV model file.
#pragma once

#include "zelvo.h"

// Writes the presolved problem to the device, or else to the named file,
// and stores the objective constant presolve moved out of the problem
// (0 when nothing was written). A presolved problem that is still current
// is written and kept; otherwise the problem is presolved afresh and the
// presolve state dropped again. 1070 for a multi-objective problem, 1103
// when presolve leaves no presolved problem, 1123/1124 when it proves the
// problem infeasible or unbounded.
int preutil_preslvwrite(ZLVENV *env, ZLVLP *lp, const char *file, ZLVIODEV *device,
                        double *objoff);
