/*
 * Changes the scale of a subproblem's eta column in a Benders master problem while keeping its
 * cost contribution the same. A request rounds the wanted scale to a power of two and parks it per
 * subproblem; a later rescale applies it to the LP, then to the list's copies of objective, point
 * and bounds, and last records it as the current scale.
 */
#include "zelvo/mipext/zlvbendersetascaling.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr int kOutOfMemory = 1001;

// Objective s * a and finite bounds times b / a for eta column j of lp.
int change_column(ZLVENV *env, ZLVLP *lp, int32_t j, double a, double b, int resolve) {
  const double s = lp->lpdata->objsen;
  const double obj = s * a;
  int st = uchange_chgobj(env, lp, 1, &j, &obj);
  double lb = 0, ub = 0;
  if (st == 0) st = query_getlb(env, lp, &lb, j, j);
  // Infinite bounds must stay untouched: -1e20 * 2 / 8 would give -2.5e19, which passes this test
  // as finite.
  if (st == 0 && lb > -5e19) {
    const double v = lb * (b / a);
    st = uchange_chgbds(env, lp, 1, &j, "L", &v);
  }
  if (st == 0) st = query_getub(env, lp, &ub, j, j);
  if (st == 0 && ub < 1e20) {
    const double v = ub * (b / a);
    st = uchange_chgbds(env, lp, 1, &j, "U", &v);
  }
  if (st == 0) st = cache_sync_lp(env, lp);
  if (st == 0 && resolve) st = stubs_solve_lp(env, lp, nullptr);
  return st;
}

}  // namespace

void zlvbenders_etascaling_init(BendersEtaScaling *rec) { rec->pending_scale = nullptr; }

int zlvbenders_etascaling_free(ZLVENV *env, BendersEtaScaling *rec) {
  if (rec->pending_scale != nullptr) zlvsys_free(env->allocator, &rec->pending_scale);
  return 0;
}

int zlvbenders_col_has_entries(const ZLVLP *lp, int32_t column) {
  const LpData *d = lp->lpdata;
  if (column < 0 || column >= d->cols) return 0;
  return d->matcnt[column] > 0 ? 1 : 0;
}

int zlvbenders_eta_scale_request(ZLVENV *env, double **pending_scale, double *c, int32_t k,
                                 int32_t count) {
  // The negated comparison also rejects NaN.
  if (k < 0 || k >= count || !(*c > 0)) return 1003;
  if (*pending_scale == nullptr) {
    auto *p = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(count)));
    if (p == nullptr) return kOutOfMemory;
    // -1 marks a slot without a request; the rescale skips it.
    for (int32_t i = 0; i < count; ++i) p[i] = -1;
    *pending_scale = p;
  }
  // Rounds up to a power of two, so 5 becomes 8 and 0.3 becomes 0.5; the caller gets the rounded
  // value back through c.
  const double d = std::ldexp(1.0, int(std::ceil(std::log2(*c))));
  (*pending_scale)[k] = d;
  *c = d;
  return 0;
}

void zlvbenders_eta_scale_clear(double **pending_scale, int32_t k) {
  if (pending_scale != nullptr && *pending_scale != nullptr) (*pending_scale)[k] = -1;
}

int zlvbenders_rescale_eta(ZLVENV *env, ZLVLP *master_lp, BendersSubproblemList *list,
                           double **pending_scale, int32_t k, int resolve) {
  if (pending_scale == nullptr || *pending_scale == nullptr || k < 0 || k >= list->count) return 0;
  const double e = (*pending_scale)[k];
  BendersSubproblem *sp = list->items[k];
  const int32_t j = sp->eta_column;
  if (e <= 0 || j < 0) return 0;
  const double K = sp->obj_scale;
  // The LP goes first, so a failure returns before the list's copies and obj_scale change.
  const int st = change_column(env, master_lp, j, e, K, resolve);
  if (st != 0) return st;
  const double s = master_lp->lpdata->objsen;
  if (list->master_obj != nullptr && j < list->num_master_columns) list->master_obj[j] = s * e;
  if (list->best_point != nullptr && j < list->num_master_columns) list->best_point[j] *= K / e;
  // The bounds the separation clamps master points to follow the column's
  // bounds: a stale lower bound would raise an eta value to the old scale's
  // bound and let a candidate pass with less than its subproblem's cost.
  if (j < list->num_master_columns) {
    if (list->master_lb != nullptr && list->master_lb[j] > -5e19) list->master_lb[j] *= K / e;
    if (list->master_ub != nullptr && list->master_ub[j] < 1e20) list->master_ub[j] *= K / e;
  }
  // From here K equals e, so repeating the call multiplies by 1.
  sp->obj_scale = e;
  return 0;
}

// Takes both scales from the caller and leaves the list's copies and obj_scale alone.
int zlvbenders_rescale_eta_column(ZLVENV *env, ZLVLP *lp, BendersSubproblemList *list,
                                  const void *, int32_t k, int resolve, double a, double b) {
  if (k < 0 || k >= list->count || !(a > 0)) return 1003;
  const int32_t j = list->items[k]->eta_column;
  if (j < 0 || j >= lp->lpdata->cols) return 1003;
  return change_column(env, lp, j, a, b, resolve);
}
