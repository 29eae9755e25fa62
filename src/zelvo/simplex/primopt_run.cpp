// The primal simplex driver: set-up of the records and the start basis,
// the iteration loop with its limits, pushes, callback and logs, the
// removal of perturbation with the optional dual simplex iterations, the
// tolerance resumption, the dropped-column check and the finish that
// leaves the solution on the problem, after the superbasic clean-ups.
//
// An optimum that violates the tolerances only once the scaling is taken
// off is solved again on the unscaled data from its basis, and, when that
// re-solve stops at a limit or on a singular basis, once more scaled.
//
// A start from stored primal and dual values goes through the primal
// crossover before the iterations.
//
// A problem whose data carry orbit maps is first solved in folded form,
// and the unfolded values become the start.
#include <algorithm>
#include <cmath>

#include "zelvo/simplex/quality.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/simplex/lpsymm.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/build_core.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/dopivot.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/sdsprice.h"
#include "zelvo/simplex/pmegiddo.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/superbas.h"
#include "zelvo/simplex/zlvsift.h"

using namespace pricecore;

namespace {

int64_t iterations(const ZLVLP *lp) { return lp->solution->lscalar[0]; }

// Objective of the current basis in the LP's own sense, offset included.
double objective(ZLVLP *lp) {
  return poptutil_primal_infeasibility(lp, 1, 2, detmt_dummy_clock()) + lp->lpdata->objoffset;
}

// What a re-solve takes over from the pass before it: 0 first pass, 1
// unscaled re-solve, 2 scaled re-run after a failed unscaled one.
struct Pass {
  int32_t kind = 0;
  int32_t scaling = 0;
  int32_t perind = 0;
  int32_t pricing = 0;
  int64_t counters[3] = {0, 0, 0};
  int64_t cross_counters[4] = {0, 0, 0, 0};  // crossover pushes and exchanges
  int64_t sift_counters[2] = {0, 0};         // a sifting run handed to
  // Carried from the first pass.
  double markowitz = 0.01;
  double phase_tol = 0, base_feas_tol = 0, work_feas_tol = 0, opt_tol = 0;
  int32_t retries = 0, reincluded = 0;
  int32_t carried_retries = 0, carried_reincluded = 0;
  int64_t limit = 0, extended_limit = 0;
  double objective = 0;
  int64_t first_finish = -1;  // tolerance bookkeeping of the pass
  int32_t entry_1137 = 0;     // hidden parameter 1137 at the call's entry
};

// Start of a pass: records, bounds, start basis, pricing, factor, phase.
int start(ZLVENV *env, ZLVLP *lp, const Pass &pass, const double *markowitz, int32_t extended,
          int32_t aborted, int32_t *crossover) {
  LpData *d = lp->lpdata;
  const int64_t iters = pass.counters[0], phase1_iters = pass.counters[1], third = pass.counters[2];
  const int32_t pricing = pass.pricing;
  int st = 0;
  if (d->matend == nullptr) st = load_build_column_ends(env, lp);
  if (st == 0 && !d->slacks_built) st = load_build_slack_list(env, lp);
  // The solve runs on the problem scaled with the scaling choice (none in
  // an unscaled re-solve).
  if (st == 0) load_scale(env, lp, pass.scaling);
  if (st == 0) st = load_set_solution(env, lp, 1);
  if (st == 0) st = load_set_simplex_data(env, lp, 8, 0.0);
  if (st != 0) return st;
  SolutionRecord *s = lp->solution;
  SimplexWork *sw = lp->simplex;
  st = simputil_mark_columns(env, lp);
  if (st != 0) return st;
  sw->markowitz = markowitz != nullptr && *markowitz > 0.0 ? *markowitz : 0.01;
  s->lscalar[0] = iters;
  s->lscalar[1] = phase1_iters;
  s->lscalar[2] = third;
  for (int k = 0; k < 4; ++k) s->lscalar[QUERY_CNT_CROSS_PPUSH + k] = pass.cross_counters[k];
  s->lscalar[QUERY_CNT_SIFT] = pass.sift_counters[0];
  s->lscalar[QUERY_CNT_SIFT_PHASE1] = pass.sift_counters[1];
  lp->solstat = 0;
  // The factor record (extended when asked for) and the primal work with
  // its working bounds come before the start basis: its builders factorise
  // in that precision and may move working bounds to superbasic values.
  st = lu_ensure_factor(env, lp);
  if (st == 0 && extended != 0 && lp->factor != nullptr && !lp->factor->extended)
    st = lu_switch_to_extended(env, lp);
  if (st == 0) st = primopt_setup_work(env, lp, pricing);
  if (st != 0) return st;
  st = build_advanced_basis(env, lp, solution_colstat(s), solution_head(s), primopt_int_param(env, ZLV_PARAM_ADVIND, 1));
  if (st != 0) return st;
  // From here on (crossover, refactorisations, iterations) the
  // factorisation does not poll for termination.
  if (env != nullptr && pass.entry_1137 == 0) zlvparams_set_int(env, 1137, -1);
  st = primopt_setup_pricing(env, lp, pricing);
  if (st != 0) return st;
  // A devex start asked for by the caller while the pricing parameter is
  // automatic (the clean-up after postsolve) goes on as automatic pricing
  // from the devex record.
  if (pricing == 1 && primopt_int_param(env, ZLV_PARAM_PPRIIND, 0) == 0) lp->primal->pricing_mode = 0;
  st = primopt_refactor(env, lp);
  if (st != 0) return st;
  // A start from stored primal and dual values (no statuses) goes through
  // the primal crossover first.
  if (primopt_int_param(env, ZLV_PARAM_ADVIND, 1) != 0 && !ouris_has_basis(lp) && ouris_has_basis_arrays(lp) &&
      ouris_has_basis_values(lp)) {
    if (aborted != 0) {
      if (lp->factor != nullptr) lu_visit(lp->factor, [&]<class R, class I>() { lu_discard<R, I>(env, lp); });
      lp->solstat = 13;
      s->pfeas = s->dfeas = 0;
      return 0;
    }
    st = pmegiddo_crossover(env, lp, crossover);
    load_clear_solution_flag2(lp);
    if (st != 0 || lp->solstat != 0) return st;
    st = primopt_refactor(env, lp);
    if (st != 0) return st;
  }
  PrimalSimplexWork *w = lp->primal;
  if (pass.kind != 0) {
    w->work_feas_tol = pass.work_feas_tol;
    w->base_feas_tol = pass.base_feas_tol;
    if (pass.kind == 1) sw->iter_limit = pass.limit;
    if (pass.kind == 2) {
      w->phase_tol = pass.phase_tol;
      w->opt_tol = pass.opt_tol;
    }
  }
  poptutil_set_phase(w->phase_tol, lp, 1, clock_of(env));
  if (pass.perind != 0) {
    // The pricing is chosen on the unperturbed basis before the bounds move.
    st = poptutil_refresh_and_choose_pricing(env, lp);
    if (st == 0) st = perturb_start_primal(&w->perturbation, env, lp);
    if (st == 0) st = poptutil_refresh_basis(env, lp);
    if (st != 0) return st;
    poptutil_set_phase(w->phase_tol, lp, 1, clock_of(env));
  }
  return 0;
}

// Every (re)entry of the iteration loop: the refreshed basis with the
// automatic pricing choice; the budget of an unscaled re-solve; before the
// pass's first iteration the devex weights and the steepest-edge norms of
// the chosen record; the reduced costs and a fresh progress record. 0 or a
// code.
int loop_start(ZLVENV *env, ZLVLP *lp, int64_t pass_start, const Pass &pass) {
  int st = poptutil_refresh_and_choose_pricing(env, lp);
  if (st != 0) return st;
  // An unscaled re-solve keeps to the extended budget once a basis it
  // (re)enters the loop from is badly conditioned.
  if (pass.kind == 1 && lp->simplex != nullptr) {
    double kappa = 1e75;
    if (quality_get_kappa(env, lp, &kappa) == 0 && kappa * (std::fabs(pass.objective) + 1.0) > 1e11)
      lp->simplex->iter_limit = pass.extended_limit;
  }
  PrimalSimplexWork *w = lp->primal;
  if (iterations(lp) == pass_start) {
    if (w->devex_pricing != nullptr) spdprice_reset_weights(lp, clock_of(env));
    if (w->steepest_pricing != nullptr) {
      int32_t stopped = 0;
      spsprice_init_norms(env, lp, &stopped, primopt_int_param(env, ZLV_PARAM_ADVIND, 1));
      if (stopped != 0) return callback_check_termination(env);
    }
  }
  primopt_refresh_reduced_costs(env, lp);
  progress_init(&w->progress, env, lp);
  return 0;
}

bool perturbed(const ZLVLP *lp) {
  const PerturbState &p = lp->primal->perturbation;
  return p.state != 0 || p.shifts != 0;
}

// Whether an optimum of the perturbed problem goes on with dual simplex
// iterations once the true bounds are back (hidden parameter 1096: -1
// never, 1 always, 0 when many basics sit at a bound and few nonbasic
// reduced costs are small). *counter becomes -1 after a switch.
bool dual_cleanup_wanted(ZLVENV *env, ZLVLP *lp, int32_t *counter) {
  const int32_t mode = primopt_int_param(env, 1096, 0);
  if (mode < 0) return false;
  if (mode > 0) {
    *counter = -1;
    return true;
  }
  PrimalSimplexWork *w = lp->primal;
  SolutionRecord *s = lp->solution;
  const LpData *d = lp->lpdata;
  DetClock *clock = clock_of(env);
  if (lp->factor == nullptr) {
    const int st = primopt_refactor(env, lp);
    if (st != 0) return false;
  }
  if (poptutil_refresh_basis(env, lp) != 0) return false;
  const int32_t m = d->rows;
  const int32_t *head = solution_head(s);
  const double *x = solution_basicval(s);
  const double t = w->phase_tol;
  int64_t infeasible = 0, at_bound = 0;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t j = head[i];
    double l = 0.0, u = j < d->icols ? 1e20 : 0.0;
    if (j >= 0 && j < d->wcols) {
      l = w->lower[j];
      u = w->upper[j];
    }
    if (x[i] < l - t || x[i] > u + t)
      ++infeasible;
    else if (x[i] - l <= t || u - x[i] <= t)
      ++at_bound;
  }
  int64_t nonbasic = 0, small = 0;
  if (infeasible > 0) {
    poptutil_reduced_costs(lp, solution_redcost(s), 1, clock);
    const int32_t *stat = solution_colstat(s);
    const double *dj = solution_redcost(s);
    for (int32_t j = 0; j < d->icols; ++j) {
      if (stat[j] == 1 || (j < d->wcols && lp->simplex->icol[j] == 2)) continue;
      ++nonbasic;
      if (std::fabs(dj[j]) < w->opt_tol) ++small;
    }
  }
  detclock_charge(clock, 2 * uint64_t(m) + 2 * uint64_t(d->icols));
  const double a = double(at_bound - 10) * double(nonbasic);
  const double b = (double(m) / double(*counter + 1)) * double(small);
  *counter += 1;
  if (b < a) {
    *counter = -1;
    return true;
  }
  return false;
}

// Dual simplex iterations from the optimum of the perturbed problem on the
// true bounds (stopping when the basis loses dual feasibility); the
// primal records are kept aside meanwhile and the primal iterations go on
// from the basis reached. 0 or an error.
int dual_cleanup(ZLVENV *env, ZLVLP *lp, int64_t start_iters, TimerRecord *timer, int32_t *aborted) {
  PrimalSimplexWork *w = lp->primal;
  SolutionRecord *s = lp->solution;
  SimplexWork *sw = lp->simplex;
  const LpData *d = lp->lpdata;
  DetClock *clock = clock_of(env);
  w->phase_tol = primopt_dbl_param(env, ZLV_PARAM_EPRHS, 1e-6);
  w->base_feas_tol = std::min(w->phase_tol, w->base_feas_tol);
  w->work_feas_tol = std::min(w->base_feas_tol, w->work_feas_tol);
  const double limit = sw->obj_limit;
  // The cost shifts and perturbation of the dual iterations move the
  // objective offset; their working costs go with the dual records, and
  // the offset goes back to the primal's own.
  const double offset = sw->obj_offset;
  PrimalDevexPricing *devex = w->devex_pricing;
  PrimalFullPricing *full = w->full_pricing;
  PrimalPartialPricing *partial = w->partial_pricing;
  PrimalEdgePricing *steepest = w->steepest_pricing;
  w->devex_pricing = nullptr;
  w->full_pricing = nullptr;
  w->partial_pricing = nullptr;
  if (w->pricing_mode == 3) w->steepest_pricing = nullptr;
  s->method = 2;
  int st = dualopt_setup_cleanup(env, lp, 5);
  if (st == 0) {
    DualSimplexWork *dw = lp->dual;
    dw->stop_in_phase1 = 1;
    dw->tol_primal = w->phase_tol;
    dw->tol_dual = w->opt_tol;
    dw->tol_phase1 = 0.01 * w->opt_tol;
    int ns = 0;
    sdsprice_init_norms(env, lp, &ns, 0);
    if (ns != 0) {
      *aborted = 1;
    } else {
      doptutil_enter_phase2(lp, clock);
      price_set_cost_vector(lp, clock);
      if (!s->basic_costs_set) doptutil_set_basic_costs(lp, d->lb, d->ub, clock);
      doptutil_reduced_costs(lp, solution_redcost(s), solution_duals(s), clock);
      s->dscalar[0] = doptutil_phase_objective(lp, 1, 2, clock);
      sw->last_leave_row = -1;
      sw->last_enter = -1;
      st = dualopt_iterate_logged(env, lp, start_iters, timer, aborted);
    }
  }
  dualopt_free_work(env, lp);
  w->devex_pricing = devex;
  w->full_pricing = full;
  w->partial_pricing = partial;
  w->steepest_pricing = steepest;
  s->method = 1;
  s->basic_costs_set = 0;
  sw->obj_limit = limit;
  sw->obj_offset = offset;
  lp->solstat = 0;
  if (st != 0) return st;
  st = primopt_refactor(env, lp);
  if (st != 0) return st;
  if (w->devex_pricing != nullptr) spdprice_reset_weights(lp, clock);
  if (w->steepest_pricing != nullptr && w->pricing_mode == 3) {
    int32_t stopped = 0;
    spsprice_init_norms(env, lp, &stopped, 0);
  }
  int32_t none = 0;
  primopt_reset_tolerances(env, lp, &none, 0);
  lp->solstat = 0;
  if (lp->rowwise == nullptr && (devex != nullptr || full != nullptr || steepest != nullptr))
    st = price_rowcopy_build(env, lp);
  return st;
}

// Ends a perturbed run: the true bounds come back, the basis is
// refactorised and the phase decided again, after dual simplex iterations
// when an optimum asks for them; 1 when the iterations go on. After an
// interrupted crossover (crossover 1) the run ends here: its stored point
// becomes the solution.
int unperturb(ZLVENV *env, ZLVLP *lp, int *code, int32_t *dual_counter, int64_t start_iters,
              TimerRecord *timer, int32_t *aborted, int32_t crossover) {
  PrimalSimplexWork *w = lp->primal;
  if (w == nullptr || lp->solution == nullptr || !perturbed(lp)) return 0;
  const int32_t before = lp->solstat;
  int st = perturb_remove_primal(&w->perturbation, env, lp);
  if (st == 0) st = primopt_refactor(env, lp);
  if (st != 0) {
    *code = st;
    return 0;
  }
  if (lp->solstat == 13 || crossover == 1) return 0;
  lp->solstat = 0;
  lp->solution->pfeas = 0;
  lp->solution->dfeas = 0;
  if (before == 1 && *dual_counter != -1 && dual_cleanup_wanted(env, lp, dual_counter)) {
    st = dual_cleanup(env, lp, start_iters, timer, aborted);
    if (st != 0) {
      *code = st;
      return 0;
    }
  }
  lp->solution->pfeas = -1;
  lp->solution->dfeas = -1;
  poptutil_set_phase(w->phase_tol, lp, 1, clock_of(env));
  primopt_refresh_reduced_costs(env, lp);
  return 1;
}

// The LP callback of the environment, called inside the callback section
// with where-from code 1; its answer.
int call_back(ZLVENV *env, ZLVLP *lp, LegacyCallbackFunc callback, void *handle) {
  CallbackLock lock{};
  callback_lock(&lock, env);
  const int answer = callback(env, lp, 1, handle);
  callback_unlock(&lock);
  return answer;
}

// The iteration loop: limits, the loop step, the objective limit and the
// log; the LP callback after each cycle (before each, for another
// driver's clean-up), a nonzero answer stopping the loop. While the bounds
// are perturbed the objective limit is *shifted (the driver's own loop
// only). *cycled is set once a cycle ran; *cycles counts the cycles that
// went past the limits. Returns 0, a limit code (10, 11, 13, 25) or an
// error.
int iterate(ZLVENV *env, ZLVLP *lp, int32_t aborted, bool for_other_driver, TimerRecord *timer,
            const double *shifted = nullptr, bool *cycled = nullptr, int64_t *cycles = nullptr) {
  PrimalSimplexWork *w = lp->primal;
  SimplexWork *sw = lp->simplex;
  const int32_t display = primopt_int_param(env, ZLV_PARAM_SIMDISPLAY, 1);
  const double sense = double(lp->lpdata->objsen);
  LegacyCallbackFunc callback = nullptr;
  void *handle = nullptr;
  if (env != nullptr) callback_getlpcallbackfunc(env, &callback, &handle);
  int answer = 0;
  int32_t last_phase = w->phase;
  int64_t last_refactors = lp->factor != nullptr ? lp->factor->forced_refactors : 0;
  if (display == 1) primopt_log_line(env, lp);
  while (lp->solstat == 0) {
    // The clean-up for another driver stops once the basis is infeasible.
    if (w->phase2_only != 0 && w->phase == 1) return 0;
    if (for_other_driver && callback != nullptr) answer = call_back(env, lp, callback, handle);
    // Termination is checked every cycle; on the way out an error of the
    // check comes first, then a stop asked by the callback, the iteration
    // limit and the check's own limit code (13 for an abort on entry).
    const int term = env != nullptr ? callback_check_termination(env) : 0;
    const bool at_limit = iterations(lp) >= sw->iter_limit;
    if (aborted || answer != 0 || at_limit || term != 0) {
      if (term >= 1000) return term;
      if (answer != 0) return 13;
      if (at_limit) return 10;
      return term != 0 ? term : 13;
    }
    if (cycles != nullptr) ++*cycles;
    // Right after a refactorisation each phase pushes its superbasic
    // columns once.
    if (lp->factor != nullptr && lp->factor->updates == 0 && primopt_int_param(env, 1054, 2) > 1 &&
        (!for_other_driver || w->phase2_only == 0) && dopivot_last_phase(lp) < w->phase) {
      dopivot_set_last_phase(lp, w->phase);
      const int ps = dopivot_primal(env, lp, timer);
      if (ps != 0) return ps;
      if (w->steepest_pricing != nullptr) {
        int32_t stopped = 0;
        spsprice_init_norms(env, lp, &stopped, 0);
      }
      // Refactorisations of the push print no short log line of their own.
      const int64_t refactors = lp->factor != nullptr ? lp->factor->forced_refactors : 0;
      if (refactors > last_refactors) {
        last_refactors = refactors;
        last_phase = w->phase;
      }
      if (lp->solstat != 0) break;
    }
    const int st = primopt_loop(env, lp);
    if (cycled != nullptr) *cycled = true;
    if (st != 0) return st;
    if (shifted != nullptr && perturbed(lp)) w->obj_limit = *shifted;
    if (lp->solstat != 0) break;
    // Objective limit of the primal: a feasible basis already better than
    // it, confirmed on a fresh factor unless the run may trust its values.
    if (w->phase == 2 && w->obj_limit > -1e75 &&
        sense * (lp->solution->dscalar[0] + lp->lpdata->objoffset) < w->obj_limit) {
      bool below = true;
      if (!(primopt_int_param(env, 1017, 0) > 0 && primopt_tolerances_unchanged(env, w))) {
        if (lp->factor != nullptr && lp->factor->updates > 0) {
          const int rs = primopt_refactor(env, lp);
          if (rs != 0) return rs;
        }
        lp->solution->dscalar[0] = poptutil_primal_infeasibility(lp, 1, 2, clock_of(env));
        below = sense * objective(lp) < w->obj_limit;
        if (below) primopt_refresh_reduced_costs(env, lp);
      }
      if (below) {
        lp->solstat = 12;
        lp->solution->pfeas = 1;
        lp->solution->dfeas = 0;
        break;
      }
    }
    // Basis interval file every so many iterations.
    int64_t interval = 0;
    if (env != nullptr && zlvparams_get_long(env, 1004, &interval) == 0 && interval > 0 &&
        iterations(lp) > 0 && iterations(lp) % interval == 0)
      simputil_write_basis_file(env, lp, 'x');
    if (w->pricing_mode == 0 && lp->factor != nullptr && lp->factor->updates == 0) {
      const int cs = poptutil_choose_pricing(env, lp);
      if (cs != 0) return cs;
    }
    // The periodic report of the caller's timer.
    if (display != 0 && timer != nullptr && env_results_channel(env) != nullptr &&
        zeit_ticks_interval_passed(env, timer, -1.0))
      zeit_print_elapsed(env, env_results_channel(env), "Elapsed time = ", timer, iterations(lp), "iterations");
    // A stalled phase starts the bound perturbation.
    const int ps = progress_check(&w->progress, env, lp);
    if (ps != 0) return ps;
    if (display >= 2) {
      primopt_log_verbose(env, lp);
    } else if (display == 1) {
      const int64_t refactors = lp->factor != nullptr ? lp->factor->forced_refactors : 0;
      if (w->phase != last_phase || refactors != last_refactors) primopt_log_line(env, lp);
      last_refactors = refactors;
    }
    last_phase = w->phase;
    if (!for_other_driver && callback != nullptr) answer = call_back(env, lp, callback, handle);
  }
  return 0;
}

}  // namespace

int primopt_check_dropped(ZLVENV *env, ZLVLP *lp, int32_t *reincluded) {
  PrimalSimplexWork *w = lp->primal;
  SimplexWork *sw = lp->simplex;
  SolutionRecord *s = lp->solution;
  // The repairs counted are the simplex record's, by which the
  // factorisation marks the dropped columns.
  if (sw == nullptr || sw->repair_count <= sw->repair_passes) return 0;
  // Without the records to price the dropped columns, or at another end
  // than optimal or infeasible, the simplex data are no longer trusted.
  if (w == nullptr || s == nullptr || (lp->solstat != 1 && lp->solstat != 3)) {
    sw->valid = 0;
    return 0;
  }
  const LpData *d = lp->lpdata;
  const bool display = primopt_int_param(env, ZLV_PARAM_SIMDISPLAY, 1) != 0 && env_warning_channel(env) != nullptr;
  const bool keep = w->devex_pricing != nullptr || w->full_pricing != nullptr || w->steepest_pricing != nullptr;
  const bool scaled = d->act_rowscale != nullptr && d->act_colscale != nullptr;
  const double sense = double(d->objsen);
  const double tol = w->phase == 1 ? w->phase1_opt_tol : w->opt_tol;
  const double *y = solution_duals(s);
  const int32_t *stat = solution_colstat(s);
  int64_t dropped = 0, violations = 0;
  for (int32_t j = 0; j < d->cols; ++j) {
    if (sw->icol[j] != 32) continue;
    sw->icol[j] = 0;
    price_column_status_changed(lp, j);
    ++dropped;
    double v = w->phase == 2 ? sense * d->obj[j] : 0.0;
    for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) v -= y[d->matind[k]] * d->matval[k];
    if (stat[j] == 2) v = -v;
    if (stat[j] == 3) v = -std::fabs(v);
    if (keep) solution_redcost(s)[j] = v;
    if (v < -tol) {
      ++violations;
      if (display) {
        char buf[16];
        message_printf(env, env_warning_channel(env),
                       scaled ? "Scaled reduced cost of dropped variable '%.255s' = %g\n"
                              : "Reduced cost of dropped variable '%.255s' = %g\n",
                       nameset_name_or_default(d->colnames, 'x', j, buf), v);
      }
    }
  }
  if (dropped == 0 && violations == 0) return 0;
  if (violations == 0) {
    if (display) message_printf(env, env_warning_channel(env), "%s", "Dropped variables satisfy optimality criteria.\n");
    return 0;
  }
  if (dropped > 0 && *reincluded == 0) {
    *reincluded = 1;
    if (display) message_printf(env, env_warning_channel(env), "%s", "Attempting to reinclude dropped variables.\n");
    lp->solstat = 0;
    s->pfeas = s->dfeas = 0;
    w->recompute_request = kPrimalNotSet;
    w->recompute_hold = 0;
    return 1;
  }
  if (display)
    message_printf(env, env_warning_channel(env), "There are %lld violations to optimality.\n", (long long)violations);
  const int32_t feas = w->phase == 2 ? 1 : 0;
  lp->solstat = 6;
  s->pfeas = s->dfeas = feas;
  return 0;
}

int32_t primopt_reset_tolerances(ZLVENV *env, ZLVLP *lp, int32_t *retries, int code) {
  PrimalSimplexWork *w = lp != nullptr ? lp->primal : nullptr;
  if (code != 0 || w == nullptr || retries == nullptr || *retries > 0) return 0;
  const double eprhs = primopt_dbl_param(env, ZLV_PARAM_EPRHS, 1e-6);
  const double epopt = primopt_dbl_param(env, ZLV_PARAM_EPOPT, 1e-6);
  if (lp->solstat == 3) {
    if (!(w->phase1_opt_tol > 1e-7)) return 0;
  } else if (lp->solstat == 1) {
    if (!(w->phase_tol > eprhs || w->opt_tol > epopt)) return 0;
  } else {
    return 0;
  }
  w->phase_tol = eprhs;
  w->base_feas_tol = std::min(eprhs, w->base_feas_tol);
  w->opt_tol = epopt;
  w->phase1_opt_tol = std::min(1e-7, w->phase1_opt_tol);
  w->recompute_request = kPrimalNotSet;
  w->recompute_hold = 0;
  w->work_feas_tol = std::min(w->base_feas_tol, w->work_feas_tol);
  lp->solstat = 0;
  if (lp->solution != nullptr) {
    lp->solution->pfeas = 0;
    lp->solution->dfeas = 0;
  }
  *retries += 1;
  return 1;
}

namespace {

// An optimum reached at the parameter's optimality tolerance may still
// leave a nonbasic column whose reduced cost is just inside it; when the
// column can move far (large values, free or long ranges) the objective
// is then off by far more than the tolerance suggests. Once per pass the
// iterations go on with the tolerance tightened one step; true when they
// are to go on. Not under hidden parameter 1017, whose callers keep the
// factor and tolerances of the run, nor when the pass made no iteration: a
// start at an optimal basis stays where it is.
bool tight_resumption(ZLVENV *env, ZLVLP *lp, int64_t pass_start, bool *done) {
  PrimalSimplexWork *w = lp->primal;
  SolutionRecord *s = lp->solution;
  if (*done || w == nullptr || s == nullptr || lp->simplex == nullptr || lp->factor == nullptr ||
      lp->solstat != 1 || w->phase != 2 || iterations(lp) <= pass_start || perturbed(lp) ||
      primopt_int_param(env, 1017, 0) != 0 || w->opt_tol > primopt_dbl_param(env, ZLV_PARAM_EPOPT, 1e-6))
    return false;
  double tight = w->opt_tol;
  simputil_tighten_tol2(&tight);
  if (!(tight < w->opt_tol)) return false;
  *done = true;
  // Fresh duals; the reduced costs of the nonbasic columns from them (the
  // pricing records need not hold them all).
  primopt_refresh_reduced_costs(env, lp);
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  const int32_t *stat = solution_colstat(s);
  const int32_t *marks = lp->simplex->icol;
  const double *y = solution_duals(s);
  const double sense = double(d->objsen);
  bool attractive = false;
  uint64_t work = 0;
  for (int32_t j = 0; j < d->icols && !attractive; ++j) {
    if (stat[j] == 1 || (j < d->wcols && marks[j] == 2)) continue;
    double v = 0.0;
    if (j < d->wcols) {
      v = j < d->cols ? sense * d->obj[j] : 0.0;
      for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) {
        const int32_t i = d->matind[k];
        if (i >= 0 && i < m) v -= y[i] * d->matval[k];
      }
      work += 2 * uint64_t(d->matend[j] - d->matbeg[j]) + 2;
    } else {
      const int32_t i = d->slack_rows[j - d->wcols];
      if (i >= 0 && i < m) v = -y[i] * d->slack_coef[j - d->wcols];
      work += 2;
    }
    if (stat[j] == 2) v = -v;
    if (stat[j] == 3) v = -std::fabs(v);
    attractive = v < -tight;
  }
  detclock_charge(clock_of(env), work);
  if (!attractive) return false;
  w->opt_tol = tight;
  lp->solstat = 0;
  s->pfeas = s->dfeas = 0;
  w->recompute_request = kPrimalNotSet;
  w->recompute_hold = 0;
  return true;
}

// The iterations of a pass with their status handling: superbasic
// clean-ups, removal of the perturbation (with the dual iterations), the
// tolerance resumption and the dropped columns, each of which may send the
// loop on. *iterated is set once a loop cycle ran. 0 or a code.
int iterate_pass(ZLVENV *env, ZLVLP *lp, Pass &pass, TimerRecord *timer, int32_t *aborted, int32_t crossover,
                 bool *iterated) {
  const int64_t iters = pass.counters[0];
  int32_t &retries = pass.retries, &reincluded = pass.reincluded;
  int32_t dual_counter = 0;
  bool tightened = false;
  const double eprhs = primopt_dbl_param(env, ZLV_PARAM_EPRHS, 1e-6);
  // The call's objective limit; each loop entry after the first works
  // with it moved by a margin while the bounds are perturbed.
  double call_limit = lp->primal->obj_limit;
  bool entered = false;
  double cleanup_tol = 1e-10;
  int st = 0;
  for (int32_t cleanups = 0;;) {
    const double limit = lp->primal->obj_limit;
    double shifted = limit;
    if (entered && limit < 1e20) shifted = limit - (std::fabs(limit) + 1.0) * eprhs;
    entered = true;
    call_limit = limit;
    st = loop_start(env, lp, iters, pass);
    if (st == 0) st = iterate(env, lp, *aborted, false, timer, &shifted, iterated);
    st = primopt_set_limit_status(lp, st);
    if (lp->primal != nullptr) lp->primal->obj_limit = call_limit;
    if (st != 0) break;
    // Superbasic columns left at an optimum are cleaned up and the loop
    // goes on from the cleaned basis; a failing clean-up ends the run with
    // its code instead of being repeated.
    SolutionRecord *sr = lp->solution;
    if (cleanups < 20 &&
        ((lp->solstat == 1 && sr->plist.count > 0) || ((lp->solstat == 1 || lp->solstat == 2) && sr->dlist.count > 0))) {
      ++cleanups;
      const bool optimal = lp->solstat == 1;
      if (optimal && sr->plist.count > 0) st = sbclean_primal(env, lp, timer, -cleanup_tol);
      if (st == 0 && sr->dlist.count > 0) st = sbclean_dual(env, lp, timer, -cleanup_tol);
      if (st != 0) break;
      if (sr->plist.count > 0 || sr->dlist.count > 0)
        cleanup_tol = std::min(10.0 * cleanup_tol, lp->primal->opt_tol);
      // The basis changed: the loop start refreshes it.
      if (lp->solstat == 0) continue;
    }
    progress_mark(&pass.first_finish, iterations(lp));
    if (unperturb(env, lp, &st, &dual_counter, iters, timer, aborted, crossover) == 1) continue;
    if (st != 0) break;
    if (primopt_reset_tolerances(env, lp, &retries, st) == 1) continue;
    if (tight_resumption(env, lp, iters, &tightened)) continue;
    if (primopt_check_dropped(env, lp, &reincluded) == 1) continue;
    break;
  }
  return st;
}

// End of the iterations: the duals, reduced costs and objective of the
// final basis, and the final infeasibilities measured against the
// parameters' tolerances. Under hidden parameter 1017 with the tolerances
// unchanged the factor of the iterations is kept; else it is refreshed.
int finish(ZLVENV *env, ZLVLP *lp, bool iterated) {
  PrimalSimplexWork *w = lp->primal;
  if (w == nullptr || lp->solution == nullptr || lp->factor == nullptr) return 0;
  const bool keep_factor = primopt_int_param(env, 1017, 0) != 0 && iterated && primopt_tolerances_unchanged(env, w);
  if (!keep_factor && lp->factor->updates > 0) {
    const int rs = primopt_refactor(env, lp);
    if (rs != 0) return rs;
  }
  // A run whose loop cycled left its reduced costs refreshed at the loop's
  // exit; only a run that never iterated computes them here.
  if (!iterated) primopt_refresh_reduced_costs(env, lp);
  if (lp->solstat == 12 && primopt_int_param(env, 1017, 0) == 2) zlvparams_set_int(env, 1017, 1);
  const bool keep = primopt_int_param(env, 1017, 0) > 1 && primopt_tolerances_unchanged(env, w);
  poptutil_reduced_costs(lp, solution_redcost(lp->solution), keep ? 1 : 0, clock_of(env));
  lp->solution->dscalar[0] =
      w->phase == 2 ? objective(lp) : poptutil_primal_infeasibility(lp, 1, 1, clock_of(env));
  load_mark_solution_valid(lp);
  // An optimum reached with changed tolerances is measured against the
  // parameters': status 5 when it violates them.
  if (primopt_int_param(env, 1017, 0) == 0 || !primopt_tolerances_unchanged(env, w)) {
    const int ms = simputil_max_infeasibilities(env, lp);
    if (ms != 0 && ms != 1217) return ms;
  }
  return 0;
}

// The basis of a simplex solution is stored. Out of memory after the
// feasibility start ran: the simplex arrays, the primal work and the
// factor are freed first, so that the stored basis (and its recovery file
// under hidden parameter 1004) can be made. Returns the code of the pass.
int store_basis(ZLVENV *env, ZLVLP *lp, int st, bool start_tried) {
  const bool lost = st == 1001 && start_tried && lp->solution != nullptr;
  if ((st == 0 && ouris_solution_is_lp_simplex_kind(lp)) || lost) {
    if (lost) {
      load_free_simplex_arrays(env, lp);
      poptutil_free_work(env, lp);
      if (lp->factor != nullptr) lu_visit(lp->factor, [&]<class R, class I>() { lu_discard<R, I>(env, lp); });
    }
    const int bs = simputil_store_basis(env, lp, nullptr);
    int64_t interval = 0;
    if (bs == 0 && lost && env != nullptr && zlvparams_get_long(env, 1004, &interval) == 0 && interval != 0) {
      superbas_list_clear(&lp->solution->plist, clock_of(env));
      simputil_write_basis_file(env, lp, 'X');
    }
    if (bs != 0 && st == 0) {
      st = bs;
      lp->solstat = 0;
      lp->solution->pfeas = lp->solution->dfeas = 0;
    }
  }
  // Partial pricing leaves its candidate lists behind in the simplex work.
  if (lp->primal != nullptr && lp->primal->partial_pricing != nullptr && lp->simplex != nullptr) {
    lp->simplex->valid = 0;
    lp->simplex->valid2 = 0;
  }
  return st;
}

// One pass of the driver from its start to the stored basis. start_tried:
// the feasibility start ran before the passes.
int run_pass(ZLVENV *env, ZLVLP *lp, Pass &pass, TimerRecord *timer, double *markowitz, int32_t *aborted,
             int32_t extended, bool start_tried) {
  double carried_markowitz = pass.markowitz;
  int32_t crossover = 0;
  int st = start(env, lp, pass, pass.kind == 2 ? &carried_markowitz : markowitz, extended, *aborted, &crossover);
  bool iterated = false;
  if (st == 9022) {
    // Contradictory bounds: infeasible, with no solution.
    lp->solstat = 3;
    if (lp->simplex != nullptr) lp->simplex->valid = 0;
    load_clear_solution_valid(lp);
    return 0;
  }
  if (st == 11 || st == 13 || st == 25) st = primopt_set_limit_status(lp, st);
  if (st == 0 && lp->solstat == 0) {
    st = iterate_pass(env, lp, pass, timer, aborted, crossover, &iterated);
    if (st == 0) st = finish(env, lp, iterated);
  } else if (st == 0 && crossover == 1) {
    // Stopped inside the crossover: its basis is stored (and reloaded
    // below as the working solution).
    st = simputil_store_basis(env, lp, nullptr);
  }
  st = store_basis(env, lp, st, start_tried);
  if (crossover == 1) {
    // The crossover's stored point becomes the working solution.
    const int rs = simputil_reload_solution(env, lp);
    if (rs != 0) {
      lp->solstat = 0;
      if (st < 1000) st = rs;
      if (lp->solution != nullptr) lp->solution->pfeas = lp->solution->dfeas = 0;
    }
  }
  if (markowitz != nullptr && lp->simplex != nullptr) *markowitz = lp->simplex->markowitz;
  if (env_results_channel(env) != nullptr) message_flush_channel(env_results_channel(env));
  return st;
}

// The conditions of the unscaled re-solve, after a first pass whose
// optimum violates the tolerances on the model as given; true when it is
// to start (the pass record then holds what it takes over).
bool unscaled_resolve(ZLVENV *env, ZLVLP *lp, int st, const int32_t *permitted, Pass &pass) {
  PrimalSimplexWork *w = lp->primal;
  if (st != 0 || primopt_int_param(env, 1017, 0) != 0 || lp->solstat != 5 || permitted == nullptr ||
      *permitted == 0 || pass.kind != 0 || !ouris_is_scaled(lp) || w == nullptr || lp->solution == nullptr ||
      lp->simplex == nullptr)
    return false;
  // The basis of the first pass is the start of the re-solve.
  if (simputil_store_basis(env, lp, nullptr) != 0) return false;
  double kappa = 1e75;
  if (quality_get_kappa(env, lp, &kappa) != 0) return false;
  const SolutionRecord *s = lp->solution;
  pass.markowitz = lp->simplex->markowitz;
  pass.phase_tol = w->phase_tol;
  pass.base_feas_tol = w->base_feas_tol;
  pass.work_feas_tol = w->work_feas_tol;
  pass.opt_tol = w->opt_tol;
  pass.carried_retries = pass.retries;
  pass.carried_reincluded = pass.reincluded;
  pass.retries = pass.reincluded = 0;
  // A badly conditioned basis gets a budget of a little more than the
  // iterations of the first pass; past it the scaled run is taken again.
  int64_t itlim = 0;
  if (env == nullptr || zlvparams_get_long(env, ZLV_PARAM_ITLIM, &itlim) != 0) itlim = 9223372036800000000LL;
  const int64_t extended = int64_t(1.025 * double(s->lscalar[0]) + 20.0);
  pass.objective = s->dscalar[0] + lp->lpdata->objoffset;
  pass.extended_limit = extended;
  pass.limit = kappa * (std::fabs(pass.objective) + 1.0) >= 1e11 && extended < itlim ? extended : itlim;
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
  pass.pricing = w->pricing_mode;
  for (int k = 0; k < 3; ++k) pass.counters[k] = s->lscalar[k];
  for (int k = 0; k < 4; ++k) pass.cross_counters[k] = s->lscalar[QUERY_CNT_CROSS_PPUSH + k];
  pass.scaling = -1;
  pass.perind = 0;
  pass.kind = 1;
  freezer_invalidate(env, lp, 38);
  return true;
}

// Back to the scaling after an unscaled re-solve that stopped at a limit
// or on a singular basis; true when the scaled re-run is to start.
bool back_to_scaling(ZLVENV *env, ZLVLP *lp, int st, int32_t *permitted, int32_t scaind, Pass &pass) {
  if (pass.kind != 1 || lp->solution == nullptr) return false;
  const int32_t t = lp->solstat;
  if (!(t == 10 || t == 11 || t == 13 || t == 25 || st == 1256)) return false;
  if (permitted != nullptr) *permitted = 0;
  pass.scaling = scaind;
  pass.retries = pass.carried_retries;
  pass.reincluded = pass.carried_reincluded;
  for (int k = 0; k < 3; ++k) pass.counters[k] = lp->solution->lscalar[k];
  for (int k = 0; k < 4; ++k) pass.cross_counters[k] = lp->solution->lscalar[QUERY_CNT_CROSS_PPUSH + k];
  pass.kind = 2;
  freezer_invalidate(env, lp, 38);
  return true;
}

}  // namespace

int primopt_run(ZLVENV *env, ZLVLP *lp, int64_t iters, int64_t phase1_iters, int64_t third,
                TimerRecord *timer, int32_t pricing, double *markowitz, int32_t *aborted_io,
                int32_t *permitted, int32_t extended) {
  if (pricing < -1 || pricing > 4) return 1257;
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  // The aborted flag is the caller's, in and out: an abort noted by the
  // start-basis construction or by a dual clean-up stops every later loop
  // of the call, and the caller gets the flag back on every way out.
  int32_t aborted = aborted_io != nullptr ? *aborted_io : 0;
  struct HandBack {
    int32_t *io;
    const int32_t *value;
    ~HandBack() {
      if (io != nullptr) *io = *value;
    }
  } hand_back{aborted_io, &aborted};
  const int32_t saved_advind = primopt_int_param(env, ZLV_PARAM_ADVIND, 1);
  const int32_t scaind = primopt_int_param(env, ZLV_PARAM_SCAIND, 0);
  // Hidden parameters the run changes for its own use and the random
  // generator (reset to its seed for the call) go back on every way out.
  struct Restore {
    ZLVENV *env;
    int32_t p1017, p1120, p1137;
    uint64_t seed = 0;
    ~Restore() {
      if (env == nullptr) return;
      zlvparams_set_int(env, 1017, p1017);
      zlvparams_set_int(env, 1137, p1137);
      util_rand_set_seed(env, seed);
      zlvparams_set_int(env, 1120, p1120);
    }
  } restore{env, primopt_int_param(env, 1017, 0), primopt_int_param(env, 1120, 0), primopt_int_param(env, 1137, 0)};
  if (env != nullptr) {
    util_rand_get_seed(env, &restore.seed);
    util_rand_reset(env);
    if (restore.p1120 == 0) zlvparams_set_int(env, 1120, -1);
  }
  // The tolerance caps of the LP data follow their parameters; the call's
  // bookkeeping marks the first pass's finish.
  Pass pass;
  progress_sync_caps(&pass.first_finish, env, lp);
  pass.scaling = scaind;
  pass.perind = primopt_int_param(env, ZLV_PARAM_PERIND, 0);
  pass.pricing = pricing;
  pass.counters[0] = iters;
  pass.counters[1] = phase1_iters;
  pass.counters[2] = third;
  // A problem carrying orbit maps is solved folded first; the primal solve
  // goes on from the unfolded values as its advanced start. ADVIND and the
  // start-basis switch change only when the aggregation left such values:
  // changed in every case, ADVIND 0 would take a stored basis and no cold
  // start would ever try the start-basis construction.
  bool folded_start = false;
  if (env != nullptr && lp->solstat < 1 && (lp->basis == nullptr || saved_advind == 0)) {
    const int fs = lpsymm_fold_and_solve(env, lp, 1, timer);
    if (fs != 0) return fs;
    if (lp->solution != nullptr && lp->lpdata->colsym != nullptr)
      for (int k = 0; k < 3; ++k) pass.counters[k] += lp->solution->lscalar[k];
    if (lp->solstat > 0) return 0;
    if (lp->basis != nullptr && lp->basis->x != nullptr) {
      zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
      folded_start = true;
    }
  }
  // Dual superbasics of the start.
  if (env != nullptr && lp->solution != nullptr && lp->solution->dlist.count > 0 &&
      primopt_int_param(env, ZLV_PARAM_ADVIND, 1) != 0 && primopt_int_param(env, ZLV_PARAM_SIMDISPLAY, 1) != 0 &&
      env_results_channel(env) != nullptr)
    message_printf(env, env_results_channel(env), "%lld dual superbasics exist.\n",
                   (long long)lp->solution->dlist.count);
  // A very wide LP started cold is handed to sifting first; the primal
  // solve goes on from its result.
  {
    bool sifted = false;
    const int sst = zlvsift_handoff(env, lp, false, pass.counters, pass.sift_counters, &sifted);
    if (sifted && sst != 0) {
      zlvparams_set_int(env, ZLV_PARAM_ADVIND, saved_advind);
      return sst;
    }
  }
  // Start basis: without an advanced start, a feasibility run on the
  // presolved problem may give a feasible basis to start from.
  bool start_tried = false;
  {
    const int32_t sw = folded_start ? -1 : primopt_int_param(env, 1097, 0);
    const bool advanced = saved_advind != 0 && (ouris_has_basis(lp) || ouris_has_basis_arrays(lp));
    if (sw == 2 || (sw >= 0 && primopt_int_param(env, ZLV_PARAM_PREIND, 1) != 0 &&
                    primopt_int_param(env, ZLV_PARAM_REDUCE, 3) == 3 && !advanced)) {
      start_tried = true;
      int32_t start_pricing = pass.pricing, flag = aborted, started = 0;
      int64_t start_iters = 0;
      const int bs = build_feasible_start(env, lp, &start_pricing, &flag, &start_iters, markowitz,
                                          &started);
      if (flag != 0) aborted = 1;
      if (bs != 0) {
        zlvparams_set_int(env, ZLV_PARAM_ADVIND, saved_advind);
        return bs;
      }
      if (started != 0) {
        pass.pricing = start_pricing;
        zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
        pass.counters[0] += start_iters;
        pass.counters[1] += start_iters;
      }
    }
  }
  // Derived data of earlier runs (status, dual work, barrier, sifting,
  // Benders and multi-objective records) go; the superbasic push starts
  // afresh.
  freezer_invalidate(env, lp, 38);
  dopivot_reset(env, lp);
  // The start basis of the first pass is built with the factorisation
  // polling for termination (1137 = 1 when it was 0); each pass turns it
  // to -1 once the start basis is in.
  pass.entry_1137 = restore.p1137;
  if (env != nullptr && restore.p1137 == 0) zlvparams_set_int(env, 1137, 1);
  // Disabled rows are hidden from the run and given back at its end.
  const bool disabled = disable_is_active(lp) != 0;
  if (disabled) {
    const int ds = disable_build(env, lp);
    if (ds != 0) {
      zlvparams_set_int(env, ZLV_PARAM_ADVIND, saved_advind);
      return ds;
    }
  }
  int st = 0;
  for (;;) {
    if (env != nullptr) zlvparams_set_int(env, 1017, restore.p1017);
    st = run_pass(env, lp, pass, timer, markowitz, &aborted, extended, start_tried);
    if (unscaled_resolve(env, lp, st, permitted, pass)) continue;
    if (back_to_scaling(env, lp, st, permitted, scaind, pass)) {
      st = 0;
      continue;
    }
    break;
  }
  if (env != nullptr && lp->solution != nullptr && ouris_has_basis(lp) && lp->solution->plist.count > 0 &&
      primopt_int_param(env, ZLV_PARAM_SIMDISPLAY, 1) != 0 && env_results_channel(env) != nullptr) {
    message_printf(env, env_results_channel(env), "Primal superbasis exists (%lld).\n",
                   (long long)lp->solution->plist.count);
    message_flush_channel(env_results_channel(env));
  }
  progress_tighten_caps(&pass.first_finish, env, lp);
  if (disabled) disable_release(env, lp);
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, saved_advind);
  return st;
}

int primopt_iterate_logged(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t *aborted) {
  PrimalSimplexWork *w = lp != nullptr ? lp->primal : nullptr;
  if (w == nullptr || lp->simplex == nullptr || lp->solution == nullptr) return 1009;
  DetClock *clock = clock_of(env);
  const int32_t ab = aborted != nullptr ? *aborted : 0;
  // A caller that set up the records without deciding the phase gets the
  // phase decision of the current basis first.
  if (w->phase == 0) {
    poptutil_set_phase(w->phase_tol, lp, 1, clock);
    primopt_refresh_reduced_costs(env, lp);
  }
  int64_t cycles = 0;
  int code = iterate(env, lp, ab, true, timer, nullptr, nullptr, &cycles);
  if (code != 0 && code < 1000) {
    // Stopped at a limit: the duals of the basis reached, on a fresh
    // factor unless hidden parameter 1017 trusts the updated one.
    if (primopt_int_param(env, 1017, 0) != 0 && primopt_tolerances_unchanged(env, w)) {
      primopt_duals_from_basic_costs(env, lp);
    } else if (lp->factor != nullptr && lp->factor->updates > 0) {
      const int rs = primopt_refactor(env, lp);
      if (rs != 0) code = rs;
      else primopt_refresh_reduced_costs(env, lp);
    } else {
      primopt_duals_from_basic_costs(env, lp);
    }
  }
  code = primopt_set_limit_status(lp, code);
  // The dual driver goes on from consistent dual data: marks of dropped,
  // rejected and listed columns are cleared.
  const LpData *d = lp->lpdata;
  int32_t *marks = lp->simplex->icol;
  bool cleared = false;
  for (int32_t j = 0; j < d->icols; ++j)
    if (marks[j] == 32 || marks[j] == kPriceMarkRejected || marks[j] == kPriceMarkListed) {
      marks[j] = 0;
      price_column_status_changed(lp, j);
      cleared = true;
    }
  w->rejected_count = 0;
  if ((cleared || w->phase == 1) && lp->dual != nullptr) {
    price_set_cost_vector(lp, clock);
    doptutil_set_basic_costs(lp, d->lb, d->ub, clock);
    doptutil_reduced_costs(lp, solution_redcost(lp->solution), solution_duals(lp->solution), clock);
  }
  detclock_charge(clock, 2 * uint64_t(cycles) + 2 * uint64_t(d->icols));
  if (aborted != nullptr) *aborted = ab;
  return code;
}
