// Cost perturbation of the dual simplex and its removal.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/util.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/simparam.h"

using namespace pricecore;

namespace {

// Moves the working costs of the dual simplex by small random amounts and later writes the
// objective's own costs back. A start perturbs the nonbasic columns together, while a
// single-column call perturbs one cost that has not moved yet; both take their scale from the
// shared PerturbState. Cost changes on columns resting at a bound are matched in the objective
// offset, so costs and offset must be restored together. The end-of-solve entry picks the dual or
// primal removal by solution method and then resets the objective limit.
constexpr int64_t kNoLimit = 9223372036800000000LL;
constexpr int kPerturbChange = 56;

double draw(ZLVENV *env) {
  // Two separate statements fix the order of the generator calls, which keeps the draw sequence
  // reproducible.
  const double u1 = util_rand_uniform(env);
  const double u2 = util_rand_uniform(env);
  return u1 + 0.01 * u2;
}

void next_size(PerturbState *s) {
  s->starts += 1;
  // The first start keeps the configured size; later ones divide by ten and cap at 1e-6. A size of
  // 1e-3 thus gives 1e-3, 1e-6, 1e-7.
  if (s->starts > 1) s->size = std::fmin(1e-6, s->size / 10.0);
}

}  // namespace

bool perturb_display(ZLVENV *env) { return simparam::int_or<ZLV_PARAM_SIMDISPLAY>(env, 0) != 0; }

void perturb_say(ZLVENV *env, const char *text) {
  // Without a results channel the text is dropped. The display setting is not tested here, so
  // callers check it first.
  if (env_results_channel(env) != nullptr) message_printf(env, env_results_channel(env), "%s", text);
}

int perturb_start_dual(PerturbState *s, ZLVENV *env, ZLVLP *lp) {
  DualSimplexWork *w = lp->dual;
  if (w == nullptr || lp->solution == nullptr || env == nullptr) return 1009;
  const LpData *d = lp->lpdata;
  const int32_t *stat = solution_colstat(lp->solution);
  const double sense = double(d->objsen);
  next_size(s);
  // Holds the ratio tolerance to a thousandth of the perturbation, so that the perturbation stands
  // out from it: size 1e-6 with tolerance 1e-6 gives 1e-9.
  if (s->size < 1000.0 * w->tol_ratio) w->tol_ratio_bound = w->tol_ratio = s->size / 1000.0;
  double offset = 0.0;
  for (int32_t j = 0; j < d->wcols; ++j) {
    if (stat[j] == 1 || mark(lp, j) == kPriceMarkExcluded) continue;
    // Drawn before the status is known, so a superbasic column uses up random numbers although its
    // cost stays.
    const double p = draw(env) * sense * s->size;
    if (stat[j] == 2) {
      w->cost[j] -= p;
      // Lowering the cost by p at upper bound 4 takes 4p from the objective, and the offset adds
      // 4p back.
      offset += d->ub[j] * p;
    } else if (stat[j] == 0) {
      w->cost[j] += p;
      offset -= d->lb[j] * p;
    }
  }
  // Slacks rest at 0, so their cost changes need no offset.
  for (int32_t j = d->wcols; j < d->icols; ++j) {
    if (stat[j] == 1) continue;
    w->cost[j] += draw(env) * sense * s->size;
  }
  if (lp->simplex != nullptr) lp->simplex->obj_offset += offset;
  s->state = 1;
  s->shift_limit = kNoLimit;
  // The basic costs follow the working costs at the next start.
  lp->solution->basic_costs_set = 0;
  if (perturb_display(env))
    perturb_say(env, s->starts == 1 ? "Perturbation started.\n" : "Reperturbation started.\n");
  freezer_invalidate(env, lp, kPerturbChange);
  return 0;
}

double perturb_cost(PerturbState *s, ZLVENV *env, ZLVLP *lp, int32_t j) {
  DualSimplexWork *w = lp->dual;
  const LpData *d = lp->lpdata;
  if (w == nullptr || j < 0 || j >= d->icols) return 0.0;
  const double sense = double(d->objsen);
  const int32_t st = solution_colstat(lp->solution)[j];
  double *dj = solution_redcost(lp->solution);
  if (j < d->wcols) {
    const double lpcost = j < d->cols ? d->obj[j] : 0.0;
    // A cost that already differs from the LP cost is returned as it is, so repeated calls do not
    // pile up perturbations.
    if (w->cost[j] != lpcost) return w->cost[j];
    const double p = sense * draw(env) * s->size;
    double &off = lp->simplex != nullptr ? lp->simplex->obj_offset : s->saved_offset;
    if (st == 2) {
      w->cost[j] -= p;
      off += d->ub[j] * p;
    } else {
      w->cost[j] += p;
      off -= d->lb[j] * p;
    }
    // Reduced costs are held so that negative means infeasible; both branches above therefore
    // raise the stored value by the size of p.
    dj[j] += std::fabs(p);
  } else if (w->cost[j] == 0.0) {
    const double p = sense * draw(env) * s->size;
    w->cost[j] += p;
    dj[j] += std::fabs(p);
  }
  return w->cost[j];
}

int perturb_remove_dual(PerturbState *s, ZLVENV *env, ZLVLP *lp) {
  DualSimplexWork *w = lp->dual;
  if (w == nullptr) return 1009;
  const LpData *d = lp->lpdata;
  freezer_invalidate(env, lp, kPerturbChange);
  // Runs over the artificial columns too, because cost shifts can reach them even though a
  // perturbation does not.
  for (int32_t j = 0; j < d->icols_art; ++j) w->cost[j] = j < d->cols ? d->obj[j] : 0.0;
  if (lp->solution != nullptr) lp->solution->basic_costs_set = 0;
  // State 0 means that only shifts moved the costs. The tolerances change in this case alone.
  if (s->state == 0) {
    if (perturb_display(env) && env_results_channel(env) != nullptr)
      message_printf(env, env_results_channel(env), "Removing shift (%lld).\n", (long long)s->shifts);
    if (w->tol_ratio_bound > 1e-13)
      simputil_tighten_tol2(&w->tol_ratio_bound);
    else
      simputil_loosen_tol(&w->tol_dual);
    w->tol_ratio = w->tol_ratio_bound;
    if (lp->solstat == 3) s->shifting = 0;
  } else if (perturb_display(env)) {
    perturb_say(env, "Removing perturbation.\n");
  }
  // Assigning the saved offset discards the contributions of perturbations and shifts in one step.
  if (lp->simplex != nullptr) lp->simplex->obj_offset = s->saved_offset;
  s->state = 0;
  s->shift_limit = kNoLimit;
  s->shifts = 0;
  // The costs changed: the duals and basic values are recomputed before the
  // next pricing.
  w->recompute_request = kDualNotSet;
  w->recompute_hold = 0;
  // The true costs start the end-of-phase tolerance re-checks afresh.
  w->tol_adjusts = 0;
  return 0;
}

int perturb_remove(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr || lp->solution == nullptr) return 1009;
  // Maximising swaps the two limit parameters and negates the one used: in the dual, a lower limit
  // of 50 becomes -50.
  const bool maximise = lp->lpdata->objsen == -1;
  if (lp->solution->method == 2) {
    if (lp->dual == nullptr) return 1009;
    const int st = perturb_remove_dual(&lp->dual->perturb, env, lp);
    // The dual stops at an objective above its limit.
    if (st == 0 && lp->simplex != nullptr)
      lp->simplex->obj_limit = maximise ? -primopt_dbl_param(env, ZLV_PARAM_OBJLLIM, -1e75)
                                        : primopt_dbl_param(env, ZLV_PARAM_OBJULIM, 1e75);
    return st;
  }
  if (lp->primal == nullptr) return 1009;
  const int st = perturb_remove_primal(&lp->primal->perturbation, env, lp);
  // A failed removal leaves both stored limits untouched.
  if (st != 0) return st;
  // The primal stops at an objective below its limit.
  const double limit = maximise ? -primopt_dbl_param(env, ZLV_PARAM_OBJULIM, 1e75)
                                : primopt_dbl_param(env, ZLV_PARAM_OBJLLIM, -1e75);
  if (lp->simplex != nullptr) lp->simplex->obj_limit = limit;
  lp->primal->obj_limit = limit;
  return 0;
}
