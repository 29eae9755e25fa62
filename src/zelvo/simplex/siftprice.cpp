// Dynamic rows of the dual simplex: the record's release. The scheme
// itself (set-up, checks, row additions, the finish and the state query)
// lives with the dual driver's dynamic-row code.
#include "zelvo/simplex/siftprice.h"

#include "zelvo/model/load.h"
#include "zelvo/simplex/dualopt.h"

void siftprice_free(ZLVENV *env, ZLVLP *lp) {
  if (lp != nullptr && lp->dual != nullptr) dualopt_dynrows_free(env, lp);
}
