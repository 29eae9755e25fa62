/*
 * Copies solutions one at a time out of the source's incumbent store, then maps, optionally
 * row-checks and offers each copy to the target's store. The first nonzero status ends the carry,
 * and nothing here takes back solutions accepted before it. A copy found infeasible is dropped
 * without an error.
 */
#include "zelvo/mip/crushcarry.h"

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

namespace {

MipIncumbentStore *store_of(const ZLVLP *lp) {
  return lp != nullptr && lp->mipdata != nullptr && lp->mipdata->search != nullptr
             ? lp->mipdata->search->incumbent
             : nullptr;
}

// Maps the copy c to the target, checks it there and offers it to the
// target's store.
int offer_copy(ZLVENV *env, ZLVLP *target, ZLVLP *source, MipSolution *c, bool row_check,
               int32_t *taken) {
  // The copy is in the target's columns only after this step, so the feasibility test and the
  // objective below depend on it.
  int st = mipincum_solution_check(env, c, source, target);
  if (st != 0) return st;
  const double *x = mipincum_solution_get_x(c);
  if (row_check && x != nullptr) {
    int feasible = 1;
    st = mip_checksolution(env, target, target->lpdata->ctype, x, &feasible);
    if (st != 0) return st;
    if (!feasible) return 0;
  }
  // For quadratic models the objective is evaluated afresh at the mapped point and multiplied by
  // objsen: with objsen -1, a value of 12 is set as -12.
  if (x != nullptr && (ouris_is_qp(target) || ouris_is_qcp(target)))
    mipincum_solution_set_objective(
        c, double(target->lpdata->objsen) * preutil_objective_value(target, x, detmt_env_clock(env)));
  MipSearchState *ts = target->mipdata->search;
  int accepted = 0;
  st = mipincum_offer_solution(ts->incumbent, env, target, static_cast<SolutionPool *>(ts->pool), c, 0, 0,
                               &accepted);
  if (st == 0 && accepted && taken != nullptr) *taken = 1;
  return st;
}

}  // namespace

int crushstart_carry_incumbents(ZLVENV *env, ZLVLP *target, ZLVLP *source, int32_t *taken) {
  if (taken != nullptr) *taken = 0;
  MipIncumbentStore *s = store_of(source);
  if (s == nullptr) return 0;
  MipIncumbentStore *t = store_of(target);
  if (t == nullptr || target->lpdata == nullptr) return 1009;
  const int32_t tag = mipincum_get_sol_producer_flag(s);
  // Leaves before the history is read, with the target's update count unchanged.
  if (mipincum_get_sol_source(s) != 0 && tag == 0) return 0;
  const bool check = zlvparams_int_or(env, 2087, 0) != 0 ||
                     zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0;
  const int32_t k = mipincum_get_history_fill(s);
  int st = 0;
  // Capacity is only raised here: 2 with k = 5 becomes 5, while 8 stays.
  if (k > 0 && mipincum_get_history_capacity(t) < k) st = mipincum_resize_history(env, t, k);
  for (int32_t i = k - 1; st == 0 && i >= 0; --i) {
    MipSolution *c = nullptr;
    st = mipincum_copy_solution(env, s, i, &c);
    if (st == 0) st = offer_copy(env, target, source, c, check, taken);
    mipincum_solution_free(env, &c);
  }
  if (st == 0 && mipincum_get_sol_valid(s)) {
    MipSolution *c = nullptr;
    st = mipincum_copy_solution_ext(env, s, 0, &c);
    // A nonzero tag spares the current solution the row check; history entries get it whenever
    // check is set.
    if (st == 0) st = offer_copy(env, target, source, c, check && tag == 0, taken);
    mipincum_solution_free(env, &c);
  }
  if (st == 0) mipincum_set_update_count(t, mipincum_get_update_count(s));
  return st;
}
