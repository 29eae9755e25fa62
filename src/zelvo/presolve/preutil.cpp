// Presolve state hooks.
#include "zelvo/presolve/preutil.h"

void preutil_free_presolve(ZLVENV *, ZLVLP *) {}
