#include "zelvo/simplex/ouris.h"

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/primopt.h"

namespace {

double param_dbl(ZLVENV *env, int id) {
  double v = 0;
  zlvparams_get_dbl(env, id, &v);
  return v;
}

}  // namespace

int ouris_simplex_work_tolerances_hold(ZLVENV *env, const ZLVLP *p) {
  if (p == nullptr || p->simplex == nullptr || env == nullptr) return 0;
  const double feas = param_dbl(env, 1016);
  const double opt = param_dbl(env, 1014);
  const double mark = param_dbl(env, 1013);
  const SimplexWork *w = p->simplex;
  // The work record's own thresholds: its stored feasibility tolerance and
  // its second tolerance.
  if (w->feas_tol > feas || w->tol2 > opt) return 0;
  // Pricing tolerances of the primal simplex work record, else of the dual.
  double price_opt = 0.0, price_feas = 0.0;
  if (p->primal != nullptr) {
    price_opt = p->primal->opt_tol;
    price_feas = p->primal->work_feas_tol;
  } else if (p->dual != nullptr) {
    price_opt = p->dual->tol_dual;
    price_feas = p->dual->tol_primal;
  }
  if (w->markowitz - 1e-10 > mark || price_opt - 1e-10 > opt || price_feas - 1e-10 > feas)
    return 0;
  return 1;
}
