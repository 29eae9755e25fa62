// Standard and weighted dual row pricing: keys of the basis positions,
// the dual superbasic list first, the row choice and the phase-1 column
// alternative.
#include <cmath>

#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/dheap.h"
#include "zelvo/simplex/dfprice.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dsprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/superbas.h"

using namespace pricecore;

namespace {

// Row count up to which the keys are scanned one by one; above it the candidate heap is used. The
// selection and both key updates test the same bound: if they differed, a selection could read a
// heap that missed key changes.
constexpr int32_t kScanRows = 200;
constexpr int32_t kHeapReset = 2;
constexpr int32_t kHeapScan = 1;

void charge(DetClock *clock, int64_t work) {
  if (work > 0) detclock_charge(clock, uint64_t(work));
}

int32_t phase_of(const ZLVLP *lp) { return lp->dual != nullptr && lp->dual->phase == 1 ? 1 : 2; }

double plain_key(const ZLVLP *lp, int32_t i, int32_t phase) {
  const SolutionRecord *s = lp->solution;
  return row_violation(solution_basicval(s)[i], basic_lower(s)[i], basic_upper(s)[i], phase);
}

// Squares the size but keeps the sign, since a more negative key marks a stronger candidate: -3
// becomes -9. Values of size 1e75 or more pass unsquared, which keeps the product from
// overflowing.
double squared_of(double v) { return std::fabs(v) < 1e75 ? v * std::fabs(v) : v; }

double squared_key(const ZLVLP *lp, int32_t i, int32_t phase) { return squared_of(plain_key(lp, i, phase)); }

// Every key of the m positions, plain or squared.
void all_keys(const ZLVLP *lp, double *key, int32_t m, int32_t phase, bool squared) {
  const SolutionRecord *s = lp->solution;
  const double *x = solution_basicval(s);
  const double *lo = basic_lower(s);
  const double *up = basic_upper(s);
  if (squared) {
    for (int32_t i = 0; i < m; ++i) key[i] = squared_of(row_violation(x[i], lo[i], up[i], phase));
  } else {
    for (int32_t i = 0; i < m; ++i) key[i] = row_violation(x[i], lo[i], up[i], phase);
  }
}

bool rejected(const int32_t *marks, int32_t i) { return marks != nullptr && marks[i] != 0; }

// The dual superbasic list's candidate position, or -1.
int32_t superbasic_row(const ZLVLP *lp, const int32_t *marks, int32_t phase, double t) {
  // Takes the listed position with the largest violation above t; the strict test keeps the
  // earlier list entry on ties. In phase 2 the sign of the stored list value picks the bound: with
  // bounds 0 and 4, x = 6 and a negative value, the violation is |6 - 4| = 2. Phase 1 measures |x|
  // instead.
  const SolutionRecord *s = lp->solution;
  const IndexValueList *l = &s->dlist;
  const double *x = solution_basicval(s);
  const double *lo = basic_lower(s);
  const double *up = basic_upper(s);
  int32_t best = -1;
  double bv = t;
  for (int32_t p = 0; p < l->count; ++p) {
    const int32_t i = l->index[p];
    if (i < 0 || i >= lp->lpdata->rows || rejected(marks, i)) continue;
    const double v = phase == 1 ? std::fabs(x[i])
                                : (l->value[p] < 0.0 ? std::fabs(x[i] - up[i]) : std::fabs(lo[i] - x[i]));
    if (v > bv) {
      bv = v;
      best = i;
    }
  }
  return best;
}

// Scan for the smallest key below the threshold (lowest position on ties).
int32_t scan_min(const double *key, int32_t m, const int32_t *marks, double threshold, DetClock *clock) {
  int32_t best = -1;
  double bv = threshold;
  for (int32_t i = 0; i < m; ++i) {
    if (key[i] < bv && !rejected(marks, i)) {
      bv = key[i];
      best = i;
    }
  }
  charge(clock, 2 * int64_t(m));
  return best;
}

// Weighted scan: most negative key/weight ratio (lowest position on ties).
int32_t scan_ratio(const double *key, const double *norm, int32_t m, const int32_t *marks,
                   DetClock *clock) {
  // The test key < r * wgt is key / wgt < r without a division, valid because wgt is positive; a
  // weight of zero or less counts as 1. With keys -4 and -9 and weights 1 and 3, r becomes -4,
  // then -9 < -12 fails and the first position stays. r starts at 0, so the caller must still
  // check the winner against its threshold.
  int32_t best = -1;
  double r = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    if (rejected(marks, i)) continue;
    const double wgt = norm[i] > 0.0 ? norm[i] : 1.0;
    if (key[i] < r * wgt) {
      r = key[i] / wgt;
      best = i;
    }
  }
  charge(clock, 2 * int64_t(m));
  return best;
}

// Phase-1 column alternative: the column heap's proposal among boxed
// columns with the upper box flag, then the primal superbasic list.
// Returns the column (or -1) and its value b.
int32_t phase1_column(ZLVENV *env, ZLVLP *lp, double *b) {
  DualSimplexWork *w = lp->dual;
  const LpData *d = lp->lpdata;
  const double *dj = solution_redcost(lp->solution);
  const double tol = w->tol_ratio;
  int32_t col = -1;
  *b = -tol;
  if (w->col_heap.mode == kHeapReset) w->col_heap.mode = kHeapScan;
  if (w->box_upper != nullptr && w->col_heap.n > 0) {
    const int32_t c = dheap_select_bounded(env, &w->col_heap, dj, w->box_upper, d->lb, d->ub, tol);
    if (c >= 0 && dj[c] < -tol) {
      col = c;
      *b = dj[c];
    }
  }
  const IndexValueList *pl = &lp->solution->plist;
  for (int32_t p = 0; p < pl->count; ++p) {
    const int32_t j = pl->index[p];
    if (j < 0 || j >= d->icols_art) continue;
    // Columns from wcols up count with -dj alone, without a look at bounds. Below wcols, a
    // negative dj needs a finite upper bound and a positive one a finite lower bound: dj = 0.5
    // with lower bound 0 gives the value -0.5, which replaces b = -0.2.
    if (j >= d->wcols) {
      if (-dj[j] < *b) {
        *b = -dj[j];
        col = j;
      }
    } else if ((d->ub[j] < 1e20 && dj[j] < *b) || (d->lb[j] > -1e20 && -dj[j] < *b)) {
      *b = -std::fabs(dj[j]);
      col = j;
    }
  }
  return col;
}

// The common choice of both records. key: the record's keys; norm: the
// edge weights (weighted record) or null; thr: the key threshold.
void select_common(ZLVENV *env, ZLVLP *lp, double *key, const double *norm, CandidateHeap *heap,
                   const int32_t *marks, int32_t *row, int32_t *col, double t, double thr) {
  DetClock *clock = clock_of(env);
  const int32_t m = lp->lpdata->rows;
  const int32_t phase = phase_of(lp);
  DualSimplexWork *w = lp->dual;
  *row = -1;
  *col = -1;
  if (phase == 2 && w != nullptr) w->col_heap.mode = kHeapReset;
  const int32_t sb = superbasic_row(lp, marks, phase, t);
  // A superbasic position wins over ordinary violations of whatever size and ends the choice
  // without a column.
  if (sb >= 0) {
    *row = sb;
    return;
  }
  int32_t r = -1;
  if (m <= kScanRows) {
    r = norm != nullptr ? scan_ratio(key, norm, m, marks, clock) : scan_min(key, m, marks, thr, clock);
  } else {
    r = norm != nullptr ? dheap_select_scaled(env, heap, key, norm) : dheap_select(env, heap, key);
    // The heap call receives neither marks nor threshold, so its proposal is checked here. One
    // that fails the threshold is dropped; one that passes but is marked is replaced by a full
    // scan, which skips marked positions.
    if (r >= 0 && !(key[r] < (norm != nullptr ? 0.0 : thr))) r = -1;
    if (r >= 0 && rejected(marks, r))
      r = norm != nullptr ? scan_ratio(key, norm, m, marks, clock) : scan_min(key, m, marks, thr, clock);
  }
  // A small weight can lift a tiny violation to the best ratio: key -1e-13 with weight 1e-8 has
  // ratio -1e-5, yet misses a threshold of -1e-12. The code -2 keeps this apart from -1, where
  // nothing was found.
  if (norm != nullptr && r >= 0 && !(key[r] < thr)) r = -2;  // weighted winner too small
  if (phase == 2 || w == nullptr) {
    if (r == -2) r = -1;
    // The weighted fallback ignores the weights and always drops the heap.
    const bool fallback = r < 0 && norm != nullptr;
    // The position with the best ratio may fail while another with a larger weight passes the
    // threshold, so the plain keys are scanned before giving up.
    if (fallback) r = scan_min(key, m, marks, thr, clock);
    if (fallback || r < 0) dheap_invalidate(heap);
    *row = r;
    return;
  }
  if (r >= 0 && key[r] <= -1.0) {
    *row = r;
    return;
  }
  // Only when no position was found at all; a weighted winner that is too
  // small (-2) still looks for a column and then falls back.
  if (r == -1 && t >= 1.0) {
    dheap_invalidate(heap);
    return;
  }
  double b = 0.0;
  const int32_t c = phase1_column(env, lp, &b);
  if (c < 0) {
    const bool fallback = r == -2 || (r < 0 && norm != nullptr);
    if (fallback) r = scan_min(key, m, marks, thr, clock);
    if (fallback || r < 0) dheap_invalidate(heap);
    *row = r;
    return;
  }
  // The column goes out alone when no row qualifies or when its value beats ten times the ratio
  // tolerance: with 1e-6, b = -5e-5 is below -1e-5. Otherwise the caller gets both a row and a
  // column.
  if (r < 0 || !(key[r] < thr) || b < -10.0 * w->tol_ratio) {
    *col = c;
    return;
  }
  *row = r;
  *col = c;
}

}  // namespace

// ---- Standard record --------------------------------------------------------------------

void dfprice_mark_stale(DualStandardPricing *rec) {
  if (rec != nullptr) rec->stale = 1;
}

void dfprice_update_keys(ZLVENV *env, DualStandardPricing *rec, ZLVLP *lp, int32_t count,
                         const int32_t *positions) {
  // A stale record has its keys recomputed in full at the next selection, so single updates would
  // be wasted.
  if (rec == nullptr || rec->stale) return;
  const int32_t phase = phase_of(lp);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t i = positions[k];
    if (i >= 0 && i < rec->m) rec->value[i] = plain_key(lp, i, phase);
  }
  if (rec->m > kScanRows) dheap_refresh(env, &rec->heap, rec->value, count, positions);
  charge(clock_of(env), 3 * int64_t(count));
}

void dfprice_select_row(ZLVENV *env, DualStandardPricing *rec, ZLVLP *lp, const int32_t *marks,
                        int32_t *row, int32_t *col, double t) {
  const int32_t phase = phase_of(lp);
  if (rec->stale) {
    all_keys(lp, rec->value, rec->m, phase, false);
    // The heap was ordered by the old keys and must not outlive them.
    dheap_invalidate(&rec->heap);
    rec->stale = 0;
    charge(clock_of(env), 2 * int64_t(rec->m));
  }
  select_common(env, lp, rec->value, nullptr, &rec->heap, marks, row, col, t, -t);
}

// ---- Weighted record --------------------------------------------------------------------

void dsprice_update_keys(ZLVENV *env, DualWeightedPricing *rec, ZLVLP *lp, int32_t count,
                         const int32_t *positions) {
  if (rec == nullptr) return;
  const int32_t phase = phase_of(lp);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t i = positions[k];
    if (i >= 0 && i < rec->m) rec->value[i] = squared_key(lp, i, phase);
  }
  if (rec->m > kScanRows) dheap_refresh_scaled(env, &rec->heap, rec->value, rec->norm, count, positions);
  charge(clock_of(env), 3 * int64_t(count));
}

void dsprice_select_row(ZLVENV *env, DualWeightedPricing *rec, ZLVLP *lp, const int32_t *marks,
                        int32_t *row, int32_t *col, double t) {
  const int32_t phase = phase_of(lp);
  if (rec->stale) {
    all_keys(lp, rec->value, rec->m, phase, true);
    dheap_invalidate(&rec->heap);
    rec->stale = 0;
    charge(clock_of(env), 3 * int64_t(rec->m));
  }
  // Keys are squared here, so the threshold is too: with t = 1e-6, a violation of 2e-6 has key
  // -4e-12, below -1e-12. The superbasic list compares unsquared distances and therefore still
  // gets t itself.
  select_common(env, lp, rec->value, rec->norm, &rec->heap, marks, row, col, t, -t * t);
}
