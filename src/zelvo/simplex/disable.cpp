// Hooks of the disable record called by the model changes. No operation of
// this build creates a disable record, so a problem never holds one here;
// a record from elsewhere cannot be maintained and is refused.
#include "zelvo/simplex/disable.h"

#include "zelvo/model/load.h"

void disable_reset(ZLVENV *, ZLVLP *) {}

int disable_rebuild_rowmap(ZLVENV *, ZLVLP *lp) {
  if (!lp || !lp->lpdata || !lp->lpdata->disable) return 0;
  return 1811;
}
