// Sign-adjusted pricing cost vectors and the status hooks that keep them.
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"

using namespace pricecore;

namespace {

void charge(DetClock *clock, int64_t work) {
  if (work > 0) detclock_charge(clock, uint64_t(work));
}

// Dual cost-vector entry: 1e37 for a basic or marked column, else
// sense x sign x working cost.
double dual_entry(const ZLVLP *lp, const DualSimplexWork *w, int32_t j) {
  const int32_t s = status(lp, j);
  if (s == 1 || mark(lp, j) != 0) return kPriceNoCandidate;
  const double sign = s == 2 ? -1.0 : 1.0;
  return double(lp->lpdata->objsen) * sign * w->cost[j];
}

bool has_dual_vector(const ZLVLP *lp) {
  return lp->dual != nullptr && lp->dual->dj_work != nullptr && lp->dual->cost != nullptr;
}

// Primal cost-vector entry: 1e37 for a basic or marked column (artificial
// columns carry no mark and never enter), 0 in phase 1 and for columns
// without an objective, else sense x sign x objective.
double primal_entry(const ZLVLP *lp, const PrimalSimplexWork *w, int32_t j) {
  const LpData *d = lp->lpdata;
  const int32_t s = status(lp, j);
  if (s == 1 || j >= d->icols || mark(lp, j) != 0) return kPriceNoCandidate;
  if (w->phase == 1 || j >= d->cols) return 0.0;
  return double(d->objsen) * (s == 2 ? -1.0 : 1.0) * d->obj[j];
}

}  // namespace

double *price_primal_cost_vector(PrimalSimplexWork *w) {
  if (w == nullptr) return nullptr;
  if (w->devex_pricing != nullptr) return w->devex_pricing->cost;
  if (w->full_pricing != nullptr) return w->full_pricing->cost;
  if (w->steepest_pricing != nullptr) return w->steepest_pricing->cost;
  return nullptr;
}

int32_t price_set_primal_cost_vector(ZLVLP *lp, DetClock *clock) {
  if (lp == nullptr || lp->lpdata == nullptr) return 0;
  const LpData *d = lp->lpdata;
  const int32_t N = d->icols_art;
  PrimalSimplexWork *w = lp->primal;
  if (w == nullptr) return N;
  int64_t work = 0;
  // Partial pricing forms plain reduced costs column by column: its
  // objective is sense x cost (0 in phase 1 and without an objective).
  if (w->partial_pricing != nullptr) {
    double *c = w->partial_pricing->cost;
    const double sense = double(d->objsen);
    const bool phase1 = w->phase == 1;
    for (int32_t j = 0; j < N; ++j) c[j] = phase1 || j >= d->cols ? 0.0 : sense * d->obj[j];
    work += N;
  }
  if (double *c = price_primal_cost_vector(w); c != nullptr) {
    for (int32_t j = 0; j < N; ++j) c[j] = primal_entry(lp, w, j);
    work += 3 * int64_t(N);
  }
  charge(clock, work);
  return N;
}

void price_set_cost_vector(ZLVLP *lp, DetClock *clock) {
  if (lp == nullptr || !has_dual_vector(lp)) return;
  DualSimplexWork *w = lp->dual;
  const int32_t N = lp->lpdata->icols_art;
  for (int32_t j = 0; j < N; ++j) w->dj_work[j] = dual_entry(lp, w, j);
  w->price_cost_valid = 1;
  charge(clock, 3 * int64_t(N));
}

void price_column_status_changed(ZLVLP *lp, int32_t j) {
  if (lp == nullptr || lp->lpdata == nullptr || j < 0 || j >= lp->lpdata->icols_art) return;
  if (has_dual_vector(lp)) lp->dual->dj_work[j] = dual_entry(lp, lp->dual, j);
  if (double *c = price_primal_cost_vector(lp->primal); c != nullptr) c[j] = primal_entry(lp, lp->primal, j);
}

void price_clear_rejected(ZLVLP *lp, DetClock *clock) {
  if (lp == nullptr || lp->lpdata == nullptr) return;
  // Columns the primal iteration rejected come back with their regular
  // cost-vector entries; their reduced costs (no candidate while rejected)
  // are recomputed before the next pricing. There is no QP simplex work
  // record whose marks to clear.
  PrimalSimplexWork *p = lp->primal;
  if (p != nullptr && p->rejected_count != 0 && lp->simplex != nullptr && lp->simplex->icol != nullptr) {
    const int32_t n = lp->lpdata->icols;  // the columns that carry marks
    int32_t *marks = lp->simplex->icol;
    for (int32_t j = 0; j < n; ++j)
      if (marks[j] == kPriceMarkRejected) {
        marks[j] = 0;
        price_column_status_changed(lp, j);
      }
    p->rejected_count = 0;
    p->recompute_request = kPrimalNotSet;
    charge(clock, 2 * int64_t(n));
  }
  DualSimplexWork *w = lp->dual;
  if (w != nullptr && w->rejections) {
    const int32_t m = lp->lpdata->rows;
    if (w->row_marks != nullptr)
      for (int32_t r = 0; r < m; ++r)
        if (w->row_marks[r] == kPriceMarkRejected) w->row_marks[r] = 0;
    w->rejections = 0;
    w->rejected_count = 0;
    charge(clock, 2 * int64_t(m));
  }
}
