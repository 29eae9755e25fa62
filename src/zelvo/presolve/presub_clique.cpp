// Clique coefficient strengthening of the mixed-integer presolve.
#include "zelvo/presolve/presub.h"
#include "zelvo/presolve/preutil.h"

// In progress: no changes yet.
int presub_clique_coefficients(ZLVENV *, PresolveState *) { return 0; }
