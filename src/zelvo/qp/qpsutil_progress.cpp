// Progress monitor of the QP simplex: watches v = sense x objective, which
// a primal pass must lower and the other pass must raise, and perturbs or
// shifts when it has not improved for a stall window of iterations.
#include <cmath>

#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"

namespace {

int64_t iterations(const ZLVLP *kkt) { return kkt->solution->lscalar[QUERY_CNT_SIMPLEX]; }

double sense_value(const ZLVLP *kkt) { return double(kkt->lpdata->objsen) * kkt->solution->dscalar[0]; }

// The threshold sits 1e-10 beyond the current value in the direction of the pass, so rounding
// noise alone does not count as progress: at v = 5 a primal pass must get below 5 - 1e-10.
void note(ProgressState *rec, const ZLVLP *kkt) {
  const QpSimplexState *s = kkt->qpsimplex;
  rec->snapshot_phase = s->phase;
  rec->snapshot_iter = iterations(kkt);
  const double v = sense_value(kkt);
  rec->threshold = qpsutil_is_primal_pass(kkt) != 0 ? v - 1e-10 : v + 1e-10;
}

// Recomputes the objective into the solution record and the drift rate
// from the difference to the updated value.
void recompute_drift(ProgressState *rec, ZLVLP *kkt, DetClock *clock) {
  const double old = kkt->solution->dscalar[0];
  const double now = qpsplx_objective(kkt, clock);
  kkt->solution->dscalar[0] = now;
  const int64_t span = iterations(kkt) - rec->refresh_iter;
  // With no iteration since refresh_iter the span is zero, and the old rate is kept rather than
  // divided by it.
  if (span != 0) rec->rate = std::fabs(now - old) / double(span);
}

bool passed(const ProgressState *rec, const ZLVLP *kkt, int32_t p) {
  const double v = sense_value(kkt);
  return p == 1 ? v < rec->threshold : v > rec->threshold;
}

bool passed_drift(const ProgressState *rec, const ZLVLP *kkt, int32_t p) {
  // The margin grows with the age of the updated objective: 50 iterations at a rate of 0.002 give
  // 50 * 10 * 0.002 = 1, so a primal pass with threshold 7 must be below 6.
  const double o = double(iterations(kkt) - rec->refresh_iter) * 10 * rec->rate;
  const double v = sense_value(kkt);
  return p == 1 ? rec->threshold - o > v : v > rec->threshold + o;
}

bool usable(const ZLVLP *kkt) {
  // kkt->simplex is not covered here, so code that needs it tests it separately.
  return kkt != nullptr && kkt->qpsimplex != nullptr && kkt->solution != nullptr && kkt->lpdata != nullptr &&
         qppreso_layout(kkt) != nullptr;
}

bool fixed(const LpData *d, int32_t v) { return std::fabs(d->ub[v] - d->lb[v]) < 1e-10; }

}  // namespace

int qpsplx_progress_test(ProgressState *rec, ZLVLP *kkt, int32_t primal_pass, DetClock *clock) {
  if (rec == nullptr || !usable(kkt)) return 0;
  // The cheap test on the updated value must clear the drift margin; only if it fails is the
  // objective recomputed and held to the plain threshold.
  if (passed_drift(rec, kkt, primal_pass)) {
    note(rec, kkt);
    return 1;
  }
  if (iterations(kkt) == rec->refresh_iter) return 0;
  recompute_drift(rec, kkt, clock);
  if (passed(rec, kkt, primal_pass)) {
    note(rec, kkt);
    return 1;
  }
  return 0;
}

void qpsplx_progress_reset(ProgressState *rec, ZLVLP *kkt) {
  if (rec != nullptr && usable(kkt)) note(rec, kkt);
}

int qpsplx_progress_step(ProgressState *rec, ZLVENV *env, ZLVLP *kkt) {
  if (rec == nullptr || !usable(kkt)) return 0;
  QpSimplexState *s = kkt->qpsimplex;
  const KktLayout *lay = qppreso_layout(kkt);
  const int32_t K = lay->rcbase, P = lay->primal;
  DetClock *clock = detmt_env_clock(env);
  const int32_t p = qpsutil_is_primal_pass(kkt);
  const int32_t ph = s->phase;
  const int64_t its = iterations(kkt);
  // Periodic recomputation of the objective and its drift.
  const int64_t interval = rec->refresh_interval > 0 ? rec->refresh_interval : 1;
  // With an interval of 100 this fires 99, 199 and so on iterations after refresh_iter; with 1 it
  // fires at every step.
  if ((its - rec->refresh_iter) % interval == interval - 1) {
    recompute_drift(rec, kkt, clock);
    if (passed(rec, kkt, p)) {
      note(rec, kkt);
      return 0;
    }
  }
  // Values of different phases are not compared, so a change of phase only sets a new baseline.
  if (rec->snapshot_phase != ph) {
    note(rec, kkt);
    return 0;
  }
  // A pivot moving a fixed variable restarts the stall clock.
  if (const SimplexWork *w = kkt->simplex; w != nullptr && w->last_leave_row >= 0 && w->last_enter >= 0) {
    const LpData *d = kkt->lpdata;
    const int32_t leave = w->last_leave_col, enter = w->last_enter;
    // An entering index in K..K+P-1 is folded back to a column before its bounds are read: with K
    // = 1000, 1003 becomes 3.
    const int32_t ej = enter >= K && enter < K + P ? enter - K : enter;
    if ((leave >= 0 && leave < K && fixed(d, leave)) || (ej >= 0 && ej < d->wcols && fixed(d, ej))) {
      // Only the iteration moves; the threshold stays, so later values must still beat the old
      // baseline.
      rec->snapshot_iter = its;
      return 0;
    }
  }
  // More than stall_limit iterations must pass: from a snapshot at 200 with limit 50, the first
  // action comes at 251.
  if (s->open_pair >= 0 || rec->snapshot_iter + rec->stall_limit >= its) return 0;
  PerturbState *pert = &s->perturb;
  if (ph == 1) {
    if (p == 1)
      qpsplx_perturb_bounds(pert, env, kkt, 1);
    else
      qpsplx_perturb_costs(pert, env, kkt, 1);
    note(rec, kkt);
    return 0;
  }
  const bool dual_method = kkt->solution->method == 2;
  if (pert->state != 0) {
    // The stall window is already over here, so this wait matters only when refresh_interval
    // exceeds stall_limit.
    if (rec->snapshot_iter + rec->refresh_interval >= its) return 0;
    if (passed_drift(rec, kkt, p)) {
      note(rec, kkt);
      return 0;
    }
    if (its != rec->refresh_iter) {
      recompute_drift(rec, kkt, clock);
      if (passed(rec, kkt, p)) {
        note(rec, kkt);
        return 0;
      }
    }
    simputil_tighten_tol(&s->step_tol);
    if (dual_method)
      qpsplx_shift_costs(pert, env, kkt, 2);
    else
      qpsplx_shift_bounds(pert, env, kkt, 2);
    note(rec, kkt);
    return 0;
  }
  if (qpsplx_progress_test(rec, kkt, p, clock) != 0) return 0;
  const double v = double(kkt->lpdata->objsen) * kkt->solution->dscalar[0];
  const double delta = 0.01 * std::fabs(kkt->solution->dscalar[0]);
  SimplexWork *w = kkt->simplex;
  if (dual_method) {
    // The limit moves by 1% of the objective: at v = 200 delta is 2, and a limit of 201 becomes
    // 203 because 200 > 199.
    if (w != nullptr && v > w->obj_limit - delta) w->obj_limit += delta;
    qpsplx_perturb_costs(pert, env, kkt, 2);
  } else {
    if (w != nullptr && v > w->obj_limit + delta) w->obj_limit -= delta;
    qpsplx_perturb_bounds(pert, env, kkt, 2);
  }
  if (pert->starts > 1 && pert->size <= 1e-6) rec->stall_limit *= 2;
  const int st = qpsplx_recompute(env, kkt);
  // On failure the baseline stays as it was, since note runs only after a successful recompute.
  if (st != 0) return st;
  note(rec, kkt);
  return 0;
}
