#include "zelvo/mip/mipbbbound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipext/mipivar_prop.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/superbas.h"

namespace {

double scaled(double v, const double *cs, int32_t j) {
  if (cs == nullptr || !(v > -1e20 && v < 1e20)) return v;
  return v * cs[j];
}

// Rows asked to become equalities, changed in one call. 0, 1001 or the
// change's error; *any is set when a row changed.
int equalities(ZLVENV *env, ZLVLP *lp, int32_t nrows, const double *ub, bool one_by_one, bool *any) {
  LpData *d = lp->lpdata;
  const int32_t ncols = d->cols;
  if (nrows > d->rows) nrows = d->rows;
  int32_t n = 0;
  for (int32_t i = 0; i < nrows; ++i)
    if (ub[ncols + i] == 0.0 && d->sense[i] != 'E') ++n;
  if (n == 0) return 0;
  Allocator *a = env->allocator;
  auto *idx = static_cast<int32_t *>(zlvsys_malloc(a, size_t(n) * 4));
  auto *sen = static_cast<char *>(zlvsys_malloc(a, size_t(n)));
  if (idx == nullptr || sen == nullptr) {
    zlvsys_free(a, &idx);
    zlvsys_free(a, &sen);
    return 1001;
  }
  int32_t k = 0;
  for (int32_t i = 0; i < nrows; ++i)
    if (ub[ncols + i] == 0.0 && d->sense[i] != 'E') {
      idx[k] = i;
      sen[k++] = 'E';
    }
  int st = 0;
  if (one_by_one) {
    for (int32_t q = 0; q < n && st == 0; ++q) st = uchange_chgsense(env, lp, 1, idx + q, sen + q);
  } else {
    st = uchange_chgsense(env, lp, n, idx, sen);
  }
  if (st == 0) *any = true;
  zlvsys_free(a, &idx);
  zlvsys_free(a, &sen);
  return st;
}

}  // namespace

int mipbb_installbounds(ZLVENV *env, ZLVLP *lp, int32_t nrows, const double *lb, const double *ub,
                        int *tightened) {
  if (lp == nullptr || lp->lpdata == nullptr || lb == nullptr || ub == nullptr) return 1004;
  LpData *d = lp->lpdata;
  const double *cs = d->act_colscale;
  bool changed = false, tight = false;
  for (int32_t j = 0; j < d->cols; ++j) {
    const double l = scaled(lb[j], cs, j), u = scaled(ub[j], cs, j);
    if (std::fabs(l - d->lb[j]) > 1e-13 || std::fabs(u - d->ub[j]) > 1e-13) changed = true;
    if (l - d->lb[j] > 1e-6 || d->ub[j] - u > 1e-6) tight = true;
    d->lb[j] = l;
    d->ub[j] = u;
  }
  detclock_charge(detmt_env_clock(env), uint64_t(d->cols));
  bool rows = false;
  const int st = equalities(env, lp, nrows, ub, false, &rows);
  if (rows) changed = tight = true;
  if (changed) {
    if (lp->solution != nullptr) load_clear_solution_valid(lp);
    freezer_invalidate(env, lp, 6);
  }
  if (tightened != nullptr) *tightened = tight ? 1 : 0;
  return st;
}

namespace {

// Moves a nonbasic status off a bound that is no longer finite.
void settle_status(int32_t *st, double l, double u) {
  if (*st == 1) return;
  const bool lo_inf = !(l > -1e20), up_inf = !(u < 1e20);
  if (lo_inf && up_inf)
    *st = 3;
  else if (*st == 0 && lo_inf)
    *st = 2;
  else if (*st == 2 && up_inf)
    *st = 0;
  else if (*st == 3)
    *st = lo_inf ? 2 : 0;
}

void drop_superbasic(ZLVLP *lp, int32_t j) {
  if (lp->solution == nullptr) return;
  IndexValueList *l = &lp->solution->plist;
  if (l->index == nullptr || l->count == 0) return;
  int32_t pos = superbas_list_find(l, j);
  if (pos < 0 && !(l->map != nullptr && l->owner == l->index))
    for (int32_t k = 0; k < l->count && pos < 0; ++k)
      if (l->index[k] == j) pos = k;
  if (pos >= 0) superbas_list_remove_at(l, pos);
}

}  // namespace

void mipbb_loadnodebounds(ZLVENV *env, ZLVLP *lp, int32_t nrows, const double *lb, const double *ub) {
  if (lp == nullptr || lp->lpdata == nullptr || lb == nullptr || ub == nullptr) return;
  LpData *d = lp->lpdata;
  // Indicator constraints whose indicator column the new bounds fix at its
  // active value bound their linear columns as well.
  std::vector<double> ind_lb, ind_ub;
  if (d->indset != nullptr && d->indset->count > 0) {
    // The upper bounds carry the row marks after the columns.
    const int32_t marks = nrows > 0 ? std::min(nrows, d->rows) : 0;
    ind_lb.assign(lb, lb + d->cols);
    ind_ub.assign(ub, ub + d->cols + marks);
    mipivar_propagate_arrays(env, d->indset, ind_lb.data(), ind_ub.data());
    lb = ind_lb.data();
    ub = ind_ub.data();
  }
  const double *cs = d->act_colscale;
  const int32_t n = d->cols;
  DetClock *clock = detmt_env_clock(env);
  // A large change of the fixed-column count rebuilds the working data.
  int64_t fixed_now = 0, fixed_new = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (d->ub[j] - d->lb[j] < 1e-10) ++fixed_now;
    if (scaled(ub[j], cs, j) - scaled(lb[j], cs, j) < 1e-10) ++fixed_new;
  }
  if (std::llabs(fixed_now - fixed_new) > int64_t(0.1 * double(n))) load_invalidate_simplex_work(lp);
  // The basis, its factor and the working data stay usable: they are
  // repaired column by column below.
  SimplexWork *w = ouris_has_simplex_work(lp) && lp->simplex->icol != nullptr ? lp->simplex : nullptr;
  const bool keep_stat = ouris_has_factor(lp) != 0 || ouris_has_simplex_solution(lp) != 0;
  int32_t *solstat = keep_stat && lp->solution != nullptr ? lp->solution->icol : nullptr;
  int32_t *cstat = ouris_has_basis(lp) && lp->basis != nullptr ? lp->basis->cstat : nullptr;
  auto basic = [&](int32_t j) {
    return solstat != nullptr ? solstat[j] == 1 : cstat != nullptr && cstat[j] == 1;
  };
  bool changed = false, unscale = false;
  int64_t free_delta = 0, fixed_delta = 0, nz_delta = 0;
  for (int32_t j = 0; j < n; ++j) {
    const double l = scaled(lb[j], cs, j), u = scaled(ub[j], cs, j);
    if (!(std::fabs(l - d->lb[j]) >= 1e-10 || std::fabs(u - d->ub[j]) >= 1e-10)) continue;
    changed = true;
    const bool was_free = !(d->lb[j] > -1e20) && !(d->ub[j] < 1e20);
    const bool is_free = !(l > -1e20) && !(u < 1e20);
    free_delta += int64_t(is_free) - int64_t(was_free);
    const bool fixed = u - l < 1e-10;
    if (fixed && cs != nullptr && ub[j] - lb[j] >= 1e-10) unscale = true;
    if (w != nullptr) {
      if (u - l < -1e-10) {
        w->valid = 0;
        w->valid2 = 0;
        w = nullptr;
      } else if (fixed && w->icol[j] != 2) {
        w->icol[j] = 2;
        fixed_delta += 1;
        nz_delta -= d->matcnt[j];
        w->valid2 = 0;
      } else if (!fixed && w->icol[j] == 2) {
        w->icol[j] = 0;
        fixed_delta -= 1;
        nz_delta += d->matcnt[j];
        w->valid2 = 0;
      }
    }
    if (!basic(j)) {
      if (solstat != nullptr) settle_status(&solstat[j], l, u);
      if (cstat != nullptr) settle_status(&cstat[j], l, u);
    }
    drop_superbasic(lp, j);
    d->lb[j] = l;
    d->ub[j] = u;
  }
  if (w != nullptr) {
    w->counter[kWorkFreeCols] += free_delta;
    w->counter[kWorkFixedCols] += fixed_delta;
    w->counter[kWorkNonfixedNz] += nz_delta;
  } else if (lp->simplex != nullptr) {
    lp->simplex->valid2 = 0;
  }
  detclock_charge(clock, 2 * uint64_t(n));
  bool rows = false;
  (void)equalities(env, lp, nrows, ub, true, &rows);
  // The last solution's status and the data derived from the bounds go;
  // the basis and its factor stay for the warm start. The row copy is
  // built again in column order: edited in place, its order would depend
  // on the nodes solved before, and so would ties in pricing.
  if (changed) {
    freezer_invalidate(env, lp, 5);
    price_rowcopy_invalidate(env, lp);
  }
  if (unscale) {
    load_prepare_for_change(env, lp);
    load_free_simplex_arrays(env, lp);
    load_invalidate_simplex_work(lp);
  }
}

void mipbb_indicator_bounds(ZLVENV *env, ZLVLP *lp, const double *lb, const double *ub) {
  if (lp == nullptr || lp->lpdata == nullptr || lb == nullptr || ub == nullptr) return;
  const LpData *d = lp->lpdata;
  if (d->indset == nullptr || d->indset->count == 0) return;
  std::vector<double> l(lb, lb + d->cols), u(ub, ub + d->cols);
  mipivar_propagate_arrays(env, d->indset, l.data(), u.data());
  for (int32_t j = 0; j < d->cols; ++j)
    if (u[size_t(j)] < l[size_t(j)] - 1e-9) return;
  mipbb_loadnodebounds(env, lp, 0, lb, ub);
}

namespace {
int change_bounds(ZLVENV *env, ZLVLP *lp, const BoundChangeList *l, bool merge);
}  // namespace

int mipbb_changebounds(ZLVENV *env, ZLVLP *lp, const BoundChangeList *l) { return change_bounds(env, lp, l, false); }

int mipbb_tightenbounds(ZLVENV *env, ZLVLP *lp, const BoundChangeList *l) { return change_bounds(env, lp, l, true); }

double mipbb_merge_bound(char kind, double v, double lb, double ub) {
  if (kind == 'L') return std::max(v, lb);
  if (kind == 'U') return std::min(v, ub);
  return v;
}

namespace {

int change_bounds(ZLVENV *env, ZLVLP *lp, const BoundChangeList *l, bool merge) {
  if (lp == nullptr || lp->lpdata == nullptr) return 1004;
  if (l == nullptr || l->count == 0) return 0;
  LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  for (int32_t k = 0; k < l->count; ++k)
    if (l->indices[k] < 0 || l->indices[k] >= n) return 1200;
  Allocator *a = env->allocator;
  // Unscaled copies of the bounds, one entry more per row for the row marks.
  auto *lb = static_cast<double *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * 8));
  auto *ub = static_cast<double *>(zlvsys_malloc(a, size_t(n + d->rows > 0 ? n + d->rows : 1) * 8));
  if (lb == nullptr || ub == nullptr) {
    zlvsys_free(a, &lb);
    zlvsys_free(a, &ub);
    return 1001;
  }
  const double *cs = d->act_colscale;
  for (int32_t j = 0; j < n; ++j) {
    lb[j] = d->lb[j];
    ub[j] = d->ub[j];
    if (cs != nullptr) {
      if (lb[j] > -1e20) lb[j] /= cs[j];
      if (ub[j] < 1e20) ub[j] /= cs[j];
    }
  }
  for (int32_t i = 0; i < d->rows; ++i) ub[n + i] = 1.0;
  for (int32_t k = 0; k < l->count; ++k) {
    const int32_t j = l->indices[k];
    const double v = l->values[k] >= 1e20 ? 1e20 : l->values[k] <= -1e20 ? -1e20 : l->values[k];
    // Merged, a change only tightens: a fixing outside the bounds crosses
    // them.
    if (l->kinds[k] == 'L' || l->kinds[k] == 'B') lb[j] = merge ? std::max(lb[j], v) : v;
    if (l->kinds[k] == 'U' || l->kinds[k] == 'B') ub[j] = merge ? std::min(ub[j], v) : v;
  }
  mipbb_loadnodebounds(env, lp, 0, lb, ub);
  zlvsys_free(a, &lb);
  zlvsys_free(a, &ub);
  return 0;
}

}  // namespace
