// Row passes of the mixed-integer presolve: bound strengthening and
// coefficient reduction.
#include "zelvo/mipstruct/mippreso_pass.h"

#include "zelvo/presolve/preutil.h"

// Bodies not built yet: the strengthening answers 1811, the reduction
// changes nothing.
int mippreso_strengthen_bounds(ZLVENV *, ZLVLP *, TimerRecord *) { return 1811; }
int mippreso_check_column_bounds(ZLVENV *, PresolveState *) { return 1811; }
void mippreso_reduce_coefficients(PresolveState *, DetClock *) {}
