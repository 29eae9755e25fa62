// The simplex's side of the factor drivers (see faclink_pricing.h).
#include "zelvo/simplex/faclink_pricing.h"

#include <cstring>

#include "zelvo/lu/faclink.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/bias.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/superbas.h"

namespace {

// Gives the factor code one table of functions, kOps, through which it reads and updates the
// simplex's records without knowing their layout. The entries find the primal or dual work record
// through lp, and where both exist the shared ones prefer the primal. Several entries, this one
// included, use lp->primal or lp->dual without a null test, so the factor may call them only while
// that record exists. faclink_pricing_register puts the table in place.
void threshold_changed(ZLVLP *lp) { bias_trouble(&lp->dual->bias); }

// With both work records present only the primal weights are refreshed; with neither, nothing
// happens.
void refresh_after_factor(ZLVLP *lp, DetClock *clock) {
  if (lp->primal != nullptr)
    price_primal_refresh_after_factor(&lp->primal->column_weights, lp, clock);
  else if (lp->dual != nullptr)
    price_dual_refresh_after_factor(&lp->dual->bias, lp, clock);
}

// Moves data kept per basis position after the header has been sorted. perm[i] is the old position
// of what now stands at i. The scratch buffer is reused by each step in turn, so each result must
// be copied back before the next step begins.
void follow_header_sort(ZLVLP *lp, const int32_t *perm, void *scratch, DetClock *clock) {
  const int32_t m = lp->lpdata->rows;
  // The dual simplex's position marks, its list of rejected positions and
  // its pricing weights follow too; the weights' update vector is void.
  if (DualSimplexWork *w = lp->dual; w != nullptr) {
    auto *t = static_cast<int32_t *>(scratch);
    if (w->row_marks != nullptr) {
      // With perm = {2, 0, 1}, marks {a, b, c} become {c, a, b}.
      for (int32_t i = 0; i < m; ++i) t[i] = w->row_marks[perm[i]];
      std::memcpy(w->row_marks, t, sizeof(int32_t) * size_t(m));
    }
    if (w->rejected_list != nullptr && w->rejected_len > 0) {
      // The list stores positions rather than values per position, so it needs the inverse map.
      // For perm = {2, 0, 1}, t becomes {1, 2, 0}, and a rejected position 2 turns into 0, which
      // matches where its mark has moved.
      for (int32_t i = 0; i < m; ++i) t[perm[i]] = i;
      for (int32_t q = 0; q < w->rejected_len; ++q) {
        int32_t p = w->rejected_list[q];
        // Entries outside 0..m-1 have no new position and are left as they are.
        if (p >= 0 && p < m) w->rejected_list[q] = t[p];
      }
    }
    DualWeightedPricing *wp = w->weighted;
    // Weights held for a different row count cannot be matched to these positions and are left
    // alone.
    if (wp != nullptr && wp->m == m && wp->norm != nullptr) {
      factor_permute_values(m, wp->norm, perm, scratch, clock);
      if (wp->tau != nullptr) std::memset(wp->tau, 0, sizeof(double) * size_t(m));
      wp->tau_zero = 1;
    }
    detclock_charge(clock, 2 * uint64_t(m));
  }
  // The per-position flags of steepest-edge pricing with a reference
  // framework follow their positions.
  if (PrimalSimplexWork *pw = lp->primal; pw != nullptr && pw->steepest_pricing != nullptr &&
                                          pw->steepest_pricing->ref != nullptr) {
    // The position flags lie in the same array as the reference framework, behind its first room
    // entries.
    int32_t *flags = pw->steepest_pricing->ref + pw->steepest_pricing->room;
    auto *t = static_cast<int32_t *>(scratch);
    for (int32_t i = 0; i < m; ++i) t[i] = flags[perm[i]];
    std::memcpy(flags, t, sizeof(int32_t) * size_t(m));
    detclock_charge(clock, 2 * uint64_t(m));
  }
}

// Hands out the primal record's own arrays, not copies, so they are valid only as long as that
// record is.
void working_bounds(const ZLVLP *lp, const double **lower, const double **upper) {
  *lower = lp->primal->lower;
  *upper = lp->primal->upper;
}

// When devex pricing is not in use the result is null and *count is not written, so the caller
// must test the result first.
double *devex_weights(ZLVLP *lp, int32_t *count) {
  PrimalSimplexWork *pw = lp->primal;
  if (pw->devex_pricing == nullptr) return nullptr;
  *count = pw->devex_pricing->heap.n;
  return pw->devex_pricing->weight;
}

// Returns the weights only if they belong to the current row count and the first is positive,
// which serves as the sign that they have been filled in. Otherwise the caller gets null.
double *dual_weights(ZLVLP *lp, int32_t m) {
  const DualSimplexWork *dual = lp->dual;
  if (dual->weighted != nullptr && dual->weighted->norm != nullptr && dual->weighted->m == m &&
      dual->weighted->norm[0] > 0.0)
    return dual->weighted->norm;
  return nullptr;
}

int32_t *dual_row_marks(ZLVLP *lp) { return lp->dual->row_marks; }

int32_t dual_pricing(const ZLVLP *lp) { return lp->dual->pricing; }

double row_norm2_nonbasic(const ZLVLP *lp, const int32_t *stat, int32_t r, DetClock *clock) {
  return price_row_norm2_nonbasic(lp->rowwise, stat, r, clock);
}

// Puts a column that became free or superbasic on the free-column list of
// the primal pricing record in use, unless it is listed already.
void list_free_column(ZLVLP *lp, int32_t h, uint64_t *work) {
  PrimalSimplexWork *pw = lp->primal;
  int32_t *count = nullptr, *list = nullptr, n = 0;
  // The pricing records are tried in a fixed order, devex, steepest edge, then full pricing, and
  // only the first one present receives the column. Under any other pricing, list stays null and
  // nothing is recorded.
  if (pw->devex_pricing != nullptr) {
    count = &pw->devex_pricing->free_count;
    list = pw->devex_pricing->free_list;
    n = pw->devex_pricing->heap.n;
  } else if (pw->steepest_pricing != nullptr) {
    count = &pw->steepest_pricing->free_count;
    list = pw->steepest_pricing->free_list;
    n = pw->steepest_pricing->heap.n;
  } else if (pw->full_pricing != nullptr) {
    count = &pw->full_pricing->free_count;
    list = pw->full_pricing->free_list;
    n = pw->full_pricing->heap.n;
  }
  // The list holds at most n + 1 entries.
  if (list == nullptr || h >= n || *count < 0 || *count > n) return;
  for (int32_t k = 0; k < *count; ++k)
    if (list[k] == h) return;
  *work += uint64_t(*count);
  // With *count equal to n this writes index n, the last of the n + 1 slots, and any later call is
  // turned away by the test above.
  list[(*count)++] = h;
}

int32_t rejected_count(const ZLVLP *lp) { return lp->primal->rejected_count; }

void drop_rejected(ZLVLP *lp, int32_t n) {
  PrimalSimplexWork *pw = lp->primal;
  // The count stops at zero: dropping 3 from 5 leaves 2, and dropping 3 from 2 leaves 0.
  pw->rejected_count = pw->rejected_count > n ? pw->rejected_count - n : 0;
}


// Returns the address of the flag, so that the caller can set it as well as read it. The result is
// null unless the chosen side has a work record and its pricing mode is 1.
int32_t *residual_tol_flag(ZLVLP *lp, int dual_side) {
  if (dual_side) {
    DualSimplexWork *dw = lp->dual;
    return dw != nullptr && dw->pricing == 1 ? &dw->word11 : nullptr;
  }
  PrimalSimplexWork *pw = lp->primal;
  return pw != nullptr && pw->pricing_mode == 1 ? &pw->residual_tol_set : nullptr;
}

// Matched to the members of FactorSimplexOps by position, so the order here must follow that
// structure. Own wrappers stand beside functions of other simplex modules where those can be used
// directly.
constexpr FactorSimplexOps kOps = {
    price_clear_rejected,
    threshold_changed,
    refresh_after_factor,
    build_position_map,
    build_basis_position_map,
    doptutil_set_basic_costs,
    follow_header_sort,
    superbas_list_find,
    superbas_list_remove_at,
    superbas_list_set,
    working_bounds,
    devex_weights,
    dual_weights,
    dual_row_marks,
    dual_pricing,
    price_column_status_changed,
    price_rowcopy_append_column,
    price_rowcopy_remove_column,
    price_rowcopy_invalidate,
    price_rowcopy_realloc_accumulator,
    row_norm2_nonbasic,
    list_free_column,
    rejected_count,
    drop_rejected,
    spdprice_reset_weights,
    faclink_update_cost_weight,
    residual_tol_flag,
};

}  // namespace

// A primal work record decides alone, even when a dual one exists. Steepest edge next to a partial
// pricing record, for example, gives 20 and not 10.
double faclink_update_cost_weight(const ZLVLP *lp) {
  if (const PrimalSimplexWork *pw = lp->primal; pw != nullptr)
    return pw->steepest_pricing != nullptr && pw->partial_pricing == nullptr &&
                   pw->full_pricing == nullptr && pw->devex_pricing == nullptr
               ? 10.0
               : 20.0;
  if (const DualSimplexWork *dw = lp->dual; dw != nullptr)
    return dw->standard == nullptr && dw->weighted != nullptr && !dw->weighted->devex ? 12.0
                                                                                      : 20.0;
  return 20.0;
}

void faclink_pricing_register() {
  // Comparing addresses skips the second registration, so creating further records costs no more
  // than this test.
  if (factor_simplex_ops() != &kOps) factor_set_simplex_ops(&kOps);
}
