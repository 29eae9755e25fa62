// The primal simplex work record: creation and reset, release, and the
// copies of the environment's limits and tolerances for a run.
#include <algorithm>
#include <climits>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/progress.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/faclink_pricing.h"

using namespace pricecore;

namespace {

uint64_t round16(uint64_t b) { return (b + 15) & ~uint64_t(15); }

uint64_t fixed_bytes() { return round16(sizeof(PrimalSimplexWork)); }

// Column-weight record on the trailing block: kind 4 when hidden
// parameter 1054 is 0, else 3 for m x columns below 3e7, else 0. The
// block is laid out for the record's column room (unit weights throughout)
// and the record counts the N columns there are now.
void attach_weights(ZLVENV *env, ZLVLP *lp, PrimalSimplexWork *w) {
  const LpData *d = lp->lpdata;
  char *block = reinterpret_cast<char *>(w) + fixed_bytes();
  const int32_t off = primopt_int_param(env, 1054, 2) == 0 ? 1 : 0;
  bias_attach(&w->column_weights, block, w->room, d->rows, d->cols, off, clock_of(env));
  w->column_weights.n = d->icols_art;
  w->column_weights.cap = 0.2 * double(d->icols_art);
}

void free_pricing(ZLVENV *env, ZLVLP *lp) {
  sppprice_free(env, lp);
  spfprice_free(env, lp);
  spdprice_free(env, lp);
  spsprice_free(env, lp);
}

void reset_fields(ZLVENV *env, ZLVLP *lp, PrimalSimplexWork *w) {
  w->phase = 0;
  w->phase2_only = 0;
  w->pricing_mode = 0;
  w->rejected_count = 0;
  w->recompute_hold = 0;
  w->recompute_request = kPrimalNotSet;
  perturb_init(&w->perturbation, env);
  w->phase_tol = 0.0;
  w->base_feas_tol = 0.0;
  w->work_feas_tol = 0.0;
  w->opt_tol = 0.0;
  w->phase1_opt_tol = 1e-7;
  progress_init(&w->progress, env, lp);
  w->stats_disabled = primopt_int_param(env, ZLV_PARAM_PPRIIND, 0);
  w->row_samples = 0;
  w->row_solve_work = 0.0;
  w->row_entries = 0.0;
  w->ftran_samples = 0;
  w->ftran_work = 0.0;
  w->btran_samples = 0;
  w->btran_work = 0.0;
  w->btran_extra_work = 0.0;
  w->pricing_memory_failed = 0;
  w->residual_tol_set = 0;
  w->scratch.count = 0;
  w->phase1_changes.count = 0;
  w->phase1_changed = 0;
  w->entering = -1;
  w->pivot_row = -1;
  w->last_feas_check = -1;
  w->cleared_at = -1;
  w->phase2_retries = 0;
  w->phase1_retries = 0;
  w->repaired = 0;
}

}  // namespace

int32_t primopt_column_room(const LpData *d) {
  // Artificial columns go after the structural ones, at most one per row
  // slot of the LP data.
  const int64_t room = std::max<int64_t>(d->icols_art, int64_t(d->wcols) + std::max(d->rowcap, d->rows));
  return room > INT32_MAX ? -1 : int32_t(room);
}

int32_t primopt_int_param(ZLVENV *env, int id, int32_t fallback) {
  int32_t v = fallback;
  if (env == nullptr || zlvparams_get_int(env, id, &v) != 0) return fallback;
  return v;
}

double primopt_dbl_param(ZLVENV *env, int id, double fallback) {
  double v = fallback;
  if (env == nullptr || zlvparams_get_dbl(env, id, &v) != 0) return fallback;
  return v;
}

int poptutil_init_work(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  const int32_t n = d->wcols;
  const int32_t N = d->icols_art;
  const int32_t room = primopt_column_room(d);
  if (room < 0) return 1001;
  // The primal iteration keeps the dual record's pricing costs up to date
  // (for a dual clean-up to go on from). A record left by an earlier dual
  // solve for other dimensions (artificial columns appended since, say) is
  // dropped; the dual driver rebuilds it when needed.
  dualopt_free_stale_work(env, lp);
  PrimalSimplexWork *w = lp->primal;
  // A record made for other dimensions is rebuilt.
  if (w != nullptr &&
      (w->columns != N || w->room < room || w->ratio == nullptr || w->ratio->capacity != m)) {
    poptutil_free_work(env, lp);
    w = nullptr;
  }
  if (w != nullptr) {
    attach_weights(env, lp, w);
    // Partial pricing listed columns in the simplex work's marks: the
    // marks and bounds are checked afresh before they are trusted again.
    if (w->partial_pricing != nullptr && lp->simplex != nullptr) lp->simplex->valid = 0;
    free_pricing(env, lp);
    w->candidate_count = 0;
    w->candidate_list = nullptr;
    reset_fields(env, lp, w);
    return 0;
  }
  const int64_t bsize = bias_size(room);
  if (bsize < 0) return 1001;
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 2, size_t(1), int64_t(fixed_bytes()), size_t(1), bsize)) return 1001;
  w = static_cast<PrimalSimplexWork *>(zlvsys_calloc(alloc_of(env), 1, total));
  if (w == nullptr) return 1001;
  dualopt_register_slot();
  lp->primal = w;
  faclink_pricing_register();
  w->columns = N;
  w->room = room;
  attach_weights(env, lp, w);
  w->candidate_count = 0;
  w->candidate_list = nullptr;
  uint64_t nb = 0, mb = 0;
  bool ok = zlvsys_size_sum(&nb, 1, sizeof(double), int64_t(n > 0 ? n : 1)) &&
            zlvsys_size_sum(&mb, 1, sizeof(double), int64_t(m > 0 ? m : 1));
  int st = ok ? 0 : 1001;
  if (st == 0) {
    Allocator *a = alloc_of(env);
    w->lower = static_cast<double *>(zlvsys_calloc(a, 1, nb));
    w->upper = static_cast<double *>(zlvsys_calloc(a, 1, nb));
    w->rhs = static_cast<double *>(zlvsys_calloc(a, 1, mb));
    if (w->lower == nullptr || w->upper == nullptr || w->rhs == nullptr) st = 1001;
  }
  if (st == 0) st = sparse_vec_alloc(env, &w->scratch, m > 0 ? m : 1);
  if (st == 0) st = sparse_vec_alloc(env, &w->phase1_changes, m > 0 ? m : 1);
  if (st == 0) st = ratio_create(env, m, &w->ratio);
  if (st != 0) {
    poptutil_free_work(env, lp);
    return 1001;
  }
  reset_fields(env, lp, w);
  return 0;
}

void poptutil_free_work(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->primal == nullptr) return;
  free_pricing(env, lp);
  PrimalSimplexWork *w = lp->primal;
  Allocator *a = alloc_of(env);
  zlvsys_free(a, &w->lower);
  zlvsys_free(a, &w->upper);
  zlvsys_free(a, &w->rhs);
  sparse_vec_free(env, &w->scratch);
  sparse_vec_free(env, &w->phase1_changes);
  ratio_free(env, &w->ratio);
  zlvsys_free(a, &lp->primal);
}

int32_t primopt_list_length(int32_t m) {
  if (m < 100) return 5;
  if (m < 500) return 10;
  if (m < 1000) return 15;
  if (m < 5000) return 20;
  if (m < 10000) return 25;
  if (m < 100000) return 30;
  return 35;
}

void primopt_setup_limits(ZLVENV *env, ZLVLP *lp, int32_t mode) {
  PrimalSimplexWork *w = lp->primal;
  SimplexWork *s = lp->simplex;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  const int32_t singlim = primopt_int_param(env, ZLV_PARAM_SINGLIM, 10);
  if (s != nullptr) {
    int64_t itlim = 0;
    if (env == nullptr || zlvparams_get_long(env, ZLV_PARAM_ITLIM, &itlim) != 0)
      itlim = 9223372036800000000LL;
    s->iter_limit = itlim;
    s->rows = m;
    s->time_limit = primopt_dbl_param(env, ZLV_PARAM_TILIM, 1e75);
    s->sing_tol = primopt_dbl_param(env, ZLV_PARAM_SINGTOL, 1e-11);
    s->sing_limit = singlim;
    s->repair_count = 0;
    int32_t level = m < 10 ? 0 : m < 100 ? 1 : m < 1000 ? 2 : m < 10000 ? 3 : 4;
    if (singlim != 0 && level >= singlim) level = singlim - 1;
    s->repair_passes = level;
  }
  if (w == nullptr) return;
  const double eprhs = primopt_dbl_param(env, ZLV_PARAM_EPRHS, 1e-6);
  const double own = d->tol[0];
  const double feas = (own > 0.0 && own < eprhs) ? own : eprhs;
  w->opt_tol = primopt_dbl_param(env, ZLV_PARAM_EPOPT, 1e-6);
  w->phase_tol = eprhs;
  w->base_feas_tol = feas;
  w->work_feas_tol = feas;
  w->list_length = primopt_list_length(m);
  // The primal compares the objective times the sense with a lower limit.
  w->obj_limit = d->objsen == -1 ? -primopt_dbl_param(env, ZLV_PARAM_OBJULIM, 1e75)
                                  : primopt_dbl_param(env, ZLV_PARAM_OBJLLIM, -1e75);
  w->pricing_mode = mode;
}

int primopt_setup_work(ZLVENV *env, ZLVLP *lp, int32_t mode) {
  if (mode < -1 || mode > 4) return 1257;
  int st = poptutil_init_work(env, lp);
  if (st != 0) return st;
  primopt_setup_limits(env, lp, mode);
  PrimalSimplexWork *w = lp->primal;
  const LpData *d = lp->lpdata;
  std::memcpy(w->lower, d->lb, sizeof(double) * size_t(d->wcols));
  std::memcpy(w->upper, d->ub, sizeof(double) * size_t(d->wcols));
  std::memcpy(w->rhs, d->rhs, sizeof(double) * size_t(d->rows));
  detclock_charge(clock_of(env), 2 * uint64_t(d->wcols) + uint64_t(d->rows));
  return 0;
}

int primopt_setup_pricing(ZLVENV *env, ZLVLP *lp, int32_t mode) {
  if (mode < -1 || mode > 4) return 1257;
  if (lp->primal == nullptr) return 1009;
  int st = 0;
  switch (mode) {
    case 1: st = spdprice_setup(env, lp); break;
    case 2:
    case 3: st = spsprice_setup(env, lp); break;
    case 4: st = spfprice_setup(env, lp); break;
    default: st = sppprice_setup(env, lp); break;
  }
  if (st != 0) return st;
  ratio_setup_primal(env, lp->primal->ratio, lp);
  return 0;
}

int primopt_setup_cleanup(ZLVENV *env, ZLVLP *lp, int32_t mode) {
  // The clean-up runs inside another driver's run: the singular-basis
  // repairs that run has counted stay counted, for its check of what they
  // fixed at the end.
  SimplexWork *sw = lp->simplex;
  const int32_t repairs = sw != nullptr ? sw->repair_count : 0;
  const int st = primopt_setup_work(env, lp, mode);
  if (sw != nullptr && lp->simplex == sw) sw->repair_count = repairs;
  return st != 0 ? st : primopt_setup_pricing(env, lp, mode);
}
