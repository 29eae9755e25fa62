// The dual iteration loops: the inner loop of pricing step and iteration,
// and the complete logged loop that the primal driver runs for its dual
// clean-up.
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/dopivot.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dsprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/dualopt_core.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/progress.h"
#include "zelvo/simplex/simparam.h"

using namespace pricecore;
using namespace dualcore;

int dualopt_loop(ZLVENV *env, ZLVLP *lp) {
  for (;;) {
    int32_t row = -1, col = -1;
    const int st = dualopt_price_row(env, lp, &row, &col);
    if (st != 0 || lp->solstat != 0) return st;
    const int it = dualopt_iterate(env, lp, row, col);
    if (it != kDualRestart) return it;
  }
}

int dualopt_iterate_logged(ZLVENV *env, ZLVLP *lp, int64_t start_iters, TimerRecord *timer,
                           const int32_t *aborted) {
  DualSimplexWork *w = lp != nullptr ? lp->dual : nullptr;
  if (w == nullptr || lp->simplex == nullptr || lp->solution == nullptr) return 1009;
  SimplexWork *sw = lp->simplex;
  SolutionRecord *s = lp->solution;
  DetClock *clock = clock_of(env);
  const int32_t display = simparam::int_or<ZLV_PARAM_SIMDISPLAY>(env, 1);
  LegacyCallbackFunc callback = nullptr;
  void *handle = nullptr;
  if (env != nullptr) callback_getlpcallbackfunc(env, &callback, &handle);
  int32_t last_phase = w->phase;
  // The log and the adaptive pricing follow the count of factorisations:
  // a pass may refactorise without the update count falling (a
  // refactorisation after every update, or one right after another).
  int64_t logged = sw->refactor_count, adapted = sw->refactor_count;
  int32_t adapted_phase = w->phase;
  int answer = 0, term = 0, result = 0;
  const double sense = double(lp->lpdata->objsen);
  // The passes are charged to the tick counter on every way out.
  struct PassCharge {
    DetClock *clock;
    int64_t passes = 0;
    ~PassCharge() { detclock_charge(clock, 2 * uint64_t(passes)); }
  } charge{clock};
  for (;; ++charge.passes) {
    if (w->stop_in_phase1 != 0 && last_phase == 1) return 0;
    if (callback != nullptr) {
      CallbackLock lock{};
      callback_lock(&lock, env);
      answer = callback(env, lp, 2, handle);
      callback_unlock(&lock);
    }
    term = callback_check_termination(env);
    if (s->lscalar[0] >= sw->iter_limit || (aborted != nullptr && *aborted != 0) || answer != 0 || term != 0)
      break;
    // The superbasic push once per phase, right after a refactorisation.
    if (lp->factor != nullptr && lp->factor->updates == 0 && simparam::int_or<1054>(env, 2) > 2 &&
        w->stop_in_phase1 == 0 && dopivot_last_phase(lp) < w->phase) {
      const int64_t factored = sw->refactor_count;
      dopivot_set_last_phase(lp, w->phase);
      const int ps = dopivot_dual(env, lp, timer);
      if (ps != 0) return ps;
      // A push that refactorised logged its own batches: the phase it ended
      // in counts as logged, so it prints no short line of its own.
      if (sw->refactor_count > factored) {
        logged = sw->refactor_count;
        last_phase = w->phase;
      }
    }
    int st = dualopt_loop(env, lp);
    if (st != 0) return st;
    // The limit bounds the objective with its constant term.
    const double offset = lp->lpdata->objoffset;
    if (w->phase == 2 && s->dlist.count == 0 && s->plist.count == 0 && (s->dscalar[0] + offset) * sense > sw->obj_limit) {
      // The status 3 of an infeasible end stands.
      if (lp->solstat == 3) return 0;
      if (simparam::int_or<1017>(env, 0) > 0 && dualopt_tolerances_intact(env, lp)) {
        set_status(lp, 12, 0, 1);
        return 0;
      }
      if (has_updates(lp)) {
        st = dualopt_refactor(env, lp);
        if (st != 0) return st;
      }
      dualopt_recompute_basic(lp, clock);
      dprice_invalidate(w);
      s->dscalar[0] = doptutil_phase_objective(lp, 1, w->phase, clock);
      if (w->phase == 2 && (s->dscalar[0] + offset) * sense > sw->obj_limit) {
        doptutil_reduced_costs(lp, solution_redcost(s), solution_duals(s), clock);
        set_status(lp, 12, 0, 1);
        return 0;
      }
    }
    if (lp->solstat != 0) return 0;
    const int64_t refactors = sw->refactor_count;
    if (w->pricing == 6 && s->lscalar[0] >= 100) dsprice_switch_to_steepest(env, lp);
    if (w->pricing == 0 && (refactors != adapted || w->phase != adapted_phase)) {
      dsprice_adapt(env, lp);
      adapted = refactors;
      adapted_phase = w->phase;
    }
    const int64_t interval = simparam::long_or<1004>(env, 0);
    if (interval > 0 && s->lscalar[0] > 0 &&
        s->lscalar[0] % interval == 0)
      simputil_write_basis_file(env, lp, 'x');
    // The periodic report of the caller's timer.
    if (display != 0 && timer != nullptr && env_results_channel(env) != nullptr &&
        zeit_ticks_interval_passed(env, timer, -1.0))
      zeit_print_elapsed(env, env_results_channel(env), "Elapsed time = ", timer, s->lscalar[0], "iterations");
    st = progress_check(&w->progress, env, lp);
    if (st != 0) return st;
    if (display >= 2) {
      dualopt_log_verbose(env, lp);
    } else if (display == 1 && (refactors != logged || w->phase != last_phase)) {
      dualopt_log_line(env, lp);
      logged = refactors;
    }
    last_phase = w->phase;
  }
  if (term >= 1000) return term;
  if ((simparam::int_or<1017>(env, 0) == 0 || !dualopt_tolerances_intact(env, lp)) &&
      (has_updates(lp) || s->lscalar[0] == start_iters)) {
    const int st = dualopt_refactor(env, lp);
    if (st != 0) {
      load_clear_solution_valid(lp);
      return st;
    }
    dualopt_recompute_basic(lp, clock);
  }
  if (answer != 0)
    result = 13;
  else if (s->lscalar[0] >= sw->iter_limit)
    result = 10;
  else
    result = term != 0 ? term : 13;
  return dualopt_set_limit_status(lp, result);
}
