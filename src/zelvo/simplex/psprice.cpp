// Steepest-edge pricing of the primal simplex: priorities d_j |d_j| /
// gamma_j and the choice of the entering column.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"

using namespace pricecore;
using namespace ppricecore;

namespace {

double priority(const PrimalEdgePricing *rec, double dj, int32_t j, double huge) {
  return std::fabs(dj) >= huge ? dj : dj * std::fabs(dj) / rec->gamma[j];
}

void all_priorities(PrimalEdgePricing *rec, ZLVLP *lp, DetClock *clock) {
  const int32_t N = lp->lpdata->icols_art;
  const int32_t *stat = solution_colstat(lp->solution);
  const double *d = solution_redcost(lp->solution);
  const int32_t *marks = lp->simplex != nullptr ? lp->simplex->icol : nullptr;
  for (int32_t j = 0; j < N; ++j)
    rec->key[j] = (stat[j] == 1 || (marks != nullptr && marks[j] != 0))
                      ? kPriceNoCandidate
                      : priority(rec, d[j], j, kPriceNoCandidate);
  dheap_invalidate(&rec->heap);
  detclock_charge(clock, 3 * uint64_t(N > 0 ? N : 0));
}

}  // namespace

void psprice_mark_stale(PrimalEdgePricing *rec) {
  if (rec != nullptr) rec->stale = 1;
}

void psprice_update_priorities(ZLVENV *env, PrimalEdgePricing *rec, ZLVLP *lp, int32_t count,
                               const int32_t *cols) {
  if (rec == nullptr || rec->stale || lp == nullptr || lp->solution == nullptr || count <= 0) return;
  DetClock *clock = clock_of(env);
  const int32_t N = lp->lpdata->icols_art;
  if (2 * int64_t(N) < 3 * int64_t(count)) {
    all_priorities(rec, lp, clock);
    return;
  }
  const double *d = solution_redcost(lp->solution);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = cols[k];
    if (j >= 0 && j < N) rec->key[j] = priority(rec, d[j], j, 1e75);
  }
  detclock_charge(clock, 4 * uint64_t(count));
  dheap_refresh(env, &rec->heap, rec->key, count, cols);
}

void psprice_select_col(ZLVENV *env, PrimalEdgePricing *rec, ZLVLP *lp, const int32_t *marks,
                        int32_t *col, double t) {
  DetClock *clock = clock_of(env);
  *col = -1;
  if (rec == nullptr || lp == nullptr || lp->solution == nullptr) return;
  if (rec->stale) {
    all_priorities(rec, lp, clock);
    rec->stale = 0;
  }
  double best_mag = 0.0;
  bool now = false;
  const int32_t best = scan_free(lp, &rec->free_count, rec->free_list, marks, &best_mag, &now, clock);
  if (now) {
    *col = best;
    return;
  }
  const int32_t proposal = dheap_select(env, &rec->heap, rec->key);
  *col = settle(lp, proposal, best, best_mag, t);
}
