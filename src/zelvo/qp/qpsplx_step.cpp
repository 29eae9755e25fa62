// Iteration steps of the QP simplex: pricing with the decision that a
// phase or the run is finished, the trial and forced steps of one entering
// variable, the pivot over the candidates of an iteration, and the small
// operations of the exit path (taking perturbations back, the feasibility
// flags by method).
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/ftsolve.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/qp/qpsutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/build.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int32_t kRefused = 33;

// Where the loosening's doubling stops; the residual rule loosens no
// further.
constexpr double kLoosenCeiling = 1e-4;

// The largest residual of the basic solution in the rows of the working
// data: the right-hand sides and bounds that shifts and perturbations
// move. Measured on the KKT problem's own data the residual would hold
// every shift and read as a numerical error. The row array is the factor's
// dense work array (scratch between solves) when the factor works in
// double; -1 without memory.
double working_residual(ZLVENV *env, ZLVLP *kkt, DetClock *clock) {
  const int32_t rows = kkt->lpdata->rows;
  const int32_t *head = solution_head(kkt->solution);
  const double *xb = solution_basicval(kkt->solution);
  if (head == nullptr || xb == nullptr) return 0.0;
  double *r = nullptr;
  if (LuFactor *f = kkt->factor; f != nullptr && f->m == rows && rows > 0)
    r = lu_visit(f, [&]<class R, class I>() -> double * {
      if constexpr (std::is_same_v<R, double>)
        return lu_as<R, I>(f)->dense_work;
      else
        return nullptr;
    });
  const bool owned = r == nullptr;
  if (owned) r = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(std::max(rows, 1))));
  if (r == nullptr) return -1.0;
  qpsplx_basic_rhs(kkt, r, clock);
  uint64_t work = 2 * uint64_t(rows);
  for (int32_t p = 0; p < rows; ++p) {
    if (head[p] < 0 || xb[p] == 0.0) continue;
    SparseVec a;
    sparse_get_column(kkt, head[p], &a);
    for (int32_t k = 0; k < a.count; ++k) r[a.indices[k]] -= a.values[k] * xb[p];
    work += uint64_t(a.count);
  }
  double g = 0.0;
  for (int32_t i = 0; i < rows; ++i) g = std::max(g, std::fabs(r[i]));
  if (owned) zlvsys_free(env->allocator, &r);
  detclock_charge(clock, work);
  return g;
}

// The working feasibility tolerance from the residual of the current
// point; after two updates a value that does not rise is loosened
// instead, but no further than kLoosenCeiling: the pivot applies the rule
// after every round of refused candidates, and without a ceiling the
// loosening took the tolerance past 1 on hard models, where the ratio
// test, whose negligible-pivot thresholds scale with it, took real pivots
// for noise. A residual above the ceiling still raises it. The step
// tolerance follows a loosening in full, which the ceiling bounds, but a
// rise from the residual lifts it no higher than ZLV_PARAM_EPRHS (one
// already above stays): that rise may be tenfold a call, and a step
// tolerance scaled with it let the ratio test take ever smaller pivots,
// whose basic values (1e13 and more) raised the residual and so both
// tolerances again, to some hundreds (the unscaled re-solve of qpilotno
// by the primal QP simplex: 87,000 phase-1 iterations ending infeasible).
void residual_rule(ZLVENV *env, ZLVLP *kkt) {
  QpSimplexState *s = kkt->qpsimplex;
  const double t0 = s->feas_tol;
  const int32_t count = ++s->residual_updates;
  double t = t0;
  DetClock *clock = detmt_env_clock(env);
  if (const double g = working_residual(env, kkt, clock); g >= 0.0) simputil_residual_apply(kkt, &t, g);
  bool loosened = false;
  if (count > 2 && t <= t0 + 1e-10) {
    t = t0;
    simputil_loosen_tol(&t);
    if (t > kLoosenCeiling) t = std::max(t0, kLoosenCeiling);
    loosened = true;
  }
  s->feas_tol = t;
  if (t > t0 && t0 > 0.0) {
    double raised = s->step_tol * (t / t0);
    if (!loosened) raised = std::min(raised, std::max(s->step_tol, zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6)));
    s->step_tol = raised;
  }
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

constexpr int64_t kNoLimit = 9223372036800000000LL;

// The factor's spike and row of U^-1 of a step that is not taken.
void clear_factor_work(ZLVLP *kkt) {
  LuFactor *f = kkt->factor;
  if (f == nullptr) return;
  lu_visit(f, [&]<class R, class I>() {
    lu_as<R, I>(f)->spike.count = 0;
    lu_as<R, I>(f)->u_inverse_row.count = 0;
    lu_as<R, I>(f)->u_inverse_row_position = -1;
  });
}

int32_t entering_of(const ZLVLP *kkt) { return kkt->simplex != nullptr ? kkt->simplex->last_enter : -1; }

// One step for the entering variable of the simplex work record; forced
// takes the step also when the ratio test found the pivot unstable.
int step(ZLVENV *env, ZLVLP *kkt, double *estimate, bool forced) {
  if (estimate != nullptr) *estimate = 0.0;
  const KktLayout *lay = qppreso_layout(kkt);
  QpSimplexState *s = kkt->qpsimplex;
  SolutionRecord *sol = kkt->solution;
  SimplexWork *w = kkt->simplex;
  if (lay == nullptr || s == nullptr || sol == nullptr || w == nullptr || kkt->factor == nullptr ||
      build_position_map(kkt) == nullptr)
    return 1009;
  const int32_t P = lay->primal, K = lay->rcbase;
  const int32_t q = entering_of(kkt);
  if (q < 0 || q >= kkt->lpdata->wcols) return 1003;
  const LpData *d = kkt->lpdata;
  const bool pp = qpsutil_is_primal_pass(kkt) != 0;
  const bool restoring = s->restoring != 0;
  DetClock *clock = detmt_env_clock(env);
  const double *xb = solution_basicval(sol);
  int32_t dir = 0;
  const double amount = qpsutil_infeasibility(kkt, q, s->chosen_pos, &dir);
  if (s->open_pair < 0 && !restoring && (amount < s->feas_tol || amount < w->primal_error)) {
    // No ratio test ran: the pivot must not read an earlier step's leaving
    // position and spike as this candidate's.
    w->last_leave_row = -1;
    clear_factor_work(kkt);
    return 9003;
  }
  // The pivot column, keeping the spike for the update.
  DenseIndexedVec *col = &s->spike;
  sparse_dvec_clear(col, clock);
  SparseVec a;
  sparse_get_column(kkt, q, &a);
  LuFactor *f = kkt->factor;
  lu_visit(f, [&]<class R, class I>() { solve_ftran_spike<R, I>(lu_as<R, I>(f), col, &a, clock); });
  // Step bound and the value along the step.
  double bound = 1e75, value = 0.0;
  QpRatioTest *rt = s->rt;
  rt->harris = s->step_tol;
  const int32_t open_dpos = s->open_pair >= 0 ? build_position_map(kkt)[K + s->open_pair] : -1;
  const int32_t cpos = s->chosen_pos;
  if (!restoring) {
    if (pp && q < P && std::fabs(s->wlb[q]) < 1e20 && std::fabs(s->wub[q]) < 1e20) bound = s->wub[q] - s->wlb[q];
    if (s->open_pair >= 0)
      value = open_dpos >= 0 ? xb[open_dpos] : 0.0;
    else if (pp)
      value = cpos >= 0 ? xb[cpos] : 0.0;
  } else {
    if (!pp && q < P)
      bound = solution_colstat(sol)[q] == 0 ? d->lb[q] - s->wlb[q] : s->wub[q] - d->ub[q];
    else if (pp && q >= P)
      bound = std::fabs(d->rhs[q - P] - s->wrhs[q - P]);
    if (s->open_pair >= 0)
      value = open_dpos >= 0 ? xb[open_dpos] : 0.0;
    else if (!pp)
      value = cpos >= 0 ? xb[cpos] : 0.0;
    else if (q >= P)
      value = d->rhs[q - P] - s->wrhs[q - P];
  }
  int st = qpsutil_ratiotest(env, rt, kkt, dir, col, q, value, bound);
  if (estimate != nullptr) *estimate = rt->objchange;
  w->last_leave_row = rt->block_pos;
  if (st == 2) {
    kkt->solstat = 2;
    qpsplx_set_feasibility(sol, 1, 0);
    clear_factor_work(kkt);
    return 0;
  }
  if (st == 0 || (forced && st == 9003)) {
    const double change = rt->objchange;
    if (rt->block_pos < 0) return qpsutil_basis_change(env, kkt, -1, rt->leave_status, q, &change, col);
    if (!forced) {
      int32_t status = 0;
      const int32_t r = rt->block_pos;
      const int chk = lu_visit(f, [&]<class R, class I>() {
        lu_as<R, I>(f)->u_inverse_row.count = 0;
        lu_as<R, I>(f)->u_inverse_row_position = -1;
        return ftsolve_check_pivot<R, I>(lu_as<R, I>(f), r, &a, 0, &status, clock, std::fabs(col->values[r]),
                                         nullptr);
      });
      if (chk != 0) {
        clear_factor_work(kkt);
        return chk;
      }
      // Early stop at the objective limit: the predicted objective is
      // stored without a pivot and the main loop's limit test stops the run.
      if (zlvparams_int_or(env, 1017, 0) > 2 && qpsutil_tolerances_at_default(env, kkt) != 0 && s->phase == 2 &&
          s->open_pair < 0 && s->perturb.shifts < 1 && s->perturb.state == 0) {
        const double sense = double(d->objsen);
        const double now = change * sense + sol->dscalar[0];
        const bool beyond = pp ? s->cost_count == 0 && sense * now < w->obj_limit : sense * now > w->obj_limit;
        if (beyond) {
          sol->dscalar[0] = now;
          clear_factor_work(kkt);
          return 0;
        }
      }
    }
    return qpsutil_basis_change(env, kkt, rt->block_pos, rt->leave_status, q, &change, col);
  }
  clear_factor_work(kkt);
  return st;
}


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
    // The refactorisation refreshed the keys while the refused marks still
    // held; cleared marks need keys of their own.
    if (cleared && s->density < 1.0) qpsplx_refresh_keys(kkt, clock);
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

int qpsplx_trial_step(ZLVENV *env, ZLVLP *kkt, double *estimate) { return step(env, kkt, estimate, false); }

int qpsplx_forced_step(ZLVENV *env, ZLVLP *kkt, double *estimate) { return step(env, kkt, estimate, true); }

int qpsplx_pivot(ZLVENV *env, ZLVLP *kkt, int32_t entering) {
  const KktLayout *lay = qppreso_layout(kkt);
  QpSimplexState *s = kkt != nullptr ? kkt->qpsimplex : nullptr;
  if (lay == nullptr || s == nullptr || kkt->solution == nullptr || kkt->simplex == nullptr || entering < 0 ||
      entering >= kkt->lpdata->wcols)
    return 1009;
  SolutionRecord *sol = kkt->solution;
  SimplexWork *w = kkt->simplex;
  DetClock *clock = detmt_env_clock(env);
  const int32_t limit = s->open_pair >= 0 ? 1 : s->cand_count;
  s->rt->pivot_tol = 1e-8;
  const int64_t saved_limit = s->perturb.shift_limit;
  int32_t remembered = -1, remembered_pos = -1;
  double best = -1.0;
  bool usable_seen = false;
  int32_t listed = 0, tried = 0, resets = 0;
  int result = 0;
  bool done = false;
  auto set_kind = [&](int32_t v, int32_t k) {
    if (w->icol != nullptr) w->icol[v] = k;
  };
  auto try_one = [&](int32_t e) -> bool {
    ++tried;
    w->last_enter = e;
    s->chosen_pos = s->partner_pos;
    double estimate = 0.0;
    const int st = qpsplx_trial_step(env, kkt, &estimate);
    if (st != 9003) {
      result = st;
      return true;
    }
    s->refused += 1;
    set_kind(e, kRefused);
    if (listed < kQpsMaxCandidates + 1) {
      s->cand_refused[listed] = e;
      s->cand_pos[listed] = s->chosen_pos;
      ++listed;
    }
    if (s->density < 1.0) qpsutil_keys_by_variable(env, kkt, 1, &e);
    const int32_t r = w->last_leave_row;
    if (r >= 0 && r < kkt->lpdata->rows) {
      const double p = std::fabs(s->spike.values[r]);
      const double ratio = s->rt->maxmag > 0.0 ? p / s->rt->maxmag : 0.0;
      const bool usable = p >= 1e-8 && ratio >= 1e-8;
      if (!usable_seen) {
        if (usable) {
          usable_seen = true;
          remembered = e, remembered_pos = s->chosen_pos, best = estimate;
        } else if (ratio > best) {
          remembered = e, remembered_pos = s->chosen_pos, best = ratio;
        }
      } else if (usable && estimate < best) {
        remembered = e, remembered_pos = s->chosen_pos, best = estimate;
      }
    }
    return false;
  };
  if (limit > 0) {
    done = try_one(entering);
    while (!done && tried < limit) {
      int32_t next = -1;
      if (qpsutil_choose_entering(env, s, kkt, &next) == 0 || next < 0) break;
      done = try_one(next);
    }
    // A second pass over the refused candidates with the shift limit lifted.
    if (!done && usable_seen && s->phase == 2 && s->perturb.shifting != 0 &&
        s->perturb.shifts >= s->perturb.shift_limit && listed > 0) {
      const int32_t count = listed;
      s->refused -= count;
      resets += count;
      for (int32_t t = 0; t < count; ++t) {
        set_kind(s->cand_refused[t], 0);
        if (s->density < 1.0) qpsutil_keys_by_variable(env, kkt, 1, &s->cand_refused[t]);
      }
      s->perturb.shift_limit = kNoLimit;
      remembered = -1, remembered_pos = -1, best = -1.0, usable_seen = false;
      int32_t again[kQpsMaxCandidates + 1];
      const int32_t nagain = std::min<int32_t>(count, kQpsMaxCandidates + 1);
      for (int32_t t = 0; t < nagain; ++t) again[t] = s->cand_refused[t];
      listed = 0;
      for (int32_t t = 0; t < nagain && !done; ++t) {
        s->partner_pos = s->cand_pos[t];
        done = try_one(again[t]);
      }
    }
  }
  if (!done) {
    if (limit == 0 || (!usable_seen && s->markowitz < 0.1)) {
      const double old = s->markowitz;
      if (s->markowitz < 0.1) simputil_raise_markowitz(&s->markowitz);
      if (std::fabs(s->markowitz - old) > 0.01 && zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) != 0 &&
          env_warning_channel(env) != nullptr)
        message_printf(env, env_warning_channel(env), "Markowitz threshold set to %g\n", s->markowitz);
    }
    s->perturb.shift_limit = saved_limit;
    const int32_t u = kkt->factor != nullptr ? kkt->factor->updates : 0;
    const int64_t its = sol->lscalar[0];
    if (u >= 2 || (u == 1 && util_rand_uniform(env) > 0.5)) {
      int st = qpsutil_refactor(env, kkt);
      if (st == 1001) return st;
      if (st == 0) st = 9003;
      residual_rule(env, kkt);
      return st;
    }
    if (s->open_pair < 0 && s->phase == 2 && its > s->tol_test_iter &&
        qpsplx_feasible(kkt, clock, s->feas_tol) == 0) {
      if (sol->method == 2)
        qpsplx_shift_costs(&s->perturb, env, kkt, 1);
      else
        qpsplx_shift_bounds(&s->perturb, env, kkt, 1);
      qpsplx_phase_test(env, kkt, s->feas_tol);
      if (s->density < 1.0) qpsplx_refresh_keys(kkt, clock);
      if (s->phase == 1) {
        s->tol_test_iter = its;
        return 9003;
      }
    }
    if (remembered < 0) {
      kkt->solstat = 2;
      qpsplx_set_feasibility(sol, 1, 0);
      result = 0;
    } else {
      if (solution_colstat(sol)[remembered] == 1) return 0;
      w->last_enter = remembered;
      s->chosen_pos = remembered_pos;
      if (s->density != 0.0) qpsutil_keys_by_variable(env, kkt, 1, &remembered);
      double estimate = 0.0;
      result = qpsplx_forced_step(env, kkt, &estimate);
    }
  }
  s->perturb.shift_limit = saved_limit;
  // An unbounded verdict under updates is checked on a fresh factor, and
  // one reached under a loosened working feasibility tolerance also at the
  // default tolerance: the ratio test scales its negligible-pivot
  // thresholds by that tolerance, so that under a loose one real pivots
  // look negligible and a bounded direction unbounded.
  double eprhs = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &eprhs);
  const bool loosened = s->feas_tol > eprhs;
  if (result == 0 && kkt->solstat == 2 && kkt->factor != nullptr && (kkt->factor->updates > 0 || loosened)) {
    const int32_t e = w->last_enter;
    const bool trusted = s->phase == 2 && s->chosen_pos >= 0 && zlvparams_int_or(env, 1017, 0) != 0 &&
                         qpsutil_tolerances_at_default(env, kkt) != 0 &&
                         qpsutil_infeasibility(kkt, e, s->chosen_pos, nullptr) >= 0.0005;
    if (!trusted) {
      if (loosened) {
        // The step tolerance comes down in proportion, as at the main
        // loop's tightening.
        s->step_tol_ref = std::min(s->step_tol_ref, eprhs);
        s->step_tol = std::min(s->step_tol * (eprhs / s->feas_tol), eprhs);
        s->feas_tol = eprhs;
      }
      int32_t next = -1;
      if (s->chosen_pos < 0 && qpsutil_choose_entering(env, s, kkt, &next) == 0) {
        detclock_charge(clock, 6 * uint64_t(tried) + 2 * uint64_t(resets));
        return 0;
      }
      kkt->solstat = 0;
      sol->pfeas = sol->dfeas = 0;
      const int64_t singular = s->singular_count;
      const int st = qpsutil_refactor(env, kkt);
      if (st != 0) return st;
      if (s->singular_count != singular) {
        result = 9003;
      } else {
        w->last_enter = e;
        double estimate = 0.0;
        result = qpsplx_trial_step(env, kkt, &estimate);
      }
    }
  }
  detclock_charge(clock, 6 * uint64_t(tried) + 2 * uint64_t(resets));
  return result;
}
