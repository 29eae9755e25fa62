// Quadratic objective hooks of the model changes.
#include "zelvo/qp/qp.h"

void qp_newcols(ZLVLP *, int32_t, DetClock *) {}

int qp_merge_entries(ZLVENV *, ZLVLP *, int64_t count, const int32_t *, const int32_t *,
                     const double *) {
  return count > 0 ? 1811 : 0;
}
