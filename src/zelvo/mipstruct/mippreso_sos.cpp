// Special ordered sets in the mixed-integer presolve.
#include "zelvo/mipstruct/mippreso_pass.h"

#include "zelvo/presolve/preutil.h"

// Bodies not built yet: the reductions answer 1811, the upkeep changes
// nothing.
int mippreso_sos_redundant(ZLVENV *, ZLVLP *, PresolveState *) { return 1811; }
int mippreso_sos_analyze(ZLVENV *, PresolveState *, int32_t, int32_t *, int32_t *, double *,
                         int32_t *) {
  return 1811;
}
void mippreso_flag_sos_columns(PresolveState *, int32_t *, DetClock *) {}
void mippreso_compact_sos(ZLVENV *, PresolveState *, int32_t *, int32_t *) {}
int mippreso_transfer_sos_order(ZLVENV *, ZLVLP *, ZLVLP *, const int32_t *) { return 1811; }
