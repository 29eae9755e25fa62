// The primal iteration: the pricing step with its end-of-pricing checks,
// the candidate sweep that rejects refused pivots, the forced pivot on the
// best rejected candidate, the verification of unboundedness, and the loop
// that prices and iterates.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/ratio.h"

using namespace pricecore;

namespace {

// Consecutive refused iterations after which the loop gives up: the run
// ends as non-optimal (status 6) instead of pricing forever.
constexpr int32_t kMaxRetries = 1000;

int64_t iterations(const ZLVLP *lp) { return lp->solution->lscalar[0]; }

bool has_updates(const ZLVLP *lp) { return lp->factor != nullptr && lp->factor->updates > 0; }

int refactor_and_refresh(ZLVENV *env, ZLVLP *lp) {
  const int st = primopt_refactor(env, lp);
  if (st != 0) return st;
  primopt_refresh_reduced_costs(env, lp);
  return 0;
}

// Clears every rejection mark (33) and recomputes the reduced costs.
void clear_rejections(ZLVENV *env, ZLVLP *lp) {
  price_clear_rejected(lp, clock_of(env));
  lp->primal->cleared_at = iterations(lp);
  primopt_refresh_reduced_costs(env, lp);
}

void reject(ZLVENV *env, ZLVLP *lp, int32_t q, int32_t *k) {
  PrimalSimplexWork *w = lp->primal;
  w->rejected_count += 1;
  if (q < lp->lpdata->icols) lp->simplex->icol[q] = kPriceMarkRejected;
  price_column_status_changed(lp, q);
  solution_redcost(lp->solution)[q] = kPriceNoCandidate;
  if (w->candidate_list != nullptr && *k < kPrimalListRoom) w->candidate_list[*k] = q;
  *k += 1;
  pprice_mark_columns(env, w, lp, 1, &q);
}

int price(ZLVENV *env, ZLVLP *lp, int32_t *col) {
  PrimalSimplexWork *w = lp->primal;
  if (w->recompute_request == kPrimalNotSet) primopt_refresh_reduced_costs(env, lp);
  return pprice_select_column(env, w, lp, col);
}


void set_status(ZLVLP *lp, int32_t st, int32_t feas) {
  lp->solstat = st;
  lp->solution->pfeas = feas;
  lp->solution->dfeas = feas;
}

}  // namespace

int primopt_price_column(ZLVENV *env, ZLVLP *lp, int32_t *col) {
  *col = -1;
  PrimalSimplexWork *w = lp->primal;
  if (w == nullptr || lp->simplex == nullptr || lp->solution == nullptr) return 1009;
  DetClock *clock = clock_of(env);
  const int32_t m = lp->lpdata->rows;
  // Price (phase 1 skips it when the basis is feasible already).
  bool skip = false;
  if (w->phase == 1) {
    if (w->recompute_request == kPrimalNotSet) primopt_refresh_reduced_costs(env, lp);
    skip = poptutil_primal_infeasibility(lp, 1, 1, clock) < double(m) * w->phase_tol &&
           poptutil_is_primal_feasible(w->work_feas_tol, lp, clock);
  }
  if (!skip && price(env, lp, col)) return 0;
  // No candidate: a fresh factor and the rejected columns back first;
  // rejections are cleared once per basis, so that a basis whose every
  // candidate is refused ends here.
  bool refactored = false, cleared = false;
  if (!(primopt_int_param(env, 1017, 0) != 0 && primopt_tolerances_unchanged(env, w) && w->rejected_count == 0 &&
        w->phase == 2)) {
    if (has_updates(lp)) {
      const int st = refactor_and_refresh(env, lp);
      if (st != 0) return st;
      refactored = true;
    }
    if (w->rejected_count != 0 && w->cleared_at != iterations(lp)) {
      clear_rejections(env, lp);
      cleared = true;
    }
  }
  // Feasibility lost: the tolerances follow the residuals of the
  // basis, the phase is decided again and the columns priced.
  const bool feasible = poptutil_is_primal_feasible(w->phase_tol, lp, clock) != 0;
  const bool cut_lists = lp->lpdata->usercuts != nullptr || lp->lpdata->lazycons != nullptr;
  if (w->phase == 2 && !feasible && w->repaired == 0 && !cut_lists) {
    const double old = w->phase_tol;
    if (!refactored) {
      const int st = poptutil_refresh_basis(env, lp);
      if (st != 0) return st;
    }
    poptutil_residual_tol(env, lp, &w->phase_tol, clock);
    w->phase2_retries += 1;
    if (w->phase2_retries > 2 && w->phase_tol <= old + 1e-10) {
      w->phase_tol = old;
      simputil_loosen_tol(&w->phase_tol);
    }
    poptutil_dual_residual_tol(env, lp, &w->opt_tol, clock);
    poptutil_set_phase(w->phase_tol, lp, 0, clock);
    primopt_refresh_reduced_costs(env, lp);
    if (price(env, lp, col)) return 0;
  } else if (w->phase == 1 && !feasible) {
    if (!refactored) {
      const int st = poptutil_refresh_basis(env, lp);
      if (st != 0) return st;
    }
    poptutil_residual_tol(env, lp, &w->phase_tol, clock);
    if (!poptutil_is_primal_feasible(w->phase_tol, lp, clock)) {
      if (w->work_feas_tol <= 1e-13)
        simputil_loosen_tol(&w->phase_tol);
      else
        simputil_tighten_tol(&w->work_feas_tol);
    }
    for (int32_t i = 0; i < m; ++i) poptutil_set_phase1_row(lp, i);
    detclock_charge(clock, uint64_t(m));
    primopt_refresh_reduced_costs(env, lp);
    poptutil_dual_residual_tol(env, lp, &w->phase1_opt_tol, clock);
    if (price(env, lp, col)) return 0;
  } else if (w->phase == 2 && (refactored || cleared)) {
    // Phase 2 after a fresh factor or released rejections: the reduced
    // costs from scratch, then price once more.
    primopt_refresh_reduced_costs(env, lp);
    if (price(env, lp, col)) {
      const double old = w->opt_tol;
      w->phase2_retries += 1;
      poptutil_dual_residual_tol(env, lp, &w->opt_tol, clock);
      if (w->phase2_retries > 2 && w->opt_tol <= old + 1e-10) {
        w->opt_tol = old;
        simputil_loosen_tol(&w->opt_tol);
      }
      return 0;
    }
  }
  // Phase 1 without a candidate: infeasible unless the basis is feasible.
  if (w->phase == 1) {
    poptutil_set_phase(w->phase_tol, lp, 0, clock);
    if (w->phase == 1) {
      set_status(lp, 3, 0);
      return 0;
    }
    // Phase 2 begins: the automatic pricing may choose its record anew.
    const int st = poptutil_choose_pricing(env, lp);
    if (st != 0) return st;
    primopt_refresh_reduced_costs(env, lp);
    if (price(env, lp, col)) return 0;
  }
  // No candidate left in phase 2: optimal.
  set_status(lp, 1, 1);
  return 0;
}

int primopt_iterate(ZLVENV *env, ZLVLP *lp, int32_t q) {
  PrimalSimplexWork *w = lp->primal;
  SimplexWork *sw = lp->simplex;
  if (w == nullptr || sw == nullptr || lp->solution == nullptr || w->ratio == nullptr) return 1009;
  const int32_t N = lp->lpdata->icols_art;
  if (q < -1 || q >= N) return 1003;
  DetClock *clock = clock_of(env);
  const int64_t saved_limit = w->perturbation.shift_limit;
  const double tol = sw->opt_tol > 0.0 ? sw->opt_tol : w->opt_tol;
  double *dj = solution_redcost(lp->solution);
  int32_t k = 0, tried = 0, chosen = -1, next = 0, list_end = 0;
  double best = -1.0;
  bool good = false, list_mode = false;
  int st = 0;
  for (;;) {
    while (q >= 0) {
      sw->last_enter = q;
      w->entering = q;
      int32_t dir = 'I';
      double d = 0.0;
      primopt_column_direction(lp, q, &dir, &d);
      double change = 0.0;
      w->pivot_row = -1;
      w->ratio->largest_pivot = 0.0;
      if (std::fabs(d) > tol) {
        st = primopt_pivot_column(env, lp, d, 0, dir, &change);
        if (st != 9003) goto after_pivot;
      }
      reject(env, lp, q, &k);
      {
        const int32_t r = w->pivot_row;
        const double p = r >= 0 ? std::fabs(sw->vec.values[r]) : 0.0;
        const double big = w->ratio->largest_pivot;
        const double rel = r >= 0 && big > 0.0 ? p / big : 0.0;
        if (!good) {
          if (p < 1e-8 || rel < 1e-8) {
            if (rel > best) {
              best = rel;
              chosen = q;
            }
          } else {
            good = true;
            chosen = q;
            best = change;
          }
        } else if (p >= 1e-8 && rel >= 1e-8 && change < best) {
          chosen = q;
          best = change;
        }
      }
      ++tried;
      // The priced column is always tried: an empty sweep would refactorise
      // and price the same column again without ever pivoting.
      if (tried >= w->candidate_count) break;
      if (list_mode) {
        q = next < list_end ? w->candidate_list[next++] : -1;
      } else if (!pprice_select_column(env, w, lp, &q)) {
        q = -1;
      }
    }
    detclock_charge(clock, 3 * uint64_t(tried));
    // A low Markowitz threshold goes up after refused pivots.
    if (sw->markowitz < 0.1) {
      const double old = sw->markowitz;
      simputil_raise_markowitz(&sw->markowitz);
      int32_t disp = 0;
      if (env != nullptr) zlvparams_get_int(env, ZLV_PARAM_SIMDISPLAY, &disp);
      if (sw->markowitz - old > 0.01 && disp != 0 && env_warning_channel(env) != nullptr)
        message_printf(env, env_warning_channel(env), "Markowitz threshold set to %g\n", sw->markowitz);
    }
    // Second chance for the rejected columns when bound shifts ran out.
    if (good && !list_mode && w->perturbation.shifting != 0 && w->candidate_list != nullptr &&
        w->perturbation.shifts >= w->perturbation.shift_limit) {
      const int32_t n = k < kPrimalListRoom ? k : kPrimalListRoom;
      w->rejected_count -= n;
      for (int32_t t = 0; t < n; ++t) {
        const int32_t j = w->candidate_list[t];
        if (j < lp->lpdata->icols) sw->icol[j] = 0;
        price_column_status_changed(lp, j);
        spdprice_reduced_cost(lp, j, &dj[j], solution_duals(lp->solution), clock);
      }
      pprice_mark_columns(env, w, lp, n, w->candidate_list);
      w->perturbation.shift_limit = 9223372036800000000LL;
      // The retry sweeps the n columns once; its rejections are listed
      // anew from the front, over entries already read.
      list_mode = true;
      list_end = n;
      k = 0;
      next = 1;
      tried = 0;
      best = -1.0;
      good = false;
      chosen = -1;
      q = n > 0 ? w->candidate_list[0] : -1;
      continue;
    }
    break;
  }
  // A refactorisation instead of a doubtful pivot; never a pivot on -1.
  w->perturbation.shift_limit = saved_limit;
  {
    LuFactor *f = lp->factor;
    const bool due = f != nullptr && lu_visit(f, [&]<class R, class I>() {
                       return lu_should_refactor<R, I>(env, lu_as<R, I>(f));
                     }) != 0;
    if (due || (chosen < 0 && has_updates(lp))) {
      st = refactor_and_refresh(env, lp);
      return st != 0 ? st : 9003;
    }
  }
  if (chosen < 0) return 9003;
  // Feasibility lost in phase 2.
  if (w->phase == 2 && w->last_feas_check < iterations(lp) &&
      !poptutil_is_primal_feasible(w->phase_tol, lp, clock)) {
    if (w->perturbation.state != 0 || w->perturbation.shifts != 0) {
      st = perturb_remove_primal(&w->perturbation, env, lp);
      if (st == 0) st = poptutil_refresh_basis(env, lp);
      if (st != 0) return st;
    }
    poptutil_set_phase(w->phase_tol, lp, 0, clock);
    if (w->phase == 1) {
      w->last_feas_check = iterations(lp);
      return 9003;
    }
  }
  {
    w->entering = chosen;
    spdprice_reduced_cost(lp, chosen, &dj[chosen], solution_duals(lp->solution), clock);
    int32_t dir = 'I';
    double d = 0.0;
    primopt_column_direction(lp, chosen, &dir, &d);
    pprice_mark_columns(env, w, lp, 1, &chosen);
    double change = 0.0;
    q = chosen;
    st = primopt_pivot_column(env, lp, d, 1, dir, &change);
  }
after_pivot:
  w->perturbation.shift_limit = saved_limit;
  if (st == 0 && lp->solstat != 2 && w->phase == 1) poptutil_phase1_after_pivot(lp, clock);
  if (lp->solstat != 2) return st;
  // Unboundedness is verified on a fresh factor.
  {
    int32_t dir = 'I';
    double d = 0.0;
    primopt_column_direction(lp, q, &dir, &d);
    if (w->phase == 2 && primopt_int_param(env, 1017, 0) != 0 && tol <= w->opt_tol && std::fabs(d) >= 5e-4)
      return st;
    set_status(lp, 0, 0);
    if (has_updates(lp)) {
      st = refactor_and_refresh(env, lp);
      if (st != 0) return st;
    }
    if (w->phase == 1) {
      const double old = w->phase1_opt_tol;
      w->phase1_retries += 1;
      poptutil_dual_residual_tol(env, lp, &w->phase1_opt_tol, clock);
      if (w->phase1_retries > 2 && w->phase1_opt_tol <= old + 1e-10) w->phase1_opt_tol = 2.0 * old;
    }
    poptutil_set_phase(w->phase_tol, lp, 0, clock);
    if (w->phase == 1) return 9003;
    // Only the entering column is priced again, from fresh duals; the phase
    // decision left the other reduced costs to the next pricing.
    primopt_duals_from_basic_costs(env, lp);
    poptutil_dual_residual_tol(env, lp, &w->opt_tol, clock);
    spdprice_reduced_cost(lp, q, &dj[q], solution_duals(lp->solution), clock);
    primopt_column_direction(lp, q, &dir, &d);
    if (d < -0.9999999999999 * w->opt_tol) {
      w->entering = q;
      double change = 0.0;
      return primopt_pivot_column(env, lp, d, 0, dir, &change);
    }
    return 9003;
  }
}

int primopt_loop(ZLVENV *env, ZLVLP *lp) {
  for (int32_t tries = 0; tries < kMaxRetries; ++tries) {
    int32_t q = -1;
    int st = primopt_price_column(env, lp, &q);
    if (st != 0 || lp->solstat != 0) return st;
    st = primopt_iterate(env, lp, q);
    if (st != 9003) return st;
  }
  // The restart code stays inside the loop; what leaves it is a status.
  lp->solstat = 6;
  if (lp->solution != nullptr) {
    lp->solution->pfeas = lp->primal != nullptr && lp->primal->phase == 2 ? 1 : 0;
    lp->solution->dfeas = 0;
  }
  return 0;
}
