// The mixed-integer presolve driver: builds the presolve state, runs the
// engine's reductions and the integer passes in rounds (an LP loop, then a
// MIP phase) nested in aggregator passes, closes with the one-off passes,
// and finishes with the summary that builds the presolved problem.
//
// A quadratic objective is carried by the presolve state: the quadratic
// reductions replace the empty-column pass, binary squares and products
// become linear, and concave columns outside every row become binaries.
#include <cmath>
#include <cstdio>
#include <new>

#include "zelvo/presolve/preind_link.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/mip/mipbblin_link.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mipstruct/mippreredcoef.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/mipstruct/mippreso_pass.h"
#include "zelvo/mipstruct/mipprecomp.h"
#include "zelvo/mipstruct/mippreprec.h"
#include "zelvo/mipstruct/mipprereform.h"
#include "zelvo/mipstruct/mippregub.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/mipstruct/mipxor.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/presolve/aggregat.h"
#include "zelvo/mipstruct/precl.h"
#include "zelvo/mipstruct/predbagg.h"
#include "zelvo/presolve/precoeff.h"
#include "zelvo/presolve/predbagg.h"
#include "zelvo/presolve/predom.h"
#include "zelvo/presolve/prepair.h"
#include "zelvo/mipstruct/preprobe.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/presolve_parallel.h"
#include "zelvo/presolve/presub.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_mask.h"
#include "zelvo/presolve/preutil_summary.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/qp/qp.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/socppre.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr int32_t kUnlimited = 2100000000;
// Internal status: the pass budget is used up, go to the finish.
constexpr int kToFinish = -1;

struct Snapshot {
  int32_t rows;
  int32_t cols;
  int64_t changes;
  int64_t bounds;
  int64_t coefs;
  int64_t subs;
};

Snapshot take_snapshot(const PresolveState *ps) {
  return {ps->rows_removed, ps->cols_removed, mippreso_change_count(ps), ps->bounds_tightened,
          ps->coefs_modified, ps->agg_substitutions};
}

int stall(const PresolveState *ps, const Snapshot &s, int32_t limit, int32_t *counter) {
  return mippreso_check_stall(ps, s.rows, s.cols, s.changes, s.bounds, s.coefs, limit, counter);
}

// The working values of one call.
struct Run {
  ZLVENV *env;
  ZLVLP *lp;
  PresolveState *ps;
  TimerRecord *timer;
  DetClock *clock;
  bool primal, dual, has_qc, has_q, linear, psd_flag, slack_flag, ext_flag, no_limits, extension;
  int32_t agg_limit, pass_limit;
  int32_t passes, round, tries;
  double effort_sub_a, effort_sub_b, effort_probe, effort_gub;
  int32_t lp_stall, round_stall, stall_sos, stall_sos_reform, stall_probe;
  int32_t probe_round;  // round of the last probing call, -2 for none
  bool dependency_done;
  bool reductions;  // the presolve switch is on: the passes may reduce
  bool patterns_considered;  // the covering-row patterns run at most once per call
  bool split_done;           // the split-column rows of the rounds run at most once per call
  int32_t saved_dependency;  // 0 when none was cleared
};

bool off2(const Run &r, uint64_t bit) { return preutil_skips(r.ps->mask2, bit); }

// General constraints or semi-continuous columns: the problem reaches
// presolve through a linearised copy (whose indicator set is presolved with
// it).
bool has_special_data(ZLVENV *env, ZLVLP *lp) {
  if (preind_link->mipbblin_gc_total(env, lp) > 0) return true;
  return ouris_has_gc_or_semicont(lp, detmt_env_clock(env)) != 0;
}

bool carries_extra_columns(const ZLVLP *lp) { return lp->lpdata->wcols > lp->lpdata->cols; }

bool has_indicators(const ZLVLP *lp) { return lp->lpdata->indset != nullptr && lp->lpdata->indset->count > 0; }

// The lattice passes: on unless internal parameter 2146 is negative (they
// make the state's lattice table when it has none).
bool lattices_on(const Run &r) { return zlvparams_int_or(r.env, 2146, 0) >= 0; }

void tracking_phase(PresolveState *ps, int32_t phase) {
  if (ps->changes.track_mode != 0) ps->changes.track_mode = phase;
}

// Empty and singleton columns; with a quadratic objective the quadratic
// reductions take their place (they end with the empty columns).
int empty_columns(Run &r) {
  if (r.has_q) return off2(r, PRESKIP2_QUADRATIC) ? 0 : qppreso_reduce(r.env, r.lp, r.ps);
  return off2(r, PRESKIP2_EMPTY_COLUMNS) ? 0 : presolve_empty_columns(r.env, r.ps);
}

// Opening of a (re)start: empty and singleton columns, empty rows and the
// start of change tracking.
int opening(Run &r) {
  PresolveState *ps = r.ps;
  r.tries = r.passes = 0;
  r.effort_sub_a = r.effort_sub_b = r.effort_gub = 0.0;
  r.effort_probe = 0.0;
  r.probe_round = -2;
  preutil_row_activities(ps, r.clock);
  mippreso_count_row_integers(ps, r.clock);
  int s = 0;
  if (r.has_q && r.psd_flag) mippreso_binary_squares(r.lp, ps, r.clock);
  if ((s = empty_columns(r)) != 0) return s;
  if (r.primal && !off2(r, PRESKIP2_EMPTY_ROWS) && (s = presolve_empty_rows(r.env, ps)) != 0)
    return s;
  const int32_t prec = zlvparams_int_or(r.env, 2201, 124);
  if (r.primal && prec > 0 && (prec & 1) != 0 && !preutil_skips(ps->mask3, PRESKIP3_PRECEDENCE) &&
      (s = mippreprec_run(r.env, ps)) != 0)
    return s;
  if (zlvparams_int_or(r.env, 1104, 1) != 0 && ps->nrows > 9 && ps->ncols > 9 &&
      (s = presolve_start_tracking(r.env, ps)) != 0)
    return s;
  return 0;
}

bool holds_sos(const PresolveState *ps) {
  const auto *sos = static_cast<const SosData *>(ps->sos_copy);
  return sos != nullptr && sos->count > 0;
}

// The SOS reformulation block: the redundant-set pass (unless the caller
// just ran it), then the logarithmic reformulation; in the closing stage
// with the indicator limits.
int sos_reform(Run &r, bool closing, bool redundant_first) {
  PresolveState *ps = r.ps;
  ZLVENV *env = r.env;
  const int32_t f1 = zlvparams_int_or(env, ZLV_PARAM_SOS1REFORM, 0);
  const int32_t f2 = zlvparams_int_or(env, ZLV_PARAM_SOS2REFORM, 0);
  const int32_t p1 = zlvparams_int_or(env, 2223, kUnlimited), p2 = zlvparams_int_or(env, 2226, kUnlimited);
  const int32_t n1 = f1 < 0 ? 0 : p1;
  const int32_t n2 = f2 < 0 ? 0 : p2;
  if (!(r.primal && ps->linear > 0 && (ps->reformulations & 2) != 0 && holds_sos(ps) &&
        (p1 > 0 || p2 > 0) && (f1 >= 0 || f2 >= 0)))
    return 0;
  int s = 0;
  if (redundant_first && !off2(r, PRESKIP2_SOS_REDUNDANT) &&
      (s = mippreso_sos_redundant(env, r.lp, ps)) != 0)
    return s;
  if (!holds_sos(ps) || preutil_skips(ps->mask3, PRESKIP3_SOS_REFORM)) return 0;
  const auto limit = [&](int id, double zero) {
    const double v = zlvparams_dbl_or(env, id, 0.0);
    return std::fmin(v == 0.0 ? zero : v, 1e20);
  };
  const double c1 = limit(2224, 10.0), c2 = limit(2227, 10.0);
  const double e1 = closing ? limit(2225, -1.0) : -1.0, e2 = closing ? limit(2228, 1e20) : -1.0;
  return mipprereform_sos(env, ps, n1, n2, c1, e1, c2, e2);
}

// The split-column step: the engine's column scan, then the split
// candidates it leaves and the complementarity rows made from them
// (*added, when given, gets the number of rows added).
int split_columns(Run &r, int32_t *added) {
  if (added != nullptr) *added = 0;
  const int s = presolve_dual_columns(r.env, r.ps);
  return s != 0 ? s : mipprecomp_split_pass(r.env, r.ps, added);
}

// One iteration of the LP loop.
int lp_iteration(Run &r) {
  PresolveState *ps = r.ps;
  ZLVENV *env = r.env;
  int s = 0;
  if (r.primal && r.dual && !off2(r, PRESKIP2_FREE_SINGLETONS) &&
      (s = presolve_slack_singletons(env, ps)) != 0)
    return s;
  if (r.primal && !off2(r, PRESKIP2_CHECK_COLUMNS) && (s = presolve_singleton_rows(env, ps)) != 0)
    return s;
  if (r.dual && !off2(r, PRESKIP2_COLUMN_SCAN) && (s = presolve_dual_columns(env, ps)) != 0)
    return s;
  if (r.primal && !off2(r, PRESKIP2_SINGLETON_COLUMNS) &&
      (s = presolve_free_column_singletons(env, ps)) != 0)
    return s;
  if (r.primal && ps->bound_strength != 0) {
    if (!off2(r, PRESKIP2_STRENGTHEN_BOUNDS) &&
        (s = mippreso_strengthen_bounds(env, r.lp, r.timer)) != 0)
      return s;
    if (!off2(r, PRESKIP2_LATTICE_ROUNDING) && (s = mippreso_round_to_lattice(env, r.lp, ps)) != 0)
      return s;
  }
  if (r.primal && ps->coeff_reduce != 0 && !off2(r, PRESKIP2_REDUCE_COEFFICIENTS))
    mippreso_reduce_coefficients(ps, r.clock);
  if (r.primal && !off2(r, PRESKIP2_FORCING_ROWS) && (s = presolve_forcing_rows(env, ps)) != 0)
    return s;
  if (!off2(r, PRESKIP2_DETECT_BINARIES)) mippreso_detect_binaries(ps, r.clock);
  if (r.primal && !off2(r, PRESKIP2_EMPTY_ROWS) && (s = presolve_empty_rows(env, ps)) != 0)
    return s;
  return 0;
}

// The MIP phase of one round.
int mip_phase(Run &r) {
  PresolveState *ps = r.ps;
  ZLVENV *env = r.env;
  tracking_phase(ps, 2);
  const Snapshot s2 = take_snapshot(ps);
  int s = preutil_presolve_progress(env, r.lp, r.timer);
  if (s != 0) return s;
  if (r.psd_flag && !off2(r, PRESKIP2_BINARY_SQUARES)) mippreso_binary_squares(r.lp, ps, r.clock);
  if (r.primal && !off2(r, PRESKIP2_GCD_ROWS) && (s = mippreso_gcd_rows(env, r.lp, ps)) != 0)
    return s;
  if (r.dual && !preutil_skips(ps->mask3, PRESKIP3_DOMINATED_SINGLETONS) &&
      (s = mippreso_fix_dominated_singletons(env, r.lp)) != 0)
    return s;
  if (lattices_on(r)) {
    if (r.primal && !off2(r, PRESKIP2_LATTICE_DETECT) && (s = mipvargcd_detect(env, ps, 0)) != 0)
      return s;
    if (r.primal && r.dual && !off2(r, PRESKIP2_LATTICE_REDUCE) &&
        (s = mipvargcd_reduce(env, ps, 0)) != 0)
      return s;
  }
  if (r.primal && !off2(r, PRESKIP2_FORCING_ROWS) &&
      (ps->bounds_tightened != s2.bounds || ps->coefs_modified != s2.coefs) &&
      (s = presolve_forcing_rows(env, ps)) != 0)
    return s;
  if (r.primal && r.dual && !off2(r, PRESKIP2_SINGLETON_KNAPSACK) &&
      (s = mippreso_singleton_knapsack(env, ps)) != 0)
    return s;
  if (r.primal && ps->coeff_reduce != 0 && !off2(r, PRESKIP2_COEF_TIGHTEN))
    precoeff_tighten(ps, r.clock);
  if (r.primal && (ps->coeff_reduce > 2 || r.no_limits) && !off2(r, PRESKIP2_AUXLP_COEFFICIENTS) &&
      (s = mippreredcoef_reduce(env, ps)) != 0)
    return s;
  if (r.dual && !off2(r, PRESKIP2_DUAL_PASS) &&
      (s = presolve_duplicate_columns(env, r.lp)) != 0)
    return s;
  if (r.primal && ps->hidden_2180 != 0 && !off2(r, PRESKIP2_DISAGGREGATE) &&
      (s = mippreso_disaggregate_switched_rows(env, ps, 3, 1, 1, 0, 0)) != 0)
    return s;
  if (r.primal && !off2(r, PRESKIP2_ROW_PASS) && (s = presolve_parallel_rows_entry(env, r.lp, 0)) != 0)
    return s;
  // Redundant special ordered sets, under the stall gate after round 0.
  if (r.primal && ps->num_sos > 0 && !off2(r, PRESKIP2_SOS_REDUNDANT)) {
    r.stall_sos = r.round_stall;
    if (r.round == 0 || stall(ps, s2, 2, &r.stall_sos) != 0) {
      if ((s = mippreso_sos_redundant(env, r.lp, ps)) != 0) return s;
    }
  }
  // Indicator constraints, under the stall gate after round 0 with a
  // counter of their own.
  if (r.primal && ps->ind_copy != nullptr && !off2(r, PRESKIP2_INDICATOR)) {
    int32_t stall_ind = r.round_stall;
    if (r.round == 0 || stall(ps, s2, 2, &stall_ind) != 0) {
      if ((s = mipivar_link->mipivar_presolve(env, r.lp)) != 0) return s;
    }
  }
  // Probing, under the same gate; incremental when it also ran in the
  // previous round.
  const bool probed_before = r.probe_round == r.round - 1 || r.round == 0;
  if (r.primal && ps->hidden_1070 != 0 && (r.effort_probe < 10.0 || r.no_limits) &&
      !off2(r, PRESKIP2_PROBING)) {
    r.stall_probe = r.round_stall;
    if (r.round == 0 || stall(ps, s2, 2, &r.stall_probe) != 0) {
      const int incremental = probed_before ? ps->changes.track_mode : 0;
      if ((s = preprobe_probe_binaries(env, r.lp, incremental, &r.effort_probe)) != 0) return s;
      r.probe_round = r.round;
    }
  }
  const int32_t sub = ps->hidden_1071;
  if (r.primal && (((sub & 3) != 0 && r.effort_sub_a < 10.0) || r.no_limits) &&
      !off2(r, PRESKIP2_SUBSTITUTE_A) && (s = presub_sparsify(env, ps, &r.effort_sub_a)) != 0)
    return s;
  if (r.primal && (((sub & 3) != 0 && r.effort_sub_b < 10.0) || r.no_limits) &&
      !off2(r, PRESKIP2_SUBSTITUTE_B) && (s = presub_subset_rows(env, ps, &r.effort_sub_b)) != 0)
    return s;
  if (r.primal && ((sub & 2) != 0 || r.no_limits) && !off2(r, PRESKIP2_SUBSTITUTE_C) &&
      (s = presub_sparsify_pairs(env, ps)) != 0)
    return s;
  if (r.extension && r.primal && r.tries == 0 && r.round == 0 &&
      !preutil_skips(ps->mask3, PRESKIP3_COUNTING_COLUMNS) &&
      (s = mippregub_counting_columns(env, r.lp)) != 0)
    return s;
  if (r.primal && zlvparams_int_or(env, 1138, 5) != 0 && (r.effort_gub < 10.0 || r.no_limits) &&
      !off2(r, PRESKIP2_GUB) &&
      (s = mippregub_reduce(env, r.lp, r.tries == 0 ? 1 : 0, &r.effort_gub)) != 0)
    return s;
  if (r.round == 0 && r.primal && r.dual && zlvparams_int_or(env, 2038, 1) != 0 &&
      !off2(r, PRESKIP2_COLUMN_DOMINANCE) && (s = predom_column_dominance(env, ps)) != 0)
    return s;
  if (r.linear && r.dual && ps->bound_strength != 0 && !off2(r, PRESKIP2_DUAL_BOUNDS) &&
      (s = presolve_dual_bounds(env, ps)) != 0)
    return s;
  if (r.slack_flag) {
    int32_t result = 0;
    if (!off2(r, PRESKIP2_SINGLETON_DUAL_BOUNDS) &&
        (s = mippreso_dual_bounds_from_singletons(env, ps, &result)) != 0)
      return s;
    if (result < 0) {
      r.slack_flag = false;
    } else {
      preutil_row_activities(ps, r.clock);
      mippreso_count_row_integers(ps, r.clock);
      if (result <= 0) r.slack_flag = false;
    }
  }
  if (r.round == 0 && r.primal && r.dual && !preutil_skips(ps->mask3, PRESKIP3_PARITY) &&
      (s = mipxor_presolve(env, r.lp)) != 0)
    return s;
  r.stall_sos_reform = r.round_stall;
  if (r.round == 0 || stall(ps, s2, 2, &r.stall_sos_reform) != 0) {
    if ((s = sos_reform(r, false, true)) != 0) return s;
  }
  if (r.dual && r.ext_flag && !r.split_done && !off2(r, PRESKIP2_COLUMN_SCAN)) {
    r.split_done = true;
    if ((s = split_columns(r, nullptr)) != 0) return s;
  }
  if (!r.patterns_considered && r.extension) {
    r.patterns_considered = true;
    if (zlvparams_int_or(env, 2219, 1) != 0 && ps->linear != 0 && (ps->reformulations & 2) != 0 &&
        !preutil_skips(ps->mask3, PRESKIP3_KNAPSACK_PATTERNS) &&
        (s = mipprereform_knapsack_patterns(env, r.lp)) != 0)
      return s;
  }
  return 0;
}

// Rounds until they stall or reach the pass limit; kToFinish when the pass
// budget ran out.
int rounds(Run &r) {
  PresolveState *ps = r.ps;
  r.round = 0;
  r.round_stall = 0;
  while (r.passes < r.pass_limit) {
    r.lp_stall = 0;
    int s = 0;
    for (;;) {
      tracking_phase(ps, 1);
      const Snapshot s1 = take_snapshot(ps);
      if ((s = preutil_presolve_progress(r.env, r.lp, r.timer)) != 0) return s;
      if ((s = lp_iteration(r)) != 0) return s;
      if ((s = presolve_roll_inner_lists(r.env, ps)) != 0) return s;
      if (stall(ps, s1, 50, &r.lp_stall) != 0) break;
      if (r.lp_stall == 0) r.round_stall = 0;
    }
    const Snapshot s2 = take_snapshot(ps);
    if ((s = mip_phase(r)) != 0) return s;
    ++r.passes;
    if ((s = presolve_roll_outer_lists(r.env, ps)) != 0) return s;
    if (stall(ps, s2, 2, &r.round_stall) != 0 || r.passes >= r.pass_limit) break;
    ++r.round;
  }
  return 0;
}

// Rounds nested in aggregator applications.
int reduction_stages(Run &r) {
  PresolveState *ps = r.ps;
  Snapshot agg = take_snapshot(ps);
  agg.subs = -1;
  for (;;) {
    int s = rounds(r);
    if (s != 0) return s;
    if ((s = preutil_presolve_progress(r.env, r.lp, r.timer)) != 0) return s;
    if (!(r.primal && ps->aggregator != 0 && r.tries < r.agg_limit &&
          mippreso_has_progress(ps, agg.rows, agg.cols, agg.changes, agg.bounds, agg.subs) != 0))
      return 0;
    agg = take_snapshot(ps);
    if (lattices_on(r) && (r.primal || r.dual)) {
      if ((s = mipvargcd_prepare(r.env, ps)) != 0) return s;
      if (r.primal && !off2(r, PRESKIP2_LATTICE_DETECT) && (s = mipvargcd_detect(r.env, ps, 1)) != 0)
        return s;
      if (r.primal && r.dual && !off2(r, PRESKIP2_LATTICE_REDUCE) &&
          (s = mipvargcd_reduce(r.env, ps, 1)) != 0)
        return s;
    }
    if (!off2(r, PRESKIP2_PAIR_B) && (s = prepair_binary_slack_rows(r.env, ps)) != 0) return s;
    if (ps->hidden_1094 != 0 && !off2(r, PRESKIP2_PAIR_A) &&
        (s = prepair_parallel_equalities(r.env, ps)) != 0)
      return s;
    if (r.primal && r.dual && ps->hidden_2180 != 0 && !off2(r, PRESKIP2_DISAGGREGATE) &&
        (s = mippreso_disaggregate_switched_rows(r.env, ps, kUnlimited, 0, 1, 1, 1)) != 0)
      return s;
    if (!off2(r, PRESKIP2_AGGREGATOR)) {
      const int32_t h = zlvparams_int_or(r.env, 1146, 1);
      const int flag = (h & 8) != 0 && (h & 4) == 0 ? 1 : 0;
      if ((s = aggregat_aggregate(r.env, r.lp, r.timer, flag)) != 0) return s;
    }
    if ((s = presolve_rebuild_lists(r.env, ps)) != 0) return s;
    tracking_phase(ps, 1);
    if (r.primal && ps->bound_strength != 0 && zlvparams_int_or(r.env, 2146, 0) > 1 &&
        !off2(r, PRESKIP2_LATTICE_TO_BINARY) && (s = mippreso_lattice_to_binary(r.env, ps)) != 0)
      return s;
    ++r.tries;
    if (mippreso_has_progress(ps, agg.rows, agg.cols, agg.changes, agg.bounds, agg.subs) == 0)
      return 0;
    mippreso_count_row_integers(ps, r.clock);
    if (!off2(r, PRESKIP2_EMPTY_COLUMNS) && (s = presolve_empty_columns(r.env, ps)) != 0) return s;
    if (!off2(r, PRESKIP2_EMPTY_ROWS) && (s = presolve_empty_rows(r.env, ps)) != 0) return s;
  }
}

// The row pass after the closing stage added rows: parallel inequality rows
// are not merged into ranged rows then.
int rows_after_additions(Run &r) { return presolve_parallel_rows_entry(r.env, r.lp, 1); }

// The closing stage; 1 asks for a restart at the opening (the final
// dependency check removed rows).
int closing(Run &r, bool *restart) {
  PresolveState *ps = r.ps;
  ZLVENV *env = r.env;
  *restart = false;
  presolve_stop_tracking(env, ps);
  if (zlvparams_int_or(env, 1043, 1) != 0) {
    if (r.tries == 1)
      message_printf(env, env_results_channel(env), "Tried aggregator 1 time.\n");
    else
      message_printf(env, env_results_channel(env), "Tried aggregator %d times.\n", r.tries);
  }
  int s = 0;
  if (r.primal && ps->hidden_1072 != 0 && !off2(r, PRESKIP2_CLIQUE) &&
      (s = precl_presolve(env, r.lp)) != 0)
    return s;
  if (r.primal && ps->hidden_1091 != 0 && !off2(r, PRESKIP2_SUBSTITUTE_D) &&
      (s = presub_clique_coefficients(env, ps)) != 0)
    return s;
  if (r.primal && r.dual && zlvparams_int_or(env, 2038, 1) != 0 &&
      !off2(r, PRESKIP2_BINARY_DOMINANCE) && (s = predom_binary_dominance(env, ps)) != 0)
    return s;
  if (r.primal && ps->hidden_1059 == 1 && !off2(r, PRESKIP2_SUBSET_SUMS) && (s = mippreso_binary_row_pass(env, ps)) != 0)
    return s;
  if (r.primal && ps->hidden_1092 != 0 && !off2(r, PRESKIP2_HYDRAULIC_LIFTING) &&
      (s = precoeff_hydraulic_lifting(env, ps)) != 0)
    return s;
  const int32_t dep = ps->dependency;
  if (r.primal && (r.extension || dep >= 1) && (dep >= 2 || r.no_limits)) {
    if (r.pass_limit != 0 && r.passes == r.pass_limit && !off2(r, PRESKIP2_EMPTY_ROWS) &&
        (s = presolve_empty_rows(env, ps)) != 0)
      return s;
    const int32_t before = ps->rows_removed;
    if (!off2(r, PRESKIP2_DEPENDENCY) && (s = presolve_dependent_rows(env, r.lp, 0)) != 0)
      return s;
    if (ps->dependency != 0 && ps->rows_removed > before) {
      r.saved_dependency = ps->dependency;
      ps->dependency = 0;
      *restart = true;
      return 0;
    }
  }
  const int32_t prec = zlvparams_int_or(env, 2201, 124);
  if (r.primal && prec >= 0 && !preutil_skips(ps->mask3, PRESKIP3_PRECEDENCE) &&
      (r.no_limits || ((prec & 3) == 0 && env->parent == nullptr) || (prec > 0 && (prec & 2) != 0)) &&
      (s = mippreprec_run(env, ps)) != 0)
    return s;
  // The cone bounds, while some quadratic constraint is still a cone.
  if (r.has_qc && r.primal && !off2(r, PRESKIP2_QCONSTR)) {
    const auto *pc = static_cast<const PresolveCones *>(ps->cone_layer);
    if (pc != nullptr && pc->dropped < pc->nentries && (s = socppre_state_conebounds(env, ps)) != 0)
      return s;
  }
  for (int pass = 0; pass < 2; ++pass) {
    if ((s = empty_columns(r)) != 0) return s;
    if (r.primal && !off2(r, PRESKIP2_FORCING_ROWS) && (s = presolve_forcing_rows(env, ps)) != 0)
      return s;
    if (r.primal && !off2(r, PRESKIP2_EMPTY_ROWS) && (s = presolve_empty_rows(env, ps)) != 0)
      return s;
    if (pass == 1) break;
    if (r.primal && r.dual && ps->bound_strength != 0 && !off2(r, PRESKIP2_IMPLIED_BOUNDS))
      mippreso_implied_bounds(ps, r.clock);
    if (r.dual && r.ext_flag && !off2(r, PRESKIP2_COLUMN_SCAN)) {
      int32_t split_rows = 0;
      if ((s = split_columns(r, &split_rows)) != 0) return s;
      if (split_rows > 0) {
        preutil_row_activities(ps, r.clock);
        if (r.primal && ps->coeff_reduce != 0 && !off2(r, PRESKIP2_REDUCE_COEFFICIENTS))
          mippreso_reduce_coefficients(ps, r.clock);
        if (r.primal && !off2(r, PRESKIP2_ROW_PASS) && (s = rows_after_additions(r)) != 0) return s;
      }
    }
    if (r.primal && ps->hidden_2180 >= 2 && !off2(r, PRESKIP2_DISAGGREGATE)) {
      const int32_t rows_before = ps->nrows;
      const int a = ps->hidden_2180 == 2 ? 1 : 0, b = ps->hidden_2180 <= 3 ? 1 : 0;
      preutil_row_activities(ps, r.clock);
      if ((s = mippreso_disaggregate_switched_rows(env, ps, kUnlimited, a, b, 0, 0)) != 0) return s;
      if (ps->nrows > rows_before && !off2(r, PRESKIP2_ROW_PASS) && (s = rows_after_additions(r)) != 0)
        return s;
    }
    // Big-M rows become indicator constraints; then the sets, and the
    // indicator constraints are presolved with what they reduced.
    const bool preind = zlvparams_int_or(env, ZLV_PARAM_PREIND, 1) != 0;
    if (r.primal && preind && !off2(r, PRESKIP2_INDICATOR_ROWS) &&
        (s = mipivar_link->mipivar_extract_bigm(env, r.lp, ps)) != 0)
      return s;
    if (r.primal && ps->presolve_on != 0 && ps->num_sos > 0 && !off2(r, PRESKIP2_SOS_REDUNDANT) &&
        (s = mippreso_sos_redundant(env, r.lp, ps)) != 0)
      return s;
    if (ps->presolve_on != 0 && (s = sos_reform(r, true, false)) != 0) return s;
    if (r.primal && preind && ps->ind_copy != nullptr && !off2(r, PRESKIP2_INDICATOR) &&
        (s = mipivar_link->mipivar_presolve(env, r.lp)) != 0)
      return s;
  }
  if (r.has_q && r.dual && zlvparams_int_or(env, ZLV_PARAM_QTOLININD, -1) != 0 &&
      !off2(r, PRESKIP2_BINARY_PRODUCTS) &&
      (s = mippreso_linearize_binary_products(env, r.lp, ps)) != 0)
    return s;
  if (r.has_q && r.dual && !preutil_skips(ps->mask3, PRESKIP3_CONCAVE_TO_BINARY) &&
      (s = mippreso_concave_to_binary(env, ps)) != 0)
    return s;
  if (!off2(r, PRESKIP2_SNAP_300)) mippreso_snap_300(ps, r.clock);
  return 0;
}

// Mode 2 on a problem carrying columns beyond its own (and no indicator
// constraints, general constraints or semi-continuous columns): the state is built
// and finished quietly, and the problem's basis, extended to the extra
// columns, becomes the start of the presolved problem.
int extra_column_shortcut(ZLVENV *env, ZLVLP *lp, ZLVLP *aux) {
  int32_t display = 1;
  zlvparams_get_int(env, 1043, &display);
  zlvparams_set_int(env, 1043, 0);
  int status = preutil_create_presolve(env, lp, aux, 2, 2, 1);
  if (status == 0 && lp->presolve != nullptr) status = preutil_summary(env, lp, lp->presolve);
  const LpData *d = lp->lpdata;
  const ZLVLP *pre = lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
  if (status == 0 && zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) != 0 && ouris_has_basis(lp) &&
      pre != nullptr && pre->lpdata->cols == d->wcols && pre->lpdata->rows == d->rows) {
    Allocator *a = env->allocator;
    int32_t *cstat = prework::alloc_n<int32_t>(a, d->wcols);
    int32_t *rstat = prework::alloc_n<int32_t>(a, d->rows);
    if (cstat == nullptr || rstat == nullptr) status = 1001;
    if (status == 0) status = query_getbase(env, lp, cstat, rstat);
    if (status == 0) {
      for (int32_t j = d->cols; j < d->wcols; ++j) {
        cstat[j] = 0;
        if (d->matcnt[j] <= 0) continue;
        const int32_t r = d->matind[d->matbeg[j]];
        if (r < 0 || r >= d->rows) continue;
        cstat[j] = rstat[r];
        rstat[r] = 0;
      }
      status = oddutil_copystart(env, lp->presolve->presolved, cstat, rstat, nullptr, nullptr,
                                 nullptr, nullptr);
    }
    zlvsys_free(a, &cstat);
    zlvsys_free(a, &rstat);
  }
  zlvparams_set_int(env, 1043, display);
  return status;
}

// Prints the non-convexity error as one message.
void report_nonconvex(ZLVENV *env) {
  char text[256];
  const char *fmt = error_format(env, 5002);
  char line[320];
  std::snprintf(text, sizeof text, fmt != nullptr ? fmt : "%s is not convex", "objective");
  std::snprintf(line, sizeof line, "ZELVO Error %5d: %s.\n", 5002, text);
  message_printf(env, env_error_channel(env), "%s%s", line,
                 "Problem can be solved to global optimality with optimality target 3\n");
}

int presolve_unguarded(ZLVENV *env, ZLVLP *lp, ZLVLP *aux, int mode, double *fraction, int32_t display,
                       int32_t saved_1043) {
  int32_t retry_budget = kUnlimited;
  TimerRecord timer{};
  callback_call_info_hook(env, 4);
  zeit_timer_start(env, &timer);
  if (zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2) >= 1 && display >= 0)
    zlvparams_set_int(env, 1043, display);
  Run r{};
  r.env = env;
  r.lp = lp;
  r.timer = &timer;
  r.clock = detmt_env_clock(env);
  r.no_limits = (zlvparams_int_or(env, 1159, 0) & 1) != 0;
  r.extension = lp->extension_flag != 0;
  r.primal = r.dual = true;
  // A multi-objective problem is refused before anything is built or
  // printed.
  if (stubs_is_multiobj(lp)) {
    callback_call_info_hook(env, 5);
    zlvparams_set_int(env, 1043, saved_1043);
    return 1070;
  }
  int status = 0;
  bool summary_verdict = false;  // the verdict came from the summary's checks
  // General constraints or semi-continuous columns: the state is built on
  // the linearised working copy.
  const bool special = has_special_data(env, lp);
  if ((status = load_unscale(env, lp)) == 0) {
    for (;;) {  // restart point (a retry after infeasibility comes back here)
      if (mode == 2 && carries_extra_columns(lp) && !has_indicators(lp) && !special) {
        const bool miqp = ouris_is_miqp(lp) != 0;
        status = extra_column_shortcut(env, lp, aux);
        // The presolved problem of an MIQP stays one.
        ZLVLP *pre = lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
        if (status == 0 && miqp && pre != nullptr && !ouris_is_qp(pre)) status = mipuchg_chgprobtype(env, pre, 7, nullptr);
        break;
      }
      r.dependency_done = r.dependency_done && retry_budget != kUnlimited;
      r.saved_dependency = 0;
      summary_verdict = false;
      int state_mode = mode;
      // Extra columns, indicator constraints and a linearised copy keep the
      // state in mode 1.
      if (mode == 0 && (carries_extra_columns(lp) || has_indicators(lp) || special)) state_mode = 1;
      const bool benders = load_link_benders_usable(lp) != 0;
      // Mode 2 hands its mode to the state as the caller's flag: the
      // linearisation runs with the presolve switch off and the summary
      // keeps the state (and builds the presolved problem) although no
      // reduction ran.
      status = preutil_create_presolve(env, lp, aux, benders ? 13 : state_mode, mode == 2 ? 2 : 0, 1);
      PresolveState *ps = lp->presolve;
      if (status != 0 || ps == nullptr) break;
      r.ps = ps;
      r.has_qc = ps->num_qconstrs > 0;
      r.has_q = !r.has_qc && (ps->q_start != nullptr || ps->q_diag != nullptr);
      r.linear = !r.has_qc && !r.has_q;
      r.reductions = ps->presolve_on != 0;
      if (ps->presolve_on == 0) {
        r.agg_limit = r.pass_limit = 0;
        r.primal = r.dual = false;
      } else {
        r.agg_limit = ps->aggregator == -1 ? kUnlimited : ps->aggregator;
        r.pass_limit = ps->num_passes < 0 ? kUnlimited : ps->num_passes;
        r.primal = (ps->reduce & 1) != 0;
        r.dual = ps->reduce >= 2;
      }
      // Moving binary squares into the linear costs is a dual reduction:
      // with presolve off it waits for the repair of the presolved problem.
      r.psd_flag = zlvparams_int_or(env, ZLV_PARAM_QPMAKEPSDIND, 1) != 0 && r.dual;
      if (zlvparams_int_or(env, 2235, -1) >= 0 && lp->owner != nullptr &&
          (status = mipheur_link->ZLVPfindcardconstraints(env, lp->owner, lp->owner->lpdata->sos)) != 0)
        break;
      // An indicator constraint binds columns the rows show as singletons:
      // their dual values do not follow from the rows.
      r.slack_flag = r.linear && ps->bound_strength != 0 && ps->num_sos == 0 && !special && !has_indicators(lp) &&
                     r.primal && r.dual && (r.no_limits || ps->hidden_1069 != 0);
      r.ext_flag = !preutil_skips(ps->mask3, PRESKIP3_SPLIT_COMPLEMENTARITY) && r.extension;
      if (mode == 2 || retry_budget == 0) {
        preutil_row_activities(ps, r.clock);
        mippreso_count_row_integers(ps, r.clock);
      } else {
        ps->step_limit = retry_budget;
        const int32_t dep = ps->dependency;
        if (!r.dependency_done && r.primal && (r.extension || dep >= 1) &&
            (dep == 1 || dep == 3 || r.no_limits) && !off2(r, PRESKIP2_DEPENDENCY))
          status = presolve_dependent_rows(env, lp, 0);
        r.dependency_done = true;
        bool restart = true;
        while (status == 0 && restart) {  // restart point A
          status = opening(r);
          if (status == 0) status = reduction_stages(r);
          if (status == kToFinish) {
            status = 0;
            break;
          }
          if (status == 0) status = closing(r, &restart);
          else restart = false;
        }
        if (status == kToFinish) status = 0;
      }
      if (status == 0) status = preutil_presolve_progress(env, lp, &timer);
      // The closing symmetry aggregation, when the caller asks for it and
      // presolve left enough of the columns.
      if (status == 0 && fraction != nullptr && lp->presolve != nullptr) {
        PresolveState *fs = lp->presolve;
        int64_t left = 0;
        if (*fraction < 1)
          for (int32_t j = 0; j < fs->ncols; ++j) left += fs->col_count0[j] >= 0;
        if (*fraction >= 1 || double(left) >= (1 - *fraction) * double(lp->lpdata->cols)) {
          status = predbagg_symmetry_presolve(env, lp, fs, &timer);
          *fraction = 1;
        }
      }
      if (status == 0) {
        preutil_row_activities(ps, r.clock);
        status = preutil_summary(env, lp, ps);
        summary_verdict = status == 1101 || status == 1117 || status == 1118;
      }
      if (lp->presolve != nullptr && r.saved_dependency != 0)
        lp->presolve->dependency = r.saved_dependency;
      const bool verdict = status == 1101 || status == 1117 || status == 1118;
      if (verdict && zlvparams_int_or(env, 1085, 0) >= 1 && lp->presolve != nullptr &&
          retry_budget == kUnlimited) {
        retry_budget = lp->presolve->step_count;
        preutil_free_presolve(env, lp);
        continue;
      }
      break;
    }
  }
  // The factors of Q were made for the problem's own columns; the search
  // works on the presolved problem.
  if (r.has_q) qp_dropfactor(env, lp);
  if (status != 0) preutil_free_presolve(env, lp);
  if (zlvparams_int_or(env, 1043, 1) != 0 && zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2) != 0)
    zeit_print_elapsed(env, env_results_channel(env), "Presolve time = ", &timer, -1, nullptr);
  status = preutil_status_to_error(status, 1);
  if (status == 5002) {
    report_nonconvex(env);
    status = -5002;
  } else if (status == 1101 && r.reductions) {
    // The summary's verdict on indicator constraints or a linearised copy
    // is not narrowed towards unboundedness.
    // With the presolve switch off no reduction ran: the verdict comes from
    // the column checks of the opening, which hold either way.
    if (!r.primal && !(summary_verdict && (special || has_indicators(lp)))) status = 1118;
    if (!r.dual) status = 1117;
  }
  callback_call_info_hook(env, 5);
  zlvparams_set_int(env, 1043, saved_1043);
  return status;
}

}  // namespace

// The passes' work arrays throw when memory runs out: the presolve then ends
// with 1001, its state freed and the display setting back, as on any other
// failure.
int mippreso_presolve_ex(ZLVENV *env, ZLVLP *lp, ZLVLP *aux, int mode, double *fraction,
                         int32_t display) {
  if (env == nullptr || !ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  if (mode < 0 || mode > 2) return 1003;
  int32_t saved_1043 = 1;
  zlvparams_get_int(env, 1043, &saved_1043);
  try {
    return presolve_unguarded(env, lp, aux, mode, fraction, display, saved_1043);
  } catch (const std::bad_alloc &) {
    preutil_free_presolve(env, lp);
    callback_call_info_hook(env, 5);
    zlvparams_set_int(env, 1043, saved_1043);
    return 1001;
  }
}

int mippreso_presolve(ZLVENV *env, ZLVLP *lp, ZLVLP *aux, int mode, double *fraction) {
  return mippreso_presolve_ex(env, lp, aux, mode, fraction, -1);
}
