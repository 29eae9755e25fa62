// Presolve of a continuous QP: the schedule of row and column reductions
// over a presolve state in mode 4, the separable-column reduction, and the
// Q of the state and of the presolved problem.
#include "zelvo/qp/qppreso.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/aggregat.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/presolve_parallel.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_summary.h"
#include "zelvo/qp/qp.h"
#include "zelvo/qp/qpload.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Zeroed room for n elements, at least one, so that null signals failure even for an empty array.
template <typename T>
T *alloc_zero(Allocator *a, int64_t n) {
  return static_cast<T *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(T)));
}

// The state keeps Q either as a diagonal or as columns. Code below picks the form by testing
// q_start, so q_diag may be read without a test once this holds and q_start is null.
bool state_has_q(const PresolveState *ps) { return ps->q_diag != nullptr || ps->q_start != nullptr; }

}  // namespace

// Copies Q into arrays sized by the state's column capacity. On an error the arrays already
// allocated stay in ps, and has_q is set only at the end.
int qppreso_load_state(ZLVENV *env, ZLVLP *lp, PresolveState *ps) {
  const QMatrix *q = lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
  // Dual forms of the problem do not carry Q.
  ps->dual_mode = -1;
  if (q == nullptr) return 0;
  Allocator *a = env->allocator;
  const int32_t n = lp->lpdata->cols < ps->ncols ? lp->lpdata->cols : ps->ncols;
  const int32_t cc = ps->col_capacity;
  if (ps->col_lock == nullptr && (ps->col_lock = alloc_zero<int32_t>(a, cc)) == nullptr) return 1001;
  uint64_t work = uint64_t(n);
  if (q->diagonal) {
    if ((ps->q_diag = alloc_zero<double>(a, cc)) == nullptr) return 1001;
    for (int32_t j = 0; j < n; ++j) {
      const double v = q->diag != nullptr ? q->diag[j] : 0.0;
      ps->q_diag[j] = v;
      // Marks the column as quadratic for the other reductions; qppreso_reduce masks this bit out,
      // as it handles the quadratic term itself.
      if (v != 0.0) ps->col_lock[j] |= PRESOLVE_LOCK_QOBJ;
    }
    ps->q_nnz = q->nquad;
  } else {
    int64_t nnz = 0;
    for (int32_t j = 0; j < n; ++j) nnz += q->cnt[j];
    ps->q_start = alloc_zero<int64_t>(a, int64_t(cc) + 1);
    ps->q_count = alloc_zero<int32_t>(a, cc);
    ps->q_rowidx = alloc_zero<int32_t>(a, nnz);
    ps->q_value = alloc_zero<double>(a, nnz);
    if (!ps->q_start || !ps->q_count || !ps->q_rowidx || !ps->q_value) return 1001;
    int64_t at = 0;
    for (int32_t j = 0; j < n; ++j) {
      // Columns are packed, squeezing out gaps left in Q's storage: starts {0, 5} with counts {3,
      // 2} become starts {0, 3}.
      ps->q_start[j] = at;
      for (int64_t k = q->beg[j]; k < q->beg[j] + q->cnt[j]; ++k) {
        // Rows index the state's column arrays later on, so one outside the n loaded columns is
        // refused.
        if (q->rowind[k] < 0 || q->rowind[k] >= n) return 1200;
        ps->q_rowidx[at] = q->rowind[k];
        ps->q_value[at] = q->val[k];
        ++at;
      }
      ps->q_count[j] = int32_t(at - ps->q_start[j]);
      if (ps->q_count[j] > 0) ps->col_lock[j] |= PRESOLVE_LOCK_QOBJ;
    }
    // Capacity beyond the loaded columns reads as empty columns starting at the total, up to and
    // including the extra end position cc.
    for (int32_t j = n; j <= cc; ++j) ps->q_start[j] = at;
    ps->q_nnz = at;
    work += uint64_t(at);
  }
  ps->has_q = 1;
  detclock_charge(detmt_env_clock(env), 2 * work);
  return 0;
}

// Fixes each eligible column by comparing its objective at the bounds and at the stationary point,
// then passes the state to the empty-column step. That step also runs alone when the reduce
// setting is neither 2 nor 3 or there is no Q.
int qppreso_reduce(ZLVENV *env, ZLVLP *, PresolveState *ps) {
  if (!(ps->reduce == 2 || ps->reduce == 3) || !state_has_q(ps)) return presolve_empty_columns(env, ps);
  const double s = ps->obj_sense;
  uint64_t work = 0;
  int status = 0;
  for (int32_t j = 0; j < ps->ncols && status == 0; ++j) {
    const double l = ps->lb[j], u = ps->ub[j];
    ++work;
    // Skips columns that are fixed or nearly so, those with row entries (positive count) and those
    // already removed (negative count).
    if (u - l < 1e-10 || ps->col_count0[j] != 0) continue;
    double q = 0.0;
    if (ps->q_start != nullptr) {
      // A single entry on the diagonal means no cross terms, so the column's objective does not
      // depend on other columns.
      if (ps->q_count[j] != 1 || ps->q_rowidx[ps->q_start[j]] != j) continue;
      q = ps->q_value[ps->q_start[j]];
    } else {
      q = ps->q_diag[j];
    }
    if (q == 0.0) continue;
    const double c = ps->obj[j];
    // The sense times ½·q·x² + c·x, so that smaller is better for either sense.
    auto f = [&](double x) { return s * x * (q * x / 2 + c); };
    double value = 0.0, F = 0.0;
    bool interior = false;
    {
      const double fu = f(u), fl = f(l);
      // Start from the better bound; a tie goes to the lower one.
      value = fu >= fl ? l : u;
      F = fu >= fl ? fl : fu;
    }
    // With sense 1, q = 2, c = -6 and bounds 0 and 10, the bounds give 0 and 40, and xs = 3 gives
    // -9, so the column is fixed at 3. Where the curve bends the other way xs is a maximum, and
    // the comparison with F keeps the bound unless they tie.
    const double xs = -c / q;
    if (l <= xs && xs <= u) {
      if (ps->ctype != nullptr && ps->ctype[j] != 'C') {
        // A column of another type than 'C' tries the whole numbers on both sides of xs. With q =
        // 2 and c = -7, xs is 3.5 and both 3 and 4 give -12; the tie goes to 4. When k + 1 equals
        // u, it has already been tried as a bound.
        const double k = std::floor(xs);
        if (F >= f(k)) value = k;
        const double Fp = std::fmin(F, f(k));
        if (k + 1 < u && f(k + 1) <= Fp) value = k + 1;
      } else if (F >= f(xs)) {
        value = xs;
        interior = true;
      }
    }
    // An infinite bound is never a value: such a column stays.
    if (!(std::fabs(value) < 1e20)) continue;
    // Sources that forbid moving the column one way or the other.
    const int32_t lock = ps->col_lock != nullptr ? (ps->col_lock[j] & ~PRESOLVE_LOCK_QOBJ) : 0;
    // The mask is the union of the two tested next. A column with such a lock is fixed only at its
    // lower bound with no 0x24924 bit set, or at its upper bound with no 0x12492 bit set; a value
    // strictly between the bounds does not pass.
    if ((lock & 0x36db6) != 0) {
      const bool ok = (value <= l && (lock & 0x24924) == 0) || (value >= u && (lock & 0x12492) == 0);
      if (!ok) continue;
    }
    ps->lb[j] = ps->ub[j] = value;
    // A stationary point inside the range gets its own record. Bound and whole-number values just
    // leave equal bounds behind for the empty-column step at the end.
    if (interior)
      status = preutil_push_qp_fixed_column(env, ps, j, value, 0.0);
    work += 8;
  }
  detclock_charge(detmt_env_clock(env), work);
  if (status != 0) return status;
  return presolve_empty_columns(env, ps);
}

// Three nested levels drive the reductions: sweeps of cheap steps run until one removes nothing,
// passes add duplicate and implied-bound checks, and rounds add the aggregator. An outer loop
// restarts it all after a late dependency check that removed rows. Once a status is non-zero, the
// breaks lead out to the common cleanup.
int qppreso_run(ZLVENV *env, ZLVLP *lp) {
  TimerRecord timer{};
  zeit_timer_start(env, &timer);
  int status = preutil_create_presolve(env, lp, nullptr, 4, 0, 0);
  PresolveState *ps = lp->presolve;
  int32_t saved[4] = {0, 0, 0, 0};
  bool saved_set = false;
  uint64_t passes_total = 0;
  if (status == 0 && ps == nullptr) status = 1001;
  if (status == 0) {
    // These four settings are overridden for the run and put back before returning, so the state
    // keeps the caller's values.
    saved[0] = ps->reduce;
    saved[1] = ps->linear;
    saved[2] = ps->reformulations;
    saved[3] = ps->dependency;
    saved_set = true;
    ps->reduce = 3;
    ps->linear = 1;
    ps->reformulations = 3;
    // Negative settings mean automatic: one aggregator call and, in effect, unlimited passes. With
    // presolve off, one pass without the aggregator remains.
    int32_t agg_limit = ps->aggregator < 0 ? 1 : ps->aggregator;
    int32_t pass_limit = ps->num_passes < 0 ? 2100000000 : ps->num_passes;
    if (ps->presolve_on == 0) {
      agg_limit = 0;
      pass_limit = 1;
    }
    DetClock *clock = detmt_env_clock(env);
    // Dependency 1 checks for dependent rows before the reductions, 2 after them, and 3 does both.
    if (ps->dependency == 1 || ps->dependency == 3) status = presolve_dependent_rows(env, lp, 0);
    int32_t T = 0;
    bool at_limit = false;
    while (status == 0) {
      // Start, and restart after a final dependency check removed rows.
      preutil_row_activities(ps, clock);
      status = qppreso_reduce(env, lp, ps);
      if (status == 0) status = presolve_empty_rows(env, ps);
      if (status == 0) status = presolve_duplicate_columns(env, lp);
      if (status != 0) break;
      // Substitution count at the last round; growth beyond it is what earns another round of
      // passes. T and P run on across rounds and are reset only by a restart.
      int64_t S = ps->agg_substitutions;
      T = 0;
      int32_t P = 0;
      at_limit = false;
      for (;;) {
        const int32_t R0 = ps->rows_removed, C0 = ps->cols_removed;
        bool implied_changed = false;
        int32_t r_prev = R0, c_prev = C0;
        bool first = true;
        while (P < pass_limit) {
          if ((status = preutil_presolve_progress(env, lp, &timer)) != 0) break;
          if ((status = presolve_duplicate_columns(env, lp)) != 0) break;
          if ((status = presolve_duplicate_rows(env, lp)) != 0) break;
          // Compares with the counts at the end of the previous pass, so quiet means the duplicate
          // checks have just removed nothing.
          const bool quiet = ps->rows_removed == r_prev && ps->cols_removed == c_prev;
          if (quiet && !first && !implied_changed) {
            ++P;
            break;
          }
          int sweeps = 0;
          for (;;) {
            const int32_t r_in = ps->rows_removed, c_in = ps->cols_removed;
            ++sweeps;
            if ((status = preutil_presolve_progress(env, lp, &timer)) != 0) break;
            if ((status = presolve_slack_singletons(env, ps)) != 0) break;
            if ((status = presolve_singleton_rows(env, ps)) != 0) break;
            if ((status = presolve_dual_columns(env, ps)) != 0) break;
            if ((status = presolve_free_column_singletons(env, ps)) != 0) break;
            if ((status = presolve_forcing_rows(env, ps)) != 0) break;
            if ((status = presolve_empty_rows(env, ps)) != 0) break;
            // A sweep ends the loop by removing nothing, so sweeps is 1 exactly when the cheap
            // steps found no work at all.
            if (ps->rows_removed == r_in && ps->cols_removed == c_in) break;
          }
          if (status != 0) break;
          // Reached when the last implied-bound step did remove something but neither the
          // duplicate checks nor the sweep could build on it. This pass is not counted.
          if (sweeps == 1 && quiet && !first) break;
          const int32_t r_b = ps->rows_removed, c_b = ps->cols_removed;
          // Runs once the cheap steps have settled; if it removes something, another pass follows,
          // unless the limit is reached, to use the result.
          if ((status = presolve_implied_bound_rows(env, ps)) != 0) break;
          implied_changed = ps->rows_removed != r_b || ps->cols_removed != c_b;
          ++P;
          r_prev = ps->rows_removed;
          c_prev = ps->cols_removed;
          first = false;
          if (P >= pass_limit) break;
          if (sweeps == 1 && !implied_changed) break;
        }
        if (status != 0) break;
        at_limit = P >= pass_limit;
        // The aggregator runs the first time regardless, and later only if the passes of this
        // round removed a row or column. With a limit of 1, a successful call leads to one more
        // round of passes and then the end.
        if (T < agg_limit && (T == 0 || ps->rows_removed != R0 || ps->cols_removed != C0)) {
          const int64_t before = ps->agg_substitutions;
          status = aggregat_aggregate(env, lp, &timer, 1);
          // Substitutions can leave rows and columns without entries, which are cleared before the
          // next round.
          if (status == 0 && ps->agg_substitutions > before) {
            status = presolve_empty_columns(env, ps);
            if (status == 0) status = presolve_empty_rows(env, ps);
          }
          ++T;
          if (status != 0) break;
        }
        if (ps->agg_substitutions > S) {
          S = ps->agg_substitutions;
          continue;
        }
        break;
      }
      passes_total += uint64_t(P);
      if (status != 0) break;
      if (zlvparams_int_or(env, 1043, 1) != 0) {
        if (T == 1) message_printf(env, env_results_channel(env), "Tried aggregator 1 time.\n");
        else message_printf(env, env_results_channel(env), "Tried aggregator %d times.\n", T);
      }
      if (ps->dependency == 2 || ps->dependency == 3) {
        // A run stopped by the pass limit ended on the implied-bound step with no sweep after it,
        // so empty rows are cleared before the count is taken.
        if (at_limit) status = presolve_empty_rows(env, ps);
        const int32_t before = ps->rows_removed;
        if (status == 0) status = presolve_dependent_rows(env, lp, 0);
        if (status == 0 && ps->rows_removed > before) {
          // Switching the check off lets the restart happen just once; the saved setting comes
          // back in the cleanup below.
          ps->dependency = 0;
          continue;
        }
      }
      break;
    }
    if (status == 0 && at_limit) status = presolve_empty_rows(env, ps);
    // The passes may have stripped further columns of their row entries, which makes them
    // candidates for the one-dimensional fixing now.
    if (status == 0) status = qppreso_reduce(env, lp, ps);
    if (status == 0) status = preutil_presolve_progress(env, lp, &timer);
    if (status == 0) {
      preutil_row_activities(ps, clock);
      status = preutil_summary(env, lp, ps);
    }
  }
  detclock_charge(detmt_env_clock(env), passes_total + 1);
  // Read again from lp and tested, since the steps above work through lp; it must come before the
  // failure path frees the state.
  if (saved_set && lp->presolve != nullptr) {
    lp->presolve->reduce = saved[0];
    lp->presolve->linear = saved[1];
    lp->presolve->reformulations = saved[2];
    lp->presolve->dependency = saved[3];
  }
  qp_dropfactor(env, lp);
  if (status != 0) preutil_free_presolve(env, lp);
  if (zlvparams_int_or(env, 1043, 1) != 0)
    zeit_print_elapsed(env, env_results_channel(env), "Presolve time = ", &timer, -1, nullptr);
  return preutil_status_to_error(status, 0);
}

int qppreso_check_removed(const PresolveState *ps) {
  if (!state_has_q(ps)) return 0;
  // Columns leave through the fixing records, which fold their quadratic
  // terms as they go; a removed column still holding Q entries went some
  // other way, and its terms would be lost: no presolved problem is built.
  for (int32_t k = 0; k < ps->ncols; ++k) {
    if (ps->col_count0[k] >= 0) continue;
    const bool quad = ps->q_start != nullptr ? ps->q_count[k] > 0 : ps->q_diag[k] != 0.0;
    if (quad) return 1103;
  }
  return 0;
}

// Renumbers the state's Q to the kept columns and loads it through qpload_copyquad, which copies
// the arrays, so the temporaries are freed here on success and failure alike.
int qppreso_install_presolved(ZLVENV *env, const PresolveState *ps, ZLVLP *presolved,
                              const int32_t *col_keep, int32_t n) {
  if (!state_has_q(ps) || presolved == nullptr) return 0;
  Allocator *a = env->allocator;
  int64_t total = 0;
  for (int32_t c = 0; c < n; ++c) {
    const int32_t j = col_keep[c];
    if (ps->col_count0[j] < 0) continue;
    // An upper bound used for allocation: entries whose row belongs to a removed column are
    // counted here but skipped in the copy.
    total += ps->q_start != nullptr ? ps->q_count[j] : (ps->q_diag[j] != 0.0 ? 1 : 0);
  }
  if (total == 0) {
    // Presolve took every quadratic term out; with hidden parameter 1087
    // at 0 the presolved problem stays a QP, with an empty Q.
    if (zlvparams_int_or(env, 1087, 1) != 0 || ouris_is_qp(presolved)) return 0;
    const int s = qp_newq(env, presolved);
    load_update_probtype(presolved);
    return s;
  }
  int32_t *pos = alloc_zero<int32_t>(a, ps->ncols);
  int64_t *beg = alloc_zero<int64_t>(a, n);
  int32_t *cnt = alloc_zero<int32_t>(a, n), *ind = alloc_zero<int32_t>(a, total);
  double *val = alloc_zero<double>(a, total);
  int status = pos && beg && cnt && ind && val ? 0 : 1001;
  if (status == 0) {
    // Maps state columns to presolved ones, -1 for those left out. Keeping {1, 3} of four gives
    // {-1, 0, -1, 1}, so an entry in row 3 of column 1 becomes row 1 of column 0.
    for (int32_t j = 0; j < ps->ncols; ++j) pos[j] = -1;
    for (int32_t c = 0; c < n; ++c) pos[col_keep[c]] = c;
    int64_t at = 0;
    for (int32_t c = 0; c < n; ++c) {
      const int32_t j = col_keep[c];
      // Set before the skip so that a column without entries still has a valid start.
      beg[c] = at;
      if (ps->col_count0[j] < 0) continue;
      if (ps->q_start == nullptr) {
        if (ps->q_diag[j] != 0.0) {
          ind[at] = c;
          val[at++] = ps->q_diag[j];
          cnt[c] = 1;
        }
        continue;
      }
      for (int64_t t = ps->q_start[j]; t < ps->q_start[j] + ps->q_count[j]; ++t) {
        const int32_t i = ps->q_rowidx[t];
        // qppreso_fold_fixed empties the fixed column but leaves its row entries in the other
        // columns, and they are dropped here. Their effect is already in the costs, so copying
        // them would count it twice. Symmetry survives, as the removed column is not copied
        // either.
        if (pos[i] < 0 || ps->col_count0[i] < 0) continue;
        ind[at] = pos[i];
        val[at++] = ps->q_value[t];
      }
      cnt[c] = int32_t(at - beg[c]);
    }
    detclock_charge(detmt_env_clock(env), 2 * uint64_t(ps->ncols) + 3 * uint64_t(n) + 2 * uint64_t(at));
    if (at > 0) status = qpload_copyquad(env, presolved, beg, cnt, ind, val);
  }
  zlvsys_free(a, &pos);
  zlvsys_free(a, &beg);
  zlvsys_free(a, &cnt);
  zlvsys_free(a, &ind);
  zlvsys_free(a, &val);
  return status;
}

// Uses symmetry: component j of Q·x is column j times x, so visiting the columns in qlist is
// enough.
void qppreso_add_qx(const ZLVLP *lp, const double *x, double scale, double *out, DetClock *clock) {
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->q == nullptr) return;
  const QMatrix *q = lp->qpdata->q;
  const LpData *d = lp->lpdata;
  const double *f = ouris_is_scaled(lp) ? d->act_colscale : nullptr;
  uint64_t work = 0;
  for (int32_t t = 0; t < q->nquad; ++t) {
    const int32_t j = q->qlist[t];
    if (j < 0 || j >= d->cols) continue;
    const double fj = f != nullptr ? f[j] : 1.0;
    double sum = 0.0;
    if (q->diagonal) {
      sum = q->diag[j] * fj * fj * x[j];
    } else {
      for (int64_t k = q->beg[j]; k < q->beg[j] + q->cnt[j]; ++k) {
        const int32_t i = q->rowind[k];
        // Multiplying by both column factors takes a stored entry back to the user's scaling: 0.5
        // stored with factors 2 and 4 counts as 4.
        sum += q->val[k] * (f != nullptr ? f[i] * fj : 1.0) * x[i];
      }
      work += uint64_t(q->cnt[j]);
    }
    out[j] += scale * sum;
  }
  detclock_charge(clock, 2 * work + uint64_t(q->nquad));
}

// Sums over all stored entries, so an off-diagonal pair counts from both sides and no ½ is
// applied. Q = [2 1; 1 2] with x = (1, 2) gives 2 + 2 + 2 + 8 = 14; the objective's quadratic term
// is half of that.
double qppreso_xqx(const ZLVLP *lp, const double *x, DetClock *clock) {
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->q == nullptr) return 0.0;
  const QMatrix *q = lp->qpdata->q;
  const LpData *d = lp->lpdata;
  const double *f = ouris_is_scaled(lp) ? d->act_colscale : nullptr;
  double z = 0.0;
  uint64_t work = 0;
  for (int32_t t = 0; t < q->nquad; ++t) {
    const int32_t j = q->qlist[t];
    if (j < 0 || j >= d->cols) continue;
    const double fj = f != nullptr ? f[j] : 1.0;
    if (q->diagonal) {
      z += q->diag[j] * fj * fj * x[j] * x[j];
    } else {
      for (int64_t k = q->beg[j]; k < q->beg[j] + q->cnt[j]; ++k) {
        const int32_t i = q->rowind[k];
        z += q->val[k] * (f != nullptr ? f[i] * fj : 1.0) * x[i] * x[j];
      }
      work += uint64_t(q->cnt[j]);
    }
  }
  detclock_charge(clock, 2 * work + uint64_t(q->nquad));
  return z;
}

double qppreso_state_diag(const PresolveState *ps, int32_t j) {
  if (ps->q_start == nullptr) return ps->q_diag != nullptr ? ps->q_diag[j] : 0.0;
  double v = 0.0;
  for (int64_t t = ps->q_start[j]; t < ps->q_start[j] + ps->q_count[j]; ++t)
    if (ps->q_rowidx[t] == j) v += ps->q_value[t];
  return v;
}

// The column's linear cost is not handled here. Once folded its Q column is empty, so a second
// call adds nothing and qppreso_check_removed accepts the removal.
void qppreso_fold_fixed(PresolveState *ps, int32_t j, double v, DetClock *clock) {
  if (!state_has_q(ps) || j < 0 || j >= ps->ncols) return;
  if (ps->q_start == nullptr) {
    ps->obj_offset += 0.5 * ps->q_diag[j] * v * v;
    ps->q_diag[j] = 0.0;
    return;
  }
  const int64_t b = ps->q_start[j], e = b + ps->q_count[j];
  for (int64_t t = b; t < e; ++t) {
    const int32_t k = ps->q_rowidx[t];
    // With Q(j,j) = 2, Q(k,j) = 3 and v = 2 the offset grows by 4 and the cost of k by 6; the
    // cross term has no ½ because its mirror entry in column k is covered too. A column k removed
    // earlier is skipped, since its own fold already put the shared term into the cost of j.
    if (k == j) ps->obj_offset += 0.5 * ps->q_value[t] * v * v;
    else if (ps->col_count0[k] >= 0) ps->obj[k] += ps->q_value[t] * v;
  }
  ps->q_count[j] = 0;
  detclock_charge(clock, 2 * uint64_t(e - b) + 1);
}
