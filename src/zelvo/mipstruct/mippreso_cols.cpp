// Dual reductions of the mixed-integer presolve through singleton columns.
#include "zelvo/mipstruct/mippreso_pass.h"

#include "zelvo/presolve/preutil.h"

// Bodies not built yet: each answers 1811.
int mippreso_fix_dominated_singletons(ZLVENV *, ZLVLP *) { return 1811; }
int mippreso_fix_column_at_upper(ZLVENV *, PresolveState *, int32_t, int32_t) { return 1811; }
int mippreso_dual_bounds_from_singletons(ZLVENV *, PresolveState *, int32_t *counter) {
  if (counter != nullptr) *counter = -1;
  return 1811;
}
