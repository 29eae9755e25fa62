// Activities of the quadratic constraints as the interface reports them.
#include "zelvo/api/qcon_query.h"

#include "zelvo/mip/miputil.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/qp/qcon.h"

int qcon_getxqxax(ZLVENV *env, ZLVLP *lp, double *act, int32_t begin, int32_t end) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  // A MIP without a solution of its own passes only if it has an incumbent.
  if (!ouris_has_solution(lp) && !(ouris_is_mip(lp) && mip_hasincumbent(lp) != 0)) return 1217;
  if (end < begin) return 0;
  s = socpqry_getqconstrslack(env, lp, act, begin, end);
  if (s != 0) return s;
  // The call above left slacks in act; rhs 10 with slack 4 gives activity 6. act counts from
  // begin, records from 0.
  for (int32_t i = begin; i <= end; ++i) act[i - begin] = lp->qcdata->records[i]->rhs - act[i - begin];
  return 0;
}
