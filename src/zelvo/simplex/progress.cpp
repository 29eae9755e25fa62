// Progress tracking of a simplex run: set-up and snapshots.
#include "zelvo/simplex/progress.h"

#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/dheap.h"
#include "zelvo/simplex/simparam.h"

namespace {

int32_t primal_stall_limit(int32_t m) {
  static const struct {
    int32_t below;
    int32_t limit;
  } table[] = {{1000, 400},   {5000, 500},   {7500, 600},   {10000, 700}, {15000, 900},
               {20000, 1100}, {30000, 1600}, {40000, 2100}};
  for (const auto &e : table)
    if (m < e.below) return e.limit;
  return 2600;
}

}  // namespace

void progress_init(ProgressState *s, ZLVENV *env, ZLVLP *lp) {
  const LpData *d = lp != nullptr ? lp->lpdata : nullptr;
  const int32_t m = d != nullptr ? d->rows : 0;
  const int32_t method = lp != nullptr && lp->solution != nullptr ? lp->solution->method : 0;
  const int32_t perlim = simparam::int_or<ZLV_PARAM_PERLIM>(env, 0);
  if (perlim > 0)
    s->stall_limit = perlim;
  else if (method == 2)
    // Columns with explicit bounds: the structural and range columns.
    s->stall_limit = (d != nullptr && d->wcols >= 1000) ? 100 : 50;
  else if (method == 1)
    s->stall_limit = primal_stall_limit(m);
  else
    s->stall_limit = m >= 1000 ? 100 : 50;
  s->refresh_interval = m < 5000 ? 501 : m < 10000 ? 1000 : m < 50000 ? 2000 : m < 100000 ? 10000 : 20000;
  s->threshold = 0.0;
  s->refresh_iter = 0;
  s->snapshot_iter = 0;
  s->snapshot_phase = 0;
  s->rate = 1e-6;
}

namespace {

// Dual convention for methods 2 and 9, the primal one for the others.
bool dual_convention(const ZLVLP *lp) {
  const int32_t m = lp->solution != nullptr ? lp->solution->method : 0;
  return m == 2 || m == 9;
}

int32_t work_phase(const ZLVLP *lp) {
  if (dual_convention(lp)) return lp->dual != nullptr ? lp->dual->phase : 0;
  return lp->primal != nullptr ? lp->primal->phase : 0;
}

double threshold_of(const ZLVLP *lp, int32_t phase, double f) {
  const double s = double(lp->lpdata->objsen);
  if (phase == 1) return f - 1e-10;
  return dual_convention(lp) ? s * f + 1e-10 : s * f - 1e-10;
}

bool shows_progress(const ProgressState *st, const ZLVLP *lp, int32_t phase, double f) {
  const double s = double(lp->lpdata->objsen);
  if (phase == 1) return f < st->threshold;
  return dual_convention(lp) ? s * f > st->threshold : s * f < st->threshold;
}

}  // namespace

void progress_snapshot(ProgressState *s, ZLVLP *lp) {
  const int32_t phase = work_phase(lp);
  s->snapshot_phase = phase;
  s->snapshot_iter = lp->solution->lscalar[0];
  s->threshold = threshold_of(lp, phase, lp->solution->dscalar[0]);
}

int progress_refresh(ProgressState *s, ZLVLP *lp, DetClock *clock) {
  const int64_t it = lp->solution->lscalar[0];
  if (it == s->refresh_iter) return 0;
  const int32_t phase = work_phase(lp);
  const bool dual = dual_convention(lp);
  if (dual ? lp->dual == nullptr : lp->primal == nullptr) return 0;
  const double old = lp->solution->dscalar[0];
  const double f = dual ? doptutil_phase_objective(lp, 1, phase, clock)
                        : poptutil_primal_infeasibility(lp, 1, phase, clock);
  lp->solution->dscalar[0] = f;
  s->rate = std::fabs(f - old) / double(it - s->refresh_iter);
  if (shows_progress(s, lp, phase, f)) {
    progress_snapshot(s, lp);
    return 1;
  }
  s->refresh_iter = it;
  return 0;
}

void progress_mark(int64_t *marker, int64_t iterations) {
  if (*marker == -1) *marker = iterations;
}

namespace {

// The LP data keep the primal cap (hidden parameter 1050) and the dual cap
// (1049) with the parameter values they were taken from.
constexpr int kCapParam[2] = {1050, 1049};

double cap_param(ZLVENV *env, int k) {
  return k == 0 ? simparam::dbl_or<kCapParam[0]>(env, 1e-6) : simparam::dbl_or<kCapParam[1]>(env, 1e-6);
}

}  // namespace

void progress_sync_caps(int64_t *marker, ZLVENV *env, ZLVLP *lp) {
  if (marker != nullptr) *marker = -1;
  LpData *d = lp != nullptr ? lp->lpdata : nullptr;
  if (d == nullptr) return;
  for (int k = 0; k < 2; ++k) {
    const double v = cap_param(env, k);
    if (d->tol[2 + k] != v) d->tol[2 + k] = d->tol[k] = v;
  }
}

void progress_tighten_caps(int64_t *marker, ZLVENV *env, ZLVLP *lp) {
  LpData *d = lp != nullptr ? lp->lpdata : nullptr;
  if (d == nullptr || lp->simplex == nullptr) return;
  // The LP data's auto-tighten flag is the int32 word set to 1 when the
  // data are built.
  int32_t &auto_tighten = d->one_c;
  if (lp->simplex->no_preference != 0) {
    auto_tighten = 0;
    for (int k = 0; k < 2; ++k) d->tol[k] = cap_param(env, k);
  }
  const int64_t a = marker != nullptr ? *marker : -1;
  const int64_t it = lp->solution != nullptr ? lp->solution->lscalar[0] : 0;
  // The QP simplex's work record counts with the primal one.
  const bool primal_side = lp->primal != nullptr || lp->qpsimplex != nullptr;
  if ((!primal_side && lp->dual == nullptr) || auto_tighten == 0 || a <= 99 || it < 200) return;
  // A solve that spent far more iterations after its first finish than
  // before it tightens the cap of its method for the next solve.
  const double r = double(it + 1) / double(a + 1);
  const double divisor = r >= 50.0 ? 1000.0 : r >= 10.0 ? 100.0 : r >= 2.0 ? 10.0 : 0.0;
  if (divisor == 0.0) return;
  const int k = primal_side ? 0 : 1;
  d->tol[k] = std::max(d->tol[k] / divisor, 1e-9);
}

namespace {

// What both methods' checks begin with: a refresh that falls due, a phase
// change (a new snapshot) or a stall window not yet passed ends the check.
bool window_open(ProgressState *s, ZLVLP *lp, int32_t phase, int64_t it, DetClock *clock) {
  if (s->refresh_interval > 0 && (it - s->refresh_iter) % s->refresh_interval == s->refresh_interval - 1 &&
      progress_refresh(s, lp, clock))
    return true;
  if (phase != s->snapshot_phase) {
    progress_snapshot(s, lp);
    return true;
  }
  return s->snapshot_iter + s->stall_limit >= it;
}

// The dual work record's check (methods 2 and 9).
int check_dual(ProgressState *s, ZLVENV *env, ZLVLP *lp, DetClock *clock) {
  DualSimplexWork *w = lp->dual;
  SolutionRecord *sol = lp->solution;
  const int64_t it = sol->lscalar[0];
  const int32_t phase = w->phase;
  if (window_open(s, lp, phase, it, clock)) return 0;
  const double sense = double(lp->lpdata->objsen);
  auto moved = [&]() {
    const double g = double(it - s->refresh_iter) * 10.0 * s->rate;
    const double f = sol->dscalar[0];
    return phase == 1 ? s->threshold - g > f : sense * f > s->threshold + g;
  };
  if (moved()) {
    progress_snapshot(s, lp);
    return 0;
  }
  if (!w->perturb.state) {
    if (progress_refresh(s, lp, clock)) return 0;
    if (phase == 2 && lp->simplex != nullptr) {
      // The driver tests the limit on the objective with its constant;
      // measured without it, a limit the perturbed objective nears is not
      // raised and the run can stop at the limit by mistake.
      const double f = sol->dscalar[0] + lp->lpdata->objoffset;
      const double d = 0.01 * std::fabs(f);
      if (sense * f > lp->simplex->obj_limit - d) lp->simplex->obj_limit += d;
    }
    int st = perturb_start_dual(&w->perturb, env, lp);
    if (st != 0) return st;
    if (w->perturb.starts > 1 && w->perturb.size <= 1e-6) s->stall_limit *= 2;
    st = doptutil_dual_start(env, lp, nullptr);
    if (st != 0) return st;
    progress_snapshot(s, lp);
    return 0;
  }
  if (s->snapshot_iter + s->refresh_interval >= it) return 0;
  if (moved()) {
    progress_snapshot(s, lp);
    return 0;
  }
  if (progress_refresh(s, lp, clock)) return 0;
  // Numerical measures: the tolerances follow the residuals, and are
  // loosened when the residuals do not raise them.
  if (phase == 1) {
    const double old = w->tol_dual;
    simputil_dual_residual_tol(env, lp, &w->tol_dual, clock);
    if (!(w->tol_dual > old)) {
      simputil_loosen_tol(&w->tol_dual);
      simputil_loosen_tol(&w->tol_ratio);
    }
    if (w->weighted != nullptr) dheap_invalidate(&w->weighted->heap);
    if (w->standard != nullptr) dheap_invalidate(&w->standard->heap);
  } else {
    // The work vector is refreshed first: phase-2 pivots and flips leave
    // it behind the basis.
    const double old = w->tol_primal;
    doptutil_enter_phase2(lp, clock);
    doptutil_residual_tol(env, lp, &w->tol_primal, clock);
    if (!(w->tol_primal > old)) simputil_loosen_tol(&w->tol_primal);
    if (w->tol_ratio > 1e-13)
      simputil_tighten_tol(&w->tol_ratio);
    else
      simputil_loosen_tol(&w->tol_dual);
    shift_all_costs(&w->perturb, lp, clock);
  }
  progress_snapshot(s, lp);
  return 0;
}

// The primal work record's check: a stall starts the bound perturbation
// and the basic values and phase are recomputed on the widened bounds; a
// stall under an active perturbation adjusts the tolerances from the
// residuals and shifts every remaining bound violation.
int check_primal(ProgressState *s, ZLVENV *env, ZLVLP *lp, DetClock *clock) {
  PrimalSimplexWork *w = lp->primal;
  SolutionRecord *sol = lp->solution;
  const int64_t it = sol->lscalar[0];
  const int32_t phase = w->phase;
  if (window_open(s, lp, phase, it, clock)) return 0;
  const double sense = double(lp->lpdata->objsen);
  auto moved = [&]() {
    const double g = double(it - s->refresh_iter) * 10.0 * s->rate;
    const double f = sol->dscalar[0];
    return phase == 1 ? s->threshold - g > f : s->threshold - g > sense * f;
  };
  if (moved()) {
    progress_snapshot(s, lp);
    return 0;
  }
  if (!w->perturbation.state) {
    if (progress_refresh(s, lp, clock)) return 0;
    if (phase == 2) {
      // With the objective's constant, as the driver tests the limit.
      const double f = sol->dscalar[0] + lp->lpdata->objoffset;
      const double d = 0.01 * std::fabs(f);
      if (sense * f > w->obj_limit + d) w->obj_limit -= d;
    }
    int st = perturb_start_primal(&w->perturbation, env, lp);
    if (st != 0) return st;
    if (w->perturbation.starts > 1 && w->perturbation.size <= 1e-6) s->stall_limit *= 2;
    st = poptutil_refresh_basis(env, lp);
    if (st != 0) return st;
    poptutil_set_phase(w->phase_tol, lp, 1, clock);
    progress_snapshot(s, lp);
    return 0;
  }
  if (s->snapshot_iter + s->refresh_interval >= it) return 0;
  if (moved()) {
    progress_snapshot(s, lp);
    return 0;
  }
  if (progress_refresh(s, lp, clock)) return 0;
  primopt_refresh_reduced_costs(env, lp);
  if (phase == 1) {
    const double old = w->work_feas_tol;
    poptutil_residual_tol(env, lp, &w->work_feas_tol, clock);
    if (!(w->work_feas_tol > old)) {
      simputil_loosen_tol(&w->work_feas_tol);
      simputil_loosen_tol(&w->phase1_opt_tol);
    }
  } else {
    const double old = w->opt_tol;
    poptutil_dual_residual_tol(env, lp, &w->opt_tol, clock);
    if (!(w->opt_tol > old)) simputil_loosen_tol(&w->opt_tol);
    simputil_tighten_tol(&w->phase1_opt_tol);
    shift_all_bounds(&w->perturbation, lp, clock);
    w->recompute_request = kPrimalNotSet;
  }
  progress_snapshot(s, lp);
  return 0;
}

}  // namespace

int progress_check(ProgressState *s, ZLVENV *env, ZLVLP *lp) {
  SolutionRecord *sol = lp != nullptr ? lp->solution : nullptr;
  if (sol == nullptr || lp->lpdata == nullptr) return 0;
  DetClock *clock = env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
  // The dual record in a method other than the primal when it exists,
  // otherwise the primal record.
  if (sol->method != 1 && lp->dual != nullptr) return dual_convention(lp) ? check_dual(s, env, lp, clock) : 0;
  if (lp->primal == nullptr || lp->simplex == nullptr) return 0;
  return check_primal(s, env, lp, clock);
}
