// Iteration steps of the QP simplex: pricing with the decision that a
// phase or the run is finished, and the small operations of the exit path
// (taking perturbations back, the feasibility flags by method).
#include <cmath>

#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/qp/qpsutil.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr int32_t kRefused = 33;

// The working feasibility tolerance from the residual of the current
// point; after two updates a value that does not rise is loosened
// instead. The step tolerance follows a rise.
void residual_rule(ZLVENV *env, ZLVLP *kkt) {
  QpSimplexState *s = kkt->qpsimplex;
  const double t0 = s->feas_tol;
  const int32_t count = ++s->residual_updates;
  double t = t0;
  simputil_residual_tol(env, kkt, &t, detmt_env_clock(env));
  if (count > 2 && t <= t0 + 1e-10) {
    t = t0;
    simputil_loosen_tol(&t);
  }
  s->feas_tol = t;
  if (t > t0 && t0 > 0.0) s->step_tol *= t / t0;
}

// Kind 33 back to 0 for every variable.
void clear_refused(ZLVLP *kkt) {
  SimplexWork *w = kkt->simplex;
  if (w != nullptr && w->icol != nullptr)
    for (int32_t v = 0; v < kkt->lpdata->wcols; ++v)
      if (w->icol[v] == kRefused) w->icol[v] = 0;
  kkt->qpsimplex->refused = 0;
}

bool perturbed(const QpSimplexState *s) { return s->perturb.state != 0; }

}  // namespace

void qpsplx_set_feasibility(SolutionRecord *sol, int32_t own, int32_t other) {
  if (sol == nullptr) return;
  if (sol->method == 1) {
    sol->pfeas = own;
    sol->dfeas = other;
  } else {
    sol->dfeas = own;
    sol->pfeas = other;
  }
}

int qpsplx_resume_unperturbed(ZLVENV *env, ZLVLP *kkt, int result) {
  if (kkt == nullptr || kkt->simplex == nullptr || kkt->solution == nullptr || kkt->qpsimplex == nullptr) return 0;
  const PerturbState &p = kkt->qpsimplex->perturb;
  if (p.state == 0 && p.shifts <= 0) return 0;
  qpsplx_remove_perturbations(env, kkt);
  if (result != 0) return 0;
  kkt->solstat = 0;
  kkt->solution->pfeas = kkt->solution->dfeas = 0;
  return 1;
}

int qpsplx_price(ZLVENV *env, ZLVLP *kkt, int32_t *entering) {
  if (entering != nullptr) *entering = -1;
  if (entering == nullptr || kkt == nullptr || kkt->qpsimplex == nullptr || kkt->solution == nullptr) return 1009;
  QpSimplexState *s = kkt->qpsimplex;
  SolutionRecord *sol = kkt->solution;
  DetClock *clock = detmt_env_clock(env);
  if (qpsutil_choose_entering(env, s, kkt, entering) != 0) return 0;
  // No candidate: confirm on a fresh factor and without refusals.
  bool refactored = false, cleared = false;
  if (zlvparams_int_or(env, 1017, 0) == 0 || qpsutil_tolerances_at_default(env, kkt) == 0 || s->refused != 0 ||
      s->phase == 1) {
    if (kkt->factor != nullptr && kkt->factor->updates > 0) {
      const int st = qpsutil_refactor(env, kkt);
      if (st != 0) return st;
      refactored = true;
    }
    if (s->refused != 0) {
      clear_refused(kkt);
      cleared = true;
    }
  }
  const int32_t singular = kkt->simplex != nullptr ? kkt->simplex->repair_count : 0;
  if (s->phase == 2 && !perturbed(s) && singular == 0 && qpsplx_feasible(kkt, clock, s->feas_tol) == 0) {
    residual_rule(env, kkt);
    qpsplx_phase_test(env, kkt, s->feas_tol);
    if (s->density < 1.0) qpsplx_refresh_keys(kkt, clock);
    if (qpsutil_choose_entering(env, s, kkt, entering) != 0) return 0;
  } else if (refactored || cleared) {
    if (!refactored && s->density < 1.0) qpsplx_refresh_keys(kkt, clock);
    if (qpsutil_choose_entering(env, s, kkt, entering) != 0) {
      residual_rule(env, kkt);
      return 0;
    }
  }
  if (s->phase == 2) {
    kkt->solstat = 1;
    sol->pfeas = sol->dfeas = 1;
    return 0;
  }
  qpsplx_phase_test(env, kkt, s->feas_tol);
  if (s->density < 1.0) qpsplx_refresh_keys(kkt, clock);
  if (s->phase == 1) {
    kkt->solstat = 2;
    sol->pfeas = sol->dfeas = 0;
    return 0;
  }
  if (qpsutil_choose_entering(env, s, kkt, entering) != 0) return 0;
  kkt->solstat = 1;
  sol->pfeas = sol->dfeas = 1;
  return 0;
}
