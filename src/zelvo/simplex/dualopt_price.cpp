// The dual pricing step: a leaving row from the dual pricing, and when
// there is none, the decision what that means: a repair (refactorisation,
// tolerance adjustment, removal of the bound shifts) and another attempt,
// the change from phase 1 to phase 2, dual infeasibility or optimality.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dsprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/dualopt_core.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/simparam.h"

using namespace pricecore;
using namespace dualcore;

namespace {

// True for an error too, so callers can return st at once: it is either the error code or 0 with a
// candidate. A row or a column alone is enough.
bool found(int st, const int32_t *row, const int32_t *col) { return st != 0 || *row >= 0 || *col >= 0; }

// Fresh basic values and pricing keys of the current phase.
void recompute(ZLVLP *lp, DetClock *clock) {
  // The pricing keys depend on the basic values, so they are invalidated whenever those are
  // recomputed.
  dualopt_recompute_basic(lp, clock);
  dprice_invalidate(lp->dual);
}

bool has_cut_lists(const ZLVLP *lp) {
  return lp->lpdata->usercuts != nullptr || lp->lpdata->lazycons != nullptr;
}

// The bound shifts of phase 1 are the phase-1 boxes: re-marked from the
// current reduced costs.
void clear_bound_shifts(ZLVLP *lp) {
  const DualSimplexWork *w = lp->dual;
  // Uses tol_ratio as it stands, so a caller changing that tolerance must do so first.
  for (int32_t j = 0; j < lp->lpdata->icols_art; ++j) doptutil_remark_column(lp, j, w->tol_ratio);
}

}  // namespace

int32_t dualopt_tolerances_intact(ZLVENV *env, ZLVLP *lp) {
  const DualSimplexWork *w = lp != nullptr ? lp->dual : nullptr;
  const SimplexWork *sw = lp != nullptr ? lp->simplex : nullptr;
  if (w == nullptr || sw == nullptr) return 0;
  const double eprhs = simparam::dbl_or<ZLV_PARAM_EPRHS>(env, 1e-6);
  const double epopt = simparam::dbl_or<ZLV_PARAM_EPOPT>(env, 1e-6);
  const double epmrk = simparam::dbl_or<ZLV_PARAM_EPMRK>(env, 0.01);
  // This threshold is compared exactly, while the other tests allow 1e-10 for rounding. With EPRHS
  // 1e-6, a tol_primal of 1.00005e-6 still passes and 2e-6 does not.
  if (w->infeas_threshold > eprhs) return 0;
  if (sw->markowitz > epmrk + 1e-10) return 0;
  return w->tol_primal <= eprhs + 1e-10 && w->tol_dual <= epopt + 1e-10 ? 1 : 0;
}

// On a zero return, dualopt_loop iterates on the row or column found unless solstat has been set,
// which ends the loop. A nonzero return is an error.
int dualopt_price_row(ZLVENV *env, ZLVLP *lp, int32_t *row, int32_t *col) {
  DualSimplexWork *w = lp->dual;
  SimplexWork *sw = lp->simplex;
  SolutionRecord *s = lp->solution;
  DetClock *clock = clock_of(env);
  *row = *col = -1;
  const int32_t m = lp->lpdata->rows;
  int st = 0;
  bool shortcut = false;
  // Phase 1 close to its end: a quick dual feasibility test.
  if (w->phase == 1 && double(m) * w->tol_dual > s->dscalar[0] &&
      doptutil_is_dual_feasible(lp, clock, w->tol_ratio))
    shortcut = true;
  if (!shortcut) {
    // While the hold is set the request stays pending.
    if (w->recompute_request != 0 && w->recompute_hold == 0) {
      w->recompute_request = 0;
      recompute(lp, clock);
    }
    st = dprice_select_row(env, lp, row, col);
    if (found(st, row, col)) return st;
  }
  // No candidate (or phase 1 found dual feasible without pricing).
  {
    // Read before any refactorisation, so the phase 2 branch below still knows that updates had
    // accumulated.
    const bool updated = lp->factor != nullptr && lp->factor->updates > 0;
    bool cleared = false;
    // The factor is kept as it is only in phase 2 with parameter 1017 nonzero, tolerances intact
    // and no rejections.
    if (simparam::int_or<1017>(env, 0) == 0 || !dualopt_tolerances_intact(env, lp) || w->rejected_count > 0 ||
        w->rejections || w->phase == 1) {
      if (updated) {
        st = dualopt_refactor(env, lp);
        if (st != 0) return st;
      }
      if (w->rejected_count > 0 || w->rejections) {
        price_clear_rejected(lp, clock);
        cleared = true;
      }
    }
    // Once the primal repair below has been counted in repairs, this branch is closed.
    if (w->phase == 2 && !has_cut_lists(lp) && w->repairs == 0 &&
        !doptutil_is_dual_feasible(lp, clock, w->tol_dual)) {
      // Phase 2 lost dual feasibility.
      const double old = w->tol_dual;
      double t = old;
      simputil_dual_residual_tol(env, lp, &t, clock);
      w->tol_adjusts += 1;
      // The first two adjustments accept the measured tolerance. From the third, one that has not
      // grown by more than 1e-10 is replaced by a loosened old value, so repeated attempts do not
      // stall.
      if (w->tol_adjusts > 2 && !(t > old + 1e-10)) {
        t = old;
        simputil_loosen_tol(&t);
      }
      w->tol_dual = t;
      // The ratio tolerance grows in proportion: tol_dual going from 1e-6 to 1e-5 multiplies
      // tol_ratio by 10. The test on old avoids a division by zero.
      if (t > old && old > 0.0) {
        w->tol_ratio *= t / old;
        dprice_invalidate(w);
      }
      recompute(lp, clock);
      doptutil_residual_tol(env, lp, &w->tol_primal, clock);
      const int32_t before = w->phase;
      st = doptutil_phase_restart(env, lp, 0, w->tol_dual, nullptr);
      if (st != 0) return st;
      // A changed phase has different bounds, so the values computed above no longer fit.
      if (w->phase != before) recompute(lp, clock);
      st = dprice_select_row(env, lp, row, col);
      if (found(st, row, col)) return st;
    } else if (w->phase == 1) {
      // Phase 1.
      if (!doptutil_is_dual_feasible(lp, clock, w->tol_dual)) {
        simputil_dual_residual_tol(env, lp, &w->tol_dual, clock);
        // Tested again because the call above may have changed tol_dual; if the point now passes,
        // the boxes stay as they are.
        if (!doptutil_is_dual_feasible(lp, clock, w->tol_dual)) {
          // The ratio tolerance is tightened first; only at 1e-13 or below is the dual tolerance
          // loosened instead.
          if (w->tol_ratio <= 1e-13)
            simputil_loosen_tol(&w->tol_dual);
          else
            simputil_tighten_tol2(&w->tol_ratio);
          // The order matters: new marks change the nonbasic values, those give the right-hand
          // side, and the basic values follow from it.
          clear_bound_shifts(lp);
          doptutil_nonbasic_rhs(lp, sw->drow, clock);
          recompute(lp, clock);
          doptutil_residual_tol(env, lp, &w->tol_phase1, clock);
          st = dprice_select_row(env, lp, row, col);
          if (found(st, row, col)) return st;
        }
      }
    } else if (updated || cleared) {
      // Phase 2 on a fresh factor.
      recompute(lp, clock);
      st = dprice_select_row(env, lp, row, col);
      if (st != 0) return st;
      if (*row >= 0 || *col >= 0) {
        w->repairs += 1;
        const double old = w->tol_primal;
        doptutil_residual_tol(env, lp, &w->tol_primal, clock);
        // The same rule as for tol_dual, with repairs as the counter: from the third repair a
        // tolerance that has not grown is loosened from its old value.
        if (w->repairs > 2 && !(w->tol_primal > old + 1e-10)) {
          w->tol_primal = old;
          simputil_loosen_tol(&w->tol_primal);
        }
        return 0;
      }
    }
  }
  // Final decision.
  if (w->phase == 1) {
    st = doptutil_phase_restart(env, lp, 1, w->tol_dual, nullptr);
    if (st != 0) return st;
    // Still in phase 1 after the restart means dual infeasible; otherwise phase 2 gets its own
    // pricing before optimality is declared.
    if (w->phase == 1) {
      set_status(lp, 2, 0, 0);
      return 0;
    }
    dsprice_switch_to_steepest(env, lp);
    recompute(lp, clock);
    st = dprice_select_row(env, lp, row, col);
    if (found(st, row, col)) return st;
  }
  set_status(lp, 1, 1, 1);
  return 0;
}
