// Subset rows of the mixed-integer presolve.
#include "zelvo/presolve/presub.h"

#include "zelvo/presolve/preutil.h"

// Body follows; until then the reduction answers that it is not available.
int presub_subset_rows(ZLVENV *, PresolveState *, double *) { return 1811; }
