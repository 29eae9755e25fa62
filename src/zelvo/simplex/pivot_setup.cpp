// Single-pivot set-up and finish, the feasibility scans of the current
// basis and the installation of superbasic values.
//
// Fixed columns stay in the working LP at their bounds between the set-up
// and the finish (the dual simplex takes them out only for the time of its
// run): the set-up saves no bounds and the finish puts none back. Taking
// them out here would corrupt the caller's problem wherever no finish
// follows (the leaving-ratio query, the branching selections, the start
// crushing): its fixed columns would keep bounds 0 and the right-hand side
// and objective offset would keep their values moved, after a call that
// reports success; bounds or right-hand sides changed meanwhile would be
// overwritten by a later restore. On a kept basis the basic values are not
// solved again, so a basic fixed column would sit off its bounds of 0 (the
// feasibility scan would report an optimal basis infeasible) and the
// finish's restore would add its bound a second time.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/pivot.h"
#include "zelvo/simplex/pivot_core.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/sdsprice.h"
#include "zelvo/simplex/simparam.h"
#include "zelvo/simplex/stubs.h"
#include "zelvo/simplex/superbas.h"

using namespace pricecore;

namespace {

constexpr int kHiddenFactorMode = 1120;
constexpr double kInf = 1e20;
constexpr double kNoCandidate = 1e37;

bool simplex_method(int32_t m) { return m == 1 || m == 2 || m == 8 || m == 9 || m == 10; }

// Holds hidden parameter 1120 at -1 while alive.
struct FactorModeHold {
  ZLVENV *env;
  int32_t saved = 0;
  bool active;
  FactorModeHold(ZLVENV *e, bool on) : env(e), active(on) {
    // An environment whose table lacks the parameter has nothing to hold.
    if (active) active = env != nullptr && zlvparams_get_int(env, kHiddenFactorMode, &saved) == 0;
    if (active) zlvparams_set_int(env, kHiddenFactorMode, -1);
  }
  ~FactorModeHold() {
    if (active) zlvparams_set_int(env, kHiddenFactorMode, saved);
  }
};

// The working column groups the engines need, then the simplex work and
// the solution record.
int ensure_records(ZLVENV *env, ZLVLP *lp) {
  LpData *d = lp->lpdata;
  int st = 0;
  if (d->matend == nullptr) st = load_build_column_ends(env, lp);
  if (st == 0 && !d->slacks_built) st = load_build_slack_list(env, lp);
  if (st == 0 && lp->simplex == nullptr) {
    st = load_set_simplex_data(env, lp, 8, 0.0);
    if (st == 0) lp->simplex->markowitz = simparam::dbl_or<ZLV_PARAM_EPMRK>(env, 0.01);
  }
  if (st == 0 && !ouris_has_simplex_solution(lp)) {
    st = load_set_solution(env, lp, 10);
    if (st == 0) lp->solution->method = 10;
  }
  return st;
}

// Factorises the current head; a repaired singular basis counts as done.
int factorize(ZLVENV *env, ZLVLP *lp) {
  SimplexWork *sw = lp->simplex;
  double markowitz = sw->markowitz > 0.0 ? sw->markowitz : 0.01;
  const int st = factor_factorize(env, lp, &markowitz, 1, nullptr,
                                  sw->sing_tol > 0.0 ? sw->sing_tol : 1e-11);
  sw->markowitz = markowitz;
  lp->solution->basic_costs_set = 0;
  return st == 9002 ? 0 : st;
}

bool factored(const ZLVLP *lp) { return lp->factor != nullptr && lp->factor->valid; }

// Column classification of the bounds check: fixed columns marked 2.
int classify_bounds(ZLVENV *env, ZLVLP *lp) {
  SimplexWork *sw = lp->simplex;
  // Contradictory bounds are left to the pivots' own checks.
  const int st = simputil_mark_columns(env, lp);
  if (st != 0 && st != 9022) return st;
  sw->valid = 1;
  return 0;
}

// Phase-2 basic costs and bounds, duals and reduced costs of the current
// basis (basic columns hold the no-candidate value).
void refresh_duals(ZLVENV *env, ZLVLP *lp) {
  DetClock *clock = clock_of(env);
  SolutionRecord *s = lp->solution;
  const LpData *d = lp->lpdata;
  if (lp->primal != nullptr) {
    lp->primal->phase = 2;
    poptutil_set_phase2_costs(lp, clock);
    price_set_primal_cost_vector(lp, clock);
  }
  if (lp->dual != nullptr) {
    // Every column's reduced cost, fixed ones included.
    lp->dual->phase = 2;
    price_set_cost_vector(lp, clock);
    doptutil_set_basic_costs(lp, d->lb, d->ub, clock);
    doptutil_reduced_costs(lp, solution_redcost(s), solution_duals(s), clock);
    const int32_t *stat = solution_colstat(s);
    double *dj = solution_redcost(s);
    for (int32_t j = 0; j < d->icols_art; ++j)
      if (stat[j] == 1) dj[j] = kNoCandidate;
  } else if (lp->primal != nullptr) {
    primopt_refresh_reduced_costs(env, lp);
  }
  s->basic_costs_set = 1;
}

// Dual norms worth storing with the basis: those of a weighted record that
// holds valid ones.
const double *valid_dual_norms(const ZLVLP *lp) {
  const DualWeightedPricing *p = lp->dual != nullptr ? lp->dual->weighted : nullptr;
  return p != nullptr && p->norms_valid && !p->stale && p->norm != nullptr ? p->norm : nullptr;
}

// Basic values from the nonbasic columns at their values.
void solve_basic_values(ZLVENV *env, ZLVLP *lp) {
  DetClock *clock = clock_of(env);
  double *rhs = lp->simplex->drow;
  poptutil_nonbasic_rhs(lp, rhs, clock);
  double *xb = solution_basicval(lp->solution);
  LuFactor *f = lp->factor;
  if (f != nullptr && f->valid)
    lu_visit(f, [&]<class R, class I>() { solve_ftran<R, I>(lu_as<R, I>(f), xb, rhs, clock); });
}

// The primal work record exists and was made for the current columns.
bool primal_fits(const ZLVLP *lp) {
  const PrimalSimplexWork *w = lp->primal;
  return w != nullptr && w->column_weights.n == lp->lpdata->icols_art && w->ratio != nullptr &&
         w->ratio->capacity == lp->lpdata->rows;
}

int setup(ZLVENV *env, ZLVLP *lp, int32_t primal, int32_t dual, bool scaled) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  const int32_t dpri = simparam::int_or<ZLV_PARAM_DPRIIND>(env, 0);
  const int32_t ppri = simparam::int_or<ZLV_PARAM_PPRIIND>(env, 0);
  const int32_t adv = simparam::int_or<ZLV_PARAM_ADVIND>(env, 1);
  FactorModeHold hold(env, !scaled);
  const SolutionRecord *s0 = lp->solution;
  // The basis is kept only from a record marked valid: one marked not valid
  // holds no basic values to pivot on.
  const bool rebuild = !(s0 != nullptr && s0->available && simplex_method(s0->method) &&
                         (lp->solstat == 1 || lp->solstat == 5));
  if (scaled) {
    // The working data in the scaled state the scaling parameter asks for.
    LpData *d = lp->lpdata;
    if (d->matend == nullptr) {
      const int st = load_build_column_ends(env, lp);
      if (st != 0) return st;
    }
    load_scale(env, lp, simparam::int_or<ZLV_PARAM_SCAIND>(env, 0));
  }
  // A primal run's records continue: its dual work is set up as well.
  const bool continuation = lp->primal != nullptr && lp->primal->partial_pricing != nullptr &&
                            s0 != nullptr && s0->method == 1;
  const BasisRecord *b = lp->basis;
  const bool dual_norms = b != nullptr && b->dnorm != nullptr && dpri >= 2 && dpri <= 4;
  const bool primal_norms = b != nullptr && b->pcnorm != nullptr && (ppri == 2 || ppri == 3);
  int st = ensure_records(env, lp);
  if (st != 0) return st;
  SolutionRecord *s = lp->solution;
  if (rebuild) {
    // The start basis first: the artificial columns it adds count in the
    // column space the work records below are sized for.
    st = classify_bounds(env, lp);
    if (st != 0) return st;
    st = build_advanced_basis(env, lp, solution_colstat(s), solution_head(s), adv);
    if (st != 0) return st;
    lp->solstat = 0;
  }
  if (dual || continuation || rebuild || dual_norms) {
    st = dualopt_init_work(env, lp);
    if (st != 0) return st;
    dualopt_setup_limits(env, lp, dpri);
  }
  if ((primal || primal_norms) && !primal_fits(lp)) {
    // The work record with its limits, working bound copies, pricing record
    // and the primal ratio-test record.
    st = primopt_setup_cleanup(env, lp, ppri >= -1 && ppri <= 4 ? ppri : 0);
    if (st != 0) return st;
  } else if (lp->primal != nullptr) {
    // The working copies follow the LP data.
    const LpData *d = lp->lpdata;
    PrimalSimplexWork *w = lp->primal;
    for (int32_t j = 0; j < d->wcols; ++j) {
      w->lower[j] = d->lb[j];
      w->upper[j] = d->ub[j];
    }
    for (int32_t i = 0; i < d->rows; ++i) w->rhs[i] = d->rhs[i];
  }
  st = lu_ensure_factor(env, lp);
  if (st != 0) return st;
  if (primal && lp->primal->ratio != nullptr) ratio_setup_primal(env, lp->primal->ratio, lp);
  if (dual) {
    lp->dual->tol_dual = simparam::dbl_or<ZLV_PARAM_EPOPT>(env, 1e-6);
    perturb_init_pivoting(&lp->dual->perturb, 0);
  }
  st = classify_bounds(env, lp);
  if (st != 0) return st;
  st = price_rowcopy_build(env, lp);
  if (st != 0) return st;
  if (dual) ratio_setup_dual(env, lp->dual->ratio, lp);
  if (rebuild || !factored(lp)) {
    st = factorize(env, lp);
    if (st != 0) return st;
  }
  if (rebuild) {
    if (lp->dual != nullptr) doptutil_enter_phase2(lp, clock_of(env));
    st = price_rowcopy_build(env, lp);
    if (st != 0) return st;
    refresh_duals(env, lp);
    solve_basic_values(env, lp);
    st = simputil_store_basis(env, lp, nullptr);
    if (st != 0) return st;
    lp->solstat = 13;
  } else if (continuation) {
    // A primal run's basis goes on: its phase-2 duals and reduced costs,
    // with basic and fixed columns at 0.
    refresh_duals(env, lp);
    dualopt_reduced_costs(lp, solution_redcost(s), 1, clock_of(env));
    const int32_t *mark = lp->simplex->icol;
    double *dj = solution_redcost(s);
    for (int32_t j = 0; j < lp->lpdata->cols; ++j)
      if (mark[j] == 2) dj[j] = 0.0;
  }
  // Only a failed creation ends the set-up; norms an interrupted
  // initialisation leaves behind are left as it leaves them (dual ones not
  // marked valid).
  if (dual_norms) {
    st = sdsprice_setup(env, lp);
    if (st != 0) return st;
    sdsprice_init_norms(env, lp, nullptr, adv);
  }
  if (primal_norms) {
    st = spsprice_setup(env, lp);
    if (st != 0) return st;
    spsprice_init_norms(env, lp, nullptr, adv);
  }
  load_mark_solution_valid(lp);
  return 0;
}

}  // namespace

int superbas_setup_simplex(ZLVENV *env, ZLVLP *lp, int32_t primal, int32_t dual) {
  const int st = setup(env, lp, primal, dual, false);
  detclock_charge(clock_of(env), 1);
  return st;
}

int pivot_setup_scaled(ZLVENV *env, ZLVLP *lp, int32_t primal, int32_t dual) {
  const int st = setup(env, lp, primal, dual, true);
  detclock_charge(clock_of(env), 1);
  return st;
}

int superbas_ensure_dual_work(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  int st = ensure_records(env, lp);
  if (st == 0) st = dualopt_init_work(env, lp);
  if (st == 0) st = lu_ensure_factor(env, lp);
  if (st == 0 && !factored(lp)) {
    FactorModeHold hold(env, true);
    st = factorize(env, lp);
  }
  return st;
}

int superbas_finish_pivots(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->solution == nullptr || lp->simplex == nullptr) return 1009;
  SolutionRecord *s = lp->solution;
  if (factored(lp)) {
    // Single pivots keep duals and reduced costs current; a primal run's
    // partial pricing goes on from fresh ones. Basic columns then get 0,
    // fixed columns (which the pricing leaves out) their reduced cost from
    // the duals and the bound it asks for.
    if (lp->primal != nullptr && lp->primal->partial_pricing != nullptr) refresh_duals(env, lp);
    dualopt_reduced_costs(lp, solution_redcost(s), 0, clock_of(env));
    s->dscalar[0] = poptutil_primal_infeasibility(lp, 1, 2, clock_of(env)) + lp->lpdata->objoffset;
  }
  // No bounds to put back: the set-up leaves the fixed columns in place.
  load_mark_solution_valid(lp);
  s->method = 10;
  lp->simplex->valid = 0;
  lp->simplex->counter[0] = 0;
  return simputil_store_basis(env, lp, valid_dual_norms(lp));
}

// ---- Feasibility scans ------------------------------------------------------------------------

int32_t superbas_primal_infeasible(ZLVENV *env, ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  double t = simparam::dbl_or<ZLV_PARAM_EPRHS>(env, 1e-6);
  int32_t best = kPivotNoVariable;
  const int32_t *head = solution_head(s);
  const double *x = solution_basicval(s);
  const double *lo = basic_lower(s);
  const double *up = basic_upper(s);
  for (int32_t i = 0; i < d->rows; ++i) {
    const int32_t j = head[i];
    const double v = x[i];
    if (j < d->wcols) {
      const double t2 = v > t + up[i] ? v - up[i] : t;
      if (v > t + up[i] || v < lo[i] - t2) best = j;
      t = v < lo[i] - t2 ? lo[i] - v : t2;
    } else if (j < d->icols) {
      if (v < -t) {
        best = -d->slack_rows[j - d->wcols] - 1;
        t = -v;
      }
    } else if (std::fabs(v) > t) {
      best = -d->slack_rows[j - d->wcols] - 1;
      t = std::fabs(v);
    }
  }
  detclock_charge(clock_of(env), 3 * uint64_t(d->rows));
  if (best != kPivotNoVariable && best >= d->cols) {
    const int32_t j = best;
    best = -lp->lpdata->matind[d->matbeg[j]] - 1;
  }
  return best;
}

int32_t superbas_dual_infeasible(ZLVENV *env, ZLVLP *lp, double *worst_out) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const double t = simparam::dbl_or<ZLV_PARAM_EPOPT>(env, 1e-6);
  double worst = -t;
  int32_t best = -1;
  const int32_t *stat = solution_colstat(s);
  const double *dj = solution_redcost(s);
  for (int32_t j = 0; j < d->icols; ++j) {
    if (j < d->wcols && std::fabs(d->ub[j] - d->lb[j]) < t) continue;
    if (stat[j] == 1) continue;
    if (stat[j] == 3) {
      if (std::fabs(dj[j]) > -worst) {
        best = j;
        worst = -std::fabs(dj[j]);
      }
    } else if (dj[j] < worst) {
      best = j;
      worst = dj[j];
    }
  }
  detclock_charge(clock_of(env), 2 * uint64_t(d->icols));
  if (worst_out != nullptr) *worst_out = worst;
  if (best < 0) return kPivotNoVariable;
  if (best < d->cols) return best;
  if (best < d->wcols) return -d->matind[d->matbeg[best]] - 1;
  return -d->slack_rows[best - d->wcols] - 1;
}

int32_t superbas_check_optimal(ZLVENV *env, ZLVLP *lp) {
  SolutionRecord *s = lp->solution;
  s->pfeas = superbas_primal_infeasible(env, lp) == kPivotNoVariable ? 1 : 0;
  s->dfeas = superbas_dual_infeasible(env, lp, nullptr) == kPivotNoVariable ? 1 : 0;
  lp->solstat = s->pfeas == 1 && s->dfeas == 1 ? 1 : 0;
  return lp->solstat;
}

// ---- Superbasic values ------------------------------------------------------------------------

int superbas_install_values(ZLVENV *env, ZLVLP *lp, int32_t k, const int32_t *vars,
                            const double *values) {
  LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  DetClock *clock = clock_of(env);
  int32_t *stat = solution_colstat(s);
  auto install = [&](int32_t j, double v) {
    const int st = superbas_list_set(env, &s->plist, j, v);
    if (st != 0) return st;
    if (stat[j] == 2) price_rowcopy_flip_column(lp, j, clock);
    stat[j] = 3;
    return 0;
  };
  bool rows = false;
  for (int32_t i = 0; i < k; ++i) {
    if (vars[i] < 0) {
      rows = true;
      continue;
    }
    const int st = install(vars[i], values[i]);
    if (st != 0) return 1001;
  }
  if (rows) {
    const int32_t m = d->rows;
    uint64_t bytes = 0;
    if (!zlvsys_size_sum(&bytes, 1, sizeof(int32_t), int64_t(m > 0 ? m : 1))) return 1001;
    auto *map = static_cast<int32_t *>(zlvsys_malloc(alloc_of(env), bytes));
    if (map == nullptr) return 1001;
    for (int32_t r = 0; r < m; ++r) map[r] = -1;
    for (int32_t j = d->cols; j < d->wcols; ++j)
      if (d->matcnt[j] > 0) map[d->matind[d->matbeg[j]]] = j;
    for (int32_t j = d->wcols; j < d->icols_art; ++j) {
      const int32_t r = d->slack_rows[j - d->wcols];
      if (r >= 0 && r < m) map[r] = j;
    }
    int st = 0;
    for (int32_t i = 0; i < k && st == 0; ++i) {
      if (vars[i] >= 0) continue;
      const int32_t r = -vars[i] - 1;
      if (map[r] < 0) {
        map[r] = simputil_add_artificial(lp, r);
        if (map[r] < 0) st = 1001;
        else stat[map[r]] = 0;
      }
      if (st == 0) st = install(map[r], values[i]) != 0 ? 1001 : 0;
    }
    zlvsys_free(alloc_of(env), &map);
    if (st != 0) return st;
  }
  lp->solstat = 0;
  if (ouris_has_simplex_solution(lp) && lp->simplex != nullptr) solve_basic_values(env, lp);
  if (lp->dual != nullptr) lp->dual->price_cost_valid = 0;
  return 0;
}

int pivot_fit_columns(ZLVENV *env, ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  const int32_t N = d->icols_art;
  price_rowcopy_invalidate(env, lp);
  int st = 0;
  if (lp->dual != nullptr && (lp->dual->ratio == nullptr || lp->dual->columns != N)) {
    st = dualopt_init_work(env, lp);
    if (st != 0) return st;
    dualopt_setup_limits(env, lp, simparam::int_or<ZLV_PARAM_DPRIIND>(env, 0));
    ratio_setup_dual(env, lp->dual->ratio, lp);
    perturb_init_pivoting(&lp->dual->perturb, 0);
  }
  if (lp->primal != nullptr && !primal_fits(lp)) {
    const int32_t ppri = simparam::int_or<ZLV_PARAM_PPRIIND>(env, 0);
    st = primopt_setup_cleanup(env, lp, ppri >= -1 && ppri <= 4 ? ppri : 0);
    if (st != 0) return st;
  }
  st = price_rowcopy_build(env, lp);
  if (st == 0 && factored(lp)) refresh_duals(env, lp);
  return st;
}
