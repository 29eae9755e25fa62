// Dynamic rows of the dual simplex. The scheme keeps rows out through the
// disable record, which this build does not create; the scheme therefore
// never runs and no record is ever made.
#include "zelvo/simplex/siftprice.h"

#include "zelvo/model/load.h"
#include "zelvo/simplex/dualopt.h"

void siftprice_free(ZLVENV *, ZLVLP *lp) {
  // Nothing can hang a record here (see above).
  if (lp != nullptr && lp->dual != nullptr) lp->dual->dynrows = nullptr;
}

int32_t siftprice_mode(const ZLVLP *lp) {
  return lp != nullptr && lp->dual != nullptr && lp->dual->dynrows != nullptr ? 1 : 0;
}
