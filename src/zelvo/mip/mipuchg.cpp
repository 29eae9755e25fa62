// Problem type changes.
#include "zelvo/mip/mipuchg.h"

#include "zelvo/mip/mipload.h"
#include "zelvo/model/load.h"

int mipuchg_chgprobtype(ZLVENV *env, ZLVLP *lp, int32_t type, int32_t) {
  if (!lp || !lp->lpdata) return 1009;
  if (lp->probtype == type) return 0;
  if (type != ZLV_PROB_LP || lp->qpdata || lp->qcdata || lp->mipdata) return 1811;
  mipload_freesos(env, lp);
  lp->probtype = ZLV_PROB_LP;
  return 0;
}
