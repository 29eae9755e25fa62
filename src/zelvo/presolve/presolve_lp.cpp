// The LP presolve driver: creates the presolve state, runs passes of row and
// column reductions and aggregator runs until they stop finding anything,
// and builds the presolved problem through the summary.
#include "zelvo/presolve/presolve_lp.h"

#include <cstdio>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/aggregat.h"
#include "zelvo/presolve/lpsymm.h"
#include "zelvo/presolve/presolve_link.h"
#include "zelvo/presolve/presolve_mip_link.h"
#include "zelvo/presolve/presolve_parallel.h"
#include "zelvo/presolve/presub.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_link.h"
#include "zelvo/presolve/preutil_summary.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

const PresolveLink *presolve_link = nullptr;
const PresolveMipLink *presolve_mip_link = nullptr;

namespace {

constexpr int32_t kFirstAttempt = 2100000000;

bool bit(const PresolveState *ps, uint64_t b) { return (ps->mask1 & b) != 0; }

// One cycle of reductions; -1 ends the passes early, other nonzero values
// end the call.
int run_cycle(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, bool qp, bool pure_lp, int32_t max_passes,
              int32_t max_agg, int aggregator_flag, int32_t *agg_runs_out, int32_t *passes_out, double *effort) {
  PresolveState *ps = lp->presolve;
  const bool primal = (ps->reduce & 1) != 0;
  const bool dual = ps->reduce == 2 || ps->reduce == 3;
  int s = 0;
  preutil_row_activities(ps, detmt_env_clock(env));
  // A QP's empty columns are swept by the QP reductions (their Q terms
  // decide the value); any other problem's by the sweep itself, which
  // leaves a column that its locks hold.
  if (qp && ps->is_mip == 0) {
    if (!bit(ps, 0x2) && (s = preutil_link->qppreso_reduce(env, lp, ps)) != 0) return s;
  } else if (!bit(ps, 0x4) && (s = presolve_empty_columns(env, ps)) != 0) {
    return s;
  }
  if (primal && !bit(ps, 0x8) && (s = presolve_empty_rows(env, ps)) != 0) return s;
  if (dual && ps->presolve_on == 0 && !bit(ps, 0x10) &&
      (s = presolve_duplicate_columns(env, lp)) != 0)
    return s;
  if (zlvparams_int_or(env, 1104, 1) != 0 && ps->ncols >= 10 && ps->nrows >= 10 &&
      (s = presolve_start_tracking(env, ps)) != 0)
    return s;
  int32_t passes = 0, agg_runs = 0;
  for (;;) {
    const int64_t subs0 = ps->agg_substitutions;
    const int32_t rows0 = ps->rows_removed, cols0 = ps->cols_removed;
    const int32_t q0 = ps->qconstr_reductions;
    while (passes < max_passes) {
      if (ps->changes.track_mode != 0) ps->changes.track_mode = 1;
      for (;;) {
        const int32_t r_in = ps->rows_removed, c_in = ps->cols_removed;
        if ((s = preutil_presolve_progress(env, lp, timer)) != 0) return s;
        if (primal) {
          if (dual && !bit(ps, 0x20) && (s = presolve_slack_singletons(env, ps)) != 0) return s;
          if (!bit(ps, 0x40) && (s = presolve_singleton_rows(env, ps)) != 0) return s;
          if (dual && !bit(ps, 0x80) && (s = presolve_dual_columns(env, ps)) != 0) return s;
          if (!bit(ps, 0x100) && (s = presolve_free_column_singletons(env, ps)) != 0) return s;
          if (!bit(ps, 0x200) && (s = presolve_forcing_rows(env, ps)) != 0) return s;
          if (!bit(ps, 0x8) && (s = presolve_empty_rows(env, ps)) != 0) return s;
        }
        if (!primal && dual && !bit(ps, 0x80) && (s = presolve_dual_columns(env, ps)) != 0)
          return s;
        const bool settled = ps->rows_removed == r_in && ps->cols_removed == c_in;
        if ((s = presolve_roll_inner_lists(env, ps)) != 0) return s;
        if (settled) break;
      }
      if (ps->changes.track_mode != 0) ps->changes.track_mode = 2;
      const int32_t r_out = ps->rows_removed, c_out = ps->cols_removed;
      const int32_t q_out = ps->qconstr_reductions;
      if (dual && !bit(ps, 0x10) && (s = presolve_duplicate_columns(env, lp)) != 0) return s;
      if (primal && !bit(ps, 0x400) && (s = presolve_duplicate_rows(env, lp)) != 0) return s;
      if (primal && !bit(ps, 0x800) && (s = presolve_implied_bound_rows(env, ps)) != 0) return s;
      if (primal) {
        const int32_t forced = zlvparams_int_or(env, 1159, 0) & 1;
        if ((((ps->hidden_1071 & 0xc) != 0 && *effort < 10.0) || forced != 0) &&
            !bit(ps, 0x2000000) && (s = presub_sparsify(env, ps, effort)) != 0)
          return s;
        if (((ps->hidden_1071 & 0x8) != 0 || forced != 0) && !bit(ps, 0x1000) &&
            (s = presub_sparsify_pairs(env, ps)) != 0)
          return s;
      }
      // Dual bounds hold for rows and bounds alone: not with quadratic
      // rows or cones.
      if (pure_lp && dual && ps->bound_strength != 0 && !bit(ps, 0x2000) &&
          (s = presolve_dual_bounds(env, ps)) != 0)
        return s;
      ++passes;
      if ((s = presolve_roll_outer_lists(env, ps)) != 0) return s;
      if (ps->rows_removed == r_out && ps->cols_removed == c_out &&
          ps->qconstr_reductions == q_out)
        break;
    }
    if ((s = preutil_presolve_progress(env, lp, timer)) != 0) return s;
    if (primal && agg_runs < max_agg &&
        (agg_runs == 0 || ps->rows_removed != rows0 || ps->cols_removed != cols0 ||
         ps->qconstr_reductions != q0)) {
      if (!bit(ps, 0x4000)) {
        s = aggregat_aggregate(env, lp, timer, aggregator_flag);
        if (s != 0) return s;
      }
      if (ps->agg_substitutions > subs0) {
        if ((s = presolve_rebuild_lists(env, ps)) != 0) return s;
        if (!bit(ps, 0x4) && (s = presolve_empty_columns(env, ps)) != 0) return s;
        if (!bit(ps, 0x8) && (s = presolve_empty_rows(env, ps)) != 0) return s;
      }
      ++agg_runs;
    }
    if (ps->agg_substitutions <= subs0) break;
  }
  *agg_runs_out = agg_runs;
  *passes_out = passes;
  return 0;
}

// "Bound infeasibility column" when the implied lower bound of a live
// column exceeds its implied upper bound by more than the tolerance: 1117.
// The columns looked at are added to *work.
int implied_bounds_cross(ZLVENV *env, const PresolveState *ps, const double *lower,
                         const double *upper, uint64_t *work) {
  for (int32_t j = 0; j < ps->ncols; ++j) {
    ++*work;
    if (ps->col_count0[j] < 0 || !(lower[j] - upper[j] > ps->feas_tol)) continue;
    if (zlvparams_int_or(env, 1043, 1) != 0 && ps->origin == 0 && j < ps->orig_ncols_full) {
      char buf[32];
      const char *name = ps->col_names != nullptr && ps->col_names[j] != nullptr
                             ? ps->col_names[j]
                             : (std::snprintf(buf, sizeof buf, "x%lld", (long long)j + 1), buf);
      message_printf(env, env_results_channel(env), "Bound infeasibility column '%.255s'.\n", name);
    }
    return 1117;
  }
  return 0;
}

void free_implied(ZLVENV *env, double **upper, double **lower) {
  zlvsys_free(env->allocator, upper);
  zlvsys_free(env->allocator, lower);
}

// Both column-sized arrays for implied bounds, or neither.
bool alloc_implied(ZLVENV *env, const PresolveState *ps, double **upper, double **lower) {
  const size_t n = size_t(ps->ncols > 0 ? ps->ncols : 1);
  *upper = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * n));
  *lower = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * n));
  if (*upper != nullptr && *lower != nullptr) return true;
  free_implied(env, upper, lower);
  return false;
}

// LP bound strengthening: bounds the rows imply, relaxed by a margin, replace
// looser bounds of the columns; strengthened records which moved. The
// implied bounds computed for folding are taken when given. The columns
// looked at are added to *work.
int strengthen_bounds(ZLVENV *env, PresolveState *ps, int32_t method, const double *given_upper,
                      const double *given_lower, uint64_t *work) {
  const int32_t bs = ps->bound_strength;
  const bool on = bs == 1 || (bs < 0 && (method == 1 || method == 2) && ps->orig_ncols > 10000);
  if (!on || bit(ps, 0x20000)) return 0;
  ps->bound_relax = ps->feas_tol * 10000 * (ps->mode == 4 ? 100 : 1);
  Allocator *a = env->allocator;
  const int32_t n = ps->ncols;
  double *own_upper = nullptr, *own_lower = nullptr;
  const bool given = given_upper != nullptr && given_lower != nullptr;
  int status = 0;
  if (!given && !alloc_implied(env, ps, &own_upper, &own_lower)) status = 1001;
  const double *upper = given ? given_upper : own_upper, *lower = given ? given_lower : own_lower;
  if (ps->strengthened != nullptr) zlvsys_free(a, &ps->strengthened);
  if (status == 0) {
    ps->strengthened = static_cast<uint8_t *>(
        zlvsys_calloc(a, size_t(ps->col_capacity > 0 ? ps->col_capacity : 1), 1));
    if (ps->strengthened == nullptr) status = 1001;
  }
  if (status == 0 && !given) status = presolve_implied_finite_bounds(env, ps, own_upper, own_lower, 1);
  if (status == 0) status = implied_bounds_cross(env, ps, lower, upper, work);
  bool changed = false;
  for (int32_t j = 0; j < n && status == 0; ++j) {
    ++*work;
    if (ps->col_count0[j] < 0) continue;
    if (ps->lb[j] < lower[j] - ps->bound_relax) {
      ps->lb[j] = lower[j] - ps->bound_relax;
      ps->strengthened[j] |= 2;
      changed = true;
    }
    if (ps->ub[j] > upper[j] + ps->bound_relax) {
      ps->ub[j] = upper[j] + ps->bound_relax;
      ps->strengthened[j] |= 1;
      changed = true;
    }
  }
  if (!changed && ps->strengthened != nullptr) zlvsys_free(a, &ps->strengthened);
  free_implied(env, &own_upper, &own_lower);
  return status;
}

// Whether the final dependency check runs: always for dependency 2 or 3;
// under an optimising or presolving call also when forced by hidden
// parameter 1159 or left automatic on a matrix not of the sparse classes
// with no cones waiting for their conversion (the cone layer).
bool final_check_wanted(ZLVENV *env, ZLVLP *lp, const PresolveState *ps) {
  const int32_t dep = ps->dependency;
  const bool forced = (zlvparams_int_or(env, 1159, 0) & 1) != 0;
  const int32_t cls = lp->lpdata->structure_class;
  if (presolve_link->stubs_busy_count(lp) != 0)
    return dep >= 2 || forced || (dep == -1 && ps->cone_layer == nullptr && cls != 4 && cls != 5);
  return dep >= 2 || (dep == 1 && forced);
}

// Settles the dual form and, when the dual is to be formed, the dual bounds
// of the rows with those the column singletons imply.
int decide_dual(ZLVENV *env, PresolveState *ps) {
  if (ps->dual_mode == 0) {
    if (ps->nrows >= 1 && ps->orig_ncols > 0) {
      const int s = preutil_dual_formation_test(env, ps);
      if (s != 0) return s;
    } else {
      ps->dual_mode = -1;
    }
  }
  if (ps->dual_mode == -1) return 0;
  int status = preutil_dual_row_bounds(env, ps);
  if (status != 0 || bit(ps, 0x10000) || ps->reduce < 2 || ps->col_orbit != nullptr)
    return status;
  DetClock *clock = detmt_env_clock(env);
  for (int32_t j = 0; j < ps->ncols && status == 0; ++j) {
    if (ps->col_count0[j] != 1) continue;
    const double c = ps->obj[j], l = ps->lb[j], u = ps->ub[j];
    const bool at_lower = l == 0.0 && u >= 1e20;
    if (c == 0.0 || !(at_lower || (l <= -1e20 && u == 0.0))) continue;
    int32_t r = -1;
    double a = 0.0;
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j] && r < 0; ++k)
      if (ps->row_count[ps->col_rowidx[k]] > 0) {
        r = ps->col_rowidx[k];
        a = ps->col_value[k];
      }
    detclock_charge(clock, 2 * uint64_t(ps->col_end[j] - ps->col_start[j]) + 2);
    if (r < 0 || ps->row_count[r] == 1) continue;
    const double t = c / a;
    const int p = int(at_lower) + int(ps->obj_sense > 0) + int(a > 0);
    int kind = at_lower ? 4 : 5;
    if (p % 2 == 1 && t < ps->dual_row_ub[r]) {
      ps->dual_row_ub[r] = t;
      kind = 20;
    } else if (p % 2 == 0 && t > ps->dual_row_lb[r]) {
      ps->dual_row_lb[r] = t;
      kind = 20;
    }
    const int side = at_lower ? 0 : 1;
    status = preutil_eliminate_column(env, ps, j, kind, ps->col_count0[j], ps->row_count, c, l, u,
                                      ps->col_start, ps->col_end, ps->col_rowidx, ps->col_value,
                                      side);
    if (status == 0) status = presolve_fix_column_at_bound(env, ps, j, side);
  }
  return status;
}

// Whether the symmetry classes for folding are looked for: no cones waiting
// for their conversion, folding not switched off, data that carry no orbit
// maps yet, and, for the LPs the mixed-integer layer builds for its own
// solves, only for the barrier, a positive folding setting or the barrier's
// solution type. A dual formed later takes the classes in its numbering.
bool fold_wanted(ZLVENV *env, const ZLVLP *lp, const PresolveState *ps, int32_t method) {
  const int32_t fold = zlvparams_int_or(env, ZLV_PARAM_FOLDING, -1);
  if (fold == 0 || ps->cone_layer != nullptr) return false;
  if (lp->lpdata == nullptr || lp->lpdata->colsym != nullptr) return false;
  return lp->probtype != ZLV_PROB_NODELP || method == 4 || fold > 0 ||
         zlvparams_int_or(env, ZLV_PARAM_SOLUTIONTYPE, 0) == 2;
}

}  // namespace

int presolve_lp(ZLVENV *env, ZLVLP *lp, int32_t method) {
  TimerRecord timer{};
  zeit_timer_start(env, &timer);
  callback_call_info_hook(env, 4);
  const bool qp = ouris_is_qp(lp) != 0, qcp = ouris_is_qcp(lp) != 0;
  int status = 0;
  int32_t step_limit = kFirstAttempt;
  bool primal = true, dual = true;
  // The driver's own loops over the columns, charged at the end.
  uint64_t work = 0;
  if (presolve_link->stubs_is_multiobj(lp)) {
    status = 1070;
  } else {
    int32_t saved_dependency = 0, saved_1071 = -1;
    for (;;) {
      bool folded = false;
      double *implied_up = nullptr, *implied_lo = nullptr;
      status = preutil_create_presolve(env, lp, nullptr, method, 0, 0);
      PresolveState *ps = lp->presolve;
      if (status != 0 || ps == nullptr) break;
      primal = (ps->reduce & 1) != 0;
      dual = ps->reduce == 2 || ps->reduce == 3;
      const int32_t created_dual = ps->dual_mode;
      int32_t max_passes = 1, max_agg = 0;
      if (ps->presolve_on != 0) {
        max_passes = ps->num_passes < 0   ? 2100000000
                     : ps->num_passes == 0 ? (created_dual == -1 ? 0 : 1)
                                           : ps->num_passes;
        max_agg = ps->aggregator < 0 ? 1 : ps->aggregator;
      }
      if (ps->dual_mode == 0 && ps->reduce != 3) {
        ps->dual_mode = -1;
      } else if (ps->reduce == 3 && ps->dual_mode == 0 &&
                 !(ps->linear != 0 && (ps->reformulations & 3) == 3)) {
        ps->dual_mode = -1;
      }
      const int32_t h1146 = zlvparams_int_or(env, 1146, 1) & 3;
      const int aggregator_flag = h1146 == 2 || (h1146 == 1 && method == 4);
      if (step_limit == 0) {
        preutil_row_activities(ps, detmt_env_clock(env));
      } else {
        ps->step_limit = step_limit;
        load_structure_class(lp);
        if (primal && (ps->dependency == 1 || ps->dependency == 3) && !bit(ps, 0x1))
          status = presolve_dependent_rows(env, lp, 0);
        while (status == 0) {
          int32_t agg_runs = 0, passes = 0;
          double effort = 0.0;
          status = run_cycle(env, lp, &timer, qp, !qp && !qcp, max_passes, max_agg, aggregator_flag,
                             &agg_runs, &passes, &effort);
          presolve_stop_tracking(env, ps);
          // The step limit ends the passes and cycles; what was done stands.
          const bool early_end = status == -1;
          if (status == -1) status = 0;
          if (status == 0 && !early_end && zlvparams_int_or(env, 1043, 1) != 0) {
            if (agg_runs == 1)
              message_printf(env, env_results_channel(env), "Tried aggregator 1 time.\n");
            else
              message_printf(env, env_results_channel(env), "Tried aggregator %d times.\n",
                             agg_runs);
          }
          if (status != 0 || early_end) break;
          // Symmetry classes for solving the presolved LP folded, coloured by
          // the bounds the rows imply; those bounds also prove a crossed
          // column and serve the bound strengthening later.
          if (primal && dual && !folded && fold_wanted(env, lp, ps, method)) {
            status = preutil_compact_rows(env, ps);
            if (status != 0) break;
            const double *fold_lb = ps->lb, *fold_ub = ps->ub;
            if (alloc_implied(env, ps, &implied_up, &implied_lo)) {
              status = presolve_implied_finite_bounds(env, ps, implied_up, implied_lo, 1);
              if (status == 0) status = implied_bounds_cross(env, ps, implied_lo, implied_up, &work);
              if (status != 0) break;
              preutil_row_activities(ps, detmt_env_clock(env));
              fold_lb = implied_lo;
              fold_ub = implied_up;
            }
            if (!bit(ps, 0x1000000)) {
              // A failed search leaves the problem unfolded.
              int32_t f = 0;
              const int fs = presolve_mip_link->mipautom_detect_lp(env, ps, method, fold_lb, fold_ub, &f);
              folded = fs == 0 && f != 0;
            }
          }
          const bool reached = max_passes != 0 && passes >= max_passes;
          if (primal && !folded && final_check_wanted(env, lp, ps)) {
            if (reached && !bit(ps, 0x8)) status = presolve_empty_rows(env, ps);
            const int32_t before = ps->rows_removed;
            if (status == 0 && !bit(ps, 0x1))
              status = presolve_dependent_rows(env, lp, ps->dependency < 0 && method != 4);
            if (status == 0 && ps->rows_removed > before && ps->dependency >= 2) {
              // One more cycle on the rows left, without aggregator runs.
              saved_dependency = ps->dependency;
              saved_1071 = ps->hidden_1071;
              ps->dependency = 0;
              ps->hidden_1071 = 0;
              max_agg = 0;
              free_implied(env, &implied_up, &implied_lo);
              continue;
            }
          }
          // Cones still waiting for their conversion are tested against the
          // bounds the passes left; a QCP's columns that emptied are swept.
          if (status == 0 && primal && ps->cone_layer != nullptr && !bit(ps, 0x8000))
            status = preutil_link->socppre_state_conebounds(env, ps);
          if (status == 0 && qcp && !bit(ps, 0x4)) status = presolve_empty_columns(env, ps);
          if (status == 0 && primal && reached && !bit(ps, 0x8))
            status = presolve_empty_rows(env, ps);
          // Columns of a QP that the passes left empty get their Q terms'
          // reductions too.
          if (status == 0 && qp && ps->is_mip == 0 && !bit(ps, 0x2))
            status = preutil_link->qppreso_reduce(env, lp, ps);
          break;
        }
      }
      if (status == 0) status = decide_dual(env, ps);
      if (status == 0) status = preutil_presolve_progress(env, lp, &timer);
      if (status == 0 && !qp && !qcp && ps->is_mip == 0 && ps->dual_mode == -1 && primal)
        status = strengthen_bounds(env, ps, method, implied_up, implied_lo, &work);
      if (status == 0) {
        preutil_row_activities(ps, detmt_env_clock(env));
        status = preutil_summary(env, lp, ps);
        if (status == 0 && folded && lp->presolve != nullptr) status = lpsymm_attach_orbits(env, lp->presolve);
        if (status == 0 && !qp && !qcp && primal && lp->presolve != nullptr &&
            lp->presolve->presolved != nullptr && (lp->presolve->mask1 & 0x40000) == 0)
          status = presolve_relaxed_bounds(env, lp->presolve->presolved);
      }
      free_implied(env, &implied_up, &implied_lo);
      if (lp->presolve != nullptr) {
        if (saved_dependency != 0) lp->presolve->dependency = saved_dependency;
        if (saved_1071 >= 0) lp->presolve->hidden_1071 = saved_1071;
      }
      const bool verdict = status == 1101 || status == 1117 || status == 1118;
      if (verdict && zlvparams_int_or(env, 1085, 0) >= 1 && lp->presolve != nullptr &&
          step_limit == kFirstAttempt) {
        step_limit = lp->presolve->step_count;
        preutil_free_presolve(env, lp);
        continue;
      }
      break;
    }
  }
  if (qp) preutil_link->qp_dropfactor(env, lp);
  if (status != 0) preutil_free_presolve(env, lp);
  if (zlvparams_int_or(env, 1043, 1) != 0)
    zeit_print_elapsed(env, env_results_channel(env), "Presolve time = ", &timer, -1, nullptr);
  status = preutil_status_to_error(status, 0);
  if (status == 1101) {
    if (!primal) status = 1118;
    if (!dual) status = 1117;
  }
  callback_call_info_hook(env, 5);
  detclock_charge(detmt_env_clock(env), work);
  return status;
}

int presolve_qp_entry(ZLVENV *env, ZLVLP *lp, int32_t method) {
  if (method == 1 || method == 3) return presolve_lp(env, lp, 1);
  if (method == 2) return presolve_lp(env, lp, 2);
  return preutil_link->qppreso_run(env, lp);
}
