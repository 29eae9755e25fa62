// Writing the presolved form of a problem as a SAV model file.
#pragma once

#include "zelvo.h"

// Writes the presolved problem to the device, or else to the named file,
// and stores the objective constant presolve moved out of the problem
// (0 when nothing was written). 1070 for a multi-objective problem; 1811
// while the presolve engine is not part of the build.
int preutil_preslvwrite(ZLVENV *env, ZLVLP *lp, const char *file, ZLVIODEV *device,
                        double *objoff);
