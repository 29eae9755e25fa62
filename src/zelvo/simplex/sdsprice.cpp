// Dual steepest-edge norms: initial row and full-space norms of the
// current basis with the singleton shortcut, refresh of single rows, and
// discarding.
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/sdsprice.h"

using namespace pricecore;

namespace {

bool display(ZLVENV *env) {
  int32_t v = 0;
  if (env != nullptr) zlvparams_get_int(env, ZLV_PARAM_SIMDISPLAY, &v);
  return v != 0;
}

// The text goes through a "%s" format, so a percent sign in it is printed as it stands.
void say(ZLVENV *env, const char *text) {
  ZLVCHNL *ch = env_results_channel(env);
  if (ch == nullptr) return;
  message_printf(env, ch, "%s", text);
  message_flush_channel(ch);
}

// Row norm ||rho_i||^2, or the full-space norm ||rho_i||^2 + 1 + ||rho_i A_N||^2.
double position_norm(ZLVLP *lp, int32_t i, bool full, DetClock *clock) {
  // Solves for row i of the basis inverse and sums its squares: a row (0.5, 0.5) gives 0.5. In
  // full mode the row is also multiplied by the nonbasic columns. Both results live in scratch
  // vectors of the dual work record, so a caller must not hold anything in w->rho or w->pivot_row
  // across the call.
  DualSimplexWork *w = lp->dual;
  LuFactor *f = lp->factor;
  SparseVec *rho = &w->rho;
  lu_visit(f, [&]<class R, class I>() { solve_btran_unit<R, I>(lu_as<R, I>(f), rho, i, clock); });
  double s = sparse_vec_sumsq(rho, clock);
  if (full) {
    price_row_times_matrix(&w->pivot_row, rho, lp->rowwise, solution_colstat(lp->solution), nullptr, clock);
    s += 1.0 + sparse_dvec_sumsq(&w->pivot_row, clock);
    // The scratch vectors are emptied again before returning, so that the next position does not
    // start with entries of this one.
    sparse_dvec_clear(&w->pivot_row, clock);
  }
  rho->count = 0;
  // A sum of exactly zero is replaced, so a computed norm is never zero. The substitute is still
  // below the 1e-10 under which sdsprice_refresh_norms computes a norm again.
  return s == 0.0 ? 1e-13 : s;
}

// Norms by the singleton shortcut and BTRANs; the termination status.
int compute_norms(ZLVENV *env, ZLVLP *lp, bool full, DetClock *clock) {
  // If row r of the basis has a single entry v, at position i, then row i of the inverse is the
  // unit row r divided by v, and its norm follows without a solve. With v = 2 the row norm is
  // 0.25. The remaining positions each cost a BTRAN through position_norm.
  DualWeightedPricing *rec = lp->dual->weighted;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  const int32_t *head = solution_head(lp->solution);
  const int32_t *stat = solution_colstat(lp->solution);
  double *norm = rec->norm;
  Allocator *a = alloc_of(env);
  auto *count = static_cast<int32_t *>(zlvsys_calloc(a, size_t(m > 0 ? m : 1), sizeof(int32_t)));
  auto *pos = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(m > 0 ? m : 1)));
  auto *val = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(m > 0 ? m : 1)));
  // Positions still to be computed are recognised by value. Row norms are positive and start from
  // -1, so the limit is 0; full norms are at least 1 and start from 0, so the limit is 1.
  const double unset = full ? 1.0 : 0.0;
  for (int32_t i = 0; i < m; ++i) norm[i] = full ? 0.0 : -1.0;
  // The scratch arrays serve the shortcut only. When one of them is missing, every position keeps
  // its marker and is solved for below, which is slower but not an error.
  if (count != nullptr && pos != nullptr && val != nullptr) {
    // The scan is charged: one tick per position, per entry met and per
    // row of the singleton pass.
    uint64_t work = 2 * uint64_t(m > 0 ? m : 0);
    for (int32_t i = 0; i < m; ++i) {
      SparseVec col;
      sparse_get_column(lp, head[i], &col);
      // A basic column numbered wcols or higher counts as having entry 1, whatever value is stored
      // for it.
      const bool unit = head[i] >= d->wcols;
      work += uint64_t(col.count > 0 ? col.count : 0);
      for (int32_t k = 0; k < col.count; ++k) {
        const int32_t r = col.indices[k];
        // A later entry overwrites the position and value of an earlier one in the same row. They
        // are therefore meaningful only where the count ends at 1, and the arrays need no initial
        // values.
        count[r] += 1;
        pos[r] = i;
        val[r] = unit ? 1.0 : col.values[k];
      }
    }
    for (int32_t r = 0; r < m; ++r) {
      if (count[r] != 1) continue;
      const double v2 = val[r] * val[r];
      // The full form is 1/v² for the inverse row, plus 1, plus the nonbasic part of row r divided
      // by v². With v = 2 and a nonbasic sum of 7 this gives 8/4 + 1 = 3.
      norm[pos[r]] = full ? (price_row_norm2_nonbasic(lp->rowwise, stat, r, clock) + 1.0) / v2 + 1.0 : 1.0 / v2;
    }
    detclock_charge(clock, work);
  } else {
    for (int32_t i = 0; i < m; ++i) norm[i] = full ? 0.0 : -1.0;
  }
  zlvsys_free(a, &count);
  zlvsys_free(a, &pos);
  zlvsys_free(a, &val);
  for (int32_t i = 0; i < m; ++i) {
    if (!(norm[i] < unset)) continue;
    norm[i] = position_norm(lp, i, full, clock);
    // The check comes after each solve, so a stop leaves the later positions with their markers.
    // Callers must not treat the array as complete on a nonzero return.
    const int st = callback_check_termination(env);
    if (st != 0) return st;
  }
  return 0;
}

// True when no basic column lies below wcols, which includes a problem without rows.
bool slack_basis(const ZLVLP *lp) {
  const int32_t *head = solution_head(lp->solution);
  for (int32_t i = 0; i < lp->lpdata->rows; ++i)
    if (head[i] < lp->lpdata->wcols) return false;
  return true;
}

}  // namespace

namespace {

// Norms stored with the basis record, taken over by the basic variables of
// the current head (each stored norm serves one position at most); missing
// ones are computed. False when the scratch arrays cannot be had.
bool reuse_stored_norms(ZLVENV *env, ZLVLP *lp, DetClock *clock) {
  // Spreads the stored norms over two arrays, by column and by row, then lets each basis position
  // collect its own. This makes the result independent of the order in which the head lists the
  // variables.
  DualSimplexWork *w = lp->dual;
  DualWeightedPricing *rec = w->weighted;
  const LpData *d = lp->lpdata;
  const BasisRecord *b = lp->basis;
  const int32_t m = d->rows, n = d->cols;
  Allocator *a = alloc_of(env);
  double *per_col = static_cast<double *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(double)));
  double *per_row = static_cast<double *>(zlvsys_calloc(a, size_t(m > 0 ? m : 1), sizeof(double)));
  // This return comes before any norm is written, so the caller can go on to compute them from
  // scratch.
  if (per_col == nullptr || per_row == nullptr) {
    zlvsys_free(a, &per_col);
    zlvsys_free(a, &per_row);
    return false;
  }
  if (display(env) && lp->solution->lscalar[0] == 0) say(env, "Reinitializing dual norms . . .\n");
  for (int32_t p = 0; p < b->last_word; ++p) {
    // A nonnegative key is a column. A negative one stands for a row: -1 is row 0 and -3 is row 2.
    // Keys outside the current dimensions are passed over.
    const int32_t k = b->rowint[p];
    if (k >= 0 && k < n)
      per_col[k] = b->dnorm[p];
    else if (k < 0 && -1 - k < m)
      per_row[-1 - k] = b->dnorm[p];
  }
  const int32_t *head = solution_head(lp->solution);
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = head[i];
    double *slot = nullptr;
    if (k >= 0 && k < n) {
      slot = &per_col[k];
    } else if (k >= n && k < d->icols_art) {
      // Range, slack and artificial columns stand for the row of their entry.
      SparseVec col;
      sparse_get_column(lp, k, &col);
      if (col.count > 0 && col.indices[0] >= 0 && col.indices[0] < m) slot = &per_row[col.indices[0]];
    }
    // The slot is zeroed once taken. A second position that maps to the same row then gets 0, as
    // does one with no slot, and falls under the 1e-10 test below.
    rec->norm[i] = slot != nullptr ? *slot : 0.0;
    if (slot != nullptr) *slot = 0.0;
  }
  zlvsys_free(a, &per_col);
  zlvsys_free(a, &per_row);
  const int32_t mode = w->pricing;
  const bool row_mode = mode == 0 || mode == 2 || mode == 4 || mode == 5;
  int64_t computed = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (!(rec->norm[i] < 1e-10)) continue;
    ++computed;
    // Mode 3 needs the full-space norm and the row modes the plain one; mixing the two in one
    // array would make the positions incomparable.
    if (row_mode || mode == 3) rec->norm[i] = position_norm(lp, i, mode == 3, clock);
  }
  detclock_charge(clock, 3 * uint64_t(m) + uint64_t(b->last_word));
  if (computed > 0 && display(env) && env_results_channel(env) != nullptr)
    message_printf(env, env_results_channel(env), "Computed %lld new norms.\n", (long long)computed);
  rec->norms_valid = 1;
  return true;
}

}  // namespace

void sdsprice_init_norms(ZLVENV *env, ZLVLP *lp, int *status, int32_t reuse) {
  DualSimplexWork *w = lp->dual;
  // On this return, and after a successful reuse, *status is not written, so the caller has to
  // give it a value beforehand.
  if (w == nullptr || w->weighted == nullptr || w->weighted->norms_valid) return;
  DualWeightedPricing *rec = w->weighted;
  DetClock *clock = clock_of(env);
  const int32_t m = lp->lpdata->rows;
  const int32_t mode = w->pricing;
  int st = 0;
  // Every path below may solve with the factor; without a valid one the
  // solves would read a missing or stale factor.
  if (lp->factor == nullptr || !lp->factor->valid) {
    if (status != nullptr) *status = 1258;
    return;
  }
  // Stored norms come first because they save most of the solves. If the reuse fails for memory,
  // control falls through to the initialisation by mode.
  if (reuse != 0 && ouris_has_dnorms(lp) && reuse_stored_norms(env, lp, clock)) return;
  // These cases start from unit weights without a solve, even when the basis is not a slack basis.
  if (mode == 4 || ((mode == 0 || mode == 5) && w->advanced)) {
    for (int32_t i = 0; i < m; ++i) rec->norm[i] = 1.0;
  } else if (mode == 0 || mode == 2 || mode == 5) {
    // With only unit columns in the basis each row of the inverse has a single entry of size 1, so
    // its norm is 1.
    if (slack_basis(lp)) {
      for (int32_t i = 0; i < m; ++i) rec->norm[i] = 1.0;
    } else {
      if (display(env) && !w->for_primal) say(env, "Initializing dual steep norms . . .\n");
      st = compute_norms(env, lp, false, clock);
    }
  } else if (mode == 3) {
    if (slack_basis(lp)) {
      const int32_t *head = solution_head(lp->solution);
      const int32_t *stat = solution_colstat(lp->solution);
      // This is the full-norm formula of compute_norms with v = 1: the nonbasic sum plus 1, plus
      // 1. A nonbasic sum of 9 gives 11. The row is looked up from the slack's column number
      // relative to wcols.
      for (int32_t i = 0; i < m; ++i)
        rec->norm[i] = price_row_norm2_nonbasic(lp->rowwise, stat, lp->lpdata->slack_rows[head[i] - lp->lpdata->wcols], clock) + 2.0;
    } else {
      if (display(env)) say(env, "Initializing dual full norms . . .\n");
      st = compute_norms(env, lp, true, clock);
    }
  }
  // Modes 1 and 6 compute nothing; their norms count as initialised.
  if (status != nullptr) *status = st;
  // After a termination the norms are only partly filled, so they stay invalid and a later call
  // starts over.
  if (st == 0) rec->norms_valid = 1;
}

// Marks the listed rows and then computes whatever is marked. It works only on norms already
// valid, since otherwise the initialisation has to come first.
void sdsprice_refresh_norms(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *rows) {
  DualSimplexWork *w = lp->dual;
  if (w == nullptr || w->weighted == nullptr || !w->weighted->norms_valid) return;
  DualWeightedPricing *rec = w->weighted;
  DetClock *clock = clock_of(env);
  const int32_t m = lp->lpdata->rows;
  // A fill of 1 is itself the new weight and survives the loop below. A fill of 0 is under 1e-10
  // and so requests a fresh norm.
  const double fill = (rec->mode == 1 || rec->mode == 4 || rec->mode == 5) ? 1.0 : 0.0;
  for (int32_t k = 0; k < count; ++k)
    if (rows[k] >= 0 && rows[k] < m) rec->norm[rows[k]] = fill;
  const int32_t mode = w->pricing;
  const bool row_mode = mode == 0 || mode == 2 || mode == 4 || mode == 5;
  if (!row_mode && mode != 3) return;
  // The loop runs over all rows, not just the listed ones, so any other norm that has dropped
  // below 1e-10 is renewed too.
  for (int32_t i = 0; i < m; ++i)
    if (rec->norm[i] < 1e-10) rec->norm[i] = position_norm(lp, i, mode == 3, clock);
}

void dualprice_reset_weights(DualWeightedPricing *rec, int32_t mode, DetClock *clock) {
  if (rec == nullptr || mode != 0) return;
  for (int32_t i = 0; i < rec->m; ++i) rec->norm[i] = 1.0;
  detclock_charge(clock, uint64_t(rec->m > 0 ? rec->m : 0));
}

void dualprice_init_weights(ZLVENV *env, DualWeightedPricing *rec, ZLVLP *lp, DetClock *clock) {
  DualSimplexWork *w = lp != nullptr ? lp->dual : nullptr;
  // compute_norms writes to the record attached to lp, so a record other than that one is refused;
  // its weights would otherwise stay unset.
  if (rec == nullptr || w == nullptr || w->weighted != rec || lp->factor == nullptr || !lp->factor->valid)
    return;
  compute_norms(env, lp, false, clock);
  // With 50 rows the cap is 10: a norm of 37 becomes 10, and a position still at the marker -1
  // becomes 1. The marker is replaced first, which is also why the status of compute_norms can be
  // ignored.
  const double cap = 0.2 * double(rec->m);
  for (int32_t i = 0; i < rec->m; ++i) {
    if (rec->norm[i] < 0.0) rec->norm[i] = 1.0;
    if (rec->norm[i] > cap) rec->norm[i] = cap;
  }
  // Clearing the flag keeps capped weights from being taken for true norms by sdsprice_init_norms,
  // which then computes them anew.
  rec->norms_valid = 0;
  detclock_charge(clock, uint64_t(rec->m > 0 ? rec->m : 0));
}

int price_killdnorms(ZLVENV *env, ZLVLP *lp) {
  if (lp->probtype == 3 || lp->probtype == 8 || lp->probtype == 13) return 1023;
  sdprice_invalidate_norms(lp);
  BasisRecord *b = lp->basis;
  // Keys and norms are read in step by reuse_stored_norms, up to last_word, so both arrays and the
  // length are dropped together.
  if (ouris_has_dnorms(lp)) {
    Allocator *a = alloc_of(env);
    zlvsys_free(a, &b->dnorm);
    zlvsys_free(a, &b->rowint);
    b->last_word = 0;
  }
  return 0;
}
