// Superbasic pushes: batches of cheap pivots under the factor of the batch
// start. A push is made only when it is independent of the earlier pushes
// of its batch, so every forward and backward solve of the batch stays
// exact under that factor; the basis is refactorised once at the end of a
// batch and the basic values, costs and pricing data are rebuilt from it.
#include "zelvo/simplex/dopivot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/ftsolve.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/baseupd.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/build_core.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/dualopt_core.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/progress.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/ratio_primal.h"
#include "zelvo/simplex/sdsprice.h"
#include "zelvo/simplex/siftprice.h"
#include "zelvo/simplex/superbas.h"

using pricecore::basic_lower;
using pricecore::basic_upper;

namespace {

constexpr double kInf = 1e20;
constexpr int32_t kMinCandidates = 200;
constexpr int32_t kAnotherBatch = 2000;

void clear_update_vectors(LuFactor *f) {
  lu_visit(f, [&]<class R, class I>() {
    lu_as<R, I>(f)->spike.count = 0;
    lu_as<R, I>(f)->u_inverse_row.count = 0;
  });
}

// FTRAN of working column j in the spike form the stability check reads.
void ftran_spike(ZLVENV *env, ZLVLP *lp, int32_t j, DenseIndexedVec *out, SparseVec *col) {
  DetClock *clock = detmt_env_clock(env);
  LuFactor *f = lp->factor;
  sparse_get_column(lp, j, col);
  sparse_dvec_clear(out, clock);
  lu_visit(f, [&]<class R, class I>() { solve_ftran_spike<R, I>(lu_as<R, I>(f), out, col, clock); });
}

// Stability of the exchange at position r as the factor update tests it.
bool stable_pivot(ZLVENV *env, ZLVLP *lp, int32_t r, const SparseVec *col, double pivot) {
  LuFactor *f = lp->factor;
  DetClock *clock = detmt_env_clock(env);
  int32_t status = 0;
  const int chk = lu_visit(f, [&]<class R, class I>() {
    return ftsolve_check_pivot<R, I>(lu_as<R, I>(f), r, col, 0, &status, clock, std::fabs(pivot),
                                     nullptr);
  });
  return chk == 0 && std::fabs(pivot) >= 1e-8;
}

void btran_unit(ZLVENV *env, ZLVLP *lp, SparseVec *out, int32_t r) {
  LuFactor *f = lp->factor;
  DetClock *clock = detmt_env_clock(env);
  lu_visit(f, [&]<class R, class I>() { solve_btran_unit<R, I>(lu_as<R, I>(f), out, r, clock); });
}

// Moves position r's entry of the basis position map to column j.
void map_exchange(ZLVLP *lp, int32_t leaving, int32_t entering, int32_t r) {
  int32_t *map = build_position_map(lp);
  if (map == nullptr) return;
  const int32_t A = lp->lpdata->icols_art;
  if (leaving >= 0 && leaving < A) map[leaving] = -1;
  if (entering >= 0 && entering < A) map[entering] = r;
}

using dualcore::iterations;

// Rows per (entries per column + 1), in 64-bit integer division: the gate
// ratio of the pushes (rows and columns swapped for the dual).
int64_t gate_ratio(ZLVENV *env, ZLVLP *lp, int64_t a, int64_t b) {
  int32_t qs = 0;
  const int64_t nnz = query_getnumnz(env, lp, &qs);
  return a / (nnz / (b + 1) + 1);
}

// Counts a push: one iteration per 8 pushes, the first included.
void count_push(ZLVENV *env, ZLVLP *lp, int64_t pushes, int32_t phase, int32_t entering,
                int32_t leaving, bool dual) {
  if (pushes % 8 != 0) return;
  SolutionRecord *s = lp->solution;
  s->lscalar[0] += 1;
  if (phase == 1) s->lscalar[1] += 1;
  lp->simplex->last_enter = entering;
  lp->simplex->last_leave_col = leaving;
  const int32_t display = zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1);
  if (display >= 2) {
    if (dual)
      dualopt_log_verbose(env, lp);
    else
      primopt_log_verbose(env, lp);
  } else if (display == 1 && iterations(lp) == 1) {
    if (dual)
      dualopt_log_line(env, lp);
    else
      primopt_log_line(env, lp);
  }
}

// Log after a batch: the plain line, and the elapsed-time line every 1e4
// ticks of the driver's timer.
void batch_log(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, bool dual) {
  const int32_t display = zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1);
  if (display == 1) {
    if (dual)
      dualopt_log_line(env, lp);
    else
      primopt_log_line(env, lp);
  }
  if (display != 0 && timer != nullptr && zeit_ticks_interval_passed(env, timer, -1.0))
    zeit_print_elapsed(env, env_results_channel(env), "Elapsed time = ", timer, iterations(lp),
                       "iterations");
}

// Bounds and cost of basis position r after column j became basic there
// (phase-2 form; phase 1 takes the composite form of the primal).
void position_bounds(ZLVLP *lp, int32_t r, int32_t j) {
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const PrimalSimplexWork *w = lp->primal;
  if (w->phase == 1) {
    poptutil_set_phase1_row(lp, r);
    return;
  }
  double *lo = basic_lower(s), *up = basic_upper(s), *c = solution_basiccost(s);
  if (j < d->wcols) {
    lo[r] = w->lower[j];
    up[r] = w->upper[j];
    c[r] = j < d->cols ? double(d->objsen) * d->obj[j] : 0.0;
  } else {
    lo[r] = 0.0;
    up[r] = j < d->icols ? kInf : 0.0;
    c[r] = 0.0;
  }
}

// Scratch of a batch, one block: candidates and their scores (count
// entries), a copy or mark and a second mark per row, a sparse vector of m
// entries and, for the dual, a dense indexed vector of m.
struct PushScratch {
  void *block = nullptr;
  int32_t *cand = nullptr;
  double *score = nullptr;
  int32_t *rows_a = nullptr;
  int32_t *rows_b = nullptr;
  SparseVec vec{0, nullptr, nullptr};
  DenseIndexedVec change{};
  bool has_change = false;
};

int push_scratch(ZLVENV *env, int32_t count, int32_t m, bool dense, PushScratch *s) {
  uint64_t bytes = 0;
  const int64_t c1 = int64_t(count) + 1, m1 = int64_t(m) + 1;
  if (!zlvsys_size_sum(&bytes, 6, sizeof(int32_t), c1, sizeof(double), c1, sizeof(int32_t), m1,
                       sizeof(int32_t), m1, sizeof(int32_t), m1, sizeof(double), m1))
    return 1001;
  char *p = static_cast<char *>(zlvsys_calloc(env->allocator, 1, bytes));
  if (p == nullptr) return 1001;
  s->block = p;
  s->cand = reinterpret_cast<int32_t *>(zlvsys_carve(&p, sizeof(int32_t), c1));
  s->score = reinterpret_cast<double *>(zlvsys_carve(&p, sizeof(double), c1));
  s->rows_a = reinterpret_cast<int32_t *>(zlvsys_carve(&p, sizeof(int32_t), m1));
  s->rows_b = reinterpret_cast<int32_t *>(zlvsys_carve(&p, sizeof(int32_t), m1));
  s->vec.indices = reinterpret_cast<int32_t *>(zlvsys_carve(&p, sizeof(int32_t), m1));
  s->vec.values = reinterpret_cast<double *>(zlvsys_carve(&p, sizeof(double), m1));
  if (dense) {
    if (sparse_dvec_alloc(env, &s->change, m > 0 ? m : 1) != 0) {
      zlvsys_free(env->allocator, &s->block);
      return 1001;
    }
    s->has_change = true;
  }
  return 0;
}

void push_scratch_free(ZLVENV *env, PushScratch *s) {
  if (s->has_change) sparse_dvec_free(env, &s->change);
  zlvsys_free(env->allocator, &s->block);
}

}  // namespace

// ---- Phase of the last push and the stop test ----------------------------------------

int32_t dopivot_last_phase(const ZLVLP *lp) {
  return lp != nullptr && lp->simplex != nullptr ? lp->simplex->index[3] : -1;
}

void dopivot_set_last_phase(ZLVLP *lp, int32_t phase) {
  if (lp != nullptr && lp->simplex != nullptr) lp->simplex->index[3] = phase;
}

void dopivot_reset(ZLVENV *, ZLVLP *lp) { dopivot_set_last_phase(lp, -1); }

int32_t dopivot_check_stop(ZLVENV *env, ZLVLP *lp, int64_t last_check) {
  LegacyCallbackFunc callback = nullptr;
  void *handle = nullptr;
  callback_getlpcallbackfunc(env, &callback, &handle);
  if (callback != nullptr && iterations(lp) > last_check) {
    CallbackLock lock{};
    callback_lock(&lock, env);
    const int answer = callback(env, lp, 1, handle);
    callback_unlock(&lock);
    if (answer != 0) return 1;
  }
  if (iterations(lp) >= lp->simplex->iter_limit) return 1;
  return callback_check_termination(env) != 0 ? 1 : 0;
}

// ---- Primal push -----------------------------------------------------------------------------

int dopivot_primal_batch(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t *again) {
  *again = 0;
  PrimalSimplexWork *w = lp->primal;
  SimplexWork *sw = lp->simplex;
  SolutionRecord *s = lp->solution;
  if (w == nullptr || sw == nullptr || s == nullptr || lp->factor == nullptr || w->ratio == nullptr)
    return 1009;
  LpData *d = lp->lpdata;
  const int32_t m = d->rows, N = d->icols, E = d->wcols;
  DetClock *clock = detmt_env_clock(env);
  PushScratch sc;
  if (push_scratch(env, N, m, false, &sc) != 0) return 1001;
  int32_t *head0 = sc.rows_a, *rowmark = sc.rows_b;
  SparseVec &rho = sc.vec;
  int32_t *stat = solution_colstat(s);
  int32_t *head = solution_head(s);
  double *xb = solution_basicval(s);
  double *y = solution_duals(s);
  // Duals of the basic costs and the candidates with their scores.
  buildcore_btran(lp, y, solution_basiccost(s), clock);
  int32_t nc = 0;
  uint64_t work = 2 * uint64_t(N);
  for (int32_t j = 0; j < N; ++j) {
    if (stat[j] == 1 || buildcore_kind(lp, j) == 2) continue;
    double dj = 0.0;
    // The reduced cost of a column at its upper bound comes negated, so a
    // negative value improves for every status but the superbasic one.
    spdprice_reduced_cost(lp, j, &dj, y, clock);
    const bool cand = stat[j] == 3 ? std::fabs(dj) > w->opt_tol : dj < -w->opt_tol;
    if (!cand) continue;
    const double cnt = j < E ? double(d->matcnt[j]) : 1.0;
    double weight = 1.0;
    if (w->devex_pricing != nullptr && w->devex_pricing->weight != nullptr) {
      weight = w->devex_pricing->weight[j];
    } else if (w->steepest_pricing != nullptr && w->steepest_pricing->gamma != nullptr &&
               (w->steepest_pricing->mark == nullptr || w->steepest_pricing->mark[j] != 0)) {
      weight = w->steepest_pricing->gamma[j];
    }
    if (!(weight > 0.0)) weight = 1.0;
    sc.score[j] = dj / ((cnt + 1e-4) * weight);
    sc.cand[nc++] = j;
  }
  buildcore_charge(clock, work);
  sort_idx_by_dbl_asc(nc, sc.score, sc.cand, clock);
  if (nc < kMinCandidates) {
    push_scratch_free(env, &sc);
    return 0;
  }
  std::memcpy(head0, head, sizeof(int32_t) * size_t(m));
  const int32_t p1054 = zlvparams_int_or(env, 1054, 2);
  const int32_t phase = w->phase;
  const double sense = double(d->objsen);
  int64_t last_check = iterations(lp), pushes = 0;
  double moved = 0.0;  // phase-objective change of the batch, negative when it gained
  bool tried_all = true;
  DenseIndexedVec *alpha = &sw->vec;
  RatioTest *rec = w->ratio;
  for (int32_t t = 0; t < nc; ++t) {
    const int32_t j = sc.cand[t];
    if (dopivot_check_stop(env, lp, last_check) != 0) {
      tried_all = false;
      break;
    }
    last_check = iterations(lp);
    if (phase == 2 && w->obj_limit > sense * (s->dscalar[0] + d->objoffset)) {
      tried_all = false;
      break;
    }
    SparseVec col;
    sparse_get_column(lp, j, &col);
    if (p1054 >= 2) {
      bool marked = false;
      for (int32_t e = 0; e < col.count && !marked; ++e) marked = rowmark[col.indices[e]] != 0;
      if (marked) continue;
    }
    // Direction and slope: a column at its upper bound moves down, a
    // superbasic column with a positive reduced cost too.
    double dq = 0.0;
    spdprice_reduced_cost(lp, j, &dq, y, clock);
    int dir = 'I';
    if (stat[j] == 2) {
      dir = 'D';
    } else if (stat[j] == 3 && dq > 0.0) {
      dir = 'D';
      dq = -dq;
    }
    double range = 1e75;
    primopt_column_range(lp, j, dir, &range);
    ftran_spike(env, lp, j, alpha, &col);
    // Independence of the earlier pushes: no entry in a position that
    // changed its column, an artificial one included (its forward solve
    // under the batch-start factor no longer holds either).
    bool touched = false;
    for (int32_t k = 0; k < alpha->nnz && !touched; ++k) {
      const int32_t p = alpha->indices[k];
      touched = alpha->values[p] != 0.0 && head[p] != head0[p];
    }
    if (touched) {
      clear_update_vectors(lp->factor);
      continue;
    }
    rec->tol = w->work_feas_tol;
    rec->pivot_tol = 1e-8;
    const int st = phase == 1 ? ratio_primal_phase1(env, rec, lp, dir, alpha, dq, range)
                              : ratio_primal(env, rec, lp, dir, alpha, j, dq, range);
    if (st != 0) {
      clear_update_vectors(lp->factor);
      continue;
    }
    const int32_t r = rec->chosen;
    if (r >= 0) {
      sw->last_leave_row = r;
      if (!stable_pivot(env, lp, r, &col, alpha->values[r])) {
        clear_update_vectors(lp->factor);
        continue;
      }
      if (p1054 >= 2) btran_unit(env, lp, &rho, r);
    }
    clear_update_vectors(lp->factor);
    const double theta = rec->step;
    const int32_t leave_stat = rec->leaving_bound == 1 ? 0 : rec->leaving_bound;
    if (p1054 == 3 && std::fabs(theta) < 1e-6) continue;
    const double P = dir == 'D' ? -theta : theta;
    for (int32_t k = 0; k < alpha->nnz; ++k) {
      const int32_t p = alpha->indices[k];
      xb[p] -= P * alpha->values[p];
    }
    int32_t left = j;
    if (r < 0) {
      stat[j] = leave_stat;
    } else {
      double v = 0.0;
      if (stat[j] == 3) {
        const int32_t k = superbas_list_find(&s->plist, j);
        v = k >= 0 ? s->plist.value[k] : 0.0;
      } else if (j < E) {
        v = stat[j] == 2 ? w->upper[j] : w->lower[j];
      }
      left = head[r];
      map_exchange(lp, left, j, r);
      stat[left] = leave_stat;
      stat[j] = 1;
      xb[r] = P + v;
      head[r] = j;
      position_bounds(lp, r, j);
      if (p1054 >= 2)
        for (int32_t k = 0; k < rho.count; ++k) rowmark[rho.indices[k]] = 1;
    }
    s->dscalar[0] += phase == 1 ? rec->objchange : sense * rec->objchange;
    moved += rec->objchange;
    count_push(env, lp, pushes, phase, j, left, false);
    ++pushes;
  }
  push_scratch_free(env, &sc);
  int st = callback_limits_check_ticks(env);
  if (st != 0) return st;
  // Another batch only after one that gained: a batch of degenerate pushes
  // could otherwise be followed by the same batch again.
  if (pushes >= kAnotherBatch && tried_all && moved < 0.0) *again = 1;
  // A batch that had its candidates refactorises and rebuilds its data
  // even when it made no push (a stop at its first candidate, say).
  superbas_list_prune(&s->plist, stat, clock);
  st = primopt_refactor(env, lp);
  if (st != 0) return st;
  // Costs for the new basic values. Phase 1: a small sum of
  // infeasibilities tries the switch to phase 2, otherwise every position
  // takes its phase-1 cost again; a run still in phase 1 has the sum
  // measured anew (the pushes only tracked it). Phase 2: the phase-2 costs.
  if (w->phase == 1) {
    if (100.0 * w->phase_tol > s->dscalar[0]) {
      poptutil_try_phase2(lp, 1, clock, w->phase_tol);
    } else {
      for (int32_t i = 0; i < m; ++i) poptutil_set_phase1_row(lp, i);
      detclock_charge(clock, uint64_t(m));
    }
    if (w->phase == 1) s->dscalar[0] = poptutil_primal_infeasibility(lp, 1, 1, clock);
  } else {
    poptutil_set_phase2_costs(lp, clock);
  }
  w->recompute_request = kPrimalNotSet;
  price_set_primal_cost_vector(lp, clock);
  batch_log(env, lp, timer, false);
  return 0;
}

int dopivot_primal(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  if (lp == nullptr || lp->lpdata == nullptr || lp->primal == nullptr || lp->simplex == nullptr ||
      lp->solution == nullptr)
    return 1009;
  PrimalSimplexWork *w = lp->primal;
  if (gate_ratio(env, lp, lp->lpdata->rows, lp->lpdata->cols) < 500) return 0;
  const int32_t mode = w->pricing_mode;
  if (mode != -1 && mode != 0 && mode != 1 && mode != 3 && mode != 4) return 0;
  const bool rebuild = lp->rowwise != nullptr;
  if (rebuild) price_rowcopy_invalidate_all(env, lp);
  if (w->ratio != nullptr) w->ratio->longstep = 0;
  int32_t again = 1;
  while (again != 0) {
    dopivot_set_last_phase(lp, w->phase);
    const int st = dopivot_primal_batch(env, lp, timer, &again);
    if (st != 0) {
      if (rebuild) price_rowcopy_build(env, lp);
      return st;
    }
  }
  if (rebuild) {
    const int first = price_rowcopy_build(env, lp);
    if (first != 0 && price_rowcopy_build(env, lp) != 0) return first;
  }
  w->recompute_request = kPrimalNotSet;
  baseupd_refresh_pricing(lp, solution_redcost(lp->solution), solution_duals(lp->solution),
                          detmt_env_clock(env));
  if (w->ratio != nullptr) w->ratio->longstep = 1;
  return 0;
}

// ---- Dual push ---------------------------------------------------------------------------------

namespace {

// Infeasibility of basis position p. Phase 2: the distance of the basic
// value outside its bounds. Phase 1: the value itself, positive above
// zero with a finite upper bound, negative below with a finite lower one.
double position_infeasibility(const ZLVLP *lp, int32_t p, int32_t phase) {
  const SolutionRecord *s = lp->solution;
  const double x = solution_basicval(s)[p];
  const double l = basic_lower(s)[p], u = basic_upper(s)[p];
  if (phase == 1) {
    if (u < kInf && x > 0.0) return x;
    if (l > -kInf) return -x;
    return 0.0;
  }
  if (u < kInf && x > u) return x - u;
  if (l > -kInf && x < l) return l - x;
  return 0.0;
}

// Basic values follow a change of nonbasic values (columns and changes in
// vec): the combined column is solved by a sparse FTRAN under the factor of
// the batch start.
void follow_nonbasic_change(ZLVENV *env, ZLVLP *lp, const SparseVec *vec, SparseVec *combined,
                            int32_t *marker, DenseIndexedVec *change) {
  DetClock *clock = detmt_env_clock(env);
  double *xb = solution_basicval(lp->solution);
  sparse_columns_combine(lp, combined, vec, marker, clock);
  sparse_dvec_clear(change, clock);
  LuFactor *f = lp->factor;
  lu_visit(f, [&]<class R, class I>() { solve_ftran_sparse<R, I>(lu_as<R, I>(f), change, combined, clock); });
  for (int32_t k = 0; k < change->nnz; ++k) {
    const int32_t i = change->indices[k];
    xb[i] += change->values[i];
  }
}

}  // namespace

int dopivot_dual_batch(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t *again) {
  *again = 0;
  DualSimplexWork *w = lp->dual;
  SimplexWork *sw = lp->simplex;
  SolutionRecord *s = lp->solution;
  if (w == nullptr || sw == nullptr || s == nullptr || lp->factor == nullptr || w->ratio == nullptr)
    return 1009;
  LpData *d = lp->lpdata;
  const int32_t m = d->rows, E = d->wcols, N = d->icols_art;
  const int32_t phase = w->phase == 1 ? 1 : 2;
  if (phase == 1 && w->box_value == nullptr) return 1009;
  DetClock *clock = detmt_env_clock(env);
  PushScratch sc;
  if (push_scratch(env, m, m, true, &sc) != 0) return 1001;
  // Phase 1: the changes of the phase-1 values of one push.
  SparseVec changes{0, nullptr, nullptr};
  if (phase == 1 && sparse_vec_alloc(env, &changes, N + 2) != 0) {
    push_scratch_free(env, &sc);
    return 1001;
  }
  int32_t *posmark = sc.rows_a, *marker = sc.rows_b;
  SparseVec &combined = sc.vec;
  int32_t *stat = solution_colstat(s);
  int32_t *head = solution_head(s);
  double *dj = solution_redcost(s);
  const double tol = phase == 1 ? w->tol_phase1 : w->tol_primal;
  // Valid steepest-edge norms of the rows weigh the scores.
  const DualWeightedPricing *wp = w->weighted;
  const double *norm = wp != nullptr && wp->norms_valid != 0 && wp->devex == 0 &&
                               wp->norm != nullptr && wp->m == m && m > 0 && wp->norm[0] >= 0.0
                           ? wp->norm
                           : nullptr;
  int32_t nc = 0;
  for (int32_t p = 0; p < m; ++p) {
    const double v = position_infeasibility(lp, p, phase);
    if (v <= tol) continue;
    const int32_t j = head[p];
    const double cnt = j < E ? double(d->matcnt[j]) : 1.0;
    sc.score[p] = norm != nullptr && norm[p] > 0.0 ? cnt * v * v / norm[p] : cnt * v;
    sc.cand[nc++] = p;
  }
  buildcore_charge(clock, 3 * uint64_t(m));
  sort_idx_by_dbl_asc(nc, sc.score, sc.cand, clock);
  if (nc < kMinCandidates) {
    sparse_vec_free(env, &changes);
    push_scratch_free(env, &sc);
    return 0;
  }
  const double sense = double(d->objsen);
  int64_t last_check = iterations(lp), pushes = 0;
  bool tried_all = true;
  DenseIndexedVec *alpha = &sw->vec;
  RatioTest *rec = w->ratio;
  for (int32_t t = 0; t < nc; ++t) {
    const int32_t p = sc.cand[t];
    if (dopivot_check_stop(env, lp, last_check) != 0 ||
        (phase == 2 && sw->obj_limit < sense * (s->dscalar[0] + d->objoffset))) {
      tried_all = false;
      break;
    }
    last_check = iterations(lp);
    if (posmark[p] != 0 || superbas_list_find(&s->dlist, p) >= 0) continue;
    int32_t dir = 0;
    double infeas = 0.0;
    dualopt_row_infeasibility(lp, p, &dir, &infeas);
    if (position_infeasibility(lp, p, phase) <= tol || dir == 0) continue;
    double bound = 1e75;
    const int32_t leave_stat = dualopt_dsb_state(lp, p, dir, &bound);
    btran_unit(env, lp, &w->rho, p);
    sparse_dvec_clear(&w->pivot_row, clock);
    rec->tol = w->tol_ratio;
    rec->pivot_tol = 1e-8;
    rec->chosen = -1;
    const int st = phase == 1 ? ratio_dual_phase1(env, rec, lp, dir, &w->rho, &w->pivot_row, 1e75, infeas)
                              : ratio_dual(env, rec, lp, dir, &w->rho, &w->pivot_row, 1e75, infeas);
    const int32_t q = rec->chosen;
    if (st != 0 || q < 0 || rec->step * rec->largest_pivot < -1e-10) continue;
    const double aq = w->pivot_row.values[q];
    if (aq == 0.0) continue;
    const double step = -(dj[q] / aq);
    SparseVec col;
    ftran_spike(env, lp, q, alpha, &col);
    sw->last_leave_row = p;
    const bool ok = stable_pivot(env, lp, p, &col, alpha->values[p]);
    clear_update_vectors(lp->factor);
    if (!ok) continue;
    for (int32_t k = 0; k < alpha->nnz; ++k)
      if (alpha->values[alpha->indices[k]] != 0.0) posmark[alpha->indices[k]] = 1;
    // Reduced costs of the dual step; the leaving column's own.
    for (int32_t k = 0; k < w->pivot_row.nnz; ++k) {
      const int32_t c = w->pivot_row.indices[k];
      if (stat[c] != 1) dj[c] += step * w->pivot_row.values[c];
    }
    const int32_t left = head[p];
    dj[left] = leave_stat == 2 ? step : -step;
    dj[q] = kPriceNoCandidate;
    map_exchange(lp, left, q, p);
    stat[left] = leave_stat;
    stat[q] = 1;
    head[p] = q;
    price_rowcopy_remove_column(lp, q, clock);
    if (left < d->icols) price_rowcopy_append_column(lp, left, clock);
    if (w->perturb.state != 0 && left < d->icols) perturb_cost(&w->perturb, env, lp, left);
    if (phase == 2) {
      // Bound flips of the long step move the basic values.
      SparseVec flips{0, w->flips.indices, w->flips.values};
      flips.count = ratio_dual_flips(rec, flips.indices, clock);
      if (flips.count > 0) {
        for (int32_t k = 0; k < flips.count; ++k) {
          const int32_t c = flips.indices[k];
          stat[c] = stat[c] == 0 ? 2 : 0;
          dj[c] = -dj[c];
          price_column_status_changed(lp, c);
        }
        baseupd_flip_distances(&flips, lp, clock);
        price_rowcopy_flip_columns(lp, flips.count, flips.indices, marker, clock);
        follow_nonbasic_change(env, lp, &flips, &combined, marker, &sc.change);
      }
      w->flips.count = 0;
      s->dscalar[0] += sense * rec->objchange;
    } else {
      // The phase-1 values of the columns the step passed (the entering
      // column among them) and of the leaving column; the basic values
      // follow their changes.
      changes.count = 0;
      baseupd_dual_phase1_refresh(&changes, lp, 1, q, clock, rec->step, w->tol_ratio);
      baseupd_dual_phase1_refresh(&changes, lp, 0, left, clock, rec->step, w->tol_ratio);
      if (w->box_value[q] != 0.0) {
        // An entering column outside the groups: basic, it has no value.
        sparse_vec_append(&changes, q, -w->box_value[q]);
        w->box_value[q] = 0.0;
        w->box_lower[q] = w->box_upper[q] = 0;
      }
      if (changes.count > 0) follow_nonbasic_change(env, lp, &changes, &combined, marker, &sc.change);
      // The phase-1 value is the sum of dual infeasibilities, which the
      // step lowers, as in the basis update.
      s->dscalar[0] -= rec->objchange;
    }
    count_push(env, lp, pushes, phase, q, left, true);
    ++pushes;
  }
  sparse_vec_free(env, &changes);
  push_scratch_free(env, &sc);
  int st = callback_limits_check_ticks(env);
  if (st != 0) return st;
  if (pushes >= kAnotherBatch && tried_all) *again = 1;
  superbas_list_prune(&s->plist, stat, clock);
  price_set_cost_vector(lp, clock);
  doptutil_set_basic_costs(lp, d->lb, d->ub, clock);
  st = dualopt_refactor(env, lp);
  if (st != 0) return st;
  if (w->phase == 1) {
    // The phase is decided again, or the phase-1 values of every column
    // rebuilt from the refactorised reduced costs; the right-hand side of
    // the basic values follows.
    if (s->dscalar[0] >= double(m) * w->tol_dual) {
      st = doptutil_try_phase2(env, lp, 1, w->tol_dual);
      if (st != 0) return st;
    } else {
      for (int32_t j = 0; j < N; ++j) doptutil_remark_column(lp, j, w->tol_ratio);
      doptutil_nonbasic_rhs(lp, sw->drow, clock);
      s->dscalar[0] = doptutil_phase_objective(lp, 1, 1, clock);
    }
    baseupd_solve_basic_values(lp, sw->drow, clock);
  } else {
    dualopt_recompute_basic(lp, clock);
  }
  st = progress_check(&w->progress, env, lp);
  if (st != 0) return st;
  batch_log(env, lp, timer, true);
  return 0;
}

int dopivot_dual(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  if (lp == nullptr || lp->lpdata == nullptr || lp->dual == nullptr || lp->simplex == nullptr ||
      lp->solution == nullptr)
    return 1009;
  DualSimplexWork *w = lp->dual;
  const LpData *d = lp->lpdata;
  DetClock *clock = detmt_env_clock(env);
  // Under the automatic pricing only on the iterations its sampling marks.
  if (dualopt_push_due(lp) == 0 && w->pricing == 0) return 0;
  if (int64_t(d->cols) > int64_t(d->rows) + 1) return 0;
  if (gate_ratio(env, lp, d->cols, d->rows) < 500) return 0;
  if (w->pricing != 0 && w->pricing != 1 && w->pricing != 4 && w->pricing != 5) return 0;
  const int64_t it0 = iterations(lp);
  const int32_t longstep = w->ratio != nullptr ? w->ratio->longstep : 0;
  // A dynamic row subset is suspended for the push: every row comes back,
  // and a factor that took the rows as updates is rebuilt so that the
  // batches start from a fresh one.
  const int32_t out = siftprice_rows_out(lp);
  int st = dynrows_suspend(env, lp);
  if (st != 0) {
    dynrows_resume(env, lp);
    return st;
  }
  if (out > 0 && (lp->factor == nullptr || !lp->factor->valid || lp->factor->updates > 0)) {
    st = dualopt_refactor(env, lp);
    if (st != 0) {
      dynrows_resume(env, lp);
      return st;
    }
    dualopt_recompute_basic(lp, clock);
    dprice_invalidate(w);
  }
  // Basic values recomputed when a recompute is pending and not held.
  if (w->recompute_request != 0 && w->recompute_hold == 0) dualopt_recompute_basic(lp, clock);
  int32_t again = 1;
  while (again != 0) {
    dopivot_set_last_phase(lp, w->phase);
    // The phase-1 ratio test takes single steps.
    if (w->ratio != nullptr && w->phase == 1) w->ratio->longstep = 0;
    st = dopivot_dual_batch(env, lp, timer, &again);
    if (w->ratio != nullptr && longstep != 0) w->ratio->longstep = 1;
    if (st != 0) {
      dynrows_resume(env, lp);
      return st;
    }
  }
  if (iterations(lp) != it0) sdprice_invalidate_norms(lp);
  return dynrows_resume(env, lp);
}
