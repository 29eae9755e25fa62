// Condition of the factorised basis.
#include "zelvo/simplex/quality.h"

#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"

int quality_kappa_capped(ZLVENV *env, ZLVLP *lp, double *kappa, double cap) {
  if (kappa != nullptr) *kappa = -1.0;
  if (!ouris_is_problem(lp)) return 1009;
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  // A quadratic program's basis lives in the KKT working problem of its
  // quadratic simplex.
  ZLVLP *p = ouris_is_qp(lp) ? (lp->qpdata != nullptr ? lp->qpdata->kkt : nullptr) : lp;
  if (p == nullptr || !ouris_has_factor(p)) return 1258;
  double est = -1.0;
  st = lu_visit(p->factor, [&]<class R, class I>() {
    return solve_condition<R, I>(env, p, &est, cap);
  });
  if (kappa != nullptr) *kappa = st == 0 ? est : -1.0;
  return st;
}

int quality_get_kappa(ZLVENV *env, ZLVLP *lp, double *kappa) {
  return quality_kappa_capped(env, lp, kappa, 1e37);
}
