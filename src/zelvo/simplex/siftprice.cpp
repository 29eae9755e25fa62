// Dynamic rows of the dual simplex: the record's release and the state
// query. The scheme itself (set-up, checks, row additions and the finish)
// lives with the dual driver's dynamic-row code.
#include "zelvo/simplex/siftprice.h"

#include "zelvo/model/load.h"
#include "zelvo/simplex/dualopt.h"

void siftprice_free(ZLVENV *env, ZLVLP *lp) {
  if (lp != nullptr && lp->dual != nullptr) dualopt_dynrows_free(env, lp);
}

int32_t siftprice_mode(const ZLVLP *lp) {
  return lp != nullptr && lp->dual != nullptr && lp->dual->dynrows != nullptr ? 1 : 0;
}
