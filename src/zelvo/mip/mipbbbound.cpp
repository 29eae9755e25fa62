#include "zelvo/presolve/preind_link.h"
#include "zelvo/mip/mipbbbound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/disable.h"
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
    // The solution stays marked valid while valid simplex working data
    // without free columns exists.
    const bool keep = ouris_has_simplex_work(lp) && lp->simplex->counter[kWorkFreeCols] == 0;
    if (lp->solution != nullptr && !keep) load_clear_solution_valid(lp);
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

// Writes new bounds column by column while the basis, its factor and the
// simplex working data stay usable: each is repaired for the columns that
// change. Bounds are given unscaled.
class NodeBoundLoad {
 public:
  NodeBoundLoad(ZLVENV *env, ZLVLP *lp) : env_(env), lp_(lp), d_(lp->lpdata), cs_(lp->lpdata->act_colscale) {}

  // Taking a node's changes back to the global bounds: fixed columns are
  // released one by one whatever their number, and a column the restored
  // bounds fix leaves the working data to be built again. The row copy is
  // not edited: the next node's stored basis replaces the statuses it
  // follows, so it is built again.
  void set_restore() { restore_ = true; }

  // Fixed columns now and with the new bounds; a change of the count by
  // more than a tenth of the columns rebuilds the working data. Called
  // before the first column.
  void fixed_counts(int64_t fixed_now, int64_t fixed_new) {
    if (!restore_ && std::llabs(fixed_now - fixed_new) > int64_t(0.1 * double(d_->cols)))
      load_invalidate_simplex_work(lp_);
    w_ = ouris_has_simplex_work(lp_) && lp_->simplex->icol != nullptr ? lp_->simplex : nullptr;
    const bool keep_stat = ouris_has_factor(lp_) != 0 || ouris_has_simplex_solution(lp_) != 0;
    solstat_ = keep_stat && lp_->solution != nullptr ? lp_->solution->icol : nullptr;
    cstat_ = ouris_has_basis(lp_) && lp_->basis != nullptr ? lp_->basis->cstat : nullptr;
    // The row-wise copy of nonbasic, unfixed columns (negated at their
    // upper bound) follows in place while the working data and statuses
    // it was built from do, and no rows are hidden in it.
    inplace_ = !restore_ && lp_->rowwise != nullptr && price_rowcopy_kind(lp_->rowwise) == 0 && w_ != nullptr &&
               solstat_ != nullptr && disable_is_active(lp_) == 0;
  }

  double scaled_bound(double v, int32_t j) const { return scaled(v, cs_, j); }

  void column(int32_t j, double lb, double ub) {
    const double l = scaled(lb, cs_, j), u = scaled(ub, cs_, j);
    if (!(std::fabs(l - d_->lb[j]) >= 1e-10 || std::fabs(u - d_->ub[j]) >= 1e-10)) return;
    changed_ = true;
    const bool was_free = !(d_->lb[j] > -1e20) && !(d_->ub[j] < 1e20);
    const bool is_free = !(l > -1e20) && !(u < 1e20);
    free_delta_ += int64_t(is_free) - int64_t(was_free);
    const bool fixed = u - l < 1e-10;
    if (fixed && cs_ != nullptr && ub - lb >= 1e-10) unscale_ = true;
    const bool nonbasic = !basic(j);
    bool appended = false;
    if (w_ != nullptr) {
      if (u - l < -1e-10) {
        w_->valid = 0;
        w_->valid2 = 0;
        w_ = nullptr;
        inplace_ = false;
      } else if (fixed && w_->icol[j] != 2 && restore_) {
        w_->valid = 0;
        w_ = nullptr;
        inplace_ = false;
      } else if (fixed && w_->icol[j] != 2) {
        // Out of the simplex: out of the row copy first, while its mark
        // still shows it there.
        if (inplace_ && nonbasic) price_rowcopy_remove_column(lp_, j, detmt_env_clock(env_));
        w_->icol[j] = 2;
        fixed_delta_ += 1;
        nz_delta_ -= d_->matcnt[j];
        w_->valid2 = 0;
      } else if (!fixed && w_->icol[j] == 2) {
        w_->icol[j] = 0;
        fixed_delta_ -= 1;
        nz_delta_ += d_->matcnt[j];
        w_->valid2 = 0;
        appended = nonbasic;
      }
    }
    if (nonbasic) {
      const int32_t before = solstat_ != nullptr ? solstat_[j] : -1;
      if (solstat_ != nullptr) settle_status(&solstat_[j], l, u);
      if (cstat_ != nullptr) settle_status(&cstat_[j], l, u);
      if (inplace_ && !appended && w_->icol[j] != 2 && (before == 2) != (solstat_[j] == 2))
        price_rowcopy_flip_column(lp_, j, detmt_env_clock(env_));
    }
    // Back in the simplex with its settled status.
    if (inplace_ && appended) price_rowcopy_append_column(lp_, j, detmt_env_clock(env_));
    drop_superbasic(lp_, j);
    d_->lb[j] = l;
    d_->ub[j] = u;
  }

  // Counts into the working data, rows asked to become equalities, and the
  // data derived from the bounds; work charged per column scanned.
  void finish(int32_t nrows, const double *ub, int64_t scanned) {
    if (w_ != nullptr) {
      w_->counter[kWorkFreeCols] += free_delta_;
      w_->counter[kWorkFixedCols] += fixed_delta_;
      w_->counter[kWorkNonfixedNz] += nz_delta_;
    } else if (lp_->simplex != nullptr) {
      lp_->simplex->valid2 = 0;
    }
    detclock_charge(detmt_env_clock(env_), 2 * uint64_t(scanned));
    bool rows = false;
    if (nrows > 0) (void)equalities(env_, lp_, nrows, ub, true, &rows);
    // The last solution's status and the data derived from the bounds go;
    // the basis and its factor stay for the warm start. A row copy that
    // could not follow in place is built again by the next solve.
    if (changed_) {
      freezer_invalidate(env_, lp_, 5);
      if (!inplace_) price_rowcopy_invalidate(env_, lp_);
    }
    if (unscale_) {
      load_prepare_for_change(env_, lp_);
      load_free_simplex_arrays(env_, lp_);
      load_invalidate_simplex_work(lp_);
    }
  }

 private:
  bool basic(int32_t j) const {
    return solstat_ != nullptr ? solstat_[j] == 1 : cstat_ != nullptr && cstat_[j] == 1;
  }

  ZLVENV *env_;
  ZLVLP *lp_;
  LpData *d_;
  const double *cs_;
  SimplexWork *w_ = nullptr;
  int32_t *solstat_ = nullptr, *cstat_ = nullptr;
  bool inplace_ = false, changed_ = false, unscale_ = false, restore_ = false;
  int64_t free_delta_ = 0, fixed_delta_ = 0, nz_delta_ = 0;
};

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
    preind_link->mipivar_propagate_arrays(env, d->indset, ind_lb.data(), ind_ub.data());
    lb = ind_lb.data();
    ub = ind_ub.data();
  }
  const int32_t n = d->cols;
  NodeBoundLoad load(env, lp);
  int64_t fixed_now = 0, fixed_new = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (d->ub[j] - d->lb[j] < 1e-10) ++fixed_now;
    if (load.scaled_bound(ub[j], j) - load.scaled_bound(lb[j], j) < 1e-10) ++fixed_new;
  }
  load.fixed_counts(fixed_now, fixed_new);
  for (int32_t j = 0; j < n; ++j) load.column(j, lb[j], ub[j]);
  load.finish(nrows, ub, n);
}

void mipbb_indicator_bounds(ZLVENV *env, ZLVLP *lp, const double *lb, const double *ub) {
  if (lp == nullptr || lp->lpdata == nullptr || lb == nullptr || ub == nullptr) return;
  const LpData *d = lp->lpdata;
  if (d->indset == nullptr || d->indset->count == 0) return;
  std::vector<double> l(lb, lb + d->cols), u(ub, ub + d->cols);
  preind_link->mipivar_propagate_arrays(env, d->indset, l.data(), u.data());
  for (int32_t j = 0; j < d->cols; ++j)
    if (u[size_t(j)] < l[size_t(j)] - 1e-9) return;
  mipbb_loadnodebounds(env, lp, 0, lb, ub);
}

namespace {
int change_bounds(ZLVENV *env, ZLVLP *lp, const BoundChangeList *l, bool merge, bool restore = false);
}  // namespace

int mipbb_changebounds(ZLVENV *env, ZLVLP *lp, const BoundChangeList *l) { return change_bounds(env, lp, l, false); }

int mipbb_tightenbounds(ZLVENV *env, ZLVLP *lp, const BoundChangeList *l) { return change_bounds(env, lp, l, true); }

int mipbb_restorebounds(ZLVENV *env, ZLVLP *lp, const BoundChangeList *l) {
  return change_bounds(env, lp, l, false, true);
}

double mipbb_merge_bound(char kind, double v, double lb, double ub) {
  if (kind == 'L') return std::max(v, lb);
  if (kind == 'U') return std::min(v, ub);
  return v;
}

namespace {

int change_bounds(ZLVENV *env, ZLVLP *lp, const BoundChangeList *l, bool merge, bool restore) {
  if (lp == nullptr || lp->lpdata == nullptr) return 1004;
  if (l == nullptr || l->count == 0) return 0;
  LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  for (int32_t k = 0; k < l->count; ++k)
    if (l->indices[k] < 0 || l->indices[k] >= n) return 1200;
  const double *cs = d->act_colscale;
  auto unscaled = [&](double v, int32_t j) {
    if (cs != nullptr && v > -1e20 && v < 1e20) return v / cs[j];
    return v;
  };
  // Only the listed columns change. Entries of one column apply in list
  // order to its present (unscaled) bounds; merged, a change only tightens
  // (a fixing outside the bounds crosses them).
  struct Target {
    int32_t col;
    double lb, ub;
  };
  // Column, then list position: the entries of a column in list order.
  std::vector<uint64_t> order(size_t(l->count));
  for (int32_t k = 0; k < l->count; ++k) order[size_t(k)] = uint64_t(uint32_t(l->indices[k])) << 32 | uint32_t(k);
  std::sort(order.begin(), order.end());
  std::vector<Target> targets;
  targets.reserve(order.size());
  for (const uint64_t key : order) {
    const int32_t k = int32_t(key & 0xffffffffu);
    const int32_t j = l->indices[k];
    if (targets.empty() || targets.back().col != j) targets.push_back({j, unscaled(d->lb[j], j), unscaled(d->ub[j], j)});
    Target &t = targets.back();
    const double v = l->values[k] >= 1e20 ? 1e20 : l->values[k] <= -1e20 ? -1e20 : l->values[k];
    if (l->kinds[k] == 'L' || l->kinds[k] == 'B') t.lb = merge ? std::max(t.lb, v) : v;
    if (l->kinds[k] == 'U' || l->kinds[k] == 'B') t.ub = merge ? std::min(t.ub, v) : v;
  }
  if (d->indset != nullptr && d->indset->count > 0) {
    // Indicator implications reach other columns: the whole vectors.
    std::vector<double> lb(size_t(n > 0 ? n : 1)), ub(size_t(n + d->rows > 0 ? n + d->rows : 1), 1.0);
    for (int32_t j = 0; j < n; ++j) {
      lb[size_t(j)] = unscaled(d->lb[j], j);
      ub[size_t(j)] = unscaled(d->ub[j], j);
    }
    for (const Target &t : targets) {
      lb[size_t(t.col)] = t.lb;
      ub[size_t(t.col)] = t.ub;
    }
    mipbb_loadnodebounds(env, lp, 0, lb.data(), ub.data());
    return 0;
  }
  NodeBoundLoad load(env, lp);
  if (restore) load.set_restore();
  int64_t fixed_now = 0, fixed_new = 0;
  for (const Target &t : targets) {
    if (d->ub[t.col] - d->lb[t.col] < 1e-10) ++fixed_now;
    if (load.scaled_bound(t.ub, t.col) - load.scaled_bound(t.lb, t.col) < 1e-10) ++fixed_new;
  }
  load.fixed_counts(fixed_now, fixed_new);
  for (const Target &t : targets) load.column(t.col, t.lb, t.ub);
  load.finish(0, nullptr, int64_t(l->count));
  return 0;
}

}  // namespace
