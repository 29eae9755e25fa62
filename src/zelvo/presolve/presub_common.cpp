// Common sum extraction of the mixed-integer presolve.
#include "zelvo/presolve/presub.h"
#include "zelvo/presolve/preutil.h"

// In progress: no changes yet.
int presub_extract_common_sums(ZLVENV *, PresolveState *, const int32_t *, int32_t) { return 0; }
int presub_replace_common_sum(ZLVENV *, PresolveState *, int32_t, int32_t, int32_t, int32_t,
                              double, double, int, int, int32_t *, StampMarks *, StampMarks *,
                              int32_t, const double *, int32_t *changed, int32_t *, int32_t *) {
  if (changed != nullptr) *changed = 0;
  return 0;
}
