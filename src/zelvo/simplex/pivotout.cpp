// Pivoting variables out: listed fixed columns leave the basis, each by
// one dual simplex iteration on its basis row.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/baseupd.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/pivot.h"
#include "zelvo/simplex/pivot_core.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/progress.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/sdfprice.h"
#include "zelvo/simplex/sdsprice.h"
#include "zelvo/simplex/stubs.h"

using namespace pricecore;

namespace {

constexpr double kNoCandidate = 1e37;
// Change code of the derived data a pivot-out discards: the solution
// status, the primal work record and barrier data.
constexpr int kPivotOutChange = 39;

bool display(ZLVENV *env) { return stubs_int_param(env, ZLV_PARAM_SIMDISPLAY, 1) != 0; }

bool superbasic_information(const ZLVLP *lp) {
  const SolutionRecord *s = lp->solution;
  if (s != nullptr && (s->plist.count > 0 || s->dlist.count > 0)) return true;
  const BasisRecord *b = lp->basis;
  return b != nullptr && (b->x != nullptr || b->pi != nullptr);
}

// Structural basic columns -> basis position (entries of other columns 0).
void fill_map(const ZLVLP *lp, int32_t *map) {
  const LpData *d = lp->lpdata;
  const int32_t *head = solution_head(lp->solution);
  for (int32_t j = 0; j < d->cols; ++j) map[j] = 0;
  for (int32_t i = 0; i < d->rows; ++i)
    if (head[i] >= 0 && head[i] < d->cols) map[head[i]] = i;
}

void mark_basic_costs(ZLVLP *lp) {
  const int32_t *stat = solution_colstat(lp->solution);
  double *dj = solution_redcost(lp->solution);
  for (int32_t j = 0; j < lp->lpdata->icols_art; ++j)
    if (stat[j] == 1) dj[j] = kNoCandidate;
}

// The fixed columns taken out of the working LP for the pivots, and the
// objective offset of the simplex work before they were.
struct FixedOut {
  SimpFixedColumns list;
  double base_offset = 0.0;
};

// Records, start basis, pricing and the dual start on the current basis.
int prepare(ZLVENV *env, ZLVLP *lp, int32_t adv, FixedOut *fixed) {
  LpData *d = lp->lpdata;
  freezer_invalidate(env, lp, kPivotOutChange);
  int st = 0;
  if (d->matend == nullptr) st = load_build_column_ends(env, lp);
  if (st == 0) load_scale(env, lp, stubs_int_param(env, ZLV_PARAM_SCAIND, 0));
  if (st == 0 && !d->slacks_built) st = load_build_slack_list(env, lp);
  if (st == 0) st = load_set_simplex_data(env, lp, d->icols, 0.0);
  if (st != 0) return st;
  const double mk = stubs_dbl_param(env, ZLV_PARAM_EPMRK, 0.01);
  lp->simplex->markowitz = mk > 0.1 ? mk : 0.1;
  st = load_set_solution(env, lp, 9);
  if (st == 0) st = dualopt_init_work(env, lp);
  if (st == 0) st = lu_ensure_factor(env, lp);
  if (st != 0) return st;
  const int32_t mode = stubs_int_param(env, ZLV_PARAM_DPRIIND, 0);
  dualopt_setup_limits(env, lp, mode);
  st = simputil_mark_columns(env, lp);
  if (st != 0) return st;
  // Fixed columns leave the working LP as in a dual run: bounds 0, their
  // values in the right-hand side and in the objective offset.
  SimplexWork *sw = lp->simplex;
  if (sw->counter[0] > 0) {
    fixed->base_offset = sw->obj_offset;
    st = simputil_save_bounds(env, lp, &fixed->list, sw->icol, int32_t(sw->counter[0]), d->lb, d->ub,
                              d->rhs, sw->obj_offset);
    if (st != 0) return st;
    sw->obj_offset = fixed->list.offset;
  }
  SolutionRecord *s = lp->solution;
  st = build_advanced_basis(env, lp, solution_colstat(s), solution_head(s), adv);
  if (st != 0) return st;
  lp->solstat = 0;
  if (mode == 1 || mode == 6) st = sdfprice_setup(env, lp);
  else if (mode >= 0 && mode <= 5) st = sdsprice_setup(env, lp);
  else st = 1257;
  if (st != 0) return st;
  DualSimplexWork *w = lp->dual;
  ratio_setup_dual(env, w->ratio, lp);
  st = price_rowcopy_build(env, lp);
  if (st == 0) st = doptutil_dual_start(env, lp, nullptr);
  if (st != 0) return st;
  mark_basic_costs(lp);
  dualopt_recompute_basic(lp, clock_of(env));
  if (mode != 1 && mode != 6) {
    int ns = 0;
    sdsprice_init_norms(env, lp, &ns, adv);
    if (ns != 0) return ns;
  }
  progress_snapshot(&w->progress, lp);
  return 0;
}

// One dual iteration on row p, in direction 'I' and then 'D'.
int pivot_row_out(ZLVENV *env, ZLVLP *lp, int32_t p) {
  SolutionRecord *s = lp->solution;
  double step = 0.0;
  int st = dualopt_pivot_row(0.0, env, lp, p, 0, 'I', &step);
  if (lp->solstat == 3 || st == kPivotIllegal) {
    s->pfeas = s->dfeas = 0;
    lp->solstat = 0;
    st = dualopt_pivot_row(0.0, env, lp, p, 0, 'D', &step);
  }
  lp->solstat = 0;
  s->pfeas = s->dfeas = 0;
  if (st == 0 && lp->factor != nullptr && lp->factor->updates == 0)
    dualopt_recompute_basic(lp, clock_of(env));
  return st;
}

int pivot_columns_out(ZLVENV *env, ZLVLP *lp, const int32_t *cols, int32_t k, int32_t *map,
                      int64_t *count) {
  fill_map(lp, map);
  const int32_t *stat = solution_colstat(lp->solution);
  const int32_t *head = solution_head(lp->solution);
  for (int32_t t = 0; t < k; ++t) {
    const int32_t j = cols[t];
    if (stat[j] != 1) continue;
    int32_t p = map[j];
    if (head[p] != j) {
      fill_map(lp, map);
      p = map[j];
    }
    const int st = pivot_row_out(env, lp, p);
    if (st != 0 && st != kPivotIllegal) return st;
    if (stat[j] != 1) *count += 1;
  }
  const int st = dualopt_refactor(env, lp);
  if (st != 0) return st;
  // The values reported are those of the basis: a dual still in phase 1
  // holds basic values solved with its nonbasic columns at their phase-1
  // box values, which no row satisfies; they are solved again with the
  // columns at their bounds.
  if (lp->dual->phase == 1) {
    poptutil_nonbasic_rhs(lp, lp->simplex->drow, clock_of(env));
    baseupd_solve_basic_values(lp, lp->simplex->drow, clock_of(env));
  } else {
    dualopt_recompute_basic(lp, clock_of(env));
  }
  if (display(env)) {
    if (*count == 1)
      message_printf(env, env_results_channel(env), "One variable pivoted out.\n");
    else
      message_printf(env, env_results_channel(env), "%lld variables pivoted out.\n",
                     static_cast<long long>(*count));
  }
  SolutionRecord *s = lp->solution;
  s->dfeas = doptutil_is_dual_feasible(lp, clock_of(env), stubs_dbl_param(env, ZLV_PARAM_EPOPT, 1e-6));
  lp->solstat = 6;
  s->pfeas = 0;
  return 0;
}

// The end of every path after the superbasis check.
int finish(ZLVENV *env, ZLVLP *lp, int st, FixedOut *fixed) {
  SolutionRecord *s = lp->solution;
  DetClock *clock = clock_of(env);
  if (s != nullptr && lp->factor != nullptr && lp->factor->valid) load_mark_solution_valid(lp);
  if (ouris_has_simplex_basis(lp) && lp->factor != nullptr && lp->factor->valid && lp->dual != nullptr) {
    // Reduced costs from the final duals; basic columns 0, the fixed
    // columns their own with the bound they ask for.
    doptutil_reduced_costs(lp, solution_redcost(s), solution_duals(s), clock);
    dualopt_reduced_costs(lp, solution_redcost(s), 0, clock);
    // The phase objective of the dual, with the constant term every
    // reported objective carries.
    const int32_t phase = lp->dual->phase;
    s->dscalar[0] = doptutil_phase_objective(lp, 1, phase, clock);
    if (phase == 2) s->dscalar[0] += lp->lpdata->objoffset;
  }
  if (fixed->list.saved) {
    simputil_restore_bounds(env, lp, &fixed->list, 0, clock);
    if (lp->simplex != nullptr) lp->simplex->obj_offset = fixed->base_offset;
  }
  if (st == 9022) {
    lp->solstat = 3;
    load_clear_solution_valid(lp);
    st = 0;
  } else if (st == 0 && ouris_has_simplex_solution(lp)) {
    const DualWeightedPricing *p = lp->dual != nullptr ? lp->dual->weighted : nullptr;
    const double *norms = p != nullptr && p->norms_valid && !p->stale ? p->norm : nullptr;
    const int bs = simputil_store_basis(env, lp, norms);
    if (bs != 0) {
      lp->solstat = 0;
      s->pfeas = s->dfeas = 0;
      st = bs;
    }
  }
  message_flush_channel(env_results_channel(env));
  return st;
}

}  // namespace

int pivotout_columns_nocheck(ZLVENV *env, ZLVLP *lp, const int32_t *cols, int32_t count) {
  if (superbasic_information(lp)) return 1255;
  FixedOut fixed;
  simputil_fixed_init(&fixed.list);
  int st = prepare(env, lp, stubs_int_param(env, ZLV_PARAM_ADVIND, 1), &fixed);
  int32_t *map = nullptr;
  int64_t pivoted = 0;
  if (st == 0) {
    uint64_t bytes = 0;
    const int32_t n = lp->lpdata->cols;
    if (zlvsys_size_sum(&bytes, 1, sizeof(int32_t), int64_t(n > 0 ? n : 1)))
      map = static_cast<int32_t *>(zlvsys_malloc(alloc_of(env), bytes));
    st = map != nullptr ? pivot_columns_out(env, lp, cols, count, map, &pivoted) : 1001;
  }
  st = finish(env, lp, st, &fixed);
  simputil_fixed_free(env, &fixed.list);
  zlvsys_free(alloc_of(env), reinterpret_cast<void **>(&map));
  return st;
}

int pivotout_columns(ZLVENV *env, ZLVLP *lp, const int32_t *cols, int32_t count) {
  bool done = false;
  int st = pivot_list_entry(env, lp, cols, count, false, "No variables to pivot out.\n", &done);
  if (st != 0 || done) return st;
  const LpData *d = lp->lpdata;
  // Contradictory bounds are not refused here: the bound check of the
  // procedure ends it with the problem infeasible.
  for (int32_t t = 0; t < count; ++t)
    if (d->ub[cols[t]] - d->lb[cols[t]] >= 1e-10) return 1221;
  int32_t nonbasic = 0;
  for (int32_t t = 0; t < count; ++t) {
    const int32_t status = ouris_has_basis(lp) ? lp->basis->cstat[cols[t]]
                                               : solution_colstat(lp->solution)[cols[t]];
    if (status == 1) break;
    ++nonbasic;
  }
  if (count > 0 && nonbasic == count && display(env)) {
    message_printf(env, env_warning_channel(env), "All indicated variables are nonbasic.\n");
    return 0;
  }
  return pivotout_columns_nocheck(env, lp, cols, count);
}
