// The LP simplex entry. It takes its path for a problem that is not
// presolved, whatever the presolve switch says, and prints nothing about
// presolve: without postsolve a presolved solution could not be carried
// back to the problem.
#include "zelvo/simplex/lpsolve.h"

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/mbaserw.h"
#include "zelvo/lu/lu.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/primopt.h"

namespace {

// Parameters the entry changes for the call and restores on every exit.
struct SavedParams {
  ZLVENV *env;
  int32_t advind = 0, perind = 0, preind = 0, folding = 0, p1043 = 0, p1137 = 0;
  explicit SavedParams(ZLVENV *e) : env(e) {
    zlvparams_get_int(env, ZLV_PARAM_ADVIND, &advind);
    zlvparams_get_int(env, ZLV_PARAM_PERIND, &perind);
    zlvparams_get_int(env, ZLV_PARAM_PREIND, &preind);
    zlvparams_get_int(env, ZLV_PARAM_FOLDING, &folding);
    zlvparams_get_int(env, 1043, &p1043);
    zlvparams_get_int(env, 1137, &p1137);
  }
  ~SavedParams() {
    if (!ouris_is_env(env)) return;
    zlvparams_set_int(env, ZLV_PARAM_ADVIND, advind);
    zlvparams_set_int(env, ZLV_PARAM_PERIND, perind);
    zlvparams_set_int(env, ZLV_PARAM_PREIND, preind);
    zlvparams_set_int(env, ZLV_PARAM_FOLDING, folding);
    zlvparams_set_int(env, 1043, p1043);
    zlvparams_set_int(env, 1137, p1137);
  }
};

// Refusals by problem type (mixed-integer first).
int type_status(int32_t t) {
  if (t == ZLV_PROB_MILP || t == ZLV_PROB_MIQP || t == ZLV_PROB_MIQCP) return 1017;
  if (t == ZLV_PROB_QP || t == ZLV_PROB_NODEQP) return 1018;
  if (t == ZLV_PROB_QCP || t == ZLV_PROB_NODEQCP) return 1031;
  return 0;
}

int solve(ZLVENV *env, ZLVLP *lp, int32_t method);

int run(ZLVENV *env, ZLVLP *lp, int32_t method) {
  if (lp->probtype == ZLV_PROB_FIXEDMILP || lp->probtype == ZLV_PROB_FIXEDMIQP ||
      lp->probtype == ZLV_PROB_FIXEDMIQCP) {
    lp = lp->fixed_form;
    if (!ouris_is_problem(lp)) return 1009;
  }
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  st = type_status(lp->probtype);
  if (st != 0) return st;
  // Restart file: read before the solve unless an advanced start is already
  // there; a failed load only leaves the solve without it.
  if (zlvparams_int_or(env, 1041, 0) != 0 &&
      !(zlvparams_int_or(env, ZLV_PARAM_ADVIND, 0) != 0 &&
        (ouris_has_basis(lp) || ouris_has_basis_arrays(lp))) &&
      mbaserw_load_restart(env, lp, 1) == 0)
    zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
  // Rows of an active disable list stay out of the solve; the list is
  // released again on every way out.
  const bool disabled = disable_is_active(lp) != 0;
  if (disabled) {
    st = disable_build(env, lp);
    if (st != 0) return st;
  }
  st = solve(env, lp, method);
  if (disabled) disable_release(env, lp);
  return st;
}

int solve(ZLVENV *env, ZLVLP *lp, int32_t method) {
  if (zlvparams_int_or(env, ZLV_PARAM_ADVIND, 0) == 0 && lp->factor != nullptr) lu_free_any(env, lp);
  if (zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 0) == 0) zlvparams_set_int(env, 1043, 0);
  // Starting Markowitz threshold: EPMRK, 0.9 under numerical emphasis
  // while EPMRK keeps its default.
  double markowitz = 0.01;
  zlvparams_get_dbl(env, ZLV_PARAM_EPMRK, &markowitz);
  if (zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0 && markowitz == 0.01) markowitz = 0.9;
  if (method == kLpsolveDual) {
    int32_t unscaled_ok = 1;
    return dualopt_run(env, lp, 0, 0, 0, nullptr, zlvparams_int_or(env, ZLV_PARAM_DPRIIND, 0), &markowitz, 0,
                       &unscaled_ok, 0);
  }
  if (method == kLpsolvePrimal) {
    int32_t unscaled_ok = 1;
    return primopt_run(env, lp, 0, 0, 0, nullptr, zlvparams_int_or(env, ZLV_PARAM_PPRIIND, 0), &markowitz, 0,
                       &unscaled_ok, 0);
  }
  // The Benders solve is not part of this build.
  if (method == kLpsolveBenders) return 1811;
  return 0;
}

}  // namespace

int lpsolve_simplex(ZLVENV *env, ZLVLP *lp, int32_t method, TimerRecord *) {
  if (!ouris_is_env(env)) return 1002;
  callback_call_info_hook(env, 2);
  int st;
  {
    SavedParams saved(env);
    if (saved.preind == 0 && saved.folding != 100) zlvparams_set_int(env, ZLV_PARAM_FOLDING, 0);
    st = ouris_is_problem(lp) ? run(env, lp, method) : 1009;
  }
  callback_call_info_hook(env, 3);
  return st;
}

int lpsolve_primal(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  return lpsolve_simplex(env, lp, kLpsolvePrimal, timer);
}

int lpsolve_dual(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  return lpsolve_simplex(env, lp, kLpsolveDual, timer);
}
