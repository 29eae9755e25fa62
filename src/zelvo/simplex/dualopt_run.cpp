// The dual simplex driver: set-up, the start of a solve (also the restart
// point of the retries), the main loop with its limits, log and callback,
// and the finish: limit statuses, superbasic clean-up, removal of the
// perturbation with the choice of a primal clean-up, the tolerance retry,
// the fixed-row check, the final duals and reduced costs, the solution
// quality, the unscaled re-solve and the stored basis.
//
// A start from stored primal-dual values goes through the dual crossover
// before the iterations. A problem whose data carry orbit maps is first
// solved in folded form, and the unfolded values become the start.
#include <algorithm>
#include <cmath>

#include "zelvo/simplex/quality.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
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
#include "zelvo/simplex/baseupd.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/build_core.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/dmegiddo.h"
#include "zelvo/simplex/dopivot.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dsprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/simparam.h"
#include "zelvo/simplex/zlvsift.h"
#include "zelvo/simplex/dualopt_core.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/progress.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/sdfprice.h"
#include "zelvo/simplex/sdsprice.h"
#include "zelvo/simplex/siftprice.h"
#include "zelvo/simplex/superbas.h"

using namespace pricecore;
using namespace dualcore;

namespace {

constexpr double kInf = 1e20;

bool is_error(int code) { return code >= 1000; }

// Reduced costs of basic columns hold the no-candidate value.
void mark_basic_costs(ZLVLP *lp) {
  const int32_t *stat = solution_colstat(lp->solution);
  double *dj = solution_redcost(lp->solution);
  for (int32_t j = 0; j < lp->lpdata->icols_art; ++j)
    if (stat[j] == 1) dj[j] = kPriceNoCandidate;
}

// The objective of the current basic solution in the caller's sense.
// While the fixed columns are taken out, extra holds their objective.
double primal_objective(const ZLVLP *lp, double extra) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const int32_t *stat = solution_colstat(s);
  const int32_t *head = solution_head(s);
  const double *xb = solution_basicval(s);
  double z = d->objoffset + extra;
  for (int32_t j = 0; j < d->cols; ++j) {
    if (stat[j] == 0) z += d->obj[j] * d->lb[j];
    else if (stat[j] == 2) z += d->obj[j] * d->ub[j];
  }
  for (int32_t i = 0; i < d->rows; ++i)
    if (head[i] >= 0 && head[i] < d->cols) z += d->obj[head[i]] * xb[i];
  return z;
}

// Local state of one call of the driver.
struct Run {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  DetClock *clock = nullptr;
  TimerRecord *timer = nullptr;
  int64_t counters[3] = {0, 0, 0};
  int64_t call_start = 0;  // total iterations at the call's entry
  // Push and exchange counts of the crossover (primal, then dual), kept
  // across a restart of the solve, which starts a fresh solution record.
  int64_t cross_counters[4] = {0, 0, 0, 0};
  // Iteration and phase-1 counts of a sifting run the driver handed to.
  int64_t sift_counters[2] = {0, 0};
  int32_t pricing = 0;
  int32_t given_pricing = 0;  // the mode the caller passed
  double *markowitz = nullptr;
  int32_t aborted = 0;
  int32_t *unscaled_ok = nullptr;
  int32_t extended = 0;
  int32_t display = 1;
  int32_t saved_advind = 1;
  int32_t saved_1017 = 0;
  int32_t saved_1137 = 0;
  uint64_t saved_seed = 0;
  int32_t scaind = 0;
  int32_t perind = 0;
  double eprhs = 1e-6;
  double epopt = 1e-6;
  // Retries.
  int32_t retry_mode = 0;
  int32_t scaling = 0;
  double saved_markowitz = 0.01;
  int64_t retry_limit = 0;
  int64_t retry_budget = 0;  // iterations of the first solve x 1.025 + 20
  double retry_weight = 1.0;  // |objective of the first solve| + 1
  double saved_tol[4] = {0, 0, 0, 0};
  int32_t saved_tol_retries = 0;
  int32_t saved_fixed_attempts = 0;
  // Flags.
  bool loop_ran = false;
  bool started = false;
  bool callback_stop = false;
  bool norm_recompute = false;
  bool cold = false;  // cold start; from the dynamic-row set-up on: dynamic rows in use
  bool crossover_ran = false;
  int32_t crossover_stopped = 0;  // a push pass of the crossover was stopped
  // Superbasic clean-up.
  double push_tol = 1e-10;
  int32_t push_bound = -1;
  int32_t pushes = 0;
  // Starts and the objective limit.
  int32_t starts = 0;
  double limit = 1e75;
  double relaxed_limit = 1e75;
  double entry_limit = 1e75;
  // Finishing counts.
  int32_t tol_retries = 0;
  int32_t fixed_attempts = 0;
  int32_t cleanups = 0;
  bool cleanup_ruled_out = false;
  int64_t first_finish = -1;
  // Fixed columns taken out of the working LP for the run, and their part
  // of the objective offset.
  SimpFixedColumns fixed{};
  double fixed_offset = 0.0;
  LegacyCallbackFunc callback = nullptr;
  void *callback_handle = nullptr;
};

// The LP callback under the callback lock; its answer.
int call_lp_callback(Run &r) {
  if (r.callback == nullptr) return 0;
  CallbackLock lock{};
  callback_lock(&lock, r.env);
  const int answer = r.callback(r.env, r.lp, 2, r.callback_handle);
  callback_unlock(&lock);
  return answer;
}

// Objective limit check after a loop pass. 1 finishes the solve (status
// set), 0 goes on; a code is an error.
int objective_limit(Run &r, double limit, int *code) {
  ZLVLP *lp = r.lp;
  DualSimplexWork *w = lp->dual;
  SolutionRecord *s = lp->solution;
  const double sense = double(lp->lpdata->objsen);
  // The limit bounds the objective with its constant term.
  const double offset = lp->lpdata->objoffset;
  if (w->phase != 2 || s->dlist.count > 0 || s->plist.count > 0) return 0;
  if (!((s->dscalar[0] + offset) * sense > limit)) return 0;
  if (lp->solstat == 3) return 1;
  if (simparam::int_or<1017>(r.env, 0) > 0 && dualopt_tolerances_intact(r.env, lp)) {
    set_status(lp, 12, 0, 1);
    return 1;
  }
  if (has_updates(lp)) {
    const int st = dualopt_refactor(r.env, lp);
    if (st != 0) {
      *code = st;
      return 1;
    }
  }
  dualopt_recompute_basic(lp, r.clock);
  dprice_invalidate(w);
  s->dscalar[0] = doptutil_phase_objective(lp, 1, w->phase, r.clock);
  if (w->phase == 2 && (s->dscalar[0] + offset) * sense > limit) {
    doptutil_reduced_costs(lp, solution_redcost(s), solution_duals(s), r.clock);
    set_status(lp, 12, 0, 1);
    return 1;
  }
  return 0;
}

// Records, bounds, start basis, pricing, perturbation.
int start_solve(Run &r) {
  ZLVENV *env = r.env;
  ZLVLP *lp = r.lp;
  LpData *d = lp->lpdata;
  zlvparams_set_int(env, 1017, r.saved_1017);
  int st = 0;
  if (d->matend == nullptr) st = load_build_column_ends(env, lp);
  if (st == 0 && !d->slacks_built) st = load_build_slack_list(env, lp);
  // The solve runs on the problem scaled with the scaling choice (none in
  // an unscaled re-solve); queries answer in the terms of the model given.
  if (st == 0) load_scale(env, lp, r.scaling);
  if (st == 0) st = load_set_solution(env, lp, 2);
  if (st == 0) st = load_set_simplex_data(env, lp, 8, 0.0);
  // The factor-precision flag asks for an extended-precision factor.
  if (st == 0 && r.extended != 0) {
    st = lp->factor == nullptr ? lu_ensure_factor(env, lp) : 0;
    if (st == 0 && lp->factor != nullptr && !lp->factor->extended) st = lu_switch_to_extended(env, lp);
  }
  if (st != 0) return st;
  SolutionRecord *s = lp->solution;
  SimplexWork *sw = lp->simplex;
  // The scaled re-solve after a failed unscaled one starts from the first
  // solve's threshold, not the one the unscaled solve handed back.
  if (r.retry_mode == 2)
    sw->markowitz = r.saved_markowitz;
  else
    sw->markowitz = r.markowitz != nullptr && *r.markowitz > 0.0 ? *r.markowitz : 0.01;
  // Bounds: fixed columns stay out of the simplex (mark 2) at their bound.
  // The marks are rebuilt, so a record left valid by an earlier run must
  // not make the check skip them.
  st = simputil_mark_columns(env, lp);
  if (st != 0) return st;
  // Start basis: the advanced start of the optimiser drivers when there is
  // one to take, otherwise the slack basis.
  const bool advanced = simparam::int_or<ZLV_PARAM_ADVIND>(env, 1) != 0 &&
                        (ouris_has_basis(lp) || (ouris_has_simplex_solution(lp) && lp->factor != nullptr));
  r.cold = lp->factor == nullptr &&
           (simparam::int_or<ZLV_PARAM_ADVIND>(env, 1) == 0 ||
            !(ouris_has_basis(lp) || ouris_has_basis_arrays(lp) || ouris_has_basis_values(lp)));
  // Start basis from the dispatcher: the previous solution or the stored
  // start when ADVIND allows them, else the dual crash basis, else the
  // slack basis.
  // A start from the previous solution keeps that solution's valid
  // factorisation. Under disabled rows only a strong-branching trial,
  // which brings its copy along, keeps it: a factorisation made while the
  // rows were visible does not match the hidden layout.
  const bool factor_kept = (r.saved_1017 == 3 || !disable_is_active(lp)) && advanced &&
                           ouris_has_simplex_solution(lp) && lp->factor != nullptr && lp->factor->valid &&
                           lp->factor->m == d->rows;
  const int64_t factors_before = sw->refactor_count;
  st = build_advanced_basis(env, lp, solution_colstat(s), solution_head(s), simparam::int_or<ZLV_PARAM_ADVIND>(env, 1));
  if (st != 0) return st;
  s->basic_costs_set = 0;
  // A factor the start-basis builder has just made of the start basis is
  // that basis's; only a factor left from before the start goes.
  const bool factor_fresh = sw->refactor_count != factors_before && lp->factor != nullptr && lp->factor->valid &&
                            lp->factor->m == d->rows && !disable_is_active(lp);
  if (advanced && lp->factor != nullptr && !factor_kept && !factor_fresh) lp->factor->valid = 0;
  // The work record follows the start basis, whose artificial columns
  // count in N.
  st = dualopt_init_work(env, lp);
  if (st != 0) return st;
  dualopt_setup_limits(env, lp, r.pricing);
  DualSimplexWork *w = lp->dual;
  // Fixed columns leave the working LP: bounds 0, their values moved into
  // the right-hand side and the objective offset, so that the dual
  // objective counts them although the dual tests skip them.
  if (sw->counter[0] > 0 && !r.fixed.saved) {
    const double base = sw->obj_offset;
    st = simputil_save_bounds(env, lp, &r.fixed, sw->icol, int32_t(sw->counter[0]), d->lb, d->ub, d->rhs, base);
    if (st != 0) return st;
    r.fixed_offset = r.fixed.offset - base;
    sw->obj_offset = r.fixed.offset;
  }
  w->perturb.saved_offset = sw->obj_offset;
  s->lscalar[0] = r.counters[0];
  s->lscalar[1] = r.counters[1];
  s->lscalar[2] = r.counters[2];
  for (int k = 0; k < 4; ++k) s->lscalar[QUERY_CNT_CROSS_PPUSH + k] = r.cross_counters[k];
  s->lscalar[QUERY_CNT_SIFT] = r.sift_counters[0];
  s->lscalar[QUERY_CNT_SIFT_PHASE1] = r.sift_counters[1];
  lp->solstat = 0;
  s->minus_one = -1;
  if (r.retry_mode != 0) {
    w->tol_ratio_bound = r.saved_tol[2];
    w->tol_ratio = r.saved_tol[3];
    if (r.retry_mode == 1) sw->iter_limit = r.retry_limit;
    if (r.retry_mode == 2) {
      w->tol_primal = r.saved_tol[0];
      w->tol_dual = r.saved_tol[1];
    }
  }
  // Sifting's work LP gains columns at their lower bound whose reduced
  // cost may have the wrong sign: at an advanced start the dual start moves
  // the boxed ones to the bound their reduced cost wants, as after the dual
  // crash, so that they make no dual phase 1. A run that may make no
  // iteration only evaluates the start and leaves it as given.
  if (advanced && lp->flip_added_columns != 0 && sw->iter_limit > s->lscalar[0]) sw->crash_flag = 1;
  r.started = true;
  if (simparam::int_or<ZLV_PARAM_ADVIND>(env, 1) != 0 && !ouris_has_basis(lp) && ouris_has_basis_arrays(lp) &&
      ouris_has_basis_values(lp)) {
    // A primal-dual start goes through the dual crossover first.
    if (r.aborted != 0) {
      if (lp->factor != nullptr) lp->factor->valid = 0;
      set_status(lp, 13, 0, 0);
      return 0;
    }
    if (r.saved_1137 == 0) zlvparams_set_int(env, 1137, -1);
    r.crossover_ran = true;
    st = dmegiddo_crossover(env, lp, &r.crossover_stopped);
    dualopt_clear_keep_costs(lp);
    load_clear_solution_flag2(lp);
    price_rowcopy_invalidate(env, lp);
    if (st != 0 || lp->solstat != 0) return st;
  }
  st = price_rowcopy_build(env, lp);
  if (st != 0) return st;
  // Dynamic rows on a cold start only; a record of an earlier solve goes.
  if (r.cold) {
    st = siftprice_setup(env, lp);
    if (st != 0) return st;
    if (siftprice_mode(lp) != 1) {
      dualopt_dynrows_free(env, lp);
      r.cold = false;
    }
  } else {
    dualopt_dynrows_free(env, lp);
  }
  if (w->pricing != r.pricing) r.pricing = w->pricing;
  if (r.pricing < 0 || r.pricing > 6) return 1257;
  st = (r.pricing == 1 || r.pricing == 6) ? sdfprice_setup(env, lp) : sdsprice_setup(env, lp);
  if (st != 0) return st;
  ratio_setup_dual(env, w->ratio, lp);
  if (r.perind != 0) {
    st = doptutil_dual_start(env, lp, nullptr);
    if (st != 0) return st;
    st = perturb_start_dual(&w->perturb, env, lp);
    if (st != 0) return st;
  }
  return 0;
}

// The dual start on the current basis.
int dual_start(Run &r) {
  ZLVENV *env = r.env;
  ZLVLP *lp = r.lp;
  DualSimplexWork *w = lp->dual;
  int st = doptutil_dual_start(env, lp, nullptr);
  if (st != 0) return st;
  if (r.saved_1137 == 0) zlvparams_set_int(env, 1137, -1);
  // The unscaled re-solve from a badly conditioned start keeps to the
  // budget (never above the limit in force).
  if (r.retry_mode == 1) {
    double kappa = 0.0;
    if (quality_get_kappa(env, lp, &kappa) == 0 && kappa * r.retry_weight > 1e11 &&
        r.retry_budget < lp->simplex->iter_limit)
      lp->simplex->iter_limit = r.retry_budget;
  }
  mark_basic_costs(lp);
  dualopt_recompute_basic(lp, r.clock);
  dprice_invalidate(w);
  if (r.starts == 0 && w->weighted != nullptr) {
    int ns = 0;
    sdsprice_init_norms(env, lp, &ns, simparam::int_or<ZLV_PARAM_ADVIND>(env, 1));
    if (ns != 0) return ns;
  }
  progress_init(&w->progress, env, lp);
  progress_snapshot(&w->progress, lp);
  r.limit = lp->simplex->obj_limit;
  r.relaxed_limit = r.limit;
  if (r.starts > 0 && r.limit < 1e20) r.relaxed_limit = r.limit + (std::fabs(r.limit) + 1.0) * r.eprhs;
  r.starts += 1;
  return 0;
}

// The superbasic push once per phase, right after a
// refactorisation, when hidden parameter 1054 is above 2 (above 1 with
// dynamic rows); otherwise the phase is marked as pushed and the dynamic
// rows end.
int push_step(Run &r) {
  ZLVENV *env = r.env;
  ZLVLP *lp = r.lp;
  DualSimplexWork *w = lp->dual;
  const bool fresh = lp->factor != nullptr && lp->factor->updates == 0;
  if (fresh && dopivot_last_phase(lp) < w->phase) {
    const int32_t p1054 = simparam::int_or<1054>(env, 2);
    if (p1054 > 2 || (p1054 > 1 && r.cold)) {
      const bool pending = w->pricing == 6 && w->standard != nullptr;
      dopivot_set_last_phase(lp, w->phase);
      const int st = dopivot_dual(env, lp, r.timer);
      if (st != 0) return st;
      if (pending && !(w->pricing == 6 && w->standard != nullptr)) {
        w->advanced = 1;
        r.norm_recompute = true;
      }
    } else {
      dopivot_set_last_phase(lp, w->phase);
      if (r.cold) {
        // Without the push the dynamic rows end here: every row comes back.
        if (w->recompute_request != 0 && w->recompute_hold == 0) {
          w->recompute_request = 0;
          dualopt_recompute_basic(lp, r.clock);
        }
        const int rr = siftprice_restore_rows(env, lp, nullptr);
        if (rr != 0) return rr;
        const int st = dualopt_refactor(env, lp);
        if (st != 0) return st;
        dualopt_recompute_basic(lp, r.clock);
        dprice_invalidate(w);
      }
    }
  }
  if (r.norm_recompute) {
    // The norms of the new pricing mode.
    r.norm_recompute = false;
    sdprice_invalidate_norms(lp);
    int ns = 0;
    sdsprice_init_norms(env, lp, &ns, simparam::int_or<ZLV_PARAM_ADVIND>(env, 1));
    if (ns != 0) return ns;
  }
  return 0;
}

// The main loop. 0 with a status, or a code for the
// finish (termination codes included).
int main_loop(Run &r) {
  ZLVENV *env = r.env;
  ZLVLP *lp = r.lp;
  DualSimplexWork *w = lp->dual;
  SimplexWork *sw = lp->simplex;
  int32_t last_phase = w->phase;
  // The log and the adaptive pricing follow the count of factorisations
  // (a pass may refactorise without the update count falling).
  int64_t logged_refactors = -1, adapted_refactors = sw->refactor_count;
  int32_t adapted_phase = w->phase;
  int term = 0;
  r.callback_stop = false;
  if (r.display == 1) dualopt_log_line(env, lp);
  for (;;) {
    term = callback_check_termination(env);
    if (iterations(lp) >= sw->iter_limit || r.aborted != 0 || r.callback_stop || term != 0) break;
    int st = push_step(r);
    if (st != 0) return st;
    st = dualopt_loop(env, lp);
    if (st != 0) return st;
    r.loop_ran = true;
    const double limit = (w->perturb.state != 0 || w->perturb.shifts != 0) ? r.relaxed_limit : r.limit;
    int code = 0;
    if (objective_limit(r, limit, &code)) return code;
    if (lp->solstat != 0) return 0;
    const int64_t refactors = sw->refactor_count;
    if (w->pricing == 6 && iterations(lp) >= 100) dsprice_switch_to_steepest(env, lp);
    if (w->pricing == 0 && (refactors != adapted_refactors || w->phase != adapted_phase)) {
      dsprice_adapt(env, lp);
      adapted_refactors = refactors;
      adapted_phase = w->phase;
    }
    const int64_t interval = simparam::long_or<1004>(env, 0);
    if (interval > 0 && iterations(lp) > 0 &&
        iterations(lp) % interval == 0)
      simputil_write_basis_file(env, lp, 'x');
    // The periodic report of the caller's timer.
    if (r.display != 0 && r.timer != nullptr && env_results_channel(env) != nullptr &&
        zeit_ticks_interval_passed(env, r.timer, -1.0))
      zeit_print_elapsed(env, env_results_channel(env), "Elapsed time = ", r.timer, iterations(lp), "iterations");
    st = progress_check(&w->progress, env, lp);
    if (st != 0) return st;
    if (r.display >= 2) {
      dualopt_log_verbose(env, lp);
    } else if (r.display == 1 && (refactors != logged_refactors || w->phase != last_phase)) {
      if (logged_refactors >= 0) dualopt_log_line(env, lp);
      logged_refactors = refactors;
    }
    last_phase = w->phase;
    if (call_lp_callback(r) != 0) r.callback_stop = true;
  }
  // After leaving the loop: fresh basic values for the finish.
  if (is_error(term)) return term;
  if (!(simparam::int_or<1017>(env, 0) != 0 && r.loop_ran && dualopt_tolerances_intact(env, lp))) {
    if (has_updates(lp) || iterations(lp) == r.call_start) {
      const int st = dualopt_refactor(env, lp);
      if (st != 0) {
        load_clear_solution_valid(lp);
        return st;
      }
      dualopt_recompute_basic(lp, r.clock);
    } else if (!r.loop_ran) {
      dualopt_recompute_basic(lp, r.clock);
    }
  }
  if (r.callback_stop) return 13;
  if (iterations(lp) >= sw->iter_limit) return 10;
  return term != 0 ? term : 13;
}

// Superbasic clean-up at an optimum. 1 when the loop resumes.
int push_superbasics(Run &r, int *result) {
  ZLVLP *lp = r.lp;
  SolutionRecord *s = lp->solution;
  if (lp->solstat != 1 || (s->dlist.count == 0 && s->plist.count == 0)) return 0;
  // Pushes that never remove every superbasic would cycle: the rounds are
  // bounded by the number of superbasics when the first push ran.
  if (r.push_bound < 0) r.push_bound = s->dlist.count + s->plist.count;
  if (r.pushes >= r.push_bound) return 0;
  r.pushes += 1;
  int st = 0;
  bool ran = false;
  if (s->dlist.count > 0) {
    ran = true;
    st = sbclean_dual(r.env, lp, r.timer, -r.push_tol);
    if (s->dlist.count > 0) r.push_tol = std::min(10.0 * r.push_tol, lp->dual->tol_dual);
  }
  if (!is_error(st) && s->plist.count > 0) {
    ran = true;
    st = sbclean_primal(r.env, lp, r.timer, -r.push_tol);
    if (s->dlist.count > 0) r.push_tol = std::min(10.0 * r.push_tol, lp->dual->tol_dual);
  }
  if (!ran) return 0;
  // A failed push ends the solve with its error rather than resuming on a
  // basis its pivot may have left half updated. A limit or abort that
  // stopped a push is no error: the loop resumes and its termination check
  // turns the code into the solve's status (the push has cleared the
  // optimal status, so returning the code would end with none).
  if (is_error(st)) {
    *result = st;
    return 0;
  }
  set_status(lp, 0, -1, -1);
  return 1;
}

// The fixed columns back in the working LP, their values in the basic
// values of those that are basic.
void restore_fixed(Run &r) {
  if (!r.fixed.saved) return;
  simputil_restore_bounds(r.env, r.lp, &r.fixed, 0, r.clock);
  if (r.lp->simplex != nullptr) r.lp->simplex->obj_offset -= r.fixed_offset;
  if (r.lp->dual != nullptr) r.lp->dual->perturb.saved_offset -= r.fixed_offset;
  r.fixed_offset = 0.0;
}

// The automatic choice of the primal clean-up (1 runs it).
int choose_cleanup(Run &r) {
  ZLVENV *env = r.env;
  ZLVLP *lp = r.lp;
  DualSimplexWork *w = lp->dual;
  SimplexWork *sw = lp->simplex;
  SolutionRecord *s = lp->solution;
  const LpData *d = lp->lpdata;
  if (lp->factor == nullptr || !lp->factor->valid ||
      (simparam::int_or<1017>(env, 0) > 0 && dualopt_tolerances_intact(env, lp) && has_updates(lp))) {
    const int st = dualopt_refactor(env, lp);
    if (st != 0 && st != 9002) return -1;
  }
  if (!w->keep_costs) price_set_cost_vector(lp, r.clock);
  if (!s->basic_costs_set) doptutil_set_basic_costs(lp, d->lb, d->ub, r.clock);
  doptutil_reduced_costs(lp, solution_redcost(s), solution_duals(s), r.clock);
  const int32_t *stat = solution_colstat(s);
  const double *dj = solution_redcost(s);
  const int32_t N = d->icols_art, m = d->rows;
  int64_t viol = 0, within = 0, fixed = 0;
  for (int32_t j = 0; j < N; ++j) {
    if (stat[j] == 1) continue;
    if (j < d->icols && sw->icol[j] == 2) {
      ++fixed;
      continue;
    }
    // Violations beyond the dual tolerance, and those within it.
    const double v = stat[j] == 3 ? std::fabs(dj[j]) : -dj[j];
    if (v > w->tol_dual)
      ++viol;
    else if (v > 0.0)
      ++within;
  }
  if (viol == 0) return 0;
  const double *xb = solution_basicval(s);
  const double *lo = basic_lower(s), *up = basic_upper(s);
  int64_t b = 0;
  for (int32_t i = 0; i < m; ++i)
    if (xb[i] >= up[i] - w->tol_primal || xb[i] <= lo[i] + w->tol_primal) ++b;
  r.cleanups += 1;
  return (double(N - m - fixed) / double(r.cleanups)) * double(b) < double(m) * double(within - 10) ? 1 : 0;
}

// The primal clean-up with the primal loop.
int primal_cleanup(Run &r) {
  ZLVENV *env = r.env;
  ZLVLP *lp = r.lp;
  DualSimplexWork *w = lp->dual;
  SolutionRecord *s = lp->solution;
  w->tol_primal = r.eprhs;
  w->tol_ratio_bound = std::min(w->tol_ratio_bound, w->tol_dual);
  w->tol_phase1 = std::min(w->tol_phase1, 1e-7);
  w->tol_ratio = std::min(w->tol_ratio, w->tol_ratio_bound);
  int32_t was_out = 0;
  const int rr = siftprice_restore_rows(env, lp, &was_out);
  if (rr != 0) return rr;
  if (was_out > 0) {
    const int rs = dualopt_refactor(env, lp);
    if (rs != 0) return rs;
  }
  const double keep_limit = lp->simplex->obj_limit;
  s->method = 1;
  // A set-up that fails changes nothing: the loop is skipped and the dual
  // goes on.
  int st = 0;
  if (primopt_setup_cleanup(env, lp, 1) == 0) {
    PrimalSimplexWork *p = lp->primal;
    SimplexWork *sw = lp->simplex;
    if (p->devex_pricing != nullptr) spdprice_reset_weights(lp, r.clock);
    if (p->steepest_pricing != nullptr) {
      int32_t stopped = 0;
      spsprice_init_norms(env, lp, &stopped, simparam::int_or<ZLV_PARAM_ADVIND>(env, 1));
    }
    poptutil_nonbasic_rhs(lp, sw->drow, r.clock);
    baseupd_solve_basic_values(lp, sw->drow, r.clock);
    poptutil_set_phase2_costs(lp, r.clock);
    price_set_primal_cost_vector(lp, r.clock);
    s->dscalar[0] = poptutil_primal_infeasibility(lp, 1, 1, r.clock);
    sw->last_leave_row = -1;
    sw->last_enter = -1;
    // Phase 1 under the caller's tolerances, the feasibility ones a
    // hundred times tighter; on a basis feasible within them the loop's
    // first pricing moves to phase 2.
    p->phase = 1;
    p->opt_tol = r.epopt;
    p->phase_tol = r.eprhs;
    p->base_feas_tol = 0.01 * r.eprhs;
    p->work_feas_tol = 0.01 * r.eprhs;
    p->recompute_request = kPrimalNotSet;
    p->phase2_only = 0;
    int32_t ab = r.aborted;
    // A failing loop ends the call: its pivot may have changed the basis
    // arrays and left the factor half updated, and the dual cannot resume
    // on that.
    st = primopt_iterate_logged(env, lp, r.timer, &ab);
  }
  s->method = 2;
  s->basic_costs_set = 0;
  lp->simplex->obj_limit = keep_limit;
  lp->solstat = 0;
  poptutil_free_work(env, lp);
  if (st != 0) return st;
  // Back to the dual records: costs, basic costs, duals and the phase.
  price_set_cost_vector(lp, r.clock);
  doptutil_set_basic_costs(lp, lp->lpdata->lb, lp->lpdata->ub, r.clock);
  int32_t retries = 0;
  dualopt_reset_tolerances(env, lp, &retries, 0);
  if (lp->rowwise == nullptr) st = price_rowcopy_build(env, lp);
  if (st == 0 && w->weighted != nullptr) {
    int ns = 0;
    sdsprice_init_norms(env, lp, &ns, 1);
    if (ns != 0) st = ns;
  }
  return st;
}

// Removal of perturbation and shifts. 1 when the loop resumes.
int remove_perturbation(Run &r, int *result) {
  ZLVENV *env = r.env;
  ZLVLP *lp = r.lp;
  DualSimplexWork *w = lp->dual;
  progress_mark(&r.first_finish, iterations(lp));
  if (w == nullptr || (w->perturb.state == 0 && w->perturb.shifts == 0)) return 0;
  const int32_t before = lp->solstat;
  const int st = perturb_remove_dual(&w->perturb, env, lp);
  if (st != 0 && is_error(st)) {
    *result = st;
    return 0;
  }
  // After a crossover the loop resumes too: the basis is optimal for the
  // perturbed or shifted costs only, and keeping its status would report
  // an optimum of costs the caller never gave.
  if (is_error(*result) || lp->solstat == 3 || lp->solstat == 13) return 0;
  set_status(lp, 0, -1, -1);
  int run_cleanup = 0;
  const int32_t p1096 = simparam::int_or<1096>(env, 0);
  if (before == 1 && !r.cleanup_ruled_out && p1096 != -1) {
    if (p1096 == 1) {
      run_cleanup = 1;
    } else {
      run_cleanup = choose_cleanup(r);
      if (run_cleanup < 0) return 0;
    }
  }
  if (run_cleanup == 1) {
    r.cleanup_ruled_out = true;
    const int cs = primal_cleanup(r);
    if (cs != 0) {
      *result = cs;
      return 0;
    }
  } else {
    price_set_cost_vector(lp, r.clock);
    doptutil_set_basic_costs(lp, lp->lpdata->lb, lp->lpdata->ub, r.clock);
    const int rs = dualopt_refactor(env, lp);
    if (rs != 0) {
      *result = rs;
      return 0;
    }
  }
  set_status(lp, 0, -1, -1);
  return 1;
}

// Rows fixed by singular-basis repairs. 1 when the loop resumes.
int fixed_rows(Run &r) {
  ZLVENV *env = r.env;
  ZLVLP *lp = r.lp;
  DualSimplexWork *w = lp->dual;
  SimplexWork *sw = lp->simplex;
  // The repairs counted are the simplex record's singular-basis repairs,
  // by which the factorisation fixes the rows (the dual record's own
  // repair count is the pricing step's).
  if (w == nullptr || sw->repair_count <= sw->repair_passes || (lp->solstat != 1 && lp->solstat != 2)) return 0;
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const double *xb = solution_basicval(s);
  const double *lo = basic_lower(s), *up = basic_upper(s);
  const double tol = w->phase == 1 ? w->tol_phase1 : w->tol_primal;
  // Every line of the check, the summaries included, goes to the warning
  // channel.
  ZLVCHNL *warn = r.display != 0 ? env_warning_channel(env) : nullptr;
  int64_t marked = 0, violations = 0;
  for (int32_t i = 0; i < d->rows; ++i) {
    if (w->row_marks[i] != 32) continue;
    w->row_marks[i] = 0;
    ++marked;
    double v = 0.0;
    if (xb[i] < -tol && lo[i] > -kInf) v = xb[i];
    else if (xb[i] > tol && up[i] < kInf) v = -xb[i];
    else continue;
    ++violations;
    if (warn != nullptr) {
      char buffer[32];
      const int32_t g = solution_head(s)[i];
      const int32_t row = g >= d->wcols && g < d->icols ? d->slack_rows[g - d->wcols] : i;
      const char *name = nameset_name_or_default(d->rownames, 'c', row, buffer);
      message_printf(env, warn, ouris_is_scaled(lp) ? "Scaled reduced cost of fixed row '%.255s' %g\n"
                                                    : "Reduced cost of fixed row '%.255s' %g\n",
                     name != nullptr ? name : "", v);
    }
  }
  if (marked == 0) return 0;
  if (violations == 0) {
    if (warn != nullptr) message_printf(env, warn, "Fixed rows satisfy optimality criteria.\n");
    return 0;
  }
  if (r.fixed_attempts == 0) {
    if (warn != nullptr) message_printf(env, warn, "Attempting to free fixed rows.\n");
    r.fixed_attempts += 1;
    set_status(lp, 0, -1, -1);
    w->recompute_request = kDualNotSet;
    return 1;
  }
  if (warn != nullptr) message_printf(env, warn, "There are %lld violations to optimality.\n", (long long)violations);
  set_status(lp, 6, w->phase == 1 ? 0 : 1, w->phase == 1 ? 0 : 1);
  return 0;
}

// Final duals, reduced costs and objective.
void final_values(Run &r, int result) {
  ZLVENV *env = r.env;
  ZLVLP *lp = r.lp;
  DualSimplexWork *w = lp->dual;
  SolutionRecord *s = lp->solution;
  if (s == nullptr || lp->factor == nullptr || w == nullptr || is_error(result)) return;
  if (w->dynrows != nullptr) {
    // Every row back: the factor and the values are those of the full LP.
    siftprice_finish(env, lp);
    dualopt_dynrows_free(env, lp);
    r.cold = false;
    if (lp->factor == nullptr || !lp->factor->valid) {
      if (dualopt_refactor(env, lp) != 0) return;
    }
    dualopt_recompute_basic(lp, r.clock);
  } else if (!r.loop_ran) {
    dualopt_recompute_basic(lp, r.clock);
  }
  if (lp->solstat == 12 && simparam::int_or<1017>(env, 0) == 2) zlvparams_set_int(env, 1017, 1);
  if (simparam::int_or<1017>(env, 0) < 2 && has_updates(lp))
    doptutil_reduced_costs(lp, solution_redcost(s), solution_duals(s), r.clock);
  const bool zero_only = simparam::int_or<1017>(env, 0) > 1 && dualopt_tolerances_intact(env, lp);
  dualopt_reduced_costs(lp, solution_redcost(s), zero_only ? 1 : 0, r.clock);
  if (!zero_only) {
    if (lp->solstat == 1)
      s->dscalar[0] = primal_objective(lp, r.fixed.saved ? r.fixed_offset : 0.0);
    else
      s->dscalar[0] = doptutil_phase_objective(lp, 1, w->phase, r.clock);
  } else if (lp->solstat != 0) {
    // The loop's objective leaves out the constant term the reported
    // objective carries, at every end: an iteration- or objective-limit
    // stop reports the dual objective reached, which bounds the LP only
    // with that term (the right-hand-side shifts of fixed columns put
    // their objective there).
    s->dscalar[0] += lp->lpdata->objoffset;
  }
  // A dual infeasible end leaves the direction of the phase-1 problem:
  // the box values of the nonbasic structural columns.
  if (lp->solstat == 2 && w->phase == 1 && w->ray != nullptr) {
    const int32_t *stat = solution_colstat(s);
    for (int32_t j = 0; j < lp->lpdata->icols_art; ++j) w->ray[j] = stat[j] == 1 ? 0.0 : w->box_value[j];
  }
  load_mark_solution_valid(lp);
  if (r.markowitz != nullptr && lp->simplex != nullptr) *r.markowitz = lp->simplex->markowitz;
}

// The steepest-edge norms of the weighted record when they are exact
// (not devex reference weights), else null.
const double *exact_norms(const ZLVLP *lp) {
  const DualSimplexWork *w = lp->dual;
  if (w == nullptr || w->weighted == nullptr || !w->weighted->norms_valid || w->weighted->devex) return nullptr;
  if (w->pricing == 1 || w->pricing == 5 || w->pricing == 6) return nullptr;
  return w->weighted->norm;
}

// Held scaled with a row or column factor below 1e-5: the scaled
// tolerances say little about the model as given.
bool narrow_scale(const ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  return ouris_is_scaled(lp) && (d->min_rowscale < 1e-5 || d->min_colscale < 1e-5);
}

// The counters a restart of the solve carries over: the iteration counts
// and the crossover's push and exchange counts.
void keep_counters(Run &r) {
  const SolutionRecord *s = r.lp->solution;
  for (int k = 0; k < 3; ++k) r.counters[k] = s->lscalar[k];
  for (int k = 0; k < 4; ++k) r.cross_counters[k] = s->lscalar[QUERY_CNT_CROSS_PPUSH + k];
}

// The conditions of the unscaled re-solve; 1 when it starts.
int unscaled_resolve(Run &r) {
  ZLVENV *env = r.env;
  ZLVLP *lp = r.lp;
  DualSimplexWork *w = lp->dual;
  if (simparam::int_or<1017>(env, 0) != 0 || lp->solstat != 5 || r.unscaled_ok == nullptr || *r.unscaled_ok == 0 ||
      r.retry_mode != 0 || !ouris_is_scaled(lp) || lp->solution == nullptr || w == nullptr)
    return 0;
  double kappa = 1e75;
  if (quality_get_kappa(env, lp, &kappa) != 0) return 0;
  // No norms go with the basis when DPRIIND asks for a steepest-edge mode
  // other than the one the driver was given.
  const int32_t dpriind = simparam::int_or<ZLV_PARAM_DPRIIND>(env, 0);
  const bool other_mode = (dpriind == 2 || dpriind == 3) && dpriind != r.given_pricing;
  if (simputil_store_basis(env, lp, other_mode ? nullptr : exact_norms(lp)) != 0) return 0;
  r.saved_markowitz = lp->simplex->markowitz;
  r.saved_tol[0] = w->tol_primal;
  r.saved_tol[1] = w->tol_dual;
  r.saved_tol[2] = w->tol_ratio_bound;
  r.saved_tol[3] = w->tol_ratio;
  r.saved_tol_retries = r.tol_retries;
  r.saved_fixed_attempts = r.fixed_attempts;
  // A badly conditioned basis keeps the re-solve to a budget a little above
  // the first solve's iterations. The objective of an optimal end already
  // counts the objective constant.
  const double weight = std::fabs(lp->solution->dscalar[0]) + 1.0;
  const int64_t budget = int64_t(double(iterations(lp)) * 1.025 + 20.0);
  int64_t itlim = 0;
  if (zlvparams_get_long(env, ZLV_PARAM_ITLIM, &itlim) != 0) itlim = kRatioNoLimit;
  r.retry_budget = budget;
  r.retry_weight = weight;
  r.retry_limit = kappa * weight >= 1e11 && budget < itlim ? budget : itlim;
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
  r.perind = 0;
  r.scaling = -1;
  r.tol_retries = 0;
  r.fixed_attempts = 0;
  r.pricing = w->pricing;
  r.retry_mode = 1;
  freezer_invalidate(env, lp, 40);
  return 1;
}

}  // namespace

// ---- Queries of the finish ------------------------------------------------------------------

void dualopt_reduced_costs(ZLVLP *lp, double *values, int32_t zero_only, DetClock *clock) {
  if (lp == nullptr || lp->solution == nullptr || values == nullptr) return;
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  int32_t *stat = solution_colstat(lp->solution);
  const int32_t N = d->icols_art;
  for (int32_t j = 0; j < N; ++j)
    if (stat[j] == 1) values[j] = 0.0;
  detclock_charge(clock, uint64_t(N));
  if (zero_only) return;
  // The columns the bounds check took out as fixed (mark 2) get their true
  // reduced cost, stored as a magnitude with the bound it asks for.
  const SimplexWork *sw = lp->simplex;
  if (sw == nullptr || sw->icol == nullptr) return;
  const double *pi = solution_duals(s);
  const double sense = double(d->objsen);
  int64_t work = 0;
  for (int32_t j = 0; j < d->cols; ++j) {
    if (sw->icol[j] != 2 || (stat[j] != 0 && stat[j] != 2)) continue;
    double dot = 0.0;
    for (int64_t e = d->matbeg[j]; e < d->matbeg[j] + d->matcnt[j]; ++e) dot += d->matval[e] * pi[d->matind[e]];
    work += d->matcnt[j];
    const double dj = d->obj[j] * sense - dot;
    values[j] = std::fabs(dj);
    stat[j] = dj < 0.0 ? 2 : 0;
  }
  detclock_charge(clock, uint64_t(2 * work + d->cols));
}

int32_t dualopt_reset_tolerances(ZLVENV *env, ZLVLP *lp, int32_t *retries, int code) {
  DualSimplexWork *w = lp != nullptr ? lp->dual : nullptr;
  if (w == nullptr || retries == nullptr || *retries != 0 || is_error(code)) return 0;
  const double eprhs = simparam::dbl_or<ZLV_PARAM_EPRHS>(env, 1e-6);
  const double epopt = simparam::dbl_or<ZLV_PARAM_EPOPT>(env, 1e-6);
  const bool loose2 = lp->solstat == 2 && w->tol_phase1 > 1e-7;
  const bool loose1 = lp->solstat == 1 && (w->tol_primal > eprhs || w->tol_dual > epopt);
  if (!loose1 && !loose2) return 0;
  w->tol_primal = eprhs;
  w->tol_dual = epopt;
  w->tol_phase1 = std::min(1e-7, w->tol_phase1);
  w->tol_ratio_bound = std::min(epopt, w->tol_ratio_bound);
  w->tol_ratio = std::min(w->tol_ratio_bound, w->tol_ratio);
  w->recompute_request = kDualNotSet;
  set_status(lp, 0, -1, -1);
  *retries += 1;
  return 1;
}

// ---- Driver -------------------------------------------------------------------------------------

int dualopt_run(ZLVENV *env, ZLVLP *lp, int64_t iters, int64_t phase1_iters, int64_t third,
                TimerRecord *timer, int32_t pricing, double *markowitz, int32_t aborted,
                int32_t *unscaled_ok, int32_t extended) {
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  if (pricing < 0 || pricing > 6) return 1257;
  Run r;
  r.env = env;
  r.lp = lp;
  r.clock = clock_of(env);
  r.timer = timer;
  r.counters[0] = iters;
  r.counters[1] = phase1_iters;
  r.counters[2] = third;
  r.pricing = pricing;
  r.given_pricing = pricing;
  r.markowitz = markowitz;
  r.aborted = aborted;
  r.unscaled_ok = unscaled_ok;
  r.extended = extended;
  // Parameters, the LP callback and the random seed.
  r.saved_advind = simparam::int_or<ZLV_PARAM_ADVIND>(env, 1);
  r.scaind = simparam::int_or<ZLV_PARAM_SCAIND>(env, 0);
  r.scaling = r.scaind;
  r.perind = simparam::int_or<ZLV_PARAM_PERIND>(env, 0);
  r.eprhs = simparam::dbl_or<ZLV_PARAM_EPRHS>(env, 1e-6);
  r.epopt = simparam::dbl_or<ZLV_PARAM_EPOPT>(env, 1e-6);
  r.saved_1017 = simparam::int_or<1017>(env, 0);
  r.saved_1137 = simparam::int_or<1137>(env, 0);
  r.display = simparam::int_or<ZLV_PARAM_SIMDISPLAY>(env, 1);
  r.call_start = iters;
  if (env != nullptr) {
    callback_getlpcallbackfunc(env, &r.callback, &r.callback_handle);
    util_rand_get_seed(env, &r.saved_seed);
    util_rand_reset(env);
  }
  // The seed goes back on the ways out before the main set-up.
  auto early_exit = [&](int code) {
    zlvparams_set_int(env, ZLV_PARAM_ADVIND, r.saved_advind);
    if (env != nullptr) util_rand_set_seed(env, r.saved_seed);
    return code;
  };
  // A problem carrying orbit maps is solved folded first; the dual solve
  // goes on from the unfolded values as its advanced start. ADVIND is
  // turned on only when the aggregation left such values: turned on in
  // every case it would make a cold start (ADVIND 0) take a stored basis.
  if (env != nullptr && lp->solstat < 1 && (lp->basis == nullptr || r.saved_advind == 0)) {
    const int fs = lpsymm_fold_and_solve(env, lp, 2, timer);
    if (fs != 0) return early_exit(fs);
    if (lp->solution != nullptr && lp->lpdata->colsym != nullptr)
      for (int k = 0; k < 3; ++k) r.counters[k] += lp->solution->lscalar[k];
    if (lp->solstat > 0) return early_exit(0);
    if (lp->basis != nullptr && lp->basis->x != nullptr) zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
  }
  // The tolerance caps of the LP data follow their parameters.
  progress_sync_caps(&r.first_finish, env, lp);
  // Primal superbasics of the start.
  if (lp->solution != nullptr && lp->solution->plist.count > 0 && simparam::int_or<ZLV_PARAM_ADVIND>(env, 1) != 0 &&
      r.display != 0 && env_results_channel(env) != nullptr)
    message_printf(env, env_results_channel(env), "%lld primal superbasics exist.\n",
                   (long long)lp->solution->plist.count);
  // A very wide LP started cold is handed to sifting first; the dual
  // solve goes on from its result.
  {
    bool sifted = false;
    const int sst = zlvsift_handoff(env, lp, true, r.counters, r.sift_counters, &sifted);
    if (sifted && sst != 0) return early_exit(sst);
  }
  // Derived data of earlier runs, the pivot step's phase marker, hidden
  // parameter 1137 and the disable list.
  freezer_invalidate(env, lp, 40);
  dopivot_reset(env, lp);
  if (r.saved_1137 == 0) zlvparams_set_int(env, 1137, 1);
  const bool disabled = disable_is_active(lp) != 0;
  if (disabled) {
    const int ds = disable_build(env, lp);
    if (ds != 0) {
      zlvparams_set_int(env, 1137, r.saved_1137);
      return early_exit(ds);
    }
  }
  int result = 0;
  bool resume = false;
  for (;;) {
    if (!resume) {
      // An aborted flag stops the loop before its first pass: the start
      // basis is still factored and its values computed, and the stop
      // becomes status 13 in the finish.
      result = start_solve(r);
      // A crossover stopped by the callback or a termination request: its
      // status stands.
      // So does the 13 of an aborted primal-dual start, which has no basis
      // to factor.
      if (result == 0 && (r.crossover_ran || r.aborted != 0) && lp->solstat != 0) goto finish;
    }
    if (result == 0) {
      result = dual_start(r);
      if (result == 0) result = main_loop(r);
    }
    resume = false;
  finish:
    // Limit codes become statuses.
    if (lp->solution == nullptr || lp->simplex == nullptr || lp->dual == nullptr) break;
    result = dualopt_set_limit_status(lp, result);
    lp->simplex->obj_limit = r.limit;
    if (result == 9022) break;
    // Superbasics left at an optimum.
    if (result == 0 && push_superbasics(r, &result)) {
      resume = true;
      continue;
    }
    // Perturbation and shifts removed, with the choice of a primal clean-up.
    if (remove_perturbation(r, &result)) {
      resume = true;
      continue;
    }
    // One continuation with the parameter tolerances.
    if (dualopt_reset_tolerances(env, lp, &r.tol_retries, result)) {
      resume = true;
      continue;
    }
    // Rows fixed by singular-basis repairs.
    if (!is_error(result) && fixed_rows(r)) {
      resume = true;
      continue;
    }
    // Final duals, reduced costs and objective.
    final_values(r, result);
    // Quality of the final solution.
    if (!is_error(result) && lp->solstat != 0 &&
        !(simparam::int_or<1017>(env, 0) != 0 && dualopt_tolerances_intact(env, lp) && !narrow_scale(lp)))
      simputil_max_infeasibilities(env, lp);
    restore_fixed(r);
    // The unscaled re-solve, and the scaled one after it failed.
    if (!is_error(result) && unscaled_resolve(r)) {
      keep_counters(r);
      continue;
    }
    if (r.retry_mode == 1 && (lp->solstat == 10 || lp->solstat == 11 || lp->solstat == 13 ||
                              lp->solstat == 25 || result == 1256)) {
      if (r.unscaled_ok != nullptr) *r.unscaled_ok = 0;
      r.scaling = r.scaind;
      r.tol_retries = r.saved_tol_retries;
      r.fixed_attempts = r.saved_fixed_attempts;
      keep_counters(r);
      r.retry_mode = 2;
      result = 0;
      freezer_invalidate(env, lp, 40);
      continue;
    }
    break;
  }
  restore_fixed(r);
  simputil_fixed_free(env, &r.fixed);
  // The final basis.
  if (lp->solution != nullptr && lp->solstat != 0 && result == 0) {
    const int bs = simputil_store_basis(env, lp, exact_norms(lp));
    if (bs != 0) {
      set_status(lp, 0, 0, 0);
      result = bs;
    }
  } else if (result == 1001 && r.started && lp->solution != nullptr) {
    // Out of memory: the work records and the factor go, the basis reached
    // so far is kept.
    dualopt_free_work(env, lp);
    load_free_simplex_arrays(env, lp);
    lu_free_any(env, lp);
    if (simputil_store_basis(env, lp, nullptr) == 0 && simparam::long_or<1004>(env, 0) != 0)
      simputil_write_basis_file(env, lp, 'X');
  }
  if (env_results_channel(env) != nullptr) message_flush_channel(env_results_channel(env));
  // A crossover that was stopped left its point in the basis record: it
  // becomes the working solution.
  if (r.crossover_ran && r.crossover_stopped == 1) {
    const int rs = simputil_reload_solution(env, lp);
    if (rs != 0) {
      set_status(lp, 0, 0, 0);
      if (!is_error(result)) result = rs;
    }
  }
  // Closing messages.
  if (env_results_channel(env) != nullptr) {
    if (lp->solution != nullptr && lp->solution->dlist.count > 0 && r.display != 0)
      message_printf(env, env_results_channel(env), "Dual superbasis exists (%lld).\n",
                     (long long)lp->solution->dlist.count);
    message_flush_channel(env_results_channel(env));
  }
  if (result == 9022) {
    // Contradictory bounds: infeasible, with no solution to query; the
    // marks of the incomplete check are not kept either.
    lp->solstat = 3;
    if (lp->solution != nullptr) load_clear_solution_valid(lp);
    if (lp->simplex != nullptr) lp->simplex->valid = lp->simplex->valid2 = 0;
    result = 0;
  }
  // The tolerance caps after this solve, the disable list, and the
  // parameters, seed and threshold back to the caller's.
  progress_tighten_caps(&r.first_finish, env, lp);
  if (disabled) disable_release(env, lp);
  zlvparams_set_int(env, 1017, r.saved_1017);
  zlvparams_set_int(env, 1137, r.saved_1137);
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, r.saved_advind);
  if (env != nullptr) util_rand_set_seed(env, r.saved_seed);
  if (markowitz != nullptr && lp->simplex != nullptr) *markowitz = lp->simplex->markowitz;
  return result;
}
